// Evaluation of expressions into ADDs and BDDs: a table of boolean,
// enumerative, bounded-integer and word expressions checked by the number
// of valid states they hold, plus the short cuts, errors, memo and FAILURE
// handling of the evaluator.
#include <functional>
#include <random>

#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/enc/utils/BddEncCache.h"
#include "checker/tests/bddenc/BddEncTestEnv.h"

namespace {

class BddEncEvalTest : public BddEncTestEnv {
 protected:
  void SetUp() override {
    BddEncTestEnv::SetUp();
    b = state(model, "b", bool_type());
    c = state(model, "c", bool_type());
    e = state(model, "e", enum_type({atom("lo"), atom("mid"), atom("hi")}));
    n = state(model, "n", range_type(0, 3));
    w = state(model, "w", uword(4));
    i = input(model, "i", bool_type());
    commit("model");
  }

  // Valid states (bit patterns used by the encodings) of an expression.
  double valid(Node* expr) {
    bdd_ptr f = bdd(expr);
    bdd_ptr masked = BddEnc_apply_state_frozen_vars_mask(enc, f);
    const double count = BddEnc_count_states_of_bdd(enc, masked);
    bdd_free(dd, f);
    bdd_free(dd, masked);
    return count;
  }
  // Runs body under a catch point; true when an error unwound.
  bool fails(const std::function<void()>& body) { return !ErrorMgr_catch(errmgr_, body); }

