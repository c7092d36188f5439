// The prime cover of functions of failure bits and the sets of implicants
// made of it, against plain references written here: the cover of rounds
// that widen the largest cube left by containment tests, each cube's
// implicant tree by the variable-by-variable recursion, and the
// simplification by comparing every pair. Drawn functions over the history
// bits of a small latched model, monotone ones (the cover's widening by
// evaluations on points) and others (the containment tests).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/NodePackage.h"
#include "safety/core/sa/saFailureVars.h"
#include "safety/core/sa/saPrimes.h"
#include "safety/core/sa/utils/nodeUtils.h"
#include "safety/tests/sa/SaEnv.h"

namespace {

// The cover of widening rounds: the largest cube not covered yet, made
// prime by the BDD package, until everything is covered.
SaCubeSet rounds_cover(DDMgr* dd, bdd_ptr f) {
  SaCubeSet cover;
  BddHandle rest = BddHandle::share(dd, f);
  while (!rest.is_false()) {
    int length = 0;
    BddHandle cube(dd, bdd_largest_cube(dd, rest.get(), &length));
    BddHandle prime(dd, bdd_make_prime(dd, cube.get(), f));
    rest = rest & !prime;
    cover.push_back(std::move(prime));
  }
  return cover;
}

// Drops a member subsumed by a later one or by one kept, comparing pairs.
SaImplicantSet plain_simplified(const SaImplicantSet& s) {
  SaImplicantSet result;
  for (std::size_t i = 0; i < s.size(); ++i) {
    bool dropped = false;
    for (std::size_t j = i + 1; j < s.size() && !dropped; ++j) dropped = subsumed_elem(s[i], s[j]) != 0;
    for (Node* r : result) dropped = dropped || subsumed_elem(s[i], r) != 0;
    if (!dropped) sa_set_insert(&result, s[i]);
  }
  return result;
}

struct Bits {
  BddEnc* enc = nullptr;
  DDMgr* dd = nullptr;
  NodeSeq* vars = nullptr;
  std::vector<BddHandle> on;  // per failure variable, in list order
};

// A drawn function: a disjunction of one to eight conjunctions of one to
// four literals; negative literals only where `negations`.
BddHandle drawn_function(const Bits& b, std::mt19937& rng, bool negations) {
  BddHandle f = BddHandle::zero(b.dd);
  const int terms = 1 + static_cast<int>(rng() % 8);
  for (int t = 0; t < terms; ++t) {
    BddHandle term = BddHandle::one(b.dd);
    const int literals = 1 + static_cast<int>(rng() % 4);
    for (int l = 0; l < literals; ++l) {
      const BddHandle& bit = b.on[rng() % b.on.size()];
      term = term & (negations && rng() % 3 == 0 ? !bit : bit);
    }
    f = f | term;
  }
  return f;
}

std::string cube_text(const Bits& b, const BddHandle& cube) {
  std::string text;
  for (std::size_t i = 0; i < b.on.size(); ++i) {
    if ((cube & b.on[i]).is_false()) text += " !" + std::to_string(i);
    if ((cube & !b.on[i]).is_false()) text += " " + std::to_string(i);
  }
  return text;
}

class PrimeCover : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<SaFaultMode> modes;
    for (int i = 0; i < 10; ++i) modes.push_back({"m" + std::to_string(i), "h" + std::to_string(i), 0.01});
    ASSERT_TRUE(s_.load(modes, "  top := h0;\n")) << s_.err();
    b_.enc = PellumEnv_get<BddEnc>(s_.env(), ENV_BDD_ENCODER);
    b_.dd = BddEnc_get_dd_manager(b_.enc);
    get_failure_variables(b_.enc, is_failure_var, &b_.vars, nullptr, nullptr);
    NodeMgr* nm = PellumEnv_get<NodeMgr>(s_.env(), ENV_NODE_MGR);
    for (NodeSeqIter it = NodeSeq_get_first_iter(b_.vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it))
      b_.on.emplace_back(b_.dd, sa_var_equal_bdd(b_.enc, NodeSeq_get_elem_at(b_.vars, it), sa_make_true(nm)));
    ASSERT_EQ(10u, b_.on.size());
  }
  void TearDown() override {
    b_.on.clear();
    if (b_.vars != nullptr) NodeSeq_destroy(b_.vars);
  }

  SaEnv s_;
  Bits b_;
};

// Every drawn function: the cover is the rounds' cover, cube for cube in
// their order; the implicant set made of it holds each cube's tree of the
// recursion, in that order; the simplification of a drawn set of
// implicants (subsumed members and repeats among them) is the pairwise
// one.
TEST_F(PrimeCover, DrawnFunctionsGiveTheReferenceCoverTreesAndSimplification) {
  std::mt19937 rng(115);
  NodeMgr* nm = PellumEnv_get<NodeMgr>(s_.env(), ENV_NODE_MGR);
  const BddHandle one = BddHandle::one(b_.dd);
  for (int draw = 0; draw < 300; ++draw) {
    const bool negations = draw % 3 == 2;
    const BddHandle f = drawn_function(b_, rng, negations);
    const std::string what = "draw " + std::to_string(draw) + (negations ? " (negations)" : "");
    SaCubeSet cover = bdd2prime_cubes(b_.enc, f.get(), b_.vars);
    const SaCubeSet expected = rounds_cover(b_.dd, f.get());
    ASSERT_EQ(expected.size(), cover.size()) << what;
    SaImplicantSet trees;
    for (std::size_t i = 0; i < cover.size(); ++i) {
      EXPECT_EQ(expected[i].get(), cover[i].get())
          << what << ": cube " << i << cube_text(b_, cover[i]) << " instead of" << cube_text(b_, expected[i]);
      insert_tree_set(nm, cube2implicant_tree(b_.enc, cover[i].get(), nullptr, b_.vars, one.get()), &trees);
    }
    EXPECT_EQ(trees, cubes2primes_set(b_.enc, &cover, b_.vars, one.get(), one.get())) << what;
    // Implicants of drawn cubes, some repeated, some inside others.
    SaImplicantSet drawn;
    for (int k = 0; k < 12; ++k) {
      BddHandle cube = BddHandle::one(b_.dd);
      const int literals = static_cast<int>(rng() % 4);
      for (int l = 0; l < literals; ++l) {
        const BddHandle& bit = b_.on[rng() % 4];
        const BddHandle literal = rng() % 4 == 0 ? !bit : bit;
        if (!(cube & literal).is_false()) cube = cube & literal;
      }
      drawn.push_back(cube2implicant_tree(b_.enc, cube.get(), nullptr, b_.vars, one.get()));
      if (rng() % 4 == 0) drawn.push_back(drawn[rng() % drawn.size()]);
    }
    EXPECT_EQ(plain_simplified(drawn), simplify_primes_set(drawn)) << what;
  }
}

}  // namespace
