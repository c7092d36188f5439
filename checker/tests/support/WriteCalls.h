// The write calls the process has made so far, from the kernel's
// accounting: tests of how many writes a listing takes read it before and
// after.
#pragma once

#include <cstdio>
#include <string>

// -1 where the kernel keeps no such accounting.
inline long long process_write_calls() {
  std::FILE* io = std::fopen("/proc/self/io", "r");
  if (io == nullptr) return -1;
  long long n = -1;
  char key[32];
  long long value = 0;
  while (std::fscanf(io, "%31s %lld", key, &value) == 2)
    if (std::string(key) == "syscw:") n = value;
  std::fclose(io);
  return n;
}
