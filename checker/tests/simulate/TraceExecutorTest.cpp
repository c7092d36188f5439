// The BDD trace executors on a small model: hand-made traces that are
// executions (or not) of a counter, their loopback marks, the completion of
// a trace that assigns only the inputs, and a trace that does not show a
// variable of the machine.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/exec/TraceExecutor.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/tests/ltl/ModelShellEnv.h"

namespace {

// x counts modulo 4 while the input go holds.
constexpr const char* kCounter = R"(MODULE main
IVAR
  go : boolean;
VAR
  x : 0..3;
ASSIGN
  init(x) := 0;
  next(x) := go ? (x + 1) mod 4 : x;
)";

class TraceExecutor : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m.build_model(kCounter)) << m.err(); }

  // The flattened name of a variable of main.
  Node* atom(const char* name) {
    PellumEnv* env = m.env();
    NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
    Node* id = NodeMgr_find_node(
        nodes, ATOM,
        node_from_ptr(UStringMgr_find_string(
            PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER), name)),
        nullptr);
    return NodeMgr_find_node(nodes, DOT, nullptr, id);
  }
  Node* number(int v) {
    return ExprMgr_number(PellumEnv_get<ExprMgr>(m.env(), ENV_EXPR_MANAGER), v);
  }
  Node* boolean(bool v) {
    ExprMgr* exprs = PellumEnv_get<ExprMgr>(m.env(), ENV_EXPR_MANAGER);
    return v ? ExprMgr_true(exprs) : ExprMgr_false(exprs);
  }

  // Registers a trace over the model's symbols: one step per entry, with x
  // (when >= 0) and, from the second step on, go (when >= 0) assigned.
  // Returns its number (from 1).
  int add_trace(const std::vector<std::pair<int, int>>& steps, int type = TRACE_TYPE_SIMULATION) {
    PellumEnv* env = m.env();
    auto* sexp = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
    Trace* trace = Trace_create(SexpFsm_get_symb_table(sexp), "hand made", type,
                                SexpFsm_get_symbols_list(sexp), false);
    bool first = true;
    for (const auto& [x, go] : steps) {
      TraceStep step = first ? Trace_first_step(trace) : Trace_append_step(trace);
      if (x >= 0) {
        EXPECT_TRUE(Trace_step_put_value(trace, step, atom("x"), number(x)));
      }
      if (!first && go >= 0) {
        EXPECT_TRUE(Trace_step_put_value(trace, step, atom("go"), boolean(go)));
      }
      first = false;
    }
    traces.push_back(trace);
    return TraceMgr_register_trace(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), trace) + 1;
  }

  ModelShellEnv m;
  std::vector<Trace*> traces;
};

TEST_F(TraceExecutor, ValidTraceIsReplayed) {
  const int n = add_trace({{0, -1}, {1, 1}, {1, 0}, {2, 1}});
  ASSERT_EQ(0, m.run("execute_traces -v " + std::to_string(n)));
  EXPECT_EQ(
      "-- executing step 1 ... done\n"
      "-- executing step 2 ... done\n"
      "-- executing step 3 ... done\n"
      "Trace 1 execution completed successfully.\n3 steps performed.\n",
      m.out());
}

TEST_F(TraceExecutor, InvalidTransitionFails) {
  // go is false, so x cannot move from 1 to 2.
  const int n = add_trace({{0, -1}, {1, 1}, {2, 0}});
  EXPECT_EQ(1, m.run("execute_traces -v " + std::to_string(n)));
  EXPECT_EQ(
      "-- executing step 1 ... done\n"
      "-- executing step 2 ... failed!\n"
      "Trace execution failed!\n",
      m.out());
}

TEST_F(TraceExecutor, NonInitialStartFails) {
  const int n = add_trace({{1, -1}, {2, 1}});
  EXPECT_EQ(1, m.run("execute_traces " + std::to_string(n)));
  EXPECT_EQ("Error: starting state is not initial state.\n", m.err());
  EXPECT_EQ("Trace execution failed!\n", m.out());
}

TEST_F(TraceExecutor, SingleStateTraceHasNoTransitions) {
  const int n = add_trace({{0, -1}});
  ASSERT_EQ(0, m.run("execute_traces " + std::to_string(n)));
  EXPECT_EQ("Warning: trace has no transitions.\n", m.err());
  EXPECT_EQ("Trace 1 execution completed successfully.\n0 steps performed.\n", m.out());
}

TEST_F(TraceExecutor, LoopbackMustRepeatTheLastState) {
  const int good = add_trace({{0, -1}, {1, 1}, {2, 1}, {3, 1}, {0, 1}}, TRACE_TYPE_CNTEXAMPLE);
  Trace* trace = traces.back();
  Trace_freeze(trace);
  Trace_step_force_loopback(trace, Trace_ith_step(trace, 1));
  ASSERT_EQ(0, m.run("execute_traces " + std::to_string(good)));

  // Step 2 (x = 1) differs from the last state (x = 0).
  const int bad = add_trace({{0, -1}, {1, 1}, {1, 0}, {2, 1}}, TRACE_TYPE_CNTEXAMPLE);
  trace = traces.back();
  Trace_freeze(trace);
  m.run("");  // the forcing warning goes to the error stream; drop it
  Trace_step_force_loopback(trace, Trace_ith_step(trace, 1));
  EXPECT_EQ(1, m.run("execute_traces " + std::to_string(bad)));
  EXPECT_EQ("*** Error ***\nInconsistent loopback information found at step 1.\n", m.err());
}

TEST_F(TraceExecutor, IncompleteTraceIsRefusedByTheCompleteExecutor) {
  const int n = add_trace({{0, -1}, {-1, 1}});
  EXPECT_EQ(1, m.run("execute_traces " + std::to_string(n)));
  EXPECT_NE(std::string::npos, m.err().find("Error: cannot execute incomplete trace.\n"))
      << m.err();
}

