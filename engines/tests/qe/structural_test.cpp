// The structural engine's steps: negation normal form, inlining of
// defining equalities, miniscoping, the result cache and its trace lines,
// timed problems, BDD leaves, the letter form of the parameters, and the
// walkers of the QE node types.
#include <gtest/gtest.h>

#include <string>

#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/qe/Qe.h"
#include "engines/core/qe/qsol/QeQsol.h"
#include "engines/core/qe/structural/QeStructural.h"
#include "engines/core/qe/structural/StructuralInt.h"
#include "engines/core/qe/utils/Aprob.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "engines/tests/quorin/QuorinTestEnv.h"

namespace {

// x, y and z are unbounded integers and so have no BDD. The tests that build BDDs use only the
// finite variables: the Booleans and s. The cluster matrix test also relies on the free variables'
// columns coming as y, a, b, c, s, so a new variable or another order here changes the rows it
// expects.
constexpr char kModel[] = R"(MODULE main
VAR x : integer; y : integer; z : integer; a : boolean; b : boolean; c : boolean; s : 0..3;
)";

// gtest builds a new fixture for each test, so each one starts with its own shell and environment,
// and nodes or options from one test do not reach the next.
class Structural : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a model that
  // failed to load.
  void SetUp() override { ASSERT_TRUE(m.go_qsol(kModel)); }

  PellumEnv* env() { return m.env(); }
  ExprMgr* em() { return PellumEnv_get<ExprMgr>(env(), ENV_EXPR_MANAGER); }
  BddEnc* bdd_enc() { return PellumEnv_get<BddEnc>(env(), ENV_BDD_ENCODER); }

  // Parses the text as a one-formula problem and flattens it, so that its names are the model's
  // resolved variables. A parse error is a non-fatal failure, since ASSERT cannot be used in a
  // function that returns a value, and the caller then gets null.
  Node* f(const std::string& text) {
    AprobProblem p = nullptr;
    const std::string source = "ABSTRACT " + text + ";";
    EXPECT_EQ(0, Aprob_parse_string(env(), &p, source.c_str())) << text;
    return p == nullptr ? nullptr : Aprob_flatten_formula(env(), AprobProblem_get_formula(p));
  }

  // The printer hands over a malloc'd buffer, which is copied and freed here; a null buffer
  // becomes an empty string.
  std::string print(Node* e) {
    char* s = MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env(), ENV_WFF_PRINTER), e);
    std::string text = s != nullptr ? s : "";
    std::free(s);
    return text;
  }

  // Two formulas are equal in every model when their xor has no model: y + 1 < 5 and y < 4 pass,
  // although they print differently.
  bool equivalent(Node* p, Node* q) {
    QsolEnc* enc = m.enc();
    // The xor is asserted above this point, so the pop takes it away again. Left in place, it
    // would constrain the next comparison in the same test.
    QsolEnc_push_backtrack_point(enc);
    QsolEnc_assert_expr(enc, ExprMgr_xor(em(), p, q));
    const bool sat = QsolEnc_solve(enc) == QSOL_SAT;
    QsolEnc_pop_backtrack_point(enc);
    return !sat;
  }

  // The caller must release the result with StructuralAbstraction_destroy. The parameters are
  // passed by value, so changing them afterwards does not affect an existing context; a test that
  // changes a switch creates a new one.
  StructuralAbstraction* context(QeStructuralParams params) {
    return StructuralAbstraction_create(env(), bdd_enc(), Qe_get_layer_names(env()), params, true);
  }

  // Default parameters with Fourier-Motzkin style "FM" selected as the inner engine; each test
  // then turns on the step it checks.
  QeStructuralParams fm() {
    QeStructuralParams p = Qe_Structural_params_init();
    p.qsol.engine = QE_QSOL_FM;
    return p;
  }

  QuorinShell m;
};

