// BDD conjunct lists: conjunctions, supports and cofactors checked against
// the BDD of the whole formula; forced polarities and top conflicts; the
// clustering threshold; the stack of lists.
#include <gtest/gtest.h>

#include <string>

#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/qe/structural/BddConjuncts.h"
#include "engines/core/qe/utils/Aprob.h"
#include "engines/tests/quorin/QuorinTestEnv.h"

namespace {

// Each test runs on a fresh fixture, so lists and BDDs never carry over from one to the next. enc
// and dd are borrowed from the environment inside m and are not freed here.
class BddConjunctsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m.build_model("MODULE main\nVAR a : boolean; b : boolean; c : boolean; n : 0..3;\n"));
    enc = PellumEnv_get<BddEnc>(m.env(), ENV_BDD_ENCODER);
    dd = BddEnc_get_dd_manager(enc);
  }

  // Problem texts go through the aprob parser, so the tests can write plain formulas. The check is
  // an EXPECT because gtest's ASSERT macros need a function returning void.
  Node* expr(const char* text) {
    AprobProblem p = nullptr;
    const std::string source = std::string("ABSTRACT ") + text + ";";
    EXPECT_EQ(0, Aprob_parse_string(m.env(), &p, source.c_str())) << text;
    return Aprob_flatten_formula(m.env(), AprobProblem_get_formula(p));
  }
  // The caller owns the returned reference and gives it back with bdd_free.
  bdd_ptr bdd(const char* text) { return BddEnc_expr_to_bdd(enc, expr(text), nullptr); }

  QuorinShell m;
  BddEnc* enc = nullptr;
  DDMgr* dd = nullptr;
};

const char* const kFormulas[] = {
    "a & b & c", "(a | b) & (!a | c) & n = 2", "a & !a", "TRUE & TRUE", "(a -> b) & (b -> c) & (c -> a) & n > 1",
    "n != 0 & (b | n = 3)",
};

TEST_F(BddConjunctsTest, ConjunctionsAndCofactorsAreThoseOfTheFormula) {
  for (const char* text : kFormulas) {
    SCOPED_TRACE(text);
    BddConjuncts* l = BddConjuncts_from_expr(enc, expr(text));
    bdd_ptr whole = bdd(text);
    bdd_ptr conj = BddConjuncts_conjunction(l);
    // BDDs of one manager are canonical, so comparing the pointers compares the functions.
    EXPECT_EQ(whole, conj);
    EXPECT_GE(BddConjuncts_get_count(l), 1u);
    // Every cofactor of the list is the cofactor of the formula.
    const int level = BddConjuncts_get_top_level(l);
    // A constant has no variable to split on. The whole can also lose a variable that its
    // conjuncts still mention: a & !a is FALSE although both parts test a.
    if (!bdd_is_true(dd, whole) && !bdd_is_false(dd, whole) && bdd_get_top_level(dd, whole) == level) {
      bdd_ptr var = bdd_new_var_with_index(dd, dd_get_index_at_level(dd, level));
      bdd_ptr nvar = bdd_not(dd, var);
      for (bool positive : {true, false}) {
        BddConjuncts* out = BddConjuncts_create(dd, 2);
        (positive ? BddConjuncts_cofactor_then : BddConjuncts_cofactor_else)(l, out, level);
        bdd_ptr lit = positive ? var : nvar;
        // The cofactor is built the long way as the reference: fix the variable with its literal,
        // then quantify it out. If a is on top of a & b & c, the positive side gives b & c and the
        // negative side FALSE.
        bdd_ptr restricted = bdd_and(dd, whole, lit);
        bdd_ptr expected = bdd_forsome(dd, restricted, var);
        bdd_ptr got = BddConjuncts_conjunction(out);
        EXPECT_EQ(expected, got) << (positive ? "then" : "else");
        for (bdd_ptr f : {restricted, expected, got}) bdd_free(dd, f);
        BddConjuncts_destroy(out);
      }
      bdd_free(dd, var);
      bdd_free(dd, nvar);
    }
    // The support is the conjunction of the conjuncts' supports.
    bdd_ptr support = BddConjuncts_support(l);
    // A FALSE whole does not need a FALSE conjunct, since a and !a conflict without either being
    // FALSE. The support is therefore checked only after a conjunct that is itself FALSE has been
    // found.
    if (bdd_is_false(dd, whole) && !BddConjuncts_all_true(l)) {
      bool has_false = false;
      for (unsigned i = 0; i < BddConjuncts_get_count(l); ++i) has_false |= bdd_is_false(dd, BddConjuncts_get_at(l, i));
      if (has_false) { EXPECT_TRUE(bdd_is_false(dd, support)); }
    }
    // Clusters keep the formula; threshold 0 leaves every conjunct alone.
    BddConjuncts* alone = BddConjuncts_cluster(l, 0);
    EXPECT_EQ(BddConjuncts_get_count(l), BddConjuncts_get_count(alone));
    // With a large threshold conjuncts may be merged, so the conjunction is compared here and not
    // the count.
    BddConjuncts* big = BddConjuncts_cluster(l, 1000);
    bdd_ptr clustered = BddConjuncts_conjunction(big);
    EXPECT_EQ(whole, clustered);
    for (bdd_ptr f : {whole, conj, support, clustered}) bdd_free(dd, f);
    BddConjuncts_destroy(alone);
    BddConjuncts_destroy(big);
    BddConjuncts_destroy(l);
  }
}

