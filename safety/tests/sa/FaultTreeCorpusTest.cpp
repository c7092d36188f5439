// Static fault trees (AND, OR, k-out-of-n and NOT gates, shared events and
// subtrees) written as models with one failure variable per basic event and
// a task file without history variables, as the fault-tree benchmark writes
// them: the analysis adds its own history variables. Hand-sized trees are
// checked against cut sets and probabilities worked out by hand, small
// random trees against brute force (the minimal failure sets under which
// the top event holds, the other events working; the probability that one
// of them happens, summed over all failure sets). With negations that is
// not the top event's own probability: the tree of the cut sets is what
// the probability is computed over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/exec/TraceExecutor.h"
#include "checker/core/utils/Owned.h"
#include "checker/tests/support/AddressSpaceCap.h"
#include "checker/tests/support/ScratchDir.h"
#include "safety/core/sa/saBmcFt.h"
#include "safety/core/sa/saFailureVars.h"
#include "safety/core/sa/saParam.h"
#include "safety/core/sa/saProb.h"
#include "safety/core/sa/saQsolFt.h"
#include "safety/tests/sa/SaEnv.h"
#include "satsolver/Cdcl.h"
#include "smt/api/qsol.h"
#include "tests/support/FaultTreeCorpus.h"

namespace {

using ftcorpus::Gate;
using ftcorpus::GateKind;
using ftcorpus::Tree;

Tree make_tree(const char* name, std::vector<std::string> probabilities, std::vector<Gate> gates) {
  Tree t;
  t.name = name;
  t.probabilities = std::move(probabilities);
  t.gates = std::move(gates);
  return t;
}

Gate gate(GateKind kind, std::vector<int> inputs, int k = 0) {
  Gate g;
  g.kind = kind;
  g.inputs = std::move(inputs);
  g.k = k;
  return g;
}

constexpr int G(int g) { return ftcorpus::gate_input(g); }

struct HandTree {
  Tree tree;
  CutSets cut_sets;
  double probability;
};

// Events are e1, e2, ... (inputs 0, 1, ...); the last gate is the top.
std::vector<HandTree> hand_trees() {
  std::vector<HandTree> trees;
  // top = e1 & e2 | e3 | at least 2 of (e1, e4, e5). Given e1 (0.1) the
  // rest fails when any of e2, e4, e5 does: 1 - 0.8 * 0.7 * 0.95 = 0.468;
  // without e1 only e4 & e5 (0.015); so 0.0468 + 0.9 * 0.015 = 0.0603, and
  // with e3: 0.01 + 0.99 * 0.0603 = 0.069697.
  trees.push_back({make_tree("mixed", {"0.1", "0.2", "0.01", "0.3", "0.05"},
                             {gate(GateKind::And, {0, 1}), gate(GateKind::AtLeast, {0, 3, 4}, 2),
                              gate(GateKind::Or, {G(0), 2, G(1)})}),
                   {{"e3"}, {"e1", "e2"}, {"e1", "e4"}, {"e1", "e5"}, {"e4", "e5"}},
                   0.069697});
  // A subtree shared by both inputs of the top AND: (e1 | e3 & e4) & (e2 |
  // e3 & e4) = e1 & e2 | e3 & e4: 0.02 + 0.12 - 0.0024.
  trees.push_back({make_tree("shared", {"0.1", "0.2", "0.3", "0.4"},
                             {gate(GateKind::And, {2, 3}), gate(GateKind::Or, {0, G(0)}), gate(GateKind::Or, {1, G(0)}),
                              gate(GateKind::And, {G(1), G(2)})}),
                   {{"e1", "e2"}, {"e3", "e4"}},
                   0.1376});
  // Two of four: 1 - P(none) - P(exactly one) = 1 - 0.3024 - 0.4404.
  trees.push_back({make_tree("two_of_four", {"0.1", "0.2", "0.3", "0.4"},
                             {gate(GateKind::AtLeast, {0, 1, 2, 3}, 2)}),
                   {{"e1", "e2"}, {"e1", "e3"}, {"e1", "e4"}, {"e2", "e3"}, {"e2", "e4"}, {"e3", "e4"}},
                   0.2572});
  // An event shared by a gate and its parent: e1 & (e1 | e2) = e1.
  trees.push_back({make_tree("absorbed", {"0.25", "0.5"},
                             {gate(GateKind::Or, {0, 1}), gate(GateKind::And, {0, G(0)})}),
                   {{"e1"}},
                   0.25});
  // e1 & !e2 | e2 & e3: the cut sets {e1}, {e2, e3}; one of them happens
  // with 0.1 + 0.06 - 0.006 (the top event itself with 0.08 + 0.06).
  trees.push_back({make_tree("negated_event", {"0.1", "0.2", "0.3"},
                             {gate(GateKind::Not, {1}), gate(GateKind::And, {0, G(0)}), gate(GateKind::And, {1, 2}),
                              gate(GateKind::Or, {G(1), G(2)})}),
                   {{"e1"}, {"e2", "e3"}},
                   0.154});
  // Two of e1, !e2, e3: e1 or e3 alone, the others working.
  trees.push_back({make_tree("negated_vote", {"0.1", "0.2", "0.3"},
                             {gate(GateKind::Not, {1}), gate(GateKind::AtLeast, {0, G(0), 2}, 2)}),
                   {{"e1"}, {"e3"}},
                   1 - 0.9 * 0.7});
  // e1 & !(e1 | e2) never happens: no cut set.
  trees.push_back({make_tree("contradiction", {"0.1", "0.2"},
                             {gate(GateKind::Or, {0, 1}), gate(GateKind::Not, {G(0)}), gate(GateKind::And, {0, G(1)})}),
                   {},
                   0});
  // !(e1 & e2) | e3 happens with nothing failed: the one cut set of no
  // event, the constant true.
  trees.push_back({make_tree("nothing_failed", {"0.1", "0.2", "0.3"},
                             {gate(GateKind::And, {0, 1}), gate(GateKind::Not, {G(0)}), gate(GateKind::Or, {G(1), 2})}),
                   {{"true"}},
                   1});
  return trees;
}

SaResult analyse(SaEnv& s, const Tree& t, bool frozen) {
  EXPECT_TRUE(s.load_text(ftcorpus::smv_model(t, frozen), ftcorpus::task_file(t))) << s.err();
  return s.fault_tree(t.order_limit > 0 ? "top_within_order" : "top");
}

TEST(FaultTreeCorpus, HandTreesHaveTheirHandComputedCutSetsAndProbabilities) {
  for (const HandTree& h : hand_trees()) {
    for (bool frozen : {false, true}) {
      SaEnv s;
      const SaResult r = analyse(s, h.tree, frozen);
      ASSERT_EQ(0, r.status) << h.tree.name << "\n" << s.err();
      EXPECT_EQ(h.cut_sets, r.cut_sets) << h.tree.name << (frozen ? " frozen" : " permanent");
      EXPECT_NEAR(h.probability, r.probability, 1e-12) << h.tree.name << (frozen ? " frozen" : " permanent");
    }
  }
}

// Minimal failure sets of the top event (of at most the tree's order limit
// of events) and the probability that one of them happens, by enumerating
// every failure set of the tree's events; *top_probability, when given,
// receives the top event's own probability. The set of no failure is the
// cut set {"true"}.
void brute_force(const Tree& t, CutSets* cut_sets, double* probability, double* top_probability = nullptr) {
  const std::size_t n = t.probabilities.size();
  const std::size_t all = std::size_t{1} << n;
  std::vector<char> holds(all), below(all), covered(all);  // below: a proper subset holds
  std::vector<double> p(all, 1);
  for (std::size_t set = 0; set < all; ++set) {
    std::vector<char> failed(n);
    for (std::size_t e = 0; e < n; ++e) {
      failed[e] = static_cast<char>((set >> e) & 1u);
      const double pe = std::atof(t.probabilities[e].c_str());
      p[set] *= failed[e] ? pe : 1 - pe;
    }
    holds[set] = ftcorpus::top_holds(t, failed) ? 1 : 0;
  }
  *probability = 0;
  if (top_probability != nullptr) *top_probability = 0;
  for (std::size_t set = 0; set < all; ++set) {  // subsets come first
    for (std::size_t e = 0; e < n; ++e) {
      const std::size_t less = set & ~(std::size_t{1} << e);
      if (less != set && (holds[less] || below[less])) below[set] = 1;
      if (less != set && covered[less]) covered[set] = 1;
    }
    const int order = __builtin_popcountll(set);
    if (holds[set] && !below[set] && (t.order_limit <= 0 || order <= t.order_limit)) {
      covered[set] = 1;
      std::set<std::string> events;
      for (std::size_t e = 0; e < n; ++e)
        if ((set >> e) & 1u) events.insert(ftcorpus::event_name(static_cast<int>(e)));
      if (events.empty()) events.insert("true");
      cut_sets->insert(events);
    }
    if (covered[set]) *probability += p[set];
    if (holds[set] && top_probability != nullptr) *top_probability += p[set];
  }
}

using ftcorpus::with_negations;

// What brute force says of a tree: its number of cut sets, the probability
// of one of them happening and the top event's own.
struct BruteForceCheck {
  std::size_t cut_sets = 0;
  double probability = 0;
  double top_probability = 0;
};

// Checks Vantor's cut sets and probability of t against brute force (frozen
// failures for an even seed, permanent ones for an odd one).
void expect_as_brute_force(const Tree& t, unsigned seed, BruteForceCheck* out) {
  CutSets expected;
  brute_force(t, &expected, &out->probability, &out->top_probability);
  out->cut_sets = expected.size();
  SaEnv s;
  const SaResult r = analyse(s, t, seed % 2 == 0);
  ASSERT_EQ(0, r.status) << t.name << "\n" << s.err();
  EXPECT_EQ(expected, r.cut_sets) << t.name << "\n" << ftcorpus::smv_model(t, false);
  EXPECT_NEAR(out->probability, r.probability, 1e-12) << t.name << "\n" << ftcorpus::smv_model(t, false);
}

TEST(FaultTreeCorpus, SmallRandomTreesAgreeWithBruteForce) {
  std::size_t cut_sets = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const Tree t = ftcorpus::random_tree(seed, 4 + static_cast<int>(seed % 7), 40);
    BruteForceCheck c;
    ASSERT_NO_FATAL_FAILURE(expect_as_brute_force(t, seed, &c));
    cut_sets += c.cut_sets;
  }
  EXPECT_GT(cut_sets, 80u) << "the random trees should not be trivial";
}

// With negations the top event is not monotone in the events: the cut sets
// are its minimal failure sets, the probability that of one of them
// happening, above the top event's own on some trees.
TEST(FaultTreeCorpus, SmallRandomTreesWithNegationsAgreeWithBruteForce) {
  int above = 0;
  for (unsigned seed = 1; seed <= 30; ++seed) {
    const Tree t = with_negations(ftcorpus::random_tree(seed, 4 + static_cast<int>(seed % 7), 40), seed);
    BruteForceCheck c;
    ASSERT_NO_FATAL_FAILURE(expect_as_brute_force(t, seed, &c));
    above += c.probability > c.top_probability + 1e-9;
  }
  EXPECT_GT(above, 3) << "the negations should make a difference";
}

// The prime implicants of monotone trees with failure configurations
// enough for the structure road, with their probability: the one the
// road notes for the tree of the primes, brute force's.
TEST(FaultTreeCorpus, PrimeImplicantsOfTheStructureRoadHaveBruteForcesProbability) {
  ScratchDir dir;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const Tree t = ftcorpus::random_tree(seed, 17 + static_cast<int>(seed % 3), 200);
    CutSets expected;
    double probability = 0, top = 0;
    brute_force(t, &expected, &probability, &top);
    SaEnv s;
    ASSERT_TRUE(s.load_text(ftcorpus::smv_model(t, seed % 2 == 0), ftcorpus::task_file(t))) << s.err();
    s.mark();
    ASSERT_EQ(0, s.run("compute_prime_implicants -t -p -x " + dir.path() + "/ top")) << s.err();
    char printed[64];
    std::snprintf(printed, sizeof printed, "Probability = %.2e\n", probability);
    EXPECT_NE(std::string::npos, s.out().find(printed)) << t.name << ": " << printed;
  }
}

// An order limit keeps the minimal cut sets of at most that many events.
TEST(FaultTreeCorpus, OrderLimitKeepsTheSmallCutSets) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    Tree t = ftcorpus::random_tree(seed, 5 + static_cast<int>(seed % 5), 60);
    if (seed % 3 == 0) t = with_negations(t, seed);
    t.order_limit = 2 + static_cast<int>(seed % 2);
    BruteForceCheck c;
    ASSERT_NO_FATAL_FAILURE(expect_as_brute_force(t, seed, &c));
  }
}

// The minimal cut sets of a monotone tree (AND, OR and k-out-of-n gates)
// by set algebra over its gates, bottom-up: an OR is the union of its
// inputs' cut sets, an AND their products, each list cut down to its
// minimal sets. An answer that owes nothing to decision diagrams.
using EventSets = std::vector<std::vector<int>>;

EventSets minimal(EventSets sets) {
  std::sort(sets.begin(), sets.end(),
            [](const auto& a, const auto& b) { return a.size() != b.size() ? a.size() < b.size() : a < b; });
  sets.erase(std::unique(sets.begin(), sets.end()), sets.end());
  EventSets out;
  for (const auto& s : sets) {
    const bool covered = std::any_of(out.begin(), out.end(), [&](const std::vector<int>& m) {
      return std::includes(s.begin(), s.end(), m.begin(), m.end());
    });
    if (!covered) out.push_back(s);
  }
  return out;
}

EventSets product(const EventSets& a, const EventSets& b) {
  EventSets out;
  for (const auto& x : a)
    for (const auto& y : b) {
      std::vector<int> u;
      std::set_union(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(u));
      out.push_back(std::move(u));
    }
  return minimal(std::move(out));
}

// Loads a tree's model and task into s and sets the session up for the SAT
// bounded engines: the boolean model, the BMC set-up, the analysis.
::testing::AssertionResult set_up_for_sat_engines(SaEnv& s, const std::string& model, const std::string& task) {
  if (!s.load_text(model, task)) return ::testing::AssertionFailure() << "loading: " << s.err();
  if (s.run("build_boolean_model") != 0) return ::testing::AssertionFailure() << "build_boolean_model: " << s.err();
  if (s.run("bmc_setup") != 0) return ::testing::AssertionFailure() << "bmc_setup: " << s.err();
  if (Sa_prepare_analysis(s.env(), SA_ENGINE_BMC, true, true, false, false) != 0)
    return ::testing::AssertionFailure() << "preparing the analysis: " << s.err();
  return ::testing::AssertionSuccess();
}

// The steps of the BDD operations of s's manager so far (lookups of its
// computed table): a count of work that does not depend on the machine or
// its load.
uint64_t dd_steps(SaEnv& s) { return DDMgr_get_dd_manager(s.dd())->statistics().cache_lookups; }

CutSets set_algebra_cut_sets(const Tree& t) {
  std::vector<EventSets> of_gate(t.gates.size());
  for (std::size_t g = 0; g < t.gates.size(); ++g) {
    const Gate& gate = t.gates[g];
    std::vector<EventSets> in;
    for (int x : gate.inputs)
      in.push_back(ftcorpus::is_gate_input(x) ? of_gate[static_cast<std::size_t>(ftcorpus::gate_of(x))]
                                              : EventSets{{x}});
    const int k = gate.kind == GateKind::And ? static_cast<int>(in.size()) : gate.kind == GateKind::Or ? 1 : gate.k;
    // at_least[j]: the cut sets of "at least j of the inputs so far".
    std::vector<EventSets> at_least(static_cast<std::size_t>(k) + 1);
    at_least[0] = {{}};
    for (const EventSets& x : in)
      for (int j = k; j >= 1; --j) {
        EventSets both = product(at_least[static_cast<std::size_t>(j) - 1], x);
        both.insert(both.end(), at_least[static_cast<std::size_t>(j)].begin(),
                    at_least[static_cast<std::size_t>(j)].end());
        at_least[static_cast<std::size_t>(j)] = minimal(std::move(both));
      }
    of_gate[g] = at_least[static_cast<std::size_t>(k)];
  }
  CutSets out;
  for (const auto& s : of_gate.back()) {
    std::set<std::string> events;
    for (int e : s) events.insert(ftcorpus::event_name(e));
    out.insert(events);
  }
  return out;
}

// Trees of a few hundred events whose variables are declared in the order
// of their numbers, unrelated to the tree: the analysis orders the BDD
// variables from the event's structure (in the declared order the event's
// diagram is exponential: 200 events did not finish in a minute). Its cut
// sets are the set algebra's, whatever the failure dynamics (the benchmark
// driver holds their probabilities against the reference tool's); the
// analysis takes some 20 to 90 BDD steps per event.
TEST(FaultTreeCorpus, TreesDeclaredOutOfOrderAgreeWithSetAlgebra) {
  const struct {
    int events;
    unsigned seed;
  } cases[] = {{80, 1}, {150, 2}, {200, 1}, {200, 3}, {300, 4}, {400, 5}};
  for (const auto& c : cases) {
    const Tree t = ftcorpus::random_tree(c.seed, c.events, 400);
    const CutSets expected = set_algebra_cut_sets(t);
    for (bool frozen : {false, true}) {
      SaEnv s;
      ASSERT_TRUE(s.load_text(ftcorpus::smv_model(t, frozen, true), ftcorpus::task_file(t))) << s.err();
      const uint64_t before = dd_steps(s);
      const SaResult r = s.fault_tree("top");
      const uint64_t steps = dd_steps(s) - before;
      ASSERT_EQ(0, r.status) << t.name << "\n" << s.err();
      EXPECT_EQ(expected, r.cut_sets) << t.name << (frozen ? " frozen" : " permanent");
      EXPECT_LT(steps, 500 * static_cast<uint64_t>(c.events)) << t.name << (frozen ? " frozen" : " permanent");
    }
  }
}

