// The engines against brute-force reachability on random small circuits,
// with every counterexample replayed on the circuit and every invariant
// checked (initiation, consecution, safety) by SAT; the corpus circuits
// against their reference verdicts.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>

#include "Ic3TestUtil.h"
#include "ic3lib/Bmc.h"
#include "ic3lib/CnfEncoder.h"
#include "ic3lib/IC3.h"
#include "ic3lib/IC3Preprocessed.h"
#include "ic3lib/IC3Simplified.h"
#include "ic3lib/IC3Switch.h"
#include "ic3lib/Model.h"
#include "ic3lib/SatSolver.h"
#include "ic3lib/Witness.h"

using namespace ic3test;

namespace {

struct Outcome {
  int verdict = -1;
  std::string error;
  std::vector<std::vector<unsigned>> groups;
};

Outcome check(aiger* a, const std::vector<std::pair<std::string, std::string>>& opts) {
  Outcome r;
  zorlic3_handle* h = zorlic3_new();
  for (auto& [n, v] : opts) EXPECT_EQ(zorlic3_set_option(h, n.c_str(), v.c_str()), 0) << n;
  EXPECT_EQ(zorlic3_load_aiger(h, a), 0);
  r.verdict = zorlic3_prove(h, 0);
  if (r.verdict < 0) r.error = zorlic3_last_error(h);
  if (r.verdict == 0 || r.verdict == 1) {
    int* w = zorlic3_get_witness(h);
    if (w) {
      r.groups = zorlic3::zorlic3_witness_groups(w);
      zorlic3_free_memory(w);
    } else if (r.verdict == 1) {  // engines without invariants answer no witness for 0
      r.verdict = -2;
      r.error = zorlic3_last_error(h);
    }
  }
  zorlic3_free(h);
  return r;
}

// Initiation, consecution and safety of an invariant given as clauses of
// AIGER literals, checked with the library's own SAT layer.
std::string invariant_problem(aiger* a, const std::vector<std::vector<unsigned>>& clauses) {
  using namespace zorlic3;
  Model m;
  m.from_aiger(a);
  AigManager& aig = m.aig();
  auto clause_lit = [&](const std::vector<unsigned>& c, bool primed) {
    AigEdge d = AigManager::false_lit;
    for (unsigned l : c) {
      AigEdge v = aig.make_input(l / 2);
      if (primed) v = m.primed(v) ? m.primed(v) : v;
      d = aig.make_or(d, (l & 1u) ? aig_not(v) : v);
    }
    return d;
  };
  AigEdge inv = AigManager::true_lit, inv_p = AigManager::true_lit;
  for (auto& c : clauses) {
    inv = aig.make_and(inv, clause_lit(c, false));
    inv_p = aig.make_and(inv_p, clause_lit(c, true));
  }
  AigEdge prop = m.properties()[0].lit;
  auto sat = [&](AigEdge f) {
    SatSolver s;
    CnfEncoder e(aig, s, true, false);
    return s.solve({e.encode(f)});
  };
  if (sat(aig.make_and(m.init_formula(), aig_not(inv)))) return "initiation fails";
  if (sat(aig.make_and(aig.make_and(inv, m.trans_formula()), aig_not(inv_p)))) return "consecution fails";
  if (sat(aig.make_and(aig.make_and(inv, m.get_constraint()), aig_not(prop)))) return "safety fails";
  return "";
}

std::string witness_of(aiger* a, const Outcome& r) { return aiger_witness_text(a, r.groups, "b0"); }

struct Config {
  const char* name;
  std::vector<std::pair<std::string, std::string>> opts;
  bool complete;  // decides every property (not only violations)
};

const std::vector<Config>& configs() {
  static const std::vector<Config> c = {
      {"ic3 default", {}, true},
      {"ic3 no unroll", {{"-u", "0"}}, true},
      {"ic3 unrollings switched every step", {{"-ic3-unroll-switch", "-1"}}, true},
      {"ic3 one unrolling", {{"-ic3-unroll-switch", "0"}, {"-u", "2"}}, true},
      {"ic3 bounded search beside, every step",
       {{"-ic3-bmc-share", "10"}, {"-ic3-unroll-switch", "-1"}, {"-u", "0"}},
       true},
      {"ic3 unrollings and bounded search switched every step, simplified",
       {{"-ic3-unroll-switch", "-1"}, {"-ic3-bmc-share", "50"}, {"-p", "1"}},
       true},
      {"ic3 unrollings switched every step, decomposition",
       {{"-ic3-unroll-switch", "-1"}, {"-simpl-td-min", "2"}, {"-simpl-td-factor", "101"}},
       true},
      {"ic3 mic+ctg", {{"-ic3-indgen-mic", "1"}, {"-u", "1"}}, true},
      {"ic3 mic up", {{"-ic3-indgen-mic", "1"}, {"-ic3-indgen-mic-up", "2"}, {"-u", "0"}}, true},
      {"ic3 mic up, no ctg", {{"-I", "1"}, {"-X", "1"}, {"-g", "0"}, {"-D", "0"}}, true},
      {"ic3 init support marked", {{"-X", "0"}}, true},
      {"ic3 mic, init support marked", {{"-I", "1"}, {"-X", "0"}}, true},
      {"ic3 no relind no core", {{"-i", "0"}, {"-C", "0"}, {"-G", "0"}}, true},
      {"ic3 cores for the level only", {{"-ic3-indgen-core-shrink", "0"}}, true},
      {"ic3 every query asked, no kept predecessor states", {{"-ic3-reuse-ctis", "0"}}, true},
      {"ic3 whole-cube IC3 beside from the start, every step",
       {{"-ic3-whole-cube-after", "0"}, {"-ic3-whole-cube-budget", "0"}, {"-ic3-unroll-switch", "-1"}, {"-u", "0"}},
       true},
      {"ic3 full predecessors, no unroll", {{"-G", "0"}, {"-u", "0"}}, true},
      {"ic3 one solver per level", {{"-m", "0"}, {"-r", "3"}}, true},
      {"ic3 two solvers, stack", {{"-m", "2"}, {"-x", "1"}, {"-J", "1"}}, true},
      {"ic3 simple cnf, approx", {{"-c", "1"}, {"-A", "-50"}, {"-O", "0"}}, true},
      {"ic3 random literal order", {{"-O", "2"}, {"-S", "7"}}, true},
      {"ic3 simplified model", {{"-p", "1"}}, true},
      // A factor above 100 keeps every decomposition, so the folded prefix
      // is always put back into the counterexample.
      {"ic3 temporal decomposition", {{"-simpl-td-min", "2"}, {"-simpl-td-factor", "101"}}, true},
      {"itps temporal decomposition", {{"-a", "itps"}, {"-simpl-td", "4"}, {"-simpl-td-min", "1"}}, true},
      {"aic3 bmc refinement", {{"-a", "aic3"}}, true},
      {"aic3 ic3 refinement, no unroll", {{"-a", "aic3"}, {"-aic3-ref-bmc", "0"}, {"-u", "0"}}, true},
      {"aic3 minimised cores, mic", {{"-a", "aic3"}, {"-aic3-ref-bmc-maxiter", "0"}, {"-I", "1"}}, true},
      {"ind", {{"-a", "ind"}}, true},
      {"itp", {{"-a", "itp"}}, true},
      {"itps", {{"-a", "itps"}}, true},
      {"dar", {{"-a", "dar"}}, true},
      {"avy", {{"-a", "avy"}}, true},
      {"avy preprocessed", {{"-a", "avy"}, {"-p", "1"}, {"-d", "2"}}, true},
      {"bmc", {{"-a", "bmc"}, {"-k", "70"}}, false},
      // (the bounded search beside IC3 runs on the model IC3 gets)
      {"bmc simplified", {{"-a", "bmc"}, {"-k", "70"}, {"-p", "1"}}, false},
      {"bmc decomposition", {{"-a", "bmc"}, {"-k", "70"}, {"-simpl-td-min", "2"}, {"-simpl-td-factor", "101"}}, false},
  };
  return c;
}

TEST(Engines, AgreeWithBruteForceOnRandomCircuits) {
  std::mt19937 rng(98765);
  std::map<std::string, int> decided;
  for (int round = 0; round < 400; round++) {
    unsigned I = 1 + rng() % 4, L = 1 + rng() % 10, A = 2 + rng() % 40;
    std::string text = random_circuit(rng, I, L, A, round % 2 == 0);
    Circuit c(text);
    ASSERT_EQ(c.err, "") << text;
    if (c.a->num_bad == 0) continue;
    bool violated = brute_force_violated(c.a);
    for (const Config& cfg : configs()) {
      Outcome r = check(c.a, cfg.opts);
      ASSERT_GE(r.verdict, 0) << cfg.name << ": " << r.error << "\n" << text;
      if (r.verdict == 2) {
        EXPECT_FALSE(cfg.complete && violated) << cfg.name << "\n" << text;
        continue;
      }
      ASSERT_EQ(r.verdict, violated ? 1 : 0) << cfg.name << "\n" << text;
      decided[cfg.name]++;
      if (violated) {
        std::string why;
        EXPECT_TRUE(aiger_replay_witness(c.a, witness_of(c.a, r), why))
            << cfg.name << ": " << why << "\n" << witness_of(c.a, r) << text;
      } else if ((std::string(cfg.name).rfind("ic3", 0) == 0 || std::string(cfg.name).rfind("aic3", 0) == 0 ||
                  cfg.name == std::string("avy")) &&
                 std::string(cfg.name).find("simplified") == std::string::npos &&
                 std::string(cfg.name).find("decomposition") == std::string::npos) {
        // (an invariant of a simplified or decomposed model holds only for it)
        EXPECT_EQ(invariant_problem(c.a, r.groups), "") << cfg.name << "\n" << text;
      }
    }
  }
  for (const Config& cfg : configs()) EXPECT_GT(decided[cfg.name], 20) << cfg.name;
}

// The random literal order of generalisation is drawn from the seed: the
// same seed gives the same course, and the order is not the cube's own.
TEST(Engines, RandomLiteralOrderFollowsTheSeed) {
  const auto solve_calls = [](aiger* a, const char* order, const char* seed, int* verdict) {
    zorlic3_handle* h = zorlic3_new();
    for (auto [n, v] : {std::pair{"-O", order},
                        {"-S", seed},
                        {"-ic3-whole-cube-share", "0"},
                        {"-ic3-bmc-share", "0"},
                        {"-ic3-simpl-share", "0"},
                        {"-C", "0"},  // whole cubes to order
                        {"-u", "0"}})
      EXPECT_EQ(zorlic3_set_option(h, n, v), 0);
    EXPECT_EQ(zorlic3_load_aiger(h, a), 0);
    *verdict = zorlic3_prove(h, 0);
    std::string calls = handle_stat(h, "num_solve_calls");
    zorlic3_free(h);
    return calls;
  };
  std::mt19937 rng(4242);
  int differs = 0;
  for (int round = 0; round < 60; round++) {
    Circuit c(random_circuit(rng, 1 + rng() % 3, 4 + rng() % 8, 10 + rng() % 30, round % 2 == 0));
    ASSERT_EQ(c.err, "");
    if (c.a->num_bad == 0) continue;
    const int expected = brute_force_violated(c.a) ? 1 : 0;
    int syntactic = -1, first = -1, again = -1;
    const std::string plain = solve_calls(c.a, "0", "1", &syntactic);
    const std::string drawn = solve_calls(c.a, "2", "1", &first);
    EXPECT_EQ(solve_calls(c.a, "2", "1", &again), drawn) << "round " << round;
    EXPECT_EQ(syntactic, expected);
    EXPECT_EQ(first, expected);
    EXPECT_EQ(again, expected);
    if (drawn != plain) differs++;
  }
  EXPECT_GT(differs, 0);
}

TEST(Engines, Ic3ProvesShiftRegistersAtAnyInductionDepth) {
  // A register of n latches shifting an input in from zero, the property
  // "the last latch is 0": under the constraint "the input is 0" it holds
  // and is n-inductive, not less (the latches start free in an induction
  // step); without the constraint it fails at step n. Depths below an
  // unrolling of 4, at it and beyond it; the progress bounds are those of
  // the search (K after the initial check, K + 1 at the first fixpoint).
  struct Case {
    unsigned n;
    bool constraint;
  };
  for (Case c : {Case{1, true}, Case{3, true}, Case{4, true}, Case{5, true}, Case{3, false}, Case{6, false}}) {
    SCOPED_TRACE(std::to_string(c.n) + (c.constraint ? " constrained" : " free"));
    std::ostringstream o;
    o << "aag " << c.n + 1 << " 1 " << c.n << " 0 0 1 " << (c.constraint ? 1 : 0) << "\n2\n";
    for (unsigned i = 1; i <= c.n; i++) o << 2 * (i + 1) << " " << 2 * i << "\n";
    o << 2 * (c.n + 1) << "\n";
    if (c.constraint) o << "3\n";
    Circuit circuit(o.str());
    ASSERT_EQ(circuit.err, "");
    zorlic3_handle* h = zorlic3_new();
    ASSERT_EQ(zorlic3_set_option(h, "-ic3-unroll-switch", "0"), 0);  // the unrolled search alone
    std::vector<int> bounds;
    zorlic3_set_search_bound_callback(h, [](int k, void* u) { static_cast<std::vector<int>*>(u)->push_back(k); },
                                      &bounds);
    ASSERT_EQ(zorlic3_set_option(h, "-u", "4"), 0);
    ASSERT_EQ(zorlic3_load_aiger(h, circuit.a), 0);
    EXPECT_EQ(zorlic3_prove(h, 0), c.constraint ? 0 : 1);
    int* w = zorlic3_get_witness(h);
    ASSERT_NE(w, nullptr);
    std::vector<std::vector<unsigned>> groups = zorlic3::zorlic3_witness_groups(w);
    zorlic3_free_memory(w);
    zorlic3_free(h);
    Outcome r;
    r.groups = groups;
    if (c.constraint) {
      EXPECT_EQ(invariant_problem(circuit.a, groups), "");
      ASSERT_GE(bounds.size(), 2u);
      EXPECT_EQ(bounds[0], 4);
      EXPECT_EQ(bounds[1], 5);
    } else {
      std::string why;
      EXPECT_TRUE(aiger_replay_witness(circuit.a, witness_of(circuit.a, r), why)) << why;
    }
  }
}

TEST(Engines, Ic3FoldsTheConstraintForOnePropertyAtATime) {
  // One input, copied into a latch that starts at 0, under the constraint
  // "the input is 0"; property 0 "the latch is 0", property 1 "the input
  // is 0": both hold under the constraint, neither without it. IC3 folds
  // the constraint into the property it checks; the next check on the same
  // handle (another property, another engine) must see the constraint and
  // the properties as loaded, and the invariant of a folded check must hold
  // for the circuit under its constraint.
  // The same with the model simplified first (the shell's default), where
  // the folded model is the one simplified.
  Circuit c("aag 2 1 1 0 0 2 1\n2\n4 2 0\n4\n2\n3\n");
  ASSERT_EQ(c.err, "");
  const std::vector<std::vector<std::pair<const char*, const char*>>> option_sets = {{}, {{"-p", "1"}, {"-d", "2"}}};
  for (const auto& options : option_sets) {
    zorlic3_handle* h = zorlic3_new();
    for (const auto& [name, value] : options) ASSERT_EQ(zorlic3_set_option(h, name, value), 0);
    ASSERT_EQ(zorlic3_load_aiger(h, c.a), 0);
    EXPECT_EQ(zorlic3_prove(h, 0), 0) << options.size();
    EXPECT_EQ(zorlic3_prove(h, 1), 0) << options.size();
    EXPECT_EQ(zorlic3_prove(h, 0), 0) << options.size();
    if (options.empty()) {
      int* w = zorlic3_get_witness(h);
      ASSERT_NE(w, nullptr);
      std::vector<std::vector<unsigned>> groups = zorlic3::zorlic3_witness_groups(w);
      zorlic3_free_memory(w);
      EXPECT_EQ(invariant_problem(c.a, groups), "");
    }
    for (const char* engine : {"bmc", "itp"}) {
      ASSERT_EQ(zorlic3_set_option(h, "-a", engine), 0);
      if (std::string(engine) == "bmc") {
        ASSERT_EQ(zorlic3_set_option(h, "-k", "5"), 0);
      }
      EXPECT_EQ(zorlic3_prove(h, 1), 2 * (std::string(engine) == "bmc")) << engine;
    }
    zorlic3_free(h);
  }
}

TEST(Engines, MicUpStepRunsAndShrinksSomeCubes) {
  // The up step starts from the part of a cube that excludes the initial
  // states; on random circuits it must run, and sometimes give a cube
  // smaller than the one it started from.
  std::mt19937 rng(777);
  uint64_t calls = 0, good = 0;
  for (int round = 0; round < 150; round++) {
    Circuit c(random_circuit(rng, 2, 4 + rng() % 6, 10 + rng() % 30, false));
    ASSERT_EQ(c.err, "");
    zorlic3_handle* h = zorlic3_new();
    for (auto [n, v] : {std::pair{"-I", "1"}, {"-X", "2"}, {"-u", "0"}}) ASSERT_EQ(zorlic3_set_option(h, n, v), 0);
    ASSERT_EQ(zorlic3_load_aiger(h, c.a), 0);
    ASSERT_GE(zorlic3_prove(h, 0), 0);
    for (auto& [n, v] : handle_stats(h)) {
      if (n == "num_mic_up_calls") calls += std::stoull(v);
      if (n == "num_mic_up_good") good += std::stoull(v);
    }
    zorlic3_free(h);
  }
  EXPECT_GT(calls, 0u);
  EXPECT_GT(good, 0u);
  EXPECT_LE(good, calls);
}

TEST(Engines, CorpusCircuitsMatchTheReference) {
  auto dir = corpus_dir();
  std::ifstream ref(dir / "ref.tsv");
  if (!ref) GTEST_SKIP() << "no circuit corpus at " << dir;
  std::string line;
  std::getline(ref, line);
  int checked = 0;
  while (std::getline(ref, line)) {
    std::istringstream f(line);
    std::string file, verdict, t;
    unsigned latches;
    f >> file >> verdict >> t >> latches;
    if (latches > 30) continue;  // the larger circuits are for the benchmark
    std::string aig = (dir / file).replace_extension(".aig");
    Circuit c;
    ASSERT_EQ(aiger_open_and_read_from_file(c.a, aig.c_str()), nullptr) << c.a->error;
    for (const char* alg : {"ic3", "aic3", "itp", "itps", "dar", "avy"}) {
      Outcome r = check(c.a, {{"-a", alg}});
      ASSERT_EQ(r.verdict, verdict == "true" ? 0 : 1) << file << " " << alg << " " << r.error;
      if (r.verdict == 1) {
        std::string why;
        EXPECT_TRUE(aiger_replay_witness(c.a, witness_of(c.a, r), why)) << file << " " << alg << ": " << why;
      } else if (std::string(alg).find("ic3") != std::string::npos || std::string(alg) == "avy") {
        EXPECT_EQ(invariant_problem(c.a, r.groups), "") << file << " " << alg;
      }
    }
    checked++;
  }
  EXPECT_GT(checked, 10);
}

TEST(Engines, AbstractIc3ReportsItsRefinementsLast) {
  // Two independent toggling latches; the property reads only the first,
  // which is reset to 0 and stays 0: one latch must become visible, the
  // other never does.
  Circuit c(
      "aag 3 0 2 1 0\n"
      "2 2 0\n"
      "4 5 0\n"
      "2\n");
  ASSERT_EQ(c.err, "");
  zorlic3_handle* h = zorlic3_new();
  ASSERT_EQ(zorlic3_set_option(h, "-a", "aic3"), 0);
  ASSERT_EQ(zorlic3_set_option(h, "-u", "0"), 0);  // the bad states are found in the abstract frames
  ASSERT_EQ(zorlic3_load_aiger(h, c.a), 0);
  ASSERT_EQ(zorlic3_prove(h, 0), 0) << zorlic3_last_error(h);
  const std::vector<std::pair<std::string, std::string>> stats = handle_stats(h);
  ASSERT_FALSE(stats.empty());
  zorlic3_free(h);
  const std::vector<std::string> tail = {"num_refinements",     "refinement_time",     "min_refinement_vars",
                                         "max_refinement_vars", "avg_refinement_vars", "prove_time",
                                         "memory_used_mb"};
  ASSERT_GE(stats.size(), tail.size());
  for (size_t i = 0; i < tail.size(); i++) EXPECT_EQ(stats[stats.size() - tail.size() + i].first, tail[i]);
  std::map<std::string, std::string> by_name(stats.begin(), stats.end());
  // The refutation at the initial states makes the first latch visible at
  // every level; the second latch never is.
  EXPECT_EQ(by_name["min_refinement_vars"], "1");
  EXPECT_EQ(by_name["max_refinement_vars"], "1");
  EXPECT_NE(by_name["num_refinements"], "0");
}

TEST(Engines, BmcFindsViolationsAtTheirDepthAndStopsAtTheBound) {
  // A 3-bit counter from 0, bad at 5: violated at depth 5 exactly.
  std::ostringstream o;
  Circuit c(
      "aag 12 0 3 0 9 1\n"
      "2 8 0\n4 14 0\n6 21 0\n"
      "24\n"
      "8 3 3\n"         // b0' = ~b0
      "10 2 4\n"        // b0 & b1
      "12 3 5\n"        // ~b0 & ~b1
      "14 11 13\n"      // b1' = b0 xor b1
      "16 10 7\n"       // b0 & b1 & ~b2
      "18 11 6\n"       // ~(b0&b1) & b2
      "20 17 19\n"      // b2 xnor carry; b2' is its negation
      "22 2 5\n"        // b0 & ~b1
      "24 22 6\n");     // bad: b0 & ~b1 & b2 = 5
  ASSERT_EQ(c.err, "");
  Outcome r = check(c.a, {{"-a", "bmc"}, {"-k", "4"}});
  EXPECT_EQ(r.verdict, 2);
  r = check(c.a, {{"-a", "bmc"}});
  ASSERT_EQ(r.verdict, 1);
  EXPECT_EQ(r.groups.size(), 6u);
  std::string why;
  EXPECT_TRUE(aiger_replay_witness(c.a, witness_of(c.a, r), why)) << why;
  for (const char* alg : {"ic3", "ind"}) {
    r = check(c.a, {{"-a", alg}});
    EXPECT_EQ(r.verdict, 1) << alg;
    EXPECT_TRUE(aiger_replay_witness(c.a, witness_of(c.a, r), why)) << alg << ": " << why;
  }
}

TEST(Engines, Ic3UnrollsSafetyPropertiesOnlyWhenAsked) {
  // A 3-latch shift register from a constant-0 input: the property "the last
  // latch is 0" holds. The first bound the search reports is its unrolling:
  // none by default (under temporal decomposition too), K when asked.
  Circuit circuit("aag 4 1 3 0 0 1 1\n2\n4 2\n6 4\n8 6\n8\n3\n");
  ASSERT_EQ(circuit.err, "");
  struct Case {
    std::vector<std::pair<const char*, const char*>> options;
    int first_bound;
  };
  // (with and without the bounded search beside IC3, which keeps the
  // unrolling it was given)
  const Case cases[] = {{{}, 0},
                        {{{"-u", "4"}}, 4},
                        {{{"-u", "2"}}, 2},
                        {{{"-u", "4"}, {"-ic3-bmc-share", "0"}}, 4},
                        {{{"-u", "4"}, {"-ic3-bmc-share", "50"}}, 4},
                        {{{"-p", "1"}, {"-d", "2"}}, 0}};
  for (const Case& c : cases) {
    zorlic3_handle* h = zorlic3_new();
    std::vector<int> bounds;
    zorlic3_set_search_bound_callback(
        h, [](int k, void* u) { static_cast<std::vector<int>*>(u)->push_back(k); }, &bounds);
    for (auto [n, v] : c.options) ASSERT_EQ(zorlic3_set_option(h, n, v), 0);
    ASSERT_EQ(zorlic3_load_aiger(h, circuit.a), 0);
    EXPECT_EQ(zorlic3_prove(h, 0), 0);
    ASSERT_FALSE(bounds.empty());
    EXPECT_EQ(bounds[0], c.first_bound) << c.options.size();
    zorlic3_free(h);
  }
}

TEST(Engines, PreprocessedModelsKeepEveryAlgorithmsVerdict) {
  // The circuit the shell writes for a counter modulo 8 with bad x >= 5 (the
  // next values are inputs, checked by a validity latch); the shell's
  // preprocessing simplifies it and decomposes two initial cycles, which
  // leaves free inputs in the initial states. Avy answered "unknown" there.
  Circuit c(
      "aag 39 3 5 0 31 1 0\n8\n12\n14\n2 1\n18 8\n22 12\n26 14\n4 69\n78\n"
      "10 13 15\n6 9 10\n28 26 15\n30 27 14\n32 29 31\n24 13 33\n36 26 14\n38 27 15\n40 37 39\n"
      "34 12 41\n42 22 24\n44 23 34\n46 43 45\n20 9 47\n50 13 41\n52 22 34\n54 23 50\n56 53 55\n"
      "48 8 57\n58 18 20\n60 19 48\n62 59 61\n16 4 63\n64 3 6\n66 2 16\n68 65 67\n70 22 26\n"
      "72 18 27\n74 19 71\n76 73 75\n78 4 76\n");
  ASSERT_EQ(c.err, "");
  for (const char* alg : {"ic3", "avy", "itp", "itps", "dar", "bmc"}) {
    Outcome r = check(c.a, {{"-a", alg}, {"-p", "1"}, {"-d", "2"}});
    ASSERT_EQ(r.verdict, 1) << alg << " " << r.error;
    std::string why;
    EXPECT_TRUE(aiger_replay_witness(c.a, witness_of(c.a, r), why)) << alg << ": " << why;
  }
  // IC3's chain of lifted cubes starts in a cube of initial states that read
  // the decomposition's inputs: with any unrolling of the property, its
  // completion starts in an initial state with the first step's inputs.
  for (const char* u : {"0", "1", "4"}) {
    Outcome r = check(c.a, {{"-p", "1"}, {"-d", "2"}, {"-u", u}});
    ASSERT_EQ(r.verdict, 1) << "-u " << u << " " << r.error;
    std::string why;
    EXPECT_TRUE(aiger_replay_witness(c.a, witness_of(c.a, r), why)) << "-u " << u << ": " << why;
  }
}

TEST(Engines, TemporalDecompositionChecksItsPrefixOnlyWhenKept) {
  // A 3-bit counter from 0 whose value 5 is bad. Folding its first two steps
  // into the initial states removes no latch, so the decomposition is
  // reverted and the bounded check of the folded steps is not needed; kept
  // by force, that check runs and the prefix goes back into the trace.
  Circuit c(kCounterTo5);
  ASSERT_EQ(c.err, "");
  struct Case {
    std::vector<std::pair<const char*, const char*>> options;
    const char* expected;  // in the log
    bool prefix_checked;
  };
  const Case cases[] = {
      {{{"-p", "1"}, {"-d", "2"}, {"-v", "1"}}, "tdecomp: no improvement found, reverting original model", false},
      {{{"-p", "1"}, {"-d", "2"}, {"-F", "101"}, {"-v", "1"}},
       "tdecomp: completing cex trace with 2 initial steps",
       true},
  };
  for (const Case& k : cases) {
    zorlic3_handle* h = zorlic3_new();
    for (auto [n, v] : k.options) ASSERT_EQ(zorlic3_set_option(h, n, v), 0);
    ASSERT_EQ(zorlic3_load_aiger(h, c.a), 0);
    testing::internal::CaptureStdout();
    int verdict = zorlic3_prove(h, 0);
    int* w = zorlic3_get_witness(h);
    std::string log = testing::internal::GetCapturedStdout();
    ASSERT_EQ(verdict, 1) << k.expected << " " << zorlic3_last_error(h);
    EXPECT_NE(log.find(k.expected), std::string::npos) << log;
    EXPECT_EQ(log.find("checking bound") != std::string::npos, k.prefix_checked) << log;
    ASSERT_NE(w, nullptr);
    auto groups = zorlic3::zorlic3_witness_groups(w);
    zorlic3_free_memory(w);
    std::string why;
    EXPECT_TRUE(aiger_replay_witness(c.a, aiger_witness_text(c.a, groups, "b0"), why)) << k.expected << ": " << why;
    zorlic3_free(h);
  }
}

TEST(Engines, BmcWithoutLatchesAnswersEveryBoundFromTheFirst) {
  // Combinational properties (one with an invariant constraint): every
  // bound up to the limit is reported, and the verdict is that of bound 0.
  struct Case {
    const char* name;
    const char* text;
    int verdict;
  };
  const Case cases[] = {
      {"xor of a pair with itself",
       "aag 9 2 0 1 7\n2\n4\n18\n6 2 5\n8 3 4\n10 7 9\n12 4 3\n14 5 2\n16 13 15\n18 11 16\n", 2},
      {"violated", "aag 3 2 0 1 1\n2\n4\n6\n6 2 5\n", 1},
      {"excluded by the constraint", "aag 3 2 0 1 1 0 1\n2\n4\n6\n4\n6 2 5\n", 2},
      // A toggling latch beside a property over the inputs alone.
      {"a latch outside the cone", "aag 4 2 1 1 1\n2\n4\n6 7\n8\n8 2 5\n", 1},
      {"a latch outside the cone, excluded", "aag 4 2 1 1 1 0 1\n2\n4\n6 7\n8\n4\n8 2 5\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // Without a bound every bound asks the question of bound 0, which
      // decides the property.
      Circuit circuit(c.text);
      ASSERT_EQ(circuit.err, "");
      zorlic3_handle* h = zorlic3_new();
      EXPECT_EQ(zorlic3_set_option(h, "-a", "bmc"), 0);
      ASSERT_EQ(zorlic3_load_aiger(h, circuit.a), 0);
      EXPECT_EQ(zorlic3_prove(h, 0), c.verdict == 2 ? 0 : 1);
      EXPECT_EQ(handle_stat(h, "reached_depth"), c.verdict == 2 ? "0" : "1");
      zorlic3_free(h);
    }
    Circuit circuit(c.text);
    ASSERT_EQ(circuit.err, "");
    zorlic3_handle* h = zorlic3_new();
    EXPECT_EQ(zorlic3_set_option(h, "-a", "bmc"), 0);
    EXPECT_EQ(zorlic3_set_option(h, "-k", "5"), 0);
    std::vector<int> bounds;
    zorlic3_set_search_bound_callback(h, [](int k, void* u) { static_cast<std::vector<int>*>(u)->push_back(k); },
                                      &bounds);
    ASSERT_EQ(zorlic3_load_aiger(h, circuit.a), 0);
    EXPECT_EQ(zorlic3_prove(h, 0), c.verdict);
    const std::string depth = handle_stat(h, "reached_depth");
    if (c.verdict == 2) {
      EXPECT_EQ(bounds, (std::vector<int>{0, 1, 2, 3, 4, 5}));
      EXPECT_EQ(depth, "6");
    } else {
      EXPECT_TRUE(bounds.empty());
      EXPECT_EQ(depth, "1");
    }
    zorlic3_free(h);
  }
}

}  // namespace

