// Liveness engines on random circuits with a justice property (and
// sometimes fairness and a constraint): every engine agrees with a brute
// force search for fair lassos, and every lasso replays as an AIGER witness.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "Ic3TestUtil.h"
#include "ic3lib/Witness.h"

using namespace ic3test;

namespace {

std::string random_live_circuit(std::mt19937& rng, unsigned I, unsigned L, unsigned A, unsigned J, bool fair,
                                bool constraint) {
  std::ostringstream o;
  unsigned M = I + L + A;
  o << "aag " << M << " " << I << " " << L << " 0 " << A << " 0 " << (constraint ? 1 : 0) << " 1 " << (fair ? 1 : 0)
    << "\n";
  auto lit_below = [&](unsigned v) { return static_cast<unsigned>(rng() % (2 * v)); };
  for (unsigned i = 0; i < I; i++) o << 2 * (i + 1) << "\n";
  for (unsigned i = 0; i < L; i++) {
    unsigned lit = 2 * (I + i + 1);
    unsigned r = rng() % 3;
    o << lit << " " << lit_below(M + 1) << " " << (r == 2 ? lit : r) << "\n";
  }
  if (constraint) o << (2 * (1 + rng() % M)) + (rng() % 2) << "\n";
  o << J << "\n";
  for (unsigned j = 0; j < J; j++) o << 2 + lit_below(M) << "\n";
  if (fair) o << 2 + lit_below(M) << "\n";
  for (unsigned k = 0; k < A; k++) {
    unsigned lhs = 2 * (I + L + k + 1);
    o << lhs << " " << lit_below(lhs / 2) << " " << lit_below(lhs / 2) << "\n";
  }
  return o.str();
}

TEST(Liveness, EnginesAgreeWithBruteForceAndWitnessesReplay) {
  const std::vector<std::vector<const char*>> engines = {
      {"-a", "ic3"},
      {"-a", "l2s-ic3", "-l2s-kind", "1"},
      {"-a", "l2s-ic3", "-l2s-kind", "2"},
      {"-a", "l2s-avy"},
      // k-induction may need long simple paths on these models: bounded,
      // it must agree when it decides.
      {"-a", "l2s-ind", "-k", "12"},
      {"-a", "l2s-ind", "-l2s-kind", "2", "-k", "12"},
  };
  std::mt19937 rng(4242);
  int fair_lassos = 0, none = 0;
  for (int round = 0; round < 150; round++) {
    unsigned I = 1 + rng() % 2, L = 1 + rng() % 4, A = 1 + rng() % 10, J = 1 + rng() % 2;
    std::string text = random_live_circuit(rng, I, L, A, J, rng() % 3 == 0, rng() % 4 == 0);
    Circuit c(text);
    ASSERT_EQ(c.err, "") << text;
    bool lasso = brute_force_fair_lasso(c.a);
    (lasso ? fair_lassos : none)++;
    for (const auto& opts : engines) {
      zorlic3_handle* h = zorlic3_new();
      for (size_t i = 0; i < opts.size(); i += 2) ASSERT_EQ(zorlic3_set_option(h, opts[i], opts[i + 1]), 0);
      ASSERT_EQ(zorlic3_load_aiger(h, c.a), 0);
      int r = zorlic3_prove(h, 0);
      std::string name;
      for (const char* o : opts) name += std::string(o) + " ";
      if (r == 2 && name.find("-k") != std::string::npos) {
        zorlic3_free(h);
        continue;
      }
      ASSERT_EQ(r, lasso ? 1 : 0) << name << " " << zorlic3_last_error(h) << "\n" << text;
      if (r == 1) {
        int* w = zorlic3_get_witness(h);
        ASSERT_NE(w, nullptr) << name << "\n" << text;
        int loop = -1;
        std::string wt = aiger_witness_text(c.a, zorlic3::zorlic3_witness_groups(w, true, &loop), "j0");
        zorlic3_free_memory(w);
        EXPECT_GE(loop, 0) << name;
        std::string why;
        EXPECT_TRUE(aiger_replay_witness(c.a, wt, why)) << name << ": " << why << "\n" << wt << text;
      }
      zorlic3_free(h);
    }
  }
  EXPECT_GT(fair_lassos, 20);
  EXPECT_GT(none, 20);
}

}  // namespace
