// Booleanization of word and boolean expressions: every booleanized form is
// checked against the scalar meaning of the expression on all values of a
// small domain, plus the shapes, memo behaviour and errors that matter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/core/compile/bool/compileBool.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/tests/booleanize/BoolTestEnv.h"

namespace {

// Checks the boolean conversion of word and boolean expressions against answers obtained another
// way. A model is this text plus the defines a test appends; it ends in DEFINE so that they can
// follow directly. The parameterised suite puts constants in place of the variables, folds the
// result, and compares it with the converted bits evaluated on the same values. The other tests
// evaluate the bits on small domains, compare nodes by pointer with ones built directly, or catch
// an error and search its text.
const char *kWordModel =
    "MODULE main\n"
    "VAR a : unsigned word[3]; b : unsigned word[3]; s : signed word[3]; t : signed word[3];\n"
    "    p : boolean; q : boolean; k : 0..3; u1 : unsigned word[1];\n"
    "DEFINE\n";

struct SemanticsCase {
  const char *body; // a boolean expression over a, b, s, t, p
};

class BooleanizeSemanticsTest : public BoolTestEnv,
                                public ::testing::WithParamInterface<SemanticsCase> {
protected:
  // The expression with the variables replaced by constants, folded.
  Node *substitute(Node *e, uint64_t va, uint64_t vb) {
    if (e == nullptr)
      return nullptr;
    // Variables are found by pointer, so name() has to give the same node the expanded body holds.
    // a and s share va, b and t share vb: for va = 5, a becomes 0ud3_5 while s gets the same bits
    // 101 as a signed word, which is -3.
    if (e == name("a"))
      return word_const(va, 3);
    if (e == name("b"))
      return word_const(vb, 3);
    if (e == name("s"))
      return word_const(va, 3, true);
    if (e == name("t"))
      return word_const(vb, 3, true);
    // p and q take the low bits of va and vb, the rule the test also uses to fill its values; if
    // the two differed, both sides would be evaluated on different inputs.
    if (e == name("p"))
      return (va & 1) != 0 ? ExprMgr_true(em_) : ExprMgr_false(em_);
    if (e == name("q"))
      return (vb & 1) != 0 ? ExprMgr_true(em_) : ExprMgr_false(em_);
    switch (node_get_type(e)) {
    case ATOM:
    case DOT:
    case NUMBER:
    case TRUEEXP:
    case FALSEEXP:
    case FAILURE:
    // A word constant keeps a pointer to its number in car, not an expression, so it has to be
    // returned before the default case recurses into the children.
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
      return e;
    default:
      return op(node_get_type(e), substitute(car(e), va, vb), substitute(cdr(e), va, vb));
    }
  }
};

// Reads one define in two ways: booleanize gets the name e, while the scalar side gets the
// expanded body, because substitute() returns an unknown atom unchanged and would not look inside
// e.
TEST_P(BooleanizeSemanticsTest, AgreesWithScalarMeaningOnAllValues) {
  const std::string model = std::string(kWordModel) + "  e := " + GetParam().body + ";\n";
  ASSERT_TRUE(load(model));
  Node *body = SymbTable_get_define_expanded_body(st_, name("e"));
  ASSERT_NE(body, nullptr);
  Node *bexpr = booleanize_ok(name("e"));
  ASSERT_NE(bexpr, nullptr) << err_text();
  // Runs all 64 pairs of three-bit values. For a + b = 0ud3_5 the pair 6 and 7 makes the formula
  // true, since 13 wraps modulo 8 to 5.
  for (uint64_t va = 0; va < 8; ++va) {
    for (uint64_t vb = 0; vb < 8; ++vb) {
      Values values;
      for (const char *w : {"a", "s"})
        set_word(values, name(w), va);
      for (const char *w : {"b", "t"})
        set_word(values, name(w), vb);
      values[name("p")] = (va & 1) != 0;
      values[name("q")] = (vb & 1) != 0;
      Node *scalar = Expr_simplify(em_, st_, substitute(body, va, vb));
      // A result that did not fold to a truth value would count as false in the comparison below
      // and could agree by accident.
      ASSERT_TRUE(node_get_type(scalar) == TRUEEXP || node_get_type(scalar) == FALSEEXP)
          << wff(scalar);
      EXPECT_EQ(eval(bexpr, values), node_get_type(scalar) == TRUEEXP)
          << GetParam().body << " with a=" << va << " b=" << vb;
    }
  }
}

// Division and mod stand behind b != 0, so a zero divisor makes the implication true whatever the
// quotient. Widths have to match on both sides: resize(s, 5) meets extend(t, 2) because 3 + 2 = 5,
// and a :: b has six bits, so 0ud6_17, or 010 001, asks for a = 2 and b = 1. The shifts by b[1:0]
// reach 3, the full width.
INSTANTIATE_TEST_SUITE_P(
    Words, BooleanizeSemanticsTest,
    ::testing::Values(
        SemanticsCase{"a + b = 0ud3_5"}, SemanticsCase{"a - b = 0ud3_3"},
        SemanticsCase{"a * b = 0ud3_2"}, SemanticsCase{"b != 0ud3_0 -> a / b = 0ud3_1"},
        SemanticsCase{"b != 0ud3_0 -> a mod b = 0ud3_1"}, SemanticsCase{"a < b"},
        SemanticsCase{"a <= b"}, SemanticsCase{"a > b"}, SemanticsCase{"a >= b"},
        SemanticsCase{"s < t"}, SemanticsCase{"s >= t"}, SemanticsCase{"(a & b) = (a | 0ud3_1)"},
        SemanticsCase{"(a xor b) = !(a xnor b)"}, SemanticsCase{"-a = b"},
        SemanticsCase{"(a :: b) = 0ud6_17"}, SemanticsCase{"a[2:1] = b[1:0]"},
        SemanticsCase{"extend(a, 2) = extend(b, 2)"}, SemanticsCase{"extend(s, 1) < 0sd4_0"},
        SemanticsCase{"resize(a, 2) = b[1:0]"}, SemanticsCase{"resize(s, 5) = extend(t, 2)"},
        SemanticsCase{"signed(a) < 0sd3_0"}, SemanticsCase{"unsigned(s) > 0ud3_3"},
        SemanticsCase{"(a << 1) = b"}, SemanticsCase{"(s >> 1) = t"},
        SemanticsCase{"(a << b[1:0]) = 0ud3_4"}, SemanticsCase{"(a >> b[1:0]) = 0ud3_1"},
        SemanticsCase{"(case p : a; TRUE : b; esac) = 0ud3_6"},
        SemanticsCase{"(p ? a : b) < 0ud3_3"}, SemanticsCase{"word1(p) = a[0:0]"},
        SemanticsCase{"bool(a[1:1]) = q"}, SemanticsCase{"(p xor q) -> (p != q)"},
        SemanticsCase{"(case p : q; TRUE : !q; esac)"}));

class BooleanizeTest : public BoolTestEnv {};

TEST_F(BooleanizeTest, ShortCircuitsDoNotTouchTheRightOperand) {
  // The right operands would be errors (a scalar variable used as a formula
  // needs the BDD encoding, which is absent here).
  ASSERT_TRUE(load(std::string(kWordModel) +
                   "  e1 := FALSE & k = 1;\n  e2 := TRUE | k = 1;\n  e3 := FALSE -> k = 1;\n"));
  EXPECT_EQ(booleanize_ok(name("e1")), ExprMgr_false(em_));
  EXPECT_EQ(booleanize_ok(name("e2")), ExprMgr_true(em_));
  EXPECT_EQ(booleanize_ok(name("e3")), ExprMgr_true(em_));
}

// With FALSE as 0 and TRUE as 1 the order operators turn into connectives: p < q holds just for p
// false and q true, and p <= q means the same as p -> q.
TEST_F(BooleanizeTest, BooleanComparisonsFollowFalseBelowTrue) {
  ASSERT_TRUE(load(std::string(kWordModel)));
  struct Case {
    int op;
    bool (*meaning)(bool, bool);
  };
  const std::vector<Case> cases = {
      {LT, [](bool a, bool b) { return !a && b; }},
      {GT, [](bool a, bool b) { return a && !b; }},
      {LE, [](bool a, bool b) { return !a || b; }},
      {GE, [](bool a, bool b) { return a || !b; }},
      {NOTEQUAL, [](bool a, bool b) { return a != b; }},
      {EQUAL, [](bool a, bool b) { return a == b; }},
      {XNOR, [](bool a, bool b) { return a == b; }},
      {IMPLIES, [](bool a, bool b) { return !a || b; }},
  };
  for (const Case &c : cases) {
    Node *bexpr = booleanize_ok(op(c.op, name("p"), name("q")));
    for (int v = 0; v < 4; ++v) {
      // Bit 0 of v is p and bit 1 is q, so v = 2 is the row with p false and q true, where LT
      // holds.
      const bool a = (v & 1) != 0, b = (v & 2) != 0;
      EXPECT_EQ(eval(bexpr, {{name("p"), a}, {name("q"), b}}), c.meaning(a, b))
          << c.op << " " << a << b;
    }
  }
}

TEST_F(BooleanizeTest, RotationsOfBitVectors) {
  ASSERT_TRUE(load(std::string(kWordModel)));
  for (int amount = 0; amount <= 3; ++amount) {
    Node *left = booleanize_ok(op(LROTATE, name("a"), num(amount)));
    Node *right = booleanize_ok(op(RROTATE, name("a"), num(amount)));
    for (uint64_t v = 0; v < 8; ++v) {
      Values values;
      set_word(values, name("a"), v);
      // Turning by the width is the same as turning by zero, so amount 3 gives k = 0. For v = 6
      // (110) and k = 1, left gives (12 | 1) & 7 = 5 and right gives (3 | 24) & 7 = 3; the mask
      // drops what moved past the third bit.
      const int k = amount % 3;
      EXPECT_EQ(eval_word(left, values), ((v << k) | (v >> (3 - k))) & 7) << v << " <<< " << amount;
      EXPECT_EQ(eval_word(right, values), ((v >> k) | (v << (3 - k))) & 7)
          << v << " >>> " << amount;
    }
  }
}

// Operations on constants must come back as a single constant node, not as a list of bits, which
// is why the results are compared by pointer.
TEST_F(BooleanizeTest, WordConstantsAreFolded) {
  ASSERT_TRUE(load(std::string(kWordModel) +
                   "  c1 := 0ud4_9 + 0ud4_8;\n  c2 := 0ud4_9 < 0ud4_8;\n"
                   "  c3 := 0sd2_1 :: 0sd2_1;\n  c4 := 0ud3_5 << 3;\n  c6 := 0ud3_5 << 1;\n"));
  // 9 + 8 = 17 wraps modulo 16 to 1.
  EXPECT_EQ(booleanize_ok(name("c1")), word_const(1, 4));
  EXPECT_EQ(booleanize_ok(name("c2")), ExprMgr_false(em_));
  EXPECT_EQ(booleanize_ok(name("c3")), word_const(5, 4)); // concatenation is unsigned
  EXPECT_EQ(booleanize_ok(name("c4")), word_const(0, 3)); // shifted by its width: all fill bits
  EXPECT_EQ(booleanize_ok(op(LROTATE, word_const(6, 3), num(3))),
            word_const(6, 3)); // by its width: unchanged
  EXPECT_EQ(booleanize_ok(op(RROTATE, word_const(6, 3), num(1))), word_const(3, 3));
  // 101 moved left by one is 1010, and the bit above the width is lost, leaving 010.
  EXPECT_EQ(booleanize_ok(name("c6")), word_const(2, 3));
}

// The range of a constant amount includes the width: 3 on a three-bit word folds to zero in
// WordConstantsAreFolded, while 4 raises an error.
TEST_F(BooleanizeTest, ConstantShiftBeyondWidthIsAnError) {
  ASSERT_TRUE(load(std::string(kWordModel)));
  EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { booleanize(op(LSHIFT, word_const(5, 3), num(4))); }));
  EXPECT_NE(err_text().find("Error: Right operand of shift is out of range\n"), std::string::npos);
}

