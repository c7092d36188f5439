// Static fault trees (AND, OR and k-out-of-n gates, shared events and
// subtrees) written as models with one failure variable per basic event and
// a task file without history variables, as the fault-tree benchmark writes
// them: the analysis adds its own history variables. Hand-sized trees are
// checked against cut sets and probabilities worked out by hand, small
// random trees against brute force (the minimal failure sets under which
// the top event holds; the probability summed over all failure sets).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/FaultTreeCorpus.h"
#include "safety/tests/sa/SaEnv.h"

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
  return trees;
}

SaResult analyse(SaEnv& s, const Tree& t, bool frozen) {
  EXPECT_TRUE(s.load_text(ftcorpus::smv_model(t, frozen), ftcorpus::task_file(t))) << s.err();
  return s.fault_tree("top");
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

// Minimal failure sets of the top event and its probability, by
// enumerating every failure set of the tree's events.
void brute_force(const Tree& t, CutSets* cut_sets, double* probability) {
  const std::size_t n = t.probabilities.size();
  std::vector<char> holds(std::size_t{1} << n);
  *probability = 0;
  for (std::size_t set = 0; set < holds.size(); ++set) {
    std::vector<char> failed(n);
    double p = 1;
    for (std::size_t e = 0; e < n; ++e) {
      failed[e] = static_cast<char>((set >> e) & 1u);
      const double pe = std::atof(t.probabilities[e].c_str());
      p *= failed[e] ? pe : 1 - pe;
    }
    holds[set] = ftcorpus::top_holds(t, failed) ? 1 : 0;
    if (holds[set]) *probability += p;
  }
  for (std::size_t set = 0; set < holds.size(); ++set) {
    if (!holds[set]) continue;
    bool minimal = true;
    for (std::size_t e = 0; minimal && e < n; ++e)
      if (((set >> e) & 1u) && holds[set & ~(std::size_t{1} << e)]) minimal = false;
    if (!minimal) continue;
    std::set<std::string> events;
    for (std::size_t e = 0; e < n; ++e)
      if ((set >> e) & 1u) events.insert(ftcorpus::event_name(static_cast<int>(e)));
    cut_sets->insert(events);
  }
}

TEST(FaultTreeCorpus, SmallRandomTreesAgreeWithBruteForce) {
  std::size_t cut_sets = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const Tree t = ftcorpus::random_tree(seed, 4 + static_cast<int>(seed % 7), 40);
    CutSets expected;
    double p = 0;
    brute_force(t, &expected, &p);
    SaEnv s;
    const SaResult r = analyse(s, t, seed % 2 == 0);
    ASSERT_EQ(0, r.status) << t.name << "\n" << s.err();
    EXPECT_EQ(expected, r.cut_sets) << t.name << "\n" << ftcorpus::smv_model(t, false);
    EXPECT_NEAR(p, r.probability, 1e-12) << t.name;
    cut_sets += expected.size();
  }
  EXPECT_GT(cut_sets, 80u) << "the random trees should not be trivial";
}

}  // namespace