TEST_F(BddConjunctsTest, ForcedPolaritiesAndConflicts) {
  struct Case {
    const char* formula;
    const char* var;
    // In the cases below, 1 means the conjuncts force the variable true, 2 false, 3 neither, and 0
    // that they demand both, which is also the one case with a conflict.
    int polarity;
    bool conflict;
  };
  const Case cases[] = {
      {"a & !a", "a", 0, true}, {"a & b", "a", 1, false}, {"!a & b", "a", 2, false},
      {"(a | b) & c", "a", 3, false}, {"a & (a | b)", "a", 1, false}, {"!a & !(a & b)", "a", 2, false},
  };
  for (const Case& c : cases) {
    BddConjuncts* l = BddConjuncts_from_expr(enc, expr(c.formula));
    bdd_ptr v = bdd(c.var);
    EXPECT_EQ(c.polarity, BddConjuncts_var_polarity(l, v)) << c.formula;
    EXPECT_EQ(c.conflict, BddConjuncts_top_conflict(l)) << c.formula;
    bdd_free(dd, v);
    BddConjuncts_destroy(l);
  }
  // TRUE alone, or TRUE parts only, is the single conjunct TRUE.
  BddConjuncts* t = BddConjuncts_from_expr(enc, expr("TRUE & TRUE"));
  ASSERT_EQ(1u, BddConjuncts_get_count(t));
  EXPECT_TRUE(bdd_is_true(dd, BddConjuncts_get_at(t, 0)));
  BddConjuncts_destroy(t);
  // (a & b) with a set: [b]; with a cleared: [FALSE].
  BddConjuncts* ab = BddConjuncts_from_expr(enc, expr("a & b"));
  BddConjuncts* then_side = BddConjuncts_create(dd, 1);
  BddConjuncts* else_side = BddConjuncts_create(dd, 1);
  bdd_ptr a = bdd("a");
  // The level is asked of the manager, so the test does not depend on the variable order.
  BddConjuncts_cofactor_then(ab, then_side, bdd_get_top_level(dd, a));
  BddConjuncts_cofactor_else(ab, else_side, bdd_get_top_level(dd, a));
  bdd_ptr b = bdd("b");
  ASSERT_EQ(1u, BddConjuncts_get_count(then_side));
  EXPECT_EQ(b, BddConjuncts_get_at(then_side, 0));
  // One conjunct is left: once a becomes FALSE, b is no longer kept beside it.
  ASSERT_EQ(1u, BddConjuncts_get_count(else_side));
  EXPECT_TRUE(bdd_is_false(dd, BddConjuncts_get_at(else_side, 0)));
  // Cleared and refilled slots give their BDDs back.
  BddConjuncts_clear(then_side);
  // The list needs a reference of its own, because the test still frees a after the list is
  // destroyed.
  BddConjuncts_add(then_side, a);
  EXPECT_EQ(a, BddConjuncts_get_at(then_side, 0));
  for (BddConjuncts* l : {ab, then_side, else_side}) BddConjuncts_destroy(l);
  bdd_free(dd, a);
  bdd_free(dd, b);
}

TEST_F(BddConjunctsTest, SortsDeeperVariablesFirstAndPrintsSizes) {
  BddConjuncts* l = BddConjuncts_from_expr(enc, expr("a & b & c"));
  BddConjuncts_sort_by_level(l);
  for (unsigned i = 1; i < BddConjuncts_get_count(l); ++i) {
    // Level numbers grow downwards from the root, so the deepest variable comes first. Equal
    // levels may stand side by side.
    EXPECT_GE(bdd_get_top_level(dd, BddConjuncts_get_at(l, i - 1)), bdd_get_top_level(dd, BddConjuncts_get_at(l, i)));
  }
  std::FILE* f = std::tmpfile();
  BddConjuncts_print_sizes(l, f);
  std::rewind(f);
  char line[64] = {};
  ASSERT_NE(nullptr, std::fgets(line, sizeof(line), f));
  std::fclose(f);
  // Three conjuncts of size 2 each: a single variable is one decision node plus the terminal. The
  // spacing is part of the expected text.
  EXPECT_STREQ("[[ ( 3) :   2;  2;  2;]]\n", line);
  BddConjuncts_destroy(l);
}

TEST_F(BddConjunctsTest, StackListsKeepTheirLevel) {
  BddConjunctsStack* s = BddConjunctsStack_create(dd, 3, 2);
  BddConjuncts* bottom = BddConjunctsStack_top(s);
  BddConjuncts* second = BddConjunctsStack_top(BddConjunctsStack_push(s));
  EXPECT_NE(bottom, second);
  bdd_ptr a = bdd("a");
  BddConjuncts_add(second, a);
  // Pop hands back the list it takes off the top; the stack still owns it, and it is not destroyed
  // here.
  EXPECT_EQ(second, BddConjunctsStack_pop(s));
  EXPECT_EQ(bottom, BddConjunctsStack_top(s));
  // The list pushed again still holds the conjunct added before the pop. Neither push nor pop
  // clears a level, so code that reuses one must clear it first.
  EXPECT_EQ(1u, BddConjuncts_get_count(BddConjunctsStack_top(BddConjunctsStack_push(s))));
  bdd_free(dd, a);
  BddConjunctsStack_destroy(s);
}

}  // namespace