TEST_F(TraceExecutor, PartialTraceOfInputsIsCompleted) {
  const int n = add_trace({{-1, -1}, {-1, 1}, {-1, 1}, {-1, 0}});
  ASSERT_EQ(0, m.run("execute_partial_traces " + std::to_string(n)));
  EXPECT_EQ(
      "-- Trace was successfully completed.\n"
      "-- New complete trace is stored at 2 index.\n",
      m.out());
  TraceMgr* mgr = PellumEnv_get<TraceMgr>(m.env(), ENV_TRACE_MGR);
  ASSERT_EQ(2, TraceMgr_get_size(mgr));
  Trace* done = TraceMgr_get_trace_at_index(mgr, 1);
  EXPECT_EQ(TRACE_TYPE_EXECUTION, Trace_get_type(done));
  EXPECT_STREQ("BDD Execution", Trace_get_desc(done));
  ASSERT_EQ(3, Trace_get_length(done));
  // The only execution under these inputs: 0, 1, 2, 2.
  const int expected[] = {0, 1, 2, 2};
  for (int k = 1; k <= 4; ++k)
    EXPECT_EQ(number(expected[k - 1]), Trace_step_get_value(done, Trace_ith_step(done, k), atom("x")))
        << "step " << k;
  // The completed trace is itself an execution.
  ASSERT_EQ(0, m.run("execute_traces 2"));
}

TEST_F(TraceExecutor, PartialTraceThatCannotBeCompleted) {
  // x cannot reach 3 in two steps.
  const int n = add_trace({{-1, -1}, {-1, -1}, {3, -1}});
  EXPECT_EQ(1, m.run("execute_partial_traces -v " + std::to_string(n)));
  EXPECT_EQ(
      "-- executing step 1 ... done\n"
      "-- executing step 2 ... failed!\n"
      "-- Trace could not be completed.\n",
      m.out());
}

}  // namespace

// x follows h one step late and h follows the input go: to the BDD
// complete executor, a trace that shows x and go but not h (kept out of its
// language, as the variables of a monitor composed into the BDD machine
// alone are; the command refuses such a trace for a variable of the model)
// is a run when some values of h make it one. h is carried from step to
// step: a value it must have had is not forgotten, so a trace that needs h
// to change without go is refused.
TEST(TraceExecutorHidden, VariableTheTraceDoesNotShowTakesTheValuesThatKeepTheRun) {
  constexpr const char* kLate = R"(MODULE main
IVAR
  go : boolean;
VAR
  x : boolean;
  h : boolean;
ASSIGN
  init(x) := FALSE;
  init(h) := FALSE;
  next(h) := go;
  next(x) := h;
)";
  struct Case {
    std::vector<std::pair<int, int>> steps;  // x, then go before the step
    bool run;
  };
  const Case cases[] = {
      {{{0, -1}, {0, 1}, {1, 0}}, true},
      {{{0, -1}, {0, 0}, {0, 1}, {1, 1}, {1, 0}}, true},
      {{{0, -1}, {0, 0}, {0, 1}, {0, 1}, {1, 0}}, false},  // h was TRUE after the first go
      {{{0, -1}, {1, 1}}, false},                          // h starts FALSE
      {{{0, -1}, {0, 0}, {1, 0}}, false},                  // h was FALSE after go was
      {{{1, -1}, {0, 0}}, false},                          // x starts FALSE
  };
  for (const Case& c : cases) {
    ModelShellEnv m;
    ASSERT_TRUE(m.build_model(kLate)) << m.err();
    PellumEnv* env = m.env();
    NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
    UStringMgr* strings = PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER);
    auto var = [&](const char* name) {
      Node* id = NodeMgr_find_node(nodes, ATOM, node_from_ptr(UStringMgr_find_string(strings, name)), nullptr);
      return NodeMgr_find_node(nodes, DOT, nullptr, id);
    };
    ExprMgr* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
    auto boolean = [&](int v) { return v != 0 ? ExprMgr_true(exprs) : ExprMgr_false(exprs); };
    NodeSeq* language = NodeSeq_create();
    NodeSeq_append(language, var("x"));
    NodeSeq_append(language, var("go"));
    auto* sexp = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
    Trace* trace = Trace_create(SexpFsm_get_symb_table(sexp), "hand made", TRACE_TYPE_SIMULATION, language, false);
    NodeSeq_destroy(language);
    bool first = true;
    for (const auto& [x, go] : c.steps) {
      TraceStep step = first ? Trace_first_step(trace) : Trace_append_step(trace);
      EXPECT_TRUE(Trace_step_put_value(trace, step, var("x"), boolean(x)));
      if (!first) {
        EXPECT_TRUE(Trace_step_put_value(trace, step, var("go"), boolean(go)));
      }
      first = false;
    }
    auto* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
    TraceMgr_register_trace(traces, trace);
    std::string label;
    for (const auto& [x, go] : c.steps) label += "(" + std::to_string(go) + ") " + std::to_string(x) + " ";
    CompleteTraceExecutor* bdd = TraceMgr_get_complete_trace_executor(traces, "bdd");
    ASSERT_NE(nullptr, bdd);
    int steps = -1;
    bool ran = false;
    ASSERT_TRUE(m.guarded([&] { ran = CompleteTraceExecutor_execute(bdd, trace, &steps); })) << label << m.err();
    EXPECT_EQ(c.run, ran) << label << m.out() << m.err();
    if (c.run) {
      EXPECT_EQ(Trace_get_length(trace), steps) << label;
    }
  }
}