// Trees with ok flags (a third of the events fail by turning FALSE, the
// gates reading their negation): the cut sets of the plain tree, by set
// algebra, on the BDD engine with frozen and permanent failures, its
// probability, and its work (the analysis and the probability of its tree)
// within twice the plain tree's. The probability of a tree whose events
// are FALSE values was made by combining a diagram per gate: 15 to 35
// times the plain tree's steps here, 10 s and 1.2 GB on a tree of 1,000
// events that the plain tree answers in 0.05 s.
TEST(FaultTreeCorpus, OkFlagsHaveThePlainTreesCutSetsAtThePlainTreesCost) {
  const struct {
    int events;
    unsigned seed;
  } cases[] = {{200, 2}, {400, 4}, {400, 6}};
  for (const auto& c : cases) {
    const Tree plain = ftcorpus::random_tree(c.seed, c.events, 5000);
    const CutSets expected = set_algebra_cut_sets(plain);
    for (bool frozen : {true, false}) {
      uint64_t steps[2] = {0, 0};
      double probability[2] = {0, 0};
      for (const Tree& t : {plain, ftcorpus::with_ok_flags(plain, c.seed)}) {
        SaEnv s;
        ASSERT_TRUE(s.load_text(ftcorpus::smv_model(t, frozen), ftcorpus::task_file(t))) << s.err();
        const uint64_t before = dd_steps(s);
        const SaResult r = s.fault_tree("top");
        steps[t.ok_flags.empty() ? 0 : 1] = dd_steps(s) - before;
        probability[t.ok_flags.empty() ? 0 : 1] = r.probability;
        ASSERT_EQ(0, r.status) << t.name << "\n" << s.err();
        EXPECT_EQ(expected, r.cut_sets) << t.name << (frozen ? " frozen" : " permanent");
      }
      EXPECT_NEAR(probability[0], probability[1], 1e-12 * probability[0]) << plain.name;
      EXPECT_LT(steps[1], 2 * steps[0]) << plain.name << (frozen ? " frozen" : " permanent");
    }
  }
}

// Trees of a few hundred events whose gates share subtrees and events
// with gates elsewhere in the tree (the benchmark's random trees): the
// event's order puts what is shared where its readers sit together. Placed
// where the first reader met it, the failure-state set of the 400-event
// tree of seed 9 took 348,000 nodes (4 s) and that of seed 4 65,000. The
// cut sets are the set algebra's; the diagram's size is a count, not a
// time (0: not bounded).
TEST(FaultTreeCorpus, SharedSubtreesKeepTheEventsDiagramSmall) {
  const struct {
    int events;
    unsigned seed;
    int max_nodes;
  } cases[] = {{400, 9, 100000}, {400, 4, 50000}, {400, 3, 0}, {300, 7, 0}};
  for (const auto& c : cases) {
    const Tree t = ftcorpus::random_tree(c.seed, c.events, 5000);
    const CutSets expected = set_algebra_cut_sets(t);
    SaEnv s;
    ASSERT_TRUE(s.load_text(ftcorpus::smv_model(t, false), ftcorpus::task_file(t))) << s.err();
    const SaResult r = s.fault_tree("top");
    ASSERT_EQ(0, r.status) << t.name << "\n" << s.err();
    EXPECT_EQ(expected, r.cut_sets) << t.name;
    if (c.max_nodes > 0) {
      EXPECT_LE(r.failure_set_nodes, c.max_nodes) << t.name;
    }
  }
}

// Events at the edges of the size of the read: none of the failure
// variables (a constant) and one. FALSE has no cut set, TRUE the one that
// names no failure; a tree of one event the cut set of that event.
TEST(FaultTreeCorpus, EventsReadingNoFailureOrOneHaveTheirCutSets) {
  {
    SaEnv s;
    ASSERT_TRUE(s.load({{"fa", "a", 0.1}, {"fb", "b", 0.2}})) << s.err();
    const SaResult never = s.fault_tree("FALSE");
    ASSERT_EQ(0, never.status) << s.err();
    EXPECT_EQ(CutSets{}, never.cut_sets);
    EXPECT_EQ(0.0, never.probability);
    const SaResult always = s.fault_tree("TRUE");
    ASSERT_EQ(0, always.status) << s.err();
    EXPECT_EQ(CutSets{{"true"}}, always.cut_sets);
    EXPECT_EQ(1.0, always.probability);
  }
  const Tree t = make_tree("one", {"0.1"}, {gate(GateKind::Or, {0})});
  EXPECT_EQ((CutSets{{ftcorpus::event_name(0)}}), set_algebra_cut_sets(t));
  SaEnv s;
  ASSERT_TRUE(s.load_text(ftcorpus::smv_model(t, false, true), ftcorpus::task_file(t))) << s.err();
  const SaResult r = s.fault_tree("top");
  ASSERT_EQ(0, r.status) << s.err();
  EXPECT_EQ(set_algebra_cut_sets(t), r.cut_sets);
  EXPECT_DOUBLE_EQ(0.1, r.probability);
}

// With the task file set before the model is built, the event's order is
// chosen while only the variables have diagrams, and it stays the
// encoding's order when the analysis adds its monitor variables: the
// analysis itself moves no level under the built model (chosen only by
// the analysis, the order took one swap per inversion over every diagram,
// some 800,000 swaps on a 400-event tree). Trees declared in the event's
// order and by index, with latched and frozen failures; the cut sets are
// the set algebra's.
TEST(FaultTreeCorpus, TheEventsOrderIsChosenBeforeTheModelIsBuilt) {
  const struct {
    int events;
    unsigned seed;
    bool frozen, by_index;
  } cases[] = {{200, 2, false, false}, {200, 5, true, true}, {300, 3, false, true}, {400, 6, false, false}};
  for (const auto& c : cases) {
    const Tree t = ftcorpus::random_tree(c.seed, c.events, 5000);
    const CutSets expected = set_algebra_cut_sets(t);
    SaEnv s;
    ASSERT_TRUE(s.load_text(ftcorpus::smv_model(t, c.frozen, c.by_index), ftcorpus::task_file(t))) << s.err();
    const dd::Manager& m = *DDMgr_get_dd_manager(s.dd());
    const uint64_t swaps_before = m.statistics().swaps;
    const SaResult r = s.fault_tree("top");
    ASSERT_EQ(0, r.status) << t.name << "\n" << s.err();
    EXPECT_EQ(expected, r.cut_sets) << t.name;
    EXPECT_EQ(swaps_before, m.statistics().swaps) << t.name;
  }
}

// The benchmark reads installed example trees back from Open-PSA texts; a
// tree it reads wrongly would be timed against a different tree.
CutSets renamed(const CutSets& sets, const std::vector<std::string>& names) {
  CutSets out;
  for (const auto& set : sets) {
    std::set<std::string> events;
    for (const std::string& e : set)
      events.insert(e == "true" ? e : names[static_cast<std::size_t>(std::atoi(e.c_str() + 1) - 1)]);
    out.insert(events);
  }
  return out;
}

TEST(FaultTreeCorpus, OpenPsaTextsReadBackAsTheSameTree) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    Tree t = ftcorpus::random_tree(seed, 4 + static_cast<int>(seed % 7), 40);
    if (seed % 2 == 0) t = with_negations(t, seed);
    Tree back;
    std::string why;
    std::vector<std::string> names;
    ASSERT_TRUE(ftcorpus::read_open_psa({ftcorpus::open_psa(t)}, t.name, &back, &why, &names)) << why;
    CutSets want, got;
    double p_want = 0, p_got = 0;
    brute_force(t, &want, &p_want);
    brute_force(back, &got, &p_got);
    EXPECT_EQ(want, renamed(got, names)) << ftcorpus::open_psa(t);
    EXPECT_NEAR(p_want, p_got, 1e-12) << t.name;
  }
  // Nested formulas, untyped references, a gate naming one event, comments
  // and labels, the basic events in a text of their own.
  const std::string tree =
      "<?xml version=\"1.0\"?>\n<opsa-mef><define-fault-tree name=\"x\">\n"
      "<!-- a <comment> -->\n"
      "<define-gate name=\"top\"><label>the top</label><or><and><event name=\"a\"/><gate name=\"g1\"/></and>"
      "<atleast min=\"2\"><basic-event name=\"b\"/><event name=\"c\"/><event name=\"d\"/></atleast></or>"
      "</define-gate>\n<define-gate name=\"g1\"><event name=\"c\"/></define-gate>\n"
      "</define-fault-tree></opsa-mef>\n";
  const std::string events =
      "<opsa-mef><model-data><define-basic-event name=\"a\"><float value=\"0.1\"/></define-basic-event>"
      "<define-basic-event name=\"b\"><float value=\"0.2\"/></define-basic-event>"
      "<define-basic-event name='c'><float value='0.3'/></define-basic-event>"
      "<define-basic-event name=\"d\"><float value=\"0.4\"/></define-basic-event></model-data></opsa-mef>\n";
  Tree back;
  std::string why;
  std::vector<std::string> names;
  ASSERT_TRUE(ftcorpus::read_open_psa({tree, events}, "x", &back, &why, &names)) << why;
  CutSets got;
  double p = 0;
  brute_force(back, &got, &p);
  EXPECT_EQ((CutSets{{"a", "c"}, {"b", "c"}, {"b", "d"}, {"c", "d"}}), renamed(got, names));
  // P(c) (a | b | d) + P(!c) P(b) P(d)
  EXPECT_NEAR(0.3 * (1 - 0.9 * 0.8 * 0.6) + 0.7 * 0.2 * 0.4, p, 1e-12);
  // What it does not read is refused with the reason.
  const struct {
    std::string text, why;
  } refused[] = {
      {"<define-gate name=\"t\"><xor><event name=\"a\"/><event name=\"b\"/></xor></define-gate>", "<xor>"},
      {"<define-gate name=\"t\"><not><event name=\"a\"/><event name=\"b\"/></not></define-gate>",
       "<not> of other than one argument"},
      {"<define-gate name=\"t\"><or><event name=\"a\"/><event name=\"h\"/></or></define-gate>"
       "<define-house-event name=\"h\"/>",
       "define-house-event"},
      {"<define-gate name=\"t\"><or><event name=\"a\"/></or></define-gate>"
       "<define-gate name=\"u\"><or><event name=\"b\"/></or></define-gate>",
       "2 top gates"},
      {"<define-gate name=\"t\"><or><event name=\"z\"/></or></define-gate>", "event z without a probability"},
  };
  for (const auto& r : refused) {
    why.clear();
    EXPECT_FALSE(ftcorpus::read_open_psa({r.text, events}, "r", &back, &why)) << r.text;
    EXPECT_NE(std::string::npos, why.find(r.why)) << why;
  }
}

// The prime implicants of the top event as a function of the events, by
// brute force over every cube (each event failed, working or free): an
// implicant when every failure set inside the cube makes the top hold,
// prime when no event of it can be freed. Named as the prime-implicant
// trees name them: the fault mode, "NOT " before a working event; the cube
// of no event is the basic event "true".
struct BrutePrimes {
  std::size_t events = 0;
  std::vector<char> holds;  // per failure set (bit e: event e failed)
  CutSets primes;
};

// With `transient` (a bit per event), the events of the mask are transient
// failures: one that has failed may be working again, so the failure set
// recorded holds when the top holds for one of its subsets that keeps every
// other event as recorded.
BrutePrimes brute_force_primes(const Tree& t, std::size_t transient = 0) {
  BrutePrimes b;
  const std::size_t n = b.events = t.probabilities.size();
  b.holds.resize(std::size_t{1} << n);
  std::vector<char> failed(n), top(b.holds.size());
  for (std::size_t set = 0; set < b.holds.size(); ++set) {
    for (std::size_t e = 0; e < n; ++e) failed[e] = static_cast<char>((set >> e) & 1u);
    top[set] = ftcorpus::top_holds(t, failed) ? 1 : 0;
  }
  for (std::size_t set = 0; set < b.holds.size(); ++set) {
    const std::size_t may_work = set & transient;
    for (std::size_t off = may_work;; off = (off - 1) & may_work) {
      if (top[set & ~off] != 0) b.holds[set] = 1;
      if (off == 0 || b.holds[set] != 0) break;
    }
  }
  // A cube: the events it fixes (mask) and their values (value).
  auto implicant = [&](std::size_t mask, std::size_t value) {
    const std::size_t free = ~mask & (b.holds.size() - 1);
    for (std::size_t sub = free;; sub = (sub - 1) & free) {
      if (!b.holds[value | sub]) return false;
      if (sub == 0) return true;
    }
  };
  for (std::size_t mask = 0; mask < b.holds.size(); ++mask) {
    for (std::size_t value = mask;; value = (value - 1) & mask) {
      bool prime = implicant(mask, value);
      for (std::size_t e = 0; e < n && prime; ++e) {
        const std::size_t bit = std::size_t{1} << e;
        if ((mask & bit) != 0 && implicant(mask & ~bit, value & ~bit)) prime = false;
      }
      if (prime) {
        std::set<std::string> events;
        for (std::size_t e = 0; e < n; ++e) {
          const std::size_t bit = std::size_t{1} << e;
          if ((mask & bit) != 0)
            events.insert(((value & bit) != 0 ? "" : "NOT ") + ftcorpus::event_name(static_cast<int>(e)));
        }
        if (events.empty()) events.insert("true");
        b.primes.insert(events);
      }
      if (value == 0) break;
    }
  }
  return b;
}

// The implicants listed are a prime cover: each is a prime implicant and
// together they hold on exactly the failure sets where the top does.
void expect_prime_cover(const BrutePrimes& b, const CutSets& listed, const std::string& what) {
  std::vector<char> covered(b.holds.size(), 0);
  for (const std::set<std::string>& cube : listed) {
    EXPECT_EQ(1u, b.primes.count(cube)) << what << ": not a prime implicant";
    for (std::size_t set = 0; set < covered.size(); ++set) {
      bool inside = true;
      for (const std::string& l : cube) {
        if (l == "true") continue;
        const bool working = l.compare(0, 4, "NOT ") == 0;
        const std::size_t e = static_cast<std::size_t>(std::atoi(l.c_str() + (working ? 5 : 1)) - 1);
        inside = inside && (((set >> e) & 1u) != 0) != working;
      }
      if (inside) covered[set] = 1;
    }
  }
  EXPECT_EQ(b.holds, covered) << what << ": the implicants do not cover the top event exactly";
}

// The prime implicants of the BDD engine and of the parametric engine on
// both of its roads (SAT with -i off, SMT with it), on one model.
struct PrimeAnswers {
  CutSets bdd, param, param_smt;
  // The work of the BDD engine and of both parametric roads together: the
  // BDD steps (the parametric trees are built from diagrams too) and, on
  // the parametric roads, the SAT solvers' propagations.
  uint64_t bdd_steps = 0, param_steps = 0;
};

// Both parametric roads (circuit and SMT) on the top event of the tree
// loaded in s: compute(prop, smt, &tree) runs one road and gives its status,
// check(smt, tree) looks at the fault tree it made.
template <class Compute, class Check>
void on_both_parametric_roads(SaEnv& s, const std::string& name, Compute compute, Check check) {
  ASSERT_EQ(0, s.run("build_boolean_model")) << s.err();
  ASSERT_EQ(0, s.run("bmc_setup")) << s.err();
  ASSERT_EQ(0, s.run("go_qsol")) << s.err();
  for (bool smt : {false, true}) {
    ASSERT_EQ(0, Sa_prepare_analysis(s.env(), smt ? SA_ENGINE_SMT : SA_ENGINE_BMC, true, true, false, false))
        << s.err();
    const SaProperty prop = SaEnv::invariant(s.env(), "top");
    ASSERT_NE(nullptr, prop);
    FaultTree* tree = nullptr;
    int status = 1;
    s.guarded([&] { status = compute(prop.get(), smt, &tree); });
    ASSERT_EQ(0, status) << name << (smt ? " -i" : "") << "\n" << s.err();
    ASSERT_NE(nullptr, tree);
    check(smt, tree);
  }
}

// The model and task of t with `spares` more failure events that the top
// does not read (named after t's own, frozen or permanent as they are):
// enough of them make the failure configurations of the top many.
std::pair<std::string, std::string> with_spare_failures(const Tree& t, bool frozen, int spares) {
  std::string model = ftcorpus::smv_model(t, frozen), task = ftcorpus::task_file(t), spare_modes;
  if (spares == 0) return {model, task};
  model += frozen ? "FROZENVAR\n" : "VAR\n";
  std::string assigns = "ASSIGN\n";
  for (int i = 0; i < spares; ++i) {
    const std::string v = ftcorpus::event_name(static_cast<int>(t.probabilities.size()) + i);
    model += "  " + v + " : boolean;\n";
    assigns += "  init(" + v + ") := FALSE;\n  next(" + v + ") := case " + v + " : TRUE; TRUE : {TRUE, FALSE}; esac;\n";
    spare_modes += "<fm name=\"" + v + "\" nominal_value=\"FALSE\" probability=\"0.01\"/>\n";
  }
  if (!frozen) model += assigns;
  task.insert(task.find("</fmlist>"), spare_modes);
  return {model, task};
}

void prime_implicants_of_every_road(const Tree& t, bool frozen, PrimeAnswers* out, int spares = 0) {
  SaEnv s;
  const auto [model, task] = with_spare_failures(t, frozen, spares);
  ASSERT_TRUE(s.load_text(model, task)) << s.err();
  const uint64_t before = dd_steps(s);
  const SaResult bdd = s.prime_implicants("top");
  out->bdd_steps = dd_steps(s) - before;
  ASSERT_EQ(0, bdd.status) << t.name << "\n" << s.err();
  out->bdd = bdd.cut_sets;
  on_both_parametric_roads(
      s, t.name,
      [&](Prop* prop, bool smt, FaultTree** tree) {
        const uint64_t steps = dd_steps(s);
        const long long propagations = Cdcl_propagations_of_process();
        const int status = param_prime_implicants(s.env(), prop, true, false, -1, nullptr, "", smt, tree);
        out->param_steps += dd_steps(s) - steps + static_cast<uint64_t>(Cdcl_propagations_of_process() - propagations);
        return status;
      },
      [&](bool smt, FaultTree* tree) { (smt ? out->param_smt : out->param) = SaEnv::cut_sets_of(tree); });
}

// The model of t with the events of the mask (a bit per event) transient:
// such a failure may turn FALSE again; the others stay permanent.
std::string with_transient_failures(const Tree& t, std::size_t transient) {
  std::string m = ftcorpus::smv_model(t, false);
  for (std::size_t e = 0; e < t.probabilities.size(); ++e) {
    if (((transient >> e) & 1u) == 0) continue;
    const std::string v = ftcorpus::event_name(static_cast<int>(e));
    const std::string permanent = "next(" + v + ") := case " + v + " : TRUE; TRUE : {TRUE, FALSE}; esac;";
    const std::size_t at = m.find(permanent);
    if (at != std::string::npos) m.replace(at, permanent.size(), "next(" + v + ") := {TRUE, FALSE};");
  }
  return m;
}