TEST_F(BooleanizeTest, AssignmentsAndNextStateBits) {
  ASSERT_TRUE(load(std::string(kWordModel) + "  d := p & q;\n"));
  Node *p = name("p");
  Node *q = name("q");
  Node *d = name("d");
  // next(p) := d gives next(p) <-> (p & q); init(p) := q gives p <-> q.
  Node *next_assign = NodeMgr_new_node(nm_, EQDEF, op(NEXT, p), d);
  // The define d is opened to p & q, while next() stays on the left side, because the next value
  // of p is a different variable from p.
  EXPECT_EQ(booleanize(next_assign), ExprMgr_iff(em_, op(NEXT, p), ExprMgr_and(em_, p, q)));
  Node *init_assign = NodeMgr_new_node(nm_, EQDEF, op(SMALLINIT, p), q);
  // init() leaves no trace in the result: the constraint speaks of p itself.
  EXPECT_EQ(booleanize(init_assign), ExprMgr_iff(em_, p, q));
  // next(signed(a)) and signed(next(a)) both give next-state bits.
  Node *w1 = booleanize(op(NEXT, op(CAST_SIGNED, name("a"))));
  Node *w2 = booleanize(op(CAST_SIGNED, op(NEXT, name("a"))));
  EXPECT_EQ(w1, w2);
  Values values;
  // The last argument puts the value on the next-state bits. eval_word returns the raw pattern, so
  // the signed word 110 reads as 6 and not as -2.
  set_word(values, name("a"), 6, true);
  EXPECT_EQ(eval_word(w1, values), 6u);
  // A word assignment becomes the equality circuit of the bits.
  Node *word_assign = NodeMgr_new_node(nm_, EQDEF, op(NEXT, name("a")), name("b"));
  Node *circuit = booleanize(word_assign);
  for (uint64_t v = 0; v < 8; ++v) {
    Values vals;
    set_word(vals, name("a"), v, true);
    set_word(vals, name("b"), 5);
    EXPECT_EQ(eval(circuit, vals), v == 5);
  }
}

