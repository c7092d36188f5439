// From decision diagrams back to expressions: assignments of one path,
// if-then-else conversions of ADDs and BDDs, compact formulae over scalar
// variables (round trips through the evaluator) and prime implicants.
#include <functional>
#include <set>
#include <string>

#include "checker/core/node/NodeMgr.h"
#include "checker/tests/bddenc/BddEncTestEnv.h"

namespace {

class BddEncToExprTest : public BddEncTestEnv {
 protected:
  void SetUp() override {
    BddEncTestEnv::SetUp();
    b = state(model, "b", bool_type());
    e = state(model, "e", enum_type({atom("lo"), atom("mid"), atom("hi")}));
    n = frozen(model, "n", range_type(0, 3));
    w = state(model, "w", uword(4));
    commit("model");
  }
  bool fails(const std::function<void()>& body) { return !ErrorMgr_catch(errmgr_, body); }
  NodeSeq* seq(std::initializer_list<Node*> elems) {
    NodeSeq* s = NodeSeq_create();
    for (Node* x : elems) NodeSeq_append(s, x);
    return s;
  }
  // The assignments of one path of f to the symbols, as text.
  std::vector<std::string> assignments(bdd_ptr f, std::initializer_list<Node*> symbols,
                                       bool only_in_support) {
    NodeSeq* s = seq(symbols);
    Node* list = BddEnc_assign_symbols(enc, f, s, only_in_support, nullptr);
    std::vector<std::string> out;
    for (Node* l = list; l != nullptr; l = cdr(l)) out.push_back(wff(car(l)));
    NodeMgr_free_list(nm_, list);
    NodeSeq_destroy(s);
    return out;
  }

