// The expression manager's simplifying constructors: a table of expressions
// built through the constructors and their simplified forms printed back,
// plus the identities and errors that a printed form cannot show.
#include <functional>

#include "checker/tests/wff/WffTestEnv.h"

namespace {

using E = WffTestEnv;

// One row of the table. The expression is stored as a function and not as a node, because nodes
// need the managers of a fixture and the table is initialised before a fixture exists.
struct SimpCase {
  // Becomes part of the test's name, so it must be unique in the table and consist of letters,
  // digits and underscores.
  const char *name;
  // Receives the running fixture and answers the constructor's result, which may be null, as in
  // and_true_null_is_null.
  std::function<Node *(E &)> build;
  // The printed form, with "<null>" for a null result. Word constants read as sign, signedness,
  // width and value: "0ud4_8" is the unsigned 4-bit 8 and "-0sd4_1" the signed 4-bit -1.
  const char *expected;
};

// Joins the shared environment with the parameter interface, so a test body can use both
// GetParam() and the managers. GoogleTest constructs a new fixture for each row.
class SimplifyTable : public WffTestEnv, public ::testing::WithParamInterface<SimpCase> {};

TEST_P(SimplifyTable, PrintsSimplifiedForm) {
  const SimpCase &c = GetParam();
  // The builder gets this very fixture, so the nodes are made and printed with the same managers.
  // Comparing text makes a failing row readable without inspecting nodes.
  EXPECT_EQ(wff(c.build(*this)), c.expected);
}

// atom() answers the same node for the same name, so writing x(t) twice in a row hands the
// constructor one and the same operand. Rows such as and_idempotent and equal_same depend on that.
Node *x(E &t) { return t.atom("x"); }
Node *y(E &t) { return t.atom("y"); }
// Built with find() and not with ExprMgr_not, so the operand is a plain NOT node and the row
// exercises only the constructor it names.
Node *nx(E &t) { return t.find(NOT, x(t)); }
Node *ny(E &t) { return t.find(NOT, y(t)); }

// Word results are reduced to their width: 15 + 1 in 4 bits is 16, so 0, and 6 * 3 is 18, so 2.
// Bitwise 12 & 10 is 1100 & 1010 = 1000, so 8. Rotating 9 (1001) left by one gives 0011, so 3.
// Joining signed 1 and unsigned 2 of two bits each gives 0110, so unsigned 6. Division truncates
// towards zero, so -7 / 2 is -3 with remainder -1. Mixed signedness blocks folding in and, mod,
// but not in equality. TRUE and null gives null with ExprMgr_and, while ExprMgr_and_nil turns it
// into TRUE.
const SimpCase kCases[] = {
    // Conjunction and disjunction.
    {"and_null_null", [](E &t) { return ExprMgr_and(t.em, nullptr, nullptr); }, "TRUE"},
    {"and_x_null", [](E &t) { return ExprMgr_and(t.em, x(t), nullptr); }, "x"},
    {"and_null_x", [](E &t) { return ExprMgr_and(t.em, nullptr, x(t)); }, "x"},
    {"and_true_null_is_null", [](E &t) { return ExprMgr_and(t.em, t.T(), nullptr); }, "<null>"},
    {"and_nil_true_null", [](E &t) { return ExprMgr_and_nil(t.em, t.T(), nullptr); }, "TRUE"},
    {"and_false_absorbs", [](E &t) { return ExprMgr_and(t.em, x(t), t.F()); }, "FALSE"},
    {"and_idempotent", [](E &t) { return ExprMgr_and(t.em, x(t), x(t)); }, "x"},
    {"and_plain", [](E &t) { return ExprMgr_and(t.em, x(t), y(t)); }, "(x & y)"},
    {"and_words_bitwise", [](E &t) { return ExprMgr_and(t.em, t.uw(4, 12), t.uw(4, 10)); },
     "0ud4_8"},
    {"and_mixed_words_kept", [](E &t) { return ExprMgr_and(t.em, t.uw(4, 12), t.sw(4, 2)); },
     "(0ud4_12 & 0sd4_2)"},
    {"or_true", [](E &t) { return ExprMgr_or(t.em, x(t), t.T()); }, "TRUE"},
    {"or_false", [](E &t) { return ExprMgr_or(t.em, t.F(), y(t)); }, "y"},
    {"or_complement_first",
     [](E &t) { return ExprMgr_or(t.em, t.find(AND, x(t), y(t)), t.find(AND, x(t), ny(t))); }, "x"},
    {"or_complement_second",
     [](E &t) { return ExprMgr_or(t.em, t.find(AND, x(t), y(t)), t.find(AND, nx(t), y(t))); }, "y"},
    {"or_complement_crossed",
     [](E &t) { return ExprMgr_or(t.em, t.find(AND, x(t), y(t)), t.find(AND, y(t), nx(t))); }, "y"},
    {"or_no_complement",
     [](E &t) { return ExprMgr_or(t.em, t.find(AND, x(t), y(t)), t.find(AND, x(t), x(t))); },
     "((x & y) | (x & x))"},
    {"or_words", [](E &t) { return ExprMgr_or(t.em, t.uw(4, 12), t.uw(4, 3)); }, "0ud4_15"},
    // Negation and implication.
    {"not_true", [](E &t) { return ExprMgr_not(t.em, t.T()); }, "FALSE"},
    {"not_not", [](E &t) { return ExprMgr_not(t.em, nx(t)); }, "x"},
    {"not_word", [](E &t) { return ExprMgr_not(t.em, t.sw(4, 0)); }, "-0sd4_1"},
    {"implies_plain", [](E &t) { return ExprMgr_implies(t.em, x(t), y(t)); }, "(!x | y)"},
    {"implies_false_rhs", [](E &t) { return ExprMgr_implies(t.em, x(t), t.F()); }, "!x"},
    {"implies_not_b_b", [](E &t) { return ExprMgr_implies(t.em, ny(t), y(t)); }, "y"},
    {"implies_a_not_a", [](E &t) { return ExprMgr_implies(t.em, x(t), nx(t)); }, "!x"},
    {"implies_false_lhs", [](E &t) { return ExprMgr_implies(t.em, t.F(), x(t)); }, "TRUE"},
    // IFF, XOR, XNOR.
    {"iff_self_kept", [](E &t) { return ExprMgr_iff(t.em, x(t), x(t)); }, "(x <-> x)"},
    {"iff_false", [](E &t) { return ExprMgr_iff(t.em, x(t), t.F()); }, "!x"},
    {"xor_self_kept", [](E &t) { return ExprMgr_xor(t.em, x(t), x(t)); }, "(x xor x)"},
    {"xor_true", [](E &t) { return ExprMgr_xor(t.em, t.T(), x(t)); }, "!x"},
    {"xnor_false", [](E &t) { return ExprMgr_xnor(t.em, t.F(), x(t)); }, "!x"},
    {"xor_words", [](E &t) { return ExprMgr_xor(t.em, t.uw(4, 12), t.uw(4, 10)); }, "0ud4_6"},
    {"iff_typed_without_table", [](E &t) { return ExprMgr_iff_typed(t.em, nullptr, x(t), x(t)); },
     "(x <-> x)"},
    // Relations.
    {"equal_same", [](E &t) { return ExprMgr_equal(t.em, x(t), x(t), nullptr); }, "TRUE"},
    {"equal_true_false", [](E &t) { return ExprMgr_equal(t.em, t.T(), t.F(), nullptr); }, "FALSE"},
    {"equal_negation", [](E &t) { return ExprMgr_equal(t.em, nx(t), x(t), nullptr); }, "FALSE"},
    {"equal_numbers", [](E &t) { return ExprMgr_equal(t.em, t.num(3), t.num(4), nullptr); },
     "FALSE"},
    {"equal_words_any_sign",
     [](E &t) { return ExprMgr_equal(t.em, t.uw(4, 3), t.sw(4, 3), nullptr); }, "TRUE"},
    {"equal_true_without_table", [](E &t) { return ExprMgr_equal(t.em, x(t), t.T(), nullptr); },
     "x = TRUE"},
    {"notequal_numbers", [](E &t) { return ExprMgr_notequal(t.em, t.num(3), t.num(4), nullptr); },
     "TRUE"},
    {"notequal_plain", [](E &t) { return ExprMgr_notequal(t.em, x(t), y(t), nullptr); }, "x != y"},
    {"lt_numbers", [](E &t) { return ExprMgr_lt(t.em, t.num(-2), t.num(1)); }, "TRUE"},
    {"lt_signed_words", [](E &t) { return ExprMgr_lt(t.em, t.sw(4, -1), t.sw(4, 0)); }, "TRUE"},
    {"lt_unsigned_words", [](E &t) { return ExprMgr_lt(t.em, t.uw(4, 15), t.uw(4, 0)); }, "FALSE"},
    {"lt_unsigned_zero", [](E &t) { return ExprMgr_lt(t.em, x(t), t.uw(8, 0)); }, "FALSE"},
    {"lt_max_first", [](E &t) { return ExprMgr_lt(t.em, t.sw(4, 7), x(t)); }, "FALSE"},
    {"lt_plain", [](E &t) { return ExprMgr_lt(t.em, x(t), y(t)); }, "x < y"},
    {"gt_signed_words", [](E &t) { return ExprMgr_gt(t.em, t.sw(4, 0), t.sw(4, -1)); }, "TRUE"},
    {"gt_zero_first", [](E &t) { return ExprMgr_gt(t.em, t.uw(8, 0), x(t)); }, "FALSE"},
    {"gt_max_second", [](E &t) { return ExprMgr_gt(t.em, x(t), t.uw(8, 255)); }, "FALSE"},
    {"le_zero_second", [](E &t) { return ExprMgr_le(t.em, x(t), t.uw(8, 0), nullptr); },
     "x = 0ud8_0"},
    {"le_zero_first", [](E &t) { return ExprMgr_le(t.em, t.uw(8, 0), x(t), nullptr); }, "TRUE"},
    {"le_max_second", [](E &t) { return ExprMgr_le(t.em, x(t), t.sw(8, 127), nullptr); }, "TRUE"},
    {"ge_max_first", [](E &t) { return ExprMgr_ge(t.em, t.uw(8, 255), x(t), nullptr); }, "TRUE"},
    {"ge_zero_first", [](E &t) { return ExprMgr_ge(t.em, t.uw(8, 0), x(t), nullptr); },
     "0ud8_0 = x"},
    {"ge_numbers", [](E &t) { return ExprMgr_ge(t.em, t.num(2), t.num(2), nullptr); }, "TRUE"},
    // Arithmetic.
    {"plus_numbers", [](E &t) { return ExprMgr_plus(t.em, t.num(2), t.num(3)); }, "5"},
    {"plus_wraps", [](E &t) { return ExprMgr_plus(t.em, t.num(2147483647), t.num(1)); },
     "-2147483648"},
    {"plus_zero", [](E &t) { return ExprMgr_plus(t.em, t.num(0), x(t)); }, "x"},
    {"plus_zero_word", [](E &t) { return ExprMgr_plus(t.em, x(t), t.uw(4, 0)); }, "x"},
    {"plus_words_wrap", [](E &t) { return ExprMgr_plus(t.em, t.uw(4, 15), t.uw(4, 1)); }, "0ud4_0"},
    {"minus_from_zero", [](E &t) { return ExprMgr_minus(t.em, t.num(0), x(t)); }, "-x"},
    {"minus_numbers", [](E &t) { return ExprMgr_minus(t.em, t.num(2), t.num(5)); }, "-3"},
    {"times_zero_number_word", [](E &t) { return ExprMgr_times(t.em, t.num(0), t.uw(4, 3)); }, "0"},
    {"times_zero_word", [](E &t) { return ExprMgr_times(t.em, x(t), t.uw(4, 0)); }, "0ud4_0"},
    {"times_one", [](E &t) { return ExprMgr_times(t.em, t.num(1), x(t)); }, "x"},
    {"times_words", [](E &t) { return ExprMgr_times(t.em, t.uw(4, 6), t.uw(4, 3)); }, "0ud4_2"},
    {"divide_truncates", [](E &t) { return ExprMgr_divide(t.em, t.num(-7), t.num(2)); }, "-3"},
    {"divide_symbolic_by_zero", [](E &t) { return ExprMgr_divide(t.em, x(t), t.num(0)); }, "x / 0"},
    {"divide_by_one", [](E &t) { return ExprMgr_divide(t.em, x(t), t.num(1)); }, "x"},
    {"divide_signed_words", [](E &t) { return ExprMgr_divide(t.em, t.sw(4, -7), t.sw(4, 2)); },
     "-0sd4_3"},
    {"mod_sign_of_dividend", [](E &t) { return ExprMgr_mod(t.em, t.num(-7), t.num(2)); }, "-1"},
    {"mod_unsigned_words", [](E &t) { return ExprMgr_mod(t.em, t.uw(4, 7), t.uw(4, 3)); },
     "0ud4_1"},
    {"mod_mixed_words_kept", [](E &t) { return ExprMgr_mod(t.em, t.sw(4, 7), t.uw(4, 3)); },
     "0sd4_7 mod 0ud4_3"},
    {"unary_minus_word", [](E &t) { return ExprMgr_unary_minus(t.em, t.uw(4, 1)); }, "0ud4_15"},
    {"plus_number_word", [](E &t) { return ExprMgr_plus_number(t.em, t.uw(4, 14), t.num(3)); },
     "0ud4_1"},
    {"plus_number_negative", [](E &t) { return ExprMgr_plus_number(t.em, t.sw(4, 1), t.num(-3)); },
     "-0sd4_2"},
    {"increment_number", [](E &t) { return ExprMgr_increment(t.em, t.num(9)); }, "10"},
    {"decrement_word", [](E &t) { return ExprMgr_decrement(t.em, t.uw(4, 0)); }, "0ud4_15"},
    // Word operators.
    {"shift_by_width", [](E &t) { return ExprMgr_left_shift(t.em, t.uw(8, 1), t.num(8)); },
     "0ud8_0"},
    {"shift_by_zero", [](E &t) { return ExprMgr_left_shift(t.em, t.uw(8, 5), t.uw(3, 0)); },
     "0ud8_5"},
    {"shift_negative_kept", [](E &t) { return ExprMgr_left_shift(t.em, t.uw(8, 1), t.num(-1)); },
     "0ud8_1 << -1"},
    {"right_shift_signed", [](E &t) { return ExprMgr_right_shift(t.em, t.sw(8, -8), t.num(2)); },
     "-0sd8_2"},
    {"right_shift_unsigned", [](E &t) { return ExprMgr_right_shift(t.em, t.uw(8, 128), t.num(3)); },
     "0ud8_16"},
    {"rotate_left", [](E &t) { return ExprMgr_left_rotate(t.em, t.uw(4, 9), t.num(1)); }, "0ud4_3"},
    {"rotate_right_signed_amount",
     [](E &t) { return ExprMgr_right_rotate(t.em, t.uw(4, 3), t.sw(4, 1)); }, "0ud4_9"},
    {"select_signed_gives_unsigned",
     [](E &t) { return ExprMgr_bit_select(t.em, t.sw(8, -1), t.find(COLON, t.num(3), t.num(0))); },
     "0ud4_15"},
    {"select_symbolic",
     [](E &t) { return ExprMgr_bit_select(t.em, x(t), t.find(COLON, t.num(3), t.num(0))); },
     "x[3 : 0]"},
    {"concatenate_words", [](E &t) { return ExprMgr_concatenate(t.em, t.sw(2, 1), t.uw(2, 2)); },
     "0ud4_6"},
    {"cast_bool_word", [](E &t) { return ExprMgr_cast_bool(t.em, t.uw(4, 8)); }, "TRUE"},
    {"cast_bool_zero", [](E &t) { return ExprMgr_cast_bool(t.em, t.uw(4, 0)); }, "FALSE"},
    {"word1_true", [](E &t) { return ExprMgr_word1(t.em, t.T()); }, "0ud1_1"},
    {"signed_cast", [](E &t) { return ExprMgr_signed(t.em, t.uw(4, 15)); }, "-0sd4_1"},
    {"unsigned_cast", [](E &t) { return ExprMgr_unsigned(t.em, t.sw(4, -1)); }, "0ud4_15"},
    {"extend_unsigned", [](E &t) { return ExprMgr_extend(t.em, nullptr, t.uw(4, 15), t.num(4)); },
     "0ud8_15"},
    {"extend_signed", [](E &t) { return ExprMgr_extend(t.em, nullptr, t.sw(4, -1), t.num(4)); },
     "-0sd8_1"},
    {"resize_up_signed", [](E &t) { return ExprMgr_resize(t.em, nullptr, t.sw(4, -2), t.num(6)); },
     "-0sd6_2"},
    {"resize_down_unsigned",
     [](E &t) { return ExprMgr_resize(t.em, nullptr, t.uw(8, 0xAB), t.num(4)); }, "0ud4_11"},
    {"resize_down_signed_keeps_sign",
     [](E &t) { return ExprMgr_resize(t.em, nullptr, t.sw(8, -3), t.num(4)); }, "-0sd4_3"},
    {"resize_same", [](E &t) { return ExprMgr_resize(t.em, nullptr, t.uw(8, 3), t.num(8)); },
     "0ud8_3"},
    {"sizeof_word", [](E &t) { return ExprMgr_sizeof(t.em, t.sw(12, 0)); }, "12"},
    {"word_constant_without_table",
     [](E &t) { return ExprMgr_word_constant(t.em, nullptr, UWCONST, t.num(5), t.num(3)); },
     "uwconst(5, 3)"},
    // Others.
    {"toint_number", [](E &t) { return ExprMgr_toint(t.em, t.num(4)); }, "4"},
    {"range_same_numbers", [](E &t) { return ExprMgr_range(t.em, t.num(2), t.num(2)); }, "2"},
    {"range_plain", [](E &t) { return ExprMgr_range(t.em, t.num(1), t.num(3)); }, "1 .. 3"},
    {"union_same", [](E &t) { return ExprMgr_union(t.em, t.num(1), t.num(1)); }, "1"},
    {"union_singleton_range",
     [](E &t) { return ExprMgr_union(t.em, t.find(TWODOTS, t.num(1), t.num(1)), t.num(1)); }, "1"},
    {"union_plain", [](E &t) { return ExprMgr_union(t.em, t.num(1), t.num(2)); }, "1 union 2"},
    {"setin_range",
     [](E &t) { return ExprMgr_setin(t.em, t.num(2), t.find(TWODOTS, t.num(1), t.num(3)), nullptr); },
     "TRUE"},
    {"setin_kept",
     [](E &t) { return ExprMgr_setin(t.em, x(t), t.find(UNION, t.num(1), t.num(3)), nullptr); },
     "x in 1 union 3"},
    {"next_constant", [](E &t) { return ExprMgr_next(t.em, t.num(3), nullptr); }, "3"},
    {"next_range",
     [](E &t) { return ExprMgr_next(t.em, t.find(TWODOTS, t.num(1), t.num(3)), nullptr); },
     "1 .. 3"},
    {"next_plain", [](E &t) { return ExprMgr_next(t.em, x(t), nullptr); }, "next(x)"},
    {"attime_word", [](E &t) { return ExprMgr_attime(t.em, t.uw(2, 1), 4, nullptr); }, "0ud2_1"},
    // If-then-else.
    {"ite_true_guard", [](E &t) { return ExprMgr_ite(t.em, t.T(), x(t), y(t), nullptr); }, "x"},
    {"ite_same_branches", [](E &t) { return ExprMgr_ite(t.em, x(t), y(t), y(t), nullptr); }, "y"},
    {"ite_true_false", [](E &t) { return ExprMgr_ite(t.em, x(t), t.T(), t.F(), nullptr); }, "x"},
    {"ite_false_true", [](E &t) { return ExprMgr_ite(t.em, x(t), t.F(), t.T(), nullptr); }, "!x"},
    {"ite_plain", [](E &t) { return ExprMgr_ite(t.em, x(t), t.num(1), t.num(2), nullptr); },
     "case\nx : 1;\nTRUE : 2;\nesac"},
};

// The last argument names each instance after its row instead of its index, so a single row can be
// run as ExprMgr/SimplifyTable.PrintsSimplifiedForm/and_plain.
INSTANTIATE_TEST_SUITE_P(ExprMgr, SimplifyTable, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

using ExprMgrTest = WffTestEnv;

// Equal requests must give the same pointer, both from the constructor and from a direct find().
// Other tests here compare results with EXPECT_EQ on pointers, which works only because of this
// sharing.
TEST_F(ExprMgrTest, ConstructorsAnswerSharedNodes) {
  Node *a = ExprMgr_and(em, atom("p"), atom("q"));
  EXPECT_EQ(a, ExprMgr_and(em, atom("p"), atom("q")));
  EXPECT_EQ(a, find(AND, atom("p"), atom("q")));
  EXPECT_EQ(ExprMgr_number(em, 7), num(7));
  // Compares a number node with a plain int, so the caller need not build a second node.
  EXPECT_TRUE(ExprMgr_is_number(em, num(7), 7));
  EXPECT_FALSE(ExprMgr_is_number(em, num(7), 8));
  // Operands are never reordered.
  EXPECT_EQ(node_get_left(ExprMgr_or(em, atom("q"), atom("p"))), atom("q"));
}

TEST_F(ExprMgrTest, TrueAndFalseRecognisedByType) {
  // NodeMgr_new_node bypasses the sharing, so this node is not the one T() answers although its
  // type is the same. A recogniser that compared pointers would miss it.
  Node *unshared_true = NodeMgr_new_node(mgr, TRUEEXP, nullptr, nullptr);
  EXPECT_TRUE(ExprMgr_is_true(em, unshared_true));
  EXPECT_FALSE(ExprMgr_is_false(em, unshared_true));
  // The simplification has to accept the unshared TRUE as well: it is dropped and the other
  // operand is answered as it is.
  EXPECT_EQ(ExprMgr_and(em, unshared_true, atom("p")), atom("p"));
}

// The boolean range is the list FALSE, TRUE in exactly this order. The same two values the other
// way round form a different list and are not recognised, so code that builds the range itself has
// to keep the order.
TEST_F(ExprMgrTest, BooleanRangeIsOneList) {
  Node *range = ExprMgr_boolean_range(em);
  EXPECT_EQ(range, list({F(), T()}));
  EXPECT_TRUE(ExprMgr_is_boolean_range(em, range));
  EXPECT_FALSE(ExprMgr_is_boolean_range(em, list({T(), F()})));
}

// a -> b is built as !a | b. The pointer comparison also shows that the pieces are the shared NOT
// and OR nodes, so code that walks a result from this constructor meets an OR at its root.
TEST_F(ExprMgrTest, ImpliesNeverBuildsAnImpliesNode) {
  Node *r = ExprMgr_implies(em, atom("a"), atom("b"));
  EXPECT_EQ(r, find(OR, find(NOT, atom("a")), atom("b")));
}

// The comparisons follow the signedness of the word. Unsigned 200 and signed -56 have the same
// eight bits, since 200 - 256 = -56, yet the first is at least 100 and the second is not.
TEST_F(ExprMgrTest, ComparisonsWithNumbersAndZero) {
  EXPECT_TRUE(ExprMgr_is_ge_to_number(em, num(3), num(3)));
  EXPECT_FALSE(ExprMgr_is_ge_to_number(em, num(2), num(3)));
  EXPECT_TRUE(ExprMgr_is_ge_to_number(em, uw(8, 200), num(100)));
  EXPECT_FALSE(ExprMgr_is_ge_to_number(em, sw(8, -56), num(100)));
  // A signed zero against a negative number: the comparison must be a signed one, as -1 read as
  // unsigned would be larger than 0.
  EXPECT_TRUE(ExprMgr_is_ge_to_number(em, sw(8, 0), num(-1)));
  // A width of 70 does not fit in one 64-bit integer, so the zero test has to cope with wider
  // values.
  EXPECT_TRUE(ExprMgr_is_equal_to_zero(em, uw(70, 0)));
  EXPECT_FALSE(ExprMgr_is_equal_to_zero(em, num(1)));
  // The largest 4-bit value is 2^4 - 1 = 15 when unsigned and 2^3 - 1 = 7 when signed. A plain
  // NUMBER has no width and so no maximum, and the answer is null.
  EXPECT_EQ(ExprMgr_word_max_value(em, 4, NUMBER_UNSIGNED_WORD), uw(4, 15));
  EXPECT_EQ(ExprMgr_word_max_value(em, 4, NUMBER_SIGNED_WORD), sw(4, 7));
  EXPECT_EQ(ExprMgr_word_max_value(em, 4, NUMBER), nullptr);
}

// Repeats the limit and wrap-around rules at 70 bits, where arithmetic on a single 64-bit integer
// would give wrong results.
TEST_F(ExprMgrTest, WideWordsBeyondSixtyFourBits) {
  Node *max = ExprMgr_word_max_value(em, 70, NUMBER_UNSIGNED_WORD);
  // Nothing of this width exceeds the maximum, so max < x folds to FALSE although x is only a name
  // with no known value.
  EXPECT_EQ(ExprMgr_lt(em, max, atom("x")), F());
  // 2^70 - 1 plus one is 2^70, which wraps to zero at this width.
  EXPECT_EQ(ExprMgr_increment(em, max), uw(70, 0));
  Node *smax = ExprMgr_word_max_value(em, 70, NUMBER_SIGNED_WORD);
  // The signed maximum is 2^69 - 1, and being at least as large as x holds whatever x is, so the
  // relation folds to TRUE.
  EXPECT_EQ(ExprMgr_ge(em, smax, atom("x"), nullptr), T());
  // max + 1 wraps to the smallest signed value, whose negation is itself.
  Node *smin = ExprMgr_plus_number(em, smax, num(1));
  // The smallest value is -2^69. Its negation, 2^69, is one more than the largest signed value and
  // wraps back to -2^69.
  EXPECT_EQ(ExprMgr_unary_minus(em, smin), smin);
  // Adding -1 to zero gives -1, whose bits are all ones in two's complement. Inverting zero gives
  // the same bits, and sharing makes both results one node.
  EXPECT_EQ(ExprMgr_plus_number(em, sw(70, 0), num(-1)), ExprMgr_not(em, sw(70, 0)));
}

// An operand that is neither a number nor a word, here a name and then TRUE, ends the process with
// code 4. This differs from the user errors of ErrorTable, which unwind to the caller.
TEST_F(ExprMgrTest, IsNotTypeIsAnInvalidCodeStop) {
  // to_stderr() is part of the tested statement, so it takes effect in the child process, whose
  // stderr is what the pattern is matched against.
  EXPECT_EXIT((to_stderr(), ExprMgr_is_equal_to_zero(em, atom("x"))), ::testing::ExitedWithCode(4),
              "core/wff/ExprMgr:[0-9]+:ExprMgr_is_equal_to_zero: reached invalid code");
  EXPECT_EXIT((to_stderr(), ExprMgr_is_ge_to_number(em, T(), num(1))), ::testing::ExitedWithCode(4),
              "reached invalid code");
}

// One row of an erroneous construction. As in SimpCase, the build is deferred until a fixture
// exists.
struct ErrorCase {
  const char *name;
  // The returned node is ignored, because the constructor is expected to unwind before it can
  // answer one.
  std::function<Node *(E &)> build;
  // A fragment that has to occur somewhere in the reported text, so a row need not spell out the
  // whole output.
  const char *message;
};

// A separate class gives the error rows their own parameter type; apart from that the environment
// is the same as for the simplification table.
class ErrorTable : public WffTestEnv, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorTable, ReportsUserErrorAndUnwinds) {
  const ErrorCase &c = GetParam();
  // raises() has to report that the call was left by unwinding. A constructor that returned
  // normally fails here even if it had printed the right message.
  EXPECT_TRUE(raises([&] { c.build(*this); }));
  EXPECT_NE(take_errors().find(c.message), std::string::npos) << c.message;
}

// Only constant operands are rejected at construction: 7 / 0 is an error, while x / 0 is kept as
// an expression in the table above. The shift limit is the width itself, so shifting an 8-bit word
// by 8 still gives 0 and 9 is the first amount refused. For the rotation, 5 is likewise one more
// than the width of 4. The amount may be a number or a word, as the two shift rows show.
const ErrorCase kErrors[] = {
    {"divide_by_zero", [](E &t) { return ExprMgr_divide(t.em, t.num(7), t.num(0)); },
     "Division by zero: 0"},
    {"mod_by_zero", [](E &t) { return ExprMgr_mod(t.em, t.num(7), t.num(0)); }, "Division by zero"},
    {"divide_word_by_zero", [](E &t) { return ExprMgr_divide(t.em, t.uw(4, 3), t.uw(4, 0)); },
     "Division by zero"},
    {"mod_signed_word_by_zero", [](E &t) { return ExprMgr_mod(t.em, t.sw(4, 3), t.sw(4, 0)); },
     "Division by zero"},
    {"shift_out_of_range", [](E &t) { return ExprMgr_left_shift(t.em, t.uw(8, 1), t.num(9)); },
     "Right operand of shift is out of range"},
    {"right_shift_out_of_range",
     [](E &t) { return ExprMgr_right_shift(t.em, t.uw(8, 1), t.uw(8, 200)); },
     "Right operand of shift is out of range"},
    {"rotate_out_of_range", [](E &t) { return ExprMgr_right_rotate(t.em, t.uw(4, 1), t.num(5)); },
     "Right operand of rotate is out of range"},
};

// Reusing the prefix ExprMgr is allowed because the suite name differs, giving names such as
// ExprMgr/ErrorTable.ReportsUserErrorAndUnwinds/mod_by_zero.
INSTANTIATE_TEST_SUITE_P(ExprMgr, ErrorTable, ::testing::ValuesIn(kErrors),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ExprMgrTest, IteDropsFailureBranchWithWarning) {
  // The failure node stands for the branch taken when no condition of a case holds. Its 12 is the
  // line number that the warning prints.
  Node *failure = ErrorMgr_make_failure(errors, "case conditions are not exhaustive", 1, 12);
  // With a FALSE then-branch the failure is replaced as if it were TRUE, so g ? FALSE : TRUE
  // reduces to !g. The loss of the failure is what the warning reports.
  EXPECT_EQ(ExprMgr_ite(em, atom("g"), F(), failure, nullptr), find(NOT, atom("g")));
  EXPECT_EQ(take_errors(), "WARNING: line: 12: case conditions are not exhaustive\n");
  // With a TRUE then-branch the failure counts as FALSE instead, and g ? TRUE : FALSE is simply g.
  EXPECT_EQ(ExprMgr_ite(em, atom("g"), T(), failure, nullptr), atom("g"));
  // Any other then-branch keeps the failure inside the case.
  Node *kept = ExprMgr_ite(em, atom("g"), num(1), failure, nullptr);
  // The right child of the CASE node is the else part, so the failure is still there for whoever
  // evaluates the case later.
  EXPECT_EQ(node_get_right(kept), failure);
}

TEST_F(ExprMgrTest, IteMergesGuardsOfEqualValues) {
  // case g : 1; h : 1; TRUE : 2; esac  ->  case g | h : 1; TRUE : 2; esac
  Node *inner = ExprMgr_ite(em, atom("h"), num(1), num(2), nullptr);
  // Both levels answer 1 in their first branch, so the two guards are joined with OR, the outer
  // one first, and one case node disappears. The remaining else value is the 2 of the inner case.
  Node *r = ExprMgr_ite(em, atom("g"), num(1), inner, nullptr);
  EXPECT_EQ(r, find(CASE, find(COLON, find(OR, atom("g"), atom("h")), num(1)), num(2)));
  // A then-branch whose first guard is g is replaced by its first value.
  Node *then_case = find(CASE, find(COLON, atom("g"), num(5)), num(6));
  // Inside the then-branch g is already known to hold, so its own test of g must succeed and give
  // 5. The 6 could not be reached and is dropped, leaving g ? 5 : 7.
  Node *s = ExprMgr_ite(em, atom("g"), then_case, num(7), nullptr);
  EXPECT_EQ(s, find(CASE, find(COLON, atom("g"), num(5)), num(7)));
}

// The operator code selects the constructor, so the results are simplified just as with a direct
// call: 2 + 3 becomes 5, and an implication with a FALSE left side becomes TRUE.
TEST_F(ExprMgrTest, ApplyOpReachesTheConstructors) {
  EXPECT_EQ(ExprMgr_apply_op(em, nullptr, PLUS, num(2), num(3)), num(5));
  EXPECT_EQ(ExprMgr_apply_op(em, nullptr, IMPLIES, F(), atom("a")), T());
  // CASE passes its guard and value together as a COLON node on the left and the else part on the
  // right. The guard is TRUE, so the value 1 is the answer.
  EXPECT_EQ(ExprMgr_apply_op(em, nullptr, CASE, find(COLON, T(), num(1)), num(2)), num(1));
  // The time arrives as a number node. A constant is the same at all times, so 4 loses its ATTIME,
  // while the name in the next check keeps it.
  EXPECT_EQ(ExprMgr_apply_op(em, nullptr, ATTIME, num(4), num(2)), num(4));
  EXPECT_EQ(ExprMgr_apply_op(em, nullptr, ATTIME, atom("a"), num(2)),
            find(ATTIME, atom("a"), num(2)));
  // Unknown operators are built as they are.
  EXPECT_EQ(ExprMgr_apply_op(em, nullptr, OP_GLOBAL, T(), nullptr), find(OP_GLOBAL, T()));
  // The argument order differs from the node: the first argument, 4, becomes the right child and
  // the converted expression the left one.
  EXPECT_EQ(ExprMgr_int_to_word(em, num(4), atom("i")),
            find(CAST_TO_UNSIGNED_WORD, atom("i"), num(4)));
  // The function's name goes to the left and the argument list, unchanged, to the right.
  EXPECT_EQ(ExprMgr_function_call(em, atom("f"), list({num(1)})),
            find(NFUNCTION, atom("f"), list({num(1)})));
}

TEST_F(ExprMgrTest, AndFromList) {
  // The empty conjunction is TRUE, the neutral element of AND.
  EXPECT_EQ(ExprMgr_and_from_list(em, nullptr, nullptr), T());
  // The TRUE in the middle leaves no trace: the result is the same shared node as a & b built
  // directly.
  EXPECT_EQ(ExprMgr_and_from_list(em, list({atom("a"), T(), atom("b")}), nullptr),
            find(AND, atom("a"), atom("b")));
  // A node that is not a list is treated as a single expression, which is simplified too: 1 + 2
  // becomes 3.
  EXPECT_EQ(ExprMgr_and_from_list(em, find(PLUS, num(1), num(2)), nullptr), num(3));
}

// A DAG in which every level reads the level below twice (2^n paths to
// the bottom) and tens of thousands of levels deep: each node is mapped once
// and the walk needs no call stack of that depth. Where no next() lies
// below, nodes are kept as they are.
TEST_F(ExprMgrTest, MapNextVisitsSharedNodesOnce) {
  // The callback is handed the whole NEXT node, not its operand, so taking the left child turns
  // next(x) into x.
  const std::function<Node *(Node *)> drop = [](Node *n) { return node_get_left(n); };
  // The depths grow in difficulty: 3 is easy to follow by hand, 60 would need about 2^60 steps if
  // shared nodes were visited once per path, and 40000 would put a recursive walk under heavy
  // stack pressure.
  for (int levels : {3, 60, 40000}) {
    SCOPED_TRACE(levels);
    Node *with_next = find(NEXT, atom("x"));
    Node *without = atom("x");
    Node *expected = atom("x");
    for (int i = 0; i < levels; ++i) {
      // The level below is used twice, directly under the AND and again inside the OR, so the
      // number of paths doubles while only two nodes are added per level.
      with_next = find(AND, with_next, find(OR, with_next, atom("y")));
      without = find(AND, without, find(OR, without, atom("y")));
      expected = find(AND, expected, find(OR, expected, atom("y")));
    }
    // Comparing pointers is enough because find() shares equal nodes, and it avoids a structural
    // comparison that would itself follow all the paths.
    EXPECT_EQ(Expr_map_next(mgr, with_next, drop), expected);
    EXPECT_EQ(Expr_map_next(mgr, without, drop), without);
  }
  // For CAST_BOOL only the left operand is mapped. The next(z) on the right has to survive
  // untouched.
  EXPECT_EQ(Expr_map_next(mgr, find(CAST_BOOL, find(NEXT, atom("x")), find(NEXT, atom("z"))), drop),
            find(CAST_BOOL, atom("x"), find(NEXT, atom("z"))));
  // A null expression is answered as null, without calling drop, which would read a child of it.
  EXPECT_EQ(Expr_map_next(mgr, nullptr, drop), nullptr);
}

} // namespace
