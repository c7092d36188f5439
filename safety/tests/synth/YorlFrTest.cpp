// yorl_FR: its usage, the checks of its init and goal texts, and its
// refusals (without a synthesis specification, before the SMT encoding of
// the model exists, on a model without timed steps), always with status 1;
// then the timed plans it finds on a model with a real-valued clock, each
// replayed on the concrete model by the SMT solver up to its goal.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <ostream>
#include <string>

#include "engines/core/OmbrelCore.h"
#include "engines/shell/OmbrelShell.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/qsolbmc/QsolBmc.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "safety/core/synth/synth.h"
#include "safety/core/yorl/yorlFR.h"
#include "safety/tests/synth/SynthFixtures.h"

using namespace synth_test;

namespace {

struct Step {
  const char* line;
  const char* err;  // part of the error stream
};

void run_steps(ModelShell& m, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    EXPECT_EQ(1, m.run(s.line)) << s.line;
    EXPECT_TRUE(contains(m.err(), s.err)) << s.line << ": " << m.err();
  }
}

TEST(YorlFR, RefusesUntilItCanPlan) {
  // With the engines layer, for go_qsol.
  ModelShell m({{OmbrelCore_init, OmbrelCore_quit},
                {OmbrelShell_init, OmbrelShell_quit},
                {VantorCore_init, VantorCore_quit},
                {VantorShell_init, VantorShell_quit}});
  ASSERT_TRUE(m.load(kValve, {"go"}));
  run_steps(m, {
                   {"yorl_FR -h", "  -g <goal_expr> \tSpecifies goal expression.\n"},
                   {"yorl_FR -x", "yorl_FR -i <init_expr> -g <goal_expr> [-o <filename>] [-h]\n"},
                   {"yorl_FR left_over", "  -h \t\t\tPrints the command usage.\n"},
                   {"yorl_FR -i \"stuck &\"", "Invalid INIT expression.\n"},
                   {"yorl_FR -i nothere", "Invalid INIT expression.\n"},
                   {"yorl_FR -i \"stuck & sw\"", "INIT expressions must be defined on state variables.\n"},
                   {"yorl_FR -g \"flow | \"", "Invalid GOAL expression.\n"},
                   {"yorl_FR -g \"f\"", "GOAL expressions must be defined on state variables.\n"},
                   {"yorl_FR -g flow", "FDIR Specification is missing. Aborting...\n"},
               });
  ASSERT_NE(nullptr, synth_get_spec(m.env(), true));
  run_steps(m, {{"yorl_FR -i !stuck -g flow", "SMT model not built. Use the 'go_qsol' command.\n"}});
  ASSERT_EQ(0, m.run("go_qsol")) << m.err();
  const std::string kept = m.write_temp("kept\n");
  run_steps(m, {{("yorl_FR -i !stuck -g flow -o " + kept).c_str(), "The model declares no \"timed\""},
                {"yorl_FR", "no recovery was planned"}});
  std::ifstream in(kept);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ("\n-- Computing the abstraction\n\n-- Computation of the abstraction failed\n", text.str());
  // The FDIR record exists (created for the specification), without plans.
  ASSERT_TRUE(PellumEnv_has_value(m.env(), SYNTH_FDIR));
  EXPECT_EQ(nullptr, static_cast<SynthFdir*>(PellumEnv_get_value(m.env(), SYNTH_FDIR))->timed_plans);
  // The planning layer is gone again.
  EXPECT_EQ(nullptr, SymbTable_get_layer(PellumEnv_get<SymbTable>(m.env(), ENV_SYMB_TABLE), "fr_layer"));
}

// A recovery that must wait: rec resets the clock and arms, confirm is only
// allowed once armed and at least 2 time units later.
constexpr const char* kTimedRecovery = R"(MODULE main
VAR
  c : real;
  armed : boolean;
  done : boolean;
IVAR
  timed : boolean;
  t_#delta : real;
  rec : boolean;
  confirm : boolean;