namespace {

// Two registers loaded from the inputs at every step and a property that
// their products in both operand orders agree (array multipliers summing by
// rows of either operand): true, but the first step where the registers hold
// inputs asks the solver a hard miter.
void multiplier_miter(aiger* a, unsigned n) {
  unsigned next = 4 * n + 1;
  auto land = [&](unsigned x, unsigned y) {
    if (x == 0 || y == 0) return 0u;
    if (x == 1) return y;
    if (y == 1) return x;
    unsigned l = 2 * next++;
    aiger_add_and(a, l, x, y);
    return l;
  };
  auto lor = [&](unsigned x, unsigned y) { return land(x ^ 1u, y ^ 1u) ^ 1u; };
  auto lxor = [&](unsigned x, unsigned y) { return lor(land(x, y ^ 1u), land(x ^ 1u, y)); };
  auto mult = [&](const std::vector<unsigned>& x, const std::vector<unsigned>& y) {
    std::vector<unsigned> acc(2 * n, 0);
    for (unsigned j = 0; j < n; j++) {
      unsigned carry = 0;
      for (unsigned i = 0; i < n; i++) {
        unsigned p = land(x[i], y[j]), s = acc[i + j];
        acc[i + j] = lxor(lxor(s, p), carry);
        carry = lor(land(s, p), land(carry, lxor(s, p)));
      }
      for (unsigned k = j + n; k < 2 * n && carry != 0; k++) {
        unsigned s = acc[k];
        acc[k] = lxor(s, carry);
        carry = land(s, carry);
      }
    }
    return acc;
  };
  std::vector<unsigned> A, B;
  for (unsigned i = 0; i < 2 * n; i++) aiger_add_input(a, 2 * (i + 1), nullptr);
  for (unsigned i = 0; i < n; i++) {
    A.push_back(2 * (2 * n + i + 1));
    B.push_back(2 * (3 * n + i + 1));
    aiger_add_latch(a, A.back(), 2 * (i + 1), nullptr);
    aiger_add_latch(a, B.back(), 2 * (n + i + 1), nullptr);
  }
  std::vector<unsigned> x = mult(A, B), y = mult(B, A);
  unsigned diff = 0;
  for (unsigned k = 0; k < 2 * n; k++) diff = lor(diff, lxor(x[k], y[k]));
  aiger_add_output(a, diff, nullptr);
}

}  // namespace

