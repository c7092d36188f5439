// Leaf operators on constant leaves and bit-level word operators on
// bit-encoded words of constant bits, checked against integer arithmetic.
#include <functional>

#include "checker/core/enc/operators.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/array.h"
#include "checker/tests/wff/WffTestEnv.h"

namespace {

using LeafOp = Node *(*)(Node *, Node *, PellumEnv *);

class LeafOperatorsTest : public WffTestEnv {};

// ansi selects the rounding convention. Each row satisfies a == b * quotient + remainder, and a
// new row must keep that: -7 by 2 is -4 rest 1 without ANSI (2 * -4 + 1) and -3 rest -1 with it (2
// * -3 - 1).
struct DivCase {
  int a;
  int b;
  bool ansi;
  int quotient;
  int remainder;
};

TEST_F(LeafOperatorsTest, DivisionAndRemainderConventions) {
  const DivCase cases[] = {
      {-7, 2, false, -4, 1}, {7, -2, false, -3, 1}, {-7, -2, false, 2, -3}, {7, 2, false, 3, 1},
      {-7, 2, true, -3, -1}, {7, -2, true, -3, 1},  {-8, 2, false, -4, 0},
  };
  for (const DivCase &c : cases) {
    // The operators take no convention argument; they get it through env, so it has to be set
    // before the calls and for each row, or a row would run under the previous row's setting.
    OptsHandler_set_bool_option_value(PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER),
                                      OPT_USE_ANSI_C_DIV_OP, c.ansi);
    SCOPED_TRACE(std::to_string(c.a) + " / " + std::to_string(c.b) + (c.ansi ? " ansi" : ""));
    // EXPECT_EQ on Node pointers compares addresses. It works as equality of expressions because
    // building the same leaf twice yields the same node, and these tests rely on that sharing
    // throughout.
    EXPECT_EQ(node_divide(num(c.a), num(c.b), env), num(c.quotient));
    EXPECT_EQ(node_mod(num(c.a), num(c.b), env), num(c.remainder));
  }
}

TEST_F(LeafOperatorsTest, DivisionByZeroIsAFailureLeaf) {
  for (LeafOp op : {node_divide, node_mod}) {
    Node *r = op(num(7), num(0), env);
    ASSERT_TRUE(node_is_failure(r));
    EXPECT_STREQ(ErrorMgr_failure_get_message(errors, r), "Division by zero");
    EXPECT_EQ(ErrorMgr_failure_get_kind(errors, r), 0);
  }
  // The zero test comes before the operand-kind test.
  EXPECT_TRUE(node_is_failure(node_divide(T(), num(0), env)));
}

TEST_F(LeafOperatorsTest, FailurePropagates) {
  Node *f = ErrorMgr_make_failure(errors, "Division by zero", 0, 3);
  Node *g = ErrorMgr_make_failure(errors, "array access out of bounds", 2, 4);
  for (LeafOp op : {node_plus, node_minus, node_times, node_lt, node_and, node_equal, node_setin,
                    node_divide, node_bit_range}) {
    // The failure comes back as the same node, not wrapped in a new one. This check precedes the
    // operand-kind test: node_and of 3 and f yields f, although two numbers are a user error for
    // '&'.
    EXPECT_EQ(op(num(3), f, env), f);
    // With two failures the left one wins.
    EXPECT_EQ(op(g, f, env), g);
  }
  EXPECT_EQ(node_unary_minus(f, nullptr, env), f);
  EXPECT_EQ(node_not(f, nullptr, env), f);
}

TEST_F(LeafOperatorsTest, ArithmeticComparisonAndLogic) {
  EXPECT_EQ(node_plus(num(3), num(4), env), num(7));
  EXPECT_EQ(node_minus(num(3), num(4), env), num(-1));
  EXPECT_EQ(node_times(num(65536), num(65536), env), num(0)); // wraps at 32 bits
  EXPECT_EQ(node_unary_minus(num(5), nullptr, env), num(-5));
  EXPECT_EQ(node_ge(num(3), num(3), env), T());
  EXPECT_EQ(node_gt(num(3), num(3), env), F());
  EXPECT_EQ(node_le(num(2), num(3), env), T());
  EXPECT_EQ(node_lt(num(4), num(3), env), F());
  EXPECT_EQ(node_implies(T(), F(), env), F());
  EXPECT_EQ(node_xor(T(), F(), env), T());
  EXPECT_EQ(node_iff(F(), F(), env), T());
  EXPECT_EQ(node_or(F(), F(), env), F());
  EXPECT_EQ(node_and(T(), T(), env), T());
  EXPECT_EQ(node_not(T(), nullptr, env), F());
  EXPECT_EQ(node_equal(atom("a"), atom("a"), env), T());
  EXPECT_EQ(node_not_equal(atom("a"), atom("b"), env), T());
  EXPECT_EQ(node_bit_range(num(3), num(1), env), find(RANGE, num(3), num(1)));
}

