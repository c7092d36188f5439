// A test fixture with an environment brought up by core initialisation
// (optionally with extra layers of packages), the output and error streams
// captured, and scratch files removed at the end. The hierarchy, parser and
// start-up tests and the fixtures built on them share it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumCore.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileFlatten.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/tests/support/CaptureFile.h"
#include "checker/tests/support/ScratchDir.h"

class CoreTestEnv : public ::testing::Test {
 protected:
  void SetUp() override { bring_up(nullptr, 0); }
  void TearDown() override { take_down(); }

  // Starts the core with the base identity and the given package layers.
  void bring_up(const PellumCoreInitPair* pairs, int count) {
    PellumCore_free_identity();
    PellumCore_set_base_identity();
    before_init();
    env_ = PellumEnv_create();
    PellumCore_init(env_, pairs, count);
    after_init();
    streams_ = PellumEnv_get<StreamMgr>(env_, ENV_STREAM_MANAGER);
    StreamMgr_set_error_stream(streams_, err_.get());
    StreamMgr_set_output_stream(streams_, out_.get());
    errmgr_ = PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER);
    nm_ = PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR);
  }

  // Gives the streams back (the capture files stay open), quits the core
  // and removes the scratch files.
  void take_down() {
    if (env_ != nullptr) {
      StreamMgr_release_error_stream(streams_);
      StreamMgr_set_error_stream(streams_, stderr);
      StreamMgr_release_output_stream(streams_);
      StreamMgr_set_output_stream(streams_, stdout);
      PellumCore_quit(env_);
      PellumEnv_destroy(env_);
      env_ = nullptr;
    }
    for (const std::string& f : files_) std::remove(f.c_str());
    files_.clear();
  }

  // Hooks of derived fixtures around the core's initialisation.
  virtual void before_init() {}
  virtual void after_init() {}

  // A fresh empty file, removed at the end of the test.
  std::string temp_name(const char* prefix = "/tmp/vantor_test") {
    std::string pattern = std::string(prefix) + "XXXXXX";
    const int fd = mkstemp(pattern.data());
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    files_.push_back(pattern);
    return pattern;
  }

  // A fresh file holding text, removed at the end of the test.
  std::string write_temp(const std::string& text, const char* prefix = "/tmp/vantor_test") {
    const std::string name = temp_name(prefix);
    std::FILE* f = std::fopen(name.c_str(), "w");
    EXPECT_NE(f, nullptr) << name;
    if (f == nullptr) return name;
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return name;
  }

  // Writes the model text into a scratch file and reads it under a catch
  // point; false (a test failure with the error text) when it fails.
  bool read_smv(const std::string& model) {
    const std::string file = write_temp(model, "/tmp/vantor_model");
    bool read_ok = false;
    if (!ErrorMgr_catch(errmgr_, [&] { read_ok = Parser_read_model(env_, file.c_str()) == 0; }) || !read_ok) {
      ADD_FAILURE() << "model not read: " << err_.take();
      return false;
    }
    return true;
  }

  // Flattens the read model under a catch point: the driver's result (0
  // success, 1 failure) or 2 when an error unwound. The node manager may
  // be new after a failure (the core is reset).
  int flatten_read_model(bool build_constraints = true) {
    int result = 1;
    if (!ErrorMgr_catch(errmgr_, [&] { result = Compile_flatten_main_hierarchy(env_, build_constraints, false); })) {
      result = 2;
    }
    nm_ = PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR);
    return result;
  }

  // A model expression read from text (next allowed), without its NEXTWFF
  // or SIMPWFF wrapper and, unless told otherwise, its CONTEXT node.
  Node* parse_expr(const char* text, bool strip_context = true) {
    Node* tree = nullptr;
    EXPECT_EQ(Parser_read_next_expr_from_string(env_, text, &tree), 0) << text;
    while (tree != nullptr && (node_get_type(tree) == NEXTWFF || node_get_type(tree) == SIMPWFF)) {
      tree = node_get_left(tree);
    }
    if (strip_context && tree != nullptr && node_get_type(tree) == CONTEXT) tree = node_get_right(tree);
    return tree;
  }

  // The expression's text ("<null>" for none).
  std::string wff(Node* n) {
    char* text = MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env_, ENV_WFF_PRINTER), n);
    std::string s = text != nullptr ? text : "<null>";
    std::free(text);
    return s;
  }

  static std::string read_file(const std::string& name) { return ScratchDir::read(name); }

  PellumEnv* env_ = nullptr;
  StreamMgr* streams_ = nullptr;
  ErrorMgr* errmgr_ = nullptr;
  NodeMgr* nm_ = nullptr;
  CaptureFile err_;
  CaptureFile out_;
  std::vector<std::string> files_;
};