// A search that takes turns with another gives its turn back inside the
// unrolled initial check: the first call answers step 0 only and pauses in
// the hard query of step 1 (which takes minutes to the end), and the next
// call goes on with that query.
TEST(IC3Pause, UnrolledInitialCheckPausesInsideAHardQuery) {
  Circuit circuit;
  multiplier_miter(circuit.a, 8);
  ASSERT_EQ(aiger_check(circuit.a), nullptr);
  zorlic3::Model m;
  ASSERT_TRUE(m.from_aiger(circuit.a));
  zorlic3::Options o;
  o.ic3_unroll = 4;
  zorlic3::IC3 ic3(o, &m, 0);
  auto answered = [&] {
    for (const auto& [name, value] : ic3.get_stats())
      if (name == "num_solve_calls") return std::stoi(value);
    return -1;
  };
  for (int turn = 0; turn < 2; turn++) {
    SCOPED_TRACE("turn " + std::to_string(turn));
    ic3.pause_at(zorlic3::zorlic3_work_clock());
    ASSERT_EQ(ic3.prove(), zorlic3::IC3::kPaused);
    EXPECT_EQ(answered(), 1);
  }
}

// A bounded search paused after every bound goes on where it stopped: one
// bound per call, the counter's violation at bound 5 on the sixth call, and
// the same counterexample as the search run in one go.
TEST(BmcPause, PausedSearchGoesOnBoundByBound) {
  Circuit circuit(kCounterTo5);
  ASSERT_EQ(circuit.err, "");
  zorlic3::Model m;
  ASSERT_TRUE(m.from_aiger(circuit.a));
  zorlic3::Options o;
  zorlic3::BMC whole(o, &m, 0);
  ASSERT_EQ(whole.prove(), 0);
  zorlic3::CubeList expected;
  ASSERT_EQ(whole.get_counterexample(expected), -1);
  EXPECT_EQ(expected.size(), 6u);
  zorlic3::BMC paused(o, &m, 0);
  int calls = 0, r = zorlic3::Prover::kPaused;
  while (r == zorlic3::Prover::kPaused && calls < 20) {
    paused.pause_at(zorlic3::zorlic3_work_clock());
    r = paused.prove();
    calls++;
    EXPECT_EQ(paused.depth(), calls) << "bounds done after call " << calls;
  }
  ASSERT_EQ(r, 0);
  EXPECT_EQ(calls, 6);
  zorlic3::CubeList got;
  ASSERT_EQ(paused.get_counterexample(got), -1);
  EXPECT_EQ(got, expected);
}

