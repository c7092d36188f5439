// File-system helpers: temporary files, path pieces, existence tests and the
// search of a file along a list of directories.
//
// Temporary files are made mkstemp-style: the unique name is created and
// opened in one step (mode 0600), and the file is left in place so that the
// name cannot be taken by someone else before the caller opens it.
#include "checker/core/utils/utils.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The directory of a temporary file: the given one without one trailing '/',
// or $TEMPDIR, or "/tmp".
std::string temp_directory(const char* dir) {
  if (dir != nullptr) {
    std::string d(dir);
    if (!d.empty() && d.back() == '/') d.pop_back();
    return d;
  }
  const char* env = std::getenv("TEMPDIR");
  if (env != nullptr) return env;
  return "/tmp";
}

// Creates a unique file from the template; returns its descriptor (or -1) and
// its name.
int make_temp(const char* dir, const char* tmpl, std::string* name) {
  std::string path = temp_directory(dir) + '/' + tmpl;
  int fd = mkstemp(path.data());
  if (fd < 0) {
    path = tmpl;
    fd = mkstemp(path.data());
  }
  if (fd >= 0) *name = path;
  return fd;
}

}  // namespace

char* Utils_get_temp_filename_in_dir(const char* dir, const char* tmpl) {
  std::string name;
  const int fd = make_temp(dir, tmpl, &name);
  if (fd < 0) return nullptr;
  close(fd);
  return Utils_str_dup(name.c_str());
}

std::FILE* Utils_open_temp_file_in_dir(const char* dir, const char* tmpl, char** name) {
  std::string path;
  const int fd = make_temp(dir, tmpl, &path);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "w+");
  if (file == nullptr) {
    close(fd);
    unlink(path.c_str());
    return nullptr;
  }
  *name = Utils_str_dup(path.c_str());
  return file;
}

std::FILE* Utils_open_input_file(const char* path, const char* mode) {
  std::FILE* file = std::fopen(path, mode);
  if (file == nullptr) return nullptr;
  struct stat info {};
  if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(file);
    errno = EISDIR;
    return nullptr;
  }
  return file;
}

const char* Utils_get_basename(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? path : slash + 1;
}

void Utils_get_dirname(const char* path, char* buf) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    buf[0] = '\0';
    return;
  }
  const std::size_t len = static_cast<std::size_t>(slash - path);
  std::memmove(buf, path, len);
  buf[len] = '\0';
}

void Utils_get_filename_stem(const char* path, char* buf) {
  const char* base = Utils_get_basename(path);
  const char* dot = std::strrchr(base, '.');
  const std::size_t len = dot == nullptr ? std::strlen(base) : static_cast<std::size_t>(dot - base);
  std::memmove(buf, base, len);
  buf[len] = '\0';
}

bool Utils_file_exists(const char* path) { return access(path, F_OK) == 0; }

bool Utils_file_is_executable(const char* path) { return access(path, X_OK) == 0; }

bool Utils_file_is_writable(const char* path) {
  std::FILE* f = std::fopen(path, "a");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

bool Utils_find_file_in_directory(const char* filename, const char* directory) {
  DIR* dir = opendir(directory);
  if (dir == nullptr) return false;
  bool found = false;
  for (struct dirent* entry = readdir(dir); entry != nullptr && !found; entry = readdir(dir)) {
    found = std::strcmp(entry->d_name, filename) == 0;
  }
  closedir(dir);
  return found;
}

bool Utils_find_file_in_paths(const char* filename, const char* paths, const char* separators) {
  std::string list(paths);
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = list.find_first_of(separators, start);
    const std::string dir = list.substr(start, end == std::string::npos ? end : end - start);
    if (!dir.empty() && Utils_find_file_in_directory(filename, dir.c_str())) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

char* Utils_tilde_expand(const char* path) {
  if (path == nullptr) return nullptr;
  if (path[0] != '~') return Utils_str_dup(path);
  const char* rest = std::strchr(path, '/');
  const std::string user(path + 1, rest == nullptr ? std::strlen(path + 1)
                                                   : static_cast<std::size_t>(rest - path - 1));
  const char* home = nullptr;
  if (user.empty()) {
    home = std::getenv("HOME");
    if (home == nullptr) {
      const struct passwd* pw = getpwuid(getuid());
      if (pw != nullptr) home = pw->pw_dir;
    }
  } else {
    const struct passwd* pw = getpwnam(user.c_str());
    if (pw != nullptr) home = pw->pw_dir;
  }
  if (home == nullptr) return Utils_str_dup(path);
  return Utils_str_concat3(home, rest == nullptr ? "" : rest, "");
}
