// Avy through the prover interface: counterexamples (length, order, replay),
// the progress line, unsupported properties and the statistics.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "Ic3TestUtil.h"
#include "ic3lib/Avy.h"

using namespace ic3test;
using namespace zorlic3;

namespace {

// Two latches that stay 0 (each the AND of itself and the input); bad when
// both are 1: holds, inductive at once.
const char* kStuckAtZero =
    "aag 6 1 2 0 3 1\n"
    "2\n4 8 0\n6 10 0\n"
    "12\n"
    "8 4 2\n10 6 2\n12 4 6\n";

struct AvyRun {
  std::unique_ptr<Model> model = std::make_unique<Model>();
  std::unique_ptr<Prover> prover;
  int verdict = -1;
};

AvyRun run_avy(const char* text, int verb = 0) {
  Circuit c(text);
  AvyRun r;
  if (!c.err.empty() || !r.model->from_aiger(c.a)) {
    ADD_FAILURE() << "bad circuit: " << c.err;
    return r;
  }
  Options o;
  o.verb = verb;
  r.prover.reset(zorlic3_make_prover("avy", o, r.model.get(), 0));
  r.verdict = r.prover->prove();
  return r;
}

TEST(Avy, CounterexamplesHaveTheirLengthAndSortedSteps) {
  struct Case {
    const char* text;
    size_t steps;
  } cases[] = {
      {"aag 1 0 1 0 0 1\n2 2 1\n2\n", 1},  // bad in the initial state
      {kCounterTo5, 6},
  };
  for (const Case& k : cases) {
    AvyRun r = run_avy(k.text);
    ASSERT_EQ(r.verdict, 0) << k.text;
    CubeList cex;
    EXPECT_EQ(r.prover->get_counterexample(cex), -1);
    ASSERT_EQ(cex.size(), k.steps);
    for (const LitVec& step : cex)
      for (size_t i = 1; i < step.size(); i++) EXPECT_LT(aig_id(step[i - 1]), aig_id(step[i]));
    CubeList inv;
    EXPECT_FALSE(r.prover->get_witness(inv));
  }
}

TEST(Avy, ProofLogsItsIterationAndGivesTheInvariant) {
  testing::internal::CaptureStdout();
  AvyRun r = run_avy(kStuckAtZero, 1);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(r.verdict, 1);
  // Depth 0, the first step the proof needed, then the cube count per level.
  EXPECT_EQ(out.rfind("0: [", 0), 0u) << out;
  EXPECT_NE(out.find("] 0 "), std::string::npos) << out;
  CubeList inv, cex;
  EXPECT_TRUE(r.prover->get_witness(inv));
  EXPECT_EQ(r.prover->get_counterexample(cex), -2);
  // Every clause of the invariant excludes the bad state (both latches 1).
  for (const LitVec& cl : inv)
    for (AigEdge l : cl) EXPECT_TRUE(aig_is_neg(l) && r.model->is_latch(aig_regular(l)));
}

TEST(Avy, TheIC3PartLogsOneLevelLater) {
  for (int verb : {2, 3}) {
    testing::internal::CaptureStdout();
    AvyRun r = run_avy(kStuckAtZero, verb);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.verdict, 1);
    EXPECT_EQ(out.find("forward propagation") != std::string::npos, verb == 3) << out;
  }
}

TEST(ItpManager, SharedLeavesAndInterpolantsOverTheModel) {
  // Latch x from 0 with next state x AND input i; bad when x.
  Circuit c("aag 3 1 1 0 1 1\n2\n4 6 0\n4\n6 2 4\n");
  ASSERT_EQ(c.err, "");
  Model m;
  ASSERT_TRUE(m.from_aiger(c.a));
  AigEdge x = m.latches()[0], in = m.inputs()[0];
  ItpUnroller un(m);
  EXPECT_EQ(un.at_frame(x, 0), un.at_frame(x, 0));
  EXPECT_NE(un.at_frame(x, 1), un.at_frame(x, 2));
  EXPECT_EQ(un.to_model(un.at_frame(x, 2)), x);
  EXPECT_EQ(un.to_model(aig_not(un.at_frame(x, 1))), aig_not(x));
  {
    // Inputs and latches share one variable across partitions; gates do not.
    SatSolver s(true);
    ItpManager im(un.aig(), s, false);
    int a = im.new_partition(), b = im.new_partition();
    EXPECT_EQ(im.encode(un.at_frame(in, 1), a), im.encode(un.at_frame(in, 1), b));
    AigEdge g = un.at_frame(m.next_of(x), 1);
    EXPECT_NE(std::abs(im.encode(g, a)), std::abs(im.encode(g, b)));
    EXPECT_EQ(im.lookup(un.at_frame(m.next_of(x), 3), a), 0);
  }
  // A: x0 = 0 and one transition; B: x1. The interpolant over x excludes x.
  SatSolver s(true);
  ItpManager im(un.aig(), s, false);
  int a = im.new_partition(), b = im.new_partition();
  AigEdge step = m.aig().make_and(m.latch_init_formula(x), m.aig().make_equiv(m.primed(x), m.next_of(x)));
  s.add_clause({im.encode(un.at_frame(step, 0), a)});
  s.add_clause({im.encode(un.at_frame(x, 1), b)});
  ASSERT_FALSE(s.solve({}));
  AigEdge itp = im.interpolant({b}, &un);
  SatSolver check;
  CnfEncoder enc(m.aig(), check, true, false);
  EXPECT_FALSE(check.solve({enc.encode(itp), enc.encode(x)})) << "the interpolant excludes B";
  EXPECT_FALSE(check.solve({-enc.encode(itp), -enc.encode(x)})) << "A's image implies the interpolant";
}

TEST(Avy, LivenessIsNotDecided) {
  // One justice property over a free input.
  Circuit c("aag 1 1 0 0 0 0 0 1 0\n2\n1\n2\n");
  ASSERT_EQ(c.err, "");
  Model m;
  ASSERT_TRUE(m.from_aiger(c.a));
  Options o;
  o.verb = 1;
  std::unique_ptr<Prover> p(zorlic3_make_prover("avy", o, &m, 0));
  testing::internal::CaptureStdout();
  EXPECT_EQ(p->prove(), 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Avy does not support liveness properties yet\n");
}

TEST(Avy, StatisticsInTheirOrder) {
  AvyRun r = run_avy(kCounterTo5);
  std::vector<std::string> names;
  for (auto& [n, v] : r.prover->get_stats()) names.push_back(n);
  EXPECT_EQ(names, (std::vector<std::string>{"reached_depth", "num_interpolants", "clausify_time", "solve_time",
                                             "itp_time", "ic3_time", "prove_time", "memory_used_mb"}));
}

}  // namespace