namespace {

// An IC3 that tells whether a blocking run is open.
struct OpenRunProbe : zorlic3::IC3 {
  using IC3::IC3;
  bool blocking() const { return run_ != nullptr; }
};

std::string stat_of(zorlic3::Prover& p, const std::string& name) {
  for (const auto& [n, v] : p.get_stats())
    if (n == name) return v;
  return "";
}

}  // namespace

// An IC3 paused after every obligation goes on with the open blocking run
// where it stopped: on random circuits it takes the course of the search run
// in one go (the same queries, lemmas, verdict, counterexample and
// invariant), and some of its pauses fall inside a blocking run.
TEST(IC3Pause, PausedBlockingRunsGoOnWhereTheyStopped) {
  std::mt19937 rng(2468);
  int inside = 0;
  for (int round = 0; round < 60; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    Circuit c(random_circuit(rng, 1 + rng() % 3, 3 + rng() % 8, 10 + rng() % 30, round % 3 == 0));
    ASSERT_EQ(c.err, "");
    if (c.a->num_bad == 0) continue;
    zorlic3::Model m;
    ASSERT_TRUE(m.from_aiger(c.a));
    zorlic3::Options o;
    o.ic3_unroll = 0;
    zorlic3::IC3 whole(o, &m, 0);
    int expected = whole.prove();
    ASSERT_TRUE(expected == 0 || expected == 1);
    OpenRunProbe paused(o, &m, 0);
    int r = zorlic3::Prover::kPaused;
    for (int calls = 0; r == zorlic3::Prover::kPaused; calls++) {
      ASSERT_LT(calls, 100000);
      paused.pause_at(1e-9);  // passed: a pause after every step
      r = paused.prove();
      if (r == zorlic3::Prover::kPaused && paused.blocking()) inside++;
    }
    ASSERT_EQ(r, expected);
    for (const char* s : {"num_solve_calls", "num_added_cubes", "num_try_blocking"})
      EXPECT_EQ(stat_of(paused, s), stat_of(whole, s)) << s;
    zorlic3::CubeList a, b;
    if (expected == 0) {
      EXPECT_EQ(paused.get_counterexample(a), whole.get_counterexample(b));
    } else {
      EXPECT_EQ(paused.get_witness(a), whole.get_witness(b));
    }
    EXPECT_EQ(a, b);
  }
  EXPECT_GT(inside, 0);
}