INIT c = 0 & !armed & !done
TRANS timed -> (t_#delta > 0 & next(c) = c + t_#delta & next(armed) = armed & next(done) = done & !rec & !confirm)
TRANS !timed -> (next(c) = (rec ? 0 : c) & next(armed) = (armed | rec) & next(done) = (done | confirm))
TRANS confirm -> (armed & c >= 2 & !rec)
INVAR c <= 10
)";

// The same without a clock: the recovery is one action (one at a time: a
// step starts a single action).
constexpr const char* kUntimedRecovery = R"(MODULE main
VAR
  done : boolean;
IVAR
  timed : boolean;
  rec : boolean;
  confirm : boolean;
INIT !done
TRANS next(done) = (done | (!timed & rec))
TRANS !(rec & confirm)
)";

struct PlanCase {
  const char* model;
  const char* command;
  bool found;
  const char* steps;  // the step lines on the error stream
  const char* goal;   // checked on the replay
};
// (Printed by its command: the framework would print the record's bytes, its
// padding among them, which is never written.)
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.command; }

class YorlFRPlans : public ::testing::TestWithParam<PlanCase> {};

// The plan's steps as constraints on the inputs of one step each.
Node* step_constraint(PellumEnv* env, const YorlPlanStep& step, const std::vector<Node*>& controllables) {
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  auto var = [&](const char* name) { return NodeMgr_find_node(nodes, DOT, nullptr, Compile_make_atom(env, name)); };
  Node* c = ExprMgr_true(em);
  if (step.kind == YORL_STEP_WAIT) {
    EXPECT_NE(nullptr, step.value);
    c = ExprMgr_and(em, var("timed"), ExprMgr_equal(em, var("t_#delta"), step.value, st));
  } else {
    c = ExprMgr_not(em, var("timed"));
    for (Node* v : controllables) c = ExprMgr_and(em, c, v == step.value ? v : ExprMgr_not(em, v));
  }
  return c;
}

// Replay: the model unrolled along the plan's steps from its initial
// states reaches the goal on every run, and some run follows the plan.
void replay(ModelShell& m, const YorlTimedPlan* plan, const char* goal_text) {
  PellumEnv* env = m.env();
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  SynthSpec* spec = synth_get_spec(env, false);
  const std::vector<Node*> ctrl(spec->accessibles->controllables.begin(), spec->accessibles->controllables.end());
  ASSERT_TRUE(m.guarded([&] {
    QsolBmcUnrolling u(env, PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM));
    const int n = static_cast<int>(plan->steps.size());
    u.extend_to(n);
    for (int i = 0; i < n; ++i) {
      QsolEnc_assert_expr(u.enc, QsolBmc_expr_at_time(em, step_constraint(env, plan->steps[i], ctrl), i));
    }
    EXPECT_EQ(QSOL_SAT, QsolEnc_solve(u.enc)) << "the plan cannot be followed";
    Node* goal = synth_read_flat_expr(env, goal_text);
    ASSERT_NE(nullptr, goal);
    QsolEnc_assert_expr(u.enc, QsolBmc_expr_at_time(em, ExprMgr_not(em, goal), n));
    EXPECT_EQ(QSOL_UNSAT, QsolEnc_solve(u.enc)) << "a run of the plan misses the goal";
  })) << m.err();
}

