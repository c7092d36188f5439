// An environment with the packages the shell needs (streams, logger, unique
// strings, options, error manager, commands) and the core commands
// registered; the output and error streams go to temporary files that tests
// read back with out() and err() (each call returns and clears the text).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/shell/cmd/cmdCmd.h"
#include "checker/shell/opt/optCmd.h"
#include "checker/tests/support/CaptureFile.h"
#include "checker/tests/support/ScratchDir.h"
#include "checker/tests/support/BaseTestEnv.h"

class ShellTestEnv : public ::testing::Test {
protected:
  void SetUp() override {
    env = pkgs_.up({{Cmd_Pkg_init, Cmd_Pkg_quit}, {Cmd_init_cmd, Cmd_quit_cmd}, {Opt_init_cmd, nullptr}}, false);
    streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
    opts = opt_handler(env);
    out_file = std::tmpfile();
    err_file = std::tmpfile();
    StreamMgr_set_output_stream(streams, out_file);
    StreamMgr_set_error_stream(streams, err_file);
  }

  void TearDown() override {
    // Give the standard streams back; this closes the capture files.
    StreamMgr_set_output_stream(streams, stdout);
    StreamMgr_set_error_stream(streams, stderr);
    pkgs_.down();
    Cmd_close_history_file();
  }

  int run(const std::string &line) { return Cmd_execute_line(env, line.c_str()); }

  // Text written to the output stream since the last call.
  std::string out() { return take(StreamMgr_get_output_stream(streams)); }
  // Text written to the error stream since the last call.
  std::string err() { return take(StreamMgr_get_error_stream(streams)); }

  static std::string take(std::FILE *f) { return CaptureFile_take(f); }

  // The current value text of an option ("NULL" for none, "<unknown>").
  std::string value(const char *name) {
    char *v = OptsHandler_get_option_value(opts, name);
    std::string s = v != nullptr ? v : "<unknown>";
    std::free(v);
    return s;
  }

  // A scratch directory removed at the end of the test, and its files.
  std::string scratch_dir() { return scratch_.path(); }
  std::string write_file(const std::string &name, const std::string &text) {
    return scratch_.write(name, text);
  }
  static std::string read_file(const std::string &path) { return ScratchDir::read(path); }

  PellumEnv *env = nullptr;
  StreamMgr *streams = nullptr;
  OptsHandler *opts = nullptr;
  std::FILE *out_file = nullptr;
  std::FILE *err_file = nullptr;

private:
  TestPkgStack pkgs_;
  ScratchDir scratch_;
};
