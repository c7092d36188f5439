// The trace executors on traces that carry define values: the values are
// checked against the step's variables (a wrong one makes the step
// impossible, on the BDD and the SAT executors alike), a define the step's
// variables do not decide still constrains a partial trace, and a completed
// partial trace keeps the inputs the partial trace gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/eval/BaseEvaluator.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/tests/ltl/ModelShellEnv.h"

namespace {

// x counts modulo 4 while go holds; h is read by no transition. One define
// of each kind the executors check: over the state (sd), the inputs (id),
// state and inputs (sid), the next state (nd).
constexpr const char* kModel = R"(MODULE main
IVAR
  go : boolean;
  h : boolean;
VAR
  x : 0..3;
DEFINE
  sd := x + 1;
  id := !go;
  sid := go & x < 3;
  nd := next(x) = 0;
ASSIGN
  init(x) := 0;
  next(x) := go ? (x + 1) mod 4 : x;
)";

// One step of a hand-made trace: x (when >= 0) and, from the second step
// on, go and h (when >= 0).
struct Step {
  int x;
  int go;
  int h;
};

// The execution 0, 1, 1, 2 (go TRUE, FALSE, TRUE).
const std::vector<Step> kExecution = {{0, -1, -1}, {1, 1, 1}, {1, 0, 1}, {2, 1, 0}};

class TraceDefinesExec : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m.build_model(kModel)) << m.err();
    ASSERT_EQ(0, m.run("build_boolean_model")) << m.err();
    ASSERT_EQ(0, m.run("bmc_setup")) << m.err();
  }

  PellumEnv* env() { return m.env(); }
  ExprMgr* exprs() { return PellumEnv_get<ExprMgr>(env(), ENV_EXPR_MANAGER); }
  TraceMgr* traces() { return PellumEnv_get<TraceMgr>(env(), ENV_TRACE_MGR); }
  Node* atom(const char* name) {
    NodeMgr* nodes = PellumEnv_get<NodeMgr>(env(), ENV_NODE_MGR);
    Node* id = NodeMgr_find_node(
        nodes, ATOM,
        node_from_ptr(UStringMgr_find_string(PellumEnv_get<UStringMgr>(env(), ENV_USTRING_MANAGER), name)),
        nullptr);
    return NodeMgr_find_node(nodes, DOT, nullptr, id);
  }
  Node* boolean(bool v) { return v ? ExprMgr_true(exprs()) : ExprMgr_false(exprs()); }

  // A trace over the model's variables and defines (not registered).
  Trace* make_trace(const std::vector<Step>& steps) {
    auto* sexp = PellumEnv_get<SexpFsm>(env(), ENV_SEXP_FSM);
    Trace* trace = Trace_create(SexpFsm_get_symb_table(sexp), "hand made", TRACE_TYPE_SIMULATION,
                                SexpFsm_get_symbols_list(sexp), false);
    bool first = true;
    for (const Step& s : steps) {
      TraceStep step = first ? Trace_first_step(trace) : Trace_append_step(trace);
      if (s.x >= 0) {
        EXPECT_TRUE(Trace_step_put_value(trace, step, atom("x"), ExprMgr_number(exprs(), s.x)));
      }
      if (!first && s.go >= 0) {
        EXPECT_TRUE(Trace_step_put_value(trace, step, atom("go"), boolean(s.go)));
      }
      if (!first && s.h >= 0) {
        EXPECT_TRUE(Trace_step_put_value(trace, step, atom("h"), boolean(s.h)));
      }
      first = false;
    }
    return trace;
  }
  // Registers the trace; its number (from 1).
  int add(Trace* trace) { return TraceMgr_register_trace(traces(), trace) + 1; }

  ModelShellEnv m;
};

// A define given a value its step's variables contradict, and the
// transition (from 1; 0: the first state) where the replay must stop.
struct WrongDefine {
  const char* define;  // null: every define as computed
  int step;
  int stops_at;
};

const WrongDefine kWrongDefines[] = {
    {nullptr, 0, -1},  // a correct trace replays
    {"sd", 1, 0},      // the first state is impossible
    {"sd", 4, 3},      // so is the last one
    {"id", 2, 1},      // the inputs into step 2
    {"sid", 3, 2},     // the state and inputs of the transition into step 3
    {"nd", 2, 1},      // the next state of the transition into step 2
};

