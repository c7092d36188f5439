// Bounded model checking against the BDD engine on a table of small
// models: every BMC verdict agrees with the BDD verdict within the bound
// (a false property is refuted, a true one never is; an invariant proved by
// induction is true), and every counterexample re-executes on the BDD and
// on the SAT machine.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "checker/core/bmc/sbmc/sbmc.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/tests/support/ModelShell.h"

namespace {

// A counter modulo 8, a flag copied from an input, a frozen parity.
constexpr char kCounter[] = R"(MODULE main
IVAR j : boolean;
FROZENVAR p : boolean;
VAR
  x : 0..7;
  b : boolean;
DEFINE top := x = 7;
ASSIGN
  init(x) := 0;
  next(x) := (x + 1) mod 8;
  init(b) := FALSE;
  next(b) := j;
)";

// Two processes taking turns under a justice constraint; s is sticky.
constexpr char kTurns[] = R"(MODULE main
IVAR go : boolean;
VAR
  turn : {a, b};
  s : boolean;
  n : 0..3;
ASSIGN
  init(turn) := a;
  next(turn) := go ? (turn = a ? b : a) : turn;
  init(s) := FALSE;
  next(s) := s | (n = 3);
  init(n) := 0;
  next(n) := turn = b ? (n + 1) mod 4 : n;
JUSTICE go
)";

// 0 <-> 1 and 2 -> 3 -> 3: "y != 3" holds but is not inductive.
constexpr char kGap[] = R"(MODULE main
VAR y : 0..3;
ASSIGN
  init(y) := 0;
  next(y) := case y = 0 : 1; y = 1 : 0; TRUE : 3; esac;
)";

// A ring 0 -> 1 -> 2 -> {0, 3}, 3 -> 3, chosen by an input.
constexpr char kRing[] = R"(MODULE main
IVAR c : boolean;
VAR s : 0..3;
ASSIGN
  init(s) := 0;
  next(s) := case s = 0 : 1; s = 1 : 2; s = 2 : (c ? 3 : 0); TRUE : 3; esac;
)";

struct LtlCase {
  const char* model;
  const char* formula;
  int bound;
};

const LtlCase kLtlCases[] = {
    {kCounter, "G x < 6", 8},
    {kCounter, "G F x = 0", 10},
    {kCounter, "F x = 3", 6},
    {kCounter, "G (b -> X !b)", 4},
    {kCounter, "G (x = 7 -> X x = 0)", 9},
    {kCounter, "G (x = 3 -> Y x = 2)", 8},
    {kCounter, "G (x = 0 -> Y x = 7)", 9},
    {kCounter, "F (x = 5 & O x = 2)", 8},
    {kCounter, "G (x = 4 -> (x > 0 S x = 1))", 8},
    {kCounter, "G H x < 5", 7},
    {kCounter, "G (p | !p)", 3},
    {kCounter, "F G b", 9},
    {kCounter, "G (top -> F x = 1)", 10},
    {kTurns, "G F turn = b", 6},
    {kTurns, "F s", 12},
    {kTurns, "G !s", 12},
    {kTurns, "G (turn = a -> F turn = b)", 6},
    {kTurns, "(turn = a) U (n = 1)", 11},
    {kTurns, "G (n = 2 -> O n = 1)", 10},
    {kRing, "G s < 3", 5},
    {kRing, "F G s = 3", 6},
    {kRing, "G (s = 3 -> X s = 3)", 5},
    {kRing, "G F s = 0", 8},
    {kRing, "!(s = 0) V (s < 3)", 6},
    {kRing, "G (s = 2 -> Z s = 1)", 6},
};

