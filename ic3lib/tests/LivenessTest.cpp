// Liveness engines on random circuits with a justice property (and
// sometimes fairness and a constraint): every engine agrees with a brute
// force search for fair lassos, and every lasso replays as an AIGER witness.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "Ic3TestUtil.h"
#include "ic3lib/LiveExtract.h"
#include "ic3lib/Model.h"
#include "ic3lib/Witness.h"

using namespace ic3test;

namespace {

TEST(Liveness, EnginesAgreeWithBruteForceAndWitnessesReplay) {
  const std::vector<std::vector<const char*>> engines = {
      {"-a", "ic3"},
      {"-a", "ic3", "-u", "0", "-ic3-indgen-mic", "1"},
      {"-a", "aic3"},
      {"-a", "aic3", "-aic3-ref-bmc", "0"},
      // Without the lasso search a violation is never reported: bounded k.
      {"-a", "ic3", "-ic3-klive-bmc", "0", "-ic3-klive-max", "6"},
      {"-a", "l2s-ic3", "-l2s-kind", "1"},
      {"-a", "l2s-ic3", "-l2s-kind", "2"},
      {"-a", "l2s-avy"},
      // k-induction may need long simple paths on these models: bounded,
      // it must agree when it decides.
      {"-a", "l2s-ind", "-k", "12"},
      {"-a", "l2s-ind", "-l2s-kind", "2", "-k", "12"},
      {"-a", "l2s-itps"},
      {"-a", "ic3", "-simpl-live-extract", "1"},
      {"-a", "ic3", "-simpl-live-extract", "3", "-verb", "2"},
      {"-a", "l2s-ic3", "-simpl-live-extract", "2", "-simpl-live-extract-max", "5"},
      {"-a", "ic3", "-simpl-td-min", "2", "-simpl-td-factor", "101"},
      {"-a", "bmc", "-k", "12"},
      {"-a", "l2s-aic3"},
      {"-a", "l2s-dar"},
  };
  std::mt19937 rng(4242);
  int fair_lassos = 0, none = 0;
  std::map<std::string, int> decided;
  for (int round = 0; round < 150; round++) {
    unsigned I = 1 + rng() % 2, L = 1 + rng() % 4, A = 1 + rng() % 10, J = 1 + rng() % 2;
    std::string text = random_live_circuit(rng, I, L, A, J, rng() % 3 == 0, rng() % 4 == 0);
    Circuit c(text);
    ASSERT_EQ(c.err, "") << text;
    bool lasso = brute_force_fair_lasso(c.a);
    (lasso ? fair_lassos : none)++;
    for (const auto& opts : engines) {
      testing::internal::CaptureStdout();  // the verbose runs
      zorlic3_handle* h = zorlic3_new();
      for (size_t i = 0; i < opts.size(); i += 2) ASSERT_EQ(zorlic3_set_option(h, opts[i], opts[i + 1]), 0);
      ASSERT_EQ(zorlic3_load_aiger(h, c.a), 0);
      int r = zorlic3_prove(h, 0);
      std::string name;
      for (const char* o : opts) name += std::string(o) + " ";
      std::string log = testing::internal::GetCapturedStdout();
      if (name.find("-verb") != std::string::npos) {
        EXPECT_NE(log.find("liveextract: searching for stabilizing constraints for property 0"), std::string::npos);
      }
      if (r == 2 && (name.find("-k ") != std::string::npos || name.find("klive-max") != std::string::npos)) {
        zorlic3_free(h);
        continue;
      }
      ASSERT_EQ(r, lasso ? 1 : 0) << name << " " << zorlic3_last_error(h) << "\n" << text;
      decided[name]++;
      if (r == 1) {
        std::string wt, why;
        ASSERT_TRUE(zorlic3::zorlic3_aiger_witness_text(h, c.a, true, wt, why)) << name << ": " << why << "\n" << text;
        EXPECT_TRUE(aiger_replay_witness(c.a, wt, why)) << name << ": " << why << "\n" << wt << text;
      }
      zorlic3_free(h);
    }
  }
  for (const auto& [name, n] : decided) EXPECT_GT(n, 20) << name;
  EXPECT_EQ(decided.size(), engines.size());
  EXPECT_GT(fair_lassos, 20);
  EXPECT_GT(none, 20);
}

}  // namespace

