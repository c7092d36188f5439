// Interpolants read from one resolution proof over partitioned clauses: for
// random formulas and every split of the partitions into A and B sides, the
// interpolant follows from A, contradicts B and mentions only leaves that
// both sides share (checked over all assignments); and the interpolation
// engines on a counter whose violation depth is known.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <set>
#include <sstream>

#include "Ic3TestUtil.h"
#include "ic3lib/ItpManager.h"
#include "ic3lib/Witness.h"

using namespace zorlic3;
using ic3test::Circuit;
using ic3test::eval;
using ic3test::kCounterTo5;

namespace {

AigEdge random_formula(std::mt19937& rng, AigManager& aig, unsigned lo, unsigned hi, int size) {
  std::vector<AigEdge> pool;
  for (unsigned l = lo; l <= hi; l++) pool.push_back(aig.make_input(l));
  for (int k = 0; k < size; k++) {
    AigEdge a = pool[rng() % pool.size()] ^ (rng() & 1u), b = pool[rng() % pool.size()] ^ (rng() & 1u);
    pool.push_back(rng() % 2 ? aig.make_and(a, b) : aig.make_or(a, b));
  }
  return pool.back() ^ (rng() & 1u);
}

void leaves_of(const AigManager& aig, AigEdge e, std::set<unsigned>& out) {
  std::vector<AigEdge> stack{e};
  while (!stack.empty()) {
    AigEdge x = stack.back();
    stack.pop_back();
    if (aig.is_and(x)) {
      stack.push_back(aig.left(x));
      stack.push_back(aig.right(x));
    } else if (aig.label(x) != 0) {
      out.insert(aig.label(x));
    }
  }
}

TEST(Interpolation, SequenceInterpolantsSeparateEverySplitOfThePartitions) {
  std::mt19937 rng(1234);
  // Partition k ranges over leaves 2k+1 .. 2k+4: neighbours share two leaves.
  const int parts = 3;
  int refuted = 0;
  for (int round = 0; round < 300; round++) {
    AigManager aig;
    std::vector<AigEdge> f;
    for (int k = 0; k < parts; k++) f.push_back(random_formula(rng, aig, 2 * k + 1, 2 * k + 4, 2 + rng() % 6));
    std::unique_ptr<SatSolver> s(new_proof_solver(SatSolverFactory::by_name("lumisat"), "lumisat"));
    ItpManager m(aig, *s, rng() % 2 == 0);
    std::vector<int> assumptions;
    for (int k = 0; k < parts; k++) {
      int p = m.new_partition();
      int l = m.encode(f[k], p);
      // The last partition is assumed, as the engines assume bad states.
      if (k == parts - 1 && round % 2 == 0)
        assumptions.push_back(l);
      else
        m.assert_lit(l, p);
    }
    if (m.solve(assumptions)) continue;
    refuted++;
    for (int cut = 1; cut < parts; cut++) {
      std::vector<int> b;
      for (int k = parts - 1; k >= cut; k--) b.push_back(k);
      AigEdge itp = m.interpolant(b, nullptr);
      for (unsigned a = 0; a < (1u << (2 * parts + 2)); a++) {
        bool A = true, B = true;
        for (int k = 0; k < parts; k++) (k < cut ? A : B) = (k < cut ? A : B) && eval(aig, f[k], a);
        bool I = eval(aig, itp, a);
        ASSERT_TRUE(!A || I) << "round " << round << " cut " << cut;
        ASSERT_FALSE(I && B) << "round " << round << " cut " << cut;
      }
      std::set<unsigned> sup;
      leaves_of(aig, itp, sup);
      for (unsigned l : sup) EXPECT_TRUE(l == 2u * cut + 1 || l == 2u * cut + 2) << "leaf " << l << " cut " << cut;
    }
  }
  EXPECT_GT(refuted, 50);
}

TEST(Interpolation, AClauseOverSharedLeavesOnlyGivesItself) {
  // A = x, B = not x: every clause mentions only the shared leaf; the
  // interpolant is x itself, not the constant true.
  AigManager aig;
  AigEdge x = aig.make_input(1);
  std::unique_ptr<SatSolver> s(new_proof_solver(SatSolverFactory::by_name("lumisat"), "lumisat"));
  ItpManager m(aig, *s, true);
  int pa = m.new_partition(), pb = m.new_partition();
  m.assert_lit(m.encode(x, pa), pa);
  EXPECT_FALSE(m.solve({m.encode(aig_not(x), pb)}));
  EXPECT_EQ(m.interpolant({pb}, nullptr), x);
  EXPECT_EQ(m.encode(x, pa), -m.encode(aig_not(x), pb));  // one shared variable
}

TEST(Interpolation, EnginesFindTheCounterViolationAtItsDepth) {
  Circuit c(kCounterTo5);
  ASSERT_EQ(c.err, "");
  // With the first three steps folded into the initial states, the prefix
  // goes back into the counterexample.
  const std::vector<std::vector<const char*>> runs = {
      {"-a", "itps"},
      {"-a", "dar"},
      {"-a", "itps", "-simpl-td-min", "3", "-simpl-td-factor", "101", "-verb", "1"},
      {"-a", "ic3", "-simpl-td-min", "3", "-simpl-td-factor", "101", "-verb", "1"},
  };
  for (const auto& opts : runs) {
    std::string alg;
    for (const char* o : opts) alg += std::string(o) + " ";
    zorlic3_handle* h = zorlic3_new();
    for (size_t i = 0; i < opts.size(); i += 2) ASSERT_EQ(zorlic3_set_option(h, opts[i], opts[i + 1]), 0);
    ASSERT_EQ(zorlic3_load_aiger(h, c.a), 0);
    testing::internal::CaptureStdout();
    int verdict = zorlic3_prove(h, 0);
    int* w = zorlic3_get_witness(h);
    std::string log = testing::internal::GetCapturedStdout();
    ASSERT_EQ(verdict, 1) << alg << " " << zorlic3_last_error(h);
    if (alg.find("td-min") != std::string::npos) {
      EXPECT_NE(log.find("tdecomp: unrolling 3 cycles"), std::string::npos) << log;
      EXPECT_NE(log.find("tdecomp: completing cex trace with 3 initial steps"), std::string::npos) << log;
    }
    ASSERT_NE(w, nullptr);
    auto groups = zorlic3_witness_groups(w);
    zorlic3_free_memory(w);
    EXPECT_EQ(groups.size(), 6u) << alg;
    std::string why;
    EXPECT_TRUE(aiger_replay_witness(c.a, aiger_witness_text(c.a, groups, "b0"), why)) << alg << ": " << why;
    zorlic3_free(h);
  }
}

}  // namespace

