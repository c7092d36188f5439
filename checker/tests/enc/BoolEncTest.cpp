// Boolean encoding of small symbol tables: the bits each kind of variable
// gets, the encoding trees and word lists, masks, decoding of bit values and
// the life of the shared companion layers.
#include <map>
#include <set>

#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/tests/enc/EncTestEnv.h"

namespace {

// Checks how the boolean encoding turns enumerations and words into bits, and how it turns bit
// values back into constants. Tests declare variables in the model layer and then commit it to
// enc, since the encoder picks up the declarations at commit. The bits go into a companion layer,
// model_bool, which encoders over the same symbol table share and which goes away when the last
// boolean encoder holding it lets go. The later tests follow that life cycle through repeated
// commits, removals and destruction in different orders.
class BoolEncTest : public EncTestEnv {
 protected:
  void SetUp() override {
    EncTestEnv::SetUp();
    model = layer("model");
    enc = BoolEnc_create(st);
  }
  void TearDown() override {
    // Tests that destroy the encoder themselves set enc to null, which prevents a second
    // destruction here.
    if (enc != nullptr) BoolEnc_destroy(enc);
    EncTestEnv::TearDown();
  }

  // Value of a boolean expression over bits under an assignment of bits.
  bool eval(Node* e, const std::map<Node*, bool>& values) {
    // Walks the expression recursively, with bits as the leaves. Operators outside this list fail
    // the test instead of being given a guessed value.
    switch (node_get_type(e)) {
      case TRUEEXP: return true;
      case FALSEEXP: return false;
      // A bit missing from the assignment is reported as a failure and then read as false, so
      // evaluation can go on.
      case BIT: case DOT: {
        auto it = values.find(e);
        EXPECT_NE(it, values.end()) << "unassigned " << text(e);
        return it != values.end() && it->second;
      }
      case NOT: return !eval(car(e), values);
      case AND: return eval(car(e), values) && eval(cdr(e), values);
      case OR: return eval(car(e), values) || eval(cdr(e), values);
      case IMPLIES: return !eval(car(e), values) || eval(cdr(e), values);
      case IFF: return eval(car(e), values) == eval(cdr(e), values);
      case XOR: return eval(car(e), values) != eval(cdr(e), values);
      // The condition and the then branch sit together in a pair under car, and the else branch is
      // cdr.
      case CASE: case IFTHENELSE:
        return eval(car(car(e)), values) ? eval(cdr(car(e)), values) : eval(cdr(e), values);
      default:
        ADD_FAILURE() << "unexpected node in mask: " << text(e);
        return false;
    }
  }

