// Word arithmetic on ADD arrays, checked against machine arithmetic: the
// operands are words whose bits are DD variables, and every result is
// evaluated under every assignment of those variables.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "checker/core/enc/utils/AddArray.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/tests/dd/DdTestEnv.h"

namespace {

constexpr int kWidth = 3;  // operands a (variables 0..2) and b (3..5)

// Fixture that builds operand words, collects the arrays to destroy, and reads a result back as a
// number under a chosen assignment of the variables.
class AddArrayTest : public DdTestEnv {
 protected:
  void TearDown() override {
    // The arrays hold references to diagrams, so they go before the reference check, which would
    // otherwise count them. The base class comes last because both steps still use dd.
    for (AddArray* a : owned_) AddArray_destroy(dd, a);
    EXPECT_EQ(dd_check_zero_ref(dd), 0);
    DdTestEnv::TearDown();
  }

  // Hands the array to the fixture and returns it, so calls can be nested. An array may be kept
  // only once, or TearDown would destroy it twice.
  AddArray* keep(AddArray* a) {
    owned_.push_back(a);
    return a;
  }

  // A word whose bit i is the variable first + i.
  AddArray* var_word(int first, int width) {
    AddArray* w = AddArray_create(width);
    // With first = 3 and width = 3, bits 0, 1 and 2 become variables 3, 4 and 5.
    for (int i = 0; i < width; ++i) AddArray_set_n(w, i, add_new_var_with_index(dd, first + i));
    return keep(w);
  }

  AddArray* const_word(uint64_t value, int width) {
    auto* words = PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR);
    return keep(AddArray_from_word_number(
        dd, WordNumberMgr_integer_to_word_number(words, value, width)));
  }

  // The leaf of f under an assignment (bit v of `bits` is variable v).
  Node* leaf_at(add_ptr f, unsigned bits) {
    // Follows a single path down: with bits = 5, variables 0 and 2 take the then branch and the
    // others the else branch. Variables that do not occur on the path have no effect.
    while (!add_is_leaf(dd, f)) {
      const int v = add_get_index(dd, f);
      f = (bits >> v & 1) ? add_then(dd, f) : add_else(dd, f);
    }
    return add_get_leaf(dd, f);
  }

  // The word's value under an assignment; nullopt when a bit is a FAILURE.
  std::optional<uint64_t> value_at(AddArray* w, unsigned bits) {
    uint64_t value = 0;
    for (int i = 0; i < AddArray_get_size(w); ++i) {
      Node* leaf = leaf_at(AddArray_get_n(w, i), bits);
      // One failing bit makes the whole word count as failed, even if lower bits were already
      // read.
      if (node_get_type(leaf) == FAILURE) return std::nullopt;
      // A leaf that is neither true nor false is reported, but the loop goes on and reads it as 0.
      EXPECT_TRUE(leaf == true_node() || leaf == false_node());
      if (leaf == true_node()) value |= uint64_t{1} << i;
    }
    return value;
  }

  // The FAILURE message of bit i under an assignment ("" when not one).
  std::string failure_at(AddArray* w, int i, unsigned bits) {
    Node* leaf = leaf_at(AddArray_get_n(w, i), bits);
    if (node_get_type(leaf) != FAILURE) return "";
    return ErrorMgr_failure_get_message(errmgr, leaf);
  }

  // Arrays that TearDown destroys; tests must not destroy them themselves.
  std::vector<AddArray*> owned_;
};

// Reads the low bits as two's complement: in 3 bits, 6 has the sign bit 4 set and becomes 6 - 8 =
// -2, while 3 stays 3. The value must already fit the width.
int64_t to_signed(uint64_t v, int width) {
  const uint64_t sign = uint64_t{1} << (width - 1);
  return (v & sign) ? static_cast<int64_t>(v) - (int64_t{1} << width) : static_cast<int64_t>(v);
}
// Keeps the low bits. Conversion to unsigned is modular, so negative values wrap as a machine word
// does: -1 in 3 bits gives 7.
uint64_t wrap(int64_t v, int width) { return static_cast<uint64_t>(v) & ((uint64_t{1} << width) - 1); }