// The IC3 keeping whole cubes, taking turns step by step with the plain one
// from the start, wins on some random circuits, with the right verdict, a
// counterexample that replays or an invariant that holds; made to wait
// longer than any of these runs, or only for a stall these short runs never
// show, it never gets a turn.
TEST(Engines, WholeCubeIc3WinsSomeRunsWithItsOwnAnswers) {
  struct Case {
    const char* after;
    bool wins;
  };
  for (const Case& c : {Case{"0", true}, Case{"1000000", false}, Case{"-1", false}}) {
    SCOPED_TRACE(std::string("after ") + c.after);
    std::mt19937 rng(1357);
    int won = 0;
    for (int round = 0; round < 150; round++) {
      std::string text = random_circuit(rng, 1 + rng() % 3, 3 + rng() % 8, 10 + rng() % 30, round % 2 == 0);
      Circuit circuit(text);
      ASSERT_EQ(circuit.err, "");
      if (circuit.a->num_bad == 0) continue;
      bool violated = brute_force_violated(circuit.a);
      zorlic3_handle* h = zorlic3_new();
      for (auto [n, v] : {std::pair{"-ic3-whole-cube-after", c.after},
                          {"-ic3-whole-cube-budget", "0"},
                          {"-ic3-unroll-switch", "-1"},
                          {"-ic3-bmc-share", "0"},
                          {"-ic3-simpl-share", "0"},
                          {"-u", "0"}})
        ASSERT_EQ(zorlic3_set_option(h, n, v), 0);
      ASSERT_EQ(zorlic3_load_aiger(h, circuit.a), 0);
      Outcome r;
      r.verdict = zorlic3_prove(h, 0);
      const bool whole = handle_stat(h, "ic3_whole_cube_search_won") == "1";
      if (int* w = zorlic3_get_witness(h)) {
        r.groups = zorlic3::zorlic3_witness_groups(w);
        zorlic3_free_memory(w);
      }
      zorlic3_free(h);
      ASSERT_EQ(r.verdict, violated ? 1 : 0) << text;
      if (!whole) continue;
      won++;
      std::string why;
      if (violated)
        EXPECT_TRUE(aiger_replay_witness(circuit.a, witness_of(circuit.a, r), why)) << why << "\n" << text;
      else
        EXPECT_EQ(invariant_problem(circuit.a, r.groups), "") << text;
    }
    EXPECT_EQ(won > 0, c.wins) << won;
  }
}

// The IC3 on the simplified and decomposed copy, taking turns step by step
// with the plain one, wins some random circuits, with the right verdict and,
// asked for, an invariant of the circuit itself (the plain IC3's, which goes
// on to its proof); beside a model the caller preprocesses, or with no
// share, it never runs, and a proof on the caller's preprocessed model gives
// no invariant unless one of the circuit (the copy's lemmas are not the
// circuit's).
TEST(Engines, SimplifiedIc3WinsSomeRunsWithItsOwnAnswers) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> opts;
    bool wins, invariant;
  };
  const std::vector<Case> cases = {
      {{{"-ic3-simpl-share", "100"}}, true, true},
      {{{"-ic3-simpl-share", "100"}, {"-simpl", "1"}}, false, false},
      {{{"-ic3-simpl-share", "100"}, {"-simpl-td-min", "2"}}, false, false},
      {{{"-ic3-simpl-share", "0"}}, false, true},
  };
  for (size_t k = 0; k < cases.size(); k++) {
    SCOPED_TRACE("case " + std::to_string(k));
    std::mt19937 rng(8642);
    int won = 0;
    for (int round = 0; round < 200; round++) {
      std::string text = random_circuit(rng, 1 + rng() % 3, 3 + rng() % 8, 10 + rng() % 30, round % 2 == 0);
      Circuit circuit(text);
      ASSERT_EQ(circuit.err, "");
      if (circuit.a->num_bad == 0) continue;
      bool violated = brute_force_violated(circuit.a);
      zorlic3_handle* h = zorlic3_new();
      std::vector<std::pair<const char*, const char*>> opts = {{"-ic3-simpl-budget", "0"},
                                                               {"-ic3-unroll-switch", "-1"},
                                                               {"-ic3-bmc-share", "0"},
                                                               {"-ic3-whole-cube-share", "0"}};
      opts.insert(opts.end(), cases[k].opts.begin(), cases[k].opts.end());
      for (auto [n, v] : opts) ASSERT_EQ(zorlic3_set_option(h, n, v), 0) << n;
      ASSERT_EQ(zorlic3_load_aiger(h, circuit.a), 0);
      Outcome r;
      r.verdict = zorlic3_prove(h, 0);
      const bool simplified = handle_stat(h, "ic3_simplified_search_won") == "1";
      bool witness = false;
      if (int* w = zorlic3_get_witness(h)) {
        witness = true;
        r.groups = zorlic3::zorlic3_witness_groups(w);
        zorlic3_free_memory(w);
      }
      zorlic3_free(h);
      ASSERT_EQ(r.verdict, violated ? 1 : 0) << text;
      std::string why;
      if (violated) {
        EXPECT_TRUE(aiger_replay_witness(circuit.a, witness_of(circuit.a, r), why)) << why << "\n" << text;
      } else if (cases[k].invariant || witness) {
        // (beside a decomposition that changes the circuit only slightly the
        // loaded circuit's IC3 leads, and its proof is the circuit's)
        EXPECT_EQ(invariant_problem(circuit.a, r.groups), "") << text;
      }
      if (simplified) won++;
    }
    EXPECT_EQ(won > 0, cases[k].wins) << won;
  }
}

// The IC3 on the copy alone: prepared first with no query of its IC3 (so
// that a copy judged useless costs only its preparation), then the
// brute-force verdict wherever the copy is not the circuit itself, and
// counterexamples of the circuit that replay, on circuits decomposed or only
// simplified, violated within the folded steps or beyond them.
TEST(Engines, SimplifiedIc3CounterexamplesReplayOnTheCircuit) {
  std::mt19937 rng(97531);
  int answered = 0, violated_answers = 0, prepared_only = 0;
  for (int round = 0; round < 200; round++) {
    std::string text = random_circuit(rng, 1 + rng() % 3, 3 + rng() % 8, 10 + rng() % 30, false);
    Circuit circuit(text);
    ASSERT_EQ(circuit.err, "");
    if (circuit.a->num_bad == 0) continue;
    bool violated = brute_force_violated(circuit.a);
    zorlic3::Model m;
    ASSERT_TRUE(m.from_aiger(circuit.a));
    zorlic3::Options o;
    zorlic3::IC3Simplified copy(o, &m, 0);
    copy.prepare();
    ASSERT_TRUE(copy.prepared());
    if (!copy.useless() && !copy.answered()) {
      prepared_only++;
      for (const auto& [name, value] : copy.get_stats())
        if (name == "num_solve_calls") {
          EXPECT_EQ(value, "0") << text;
        }
    }
    int r = copy.prove();
    if (copy.useless()) {
      EXPECT_EQ(r, zorlic3::Prover::kPaused);
      continue;
    }
    answered++;
    ASSERT_EQ(r, violated ? 0 : 1) << text;
    if (!violated) continue;
    violated_answers++;
    zorlic3::CubeList steps;
    ASSERT_NE(copy.get_counterexample(steps), -2);
    Outcome w;
    for (const zorlic3::LitVec& step : steps) {
      w.groups.emplace_back();
      for (zorlic3::AigEdge l : step) w.groups.back().push_back(2 * m.aig().label(l) + (l & 1u));
    }
    std::string why;
    EXPECT_TRUE(aiger_replay_witness(circuit.a, witness_of(circuit.a, w), why)) << why << "\n" << text;
  }
  EXPECT_GT(answered, 0);
  EXPECT_GT(violated_answers, 0);
  EXPECT_GT(prepared_only, 0);
}

// How pad_circuit pads: `latches` padding latches; with `delay` (for
// circuits without a constraint) the small circuit's bad output is seen that
// many steps late, through a chain of latches; with `free` the padding
// latches start free instead of at 0; with `settling` one more latch starts
// free and is 0 from the first step on, and the bad output also needs it to
// be 0 (which it can be at every step), so that a decomposition of two steps
// removes it (it is a constant from there) where the simplification keeps it.
struct Padding {
  unsigned latches;
  unsigned delay = 0;
  bool free = false;
  bool settling = false;
  unsigned width = 1;  // inputs whose conjunction each padding latch takes
};