// The failure-state set is the event renamed onto the history variables
// when every variable the event reads equals one in every reachable state
// (permanent failures), and is taken from the reachable states otherwise: a
// transient failure's variable may be FALSE while its history variable
// records it, which a negated event tells apart. Trees with negations and
// drawn transient events (none, some, all): the prime implicants are a
// prime cover of the recorded failure sets by brute force.
TEST(FaultTreeCorpus, TransientFailuresAreNotReadAsTheirHistory) {
  std::mt19937 rng(7);
  for (unsigned seed = 1; seed <= 16; ++seed) {
    const Tree t = with_negations(ftcorpus::random_tree(seed, 3 + static_cast<int>(seed % 5), 40), seed);
    const std::size_t all = (std::size_t{1} << t.probabilities.size()) - 1;
    for (std::size_t transient : {std::size_t{0}, rng() & all, all}) {
      const BrutePrimes b = brute_force_primes(t, transient);
      SaEnv s;
      ASSERT_TRUE(s.load_text(with_transient_failures(t, transient), ftcorpus::task_file(t))) << s.err();
      const SaResult r = s.prime_implicants("top");
      ASSERT_EQ(0, r.status) << t.name << "\n" << s.err();
      expect_prime_cover(
          b, r.cut_sets,
          t.name + " transient " + std::to_string(transient) + "\n" + with_transient_failures(t, transient));
    }
  }
}

// Each event of t with a history variable of its own ("h" and the event's
// name) that follows it from the start, as its fault mode's task entry
// says; the variables in a drawn order (an order file's text) of a drawn
// style: shuffled, each history variable beside its event, or so but for
// the last two events, whose history variables are crossed (hb a ha b).
struct HistoryModel {
  std::string model, task, order;
};
HistoryModel with_history_variables(const Tree& t, unsigned style, std::mt19937& rng) {
  HistoryModel h{ftcorpus::smv_model(t, false) + "VAR\n", "<tressel>\n<fmlist>\n", ""};
  std::string assigns = "ASSIGN\n";
  std::vector<std::string> names;
  for (std::size_t e = 0; e < t.probabilities.size(); ++e) {
    const std::string v = ftcorpus::event_name(static_cast<int>(e));
    h.model += "  h" + v + " : boolean;\n";
    assigns += "  init(h" + v + ") := FALSE;\n  next(h" + v + ") := next(" + v + ");\n";
    h.task += "<fm name=\"" + v + "\" nominal_value=\"FALSE\" probability=\"" + t.probabilities[e] + "\" history=\"h" +
              v + "\"/>\n";
    names.push_back(v);
  }
  h.model += assigns;
  h.task += "</fmlist>\n</tressel>\n";
  std::shuffle(names.begin(), names.end(), rng);
  std::vector<std::string> order;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& a = names[i];
    if (style == 2 && i + 2 == names.size()) {
      const std::string& b = names[++i];
      order.insert(order.end(), {"h" + b, a, "h" + a, b});
    } else {
      const bool first = style != 1 || rng() % 2 == 0;
      order.insert(order.end(), {first ? a : "h" + a, first ? "h" + a : a});
    }
  }
  if (style == 0) std::shuffle(order.begin(), order.end(), rng);
  for (const std::string& n : order) h.order += n + "\n";
  return h;
}

// The failure-state set is the event renamed onto the history variables
// whichever way the order interleaves them with the events' variables: the
// renaming may keep the order of the event's levels or cross them, and a
// guessed pairing of an event's variable with the nearest history
// variable may be wrong. Small trees, half with negations, in drawn
// orders: the cut sets are brute force's, the prime implicants a prime
// cover of the failure sets.
TEST(FaultTreeCorpus, HistoryVariablesInAnyOrderGiveTheBruteForceAnswer) {
  std::mt19937 rng(11);
  for (unsigned seed = 1; seed <= 24; ++seed) {
    Tree t = ftcorpus::random_tree(seed, 3 + static_cast<int>(seed % 5), 40);
    if (seed % 2 == 1) t = with_negations(t, seed);
    const HistoryModel h = with_history_variables(t, seed % 3, rng);
    const std::string what = t.name + "\n" + h.model + "order:\n" + h.order;
    CutSets expected;
    double probability = 0;
    brute_force(t, &expected, &probability);
    SaEnv s;
    s.set_option("input_order_file", s.write_temp(h.order));
    ASSERT_TRUE(s.load_text(h.model, h.task)) << s.err();
    const SaResult cuts = s.fault_tree("top");
    ASSERT_EQ(0, cuts.status) << what << s.err();
    EXPECT_EQ(expected, cuts.cut_sets) << what;
    const SaResult primes = s.prime_implicants("top");
    ASSERT_EQ(0, primes.status) << what << s.err();
    expect_prime_cover(brute_force_primes(t), primes.cut_sets, what);
  }
}

// Small random trees, half of them with negations (prime implicants with
// working events), frozen and with permanent faults: the parametric prime
// implicants on both roads are the BDD engine's, a prime cover of the top
// event by brute force.
// The parametric region used to be found failure configuration by failure
// configuration (an OR of 16 events took minutes); on trees of 20 to 40
// events (their prime implicants the minimal cut sets of set algebra) both
// roads take some 800 to 6,000 steps.
TEST(FaultTreeCorpus, ParametricPrimeImplicantsAgreeWithBruteForceAndTheBddEngine) {
  for (unsigned seed = 1; seed <= 16; ++seed) {
    Tree t = ftcorpus::random_tree(seed, 3 + static_cast<int>(seed % 6), 40);
    if (seed % 2 == 0) t = with_negations(t, seed);
    const BrutePrimes b = brute_force_primes(t);
    PrimeAnswers a;
    ASSERT_NO_FATAL_FAILURE(prime_implicants_of_every_road(t, seed % 3 != 0, &a));
    const std::string what = t.name + "\n" + ftcorpus::smv_model(t, true);
    expect_prime_cover(b, a.bdd, what);
    EXPECT_EQ(a.bdd, a.param) << what;
    EXPECT_EQ(a.bdd, a.param_smt) << what;
  }
  for (const int events : {20, 30, 40}) {
    const Tree t = ftcorpus::random_tree(static_cast<unsigned>(events), events, 200);
    const CutSets expected = set_algebra_cut_sets(t);
    PrimeAnswers a;
    ASSERT_NO_FATAL_FAILURE(prime_implicants_of_every_road(t, events != 30, &a));
    EXPECT_EQ(expected, a.bdd) << t.name;
    EXPECT_EQ(expected, a.param) << t.name;
    EXPECT_EQ(expected, a.param_smt) << t.name;
    EXPECT_LT(a.param_steps, 2000u * static_cast<uint64_t>(events)) << t.name;
  }
}

// Trees with negations beside 16 failures the top does not read, so that
// their failure configurations are many: the prime implicants of every
// engine still hold the working events, a prime cover of the top by brute
// force (the minimal failure sets alone are no cover of a top that needs
// an event working).
TEST(FaultTreeCorpus, PrimeImplicantsOfTreesWithNegationsAmongManyFailuresKeepTheirWorkingEvents) {
  int with_working = 0;
  for (unsigned seed = 1; seed <= 10; ++seed) {
    const Tree t = with_negations(ftcorpus::random_tree(seed, 4 + static_cast<int>(seed % 4), 40), seed, seed % 2 == 0);
    const BrutePrimes b = brute_force_primes(t);
    for (const auto& cube : b.primes)
      for (const std::string& l : cube) with_working += l.compare(0, 4, "NOT ") == 0 ? 1 : 0;
    PrimeAnswers a;
    ASSERT_NO_FATAL_FAILURE(prime_implicants_of_every_road(t, seed % 3 != 0, &a, 16));
    const std::string what = t.name + "\n" + ftcorpus::smv_model(t, true);
    expect_prime_cover(b, a.bdd, what);
    expect_prime_cover(b, a.param, what + " (parametric)");
    expect_prime_cover(b, a.param_smt, what + " (parametric, -i)");
  }
  EXPECT_GT(with_working, 0) << "some drawn primes should need an event working";
}

// The parametric engine's quick cover reads the primes of the region off
// the minimal cut sets, which holds only for an event that reads no
// failure negated: an OR of 1,100 two-event ANDs with a failure that must
// stay working (its primes far past what the cover lists by rounds) has
// primes with that working failure, which the cover must not give.
TEST(FaultTreeCorpus, TheParametricQuickCoverDeclinesEventsWithNegatedFailures) {
  constexpr int kPairs = 1100;
  std::string model = "MODULE main\nFROZENVAR\n", top, task = "<tressel>\n<fmlist>\n";
  for (int e = 0; e <= 2 * kPairs; ++e) {
    const std::string v = ftcorpus::event_name(e);
    model += "  " + v + " : boolean;\n";
    task += "<fm name=\"" + v + "\" nominal_value=\"FALSE\" probability=\"0.01\"/>\n";
    if (e % 2 == 1) top += (top.empty() ? "" : " | ") + ftcorpus::event_name(e - 1) + " & " + v;
  }
  model += "DEFINE\n  top := (" + top + ") & !" + ftcorpus::event_name(2 * kPairs) + ";\nINVARSPEC !top\n";
  task += "</fmlist>\n</tressel>\n";
  SaEnv s;
  ASSERT_TRUE(s.load_text(model, task)) << s.err();
  NodeSeq* vars = nullptr;
  get_failure_variables(PellumEnv_get<BddEnc>(s.env(), ENV_BDD_ENCODER), is_failure_var, &vars, nullptr, nullptr);
  const SaProperty prop = SaEnv::invariant(s.env(), "top");
  ASSERT_NE(nullptr, prop);
  std::optional<SaCubeSet> cover;
  s.guarded([&] { cover = param_region_cover_by_structure(s.env(), prop.get(), vars); });
  NodeSeq_destroy(vars);
  EXPECT_FALSE(cover.has_value()) << "the cover of the minimal cut sets leaves out the working failure";
}

// Prime implicants of monotone trees with thousands of them (200 and 400
// events): the primes are the minimal cut sets, read off the diagram of the
// minimal configurations, where a round per prime over what was left to
// cover took more than a minute on the 400-event trees (now some 5,000 BDD
// steps per event, and 12,000 on both parametric roads together). On every
// road the primes are set algebra's cut sets.
TEST(FaultTreeCorpus, PrimeImplicantsOfLargeMonotoneTreesAreTheirMinimalCutSets) {
  const struct {
    int events;
    unsigned seed;
    bool frozen;
  } cases[] = {{200, 7, false}, {400, 2, true}};
  for (const auto& c : cases) {
    const Tree t = ftcorpus::random_tree(c.seed, c.events, 2000);
    const CutSets expected = set_algebra_cut_sets(t);
    ASSERT_GT(expected.size(), 500u) << t.name << ": the tree should have many primes";
    PrimeAnswers a;
    ASSERT_NO_FATAL_FAILURE(prime_implicants_of_every_road(t, c.frozen, &a));
    EXPECT_EQ(expected, a.bdd) << t.name;
    EXPECT_EQ(expected, a.param) << t.name;
    EXPECT_EQ(expected, a.param_smt) << t.name;
    EXPECT_LT(a.bdd_steps, 10000u * static_cast<uint64_t>(c.events)) << t.name;
    EXPECT_LT(a.param_steps, 25000u * static_cast<uint64_t>(c.events)) << t.name;
  }
}

// The prime implicants of a monotone 1,000-event tree, of the BDD engine
// and of the parametric engine on both roads: its minimal cut sets, read
// off the structure road's minimal configurations without the event's
// diagram (which did not come in minutes), in some 30,000 BDD steps on the
// BDD engine and 40,000 on both parametric roads.
TEST(FaultTreeCorpus, PrimeImplicantsOfAThousandEventTreeComeFromItsStructure) {
  const Tree t = ftcorpus::random_tree(1, 1000, 2000);
  const CutSets expected = set_algebra_cut_sets(t);
  PrimeAnswers a;
  ASSERT_NO_FATAL_FAILURE(prime_implicants_of_every_road(t, true, &a));
  EXPECT_EQ(expected, a.bdd);
  EXPECT_EQ(expected, a.param);
  EXPECT_EQ(expected, a.param_smt);
  EXPECT_LT(a.bdd_steps, 100000u);
  EXPECT_LT(a.param_steps, 200000u);
}

// Whether the listed cubes are prime implicants of t's top event whose
// union is the event, checked on the points of each cube (the enumeration
// of every cube of brute_force_primes is out of reach at 16 events).
void expect_prime_cover_on_points(const Tree& t, const CutSets& listed, const std::string& what) {
  const std::size_t n = t.probabilities.size();
  std::vector<char> failed(n);
  auto holds = [&](std::size_t set) {
    for (std::size_t e = 0; e < n; ++e) failed[e] = static_cast<char>((set >> e) & 1u);
    return ftcorpus::top_holds(t, failed);
  };
  // A cube as the events it fixes and their values.
  auto implicant = [&](std::size_t mask, std::size_t value) {
    const std::size_t free = ~mask & ((std::size_t{1} << n) - 1);
    for (std::size_t sub = free;; sub = (sub - 1) & free) {
      if (!holds(value | sub)) return false;
      if (sub == 0) return true;
    }
  };
  std::vector<char> covered(std::size_t{1} << n, 0);
  for (const std::set<std::string>& cube : listed) {
    std::size_t mask = 0, value = 0;
    for (const std::string& l : cube) {
      if (l == "true") continue;
      const bool working = l.compare(0, 4, "NOT ") == 0;
      const std::size_t bit = std::size_t{1} << (std::atoi(l.c_str() + (working ? 5 : 1)) - 1);
      mask |= bit;
      if (!working) value |= bit;
    }
    EXPECT_TRUE(implicant(mask, value)) << what << ": not an implicant";
    for (std::size_t bit = 1; bit <= mask; bit <<= 1) {
      if ((mask & bit) == 0) continue;
      EXPECT_FALSE(implicant(mask & ~bit, value & ~bit)) << what << ": not prime";
    }
    const std::size_t free = ~mask & ((std::size_t{1} << n) - 1);
    for (std::size_t sub = free;; sub = (sub - 1) & free) {
      covered[value | sub] = 1;
      if (sub == 0) break;
    }
  }
  for (std::size_t set = 0; set < covered.size(); ++set) {
    if ((covered[set] != 0) != holds(set)) {
      ADD_FAILURE() << what << ": the implicants do not cover the top event exactly (failure set " << set << ")";
      break;
    }
  }
}

// Small trees with negations ORed with events of their own up to 16 events:
// far more failure configurations than the structure road needs to answer.
// Such an event need not be monotone, and its primes keep its negations
// (a negated event alone is no tautology): on every road they are a prime
// cover of the event. They used to be read off the cut sets of the event's
// upward closure, which drop the negations.
TEST(FaultTreeCorpus, PrimeImplicantsOfNegatedEventsWithManyConfigurationsKeepTheirNegations) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    Tree t = with_negations(ftcorpus::random_tree(seed, 3 + static_cast<int>(seed % 5), 40), seed);
    Gate top{GateKind::Or, 0, {ftcorpus::gate_input(static_cast<int>(t.gates.size()) - 1)}};
    if (seed % 3 == 0) {
      // A lone negated event beside the ORed ones.
      Gate no{GateKind::Not, 0, {0}};
      t.gates.push_back(no);
      top.inputs.push_back(ftcorpus::gate_input(static_cast<int>(t.gates.size()) - 1));
    }
    while (t.probabilities.size() < 16) {
      top.inputs.push_back(static_cast<int>(t.probabilities.size()));
      t.probabilities.push_back("0.01");
    }
    t.gates.push_back(top);
    PrimeAnswers a;
    ASSERT_NO_FATAL_FAILURE(prime_implicants_of_every_road(t, seed % 2 == 0, &a));
    const std::string what = t.name + "\n" + ftcorpus::smv_model(t, true);
    expect_prime_cover_on_points(t, a.bdd, what + " (bdd)");
    EXPECT_EQ(a.bdd, a.param) << what;
    EXPECT_EQ(a.bdd, a.param_smt) << what;
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// An AND of 24 ORs of three events each: 3^24 prime implicants (minimal
// cut sets), far more than memory holds.
Tree product_of_ors() {
  Tree t;
  t.name = "product_of_ors";
  for (int i = 0; i < 24; ++i) {
    Gate g{ftcorpus::GateKind::Or, 0, {}};
    for (int j = 0; j < 3; ++j) {
      g.inputs.push_back(static_cast<int>(t.probabilities.size()));
      t.probabilities.push_back("0.001");
    }
    t.gates.push_back(g);
  }
  Gate top{ftcorpus::GateKind::And, 0, {}};
  for (int i = 0; i < 24; ++i) top.inputs.push_back(ftcorpus::gate_input(i));
  t.gates.push_back(top);
  return t;
}

// The BDD engine's prime implicants of the tree above, in a process whose
// address space is capped at 1 GB above the model's: the command ends with
// the bound's message and fails (the cover used to fill memory up to the
// process's out-of-memory exit); the session goes on and lists the primes
// of one of the ORs. Exits 0 then.
[[noreturn]] void too_many_primes_under_a_memory_cap() {
  const Tree t = product_of_ors();
  SaEnv s;
  if (!s.load_text(ftcorpus::smv_model(t, true), ftcorpus::task_file(t))) std::_Exit(2);
  cap_address_space_above_current(rlim_t{1} << 30);
  const SaResult bdd = s.prime_implicants("top");
  if (bdd.status != 1 || s.err().find("282429536481 prime implicants") == std::string::npos) std::_Exit(3);
  const SaResult one_or = s.prime_implicants(ftcorpus::gate_name(t, 0));
  if (one_or.status != 0 || one_or.cut_sets.size() != 3) std::_Exit(4);
  std::_Exit(0);
}

TEST(FaultTreeCorpus, TooManyPrimeImplicantsEndWithTheBoundsMessage) {
  EXPECT_EXIT(too_many_primes_under_a_memory_cap(), ::testing::ExitedWithCode(0), "");
}