bool has(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

class BmcVerdictTest : public ::testing::Test {
 protected:
  void load(const char* model) {
    ASSERT_TRUE(m_->load(model, {"encode_variables", "build_model", "build_boolean_model", "bmc_setup"}));
  }

  // The BDD verdict of a formula: true when it holds.
  bool bdd_verdict(const std::string& command) {
    EXPECT_EQ(0, m_->run(command)) << m_->err();
    const std::string out = m_->out();
    EXPECT_TRUE(has(out, " is true\n") || has(out, " is false\n")) << out;
    return has(out, " is true\n");
  }

  // The last registered trace replays on both machines.
  void expect_last_trace_executes(const std::string& what) {
    for (const char* engine : {"bdd", "sat"}) {
      EXPECT_EQ(0, m_->run(std::string("execute_traces -e ") + engine)) << what << " " << engine << ": " << m_->err();
      EXPECT_TRUE(has(m_->out(), "execution completed successfully")) << what << " " << engine << "\n"
                                                                     << m_->out() << m_->err();
    }
  }

  // Runs body on every case of the table with its quoted formula and the
  // verdict of the BDD command, each model loaded once.
  template <typename Case, size_t N, typename Body>
  void for_each_case(const Case (&cases)[N], const char* bdd_command, Body body) {
    const char* current = nullptr;
    for (const Case& c : cases) {
      if (c.model != current) {
        m_ = std::make_unique<ModelShell>();
        load(c.model);
        current = c.model;
      }
      const std::string formula = std::string("\"") + c.formula + "\"";
      SCOPED_TRACE(c.formula);
      body(c, formula, bdd_verdict(std::string(bdd_command) + " -p " + formula));
    }
  }

  std::unique_ptr<ModelShell> m_ = std::make_unique<ModelShell>();
};

TEST_F(BmcVerdictTest, LtlAgreesWithBddWithinTheBound) {
  for_each_case(kLtlCases, "check_ltlspec", [&](const LtlCase& c, const std::string& formula, bool holds) {
    for (const char* engine : {"check_ltlspec_bmc", "check_ltlspec_bmc_inc", "check_ltlspec_sbmc"}) {
      SCOPED_TRACE(engine);
      EXPECT_EQ(0, m_->run(std::string(engine) + " -k " + std::to_string(c.bound) + " -p " + formula)) << m_->err();
      const std::string out = m_->out();
      EXPECT_EQ(!holds, has(out, " is false\n")) << out;
      if (!holds) expect_last_trace_executes(std::string(engine) + " " + c.formula);
    }
  });
}

// The bound of the counterexample in the output of a check, -1 without one.
int counterexample_bound(const std::string& out) {
  if (!has(out, " is false\n")) return -1;
  int bound = 0;
  for (size_t at = out.find("no counterexample found with bound "); at != std::string::npos;
       at = out.find("no counterexample found with bound ", at + 1)) {
    ++bound;
  }
  return bound;
}

// The incremental SBMC check is the slowest of these: one test per case,
// instantiated per model, so the cases spread over parallel test runs.
class IncrementalSbmcTest : public BmcVerdictTest, public ::testing::WithParamInterface<LtlCase> {};

std::vector<LtlCase> cases_of(const char* model) {
  std::vector<LtlCase> cases;
  for (const LtlCase& c : kLtlCases) {
    if (c.model == model) cases.push_back(c);
  }
  return cases;
}

TEST_P(IncrementalSbmcTest, ReachesTheBddVerdict) {
  const LtlCase& c = GetParam();
  load(c.model);
  const std::string formula = std::string("\"") + c.formula + "\"";
  SCOPED_TRACE(c.formula);
  const bool holds = bdd_verdict("check_ltlspec -p " + formula);
  // With the completeness check the verdict is the BDD one: a proof
  // ("terminating" then "is true") or a counterexample.
  EXPECT_EQ(0, m_->run("check_ltlspec_sbmc_inc -c -k 60 -p " + formula)) << m_->err();
  const std::string inc = m_->out();
  EXPECT_TRUE(has(inc, holds ? " is true\n" : " is false\n")) << inc;
  EXPECT_TRUE(has(inc, "-- terminating with bound ")) << inc;
  if (holds) return;
  expect_last_trace_executes(std::string("sbmc inc ") + c.formula);
  // The same counterexample length as the non-incremental check, with or
  // without the completeness check and the virtual unrolling.
  EXPECT_EQ(0, m_->run("check_ltlspec_sbmc -k 60 -p " + formula)) << m_->err();
  const int length = counterexample_bound(m_->out());
  EXPECT_EQ(length, counterexample_bound(inc)) << inc;
  EXPECT_EQ(0, m_->run("check_ltlspec_sbmc_inc -k 60 -p " + formula)) << m_->err();
  EXPECT_EQ(length, counterexample_bound(m_->out())) << m_->out();
  EXPECT_EQ(0, m_->run("check_ltlspec_sbmc_inc -N -k 60 -p " + formula)) << m_->err();
  const std::string flat = m_->out();
  EXPECT_TRUE(has(flat, " is false\n")) << flat;
}

INSTANTIATE_TEST_SUITE_P(Counter, IncrementalSbmcTest, ::testing::ValuesIn(cases_of(kCounter)));
INSTANTIATE_TEST_SUITE_P(Turns, IncrementalSbmcTest, ::testing::ValuesIn(cases_of(kTurns)));
INSTANTIATE_TEST_SUITE_P(Ring, IncrementalSbmcTest, ::testing::ValuesIn(cases_of(kRing)));

TEST_F(BmcVerdictTest, GivenLoopsNeverRefuteTrueProperties) {
  // With a given loop (or none) a bounded check explores fewer paths: it may
  // miss a counterexample, but what it finds is one, and it re-executes.
  for_each_case(kLtlCases, "check_ltlspec", [&](const LtlCase& c, const std::string& formula, bool holds) {
    for (const char* engine : {"check_ltlspec_bmc", "check_ltlspec_sbmc"}) {
      for (const char* loop : {"X", "0", "-1"}) {
        SCOPED_TRACE(std::string(engine) + " -l " + loop);
        m_->run(std::string(engine) + " -k " + std::to_string(c.bound) + " -l " + loop + " -p " + formula);
        const std::string out = m_->out();
        if (holds) {
          EXPECT_FALSE(has(out, " is false\n")) << out;
        } else if (has(out, " is false\n")) {
          expect_last_trace_executes(std::string(engine) + " " + c.formula);
        }
      }
    }
  });
}

TEST_F(BmcVerdictTest, OneProblemAndEveryLoopFormAgree) {
  load(kCounter);
  // F G x != 0 fails only on lassos, and a loop through the eight counter
  // values needs bound 8: the one-problem check finds it with loop 0 (also
  // written relative to the bound), never without a loop.
  EXPECT_EQ(0, m_->run("check_ltlspec_bmc_onepb -k 8 -l 0 -p \"F G x = 0 | F x = 3\""));
  EXPECT_FALSE(has(m_->out(), " is false\n")) << m_->out();
  EXPECT_EQ(0, m_->run("check_ltlspec_bmc_onepb -k 8 -l 0 -p \"F G x != 0\""));
  EXPECT_TRUE(has(m_->out(), " is false\n")) << m_->out();
  expect_last_trace_executes("loop 0");
  EXPECT_EQ(0, m_->run("check_ltlspec_bmc_onepb -k 8 -l X -p \"F G x != 0\""));
  EXPECT_TRUE(has(m_->out(), "-- no counterexample found with bound 8 and no loop\n")) << m_->out();
  EXPECT_EQ(0, m_->run("check_ltlspec_bmc_onepb -k 8 -l -8 -p \"F G x != 0\""));
  EXPECT_TRUE(has(m_->out(), " is false\n")) << m_->out();
}

// x is false at the start and true ever after.
constexpr char kStep[] = R"(MODULE main
VAR x : boolean;
ASSIGN
  init(x) := FALSE;
  next(x) := TRUE;
)";