// Expected and actual formulas both go through the printer, so a row fixes the shape of the result
// and not just its meaning, while spacing in the table is irrelevant.
TEST_F(Structural, NegationNormalForm) {
  // An equivalence becomes a conjunction when positive and a disjunction when negated. In the last
  // row the outer negation stays in front of the quantifier, while the inner one moves through the
  // conjunction and stops at the comparison.
  const std::pair<const char*, const char*> cases[] = {
      {"!(a -> b)", "a & !b"},
      {"!(a <-> b)", "(a & !b) | (!a & b)"},
      {"a <-> b", "(!a | b) & (a | !b)"},
      {"!(a xor b)", "(a | !b) & (!a | b)"},
      {"!(a | (b & !c))", "!a & (!b | c)"},
      {"case TRUE : a; esac", "a"},
      {"!(exists x : !(x > y & a))", "!(exists x : (!(x > y) | !a))"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(print(f(out)), print(structural_nnf(env(), f(in)))) << in;
  }
  // An unresolved identifier is no atom of a formula.
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env(), ENV_NODE_MGR);
  // Takes the bare name out of the flattened variable and builds an ATOM from it, which gives a
  // node that f() would have resolved.
  Node* atom = NodeMgr_find_node(nm, ATOM, node_get_left(node_get_right(f("a"))), nullptr);
  EXPECT_FALSE(m.guarded([&] { structural_nnf(env(), atom); }));
  EXPECT_NE(std::string::npos, m.err().find("structural_mk_nnf: unexpected leaf 160")) << m.err();
}

TEST_F(Structural, InliningRemovesDefinedVariables) {
  QeStructuralParams p = fm();
  p.inlining = true;
  StructuralAbstraction* ctx = context(p);
  // x defined by its equality disappears with its quantifier.
  Node* r = structural_simplify(ctx, f("exists x : (x = y + 1 & x < 5)"));
  EXPECT_TRUE(structural_is_quantifier_free(r)) << print(r);
  // Putting y + 1 for x turns x < 5 into y + 1 < 5, and no x is left to quantify.
  EXPECT_TRUE(equivalent(r, f("y + 1 < 5"))) << print(r);
  // The equality of a free variable is kept beside the quantifier.
  Node* kept = structural_simplify(ctx, f("exists x : (y = 3 & x < y)"));
  // x has no equality of its own here, so its quantifier stays. y = 3 still replaces y under the
  // quantifier, giving x < 3, but must also survive outside, or the result would no longer
  // restrict y.
  EXPECT_FALSE(structural_is_quantifier_free(kept));
  EXPECT_NE(std::string::npos, print(kept).find("y = 3")) << print(kept);
  EXPECT_NE(std::string::npos, print(kept).find("x < 3")) << print(kept);
  // A comparison of two constants after a substitution is evaluated.
  Node* constant = structural_simplify(ctx, f("exists x : (x = 3 & x < 5 & a)"));
  // With x = 3 the comparison becomes 3 < 5, which is true and drops out of the conjunction,
  // leaving a alone.
  EXPECT_EQ(print(f("a")), print(constant));
  StructuralAbstraction_destroy(ctx);
}

