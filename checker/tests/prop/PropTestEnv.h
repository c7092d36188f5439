// A whole environment brought up by core initialisation with the base
// layer's shell commands, for the property tests: it reads SMV text,
// flattens it (which fills the property database) and runs commands, with
// the output and error streams captured in temporary files.
//
//   PropTestEnv t;
//   ASSERT_TRUE(t.flatten(kModel));
//   EXPECT_EQ(0, t.run("show_property -s"));
//   EXPECT_EQ("Current number of stored properties: 2\n", t.out());
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/shell/Shell.h"

namespace prop_test {

// A temporary file whose text since the last mark can be read back.
class Capture {
 public:
  Capture() : file_(std::tmpfile()) {}
  ~Capture() {
    if (file_ != nullptr) std::fclose(file_);
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::FILE* get() const { return file_; }
  std::string since_mark() {
    std::fflush(file_);
    const long end = std::ftell(file_);
    std::string text;
    if (end > mark_) {
      text.resize(static_cast<std::size_t>(end - mark_));
      std::fseek(file_, mark_, SEEK_SET);
      text.resize(std::fread(text.data(), 1, text.size(), file_));
      std::fseek(file_, 0, SEEK_END);
    }
    mark_ = end;
    return text;
  }
  void mark() {
    std::fflush(file_);
    std::fseek(file_, 0, SEEK_END);
    mark_ = std::ftell(file_);
  }

 private:
  std::FILE* file_;
  long mark_ = 0;
};

class PropTestEnv {
 public:
  PropTestEnv() {
    static const PellumCoreInitPair kPairs[] = {{Shell_init, Shell_quit}};
    env_ = PellumEnv_create();
    PellumCore_init(env_, kPairs, 1);
    streams_ = PellumEnv_get<StreamMgr>(env_, ENV_STREAM_MANAGER);
    StreamMgr_set_output_stream(streams_, out_.get());
    StreamMgr_set_error_stream(streams_, err_.get());
  }

  ~PropTestEnv() {
    StreamMgr_release_error_stream(streams_);
    StreamMgr_set_error_stream(streams_, stderr);
    StreamMgr_release_output_stream(streams_);
    StreamMgr_set_output_stream(streams_, stdout);
    PellumCore_quit(env_);
    PellumEnv_destroy(env_);
    if (!model_file_.empty()) std::remove(model_file_.c_str());
  }

  PropTestEnv(const PropTestEnv&) = delete;
  PropTestEnv& operator=(const PropTestEnv&) = delete;

  PellumEnv* env() const { return env_; }
  PropDb* db() const { return PellumEnv_get<PropDb>(env_, ENV_PROP_DB); }

  // Runs one command line under a catch point; its result.
  int run(const std::string& line) {
    mark();
    return Cmd_execute_line_guarded(env_, line.c_str());
  }
  void mark() {
    out_.mark();
    err_.mark();
  }

  // Output and error text since the last run (or mark).
  std::string out() { return out_.since_mark(); }
  std::string err() { return err_.since_mark(); }

  // A stream on the captured output file (the caller destroys it keeping
  // the file).
  OStream* out_stream() const { return OStream_create(out_.get()); }

  bool read_model(const std::string& text) {
    char name[] = "/tmp/vantor-prop-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!written) return false;
    model_file_ = name;
    return run("read_model -i " + model_file_) == 0;
  }

  // Reads and flattens the model (which fills the property database).
  bool flatten(const std::string& text) {
    return read_model(text) && run("flatten_hierarchy") == 0;
  }

 private:
  PellumEnv* env_ = nullptr;
  StreamMgr* streams_ = nullptr;
  Capture out_;
  Capture err_;
  std::string model_file_;
};

}  // namespace prop_test
