// The BMC set-up services' fixture: the shared model-road environment
// (core initialisation with the shell commands, captured streams), plus
// the error text of a piece of code and the contents of a FILE a service
// writes to.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/tests/support/CaptureFile.h"
#include "checker/tests/support/ModelShell.h"

class BmcSetupEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_ = std::make_unique<ModelShell>();
    env = shell_->env();
  }
  void TearDown() override { shell_.reset(); }

  // Reads the model, flattens it and runs the given commands, each of which
  // must succeed.
  bool load(const std::string& model, const std::vector<std::string>& commands) {
    return shell_->load(model, commands);
  }

  // Runs body (which must not unwind) and returns what it wrote on the
  // error stream.
  template <class F> std::string error_text_of(F&& body) {
    EXPECT_TRUE(shell_->guarded(body)) << "an error unwound out of the body";
    return shell_->err();
  }

  template <class T> T* get(const char* key) { return PellumEnv_get<T>(env, key); }

  static std::string file_text(std::FILE* f) { return CaptureFile_take(f); }

  PellumEnv* env = nullptr;

 private:
  std::unique_ptr<ModelShell> shell_;
};
