// A test environment with the base packages up to the error manager, whose
// error stream (where the logger writes too) is captured in a temporary file.
// Shared by the test programs of the SAT interface, the circuits and BEs.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"

class CapturedErrorEnv : public ::testing::Test {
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

  // Text written to the error stream (and the logger) since the last call.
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

  PellumEnv* env = nullptr;
  StreamMgr* streams = nullptr;
  std::FILE* err_file = nullptr;
  long err_read = 0;
};