// The drawn 1,000-event tree of seed 12, whose events and gates are read by
// many gates: the diagrams of its probability grow past a gigabyte (and
// the reference tool's past 15 GB), while its minimal cut sets are 9,839.
// In a process whose address space is capped at 1 GB above the model's,
// `compute_fault_tree -t -p` lists every cut set (its statistics by order
// are those of the set algebra's cut sets) and prints the probability
// 8.66e-01 (8 million failure configurations drawn at random put it at
// 0.86571 +- 0.00012); it used to end with the bound's message. So does
// the event with e2 failing while e1 works added (e1 is read both ways):
// its cut sets are the tree's with {e2} in place of those that hold e2,
// their probability 8.78e-01 (drawn: 0.87804 +- 0.00012). The prime
// implicants of the tree too, with their probability. Exits 0 then.
[[noreturn]] void heavily_shared_tree_under_a_memory_cap() {
  const Tree t = ftcorpus::random_tree(12, 1000, 5000);
  const CutSets tree_sets = set_algebra_cut_sets(t);
  CutSets with_e2 = {{"e2"}};
  for (const std::set<std::string>& c : tree_sets)
    if (c.count("e2") == 0) with_e2.insert(c);
  SaEnv s;
  if (!s.load_text(ftcorpus::smv_model(t, false), ftcorpus::task_file(t))) std::_Exit(2);
  ScratchDir dir;
  cap_address_space_above_current(rlim_t{1} << 30);
  // Exits with `code` unless the command lists the cut sets by order and
  // prints the probability.
  auto expect_listed = [&](const std::string& event, const CutSets& sets, const char* probability, int code) {
    std::vector<int> by_order;
    for (const std::set<std::string>& c : sets) {
      if (by_order.size() <= c.size()) by_order.resize(c.size() + 1, 0);
      ++by_order[c.size()];
    }
    s.mark();
    if (by_order.empty() || s.run("compute_fault_tree -t -p -x " + dir.path() + "/ " + event) != 0) {
      std::fprintf(stderr, "%s\n", s.err().c_str());
      std::_Exit(code);
    }
    const std::string out = s.out();
    int cumul = 0;
    for (std::size_t order = 0; order < by_order.size(); ++order) {
      cumul += by_order[order];
      char row[64];
      std::snprintf(row, sizeof row, "\n%9zu %15d %15d\n", order, by_order[order], cumul);
      if (out.find(row) == std::string::npos) {
        std::fprintf(stderr, "%s: no row %s", event.c_str(), row);
        std::_Exit(code + 1);
      }
    }
    if (out.find(std::string("Probability = ") + probability + "\n") == std::string::npos) std::_Exit(code + 2);
  };
  expect_listed("top", tree_sets, "8.66e-01", 3);
  expect_listed("\"top | (!e1 & e2)\"", with_e2, "8.78e-01", 6);
  // Its prime implicants are its minimal cut sets, their probability the
  // event's (it was computed over the diagram of their disjunction, which
  // does not end within the cap).
  s.mark();
  if (s.run("compute_prime_implicants -t -p -x " + dir.path() + "/ top") != 0) std::_Exit(9);
  const std::string primes = s.out();
  if (primes.find("[#9839 implicants]") == std::string::npos) std::_Exit(10);
  if (primes.find("Probability = 8.66e-01\n") == std::string::npos) std::_Exit(11);
  std::_Exit(0);
}

TEST(FaultTreeCorpus, AHeavilySharedThousandEventTreeListsItsCutSetsAndProbability) {
  EXPECT_EXIT(heavily_shared_tree_under_a_memory_cap(), ::testing::ExitedWithCode(0), "");
}
#endif