using WordOp = AddArray* (*)(DDMgr*, AddArray*, AddArray*);
// The expected value, nullopt for a FAILURE.
using Reference = std::function<std::optional<uint64_t>(uint64_t a, uint64_t b)>;

// Pairs an operation on diagrams with a plain C++ function that computes the same result; the name
// only labels failures.
struct OpCase {
  const char* name;
  WordOp op;
  Reference expected;
};

// Comparisons give a word of one bit, so the expected value is 1 or 0.
std::optional<uint64_t> bit(bool b) { return b ? 1 : 0; }

TEST_F(AddArrayTest, EveryOperatorAgreesWithMachineArithmetic) {
  const int n = kWidth;
  // s turns a 3-bit pattern into -4..3 and w wraps a result back. Signed division follows C++ and
  // truncates towards zero, with the remainder taking the dividend's sign: pattern 5 is -3, so
  // dividing by 2 gives -1, pattern 7, and remainder -1, also 7. Dividing -4 by -1 gives 4, which
  // wraps to the pattern of -4 again.
  const auto s = [n](uint64_t v) { return to_signed(v, n); };
  const auto w = [n](int64_t v) -> std::optional<uint64_t> { return wrap(v, n); };
  const OpCase cases[] = {
      {"plus", AddArray_word_plus, [&](uint64_t a, uint64_t b) { return w(a + b); }},
      {"minus", AddArray_word_minus, [&](uint64_t a, uint64_t b) { return w(a - b); }},
      {"times", AddArray_word_times, [&](uint64_t a, uint64_t b) { return w(a * b); }},
      {"udiv", AddArray_word_unsigned_divide,
       [&](uint64_t a, uint64_t b) { return b == 0 ? std::nullopt : w(a / b); }},
      {"umod", AddArray_word_unsigned_mod,
       [&](uint64_t a, uint64_t b) { return b == 0 ? std::nullopt : w(a % b); }},
      {"sdiv", AddArray_word_signed_divide,
       [&](uint64_t a, uint64_t b) { return b == 0 ? std::nullopt : w(s(a) / s(b)); }},
      {"smod", AddArray_word_signed_mod,
       [&](uint64_t a, uint64_t b) { return b == 0 ? std::nullopt : w(s(a) % s(b)); }},
      {"equal", AddArray_word_equal, [&](uint64_t a, uint64_t b) { return bit(a == b); }},
      {"notequal", AddArray_word_notequal, [&](uint64_t a, uint64_t b) { return bit(a != b); }},
      {"ult", AddArray_word_unsigned_less, [&](uint64_t a, uint64_t b) { return bit(a < b); }},
      {"ule", AddArray_word_unsigned_less_equal,
       [&](uint64_t a, uint64_t b) { return bit(a <= b); }},
      {"ugt", AddArray_word_unsigned_greater, [&](uint64_t a, uint64_t b) { return bit(a > b); }},
      {"uge", AddArray_word_unsigned_greater_equal,
       [&](uint64_t a, uint64_t b) { return bit(a >= b); }},
      {"slt", AddArray_word_signed_less, [&](uint64_t a, uint64_t b) { return bit(s(a) < s(b)); }},
      {"sle", AddArray_word_signed_less_equal,
       [&](uint64_t a, uint64_t b) { return bit(s(a) <= s(b)); }},
      {"sgt", AddArray_word_signed_greater,
       [&](uint64_t a, uint64_t b) { return bit(s(a) > s(b)); }},
      {"sge", AddArray_word_signed_greater_equal,
       [&](uint64_t a, uint64_t b) { return bit(s(a) >= s(b)); }},
      // Amounts above the width give FAILURE leaves (a 3-bit amount reaches 7).
      {"lshift", AddArray_word_left_shift,
       [&](uint64_t a, uint64_t b) { return b > 3 ? std::nullopt : w(a << b); }},
      {"urshift", AddArray_word_unsigned_right_shift,
       [&](uint64_t a, uint64_t b) { return b > 3 ? std::nullopt : w(a >> b); }},
      {"srshift", AddArray_word_signed_right_shift,
       [&](uint64_t a, uint64_t b) {
         // A shift by 2 already fills all three bits with the sign, so limiting 3 to 2 changes
         // nothing: -4 >> 2 is -1, pattern 7.
         return b > 3 ? std::nullopt : w(s(a) >> std::min<uint64_t>(b, 2));
       }},
      {"rrotate", AddArray_word_right_rotate,
       [&](uint64_t a, uint64_t b) {
         // An amount of 3 is a full turn and counts as 0; the left part then lies wholly above the
         // word and w cuts it off. For a = 1 and b = 1 the result is 0 | 4 = 4.
         return b > 3 ? std::nullopt : w((a >> (b % 3)) | (a << (3 - b % 3)));
       }},
      {"lrotate", AddArray_word_left_rotate,
       [&](uint64_t a, uint64_t b) {
         // The mirror image: a = 4 and b = 1 give 8 | 1 = 9, which w cuts to 1.
         return b > 3 ? std::nullopt : w((a << (b % 3)) | (a >> (3 - b % 3)));
       }},
  };
  // The operands use separate variables, a the lower three and b the upper three, so one 6-bit
  // number describes both: 43, binary 101011, means a = 3 and b = 5.
  AddArray* a = var_word(0, n);
  AddArray* b = var_word(n, n);
  for (const OpCase& c : cases) {
    // The operation runs once on the symbolic words; the loop then evaluates that one result for
    // all 64 operand pairs.
    AddArray* r = keep(c.op(dd, a, b));
    for (unsigned bits = 0; bits < 64; ++bits) {
      const uint64_t va = bits & 7;
      const uint64_t vb = bits >> 3 & 7;
      EXPECT_EQ(value_at(r, bits), c.expected(va, vb)) << c.name << " " << va << " " << vb;
    }
  }
}

