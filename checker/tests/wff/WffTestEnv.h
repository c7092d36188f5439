// A small environment for the expression tests: the base packages in the
// start-up order plus the formula package (expression manager and logic
// recognizers), with tree builders and capture of the error stream.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/WffPkg.h"
#include "checker/tests/support/BaseTestEnv.h"

class WffTestEnv : public ::testing::Test {
public:
  void SetUp() override {
    env = pkgs_.up({kSetsPkg, kWordsPkg, kWffPkg});
    mgr = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
    strings = PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER);
    words = PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR);
    em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
    errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
    streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
    err_file = std::tmpfile();
    StreamMgr_set_error_stream(streams, err_file);
  }

  void TearDown() override {
    StreamMgr_set_error_stream(streams, stderr); // closes err_file
    pkgs_.down();
  }

  // Tree builders (shared nodes).
  Node *find(int type, Node *l = nullptr, Node *r = nullptr) {
    return NodeMgr_find_node(mgr, type, l, r);
  }
  Node *atom(const char *name) {
    return find(ATOM, node_from_ptr(UStringMgr_find_string(strings, name)));
  }
  Node *num(int value) { return find(NUMBER, node_from_int(value)); }
  Node *uw(int width, uint64_t value) {
    return find(NUMBER_UNSIGNED_WORD,
                node_from_ptr(WordNumberMgr_integer_to_word_number(words, value, width)));
  }
  Node *sw(int width, int64_t value) {
    WordNumber *w = width <= 64 ? WordNumberMgr_signed_integer_to_word_number(words, value, width)
                                : WordNumberMgr_integer_to_word_number(words, value, width);
    return find(NUMBER_SIGNED_WORD, node_from_ptr(w));
  }
  Node *T() { return ExprMgr_true(em); }
  Node *F() { return ExprMgr_false(em); }
  Node *list(std::initializer_list<Node *> elems) {
    Node *out = nullptr;
    for (auto it = elems.end(); it != elems.begin();)
      out = find(CONS, *--it, out);
    return out;
  }

  std::string wff(Node *n) {
    if (n == nullptr)
      return "<null>";
    char *text =
        MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), n);
    std::string out = text != nullptr ? text : "<unprintable>";
    std::free(text);
    return out;
  }

  // Everything written on the error stream so far; clears it.
  std::string take_errors() {
    std::fflush(err_file);
    std::rewind(err_file);
    std::string out;
    char buf[512];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, err_file)) > 0)
      out.append(buf, n);
    err_file = std::tmpfile();
    StreamMgr_set_error_stream(streams, err_file); // closes the previous one
    return out;
  }

  // Death tests: the child prints on the real error stream.
  void to_stderr() { StreamMgr_set_error_stream(streams, stderr); }

  // Runs body under a catch point; true when an error unwound it.
  template <class F> bool raises(F &&body) { return !ErrorMgr_catch(errors, body); }

  PellumEnv *env = nullptr;
  NodeMgr *mgr = nullptr;
  UStringMgr *strings = nullptr;
  WordNumberMgr *words = nullptr;
  ExprMgr *em = nullptr;
  ErrorMgr *errors = nullptr;
  StreamMgr *streams = nullptr;
  FILE *err_file = nullptr;
 private:
  TestPkgStack pkgs_;
};