  SymbLayer* model = nullptr;
  BoolEnc* enc = nullptr;
};

// The number of bits is the smallest that can tell the values apart: none for one value, one for
// two, two for three or four, three for five.
TEST_F(BoolEncTest, EnumerationsGetBalancedTreesOverTopDownBits) {
  struct Case {
    std::vector<const char*> values;
    std::vector<std::string> bits;
  } cases[] = {
      {{"a"}, {}},
      {{"a", "b"}, {"x.0"}},
      {{"a", "b", "c"}, {"x.1", "x.0"}},
      {{"a", "b", "c", "d"}, {"x.1", "x.0"}},
      {{"a", "b", "c", "d", "e"}, {"x.2", "x.1", "x.0"}},
  };
  for (const Case& c : cases) {
    // The layer is replaced in each round so that x can be declared again with another type. The
    // encoder no longer holds it at this point, because the round before ended by removing it.
    SymbTable_remove_layer(st, SymbTable_get_layer(st, "model"));
    model = layer("model");
    Node* values = nullptr;
    // CONS adds at the front, so going backwards leaves the list in the order a, b, c.
    for (auto it = c.values.rbegin(); it != c.values.rend(); ++it)
      values = find(CONS, atom(*it), values);
    SymbLayer_declare_state_var(model, var("x"), SymbType_create(env, SYMB_TYPE_ENUM, values));
    BaseEnc_commit_layer(enc, "model");
    SCOPED_TRACE(c.values.size());
    EXPECT_EQ(bits_of(enc, var("x")), c.bits);
    // The sequence belongs to the caller and is destroyed after the loop.
    NodeSeq* bits = BoolEnc_get_var_bits(enc, var("x"));
    for (NodeSeqIter it = NodeSeq_get_first_iter(bits); !NodeSeqIter_is_end(it);
         it = NodeSeqIter_get_next(it)) {
      Node* b = NodeSeq_get_elem_at(bits, it);
      // Bits take over the kind of the variable they encode, and being boolean they are not
      // encoded any further.
      EXPECT_TRUE(SymbTable_is_symbol_state_var(st, b)) << text(b);
      EXPECT_TRUE(SymbTable_is_var_bool(st, b));
      EXPECT_FALSE(BoolEnc_var_has_bits(enc, b));
    }
    NodeSeq_destroy(bits);
    // Every value is declared as a constant of the layer.
    for (const char* v : c.values) EXPECT_TRUE(SymbTable_is_symbol_constant(st, atom(v))) << v;
    // This takes the companion layer out of the symbol table as well, which frees the bit names
    // for the next round.
    BaseEnc_remove_layer(enc, "model");
    EXPECT_EQ(BoolEnc_get_var_encoding(enc, var("x")), nullptr);
    EXPECT_FALSE(SymbTable_has_layer(st, "model_bool"));
  }
}

TEST_F(BoolEncTest, SingleValueAndTwoValueEncodings) {
  SymbLayer_declare_state_var(model, var("s"), enum_type({atom("a")}));
  SymbLayer_declare_state_var(model, var("t"), enum_type({atom("a"), atom("b")}));
  BaseEnc_commit_layer(enc, "model");
  // With one value there is nothing to decide, so the encoding is the constant itself and no code
  // has to be excluded.
  EXPECT_EQ(BoolEnc_get_var_encoding(enc, var("s")), atom("a"));
  EXPECT_TRUE(ExprMgr_is_true(exprs, BoolEnc_get_var_mask(enc, var("s"))));
  // The second value sits on the then branch: t.0 set means b, t.0 clear means a.
  EXPECT_EQ(BoolEnc_get_var_encoding(enc, var("t")),
            find(IFTHENELSE, find(COLON, bit(var("t"), 0), atom("b")), atom("a")));
}

// Values are dealt out alternately, so the top bit separates {a, c} from {b, d}. For x, bits 01
// lead to c and 10 to b. With three values b is alone on its side, and y gives b for both 10 and
// 11.
TEST_F(BoolEncTest, DecodingFollowsThenBranchOnOneAndDontCare) {
  SymbLayer_declare_state_var(model, var("x"), enum_type({atom("a"), atom("b"), atom("c"), atom("d")}));
  SymbLayer_declare_state_var(model, var("y"), enum_type({atom("a"), atom("b"), atom("c")}));
  SymbLayer_declare_state_var(model, var("z"), enum_type({num(1), num(2), atom("c")}));
  BaseEnc_commit_layer(enc, "model");
  BitValues* z = BitValues_create(enc, var("z"));
  // Bit 0 is still at don't care here, which does no harm because 2 is reached through the top bit
  // alone.
  BitValues_set(z, 1, 1);
  EXPECT_EQ(BoolEnc_get_value_from_var_bits(enc, z), num(2));
  BitValues_set(z, 1, 0);
  BitValues_set(z, 0, 0);
  EXPECT_EQ(BoolEnc_get_value_from_var_bits(enc, z), num(1));
  BitValues_destroy(z);
  struct Case {
    const char* var;
    int bit1, bit0;
    const char* value;
  } cases[] = {
      {"x", 0, 0, "a"}, {"x", 0, 1, "c"}, {"x", 1, 0, "b"}, {"x", 1, 1, "d"},
      {"x", 2, 2, "d"}, {"x", 0, 2, "c"}, {"y", 1, 0, "b"}, {"y", 1, 1, "b"},
      {"y", 0, 1, "c"}, {"y", 0, 0, "a"},
  };
  for (const Case& c : cases) {
    BitValues* values = BitValues_create(enc, var(c.var));
    ASSERT_EQ(BitValues_get_size(values), 2);
    // 2 is the don't care value that a new set of bits starts with.
    EXPECT_EQ(BitValues_get(values, 0), 2);
    // The position is the bit number, so 1 addresses x.1, although x.1 comes first in the list of
    // bits.
    BitValues_set(values, 1, c.bit1);
    BitValues_set(values, 0, c.bit0);
    EXPECT_EQ(BoolEnc_get_value_from_var_bits(enc, values), atom(c.value))
        << c.var << " " << c.bit1 << c.bit0;
    // A reset puts the bits back to don't care.
    EXPECT_EQ(BitValues_reset(values), 2);
    EXPECT_EQ(BitValues_get(values, 1), 2);
    BitValues_destroy(values);
  }
}

// Both 10 and 11 decode to b in a three-valued variable. The mask keeps 10 and rules out 11, so
// that each value has exactly one code.
TEST_F(BoolEncTest, MaskHoldsExactlyForCodesOfValues) {
  SymbLayer_declare_state_var(model, var("y"), enum_type({atom("a"), atom("b"), atom("c")}));
  SymbLayer_declare_state_var(model, var("x"), enum_type({atom("a"), atom("b"), atom("c"), atom("d")}));
  SymbLayer_declare_state_var(model, var("w"), uword(3));
  BaseEnc_commit_layer(enc, "model");
  Node* mask = BoolEnc_get_var_mask(enc, var("y"));
  EXPECT_EQ(BoolEnc_get_var_mask(enc, var("y")), mask);  // memoised
  Node* b1 = bit(var("y"), 1);
  Node* b0 = bit(var("y"), 0);
  for (int v1 = 0; v1 < 2; ++v1) {
    for (int v0 = 0; v0 < 2; ++v0) {
      EXPECT_EQ(eval(mask, {{b1, v1 == 1}, {b0, v0 == 1}}), !(v1 == 1 && v0 == 1)) << v1 << v0;
    }
  }
  // The eight codes of a three-bit word are all values, so nothing is masked.
  EXPECT_TRUE(ExprMgr_is_true(exprs, BoolEnc_get_var_mask(enc, var("w"))));
  Node* full = BoolEnc_get_var_mask(enc, var("x"));
  // Bit 1 of v drives x.1 and bit 0 drives x.0, which runs through the four codes of x; with four
  // values none is spare.
  for (int v = 0; v < 4; ++v)
    EXPECT_TRUE(eval(full, {{bit(var("x"), 1), (v & 2) != 0}, {bit(var("x"), 0), (v & 1) != 0}}));
}

// A choice between false and true needs no numbered bit: the test is a boolean variable in its own
// right, and it is still reported in the set of used variables. As in other two-value lists, the
// second value is on the then branch.
TEST_F(BoolEncTest, TruthValuesAreTestedOnTheVariableItself) {
  Set_t used = Set_make_empty();
  Node* tree = BoolEnc_encode_value_list(enc, list({F(), T()}), &used);
  ASSERT_EQ(node_get_type(tree), IFTHENELSE);
  Node* test = car(car(tree));
  EXPECT_NE(node_get_type(test), BIT);
  EXPECT_EQ(tree, find(IFTHENELSE, find(COLON, test, T()), F()));
  EXPECT_EQ(Set_get_size(used), 1);
  EXPECT_TRUE(Set_is_member(used, test));
  Set_release(used);
}

// Covers the variable kinds side by side. Bits stay input, frozen or state like their word, while
// a boolean variable is its own bit and an integer has no encoding at all.
TEST_F(BoolEncTest, WordsListBitsFromMostSignificantAndKeepVariableKind) {
  SymbLayer_declare_state_var(model, var("u"), uword(1));
  SymbLayer_declare_input_var(model, var("i"), uword(4));
  SymbLayer_declare_frozen_var(model, var("f"), sword(2));
  SymbLayer_declare_state_var(model, var("b"), bool_type());
  SymbLayer_declare_state_var(model, var("n"), integer());
  BaseEnc_commit_layer(enc, "model");
  // A word is encoded as its list of bits together with its width, even when the width is 1.
  EXPECT_EQ(BoolEnc_get_var_encoding(enc, var("u")),
            find(UNSIGNED_WORD, find(CONS, bit(var("u"), 0), nullptr), num(1)));
  EXPECT_EQ(bits_of(enc, var("i")), (std::vector<std::string>{"i.3", "i.2", "i.1", "i.0"}));
  EXPECT_TRUE(SymbTable_is_symbol_input_var(st, bit(var("i"), 2)));
  EXPECT_TRUE(SymbTable_is_symbol_frozen_var(st, bit(var("f"), 1)));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, bit(var("u"), 0)));
  EXPECT_FALSE(BoolEnc_var_has_bits(enc, var("b")));
  EXPECT_TRUE(bits_of(enc, var("b")).empty());
  EXPECT_EQ(BoolEnc_get_var_encoding(enc, var("n")), nullptr);
  SymbLayer* bools = SymbTable_get_layer(st, "model_bool");
  ASSERT_NE(bools, nullptr);
  // One bit for u, four for i and two for f; b and n add nothing to the companion layer.
  EXPECT_EQ(SymbLayer_get_vars_num(bools), 1 + 4 + 2);
}

