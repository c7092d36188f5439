// A FILE that writes into memory, for checking printed text.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

class CaptureFile {
 public:
  CaptureFile() : file_(open_memstream(&buf_, &len_)) {}
  ~CaptureFile() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(buf_);
  }
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  std::FILE* file() const { return file_; }
  // Everything written so far.
  std::string text() {
    std::fflush(file_);
    return std::string(buf_, len_);
  }
  // Gives up ownership of the FILE (when something else closes it); the text
  // written before is kept.
  std::FILE* release() {
    std::FILE* f = file_;
    file_ = nullptr;
    return f;
  }

 private:
  char* buf_ = nullptr;
  std::size_t len_ = 0;
  std::FILE* file_;
};
