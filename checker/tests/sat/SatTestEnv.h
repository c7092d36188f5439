// An environment with streams, logger, options and error manager for the SAT
// interface tests; the error stream (where the logger writes) is captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/sat/SatIncSolver.h"
#include "checker/core/sat/sat.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"

class SatTestEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    env = PellumEnv_create();
    StreamMgr_Pkg_init(env);
    streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
    err_file = std::tmpfile();
    StreamMgr_set_error_stream(streams, err_file);
    Logger_Pkg_init(env);
    UStringMgr_Pkg_init(env);
    Opt_Pkg_init(env);
    ErrorMgr_Pkg_init(env);
  }

  void TearDown() override {
    // The logger shares the capture file and closes it when it goes.
    StreamMgr_release_error_stream(streams);
    StreamMgr_set_error_stream(streams, stderr);
    ErrorMgr_Pkg_quit(env);
    Opt_Pkg_quit(env);
    UStringMgr_Pkg_quit(env);
    Logger_Pkg_quit(env);
    StreamMgr_Pkg_quit(env);
    PellumEnv_destroy(env);
  }

  // Text written to the error stream since the last call.
  std::string err() {
    std::fflush(err_file);
    long end = std::ftell(err_file);
    std::string text(static_cast<size_t>(end - err_read), '\0');
    std::fseek(err_file, err_read, SEEK_SET);
    size_t got = std::fread(text.data(), 1, text.size(), err_file);
    text.resize(got);
    err_read = end;
    std::fseek(err_file, 0, SEEK_END);
    return text;
  }

  // The literals of a LinkedStack of pointer-sized integers, as a set.
  static std::set<int> literals(LinkedStack* list) {
    std::set<int> out;
    for (LinkedStackIter it = LinkedStack_first(list); !LinkedStackIter_is_end(it); it = LinkedStackIter_next(it))
      out.insert(static_cast<int>(SatSolver_ptr_to_int(LinkedStackIter_element(it))));
    return out;
  }

  PellumEnv* env = nullptr;
  StreamMgr* streams = nullptr;
  std::FILE* err_file = nullptr;
  long err_read = 0;
};