TEST_F(BoolEncTest, WordDecoding) {
  SymbLayer_declare_state_var(model, var("u"), uword(4));
  SymbLayer_declare_state_var(model, var("s"), sword(3));
  BaseEnc_commit_layer(enc, "model");
  BitValues* u = BitValues_create(enc, var("u"));
  // Don't care bits are read as 1, so four of them give 15.
  Node* all_dont_care = BoolEnc_get_value_from_var_bits(enc, u);
  EXPECT_EQ(node_get_type(all_dont_care), NUMBER_UNSIGNED_WORD);
  EXPECT_EQ(WordNumber_get_unsigned_value(node_to_ptr<WordNumber>(car(all_dont_care))), 15u);
  // Bits 3 down to 0 are set to 0101, that is 4 + 1 = 5.
  BitValues_set(u, 3, 0);
  BitValues_set(u, 2, 1);
  BitValues_set(u, 1, 0);
  BitValues_set(u, 0, 1);
  EXPECT_EQ(WordNumber_get_unsigned_value(
                node_to_ptr<WordNumber>(car(BoolEnc_get_value_from_var_bits(enc, u)))),
            5u);
  BitValues_destroy(u);
  BitValues* s = BitValues_create(enc, var("s"));
  // The kind of the constant follows the declared type, so a signed word decodes to a signed
  // number.
  EXPECT_EQ(node_get_type(BoolEnc_get_value_from_var_bits(enc, s)), NUMBER_SIGNED_WORD);
  BitValues_destroy(s);
}