// The call is stored as a function taking the fixture because the table is a namespace-scope
// constant, while the nodes need the env of a running test.
struct UnsuitableCase {
  const char *name;
  std::function<Node *(WffTestEnv &)> call;
  const char *message;
};

class UnsuitableTable : public WffTestEnv, public ::testing::WithParamInterface<UnsuitableCase> {};

TEST_P(UnsuitableTable, IsAUserError) {
  // The message is matched as a substring, so a row may stop after the operator name, as
  // and_numbers does, or go on to the operands, as plus_bool does with "TRUE and 3".
  EXPECT_TRUE(raises([&] { GetParam().call(*this); }));
  EXPECT_NE(take_errors().find(GetParam().message), std::string::npos) << GetParam().message;
}

const UnsuitableCase kUnsuitable[] = {
    {"plus_bool", [](WffTestEnv &t) { return node_plus(t.T(), t.num(3), t.env); },
     "not suitable constants for operator '+' : TRUE and 3"},
    {"and_numbers", [](WffTestEnv &t) { return node_and(t.num(1), t.num(0), t.env); },
     "not suitable constants for operator '&'"},
    {"lt_atoms", [](WffTestEnv &t) { return node_lt(t.atom("a"), t.num(0), t.env); },
     "not suitable constants for operator '<'"},
    {"mod_bool", [](WffTestEnv &t) { return node_mod(t.T(), t.num(2), t.env); },
     "not suitable constants for operator 'mod'"},
    {"range_bool", [](WffTestEnv &t) { return node_bit_range(t.T(), t.num(2), t.env); },
     "not suitable constants for operator 'bit-selection-range'"},
    {"uminus_bool", [](WffTestEnv &t) { return node_unary_minus(t.T(), nullptr, t.env); },
     "not suitable constant for operator '- (unary)' : TRUE"},
    {"not_number", [](WffTestEnv &t) { return node_not(t.num(1), nullptr, t.env); },
     "not suitable constant for operator '!' : 1"},
};

INSTANTIATE_TEST_SUITE_P(Leaf, UnsuitableTable, ::testing::ValuesIn(kUnsuitable),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LeafOperatorsTest, SetMembershipAndUnion) {
  Node *s123 = node_union(node_union(num(1), num(2), env), num(3), env);
  EXPECT_EQ(node_list_length(s123), 3);
  EXPECT_EQ(node_setin(num(2), s123, env), T());
  // A set on the left asks for inclusion, not overlap: 2 is in {1, 2, 3} but 4 is not, so the
  // answer is FALSE.
  EXPECT_EQ(node_setin(node_union(num(2), num(4), env), s123, env), F());
  // nullptr stands for the empty set.
  EXPECT_EQ(node_setin(nullptr, s123, env), T());
  EXPECT_EQ(node_setin(num(1), nullptr, env), F());
  // Joining a value with itself drops the duplicate but still gives a one-element list, whereas
  // joining with the empty set returns the other operand as it is, here a bare number.
  EXPECT_EQ(node_union(num(1), num(1), env), list({num(1)}));
  EXPECT_EQ(node_union(nullptr, num(1), env), num(1));
  // The merge keeps the lists sorted, so the union is independent of order.
  EXPECT_EQ(node_union(num(3), node_union(num(2), num(1), env), env), s123);
  EXPECT_EQ(node_union(s123, s123, env), s123);
}

// --- bit-level words -------------------------------------------------------