namespace {

std::map<std::string, std::string> stats_of(zorlic3_handle* h) {
  std::map<std::string, std::string> out;
  char** st = zorlic3_get_stats(h);
  if (!st) return out;
  for (size_t i = 0; st[i]; i += 2) {
    out[st[i]] = st[i + 1];
    zorlic3_free_memory(st[i]);
    zorlic3_free_memory(st[i + 1]);
  }
  zorlic3_free_memory(st);
  return out;
}

TEST(Liveness, ALatchSetOnceAndFalseAtEveryBadEventBecomesTheConstraint) {
  // a is set by the input and never cleared; b toggles; the bad event is
  // (not a) and b, so a is monotonic and false whenever the event happens.
  Circuit c("aag 5 1 2 0 2 0 0 1 0\n2\n4 9\n6 7\n1\n10\n8 5 3\n10 5 6\n");
  ASSERT_EQ(c.err, "");
  zorlic3::Model m;
  m.from_aiger(c.a);
  zorlic3::Options o;
  o.simpl_live_extract = 1;
  zorlic3::LiveExtractor ex(o, m);
  zorlic3::AigEdge a = m.latches()[0];
  EXPECT_EQ(ex.find_constraints(0), zorlic3::aig_not(a));
  size_t latches = m.latches().size(), inputs = m.inputs().size();
  zorlic3::AigEdge before = m.properties()[0].lit;
  zorlic3::LiveExtractor(o, m).run(0);
  EXPECT_EQ(m.latches().size(), latches + 2);
  EXPECT_EQ(m.inputs().size(), inputs + 1);
  EXPECT_NE(m.properties()[0].lit, before);
  EXPECT_GT(m.aig().label(m.latches().back()), m.max_label);
  // Without latches nothing is found and nothing changes.
  Circuit d("aag 1 1 0 0 0 0 0 1 0\n2\n1\n2\n");
  ASSERT_EQ(d.err, "");
  zorlic3::Model n;
  n.from_aiger(d.a);
  zorlic3::AigEdge p = n.properties()[0].lit;
  zorlic3::LiveExtractor(o, n).run(0);
  EXPECT_EQ(n.properties()[0].lit, p);
  EXPECT_TRUE(n.latches().empty());
}

TEST(Liveness, SmallFixturesDecidedAlikeByEveryEngine) {
  struct Fixture {
    const char* name;
    const char* text;
    int verdict;  // 0 holds, 1 violated
    const char* k;  // the K-liveness bound that proves it
  };
  const Fixture fixtures[] = {
      // b is 0 in the first two states and 1 ever after: "not b" holds
      // twice, so two counter increases prove it.
      {"settles after two steps", "aag 2 0 2 0 0 0 0 1 0\n2 1\n4 2\n1\n5\n", 0, "2"},
      // a toggles: a lasso of two states.
      {"toggles", "aag 1 0 1 0 0 0 0 1 0\n2 3\n1\n2\n", 1, nullptr},
      // An input may keep a request pending forever, but a fairness
      // constraint demands the grant (the input) infinitely often.
      {"fair grant", "aag 3 1 1 0 1 0 0 1 1\n2\n4 6 1\n1\n4\n2\n6 4 3\n", 0, "1"},
      // Without fairness the same request can stay pending.
      {"unfair grant", "aag 3 1 1 0 1 0 0 1 0\n2\n4 6 1\n1\n4\n6 4 3\n", 1, nullptr},
  };
  const std::vector<std::vector<const char*>> engines = {
      {"-a", "ic3"},      {"-a", "aic3"},     {"-a", "l2s-ic3"}, {"-a", "l2s-aic3"},
      {"-a", "l2s-itps"}, {"-a", "l2s-dar"},  {"-a", "l2s-itp"}, {"-a", "bmc", "-k", "10"},
  };
  for (const Fixture& f : fixtures) {
    Circuit c(f.text);
    ASSERT_EQ(c.err, "") << f.name;
    ASSERT_EQ(brute_force_fair_lasso(c.a), f.verdict == 1) << f.name;
    for (const auto& opts : engines) {
      zorlic3_handle* h = zorlic3_new();
      for (size_t i = 0; i < opts.size(); i += 2) ASSERT_EQ(zorlic3_set_option(h, opts[i], opts[i + 1]), 0);
      ASSERT_EQ(zorlic3_load_aiger(h, c.a), 0);
      int r = zorlic3_prove(h, 0);
      std::string name = std::string(f.name) + ": " + opts[1];
      if (r == 2 && opts[1] == std::string("bmc") && f.verdict == 0) {
        zorlic3_free(h);
        continue;
      }
      ASSERT_EQ(r, f.verdict) << name << " " << zorlic3_last_error(h);
      if (r == 0 && f.k && (opts[1] == std::string("ic3") || opts[1] == std::string("aic3"))) {
        EXPECT_EQ(stats_of(h)["live_reached_k"], f.k) << name;
      }
      if (r == 1) {
        std::string wt, why;
        ASSERT_TRUE(zorlic3::zorlic3_aiger_witness_text(h, c.a, true, wt, why)) << name << ": " << why;
        EXPECT_TRUE(aiger_replay_witness(c.a, wt, why)) << name << ": " << why << "\n" << wt;
      }
      zorlic3_free(h);
    }
  }
}

}  // namespace

