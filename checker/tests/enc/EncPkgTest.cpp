// The encoding package: ordering-type and heuristic names, the sorted
// insertion of interleaved orders, and the life of the global encoders.
#include "checker/core/enc/EncPkg.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "checker/core/enc/be/BeEnc.h"
#include "checker/tests/enc/EncTestEnv.h"

namespace {

// Checks the encoding package in three steps: conversions between codes and names, which need no
// environment; insertion of single elements into a sorted NodeSeq; and encoders that are created
// in environment slots and later quit. The fixture tests take their nodes, layers and captured
// streams from EncTestEnv. Each sorted sequence is built with one set of EncBitMarkers handed to
// every insertion, so the two have to start out empty together. The encoder tests call
// Enc_quit_encodings themselves, while the environment is still up.
class EncPkgTest : public EncTestEnv {};

TEST(EncNames, VarsOrderTypesRoundTrip) {
  // Codes 0 to 5 are the full valid range; the death test below shows that 6 ends the process. The
  // null second argument stands where a stream manager for warnings could go.
  for (int code = 0; code < 6; ++code)
    EXPECT_EQ(Enc_string_to_vars_ord(Enc_vars_ord_to_string(code), nullptr), code);
  EXPECT_EQ(Enc_string_to_vars_ord("sideways", nullptr), VARS_ORD_UNKNOWN);
  EXPECT_STREQ(Enc_get_vars_ord_names(),
               "inputs_before, inputs_after, topological, inputs_before_bi, inputs_after_bi, "
               "topological_bi");
  EXPECT_STREQ(Enc_bdd_static_order_heuristics_to_string(0), "none");
  EXPECT_STREQ(Enc_bdd_static_order_heuristics_to_string(1), "basic");
  EXPECT_EQ(Enc_string_to_bdd_static_order_heuristics("basic"), 1);
  // An unknown name gives 2, one past the two known codes. That value must not be turned back into
  // a name: the conversion of 2 exits.
  EXPECT_EQ(Enc_string_to_bdd_static_order_heuristics("fancy"), 2);
  EXPECT_STREQ(Enc_get_bdd_static_order_heuristics_names(), "none, basic");
}

TEST(EncNamesDeathTest, UnknownCodesAreInternalErrors) {
  // EXPECT_EXIT runs the call in a child process, so the exit with status 4 does not end the test
  // run, and matches the message against the child's stderr.
  EXPECT_EXIT(Enc_vars_ord_to_string(6), ::testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(Enc_bdd_static_order_heuristics_to_string(2), ::testing::ExitedWithCode(4),
              "reached invalid code");
}

TEST_F(EncPkgTest, LexicographicIsADeprecatedTopological) {
  EXPECT_EQ(Enc_string_to_vars_ord("lexicographic", streams), VARS_ORD_TOPOLOGICAL);
  EXPECT_EQ(err(),
            "Warning: value \"lexicographic\" is a deprecated feature. Use \"topological\" "
            "instead.\n");
  EXPECT_EQ(Enc_string_to_vars_ord("lexicographic", nullptr), VARS_ORD_TOPOLOGICAL);
  // err() returns just the text added since its last call, so an empty result proves that the
  // conversion without a stream manager gave the same code silently.
  EXPECT_EQ(err(), "");
}

TEST_F(EncPkgTest, SortedInsertionInterleavesBitsByNumber) {
  Node* b = var("b");
  Node* w = var("w");
  Node* x = var("x");
  const std::vector<Node*> order = {b, bit(w, 3), bit(w, 2), bit(w, 1), bit(w, 0), bit(x, 1), bit(x, 0)};
  NodeSeq* seq = NodeSeq_create();
  EncBitMarkers markers;
  for (Node* e : order) Enc_append_bit_to_sorted_list(st, seq, e, &markers);
  // A bit goes behind those with the same or a higher number: x.1 lands after w.1 but before w.0,
  // and x.0 after w.0. The boolean b outranks these bits and stays in front.
  EXPECT_EQ(texts(seq), (std::vector<std::string>{"b", "w.3", "w.2", "w.1", "x.1", "w.0", "x.0"}));
  NodeSeq_destroy(seq);

  // A boolean inserted after bits goes before them; a higher bit goes first.
  seq = NodeSeq_create();
  // The markers were filled for the sequence just destroyed, so they are emptied before they serve
  // the new one.
  markers.clear();
  for (Node* e : {bit(x, 0), bit(w, 2), var("c"), bit(x, 2), var("d")})
    Enc_append_bit_to_sorted_list(st, seq, e, &markers);
  // Step by step: x.0; w.2 goes before it; c goes to the front; x.2 follows its equal w.2; d
  // follows its equal c.
  EXPECT_EQ(texts(seq), (std::vector<std::string>{"c", "d", "w.2", "x.2", "x.0"}));
  NodeSeq_destroy(seq);
}

// Drawn orders of insertion (bits of several words, booleans, every order of
// keys: rising, falling, shuffled) come out as a stable sort by decreasing
// key; the falling order of a 65,536-bit word is where a linear walk over the
// keys made the insertion quadratic.
TEST_F(EncPkgTest, SortedInsertionIsAStableSortForEveryDrawnOrder) {
  Node* const words[] = {var("p"), var("q"), var("r")};
  // A name that is not a bit ranks as if it were bit 32767. With widths up to 40 that puts it
  // first; in the 65,536-bit draw it lands after bits 65535 to 32768 and ties with bit 32767,
  // where insertion order decides.
  auto key = [](Node* e) { return node_get_type(e) == BIT ? node_to_int(node_get_right(e)) : 32767; };
  std::uint64_t state = 12345;
  auto next = [&state] {
    // A linear congruential step that wraps modulo 2^64. The fixed seed makes each run draw the
    // same orders, and the shift keeps the top 31 bits, as the low bits of such a generator repeat
    // quickly.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(state >> 33);
  };
  for (int draw = 0; draw < 40; ++draw) {
    const int width = draw == 0 ? 65536 : 1 + static_cast<int>(next() % 40);
    std::vector<Node*> order;
    for (Node* w : words)
      for (int i = 0; i < width; ++i) order.push_back(bit(w, i));
    for (int i = 0; i < 3; ++i) order.push_back(var(("v" + std::to_string(i)).c_str()));
    // Draws 1, 4, 7 and so on are falling, 2, 5, 8 and so on are shuffled, and 3, 6, 9 and so on
    // keep the rising order. Draw 0 is named separately because the remainder alone would leave it
    // rising.
    if (draw == 0 || draw % 3 == 1)
      std::reverse(order.begin(), order.end());
    else if (draw % 3 == 2)
      for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[next() % i]);
    std::vector<Node*> expected = order;
    // Stability matters: bits of p, q and r with the same number must keep the order in which they
    // were inserted.
    std::stable_sort(expected.begin(), expected.end(), [&](Node* a, Node* b) { return key(a) > key(b); });
    NodeSeq* seq = NodeSeq_create();
    EncBitMarkers markers;
    for (Node* e : order) Enc_append_bit_to_sorted_list(st, seq, e, &markers);
    std::vector<Node*> got;
    for (NodeSeqIter it = NodeSeq_get_first_iter(seq); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it))
      got.push_back(NodeSeq_get_elem_at(seq, it));
    NodeSeq_destroy(seq);
    ASSERT_EQ(got, expected) << "draw " << draw << ", width " << width;
  }
}