class WordOperatorsTest : public WffTestEnv {
public:
  // Four bits give 16 values, few enough to try all 256 operand pairs. The loop bounds, the
  // modulus 16, the mask 15 and the limits in sext depend on this width and must change with it.
  static constexpr int kWidth = 4;
  Node *w(uint64_t value) { return node_word_create_from_integer(value, kWidth, env); }
  // The value of a word whose bits are all constants; -1 otherwise.
  long value_of(Node *word) {
    long v = 0;
    // The left child of a word is its bit list, most significant bit first, so each step doubles
    // the sum so far: TRUE FALSE TRUE TRUE gives 1, 2, 5, 11.
    for (Node *it = node_get_left(word); it != nullptr; it = node_get_right(it)) {
      Node *bit = node_get_left(it);
      if (bit != T() && bit != F())
        return -1;
      v = v * 2 + (bit == T() ? 1 : 0);
    }
    return v;
  }
  // Reads a 4-bit pattern as two's complement: 7 stays 7, 8 becomes -8 and 15 becomes -1.
  static long sext(long v) { return v >= 8 ? v - 16 : v; }
};

TEST_F(WordOperatorsTest, ArithmeticOnAllConstantPairs) {
  for (long a = 0; a < 16; ++a) {
    for (long b = 0; b < 16; ++b) {
      SCOPED_TRACE(std::to_string(a) + " op " + std::to_string(b));
      EXPECT_EQ(value_of(node_word_plus(w(a), w(b), env)), (a + b) % 16);
      // C++ % keeps the sign of the dividend, so 16 is added first: 3 - 5 gives 14, the 4-bit
      // pattern of -2.
      EXPECT_EQ(value_of(node_word_minus(w(a), w(b), env)), (a - b + 16) % 16);
      EXPECT_EQ(value_of(node_word_times(w(a), w(b), env)), (a * b) % 16);
      EXPECT_EQ(node_word_unsigned_lt(w(a), w(b), env), a < b ? T() : F());
      EXPECT_EQ(node_word_unsigned_le(w(a), w(b), env), a <= b ? T() : F());
      EXPECT_EQ(node_word_unsigned_gt(w(a), w(b), env), a > b ? T() : F());
      EXPECT_EQ(node_word_unsigned_ge(w(a), w(b), env), a >= b ? T() : F());
      EXPECT_EQ(node_word_signed_lt(w(a), w(b), env), sext(a) < sext(b) ? T() : F());
      EXPECT_EQ(node_word_signed_ge(w(a), w(b), env), sext(a) >= sext(b) ? T() : F());
      EXPECT_EQ(node_word_equal(w(a), w(b), env), a == b ? T() : F());
      EXPECT_EQ(node_word_notequal(w(a), w(b), env), a != b ? T() : F());
      EXPECT_EQ(value_of(node_word_xor(w(a), w(b), env)), a ^ b);
      // ~a also sets the high bits of the long; the mask keeps the four that the word has. For a =
      // 5 and b = 3 the result is 1011, or 11.
      EXPECT_EQ(value_of(node_word_implies(w(a), w(b), env)), (~a | b) & 15);
      // The expected a / b would be undefined in C++ for b = 0; DivisionByZeroWordGivesFailureBits
      // covers that divisor.
      if (b == 0)
        continue;
      EXPECT_EQ(value_of(node_word_unsigned_divide(w(a), w(b), env)), a / b);
      EXPECT_EQ(value_of(node_word_unsigned_mod(w(a), w(b), env)), a % b);
      const long sa = sext(a);
      const long sb = sext(b);
      if (sa == -8 && sb == -1)
        continue; // overflows the width
      // C++ truncates toward zero and gives the remainder the dividend's sign, and the word
      // operators must match: 13 by 2 is -3 / 2, so quotient and remainder are both -1, stored as
      // 1111.
      EXPECT_EQ(sext(value_of(node_word_signed_divide(w(a), w(b), env))), sa / sb);
      EXPECT_EQ(sext(value_of(node_word_signed_mod(w(a), w(b), env))), sa % sb);
    }
  }
}

TEST_F(WordOperatorsTest, DivisionByZeroWordGivesFailureBits) {
  Node *q = node_word_signed_divide(w(5), w(0), env);
  for (Node *it = node_get_left(q); it != nullptr; it = node_get_right(it)) {
    ASSERT_TRUE(node_is_failure(node_get_left(it)));
    EXPECT_STREQ(ErrorMgr_failure_get_message(errors, node_get_left(it)), "Division by zero");
  }
  Node *r = node_word_unsigned_mod(w(9), w(0), env);
  EXPECT_TRUE(node_is_failure(node_get_left(node_get_left(r))));
}