  Node* b = nullptr;
  Node* c = nullptr;
  Node* e = nullptr;
  Node* n = nullptr;
  Node* w = nullptr;
  Node* i = nullptr;
};

// 2 * 2 * 3 * 4 * 16 valid states.
constexpr double kAll = 768;

TEST_F(BddEncEvalTest, ExpressionsHoldTheExpectedStates) {
  struct Case {
    const char* what;
    Node* expr;
    double states;
  } cases[] = {
      {"b", b, kAll / 2},
      {"b & c", conj(b, c), kAll / 4},
      {"b | c", disj(b, c), kAll * 3 / 4},
      {"!b", neg(b), kAll / 2},
      {"b -> c", op(IMPLIES, b, c), kAll * 3 / 4},
      {"b <-> c", op(IFF, b, c), kAll / 2},
      {"b xor c", op(XOR, b, c), kAll / 2},
      {"b xnor c", op(XNOR, b, c), kAll / 2},
      {"e = mid", eq(e, atom("mid")), kAll / 3},
      {"e != mid", op(NOTEQUAL, e, atom("mid")), kAll * 2 / 3},
      {"n = 2", eq(n, num(2)), kAll / 4},
      {"n < 2", op(LT, n, num(2)), kAll / 2},
      {"n >= 1", op(GE, n, num(1)), kAll * 3 / 4},
      {"n + 1 = 3", eq(op(PLUS, n, num(1)), num(3)), kAll / 4},
      {"n - 1 = 0", eq(op(MINUS, n, num(1)), num(0)), kAll / 4},
      {"n * 2 = 4", eq(op(TIMES, n, num(2)), num(4)), kAll / 4},
      {"n mod 2 = 1", eq(op(MOD, n, num(2)), num(1)), kAll / 2},
      {"-n = -3", eq(op(UMINUS, n), op(UMINUS, num(3))), kAll / 4},
      {"n in {1, 3}", op(SETIN, n, op(UNION, num(1), num(3))), kAll / 2},
      {"case b : n = 1; TRUE : n = 2; esac",
       op(CASE, op(COLON, b, eq(n, num(1))), op(CASE, op(COLON, T(), eq(n, num(2))), F())),
       kAll / 4},
      {"w = 5", eq(w, uwconst(5, 4)), kAll / 16},
      {"w + 1 = 0", eq(op(PLUS, w, uwconst(1, 4)), uwconst(0, 4)), kAll / 16},
      {"w < 4", op(LT, w, uwconst(4, 4)), kAll / 4},
      {"w[3:3] = 1", eq(op(BIT_SELECTION, w, op(COLON, num(3), num(3))), uwconst(1, 1)), kAll / 2},
      {"w << 1 = 2", eq(op(LSHIFT, w, num(1)), uwconst(2, 4)), kAll * 2 / 16},
      {"3 * w = 6", eq(op(TIMES, uwconst(3, 4), w), uwconst(6, 4)), kAll / 16},
      {"w / 2 = 3", eq(op(DIVIDE, w, uwconst(2, 4)), uwconst(3, 4)), kAll * 2 / 16},
      {"!w = 0", eq(neg(w), uwconst(0, 4)), kAll / 16},
      {"w :: 0ud1_1 = 3", eq(op(CONCATENATION, op(BIT_SELECTION, w, op(COLON, num(0), num(0))),
                                uwconst(1, 1)),
                             uwconst(3, 2)),
       kAll / 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    double got = 0;
    EXPECT_FALSE(fails([&] { got = valid(k.expr); })) << err_text();
    EXPECT_EQ(got, k.states);
  }
}

TEST_F(BddEncEvalTest, SameFunctionGivesTheSameBdd) {
  EXPECT_TRUE(same(op(IMPLIES, b, c), disj(neg(b), c)));
  EXPECT_TRUE(same(op(LT, n, num(2)), op(SETIN, n, op(TWODOTS, num(0), num(1)))));
  EXPECT_TRUE(same(eq(op(PLUS, w, w), uwconst(2, 4)), eq(op(LSHIFT, w, num(1)), uwconst(2, 4))));
  // next(b & c) is next(b) & next(c); next of a bit is its next variable
  EXPECT_TRUE(same(nxt(conj(b, c)), conj(nxt(b), nxt(c))));
  EXPECT_FALSE(same(nxt(b), b));
}

TEST_F(BddEncEvalTest, ShortCutsSkipOperandsThatCannotMatter) {
  Node* undefined = name("nowhere");
  EXPECT_FALSE(fails([&] { EXPECT_TRUE(same(conj(undefined, F()), F())); }));
  EXPECT_FALSE(fails([&] { EXPECT_TRUE(same(disj(undefined, T()), T())); }));
  Node* first_true = op(CASE, op(COLON, T(), b), op(CASE, op(COLON, T(), undefined), F()));
  EXPECT_FALSE(fails([&] { EXPECT_TRUE(same(first_true, b)); }));
  EXPECT_TRUE(fails([&] { bdd(conj(undefined, b)); }));
  EXPECT_NE(err_text().find("\"nowhere\" undefined"), std::string::npos);
}

// Chains of three operands or more of one of & and | are combined in an
// order of their own (the smallest diagrams first): the function is the
// one written, with an operand that is not boolean in the chain, an
// exclusive or written with conjunctions as one operand, a prefix that
// is already false, operands nested on either side.
TEST_F(BddEncEvalTest, LongConjunctionsAndDisjunctionsKeepTheirFunction) {
  Node* divides = eq(op(DIVIDE, num(4), n), num(2));  // a FAILURE leaf where n = 0
  Node* xor_bc = conj(neg(conj(b, c)), neg(conj(neg(b), neg(c))));
  struct Case {
    const char* what;
    Node* expr;
    double states;
  } cases[] = {
      {"b & c & n >= 1 & e != mid", conj(conj(conj(b, c), op(GE, n, num(1))), op(NOTEQUAL, e, atom("mid"))),
       kAll / 4 * 3 / 4 * 2 / 3},
      {"b | (c | (n = 2 | e = hi))", disj(b, disj(c, disj(eq(n, num(2)), eq(e, atom("hi"))))),
       kAll - kAll / 4 * 3 / 4 * 2 / 3},
      {"(b | c) | (n = 1 | w = 0)", disj(disj(b, c), disj(eq(n, num(1)), eq(w, uwconst(0, 4)))),
       kAll - kAll / 4 * 3 / 4 * 15 / 16},
      {"n != 0 & b & 4 / n = 2 & c", conj(conj(conj(op(NOTEQUAL, n, num(0)), b), divides), c), kAll / 16},
      {"b xor c written with & and ! & n = 1 & e = mid", conj(conj(xor_bc, eq(n, num(1))), eq(e, atom("mid"))),
       kAll / 2 / 4 / 3},
      {"b & !b & c", conj(conj(b, neg(b)), c), 0},
      {"b | !b | c", disj(disj(b, neg(b)), c), kAll},
      {"b & c & b & !c & n = 1", conj(conj(conj(conj(b, c), b), neg(c)), eq(n, num(1))), 0},
  };
  for (const Case& k : cases) {
    double got = -1;
    EXPECT_FALSE(fails([&] { got = valid(k.expr); })) << k.what << ": " << err_text();
    EXPECT_EQ(got, k.states) << k.what;
  }
  // A constant that decides, anywhere in the chain: the rest is not read.
  Node* undefined = name("nowhere");
  EXPECT_FALSE(fails([&] { EXPECT_TRUE(same(conj(conj(undefined, b), F()), F())); }));
  EXPECT_FALSE(fails([&] { EXPECT_TRUE(same(disj(disj(T(), undefined), c), T())); }));
  EXPECT_TRUE(fails([&] { bdd(conj(conj(b, undefined), c)); }));
}

TEST_F(BddEncEvalTest, RangesAndWordConstantsAreLeaves) {
  add_ptr range = BddEnc_expr_to_add(enc, op(TWODOTS, num(1), num(3)), nullptr);
  ASSERT_TRUE(add_is_leaf(dd, range));
  EXPECT_EQ(add_get_leaf(dd, range), op(CONS, num(1), op(CONS, num(2), op(CONS, num(3)))));
  add_free(dd, range);
  EXPECT_TRUE(fails([&] { BddEnc_expr_to_add(enc, op(TWODOTS, num(3), num(1)), nullptr); }));
  EXPECT_NE(err_text().find("empty range: 3..1"), std::string::npos);

  AddArray* five = BddEnc_expr_to_add_array(enc, uwconst(5, 4), nullptr);
  ASSERT_EQ(AddArray_get_size(five), 4);
  const bool bits[] = {true, false, true, false};  // least significant first
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(add_is_true(dd, AddArray_get_n(five, k)) != 0, bits[k]) << "bit " << k;
  AddArray_destroy(dd, five);
}

TEST_F(BddEncEvalTest, NumbersAndConstants) {
  EXPECT_EQ(BddEnc_eval_num(enc, op(PLUS, num(3), num(4)), nullptr), 7);
  add_ptr mid = BddEnc_eval_constant(enc, atom("mid"), nullptr);
  EXPECT_EQ(add_get_leaf(dd, mid), atom("mid"));
  add_free(dd, mid);
  EXPECT_TRUE(fails([&] { BddEnc_eval_num(enc, n, nullptr); }));
  EXPECT_NE(err_text().find("BddEnc_eval_num: an error occurred during evaluation."),
            std::string::npos);
  EXPECT_FALSE(enc->constant_required);
  EXPECT_TRUE(fails([&] { BddEnc_eval_num(enc, atom("mid"), nullptr); }));
  EXPECT_NE(err_text().find("BddEnc_eval_num: numeric constant required"), std::string::npos);
}

TEST_F(BddEncEvalTest, NonBooleanExpressionHasNoBdd) {
  EXPECT_TRUE(fails([&] { bdd(n); }));
  EXPECT_NE(err_text().find("BddEnc_expr_to_bdd: cannot convert non-propositional expression"),
            std::string::npos);
}

TEST_F(BddEncEvalTest, FailureLeavesAreReportedEveryTime) {
  Node* divides = eq(op(DIVIDE, num(4), n), num(2));  // n may be 0
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(fails([&] { bdd(divides); }));
    EXPECT_NE(err_text().find("Division by zero"), std::string::npos) << "round " << round;
  }
  // without a reachable failure the ADD is scanned once and then trusted
  Node* safe = op(CASE, op(COLON, eq(n, num(0)), F()), op(CASE, op(COLON, T(), divides), F()));
  EXPECT_FALSE(fails([&] { EXPECT_EQ(valid(safe), kAll / 4); }));
}

TEST_F(BddEncEvalTest, AssignmentsAreCheckedAgainstTheVariableRange) {
  Node* ok = op(EQDEF, n, op(CASE, op(COLON, c, num(1)), op(CASE, op(COLON, T(), num(2)), F())));
  EXPECT_FALSE(fails([&] { EXPECT_EQ(valid(ok), kAll / 4); }));
  Node* wrong = op(EQDEF, n, op(PLUS, n, num(1)));
  EXPECT_TRUE(fails([&] { bdd(wrong); }));
  EXPECT_NE(err_text().find("cannot assign value 4 to variable n"), std::string::npos);
  Node* next_assign = op(EQDEF, nxt(b), c);
  EXPECT_FALSE(fails([&] { EXPECT_TRUE(same(next_assign, op(IFF, nxt(b), c))); }));
}

TEST_F(BddEncEvalTest, EvaluationsAreMemoisedUnlessCachingIsOff) {
  Node* expr = conj(b, eq(n, num(1)));
  Node* key = op(CONTEXT, nullptr, expr);
  bdd_ptr first = bdd(expr);
  AddArray* stored = BddEncCache_get_evaluation(enc->cache, key);
  ASSERT_NE(stored, nullptr);
  AddArray_destroy(dd, stored);
  bdd_ptr second = bdd(expr);
  EXPECT_EQ(first, second);

  BddEnc_clean_evaluation_cache(enc);
  EXPECT_EQ(BddEncCache_get_evaluation(enc->cache, key), nullptr);
  ASSERT_TRUE(unset_enable_sexp2bdd_caching(env_));
  bdd_ptr third = bdd(expr);
  EXPECT_EQ(third, first);
  EXPECT_EQ(BddEncCache_get_evaluation(enc->cache, key), nullptr);
  for (bdd_ptr f : {first, second, third}) bdd_free(dd, f);
}

TEST_F(BddEncEvalTest, SymbolOfAnUncommittedLayerCommitsIt) {
  SymbLayer* late = SymbTable_create_layer(st, "late", SYMB_LAYER_POS_BOTTOM);
  Node* z = state(late, "z", bool_type());
  BaseEnc_commit_layer(bool_enc(), "late");
  EXPECT_FALSE(BaseEnc_layer_occurs(enc, "late"));
  EXPECT_EQ(valid(z), kAll);  // z is counted now: half of twice as many
  EXPECT_TRUE(BaseEnc_layer_occurs(enc, "late"));
}

TEST_F(BddEncEvalTest, DefinesAreEvaluatedThroughTheirBodies) {
  SymbLayer* defs = SymbTable_create_layer(st, "defs", SYMB_LAYER_POS_BOTTOM);
  Node* d = define(defs, "d", conj(b, c));
  Node* dd2 = define(defs, "dd", disj(d, eq(n, num(0))));
  EXPECT_TRUE(same(d, conj(b, c)));
  EXPECT_EQ(valid(dd2), kAll / 4 + kAll * 3 / 4 / 4);
}

TEST_F(BddEncEvalTest, RemovingALayerDropsTheMemoOfItsSymbols) {
  SymbLayer* tmp = SymbTable_create_layer(st, "tmp", SYMB_LAYER_POS_BOTTOM);
  Node* t = state(tmp, "t", bool_type());
  commit("tmp");
  Node* with_t = conj(t, b);
  Node* without_t = conj(c, b);
  bdd_free(dd, bdd(with_t));
  bdd_free(dd, bdd(without_t));
  remove("tmp");
  EXPECT_EQ(BddEncCache_get_evaluation(enc->cache, op(CONTEXT, nullptr, with_t)), nullptr);
  AddArray* kept = BddEncCache_get_evaluation(enc->cache, op(CONTEXT, nullptr, without_t));
  ASSERT_NE(kept, nullptr);
  AddArray_destroy(dd, kept);
  EXPECT_EQ(valid(T()), kAll);
}

// The ADD of a boolean expression built the ADD way: the 0-1 operators of
// the package over the ADDs of the operands; anything else is evaluated.
add_ptr reference_add(BddEnc* enc, DDMgr* dd, Node* x) {
  using Op = add_ptr (*)(DDMgr*, add_ptr, add_ptr);
  Op op = nullptr;
  switch (node_get_type(x)) {
    case AND: op = add_and; break;
    case OR: op = add_or; break;
    case XOR: op = add_xor; break;
    case XNOR: op = add_xnor; break;
    case IFF: op = add_iff; break;
    case IMPLIES: op = add_implies; break;
    case EQUAL: case NOTEQUAL:
      if (!SymbType_is_boolean(TypeChecker_get_expression_type(enc->type_checker, car(x), nullptr)))
        return BddEnc_expr_to_add(enc, x, nullptr);
      op = node_get_type(x) == EQUAL ? add_iff : add_xor;
      break;
    case NOT: {
      add_ptr a = reference_add(enc, dd, car(x));
      add_ptr r = add_not(dd, a);
      add_free(dd, a);
      return r;
    }
    default: return BddEnc_expr_to_add(enc, x, nullptr);
  }
  add_ptr a = reference_add(enc, dd, car(x));
  add_ptr b = reference_add(enc, dd, cdr(x));
  add_ptr r = op(dd, a, b);
  add_free(dd, a);
  add_free(dd, b);
  return r;
}

// The ADD handed out for a boolean expression is the one the ADD operators
// give and the 0-1 ADD of its BDD, whichever mix of boolean and leaf
// operators built it; FAILURE leaves still pass through the boolean
// operators exactly where they are reachable.
TEST_F(BddEncEvalTest, BooleanExpressionsGiveTheAddsOfTheirBdds) {
  SymbLayer* defs = SymbTable_create_layer(st, "defs", SYMB_LAYER_POS_BOTTOM);
  Node* d = define(defs, "d", op(XOR, b, eq(n, num(1))));
  Node* exprs[] = {
      conj(b, neg(c)),
      op(IMPLIES, neg(d), c),
      op(XNOR, d, neg(b)),
      disj(neg(d), eq(e, atom("hi"))),
      op(IFF, op(CASE, op(COLON, d, c), op(CASE, op(COLON, T(), neg(c)), F())), b),
      op(EQUAL, b, neg(d)),
      op(NOTEQUAL, d, c),
      conj(nxt(b), neg(i)),
      op(XOR, op(LT, w, uwconst(4, 4)), neg(b)),
  };
  for (Node* x : exprs) {
    SCOPED_TRACE(wff(x));
    add_ptr a = BddEnc_expr_to_add(enc, x, nullptr);
    add_ptr expected = nullptr;
    ASSERT_FALSE(fails([&] { expected = reference_add(enc, dd, x); })) << err_text();
    EXPECT_EQ(a, expected);
    bdd_ptr f = bdd(x);
    add_ptr from_bdd = bdd_to_add(dd, f);
    EXPECT_EQ(a, from_bdd);
    // !x gives the complement: the same nodes
    bdd_ptr g = bdd(neg(x));
    bdd_ptr not_f = bdd_not(dd, f);
    EXPECT_EQ(g, not_f);
    for (bdd_ptr r : {g, not_f, f}) bdd_free(dd, r);
    for (add_ptr r : {a, expected, from_bdd}) add_free(dd, r);
  }
  Node* divides = eq(op(DIVIDE, num(4), n), num(2));  // fails where n = 0
  EXPECT_TRUE(fails([&] { bdd(conj(b, divides)); }));
  EXPECT_NE(err_text().find("Division by zero"), std::string::npos);
  // a false left operand hides the failure, as it did for ADDs
  EXPECT_FALSE(fails([&] { EXPECT_TRUE(same(conj(conj(b, neg(b)), divides), F())); }));
  EXPECT_FALSE(fails([&] { EXPECT_EQ(valid(conj(op(NOTEQUAL, n, num(0)), divides)), kAll / 4); }));
}

// During one evaluation a subexpression is kept only while an operator
// still needs it: afterwards the memo holds the result, variables and what
// was memoised before, not the intermediate defines and operators.
TEST_F(BddEncEvalTest, IntermediateResultsAreDroppedOnceUsed) {
  SymbLayer* defs = SymbTable_create_layer(st, "defs", SYMB_LAYER_POS_BOTTOM);
  Node* d1 = define(defs, "d1", conj(b, c));
  Node* d2 = define(defs, "d2", disj(d1, eq(n, num(1))));
  Node* d3 = define(defs, "d3", op(XOR, d2, neg(d1)));
  auto memoised = [&](Node* key) {
    AddArray* m = BddEncCache_get_evaluation(enc->cache, key);
    if (m != nullptr) AddArray_destroy(dd, m);
    return m != nullptr;
  };
  auto key = [&](Node* x) { return op(CONTEXT, nullptr, x); };
  Node* top = conj(d3, neg(d2));
  EXPECT_FALSE(fails([&] { EXPECT_EQ(valid(top), kAll * 9 / 16); }));  // top is !d2
  EXPECT_TRUE(memoised(key(top)));
  EXPECT_TRUE(memoised(key(b)));
  for (Node* gone : {key(d1), key(d2), key(d3), d1, d2, d3, key(neg(d2)), key(conj(b, c))})
    EXPECT_FALSE(memoised(gone)) << wff(gone);
  // evaluated again from scratch, the same functions
  EXPECT_TRUE(same(d3, op(XOR, disj(conj(b, c), eq(n, num(1))), neg(conj(b, c)))));
  EXPECT_TRUE(memoised(key(d3)));
  // memoised before: kept through the next evaluation that uses it
  bdd_free(dd, bdd(op(IFF, d3, d1)));
  EXPECT_TRUE(memoised(key(d3)));
  EXPECT_FALSE(memoised(key(d1)));
}

// !(p & q) & !(!p & !q) is p xor q and !(p & !q) & !(!p & q) its negation:
// netlists write exclusive ors so, and the evaluator builds them directly.
// Whatever the form (inline, through defines, operands in either order,
// constants, shared halves, failures), the result is the function written.
TEST_F(BddEncEvalTest, ExclusiveOrsWrittenWithConjunctionsKeepTheirFunction) {
  SymbLayer* defs = SymbTable_create_layer(st, "defs", SYMB_LAYER_POS_BOTTOM);
  Node* p = eq(n, num(1));
  Node* q = conj(b, neg(c));
  auto gadget = [&](Node* x1, Node* x2, Node* y1, Node* y2) {
    return conj(neg(conj(x1, x2)), neg(conj(y1, y2)));
  };
  Node* x_def = define(defs, "xd", conj(p, q));
  Node* y_def = define(defs, "yd", conj(neg(p), neg(q)));
  Node* shared = define(defs, "shared", conj(b, c));
  // a negation built apart from the shared one: written alike, another node
  Node* apart = NodeMgr_new_node(bdd_enc_nodes(enc), NOT, p, nullptr);
  struct Case {
    const char* what;
    Node* expr;
    Node* expected;
  } cases[] = {
      {"xor", gadget(p, q, neg(p), neg(q)), op(XOR, p, q)},
      {"crossed", gadget(p, q, neg(q), neg(p)), op(XOR, p, q)},
      {"negations first", gadget(neg(p), neg(q), p, q), op(XOR, p, q)},
      {"xnor", gadget(p, neg(q), neg(p), q), op(XNOR, p, q)},
      {"through defines", conj(neg(x_def), neg(y_def)), op(XOR, p, q)},
      {"negation apart", gadget(p, q, apart, neg(q)), op(XOR, p, q)},
      {"constant", gadget(T(), q, F(), neg(q)), neg(q)},
      {"constant second", gadget(p, F(), neg(p), T()), p},
      {"not an xor", gadget(p, q, neg(p), q), conj(neg(conj(p, q)), neg(conj(neg(p), q)))},
      {"shared half", conj(gadget(b, c, neg(b), neg(c)), neg(shared)),
       conj(op(XOR, b, c), neg(conj(b, c)))},
      {"nested", gadget(op(XOR, p, q), i, neg(op(XOR, p, q)), neg(i)), op(XOR, op(XOR, p, q), i)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_FALSE(fails([&] { EXPECT_TRUE(same(k.expr, k.expected)); })) << err_text();
  }
  // A failure in an operand is reported as the conjunctions report it.
  Node* divides = eq(op(DIVIDE, num(4), n), num(2));
  EXPECT_TRUE(fails([&] { bdd(gadget(divides, b, neg(divides), neg(b))); }));
  EXPECT_NE(err_text().find("Division by zero"), std::string::npos);
  EXPECT_TRUE(fails([&] { bdd(gadget(b, divides, neg(b), neg(divides))); }));
  EXPECT_NE(err_text().find("Division by zero"), std::string::npos);
  EXPECT_TRUE(fails([&] { bdd(gadget(F(), divides, neg(F()), neg(divides))); }));
  EXPECT_NE(err_text().find("Division by zero"), std::string::npos);
  // where a false operand hides it in the conjunctions, it stays hidden
  Node* guarded = conj(op(NOTEQUAL, n, num(0)), divides);
  EXPECT_FALSE(fails([&] {
    EXPECT_TRUE(same(gadget(guarded, b, neg(guarded), neg(b)), op(XOR, guarded, b)));
  })) << err_text();
}

// An exclusive or built directly leaves nothing of its halves memoised.
TEST_F(BddEncEvalTest, ExclusiveOrsLeaveNoIntermediateResults) {
  auto memoised = [&](Node* key) {
    AddArray* m = BddEncCache_get_evaluation(enc->cache, key);
    if (m != nullptr) AddArray_destroy(dd, m);
    return m != nullptr;
  };
  auto key = [&](Node* x) { return op(CONTEXT, nullptr, x); };
  Node* p = eq(n, num(2));
  Node* x = conj(p, c);
  Node* y = conj(neg(p), neg(c));
  Node* top = conj(neg(x), neg(y));
  bdd_ptr f = bdd(top);
  bdd_ptr expected = bdd(op(XOR, p, c));
  EXPECT_EQ(f, expected);
  bdd_free(dd, f);
  bdd_free(dd, expected);
  EXPECT_TRUE(memoised(key(top)));
  for (Node* gone : {key(x), key(y), key(neg(x)), key(neg(y)), key(p), key(neg(p))})
    EXPECT_FALSE(memoised(gone)) << wff(gone);
}

// Assignments and case chains of boolean variables, value sets and next()
// (the shapes of a model's relation) are made without the evaluator: drawn
// ones, and drawn ones holding a shape it must take back (a negation, a
// conjunction, an enumeration, a define), give the BDD of the evaluator's
// own ADD; the plain ones leave nothing in its memo (no evaluation was
// made), one with a negation its result; a case that can reach its
// failure is still reported.
TEST_F(BddEncEvalTest, PlainBooleanAssignmentsGiveTheEvaluatorsFunction) {
  SymbLayer* defs = SymbTable_create_layer(st, "defs", SYMB_LAYER_POS_BOTTOM);
  Node* d = define(defs, "d", conj(b, c));
  auto memoised = [&](Node* x) {
    AddArray* m = BddEncCache_get_evaluation(enc->cache, op(CONTEXT, nullptr, x));
    if (m != nullptr) AddArray_destroy(dd, m);
    return m != nullptr;
  };
  std::mt19937 rng(47);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  bool plain = true;  // the expression drawn so far has only plain shapes
  std::function<Node*(int, bool)> draw = [&](int depth, bool set) -> Node* {
    const int k = pick(depth > 0 ? 10 : 6);
    switch (k) {
      case 0: return T();
      case 1: return F();
      case 2: return pick(2) == 0 ? b : c;
      case 3: return i;
      case 4: return nxt(pick(2) == 0 ? b : c);
      case 5:
        if (pick(4) != 0) return pick(2) == 0 ? b : nxt(c);
        plain = false;
        switch (pick(4)) {
          case 0: return neg(b);
          case 1: return conj(b, nxt(c));
          case 2: return eq(e, atom("mid"));
          default: return d;
        }
      case 6:
      case 7:
        if (set) return op(UNION, draw(depth - 1, true), draw(depth - 1, true));
        [[fallthrough]];
      default: {
        // case c1 : v1; ... cn : vn; TRUE : v; esac (or if-then-else)
        const int branches = 1 + pick(3);
        Node* rest = pick(3) == 0 ? F() : draw(depth - 1, set);
        if (pick(2) == 0) rest = op(CASE, op(COLON, T(), rest), F());
        for (int j = 0; j < branches; ++j)
          rest = op(pick(4) == 0 ? IFTHENELSE : CASE, op(COLON, draw(depth - 1, false), draw(depth - 1, set)), rest);
        return rest;
      }
    }
  };
  int plain_drawn = 0, evaluated = 0;
  for (int round = 0; round < 400; ++round) {
    plain = true;
    Node* x = nullptr;
    switch (pick(4)) {
      case 0: x = op(EQDEF, nxt(pick(2) == 0 ? b : c), draw(3, true)); break;
      case 1: x = op(EQDEF, op(SMALLINIT, b), draw(3, true)); break;
      case 2: x = op(EQDEF, c, draw(2, true)); break;
      default: x = draw(3, false);
    }
    SCOPED_TRACE(wff(x));
    const bool was_memoised = memoised(x);
    bdd_ptr f = nullptr;
    ASSERT_FALSE(fails([&] { f = bdd(x); })) << err_text();
    // (a shape drawn in a branch a constant condition skips is never read)
    if (plain && !was_memoised) {
      EXPECT_FALSE(memoised(x));
    }
    ++(plain ? plain_drawn : evaluated);
    add_ptr a = BddEnc_expr_to_add(enc, x, nullptr);
    bdd_ptr expected = add_to_bdd(dd, a);
    EXPECT_EQ(f, expected);
    bdd_free(dd, f);
    bdd_free(dd, expected);
    add_free(dd, a);
  }
  EXPECT_GT(plain_drawn, 100);
  EXPECT_GT(evaluated, 50);
  // The road taken: a plain assignment leaves no evaluation behind, one
  // with a negation is evaluated (and memoised) as before.
  Node* plain_one = op(EQDEF, nxt(b), op(CASE, op(COLON, b, T()), op(CASE, op(COLON, T(), op(UNION, T(), F())), F())));
  Node* negated =
      op(EQDEF, nxt(b), op(CASE, op(COLON, neg(b), F()), op(CASE, op(COLON, T(), op(UNION, T(), F())), F())));
  // (and holds no reference once its result is freed)
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  const std::size_t live = m.check_zero_ref();
  for (Node* x : {plain_one, negated}) {
    bdd_ptr f = bdd(x);
    bdd_free(dd, f);
    if (x == plain_one) {
      EXPECT_EQ(live, m.check_zero_ref());
    }
  }
  EXPECT_FALSE(memoised(plain_one));
  EXPECT_TRUE(memoised(negated));
  // A case whose conditions may all fail reaches its failure node: the
  // evaluator reports it, as before.
  Node* failure = ErrorMgr_make_failure(errmgr_, "case conditions are not exhaustive", 1, 0);
  Node* open_case = op(EQDEF, nxt(b), op(CASE, op(COLON, c, T()), failure));
  EXPECT_TRUE(fails([&] { bdd(open_case); }));
  EXPECT_NE(err_text().find("case conditions are not exhaustive"), std::string::npos) << err_text();
}

}  // namespace