TEST_F(BoolEncTest, BitValuesFromValuesList) {
  SymbLayer_declare_state_var(model, var("u"), uword(3));
  BaseEnc_commit_layer(enc, "model");
  BitValues* u = BitValues_create(enc, var("u"));
  // Starts at 0 so that the 1 expected later proves that the list overwrites earlier values.
  BitValues_set(u, 1, 0);
  // The bit may stand on either side of the equality, and the value may be a negated constant: not
  // false sets bit 1 to 1.
  Node* pairs = list({find(EQUAL, bit(var("u"), 2), T()), find(EQUAL, F(), bit(var("u"), 0)),
                      find(EQUAL, bit(var("u"), 1), find(NOT, F()))});
  BitValues_set_from_values_list(u, enc, pairs);
  EXPECT_EQ(BitValues_get(u, 2), 1);
  EXPECT_EQ(BitValues_get(u, 1), 1);
  EXPECT_EQ(BitValues_get(u, 0), 0);
  BitValues_destroy(u);
}

// Two encoders commit the same layer. The second finds the companion layer in place and uses its
// bits, so both end up with the same encoding node. Removing the layer from one encoder leaves the
// other's hold intact.
TEST_F(BoolEncTest, CompanionLayerIsSharedAndCountedPerCommit) {
  SymbLayer_declare_state_var(model, var("u"), uword(2));
  BoolEnc* other = BoolEnc_create(st);
  BaseEnc_commit_layer(enc, "model");
  SymbLayer* bools = SymbTable_get_layer(st, "model_bool");
  ASSERT_NE(bools, nullptr);
  BaseEnc_commit_layer(other, "model");
  EXPECT_EQ(SymbTable_get_layer(st, "model_bool"), bools);
  EXPECT_EQ(SymbLayer_get_vars_num(bools), 2);  // no bit declared twice
  EXPECT_EQ(BoolEnc_get_var_encoding(other, var("u")), BoolEnc_get_var_encoding(enc, var("u")));
  BaseEnc_remove_layer(enc, "model");
  EXPECT_TRUE(SymbTable_has_layer(st, "model_bool"));
  // The encoder that gave up the layer forgets its encodings at once, even though the bits still
  // exist in the table.
  EXPECT_EQ(BoolEnc_get_var_encoding(enc, var("u")), nullptr);
  BaseEnc_remove_layer(other, "model");
  EXPECT_FALSE(SymbTable_has_layer(st, "model_bool"));
  BoolEnc_destroy(other);
}