TEST_F(AddArrayTest, DivisionByZeroFailsInEveryBitOnly) {
  AddArray* a = const_word(6, kWidth);
  AddArray* b = var_word(0, kWidth);
  for (WordOp op : {AddArray_word_unsigned_divide, AddArray_word_signed_mod}) {
    AddArray* r = keep(op(dd, a, b));
    for (int i = 0; i < kWidth; ++i) {
      // Assignment 0 makes b zero and every bit must fail; assignment 1 makes b one, and the same
      // diagrams must then hold ordinary values.
      EXPECT_EQ(failure_at(r, i, 0), "Division by zero");
      EXPECT_EQ(failure_at(r, i, 1), "");
    }
  }
}

// One listed case: make builds the result array when it is called, and expected is the word's
// value, or nullopt for a failure.
struct EdgeCase {
  const char* name;
  std::function<AddArray*(AddArrayTest*)> make;
  std::optional<uint64_t> expected;
};

// Makes the word builders public and adds integer amounts, so that shifts can be tried with both a
// word and a number as right operand.
class AddArrayEdgeTest : public AddArrayTest {
 public:
  using AddArrayTest::const_word;
  using AddArrayTest::keep;
  // An integer amount: the ADD of one NUMBER leaf.
  AddArray* int_amount(int value) { return keep(AddArray_create_from_add(add_leaf(dd, number(value)))); }
  DDMgr* manager() { return dd; }
};