namespace {

struct EngineRun {
  int verdict = -1;
  std::string error, log;
  std::vector<std::vector<unsigned>> groups;
  std::vector<std::pair<std::string, std::string>> stats;
  std::vector<int> bounds;
};

EngineRun run_engine(aiger* a, const std::vector<std::pair<std::string, std::string>>& opts) {
  EngineRun r;
  zorlic3_handle* h = zorlic3_new();
  for (auto& [n, v] : opts) EXPECT_EQ(zorlic3_set_option(h, n.c_str(), v.c_str()), 0) << n;
  EXPECT_EQ(zorlic3_load_aiger(h, a), 0);
  zorlic3_set_search_bound_callback(
      h, [](int b, void* u) { static_cast<std::vector<int>*>(u)->push_back(b); }, &r.bounds);
  testing::internal::CaptureStdout();
  r.verdict = zorlic3_prove(h, 0);
  r.log = testing::internal::GetCapturedStdout();
  if (r.verdict < 0) r.error = zorlic3_last_error(h);
  if (r.verdict == 1) {
    int* w = zorlic3_get_witness(h);
    if (w) {
      r.groups = zorlic3_witness_groups(w);
      zorlic3_free_memory(w);
    }
  }
  if (char** st = zorlic3_get_stats(h)) {
    for (int n = 0; st[n]; n += 2) {
      r.stats.emplace_back(st[n], st[n + 1]);
      zorlic3_free_memory(st[n]);
      zorlic3_free_memory(st[n + 1]);
    }
    zorlic3_free_memory(st);
  }
  zorlic3_free(h);
  return r;
}

std::string stat(const EngineRun& r, const std::string& name) {
  for (auto& [n, v] : r.stats)
    if (n == name) return v;
  return "";
}

}  // namespace