TEST_F(Structural, MiniscopingPushesQuantifiersDown) {
  QeStructuralParams p = fm();
  p.analyze_conjuncts = true;
  StructuralAbstraction* ctx = context(p);
  // The disjunct free of x leaves the quantifier.
  Node* r = structural_miniscope(ctx, f("exists x : (a | x > y)"));
  // The result has the form a | (exists x : x > y), with the part free of x on the left.
  ASSERT_EQ(OR, node_get_type(r)) << print(r);
  EXPECT_TRUE(structural_is_quantifier_free(node_get_left(r))) << print(r);
  // Independent clusters get a quantifier each; the free part none.
  Node* split = structural_miniscope(ctx, f("exists x, z : (x > y & z < y & a)"));
  int quantifiers = 0;
  // The lambda calls itself, hence std::function. It stops at the first quantifier on each path,
  // so it counts the outermost ones.
  std::function<void(Node*)> count = [&](Node* e) {
    // A leaf's fields need not hold subformulas, so the walk must stop before following them.
    if (e == nullptr || structural_is_leaf(e)) return;
    if (node_get_type(e) == QE_EXISTS) {
      ++quantifiers;
      // The left child of QE_EXISTS is a list of variables; a null tail means exactly one.
      EXPECT_EQ(nullptr, node_get_right(node_get_left(e))) << "one variable per cluster: " << print(split);
      return;
    }
    count(node_get_left(e));
    count(node_get_right(e));
  };
  count(split);
  // x > y and z < y share only y, which is free, so they fall into separate clusters; a belongs to
  // neither.
  EXPECT_EQ(2, quantifiers) << print(split);
  StructuralAbstraction_destroy(ctx);
  // With dnf, quantifiers go over the products of the disjunctions.
  p.analyze_conjuncts = false;
  p.dnf = true;
  ctx = context(p);
  Node* dnf = structural_miniscope(ctx, f("exists x : (((exists z : z > x) | x < y) & x > 0)"));
  // One disjunct holds a quantifier of its own, so the conjunction is multiplied out and x is
  // quantified in each product, which puts OR at the top.
  EXPECT_EQ(OR, node_get_type(dnf)) << print(dnf);
  Node* flat = structural_miniscope(ctx, f("exists x : ((x < y | x > z) & x > 0)"));
  // Without an inner quantifier the disjunction is not multiplied out, even with dnf on, and the
  // single quantifier stays at the top.
  EXPECT_EQ(QE_EXISTS, node_get_type(flat)) << print(flat);
  StructuralAbstraction_destroy(ctx);
}

TEST_F(Structural, EachPathSolvesARepeatedQuantifierOnceAndTraces) {
  QeStructuralParams p = fm();
  p.low_level = false;
  ASSERT_EQ(0, m.run("set verbose_level 2"));
  // The same quantified formula occurs on both sides of the disjunction, so the second occurrence
  // can be answered from the cache.
  Node* q = f("(exists x : (x > y & x < z)) | (a & (exists x : (x > y & x < z)))");
  Node* r = nullptr;
  ASSERT_TRUE(m.guarded([&] { r = Qe_Structural_quantifier_elimination(p, env(), q); })) << m.err();
  const std::string out = m.out();
  const size_t reduced = out.find("Reduced problem: ");
  const size_t simplified = out.find("Simplified problem: ");
  const size_t nnf = out.find("NNF problem: ");
  // npos is the largest size_t, so a missing NNF line would satisfy simplified < nnf; that is why
  // it is tested against npos explicitly.
  EXPECT_TRUE(reduced != std::string::npos && reduced < simplified && simplified < nnf && nnf != std::string::npos)
      << out;
  EXPECT_NE(std::string::npos, out.find("core/qe/structural/structuralElim/eliminate_problem/")) << out;
  EXPECT_NE(std::string::npos, out.find("cache hit:")) << out;
  // An integer strictly between y and z exists only when z is at least y + 2, that is y + 1 < z.
  // The second disjunct implies the first and adds nothing.
  EXPECT_TRUE(equivalent(r, f("y + 1 < z"))) << print(r);
  ASSERT_EQ(0, m.run("set verbose_level 0"));
}