TEST_F(AddArrayEdgeTest, ListedEdgeCases) {
  using T = AddArrayEdgeTest;
  auto* self = this;
  const auto c8 = [self](uint64_t v) { return self->const_word(v, 8); };
  DDMgr* m = manager();
  // Values wrap at 8 bits: 200 + 100 = 300 - 256 = 44, and 0xF9 stands for -7, so -7 / 2 = -3 is
  // 0xFD. A shift by the full width, 8, is still allowed and gives 0, while 9 fails. Resizing
  // takes the new width but extending takes the number of added bits, so resizing 0x80 to 10 and
  // extending it by 2 both give 0x380 when signed.
  const EdgeCase cases[] = {
      {"200+100", [&](auto*) { return AddArray_word_plus(m, c8(200), c8(100)); }, 44},
      {"3-5", [&](auto*) { return AddArray_word_minus(m, c8(3), c8(5)); }, 254},
      {"16*16", [&](auto*) { return AddArray_word_times(m, c8(16), c8(16)); }, 0},
      {"7/2", [&](auto*) { return AddArray_word_unsigned_divide(m, c8(7), c8(2)); }, 3},
      {"7%2", [&](auto*) { return AddArray_word_unsigned_mod(m, c8(7), c8(2)); }, 1},
      {"-7/2", [&](auto*) { return AddArray_word_signed_divide(m, c8(0xF9), c8(2)); }, 0xFD},
      {"-7%2", [&](auto*) { return AddArray_word_signed_mod(m, c8(0xF9), c8(2)); }, 0xFF},
      {"7/-2", [&](auto*) { return AddArray_word_signed_divide(m, c8(7), c8(0xFE)); }, 0xFD},
      {"7%-2", [&](auto*) { return AddArray_word_signed_mod(m, c8(7), c8(0xFE)); }, 1},
      {"-1<s0", [&](auto*) { return AddArray_word_signed_less(m, c8(0xFF), c8(0)); }, 1},
      {"-1<u0", [&](auto*) { return AddArray_word_unsigned_less(m, c8(0xFF), c8(0)); }, 0},
      {"x<<8", [&](auto*) { return AddArray_word_left_shift(m, c8(0xA5), self->const_word(8, 4)); }, 0},
      {"x<<9", [&](auto*) { return AddArray_word_left_shift(m, c8(0xA5), self->const_word(9, 4)); },
       std::nullopt},
      {"x<<int 9", [&](auto*) { return AddArray_word_left_shift(m, c8(0xA5), self->int_amount(9)); },
       std::nullopt},
      {"x<<int 3", [&](auto*) { return AddArray_word_left_shift(m, c8(0xA5), self->int_amount(3)); },
       0x28},
      {"x<<2bit 3", [&](auto*) { return AddArray_word_left_shift(m, c8(0xA5), self->const_word(3, 2)); },
       0x28},
      {"-128>>s7", [&](auto*) { return AddArray_word_signed_right_shift(m, c8(0x80), self->const_word(7, 4)); },
       0xFF},
      {"128>>u7", [&](auto*) { return AddArray_word_unsigned_right_shift(m, c8(0x80), self->const_word(7, 4)); },
       1},
      {"rot 8", [&](auto*) { return AddArray_word_right_rotate(m, c8(0xA5), self->int_amount(8)); }, 0xA5},
      {"rot -1", [&](auto*) { return AddArray_word_left_rotate(m, c8(0xA5), self->int_amount(-1)); },
       std::nullopt},
      {"rrot 1", [&](auto*) { return AddArray_word_right_rotate(m, c8(0x01), self->int_amount(1)); }, 0x80},
      {"sresize", [&](auto*) { return AddArray_word_signed_resize(m, c8(0xFF), self->int_amount(4)); }, 0xF},
      {"uresize", [&](auto*) { return AddArray_word_unsigned_resize(m, c8(0xFF), self->int_amount(4)); }, 0xF},
      {"sresize up", [&](auto*) { return AddArray_word_signed_resize(m, c8(0x80), self->int_amount(10)); },
       0x380},
      {"sextend", [&](auto*) { return AddArray_word_signed_extend(m, c8(0x80), self->int_amount(2)); }, 0x380},
      {"uextend", [&](auto*) { return AddArray_word_unsigned_extend(m, c8(0x80), self->int_amount(2)); }, 0x80},
      {"concat", [&](auto*) {
         // The first operand becomes the high part: 1001 followed by 10 is 100110, or 0x26.
         return AddArray_word_concatenation(m, self->const_word(0x9, 4), self->const_word(0x2, 2));
       }, 0x26},
      {"unary minus", [&](auto*) { return AddArray_word_unary_minus(m, c8(1)); }, 0xFF},
  };
  for (const EdgeCase& c : cases) {
    AddArray* r = keep(c.make(static_cast<T*>(this)));
    // The operands are all constants, so no variable matters and assignment 0 is enough.
    EXPECT_EQ(value_at(r, 0), c.expected) << c.name;
  }
}