TEST_P(YorlFRPlans, EachPlanReachesItsGoalOnTheModel) {
  const PlanCase& k = GetParam();
  ModelShell m({{OmbrelCore_init, OmbrelCore_quit},
                {OmbrelShell_init, OmbrelShell_quit},
                {VantorCore_init, VantorCore_quit},
                {VantorShell_init, VantorShell_quit}});
  ASSERT_TRUE(m.load(k.model, {"go_qsol", "synth_edit_controllables -a rec", "synth_edit_controllables -a confirm"}));
  ASSERT_EQ(0, m.run(k.command)) << m.err();
  EXPECT_TRUE(contains(m.out(), "\n-- Computing the abstraction\n\n-- Computation of the abstraction done\n"));
  EXPECT_TRUE(contains(m.err(), k.steps)) << m.err();
  auto* fdir = static_cast<SynthFdir*>(PellumEnv_get_value(m.env(), SYNTH_FDIR));
  ASSERT_NE(nullptr, fdir->timed_plans);
  ASSERT_EQ(1u, fdir->timed_plans->size());
  YorlTimedPlan* plan = fdir->timed_plans->front();
  if (!k.found) {
    EXPECT_EQ(nullptr, plan);
    EXPECT_TRUE(contains(m.out(), "No plan exists for New Plan\n"));
    return;
  }
  ASSERT_NE(nullptr, plan);
  EXPECT_TRUE(contains(m.out(), "Plan found for New Plan\n"));
  EXPECT_EQ("New Plan", plan->name);

  replay(m, plan, k.goal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, YorlFRPlans,
    ::testing::Values(
        // Start, wait long enough, start: the delay read off the solver's
        // model makes the guard of confirm hold.
        PlanCase{kTimedRecovery, "yorl_FR -g done", true, "0 --> Start(rec)\n1 --> Wait(", "done"},
        PlanCase{kTimedRecovery, "yorl_FR -i \"c = 0 & !armed & !done\" -g \"done & armed\"", true,
                 "2 --> Start(confirm)\n", "done & armed"},
        // Without infinite-precision variables the planning layer holds
        // only the timed input.
        PlanCase{kUntimedRecovery, "yorl_FR -g done", true, "0 --> Start(rec)\n", "done"},
        // Nothing resets armed: no plan, and a null entry.
        PlanCase{kTimedRecovery, "yorl_FR -g \"done & !armed\"", false, "", ""}));

}  // namespace

namespace {

// Each run registers its planning module under a new name.
TEST(YorlFR, EachRunRegistersItsOwnPlanningModule) {
  ModelShell m({{OmbrelCore_init, OmbrelCore_quit},
                {OmbrelShell_init, OmbrelShell_quit},
                {VantorCore_init, VantorCore_quit},
                {VantorShell_init, VantorShell_quit}});
  ASSERT_TRUE(m.load(kTimedRecovery, {"go_qsol", "synth_edit_controllables -a rec"}));
  auto module = [&](int n) {
    return Compile_lookup_module(m.env(), Compile_make_atom(m.env(), ("yorlFR_" + std::to_string(n)).c_str()));
  };
  ASSERT_EQ(0, m.run("yorl_FR -g armed")) << m.err();
  int first = 1;
  while (first < 10000 && module(first) == nullptr) ++first;
  ASSERT_NE(nullptr, module(first));
  EXPECT_EQ(nullptr, module(first + 1));
  ASSERT_EQ(0, m.run("yorl_FR -g armed")) << m.err();
  EXPECT_NE(nullptr, module(first + 1));
  // The module declares the timed input, then the input copies, then the
  // predicate variables, and defines each predicate variable.
  Node* body = node_get_right(module(first));
  std::vector<int> kinds;
  for (Node* l = body; l != nullptr; l = cdr(l)) kinds.push_back(node_get_type(car(l)));
  EXPECT_EQ((std::vector<int>{IVAR, IVAR, VAR, TRANS, TRANS, INVAR, INVAR, INVAR}), kinds);
}

}  // namespace

namespace {

// A start step names the action's positive variables, last one wins; any
// other shape of action is an internal error.
TEST(YorlFR, PositiveVariablesOfAnAction) {
  ModelShell m(safety_layer());
  ASSERT_TRUE(m.load(kTimedRecovery, {}));
  struct Case {
    const char* action;
    std::vector<std::string> positives;
  };
  for (const Case& k : {Case{"rec & !confirm & timed", {"rec", "timed"}}, Case{"!rec & !confirm", {}},
                        Case{"confirm", {"confirm"}}}) {
    std::vector<Node*> out;
    extract_positive_recur(m.env(), synth_read_flat_expr(m.env(), k.action), out);
    std::vector<std::string> names;
    for (Node* v : out) names.push_back(synth_sprint(m.env(), v));
    EXPECT_EQ(k.positives, names) << k.action;
  }
  Node* disjunction = synth_read_flat_expr(m.env(), "rec | confirm");
  EXPECT_EXIT(
      {
        std::vector<Node*> out;
        extract_positive_recur(m.env(), disjunction, out);
      },
      ::testing::ExitedWithCode(4), "reached invalid code");
}

}  // namespace

