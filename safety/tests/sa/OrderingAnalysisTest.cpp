// The ordering analysis against a brute-force reference.
//
// Small models are generated from a seed: latched failure variables that may
// fail only under a guard over the current state, a three-valued mode that
// moves on nondeterministically, and a top-level event over both. For every
// minimal cut set of two or more failures the reference explores the
// model's states explicitly, recording the order in which the failures first
// occur, and collects the orders (ranks of the first occurrences) with which
// the event is reached with all of them present. The scenarios the analysis
// prints must cover exactly those orders among all rankings of the failures,
// and none of them may be dropped without losing one.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <queue>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "safety/core/sa/fmea/fmeaOrder.h"
#include "safety/core/sa/utils/nodeUtils.h"
#include "safety/tests/sa/SaEnv.h"

namespace {

// A guard or event over a state: a disjunction of conjunctions of literals.
// A literal is a failure (index >= 0, wanted value) or the mode (index -1,
// mode value wanted or not).
struct Literal {
  int var;
  int value;
  bool positive;
};
using Term = std::vector<Literal>;
using Formula = std::vector<Term>;  // empty: TRUE when used as a guard

struct State {
  std::vector<int> fail;
  int mode = 0;
  bool operator<(const State& o) const { return std::tie(fail, mode) < std::tie(o.fail, o.mode); }
};

bool holds(const Literal& l, const State& s) {
  const bool eq = l.var < 0 ? s.mode == l.value : s.fail[static_cast<std::size_t>(l.var)] == l.value;
  return eq == l.positive;
}
bool holds(const Term& t, const State& s) {
  for (const Literal& l : t)
    if (!holds(l, s)) return false;
  return true;
}
bool holds(const Formula& f, const State& s, bool empty_value) {
  if (f.empty()) return empty_value;
  for (const Term& t : f)
    if (holds(t, s)) return true;
  return false;
}

std::string text(const Literal& l) {
  if (l.var < 0) return std::string("mode ") + (l.positive ? "= " : "!= ") + std::to_string(l.value);
  const std::string v = std::string("f").append(std::to_string(l.var));
  return (l.value == 1) == l.positive ? v : std::string("!").append(v);
}
std::string text(const Formula& f) {
  if (f.empty()) return "TRUE";
  std::string out;
  for (const Term& t : f) {
    std::string term;
    for (const Literal& l : t) term += (term.empty() ? "" : " & ") + text(l);
    out += (out.empty() ? "(" : " | (") + term + ")";
  }
  return out;
}

struct Model {
  int n = 0;
  std::vector<Formula> guard;  // per failure: when it may occur
  bool mode_waits = false;     // whether the mode may stay where it is
  Formula event;

  std::string smv() const {
    std::string s = "MODULE main\nVAR\n  mode : 0..2;\n";
    for (int i = 0; i < n; ++i) s.append("  f").append(std::to_string(i)).append(" : boolean;\n");
    s += "ASSIGN\n  init(mode) := 0;\n  next(mode) := case mode = 2 : " +
         std::string(mode_waits ? "{2, 0}" : "0") + "; TRUE : " + (mode_waits ? "{mode, mode + 1}" : "mode + 1") +
         "; esac;\n";
    for (int i = 0; i < n; ++i) {
      const std::string v = std::string("f").append(std::to_string(i));
      s += "  init(" + v + ") := FALSE;\n  next(" + v + ") := case " + v + " : TRUE; " +
           text(guard[static_cast<std::size_t>(i)]) + " : {TRUE, FALSE}; TRUE : FALSE; esac;\n";
    }
    return s;
  }

