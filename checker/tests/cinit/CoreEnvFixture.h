// An environment brought up by core initialisation, with the base flags
// registered and the error stream captured, for the tests of the start-up
// spine.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CaptureFile.h"
#include "checker/core/cinit/PellumCore.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/StreamMgr.h"

class CoreEnvFixture : public ::testing::Test {
 protected:
  void SetUp() override { bring_up(nullptr, 0); }

  void TearDown() override { take_down(); }

  void bring_up(const PellumCoreInitPair* pairs, int count) {
    PellumCore_free_identity();
    PellumCore_set_base_identity();
    PellumCore_set_batch_procedure(&CoreEnvFixture::record_batch);
    batch_runs() = 0;
    env_ = PellumEnv_create();
    PellumCore_init(env_, pairs, count);
    PellumCore_register_base_cmdline_options(env_);
    streams_ = PellumEnv_get<StreamMgr>(env_, ENV_STREAM_MANAGER);
    StreamMgr_set_error_stream(streams_, err_.get());
    StreamMgr_set_output_stream(streams_, out_.get());
  }

  void take_down() {
    if (env_ == nullptr) return;
    // Give the streams back before the manager is destroyed, so it does not
    // close the capture files.
    StreamMgr_release_error_stream(streams_);
    StreamMgr_set_error_stream(streams_, stderr);
    StreamMgr_release_output_stream(streams_);
    StreamMgr_set_output_stream(streams_, stdout);
    PellumCore_quit(env_);
    PellumEnv_destroy(env_);
    env_ = nullptr;
  }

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

  PellumEnv* env_ = nullptr;
  StreamMgr* streams_ = nullptr;
  CaptureFile err_;
  CaptureFile out_;
};