// x alternates, starting false.
constexpr char kToggle[] = R"(MODULE main
VAR x : boolean;
ASSIGN
  init(x) := FALSE;
  next(x) := !x;
)";

// Past operators mixed with until, release and the other future operators.
// On a path without a loop the future operators must hold on every
// continuation of the path: a release there is only satisfied once it is
// discharged, which is what the negation of a true until needs.
const LtlCase kPastCases[] = {
    {kStep, "(TRUE U x) & H TRUE", 4},
    {kStep, "TRUE U x", 4},
    {kStep, "F x & O !x", 4},
    {kStep, "x V (x | Y TRUE)", 4},
    {kStep, "!x U (x & Y !x)", 4},
    {kStep, "G (x -> (x S !x))", 4},
    {kStep, "(Y !x) V x", 4},
    {kStep, "F (x & Y x & Z Z !x)", 4},
    {kStep, "G (x -> O !x)", 4},
    {kStep, "X H x", 4},
    {kStep, "(O x) U x", 4},
    {kStep, "F H x", 4},
    {kStep, "!x V Z !x", 4},
    {kStep, "X X (x S (x & Y !x))", 4},
    {kToggle, "G (x -> Y !x)", 4},
    {kToggle, "G F (x & O !x)", 4},
    {kToggle, "F (x S !x)", 4},
    {kToggle, "X (Y !x)", 4},
    {kToggle, "F G (x T !x)", 4},
    {kToggle, "G ((Y x) V (x | Y x))", 4},
    {kToggle, "(H !x) U x", 4},
    {kToggle, "G (x -> X (Y x))", 4},
    {kToggle, "G F (Y Y !x & !x)", 4},
    {kToggle, "(x T !x) V F x", 4},
    {kToggle, "X G (O x)", 4},
    {kCounter, "(x < 3 U x = 3) & O x = 0", 6},
    {kCounter, "F (x = 2 & (x > 0 T x != 5))", 6},
    {kCounter, "x = 0 V (x < 4 | H x < 4)", 9},
    {kRing, "(s < 2 U s = 2) | Y TRUE", 5},
    {kRing, "G (s = 3 -> O s = 2)", 6},
    {kRing, "(s != 3) V (Z s != 2 | s < 3)", 6},
};