// A small circuit of random_circuit's shape padded with latches that the
// simplification keeps (each the last value of a fresh input) and two
// toggling latches from 0, equal in every state, one of which it removes:
// the bad output also needs some of them to be 0, which the first padding
// latch can always be (after the first step, or from the start), so the
// verdict is the small circuit's, while the preprocessing changes the padded
// circuit only slightly.
std::string pad_circuit(const std::string& text, const Padding& pad) {
  std::istringstream in(text);
  std::string tag;
  unsigned M, I, L, O, A, B, C;
  in >> tag >> M >> I >> L >> O >> A >> B >> C;
  std::vector<unsigned> inputs(I);
  for (unsigned& i : inputs) in >> i;
  std::vector<std::array<unsigned, 3>> latches(L);
  for (auto& l : latches) in >> l[0] >> l[1] >> l[2];
  unsigned bad, constraint = 0;
  in >> bad;
  if (C) in >> constraint;
  std::vector<std::array<unsigned, 3>> ands(A);
  for (auto& g : ands) in >> g[0] >> g[1] >> g[2];
  const unsigned n = pad.latches, delay = pad.delay;
  auto var = [&](unsigned k) { return 2 * (M + 1 + k); };  // the padding's variables, in order
  // first index of each kind (`z` the settling latch, `out` the bad output)
  const unsigned x = 0, p = n, t = 2 * n, chain = 2 * n + 2, late = 3 * n + 4, z = late + delay, out = z + 1;
  for (unsigned k = 0; k < delay; k++) latches.push_back({var(late + k), k == 0 ? bad : var(late + k - 1), 0});
  if (delay > 0) bad = var(late + delay - 1);
  // chain k (k = 0 .. n): the toggling latches and the padding latches 0..k-1
  ands.push_back({var(chain), var(t), var(t + 1)});
  for (unsigned k = 0; k < n; k++) ands.push_back({var(chain + k + 1), var(chain + k), var(p + k)});
  ands.push_back({var(chain + n + 1), bad, var(chain + n) ^ 1u});
  unsigned bad_out = var(chain + n + 1);
  if (pad.settling) {
    ands.push_back({var(out), bad_out, var(z) ^ 1u});
    bad_out = var(out);
  }
  for (unsigned k = 0; k < n; k++) inputs.push_back(var(x + k));
  // (wider padding latches read further inputs, numbered after the rest)
  unsigned extra = pad.settling ? out + 1 : z;
  std::vector<unsigned> feed(n);
  for (unsigned k = 0; k < n; k++) {
    feed[k] = var(x + k);
    for (unsigned j = 1; j < pad.width; j++) {
      inputs.push_back(var(extra));
      ands.push_back({var(extra + 1), feed[k], var(extra)});
      feed[k] = var(extra + 1);
      extra += 2;
    }
  }
  for (unsigned k = 0; k < n; k++) latches.push_back({var(p + k), feed[k], pad.free ? var(p + k) : 0});
  for (unsigned k = 0; k < 2; k++) latches.push_back({var(t + k), var(t + k) ^ 1u, 0});
  if (pad.settling) latches.push_back({var(z), 0, var(z)});
  std::ostringstream o;
  o << "aag " << M + extra << " " << inputs.size() << " " << latches.size() << " 0 " << ands.size() << " 1 " << C
    << "\n";
  for (unsigned i : inputs) o << i << "\n";
  for (auto& l : latches) o << l[0] << " " << l[1] << " " << l[2] << "\n";
  o << bad_out << "\n";
  if (C) o << constraint << "\n";
  for (auto& g : ands) o << g[0] << " " << g[1] << " " << g[2] << "\n";
  return o.str();
}

// Two n-stage shift registers fed by one input, the bad output their
// difference; the second reads the input through an OR with a latch that
// stays 0 (so that only the sequential simplification sees the halves as
// equal: it finds the constant, then merges each stage with its twin);
// with `differ`, the second's last stage starts at 1.
std::string shift_register_miter(unsigned n, bool differ) {
  std::vector<std::array<unsigned, 3>> ands, latches;
  const unsigned zero = 2 * (2 + 2 * n);
  unsigned next = 3 + 2 * n;  // the next free variable
  auto make_and = [&](unsigned x, unsigned y) {
    ands.push_back({2 * next, x, y});
    return 2 * next++;
  };
  auto make_xor = [&](unsigned x, unsigned y) { return make_and(make_and(x, y ^ 1) ^ 1, make_and(x ^ 1, y) ^ 1) ^ 1; };
  for (unsigned half = 0; half < 2; half++) {
    unsigned feed = half == 0 ? 2 : make_and(3, zero ^ 1) ^ 1;
    for (unsigned k = 0; k < n; k++) {
      unsigned q = 2 * (2 + half * n + k);
      latches.push_back({q, feed, differ && half == 1 && k + 1 == n ? 1u : 0u});
      feed = q;
    }
  }
  latches.push_back({zero, zero, 0});
  unsigned bad = 0;
  for (unsigned k = 0; k < n; k++) bad = make_and(bad ^ 1, make_xor(2 * (2 + k), 2 * (2 + n + k)) ^ 1) ^ 1;
  std::ostringstream o;
  o << "aag " << next - 1 << " 1 " << latches.size() << " 1 " << ands.size() << "\n2\n";
  for (auto& l : latches) o << l[0] << " " << l[1] << " " << l[2] << "\n";
  o << bad << "\n";
  for (auto& g : ands) o << g[0] << " " << g[1] << " " << g[2] << "\n";
  return o.str();
}

// The copy is prepared once the plain IC3 has had a turn as long as the
// preparation is expected to take, not a whole first slice: on a miter of
// two equal shift registers, which the simplification reduces to no latch
// at all, the copy answers before the plain IC3 (which proves such a miter
// well within its first slice); where the halves differ, the answer is the
// violation, its witness replaying on the circuit.
TEST(Engines, SimplifiedCopyPreparedBeforeThePlainIc3sFirstSlice) {
  struct Case {
    unsigned bits;  // stages
    bool differ;
  };
  for (const Case& c : std::vector<Case>{{8, false}, {32, false}, {4, true}, {8, true}}) {
    SCOPED_TRACE(std::to_string(c.bits) + (c.differ ? " stages, halves differ" : " stages"));
    Circuit circuit(shift_register_miter(c.bits, c.differ));
    ASSERT_EQ(circuit.err, "");
    std::unique_ptr<zorlic3_handle, void (*)(zorlic3_handle*)> h(zorlic3_new(), zorlic3_free);
    ASSERT_EQ(zorlic3_load_aiger(h.get(), circuit.a), 0);
    Outcome r;
    r.verdict = zorlic3_prove(h.get(), 0);
    const std::string won = handle_stat(h.get(), "ic3_simplified_search_won");
    bool witness = false;
    if (int* w = zorlic3_get_witness(h.get())) {
      witness = true;
      r.groups = zorlic3::zorlic3_witness_groups(w);
      zorlic3_free_memory(w);
    }
    h.reset();
    ASSERT_EQ(r.verdict, c.differ ? 1 : 0);
    if (c.differ) {
      ASSERT_TRUE(witness);
      std::string why;
      EXPECT_TRUE(aiger_replay_witness(circuit.a, witness_of(circuit.a, r), why)) << why;
    } else {
      EXPECT_EQ(won, "1");
    }
  }
}

// Where the caller's preprocessing changes the circuit only slightly, IC3 on
// the loaded circuit leads, with IC3 on the preprocessed model as a trial
// beside it, and every answer is the circuit's: the brute-force verdict,
// counterexamples that replay on the circuit, an invariant of the circuit
// where the loaded circuit's IC3 proved it and none where the trial did.
// With no trial share the preprocessed model alone is searched, as before.
// A kept decomposition that removes one latch in about three hundred is
// slight where most latches start free, not where they start at 0 and it
// adds about as many inputs as there are latches; a decomposition that
// removes one latch and adds more inputs than that (each padding latch
// reading three) is slight wherever the latches start.
TEST(Engines, Ic3OnTheLoadedCircuitLeadsWherePreprocessingChangesItSlightly) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> opts;
    Padding pad;
    bool beside;
  };
  const std::vector<Case> cases = {
      {{{"-simpl", "1"}}, {450}, true},
      {{{"-simpl", "1"}, {"-simpl-td-min", "2"}}, {450}, true},
      {{{"-simpl", "1"}, {"-ic3-simpl-share", "0"}}, {450}, false},
      {{{"-simpl", "1"}, {"-simpl-td-min", "2"}}, {300, 3, true, true}, true},
      {{{"-simpl", "1"}, {"-simpl-td-min", "2"}}, {300, 3, false, true}, false},
      {{{"-simpl", "1"}, {"-simpl-td-min", "2"}}, {300, 3, false, true, 3}, true},
  };
  for (size_t k = 0; k < cases.size(); k++) {
    SCOPED_TRACE("case " + std::to_string(k));
    std::mt19937 rng(4711);
    int beside = 0, loaded_won = 0, violated_runs = 0;
    for (int round = 0; round < 24; round++) {
      const bool constraint = round % 3 == 0 && cases[k].pad.delay == 0;
      std::string small = random_circuit(rng, 1 + rng() % 3, 3 + rng() % 6, 10 + rng() % 20, constraint);
      Circuit original(small);
      ASSERT_EQ(original.err, "");
      if (original.a->num_bad == 0) continue;
      const bool violated = brute_force_violated(original.a);
      std::string text = pad_circuit(small, cases[k].pad);
      Circuit circuit(text);
      ASSERT_EQ(circuit.err, "") << text;
      std::unique_ptr<zorlic3_handle, void (*)(zorlic3_handle*)> h(zorlic3_new(), zorlic3_free);
      std::vector<std::pair<const char*, const char*>> opts = {
          {"-ic3-simpl-budget", "0"}, {"-ic3-unroll-switch", "-1"}, {"-ic3-unroll", "0"}, {"-ic3-bmc-share", "0"}};
      opts.insert(opts.end(), cases[k].opts.begin(), cases[k].opts.end());
      for (auto [n, v] : opts) ASSERT_EQ(zorlic3_set_option(h.get(), n, v), 0) << n;
      ASSERT_EQ(zorlic3_load_aiger(h.get(), circuit.a), 0);
      Outcome r;
      r.verdict = zorlic3_prove(h.get(), 0);
      ASSERT_EQ(r.verdict, violated ? 1 : 0) << small;
      const std::string trial = handle_stat(h.get(), "ic3_preprocessed_search_won");
      bool witness = false;
      if (int* w = zorlic3_get_witness(h.get())) {
        witness = true;
        r.groups = zorlic3::zorlic3_witness_groups(w);
        zorlic3_free_memory(w);
      }
      if (!trial.empty()) beside++;
      if (trial == "0") loaded_won++;
      if (violated) {
        violated_runs++;
        std::string why;
        ASSERT_TRUE(witness) << small;
        EXPECT_TRUE(aiger_replay_witness(circuit.a, witness_of(circuit.a, r), why)) << why << "\n" << small;
      } else if (trial.empty() || trial == "1") {
        EXPECT_FALSE(witness) << small;
      } else if (witness) {
        EXPECT_EQ(invariant_problem(circuit.a, r.groups), "") << small;
      }
    }
    EXPECT_GT(violated_runs, 0);
    if (cases[k].beside) {
      EXPECT_GT(beside, 0);
      EXPECT_GT(loaded_won, 0);
    } else {
      EXPECT_EQ(beside, 0);
    }
  }
}