TEST_F(TraceDefinesExec, CompleteExecutorsCheckDefineValues) {
  for (const char* executor : {"bdd", "sat"}) {
    const bool sat = std::string(executor) == "sat";
    for (const WrongDefine& c : kWrongDefines) {
      const std::string label = std::string(executor) + " " + (c.define ? c.define : "none") + "@" +
                                std::to_string(c.step);
      Trace* trace = make_trace(kExecution);
      Trace_evaluate_defines(trace);
      if (c.define != nullptr) {
        TraceStep step = Trace_ith_step(trace, c.step);
        Node* value = Trace_step_get_value(trace, step, atom(c.define));
        ASSERT_NE(nullptr, value) << label;
        Node* wrong = node_get_type(value) == NUMBER
                          ? ExprMgr_number(exprs(), node_get_int(value) + 1)
                          : boolean(ExprMgr_is_false(exprs(), value));
        ASSERT_TRUE(Trace_step_put_value(trace, step, atom(c.define), wrong)) << label;
      }
      const int n = add(trace);
      const int rc = m.run(std::string("execute_traces -v -e ") + executor + " " + std::to_string(n));
      const std::string out = m.out();
      const std::string err = m.err();
      std::string expected;
      if (c.stops_at == 0) {
        expected = "Trace execution failed!\n";
        EXPECT_EQ(sat ? "Error: starting state is not initial state\n"
                      : "Error: starting state is not initial state.\n",
                  err)
            << label;
      } else {
        const int last = c.stops_at < 0 ? 3 : c.stops_at;
        for (int k = 1; k <= last; ++k)
          expected += "-- executing step " + std::to_string(k) + " ... " +
                      (k == c.stops_at ? "failed!\n" : sat ? "ok\n" : "done\n");
        expected += c.stops_at < 0 ? "Trace " + std::to_string(n) +
                                         " execution completed successfully.\n3 steps performed.\n"
                                   : "Trace execution failed!\n";
      }
      EXPECT_EQ(expected, out) << label;
      EXPECT_EQ(c.stops_at < 0 ? 0 : 1, rc) << label;
    }
  }
}

TEST_F(TraceDefinesExec, PartialExecutorsRefuseAWrongDefine) {
  for (const char* executor : {"bdd", "sat", "sat_r"}) {
    Trace* trace = make_trace(kExecution);
    Trace_evaluate_defines(trace);
    // sid is TRUE on the transition into step 2 (go, x = 0).
    ASSERT_TRUE(Trace_step_put_value(trace, Trace_ith_step(trace, 2), atom("sid"), boolean(false)));
    const int n = add(trace);
    EXPECT_EQ(1, m.run(std::string("execute_partial_traces -e ") + executor + " " + std::to_string(n)))
        << executor;
    EXPECT_EQ("-- Trace could not be completed.\n", m.out()) << executor;
  }
}

TEST_F(TraceDefinesExec, UndecidedDefineConstrainsAPartialTrace) {
  // Only sd is given after the first state: sd = 2 means x = 1 at steps 2
  // and 3, which only go TRUE then FALSE reaches.
  Trace* trace = make_trace({{0, -1, -1}, {-1, -1, -1}, {-1, -1, -1}});
  for (int k : {2, 3})
    ASSERT_TRUE(Trace_step_put_value(trace, Trace_ith_step(trace, k), atom("sd"), ExprMgr_number(exprs(), 2)));
  const int n = add(trace);
  ASSERT_EQ(0, m.run("execute_partial_traces " + std::to_string(n))) << m.err();
  Trace* done = TraceMgr_get_trace_at_index(traces(), n);
  ASSERT_EQ(2, Trace_get_length(done));
  const int xs[] = {0, 1, 1};
  for (int k = 1; k <= 3; ++k)
    EXPECT_EQ(ExprMgr_number(exprs(), xs[k - 1]), Trace_step_get_value(done, Trace_ith_step(done, k), atom("x")))
        << "step " << k;
  EXPECT_EQ(boolean(true), Trace_step_get_value(done, Trace_ith_step(done, 2), atom("go")));
  EXPECT_EQ(boolean(false), Trace_step_get_value(done, Trace_ith_step(done, 3), atom("go")));
}

TEST_F(TraceDefinesExec, CompletionKeepsTheGivenInputs) {
  // h changes nothing, so any value of it leads on; the completion must
  // still show the values the partial trace gives.
  for (const char* executor : {"bdd", "sat"}) {
    const int n = add(make_trace({{0, -1, -1}, {-1, 1, 1}, {-1, 0, 1}}));
    ASSERT_EQ(0, m.run(std::string("execute_partial_traces -e ") + executor + " " + std::to_string(n)))
        << executor << m.err();
    Trace* done = TraceMgr_get_trace_at_index(traces(), TraceMgr_get_size(traces()) - 1);
    for (int k : {2, 3}) {
      EXPECT_EQ(boolean(true), Trace_step_get_value(done, Trace_ith_step(done, k), atom("h")))
          << executor << " step " << k;
    }
    EXPECT_EQ(boolean(true), Trace_step_get_value(done, Trace_ith_step(done, 2), atom("go"))) << executor;
    EXPECT_EQ(boolean(false), Trace_step_get_value(done, Trace_ith_step(done, 3), atom("go"))) << executor;
  }
}

}  // namespace
