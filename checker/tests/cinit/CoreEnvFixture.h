// The shared core fixture for the tests of the start-up spine: a batch
// procedure that only counts its runs, and the base command-line flags
// registered after initialisation.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumCore.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/tests/support/CoreTestEnv.h"

class CoreEnvFixture : public CoreTestEnv {
 protected:
  void before_init() override {
    PellumCore_set_batch_procedure(&CoreEnvFixture::record_batch);
    batch_runs() = 0;
  }
  void after_init() override { PellumCore_register_base_cmdline_options(env_); }

  // Parses "vantor <words>"; returns the exit code.
  int parse(const std::vector<std::string>& words) {
    std::vector<const char*> argv = {"vantor"};
    for (const std::string& w : words) argv.push_back(w.c_str());
    int code = 12345;
    const bool quit = PellumCore_parse_cmdline_and_run(env_, static_cast<int>(argv.size()), argv.data(), &code);
    EXPECT_TRUE(quit);
    return code;
  }

  OptsHandler* opts() { return opt_handler(env_); }
  // Points the environment's streams at the console and hands the
  // environment over to a test that quits and destroys it itself.
  PellumEnv* take_env_on_console() {
    StreamMgr_release_error_stream(streams_);
    StreamMgr_set_error_stream(streams_, stderr);
    StreamMgr_release_output_stream(streams_);
    StreamMgr_set_output_stream(streams_, stdout);
    PellumEnv* env = env_;
    env_ = nullptr;
    return env;
  }
  // The option's value text ("NULL" when it has none).
  std::string option(const char* name) {
    char* v = OptsHandler_get_option_value(opts(), name);
    std::string text = v != nullptr ? v : "<unknown>";
    std::free(v);
    return text;
  }
  std::string err_text() { return err_.text(); }
  std::string out_text() { return out_.text(); }

  static int& batch_runs() {
    static int runs = 0;
    return runs;
  }
  static void record_batch(PellumEnv* /*env*/) { ++batch_runs(); }
};
