// A whole environment brought up by core initialisation with the base
// layer's shell commands, for tests that read an SMV model, build it and run
// commands on it. Output and error streams go to temporary files whose text
// the tests read back (since the last mark).
//
//   ModelShellEnv m;
//   ASSERT_TRUE(m.build_model(kModel));
//   EXPECT_EQ(0, m.run("check_ltlspec -p \"G x\""));
//   EXPECT_NE(std::string::npos, m.out().find("is true"));
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/shell/Shell.h"

// A temporary file whose text since the last mark can be read back.
class TmpCapture {
 public:
  TmpCapture() : file_(std::tmpfile()) {}
  ~TmpCapture() {
    if (file_ != nullptr) std::fclose(file_);
  }
  TmpCapture(const TmpCapture&) = delete;
  TmpCapture& operator=(const TmpCapture&) = delete;

  std::FILE* get() const { return file_; }
  std::string since_mark() {
    std::fflush(file_);
    const long end = std::ftell(file_);
    std::string text;
    if (end > mark_) {
      text.resize(static_cast<std::size_t>(end - mark_));
      std::fseek(file_, mark_, SEEK_SET);
      const std::size_t n = std::fread(text.data(), 1, text.size(), file_);
      text.resize(n);
      std::fseek(file_, 0, SEEK_END);
    }
    return text;
  }
  void mark() {
    std::fflush(file_);
    mark_ = std::ftell(file_);
  }

 private:
  std::FILE* file_;
  long mark_ = 0;
};

class ModelShellEnv {
 public:
  ModelShellEnv() {
    static const PellumCoreInitPair kPairs[] = {{Shell_init, Shell_quit}};
    env_ = PellumEnv_create();
    PellumCore_init(env_, kPairs, 1);
    streams_ = PellumEnv_get<StreamMgr>(env_, ENV_STREAM_MANAGER);
    StreamMgr_set_output_stream(streams_, out_.get());
    StreamMgr_set_error_stream(streams_, err_.get());
  }

  ~ModelShellEnv() {
    StreamMgr_release_error_stream(streams_);
    StreamMgr_set_error_stream(streams_, stderr);
    StreamMgr_release_output_stream(streams_);
    StreamMgr_set_output_stream(streams_, stdout);
    if (in_ != nullptr) {
      StreamMgr_set_input_stream(streams_, stdin);
      std::fclose(in_);
    }
    PellumCore_quit(env_);
    PellumEnv_destroy(env_);
    if (!model_file_.empty()) std::remove(model_file_.c_str());
  }

  ModelShellEnv(const ModelShellEnv&) = delete;
  ModelShellEnv& operator=(const ModelShellEnv&) = delete;

  PellumEnv* env() const { return env_; }

  // Runs one command line under a catch point; its result.
  int run(const std::string& line) {
    out_.mark();
    err_.mark();
    return Cmd_execute_line_guarded(env_, line.c_str());
  }

  // Output and error text of the last run.
  std::string out() { return out_.since_mark(); }
  std::string err() { return err_.since_mark(); }

  // Writes the model into a temporary file and reads it.
  bool read_model(const std::string& text) {
    char name[] = "/tmp/vantor-model-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!written) return false;
    model_file_ = name;
    return run("read_model -i " + model_file_) == 0;
  }

  // Reads, flattens, encodes and builds the BDD model.
  bool build_model(const std::string& text) {
    return read_model(text) && run("flatten_hierarchy") == 0 && run("encode_variables") == 0 &&
           run("build_model") == 0;
  }

  // Makes the text the input stream (for interactive commands).
  void set_input(const std::string& text) {
    if (in_ != nullptr) std::fclose(in_);
    in_ = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), in_);
    std::rewind(in_);
    StreamMgr_set_input_stream(streams_, in_);
  }

 private:
  PellumEnv* env_ = nullptr;
  StreamMgr* streams_ = nullptr;
  TmpCapture out_;
  TmpCapture err_;
  std::FILE* in_ = nullptr;
  std::string model_file_;
};