TEST_F(BmcVerdictTest, PastOperatorsAgreeWithBddUnderEveryTableau) {
  // The LTL tableau is used for pure-future formulas unless the past form is
  // forced; the optimised all-loops problem takes shortcuts for shallow
  // formulas. Every combination must refute exactly the false properties.
  const std::vector<std::string> settings = {
      "set bmc_force_pltl_tableau 0; set bmc_optimized_tableau 1",
      "set bmc_force_pltl_tableau 1; set bmc_optimized_tableau 1",
      "set bmc_force_pltl_tableau 0; set bmc_optimized_tableau 0",
      "set bmc_force_pltl_tableau 1; set bmc_optimized_tableau 0",
  };
  for_each_case(kPastCases, "check_ltlspec", [&](const LtlCase& c, const std::string& formula, bool holds) {
    const std::string k = " -k " + std::to_string(c.bound) + " -p " + formula;
    std::vector<std::string> checks = {"check_ltlspec_sbmc" + k, "check_ltlspec_sbmc_inc -c" + k};
    for (const std::string& setting : settings) {
      for (const char* engine : {"check_ltlspec_bmc", "check_ltlspec_bmc_inc"}) {
        checks.push_back(setting + "; " + engine + k);
      }
    }
    for (const std::string& check : checks) {
      SCOPED_TRACE(check);
      EXPECT_EQ(0, m_->run(check)) << m_->err();
      const std::string out = m_->out();
      EXPECT_EQ(!holds, has(out, " is false\n")) << out;
      if (holds) continue;
      if (check.rfind("check_ltlspec_sbmc_inc", 0) == 0) {
        // The incremental SBMC trace says where its loop is, or that it has none.
        EXPECT_NE(has(out, "   the loop starts at state "), has(out, "   the execution has no loop\n")) << out;
      }
      expect_last_trace_executes(check);
    }
  });
}

struct InvarCase {
  const char* model;
  const char* formula;
};

const InvarCase kInvarCases[] = {
    {kCounter, "x < 7"},      {kCounter, "x < 8"},           {kCounter, "b -> x > 0"},
    {kCounter, "x != 3 | !b | b"}, {kRing, "s < 3"},           {kRing, "s != 3 | s = 3"},
    {kRing, "s = 2 -> next(s) != 1"}, {kTurns, "n < 3 | turn = b | turn = a"}, {kTurns, "!s"}, {kGap, "y != 3"}, {kGap, "y != 1"},
};

