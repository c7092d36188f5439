// The simplified circuit unrolled frame by frame against the unrolling of
// the BE FSM: for each property and bound, "an initial path of t steps
// reaches a state where the property fails" has the same answer on both,
// on a model whose step is not a plain function (inputs, a frozen bit, an
// invariant constraint, unused codes of a scalar); the counterexample read
// back from the circuit is a path of the FSM; and a closed model started in
// constants folds to constants in every frame (no gate reaches the solver).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "checker/core/bmc/bmcCircuit.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/sat/SatIncSolver.h"
#include "checker/core/sat/sat.h"
#include "checker/tests/bmc/BeModelFixture.h"
#include "checker/tests/support/ModelShell.h"

namespace {

constexpr char kOpenModel[] = R"(MODULE main
IVAR j : boolean;
FROZENVAR p : boolean;
VAR
  x : 0..5;
  b : boolean;
  y : boolean;
INVAR x != 4 | b
ASSIGN
  init(x) := 0;
  next(x) := case j & p : x; x < 5 : x + 1; TRUE : 0; esac;
  next(b) := j xor b;
TRANS next(y) = (y | b)
)";

// A three-bit counter on boolean bits (each bit's next value a function).
constexpr char kClosedModel[] = R"(MODULE main
VAR a : boolean; b : boolean; c : boolean;
ASSIGN
  init(a) := FALSE; init(b) := FALSE; init(c) := FALSE;
  next(a) := !a;
  next(b) := b xor a;
  next(c) := c xor (a & b);
)";

class BmcCircuitTest : public BeModelFixture {
 protected:
  be_ptr property(const char* text) {
    return Bmc_Utils_simple_expr_string_to_be(enc_, PellumEnv_get<BddEnc>(m_.env(), ENV_BDD_ENCODER), text, nullptr);
  }
  static bool sat(SatSolver* s) {
    const int r = SatSolver_solve_all_groups(s);
    EXPECT_TRUE(r == SAT_RESULT_SATISFIABLE || r == SAT_RESULT_UNSATISFIABLE);
    return r == SAT_RESULT_SATISFIABLE;
  }
  // Whether init & path(0..t) & !P[t] is satisfiable on the BE FSM.
  bool reaches_on_fsm(be_ptr P, int t) {
    SatSolver* s = solver();
    be_ptr f = Be_and(mgr_, Bmc_Model_GetInitialPath(fsm_, t), Be_not(mgr_, BeEnc_untimed_expr_to_timed(enc_, P, t)));
    Bmc_Utils_assert_in_group(s, SatSolver_get_permanent_group(s), f, enc_);
    return sat(s);
  }
};

TEST_F(BmcCircuitTest, BoundsAnswerAsTheFsmUnrollingAndTracesArePaths) {
  load(kOpenModel);
  for (const char* text : {"x != 3", "x < 5 | !b", "!(x = 2 & y)", "p | x != 5", "TRUE", "x = 0 -> !y"}) {
    SCOPED_TRACE(text);
    be_ptr P = property(text);
    for (int t = 0; t <= 6; ++t) {
      SCOPED_TRACE(t);
      BmcCircuitUnroller circuit(enc_, fsm_, P);
      ASSERT_TRUE(circuit.usable());
      SatSolver* s = solver();
      const SatSolverGroup permanent = SatSolver_get_permanent_group(s);
      circuit.assert_init(s, permanent);
      for (int i = 0; i < t; ++i) circuit.assert_step(s, permanent, i);
      const int clause[] = {-circuit.property_at(s, t), 0};
      SatSolver_add_clauses(s, clause, 2, permanent);
      const bool reaches = sat(s);
      ASSERT_EQ(reaches_on_fsm(P, t), reaches);
      if (!reaches) continue;
      // The bits read back satisfy the FSM's path and fail the property.
      SatSolver* check = solver();
      const SatSolverGroup g = SatSolver_get_permanent_group(check);
      for (int lit : circuit.model_literals(SatSolver_get_model_literals(s), t)) {
        const int unit[] = {lit, 0};
        SatSolver_add_clauses(check, unit, 2, g);
      }
      be_ptr f = Be_and(mgr_, Bmc_Model_GetInitialPath(fsm_, t), Be_not(mgr_, BeEnc_untimed_expr_to_timed(enc_, P, t)));
      Bmc_Utils_assert_in_group(check, g, f, enc_);
      EXPECT_TRUE(sat(check));
    }
  }
}

