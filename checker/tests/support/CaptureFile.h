// A temporary FILE that tests hand to the stream manager (or any writer) and
// read back: everything written (text), what came since the last take
// (take), or what came since the last mark (mark / since_mark). One class
// serves every test environment that captures output.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class CaptureFile {
 public:
  CaptureFile() : file_(std::tmpfile()) {}
  ~CaptureFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  std::FILE* get() const { return file_; }
  std::FILE* file() const { return file_; }

  // Everything written so far.
  std::string text() const { return read_from(0); }

  // What was written since the last take (everything, the first time).
  std::string take() {
    const long end = size();
    std::string out = read_from(taken_);
    taken_ = end;
    return out;
  }

  // Remembers the current end; since_mark() reads from there.
  void mark() { mark_ = size(); }
  std::string since_mark() const { return read_from(mark_); }

  // Gives up ownership of the FILE (to a writer that closes it).
  std::FILE* release() {
    std::FILE* f = file_;
    file_ = nullptr;
    return f;
  }

 private:
  long size() const {
    if (file_ == nullptr) return 0;
    std::fflush(file_);
    std::fseek(file_, 0, SEEK_END);
    return std::ftell(file_);
  }

  std::string read_from(long from) const {
    if (file_ == nullptr) return std::string();
    std::fflush(file_);
    std::fseek(file_, from, SEEK_SET);
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) out.append(buf, n);
    std::fseek(file_, 0, SEEK_END);
    return out;
  }

  std::FILE* file_;
  long taken_ = 0;
  long mark_ = 0;
};

// Everything written so far to a FILE the stream manager owns; the file is
// emptied.
inline std::string CaptureFile_take(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file)) > 0;) text.append(buf, n);
  std::rewind(file);
  if (ftruncate(fileno(file), 0) != 0) ADD_FAILURE() << "cannot clear capture file";
  return text;
}
