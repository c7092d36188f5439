// Test environments brought up package by package: a stack of packages
// (the base ones in start-up order, then those a test folder names, taken
// down in reverse), and a fixture on it whose error and output streams are
// captured (members err and out), with small builders of hash-consed names
// and expressions.
//
//   class SymbEnv : public BaseTestEnv {
//    protected:
//     SymbEnv() : BaseTestEnv({kWordsPkg, kSymbolsPkg}) {}
//   };
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTablePkg.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/wff/WffPkg.h"
#include "checker/tests/support/CaptureFile.h"

void WordNumber_init(PellumEnv* env);
void WordNumber_quit(PellumEnv* env);

// A package's start and stop functions.
struct TestPkg {
  void (*init)(PellumEnv*);
  void (*quit)(PellumEnv*);
};

inline constexpr TestPkg kSetsPkg{Set_Pkg_init, Set_Pkg_quit};
inline constexpr TestPkg kWordsPkg{WordNumber_init, WordNumber_quit};
inline constexpr TestPkg kWffPkg{Wff_Pkg_init, Wff_Pkg_quit};
inline constexpr TestPkg kSymbolsPkg{SymbTable_Pkg_init, SymbTable_Pkg_quit};

// Brings up a test environment: the base packages in start-up order
// (streams, logger, unique strings, options, error manager), the nodes
// unless told otherwise, then the extra packages in the order given; down()
// takes them down in reverse and destroys the environment. A package
// without a stop function (a command registrar) is skipped on the way down.
class TestPkgStack {
 public:
  PellumEnv* up(std::initializer_list<TestPkg> extra = {}, bool with_nodes = true) {
    pkgs_ = {{StreamMgr_Pkg_init, StreamMgr_Pkg_quit},
             {Logger_Pkg_init, Logger_Pkg_quit},
             {UStringMgr_Pkg_init, UStringMgr_Pkg_quit},
             {Opt_Pkg_init, Opt_Pkg_quit},
             {ErrorMgr_Pkg_init, ErrorMgr_Pkg_quit}};
    if (with_nodes) pkgs_.push_back({node_pkg_init, node_pkg_quit});
    pkgs_.insert(pkgs_.end(), extra.begin(), extra.end());
    env_ = PellumEnv_create();
    for (const TestPkg& p : pkgs_) p.init(env_);
    return env_;
  }

  void down() {
    if (env_ == nullptr) return;
    for (auto it = pkgs_.rbegin(); it != pkgs_.rend(); ++it) {
      if (it->quit != nullptr) it->quit(env_);
    }
    PellumEnv_destroy(env_);
    env_ = nullptr;
    pkgs_.clear();
  }

 private:
  PellumEnv* env_ = nullptr;
  std::vector<TestPkg> pkgs_;
};

class BaseTestEnv : public ::testing::Test {
 protected:
  // The packages brought up after the nodes, in order.
  explicit BaseTestEnv(std::initializer_list<TestPkg> extra = {}) : extra_(extra) {}

  void SetUp() override {
    env = pkgs_.up();
    streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
    errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
    nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
    strings = PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER);
    wff = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
    opts = opt_handler(env);
    StreamMgr_set_error_stream(streams, err.file());
    StreamMgr_set_output_stream(streams, out.file());
    pellum_yylineno = 0;
    for (const TestPkg& p : extra_) p.init(env);
  }

  void TearDown() override {
    for (auto it = extra_.rbegin(); it != extra_.rend(); ++it) it->quit(env);
    StreamMgr_release_error_stream(streams);
    StreamMgr_release_output_stream(streams);
    StreamMgr_set_error_stream(streams, stderr);
    StreamMgr_set_output_stream(streams, stdout);
    pkgs_.down();
  }

  // --- builders (shared nodes) ---
  Node* atom(const char* name) {
    return NodeMgr_find_node(nodes, ATOM, node_from_ptr(UStringMgr_find_string(strings, name)), nullptr);
  }
  Node* num(int v) { return NodeMgr_find_node(nodes, NUMBER, node_from_int(v), nullptr); }
  Node* node(int type, Node* l, Node* r = nullptr) { return NodeMgr_find_node(nodes, type, l, r); }
  // The qualified name of an identifier in a context (null: top level).
  Node* name(const char* text, Node* ctx = nullptr) { return node(DOT, ctx, atom(text)); }
  Node* list(std::initializer_list<Node*> elems) {
    Node* res = nullptr;
    for (auto it = elems.end(); it != elems.begin();) res = NodeMgr_cons(nodes, *--it, res);
    return res;
  }

  // The expression's text ("<null>" for none).
  std::string print(Node* n) {
    if (n == nullptr) return "<null>";
    char* s = MasterPrinter_node_to_string(wff, n);
    std::string res = s != nullptr ? s : "";
    std::free(s);
    return res;
  }
  // Runs body under a catch point; false when an error unwound it.
  template <class F> bool completes(F&& body) { return ErrorMgr_catch(errmgr, body); }

  PellumEnv* env = nullptr;
  StreamMgr* streams = nullptr;
  ErrorMgr* errmgr = nullptr;
  NodeMgr* nodes = nullptr;
  UStringMgr* strings = nullptr;
  MasterPrinter* wff = nullptr;
  OptsHandler* opts = nullptr;
  CaptureFile err;
  CaptureFile out;

 private:
  std::vector<TestPkg> extra_;
  TestPkgStack pkgs_;
};
