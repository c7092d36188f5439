// The library's verbose output: an output stream over a C stream, so that
// the verbose lines of the engines go where the caller's output goes (the
// shell's output stream, with its redirection) rather than to the standard
// output. Options::out names the stream in use (std::cout by default).
#pragma once

#include <cstdio>
#include <ostream>
#include <streambuf>

namespace zorlic3 {

// Writes through to a FILE (not owned), unbuffered on our side: the C
// stream buffers, so text keeps its order with the caller's own writes.
class FileOutputBuffer : public std::streambuf {
 public:
  explicit FileOutputBuffer(std::FILE* file) : file_(file) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    return std::fputc(c, file_) == EOF ? traits_type::eof() : c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<std::size_t>(n), file_));
  }
  int sync() override { return std::fflush(file_) == 0 ? 0 : -1; }

 private:
  std::FILE* file_;
};

class FileOutput : public std::ostream {
 public:
  explicit FileOutput(std::FILE* file) : std::ostream(nullptr), buffer_(file) { rdbuf(&buffer_); }

 private:
  FileOutputBuffer buffer_;
};

}  // namespace zorlic3
