// Unrolling by copied clauses against the shift-and-convert road: for every
// assignment of the variables of a frame, a solver holding the copied
// clauses of a time and a solver holding the CNF of the shifted formula
// answer alike, for the transition step (asserted) and for a property
// (converted both ways and assumed either way), at several times.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcUnroll.h"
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

// Inputs, a frozen variable, an invariant constraint and a scalar whose
// encoding leaves unused codes: the step is not a plain function.
constexpr char kModel[] = R"(MODULE main
IVAR j : boolean;
FROZENVAR p : boolean;
VAR
  x : 0..5;
  b : boolean;
INVAR x != 4 | b
ASSIGN
  init(x) := 0;
  next(x) := case j & p : x; x < 5 : x + 1; TRUE : 0; esac;
  next(b) := j xor b;
)";

class BmcFrameCnfTest : public BeModelFixture {
 protected:
  void SetUp() override { load(kModel); }

  // The CNF variables of the variables a step at time t reads: current
  // state, frozen and input variables at t, and the state at t + 1.
  std::vector<int> frame_vars(int t) {
    std::vector<int> vars;
    auto add = [&](int mask, int time) {
      for (int i = BeEnc_get_first_untimed_var_index(enc_, mask); BeEnc_is_var_index_valid(enc_, i);
           i = BeEnc_get_next_var_index(enc_, i, mask)) {
        vars.push_back(Be_number_var_for_cnf(mgr_, BeEnc_var_to_index(enc_, BeEnc_index_to_timed(enc_, i, time))));
      }
    };
    add(BE_VAR_TYPE_CURR | BE_VAR_TYPE_FROZEN | BE_VAR_TYPE_INPUT, t);
    add(BE_VAR_TYPE_CURR, t + 1);
    return vars;
  }

  // Calls check with the assumptions of every assignment of vars.
  static void for_each_assignment(const std::vector<int>& vars, const std::function<void(std::vector<int>)>& check) {
    for (unsigned bits = 0; bits < (1u << vars.size()); ++bits) {
      std::vector<int> lits;
      for (size_t i = 0; i < vars.size(); ++i) lits.push_back((bits >> i) & 1u ? vars[i] : -vars[i]);
      check(lits);
    }
  }

  static bool sat(SatSolver* s, const std::vector<int>& lits) {
    LinkedStack* assume = LinkedStack_create();
    for (int l : lits) LinkedStack_push(assume, SatSolver_int_to_ptr(l));
    const int r = SatSolver_solve_all_groups_assume(s, assume);
    LinkedStack_destroy(assume);
    EXPECT_TRUE(r == SAT_RESULT_SATISFIABLE || r == SAT_RESULT_UNSATISFIABLE);
    return r == SAT_RESULT_SATISFIABLE;
  }
};

TEST_F(BmcFrameCnfTest, StepCopiesAgreeWithTheShiftedStep) {
  BmcFrameCnf step(enc_, Bmc_Model_GetUntimedStep(fsm_), 1);
  for (int t : {0, 1, 3}) {
    SCOPED_TRACE(t);
    SatSolver* copied = solver();
    SatSolver* shifted = solver();
    step.assert_at(copied, SatSolver_get_permanent_group(copied), t);
    Bmc_Utils_assert_in_group(shifted, SatSolver_get_permanent_group(shifted), Bmc_Model_GetUnrolling(fsm_, t, t + 1),
                              enc_);
    const std::vector<int> vars = frame_vars(t);
    ASSERT_EQ(10u, vars.size());
    int models = 0;
    for_each_assignment(vars, [&](const std::vector<int>& lits) {
      const bool expected = sat(shifted, lits);
      models += expected ? 1 : 0;
      ASSERT_EQ(expected, sat(copied, lits));
    });
    // Some frames are steps and some are not.
    EXPECT_GT(models, 0);
    EXPECT_LT(models, 1 << 10);
  }
}

TEST_F(BmcFrameCnfTest, PropertyCopiesStandForThePropertyBothWays) {
  const struct {
    const char* text;
  } props[] = {{"x < 3 -> b"}, {"TRUE"}, {"x = 1 & x = 2"}};
  for (const auto& p : props) {
    SCOPED_TRACE(p.text);
    be_ptr P = Bmc_Utils_simple_expr_string_to_be(enc_, PellumEnv_get<BddEnc>(m_.env(), ENV_BDD_ENCODER), p.text, nullptr);
    BmcFrameCnf good(enc_, P, 0);
    for (int t : {0, 2}) {
      SCOPED_TRACE(t);
      SatSolver* copied = solver();
      const int lit = good.add_at(copied, SatSolver_get_permanent_group(copied), t);
      SatSolver* holds = solver();
      Bmc_Utils_assert_in_group(holds, SatSolver_get_permanent_group(holds), BeEnc_untimed_expr_to_timed(enc_, P, t),
                                enc_);
      SatSolver* fails = solver();
      Bmc_Utils_assert_in_group(fails, SatSolver_get_permanent_group(fails),
                                Be_not(mgr_, BeEnc_untimed_expr_to_timed(enc_, P, t)), enc_);
      for_each_assignment(frame_vars(t), [&](std::vector<int> lits) {
        const bool expected = sat(holds, lits);
        EXPECT_NE(expected, sat(fails, lits));
        lits.push_back(lit);
        ASSERT_EQ(expected, sat(copied, lits));
        lits.back() = -lit;
        ASSERT_EQ(!expected, sat(copied, lits));
      });
    }
  }
}

}  // namespace
