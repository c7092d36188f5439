// A scratch directory made on first use and removed with everything in it
// when the test ends, with helpers that write and read files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

class ScratchDir {
 public:
  ScratchDir() = default;
  ~ScratchDir() { clear(); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory (made now if needed).
  std::string path() {
    if (dir_.empty()) {
      char tmpl[] = "/tmp/vantor-test-XXXXXX";
      const char* made = mkdtemp(tmpl);
      if (made == nullptr) ADD_FAILURE() << "mkdtemp failed";
      dir_ = made != nullptr ? made : "/tmp";
    }
    return dir_;
  }

  // Writes the text into the named file of the directory; its path.
  std::string write(const std::string& name, const std::string& text) {
    const std::string file = path() + "/" + name;
    std::FILE* f = std::fopen(file.c_str(), "w");
    if (f == nullptr) {
      ADD_FAILURE() << "cannot write " << file;
      return file;
    }
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return file;
  }

  // The file's text ("<missing>" when it cannot be read).
  static std::string read(const std::string& file) {
    std::FILE* f = std::fopen(file.c_str(), "r");
    if (f == nullptr) return "<missing>";
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    return text;
  }

  // Removes the directory and its files.
  void clear() {
    if (dir_.empty() || dir_ == "/tmp") return;
    const std::string cmd = "rm -rf '" + dir_ + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir_;
    dir_.clear();
  }

 private:
  std::string dir_;
};