TEST(Interpolation, ItpSearchesBoundsUpToTheViolationDepth) {
  Circuit c(kCounterTo5);
  ASSERT_EQ(c.err, "");
  // Bad states in the last frame only, in the last three, in every frame.
  for (const char* window : {"1", "3", "0"}) {
    EngineRun r = run_engine(c.a, {{"-a", "itp"}, {"-B", window}, {"-verb", "1"}});
    ASSERT_EQ(r.verdict, 1) << window << " " << r.error;
    EXPECT_EQ(r.groups.size(), 6u) << window;
    std::string why;
    EXPECT_TRUE(aiger_replay_witness(c.a, aiger_witness_text(c.a, r.groups, "b0"), why)) << window << ": " << why;
    EXPECT_EQ(stat(r, "reached_depth"), "5");
    EXPECT_EQ(r.bounds, (std::vector<int>{1, 2, 3, 4})) << window;
    // One progress line a bound: the bound, then a dot a proof-logging solve.
    EXPECT_EQ(r.log.rfind("1: .", 0), 0u) << r.log;
    EXPECT_NE(r.log.find("\n5: .\n"), std::string::npos) << r.log;
  }
  EngineRun r = run_engine(c.a, {{"-a", "itp"}, {"-k", "3"}});
  EXPECT_EQ(r.verdict, 2);
  EXPECT_EQ(stat(r, "reached_depth"), "3");
  EXPECT_EQ(r.bounds, (std::vector<int>{1, 2, 3}));
  std::vector<std::string> names;
  for (auto& [n, v] : r.stats) names.push_back(n);
  EXPECT_EQ(names, (std::vector<std::string>{"reached_depth", "num_interpolants", "num_resets", "clausify_time",
                                             "solve_time", "itp_time", "prove_time", "memory_used_mb"}));
}

TEST(Interpolation, ItpRebuildsItsSolverAndStillDecides) {
  std::mt19937 rng(4242);
  int resets = 0, decided = 0;
  for (int round = 0; round < 60; round++) {
    // A shift register whose last bit must stay 0 while the first reads an
    // input masked by a random gate: holds or not depending on the gates.
    unsigned I = 1 + rng() % 2, L = 2 + rng() % 5;
    std::ostringstream o;
    unsigned M = I + L + 1;
    o << "aag " << M << " " << I << " " << L << " 0 1 1\n";
    for (unsigned i = 0; i < I; i++) o << 2 * (i + 1) << "\n";
    for (unsigned l = 0; l < L; l++) {
      unsigned lit = 2 * (I + l + 1);
      unsigned next = l == 0 ? 2 * (M) : lit - 2;
      o << lit << " " << next << " 0\n";
    }
    o << 2 * (I + L) << "\n";
    o << 2 * M << " " << 2 * (1 + rng() % I) << " " << (2 * (I + 1 + rng() % L) + rng() % 2) << "\n";
    Circuit c(o.str());
    ASSERT_EQ(c.err, "") << o.str();
    bool violated = ic3test::brute_force_violated(c.a);
    EngineRun r = run_engine(c.a, {{"-a", "itp"}, {"-r", "2"}, {"-B", "0"}});
    ASSERT_EQ(r.verdict, violated ? 1 : 0) << o.str();
    resets += std::stoi(stat(r, "num_resets"));
    decided++;
  }
  EXPECT_GT(resets, 0);
  EXPECT_EQ(decided, 60);
}

TEST(Interpolation, EnginesSeeViolationsUnderAConstraintOnInputs) {
  // A latch from 0 that becomes 1 and must stay 0; the constraint ties the
  // input to the latch of its own step (input = latch), so step 0 takes
  // input 0 and step 1 input 1. The violation at step 1 is real; checking
  // the constraint of step 1 with the inputs of step 0 would hide it.
  Circuit c("aag 5 1 1 0 3 1 1\n2\n4 1 0\n4\n11\n6 2 4\n8 3 5\n10 7 9\n");
  ASSERT_EQ(c.err, "");
  ASSERT_TRUE(ic3test::brute_force_violated(c.a));
  for (const char* alg : {"itp", "itps", "dar", "avy", "ic3", "aic3", "bmc", "ind"}) {
    EngineRun r = run_engine(c.a, {{"-a", alg}});
    ASSERT_EQ(r.verdict, 1) << alg << " " << r.error;
    std::string why;
    EXPECT_TRUE(aiger_replay_witness(c.a, aiger_witness_text(c.a, r.groups, "b0"), why)) << alg << ": " << why;
  }
  // One step of the model from an initial state reaches the bad latch value.
  Model m;
  m.from_aiger(c.a);
  AigManager& aig = m.aig();
  SatSolver s;
  CnfEncoder e(aig, s, true, false);
  AigEdge x = m.latches()[0];
  EXPECT_TRUE(s.solve({e.encode(m.init_formula()), e.encode(m.trans_formula()), e.encode(m.primed(x))}));
}