// The parametric cut sets on both roads for trees of 40 to 120 events (the
// circuit road takes every minimal region in one engine, the SMT road's
// enumeration shows each violation minimal by a query, and closes the
// region by an induction step where it can), frozen, with permanent faults
// and with permanent faults that the task names as their own history
// variables, against set algebra.
TEST(FaultTreeCorpus, ParametricCutSetsOfLargerTreesAgreeWithSetAlgebra) {
  const struct {
    int events;
    unsigned seed;
    bool frozen, history;
  } cases[] = {{40, 3, true, false},  {60, 4, false, false}, {80, 1, true, false}, {100, 5, false, false},
               {120, 6, true, false}, {60, 7, false, true},  {120, 8, false, true}};
  for (const auto& c : cases) {
    const Tree t = ftcorpus::random_tree(c.seed, c.events, 300);
    const CutSets expected = set_algebra_cut_sets(t);
    SaEnv s;
    ASSERT_TRUE(s.load_text(ftcorpus::smv_model(t, c.frozen), ftcorpus::task_file(t, c.history))) << s.err();
    on_both_parametric_roads(
        s, t.name,
        [&](Prop* prop, bool smt, FaultTree** tree) {
          return cutsets_to_fault_tree(s.env(), prop, nullptr, true, true, false, false, -1, nullptr, "", smt, true,
                                       false, tree);
        },
        [&](bool smt, FaultTree* tree) {
          EXPECT_EQ(expected, SaEnv::cut_sets_of(tree)) << t.name << (smt ? " -i" : "");
        });
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// A parametric road's run on a drawn tree: its cut sets, the decisions of
// its searches and, where the road counts them, the violations its
// enumeration found.
struct ParamRoadRun {
  CutSets cut_sets;
  long violations = -1;
  long long decisions = 0;
  long long propagations = 0;  // (the SAT road's)
};
using ParamRoad = void (*)(const Tree& t, bool frozen, bool history, ParamRoadRun* out);

// Drawn trees of `events(seed)` events for the seeds 1 to `seeds`, frozen,
// permanent and named as their own history in turn, on a road: its cut sets
// are set algebra's (and its violations as many, where it counts them); at
// least `many_trees` of the trees have more than `many_sets` cut sets.
void expect_road_finds_set_algebra_cut_sets(ParamRoad road, unsigned seeds, int (*events)(unsigned), double budget,
                                            std::size_t many_sets, std::size_t many_trees) {
  std::size_t many = 0;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    const Tree t = ftcorpus::random_tree(seed, events(seed), budget);
    const bool frozen = seed % 3 == 0, history = seed % 3 == 2;
    const CutSets expected = set_algebra_cut_sets(t);
    ParamRoadRun run;
    road(t, frozen, history, &run);
    if (::testing::Test::HasFatalFailure()) return;
    const std::string what = t.name + (frozen ? " frozen" : history ? " history" : " permanent");
    EXPECT_EQ(expected, run.cut_sets) << what;
    if (run.violations >= 0) {
      EXPECT_EQ(static_cast<long>(expected.size()), run.violations) << what;
    }
    many += expected.size() > many_sets ? 1 : 0;
  }
  EXPECT_GE(many, many_trees) << "the drawn trees should have many cut sets";
}

// A road's run on the drawn tree of `seed` with 1,000 events and `sets` cut
// sets: set algebra's, found in fewer than `per_set` decisions each.
void expect_road_decisions_per_cut_set(ParamRoad road, unsigned seed, bool frozen, bool history, std::size_t sets,
                                       long long per_set) {
  const Tree t = ftcorpus::random_tree(seed, 1000, 2000);
  const CutSets expected = set_algebra_cut_sets(t);
  ParamRoadRun run;
  road(t, frozen, history, &run);
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(expected, run.cut_sets);
  ASSERT_EQ(sets, expected.size());
  EXPECT_LT(run.decisions, per_set * static_cast<long long>(expected.size())) << run.decisions << " decisions";
}

// The parametric cut sets of t on the SMT road (frozen failures, or
// permanent ones, named as their own history variables with `history`),
// the number of violations its enumeration found (the marks of its
// progress line) and the decisions of its SMT searches.
void run_parametric_smt_road(const Tree& t, bool frozen, bool history, ParamRoadRun* out) {
  SaEnv s;
  ASSERT_TRUE(s.load_text(ftcorpus::smv_model(t, frozen), ftcorpus::task_file(t, history))) << s.err();
  ASSERT_EQ(0, s.run("build_boolean_model")) << s.err();
  ASSERT_EQ(0, s.run("go_qsol")) << s.err();
  ASSERT_EQ(0, Sa_prepare_analysis(s.env(), SA_ENGINE_SMT, true, true, false, false)) << s.err();
  const SaProperty prop = SaEnv::invariant(s.env(), "top");
  ASSERT_NE(nullptr, prop);
  FaultTree* tree = nullptr;
  int status = 1;
  s.mark();
  const long long before = qsol_decisions_of_process();
  s.guarded([&] {
    status = cutsets_to_fault_tree(s.env(), prop.get(), nullptr, true, true, false, false, -1, nullptr, "", true, true,
                                   false, &tree);
  });
  out->decisions = qsol_decisions_of_process() - before;
  ASSERT_EQ(0, status) << t.name << "\n" << s.err();
  ASSERT_NE(nullptr, tree) << t.name;
  out->cut_sets = SaEnv::cut_sets_of(tree);
  const std::string text = s.out();
  const std::size_t from = text.find("Computing parameter region..."), to = text.find("DONE", from);
  ASSERT_NE(std::string::npos, to) << text;
  out->violations =
      std::count(text.begin() + static_cast<std::ptrdiff_t>(from), text.begin() + static_cast<std::ptrdiff_t>(to), '+');
}

// The SMT road's enumeration decides the parameters first, FALSE first, in
// an order it sorts again and again by the sets found so far (those of the
// latest sets last), its search going on from its assignment through each
// new order: whatever the order, each violation it finds is a minimal
// one that holds no set blocked before, so it finds every minimal cut set
// once and nothing else. Drawn trees of 40 to 240 events and up to
// hundreds of cut sets (many sortings), frozen, permanent and named as
// their own history: the cut sets are set algebra's, and the violations
// found (the marks of the progress line) are as many as the cut sets.
TEST(FaultTreeCorpus, ParametricSmtRoadFindsEachMinimalCutSetOnceInAnyDecisionOrder) {
  expect_road_finds_set_algebra_cut_sets(
      run_parametric_smt_road, 12, [](unsigned seed) { return 40 + static_cast<int>((seed * 53) % 201); }, 600, 100, 4);
}

// The same enumeration on a drawn tree of 1,000 failures and 6,476 cut
// sets: each search after a set is blocked goes on from the last one's
// assignment, and the parameters of the latest sets found are decided
// last, so that the decisions taken again after each block are few. With
// the search started afresh for every set it took some 900 decisions per
// cut set, going on from the last assignment 450, with the order sorted
// (the seldom failing first) as well 230, with the block's conflict going
// back one level only 205, with the search going on through each new order
// 190, with the order by the latest set holding each parameter, sorted
// again at every two-hundredth more sets, 114. Counted in the SMT
// searches' decisions, which do not depend on the machine.
TEST(FaultTreeCorpus, ParametricSmtRoadDecidesTheParametersOfTheLatestSetsLast) {
  expect_road_decisions_per_cut_set(run_parametric_smt_road, 10, false, true, 6476, 150);
}

// The parametric engine on the circuit road, whose bounded check decides
// the disabling parameters first, true first, by activity among them: the
// enabled faults of each violation are a minimal region, whatever the order
// of the decisions. Random trees, half of them with negations (not monotone
// in the events), frozen failures for an even seed and permanent ones for
// an odd one, some with history-named failures: the cut sets are brute
// force's minimal failure sets under which the top event holds.
TEST(FaultTreeCorpus, ParametricCutSetsOfRandomTreesAgreeWithBruteForce) {
  std::size_t cut_sets = 0;
  for (unsigned seed = 1; seed <= 36; ++seed) {
    Tree t = ftcorpus::random_tree(seed, 5 + static_cast<int>(seed % 9), 150);
    if (seed % 4 < 2) t = with_negations(t, seed);
    const bool frozen = seed % 2 == 0;
    CutSets expected;
    double probability = 0;
    brute_force(t, &expected, &probability);
    SaEnv s;
    ASSERT_TRUE(set_up_for_sat_engines(s, ftcorpus::smv_model(t, frozen), ftcorpus::task_file(t, seed % 6 == 1)));
    const SaProperty prop = SaEnv::invariant(s.env(), "top");
    ASSERT_NE(nullptr, prop);
    FaultTree* tree = nullptr;
    int status = 1;
    s.guarded([&] {
      status = cutsets_to_fault_tree(s.env(), prop.get(), nullptr, true, true, false, false, -1, nullptr, "", false,
                                     true, false, &tree);
    });
    ASSERT_EQ(0, status) << t.name << "\n" << s.err();
    const CutSets found = tree != nullptr ? SaEnv::cut_sets_of(tree) : CutSets{};
    EXPECT_EQ(expected, found) << t.name << (frozen ? " frozen" : " permanent") << "\n"
                               << ftcorpus::smv_model(t, frozen);
    cut_sets += expected.size();
  }
  EXPECT_GT(cut_sets, 60u) << "the random trees should not be trivial";
}

// The same engine on trees of a thousand cut sets and more, where the
// parameters decided in one fixed order made each region a search of
// hundreds of conflicts (200 events: 3 s; 400 events: 24 s) and the
// bounded check goes on deciding them by activity: the cut sets are set
// algebra's, before and after the switch (the 400-event tree switches
// after some 1,500 regions of its 4,645).
TEST(FaultTreeCorpus, ParametricCutSetsOfTreesOfManyCutSetsAgreeWithSetAlgebra) {
  const struct {
    int events;
    unsigned seed;
    bool frozen, history;
  } cases[] = {{200, 4, true, false}, {200, 4, false, true}, {200, 8, false, false}, {400, 4, true, false}};
  for (const auto& c : cases) {
    const Tree t = ftcorpus::random_tree(c.seed, c.events, 2000);
    const CutSets expected = set_algebra_cut_sets(t);
    SaEnv s;
    ASSERT_TRUE(set_up_for_sat_engines(s, ftcorpus::smv_model(t, c.frozen), ftcorpus::task_file(t, c.history)));
    const SaProperty prop = SaEnv::invariant(s.env(), "top");
    ASSERT_NE(nullptr, prop);
    FaultTree* tree = nullptr;
    int status = 1;
    s.guarded([&] {
      status = cutsets_to_fault_tree(s.env(), prop.get(), nullptr, true, true, false, false, -1, nullptr, "", false,
                                     true, false, &tree);
    });
    ASSERT_EQ(0, status) << t.name << "\n" << s.err();
    ASSERT_NE(nullptr, tree) << t.name;
    EXPECT_GT(expected.size(), 1000u) << t.name;
    EXPECT_EQ(expected, SaEnv::cut_sets_of(tree)) << t.name;
  }
}

// The parametric cut sets of t on the circuit road (frozen failures, or
// permanent ones, named as their own history variables with `history`),
// and the decisions and propagations of its SAT searches (the bounded
// check's and IC3's).
void run_parametric_sat_road(const Tree& t, bool frozen, bool history, ParamRoadRun* out) {
  SaEnv s;
  ASSERT_TRUE(set_up_for_sat_engines(s, ftcorpus::smv_model(t, frozen), ftcorpus::task_file(t, history)));
  const SaProperty prop = SaEnv::invariant(s.env(), "top");
  ASSERT_NE(nullptr, prop);
  FaultTree* tree = nullptr;
  int status = 1;
  const long long before = Cdcl_decisions_of_process(), propagated = Cdcl_propagations_of_process();
  s.guarded([&] {
    status = cutsets_to_fault_tree(s.env(), prop.get(), nullptr, true, true, false, false, -1, nullptr, "", false, true,
                                   false, &tree);
  });
  out->decisions = Cdcl_decisions_of_process() - before;
  out->propagations = Cdcl_propagations_of_process() - propagated;
  ASSERT_EQ(0, status) << t.name << "\n" << s.err();
  ASSERT_NE(nullptr, tree) << t.name;
  out->cut_sets = SaEnv::cut_sets_of(tree);
}

// The circuit road's bounded check decides the parameters of the regions
// it found last after the others, in the order of those regions, and asks
// a query past its budget of conflicts once more by activity alone: each
// region it finds is still a minimal one that holds no region blocked
// before. Drawn trees of 60 to 330 events with up to a thousand cut sets
// and more (many queries past the budget), frozen, permanent and named as
// their own history: the cut sets are set algebra's.
TEST(FaultTreeCorpus, ParametricSatRoadFindsTheMinimalCutSetsInAnyDecisionOrder) {
  expect_road_finds_set_algebra_cut_sets(
      run_parametric_sat_road, 9, [](unsigned seed) { return 60 + static_cast<int>((seed * 67) % 271); }, 2000, 300, 3);
}

// The same on a drawn tree of 1,000 failures and 5,254 cut sets, where the
// bounded check's searches after each block take the decisions above the
// block's second latest parameter again: with the parameters decided by
// activity alone the engine's SAT searches took some 355 decisions per cut
// set, with the latest regions' parameters decided last about 210 (IC3's
// included; counted in decisions, which do not depend on the machine).
TEST(FaultTreeCorpus, ParametricSatRoadDecidesTheParametersOfTheLatestRegionsLast) {
  expect_road_decisions_per_cut_set(run_parametric_sat_road, 1, true, false, 5254, 260);
}

// With frozen failures the property at the first step reads a latch whose
// next-state function holds a second copy of the tree's circuit, over
// latches (one per failure) that are false at the start: the bounded
// check, unrolled from the initial states, takes those latches as the
// constants they are there, and each parameter it decides no longer
// propagates through most of that copy. Drawn trees of 1,000 failures (5,254 and 2,971 cut sets): the cut
// sets are set algebra's, and the road's SAT searches (IC3's included)
// stay within a bound of propagations per cut set, which do not depend on
// the machine. With both copies they took 1,330 and 1,520 per cut set,
// with one 550 and 920.
TEST(FaultTreeCorpus, ParametricSatRoadPropagatesThroughOneCopyOfFrozenTrees) {
  const struct {
    unsigned seed;
    std::size_t sets;
  } cases[] = {{1, 5254}, {4, 2971}};
  for (const auto& c : cases) {
    const Tree t = ftcorpus::random_tree(c.seed, 1000, 2000);
    const CutSets expected = set_algebra_cut_sets(t);
    ParamRoadRun run;
    run_parametric_sat_road(t, true, false, &run);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(expected, run.cut_sets) << t.name;
    ASSERT_EQ(c.sets, expected.size()) << t.name;
    EXPECT_LT(run.propagations, 1200 * static_cast<long long>(expected.size()))
        << t.name << ": " << run.propagations << " propagations";
  }
}

// Under a gate the events are alike: a swap of two of them (each failure's
// parameter, latches and input) maps the model onto itself, and a minimal
// cut set onto another. The circuit road's bounded check takes the swaps
// that its cut sets suggest (two that differ in one event), once it has
// checked them on the model, and records each cut set's images under them:
// it searches for one cut set of each family instead of each. Drawn trees
// of 400 and 1,000 events (4,645 and 4,407 cut sets), named as their own
// history, permanent and frozen: the cut sets are set algebra's, and the
// road's SAT searches stay within a bound of propagations per cut set
// (which do not depend on the machine). Found one by one they took 492 and
// 1,116 per cut set (history), 651 (permanent) and 1,249 (frozen, 1,000
// events); with the images 337, 626, 440 and 867.
TEST(FaultTreeCorpus, ParametricSatRoadRecordsTheImagesOfItsCutSetsUnderSwapsOfAlikeEvents) {
  const struct {
    int events;
    unsigned seed;
    bool frozen, history;
    std::size_t sets;
    long long per_set;
  } cases[] = {{400, 4, false, true, 4645, 420},
               {1000, 21, false, true, 4407, 800},
               {400, 4, false, false, 4645, 550},
               {1000, 21, true, false, 4407, 1050}};
  for (const auto& c : cases) {
    const Tree t = ftcorpus::random_tree(c.seed, c.events, 2000);
    const CutSets expected = set_algebra_cut_sets(t);
    ParamRoadRun run;
    run_parametric_sat_road(t, c.frozen, c.history, &run);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(expected, run.cut_sets) << t.name;
    EXPECT_EQ(c.sets, expected.size()) << t.name;
    EXPECT_LT(run.propagations, c.per_set * static_cast<long long>(expected.size()))
        << t.name << ": " << run.propagations << " propagations";
  }
}

// The SMT bounded engine's cut sets of a model and task at a bound, all
// loops, against the expected ones.
void expect_smt_bounded_cut_sets(const std::string& model, const std::string& task, int bound, const CutSets& expected,
                                 const std::string& why, long long* decisions = nullptr) {
  SaEnv s;
  ASSERT_TRUE(s.load_text(model, task)) << s.err();
  ASSERT_EQ(0, s.run("go_qsol")) << s.err();
  ASSERT_EQ(0, Sa_prepare_analysis(s.env(), SA_ENGINE_SMT, true, true, false, false)) << s.err();
  const SaProperty prop = SaEnv::invariant(s.env(), "top");
  ASSERT_NE(nullptr, prop);
  FaultTree* tree = nullptr;
  int status = 1;
  const long long before = qsol_decisions_of_process();
  s.guarded([&] {
    status = find_mcs_qsol_bmc_invar(s.env(), prop.get(), true, bound, 0, 0, true, true, false, false, -1, nullptr, "",
                                     &tree, nullptr);
  });
  if (decisions != nullptr) *decisions = qsol_decisions_of_process() - before;
  ASSERT_EQ(0, status) << why << "\n" << s.err();
  ASSERT_NE(nullptr, tree) << why;
  EXPECT_EQ(expected, SaEnv::cut_sets_of(tree)) << why;
}

// The SMT bounded engine on the same kind of trees (frozen at bound 0,
// permanent and history-named failures at bound 1): the failures decided
// off first give each minimal cut set in one search, blocked by its own
// clause; the cut sets are set algebra's.
TEST(FaultTreeCorpus, SmtBoundedCutSetsOfLargerTreesAgreeWithSetAlgebra) {
  const struct {
    int events;
    unsigned seed;
    bool frozen, history;
  } cases[] = {{40, 3, true, false},  {60, 4, false, false},  {80, 9, true, false},
               {100, 5, false, true}, {120, 6, false, false}, {120, 8, true, false}};
  for (const auto& c : cases) {
    const Tree t = ftcorpus::random_tree(c.seed, c.events, 300);
    expect_smt_bounded_cut_sets(ftcorpus::smv_model(t, c.frozen), ftcorpus::task_file(t, c.history), c.frozen ? 0 : 1,
                                set_algebra_cut_sets(t), t.name);
  }
}

// The SMT bounded engine's searches of one bound go on from the assignment
// the last one left, which the blocking clause of the set found undoes
// from the level of its latest failure on: the failures of the latest sets
// found are decided last, so that few decisions are taken again after each
// block. Drawn trees of 400 and 1,000 events and thousands of cut sets,
// frozen at bound 0 and history-named at bound 1: the cut sets are set
// algebra's, and the SMT searches' decisions (which do not depend on the
// machine) stay within a bound per cut set. Decided in the order of the
// failure variables they took 213 and 431 decisions per cut set, by the
// latest sets 54 and 119, with the block's conflict going back one level
// only 45 and 98.
TEST(FaultTreeCorpus, SmtBoundedEngineDecidesTheFailuresOfTheLatestSetsLast) {
  const struct {
    int events;
    unsigned seed;
    bool frozen, history;
  } cases[] = {{400, 10, true, false}, {1000, 10, false, true}};
  for (const auto& c : cases) {
    const Tree t = ftcorpus::random_tree(c.seed, c.events, 2000);
    const CutSets expected = set_algebra_cut_sets(t);
    long long decisions = 0;
    expect_smt_bounded_cut_sets(ftcorpus::smv_model(t, c.frozen), ftcorpus::task_file(t, c.history), c.frozen ? 0 : 1,
                                expected, t.name, &decisions);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_LT(decisions, 150LL * static_cast<long long>(expected.size()))
        << t.name << ": " << decisions << " decisions for " << expected.size();
  }
}

// The SAT bounded engines on trees of a few hundred events with
// k-out-of-n gates (frozen at bound 0, permanent and history-named failures
// at bound 1). The failures are decided before anything else, by activity
// among them and off first: each path gives a minimal cut set (one path
// per cut set), where deciding them in their fixed order ran into searches
// of hundreds of thousands of conflicts once most cut sets were blocked.
// At bound 1 the first step of a path is tested against the event, a count
// of failures at its top: its value comes off the step, where it used to
// take the event's whole diagram. The cut sets are set algebra's; the
// work, counted in the solvers' conflicts, is one to three per cut set.
// One run of a SAT bounded engine ("bmc", "bmc_inc", or "sbmc": the
// simple-path engine with the completeness check) at bound k, all loops,
// with a limit on the failures of a cut set (-1: none) and one on the cut
// sets (-T, 0: none), building the tree; the engine's status.
int run_sat_bounded(SaEnv& s, Prop* prop, const std::string& engine, int k, int failures, FaultTree** tree,
                    int limit = 0) {
  int status = 1;
  s.guarded([&] {
    if (engine == "bmc") {
      status = ComputeFaultTreeBmc(s.env(), prop, k, BMC_ALL_LOOPBACKS, limit, true, true, false, false, false,
                                   failures, nullptr, "", tree, nullptr);
    } else if (engine == "bmc_inc") {
      status = ComputeFaultTreeBmcInc(s.env(), prop, k, BMC_ALL_LOOPBACKS, limit, true, true, false, false, false,
                                      failures, nullptr, "", tree, nullptr);
    } else {
      assert(engine == "sbmc" && "run_sat_bounded: a SAT bounded engine");
      status = ComputeFaultTreeSbmcInc(s.env(), prop, k, limit, true, false, true, true, true, false, false, false,
                                       failures, nullptr, "", tree, nullptr);
    }
  });
  return status;
}

TEST(FaultTreeCorpus, SatBoundedCutSetsOfLargerTreesAgreeWithSetAlgebra) {
  const struct {
    const char* engine;
    int events;
    unsigned seed;
    double budget;  // of the tree's cut sets
    bool frozen, history;
  } cases[] = {{"bmc", 1000, 2, 2000, true, false},
               {"bmc_inc", 1000, 2, 2000, false, false},
               {"bmc_inc", 200, 3, 300, false, true},
               {"sbmc", 150, 5, 300, false, false},
               {"sbmc", 300, 4, 300, true, false}};
  for (const auto& c : cases) {
    const Tree t = ftcorpus::random_tree(c.seed, c.events, c.budget);
    const CutSets expected = set_algebra_cut_sets(t);
    SaEnv s;
    ASSERT_TRUE(set_up_for_sat_engines(s, ftcorpus::smv_model(t, c.frozen), ftcorpus::task_file(t, c.history)));
    const SaProperty prop = SaEnv::invariant(s.env(), "top");
    ASSERT_NE(nullptr, prop);
    TraceMgr* traces = PellumEnv_get<TraceMgr>(s.env(), ENV_TRACE_MGR);
    const int before = TraceMgr_get_size(traces);
    const int k = c.frozen ? 0 : 1;
    const std::string engine = c.engine;
    FaultTree* tree = nullptr;
    const long long conflicts = Cdcl_conflicts_of_process();
    const int status = run_sat_bounded(s, prop.get(), engine, k, -1, &tree);
    const long long work = Cdcl_conflicts_of_process() - conflicts;
    ASSERT_EQ(0, status) << t.name << " " << engine << "\n" << s.err();
    ASSERT_NE(nullptr, tree) << t.name << " " << engine;
    EXPECT_EQ(expected, SaEnv::cut_sets_of(tree)) << t.name << " " << engine;
    EXPECT_EQ(static_cast<int>(expected.size()), TraceMgr_get_size(traces) - before) << t.name << " " << engine;
    EXPECT_LT(work, 10 * static_cast<long long>(expected.size())) << t.name << " " << engine;
  }
}

// The probability of a bounded engine's cut sets on a tree of 1,000
// events, in a process whose address space is capped at 1 GB above the
// sessions': the session's variables sit as declared (and the history
// variables apart from their events), where the diagram of the union of
// the cut sets took several gigabytes (and minutes). Past a budget it
// comes from the gates of the family of the cut sets and prints as the BDD
// engine's probability of the tree. Exits 0 then.
[[noreturn]] void bounded_probability_under_a_memory_cap(const char* engine, unsigned seed, bool frozen, bool history) {
  const Tree t = ftcorpus::random_tree(seed, 1000, 2000);
  double expected = -1;
  {
    SaEnv bdd;
    if (!bdd.load_text(ftcorpus::smv_model(t, frozen), ftcorpus::task_file(t, history))) std::_Exit(2);
    const SaResult r = bdd.fault_tree("top");
    if (r.status != 0) std::_Exit(3);
    expected = r.probability;
  }
  SaEnv s;
  if (!set_up_for_sat_engines(s, ftcorpus::smv_model(t, frozen), ftcorpus::task_file(t, history))) std::_Exit(4);
  const SaProperty prop = SaEnv::invariant(s.env(), "top");
  if (prop == nullptr) std::_Exit(5);
  cap_address_space_above_current(rlim_t{1} << 30);
  FaultTree* tree = nullptr;
  const int status = run_sat_bounded(s, prop.get(), engine, frozen ? 0 : 1, -1, &tree);
  if (status != 0 || tree == nullptr) std::_Exit(6);
  double p = -1;
  s.guarded([&] { p = compute_ft_probability(s.env(), Sa_get_task(s.env()), tree, false, false, nullptr); });
  char printed[2][32];
  std::snprintf(printed[0], sizeof printed[0], "%.2e", expected);
  std::snprintf(printed[1], sizeof printed[1], "%.2e", p);
  if (std::strcmp(printed[0], printed[1]) != 0) {
    std::fprintf(stderr, "%s %s: %s, the BDD engine %s\n", t.name.c_str(), engine, printed[1], printed[0]);
    std::_Exit(7);
  }
  std::_Exit(0);
}

TEST(FaultTreeCorpus, BoundedCutSetsOfAThousandEventTreeHaveTheirProbabilityWithinAGigabyte) {
  EXPECT_EXIT(bounded_probability_under_a_memory_cap("bmc", 5, true, false), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(bounded_probability_under_a_memory_cap("bmc_inc", 1, false, true), ::testing::ExitedWithCode(0), "");
}

// The paths the session registered from index `before` on, each re-executed
// first by the executor named (none: not re-executed): the events each
// fails at its last step (a value away from the event's nominal one, TRUE
// or for an ok flag FALSE; the events' own variables, not the history
// variables made for them) are one of the expected cut sets, every cut set
// on one path. The number of paths is added to *paths where given.
void expect_one_cut_set_per_path(SaEnv& s, const Tree& t, int before, const CutSets& expected,
                                 const char* executor_name, const std::string& label, int* paths = nullptr) {
  TraceMgr* traces = PellumEnv_get<TraceMgr>(s.env(), ENV_TRACE_MGR);
  CompleteTraceExecutor* executor = nullptr;
  if (executor_name != nullptr) {
    executor = TraceMgr_get_complete_trace_executor(traces, executor_name);
    ASSERT_NE(nullptr, executor) << label;
  }
  MasterPrinter* printer = PellumEnv_get<MasterPrinter>(s.env(), ENV_WFF_PRINTER);
  const std::regex event_variable("e[0-9]+");
  CutSets witnessed;
  for (int i = before; i < TraceMgr_get_size(traces); ++i) {
    const Trace* trace = TraceMgr_get_trace_at_index(traces, i);
    int steps = 0;
    if (executor != nullptr) {
      EXPECT_TRUE(CompleteTraceExecutor_execute(executor, trace, &steps)) << label << " path " << i;
    }
    std::set<std::string> failed;
    TraceStepIter it = Trace_step_iter(trace, Trace_last_step(trace), TRACE_MASK_FROZEN_VARS | TRACE_MASK_STATE_VARS);
    for (Node *symbol, *value; TraceStepIter_next(&it, &symbol, &value);) {
      const CString name(MasterPrinter_node_to_string(printer, symbol));
      if (!std::regex_match(name.get(), event_variable)) continue;
      const int event = std::atoi(name.get() + 1) - 1;
      if ((node_get_type(value) == TRUEEXP) != t.ok_flag(event)) failed.insert(name.get());
    }
    EXPECT_EQ(1u, expected.count(failed)) << label << " path " << i << ": not a minimal cut set";
    EXPECT_TRUE(witnessed.insert(failed).second) << label << " path " << i << ": a cut set found again";
    if (paths != nullptr) ++*paths;
  }
  EXPECT_EQ(expected, witnessed) << label;
}

// A bounded engine at bound k on a drawn tree (frozen failures or not,
// history-named in the task or not, ok flags or not): a SAT one, or the
// SMT one ("qsol_bmc", minimising). Its cut sets are set algebra's (or the
// reference's, with the reference's probability), each path it found
// re-executes on the model (the engine's own executor), and the last step
// of each fails exactly the events of one minimal cut set (so the event
// holds there; an ok flag fails FALSE), every cut set on one path. The
// number of paths is added to *paths.
void expect_witnesses_fail_exactly_their_cut_sets(const Tree& t, bool frozen, bool history, const std::string& engine,
                                                  int k, int* paths, const SaResult* reference = nullptr) {
  const std::string label =
      t.name + " " + engine + " -k " + std::to_string(k) + (frozen ? " frozen" : "") + (history ? " history" : "");
  const CutSets expected = reference != nullptr ? reference->cut_sets : set_algebra_cut_sets(t);
  const bool smt = engine == "qsol_bmc";
  SaEnv s;
  if (smt) {
    ASSERT_TRUE(s.load_text(ftcorpus::smv_model(t, frozen), ftcorpus::task_file(t, history))) << s.err();
    ASSERT_EQ(0, s.run("go_qsol")) << s.err();
    ASSERT_EQ(0, Sa_prepare_analysis(s.env(), SA_ENGINE_SMT, true, true, false, false)) << s.err();
  } else {
    ASSERT_TRUE(set_up_for_sat_engines(s, ftcorpus::smv_model(t, frozen), ftcorpus::task_file(t, history)));
  }
  const SaProperty prop = SaEnv::invariant(s.env(), "top");
  ASSERT_NE(nullptr, prop);
  TraceMgr* traces = PellumEnv_get<TraceMgr>(s.env(), ENV_TRACE_MGR);
  const int before = TraceMgr_get_size(traces);
  FaultTree* tree = nullptr;
  int status = 1;
  if (smt) {
    s.guarded([&] {
      status = find_mcs_qsol_bmc_invar(s.env(), prop.get(), true, k, 0, 0, true, true, false, false, -1, nullptr, "",
                                       &tree, nullptr);
    });
  } else {
    status = run_sat_bounded(s, prop.get(), engine, k, -1, &tree);
  }
  ASSERT_EQ(0, status) << label << "\n" << s.err();
  ASSERT_NE(nullptr, tree) << label;
  EXPECT_EQ(expected, SaEnv::cut_sets_of(tree)) << label;
  if (reference != nullptr) {
    double probability = -1;
    s.guarded(
        [&] { probability = compute_ft_probability(s.env(), Sa_get_task(s.env()), tree, false, false, nullptr); });
    EXPECT_NEAR(reference->probability, probability, 1e-12 + 1e-9 * reference->probability) << label;
  }
  expect_one_cut_set_per_path(s, t, before, expected, smt ? "smt" : "sat", label, paths);
}

// The same trees with ok flags on the other engines, smaller: every engine
// reads a flag's failure as its FALSE value.
TEST(FaultTreeCorpus, OkFlagsHaveThePlainTreesCutSetsOnEveryEngine) {
  const struct {
    int events;
    unsigned seed;
    bool frozen;
  } cases[] = {{40, 3, true}, {60, 4, false}, {80, 5, true}, {100, 6, false}};
  for (const auto& c : cases) {
    const Tree plain = ftcorpus::random_tree(c.seed, c.events, 300);
    const Tree t = ftcorpus::with_ok_flags(plain, c.seed);
    const CutSets expected = set_algebra_cut_sets(plain);
    const std::string why = t.name + (c.frozen ? " frozen" : " permanent");
    for (const char* engine : {"bmc", "bmc_inc", "sbmc"}) {
      SaEnv s;
      ASSERT_TRUE(set_up_for_sat_engines(s, ftcorpus::smv_model(t, c.frozen), ftcorpus::task_file(t)));
      const SaProperty prop = SaEnv::invariant(s.env(), "top");
      ASSERT_NE(nullptr, prop);
      FaultTree* tree = nullptr;
      const int status = run_sat_bounded(s, prop.get(), engine, c.frozen ? 0 : 1, -1, &tree);
      ASSERT_EQ(0, status) << why << " " << engine << "\n" << s.err();
      ASSERT_NE(nullptr, tree) << why << " " << engine;
      EXPECT_EQ(expected, SaEnv::cut_sets_of(tree)) << why << " " << engine;
    }
    expect_smt_bounded_cut_sets(ftcorpus::smv_model(t, c.frozen), ftcorpus::task_file(t), c.frozen ? 0 : 1, expected,
                                why + " qsol_bmc");
    if (::testing::Test::HasFatalFailure()) return;
    SaEnv s;
    ASSERT_TRUE(s.load_text(ftcorpus::smv_model(t, c.frozen), ftcorpus::task_file(t))) << s.err();
    on_both_parametric_roads(
        s, t.name,
        [&](Prop* prop, bool smt, FaultTree** tree) {
          return cutsets_to_fault_tree(s.env(), prop, nullptr, true, true, false, false, -1, nullptr, "", smt, true,
                                       false, tree);
        },
        [&](bool smt, FaultTree* tree) { EXPECT_EQ(expected, SaEnv::cut_sets_of(tree)) << why << (smt ? " -i" : ""); });
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// The paths the simple-path engine with the completeness check finds on
// drawn trees (frozen, permanent and history-named failures, bounds 2 and
// 3), whose searches go on from the last one's decisions.
TEST(FaultTreeCorpus, SimplePathWitnessesReExecuteWithExactlyTheirCutSetsFailures) {
  int paths = 0;
  for (unsigned seed = 1; seed <= 9; ++seed) {
    const bool frozen = seed % 3 == 1, history = seed % 3 == 0;
    const int k = 2 + static_cast<int>(seed % 2);
    const Tree t = ftcorpus::random_tree(seed, 40 * static_cast<int>(1 + (seed - 1) / 3), 60);
    expect_witnesses_fail_exactly_their_cut_sets(t, frozen, history, "sbmc", k, &paths);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(paths, 50);
}

// The same for every SAT bounded engine at the bound where the drawn
// trees' cut sets lie (0 for frozen failures, 1 for the others), whose
// searches of one bound go on from the last one's decisions: trees of
// many cut sets, where a search starts from the trail the blocking clause
// of the last cut set left.
TEST(FaultTreeCorpus, BoundedEngineWitnessesReExecuteWithExactlyTheirCutSetsFailures) {
  int paths = 0;
  for (const char* engine : {"bmc", "bmc_inc", "sbmc"}) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
      const bool frozen = seed % 3 == 1, history = seed % 3 == 0;
      const Tree t = ftcorpus::random_tree(100 + seed, 40 * static_cast<int>(seed), 150);
      expect_witnesses_fail_exactly_their_cut_sets(t, frozen, history, engine, frozen ? 0 : 1, &paths);
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GT(paths, 300);
}

// The SAT bounded engines decide the failure variables in the event's
// order (the levels of their bits in the diagram order), by which their
// models are still minimal in the failures and the search of a bound still
// ends with every minimal cut set found once; only the order of finding them
// moves. A drawn campaign: small trees, the failures frozen, permanent,
// named as their own history or partly ok flags, each of bmc, bmc_inc and
// the simple-path engine with and without the completeness check at a
// bound of 0 to 3 (all four met on every tree). The cut sets and the
// probability are the BDD engine's (none below the first step a failure
// shows at), and every counterexample re-executes on the model and fails at
// its last step exactly the events of one cut set, each cut set on one.
TEST(FaultTreeCorpus, SatBoundedEnginesInTheEventsOrderGiveTheBddEnginesCutSetsAndProbability) {
  const struct {
    const char* name;
    bool frozen, history, ok_flags;
  } variants[] = {{"frozen", true, false, false},
                  {"permanent", false, false, false},
                  {"history", false, true, false},
                  {"ok_flags", false, false, true}};
  const struct {
    const char* name;
    bool completeness;
  } engines[] = {{"bmc", false}, {"bmc_inc", false}, {"sbmc", false}, {"sbmc", true}};
  int paths = 0, bounds_with_sets = 0;
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const Tree plain = ftcorpus::random_tree(300 + seed, 12 + 4 * static_cast<int>(seed), 60);
    for (const auto& v : variants) {
      const Tree t = v.ok_flags ? ftcorpus::with_ok_flags(plain, seed) : plain;
      const std::string model = ftcorpus::smv_model(t, v.frozen), task = ftcorpus::task_file(t, v.history);
      // One session at a time in the process: the BDD engine's first.
      CutSets reference_sets;
      double reference_probability = -1;
      {
        SaEnv b;
        ASSERT_TRUE(b.load_text(model, task)) << b.err();
        const SaResult reference = b.fault_tree("top");
        ASSERT_EQ(0, reference.status) << t.name << " " << v.name << "\n" << b.err();
        reference_sets = reference.cut_sets;
        reference_probability = reference.probability;
      }
      for (std::size_t e = 0; e < std::size(engines); ++e) {
        const auto& engine = engines[e];
        const int k = static_cast<int>((seed + e) % 4);
        const std::string label =
            t.name + " " + v.name + " " + engine.name + (engine.completeness ? " -c" : "") + " -k " + std::to_string(k);
        const CutSets expected = k >= (v.frozen ? 0 : 1) ? reference_sets : CutSets();
        SaEnv s;
        ASSERT_TRUE(set_up_for_sat_engines(s, model, task)) << label;
        const SaProperty prop = SaEnv::invariant(s.env(), "top");
        ASSERT_NE(nullptr, prop);
        TraceMgr* traces = PellumEnv_get<TraceMgr>(s.env(), ENV_TRACE_MGR);
        const int before = TraceMgr_get_size(traces);
        FaultTree* tree = nullptr;
        int status = 1;
        if (engine.completeness || std::string(engine.name) != "sbmc") {
          status = run_sat_bounded(s, prop.get(), engine.name, k, -1, &tree);
        } else {
          s.guarded([&] {
            status = ComputeFaultTreeSbmcInc(s.env(), prop.get(), k, 0, true, false, false, true, true, false, false,
                                             false, -1, nullptr, "", &tree, nullptr);
          });
        }
        ASSERT_EQ(0, status) << label << "\n" << s.err();
        ASSERT_NE(nullptr, tree) << label;
        EXPECT_EQ(expected, SaEnv::cut_sets_of(tree)) << label;
        if (!expected.empty()) {
          ++bounds_with_sets;
          double probability = -1;
          s.guarded([&] {
            probability = compute_ft_probability(s.env(), Sa_get_task(s.env()), tree, false, false, nullptr);
          });
          EXPECT_NEAR(reference_probability, probability, 1e-9 * reference_probability) << label;
        }
        expect_one_cut_set_per_path(s, t, before, expected, "sat", label, &paths);
        if (HasFailure()) return;
      }
    }
  }
  EXPECT_GT(bounds_with_sets, 40);
  EXPECT_GT(paths, 1000);
}

// The order of the failure decisions on drawn trees of many cut sets: in
// the event's order, related failures are decided one after the other, the
// blocking clause of a set found undoes few of the decisions the kept trail
// holds, and the searches of a bound take few decisions and conflicts per
// cut set (a search the order makes slow goes on by activity). Counted in
// the SAT solvers' decisions and conflicts of bmc's run (frozen failures,
// bound 0): by activity alone, rnd400_s10 took 161 decisions and 7.8
// conflicts per cut set, rnd1000_s18 307 and 3.6; in the event's order 117
// and 4.6, 198 and 1.2. A search by activity slow with a path left is made
// again within that path's failures: the history-named failures of
// rnd1000_s20 (bound 1), whose last cut sets took such searches some
// 37,000 conflicts, took 8.9 conflicts per cut set, now 3.3.
TEST(FaultTreeCorpus, SatBoundedSearchesDecideTheFailuresInTheEventsOrder) {
  const struct {
    unsigned seed;
    int events;
    bool history;                 // else frozen
    double decisions, conflicts;  // per cut set, at most
  } cases[] = {{10, 400, false, 135, 6}, {18, 1000, false, 250, 2.5}, {20, 1000, true, 300, 5}};
  for (const auto& c : cases) {
    const Tree t = ftcorpus::random_tree(c.seed, c.events, 2000);
    const CutSets expected = set_algebra_cut_sets(t);
    SaEnv s;
    ASSERT_TRUE(set_up_for_sat_engines(s, ftcorpus::smv_model(t, !c.history), ftcorpus::task_file(t, c.history)));
    const SaProperty prop = SaEnv::invariant(s.env(), "top");
    ASSERT_NE(nullptr, prop);
    FaultTree* tree = nullptr;
    TraceMgr* traces = PellumEnv_get<TraceMgr>(s.env(), ENV_TRACE_MGR);
    const int before = TraceMgr_get_size(traces);
    const long long decisions = Cdcl_decisions_of_process(), conflicts = Cdcl_conflicts_of_process();
    const int status = run_sat_bounded(s, prop.get(), "bmc", c.history ? 1 : 0, -1, &tree);
    const double sets = static_cast<double>(expected.size());
    const double per_set[2] = {static_cast<double>(Cdcl_decisions_of_process() - decisions) / sets,
                               static_cast<double>(Cdcl_conflicts_of_process() - conflicts) / sets};
    ASSERT_EQ(0, status) << t.name << "\n" << s.err();
    ASSERT_NE(nullptr, tree) << t.name;
    EXPECT_EQ(expected, SaEnv::cut_sets_of(tree)) << t.name;
    EXPECT_LT(per_set[0], c.decisions) << t.name << ": decisions per cut set";
    EXPECT_LT(per_set[1], c.conflicts) << t.name << ": conflicts per cut set";
    // Each path, found by whichever search, fails at its last step exactly
    // the events of one cut set, each cut set on one path (not re-executed:
    // a thousand events' paths would take minutes).
    expect_one_cut_set_per_path(s, t, before, expected, nullptr, t.name);
  }
}

// One run of a SAT bounded engine on a drawn tree (frozen failures at
// bound 0, else bound 1): the cut sets are set algebra's, one path each;
// *work gets the solvers' propagations, decisions and conflicts of the run
// per cut set, and the number of cut sets.
struct SatWork {
  double cut_sets = 0, propagations = 0, decisions = 0, conflicts = 0;
};
// (the run's label, the tree's name and the engine, goes to *label first)
void run_drawn_sat_bounded(const char* engine, unsigned seed, int events, bool frozen, bool history, SatWork* work,
                           std::string* label_out) {
  const Tree t = ftcorpus::random_tree(seed, events, 2000);
  const std::string label = t.name + " " + engine;
  *label_out = label;
  const CutSets expected = set_algebra_cut_sets(t);
  SaEnv s;
  ASSERT_TRUE(set_up_for_sat_engines(s, ftcorpus::smv_model(t, frozen), ftcorpus::task_file(t, history)));
  const SaProperty prop = SaEnv::invariant(s.env(), "top");
  ASSERT_NE(nullptr, prop);
  FaultTree* tree = nullptr;
  TraceMgr* traces = PellumEnv_get<TraceMgr>(s.env(), ENV_TRACE_MGR);
  const int before = TraceMgr_get_size(traces);
  const long long propagations = Cdcl_propagations_of_process(), decisions = Cdcl_decisions_of_process(),
                  conflicts = Cdcl_conflicts_of_process();
  const int status = run_sat_bounded(s, prop.get(), engine, frozen ? 0 : 1, -1, &tree);
  const double sets = static_cast<double>(expected.size());
  work->cut_sets = sets;
  work->propagations = static_cast<double>(Cdcl_propagations_of_process() - propagations) / sets;
  work->decisions = static_cast<double>(Cdcl_decisions_of_process() - decisions) / sets;
  work->conflicts = static_cast<double>(Cdcl_conflicts_of_process() - conflicts) / sets;
  ASSERT_EQ(0, status) << label << "\n" << s.err();
  ASSERT_NE(nullptr, tree) << label;
  EXPECT_EQ(expected, SaEnv::cut_sets_of(tree)) << label;
  expect_one_cut_set_per_path(s, t, before, expected, nullptr, label);
}

// The blocking clause of a cut set found falls on the kept trail of the
// SAT bounded engines' searches with its latest failure high up and its
// other failures mostly far below; a backjump to the level of the second
// latest one undid every decision in between, which the next search then
// took again. Past a few dozen levels the solver keeps them, and undoes
// only the levels from the latest failure on. Drawn trees of 400 and 1,000
// events with thousands of cut sets, each engine with its own solver set-up
// (a solver per bound, one for the run, the simple-path engine with its
// completeness check), frozen at bound 0, permanent and history-named
// failures at bound 1: the cut sets are set algebra's, one path each, and
// the propagations and decisions of the solvers (which do not depend on the
// machine) stay within bounds per cut set. With the backjumps, rnd400_s10
// took 260 propagations and 97 decisions per cut set, rnd1000_s1 286 and
// 222, rnd1000_s7 429 and 191; with the levels kept 123 and 41, 93 and 64,
// 226 and 89. On the permanent failures of rnd400_s10 the check of whether
// any path is left keeps its trail too: the run takes 112 propagations per
// cut set, where it took 125 with a check that decided every variable
// again at each question.
TEST(FaultTreeCorpus, SatBoundedSearchesKeepTheLevelsBelowTheLatestFailureOfABlock) {
  const struct {
    const char* engine;
    unsigned seed;
    int events;
    bool frozen, history;
    double propagations, decisions;  // per cut set, at most
  } cases[] = {{"bmc", 10, 400, true, false, 170, 60},
               {"bmc_inc", 1, 1000, false, true, 140, 100},
               {"sbmc", 7, 1000, false, false, 320, 130},
               {"bmc_inc", 10, 400, false, false, 118, 50}};
  for (const auto& c : cases) {
    SatWork work;
    std::string label;
    run_drawn_sat_bounded(c.engine, c.seed, c.events, c.frozen, c.history, &work, &label);
    if (HasFatalFailure()) return;
    EXPECT_GT(work.cut_sets, 2000.0) << label;
    EXPECT_LT(work.propagations, c.propagations) << label << ": propagations per cut set";
    EXPECT_LT(work.decisions, c.decisions) << label << ": decisions per cut set";
  }
}

// A preferred search of the SAT bounded engines that goes on for a while
// pauses, and whether any path is left is then asked without the
// preference, on the search's own solver: it holds the clauses learned by
// every search of the run, so the last proof of a bound, that no path is
// left outside the cut sets found, takes some hundred conflicts, where a
// solver of its own (with the unrolling encoded again) took thousands.
// Drawn trees whose last cut sets are slow to reach in the event's order,
// each engine's solver set-up: the cut sets are set algebra's, one path
// each, and the conflicts of every solver of the run stay within a bound
// per cut set (the count does not depend on the machine). With the check
// on a solver of its own, history-named failures of rnd1000_s20 took 5.7
// conflicts per cut set and frozen ones of rnd1000_s29 2.8; on the
// search's solver 1.4 and 1.7.
TEST(FaultTreeCorpus, SatBoundedSearchesAskWhetherAPathIsLeftOnTheirOwnSolver) {
  const struct {
    const char* engine;
    unsigned seed;
    int events;
    bool frozen, history;
    double conflicts;  // per cut set, at most
  } cases[] = {{"bmc_inc", 20, 1000, false, true, 3}, {"bmc", 29, 1000, true, false, 2.4}};
  for (const auto& c : cases) {
    SatWork work;
    std::string label;
    run_drawn_sat_bounded(c.engine, c.seed, c.events, c.frozen, c.history, &work, &label);
    if (HasFatalFailure()) return;
    EXPECT_LT(work.conflicts, c.conflicts) << label << ": conflicts per cut set";
  }
}

// The same for the SMT bounded engine, minimising, whose searches of one
// bound go on from the assignment the last one left, undone from the
// latest failure of the blocking clause of the set it found: trees of many
// cut sets (frozen failures at bound 0, permanent and history-named ones
// at bound 1), so that most searches start from such an assignment.
TEST(FaultTreeCorpus, SmtBoundedWitnessesReExecuteWithExactlyTheirCutSetsFailures) {
  int paths = 0;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const bool frozen = seed % 3 == 1, history = seed % 3 == 0;
    const Tree t = ftcorpus::random_tree(200 + seed, 40 + 20 * static_cast<int>(seed), 150);
    expect_witnesses_fail_exactly_their_cut_sets(t, frozen, history, "qsol_bmc", frozen ? 0 : 1, &paths);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(paths, 300);
}

// A drawn campaign of the SMT bounded engine against the BDD engine: small
// trees in every variant (frozen failures, permanent ones, permanent ones
// named as their own history, ok flags failing to FALSE), at bounds 0 to 3
// (1 to 3 where the failures start off). The cut sets and the probability
// are the BDD engine's, and every counterexample re-executes and fails at
// its last step exactly the events of one cut set, each on one of them.
TEST(FaultTreeCorpus, SmtBoundedCampaignAgreesWithTheBddEngineAndItsPathsReExecute) {
  int paths = 0;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    const unsigned variant = seed % 4;  // frozen, permanent, history, ok flags
    const bool frozen = variant == 0, history = variant == 2;
    Tree t = ftcorpus::random_tree(600 + seed, 6 + 5 * static_cast<int>(seed % 5), 40);
    if (variant == 3) t = ftcorpus::with_ok_flags(t, seed);
    const int k = frozen ? static_cast<int>(seed / 4 % 4) : 1 + static_cast<int>(seed / 4 % 3);
    SaResult reference;
    {
      // (one analysis session at a time in the process)
      SaEnv bdd;
      ASSERT_TRUE(bdd.load_text(ftcorpus::smv_model(t, frozen), ftcorpus::task_file(t, history))) << bdd.err();
      reference = bdd.fault_tree("top");
      ASSERT_EQ(0, reference.status) << t.name << "\n" << bdd.err();
      reference.tree = nullptr;  // the session's
    }
    expect_witnesses_fail_exactly_their_cut_sets(t, frozen, history, "qsol_bmc", k, &paths, &reference);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(paths, 100);
}

// The traces of a listing, each from its "Trace Description:" line to the
// last of its indented lines.
std::vector<std::string> trace_blocks(const std::string& text) {
  std::vector<std::string> blocks;
  std::istringstream in(text);
  bool open = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Trace Description:", 0) == 0) {
      blocks.emplace_back();
      open = true;
    } else if (open && line.rfind("Trace Type:", 0) != 0 &&
               (line.empty() || line[0] != ' ' || line.find("<!--") != std::string::npos)) {
      open = false;
    }
    if (open) blocks.back() += line + "\n";
  }
  return blocks;
}

// The counterexamples a bounded engine registers stay registered packed
// once it has read them: shown again (show_traces, every plug-in of the
// listing's kind) each reads as the engine's listing printed it when it
// was found, whole, and each one re-executes on the model
// (execute_traces). Drawn trees of every variant, SAT engines and the SMT
// one (which lists its paths from verbose level 2; found without the
// listing, its paths show as listed).
TEST(FaultTreeCorpus, CounterexamplesKeptPackedShowAndExecuteAsWhenFound) {
  struct Case {
    const char* engine;
    const char* command;  // %K: the bound of the variant
  };
  const Case cases[] = {{"bmc", "compute_fault_tree_bmc -k %K"},
                        {"bmc_inc", "compute_fault_tree_bmc_inc -k %K"},
                        {"sbmc", "compute_fault_tree_sbmc_inc -k 2 -c"},
                        {"qsol_bmc", "compute_fault_tree_qsol_bmc -k %K"}};
  std::size_t paths = 0;
  for (const Case& c : cases) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
      const bool frozen = seed % 3 == 1, history = seed % 3 == 0;
      const Tree t = ftcorpus::random_tree(300 + seed, 10 + 8 * static_cast<int>(seed), 60);
      const std::string label = t.name + " " + c.engine + (frozen ? " frozen" : history ? " history" : "");
      const bool smt = std::string(c.engine) == "qsol_bmc";
      std::string command = c.command;
      if (const std::size_t k = command.find("%K"); k != std::string::npos)
        command.replace(k, 2, std::to_string(frozen ? 0 : 1));
      // The SMT engine's counterexamples found without being listed (made
      // packed from the values read), shown afterwards in a session of their
      // own before the listing one.
      std::vector<std::string> shown_quietly;
      if (smt) {
        SaEnv quiet;
        ASSERT_TRUE(quiet.load_text(ftcorpus::smv_model(t, frozen), ftcorpus::task_file(t, history))) << quiet.err();
        ASSERT_EQ(0, quiet.run("go_qsol")) << quiet.err();
        ASSERT_EQ(0, quiet.run(command)) << label << "\n" << quiet.err();
        quiet.take_out();
        ASSERT_EQ(0, quiet.run("show_traces -a")) << label << "\n" << quiet.err();
        shown_quietly = trace_blocks(quiet.take_out());
      }
      SaEnv s;
      if (smt) {
        ASSERT_TRUE(s.load_text(ftcorpus::smv_model(t, frozen), ftcorpus::task_file(t, history))) << s.err();
        ASSERT_EQ(0, s.run("go_qsol")) << s.err();
        ASSERT_EQ(0, s.run("set verbose_level 2")) << s.err();
      } else {
        ASSERT_TRUE(set_up_for_sat_engines(s, ftcorpus::smv_model(t, frozen), ftcorpus::task_file(t, history)));
      }
      s.take_out();
      ASSERT_EQ(0, s.run(command)) << label << "\n" << s.err();
      const std::vector<std::string> found = trace_blocks(s.take_out());
      if (smt) {
        EXPECT_EQ(found, shown_quietly) << label << ": found without being listed";
      }
      if (smt) {
        ASSERT_EQ(0, s.run("set verbose_level 0"));
      }
      const int registered = TraceMgr_get_size(PellumEnv_get<TraceMgr>(s.env(), ENV_TRACE_MGR));
      ASSERT_EQ(found.size(), static_cast<std::size_t>(registered)) << label;
      ASSERT_EQ(0, s.run("show_traces -a")) << label << "\n" << s.err();
      EXPECT_EQ(found, trace_blocks(s.take_out())) << label;
      ASSERT_EQ(0, s.run(std::string("execute_traces -a -e ") + (smt ? "smt" : "sat"))) << label << "\n" << s.err();
      // Each trace's execution ends with its own line (the SMT executor's
      // spelled its way).
      const std::string executed = s.take_out();
      const std::regex done(smt ? "-- Trace execution completed succesfully"
                                : "Trace [0-9]+ execution completed successfully");
      EXPECT_EQ(registered,
                std::distance(std::sregex_iterator(executed.begin(), executed.end(), done), std::sregex_iterator()))
          << label << "\n"
          << executed;
      paths += found.size();
    }
  }
  EXPECT_GT(paths, 200u);
}