TEST_F(Structural, TimedProblemsKeepTheirTimes) {
  SymbTable* st = PellumEnv_get<SymbTable>(env(), ENV_SYMB_TABLE);
  // The left operand of the comparison is the flattened variable itself.
  Node* x = node_get_left(f("x > 0"));
  Node* y = node_get_left(f("y > 0"));
  Node* x3 = ExprMgr_attime(em(), x, 3, st);
  Node* y3 = ExprMgr_attime(em(), y, 3, st);
  Node* y0 = ExprMgr_attime(em(), y, 0, st);
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env(), ENV_NODE_MGR);
  // Here y at step 3 and y at step 0 are different variables. If the engine dropped the times, the
  // bounds would collapse to y < y.
  Node* body = ExprMgr_and(em(), ExprMgr_lt(em(), y3, x3), ExprMgr_lt(em(), x3, y0));
  // The quantifier is built by hand over a one-element list, because its variable is a timed node.
  Node* q = NodeMgr_find_node(nm, QE_EXISTS, NodeMgr_find_node(nm, CONS, x3, nullptr), body);
  for (int engine : {QE_QSOL_FM, QE_QSOL_LW}) {
    QeQsolParams p = Qe_Qsol_params_init();
    p.engine = engine;
    Node* r = nullptr;
    ASSERT_TRUE(m.guarded([&] { r = Qe_Qsol_quantifier_elimination(p, env(), q); })) << m.err();
    Set_t vars = Qe_get_free_vars(env(), r);
    EXPECT_TRUE(Set_is_member(vars, y3)) << print(r);
    EXPECT_TRUE(Set_is_member(vars, y0)) << print(r);
    EXPECT_FALSE(Set_is_member(vars, x3)) << print(r);
    Set_release(vars);
  }
  // next(x) to eliminate is x one step ahead: x < next(x) < y.
  Node* nq = f("exists next(x) : (x < next(x) & next(x) < y)");
  QeQsolParams p = Qe_Qsol_params_init();
  p.engine = QE_QSOL_FM;
  Node* r = nullptr;
  ASSERT_TRUE(m.guarded([&] { r = Qe_Qsol_quantifier_elimination(p, env(), nq); })) << m.err();
  // An integer strictly between x and y needs y to be at least x + 2.
  EXPECT_TRUE(equivalent(r, f("x + 2 <= y"))) << print(r);
}

TEST_F(Structural, BddLeavesCombineAndLeaveNoTrace) {
  QeStructuralParams p = Qe_Structural_params_init();
  p.genbdds = true;
  StructuralAbstraction* ctx = context(p);
  DDMgr* dd = BddEnc_get_dd_manager(bdd_enc());
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env(), ENV_NODE_MGR);
  bdd_ptr a = BddEnc_expr_to_bdd(bdd_enc(), f("a"), nullptr);
  bdd_ptr na = bdd_not(dd, a);
  // The leaf stores the BDD pointer in its left field by a cast. The test keeps its own references
  // to a, na and one, and frees them itself further down.
  Node* la = NodeMgr_find_node(nm, QE_BDD_LEAF, reinterpret_cast<Node*>(a), nullptr);
  Node* lna = NodeMgr_find_node(nm, QE_BDD_LEAF, reinterpret_cast<Node*>(na), nullptr);
  // Two leaves are combined on their BDDs: a & !a collapses to the constant false, and a | !a to
  // true, with no leaf left over.
  EXPECT_TRUE(ExprMgr_is_false(em(), structural_and(ctx, la, lna)));
  EXPECT_TRUE(ExprMgr_is_true(em(), structural_or(ctx, la, lna)));
  Node* both = structural_and(ctx, la, f("b"));
  // A leaf and an ordinary expression cannot be merged, so the result is an AND node that still
  // contains a leaf. It is converted for printing first, and its leaves are released afterwards.
  EXPECT_EQ(AND, node_get_type(both));
  EXPECT_EQ(print(f("a & b")), print(structural_bdd_leaves_to_expr(ctx, both)));
  structural_release_bdd_leaves(ctx, both);
  // rfind with position 0 tests for a prefix: it can match only at the start of the text.
  EXPECT_EQ(0, print(la).rfind("_BDD(", 0)) << print(la);
  bdd_ptr one = bdd_true(dd);
  Node* lone = NodeMgr_find_node(nm, QE_BDD_LEAF, reinterpret_cast<Node*>(one), nullptr);
  EXPECT_EQ(0, print(lone).rfind("_BDDONE(", 0)) << print(lone);
  for (bdd_ptr g : {a, na, one}) bdd_free(dd, g);
  StructuralAbstraction_destroy(ctx);
  // An elimination with BDD leaves gives a plain expression.
  p.analyze_conjuncts = true;
  Node* r = nullptr;
  ASSERT_TRUE(m.guarded([&] { r = Qe_Structural_quantifier_elimination(p, env(), f("exists s, c : (s > 1 & (c | a) & (s = 2 -> b))")); }))
      << m.err();
  EXPECT_EQ(std::string::npos, print(r).find("_BDD")) << print(r);
  // s = 3 with c true satisfies every conjunct, as s = 2 -> b then holds trivially, so the result
  // is true whatever a and b are.
  EXPECT_TRUE(equivalent(r, f("a | TRUE"))) << print(r);
}