// Beside a model the caller did not preprocess, the IC3 on a copy that only
// a decomposition changed is a trial where the decomposition removes enough
// latches, and drops out where it folds a single latch while adding more
// inputs than latches are left: that copy's search is the circuit's over
// wider initial values. On about 150 padding latches, among the rounds
// whose decomposition folds a single latch, the trial wins some where each
// padding latch reads one input and none where each reads three. Every
// answer is the brute-force verdict, every counterexample replays on the
// circuit.
TEST(Engines, TheCopysTrialDropsOutWhereTheDecompositionOnlyWidensTheCircuit) {
  struct Case {
    const char* name;
    Padding pad;
    bool wins;
  };
  const std::vector<Case> cases = {
      {"an input a padding latch", {150, 3, false, true}, true},
      {"three inputs a padding latch", {150, 3, false, true, 3}, false},
  };
  // The copy is a trial, and its decomposition folds a single latch (the
  // copy made as the IC3 on it makes it).
  auto trial_folds_one_latch = [](const Circuit& circuit) {
    zorlic3::Model m;
    EXPECT_TRUE(m.from_aiger(circuit.a));
    zorlic3::Options o;
    o.simpl = true;
    o.simpl_td_min = zorlic3::IC3Simplified::kDecompositionDepth;
    zorlic3::ModelSimplifier simplifier(o, &m);
    const size_t latches = simplifier.seqsimpl()->latches().size();
    if (zorlic3::removed_share(m.latches().size(), latches) >= zorlic3::IC3Switch::kStrongSimplification) return false;
    if (simplifier.get_tdecomp_depth() <= 0 || !simplifier.plan_tdecomp()) return false;
    return simplifier.tdecomp()->latches().size() + 1 == latches;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(1357);
    int won = 0, single = 0, violated_runs = 0;
    for (int round = 0; round < 60; round++) {
      std::string small = random_circuit(rng, 1 + rng() % 3, 3 + rng() % 6, 10 + rng() % 20, false);
      Circuit original(small);
      ASSERT_EQ(original.err, "");
      if (original.a->num_bad == 0) continue;
      const bool violated = brute_force_violated(original.a);
      Circuit circuit(pad_circuit(small, c.pad));
      ASSERT_EQ(circuit.err, "");
      std::unique_ptr<zorlic3_handle, void (*)(zorlic3_handle*)> h(zorlic3_new(), zorlic3_free);
      for (auto [n, v] : std::vector<std::pair<const char*, const char*>>{{"-ic3-simpl-budget", "0"},
                                                                          {"-ic3-unroll-switch", "-1"},
                                                                          {"-ic3-unroll", "0"},
                                                                          {"-ic3-bmc-share", "0"},
                                                                          {"-ic3-whole-cube-share", "0"}})
        ASSERT_EQ(zorlic3_set_option(h.get(), n, v), 0) << n;
      ASSERT_EQ(zorlic3_load_aiger(h.get(), circuit.a), 0);
      Outcome r;
      r.verdict = zorlic3_prove(h.get(), 0);
      ASSERT_EQ(r.verdict, violated ? 1 : 0) << small;
      if (trial_folds_one_latch(circuit)) {
        single++;
        if (handle_stat(h.get(), "ic3_simplified_search_won") == "1") won++;
      }
      if (!violated) continue;
      violated_runs++;
      int* w = zorlic3_get_witness(h.get());
      ASSERT_NE(w, nullptr) << small;
      r.groups = zorlic3::zorlic3_witness_groups(w);
      zorlic3_free_memory(w);
      std::string why;
      EXPECT_TRUE(aiger_replay_witness(circuit.a, witness_of(circuit.a, r), why)) << why << "\n" << small;
    }
    EXPECT_GT(violated_runs, 0);
    EXPECT_GT(single, 0);
    EXPECT_EQ(won > 0, c.wins) << won << " of " << single;
  }
}

