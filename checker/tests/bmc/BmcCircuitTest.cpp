// The simplified circuit unrolled frame by frame against the unrolling of
// the BE FSM: for each property and bound, "an initial path of t steps
// reaches a state where the property fails" has the same answer on both,
// on a model whose step is not a plain function (inputs, a frozen bit, an
// invariant constraint, unused codes of a scalar); the counterexample read
// back from the circuit is a path of the FSM; and a closed model started in
// constants folds to constants in every frame (no gate reaches the solver).
#include <gtest/gtest.h>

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

}  // namespace