TEST_F(AddArrayEdgeTest, BitSelectionTakesTheRange) {
  NodeMgr* nm = nodes;
  // The range names the high bit first and includes both ends, so 5 down to 2 selects four bits.
  // It reaches the operation as the leaf of a one-element array.
  Node* range = NodeMgr_find_node(nm, COLON, number(5), number(2));
  AddArray* sel = keep(AddArray_create_from_add(add_leaf(dd, range)));
  AddArray* r = keep(AddArray_word_bit_selection(dd, const_word(0xB4, 8), sel));
  EXPECT_EQ(AddArray_get_size(r), 4);
  EXPECT_EQ(value_at(r, 0), 0xDu);  // bits 5..2 of 1011 0100
}

TEST_F(AddArrayEdgeTest, FailuresCarryTheirMessages) {
  AddArray* w = const_word(0xA5, 8);
  AddArray* r1 = keep(AddArray_word_left_shift(dd, w, int_amount(9)));
  // A negative amount is refused with the same message as one that is too large.
  AddArray* r2 = keep(AddArray_word_unsigned_right_shift(dd, w, int_amount(-2)));
  // Turning an 8-bit word by 8 is accepted in the listed cases, so 9 is the first amount to fail.
  AddArray* r3 = keep(AddArray_word_right_rotate(dd, w, int_amount(9)));
  EXPECT_EQ(failure_at(r1, 0, 0), "Right operand of left-shift is out of range");
  EXPECT_EQ(failure_at(r2, 7, 0), "Right operand of right-shift is out of range");
  EXPECT_EQ(failure_at(r3, 3, 0), "Right operand of rotate operation is out of range");
}

TEST_F(AddArrayEdgeTest, BasicOperations) {
  AddArray* w = var_word(0, 2);
  add_ptr all = AddArray_make_conjunction(dd, w);
  add_ptr any = AddArray_make_disjunction(dd, w);
  for (unsigned bits = 0; bits < 4; ++bits) {
    // The conjunction is true only when both bits are set, the disjunction unless both are clear.
    EXPECT_EQ(leaf_at(all, bits) == true_node(), bits == 3);
    EXPECT_EQ(leaf_at(any, bits) == true_node(), bits != 0);
  }
  AddArray* copy = keep(AddArray_duplicate(w));
  // The copy points at the same diagram, yet both arrays are destroyed in TearDown, so the
  // duplicate needs a reference of its own.
  EXPECT_EQ(AddArray_get_n(copy, 1), AddArray_get_n(w, 1));
  EXPECT_GT(AddArray_get_add_size(dd, w), 0);
  // ite with a one-element else: every bit chooses between then[i] and it.
  AddArray* cond = keep(AddArray_create_from_add(add_new_var_with_index(dd, 5)));
  AddArray* ones = const_word(3, 2);
  // This else operand has one bit although the then operand has two; it serves for both positions.
  AddArray* zero = keep(AddArray_create_from_add(add_false(dd)));
  AddArray* r = keep(AddArray_word_ite(dd, cond, ones, zero));
  // Variable 5 is the condition, so setting only that bit picks the then word 3, and clearing it
  // picks 0.
  EXPECT_EQ(value_at(r, 1u << 5), 3u);
  EXPECT_EQ(value_at(r, 0), 0u);
  // These two are plain diagrams, not arrays handed to keep, so they must be freed here or the
  // reference check in TearDown would fail.
  add_free(dd, all);
  add_free(dd, any);
}

}  // namespace