  Node* b = nullptr;
  Node* e = nullptr;
  Node* n = nullptr;
  Node* w = nullptr;
};

TEST_F(BddEncToExprTest, AssignmentsReadOnePath) {
  bdd_ptr f = bdd(conj(eq(e, atom("hi")), conj(eq(n, num(2)), eq(w, uwconst(11, 4)))));
  EXPECT_EQ(assignments(f, {e, n, w}, false),
            (std::vector<std::string>{"e = hi", "n = 2", "w = 0ud4_11"}));
  // b does not occur on the path: left out when only the support counts
  EXPECT_EQ(assignments(f, {b, n}, true), (std::vector<std::string>{"n = 2"}));
  bdd_ptr cube = nullptr;
  NodeSeq* s = seq({e, n});
  Node* list = BddEnc_assign_symbols(enc, f, s, false, &cube);
  NodeMgr_free_list(nm_, list);
  NodeSeq_destroy(s);
  bdd_ptr expected = bdd(conj(eq(e, atom("hi")), eq(n, num(2))));
  EXPECT_EQ(cube, expected);
  for (bdd_ptr x : {f, cube, expected}) bdd_free(dd, x);

  // several models: every symbol gets the value of the same single path
  bdd_ptr g = bdd(disj(eq(n, num(1)), eq(n, num(3))));
  const std::vector<std::string> one = assignments(g, {n}, false);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_TRUE(one[0] == "n = 1" || one[0] == "n = 3") << one[0];
  bdd_free(dd, g);
}

TEST_F(BddEncToExprTest, CompactFormulaOfFixedSymbolsIsAnEquality) {
  bdd_ptr f = bdd(eq(n, num(3)));
  NodeSeq* vars = seq({b, e, n, w});
  EXPECT_EQ(wff(BddEnc_bdd_to_wff(enc, f, vars)), "n = 3");
  bdd_free(dd, f);
  f = bdd_true(dd);
  EXPECT_EQ(wff(BddEnc_bdd_to_wff(enc, f, vars)), "TRUE");
  bdd_free(dd, f);
  NodeSeq_destroy(vars);
}

TEST_F(BddEncToExprTest, CompactFormulaeRoundTrip) {
  Node* cases[] = {
      b,
      conj(b, eq(e, atom("mid"))),
      disj(eq(e, atom("lo")), eq(n, num(1))),
      op(IFF, b, eq(n, num(0))),
      op(LT, w, uwconst(6, 4)),
      conj(nxt(b), neg(b)),
      disj(eq(nxt(e), atom("hi")), conj(b, op(GE, n, num(2)))),
      eq(nxt(w), op(PLUS, w, uwconst(1, 4))),
  };
  NodeSeq* vars = seq({b, e, n, w});
  for (Node* expr : cases) {
    SCOPED_TRACE(wff(expr));
    bdd_ptr f = bdd(expr);
    bdd_ptr masked = BddEnc_apply_state_frozen_vars_mask(enc, f);
    Node* back = nullptr;
    ASSERT_FALSE(fails([&] { back = BddEnc_bdd_to_wff(enc, masked, vars); })) << err_text();
    bdd_ptr again = bdd(back);
    bdd_ptr again_masked = BddEnc_apply_state_frozen_vars_mask(enc, again);
    EXPECT_EQ(again_masked, masked) << wff(back);
    for (bdd_ptr x : {f, masked, again, again_masked}) bdd_free(dd, x);
  }
  NodeSeq_destroy(vars);
}

TEST_F(BddEncToExprTest, CompactFormulaRejectsNextFormsAndBits) {
  bdd_ptr f = bdd(b);
  struct Case {
    Node* var;
    const char* message;
  } cases[] = {
      {nxt(b), "No NEXT variables allowed here (got next(b))"},
      {bit(e, 0), "No bit encoding variables allowed here (got e.0)"},
  };
  for (const Case& c : cases) {
    NodeSeq* vars = seq({c.var});
    EXPECT_TRUE(fails([&] { BddEnc_bdd_to_wff(enc, f, vars); }));
    EXPECT_NE(err_text().find(c.message), std::string::npos) << c.message;
    NodeSeq_destroy(vars);
  }
  bdd_free(dd, f);
}

TEST_F(BddEncToExprTest, IfThenElseConversions) {
  bdd_ptr t = bdd_true(dd);
  bdd_ptr f = bdd_false(dd);
  EXPECT_EQ(BddEnc_bdd_to_expr(enc, t), T());
  EXPECT_EQ(BddEnc_bdd_to_expr(enc, f), F());
  bdd_ptr vb = bdd(b);
  EXPECT_EQ(BddEnc_bdd_to_expr(enc, vb), b);
  // the conversion is equivalent to the BDD
  bdd_ptr g = bdd(disj(conj(b, eq(n, num(1))), eq(e, atom("lo"))));
  Node* back = BddEnc_bdd_to_expr(enc, g);
  ASSERT_NE(back, nullptr);
  bdd_ptr again = bdd(back);
  EXPECT_EQ(again, g);
  for (bdd_ptr x : {t, f, vb, g, again}) bdd_free(dd, x);

  // a leaf holding a set of values, without a layer: the union of its values
  add_ptr set = add_leaf(dd, op(CONS, num(1), op(CONS, num(2))));
  EXPECT_EQ(BddEnc_add_to_expr(enc, set, nullptr), op(UNION, num(2), num(1)));
  add_free(dd, set);
  // with a layer: a choice over fresh boolean variables declared there
  SymbLayer* det = SymbTable_create_layer(st, "det", SYMB_LAYER_POS_BOTTOM);
  add_ptr three = add_leaf(dd, op(CONS, num(1), op(CONS, num(2), op(CONS, num(3)))));
  Node* choice = BddEnc_add_to_expr(enc, three, det);
  add_free(dd, three);
  ASSERT_NE(choice, nullptr);
  EXPECT_GT(SymbLayer_get_state_vars_num(det), 0);
  EXPECT_NE(wff(choice).find("1"), std::string::npos) << wff(choice);
  EXPECT_NE(wff(choice).find("3"), std::string::npos) << wff(choice);
  add_ptr single = add_leaf(dd, op(CONS, num(4)));
  EXPECT_EQ(BddEnc_add_to_expr_unsimplified(enc, single, nullptr), num(4));
  add_free(dd, single);
}

// The parity of many variables: two diagram nodes per variable, each
// reaching both of the next variable's. The conversion simplifies each
// node's if-then-else once over its branches' results; a simplification
// that went through both branches again at every node did work of the
// square of the diagram's size (about 3,000 nodes rebuilt here).
TEST_F(BddEncToExprTest, AnAddIsSimplifiedOncePerDiagramNode) {
  SymbLayer* many = SymbTable_create_layer(st, "many", SYMB_LAYER_POS_BOTTOM);
  constexpr int kVars = 40;
  Node* parity = F();
  for (int i = 0; i < kVars; ++i) {
    const std::string text = "p" + std::to_string(i);
    parity = op(XOR, parity, state(many, text.c_str(), bool_type()));
  }
  commit("many");
  add_ptr f = BddEnc_expr_to_add(enc, parity, nullptr);
  const std::uint64_t before = exprs->simplify_rebuilds();
  Node* back = BddEnc_add_to_expr(enc, f, nullptr);
  const std::uint64_t work = exprs->simplify_rebuilds() - before;
  add_free(dd, f);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(same(back, parity));
  EXPECT_LE(work, 4u * 2u * kVars) << work;
}

TEST_F(BddEncToExprTest, PrimeImplicantsAreSymbolValuePairs) {
  // n is frozen; the unused pattern of e splits each prime in two
  bdd_ptr f = bdd(conj(b, op(SETIN, n, op(UNION, num(1), num(2)))));
  array_t* primes = BddEnc_ComputePrimeImplicants(enc, nullptr, f);
  std::set<std::string> n_values;
  bdd_ptr covered = bdd_false(dd);
  for (int k = 0; k < array_n(primes); ++k) {
    Node* conjunction = T();
    bool has_b = false;
    for (Node* l = array_fetch(Node*, primes, k); l != nullptr; l = cdr(l)) {
      Node* pair = car(l);
      ASSERT_EQ(node_get_type(pair), COLON);
      if (car(pair) == b) has_b = ExprMgr_is_true(exprs, cdr(pair));
      if (car(pair) == n) n_values.insert(wff(cdr(pair)));
      conjunction = conj(conjunction, eq(car(pair), cdr(pair)));
    }
    EXPECT_TRUE(has_b) << "prime " << k;
    bdd_ptr p = bdd(conjunction);
    EXPECT_TRUE(bdd_entailed(dd, p, f)) << "prime " << k << " implies the formula";
    bdd_or_accumulate(dd, &covered, p);
    bdd_free(dd, p);
  }
  EXPECT_EQ(n_values, (std::set<std::string>{"1", "2"}));
  array_free(primes);
  for (bdd_ptr x : {f, covered}) bdd_free(dd, x);
}

}  // namespace