TEST_F(BmcCircuitTest, ClosedModelFoldsToConstants) {
  load(kClosedModel);
  BmcCircuitUnroller circuit(enc_, fsm_, property("!(a & b & c)"));
  ASSERT_TRUE(circuit.usable());
  SatSolver* s = solver();
  circuit.assert_init(s, SatSolver_get_permanent_group(s));
  for (int t = 0; t <= 30; ++t) {
    circuit.property_at(s, t);
    circuit.assert_step(s, SatSolver_get_permanent_group(s), t);
  }
  EXPECT_EQ(0u, circuit.and_count());
}

// The search over deep bounds makes no timed copy of the model's bits: the
// BE encoding's frames (every bit of every frame) are made only when a
// counterexample is read back, up to its bound, and that counterexample is
// still a path of the FSM that fails the property.
TEST_F(BmcCircuitTest, FramesOfTheEncodingAreMadeOnlyToReadACounterexample) {
  load(kOpenModel);
  be_ptr P = property("x != 3");
  const int frames_before = BeEnc_get_max_time(enc_);
  BmcCircuitUnroller circuit(enc_, fsm_, P);
  ASSERT_TRUE(circuit.usable());
  SatSolver* s = solver();
  const SatSolverGroup permanent = SatSolver_get_permanent_group(s);
  circuit.assert_init(s, permanent);
  for (int t = 0; t < 20; ++t) {
    circuit.property_at(s, t);
    circuit.assert_step(s, permanent, t);
  }
  EXPECT_EQ(frames_before, BeEnc_get_max_time(enc_));
  const int clause[] = {-circuit.property_at(s, 3), 0};
  SatSolver_add_clauses(s, clause, 2, permanent);
  ASSERT_TRUE(sat(s));
  const std::vector<int> literals = circuit.model_literals(SatSolver_get_model_literals(s), 3);
  EXPECT_GE(BeEnc_get_max_time(enc_), 3);
  EXPECT_LT(BeEnc_get_max_time(enc_), 20);
  SatSolver* check = solver();
  const SatSolverGroup g = SatSolver_get_permanent_group(check);
  for (int lit : literals) {
    const int unit[] = {lit, 0};
    SatSolver_add_clauses(check, unit, 2, g);
  }
  be_ptr f = Be_and(mgr_, Bmc_Model_GetInitialPath(fsm_, 3), Be_not(mgr_, BeEnc_untimed_expr_to_timed(enc_, P, 3)));
  Bmc_Utils_assert_in_group(check, g, f, enc_);
  EXPECT_TRUE(sat(check));
}

// A model whose bit m copies an input each step, beside a counting bit.
constexpr char kMonitorModel[] = R"(MODULE main
IVAR i : boolean; j : boolean;
VAR m : boolean; x : boolean;
ASSIGN
  init(m) := FALSE; next(m) := i & j;
  init(x) := FALSE; next(x) := !x;
)";

