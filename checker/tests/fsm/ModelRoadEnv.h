// A whole environment brought up by core initialisation with the shell
// commands: reads an SMV model from text, runs the model commands and
// captures the output and error text of each command.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/shell/Shell.h"

class ModelRoadEnv : public ::testing::Test {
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
    for (const std::string& f : files_) std::remove(f.c_str());
  }

  // Runs one command line; its output and error text are read with out()
  // and err().
  int run(const std::string& line) {
    const long o = mark(out_), e = mark(err_);
    const int result = Cmd_execute_line_guarded(env, line.c_str());
    out_text_ = since(out_, o);
    err_text_ = since(err_, e);
    return result;
  }
  // Runs body under a catch point, capturing its text like run(); false
  // when an error unwound out of it.
  template <class F> bool guarded(F&& body) {
    const long o = mark(out_), e = mark(err_);
    const bool completed = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), body);
    out_text_ = since(out_, o);
    err_text_ = since(err_, e);
    return completed;
  }
  const std::string& out() const { return out_text_; }
  const std::string& err() const { return err_text_; }

  std::string write_temp(const std::string& text) {
    char name[] = "/tmp/vantor-fsm-XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    EXPECT_TRUE(written);
    close(fd);
    files_.push_back(name);
    return name;
  }

  // Reads the model and runs the given model commands, each of which must
  // succeed.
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

  template <class T> T* get(const char* key) { return PellumEnv_get<T>(env, key); }

  std::string text(Node* n) {
    char* s = MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), n);
    std::string out = s != nullptr ? s : "<null>";
    std::free(s);
    return out;
  }

  PellumEnv* env = nullptr;
  StreamMgr* streams = nullptr;

 private:
  static long mark(std::FILE* f) {
    std::fflush(f);
    std::fseek(f, 0, SEEK_END);
    return std::ftell(f);
  }
  static std::string since(std::FILE* f, long from) {
    std::fflush(f);
    std::fseek(f, from, SEEK_SET);
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    return out;
  }

  std::FILE* out_ = nullptr;
  std::FILE* err_ = nullptr;
  std::string out_text_;
  std::string err_text_;
  std::vector<std::string> files_;
};
