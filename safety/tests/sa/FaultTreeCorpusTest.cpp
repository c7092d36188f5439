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
#include <set>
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

// The benchmark reads installed example trees back from Open-PSA texts; a
// tree it reads wrongly would be timed against a different tree.
CutSets renamed(const CutSets& sets, const std::vector<std::string>& names) {
  CutSets out;
  for (const auto& set : sets) {
    std::set<std::string> events;
    for (const std::string& e : set) events.insert(names[static_cast<std::size_t>(std::atoi(e.c_str() + 1) - 1)]);
    out.insert(events);
  }
  return out;
}

TEST(FaultTreeCorpus, OpenPsaTextsReadBackAsTheSameTree) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    const Tree t = ftcorpus::random_tree(seed, 4 + static_cast<int>(seed % 7), 40);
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
      {"<define-gate name=\"t\"><not><event name=\"a\"/></not></define-gate>", "<not>"},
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

}  // namespace
