// Traces made from lists of BDDs: one step per state, inputs in the step
// they lead to, word values rebuilt from their bits, and single-value
// variables shown only with keep_single_value_vars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prop/McResult.h"
#include "checker/core/trace/Trace.h"
#include "checker/tests/prop/PropTestEnv.h"

using prop_test::PropTestEnv;

namespace {

// Only x and y have next-state rules. w, s and k have no assignments, so a state text may pick any
// value in their range. x copies the input i across a step, which is why the path below pairs "i"
// with x being true in the state after it.
constexpr const char* kModel = R"(MODULE main
VAR
  x : boolean;
  y : 0..3;
  w : unsigned word[3];
  s : signed word[4];
  k : {only};
IVAR
  i : boolean;
ASSIGN
  init(x) := FALSE;
  next(x) := i;
  init(y) := 0;
  next(y) := (y + 1) mod 4;
)";

class McTrace : public ::testing::Test {
 protected:
  // The option has to be set between reading the model and "go", because "go" builds the variables
  // and a later change would not affect them. The pointers are fetched after "go" for the same
  // reason: the encoder and the symbol list describe the built model.
  void SetUp() override {
    ASSERT_TRUE(t.read_model(kModel));
    if (keep_single_value_vars()) {
      ASSERT_EQ(0, t.run("set keep_single_value_vars 1"));
    }
    ASSERT_EQ(0, t.run("go")) << t.err();
    enc = PellumEnv_get<BddEnc>(t.env(), ENV_BDD_ENCODER);
    dd = BddEnc_get_dd_manager(enc);
    nodes = PellumEnv_get<NodeMgr>(t.env(), ENV_NODE_MGR);
    symbols = SexpFsm_get_symbols_list(PellumEnv_get<SexpFsm>(t.env(), ENV_SEXP_FSM));
  }

  // gtest calls this before the fixture's members are destroyed, so the environment in t, and with
  // it both managers, still exists when the BDDs and cells are given back.
  void TearDown() override {
    for (bdd_ptr b : bdds) bdd_free(dd, b);
    for (Node* cell : cells) NodeMgr_free_node(nodes, cell);
  }

  // The BDD is recorded in bdds and freed by TearDown, so a caller uses the result without freeing
  // it.
  bdd_ptr bdd_of(const char* text) {
    Node* expr = nullptr;
    EXPECT_EQ(0, Parser_read_next_expr_from_string(t.env(), text, &expr)) << text;
    // NEXTWFF (CONTEXT (no context, expression))
    expr = Compile_flatten_expr(st(), node_get_right(node_get_left(expr)), nullptr);
    bdd_ptr b = BddEnc_expr_to_bdd(enc, expr, nullptr);
    bdds.push_back(b);
    return b;
  }

  // A path of unshared cells over the BDDs of the texts, in forward order.
  Node* path(const std::vector<const char*>& texts) {
    // Walking the texts backwards lets each new cell take the list so far as its tail. For three
    // texts the cells are made third, second, first, and the returned head holds the first. No
    // texts give a null list.
    Node* list = nullptr;
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
      list = NodeMgr_new_node(nodes, CONS, node_from_ptr(bdd_of(*it)), list);
      cells.push_back(list);
    }
    return list;
  }

  // The value printed for a symbol at a step, "" when unassigned.
  std::string value(Trace* trace, int step, const char* name) {
    Node* sym = nullptr;
    EXPECT_EQ(0, Parser_read_compid_from_string(t.env(), name, &sym));
    // The parser wraps the name in an outer node. Its left child is the bare name, joined here
    // with a null context to get the symbol at the level of main.
    sym = Compile_join_context(t.env(), nullptr, node_get_left(sym));
    TraceStep s = Trace_ith_step(trace, step);
    Node* v = Trace_step_get_value(trace, s, sym);
    if (v == nullptr) return "";
    // The printer hands back a heap string, so it is copied into result before free.
    char* text = MasterPrinter_node_to_string(
        PellumEnv_get<MasterPrinter>(t.env(), ENV_WFF_PRINTER), v);
    std::string result = text;
    free(text);
    return result;
  }

  // This is read from SetUp and not from a constructor, so a derived fixture's override takes
  // effect.
  virtual bool keep_single_value_vars() const { return false; }

  SymbTable* st() { return PellumEnv_get<SymbTable>(t.env(), ENV_SYMB_TABLE); }

  PropTestEnv t;
  BddEnc* enc = nullptr;
  DDMgr* dd = nullptr;
  NodeMgr* nodes = nullptr;
  NodeSeq* symbols = nullptr;
  std::vector<bdd_ptr> bdds;
  std::vector<Node*> cells;
};

TEST_F(McTrace, NullPathGivesNoTrace) {
  EXPECT_EQ(nullptr, Mc_create_trace_from_bdd_list(enc, symbols, "none", 0, nullptr));
}

TEST_F(McTrace, StatesAndInputsGoIntoTheirSteps) {
  // A path alternates state, input, state. These three entries make two steps joined by one
  // transition, so the trace length is 1 and the check adds one to compare with the number of
  // steps.
  Node* p = path({"!x & y = 0 & w = 0ud3_5 & s = -0sd4_3", "i",
                  "x & y = 1 & w = 0ud3_6 & s = 0sd4_7"});
  Trace* trace = Mc_create_trace_from_bdd_list(enc, symbols, "demo", 0, p);
  ASSERT_NE(nullptr, trace);
  EXPECT_EQ(2, Trace_get_length(trace) + 1);
  // Steps count from 1. The input text constrains the move from step 1 to step 2, so i has no
  // value at step 1 and is TRUE at step 2.
  const struct {
    int step;
    const char* symbol;
    const char* value;
  } cases[] = {
      {1, "x", "FALSE"},   {1, "y", "0"},         {1, "w", "0ud3_5"}, {1, "s", "-0sd4_3"},
      {1, "i", ""},        {2, "i", "TRUE"},      {2, "x", "TRUE"},   {2, "y", "1"},
      {2, "w", "0ud3_6"},  {2, "s", "0sd4_7"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value, value(trace, c.step, c.symbol)) << c.symbol << " at step " << c.step;
  }
  Trace_destroy(trace);
}

TEST_F(McTrace, OneStateMakesOneStep) {
  // This state breaks both init rules (x starts FALSE, y starts 0) and still gives a trace: the
  // steps come from the list, not from a search of the model.
  Trace* trace = Mc_create_trace_from_bdd_list(enc, symbols, "one", 0, path({"x & y = 3"}));
  ASSERT_NE(nullptr, trace);
  EXPECT_EQ(0, Trace_get_length(trace));
  EXPECT_EQ("3", value(trace, 1, "y"));
  Trace_destroy(trace);
}

// With keep_single_value_vars set when the model is built, a variable of
// one value stays a variable (with no bits): the trace shows it.
class McTraceKeepSingle : public McTrace {
 protected:
  bool keep_single_value_vars() const override { return true; }
};

TEST_F(McTraceKeepSingle, SingleValueVariablesAreShown) {
  Trace* trace = Mc_create_trace_from_bdd_list(enc, symbols, "kept", 0, path({"y = 2"}));
  ASSERT_NE(nullptr, trace);
  // The state text does not mention k, so its value can come just from its one-element range.
  EXPECT_EQ("only", value(trace, 1, "k"));
  EXPECT_EQ("2", value(trace, 1, "y"));
  Trace_destroy(trace);
}

}  // namespace