// Destroying an encoder also gives back its commits, without a prior call to remove the layer. The
// companion layer and the counter entry in env stay until the last encoder is gone.
TEST_F(BoolEncTest, DestroyingTheLastEncoderDropsItsCompanionLayers) {
  SymbLayer_declare_state_var(model, var("u"), uword(2));
  BaseEnc_commit_layer(enc, "model");
  BoolEnc* other = BoolEnc_create(st);
  BaseEnc_commit_layer(other, "model");
  BoolEnc_destroy(other);
  EXPECT_TRUE(SymbTable_has_layer(st, "model_bool"));
  BoolEnc_destroy(enc);
  enc = nullptr;
  EXPECT_FALSE(SymbTable_has_layer(st, "model_bool"));
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(model), 0);
  EXPECT_FALSE(PellumEnv_has_value(env, "bool_enc_counter"));
}

TEST_F(BoolEncTest, ACommitRepeatedAfterAFailureKeepsOneEntry) {
  // A command that fails after committing the model runs again and commits
  // it once more: the layer is held once, and the companion layer's owner
  // count does not grow, so the last encoder still drops it.
  SymbLayer_declare_state_var(model, var("u"), uword(2));
  BaseEnc_commit_layer(enc, "model");
  BaseEnc_commit_layer(enc, "model");
  // The two names are the model layer and its companion.
  EXPECT_EQ(BaseEnc_get_committed_layer_names(enc).size(), 2u);
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(model), 1);
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(SymbTable_get_layer(st, "model_bool")), 1);
  BoolEnc_destroy(enc);
  enc = nullptr;
  EXPECT_FALSE(SymbTable_has_layer(st, "model_bool"));
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(model), 0);
}

TEST_F(BoolEncTest, ACompanionLayerOutlivesItsEncoderWhileAnotherHoldsIt) {
  // The BE encoding over this boolean encoding holds the companion layer
  // too; destroying the boolean encoding first leaves the layer to it.
  SymbLayer_declare_state_var(model, var("u"), uword(2));
  BaseEnc_commit_layer(enc, "model");
  BeEnc* be = BeEnc_create(st, enc);
  BaseEnc_commit_layer(be, "model");
  SymbLayer* bools = SymbTable_get_layer(st, "model_bool");
  ASSERT_NE(bools, nullptr);
  // One hold comes from the boolean encoder and one from the BE encoder.
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(bools), 2);
  BoolEnc_destroy(enc);
  enc = nullptr;
  ASSERT_EQ(SymbTable_get_layer(st, "model_bool"), bools);
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(bools), 1);
  BaseEnc_destroy(be);
  // The count is read through the pointer taken earlier, so the layer object has to exist still
  // after its last holder is destroyed.
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(bools), 0);
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(model), 0);
}