TEST_F(BmcVerdictTest, InvariantsAgreeWithBddForEveryAlgorithm) {
  const std::vector<std::string> engines = {
      "check_invar_bmc -a classic",          "check_invar_bmc -a een-sorensson -k 12",
      "check_invar_bmc -a een-sorensson -k 12 -e", "check_invar_bmc_inc -k 12 -a zigzag",
      "check_invar_bmc_inc -k 12 -a dual -s forward", "check_invar_bmc_inc -k 12 -a falsification -K 3",
      "check_invar_bmc_inc -k 12 -a falsification",
  };
  for_each_case(kInvarCases, "check_invar", [&](const InvarCase& c, const std::string& formula, bool holds) {
    for (const std::string& engine : engines) {
      SCOPED_TRACE(engine);
      m_->run(engine + " -p " + formula);
      const std::string out = m_->out();
      if (holds) {
        EXPECT_FALSE(has(out, " is false\n")) << out;
      } else {
        EXPECT_FALSE(has(out, " is true\n")) << out;
        // The classic induction may only fail; every other check refutes.
        if (engine.find("classic") == std::string::npos) {
          EXPECT_TRUE(has(out, " is false\n")) << out;
          expect_last_trace_executes(engine + " " + c.formula);
        }
      }
    }
  });
}

TEST_F(BmcVerdictTest, InductiveInvariantsAreProved) {
  load(kCounter);
  for (const char* engine : {"check_invar_bmc", "check_invar_bmc -a een-sorensson",
                             "check_invar_bmc_inc -a zigzag", "check_invar_bmc_inc -a dual -s forward"}) {
    SCOPED_TRACE(engine);
    EXPECT_EQ(0, m_->run(std::string(engine) + " -p \"x <= 7\""));
    EXPECT_EQ("-- invariant x <= 7   is true\n", m_->out());
  }
}

TEST_F(BmcVerdictTest, NonInductiveInvariantIsUndecidedByClassicAndProvedWithPaths) {
  load(kGap);
  EXPECT_EQ(0, m_->run("check_invar_bmc -p \"y != 3\""));
  const std::string out = m_->out();
  EXPECT_TRUE(has(out, "-- cannot prove the invariant") && has(out, "the induction fails\n")) << out;
  EXPECT_TRUE(has(out, "Trace Description: BMC Failed Induction")) << out;
  EXPECT_EQ(0, m_->run("check_invar_bmc -a een-sorensson -k 4 -p \"y != 3\""));
  EXPECT_TRUE(has(m_->out(), " is true\n")) << m_->out();
}

TEST_F(BmcVerdictTest, DualBackwardRefusesInputs) {
  load(kRing);
  EXPECT_EQ(1, m_->run("check_invar_bmc_inc -a dual -p \"s < 3\""));
  EXPECT_EQ("Dual algorithm with backward closure strategy\ncan not be used when the model being checked\n"
            "contains input variables. Use forward strategy\ninstead.\n",
            m_->err());
}

TEST_F(BmcVerdictTest, BddBmcStrategyHandsOverToBmc) {
  load(kCounter);
  ASSERT_EQ(0, m_->run("set check_invar_bddbmc_threshold 2"));
  EXPECT_EQ(0, m_->run("check_invar -s bdd-bmc -p \"x <= 7\""));
  EXPECT_EQ("-- invariant x <= 7  is true\n", m_->out());
  ASSERT_EQ(0, m_->run("set bmc_invar_alg een-sorensson"));
  EXPECT_EQ(0, m_->run("check_invar -s bdd-bmc -p \"x < 7\""));
  EXPECT_TRUE(has(m_->out(), "-- invariant x < 7  is false\n")) << m_->out();
  expect_last_trace_executes("bdd-bmc");
}

}  // namespace

