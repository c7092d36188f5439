// Committing and removing layers: which DD variables the bits get, in
// which order (order kinds, ordering groups, ordering files), reshuffles of
// later commits and reuse of the indices freed by removed layers.
#include <cstdio>

#include "checker/tests/bddenc/BddEncTestEnv.h"

namespace {

using Strings = std::vector<std::string>;

// Checks which DD variables the bits of committed layers get and at which levels. A typical test
// declares symbols in a layer, may choose an order kind or ordering groups, commits the layer and
// compares levels(), which reads the bits from level 1 down, with the expected names. The order
// kind has to be set before the commit, because the commit places the variables. Later tests
// commit further layers on top, so their results depend on the levels, groups and gaps that the
// earlier commits and removals left in the encoder.
class BddEncOrderTest : public BddEncTestEnv {};

TEST_F(BddEncOrderTest, DefaultOrderFollowsDeclarationsWithNextBelowCurrent) {
  state(model, "a", bool_type());
  input(model, "i", bool_type());
  frozen(model, "f", bool_type());
  // Three values need two bits, so x takes four levels: x.1 and x.0, the higher bit first, each
  // with its next form directly below.
  state(model, "x", range_type(0, 2));
  ASSERT_TRUE(set_vars_order_type(env_, VARS_ORD_TOPOLOGICAL));
  commit("model");
  EXPECT_EQ(levels(), (Strings{"a", "next(a)", "i", "f", "x.1", "next(x.1)", "x.0", "next(x.0)"}));
  // index 0 holds no bit; indices are handed out from 1 in creation order
  EXPECT_EQ(BddEnc_get_var_name_from_dd_index(enc, 0), nullptr);
  EXPECT_EQ(BddEnc_get_var_index(enc, name("a")), 1);
  EXPECT_EQ(BddEnc_get_var_index(enc, nxt(name("a"))), 2);
  EXPECT_EQ(BddEnc_get_var_index(enc, name("i")), 3);
  // Index 4095 is far beyond the eight variables of this model and still counts as present, so a
  // true answer does not mean that a bit is encoded there. Only the negative index is refused
  // here.
  EXPECT_TRUE(BddEnc_has_var_at_index(enc, 4095));
  EXPECT_FALSE(BddEnc_has_var_at_index(enc, -1));
}

TEST_F(BddEncOrderTest, OrderKindsPlaceInputsAndInterleaveWordBits) {
  struct Case {
    int kind;
    Strings levels;
  } cases[] = {
      {VARS_ORD_INPUTS_BEFORE, {"i", "s", "next(s)"}},
      {VARS_ORD_INPUTS_AFTER, {"s", "next(s)", "i"}},
      {VARS_ORD_TOPOLOGICAL, {"s", "next(s)", "i"}},
      {VARS_ORD_INPUTS_BEFORE_BI, {"i", "s", "next(s)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The test framework has already run SetUp once before the body and runs TearDown once after
    // it, so tearing down first keeps the calls paired across the loop.
    TearDown();  // a fresh environment per case
    SetUp();
    // s is declared before i, so the kinds that put inputs first must move i up, while the
    // topological kind leaves it below s.
    state(model, "s", bool_type());
    input(model, "i", bool_type());
    ASSERT_TRUE(set_vars_order_type(env_, c.kind));
    commit("model");
    EXPECT_EQ(levels(), c.levels);
  }
}

// Kinds declared interleaved, with defines between them: each order kind
// takes its kinds in turn and the symbols of a kind in declaration order
// (the layer's symbols are read once and sorted by kind).
TEST_F(BddEncOrderTest, EachKindKeepsTheDeclarationOrder) {
  struct Case {
    int kind;
    Strings levels;
  } cases[] = {
      {VARS_ORD_INPUTS_BEFORE, {"i", "j", "a", "next(a)", "f", "b", "next(b)"}},
      {VARS_ORD_INPUTS_AFTER, {"a", "next(a)", "f", "b", "next(b)", "i", "j"}},
      {VARS_ORD_TOPOLOGICAL, {"a", "next(a)", "i", "f", "b", "next(b)", "j"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TearDown();  // a fresh environment per case
    SetUp();
    Node* a = state(model, "a", bool_type());
    // Defines get no bits, so d1 and d2 appear in none of the expected orders.
    define(model, "d1", a);
    input(model, "i", bool_type());
    frozen(model, "f", bool_type());
    define(model, "d2", a);
    state(model, "b", bool_type());
    input(model, "j", bool_type());
    ASSERT_TRUE(set_vars_order_type(env_, c.kind));
    commit("model");
    EXPECT_EQ(levels(), c.levels);
  }
}

TEST_F(BddEncOrderTest, InterleavedKindSortsBitsByDecreasingNumber) {
  state(model, "b", bool_type());
  frozen(model, "w", uword(4));
  frozen(model, "x", uword(2));
  ASSERT_TRUE(set_vars_order_type(env_, VARS_ORD_TOPOLOGICAL_BI));
  // Starts as true so that the check below proves that the call itself writes false.
  bool interleaved = true;
  NodeSeq* layers = NodeSeq_create_from_element(reinterpret_cast<Node*>(model));
  commit("model");
  // Bits with equal numbers follow the declaration order: w.1 comes before x.1 and w.0 before x.0,
  // while w.3 and w.2 have no partner in x. The list holds current forms only, hence no next(b).
  // texts() destroys the returned sequence, but layers remains the test's to destroy.
  EXPECT_EQ(texts(bdd_enc_append_bool_vars_from_layers(enc, layers, &interleaved)),
            (Strings{"b", "w.3", "w.2", "w.1", "x.1", "w.0", "x.0"}));
  EXPECT_FALSE(interleaved) << "one layer is never reported interleaved";
  NodeSeq_destroy(layers);
}

TEST_F(BddEncOrderTest, WordsGetNoVariablesWhenWordBitsAreNotEncoded) {
  state(model, "b", bool_type());
  state(model, "w", uword(3));
  // w stays declared in the layer; only its three bits are left without variables, so b's pair is
  // all that levels() finds.
  ASSERT_TRUE(unset_bdd_encode_word_bits(env_));
  commit("model");
  EXPECT_EQ(levels(), (Strings{"b", "next(b)"}));
}

TEST_F(BddEncOrderTest, OrderingGroupsBringInEarlierGroupsFirst) {
  // The ordering names b and then x; y is not named.
  Node* y = state(model, "y", bool_type());
  Node* x = state(model, "x", range_type(0, 3));
  Node* b = state(model, "b", bool_type());
  (void)y;
  BoolEnc* be = bool_enc();
  // The boolean encoder takes the layer before it is asked for the groups. The ordering names only
  // x, yet x.1 and x.0 both end up in x's place.
  BaseEnc_commit_layer(be, "model");
  NodeSeq* ordering = NodeSeq_create();
  NodeSeq_append(ordering, b);
  NodeSeq_append(ordering, x);
  OrdGroups* groups = BoolEnc_create_ordering_groups(be, ordering);
  NodeSeq_destroy(ordering);
  ASSERT_TRUE(set_vars_order_type(env_, VARS_ORD_TOPOLOGICAL));
  commit("model", groups);
  // y is declared first and belongs to no group, so it is placed at once. x comes next, but its
  // group is the second one, so the group of b is brought in before it, although b is declared
  // last.
  EXPECT_EQ(levels(), (Strings{"y", "next(y)", "b", "next(b)", "x.1", "next(x.1)", "x.0",
                               "next(x.0)"}));
}

// Interleaved bits alternate between y (not named by the ordering) and x
// (named): the group of x comes in whole between y's two bits, and y's bits
// still make one block, placed before the group's.
TEST_F(BddEncOrderTest, UngroupedBitsOfAScalarStayOneBlockAcrossAGroup) {
  state(model, "y", range_type(0, 3));
  Node* x = state(model, "x", range_type(0, 3));
  BoolEnc* be = bool_enc();
  BaseEnc_commit_layer(be, "model");
  NodeSeq* ordering = NodeSeq_create_from_element(x);
  OrdGroups* groups = BoolEnc_create_ordering_groups(be, ordering);
  NodeSeq_destroy(ordering);
  ASSERT_TRUE(set_vars_order_type(env_, VARS_ORD_TOPOLOGICAL_BI));
  commit("model", groups);
  // Plain interleaving would give y.1, x.1, y.0, x.0. Here x.1 pulls in x.0 with it, and y.0 then
  // joins y.1 in the block above.
  EXPECT_EQ(levels(), (Strings{"y.1", "next(y.1)", "y.0", "next(y.0)", "x.1", "next(x.1)", "x.0", "next(x.0)"}));
  // One block for y and one for x, each covering four variables.
  ASSERT_EQ(enc->layer2groups[model].size(), 2u);
}

TEST_F(BddEncOrderTest, SecondLayerBeforeOldBitsReshufflesOnce) {
  state(model, "a", bool_type());
  commit("model");
  // a later layer whose bit the groups want first
  SymbLayer* extra = SymbTable_create_layer(st, "extra", SYMB_LAYER_POS_TOP);
  Node* e = state(extra, "e", bool_type());
  // The encoder's own groups are edited in place, so the changes must be made before the commit
  // that is to follow them.
  OrdGroups* g = BddEnc_get_ordering_groups(enc);
  // Groups rank in creation order, so the group of e has to be created before the group of a. The
  // variables of e are newer than those of a and reach the top only because the commit reshuffles.
  OrdGroups_add_variable(g, e, OrdGroups_create_group(g));
  OrdGroups_add_variable(g, name("a"), OrdGroups_create_group(g));
  commit("extra");
  EXPECT_EQ(levels(), (Strings{"e", "next(e)", "a", "next(a)"}));

  // a layer whose bits come after every old one needs no reshuffle
  SymbLayer* late = SymbTable_create_layer(st, "late", SYMB_LAYER_POS_BOTTOM);
  state(late, "z", bool_type());
  commit("late");
  EXPECT_EQ(levels(), (Strings{"e", "next(e)", "a", "next(a)", "z", "next(z)"}));
}

TEST_F(BddEncOrderTest, InterleavedReshuffleRegroupsEveryStateBit) {
  state(model, "w", uword(2));
  ASSERT_TRUE(set_vars_order_type(env_, VARS_ORD_TOPOLOGICAL_BI));
  commit("model");
  SymbLayer* extra = SymbTable_create_layer(st, "extra", SYMB_LAYER_POS_TOP);
  // Layer "extra" is at the top, so v goes before w among bits of equal number. This parts w.1
  // from w.0, which were neighbours after the first commit, to let v.0 in between.
  state(extra, "v", uword(2));
  commit("extra");
  EXPECT_EQ(levels(), (Strings{"v.1", "next(v.1)", "w.1", "next(w.1)", "v.0", "next(v.0)", "w.0",
                               "next(w.0)"}));
  size_t groups = 0;
  for (auto& [layer, infos] : enc->layer2groups) {
    for (GroupInfo* g : infos) {
      // low and high are both inclusive, so a difference of 1 means two variables: a bit and its
      // next form.
      EXPECT_EQ(g->high - g->low, 1) << SymbLayer_get_name(layer);
      ++groups;
    }
  }
  EXPECT_EQ(groups, 4u) << "one group of two variables per state bit";
}

TEST_F(BddEncOrderTest, NoReshuffleAfterDynamicReordering) {
  state(model, "a", bool_type());
  state(model, "b", bool_type());
  commit("model");
  ASSERT_GE(dd_reorder(dd, REORDER_SIFT, 0), 0);
  // The rule under test depends on a reordering having taken place; with a count of zero the
  // commit below could still reshuffle.
  if (BddEnc_get_reordering_count(enc) == 0) GTEST_SKIP() << "the package did not reorder";
  const Strings before = levels();
  SymbLayer* extra = SymbTable_create_layer(st, "extra", SYMB_LAYER_POS_TOP);
  Node* e = state(extra, "e", bool_type());
  OrdGroups* g = BddEnc_get_ordering_groups(enc);
  // As the first group, e would ask for the top place, which makes the unchanged old order below a
  // real check.
  OrdGroups_add_variable(g, e, OrdGroups_create_group(g));
  commit("extra");
  Strings after = levels();
  ASSERT_EQ(after.size(), before.size() + 2);
  EXPECT_EQ(after.back(), "next(e)") << "the new bit stays below the old ones";
  after.resize(before.size());
  EXPECT_EQ(after, before) << "old variables keep their places";
}

TEST_F(BddEncOrderTest, RemovedIndicesAreReusedByALayerOfTheSameShape) {
  state(model, "a", bool_type());
  commit("model");
  SymbLayer* tmp = SymbTable_create_layer(st, "tmp", SYMB_LAYER_POS_BOTTOM);
  state(tmp, "t", range_type(0, 3));
  commit("tmp");
  const int size = dd_get_size(dd);
  // a and next(a) hold indices 1 and 2, so t.1 starts at 3. Its next form takes 4, and t.0 with
  // its next form takes 5 and 6.
  EXPECT_EQ(BddEnc_get_var_index(enc, bit(name("t"), 1)), 3);
  // Both encoders have to give up the layer before it is removed from the symbol table below.
  remove("tmp");
  EXPECT_EQ(BddEnc_get_var_name_from_dd_index(enc, 3), nullptr);
  EXPECT_EQ(enc->gaps.size(), 1u);
  EXPECT_EQ(enc->gaps[0].first, 3);
  // The four freed indices, 3 to 6, form a single gap.
  EXPECT_EQ(enc->gaps[0].size, 4);
  SymbTable_remove_layer(st, SymbTable_get_layer(st, "tmp"));

  SymbLayer* again = SymbTable_create_layer(st, "again", SYMB_LAYER_POS_BOTTOM);
  // Same range as t, so u needs four variables and fills the gap exactly: u.1 lands on 3 and u.0
  // on 5, each followed by its next form.
  state(again, "u", range_type(0, 3));
  commit("again");
  EXPECT_EQ(dd_get_size(dd), size) << "no new DD variable";
  EXPECT_EQ(BddEnc_get_var_index(enc, bit(name("u"), 1)), 3);
  EXPECT_EQ(BddEnc_get_var_index(enc, bit(name("u"), 0)), 5);
  EXPECT_TRUE(enc->gaps.empty());
  EXPECT_EQ(states(T()), 8.0);  // a and the two bits of u
}

TEST_F(BddEncOrderTest, FreedIndicesMergeIntoGaps) {
  // insert 5, then 4 (extends the following gap), then 7, then 6 (joins)
  state(model, "a", bool_type());
  commit("model");
  for (int i : {5, 4, 7}) bdd_enc_insert_gap(enc, i);
  // Indices 4 and 5 form one gap and 7 another, sorted by first index whatever the order of
  // insertion.
  ASSERT_EQ(enc->gaps.size(), 2u);
  EXPECT_EQ(enc->gaps[0].first, 4);
  EXPECT_EQ(enc->gaps[0].size, 2);
  bdd_enc_insert_gap(enc, 6);
  EXPECT_EQ(enc->gaps[0].first, 4);
  EXPECT_EQ(enc->gaps[0].size, 3);
  // Index 6 extends the first gap to 4..6. The gap at 7 now touches it but stays a separate entry,
  // so neighbouring gaps are not fused.
  EXPECT_EQ(enc->gaps[1].first, 7);
  // No layer ever held these indices, so the made-up gaps are dropped before the fixture is torn
  // down.
  enc->gaps.clear();
}

TEST_F(BddEncOrderTest, ScalarBitsFormOneGroupedBlock) {
  state(model, "x", range_type(0, 4));  // three bits
  frozen(model, "f", range_type(0, 4));
  ASSERT_TRUE(set_vars_order_type(env_, VARS_ORD_TOPOLOGICAL));
  commit("model");
  ASSERT_EQ(enc->layer2groups.count(model), 1u);
  const std::vector<GroupInfo*>& groups = enc->layer2groups[model];
  ASSERT_EQ(groups.size(), 2u);
  // Three bits of a state variable and their next forms make six variables; the frozen f has no
  // next forms and gets three.
  EXPECT_EQ(groups[0]->high - groups[0]->low + 1, 6);
  EXPECT_EQ(groups[1]->high - groups[1]->low + 1, 3);
}

TEST_F(BddEncOrderTest, EmptyLayerCreatesNothing) {
  commit("model");
  // Not even index 0 exists until a layer with bits is committed.
  EXPECT_EQ(dd_get_size(dd), 0);
  EXPECT_TRUE(enc->layer2groups.empty());
}

TEST_F(BddEncOrderTest, ForceOrderFromFileAndWrittenOrder) {
  state(model, "a", bool_type());
  state(model, "x", range_type(0, 3));
  input(model, "i", bool_type());
  commit("model");
  std::FILE* f = std::tmpfile();
  // The file names whole symbols: x stands for both of its bits, and next forms follow their
  // current bits without being listed.
  std::fputs("i\nx\na\n", f);
  std::rewind(f);
  BddEnc_force_order_from_file(enc, f);
  std::fclose(f);
  EXPECT_EQ(levels(), (Strings{"i", "x.1", "next(x.1)", "x.0", "next(x.0)", "a", "next(a)"}));
  EXPECT_EQ(texts(BddEnc_get_var_ordering(enc, DUMP_BITS)), (Strings{"i", "x.1", "x.0", "a"}));
  EXPECT_EQ(texts(BddEnc_get_var_ordering(enc, DUMP_DEFAULT)), (Strings{"i", "x", "a"}));

  // Reading the text also drops it, so the comparison below sees only what the next call writes.
  out_text();
  // Without a file name the order goes to the output stream; with one it goes to that file, whose
  // name is then also recorded as the output order file.
  EXPECT_EQ(BddEnc_write_var_ordering(enc, nullptr, DUMP_DEFAULT), 0);
  EXPECT_EQ(out_text(), "i\nx\na\n");
  const std::string file = temp_name();
  EXPECT_EQ(BddEnc_write_var_ordering(enc, file.c_str(), DUMP_BITS), 0);
  EXPECT_EQ(read_file(file), "i\nx.1\nx.0\na\n");
  EXPECT_STREQ(get_output_order_file(env_), file.c_str());
}

}  // namespace
