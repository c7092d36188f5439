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

class ShellTestEnv : public ::testing::Test {
protected:
  void SetUp() override {
    env = PellumEnv_create();
    StreamMgr_Pkg_init(env);
    Logger_Pkg_init(env);
    UStringMgr_Pkg_init(env);
    Opt_Pkg_init(env);
    ErrorMgr_Pkg_init(env);
    Cmd_Pkg_init(env);
    Cmd_init_cmd(env);
    Opt_init_cmd(env);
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
    Cmd_quit_cmd(env);
    Cmd_Pkg_quit(env);
    ErrorMgr_Pkg_quit(env);
    Opt_Pkg_quit(env);
    UStringMgr_Pkg_quit(env);
    Logger_Pkg_quit(env);
    StreamMgr_Pkg_quit(env);
    PellumEnv_destroy(env);
    Cmd_close_history_file();
  }

  int run(const std::string &line) { return Cmd_execute_line(env, line.c_str()); }

  // Text written to the output stream since the last call.
  std::string out() { return take(StreamMgr_get_output_stream(streams)); }
  // Text written to the error stream since the last call.
  std::string err() { return take(StreamMgr_get_error_stream(streams)); }

  static std::string take(std::FILE *f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
      text.append(buf, n);
    std::rewind(f);
    if (ftruncate(fileno(f), 0) != 0)
      ADD_FAILURE() << "cannot clear capture file";
    return text;
  }

  // The current value text of an option ("NULL" for none, "<unknown>").
  std::string value(const char *name) {
    char *v = OptsHandler_get_option_value(opts, name);
    std::string s = v != nullptr ? v : "<unknown>";
    std::free(v);
    return s;
  }

  // A scratch directory removed at the end of the test.
  std::string scratch_dir() {
    if (dir_.empty()) {
      char tmpl[] = "/tmp/vantor-shell-XXXXXX";
      const char *d = mkdtemp(tmpl);
      if (d == nullptr)
        ADD_FAILURE() << "mkdtemp failed";
      dir_ = d != nullptr ? d : "/tmp";
    }
    return dir_;
  }

  std::string write_file(const std::string &name, const std::string &text) {
    const std::string path = scratch_dir() + "/" + name;
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
      ADD_FAILURE() << "cannot write " << path;
      return path;
    }
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return path;
  }

  static std::string read_file(const std::string &path) {
    std::FILE *f = std::fopen(path.c_str(), "r");
    if (f == nullptr)
      return "<missing>";
    std::string text;
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
      text.append(buf, n);
    std::fclose(f);
    return text;
  }

  ~ShellTestEnv() override {
    if (!dir_.empty()) {
      const std::string cmd = "rm -rf '" + dir_ + "'";
      if (std::system(cmd.c_str()) != 0)
        ADD_FAILURE() << "cannot remove " << dir_;
    }
  }

  PellumEnv *env = nullptr;
  StreamMgr *streams = nullptr;
  OptsHandler *opts = nullptr;
  std::FILE *out_file = nullptr;
  std::FILE *err_file = nullptr;

private:
  std::string dir_;
};