TEST_F(BmcCircuitTest, FramesRepeatFromTheBoundThePropertyAllows) {
  load(kMonitorModel);
  const struct {
    const char* text;
    int from;
  } cases[] = {{"!(i & j)", 0}, {"TRUE", 0}, {"!m", 1}, {"!m | x", -1}, {"!m | i", -1}, {"!x", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    BmcCircuitUnroller circuit(enc_, fsm_, property(c.text));
    ASSERT_TRUE(circuit.usable());
    EXPECT_EQ(c.from, circuit.repeats_from());
  }
}

TEST_F(BmcCircuitTest, PropertyOverNextStateBitsIsRefused) {
  load(kOpenModel);
  BmcCircuitUnroller circuit(enc_, fsm_, BeEnc_shift_curr_to_next(enc_, property("b")));
  EXPECT_FALSE(circuit.usable());
}

// The multiplexer's clauses over every partial assignment of its inputs:
// every total assignment satisfies them exactly when the output is the
// chosen branch, and unit propagation fixes the output whenever the
// decided inputs leave it one value (equal branches with the select open
// included). A select that is also a branch folds in the graph and never
// reaches the clauses; branches on one variable (an exclusive or, equal
// branches) do.
TEST(BmcCircuitMux, ClausesDefineTheOutputAndPropagateItWheneverItIsDecided) {
  constexpr int kOut = 4;
  const struct { int select, then, otherwise; } shapes[] = {{1, 2, 3}, {-1, -2, 3}, {1, 2, -2}, {2, 3, 3}, {-3, 1, -1}};
  for (const auto& m : shapes) {
    SCOPED_TRACE(std::to_string(m.select) + " " + std::to_string(m.then) + " " + std::to_string(m.otherwise));
    std::vector<int> clauses;
    BmcCircuitUnroller::mux_clauses(m.select, m.then, m.otherwise, kOut, &clauses);
    // value[v]: 0 unassigned, 1 true, -1 false (variables 1..3 inputs).
    auto value_of = [](const std::vector<int>& value, int lit) { return lit > 0 ? value[lit] : -value[-lit]; };
    auto chosen = [&](const std::vector<int>& value) {
      return value_of(value, m.select) > 0 ? value_of(value, m.then) : value_of(value, m.otherwise);
    };
    for (int code = 0; code < 27; ++code) {  // each input: open, true, false
      std::vector<int> partial(kOut + 1, 0);
      for (int v = 1, c = code; v <= 3; ++v, c /= 3) partial[v] = c % 3 == 0 ? 0 : (c % 3 == 1 ? 1 : -1);
      // The output values of the total assignments extending `partial`.
      bool can[2] = {false, false};
      for (int bits = 0; bits < 16; ++bits) {
        std::vector<int> total(kOut + 1);
        for (int v = 1; v <= kOut; ++v) total[v] = (bits >> (v - 1)) & 1 ? 1 : -1;
        bool extends = true;
        for (int v = 1; v <= 3; ++v) extends = extends && (partial[v] == 0 || partial[v] == total[v]);
        if (!extends) continue;
        bool satisfied = true;
        for (size_t i = 0; i < clauses.size(); ++i) {
          bool clause = false;
          for (; clauses[i] != 0; ++i) clause = clause || value_of(total, clauses[i]) > 0;
          satisfied = satisfied && clause;
        }
        EXPECT_EQ(satisfied, total[kOut] == chosen(total)) << "bits " << bits;
        if (satisfied) can[total[kOut] > 0] = true;
      }
      // Unit propagation from `partial` to a fixpoint.
      std::vector<int> value = partial;
      for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < clauses.size(); ++i) {
          int open = 0, unassigned = 0;
          bool clause = false;
          for (; clauses[i] != 0; ++i) {
            const int x = value_of(value, clauses[i]);
            clause = clause || x > 0;
            if (x == 0) {
              open = clauses[i];
              ++unassigned;
            }
          }
          if (clause || unassigned != 1) continue;
          value[std::abs(open)] = open > 0 ? 1 : -1;
          changed = true;
        }
      }
      ASSERT_TRUE(can[0] || can[1]) << "code " << code;
      if (can[0] != can[1]) {
        EXPECT_EQ(can[1] ? 1 : -1, value[kOut]) << "code " << code;
      }
    }
  }
}

}  // namespace
