// The SMT trace executors on traces that carry define values: a value the
// step's variables contradict makes the step impossible.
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
#include "engines/tests/quorin/QuorinTestEnv.h"

namespace {

// x counts up while go holds; a define over the state (sd) and one over
// state and inputs (sid).
constexpr char kModel[] = R"(MODULE main
IVAR go : boolean;
VAR x : integer;
DEFINE
  sd := x + 1;
  sid := go & x < 3;
ASSIGN
  init(x) := 0;
  next(x) := go ? x + 1 : x;
)";

// Builds the key under which a step stores a variable or a define: a DOT node with a null left
// side over the ATOM for the name. execution_with uses it both to put and to get values.
Node* atom(PellumEnv* env, const char* name) {
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  Node* id = NodeMgr_find_node(
      nodes, ATOM, node_from_ptr(UStringMgr_find_string(PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER), name)),
      nullptr);
  return NodeMgr_find_node(nodes, DOT, nullptr, id);
}

// The execution x = 0, 1, 1, 2 (go TRUE, FALSE, TRUE) with every define
// computed, then one define value at one step replaced by a wrong one.
Trace* execution_with(PellumEnv* env, const char* define, int at) {
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  auto* sexp = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  Trace* trace = Trace_create(SexpFsm_get_symb_table(sexp), "hand made", TRACE_TYPE_SIMULATION,
                              SexpFsm_get_symbols_list(sexp), false);
  const int xs[] = {0, 1, 1, 2};
  // gos[k] is the input that leads into state k, so xs[k] is xs[k - 1] plus one when gos[k] is
  // true: gos[3] takes x from 1 to 2. gos[0] only keeps the indexes aligned and is not read.
  const bool gos[] = {false, true, false, true};
  for (int k = 0; k < 4; ++k) {
    TraceStep step = k == 0 ? Trace_first_step(trace) : Trace_append_step(trace);
    // EXPECT rather than ASSERT, because ASSERT macros return without a value and so do not
    // compile in a function that returns a pointer.
    EXPECT_TRUE(Trace_step_put_value(trace, step, atom(env, "x"), ExprMgr_number(em, xs[k])));
    if (k > 0) {
      EXPECT_TRUE(Trace_step_put_value(trace, step, atom(env, "go"), gos[k] ? ExprMgr_true(em) : ExprMgr_false(em)));
    }
  }
  // Has to come after every variable is stored, since the defines are computed from them, and
  // before the replacement below, so that the wrong value is the one that stays.
  Trace_evaluate_defines(trace);
  if (define != nullptr) {
    TraceStep step = Trace_ith_step(trace, at);
    Node* value = Trace_step_get_value(trace, step, atom(env, define));
    EXPECT_NE(nullptr, value);
    // Differs from the computed value whatever that is: a number goes up by one (sd at step 1 is 0
    // + 1 = 1 and becomes 2), a boolean is flipped.
    Node* wrong = node_get_type(value) == NUMBER ? ExprMgr_number(em, node_get_int(value) + 1)
                                                 : (ExprMgr_is_true(em, value) ? ExprMgr_false(em) : ExprMgr_true(em));
    EXPECT_TRUE(Trace_step_put_value(trace, step, atom(env, define), wrong));
  }
  return trace;
}

TEST(SmtExecutorDefines, WrongDefineValuesAreRefused) {
  struct Case {
    const char* define;
    int at;
    int rc;
    const char* out;
    const char* err;
  };
  // A wrong value at step n breaks the transition into step n. For sd at step 4, two transitions
  // pass and the third fails; for sid at step 3, go is FALSE, so sid must be FALSE and the second
  // fails. Step 1 has no transition before it, so the initial state check fails and the count is
  // -1.
  const Case cases[] = {
      {nullptr, 0, 0,
       "-- executing step 1 ... ok\n-- executing step 2 ... ok\n-- executing step 3 ... ok\n"
       "-- Trace execution completed succesfully(3 steps performed).\n",
       ""},
      {"sd", 1, 1, "-- Trace execution failed!(-1 steps performed).\n", "Error: starting state is not initial state\n"},
      {"sd", 4, 1,
       "-- executing step 1 ... ok\n-- executing step 2 ... ok\n-- executing step 3 ... failed!\n"
       "-- Trace execution failed!(2 steps performed).\n",
       ""},
      {"sid", 3, 1,
       "-- executing step 1 ... ok\n-- executing step 2 ... failed!\n"
       "-- Trace execution failed!(1 steps performed).\n",
       ""},
  };
  QuorinShell m;
  ASSERT_TRUE(m.go_qsol(kModel));
  TraceMgr* traces = PellumEnv_get<TraceMgr>(m.env(), ENV_TRACE_MGR);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.define != nullptr ? c.define : "none") + "@" + std::to_string(c.at));
    // The command numbers traces from 1, hence the + 1 on the returned index. All cases share one
    // shell, so the number grows from case to case.
    const int n = TraceMgr_register_trace(traces, execution_with(m.env(), c.define, c.at)) + 1;
    EXPECT_EQ(c.rc, m.run("execute_traces -v -e smt " + std::to_string(n)));
    EXPECT_EQ(c.out, m.out());
    EXPECT_EQ(c.err, m.err());
  }
  // The partial executors refuse such a trace too.
  for (const char* executor : {"smt", "smt_r"}) {
    SCOPED_TRACE(executor);
    // Each executor gets its own newly built trace with the same contradiction.
    const int n = TraceMgr_register_trace(traces, execution_with(m.env(), "sid", 3)) + 1;
    EXPECT_EQ(1, m.run(std::string("execute_partial_traces -e ") + executor + " " + std::to_string(n)));
    EXPECT_EQ("-- Trace could not be completed.\n", m.out());
  }
}

}  // namespace
