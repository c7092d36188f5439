// Counting, picking and printing states and inputs of a small model with
// known counts, formulae and their models, and dumps of expressions.
#include <functional>

#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/tests/bddenc/BddEncTestEnv.h"

namespace {

// Checks counting, picking, printing and dumping against a small model whose figures can be worked
// out by hand. SetUp declares x with three values, the booleans y, i (input) and k (frozen), and
// commits them, so later symbols need a layer of their own. Tests build a BDD from an expression,
// pass it to the encoder with the stream out, and compare the text that printed() returns. The
// BDDs a test obtains are freed by that test.
class BddEncPrintTest : public BddEncTestEnv {
 protected:
  void SetUp() override {
    BddEncTestEnv::SetUp();
    x = state(model, "x", enum_type({atom("a"), atom("b"), atom("c")}));
    y = state(model, "y", bool_type());
    i = input(model, "i", bool_type());
    k = frozen(model, "k", bool_type());
    commit("model");
    out = StreamMgr_get_output_ostream(streams_);
  }
  std::string printed() {
    // The stream may still hold text back, so it is flushed before the captured output is read.
    // Each call returns what was printed since the last one, which lets a test check several
    // prints in turn.
    OStream_flush(out);
    return out_text();
  }

  Node* x = nullptr;
  Node* y = nullptr;
  Node* i = nullptr;
  Node* k = nullptr;
  OStream* out = nullptr;
};

TEST_F(BddEncPrintTest, CountsAreOverTheBitsOfEachKind) {
  bdd_ptr t = bdd_true(dd);
  EXPECT_EQ(BddEnc_count_states_of_bdd(enc, t), 16.0);        // x (2 bits), y, k
  EXPECT_EQ(BddEnc_count_inputs_of_bdd(enc, t), 2.0);         // i
  EXPECT_EQ(BddEnc_count_states_inputs_of_bdd(enc, t), 32.0);  // both
  EXPECT_EQ(BddEnc_get_minterms_of_bdd(enc, t), 32.0);
  bdd_ptr mask = BddEnc_get_state_frozen_vars_mask(enc);
  // Two bits give x four patterns for three values. The mask keeps one pattern per value: 3 * 2 *
  // 2 = 12 states instead of 16.
  EXPECT_EQ(BddEnc_count_states_of_bdd(enc, mask), 12.0);     // x has three values
  add_ptr mask_add = BddEnc_get_state_frozen_vars_mask_add(enc);
  EXPECT_EQ(BddEnc_count_states_of_add(enc, mask_add), 12.0);
  add_free(dd, mask_add);
  for (bdd_ptr f : {t, mask}) bdd_free(dd, f);
}

TEST_F(BddEncPrintTest, PicksAreSingleMintermsAndFalseStaysFalse) {
  bdd_ptr set = bdd(disj(eq(x, atom("b")), y));
  for (auto pick : {BddEnc_pick_one_state, BddEnc_pick_one_state_rand}) {
    bdd_ptr s = pick(enc, set);
    EXPECT_EQ(BddEnc_count_states_of_bdd(enc, s), 1.0);
    // The pick must lie inside the set, not merely be a single state.
    EXPECT_TRUE(bdd_entailed(dd, s, set));
    bdd_free(dd, s);
  }
  bdd_ptr again1 = BddEnc_pick_one_state(enc, set);
  bdd_ptr again2 = BddEnc_pick_one_state(enc, set);
  // Equal functions share one diagram node, so comparing the pointers compares the picked states.
  EXPECT_EQ(again1, again2) << "deterministic picks";
  bdd_ptr f = bdd_false(dd);
  bdd_ptr none = BddEnc_pick_one_state(enc, f);
  EXPECT_TRUE(bdd_is_false(dd, none));
  // The set says nothing about i, yet the pick fixes it too, leaving one of the 32 state and input
  // patterns.
  bdd_ptr si = BddEnc_pick_one_state_input(enc, set);
  EXPECT_EQ(BddEnc_count_states_inputs_of_bdd(enc, si), 1.0);
  for (bdd_ptr b : {set, again1, again2, f, none, si}) bdd_free(dd, b);
}

TEST_F(BddEncPrintTest, StatesArePrintedWithChangesOnly) {
  bdd_ptr unmasked = bdd(conj(conj(y, k), neg(eq(x, atom("c")))));
  // y and k are fixed and x is not c, so after masking exactly two states remain, x = a and x = b.
  bdd_ptr set = BddEnc_apply_state_frozen_vars_mask(enc, unmasked);
  bdd_free(dd, unmasked);
  // The third argument asks for changes only; the other tests that print states pass false.
  BddEnc_print_set_of_states(enc, set, true, false, nullptr, out, nullptr);
  const std::string text = printed();
  EXPECT_NE(text.find("------- State    1 ------\n"), std::string::npos) << text;
  EXPECT_NE(text.find("------- State    2 ------\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("State    3"), std::string::npos) << text;
  // the first state shows every symbol, the second only x
  const size_t second = text.find("State    2");
  EXPECT_NE(text.find("y = TRUE"), std::string::npos);
  // Searching from the second header on shows that y, unchanged, is not repeated. Which of a and b
  // comes first is left open, so the next check looks only for "x = ".
  EXPECT_EQ(text.find("y = TRUE", second), std::string::npos) << text;
  EXPECT_NE(text.find("x = ", second), std::string::npos) << text;
  EXPECT_NE(text.rfind("-------------------------\n"), std::string::npos);
  bdd_free(dd, set);
}

TEST_F(BddEncPrintTest, PrintingFalseAndTheInputs) {
  bdd_ptr f = bdd_false(dd);
  NodeSeq* symbols = NodeSeq_create_from_element(x);
  // Printing a BDD is bracketed by begin and end, and the symbol list is kept alive until after
  // the end call.
  BddEnc_print_bdd_begin(enc, symbols, false);
  EXPECT_EQ(BddEnc_print_bdd(enc, f, nullptr, out, nullptr), 0);
  BddEnc_print_bdd_end(enc);
  NodeSeq_destroy(symbols);
  EXPECT_EQ(printed(), "FALSE\n");

  bdd_ptr inputs = bdd(i);
  BddEnc_print_set_of_inputs(enc, inputs, false, nullptr, out, nullptr);
  const std::string text = printed();
  EXPECT_NE(text.find("------- Input    1 ------\n"), std::string::npos) << text;
  EXPECT_NE(text.find("i = TRUE\n"), std::string::npos) << text;
  for (bdd_ptr b : {f, inputs}) bdd_free(dd, b);
}

TEST_F(BddEncPrintTest, StateInputPairsPrintStateThenInput) {
  // Every symbol is fixed, including the input, so exactly one pair is expected.
  bdd_ptr pairs = bdd(conj(conj(y, k), conj(eq(x, atom("a")), i)));
  BddEnc_print_set_of_state_input_pairs(enc, pairs, false, nullptr, out, nullptr);
  const std::string text = printed();
  const size_t header = text.find("------- State-Input Pair    1 ------\n");
  ASSERT_NE(header, std::string::npos) << text;
  const size_t state_part = text.find("y = TRUE", header);
  const size_t input_part = text.find("i = TRUE", header);
  EXPECT_NE(state_part, std::string::npos) << text;
  EXPECT_NE(input_part, std::string::npos) << text;
  // Both positions are searched from the pair's header, so this compares the order of the two
  // parts within that pair.
  EXPECT_LT(state_part, input_part);
  EXPECT_EQ(text.find("Pair    2"), std::string::npos) << text;
  bdd_free(dd, pairs);
}

TEST_F(BddEncPrintTest, CallbackPrintsEachAssignment) {
  struct Seen {
    int count = 0;
  } seen;
  // The lambda captures nothing, so it can be passed as a plain function pointer; the counter
  // reaches it through the last argument.
  auto callback = [](BddEnc*, OStream* o, Node*, Node*, void* arg) {
    static_cast<Seen*>(arg)->count += 1;
    OStream_printf(o, "*\n");
  };
  bdd_ptr one = bdd(conj(conj(y, k), eq(x, atom("a"))));
  BddEnc_print_set_of_states(enc, one, false, false, callback, out, &seen);
  // The input i is not part of a state and gets no call.
  EXPECT_EQ(seen.count, 3);  // x, y, k
  printed();
  bdd_free(dd, one);
}

TEST_F(BddEncPrintTest, TooManyStatesAreNotPrinted) {
  SymbLayer* big = SymbTable_create_layer(st, "big", SYMB_LAYER_POS_BOTTOM);
  // The 14 bits of the word multiply the 16 patterns of the model: 2^18 = 262144, well over the
  // limit of 65536.
  state(big, "wide", uword(14));
  commit("big");
  bdd_ptr t = bdd_true(dd);
  ASSERT_GT(BddEnc_count_states_of_bdd(enc, t), 65536.0);
  BddEnc_print_set_of_states(enc, t, false, false, nullptr, out, nullptr);
  // Nothing goes to the output, not even a header; the warning goes to the error text.
  EXPECT_EQ(printed(), "");
  EXPECT_NE(err_text().find("\nwarning: the states are more than 2^16: they will not be printed\n"),
            std::string::npos);
  bdd_free(dd, t);
}

TEST_F(BddEncPrintTest, FormulaModelsAndAssignments) {
  // y & k & i: 2 models over all variables (x has four bit patterns... all
  // fixed here by x = a)
  Node* formula = conj(conj(y, eq(x, atom("a"))), op(OR, k, i));
  BddEnc_print_formula_info(enc, formula, false, false, out);
  // x and y are fixed, and three of the four combinations of k and i satisfy the disjunction;
  // log2(3) is about 1.58496.
  EXPECT_EQ(printed(), "formula models: 3 (2^1.58496)\n");
  Node* two = conj(conj(y, eq(x, atom("a"))), k);
  BddEnc_print_formula_info(enc, two, true, false, out);
  const std::string text = printed();
  // Searching backwards from position 0 can match only at the start, so this tests a prefix. With
  // k fixed too, i alone is free, which gives two models.
  EXPECT_EQ(text.rfind("formula models: 2 (2^1)\n", 0), 0u) << text;
  EXPECT_NE(text.find("x = a\t"), std::string::npos) << text;
  bdd_ptr f = bdd_false(dd);
  BddEnc_print_bdd_assignments(enc, f, out);
  EXPECT_EQ(printed(), "-- The BDD is the constant 0\n");
  bdd_free(dd, f);
}

TEST_F(BddEncPrintTest, PrintFormulaRejectsNonPredicates) {
  // BddEnc_print_formula takes the environment rather than an encoder, so the encoder is
  // registered there for the calls and removed again before the fixture is torn down.
  PellumEnv_set_value(env_, ENV_BDD_ENCODER, static_cast<BaseEnc*>(enc));
  BddEnc_print_formula(env_, x, false, false);
  EXPECT_EQ(err_text(), "expression is not a predicate.\n");
  BddEnc_print_formula(env_, y, false, true);
  const std::string text = printed();
  // With y true, the two bits of x, k and i are free: 2^4 = 16. The unused pattern of x is counted
  // as well; with only its three values the count would be 12.
  EXPECT_EQ(text.rfind(std::string(70, '#') + "\nformula models: 16 (2^4)\n\nFORMULA = \ny\n", 0), 0u)
      << text;
  PellumEnv_remove_value(env_, ENV_BDD_ENCODER);
}

TEST_F(BddEncPrintTest, DumpOfAWordLabelsEveryBit) {
  SymbLayer* words_layer = SymbTable_create_layer(st, "words", SYMB_LAYER_POS_BOTTOM);
  Node* w = state(words_layer, "w", uword(4));
  commit("words");
  std::FILE* f = std::tmpfile();
  EXPECT_EQ(BddEnc_dump_expr(enc, w, "w", BDD_ENC_DUMP_DOT, f), 0);
  std::fflush(f);
  // The dump leaves the file position at the end, so the file is rewound before it is read back.
  std::rewind(f);
  std::string dot;
  char buf[4096];
  // Each round appends just the bytes it read, so a short last block adds nothing stale from the
  // buffer.
  for (size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0;) dot.append(buf, got);
  std::fclose(f);
  for (const char* label : {"w[0]", "w[1]", "w[2]", "w[3]"})
    EXPECT_NE(dot.find(label), std::string::npos) << label << "\n" << dot;
}

}  // namespace
