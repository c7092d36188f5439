// A whole environment brought up by core initialisation with the shell
// commands, that reads an SMV model from text, builds its BDD FSM and runs
// commands, capturing the output and error text of each command.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/shell/Shell.h"

class BddFsmModelEnv : public ::testing::Test {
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

  // Runs one command line; its output and error text are read with out()
  // and err().
  int run(const std::string& line) {
    out_text_.clear();
    err_text_.clear();
    const long o = mark(out_), e = mark(err_);
    const int result = Cmd_execute_line_guarded(env, line.c_str());
    out_text_ = since(out_, o);
    err_text_ = since(err_, e);
    return result;
  }
  const std::string& out() const { return out_text_; }
  const std::string& err() const { return err_text_; }

  // Reads the model text and builds it up to the BDD FSM.
  bool build(const std::string& model) {
    char name[] = "/tmp/vantor-bddfsm-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return false;
    const bool written = write(fd, model.data(), model.size()) == static_cast<ssize_t>(model.size());
    close(fd);
    model_file_ = name;
    if (!written) return false;
    for (const std::string& line : {"read_model -i " + model_file_, std::string("flatten_hierarchy"),
                                    std::string("encode_variables"), std::string("build_model")}) {
      if (run(line) != 0) {
        ADD_FAILURE() << line << " failed:\n" << err();
        return false;
      }
    }
    return fsm() != nullptr;
  }

  BddFsm* fsm() const { return PellumEnv_get<BddFsm>(env, ENV_BDD_FSM); }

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
    const long end = std::ftell(f);
    std::string text(static_cast<std::size_t>(end > from ? end - from : 0), '\0');
    std::fseek(f, from, SEEK_SET);
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fseek(f, 0, SEEK_END);
    return text;
  }

  std::FILE* out_ = nullptr;
  std::FILE* err_ = nullptr;
  std::string out_text_;
  std::string err_text_;
  std::string model_file_;
};
