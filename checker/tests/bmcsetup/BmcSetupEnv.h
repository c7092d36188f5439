// A whole environment brought up by core initialisation with the shell
// commands, for the BMC set-up services: reads an SMV model from text, runs
// model commands, and captures the error stream and any FILE a service
// writes to.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/shell/Shell.h"

class BmcSetupEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    static const PellumCoreInitPair kPairs[] = {{Shell_init, Shell_quit}};
    env = PellumEnv_create();
    PellumCore_init(env, kPairs, 1);
    streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
    out_ = std::tmpfile();
    err_ = std::tmpfile();
    StreamMgr_set_output_stream(streams, out_);
    StreamMgr_set_error_stream(streams, err_);
  }

  void TearDown() override {
    StreamMgr_release_output_stream(streams);
    StreamMgr_set_output_stream(streams, stdout);
    StreamMgr_release_error_stream(streams);
    StreamMgr_set_error_stream(streams, stderr);
    PellumCore_quit(env);
    PellumEnv_destroy(env);
    std::fclose(out_);
    std::fclose(err_);
    if (!model_file_.empty()) std::remove(model_file_.c_str());
  }

  // Reads the model and runs the given commands, each of which must succeed.
  bool load(const std::string& model, const std::vector<std::string>& commands) {
    char name[] = "/tmp/vantor-bmcsetup-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return false;
    const bool written = write(fd, model.data(), model.size()) == static_cast<ssize_t>(model.size());
    close(fd);
    model_file_ = name;
    if (!written) return false;
    std::vector<std::string> lines = {"read_model -i " + model_file_, "flatten_hierarchy"};
    lines.insert(lines.end(), commands.begin(), commands.end());
    for (const std::string& line : lines) {
      if (Cmd_execute_line_guarded(env, line.c_str()) != 0) {
        ADD_FAILURE() << line << " failed";
        return false;
      }
    }
    return true;
  }

  // Runs body and returns what it wrote on the error stream.
  template <class F> std::string error_text_of(F&& body) {
    const long from = end_of(err_);
    body();
    return text_since(err_, from);
  }

  template <class T> T* get(const char* key) { return PellumEnv_get<T>(env, key); }

  static std::string file_text(std::FILE* f) { return text_since(f, 0); }

  PellumEnv* env = nullptr;
  StreamMgr* streams = nullptr;

 private:
  static long end_of(std::FILE* f) {
    std::fflush(f);
    std::fseek(f, 0, SEEK_END);
    return std::ftell(f);
  }
  static std::string text_since(std::FILE* f, long from) {
    std::fflush(f);
    std::fseek(f, from, SEEK_SET);
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    return out;
  }

  std::FILE* out_ = nullptr;
  std::FILE* err_ = nullptr;
  std::string model_file_;
};
