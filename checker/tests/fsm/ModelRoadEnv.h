// The model-road fixture of the FSM tests: the shared model environment
// (core initialisation with the shell commands, captured streams; see
// checker/tests/support/ModelShell.h) plus typed environment access and
// expression printing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/tests/support/ModelShell.h"

class ModelRoadEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_ = std::make_unique<ModelShell>();
    env = shell_->env();
    streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  }
  void TearDown() override { shell_.reset(); }

  // Runs one command line; its output and error text are read with out()
  // and err().
  int run(const std::string& line) { return shell_->run(line); }
  // Runs body under a catch point, capturing its text like run(); false
  // when an error unwound out of it.
  template <class F> bool guarded(F&& body) { return shell_->guarded(body); }
  std::string out() { return shell_->out(); }
  std::string err() { return shell_->err(); }

  std::string write_temp(const std::string& text) { return shell_->write_temp(text); }

  // Reads the model and runs the given model commands, each of which must
  // succeed.
  bool load(const std::string& model, const std::vector<std::string>& commands) {
    return shell_->load(model, commands);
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
  std::unique_ptr<ModelShell> shell_;
};