// The steps of a listed trace: per step its lines "name = value" in order.
using ListedStep = std::vector<std::pair<std::string, std::string>>;
std::vector<ListedStep> listed_steps(const std::string& block) {
  std::vector<ListedStep> steps;
  std::istringstream in(block);
  for (std::string line; std::getline(in, line);) {
    if (line.find("-> State: ") != std::string::npos) {
      steps.emplace_back();
    } else if (const std::size_t eq = line.find(" = "); eq != std::string::npos && !steps.empty()) {
      const std::size_t first = line.find_first_not_of(' ');
      steps.back().emplace_back(line.substr(first, eq - first), line.substr(eq + 3));
    }
  }
  return steps;
}

// Every bounded engine's counterexamples listed on a drawn tree, the changes
// only as the engine wrote them into its output file (or, for the SMT
// engine, which lists none while it runs, as shown afterwards) against the
// same traces shown with every variable: the first step lists what the full
// listing lists, each later step exactly the symbols whose value is not the
// one of the step before, and every gate of the full listing holds the
// value its inputs give it in the tree.
TEST(FaultTreeCorpus, ListedCounterexamplesShowTheirChangesAndTheTreesGateValues) {
  struct Case {
    const char* engine;
    const char* setup;
    const char* command;  // %K: the bound of the variant
  };
  const Case cases[] = {{"bmc", "go_bmc", "compute_fault_tree_bmc -k %K"},
                        {"bmc_inc", "go_bmc", "compute_fault_tree_bmc_inc -k %K"},
                        {"sbmc", "go_bmc", "compute_fault_tree_sbmc_inc -k 2 -c"},
                        {"qsol_bmc", "go_qsol", "compute_fault_tree_qsol_bmc -k %K"}};
  ScratchDir dir;
  std::size_t steps_checked = 0;
  for (const Case& c : cases) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
      const bool frozen = seed % 3 == 1, history = seed % 3 == 0;
      const Tree t = ftcorpus::random_tree(400 + seed, 12 + 9 * static_cast<int>(seed), 80);
      const std::string label = t.name + " " + c.engine + (frozen ? " frozen" : history ? " history" : "");
      std::string command = c.command;
      if (const std::size_t k = command.find("%K"); k != std::string::npos)
        command.replace(k, 2, std::to_string(frozen ? 0 : 1));
      SaEnv s;
      ASSERT_TRUE(s.load_text(ftcorpus::smv_model(t, frozen), ftcorpus::task_file(t, history))) << s.err();
      ASSERT_EQ(0, s.run(c.setup)) << s.err();
      const bool smt = std::string(c.engine) == "qsol_bmc";
      const std::string file = dir.path() + "/" + c.engine + std::to_string(seed);
      ASSERT_EQ(0, s.run(command + " -o " + file)) << label << "\n" << s.err();
      s.take_out();
      std::vector<std::string> changes;
      if (smt) {
        ASSERT_EQ(0, s.run("show_traces -a")) << label << "\n" << s.err();
        changes = trace_blocks(s.take_out());
      } else {
        std::ifstream in(file);
        changes = trace_blocks(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
      }
      ASSERT_EQ(0, s.run("show_traces -a -v")) << label << "\n" << s.err();
      const std::vector<std::string> full = trace_blocks(s.take_out());
      ASSERT_EQ(changes.size(), full.size()) << label;
      ASSERT_FALSE(full.empty()) << label;
      for (std::size_t b = 0; b < full.size(); ++b) {
        const std::vector<ListedStep> all = listed_steps(full[b]), listed = listed_steps(changes[b]);
        ASSERT_EQ(all.size(), listed.size()) << label << " trace " << b + 1;
        for (std::size_t k = 0; k < all.size(); ++k) {
          ListedStep expected;
          for (std::size_t j = 0; j < all[k].size(); ++j) {
            ASSERT_TRUE(k == 0 || (j < all[k - 1].size() && all[k - 1][j].first == all[k][j].first))
                << label << " trace " << b + 1 << ": every step lists the same symbols in full";
            if (k == 0 || all[k - 1][j].second != all[k][j].second) expected.push_back(all[k][j]);
          }
          EXPECT_EQ(expected, listed[k]) << label << " trace " << b + 1 << " step " << k + 1;
          // The gates' values from the events' values.
          std::map<std::string, bool> value;
          for (const auto& [name, v] : all[k]) value[name] = v == "TRUE";
          std::vector<char> gate(t.gates.size(), 0);
          auto input = [&](int in) {
            return ftcorpus::is_gate_input(in) ? gate[static_cast<std::size_t>(ftcorpus::gate_of(in))] != 0
                                               : value.at(ftcorpus::event_name(in));
          };
          std::vector<int> events, order;
          ftcorpus::depth_first(t, &events, &order);
          for (const int g : order) {
            const Gate& gate_g = t.gates[static_cast<std::size_t>(g)];
            int on = 0;
            for (const int in : gate_g.inputs) on += input(in) ? 1 : 0;
            const int n = static_cast<int>(gate_g.inputs.size());
            const bool holds = gate_g.kind == GateKind::And       ? on == n
                               : gate_g.kind == GateKind::Or      ? on > 0
                               : gate_g.kind == GateKind::AtLeast ? on >= gate_g.k
                                                                  : on == 0;
            gate[static_cast<std::size_t>(g)] = holds ? 1 : 0;
            const auto shown = value.find(ftcorpus::gate_name(t, g));
            ASSERT_NE(shown, value.end()) << label << " trace " << b + 1 << ": gate " << ftcorpus::gate_name(t, g);
            EXPECT_EQ(holds, shown->second)
                << label << " trace " << b + 1 << " step " << k + 1 << ": gate " << ftcorpus::gate_name(t, g);
          }
          ++steps_checked;
        }
      }
    }
  }
  EXPECT_GT(steps_checked, 500u);
}