namespace {

// Runs one liveness check with the given options: the verdict (0 holds, 1
// violated, 2 unknown), the handle's error when it has one, and for a
// violation whether its witness replays on the circuit.
struct LiveRun {
  int verdict = 2;
  std::string error, why;
  bool replays = true;
};

LiveRun run_live(aiger* a, const std::vector<const char*>& opts) {
  LiveRun out;
  zorlic3_handle* h = zorlic3_new();
  for (size_t i = 0; i < opts.size(); i += 2) EXPECT_EQ(zorlic3_set_option(h, opts[i], opts[i + 1]), 0);
  EXPECT_EQ(zorlic3_load_aiger(h, a), 0);
  out.verdict = zorlic3_prove(h, 0);
  if (const char* e = zorlic3_last_error(h)) out.error = e;
  if (out.verdict == 1) {
    std::string wt;
    out.replays = zorlic3::zorlic3_aiger_witness_text(h, a, true, wt, out.why) && aiger_replay_witness(a, wt, out.why);
  }
  zorlic3_free(h);
  return out;
}

std::string joined(const std::vector<const char*>& opts) {
  std::string s;
  for (const char* o : opts) s += std::string(o) + " ";
  return s;
}

// Every liveness-to-safety translation (the save input, the guessed state
// checked now or next), with and without the IC3 on the simplified copy and
// the preprocessing, on circuits with latches that settle after one step
// (which the simplification and the temporal decomposition fold away),
// against a brute-force search for fair lassos; every lasso replays.
TEST(Liveness, TranslationsAgreeWithBruteForce) {
  const std::vector<std::vector<const char*>> configs = {
      {"-a", "l2s-ic3"},
      {"-a", "l2s-ic3", "-ic3-simpl-share", "0"},
      {"-a", "l2s-ic3", "-simpl", "1"},
      {"-a", "l2s-ic3", "-simpl-td-min", "2", "-simpl-td-factor", "101"},
      {"-a", "l2s-ic3", "-l2s-kind", "1"},
      {"-a", "l2s-ic3", "-l2s-kind", "2"},
      {"-a", "l2s-ic3", "-l2s-kind", "1", "-simpl", "1"},
      {"-a", "l2s-ic3", "-l2s-kind", "2", "-simpl-td-min", "2", "-simpl-td-factor", "101"},
  };
  std::mt19937 rng(9173);
  for (int round = 0; round < 300; round++) {
    unsigned I = 1 + rng() % 3, L = 3 + rng() % 6, A = 4 + rng() % 30, J = 1 + rng() % 3;
    std::string text = random_live_circuit(rng, I, L, A, J, rng() % 3 == 0, rng() % 4 == 0, true);
    Circuit c(text);
    ASSERT_EQ(c.err, "") << text;
    const int expected = brute_force_fair_lasso(c.a) ? 1 : 0;
    for (const auto& opts : configs) {
      LiveRun r = run_live(c.a, opts);
      ASSERT_EQ(r.verdict, expected) << joined(opts) << r.error << "\n" << text;
      EXPECT_TRUE(r.replays) << joined(opts) << r.why << "\n" << text;
    }
  }
}

// A fuzzed circuit (36 latches, no fair loop) on which the IC3 on the
// simplified copy of the translated model, its shadow latches starting free
// after the folded steps, found a loop back to a state no path starts from.
TEST(Liveness, FuzzedCircuitWithoutAFairLoopHoldsUnderEveryTranslation) {
  const char* root = std::getenv("VANTOR_TEST_DATA");
  ASSERT_NE(root, nullptr);
  std::ifstream in(std::filesystem::path(root) / "tests" / "data" / "fuzz197_min.aag");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  Circuit c(text.str());
  ASSERT_EQ(c.err, "");
  const std::vector<std::vector<const char*>> configs = {
      {"-a", "l2s-ic3"}, {"-a", "l2s-ic3", "-l2s-kind", "1"}, {"-a", "l2s-ic3", "-l2s-kind", "2"}, {"-a", "ic3"}};
  for (const auto& opts : configs) {
    LiveRun r = run_live(c.a, opts);
    EXPECT_EQ(r.verdict, 0) << joined(opts) << r.error;
  }
}

}  // namespace
