// The shared shell environment as a fixture for the BDD FSM tests: reads an
// SMV model from text, builds its BDD FSM and runs commands, capturing the
// output and error text of each command.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/tests/support/ModelShell.h"

class BddFsmModelEnv : public ::testing::Test {
 protected:
  // A fresh environment per set-up (tests start over with TearDown();
  // SetUp();).
  void SetUp() override {
    shell_ = std::make_unique<ModelShell>();
    env = shell_->env();
  }
  void TearDown() override {
    shell_.reset();
    env = nullptr;
  }

  // Runs one command line; its output and error text are read with out()
  // and err().
  int run(const std::string& line) { return shell_->run(line); }
  std::string out() { return shell_->out(); }
  std::string err() { return shell_->err(); }

  // Reads the model text and builds it up to the BDD FSM.
  bool build(const std::string& model) {
    return shell_->load(model, {"encode_variables", "build_model"}) && fsm() != nullptr;
  }

  BddFsm* fsm() const { return PellumEnv_get<BddFsm>(env, ENV_BDD_FSM); }

  PellumEnv* env = nullptr;

 private:
  std::unique_ptr<ModelShell> shell_;
};