// The simple-path engine with the completeness check (compute_fault_tree_sbmc_inc
// -c) on the tree's model (frozen failures or not, history-named in the task
// or not) at a bound, with a limit on the cut sets (-T, 0: none): its cut sets
// must be the expected ones; `conflicts` receives the solvers' conflicts of
// the run.
void run_simple_path_with_completeness(const Tree& t, bool frozen, bool history, int bound, int limit,
                                       const CutSets& expected, const std::string& label, long long* conflicts) {
  SaEnv s;
  ASSERT_TRUE(set_up_for_sat_engines(s, ftcorpus::smv_model(t, frozen), ftcorpus::task_file(t, history)));
  const SaProperty prop = SaEnv::invariant(s.env(), "top");
  ASSERT_NE(nullptr, prop);
  FaultTree* tree = nullptr;
  int status = 1;
  const long long start = Cdcl_conflicts_of_process();
  s.guarded([&] {
    status = ComputeFaultTreeSbmcInc(s.env(), prop.get(), bound, limit, true, false, true, true, true, false, false,
                                     false, -1, nullptr, "", &tree, nullptr);
  });
  *conflicts = Cdcl_conflicts_of_process() - start;
  ASSERT_EQ(0, status) << label << "\n" << s.err();
  ASSERT_NE(nullptr, tree) << label;
  EXPECT_EQ(expected, SaEnv::cut_sets_of(tree)) << label;
}

// The simple-path engine with the completeness check on a drawn tree of
// 1,000 events with history-named failures: every cut set is found at
// bound 1, and the bounds past it hold no path outside them. Proved with
// the failures at step k preferred off, each of those bounds went through
// the ways of failing few variables at step k first (bound 6 took about
// three times the run to bound 1); asked first for any path, the five
// bounds past the last cut set cost less than the run to bound 1 (some 1,900
// conflicts, against 2,800 for the run with the failures decided in the
// event's order, 9,800 by activity). The cut sets are set algebra's at both
// bounds; the work is counted in the solvers' conflicts.
TEST(FaultTreeCorpus, SimplePathBoundsPastTheLastCutSetCostLittle) {
  const Tree t = ftcorpus::random_tree(2, 1000, 2000);
  const CutSets expected = set_algebra_cut_sets(t);
  long long conflicts[2] = {0, 0};
  const int bounds[2] = {1, 6};
  for (int i = 0; i < 2; ++i) {
    run_simple_path_with_completeness(t, false, true, bounds[i], 0, expected, "bound " + std::to_string(bounds[i]),
                                      &conflicts[i]);
    if (HasFatalFailure()) return;
  }
  EXPECT_LT(conflicts[1], 2 * conflicts[0])
      << "conflicts to bound 1 " << conflicts[0] << ", to bound 6 " << conflicts[1];
}

// The simple-path engine with the completeness check on a drawn tree of
// 1,000 frozen failures whose cut sets all lie at bound 0: the search that
// finds no further one, with the failures preferred off, went through the
// ways of failing few variables before it proved there was none (some
// twenty times the run up to the last cut set, which -T ends right there);
// asked of a plain solver once it has gone on for a while, it costs little
// (a fifth of the conflicts of the run up to the last cut set). The cut
// sets are set algebra's in both runs.
TEST(FaultTreeCorpus, TheSimplePathSearchThatFindsNoFurtherCutSetCostsLittle) {
  const Tree t = ftcorpus::random_tree(6, 1000, 2000);
  const CutSets expected = set_algebra_cut_sets(t);
  long long conflicts[2] = {0, 0};
  const int limits[2] = {0, static_cast<int>(expected.size())};
  for (int i = 0; i < 2; ++i) {
    run_simple_path_with_completeness(t, true, false, 0, limits[i], expected, "-T " + std::to_string(limits[i]),
                                      &conflicts[i]);
    if (HasFatalFailure()) return;
  }
  EXPECT_LT(conflicts[0], 2 * conflicts[1])
      << "conflicts of the whole run " << conflicts[0] << ", up to the last cut set " << conflicts[1];
}

// The model of a tree whose gates read some events through a chain of
// registers (delay[e] of them for event e, each FALSE at first, then the
// one before it a step late): the top event shows such a failure that many
// steps after it, so cut sets lie at later bounds than their failures.
std::string delayed_model(const Tree& t, bool frozen, const std::vector<int>& delay) {
  const std::string m = ftcorpus::smv_model(t, frozen);
  const std::size_t defines = m.find("DEFINE\n");
  assert(defines != std::string::npos);
  auto reg = [](std::size_t e, int i) {
    return "r" + std::to_string(i) + "_" + ftcorpus::event_name(static_cast<int>(e));
  };
  std::string registers = "VAR\n", steps = "ASSIGN\n";
  for (std::size_t e = 0; e < delay.size(); ++e) {
    for (int i = 1; i <= delay[e]; ++i) {
      registers += "  " + reg(e, i) + " : boolean;\n";
      const std::string before = i == 1 ? ftcorpus::event_name(static_cast<int>(e)) : reg(e, i - 1);
      steps += "  init(" + reg(e, i) + ") := FALSE;\n  next(" + reg(e, i) + ") := " + before + ";\n";
    }
  }
  const std::string gates = m.substr(defines);
  std::string read;
  const std::regex event("\\be([0-9]+)\\b");
  std::size_t at = 0;
  for (auto it = std::sregex_iterator(gates.begin(), gates.end(), event); it != std::sregex_iterator(); ++it) {
    const std::size_t e = std::stoul((*it)[1].str()) - 1;
    read += gates.substr(at, static_cast<std::size_t>(it->position()) - at);
    read += delay[e] > 0 ? reg(e, delay[e]) : it->str();
    at = static_cast<std::size_t>(it->position() + it->length());
  }
  return m.substr(0, defines) + registers + steps + read + gates.substr(at);
}

// Brute force's minimal sets of failed events under which the top event
// holds once every failure of an event of delay d shows, `shows_at` + d
// steps into the path, by step k (k < 0: every failure shows).
CutSets delayed_cut_sets(const Tree& t, const std::vector<int>& delay, int shows_at, int k) {
  const std::size_t n = t.probabilities.size();
  assert(n < 16 && "delayed_cut_sets: a small tree");
  std::vector<unsigned> minimal;
  std::vector<unsigned> by_size((std::size_t{1} << n));
  for (unsigned f = 0; f < by_size.size(); ++f) by_size[f] = f;
  std::stable_sort(by_size.begin(), by_size.end(),
                   [](unsigned a, unsigned b) { return __builtin_popcount(a) < __builtin_popcount(b); });
  for (unsigned f : by_size) {
    std::vector<char> shown(n, 0);
    for (std::size_t e = 0; e < n; ++e) shown[e] = ((f >> e) & 1u) != 0 && (k < 0 || shows_at + delay[e] <= k);
    if (!ftcorpus::top_holds(t, shown)) continue;
    if (std::none_of(minimal.begin(), minimal.end(), [f](unsigned m) { return (m & f) == m; })) minimal.push_back(f);
  }
  CutSets sets;
  for (unsigned m : minimal) {
    std::set<std::string> names;
    for (std::size_t e = 0; e < n; ++e)
      if ((m >> e) & 1u) names.insert(ftcorpus::event_name(static_cast<int>(e)));
    sets.insert(names);
  }
  return sets;
}

// The simple-path engine, with and without the completeness check, at
// every bound 0-3 on drawn small trees whose events reach the gates
// through 0-2 registers (frozen failures, permanent ones, and permanent
// ones the task names as their own history variables): the cut sets are
// those of the failures that show by the bound, or with the check proving
// that no further one exists, the BDD engine's cut sets of all of them
// (brute force's too). The bounds past the ones searched are answered by
// what one transition from any state reaches, and the completeness check
// runs on a solver of its own: where a cut set needs more steps than the
// bounds searched, a later bound still holds it.
TEST(FaultTreeCorpus, SimplePathCutSetsOfDelayedTreesAtEveryBoundAgreeWithTheBddEngine) {
  int terminated = 0, later = 0;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    const Tree t = ftcorpus::random_tree(300 + seed, 4 + static_cast<int>(seed % 6), 60);
    std::mt19937 rng(seed);
    std::vector<int> delay(t.probabilities.size());
    for (int& d : delay) d = static_cast<int>(rng() % 5) / 2;  // 0, 0, 1, 1, 2
    const bool frozen = seed % 3 == 0, history = seed % 3 == 2;
    const std::string model = delayed_model(t, frozen, delay), task = ftcorpus::task_file(t, history);
    const std::string label = t.name + (frozen ? " frozen" : history ? " history" : " permanent");
    const CutSets all = delayed_cut_sets(t, delay, 0, -1);
    {
      SaEnv s;
      ASSERT_TRUE(s.load_text(model, task)) << label << "\n" << s.err();
      const SaResult bdd = s.fault_tree("top");
      ASSERT_EQ(0, bdd.status) << label << "\n" << s.err();
      EXPECT_EQ(all, bdd.cut_sets) << label << " bdd\n" << model;
    }
    SaEnv s;
    ASSERT_TRUE(set_up_for_sat_engines(s, model, task)) << label;
    for (int k = 0; k <= 3; ++k) {
      const CutSets by_bound = delayed_cut_sets(t, delay, frozen ? 0 : 1, k);
      later += by_bound != delayed_cut_sets(t, delay, frozen ? 0 : 1, k - 1) && k > 1 ? 1 : 0;
      for (const bool completeness : {false, true}) {
        const SaProperty prop = SaEnv::invariant(s.env(), "top");
        ASSERT_NE(nullptr, prop);
        FaultTree* tree = nullptr;
        int status = 1;
        s.guarded([&] {
          status = ComputeFaultTreeSbmcInc(s.env(), prop.get(), k, 0, true, false, completeness, true, true, false,
                                           false, false, -1, nullptr, "", &tree, nullptr);
        });
        const std::string out = s.out();
        const std::string run = label + " -k " + std::to_string(k) + (completeness ? " -c" : "");
        ASSERT_EQ(0, status) << run << "\n" << s.err();
        const bool proved = out.find("-- no further mcs exist\n") != std::string::npos ||
                            out.find("-- no mcs exist\n") != std::string::npos;
        EXPECT_TRUE(completeness || !proved) << run;
        terminated += proved ? 1 : 0;
        const CutSets found = tree != nullptr ? SaEnv::cut_sets_of(tree) : CutSets{};
        EXPECT_EQ(proved ? all : by_bound, found) << run << "\n" << model;
      }
    }
  }
  // The draw holds runs the check ends early and cut sets found past bound 1.
  EXPECT_GT(terminated, 5);
  EXPECT_GT(later, 3);
}

// compute_fault_tree_sbmc_inc -k 3 -c on "top" of a session set up for the
// SAT engines: its status (1 where the property could not be made), the
// tree in *tree.
int simple_path_to_bound_3_with_completeness(SaEnv& s, FaultTree** tree) {
  const SaProperty prop = SaEnv::invariant(s.env(), "top");
  if (prop == nullptr) return 1;
  int status = 1;
  s.guarded([&] {
    status = ComputeFaultTreeSbmcInc(s.env(), prop.get(), 3, 0, true, false, true, true, true, false, false, false, -1,
                                     nullptr, "", tree, nullptr);
  });
  return status;
}