TEST_F(BooleanizeTest, MemoSeparatesNextLayerAndContextAndIsFlushedOnRemoval) {
  ASSERT_TRUE(load(std::string(kWordModel)));
  Node *p = name("p");
  EXPECT_EQ(booleanize(p), p);
  EXPECT_EQ(booleanize(op(NEXT, p)), op(NEXT, p));
  // Fetches the table the converter fills, under its key in the symbol table; a new, empty table
  // would fail the size check below.
  hash_ptr memo = SymbTable_get_handled_hash(st_, "cbeh", nullptr, nullptr, nullptr, nullptr,
                                             SymbTable_clear_handled_hash, nullptr);
  EXPECT_GT(assoc_get_size(memo), 0);
  SymbLayer *det = SymbTable_create_layer(st_, nullptr, SYMB_LAYER_POS_DEFAULT);
  // Converting p with a layer gives the same node as without one, so growth of the table is what
  // shows that the layer is part of the key.
  const int before = assoc_get_size(memo);
  EXPECT_EQ(booleanize(p, det), p);
  EXPECT_GT(assoc_get_size(memo), before); // a separate entry with a layer
  SymbTable_remove_layer(st_, det);        // removes symbols: the memo is emptied
  SymbLayer *tmp = SymbTable_create_layer(st_, nullptr, SYMB_LAYER_POS_DEFAULT);
  // The layer declares a variable, so that removing it takes a symbol away; no stored answer may
  // outlive that.
  SymbLayer_declare_state_var(tmp, name("z"), SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr));
  SymbTable_remove_layer(st_, tmp);
  EXPECT_EQ(assoc_get_size(memo), 0);
  EXPECT_EQ(booleanize(p), p);
}