TEST_F(EncPkgTest, BoolEncodingIsCreatedOnceAndQuitDestroysAll) {
  SymbLayer* model = layer("model");
  SymbLayer_declare_state_var(model, var("u"), uword(2));
  Enc_init_bool_encoding(env);
  auto* bool_enc = PellumEnv_get<BoolEnc>(env, ENV_BOOL_ENCODER);
  ASSERT_NE(bool_enc, nullptr);
  Enc_init_bool_encoding(env);
  EXPECT_EQ(out(), "Warning: Boolean encoding already initialized for this environment\n");
  EXPECT_EQ(PellumEnv_get<BoolEnc>(env, ENV_BOOL_ENCODER), bool_enc);
  BaseEnc_commit_layer(bool_enc, "model");
  Enc_init_be_encoding(env);
  auto* be_enc = PellumEnv_get<BeEnc>(env, ENV_BE_ENCODER);
  ASSERT_NE(be_enc, nullptr);
  BaseEnc_commit_layer(be_enc, "model");
  // The count is in bits, not in declared variables: u alone, a word of width 2, gives 2.
  EXPECT_EQ(BeEnc_get_state_vars_num(be_enc), 2);
  // bool_enc and be_enc must not be used after this call, so the checks below go through the
  // environment, the symbol table and the layer.
  Enc_quit_encodings(env);
  EXPECT_FALSE(PellumEnv_has_value(env, ENV_BOOL_ENCODER));
  EXPECT_FALSE(PellumEnv_has_value(env, ENV_BE_ENCODER));
  EXPECT_FALSE(SymbTable_has_layer(st, "model_bool"));
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(model), 0);
}

}  // namespace

namespace {

TEST_F(EncPkgTest, VerboseLevelsLogTheEncodingSteps) {
  SymbLayer* model = layer("model");
  SymbLayer_declare_state_var(model, var("x"), uword(1));
  // The logger writes to its own file; give it one the test can read.
  std::FILE* log_file = std::tmpfile();
  // The previous logger is kept in saved and put back below, so that the environment has its own
  // logger again before teardown.
  void* saved = PellumEnv_replace_value(env, ENV_LOGGER, Logger_create(log_file));
  OptsHandler_set_int_option_value(opt_handler(env), OPT_VERBOSE_LEVEL, 5);
  Enc_init_bool_encoding(env);
  BaseEnc_commit_layer(PellumEnv_get<BoolEnc>(env, ENV_BOOL_ENCODER), "model");
  long pos = 0;
  const std::string log = read_all(log_file, &pos);
  Logger_destroy(static_cast<Logger*>(PellumEnv_replace_value(env, ENV_LOGGER, saved)));
  for (const char* line : {"\nInitializing global boolean encoding...\n",
                           "Global boolean encoding initialized.\n",
                           "BoolEnc committing layer 'model'\n",
                           "BoolEnc: encoding variable 'x'...\n"}) {
    // Each line is searched for on its own, so other messages logged at level 5 may stand between
    // them.
    EXPECT_NE(log.find(line), std::string::npos) << line << "\nin:\n" << log;
  }
  OptsHandler_set_int_option_value(opt_handler(env), OPT_VERBOSE_LEVEL, 0);
  Enc_quit_encodings(env);
}

}  // namespace
