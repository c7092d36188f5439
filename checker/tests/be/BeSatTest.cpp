// BEs through CNF into the SAT interface: random circuits are converted by
// both algorithms, solved, and every model is checked against the circuit's
// own evaluation; unsatisfiable problems are answered as such.
#include <random>

#include "checker/core/be/be.h"
#include "checker/core/rbc/rbc.h"
#include "checker/core/sat/sat.h"
#include "checker/tests/rbc/RbcTestEnv.h"

namespace {

// Random and hand-built circuits go through solve(), which turns a BE into CNF, runs the solver
// and maps a model back to values by BE index; the tests then evaluate the original circuit on
// those values. The test parameter picks the CNF algorithm, which is set in the environment before
// any conversion. The manager be is shared by the tests and solve() and lives for one test.
class BeSatTest : public RbcTestEnv, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    RbcTestEnv::SetUp();
    ASSERT_TRUE(set_rbc2cnf_algorithm(env, GetParam()));
    be = Be_RbcManager_create(env, 8);
  }
  void TearDown() override {
    // be was created from env, so it goes before the base class tears down.
    Be_RbcManager_delete(be);
    RbcTestEnv::TearDown();
  }

  // Solves f; on a model, the BE assignment (index -> value) it gives.
  SatSolverResult solve(be_ptr f, std::vector<bool>* assignment, int nvars) {
    BeCnf* cnf = Be_convert_to_cnf(be, f, 1);
    SatSolver* s = Sat_create_solver(env, "LumiSat");
    SatSolver_add(s, cnf, SatSolver_get_permanent_group(s));
    // Adding the CNF and requiring f to be true are separate calls; both use the permanent group.
    SatSolver_set_polarity(s, cnf, 1, SatSolver_get_permanent_group(s));
    SatSolverResult r = SatSolver_solve_all_groups(s);
    if (r == SAT_RESULT_SATISFIABLE) {
      // Slot i holds index i, hence the extra slot. Variables the model leaves out stay false.
      assignment->assign(static_cast<size_t>(nvars) + 1, false);
      LinkedStack* beModel = Be_cnf_model_to_be_model(be, SatSolver_get_model(s));
      for (int lit : ints_of(beModel)) {
        const int index = Be_cnf_literal_to_index(be, lit);
        // Indices above nvars have no slot and are dropped. A negative literal with index 3 stores
        // false in slot 3.
        if (index <= nvars) (*assignment)[static_cast<size_t>(index)] = lit > 0;
      }
      LinkedStack_destroy(beModel);
    }
    SatSolver_destroy(s);
    BeCnf_destroy(cnf);
    return r;
  }

  BeMgr* be = nullptr;
};

TEST_P(BeSatTest, ModelsSatisfyTheCircuit) {
  RbcManager* m = BeMgr_get_rbc_manager(be);
  std::mt19937 rng(21 + GetParam());
  const int n = 6;
  for (int round = 0; round < 60; ++round) {
    RandomFormula f = random_formula(m, rng, n, 3 + round % 4);
    bool satisfiable = false;
    // Brute force over 64 assignments, stopping at the first that satisfies f, gives the expected
    // verdict.
    for (unsigned bits = 0; bits < (1u << n) && !satisfiable; ++bits) satisfiable = f.eval(assignment_of(bits, n));
    std::vector<bool> asg;
    const SatSolverResult r = solve(BeMgr_rbc_to_be(be, f.rbc), &asg, n);
    ASSERT_EQ(r, satisfiable ? SAT_RESULT_SATISFIABLE : SAT_RESULT_UNSATISFIABLE) << "round " << round;
    if (r == SAT_RESULT_SATISFIABLE) {
      ASSERT_TRUE(rbc_eval(f.rbc, asg)) << "round " << round;
    }
  }
}

TEST_P(BeSatTest, PigeonholeIsUnsatisfiable) {
  // Three pigeons, two holes: p(i, h) is variable 2 * i + h + 1.
  auto p = [&](int i, int h) { return BeMgr_index_to_var(be, 2 * i + h + 1); };
  be_ptr f = Be_true(be);
  for (int i = 0; i < 3; ++i) f = Be_and(be, f, Be_or(be, p(i, 0), p(i, 1)));
  // Each hole excludes the pairs (0,1), (0,2) and (1,2), six constraints in total.
  for (int h = 0; h < 2; ++h)
    for (int i = 0; i < 3; ++i)
      for (int j = i + 1; j < 3; ++j) f = Be_and(be, f, Be_not(be, Be_and(be, p(i, h), p(j, h))));
  std::vector<bool> asg;
  EXPECT_EQ(solve(f, &asg, 6), SAT_RESULT_UNSATISFIABLE);
  EXPECT_EQ(solve(Be_not(be, f), &asg, 6), SAT_RESULT_SATISFIABLE);
  // asg comes from the second solve, since an unsatisfiable result leaves it untouched.
  EXPECT_FALSE(rbc_eval(BeMgr_be_to_rbc(be, f), asg));
}

TEST_P(BeSatTest, ConstantsThroughTheSolver) {
  std::vector<bool> asg;
  EXPECT_EQ(solve(Be_true(be), &asg, 1), SAT_RESULT_SATISFIABLE);
  EXPECT_EQ(solve(Be_false(be), &asg, 1), SAT_RESULT_UNSATISFIABLE);
}

// GoogleTest needs distinct suffixes, so each parameter must map to its own name.
INSTANTIATE_TEST_SUITE_P(BothAlgorithms, BeSatTest, ::testing::Values(RBC_CNF_TSEITIN, RBC_CNF_SHERIDAN),
                         [](const auto& info) { return std::string(info.param == 1 ? "Tseitin" : "Sheridan"); });

}  // namespace