namespace {

// x keeps the value it starts with, and starts as a: "G !x" holds exactly
// when a starts false.
constexpr char kAssume[] = R"(MODULE main
VAR a : boolean; x : boolean;
ASSIGN
  init(x) := a;
  next(x) := x;
  next(a) := a;
LTLSPEC G !x
)";

// Runs the incremental SBMC under one assumption on a; returns the
// conflict it reported (null when none) and leaves the verdict in `status`.
LinkedStack* check_under(ModelShell& m, bool a_negated, PropStatus* status) {
  PellumEnv* env = m.env();
  Prop* prop = PropDb_get_prop_at_index(PellumEnv_get<PropDb>(env, ENV_PROP_DB), 0);
  Node* a = NodeMgr_find_node(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), DOT, nullptr,
                              Compile_make_atom(env, "a"));
  Node* assumption = a_negated ? NodeMgr_find_node(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), NOT, a, nullptr) : a;
  LinkedStack* assumptions = LinkedStack_create();
  LinkedStack_push(assumptions, assumption);
  LinkedStack* conflict = nullptr;
  EXPECT_EQ(0, Sbmc_zigzag_incr_assume(env, prop, 10, true, true, assumptions, &conflict));
  LinkedStack_destroy(assumptions);
  *status = Prop_get_status(prop);
  return conflict;
}

TEST(SbmcAssume, ProofUnderAssumptionsReportsTheAssumptionsItNeeded) {
  {
    ModelShell m;
    ASSERT_TRUE(m.load(kAssume, {"encode_variables", "build_model", "build_boolean_model", "bmc_setup"}));
    PropStatus status = Prop_Unchecked;
    LinkedStack* conflict = check_under(m, true, &status);
    EXPECT_EQ(status, Prop_True) << m.out() << m.err();
    ASSERT_NE(conflict, nullptr);
    ASSERT_FALSE(LinkedStack_is_empty(conflict));
    Node* reported = static_cast<Node*>(LinkedStackIter_element(LinkedStack_first(conflict)));
    EXPECT_EQ(node_get_type(reported), NOT);
    LinkedStack_destroy(conflict);
  }
  {
    ModelShell m;
    ASSERT_TRUE(m.load(kAssume, {"encode_variables", "build_model", "build_boolean_model", "bmc_setup"}));
    PropStatus status = Prop_Unchecked;
    LinkedStack* conflict = check_under(m, false, &status);
    EXPECT_EQ(status, Prop_False) << m.out() << m.err();
    EXPECT_EQ(conflict, nullptr);
  }
}

// COMPASSION is outside what SBMC encodes: every SBMC road refuses the model
// with a user error (it once stopped with an internal error), the command
// fails, and the session goes on: the other bounded engines still answer.
TEST(SbmcCompassion, RefusedWithAUserErrorAndTheSessionGoesOn) {
  ModelShell m;
  ASSERT_TRUE(m.load(R"(MODULE main
VAR b : boolean; c : boolean;
ASSIGN init(c) := FALSE; next(c) := !c;
COMPASSION (b, c)
LTLSPEC G F c
)",
                     {"encode_variables", "build_model", "build_boolean_model", "bmc_setup"}));
  for (int round = 0; round < 2; ++round) {
    for (const char* road : {"check_ltlspec_sbmc -k 4", "check_ltlspec_sbmc_inc -k 4", "check_ltlspec_sbmc_inc -c -k 4",
                             "check_ltlspec_sbmc_inc -N -k 4", "check_ltlspec_sbmc -k 4 -p \"F b\""}) {
      SCOPED_TRACE(road);
      EXPECT_NE(0, m.run(road));
      const std::string err = m.err();
      EXPECT_TRUE(has(err, "SBMC does not check models with COMPASSION constraints.\n")) << err;
      EXPECT_FALSE(has(err, "internal error")) << err;
    }
  }
  ASSERT_EQ(0, m.run("check_ltlspec_bmc -k 4 -p \"F G c\"")) << m.err();
  EXPECT_TRUE(has(m.out(), " is false\n")) << m.out();
}

}  // namespace