TEST_F(Structural, LettersSetTheSwitches) {
  QeStructuralParams p = Qe_Structural_params_init();
  p.analyze_conjuncts = true;
  p.inlining_value = 7;
  // The letters overwrite the switches instead of adding to them: analyze_conjuncts was on and A
  // is not among the letters, so it goes off. inlining_value has no letter here and keeps its 7.
  Qe_Structural_params_from_letters(&p, "HE");
  EXPECT_EQ(QE_STRUCTURAL_CORE_HYBRID, p.core_engine);
  EXPECT_EQ(QE_QSOL_LW, p.qsol.engine);
  EXPECT_TRUE(p.qsol.toplevel_propagation);
  EXPECT_TRUE(p.qsol.boolean_simplifications);
  EXPECT_FALSE(p.qsol.remove_redundant_constraints);
  EXPECT_FALSE(p.analyze_conjuncts);
  EXPECT_EQ(7, p.inlining_value);
  EXPECT_TRUE(p.low_level);
  Qe_Structural_params_from_letters(&p, "APILBDGCTJ");
  EXPECT_TRUE(p.analyze_conjuncts && p.preassert_conjuncts && p.incrementality && p.inlining && p.genbdds && p.dnf &&
              p.dagostino && p.assert_conjuncts && p.hybrid.threshold_enabled && p.hybrid.backjumping);
  // H and E were set by the previous call and are absent from this one, so the core and inner
  // engines return to their other values.
  EXPECT_EQ(QE_STRUCTURAL_CORE_QSOL, p.core_engine);
  EXPECT_EQ(QE_QSOL_ALLSMT, p.qsol.engine);
  // The hybrid core engine is not available: a clear error.
  Qe_Structural_params_from_letters(&p, "H");
  // The letter itself is accepted; the refusal comes only when an elimination is run with it.
  EXPECT_FALSE(m.guarded([&] { Qe_Structural_quantifier_elimination(p, env(), f("exists x : x > y")); }));
  EXPECT_NE(std::string::npos, m.err().find("hybrid core engine")) << m.err();
}

TEST_F(Structural, ProjectionWithNothingToEliminateIsTheFormula) {
  QeStructuralParams p = fm();
  Node* e = f("x > y & a");
  Set_t keep = Qe_get_free_vars(env(), e);
  bdd_ptr got = nullptr;
  // x and y are integers: the formula has no BDD, but the projection keeps
  // everything, so the call reaches the encoder for the comparison only.
  Node* finite = f("s > 1 & a");
  Set_t fkeep = Qe_get_free_vars(env(), finite);
  // The set to keep holds every free variable of the formula, so projecting must give back the
  // formula's own BDD.
  ASSERT_TRUE(m.guarded([&] { got = Qe_Structural_allsmt(p, env(), fkeep, finite); })) << m.err();
  bdd_ptr expected = BddEnc_expr_to_bdd(bdd_enc(), finite, nullptr);
  // BDDs of one manager are canonical, so equal functions have equal pointers. Each call still
  // gave its own reference, which is why both are freed below.
  EXPECT_EQ(expected, got);
  DDMgr* dd = BddEnc_get_dd_manager(bdd_enc());
  bdd_free(dd, got);
  bdd_free(dd, expected);
  Set_release(keep);
  Set_release(fkeep);
}

TEST_F(Structural, NormaliserSharesExistsNodes) {
  MasterNormalizer* n = PellumEnv_get<MasterNormalizer>(env(), ENV_NORMALIZER);
  Node* q = f("exists x : x > y");
  Node* once = MasterNormalizer_normalize_node(n, q);
  // Pointer equality, not equal text: normalising a normalised node must return the very same
  // shared node.
  EXPECT_EQ(once, MasterNormalizer_normalize_node(n, once));
  EXPECT_EQ(QE_EXISTS, node_get_type(once));
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env(), ENV_NODE_MGR);
  Node* mark = NodeMgr_find_node(nm, QE_REWRITE_MARK, f("a & b"), nullptr);
  // The rewrite mark prints as the formula it wraps.
  EXPECT_EQ(print(f("a & b")), print(mark));
}

