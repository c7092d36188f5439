// Latches whose initial values are functions of other latches' first values
// (as the liveness translations make them), on
// random small models, against brute force: the temporal decomposition's
// unrolled initial states are exactly the states reachable in that many
// steps, and the bounded search and IC3 find the property violated exactly
// when a reachable state violates it.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "ic3lib/Model.h"
#include "ic3lib/ModelSimplifier.h"
#include "ic3lib/Options.h"
#include "ic3lib/Prover.h"

using namespace zorlic3;

namespace {

struct Drawn {
  unsigned inputs = 0, latches = 0;
};

// A random model over labels 1..I (inputs) and I+1..I+L (latches): next-state
// functions of two-literal ANDs, one constraint, initial values constant,
// free, or a literal or AND over the latches drawn before (the inputs that
// initial values read elsewhere, the decomposition's, are read by nothing but
// the constraint).
Drawn draw_model(std::mt19937& rng, Model& m) {
  Drawn d{1 + static_cast<unsigned>(rng() % 2), 2 + static_cast<unsigned>(rng() % 3)};
  AigManager& aig = m.aig();
  m.next_label = 1 + d.inputs + d.latches;  // (the latches' primed copies take labels from here)
  std::vector<AigEdge> leaves;
  for (unsigned i = 0; i < d.inputs; i++) {
    leaves.push_back(aig.make_input(1 + i));
    m.add_input(leaves.back());
  }
  std::vector<AigEdge> latches;
  for (unsigned i = 0; i < d.latches; i++) latches.push_back(aig.make_input(1 + d.inputs + i));
  auto pick = [&](const std::vector<AigEdge>& from) { return from[rng() % from.size()] ^ (rng() % 2); };
  std::vector<AigEdge> all = leaves;
  all.insert(all.end(), latches.begin(), latches.end());
  for (unsigned i = 0; i < d.latches; i++) {
    AigEdge init;
    switch (rng() % 4) {
      case 0: init = AigManager::false_lit; break;
      case 1: init = AigManager::true_lit; break;
      case 2: init = latches[i]; break;
      default: {
        if (i == 0) {
          init = latches[0];
          break;
        }
        std::vector<AigEdge> before(latches.begin(), latches.begin() + i);
        init = rng() % 2 ? pick(before) : aig.make_and(pick(before), pick(before));
      }
    }
    m.add_latch(latches[i], init, aig.make_and(pick(all), pick(all)));
  }
  if (rng() % 2) m.set_constraint(aig.make_or(pick(all), pick(all)));
  m.add_property(rng() % 2 ? pick(latches) : aig.make_or(pick(all), pick(all)), 0);
  m.max_label = d.inputs + d.latches;
  return d;
}

// Truth value of a literal when the leaf with label l has bit bit_of[l] of
// `assign`.
bool eval(const AigManager& aig, AigEdge e, const std::vector<int>& bit_of, unsigned assign) {
  bool v = aig.is_and(e)       ? eval(aig, aig.left(e), bit_of, assign) && eval(aig, aig.right(e), bit_of, assign)
           : aig.label(e) == 0 ? true
                               : ((assign >> bit_of[aig.label(e)]) & 1u) != 0;
  return aig_is_neg(e) ? !v : v;
}

// The latch values (bit i for latch i) of the model's initial states: every
// assignment of its inputs and latches under which each latch equals its
// initial value and the constraint holds.
std::set<unsigned> initial_states(const Model& m) {
  const AigManager& aig = m.aig();
  std::vector<int> bit_of(m.next_label, -1);
  int bits = 0;
  for (AigEdge x : m.inputs()) bit_of[aig.label(x)] = bits++;
  for (AigEdge x : m.latches()) bit_of[aig.label(x)] = bits++;
  EXPECT_LE(bits, 20);
  std::set<unsigned> out;
  for (unsigned a = 0; a < (1u << bits); a++) {
    bool ok = eval(aig, m.get_constraint(), bit_of, a);
    unsigned s = 0;
    for (size_t i = 0; i < m.latches().size() && ok; i++) {
      AigEdge l = m.latches()[i];
      bool v = eval(aig, l, bit_of, a);
      ok = v == eval(aig, m.init_of(l), bit_of, a);
      s |= static_cast<unsigned>(v) << i;
    }
    if (ok) out.insert(s);
  }
  return out;
}

// The (state, inputs) pairs of the paths of exactly `depth` steps, the
// constraint holding in every state of the path including the last.
std::set<std::pair<unsigned, unsigned>> paths_of(const Model& m, const Drawn& d, int depth) {
  const AigManager& aig = m.aig();
  auto bits = [&](unsigned state, unsigned in) {  // inputs, then latches
    return in | (state << d.inputs);
  };
  std::vector<int> bit_of(m.next_label, -1);
  for (unsigned l = 1; l <= d.inputs + d.latches; l++) bit_of[l] = static_cast<int>(l - 1);
  // Initial states over the loaded model's own leaves, with the first inputs.
  std::set<std::pair<unsigned, unsigned>> now;  // (state, inputs) meeting the constraint
  for (unsigned s = 0; s < (1u << d.latches); s++)
    for (unsigned in = 0; in < (1u << d.inputs); in++) {
      unsigned a = bits(s, in);
      bool ok = eval(aig, m.get_constraint(), bit_of, a);
      for (size_t i = 0; i < d.latches && ok; i++)
        ok = ((s >> i) & 1u) == static_cast<unsigned>(eval(aig, m.init_of(m.latches()[i]), bit_of, a));
      if (ok) now.insert({s, in});
    }
  for (int k = 0; k < depth; k++) {
    std::set<std::pair<unsigned, unsigned>> next;
    for (auto [s, in] : now) {
      unsigned t = 0;
      for (size_t i = 0; i < d.latches; i++)
        t |= static_cast<unsigned>(eval(aig, m.next_of(m.latches()[i]), bit_of, bits(s, in))) << i;
      for (unsigned in2 = 0; in2 < (1u << d.inputs); in2++)
        if (eval(aig, m.get_constraint(), bit_of, bits(t, in2))) next.insert({t, in2});
    }
    now.swap(next);
  }
  return now;
}

std::set<unsigned> reachable_in(const Model& m, const Drawn& d, int depth) {
  std::set<unsigned> out;
  for (auto [s, in] : paths_of(m, d, depth)) out.insert(s);
  return out;
}

// The first depth at which a path ends in a state and inputs violating the
// property, up to `bound` (-1: none).
int first_violation(const Model& m, const Drawn& d, int bound) {
  const AigManager& aig = m.aig();
  std::vector<int> bit_of(m.next_label, -1);
  for (unsigned l = 1; l <= d.inputs + d.latches; l++) bit_of[l] = static_cast<int>(l - 1);
  for (int k = 0; k <= bound; k++)
    for (auto [s, in] : paths_of(m, d, k))
      if (!eval(aig, m.properties()[0].lit, bit_of, in | (s << d.inputs))) return k;
  return -1;
}

TEST(TemporalDecomposition, UnrolledInitialStatesAreTheStatesReachedInThatManySteps) {
  std::mt19937 rng(1207);
  int function_inits = 0;
  for (int round = 0; round < 300; round++) {
    Model m;
    Drawn d = draw_model(rng, m);
    for (AigEdge l : m.latches())
      if (aig_regular(m.init_of(l)) != AigManager::true_lit && m.init_of(l) != l) function_inits++;
    for (int depth : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "round " << round << " depth " << depth);
      const std::set<unsigned> expected = reachable_in(m, d, depth);
      Model u;
      m.copy_to(u);
      Options o;
      ModelSimplifier simplifier(o, &m);
      ASSERT_TRUE(simplifier.unroll_initial_cycles(u, depth));
      ASSERT_EQ(u.latches().size(), m.latches().size());
      EXPECT_EQ(initial_states(u), expected);
    }
  }
  EXPECT_GT(function_inits, 100);
}

TEST(FunctionInit, BoundedSearchAndIc3FindViolationsExactlyWhereBruteForceDoes) {
  std::mt19937 rng(3301);
  int violated = 0, holds = 0;
  for (int round = 0; round < 300; round++) {
    Model m;
    Drawn d = draw_model(rng, m);
    // Every state of these models is reached within 2^latches steps.
    const int at = first_violation(m, d, 1 << d.latches);
    (at >= 0 ? violated : holds)++;
    SCOPED_TRACE(testing::Message() << "round " << round << " first violation " << at);
    Options o;
    o.maxdepth = 3;
    std::unique_ptr<Prover> bmc(zorlic3_make_prover("bmc", o, &m, 0));
    EXPECT_EQ(bmc->prove(), at >= 0 && at <= 3 ? 0 : 2);
    Options plain;
    std::unique_ptr<Prover> ic3(zorlic3_make_prover("ic3", plain, &m, 0));
    EXPECT_EQ(ic3->prove(), at >= 0 ? 0 : 1);
  }
  EXPECT_GT(violated, 50);
  EXPECT_GT(holds, 50);
}

}  // namespace
