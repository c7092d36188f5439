// An output file that appears whole or not at all: the text is written to a
// temporary file created beside the target (mkstemp, mode 0600 widened to
// the usual 0644 less the umask) and renamed onto it when committed; a file
// that is not committed is removed.
#pragma once

#include <cstdio>
#include <string>

class AtomicFile {
 public:
  explicit AtomicFile(std::string target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // The open temporary file, or null when it could not be created.
  std::FILE* file() const { return file_; }
  // Closes and renames onto the target; false (and nothing renamed) when
  // writing, closing or renaming failed.
  bool commit();

 private:
  std::string target_;
  std::string temp_;
  std::FILE* file_ = nullptr;
};