TEST_F(Structural, ClusterMatrixShowsWhereVariablesOccur) {
  QeStructuralParams p = fm();
  p.low_level = false;
  p.analyze_conjuncts = true;
  ASSERT_EQ(0, m.run("set verbose_level 2"));
  Node* r = nullptr;
  ASSERT_TRUE(m.guarded([&] { r = Qe_Structural_quantifier_elimination(p, env(), f("exists x, z : (x > y & z < y & a)")); }))
      << m.err();
  const std::string out = m.out();
  // Tracing goes off before the cluster list is printed below, whose output is compared as a
  // whole.
  ASSERT_EQ(0, m.run("set verbose_level 0"));
  // Bound x and z, then y, a, b, c, s: the free part, then the clusters.
  const size_t free_row = out.find(".. .1...  a\n");
  const size_t z_row = out.find(".x 2....  z < y\n");
  const size_t x_row = out.find("x. 2....  x > y\n");
  // A dot means the variable does not occur. The first group has a column for x and one for z, so
  // ".x" marks the row of z < y and "x." that of x > y.
  EXPECT_TRUE(free_row != std::string::npos && free_row < z_row && z_row < x_row && x_row != std::string::npos) << "[" << out << "]";
  // Over unbounded integers some x lies above any y and some z below it, so only a remains.
  EXPECT_TRUE(equivalent(r, f("a")));
  StructuralAbstraction* ctx = context(p);
  structural_print_cluster_list(ctx, f("a & TRUE & (b | c)"));
  // The constant TRUE gets no line: three conjuncts give two clusters.
  EXPECT_EQ("cluster 0\t:\tsize 2\ncluster 1\t:\tsize 3\n", m.out());
  StructuralAbstraction_destroy(ctx);
}

TEST_F(Structural, ConstantsConvertToAndFromTerms) {
  qsol_env lib = QsolEnc_get_qsol_env(m.enc());
  EXPECT_EQ(print(f("-f'3/4")), print(structural_number_term_to_node(env(), qsol_make_number(lib, "-3/4"))));
  // An integer term becomes a fraction that reads back.
  EXPECT_EQ(print(f("f'5/1")), print(structural_number_term_to_node(env(), qsol_make_number(lib, "5"))));
  for (const char* constant : {"f'1/2", "2.5", "1e3"}) {
    Node* c = f(constant);
    EXPECT_TRUE(structural_is_real_constant(c)) << constant;
    qsol_term t = structural_real_constant_to_term(env(), lib, c);
    EXPECT_FALSE(QSOL_ERROR_TERM(t)) << constant;
  }
  // The constants are compared by pointer, so the conversion must return the shared TRUE and FALSE
  // nodes and not merely equal ones.
  EXPECT_EQ(f("TRUE"), boolean_constant_term_to_node(env(), lib, qsol_make_true(lib)));
  EXPECT_EQ(f("FALSE"), boolean_constant_term_to_node(env(), lib, qsol_make_false(lib)));
  EXPECT_FALSE(m.guarded([&] { boolean_constant_term_to_node(env(), lib, qsol_make_number(lib, "1")); }));
  EXPECT_NE(std::string::npos, m.err().find("not boolean-constant term")) << m.err();
  // An integer literal is not a real constant: 3 is refused with an error, while f'1/2, 2.5 and
  // 1e3 convert.
  EXPECT_FALSE(m.guarded([&] { structural_real_constant_to_term(env(), lib, f("3")); }));
  SymbTable* st = PellumEnv_get<SymbTable>(env(), ENV_SYMB_TABLE);
  EXPECT_TRUE(structural_is_boolean(st, f("x > y")));
  EXPECT_FALSE(structural_is_real(st, f("x + y")));
}

}  // namespace
