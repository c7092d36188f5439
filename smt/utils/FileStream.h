#pragma once
// Output and input streams over a standard I/O file handle that the caller
// opened and keeps owning. Each has an 8192-byte buffer; destroying an output
// stream writes out what is still buffered and leaves the handle open.
#include <cstdio>
#include <istream>
#include <ostream>
#include <streambuf>

namespace qsol {

class FileStreamBuf : public std::streambuf {
public:
    FileStreamBuf(FILE *f, bool output);
    ~FileStreamBuf() override;
    FILE *file() const { return file_; }

protected:
    int_type overflow(int_type ch) override;
    int sync() override;
    int_type underflow() override;

private:
    bool flush_buffer();
    FILE *file_;
    bool output_;
    char buf_[8192];
};

class file_ostream : public std::ostream {
public:
    explicit file_ostream(FILE *f) : std::ostream(nullptr), buf_(f, true) { rdbuf(&buf_); }
    ~file_ostream() override { buf_.pubsync(); }

private:
    FileStreamBuf buf_;
};

class file_istream : public std::istream {
public:
    explicit file_istream(FILE *f) : std::istream(nullptr), buf_(f, false) { rdbuf(&buf_); }

private:
    FileStreamBuf buf_;
};

// Whether the stream writes to (reads from) a terminal: only streams over a
// FileStreamBuf whose descriptor is a terminal count.
bool is_terminal(const std::ostream &os);
bool is_terminal(const std::istream &is);

} // namespace qsol