TEST_F(BooleanizeTest, WordCaseRules) {
  ASSERT_TRUE(load(std::string(kWordModel) + "  c1 := case TRUE : a; p : b; esac;\n"
                                             "  c2 := case FALSE : a; TRUE : b; esac;\n"
                                             "  c3 := case FALSE : a; esac;\n"));
  // Equality with the variable's own encoding shows that no conditional is wrapped round the
  // chosen word, and that the arm after TRUE leaves no trace.
  EXPECT_EQ(booleanize_ok(name("c1")), BoolEnc_get_var_encoding(bool_enc_, name("a")));
  EXPECT_EQ(booleanize_ok(name("c2")), BoolEnc_get_var_encoding(bool_enc_, name("b")));
  EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { booleanize(name("c3")); }));
  EXPECT_NE(err_text().find("Error: in conditional expression all conditions are false and there "
                            "is no default case :  "),
            std::string::npos);
}

TEST_F(BooleanizeTest, BooleanCaseKeepsItsFailureLeafAndSpecsDropTheirName) {
  ASSERT_TRUE(load(std::string(kWordModel)));
  Node* failure = ErrorMgr_make_failure(errmgr_, "case conditions are not exhaustive", 1, 3);
  Node* no_default = op(CASE, op(COLON, name("p"), name("q")), failure);
  // With p undecided, a missing default is no error yet: the failure node becomes the else branch
  // and marks the case p false.
  EXPECT_EQ(booleanize_ok(no_default), ExprMgr_ite(em_, name("p"), name("q"), failure, st_));
  Node* spec = NodeMgr_new_node(nm_, INVARSPEC, op(CONTEXT, nullptr, op(AND, name("p"), name("q"))), atom("n"));
  EXPECT_EQ(booleanize_ok(spec), ExprMgr_and(em_, name("p"), name("q")));
}