TEST_F(WordOperatorsTest, SymbolicBitsBuildSimplifiedCircuits) {
  Node *a = atom("a");
  Node *b = atom("b");
  Node *wa = node_word_create(list({a, b}), 2, env);
  // a b + 0 0 is the word itself; AND with all ones too.
  EXPECT_EQ(node_get_left(node_word_plus(wa, node_word_create_from_integer(0, 2, env), env)),
            list({a, b}));
  EXPECT_EQ(node_get_left(node_word_and(wa, node_word_create_from_integer(3, 2, env), env)),
            list({a, b}));
  // Bits are combined from the most significant one: and(b-bit, and(a-bit, TRUE)).
  EXPECT_EQ(node_word_equal(wa, wa, env), find(AND, find(IFF, b, b), find(IFF, a, a)));
  EXPECT_EQ(node_word_or_bits(node_word_create_from_integer(0, 3, env), env), F());
  EXPECT_EQ(node_word_and_bits(wa, env), find(AND, b, a));
}

TEST_F(WordOperatorsTest, StructureOperators) {
  Node *a = atom("a");
  Node *b = atom("b");
  Node *c = atom("c");
  Node *d = atom("d");
  Node *word = node_word_create(list({a, b, c, d}), 4, env);
  EXPECT_EQ(node_word_get_width(word), 4);
  EXPECT_EQ(node_word_msb(word), a);
  // Bit positions count from 0 at the least significant end, while the list starts at the most
  // significant one. In a b c d, d is bit 0, so 2:1 picks b and c.
  Node *sel = node_word_bit_select(word, find(COLON, num(2), num(1)), env);
  EXPECT_EQ(node_get_left(sel), list({b, c}));
  EXPECT_EQ(node_word_get_width(sel), 2);
  // The number is the count of added bits, not the new width. The signed form repeats the top bit
  // a; the unsigned form below fills with FALSE.
  Node *ext = node_word_extend(node_word_create(list({a, b}), 2, env), num(2), true, env);
  EXPECT_EQ(node_get_left(ext), list({a, a, a, b}));
  Node *zext = node_word_extend(node_word_create(list({a, b}), 2, env), num(1), false, env);
  EXPECT_EQ(node_get_left(zext), list({F(), a, b}));
  Node *cat = node_word_concat(node_word_create(list({a}), 1, env),
                               node_word_create(list({b, c}), 2, env), env);
  EXPECT_EQ(node_word_get_width(cat), 3);
  EXPECT_EQ(node_list_length(node_get_left(cat)), 3);
  // The array runs the other way from the list: index 0 is the least significant bit d.
  // node_word_create_from_array undoes this, so the round trip restores a b c d.
  array_t *bits = node_word_to_array(word);
  EXPECT_EQ(array_fetch(Node *, bits, 0), d);
  EXPECT_EQ(array_fetch(Node *, bits, 3), a);
  EXPECT_EQ(node_get_left(node_word_create_from_array(bits, env)), list({a, b, c, d}));
  array_free(bits);
  EXPECT_EQ(node_get_left(node_word_create_filled(a, 2, env)), list({a, a}));
  EXPECT_EQ(node_get_left(node_word_not(word, env)),
            list({find(NOT, a), find(NOT, b), find(NOT, c), find(NOT, d)}));
  // A word constant selection gives an unsigned word constant.
  EXPECT_EQ(node_word_bit_select(sw(4, -2), find(COLON, num(2), num(1)), env), uw(2, 3));
}

TEST_F(WordOperatorsTest, ExprMgrSelectsBitsOfEncodedWords) {
  Node *word = node_word_create(list({atom("a"), atom("b"), atom("c")}), 3, env);
  Node *sel = ExprMgr_bit_select(em, word, find(COLON, num(0), num(0)));
  EXPECT_EQ(node_get_left(sel), list({atom("c")}));
}

TEST_F(WordOperatorsTest, NonWordOperandsAreAnInvalidCodeStop) {
  // The statement runs in a child process whose stderr is matched against the pattern, so
  // to_stderr comes first. The extra parentheses keep the comma expression a single macro
  // argument. The pattern names node_word_adder, since that is where node_word_plus stops.
  EXPECT_EXIT((to_stderr(), node_word_plus(num(1), w(1), env)), ::testing::ExitedWithCode(4),
              "core/enc/operators:[0-9]+:node_word_adder: reached invalid code");
  EXPECT_EXIT((to_stderr(), node_word_and(w(1), T(), env)), ::testing::ExitedWithCode(4),
              "node_word_apply_binary: reached invalid code");
  EXPECT_EXIT((to_stderr(), node_word_times(atom("x"), w(1), env)), ::testing::ExitedWithCode(4),
              "node_word_times: reached invalid code");
}

} // namespace
