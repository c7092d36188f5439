// What the benchmark programs share: a temporary model file, and an
// environment with the base packages (streams, logger, unique strings,
// options, error manager) plus the extra packages a program names, brought
// up in that order and taken down in reverse.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"

// Writes the text into a fresh temporary file; its name (the caller removes
// it).
inline std::string bench_temp_file(const std::string& text) {
  char name[] = "/tmp/vantor_benchXXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return std::string();
  std::FILE* f = fdopen(fd, "w");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return name;
}

// A package's start and stop functions.
struct BenchPkg {
  void (*init)(PellumEnv*);
  void (*quit)(PellumEnv*);
};

class BenchEnv {
 public:
  explicit BenchEnv(std::initializer_list<BenchPkg> extra = {}) : extra_(extra) {
    env = PellumEnv_create();
    StreamMgr_Pkg_init(env);
    Logger_Pkg_init(env);
    UStringMgr_Pkg_init(env);
    Opt_Pkg_init(env);
    ErrorMgr_Pkg_init(env);
    for (const BenchPkg& p : extra_) p.init(env);
  }
  ~BenchEnv() {
    for (auto it = extra_.rbegin(); it != extra_.rend(); ++it) it->quit(env);
    ErrorMgr_Pkg_quit(env);
    Opt_Pkg_quit(env);
    UStringMgr_Pkg_quit(env);
    Logger_Pkg_quit(env);
    StreamMgr_Pkg_quit(env);
    PellumEnv_destroy(env);
  }
  BenchEnv(const BenchEnv&) = delete;
  BenchEnv& operator=(const BenchEnv&) = delete;

  PellumEnv* env = nullptr;

 private:
  std::vector<BenchPkg> extra_;
};
