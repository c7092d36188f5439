// CNF conversion: constants, the numbering of model and auxiliary variables,
// the exact clauses of small Tseitin and Sheridan conversions, and the
// correctness of both algorithms in every polarity on random circuits,
// checked against the circuits' truth tables.
#include <random>

#include "RbcTestEnv.h"

namespace {

class RbcCnfTest : public RbcTestEnv {
 protected:
  void SetUp() override {
    RbcTestEnv::SetUp();
    m = RbcManager_create(env, 8);
    clauses = LinkedStack_create();
    vars = LinkedStack_create();
  }
  void TearDown() override {
    free_clauses(clauses);
    LinkedStack_destroy(vars);
    RbcManager_destroy(m);
    RbcTestEnv::TearDown();
  }
  void use(int algorithm) { ASSERT_TRUE(set_rbc2cnf_algorithm(env, algorithm)); }
  int convert(Rbc* f, int polarity) {
    free_clauses(clauses);
    LinkedStack_destroy(vars);
    clauses = LinkedStack_create();
    vars = LinkedStack_create();
    return Rbc_Convert2Cnf(m, f, polarity, clauses, vars, &literal);
  }

  RbcManager* m = nullptr;
  LinkedStack* clauses = nullptr;
  LinkedStack* vars = nullptr;
  int literal = 0;
};

using Clauses = std::vector<std::vector<int>>;

TEST_F(RbcCnfTest, ConstantsGiveNoClauseOrTheEmptyClause) {
  for (int algorithm : {RBC_CNF_TSEITIN, RBC_CNF_SHERIDAN}) {
    use(algorithm);
    RbcManager_get_var(m, 3);
    EXPECT_EQ(convert(RbcManager_get_true(m), 1), 0);
    EXPECT_EQ(literal, INT_MAX);
    EXPECT_TRUE(clauses_of(clauses).empty());
    EXPECT_EQ(convert(RbcManager_get_false(m), 1), 0);
    EXPECT_EQ(literal, INT_MAX);
    EXPECT_EQ(clauses_of(clauses), Clauses{{}});
    EXPECT_EQ(RbcManager_get_max_cnf_var(m), 0);
  }
}

TEST_F(RbcCnfTest, TseitinConjunctionOfTwoVariables) {
  use(RBC_CNF_TSEITIN);
  Rbc* a = RbcManager_get_var(m, 1);
  Rbc* b = RbcManager_get_var(m, 2);
  Rbc* f = RbcManager_make_and(m, a, b, 0);
  EXPECT_EQ(convert(f, 1), 3);
  EXPECT_EQ(literal, 3);
  EXPECT_EQ(clauses_of(clauses), (Clauses{{-1, -2, 3}, {-3, 2}, {-3, 1}}));
  EXPECT_EQ(ints_of(vars), (std::vector<int>{2, 1}));
  // Again, complemented: the same numbers, the negated literal.
  EXPECT_EQ(convert(RbcManager_make_not(m, f), 1), 3);
  EXPECT_EQ(literal, -3);
  EXPECT_EQ(clauses_of(clauses).size(), 3u);
  // After forgetting the internal vertices' numbers, new ones above H.
  RbcManager_clear_cnf_cache(m);
  EXPECT_EQ(convert(f, 1), 4);
  EXPECT_EQ(literal, 4);
  EXPECT_EQ(RbcManager_var_index_to_cnf_var(m, 1), 1);
  EXPECT_EQ(RbcManager_cnf_var_to_var_index(m, 2), 2);
  EXPECT_EQ(RbcManager_cnf_var_to_var_index(m, 4), -1);
  EXPECT_EQ(RbcManager_cnf_var_to_var_index(m, 99), -1);
}

// A variable first used after numbers above D were handed out is numbered
// like an internal vertex, but it stays a variable: forgetting the internal
// vertices' numbers keeps its number, or clauses given to an incremental
// solver before and after would speak of two different variables.
TEST_F(RbcCnfTest, LateVariablesKeepTheirNumberWhenTheCacheIsCleared) {
  use(RBC_CNF_TSEITIN);
  Rbc* a = RbcManager_get_var(m, 1);
  Rbc* b = RbcManager_get_var(m, 2);
  EXPECT_EQ(convert(RbcManager_make_and(m, a, b, 0), 1), 3);
  Rbc* late = RbcManager_get_var(m, 5);
  Rbc* g = RbcManager_make_and(m, a, late, 0);
  convert(g, 1);
  const int late_cnf = RbcManager_var_index_to_cnf_var(m, 5);
  EXPECT_GT(late_cnf, 3);
  EXPECT_EQ(RbcManager_cnf_var_to_var_index(m, late_cnf), 5);
  RbcManager_clear_cnf_cache(m);
  const int again = convert(g, 1);
  EXPECT_EQ(RbcManager_var_index_to_cnf_var(m, 5), late_cnf);
  EXPECT_EQ(RbcManager_cnf_var_to_var_index(m, late_cnf), 5);
  EXPECT_GT(again, late_cnf);  // the conjunction itself gets a new number
  for (const auto& clause : clauses_of(clauses))
    for (int lit : clause) EXPECT_TRUE(std::abs(lit) == 1 || std::abs(lit) == late_cnf || std::abs(lit) == again);
}

TEST_F(RbcCnfTest, TseitinEquivalenceAndIfThenElseClauses) {
  use(RBC_CNF_TSEITIN);
  Rbc* a = RbcManager_get_var(m, 1);
  Rbc* b = RbcManager_get_var(m, 2);
  Rbc* c = RbcManager_get_var(m, 3);
  struct Case {
    Rbc* f;
    int literal;
    Clauses top;  // from the top of the list
  };
  const std::vector<Case> cases = {
      {RbcManager_make_iff(m, a, b, 0), 4, {{-1, -2, 4}, {1, 2, 4}, {-4, -1, 2}, {-4, 1, -2}}},
      {RbcManager_make_ite(m, a, b, c, 1), -5, {{5, 1, -3}, {5, -1, -2}, {-5, 1, 3}, {-5, -1, 2}}},
  };
  for (const auto& k : cases) {
    convert(k.f, 1);
    EXPECT_EQ(literal, k.literal);
    EXPECT_EQ(clauses_of(clauses), k.top);
  }
}

TEST_F(RbcCnfTest, SheridanSingleVariableAndConjunction) {
  use(RBC_CNF_SHERIDAN);
  Rbc* a = RbcManager_get_var(m, 1);
  Rbc* b = RbcManager_get_var(m, 2);
  EXPECT_EQ(convert(a, 1), 3);
  EXPECT_EQ(literal, 3);
  EXPECT_EQ(clauses_of(clauses), (Clauses{{-3, 1}}));
  EXPECT_EQ(ints_of(vars), (std::vector<int>{1}));

  RbcManager* fresh = RbcManager_create(env, 0);
  Rbc* x = RbcManager_get_var(fresh, 1);
  Rbc* y = RbcManager_get_var(fresh, 2);
  free_clauses(clauses);
  LinkedStack_destroy(vars);
  clauses = LinkedStack_create();
  vars = LinkedStack_create();
  EXPECT_EQ(Rbc_Convert2Cnf(fresh, RbcManager_make_and(fresh, x, y, 0), 1, clauses, vars, &literal), 3);
  EXPECT_EQ(literal, 3);
  EXPECT_EQ(clauses_of(clauses), (Clauses{{2, -3}, {1, -3}}));
  EXPECT_EQ(ints_of(vars), (std::vector<int>{2, 1}));
  RbcManager_destroy(fresh);
  (void)b;
}

TEST_F(RbcCnfTest, ModelVariablesKeepTheirIndexAuxiliariesFollow) {
  use(RBC_CNF_TSEITIN);
  Rbc* acc = RbcManager_get_var(m, 0);
  for (int i = 1; i <= 5; ++i) acc = RbcManager_make_and(m, acc, RbcManager_get_var(m, i), 0);
  convert(acc, 1);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(RbcManager_var_index_to_cnf_var(m, i), i);
  const int zero = RbcManager_var_index_to_cnf_var(m, 0);
  EXPECT_GT(zero, 5);
  EXPECT_EQ(RbcManager_cnf_var_to_var_index(m, zero), 0);
  // A variable made after the first conversion gets a number above H and
  // still maps back to its index.
  const int before = RbcManager_get_max_cnf_var(m);
  Rbc* late = RbcManager_get_var(m, 7);
  convert(RbcManager_make_or(m, late, RbcManager_get_var(m, 1), 0), 1);
  const int lateVar = RbcManager_var_index_to_cnf_var(m, 7);
  EXPECT_GT(lateVar, before);
  EXPECT_EQ(RbcManager_cnf_var_to_var_index(m, lateVar), 7);
  EXPECT_EQ(RbcManager_var_index_to_cnf_var(m, 6), 0);
}

TEST_F(RbcCnfTest, AlgorithmNames) {
  EXPECT_STREQ(RbcCnfAlgorithm_to_string(1), "tseitin");
  EXPECT_STREQ(RbcCnfAlgorithm_to_string(2), "sheridan");
  EXPECT_STREQ(RbcCnfAlgorithm_to_string(7), "invalid");
  EXPECT_STREQ(RbcCnfAlgorithm_get_allowed_values(), "tseitin, sheridan");
  EXPECT_EQ(RbcCnfAlgorithm_from_string("sheridan"), 2);
  EXPECT_EQ(RbcCnfAlgorithm_from_string("tseitin"), 1);
  EXPECT_EQ(RbcCnfAlgorithm_from_string("Tseitin"), 0);
  EXPECT_EQ(RbcCnfAlgorithm_from_string(nullptr), 0);
}

// For every assignment of the model variables: with the formula literal
// asserted (positive polarity) the CNF is satisfiable exactly when the
// formula is true; with its negation asserted (negative polarity) exactly
// when it is false.
struct CnfCase {
  int algorithm;
  int polarity;
};

class RbcCnfEquivalence : public RbcCnfTest, public ::testing::WithParamInterface<CnfCase> {};

TEST_P(RbcCnfEquivalence, RandomCircuitsAgreeWithTheirTruthTables) {
  const CnfCase k = GetParam();
  use(k.algorithm);
  std::mt19937 rng(1000 + k.algorithm * 10 + k.polarity);
  const int n = 4;
  for (int i = 1; i <= n; ++i) RbcManager_get_var(m, i);
  for (int round = 0; round < 120; ++round) {
    RandomFormula f = random_formula(m, rng, n, 3 + round % 4);
    if (RbcManager_is_constant(m, f.rbc)) continue;
    convert(f.rbc, k.polarity);
    TinyDpll dpll(clauses_of(clauses));
    for (unsigned bits = 0; bits < (1u << n); ++bits) {
      std::vector<bool> asg = assignment_of(bits, n);
      std::vector<int> fixed;
      for (int i = 1; i <= n; ++i) fixed.push_back(asg[static_cast<size_t>(i)] ? i : -i);
      const bool value = f.eval(asg);
      if (k.polarity >= 0) {
        std::vector<int> pos = fixed;
        pos.push_back(literal);
        ASSERT_EQ(dpll.solve(pos), value) << "round " << round << " assignment " << bits;
      }
      if (k.polarity <= 0) {
        std::vector<int> neg = fixed;
        neg.push_back(-literal);
        ASSERT_EQ(dpll.solve(neg), !value) << "round " << round << " assignment " << bits;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothAlgorithms, RbcCnfEquivalence,
                         ::testing::Values(CnfCase{RBC_CNF_TSEITIN, 1}, CnfCase{RBC_CNF_TSEITIN, 0},
                                           CnfCase{RBC_CNF_TSEITIN, -1}, CnfCase{RBC_CNF_SHERIDAN, 1},
                                           CnfCase{RBC_CNF_SHERIDAN, 0}, CnfCase{RBC_CNF_SHERIDAN, -1}),
                         [](const auto& info) {
                           return std::string(info.param.algorithm == 1 ? "Tseitin" : "Sheridan") +
                                  (info.param.polarity > 0 ? "Pos" : info.param.polarity < 0 ? "Neg" : "Both");
                         });

TEST_F(RbcCnfTest, SheridanNamesSharedSubformulasOnly) {
  use(RBC_CNF_SHERIDAN);
  std::vector<Rbc*> v;
  for (int i = 1; i <= 6; ++i) v.push_back(RbcManager_get_var(m, i));
  // (a|b) & (c|d) & (e|f): disjunctions used once are inlined, no definition.
  Rbc* f = RbcManager_make_and(
      m, RbcManager_make_and(m, RbcManager_make_or(m, v[0], v[1], 0), RbcManager_make_or(m, v[2], v[3], 0), 0),
      RbcManager_make_or(m, v[4], v[5], 0), 0);
  convert(f, 1);
  EXPECT_EQ(RbcManager_get_max_cnf_var(m), 7);  // only the root literal
  EXPECT_EQ(clauses_of(clauses).size(), 3u);
}

}  // namespace