namespace {

// Without init and goal texts every plan specification is planned for, and
// each result (null where no plan exists) is pushed on the list.
TEST(YorlFR, PlansEverySpecifiedRecovery) {
  ModelShell m({{OmbrelCore_init, OmbrelCore_quit},
                {OmbrelShell_init, OmbrelShell_quit},
                {VantorCore_init, VantorCore_quit},
                {VantorShell_init, VantorShell_quit}});
  ASSERT_TRUE(m.load(kTimedRecovery, {"go_qsol", "synth_edit_controllables -a rec",
                                      "synth_edit_controllables -a confirm"}));
  m.run("synth_edit_plans_spec -a -n first -i \"!armed & c = 0\" -g done");
  m.run("synth_edit_plans_spec -a -n second -i armed -g !armed");
  ASSERT_EQ(0, m.run("yorl_FR")) << m.err();
  EXPECT_TRUE(contains(m.out(), "No plan exists for second\nPlan found for first\n")) << m.out();
  auto* fdir = static_cast<SynthFdir*>(PellumEnv_get_value(m.env(), SYNTH_FDIR));
  ASSERT_NE(nullptr, fdir->timed_plans);
  ASSERT_EQ(2u, fdir->timed_plans->size());
  EXPECT_EQ(nullptr, fdir->timed_plans->back());
  ASSERT_NE(nullptr, fdir->timed_plans->front());
  EXPECT_EQ("first", fdir->timed_plans->front()->name);
  replay(m, fdir->timed_plans->front(), "done");
}

}  // namespace

namespace {

// A recovery whose goal reads a symbol the model does not declare (as the
// front end's mode names can) is a type error of the command, not an
// internal error of the SMT encoding.
TEST(YorlFR, UndeclaredSymbolsInARecoveryEndTheCommand) {
  ModelShell m({{OmbrelCore_init, OmbrelCore_quit},
                {OmbrelShell_init, OmbrelShell_quit},
                {VantorCore_init, VantorCore_quit},
                {VantorShell_init, VantorShell_quit}});
  ASSERT_TRUE(m.load(kTimedRecovery, {"go_qsol", "synth_edit_controllables -a rec"}));
  m.run("synth_edit_plans_spec -a -n first -i !armed -g done");
  SynthSpec* spec = synth_get_spec(m.env(), false);
  ASSERT_NE(nullptr, spec->plan_specs);
  PellumEnv* env = m.env();
  Node* undeclared = NodeMgr_find_node(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), DOT, nullptr,
                                       Compile_make_atom(env, "\"sys_mode = nominal\""));
  spec->plan_specs->front()->goal = undeclared;
  EXPECT_EQ(1, m.run("yorl_FR"));
  EXPECT_TRUE(contains(m.err(), "undefined identifier")) << m.err();
  EXPECT_FALSE(contains(m.err(), "internal error")) << m.err();
  EXPECT_FALSE(contains(m.err(), "Yorl_FR completed")) << m.err();
  EXPECT_EQ(nullptr, SymbTable_get_layer(PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE), "fr_layer"));
}

}  // namespace

namespace {

// The history variables of the fault detection live in layers of their own
// that the model's SMT encoding does not hold: the abstraction keeps only
// the model's variables.
TEST(YorlFR, PlansAfterTheModelWasExtendedWithHistoryVariables) {
  ModelShell m({{OmbrelCore_init, OmbrelCore_quit},
                {OmbrelShell_init, OmbrelShell_quit},
                {VantorCore_init, VantorCore_quit},
                {VantorShell_init, VantorShell_quit}});
  ASSERT_TRUE(m.load(kUntimedRecovery, {"encode_variables", "build_model", "synth_edit_alarms_spec -a done -y",
                                        "synth_extend_with_history_vars", "go_qsol",
                                        "synth_edit_controllables -a rec"}));
  ASSERT_EQ(0, m.run("yorl_FR -g done")) << m.err();
  EXPECT_TRUE(contains(m.out(), "Plan found for New Plan\n")) << m.out();
  EXPECT_FALSE(contains(m.err(), "internal error")) << m.err();
}

}  // namespace
