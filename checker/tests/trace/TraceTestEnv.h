// An environment for the trace tests: the base packages, the parser, the
// symbol table with a small model, the trace package and the trace
// commands; output and error streams captured in temporary files.
//
// The model (one layer "model"):
//   FROZENVAR f : boolean;   VAR x : boolean;   VAR n : {0, 1, 2, 3};
//   IVAR i : boolean;        DEFINE d := !x;    DEFINE ni := !i;
//   DEFINE sx := x & i;  (state-input define)
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbTablePkg.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/ParserPkg.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/WffPkg.h"
#include "checker/shell/cmd/cmdCmd.h"
#include "checker/shell/opt/optCmd.h"
#include "checker/shell/trace/TraceCmd.h"
#include "checker/tests/support/BaseTestEnv.h"
#include "checker/tests/support/CaptureFile.h"
#include "checker/tests/support/ScratchDir.h"

// Gives every trace test a running environment: SetUp starts the packages, looks up their
// managers, redirects the output and error streams to temporary files and declares the model. The
// tree builders make the shared nodes from which the model, the language and the trace values are
// built, so a symbol written in a test is the very node the symbol table was given. Tests either
// work on traces from new_trace and sample_trace directly or send shell lines through run, then
// collect what was printed with out and err.
class TraceTestEnv : public ::testing::Test {
 public:
  void SetUp() override {
    // Command registration comes last: Cmd_Pkg_init precedes the three entries that add commands,
    // and Trace_pkg_init precedes Trace_init_cmd. A nullptr entry has no quit function.
    env = pkgs_.up({kSetsPkg,
                    kWordsPkg,
                    {Cmd_Pkg_init, Cmd_Pkg_quit},
                    {Parser_Pkg_init, Parser_Pkg_quit},
                    kWffPkg,
                    kSymbolsPkg,
                    {Trace_pkg_init, Trace_pkg_quit},
                    {Cmd_init_cmd, Cmd_quit_cmd},
                    {Opt_init_cmd, nullptr},
                    {Trace_init_cmd, nullptr}});
    // The managers belong to the environment and are not freed here. They can be fetched only once
    // up() has returned, and everything below depends on them.
    nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
    strings = PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER);
    em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
    streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
    mgr = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
    st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
    // tmpfile opens for both writing and reading, which lets out() and err() read the captured
    // text back from the same stream.
    StreamMgr_set_output_stream(streams, std::tmpfile());
    StreamMgr_set_error_stream(streams, std::tmpfile());
    // Has to be last, since it uses st, env and, through the tree builders, nodes and strings.
    declare_model();
  }

  void TearDown() override {
    // The stream manager must still be alive here, so the standard streams are put back before the
    // packages go down.
    StreamMgr_set_output_stream(streams, stdout);
    StreamMgr_set_error_stream(streams, stderr);
    pkgs_.down();
    scratch_.clear();
  }

  // Tree builders (shared nodes).
  Node* find(int type, Node* l = nullptr, Node* r = nullptr) {
    return NodeMgr_find_node(nodes, type, l, r);
  }
  Node* atom(const char* text) {
    // The string manager's pointer becomes the left child, so two atoms are the same node only
    // when their text yields the same string pointer.
    return find(ATOM, node_from_ptr(UStringMgr_find_string(strings, text)));
  }
  // The model declares its symbols in this form, a DOT with a null left side, so lookups must use
  // it too; a bare atom is a different node.
  Node* name(const char* text) { return find(DOT, nullptr, atom(text)); }
  // The integer itself is stored in the child slot, not a pointer to it.
  Node* num(int value) { return find(NUMBER, node_from_int(value)); }
  Node* T() { return ExprMgr_true(em); }
  Node* F() { return ExprMgr_false(em); }
  Node* list(std::initializer_list<Node*> items) {
    Node* result = nullptr;
    // Going backwards keeps the order: {a, b, c} becomes cons(a, cons(b, cons(c, null))). An empty
    // list gives null.
    for (auto it = std::rbegin(items); it != std::rend(items); ++it)
      result = NodeMgr_cons(nodes, *it, result);
    return result;
  }

  Node* f() { return name("f"); }
  Node* x() { return name("x"); }
  Node* n() { return name("n"); }
  Node* i() { return name("i"); }
  Node* d() { return name("d"); }
  Node* ni() { return name("ni"); }
  Node* sx() { return name("sx"); }

  void declare_model() {
    SymbLayer* layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    SymbTable_add_layer_to_class(st, "model", "Model Class");
    SymbLayer_declare_frozen_var(layer, f(), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    SymbLayer_declare_state_var(layer, x(), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    SymbLayer_declare_state_var(
        layer, n(), SymbType_create(env, SYMB_TYPE_ENUM, list({num(0), num(1), num(2), num(3)})));
    SymbLayer_declare_input_var(layer, i(), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    SymbLayer_declare_define(layer, d(), nullptr, find(NOT, x()));
    SymbLayer_declare_define(layer, ni(), nullptr, find(NOT, i()));
    SymbLayer_declare_define(layer, sx(), nullptr, find(AND, x(), i()));
  }

  // The model's language: f, x, n, i, d, ni, sx.
  NodeSeq* language() {
    // The caller owns the returned sequence and must destroy it, as new_trace does.
    NodeSeq* seq = NodeSeq_create();
    for (Node* s : {f(), x(), n(), i(), d(), ni(), sx()}) NodeSeq_append(seq, s);
    return seq;
  }

  Trace* new_trace(const char* desc = "test trace", int type = TRACE_TYPE_CNTEXAMPLE) {
    NodeSeq* lang = language();
    Trace* t = Trace_create(st, desc, type, lang, true);
    // Only the temporary sequence is released here. The trace goes to the caller, who destroys it
    // or registers it with the manager.
    NodeSeq_destroy(lang);
    return t;
  }

  // A trace of three steps: (x, n) = (T,0) (F,1) (T,0); f = F; inputs
  // i = T then F leading into steps 2 and 3.
  Trace* sample_trace(int type = TRACE_TYPE_CNTEXAMPLE) {
    Trace* t = new_trace("sample", type);
    // Steps 1 and 3 end up with the same state, x = T and n = 0 with f fixed, and the reload test
    // relies on this to find a loopback at step 1.
    TraceStep s1 = Trace_first_step(t);
    // The frozen variable is given a value once, in the first step. EXPECT is used throughout
    // because gtest's ASSERT macros work only in functions returning void.
    EXPECT_TRUE(Trace_step_put_value(t, s1, f(), F()));
    EXPECT_TRUE(Trace_step_put_value(t, s1, x(), T()));
    EXPECT_TRUE(Trace_step_put_value(t, s1, n(), num(0)));
    TraceStep s2 = Trace_append_step(t);
    EXPECT_TRUE(Trace_step_put_value(t, s2, i(), T()));
    EXPECT_TRUE(Trace_step_put_value(t, s2, x(), F()));
    EXPECT_TRUE(Trace_step_put_value(t, s2, n(), num(1)));
    TraceStep s3 = Trace_append_step(t);
    EXPECT_TRUE(Trace_step_put_value(t, s3, i(), F()));
    EXPECT_TRUE(Trace_step_put_value(t, s3, x(), T()));
    EXPECT_TRUE(Trace_step_put_value(t, s3, n(), num(0)));
    return t;
  }

  // Returns the command's status: the tests expect 0 for success and 1 for a refused command.
  int run(const std::string& line) { return Cmd_execute_line(env, line.c_str()); }
  // Reading also has to empty the capture: tests that call err() in a loop compare it with the
  // latest command's message alone. Keep the result in a variable if it is needed twice.
  std::string out() { return take(StreamMgr_get_output_stream(streams)); }
  std::string err() { return take(StreamMgr_get_error_stream(streams)); }

  static std::string take(std::FILE* file) { return CaptureFile_take(file); }

  // A scratch directory removed at the end of the test, and its files.
  std::string scratch_dir() { return scratch_.path(); }
  std::string write_file(const std::string& file, const std::string& text) { return scratch_.write(file, text); }
  static std::string read_file(const std::string& path) { return ScratchDir::read(path); }

  // Null until SetUp has run, so test members must not use these in a constructor.
  PellumEnv* env = nullptr;
  NodeMgr* nodes = nullptr;
  UStringMgr* strings = nullptr;
  ExprMgr* em = nullptr;
  StreamMgr* streams = nullptr;
  TraceMgr* mgr = nullptr;
  SymbTable* st = nullptr;

 private:
  TestPkgStack pkgs_;
  ScratchDir scratch_;
};