// Boolean connectives over boolean variables and the defines that name them
// come out as the connectives of the expression manager over the variables,
// whatever mix of flat and other nodes holds them; the operands of another
// type, and circular defines, are still refused with the walk's errors.
TEST_F(BooleanizeTest, BooleanConnectivesOverDefines) {
  // h reaches d by three paths, through f directly, through e, and through the last arm of g, so a
  // shared define has to give the same node along each of them.
  ASSERT_TRUE(load(std::string(kWordModel) + "  d := p & !q;\n  e := d <-> next(p);\n"
                                             "  f := !d & e;\n  g := case p : q; TRUE : d; esac;\n"
                                             "  h := f & g;\n"));
  Node *p = name("p"), *q = name("q");
  Node *d = ExprMgr_and(em_, p, ExprMgr_not(em_, q));
  // next() over a define moves down to the variables: next(d) is next(p) & !next(q).
  Node *d_next = ExprMgr_and(em_, op(NEXT, p), ExprMgr_not(em_, op(NEXT, q)));
  Node *e = ExprMgr_iff(em_, d, op(NEXT, p));
  Node *f = ExprMgr_and(em_, ExprMgr_not(em_, d), e);
  Node *g = ExprMgr_ite(em_, p, q, d, st_);
  struct Case {
    const char *what;
    Node *expr;
    Node *expected;
  };
  // Among the mixes are one define read now and under next in both orders, a body read twice, and
  // a FALSE left operand at the top and below another connective.
  const std::vector<Case> cases = {
      {"define", name("d"), d},
      {"define under next", op(NEXT, name("d")), d_next},
      {"define now and under next", op(AND, name("d"), op(NEXT, name("d"))), ExprMgr_and(em_, d, d_next)},
      {"define under next and now", op(IFF, op(NEXT, op(NOT, name("d"))), op(AND, name("d"), name("e"))),
       ExprMgr_iff(em_, ExprMgr_not(em_, d_next), ExprMgr_and(em_, d, e))},
      {"defines of defines", name("f"), f},
      {"a conditional below", name("h"), ExprMgr_and(em_, f, g)},
      {"truth values", op(AND, ExprMgr_true(em_), op(NOT, name("d"))), ExprMgr_not(em_, d)},
      {"a gate body read twice", op(IFF, op(AND, p, name("d")), op(NOT, op(AND, p, name("d")))),
       ExprMgr_iff(em_, ExprMgr_and(em_, p, d), ExprMgr_not(em_, ExprMgr_and(em_, p, d)))},
      {"false left operand", op(AND, ExprMgr_false(em_), name("f")), ExprMgr_false(em_)},
      {"false left operand below", op(IFF, op(AND, op(NOT, ExprMgr_true(em_)), name("h")), q),
       ExprMgr_iff(em_, ExprMgr_false(em_), q)},
      {"next assignment", NodeMgr_new_node(nm_, EQDEF, op(NEXT, q), name("e")), ExprMgr_iff(em_, op(NEXT, q), e)},
      {"init assignment", NodeMgr_new_node(nm_, EQDEF, op(SMALLINIT, q), name("d")), ExprMgr_iff(em_, q, d)},
  };
  // Each case from an empty memo, so that its walk reads every node itself.
  hash_ptr memo = SymbTable_get_handled_hash(st_, "cbeh", nullptr, nullptr, nullptr, nullptr,
                                             SymbTable_clear_handled_hash, nullptr);
  for (const Case &c : cases) {
    assoc_clear(memo);
    EXPECT_EQ(booleanize_ok(c.expr), c.expected) << c.what;
  }
}

