// Cubes of the variable kinds, masks, current/next permutations, cubes of
// chosen variables, and the creation of the global encoder by the encoding
// package.
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "checker/core/set/set.h"
#include "checker/tests/bddenc/BddEncTestEnv.h"

namespace {

class BddEncCubesTest : public BddEncTestEnv {
 protected:
  int support_size(bdd_ptr f) {
    int count = 0;
    for (int level = 0; level < dd_get_size(dd); ++level) {
      bdd_ptr var = bdd_new_var_with_index(dd, dd_get_index_at_level(dd, level));
      bdd_ptr support = bdd_support(dd, f);
      if (bdd_entailed(dd, support, var)) ++count;
      bdd_free(dd, support);
      bdd_free(dd, var);
    }
    return count;
  }
};

TEST_F(BddEncCubesTest, WithoutInputsTheInputCubeIsTrue) {
  state(model, "s", bool_type());
  commit("model");
  bdd_ptr cube = BddEnc_get_input_vars_cube(enc);
  EXPECT_TRUE(bdd_is_true(dd, cube));
  bdd_free(dd, cube);
  bdd_ptr mask = BddEnc_get_input_vars_mask(enc);
  EXPECT_TRUE(bdd_is_true(dd, mask));
  bdd_free(dd, mask);
}

TEST_F(BddEncCubesTest, CubesFollowTheCommittedBits) {
  Node* s = state(model, "s", range_type(0, 2));
  input(model, "i", bool_type());
  frozen(model, "f", bool_type());
  commit("model");
  struct Case {
    const char* what;
    bdd_ptr (*cube)(BddEnc*);
    int vars;
  } cases[] = {
      {"state", BddEnc_get_state_vars_cube, 2},
      {"next", BddEnc_get_next_state_vars_cube, 2},
      {"input", BddEnc_get_input_vars_cube, 1},
      {"frozen", BddEnc_get_frozen_vars_cube, 1},
      {"state+frozen", BddEnc_get_state_frozen_vars_cube, 3},
      {"state+next+frozen", BddEnc_get_state_next_frozen_vars_cube, 5},
  };
  for (const Case& c : cases) {
    bdd_ptr cube = c.cube(enc);
    EXPECT_EQ(support_size(cube), c.vars) << c.what;
    bdd_free(dd, cube);
  }
  // a state bit added later is in the next request
  SymbLayer* more = SymbTable_create_layer(st, "more", SYMB_LAYER_POS_BOTTOM);
  state(more, "t", bool_type());
  commit("more");
  bdd_ptr cube = BddEnc_get_state_vars_cube(enc);
  EXPECT_EQ(support_size(cube), 3);
  bdd_free(dd, cube);
  remove("more");
  cube = BddEnc_get_state_vars_cube(enc);
  EXPECT_EQ(support_size(cube), 2);
  bdd_free(dd, cube);

  // the cube of chosen variables with current and next bits of s
  Set_t vars = Set_make_singleton(s);
  bdd_ptr both = BddEnc_get_vars_cube(enc, vars, VFT_CURRENT | VFT_NEXT);
  bdd_ptr expected = bdd(conj(conj(bit(s, 1), bit(s, 0)), conj(nxt(bit(s, 1)), nxt(bit(s, 0)))));
  EXPECT_EQ(both, expected);
  Set_release(vars);
  Set_t with_next = Set_make_singleton(nxt(s));
  bdd_ptr next_only = BddEnc_get_vars_cube_with_next(enc, with_next);
  EXPECT_EQ(support_size(next_only), 2);
  Set_release(with_next);
  bdd_ptr layer_cube = BddEnc_get_layer_vars_cube(enc, model, VFT_INPUT | VFT_FROZEN);
  EXPECT_EQ(support_size(layer_cube), 2);
  for (bdd_ptr b : {both, expected, next_only, layer_cube}) bdd_free(dd, b);
}

TEST_F(BddEncCubesTest, CurrentNextPermutationsAreInverse) {
  Node* s = state(model, "s", range_type(0, 3));
  Node* i = input(model, "i", bool_type());
  Node* f = frozen(model, "f", bool_type());
  commit("model");
  bdd_ptr g = bdd(disj(conj(eq(s, num(2)), i), f));
  bdd_ptr next = BddEnc_state_var_to_next_state_var(enc, g);
  bdd_ptr expected = bdd(disj(conj(eq(nxt(s), num(2)), i), f));
  EXPECT_EQ(next, expected);
  bdd_ptr back = BddEnc_next_state_var_to_state_var(enc, next);
  EXPECT_EQ(back, g);
  for (bdd_ptr b : {g, next, expected, back}) bdd_free(dd, b);

  // Bits committed, removed and committed again after a renaming: each
  // renaming follows the bits encoded at its time. The frozen bits of the
  // second layer take the levels the state bit and its next copy of the
  // first left (a renaming of the first layer's time would move them).
  SymbLayer* more = SymbTable_create_layer(st, "more", SYMB_LAYER_POS_BOTTOM);
  Node* t = state(more, "t", bool_type());
  commit("more");
  bdd_ptr h = bdd(conj(t, eq(s, num(1))));
  bdd_ptr h_next = BddEnc_state_var_to_next_state_var(enc, h);
  bdd_ptr h_expected = bdd(conj(nxt(t), eq(nxt(s), num(1))));
  EXPECT_EQ(h_next, h_expected);
  for (bdd_ptr b : {h, h_next, h_expected}) bdd_free(dd, b);
  remove("more");
  const int size = dd_get_size(dd);
  SymbLayer* again = SymbTable_create_layer(st, "again", SYMB_LAYER_POS_BOTTOM);
  Node* u = frozen(again, "u", bool_type());
  Node* v = frozen(again, "v", bool_type());
  commit("again");
  EXPECT_EQ(dd_get_size(dd), size) << "the frozen bits take the levels left";
  bdd_ptr k = bdd(conj(u, conj(v, eq(s, num(3)))));
  bdd_ptr k_next = BddEnc_state_var_to_next_state_var(enc, k);
  bdd_ptr k_expected = bdd(conj(u, conj(v, eq(nxt(s), num(3)))));
  EXPECT_EQ(k_next, k_expected) << "frozen bits stay";
  for (bdd_ptr b : {k, k_next, k_expected}) bdd_free(dd, b);

  bdd_ptr negated = BddEnc_bdd_with_polarity(enc, BddEnc_get_state_vars_cube(enc), -1);
  EXPECT_FALSE(bdd_is_true(dd, negated));
  bdd_free(dd, negated);
}

TEST_F(BddEncCubesTest, MasksExcludeUnusedBitPatterns) {
  Node* x = state(model, "x", enum_type({atom("p"), atom("q"), atom("r")}));
  state(model, "w", uword(2));
  input(model, "j", range_type(0, 2));
  commit("model");
  bdd_ptr mask = BddEnc_get_state_frozen_vars_mask(enc);
  EXPECT_EQ(BddEnc_count_states_of_bdd(enc, mask), 12.0);  // 3 values of x times 4 of w
  bdd_ptr input_mask = BddEnc_get_input_vars_mask(enc);
  EXPECT_EQ(BddEnc_count_inputs_of_bdd(enc, input_mask), 3.0);
  bdd_ptr all = BddEnc_get_state_frozen_input_vars_mask(enc);
  EXPECT_EQ(BddEnc_count_states_inputs_of_bdd(enc, all), 36.0);
  bdd_ptr t = bdd_true(dd);
  bdd_ptr applied = BddEnc_apply_state_frozen_vars_mask(enc, t);
  EXPECT_EQ(applied, mask);
  // a variable is in a cube as soon as one of its bits is
  add_ptr cube = BddEnc_get_state_frozen_vars_mask_add(enc);
  add_ptr support = add_support(dd, cube);
  EXPECT_TRUE(BddEnc_is_var_in_cube(enc, x, support));
  EXPECT_FALSE(BddEnc_is_var_in_cube(enc, name("j"), support));
  add_free(dd, support);
  add_free(dd, cube);
  for (bdd_ptr b : {mask, input_mask, all, t, applied}) bdd_free(dd, b);
}

TEST_F(BddEncCubesTest, VarsInACube) {
  Node* a = state(model, "a", bool_type());
  Node* b = state(model, "b", bool_type());
  commit("model");
  bdd_ptr cube = bdd(conj(a, nxt(b)));
  NodeSeq* vars = NodeSeq_create();
  NodeSeq_append(vars, a);
  NodeSeq_append(vars, b);
  EXPECT_EQ(texts(BddEnc_get_vars_in_cube(enc, cube, vars, true)),
            (std::vector<std::string>{"a", "next(b)"}));
  EXPECT_EQ(texts(BddEnc_get_vars_in_cube(enc, cube, vars, false)), (std::vector<std::string>{"a"}));
  BddEnc_print_vars_in_cube(enc, cube, vars, StreamMgr_get_output_ostream(streams_));
  OStream_flush(StreamMgr_get_output_ostream(streams_));
  EXPECT_EQ(out_text(), "Current VARS:\na \nNext VARS:\nnext(b) \n");
  NodeSeq_destroy(vars);
  bdd_free(dd, cube);
}

// Layers of state, input and frozen bits committed and removed, the order
// shuffled and sifted, automatic reordering on or off, in a drawn
// interleaving: after every step a drawn expression over the bits of the
// layers then committed is renamed to the next state and back, and must
// give the diagram of the same expression written over next(v) (and the
// expression itself): a renaming made with tables of an earlier time sends
// a bit to a variable it no longer has.
TEST_F(BddEncCubesTest, RenamingsFollowEveryEncodingAndReorderingInAnyInterleaving) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    struct Bit {
      Node* var;
      bool state;
    };
    struct Layer {
      std::string name;
      std::vector<Bit> bits;
    };
    std::vector<Layer> layers;
    int made = 0;
    auto add_layer = [&] {
      Layer l{"L" + std::to_string(made++), {}};
      SymbLayer* layer = SymbTable_create_layer(st, l.name.c_str(), SYMB_LAYER_POS_BOTTOM);
      const unsigned count = 1 + rng() % 3;
      for (unsigned k = 0; k < count; ++k) {
        const std::string n = l.name + "_" + std::to_string(k);
        const unsigned kind = rng() % 4;
        Node* v = kind == 0   ? input(layer, n.c_str(), bool_type())
                  : kind == 1 ? frozen(layer, n.c_str(), bool_type())
                              : state(layer, n.c_str(), bool_type());
        l.bits.push_back({v, kind >= 2});
      }
      commit(l.name.c_str());
      layers.push_back(l);
    };
    add_layer();
    if (seed % 3 == 0) dd_autodyn_enable(dd, REORDER_SIFT);
    for (int step = 0; step < 30; ++step) {
      const unsigned what = rng() % 5;
      if (what == 0 || layers.size() < 2) {
        add_layer();
      } else if (what == 1) {
        const size_t k = rng() % layers.size();
        remove(layers[k].name.c_str());
        layers.erase(layers.begin() + static_cast<long>(k));
      } else if (what == 2) {
        // A drawn order; one that splits a group is refused and changes
        // nothing.
        std::vector<int> order(static_cast<size_t>(dd_get_size(dd)));
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin() + 1, order.end(), rng);
        dd_set_order(dd, order.data());
      } else if (what == 3) {
        dd_reorder(dd, REORDER_SIFT, 0);
      }
      // An expression over the bits now committed, and the same over the
      // next form of every state bit.
      std::vector<Bit> bits;
      for (const Layer& l : layers) bits.insert(bits.end(), l.bits.begin(), l.bits.end());
      std::function<std::pair<Node*, Node*>(int)> draw = [&](int depth) -> std::pair<Node*, Node*> {
        if (depth == 0 || rng() % 3 == 0) {
          const Bit& b = bits[rng() % bits.size()];
          return {b.var, b.state ? nxt(b.var) : b.var};
        }
        const unsigned op = rng() % 3;
        auto [a, an] = draw(depth - 1);
        if (op == 0) return {neg(a), neg(an)};
        auto [c, cn] = draw(depth - 1);
        return op == 1 ? std::pair{conj(a, c), conj(an, cn)} : std::pair{disj(a, c), disj(an, cn)};
      };
      auto [e, e_next] = draw(4);
      bdd_ptr f = bdd(e);
      bdd_ptr want = bdd(e_next);
      bdd_ptr got = BddEnc_state_var_to_next_state_var(enc, f);
      EXPECT_EQ(got, want) << "seed " << seed << " step " << step << ": " << wff(e);
      bdd_ptr back = BddEnc_next_state_var_to_state_var(enc, want);
      EXPECT_EQ(back, f) << "seed " << seed << " step " << step << ": " << wff(e);
      for (bdd_ptr b : {f, want, got, back}) bdd_free(dd, b);
      if (HasFailure()) return;
    }
    TearDown();
    SetUp();
  }
}

TEST_F(BddEncCubesTest, EncodingPackageCreatesAndQuitsTheGlobalEncoder) {
  state(model, "a", bool_type());
  bool_enc();
  BaseEnc_commit_layer(bool_enc(), "model");
  ASSERT_TRUE(set_bdd_static_order_heuristics(env_, BDD_STATIC_ORDER_HEURISTICS_NONE));
  EXPECT_EQ(Enc_get_bdd_encoding(env_), nullptr);
  Enc_init_bdd_encoding(env_, nullptr);
  BddEnc* global = Enc_get_bdd_encoding(env_);
  ASSERT_NE(global, nullptr);
  BaseEnc_commit_layer(global, "model");
  EXPECT_EQ(BddEnc_get_var_index(global, name("a")), 1);
  EXPECT_EQ(Enc_clean_evaluation_cache(env_, global), 0);
  Enc_quit_encodings(env_);
  EXPECT_EQ(Enc_get_bdd_encoding(env_), nullptr);
}

}  // namespace