  std::vector<State> successors(const State& s) const {
    std::vector<int> modes = {s.mode == 2 ? 0 : s.mode + 1};
    if (mode_waits) modes.push_back(s.mode);
    std::vector<State> out;
    for (int m : modes) {
      std::vector<State> partial = {State{{}, m}};
      for (int i = 0; i < n; ++i) {
        std::vector<int> values;
        if (s.fail[static_cast<std::size_t>(i)] == 1) {
          values = {1};
        } else if (holds(guard[static_cast<std::size_t>(i)], s, true)) {
          values = {0, 1};
        } else {
          values = {0};
        }
        std::vector<State> next;
        for (const State& p : partial)
          for (int v : values) {
            State q = p;
            q.fail.push_back(v);
            next.push_back(q);
          }
        partial.swap(next);
      }
      out.insert(out.end(), partial.begin(), partial.end());
    }
    return out;
  }
};

Model random_model(unsigned seed, int n) {
  std::mt19937 rng(seed);
  auto pick = [&](int k) { return static_cast<int>(rng() % static_cast<unsigned>(k)); };
  auto literal = [&](int failures) {
    if (failures == 0 || pick(3) == 0) return Literal{-1, pick(3), pick(2) == 0};
    return Literal{pick(failures), 1, pick(2) == 0};
  };
  Model m;
  m.n = n;
  m.mode_waits = pick(2) == 0;
  for (int i = 0; i < n; ++i) {
    Formula g;
    const int terms = pick(3);  // 0: no guard
    for (int t = 0; t < terms; ++t) {
      Term term = {literal(n)};
      if (pick(2) == 0) term.push_back(literal(n));
      g.push_back(term);
    }
    m.guard.push_back(g);
  }
  // The event: every failure in some term, each term two or three
  // failures, sometimes with a mode literal.
  const int terms = 1 + pick(2);
  for (int t = 0; t < terms; ++t) {
    Term term;
    std::set<int> used;
    const int size = 2 + pick(std::min(2, n - 1));
    while (static_cast<int>(used.size()) < size) used.insert(pick(n));
    for (int v : used) term.push_back({v, 1, true});
    if (pick(3) == 0) term.push_back(literal(0));
    m.event.push_back(term);
  }
  return m;
}

// A ranking of the cut set's failures: the rank of each one's first
// occurrence (equal ranks: same step), compacted to 0..k.
using Ranks = std::vector<int>;

// Every ranking with which the event is reached, all failures of the cut
// set present: explicit search over (state, ranks so far).
std::set<Ranks> feasible_orders(const Model& m, const std::vector<int>& cut) {
  using Node = std::pair<State, Ranks>;
  std::set<Node> seen;
  std::queue<Node> todo;
  auto record = [&](const State& s, Ranks r) {
    int top = -1;
    for (int x : r) top = std::max(top, x);
    for (std::size_t i = 0; i < cut.size(); ++i)
      if (r[i] < 0 && s.fail[static_cast<std::size_t>(cut[i])] == 1) r[i] = top + 1;
    Node node{s, r};
    if (seen.insert(node).second) todo.push(node);
  };
  record(State{std::vector<int>(static_cast<std::size_t>(m.n), 0), 0}, Ranks(cut.size(), -1));
  std::set<Ranks> found;
  while (!todo.empty()) {
    const Node node = todo.front();
    todo.pop();
    bool all = true;
    for (int r : node.second) all = all && r >= 0;
    if (all && holds(m.event, node.first, false)) found.insert(node.second);
    for (const State& s : m.successors(node.first)) record(s, node.second);
  }
  return found;
}

// Every ranking of k items (weak orders), compacted.
std::vector<Ranks> all_rankings(std::size_t k) {
  std::vector<Ranks> out;
  Ranks r(k, 0);
  std::function<void(std::size_t)> go = [&](std::size_t i) {
    if (i == k) {
      std::set<int> used(r.begin(), r.end());
      if (static_cast<int>(used.size()) == *used.rbegin() + 1) out.push_back(r);
      return;
    }
    for (int v = 0; v < static_cast<int>(k); ++v) {
      r[i] = v;
      go(i + 1);
    }
  };
  go(0);
  return out;
}

// One printed scenario: relations between named failures.
struct Relation {
  std::string first, second, how;  // how: "before" or "simult"
};
using Scenario = std::vector<Relation>;

bool satisfies(const Ranks& r, const std::map<std::string, std::size_t>& index, const Scenario& s) {
  for (const Relation& rel : s) {
    const int a = r[index.at(rel.first)], b = r[index.at(rel.second)];
    if (rel.how == "before" ? !(a < b) : a != b) return false;
  }
  return true;
}

// The listings of the analysis: the minimal cut sets (failure names, in
// order) and, per cut set of two or more failures, its scenarios.
struct Listing {
  std::vector<std::vector<std::string>> cut_sets;
  std::vector<std::vector<Scenario>> orderings;
};

Listing parse(const std::string& out) {
  Listing l;
  std::istringstream in(out);
  enum { NONE, CUTS, ORDERS } section = NONE;
  for (std::string line; std::getline(in, line);) {
    if (line.find("MINIMAL CUT SETS") != std::string::npos && line[0] == '*') {
      section = CUTS;
    } else if (line.find("ORDERING ANALYSIS OUTPUT") != std::string::npos) {
      section = ORDERS;
      l.orderings.emplace_back();
    } else if (line.find("STATISTICS") != std::string::npos || line.find("PRIME IMPLICANTS") != std::string::npos) {
      section = NONE;
    } else if (line.find(") ---") != std::string::npos) {
      if (section == CUTS) l.cut_sets.emplace_back();
      if (section == ORDERS) l.orderings.back().emplace_back();
    } else if (section == CUTS && line.rfind("    f", 0) == 0) {
      l.cut_sets.back().push_back(line.substr(4, line.find(' ', 4) - 4));
    } else if (section == ORDERS && line.find("  **") != std::string::npos) {
      std::istringstream words(line);
      std::string a, eq1, va, how, b, eq2, vb;
      words >> a >> eq1 >> va >> how >> b >> eq2 >> vb;
      l.orderings.back().back().push_back({a, b, how.substr(2, how.size() - 4)});
    }
  }
  return l;
}

struct Seed {
  unsigned seed;
  int failures;
};

class OrderingReference : public ::testing::TestWithParam<Seed> {};

TEST_P(OrderingReference, ScenariosCoverExactlyTheFeasibleOrders) {
  const Model m = random_model(GetParam().seed, GetParam().failures);
  SCOPED_TRACE(m.smv() + "event: " + text(m.event));
  std::vector<SaFaultMode> modes;
  for (int i = 0; i < m.n; ++i) {
    modes.push_back({std::string("fm").append(std::to_string(i)), std::string("f").append(std::to_string(i)), 0.1});
  }
  SaEnv s;
  ASSERT_TRUE(s.load_text(m.smv(), SaEnv::task_text(modes))) << s.err();
  Prop* prop = Prop_create_from_string(s.env(), text(m.event).c_str(), Prop_Invar);
  ASSERT_NE(nullptr, prop);
  Prop_set_environment_fsms(s.env(), prop);
  FaultTree* tree = nullptr;
  bdd_ptr f = nullptr;
  int status = 1;
  ASSERT_TRUE(s.guarded([&] {
    status = compute_fault_tree_bdd(s.env(), prop, false, false, true, false, false, true, -1, nullptr, "", &tree, &f);
  })) << s.err();
  const std::string out = s.out();
  if (f != nullptr) bdd_free(s.dd(), f);
  Prop_destroy(prop);
  ASSERT_EQ(0, status) << s.err();

  const Listing listing = parse(out);
  std::size_t ordered = 0;
  int checked = 0;
  for (const std::vector<std::string>& names : listing.cut_sets) {
    if (names.size() < 2) continue;
    ASSERT_LT(ordered, listing.orderings.size()) << out;
    const std::vector<Scenario>& scenarios = listing.orderings[ordered++];
    std::vector<int> cut;
    std::map<std::string, std::size_t> index;
    for (const std::string& v : names) {
      index[v] = cut.size();
      cut.push_back(std::stoi(v.substr(1)));
    }
    const std::set<Ranks> feasible = feasible_orders(m, cut);
    ASSERT_FALSE(feasible.empty()) << "a minimal cut set is reachable";
    ASSERT_FALSE(scenarios.empty());
    const std::vector<Ranks> rankings = all_rankings(cut.size());
    for (const Ranks& r : rankings) {
      bool covered = false;
      for (const Scenario& sc : scenarios) covered = covered || satisfies(r, index, sc);
      EXPECT_EQ(feasible.count(r) != 0, covered) << "ranking of cut set " << ordered << ":"
                                                 << ::testing::PrintToString(r) << "\n" << out;
    }
    // Irredundant: every scenario covers a feasible ranking no other covers.
    for (std::size_t k = 0; k < scenarios.size() && scenarios.size() > 1; ++k) {
      bool needed = false;
      for (const Ranks& r : feasible) {
        if (!satisfies(r, index, scenarios[k])) continue;
        bool elsewhere = false;
        for (std::size_t j = 0; j < scenarios.size(); ++j) elsewhere = elsewhere || (j != k && satisfies(r, index, scenarios[j]));
        needed = needed || !elsewhere;
      }
      EXPECT_TRUE(needed) << "scenario " << k + 1 << " of cut set " << ordered << "\n" << out;
    }
    ++checked;
  }
  EXPECT_EQ(ordered, listing.orderings.size()) << out;
  EXPECT_GT(checked, 0) << "the model has a cut set of two failures or more\n" << out;
}

// A cut set without listed events is only named; one with a single event
// has no pair to order and keeps its static subtree under the next name; the
// comparison layer is gone afterwards.
TEST(OrderingAnalysisSteps, CutSetsWithoutPairsKeepTheirStaticTrees) {
  SaEnv s;
  ASSERT_TRUE(s.load({{"fm0", "f0", 0.1}, {"fm1", "f1", 0.2}})) << s.err();
  Prop* prop = Prop_create_from_string(s.env(), "f0 | f1", Prop_Invar);
  Prop_set_environment_fsms(s.env(), prop);
  FaultTree* tree = nullptr;
  int status = 1;
  ASSERT_TRUE(s.guarded([&] {
    status = compute_fault_tree_bdd(s.env(), prop, false, false, true, false, false, false, -1, nullptr, "", &tree,
                                    nullptr);
  }));
  Prop_destroy(prop);
  ASSERT_EQ(0, status);
  ASSERT_EQ(2, ft_list_length(ft_get_children(tree)));
  SaLiteralList single = {{"f1", "TRUE"}};
  std::vector<SaLiteralList*> table = {nullptr, &single};
  std::vector<FaultTree*> out(3, nullptr);
  int cfg = 0, gates = 0;
  BddFsm* fsm = PellumEnv_get<BddFsm>(s.env(), ENV_BDD_FSM);
  Node* event = string2node(BddFsm_get_bdd_encoding(fsm), "f1");
  ASSERT_TRUE(s.guarded([&] { status = compute_orderings(s.env(), fsm, event, &table, 2, tree, &out, &cfg, &gates); }))
      << s.err();
  ASSERT_EQ(0, status);
  EXPECT_STREQ("fault_cfg_1", ft_get_name(out[0]));
  EXPECT_STREQ("fault_cfg_2", ft_get_name(out[1]));
  EXPECT_EQ(ft_list_get(ft_get_children(tree), 1), out[1]);
  EXPECT_EQ(2, cfg);
  EXPECT_EQ(0, gates);
  EXPECT_NE(std::string::npos, s.out().find("[No constraint on possible orderings]")) << s.out();
  SymbTable* st = PellumEnv_get<SymbTable>(s.env(), ENV_SYMB_TABLE);
  EXPECT_EQ(nullptr, SymbTable_get_layer(st, "_COMPARISON_LAYER_"));
  EXPECT_FALSE(ordering_tables_exist());
}

// Seeds whose models have cut sets of two to four failures with various
// order constraints: several cut sets per model, up to six scenarios per
// cut set.
INSTANTIATE_TEST_SUITE_P(SmallModels, OrderingReference,
                         ::testing::Values(Seed{7, 3}, Seed{8, 4}, Seed{10, 4}, Seed{16, 4}, Seed{26, 4}, Seed{36, 4}, Seed{42, 4}, Seed{59, 3}, Seed{65, 3}, Seed{83, 3}, Seed{86, 4}, Seed{88, 4}, Seed{94, 4}, Seed{9, 3}, Seed{33, 3}));

}  // namespace