// A chain of defines deeper than the walk's first table of open defines:
// each is read once, now and under next, and the flags of the opened ones
// are cleared where the table keeps them after it grew.
TEST_F(BooleanizeTest, DeepChainOfDefines) {
  ASSERT_TRUE(load(std::string(kWordModel)));
  SymbLayer *layer = SymbTable_get_layer(st_, "model");
  Node *p = name("p"), *q = name("q");
  Node *now = p;
  Node *next = op(NEXT, p);
  Node *last = p;
  // c1 is p & !q, c2 is c1 & q, c3 is c2 & !q, and so on up to c1500, each naming the one before
  // it.
  for (int i = 1; i <= 1500; ++i) {
    Node *d = name(("c" + std::to_string(i)).c_str());
    Node *leaf = i % 2 == 0 ? q : op(NOT, q);
    SymbLayer_declare_define(layer, d, nullptr, op(AND, last, leaf));
    // The expected formulas grow by the same steps as the chain, so a simplification made by
    // ExprMgr_and shows on both sides. The comparison is of nodes, not of truth values.
    now = ExprMgr_and(em_, now, i % 2 == 0 ? q : ExprMgr_not(em_, q));
    next = ExprMgr_and(em_, next, i % 2 == 0 ? op(NEXT, q) : ExprMgr_not(em_, op(NEXT, q)));
    last = d;
  }
  hash_ptr memo = SymbTable_get_handled_hash(st_, "cbeh", nullptr, nullptr, nullptr, nullptr,
                                             SymbTable_clear_handled_hash, nullptr);
  assoc_clear(memo);
  // One conversion reads the whole chain as it is and under next, so the answers for the two
  // readings must be kept apart.
  EXPECT_EQ(booleanize_ok(op(AND, last, op(NEXT, last))), ExprMgr_and(em_, now, next));
}

TEST_F(BooleanizeTest, BooleanConnectivesKeepTheWalksErrors) {
  ASSERT_TRUE(load(std::string(kWordModel) + "  d := p & !q;\n"));
  SymbLayer *layer = SymbTable_get_layer(st_, "model");
  Node *r = name("r");
  SymbLayer_declare_define(layer, r, nullptr, op(AND, name("p"), op(NOT, r)));
  struct Case {
    const char *what;
    Node *expr;
    const char *message;
  };
  // k ranges over 0..3 and cannot be an operand of a connective, though d beside it can. The
  // circular r stands to the right of the variable q, which does not settle the conjunction before
  // r is read.
  const std::vector<Case> cases = {
      {"scalar operand", op(IFF, name("k"), name("d")), "Only booleans can have above operators"},
      {"circular define", op(AND, name("q"), r), "recursively defined"},
  };
  for (const Case &c : cases) {
    EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { booleanize(c.expr); })) << c.what;
    EXPECT_NE(err_text().find(c.message), std::string::npos) << c.what;
  }
}

TEST_F(BooleanizeTest, ErrorsOfUnbooleanizableNodes) {
  ASSERT_TRUE(load(std::string(kWordModel)));
  struct Case {
    Node *expr;
    const char *message;
  };
  const std::vector<Case> cases = {
      {num(3), "Number can not be casted to boolean"},
      {op(TWODOTS, num(1), num(2)), "Unexpected TWODOTS node"},
      {name("k"), "Unexpected non boolean variable"},
  };
  for (const Case &c : cases) {
    EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { booleanize(c.expr); })) << c.message;
    EXPECT_NE(err_text().find(c.message), std::string::npos) << c.message;
  }
  EXPECT_EQ(booleanize(nullptr), nullptr);
}

TEST_F(BooleanizeTest, BooleanizableTest) {
  ASSERT_TRUE(load("MODULE main\nVAR a : unsigned word[3]; i : integer; p : boolean; k : 0..3;\n"
                   "DEFINE dw := a + a; di := i + 1; dp := p;\n"));
  struct Case {
    const char *name;
    // plain is the answer while words may be converted, the next field the answer when the third
    // argument rules them out. dw, a sum of words, changes from true to false; di is an unbounded
    // integer and false in both; k has a finite range and is true in both.
    bool plain;
    bool words_unbooleanizable;
  };
  const std::vector<Case> cases = {
      {"dw", true, false}, {"di", false, false}, {"dp", true, true},
      {"k", true, true},   {"a", true, false},
  };
  // The test creates this cache and has to free it. Answers given with it must equal those given
  // without it, and its size shows that it was filled.
  hash_ptr cache = new_assoc();
  for (const Case &c : cases) {
    EXPECT_EQ(Compile_is_expr_booleanizable(st_, name(c.name), false, nullptr), c.plain) << c.name;
    EXPECT_EQ(Compile_is_expr_booleanizable(st_, name(c.name), true, nullptr),
              c.words_unbooleanizable)
        << c.name;
    EXPECT_EQ(Compile_is_expr_booleanizable(st_, name(c.name), false, cache), c.plain) << c.name;
  }
  EXPECT_GT(assoc_get_size(cache), 0);
  assoc_free(cache);
  // A null expression counts as convertible, a real constant does not.
  EXPECT_TRUE(Compile_is_expr_booleanizable(st_, nullptr, false, nullptr));
  EXPECT_FALSE(Compile_is_expr_booleanizable(st_, op(NUMBER_REAL, nullptr), false, nullptr));
}

} // namespace
