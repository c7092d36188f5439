// A whole environment brought up by core initialisation with the shell's
// commands, for tests that read an SMV model from text, build it and run
// commands on it. The output and error streams go to capture files; out()
// and err() give the text written since the last run (or guarded call).
// Model files are temporary and removed with the environment.
//
//   ModelShell m;
//   ASSERT_TRUE(m.build_model(kModel));
//   EXPECT_EQ(0, m.run("check_ltlspec -p \"G x\""));
//   EXPECT_NE(std::string::npos, m.out().find("is true"));
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/shell/Shell.h"
#include "checker/tests/support/CaptureFile.h"

class ModelShell {
 public:
  ModelShell() : ModelShell(base_packages(), 1) {}

  // With the given layer packages after the shell's.
  explicit ModelShell(const std::vector<PellumCoreInitPair>& layers)
      : ModelShell(with_shell(layers).data(), static_cast<int>(layers.size()) + 1) {}

  // The environment brought up with the given layer packages (the shell's
  // first), for tests of the layers above the base layer.
  ModelShell(const PellumCoreInitPair* pairs, int count) {
    env_ = PellumEnv_create();
    PellumCore_init(env_, pairs, count);
    streams_ = PellumEnv_get<StreamMgr>(env_, ENV_STREAM_MANAGER);
    StreamMgr_set_output_stream(streams_, out_.get());
    StreamMgr_set_error_stream(streams_, err_.get());
  }

  ~ModelShell() {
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
    for (const std::string& f : files_) std::remove(f.c_str());
  }

  ModelShell(const ModelShell&) = delete;
  ModelShell& operator=(const ModelShell&) = delete;

  PellumEnv* env() const { return env_; }

  // Runs one command line under a catch point; its result.
  int run(const std::string& line) {
    mark();
    return Cmd_execute_line_guarded(env_, line.c_str());
  }

  // Runs body under a catch point, its text read like a command's; false
  // when an error unwound out of it.
  template <class F> bool guarded(F&& body) {
    mark();
    return ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER), body);
  }

  // Output and error text of the last run (or since mark()).
  std::string out() { return out_.since_mark(); }
  std::string err() { return err_.since_mark(); }
  void mark() {
    out_.mark();
    err_.mark();
  }
  // Like out() and err(), but each read also moves that stream's mark: a
  // second read returns only what came after the first.
  std::string take_out() { return advance(out_); }
  std::string take_err() { return advance(err_); }
  // The file the output stream writes to.
  std::FILE* out_file() const { return out_.get(); }

  // Writes the text into a temporary file (removed at the end); its name.
  std::string write_temp(const std::string& text) {
    char name[] = "/tmp/vantor-model-XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    if (fd < 0) return name;
    files_.push_back(name);
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    EXPECT_TRUE(written) << name;
    close(fd);
    return name;
  }

  // Writes the model into a temporary file and reads it.
  bool read_model(const std::string& text) { return run("read_model -i " + write_temp(text)) == 0; }

  // Reads, flattens, encodes and builds the BDD model.
  bool build_model(const std::string& text) {
    return read_model(text) && run("flatten_hierarchy") == 0 && run("encode_variables") == 0 &&
           run("build_model") == 0;
  }

  // Reads and flattens the model, then runs the given commands; each step
  // must succeed (a failing one is a test failure, with its error text).
  bool load(const std::string& model, const std::vector<std::string>& commands) {
    std::vector<std::string> lines = {"read_model -i " + write_temp(model), "flatten_hierarchy"};
    lines.insert(lines.end(), commands.begin(), commands.end());
    for (const std::string& line : lines) {
      if (run(line) != 0) {
        ADD_FAILURE() << line << " failed:\n" << err();
        return false;
      }
    }
    return true;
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
  static std::vector<PellumCoreInitPair> with_shell(const std::vector<PellumCoreInitPair>& layers) {
    std::vector<PellumCoreInitPair> pairs = {{Shell_init, Shell_quit}};
    pairs.insert(pairs.end(), layers.begin(), layers.end());
    return pairs;
  }

  static const PellumCoreInitPair* base_packages() {
    static const PellumCoreInitPair kPairs[] = {{Shell_init, Shell_quit}};
    return kPairs;
  }

  static std::string advance(CaptureFile& f) {
    std::string text = f.since_mark();
    f.mark();
    return text;
  }

  PellumEnv* env_ = nullptr;
  StreamMgr* streams_ = nullptr;
  CaptureFile out_;
  CaptureFile err_;
  std::FILE* in_ = nullptr;
  std::vector<std::string> files_;
};