// The simple-path engine with the completeness check on a drawn tree whose
// events reach the gates through one register, so that its cut sets show
// at bound 2, but one event through two, and where a state whose second
// register of that event holds has no successor (a deadlock): the cut sets
// of that event show at bound 3 only, each on a path that ends in a
// deadlock. Bound 3 is searched when a target state follows one transition
// from any state: asked with the initial states, or with the transitions
// after that one as well (which the last, long search of bound 2 has
// unrolled on the same solver), none would, and the run would miss those
// cut sets. They are set algebra's.
TEST(FaultTreeCorpus, SimplePathBoundsReachTargetStatesWithoutSuccessors) {
  const Tree t = ftcorpus::random_tree(11, 200, 200);
  const int late = 0;
  std::vector<int> delay(t.probabilities.size(), 1);
  delay[late] = 2;
  const std::string model = delayed_model(t, false, delay) +
                            "VAR\n  dead : boolean;\nASSIGN\n  init(dead) := FALSE;\n  next(dead) := r2_" +
                            ftcorpus::event_name(late) + ";\nINVAR !dead\n";
  const CutSets expected = set_algebra_cut_sets(t);
  ASSERT_TRUE(std::any_of(expected.begin(), expected.end(),
                          [&](const std::set<std::string>& cs) { return cs.count(ftcorpus::event_name(late)) != 0; }));
  SaEnv s;
  ASSERT_TRUE(set_up_for_sat_engines(s, model, ftcorpus::task_file(t, false)));
  FaultTree* tree = nullptr;
  const int status = simple_path_to_bound_3_with_completeness(s, &tree);
  ASSERT_EQ(0, status) << s.err();
  ASSERT_NE(nullptr, tree);
  EXPECT_EQ(expected, SaEnv::cut_sets_of(tree));
}

// The bound at which the completeness check of the simple-path engine
// (compute_fault_tree_sbmc_inc -c -k 3) ends the run, on drawn small trees
// whose events reach the gates through registers (0 to 0-2 of them): with
// the failures frozen, a path's states change only while the registers
// carry the failures to the gates, so the states of steps 0..D are
// distinct where a failure of the longest delay D is on, and every state
// of step D + 1 repeats one: the check ends the run at bound D + 1, no
// sooner and no later. With permanent failures, each of which may come on
// at any step, a path's states can differ for as many steps as there are
// failures (four or more) and no run of bound 3 ends by the check. The cut
// sets are brute force's: all of them where the check ended the run, those
// that show by bound 3 where it did not.
TEST(FaultTreeCorpus, SimplePathCompletenessEndsTheRunPastTheLongestSimplePath) {
  int ended[3] = {0, 0, 0};
  for (unsigned seed = 1; seed <= 30; ++seed) {
    const Tree t = ftcorpus::random_tree(500 + seed, 4 + static_cast<int>(seed % 5), 60);
    std::mt19937 rng(seed);
    std::vector<int> delay(t.probabilities.size());
    const int most = static_cast<int>(seed / 2 % 3);
    for (int& d : delay) d = static_cast<int>(rng() % static_cast<unsigned>(most + 1));
    const int longest = *std::max_element(delay.begin(), delay.end());
    const bool frozen = seed % 2 == 0, history = seed % 4 == 3;
    const std::string model = delayed_model(t, frozen, delay), task = ftcorpus::task_file(t, history);
    const std::string label = t.name +
                              (frozen    ? " frozen"
                               : history ? " history"
                                         : " permanent") +
                              " delays up to " + std::to_string(longest);
    SaEnv s;
    ASSERT_TRUE(set_up_for_sat_engines(s, model, task)) << label;
    FaultTree* tree = nullptr;
    const int status = simple_path_to_bound_3_with_completeness(s, &tree);
    const std::string out = s.out();
    ASSERT_EQ(0, status) << label << "\n" << s.err();
    // The check's proof: "-- terminating with bound k." then the verdict.
    int proved = -1;
    const std::string bound_line = "-- terminating with bound ";
    if (const std::size_t verdict = out.find("  is true\n"); verdict != std::string::npos) {
      const std::size_t at = out.rfind(bound_line, verdict);
      ASSERT_NE(std::string::npos, at) << label << "\n" << out;
      proved = std::atoi(out.c_str() + at + bound_line.size());
    }
    EXPECT_EQ(frozen ? longest + 1 : -1, proved) << label << "\n" << model;
    if (proved >= 0) ++ended[longest];
    const CutSets found = tree != nullptr ? SaEnv::cut_sets_of(tree) : CutSets{};
    EXPECT_EQ(delayed_cut_sets(t, delay, frozen ? 0 : 1, proved >= 0 ? -1 : 3), found) << label << "\n" << model;
  }
  // The draw ends runs at each of the bounds 1-3.
  for (int d = 0; d < 3; ++d) EXPECT_GT(ended[d], 0) << "longest delay " << d;
}

// Set up as a session that runs go_bmc and a SAT bounded engine, with the
// variables in that order.
::testing::AssertionResult set_up_as_a_go_bmc_session(SaEnv& s, const std::string& model, const std::string& task) {
  s.set_option("sa_tressel_task_file", s.write_temp(task));
  if (!s.read_model(model)) return ::testing::AssertionFailure() << "reading: " << s.err();
  if (s.run("go_bmc") != 0) return ::testing::AssertionFailure() << "go_bmc: " << s.err();
  if (Sa_prepare_analysis(s.env(), SA_ENGINE_BMC, true, true, false, false) != 0)
    return ::testing::AssertionFailure() << "preparing the analysis: " << s.err();
  return ::testing::AssertionSuccess();
}

// One SAT bounded engine on a go_bmc session of a drawn tree (bound k,
// at most `limit` cut sets, 0 for all): the solvers' work it takes by the
// given count, with its cut sets checked against the expected ones (-1 when
// the run fails).
long long bounded_run_work(const Tree& t, bool frozen, const char* engine, int k, int limit, long long (*count)(),
                           const CutSets& expected, const std::string& label) {
  SaEnv s;
  const ::testing::AssertionResult ready =
      set_up_as_a_go_bmc_session(s, ftcorpus::smv_model(t, frozen), ftcorpus::task_file(t, false));
  if (!ready) {
    ADD_FAILURE() << label << ": " << ready.message();
    return -1;
  }
  const SaProperty prop = SaEnv::invariant(s.env(), "top");
  if (prop == nullptr) {
    ADD_FAILURE() << label << ": no property";
    return -1;
  }
  FaultTree* tree = nullptr;
  const long long start = count();
  const int status = run_sat_bounded(s, prop.get(), engine, k, -1, &tree, limit);
  const long long work = count() - start;
  if (status != 0 || tree == nullptr) {
    ADD_FAILURE() << label << ": status " << status << "\n" << s.err();
    return -1;
  }
  EXPECT_EQ(expected, SaEnv::cut_sets_of(tree)) << label;
  return work;
}

// The SAT bounded engines on a drawn tree of 1,000 frozen failures and
// 6,476 cut sets, all at bound 0, against the simple-path engine: each cut
// set is one search on the bound's solver. Started again from the first
// decision after every blocking clause, each of those searches decided
// the failures again (some four times the propagations of the
// simple-path engine's run, which goes on from the last search's decisions); going on from them too, the
// engines cost about the same. The work is counted in the solvers' unit
// propagations, which do not depend on the machine or its load. Their cut
// sets are set algebra's.
TEST(FaultTreeCorpus, BoundedSearchesOfOneBoundGoOnFromTheLastOnesDecisions) {
  const Tree t = ftcorpus::random_tree(10, 1000, 2000);
  const CutSets expected = set_algebra_cut_sets(t);
  long long work[3] = {0, 0, 0};
  const char* const engines[3] = {"sbmc", "bmc", "bmc_inc"};
  for (int i = 0; i < 3; ++i) {
    work[i] = bounded_run_work(t, true, engines[i], 0, 0, Cdcl_propagations_of_process, expected, engines[i]);
    ASSERT_GE(work[i], 0);
  }
  for (int i = 1; i < 3; ++i)
    EXPECT_LT(work[i], 1.15 * work[0]) << engines[i] << " " << work[i] << " propagations, sbmc " << work[0];
}

// The simple-path engine with the completeness check on a drawn tree of
// failures that start off and fail for good (history variables made by
// the analysis), whose cut sets all lie at bound 1: no bound past it
// holds a path outside them. Proved on the search's whole unrolling at
// step k, each of those bounds took a proof of its own, about the search
// of bound 2's; asked once of one transition from any state, the proof
// answers every later bound, and bound 3 adds little to bound 2. The work
// is counted in the solvers' conflicts; the cut sets are set algebra's.
TEST(FaultTreeCorpus, SimplePathBoundsPastTheLastCutSetShareOneProof) {
  const Tree t = ftcorpus::random_tree(4, 300, 300);
  const CutSets expected = set_algebra_cut_sets(t);
  long long work[3] = {0, 0, 0};
  for (int k = 1; k <= 3; ++k) {
    const std::string label = "sbmc -c -k " + std::to_string(k);
    work[k - 1] = bounded_run_work(t, false, "sbmc", k, 0, Cdcl_conflicts_of_process, expected, label);
    ASSERT_GE(work[k - 1], 0);
  }
  EXPECT_LT(work[2] - work[1], (work[1] - work[0]) / 2)
      << "conflicts to bound 1 " << work[0] << ", 2 " << work[1] << ", 3 " << work[2];
}

// The simple-path engine with the completeness check on drawn trees of
// frozen failures (the analysis makes their history bits, which start at
// the failures' values and keep them): no transition changes a state, and
// the check of bound 1 ends the run. Its proof comes off the first step's
// equalities without a conflict, so a run of bound 3 takes the conflicts
// of the run of bound 0, which checks nothing past bound 0; refuted by the
// solver bit by bit, the check took some two conflicts per history bit
// (2,378 on a tree of 1,000 events, 0.04 s, as long as the search's blocking
// of its 6,476 cut sets). The work is counted in the solvers' conflicts; the
// cut sets are set algebra's in both runs.
TEST(FaultTreeCorpus, FrozenFailuresEndTheSimplePathRunAtBoundOneWithoutAConflict) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const Tree t = ftcorpus::random_tree(700 + seed, 10 + 15 * static_cast<int>(seed), 400);
    const CutSets expected = set_algebra_cut_sets(t);
    const long long to0 =
        bounded_run_work(t, true, "sbmc", 0, 0, Cdcl_conflicts_of_process, expected, t.name + " sbmc -c -k 0");
    const long long to3 =
        bounded_run_work(t, true, "sbmc", 3, 0, Cdcl_conflicts_of_process, expected, t.name + " sbmc -c -k 3");
    ASSERT_GE(to0, 0);
    EXPECT_EQ(to0, to3) << t.name << ": conflicts to bound 0 " << to0 << ", to bound 3 " << to3;
  }
}

// The plain and incremental SAT engines on a drawn tree of 1,000 failures
// that start off and fail for good, whose 3,639 cut sets lie at bound 1:
// the search that finds no further one, with the failures preferred off,
// goes through the ways of failing few variables before it proves there
// is none (on the incremental engine some three times the conflicts of the
// run up to the last cut set, which -T ends right there); asked of a plain
// solver once it has gone on for a while, it costs little. The work is
// counted in the solvers' conflicts, which do not depend on the machine or
// its load. The cut sets are set algebra's in every run.
TEST(FaultTreeCorpus, TheBoundedSearchThatFindsNoFurtherCutSetCostsLittle) {
  const Tree t = ftcorpus::random_tree(6, 1000, 2000);
  const CutSets expected = set_algebra_cut_sets(t);
  for (const char* engine : {"bmc", "bmc_inc"}) {
    long long work[2] = {0, 0};
    const int limits[2] = {0, static_cast<int>(expected.size())};
    for (int i = 0; i < 2; ++i) {
      const std::string label = std::string(engine) + " -T " + std::to_string(limits[i]);
      work[i] = bounded_run_work(t, false, engine, 1, limits[i], Cdcl_conflicts_of_process, expected, label);
      ASSERT_GE(work[i], 0);
    }
    EXPECT_LT(work[0], 2 * work[1]) << engine << ": whole run " << work[0] << " conflicts, up to the last cut set "
                                    << work[1];
  }
}

// The SAT bounded engines, whose failures are decided by activity and off
// first, on small random trees with negations (not monotone in the
// events), frozen failures at bound 0 and permanent ones at bound 1, with
// and without a limit on the failures of a cut set (-N): their cut sets
// are brute force's minimal failure sets under which the top event holds.
TEST(FaultTreeCorpus, SatBoundedCutSetsOfTreesWithNegationsAgreeWithBruteForce) {
  const char* const engines[] = {"bmc", "bmc_inc", "sbmc"};
  std::size_t cut_sets = 0;
  for (unsigned seed = 1; seed <= 30; ++seed) {
    Tree t = with_negations(ftcorpus::random_tree(seed, 6 + static_cast<int>(seed % 7), 120), seed);
    const bool frozen = seed % 2 == 0;
    const int failures = seed % 3 == 0 ? 2 : -1;
    t.order_limit = failures;
    CutSets expected;
    double probability = 0;
    brute_force(t, &expected, &probability);
    t.order_limit = 0;
    const std::string engine = engines[seed % 3];
    SaEnv s;
    ASSERT_TRUE(set_up_for_sat_engines(s, ftcorpus::smv_model(t, frozen), ftcorpus::task_file(t, false)));
    const SaProperty prop = SaEnv::invariant(s.env(), "top");
    ASSERT_NE(nullptr, prop);
    const int k = frozen ? 0 : 1;
    FaultTree* tree = nullptr;
    const int status = run_sat_bounded(s, prop.get(), engine, k, failures, &tree);
    ASSERT_EQ(0, status) << t.name << " " << engine << "\n" << s.err();
    const CutSets found = tree != nullptr ? SaEnv::cut_sets_of(tree) : CutSets{};
    EXPECT_EQ(expected, found) << t.name << " " << engine << " failures " << failures << "\n"
                               << ftcorpus::smv_model(t, frozen);
    cut_sets += expected.size();
  }
  EXPECT_GT(cut_sets, 40u) << "the random trees should not be trivial";
}

// The same at bounds 2 and 3, on every SAT bounded engine for each drawn
// tree: the searches of one bound go on from the last one's decisions
// over several steps of failure variables, of which only those of the
// last step are preferred; the permanent and frozen failures of every
// step up to the bound give brute force's sets again.
TEST(FaultTreeCorpus, SatBoundedCutSetsAtLaterBoundsAgreeWithBruteForce) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    Tree t = with_negations(ftcorpus::random_tree(200 + seed, 6 + static_cast<int>(seed % 6), 120), seed);
    const bool frozen = seed % 2 == 0;
    const int failures = seed % 3 == 0 ? 2 : -1;
    const int k = 2 + static_cast<int>(seed / 2 % 2);
    t.order_limit = failures;
    CutSets expected;
    double probability = 0;
    brute_force(t, &expected, &probability);
    t.order_limit = 0;
    for (const char* engine : {"bmc", "bmc_inc", "sbmc"}) {
      SaEnv s;
      ASSERT_TRUE(set_up_for_sat_engines(s, ftcorpus::smv_model(t, frozen), ftcorpus::task_file(t, seed % 4 == 1)));
      const SaProperty prop = SaEnv::invariant(s.env(), "top");
      ASSERT_NE(nullptr, prop);
      FaultTree* tree = nullptr;
      const int status = run_sat_bounded(s, prop.get(), engine, k, failures, &tree);
      const std::string label = t.name + " " + engine + " -k " + std::to_string(k);
      ASSERT_EQ(0, status) << label << "\n" << s.err();
      const CutSets found = tree != nullptr ? SaEnv::cut_sets_of(tree) : CutSets{};
      EXPECT_EQ(expected, found) << label << " failures " << failures << "\n" << ftcorpus::smv_model(t, frozen);
    }
  }
}

// The model of a tree where every event has an alias held equal to it by an
// invariant, and the gates read the aliases of the odd events: the solver
// may replace a failure variable by its alias, so that deciding the failures
// off first no longer yields a minimal set by itself. The cut sets, on the
// SMT bounded engine and both parametric roads, stay the brute force's.
std::string aliased_model(const Tree& t, bool frozen) {
  const std::string m = ftcorpus::smv_model(t, frozen);
  const std::size_t defines = m.find("DEFINE\n");
  assert(defines != std::string::npos);
  std::string aliases = "VAR\n", invariants;
  for (std::size_t e = 0; e < t.probabilities.size(); ++e) {
    const std::string v = ftcorpus::event_name(static_cast<int>(e));
    aliases += "  a_" + v + " : boolean;\n";
    invariants += "INVAR " + v + " <-> a_" + v + "\n";
  }
  const std::string gates = std::regex_replace(m.substr(defines), std::regex("\\b(e[0-9]*[13579])\\b"), "a_$1");
  return m.substr(0, defines) + aliases + invariants + gates;
}

TEST(FaultTreeCorpus, FailuresAliasedByInvariantsKeepTheirMinimalCutSets) {
  for (unsigned seed = 1; seed <= 16; ++seed) {
    const Tree t = ftcorpus::random_tree(seed, 4 + static_cast<int>(seed % 7), 40);
    const bool frozen = seed % 2 == 0;
    CutSets expected;
    double probability = 0;
    brute_force(t, &expected, &probability);
    SaEnv s;
    ASSERT_TRUE(s.load_text(aliased_model(t, frozen), ftcorpus::task_file(t, seed % 4 == 1))) << s.err();
    on_both_parametric_roads(
        s, t.name,
        [&](Prop* prop, bool smt, FaultTree** tree) {
          return cutsets_to_fault_tree(s.env(), prop, nullptr, true, true, false, false, -1, nullptr, "", smt, true,
                                       false, tree);
        },
        [&](bool smt, FaultTree* tree) {
          EXPECT_EQ(expected, SaEnv::cut_sets_of(tree)) << t.name << (smt ? " -i" : "") << "\n"
                                                        << aliased_model(t, frozen);
        });
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(0, Sa_prepare_analysis(s.env(), SA_ENGINE_SMT, true, true, false, false)) << s.err();
    const SaProperty prop = SaEnv::invariant(s.env(), "top");
    ASSERT_NE(nullptr, prop);
    FaultTree* tree = nullptr;
    int status = 1;
    s.guarded([&] {
      status = find_mcs_qsol_bmc_invar(s.env(), prop.get(), true, frozen ? 0 : 2, 0, 0, true, true, false, false, -1,
                                       nullptr, "", &tree, nullptr);
    });
    ASSERT_EQ(0, status) << t.name << "\n" << s.err();
    ASSERT_NE(nullptr, tree) << t.name;
    EXPECT_EQ(expected, SaEnv::cut_sets_of(tree)) << t.name << " bounded\n" << aliased_model(t, frozen);
  }
}

}  // namespace