// The list of committed layers follows the symbol table's lookup order, not the order of the
// commits: first is committed last and still moves to the front.
TEST_F(BoolEncTest, CommittedLayersFollowLookupOrder) {
  layer("later");
  layer("first", SYMB_LAYER_POS_FORCE_TOP);
  BaseEnc_commit_layer(enc, "model");
  BaseEnc_commit_layer(enc, "later");
  const std::vector<const char*>& names = BaseEnc_get_committed_layer_names(enc);
  ASSERT_EQ(names.size(), 4u);
  BaseEnc_commit_layer(enc, "first");
  const std::vector<const char*>& after = BaseEnc_get_committed_layer_names(enc);
  ASSERT_EQ(after.size(), 6u);  // each layer with its companion
  // Compared as a set because the order between a layer and its companion is left open.
  const std::set<std::string> front = {after[0], after[1]};
  EXPECT_EQ(front, (std::set<std::string>{"first", "first_bool"}));
  EXPECT_TRUE(BaseEnc_layer_occurs(enc, "later_bool"));
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(SymbTable_get_layer(st, "later")), 1);
  // Removing a layer that was never committed changes nothing.
  layer("stray");
  // The list keeps its six names: three layers and their companions.
  BaseEnc_remove_layer(enc, "stray");
  EXPECT_EQ(BaseEnc_get_committed_layer_names(enc).size(), 6u);
  // The result counts layers newly taken on. The model layer is held already, so stray is the one
  // that counts.
  EXPECT_EQ(BaseEnc_commit_layers(enc, std::vector<const char*>{"model", "stray"}), 1);
  // Removal counts in the same way: stray was held, and the unknown name is skipped without an
  // error.
  EXPECT_EQ(BaseEnc_remove_layers(enc, std::vector<const char*>{"stray", "nothing_like_it"}), 1);
  // The layer-class arrays of the symbol table are accepted as they are.
  SymbTable_create_layer_class(st, "Extra Class");
  SymbTable_add_layer_to_class(st, "stray", "Extra Class");
  SymbTableClassNames* extra = SymbTable_get_class_layer_names(st, "Extra Class");
  EXPECT_EQ(BaseEnc_commit_layers(enc, *extra), 1);
  EXPECT_TRUE(BaseEnc_layer_occurs(enc, "stray"));
  EXPECT_EQ(BaseEnc_remove_layers(enc, *extra), 1);
  EXPECT_FALSE(BaseEnc_layer_occurs(enc, "stray"));
}

// A companion name needs at least one character before the suffix, so x_bool qualifies while the
// bare suffix does not. No symbol table is involved, hence no fixture.
TEST(BoolEncNames, BoolLayerNames) {
  struct Case {
    const char* name;
    bool expected;
  } cases[] = {{"_bool", false}, {"model_bool", true}, {"x_bool", true}, {"model", false},
               {"bool", false},  {"model_boo", false}};
  for (const Case& c : cases) EXPECT_EQ(BoolEnc_is_bool_layer_name(c.name), c.expected) << c.name;
}

// Encodes a plain list of values without any declared variable, so the encoder has to supply the
// bits itself and reports them through the set. Three values need two bits.
TEST_F(BoolEncTest, EncodeValueListUsesFreshDeterminisationBits) {
  Set_t used = Set_make_empty();
  Node* tree = BoolEnc_encode_value_list(enc, list({num(1), num(2), num(3)}), &used);
  ASSERT_EQ(node_get_type(tree), IFTHENELSE);
  EXPECT_EQ(Set_get_size(used), 2);
  Node* top = car(car(tree));
  EXPECT_EQ(node_get_type(top), BIT);
  // Numbering runs downwards from the top of the tree, so the first test is on bit 1.
  EXPECT_EQ(node_to_int(cdr(top)), 1);
  // As with three-valued variables, the second value is alone on the then branch; 1 and 3 share
  // the other side.
  EXPECT_EQ(cdr(car(tree)), num(2));
  Set_release(used);
}

}  // namespace