// Under the options the shell's IC3 command gives ("-p 1 -d 2"), IC3 on a
// copy that only a decomposition changed takes turns with a trial IC3 on the
// same copy whose solvers decide only latches and inputs; a copy that lost
// latches by the simplification, or none, gets no trial, and where a
// decomposition folded one latch and added more inputs than latches are
// left, the loaded circuit leads, with the copy's IC3 as a trial beside it; "-ic3-simpl-share 0"
// keeps the plain course alone. Every answer is the circuit's: the
// brute-force verdict and counterexamples that replay on the circuit. (The
// searches take turns after every step, so that the trial runs on circuits
// this small.)
TEST(Engines, CoursesOnACopyTheShellPreprocessed) {
  struct Case {
    const char* name;
    std::optional<Padding> pad;
    const char* share;
    bool trials;               // some rounds run the trial
    const char* unroll = "0";  // "-ic3-unroll": above 0, an unrolled IC3 takes turns too
    bool beside = false;       // some rounds lead on the loaded circuit, with the copy's IC3 as a trial
  };
  const std::vector<Case> cases = {
      {"small circuits", std::nullopt, "100", false},
      {"decomposed only", Padding{300, 3, false, true}, "100", true},
      {"decomposed only, no share", Padding{300, 3, false, true}, "0", false},
      {"decomposed only, an unrolled IC3 beside", Padding{300, 3, false, true}, "100", true, "4"},
      // three inputs for each padding latch: where the decomposition folds
      // one latch, the loaded circuit leads
      {"decomposed, wide", Padding{300, 3, false, true, 3}, "100", true, "0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(2027);
    int trials = 0, violated_runs = 0, besides = 0;
    for (int round = 0; round < 30; round++) {
      std::string small = random_circuit(rng, 1 + rng() % 3, 3 + rng() % 6, 10 + rng() % 20, false);
      Circuit original(small);
      ASSERT_EQ(original.err, "");
      if (original.a->num_bad == 0) continue;
      const bool violated = brute_force_violated(original.a);
      const std::string text = c.pad ? pad_circuit(small, *c.pad) : small;
      Circuit circuit(text);
      ASSERT_EQ(circuit.err, "") << text;
      std::unique_ptr<zorlic3_handle, void (*)(zorlic3_handle*)> h(zorlic3_new(), zorlic3_free);
      for (auto [n, v] : std::vector<std::pair<const char*, const char*>>{{"-p", "1"},
                                                                          {"-d", "2"},
                                                                          {"-a", "ic3"},
                                                                          {"-m", "1"},
                                                                          {"-v", "0"},
                                                                          {"-ic3-simpl-share", c.share},
                                                                          {"-ic3-unroll-switch", "-1"},
                                                                          {"-ic3-unroll", c.unroll},
                                                                          {"-ic3-bmc-share", "0"}})
        ASSERT_EQ(zorlic3_set_option(h.get(), n, v), 0) << n;
      ASSERT_EQ(zorlic3_load_aiger(h.get(), circuit.a), 0);
      Outcome r;
      r.verdict = zorlic3_prove(h.get(), 0);
      ASSERT_EQ(r.verdict, violated ? 1 : 0) << small;
      const std::string trial = handle_stat(h.get(), "ic3_leaves_trial_won");
      if (!trial.empty()) trials++;
      if (!handle_stat(h.get(), "ic3_preprocessed_search_won").empty()) besides++;
      if (!violated) continue;
      violated_runs++;
      int* w = zorlic3_get_witness(h.get());
      ASSERT_NE(w, nullptr) << small;
      r.groups = zorlic3::zorlic3_witness_groups(w);
      zorlic3_free_memory(w);
      std::string why;
      EXPECT_TRUE(aiger_replay_witness(circuit.a, witness_of(circuit.a, r), why)) << why << "\n" << small;
    }
    EXPECT_GT(violated_runs, 0);
    if (c.trials) {
      EXPECT_GT(trials, 0);
    } else if (c.pad) {
      EXPECT_EQ(trials, 0);
    }
    if (c.beside) {
      EXPECT_GT(besides, 0);
    }
  }
}

// The trial on the preprocessed model alone: the brute-force verdict, no
// invariant, and counterexamples completed into counterexamples of the
// circuit that replay, on models simplified only or also decomposed.
TEST(Engines, PreprocessedIc3CounterexamplesReplayOnTheCircuit) {
  for (int decompose = 0; decompose < 2; decompose++) {
    SCOPED_TRACE("decompose " + std::to_string(decompose));
    std::mt19937 rng(4711);
    int decomposed = 0, violated_runs = 0;
    for (int round = 0; round < 24; round++) {
      std::string small = random_circuit(rng, 1 + rng() % 3, 3 + rng() % 6, 10 + rng() % 20, false);
      Circuit original(small);
      ASSERT_EQ(original.err, "");
      if (original.a->num_bad == 0) continue;
      const bool violated = brute_force_violated(original.a);
      Circuit circuit(pad_circuit(small, {450, 3}));
      ASSERT_EQ(circuit.err, "");
      zorlic3::Model m;
      ASSERT_TRUE(m.from_aiger(circuit.a));
      zorlic3::Options o;
      o.simpl = true;
      o.simpl_td_min = 2 * decompose;
      auto simplifier = std::make_unique<zorlic3::ModelSimplifier>(o, &m);
      zorlic3::Model* pre = simplifier->seqsimpl();
      const int depth = simplifier->get_tdecomp_depth();
      if (depth > 0 && simplifier->plan_tdecomp()) {
        // (a violation within the folded steps is the bounded check's)
        if (zorlic3::check_folded_steps(o, pre, 0, depth)) continue;
        pre = simplifier->tdecomp();
        decomposed++;
      }
      zorlic3::IC3Preprocessed ic3(o, std::move(simplifier), pre, 0);
      ASSERT_EQ(ic3.prove(), violated ? 0 : 1) << small;
      zorlic3::CubeList steps;
      EXPECT_FALSE(ic3.get_witness(steps));
      if (!violated) continue;
      violated_runs++;
      ASSERT_NE(ic3.get_counterexample(steps), -2);
      Outcome w;
      for (const zorlic3::LitVec& step : steps) {
        w.groups.emplace_back();
        for (zorlic3::AigEdge l : step) w.groups.back().push_back(2 * m.aig().label(l) + (l & 1u));
      }
      std::string why;
      EXPECT_TRUE(aiger_replay_witness(circuit.a, witness_of(circuit.a, w), why)) << why << "\n" << small;
    }
    EXPECT_GT(violated_runs, 0);
    EXPECT_EQ(decomposed > 0, decompose == 1);
  }
}

// IC3 paused at every check point goes on with the same course as IC3 run in
// one go: the same verdict, counterexample, queries and lemmas, with an
// abandon time that is never reached as without one.
TEST(IC3Pause, PausedBlockingRunKeepsTheCourse) {
  std::mt19937 rng(7);
  std::vector<std::string> circuits{kCounterTo5};
  for (int i = 0; i < 12; i++) circuits.push_back(random_circuit(rng, 2, 5 + rng() % 5, 15 + rng() % 25, false));
  for (size_t n = 0; n < circuits.size(); n++) {
    SCOPED_TRACE("circuit " + std::to_string(n));
    Circuit circuit(circuits[n]);
    ASSERT_EQ(circuit.err, "");
    zorlic3::Model m;
    ASSERT_TRUE(m.from_aiger(circuit.a));
    zorlic3::Options o;
    auto course = [](zorlic3::IC3& ic3) {
      std::map<std::string, std::string> kept;
      for (const auto& [name, value] : ic3.get_stats())
        if (name == "num_solve_calls" || name == "num_added_cubes" || name == "num_try_blocking") kept[name] = value;
      return kept;
    };
    zorlic3::IC3 whole(o, &m, 0);
    const int verdict = whole.prove();
    ASSERT_TRUE(verdict == 0 || verdict == 1);
    zorlic3::CubeList expected;
    if (verdict == 0) {
      ASSERT_EQ(whole.get_counterexample(expected), -1);
    }
    int turns[2] = {0, 0};
    for (int with_abandon = 0; with_abandon < 2; with_abandon++) {
      SCOPED_TRACE(with_abandon ? "with an abandon time" : "without an abandon time");
      zorlic3::IC3 paused(o, &m, 0);
      int r = zorlic3::Prover::kPaused;
      while (r == zorlic3::Prover::kPaused && turns[with_abandon] < 100000) {
        const double now = zorlic3::zorlic3_work_clock();
        paused.pause_at(now, with_abandon ? now + 3600 : 0);
        r = paused.prove();
        turns[with_abandon]++;
      }
      ASSERT_EQ(r, verdict);
      EXPECT_EQ(course(paused), course(whole));
      if (verdict == 0) {
        zorlic3::CubeList got;
        ASSERT_EQ(paused.get_counterexample(got), -1);
        EXPECT_EQ(got, expected);
      }
    }
  }
}

// The activity order of the consecution queries, turned on at a drawn step
// of the search (as the schedule turns it on where the plain IC3 stalls) or
// before it starts: the verdict is the brute-force one, every
// counterexample replays on the circuit and every invariant holds.
TEST(Engines, Ic3TurnedToTheActivityOrderAtAnyStepKeepsItsAnswers) {
  std::mt19937 rng(4242);
  struct Setting {
    const char* name;
    void (*set)(zorlic3::Options&);
  };
  const Setting settings[] = {
      {"defaults", [](zorlic3::Options&) {}},
      {"mic", [](zorlic3::Options& o) { o.ic3_indgen_mic = true; }},
      {"cores for the level only", [](zorlic3::Options& o) { o.ic3_indgen_core_shrink = false; }},
      {"a solver per level", [](zorlic3::Options& o) { o.ic3_max_solvers = 0; }},
  };
  int turned = 0;
  for (int round = 0; round < 160; round++) {
    unsigned I = 1 + rng() % 4, L = 1 + rng() % 10, A = 2 + rng() % 40;
    std::string text = random_circuit(rng, I, L, A, round % 2 == 0);
    Circuit c(text);
    ASSERT_EQ(c.err, "") << text;
    if (c.a->num_bad == 0) continue;
    const bool violated = brute_force_violated(c.a);
    for (const Setting& s : settings) {
      SCOPED_TRACE(testing::Message() << s.name << "\n" << text);
      zorlic3::Model m;
      ASSERT_TRUE(m.from_aiger(c.a));
      zorlic3::Options o;
      o.ic3_unroll = 0;
      s.set(o);
      zorlic3::IC3 ic3(o, &m, 0);
      // (0: before the search starts)
      const int switch_at = static_cast<int>(rng() % 6);
      if (switch_at == 0) ic3.order_by_activity();
      int r = zorlic3::Prover::kPaused, steps = 0;
      while (r == zorlic3::Prover::kPaused && steps < 100000) {
        ic3.pause_at(zorlic3::zorlic3_work_clock());
        r = ic3.prove();
        if (++steps == switch_at) {
          ic3.order_by_activity();
          turned++;
        }
      }
      ASSERT_EQ(r, violated ? 0 : 1);
      zorlic3::CubeList groups;
      std::vector<std::vector<unsigned>> lits;
      if (violated)
        ASSERT_EQ(ic3.get_counterexample(groups), -1);
      else
        ASSERT_TRUE(ic3.get_witness(groups));
      for (const zorlic3::LitVec& g : groups) {
        lits.emplace_back();
        for (zorlic3::AigEdge l : g) lits.back().push_back(2 * m.aig().label(l) + (l & 1u));
      }
      if (violated) {
        std::string why;
        EXPECT_TRUE(aiger_replay_witness(c.a, aiger_witness_text(c.a, lits, "b0"), why)) << why;
      } else {
        EXPECT_EQ(invariant_problem(c.a, lits), "");
      }
    }
  }
  // (the switch fell inside some searches, not only after their end)
  EXPECT_GT(turned, 100);
}

// 6s271rb045 (safe, 10,000 latches): in its own order the plain IC3's cores
// keep the first-numbered latches of a wide counter, its frames stay weak
// and it stalls; the whole-cube trial then proved it in 4,279 queries.
// Turned to the activity order at the stall, the plain IC3 proves it itself
// in about a thousand, with an invariant that holds. (A count of the
// schedule's effort clock, the same on any machine.)
TEST(Engines, StallingCompetitionCircuitIsProvedByThePlainIc3TurnedToTheActivityOrder) {
  const auto file = ic3test::corpus_dir().parent_path() / "hwmcc" / "6s271rb045.aig";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no circuit at " << file;
  ic3test::Circuit c;
  ASSERT_EQ(aiger_open_and_read_from_file(c.a, file.c_str()), nullptr) << c.a->error;
  zorlic3_handle* h = zorlic3_new();
  ASSERT_EQ(zorlic3_load_aiger(h, c.a), 0);
  EXPECT_EQ(zorlic3_prove(h, 0), 0);
  EXPECT_EQ(handle_stat(h, "ic3_whole_cube_search_won"), "0");
  const std::string queries = handle_stat(h, "num_solve_calls");
  ASSERT_NE(queries, "");
  EXPECT_LT(std::stoul(queries), 2000u);
  Outcome r;
  if (int* w = zorlic3_get_witness(h)) {
    r.groups = zorlic3::zorlic3_witness_groups(w);
    zorlic3_free_memory(w);
  }
  zorlic3_free(h);
  ASSERT_FALSE(r.groups.empty());
  EXPECT_EQ(invariant_problem(c.a, r.groups), "");
}
