// Symbol types: enumeration classes, equality, conversions, common types,
// memory sharing, sizes, printing and function signatures.
#include "checker/core/compile/symb_table/SymbType.h"

#include "checker/core/utils/NodeSeq.h"
#include "checker/tests/symb_table/SymbEnv.h"

namespace {

// Checks type records in two forms: private ones, which the test creates and destroys, and shared
// ones, which are handed out for the environment env and compared by pointer.
// SymbType_make_memory_shared leads from the first form to the second. Sizes, equality and copies
// are tried on private records. Common types and conversions run on shared ones, where the result
// must be the very instance expected and null means that there is none.
class SymbTypeTest : public SymbEnv {};

TEST_F(SymbTypeTest, EnumerationsAreClassifiedAndPrinted) {
  struct Case {
    std::vector<Node*> values;
    bool pure_int, pure_symb, mixed;
    std::string priv, shared;
  };
  // One symbolic value among integers is enough to make the type mixed. The empty enumeration
  // counts as purely symbolic, not as integer.
  const std::vector<Case> cases = {
      {{num(1), num(2), num(3)}, true, false, false, "{1, 2, 3}", "integer"},
      {{atom("a"), num(1)}, false, false, true, "{a, 1}", "integer-and-symbolic-enum"},
      {{atom("a"), atom("b")}, false, true, false, "{a, b}", "symbolic-enum"},
      {{}, false, true, false, "{}", "symbolic-enum"},
  };
  for (const Case& c : cases) {
    Node* values = nullptr;
    // Each cons puts its value in front, so walking backwards leaves the list in the written
    // order.
    for (auto it = c.values.rbegin(); it != c.values.rend(); ++it) values = NodeMgr_cons(nodes, *it, values);
    SymbType* t = SymbType_create(env, SYMB_TYPE_ENUM, values);
    EXPECT_EQ(SymbType_is_pure_int_enum(t), c.pure_int) << c.priv;
    EXPECT_EQ(SymbType_is_pure_symbolic_enum(t), c.pure_symb) << c.priv;
    EXPECT_EQ(SymbType_is_int_symbolic_enum(t), c.mixed) << c.priv;
    EXPECT_EQ(print(t), c.priv);
    // The shared form keeps the class and forgets the values: {1, 2, 3} becomes plain integer. It
    // is not destroyed here, unlike t.
    EXPECT_EQ(print(SymbType_make_memory_shared(t)), c.shared);
    SymbType_destroy(t);
  }
}

TEST_F(SymbTypeTest, EnumerationEqualityComparesTextsInOrder) {
  UString* a = UStringMgr_find_string(strings, "a");
  // a1 and a2 are created separately over one string, so the types built on them have to compare
  // equal by text. t3 holds the same two values swapped and must differ.
  Node* a1 = NodeMgr_new_node(nodes, ATOM, node_from_ptr(a), nullptr);
  Node* a2 = NodeMgr_new_node(nodes, ATOM, node_from_ptr(a), nullptr);
  SymbType* t1 = enum_type({a1, atom("b")});
  SymbType* t2 = enum_type({a2, atom("b")});
  SymbType* t3 = enum_type({atom("b"), a2});
  EXPECT_TRUE(SymbType_equals(t1, t2));
  EXPECT_FALSE(SymbType_equals(t1, t3));
  SymbType_destroy(t1);
  SymbType_destroy(t2);
  SymbType_destroy(t3);
}

TEST_F(SymbTypeTest, SizesInBits) {
  struct Case {
    SymbType* type;
    int bits;
  };
  // An enumeration takes the bits needed to number its values, whatever the values are: 3 or 4
  // values need 2 bits and 5 need 3, so {1, 2, 3, 4} fits in 2. A single value still takes 1 bit.
  // A word takes its width.
  const std::vector<Case> cases = {
      {enum_type({atom("a")}), 1},
      {enum_type({atom("a"), atom("b")}), 1},
      {enum_type({atom("a"), atom("b"), atom("c")}), 2},
      {enum_type({num(1), num(2), num(3), num(4)}), 2},
      {enum_type({num(1), num(2), num(3), num(4), num(5)}), 3},
      {uword(8), 8},
      {boolean(), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SymbType_calculate_type_size(c.type), c.bits) << print(c.type);
    SymbType_destroy(c.type);
  }
}

TEST_F(SymbTypeTest, CommonTypesAndConversions) {
  SymbType* integer_t = SymbTable_get_integer_type(env);
  SymbType* real_t = SymbTable_get_real_type(env);
  SymbType* cont_t = SymbTable_get_continuous_type(env);
  SymbType* bool_t = SymbTable_get_boolean_type(env);
  SymbType* symb_t = SymbTable_get_pure_symbolic_enum_type(env);
  SymbType* mixed_t = SymbTable_get_int_symbolic_enum_type(env);
  SymbType* uw4 = SymbTable_get_unsigned_word_type(env, 4);
  SymbType* sw4 = SymbTable_get_signed_word_type(env, 4);
  SymbType* bset = SymbTable_get_boolean_set_type(env);
  SymbType* isset = SymbTable_get_integer_symbolic_set_type(env);
  struct Case {
    SymbType *a, *b, *common;
  };
  // The wider type wins: integer with real gives real, and integer with symbolic gives the mixed
  // enumeration. A set on one side makes the result a set, so boolean set with integer gives the
  // integer-symbolic set. Boolean with integer, and words of different sign, have nothing in
  // common.
  const std::vector<Case> common_cases = {
      {integer_t, real_t, real_t}, {cont_t, integer_t, cont_t}, {integer_t, symb_t, mixed_t},
      {bool_t, integer_t, nullptr}, {bset, integer_t, isset},   {uw4, uw4, uw4},
      {uw4, sw4, nullptr},
  };
  for (const Case& c : common_cases) {
    EXPECT_EQ(SymbType_get_common_type(c.a, c.b), c.common) << print(c.a) << " / " << print(c.b);
  }
  // Unlike a common type, a conversion has a direction: an integer converts to real, but a real
  // does not convert to integer. The third field now holds the converted type.
  const std::vector<Case> convert_cases = {
      // left, right, result of converting right to left
      {real_t, integer_t, real_t}, {cont_t, integer_t, cont_t}, {cont_t, real_t, cont_t},
      {integer_t, real_t, nullptr}, {real_t, cont_t, nullptr},  {mixed_t, symb_t, mixed_t},
      {bool_t, integer_t, nullptr}, {isset, bset, isset},       {uw4, sw4, nullptr},
  };
  for (const Case& c : convert_cases) {
    EXPECT_EQ(SymbType_convert_right_to_left(c.a, c.b), c.common) << print(c.a) << " <- " << print(c.b);
  }
  SymbType* arr_int = SymbTable_get_array_type(integer_t, 0, 3);
  SymbType* arr_real = SymbTable_get_array_type(real_t, 0, 3);
  SymbType* arr_real_other = SymbTable_get_array_type(real_t, 1, 3);
  EXPECT_EQ(SymbType_convert_right_to_left(arr_real, arr_int), arr_real);
  // The elements would convert from integer to real, but the bounds 1..3 and 0..3 differ, and that
  // alone rules the conversion out.
  EXPECT_EQ(SymbType_convert_right_to_left(arr_real_other, arr_int), nullptr);
  EXPECT_EQ(SymbType_get_greater(arr_int, arr_real), arr_real);
}

TEST_F(SymbTypeTest, SharedInstancesAreMemoisedByShape) {
  EXPECT_EQ(SymbTable_get_unsigned_word_type(env, 8), SymbTable_get_unsigned_word_type(env, 8));
  EXPECT_NE(SymbTable_get_unsigned_word_type(env, 8), SymbTable_get_signed_word_type(env, 8));
  SymbType* b = SymbTable_get_boolean_type(env);
  EXPECT_EQ(SymbTable_get_array_type(b, 0, 3), SymbTable_get_array_type(b, 0, 3));
  EXPECT_NE(SymbTable_get_array_type(b, 0, 3), SymbTable_get_array_type(b, 0, 4));
  SymbType* private_word = uword(8);
  // A private word of width 8 leads to the instance that the getter returns for that width and
  // sign.
  EXPECT_EQ(SymbType_make_memory_shared(private_word), SymbTable_get_unsigned_word_type(env, 8));
  SymbType_destroy(private_word);
  // Destroying a shared instance does nothing.
  SymbType* shared = SymbTable_get_unsigned_word_type(env, 8);
  SymbType_destroy(shared);
  EXPECT_EQ(SymbType_get_word_width(shared), 8);
}

// A private array record of each kind owns its element type: a copy holds a
// copy of it, so the two records are destroyed one after the other.
TEST_F(SymbTypeTest, PrivateArraysOwnTheirElementTypes) {
  struct Case {
    SymbType* array;
    SymbType* (*element)(const SymbType*);
    std::string printed;
  };
  // The body differs by kind: a word array keeps the address width on the left and the element
  // type on the right, while an integer array has the element type on the left and nothing on the
  // right.
  const std::vector<Case> cases = {
      {SymbType_create(env, SYMB_TYPE_WORDARRAY, NodeMgr_cons(nodes, num(4), node_from_ptr(uword(8)))),
       SymbType_get_wordarray_subtype, "array word[4] of unsigned word[8]"},
      {SymbType_create(env, SYMB_TYPE_INTARRAY, NodeMgr_cons(nodes, node_from_ptr(uword(3)), nullptr)),
       SymbType_get_intarray_subtype, "array integer of unsigned word[3]"},
      {SymbType_create_array(uword(2), 0, 1), SymbType_get_array_subtype, "array 0..1 of unsigned word[2]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    SymbType* copy = SymbType_copy(c.array);
    EXPECT_TRUE(SymbType_equals(copy, c.array));
    EXPECT_NE(c.element(copy), c.element(c.array));
    EXPECT_EQ(SymbType_make_memory_shared(copy), SymbType_make_memory_shared(c.array));
    // The original goes first on purpose. The copy is printed afterwards, element type included,
    // and would read a destroyed record if the two shared it.
    SymbType_destroy(c.array);
    EXPECT_EQ(print(copy), c.printed);
    SymbType_destroy(copy);
  }
}

TEST_F(SymbTypeTest, PrintedForms) {
  SymbType* uw8 = SymbTable_get_unsigned_word_type(env, 8);
  EXPECT_EQ(print(SymbTable_get_array_type(uw8, 0, 3)), "array 0..3 of unsigned word[8]");
  EXPECT_EQ(print(SymbTable_get_wordarray_type(env, 4, SymbTable_get_signed_word_type(env, 8))),
            "array word[4] of signed word[8]");
  EXPECT_EQ(print(SymbTable_get_intarray_type(env, SymbTable_get_boolean_type(env))),
            "array integer of boolean");
  // Building the signature does not take these records over: the arguments and the result are
  // destroyed below, apart from f and its copy g.
  SymbType* args[] = {boolean(), integer()};
  SymbType* ret = SymbType_create(env, SYMB_TYPE_REAL, nullptr);
  SymbType* f = SymbType_create_function(env, FunctionType_create(2, args, ret));
  EXPECT_EQ(print(f), "boolean * integer -> real");
  SymbType* g = SymbType_copy(f);
  EXPECT_TRUE(SymbType_equals(f, g));
  SymbType_destroy(f);
  SymbType_destroy(g);
  SymbType_destroy(args[0]);
  SymbType_destroy(args[1]);
  SymbType_destroy(ret);
  EXPECT_EQ(print(SymbTable_get_error_type(env)), "error-type");
  EXPECT_EQ(print(SymbTable_get_integer_symbolic_set_type(env)), "integer-symbolic-set");
}

TEST_F(SymbTypeTest, SignaturesAndRepresentativeArgument) {
  struct Case {
    std::vector<SymbType*> args;
    int representative;  // index, -1 for none
  };
  // The kind decides, not the position: boolean is chosen over a signed word although it comes
  // second, and integer over boolean when it comes first. Without arguments there is no
  // representative, and the result is null.
  std::vector<Case> cases = {
      {{sword(8), boolean()}, 1},
      {{integer(), boolean()}, 0},
      {{boolean(), boolean()}, 1},
      {{}, -1},
  };
  SymbType* ret = boolean();
  for (Case& c : cases) {
    FunctionType* sig = FunctionType_create(static_cast<int>(c.args.size()), c.args.data(), ret);
    SymbType* rep = FunctionType_get_representative_type(sig);
    if (c.representative < 0) {
      EXPECT_EQ(rep, nullptr);
    } else {
      ASSERT_NE(rep, nullptr);
      EXPECT_TRUE(SymbType_equals(rep, c.args[c.representative]));
      EXPECT_NE(rep, c.args[c.representative]);  // a private copy
    }
    // rep is not destroyed separately and must not be used once the signature is gone.
    FunctionType_destroy(sig);
  }
  SymbType* a1[] = {integer()};
  SymbType* a2[] = {boolean()};
  FunctionType* f1 = FunctionType_create(1, a1, ret);
  FunctionType* f2 = FunctionType_create(1, a2, ret);
  EXPECT_FALSE(FunctionType_equals(f1, f2));
  EXPECT_TRUE(FunctionType_equals(f1, f1));
  FunctionType_destroy(f1);
  FunctionType_destroy(f2);
  SymbType_destroy(a1[0]);
  SymbType_destroy(a2[0]);
  // The argument types had to outlive the loop above, which compares each representative with
  // them, so they are destroyed here.
  for (Case& c : cases) {
    for (SymbType* t : c.args) SymbType_destroy(t);
  }
  SymbType_destroy(ret);
}

TEST_F(SymbTypeTest, SetTypesAndNodes) {
  SymbType* integer_t = SymbTable_get_integer_type(env);
  EXPECT_EQ(SymbType_make_set_type(integer_t), SymbTable_get_integer_set_type(env));
  EXPECT_EQ(SymbType_make_from_set_type(SymbTable_get_symbolic_set_type(env)),
            SymbTable_get_pure_symbolic_enum_type(env));
  // A word type has no set counterpart, so the answer is null and not an error.
  EXPECT_EQ(SymbType_make_set_type(SymbTable_get_unsigned_word_type(env, 2)), nullptr);
  Node* values = SymbType_generate_all_word_values(SymbTable_get_unsigned_word_type(env, 2));
  // Two bits give 4 values. The list is the caller's to free, through the same node manager.
  ASSERT_EQ(node_list_length(values), 4);
  EXPECT_EQ(print(SymbTable_get_unsigned_word_type(env, 2)), "unsigned word[2]");
  EXPECT_EQ(SymbType_to_node(SymbTable_get_unsigned_word_type(env, 2), nodes),
            node(UNSIGNED_WORD, num(2)));
  EXPECT_EQ(SymbType_to_node(SymbTable_get_array_type(integer_t, 1, 2), nodes),
            node(ARRAY_TYPE, node(TWODOTS, num(1), num(2)), node(INTEGER, nullptr)));
  NodeMgr_free_list(nodes, values);
}

TEST_F(SymbTypeTest, PackageQuitRemovesEveryKey) {
  SymbTable_Pkg_quit(env);
  // Both single shared types and the tables that memoise derived ones must be gone, so that a
  // lookup finds null.
  for (const char* key : {"+-_symb_table", "symb_table_boolean_type", "symb_table_error_type",
                          "symb_table_width_to_word_type_hash", "symb_table_subtypes"}) {
    EXPECT_EQ(PellumEnv_get_value(env, key), nullptr) << key;
  }
  SymbTable_Pkg_init(env);  // for the fixture's own quit
}

}  // namespace
