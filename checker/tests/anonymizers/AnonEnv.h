// An environment for the anonymizer tests: streams captured in memory,
// options, errors, nodes, word numbers and a symbol table, with builders of
// names and expressions and a printer of expressions.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/anonymizers/NodeAnonymizerBase.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/tests/utils/CaptureFile.h"

void WordNumber_init(PellumEnv* env);
void WordNumber_quit(PellumEnv* env);

class AnonEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    env = PellumEnv_create();
    StreamMgr_Pkg_init(env);
    Logger_Pkg_init(env);
    UStringMgr_Pkg_init(env);
    Opt_Pkg_init(env);
    ErrorMgr_Pkg_init(env);
    node_pkg_init(env);
    WordNumber_init(env);
    streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
    errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
    nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
    strings = PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER);
    wff = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
    StreamMgr_set_error_stream(streams, err.file());
    StreamMgr_set_output_stream(streams, out.file());
    pellum_yylineno = 0;
    SymbTable_Pkg_init(env);
    st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  }
  void TearDown() override {
    SymbTable_Pkg_quit(env);
    StreamMgr_release_error_stream(streams);
    StreamMgr_release_output_stream(streams);
    StreamMgr_set_error_stream(streams, stderr);
    StreamMgr_set_output_stream(streams, stdout);
    WordNumber_quit(env);
    node_pkg_quit(env);
    ErrorMgr_Pkg_quit(env);
    Opt_Pkg_quit(env);
    UStringMgr_Pkg_quit(env);
    Logger_Pkg_quit(env);
    StreamMgr_Pkg_quit(env);
    PellumEnv_destroy(env);
  }

  Node* atom(const char* name) {
    return NodeMgr_find_node(nodes, ATOM, node_from_ptr(UStringMgr_find_string(strings, name)),
                             nullptr);
  }
  Node* num(int v) { return NodeMgr_find_node(nodes, NUMBER, node_from_int(v), nullptr); }
  Node* node(int type, Node* l, Node* r = nullptr) { return NodeMgr_find_node(nodes, type, l, r); }
  Node* dot(Node* l, Node* r) { return node(DOT, l, r); }
  // The qualified name of a top-level identifier.
  Node* name(const char* text) { return dot(nullptr, atom(text)); }

  std::string print(Node* n) {
    if (n == nullptr) return "<null>";
    char* s = MasterPrinter_node_to_string(wff, n);
    std::string res = s != nullptr ? s : "";
    std::free(s);
    return res;
  }
  template <class F> bool completes(F&& body) { return ErrorMgr_catch(errmgr, body); }

  PellumEnv* env = nullptr;
  StreamMgr* streams = nullptr;
  ErrorMgr* errmgr = nullptr;
  NodeMgr* nodes = nullptr;
  UStringMgr* strings = nullptr;
  MasterPrinter* wff = nullptr;
  SymbTable* st = nullptr;
  CaptureFile err;
  CaptureFile out;
};
