// Caps the process's address space at what it maps now plus `extra` bytes:
// for tests that run a command under a memory bound in a process of their
// own (a death test's child).
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

inline void cap_address_space_above_current(rlim_t extra) {
  long pages = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + extra;
  const struct rlimit limit = {cap, cap};
  setrlimit(RLIMIT_AS, &limit);
}
