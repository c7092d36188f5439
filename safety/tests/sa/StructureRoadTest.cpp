// The structure road of the BDD fault-tree engine (events of gates: cut
// sets, probability and configuration count from the event's gates) on
// drawn trees of tangled gates (events and subtrees read by many gates,
// at-least-k gates), frozen, permanent and transient
// failures, with and without negations. Where the road answers, its cut
// sets are the plain road's (the minimisation of the failure-state set,
// the same diagram), its probability and count brute force's (with
// negations: the probability that a minimal set happens, and a bound of
// the count); it declines exactly when the event reads a transient
// failure, or when some failure configuration is not reachable.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <new>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/tests/support/AddressSpaceCap.h"
#include "safety/core/sa/saCutFamily.h"
#include "safety/core/sa/saEventOrder.h"
#include "safety/core/sa/saFailureVars.h"
#include "safety/core/sa/saFamilyChance.h"
#include "safety/core/sa/saGateCutSets.h"
#include "safety/core/sa/saGateGraph.h"
#include "safety/core/sa/saGateProbability.h"
#include "safety/core/sa/saModularFt.h"
#include "safety/core/sa/saPrimes.h"
#include "safety/core/sa/saPrint.h"
#include "safety/tests/sa/SaEnv.h"
#include "tests/support/FaultTreeCorpus.h"

namespace {

using ftcorpus::Gate;
using ftcorpus::GateKind;
using ftcorpus::Tree;

// A tree of n events whose gates read earlier gates and events at random,
// so that events and whole subtrees are read by several gates; with
// negations some inputs are NOT gates.
Tree tangled_tree(std::mt19937& rng, int n, bool negations) {
  static const char* const kProbabilities[] = {"0.1", "0.25", "0.5", "0.05", "0.3", "0.75"};
  Tree t;
  t.name = "tangled" + std::to_string(n);
  for (int e = 0; e < n; ++e) t.probabilities.emplace_back(kProbabilities[rng() % 6]);
  const int gates = 2 + static_cast<int>(rng() % static_cast<unsigned>(n));
  for (int g = 0; g < gates; ++g) {
    Gate gate;
    const int inputs = 2 + static_cast<int>(rng() % 3);
    for (int i = 0; i < inputs; ++i) {
      int in = g > 0 && rng() % 2 == 0 ? ftcorpus::gate_input(static_cast<int>(rng() % t.gates.size()))
                                       : static_cast<int>(rng() % static_cast<unsigned>(n));
      if (negations && rng() % 4 == 0) {
        Gate no;
        no.kind = GateKind::Not;
        no.inputs = {in};
        t.gates.push_back(no);
        in = ftcorpus::gate_input(static_cast<int>(t.gates.size()) - 1);
      }
      gate.inputs.push_back(in);
    }
    const unsigned pick = rng() % 3;
    gate.kind = pick == 0 ? GateKind::Or : pick == 1 ? GateKind::And : GateKind::AtLeast;
    if (gate.kind == GateKind::AtLeast) {
      if (inputs < 3)
        gate.kind = GateKind::Or;
      else
        gate.k = 2 + static_cast<int>(rng() % static_cast<unsigned>(inputs - 2));
    }
    t.gates.push_back(gate);
  }
  return t;
}

// The model of t, frozen or permanent, the events of the mask transient
// (a failure that may turn FALSE again).
std::string tree_model(const Tree& t, bool frozen, unsigned transient) {
  std::string m = ftcorpus::smv_model(t, frozen);
  for (std::size_t e = 0; e < t.probabilities.size() && !frozen; ++e) {
    if (((transient >> e) & 1u) == 0) continue;
    const std::string v = ftcorpus::event_name(static_cast<int>(e));
    const std::string permanent = "next(" + v + ") := case " + v + " : TRUE; TRUE : {TRUE, FALSE}; esac;";
    const std::size_t at = m.find(permanent);
    if (at != std::string::npos) m.replace(at, permanent.size(), "next(" + v + ") := {TRUE, FALSE};");
  }
  return m;
}

// Brute force over every failure set: the number of minimal sets under
// which the top holds, its probability, the probability that one of the
// minimal sets happens (the same for a monotone top) and the number of
// sets.
struct Brute {
  std::size_t cut_sets = 0;
  double probability = 0;
  double union_probability = 0;
  double configurations = 0;
};
Brute brute_force(const Tree& t) {
  const std::size_t n = t.probabilities.size();
  Brute b;
  std::vector<char> holds(std::size_t{1} << n), below(holds.size());
  for (std::size_t set = 0; set < holds.size(); ++set) {
    std::vector<char> failed(n);
    double p = 1;
    for (std::size_t e = 0; e < n; ++e) {
      failed[e] = static_cast<char>((set >> e) & 1u);
      const double pe = std::atof(t.probabilities[e].c_str());
      p *= failed[e] != 0 ? pe : 1 - pe;
    }
    holds[set] = ftcorpus::top_holds(t, failed) ? 1 : 0;
    for (std::size_t e = 0; e < n; ++e) {
      const std::size_t less = set & ~(std::size_t{1} << e);
      if (less != set && (holds[less] != 0 || below[less] != 0)) below[set] = 1;
    }
    if (holds[set] != 0 || below[set] != 0) b.union_probability += p;
    if (holds[set] != 0) {
      b.probability += p;
      b.configurations += 1;
      if (below[set] == 0) ++b.cut_sets;
    }
  }
  return b;
}

// The events the top reads.
std::set<int> read_events(const Tree& t) {
  std::vector<int> events, gates;
  ftcorpus::depth_first(t, &events, &gates);
  return {events.begin(), events.end()};
}

bool has_negation(const Tree& t) {
  std::vector<int> events, gates;
  ftcorpus::depth_first(t, &events, &gates);
  for (int g : gates)
    if (t.gates[static_cast<std::size_t>(g)].kind == GateKind::Not) return true;
  return false;
}

// The engine's fault tree of "top" on the loaded model, asked for as the
// command asks (the cut sets' union too), and the probability it notes
// (-1: none noted, the plain road answered).
struct EngineTree {
  int status = 1;
  FaultTree* tree = nullptr;
  double probability = -1;
};
EngineTree engine_tree(SaEnv& s) {
  EngineTree r;
  Prop* prop = Prop_create_from_string(s.env(), "top", Prop_Invar);
  Prop_set_environment_fsms(s.env(), prop);
  bdd_ptr f = nullptr, cut_union = nullptr;
  s.guarded([&] {
    r.status = compute_fault_tree_bdd(s.env(), prop, false, false, true, false, false, false, -1, nullptr, "", &r.tree,
                                      &f, &cut_union, &r.probability);
  });
  Prop_destroy(prop);
  const BddHandle owned_f(s.dd(), f), owned_union(s.dd(), cut_union);
  return r;
}

// The road run on "top" of the loaded model as the engine runs it, and the
// plain road's answer beside it: the failure-state set from the reachable
// states, minimised.
struct Roads {
  std::optional<SaModularAnswer> road;
  BddHandle plain_cut_sets;
  double plain_probability = 0, plain_configurations = 0, road_cut_sets = 0;
  double plain_union_probability = 0;  // that one of the plain road's cut sets happens
};
Roads both_roads(SaEnv& s, const SaModularOptions& options, bool plain = true) {
  PellumEnv* env = s.env();
  Roads out;
  Prop* prop = Prop_create_from_string(env, "top", Prop_Invar);
  Prop_set_environment_fsms(env, prop);
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  Node* tle = Prop_get_flattened_expr(prop, st);
  BddFsm* fsm = PellumEnv_get<BddFsm>(env, ENV_BDD_FSM);
  BddEnc* enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  sa_order_variables_by_event(enc, tle);
  NodeSeq* vars = nullptr;
  bdd_ptr fcube_ptr = nullptr, nfcube_ptr = nullptr;
  get_failure_variables(enc, is_failure_var, &vars, &fcube_ptr, &nfcube_ptr);
  const BddHandle fcube(dd, fcube_ptr), nfcube(dd, nfcube_ptr);
  BddHandle machine(dd, BddFsm_get_reachable_states(fsm));
  machine = machine & BddHandle(dd, BddFsm_get_state_constraints(fsm));
  machine = machine & BddHandle(dd, BddEnc_get_state_frozen_input_vars_mask(enc));
  const int bits = static_cast<int>(sa_cube_indices(dd, fcube.get()).size());
  out.road = sa_modular_fault_tree(env, enc, tle, machine.get(), fcube.get(), nfcube.get(), Sa_get_task(env), options);
  if (!plain) {
    NodeSeq_destroy(vars);
    Prop_destroy(prop);
    return out;
  }
  const BddHandle event(dd, BddEnc_expr_to_bdd(enc, tle, nullptr));
  const BddHandle f(dd, bdd_and_abstract(dd, event.get(), machine.get(), nfcube.get()));
  bdd_ptr mcs = nullptr;
  minimal_failure_configs(enc, f.get(), vars, fcube.get(), &mcs);
  out.plain_cut_sets = BddHandle(dd, mcs);
  out.plain_probability = bdd_probability_fresh(env, f.get(), Sa_get_task(env));
  const BddHandle closure(dd, monotone_closure(enc, vars, f.get()));
  out.plain_union_probability = bdd_probability_fresh(env, closure.get(), Sa_get_task(env));
  out.plain_configurations = bdd_count_minterm(dd, f.get(), bits);
  if (out.road) out.road_cut_sets = bdd_count_minterm(dd, out.road->cut_sets.get(), bits);
  NodeSeq_destroy(vars);
  Prop_destroy(prop);
  return out;
}

TEST(StructureRoad, EventsGiveThePlainRoadsCutSetsAndBruteForcesProbability) {
  std::mt19937 rng(2027);
  int answered = 0, answered_negated = 0, declined = 0;
  for (unsigned seed = 1; seed <= 100; ++seed) {
    const int n = 3 + static_cast<int>(seed % 9);
    const bool negations = seed % 4 == 3;
    const bool frozen = seed % 3 == 0;
    const unsigned transient = !frozen && seed % 5 == 1 ? static_cast<unsigned>(rng()) & ((1u << n) - 1) : 0;
    const Tree t = tangled_tree(rng, n, negations);
    // Now and then two read events that never fail together: not every
    // failure configuration is reachable.
    const std::set<int> read = read_events(t);
    const bool exclusive = seed % 7 == 2 && read.size() >= 2;
    std::string model = tree_model(t, frozen, transient);
    if (exclusive) {
      model += "INVAR !(" + ftcorpus::event_name(*read.begin()) + " & " + ftcorpus::event_name(*read.rbegin()) + ")\n";
    }
    bool reads_transient = false;
    for (int e : read) reads_transient = reads_transient || ((transient >> e) & 1u) != 0;
    const bool monotone = !has_negation(t) && !reads_transient && !exclusive;
    // With negations the road answers when some failure set makes the top
    // hold, with the probability that one of the minimal sets happens and
    // a lower bound of the configurations.
    const bool negated = has_negation(t) && !reads_transient && !exclusive;
    const Brute b = brute_force(t);
    for (bool expand : {true, false}) {
      SaEnv s;
      ASSERT_TRUE(s.load_text(model, ftcorpus::task_file(t))) << s.err();
      Roads r;
      s.guarded([&] { r = both_roads(s, {.fewest_configurations = 0, .expand = expand}); });
      const std::string what = "seed " + std::to_string(seed) + (expand ? "" : " (diagrams)") + "\n" + model;
      if (negated) {
        ASSERT_EQ(b.cut_sets > 0, r.road.has_value()) << what;
        if (!r.road) continue;
        ++answered_negated;
        EXPECT_EQ(r.plain_cut_sets.get(), r.road->cut_sets.get()) << what;
        EXPECT_EQ(static_cast<double>(b.cut_sets), r.road_cut_sets) << what;
        EXPECT_NEAR(b.union_probability, r.road->probability, 1e-12) << what;
        EXPECT_GE(r.road->configurations, 1) << what;
        EXPECT_LE(r.road->configurations, r.plain_configurations) << what;
        continue;
      }
      if (!monotone) {
        EXPECT_FALSE(r.road.has_value()) << what;
        ++declined;
        continue;
      }
      ASSERT_TRUE(r.road.has_value()) << what;
      ++answered;
      EXPECT_EQ(r.plain_cut_sets.get(), r.road->cut_sets.get()) << what;
      EXPECT_EQ(static_cast<double>(b.cut_sets), r.road_cut_sets) << what;
      EXPECT_NEAR(b.probability, r.road->probability, 1e-12) << what;
      EXPECT_NEAR(r.plain_probability, r.road->probability, 1e-12) << what;
      EXPECT_EQ(r.plain_configurations, r.road->configurations) << what;
    }
  }
  EXPECT_GT(answered, 30) << "the drawn trees should mostly take the road";
  EXPECT_GT(answered_negated, 10) << "the drawn trees with negations should often take the road";
  EXPECT_GT(declined, 10) << "transient failures and unreachable configurations should decline";
}

// The engine takes the road where its event has enough failure
// configurations, and the probability it hands on stands for the cut
// sets' union: the tree's probability with the note is the one computed
// from the cut sets without it (and brute force's).
TEST(StructureRoad, TheEnginesCutSetsAndNotedProbabilityAreTheTreesOwn) {
  std::mt19937 rng(5);
  int noted = 0;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    const Tree t = ftcorpus::random_tree(seed, 15 + static_cast<int>(seed % 3), 200);
    const Brute b = brute_force(t);
    SaEnv s;
    ASSERT_TRUE(s.load_text(tree_model(t, seed % 2 == 0, 0), ftcorpus::task_file(t))) << s.err();
    const EngineTree run = engine_tree(s);
    ASSERT_EQ(0, run.status) << t.name << "\n" << s.err();
    FaultTree* tree = run.tree;
    const double probability = run.probability;
    EXPECT_EQ(b.cut_sets, SaEnv::cut_sets_of(tree).size()) << t.name;
    double plain = -1, with_note = -1;
    s.guarded([&] { plain = compute_ft_probability(s.env(), Sa_get_task(s.env()), tree, false, false, nullptr); });
    EXPECT_NEAR(b.probability, plain, 1e-12) << t.name;
    if (probability < 0) continue;  // the plain road answered
    ++noted;
    EXPECT_NEAR(b.probability, probability, 1e-12) << t.name;
    sa_note_cut_set_probability(tree, probability);
    bdd_ptr root = nullptr;
    s.guarded([&] { with_note = compute_ft_probability(s.env(), Sa_get_task(s.env()), tree, false, false, &root); });
    EXPECT_EQ(nullptr, root) << t.name << ": the noted probability leaves the root without its diagram";
    if (root != nullptr) bdd_free(s.dd(), root);
    EXPECT_NEAR(plain, with_note, 1e-12) << t.name;
    sa_drop_cut_set_union();
  }
  EXPECT_GT(noted, 4) << "the trees should take the road";
}

// Threshold, AND and OR trees with some gate inputs negated (events and
// whole subtrees; half of them kept false with nothing failed), frozen or
// permanent failures, some named as their modes' history variables,
// beside failure variables the event does not read, so that the engine takes the
// road: its cut sets are brute force's minimal failure sets, the
// probability it notes and the tree's are that of one of them happening.
TEST(StructureRoad, TheEnginesCutSetsOfTreesWithNegatedInputsAreBruteForces) {
  int noted = 0;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    const Tree t =
        ftcorpus::with_negations(ftcorpus::random_tree(seed, 9 + static_cast<int>(seed % 6), 300), seed, seed % 2 == 0);
    const Brute b = brute_force(t);
    const bool frozen = seed % 3 == 0;
    std::string model = tree_model(t, frozen, 0);
    std::string task = ftcorpus::task_file(t, !frozen && seed % 4 == 1);  // some name their history variables
    model += frozen ? "FROZENVAR\n" : "VAR\n";
    for (int i = 1; i <= 16; ++i) model += "  spare" + std::to_string(i) + " : boolean;\n";
    if (!frozen) {
      model += "ASSIGN\n";
      for (int i = 1; i <= 16; ++i) {
        const std::string v = "spare" + std::to_string(i);
        model +=
            "  init(" + v + ") := FALSE;\n  next(" + v + ") := case " + v + " : TRUE; TRUE : {TRUE, FALSE}; esac;\n";
      }
    }
    std::string spares;
    for (int i = 1; i <= 16; ++i)
      spares += "<fm name=\"spare" + std::to_string(i) + "\" nominal_value=\"FALSE\" probability=\"0.01\"/>\n";
    task.insert(task.find("</fmlist>"), spares);
    SaEnv s;
    ASSERT_TRUE(s.load_text(model, task)) << s.err();
    const EngineTree run = engine_tree(s);
    ASSERT_EQ(0, run.status) << t.name << "\n" << s.err();
    FaultTree* tree = run.tree;
    const double probability = run.probability;
    const std::string what = t.name + "\n" + model;
    std::vector<char> none(t.probabilities.size(), 0);
    const bool at_once = ftcorpus::top_holds(t, none);  // the one cut set of nothing failed, the tree true
    const std::size_t expected = at_once ? 1 : b.cut_sets;
    ASSERT_NE(nullptr, tree) << what;
    EXPECT_EQ(expected, SaEnv::cut_sets_of(tree).size()) << what;
    double of_tree = -1;
    s.guarded([&] { of_tree = compute_ft_probability(s.env(), Sa_get_task(s.env()), tree, false, false, nullptr); });
    EXPECT_NEAR(b.union_probability, of_tree, 1e-12) << what;
    sa_drop_cut_set_union();
    if (b.cut_sets == 0 || at_once) continue;  // no probability to note: the tree is a constant
    EXPECT_LE(0, probability) << what << "\nthe engine should take the road";
    if (probability < 0) continue;
    ++noted;
    EXPECT_NEAR(b.union_probability, probability, 1e-12) << what;
  }
  EXPECT_GT(noted, 12) << "the trees should take the road";
}

// Hand-written events and machines at the edge of the road: negations
// anywhere (inside count(), through defines, comparisons, of constants,
// failures read both ways), defines of
// other modules, next(), variables that only sometimes equal a failure,
// transient failures, frozen and permanent mixes, INVAR and TRANS
// constraints that make some failure configuration unreachable, fairness,
// constant events. Each case says whether the road takes it; wherever it
// answers, its answer is the plain road's.
TEST(StructureRoad, EdgeModelsTakeTheRoadOnlyWithThePlainRoadsAnswer) {
  enum class Road { kDeclines, kAnswers, kEither };
  struct Case {
    const char* what;
    const char* extra;  // sections after the permanent failures e1..e4
    const char* top;
    Road road;
    bool fifth = false;  // a failure e5 of the extra sections too
  };
  const Case cases[] = {
      {"count of a negated input", "", "count(e1, !e2, e3) >= 2", Road::kAnswers},
      {"negation through a define", "DEFINE d := !e1;\n", "d | e2", Road::kAnswers},
      {"negation as a comparison", "", "(e1 = FALSE) | e2", Road::kDeclines},
      {"negated count", "", "!(count(e1, e2, e3) >= 2) | e4", Road::kAnswers},
      {"negated count over negations", "", "!(count(!e1, e2, !e3) > 1) & e4", Road::kAnswers},
      {"a failure read both ways", "", "(e1 & !e2) | (e2 & e3 & !e4)", Road::kAnswers},
      {"a failure read both ways under a count", "", "count(e1 & !e2, e2 | e3, !e1 & e4) >= 2", Road::kAnswers},
      {"a failure and its negation", "", "e1 & !e1", Road::kDeclines},
      {"a negated false event", "", "!(e1 & FALSE)", Road::kAnswers},
      {"negations that cannot hold", "", "!(e1 | TRUE) & e2", Road::kDeclines},
      {"count compared from the wrong side", "", "count(e1, e2, e3) <= 1", Road::kDeclines},
      {"define of another module", "VAR p : pair(e1, e2);\n", "p.both | e3", Road::kEither},
      {"next of a failure", "", "next(e1) | e2", Road::kEither},
      {"a lagging copy of a failure", "VAR x : boolean;\nASSIGN init(x) := FALSE; next(x) := e1;\n", "x & e2",
       Road::kDeclines},
      {"a free variable", "VAR x : boolean;\n", "x & e2", Road::kDeclines},
      {"a copy of a failure in every state", "VAR x : boolean;\nINVAR x = e1\n", "(x & e2) | e3", Road::kAnswers},
      {"a copy and its failure both read", "VAR x : boolean;\nINVAR x = e1\n", "(x & e2) | e1", Road::kEither},
      {"an input variable", "IVAR i : boolean;\n", "i | e1", Road::kDeclines},
      {"a word variable", "VAR m : 0..3;\nASSIGN init(m) := 0;\n", "(m > 1) | e1", Road::kDeclines},
      {"a transient failure read", "VAR e5 : boolean;\nASSIGN init(e5) := FALSE; next(e5) := {TRUE, FALSE};\n",
       "(e5 & e2) | e1", Road::kDeclines, true},
      {"frozen and permanent failures", "FROZENVAR e5 : boolean;\n", "(e1 & e5) | count(e2, e3, e5) >= 2",
       Road::kAnswers, true},
      {"two failures never together", "INVAR !(e1 & e2)\n", "e1 | e3", Road::kDeclines},
      {"a failure only after another", "TRANS next(e1) -> e2\n", "e1 | e3", Road::kDeclines},
      {"fairness", "FAIRNESS !e1\n", "(e1 & e2) | e3", Road::kEither},
      {"a true event", "", "e1 | TRUE", Road::kDeclines},
      {"a false event", "", "e1 & FALSE", Road::kDeclines},
      {"a count that cannot hold", "", "count(e1, e2) >= 3", Road::kDeclines},
      {"a count that always holds", "", "count(e1, e2) >= 0", Road::kDeclines},
      {"a true define", "DEFINE c := TRUE;\n", "c & (e1 | e2)", Road::kAnswers},
  };
  for (const Case& c : cases) {
    std::string model = "MODULE pair(a, b)\nDEFINE both := a & b;\nMODULE main\nVAR\n";
    std::string task = "<tressel>\n<fmlist>\n";
    for (int e = 1; e <= 5; ++e) {
      const std::string v = "e" + std::to_string(e);
      if (e <= 4) {
        model += "  " + v + " : boolean;\n";
        model += "ASSIGN init(" + v + ") := FALSE; next(" + v + ") := case " + v +
                 " : TRUE; TRUE : {TRUE, FALSE}; esac;\nVAR\n";
      }
      if (e <= 4 || c.fifth)
        task += "<fm name=\"" + v + "\" nominal_value=\"FALSE\" probability=\"0." + std::to_string(e) + "\"/>\n";
    }
    model += std::string(c.extra) + "DEFINE top := " + c.top + ";\nINVARSPEC !top\n";
    task += "</fmlist>\n</tressel>\n";
    SaEnv s;
    ASSERT_TRUE(s.load_text(model, task)) << c.what << "\n" << model << s.err();
    Roads r;
    s.guarded([&] { r = both_roads(s, {.fewest_configurations = 0, .expand = true}); });
    if (c.road != Road::kEither) {
      EXPECT_EQ(c.road == Road::kAnswers, r.road.has_value()) << c.what;
    }
    if (!r.road) continue;
    EXPECT_EQ(r.plain_cut_sets.get(), r.road->cut_sets.get()) << c.what;
    EXPECT_NEAR(r.plain_union_probability, r.road->probability, 1e-12) << c.what;
    // With negations the road bounds the count from below.
    if (std::string(c.top).find('!') == std::string::npos && std::string(c.extra).find('!') == std::string::npos) {
      EXPECT_NEAR(r.plain_probability, r.road->probability, 1e-12) << c.what;
      EXPECT_EQ(r.plain_configurations, r.road->configurations) << c.what;
    } else {
      EXPECT_LE(r.road->configurations, r.plain_configurations) << c.what;
      EXPECT_LE(1, r.road->configurations) << c.what;
    }
  }
}

// Ok flags (failure variables whose nominal value is TRUE: they start
// TRUE and drop for good) beside failure flags: the road reads an ok flag
// at 0 as failed, and gives the plain road's cut sets over the bits and
// its probability. Reading the flag's 1 as its failure gave the cut sets
// of the flags that hold.
TEST(StructureRoad, OkFlagsFailAtZero) {
  struct Case {
    const char* top;
    bool monotone;  // in the failures
  };
  const Case cases[] = {
      {"(!k1 & !k2) | !k3", true}, {"count(!k1, !k2, e4) >= 2", true}, {"(e4 & !k1) | (!k2 & !k3 & e5)", true},
      {"!(k1 & k2) & e4", true},   {"(!k1 & k2) | !k3", false},
  };
  for (const Case& c : cases) {
    std::string model = "MODULE main\nVAR\n";
    std::string task = "<tressel>\n<fmlist>\n";
    for (int i = 1; i <= 5; ++i) {
      const bool ok = i <= 3;
      const std::string v = (ok ? "k" : "e") + std::to_string(i);
      model += "  " + v + " : boolean;\nASSIGN init(" + v + ") := " + (ok ? "TRUE" : "FALSE") + "; next(" + v +
               ") := case " + (ok ? "!" : "") + v + " : " + (ok ? "FALSE" : "TRUE") +
               "; TRUE : {TRUE, FALSE}; esac;\nVAR\n";
      task += "<fm name=\"" + v + "\" nominal_value=\"" + (ok ? "TRUE" : "FALSE") + "\" probability=\"0." +
              std::to_string(i) + "\"/>\n";
    }
    model += std::string("DEFINE top := ") + c.top + ";\nINVARSPEC !top\n";
    task += "</fmlist>\n</tressel>\n";
    SaEnv s;
    ASSERT_TRUE(s.load_text(model, task)) << c.top << "\n" << s.err();
    Roads r;
    s.guarded([&] { r = both_roads(s, {.fewest_configurations = 0, .expand = true}); });
    ASSERT_TRUE(r.road.has_value()) << c.top;
    EXPECT_EQ(r.plain_cut_sets.get(), r.road->cut_sets.get()) << c.top;
    EXPECT_NEAR(r.plain_union_probability, r.road->probability, 1e-12) << c.top;
    if (c.monotone) {
      EXPECT_NEAR(r.plain_probability, r.road->probability, 1e-12) << c.top;
    }
  }
}

// Simplified gate graphs compute the function of the graph they come
// from, and a gate flagged as a module reads no node that a gate outside
// it reads: drawn graphs of shared inputs, constants and nested gates of
// the same kind, every assignment of their events.
TEST(StructureRoad, SimplifiedGatesKeepTheFunctionAndModulesShareNothing) {
  std::mt19937 rng(31);
  for (int draw = 0; draw < 200; ++draw) {
    const int events = 2 + static_cast<int>(rng() % 6);
    SaGateGraph g;
    for (int e = 0; e < events; ++e) g.add_event(static_cast<unsigned>(e));
    if (rng() % 2 == 0) g.add_constant(rng() % 2 == 0);
    const int gates = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < gates; ++k) {
      std::vector<int> inputs;
      const int n = 1 + static_cast<int>(rng() % 4);
      for (int i = 0; i < n; ++i) inputs.push_back(static_cast<int>(rng() % g.size()));
      const unsigned pick = rng() % 3;
      const SaGateKind kind = pick == 0 ? SaGateKind::kAnd : pick == 1 ? SaGateKind::kOr : SaGateKind::kAtLeast;
      g.add_gate(kind, inputs, kind == SaGateKind::kAtLeast ? static_cast<int>(rng() % 5) - 1 : 0);
    }
    const int top = static_cast<int>(g.size()) - 1;
    int new_top = -1;
    const SaGateGraph simple = g.simplified(top, &new_top);
    auto value = [](const SaGateGraph& graph, int root, unsigned set) {
      std::vector<char> v(graph.size(), 0);
      for (int i = 0; i <= root; ++i) {
        const SaGate& gate = graph[i];
        int on = 0;
        for (int in : gate.inputs) on += v[static_cast<std::size_t>(in)];
        const int n = static_cast<int>(gate.inputs.size());
        switch (gate.kind) {
          case SaGateKind::kFalse: v[static_cast<std::size_t>(i)] = 0; break;
          case SaGateKind::kTrue: v[static_cast<std::size_t>(i)] = 1; break;
          case SaGateKind::kEvent: v[static_cast<std::size_t>(i)] = static_cast<char>((set >> gate.bit) & 1u); break;
          case SaGateKind::kAnd: v[static_cast<std::size_t>(i)] = on == n; break;
          case SaGateKind::kOr: v[static_cast<std::size_t>(i)] = on > 0; break;
          case SaGateKind::kAtLeast: v[static_cast<std::size_t>(i)] = on >= gate.k; break;
        }
      }
      return v[static_cast<std::size_t>(root)] != 0;
    };
    for (unsigned set = 0; set < (1u << events); ++set)
      ASSERT_EQ(value(g, top, set), value(simple, new_top, set)) << "draw " << draw << " set " << set;
    // Modules: the nodes below each gate, against the readers outside.
    const std::vector<char> modules = simple.modules(new_top);
    std::vector<std::set<int>> below(simple.size());
    std::vector<char> reached(simple.size(), 0);
    reached[static_cast<std::size_t>(new_top)] = 1;
    for (int i = new_top; i >= 0; --i)
      if (reached[static_cast<std::size_t>(i)] != 0)
        for (int in : simple[i].inputs) reached[static_cast<std::size_t>(in)] = 1;
    for (std::size_t i = 0; i < simple.size(); ++i)
      for (int in : simple[static_cast<int>(i)].inputs) {
        below[i].insert(in);
        below[i].insert(below[static_cast<std::size_t>(in)].begin(), below[static_cast<std::size_t>(in)].end());
      }
    for (std::size_t m = 0; m < simple.size(); ++m) {
      if (reached[m] == 0 || simple[static_cast<int>(m)].inputs.empty()) continue;
      bool independent = true;
      for (std::size_t h = 0; h < simple.size() && independent; ++h) {
        if (reached[h] == 0 || h == m || below[m].count(static_cast<int>(h)) != 0) continue;
        for (int in : simple[static_cast<int>(h)].inputs)
          if (below[m].count(in) != 0) independent = false;
      }
      EXPECT_EQ(independent, modules[m] != 0) << "draw " << draw << " gate " << m;
    }
  }
}

// The road's own computations (the expansion of shared gates, the cut-set
// families) ask the caller's poll now and then, so that an interrupt ends
// them: a poll that throws ends the work where it stands; one that does
// not leaves the answer as it is without a poll.
TEST(StructureRoad, TheExpansionAndTheFamiliesAnswerThePoll) {
  struct Stop {};
  // At least 5 of 30 ORs of 8 events drawn among 40: inputs that share
  // events everywhere, to be expanded.
  std::mt19937 rng(12);
  SaGateGraph g;
  std::unordered_map<unsigned, double> p;
  for (unsigned e = 0; e < 40; ++e) {
    g.add_event(e);
    p.emplace(e, 0.01 * (1 + e % 7));
  }
  std::vector<int> ors;
  for (int k = 0; k < 30; ++k) {
    std::vector<int> inputs;
    for (int i = 0; i < 8; ++i) inputs.push_back(static_cast<int>(rng() % 40));
    ors.push_back(g.add_gate(SaGateKind::kOr, inputs));
  }
  g.add_gate(SaGateKind::kAtLeast, ors, 5);
  int top = -1;
  const SaGateGraph simple = g.simplified(static_cast<int>(g.size()) - 1, &top);
  int calls = 0;
  const std::function<void()> stop = [&] {
    if (++calls == 2) throw Stop{};
  };
  EXPECT_THROW(sa_gate_chance_expanded(simple, top, p, stop), Stop);
  int counted = 0;
  const std::optional<SaChance> plain = sa_gate_chance_expanded(simple, top, p);
  const std::optional<SaChance> polled = sa_gate_chance_expanded(simple, top, p, [&] { ++counted; });
  ASSERT_EQ(plain.has_value(), polled.has_value());
  if (plain) {
    EXPECT_EQ(plain->p, polled->p);
  }
  EXPECT_GT(counted, 0);

  // Every union of 8 sets among the 1-sets and 2-sets of 40 levels.
  SaCutFamilies f([] { throw Stop{}; });
  auto unions = [&f] {
    SaCutFamilies::Id pairs = SaCutFamilies::kEmpty;
    for (int l = 39; l >= 0; --l) {
      pairs = f.unite(pairs, f.single(l));
      for (int m = l + 1; m < 40; ++m) pairs = f.unite(pairs, f.make(l, f.single(m), SaCutFamilies::kEmpty));
    }
    SaCutFamilies::Id all = SaCutFamilies::kBase;
    for (int k = 0; k < 8; ++k) all = f.join(all, pairs);
    return all;
  };
  EXPECT_THROW(unions(), Stop);
}

// The probability's two roads under their bounds: the expansion with a
// budget of gates and the diagrams with a bound on their work (each at
// once or in steps) either give brute force's chance or none, never a wrong one;
// unbounded the diagrams always answer. Drawn graphs: at-least-k gates over ORs that
// share events drawn among a dozen, beside nested gates of every kind.
TEST(StructureRoad, BoundedDiagramsAndBudgetedExpansionGiveTheExactChanceOrNone) {
  SaEnv s;
  ASSERT_TRUE(s.load({{"fa", "a", 0.1}, {"fb", "b", 0.2}})) << s.err();
  std::mt19937 rng(77);
  int refused = 0, answered_bounded = 0;
  for (int draw = 0; draw < 40; ++draw) {
    const int events = 6 + static_cast<int>(rng() % 7);
    SaGateGraph g;
    std::unordered_map<unsigned, double> p;
    for (int e = 0; e < events; ++e) {
      g.add_event(static_cast<unsigned>(e));
      p.emplace(static_cast<unsigned>(e), 0.02 * (1 + static_cast<int>(rng() % 20)));
    }
    std::vector<int> readers;
    const int ors = 2 + static_cast<int>(rng() % 6);
    for (int k = 0; k < ors; ++k) {
      std::vector<int> inputs;
      const int n = 2 + static_cast<int>(rng() % 4);
      for (int i = 0; i < n; ++i) {
        const bool earlier = !readers.empty() && rng() % 4 == 0;
        inputs.push_back(earlier ? readers[rng() % readers.size()] : static_cast<int>(rng() % events));
      }
      const unsigned pick = rng() % 3;
      const SaGateKind kind = pick == 0 ? SaGateKind::kAnd : SaGateKind::kOr;
      readers.push_back(g.add_gate(kind, inputs));
    }
    const int k = 1 + static_cast<int>(rng() % readers.size());
    g.add_gate(SaGateKind::kAtLeast, readers, k);
    int top = -1;
    const SaGateGraph simple = g.simplified(static_cast<int>(g.size()) - 1, &top);
    if (simple[top].kind == SaGateKind::kTrue || simple[top].kind == SaGateKind::kFalse) continue;
    // Brute force over every assignment of the events.
    double exact = 0;
    for (unsigned set = 0; set < (1u << events); ++set) {
      std::vector<char> v(simple.size(), 0);
      for (int i = 0; i <= top; ++i) {
        const SaGate& gate = simple[i];
        int on = 0;
        for (int in : gate.inputs) on += v[static_cast<std::size_t>(in)];
        switch (gate.kind) {
          case SaGateKind::kFalse: v[static_cast<std::size_t>(i)] = 0; break;
          case SaGateKind::kTrue: v[static_cast<std::size_t>(i)] = 1; break;
          case SaGateKind::kEvent: v[static_cast<std::size_t>(i)] = static_cast<char>((set >> gate.bit) & 1u); break;
          case SaGateKind::kAnd: v[static_cast<std::size_t>(i)] = on == static_cast<int>(gate.inputs.size()); break;
          case SaGateKind::kOr: v[static_cast<std::size_t>(i)] = on > 0; break;
          case SaGateKind::kAtLeast: v[static_cast<std::size_t>(i)] = on >= gate.k; break;
        }
      }
      if (v[static_cast<std::size_t>(top)] == 0) continue;
      double w = 1;
      for (int e = 0; e < events; ++e) {
        const double q = p.at(static_cast<unsigned>(e));
        w *= ((set >> e) & 1u) != 0 ? q : 1 - q;
      }
      exact += w;
    }
    const std::string what = "draw " + std::to_string(draw);
    for (std::size_t bound : {std::size_t{1}, std::size_t{8}, std::size_t{40}, std::size_t{400}}) {
      const std::optional<SaChance> d = sa_gate_chance_bounded_diagrams(s.dd(), simple, top, p, 10 * bound, 0);
      const std::optional<SaChance> x = sa_gate_chance_expanded(simple, top, p, {}, bound);
      for (const std::optional<SaChance>& c : {d, x}) {
        if (!c) {
          ++refused;
          continue;
        }
        ++answered_bounded;
        EXPECT_NEAR(exact, c->p, 1e-12) << what << " bound " << bound;
      }
    }
    EXPECT_NEAR(exact, sa_gate_chance_diagrams(s.dd(), simple, top, p).p, 1e-12) << what;
    // The expansion in steps goes on from where it stopped, to the same
    // answer.
    SaGateExpansion steps(simple, top, p);
    std::optional<SaChance> stepped;
    for (std::size_t budget = 1; !stepped; budget *= 2) stepped = steps.run(budget);
    EXPECT_NEAR(exact, stepped->p, 1e-12) << what;
    // So do the diagrams, stopped inside their operations at every try but
    // the last.
    SaGateDiagrams diagram_steps(s.dd(), simple, top, p);
    std::optional<SaChance> diagrammed;
    for (std::uint64_t work = 1; !diagrammed; work *= 2) diagrammed = diagram_steps.run(work, 0);
    EXPECT_NEAR(exact, diagrammed->p, 1e-12) << what;
  }
  EXPECT_GT(refused, 0) << "the least bounds should stop some draws";
  EXPECT_GT(answered_bounded, 0) << "the larger bounds should let draws through";
}

// Trees whose gates read events and gates left in the pool for others
// (each input stays shared with chance `keep`), as the large random trees
// are drawn, at-least-k gates among them.
SaGateGraph pooled_graph(std::mt19937& rng, int events, double keep, int* top,
                         std::unordered_map<unsigned, double>* p) {
  SaGateGraph g;
  std::vector<int> pool;
  for (int e = 0; e < events; ++e) {
    pool.push_back(g.add_event(static_cast<unsigned>(e)));
    p->emplace(static_cast<unsigned>(e), 0.01 * (1 + static_cast<int>(rng() % 30)));
  }
  std::uniform_real_distribution<double> unit(0, 1);
  while (pool.size() > 1) {
    const std::size_t n = std::min<std::size_t>(pool.size(), 2 + rng() % 4);
    std::set<std::size_t> chosen;
    while (chosen.size() < n) chosen.insert(rng() % pool.size());
    std::vector<int> inputs;
    std::vector<std::size_t> taken;
    for (std::size_t i : chosen) {
      inputs.push_back(pool[i]);
      if (taken.size() < 1 || unit(rng) >= keep) taken.push_back(i);
    }
    const unsigned pick = rng() % 5;
    const SaGateKind kind = n >= 3 && pick == 0 ? SaGateKind::kAtLeast : pick < 3 ? SaGateKind::kOr : SaGateKind::kAnd;
    const int k = kind == SaGateKind::kAtLeast ? 2 + static_cast<int>(rng() % (n - 2)) : 0;
    for (auto i = taken.rbegin(); i != taken.rend(); ++i) pool.erase(pool.begin() + static_cast<long>(*i));
    pool.push_back(g.add_gate(kind, inputs, k));
  }
  SaGateGraph simple = g.simplified(pool.back(), top);
  return simple;
}

// The expansion run long, as the road runs it on heavily shared trees (far
// past its default budget of gates), in steps that go on from each other:
// its chance is that of the diagrams over the whole graph, and brute
// force's where the events are few. Drawn trees with shared events and
// gates from light to heavy sharing.
TEST(StructureRoad, LongExpansionsOfHeavilySharedTreesGiveTheDiagramsChance) {
  SaEnv s;
  ASSERT_TRUE(s.load({{"fa", "a", 0.1}})) << s.err();
  std::mt19937 rng(2027);
  int past_default = 0;
  for (int draw = 0; draw < 36; ++draw) {
    const int events = draw % 3 == 0 ? 12 + draw % 5 : 50 + static_cast<int>(rng() % 60);
    const double keep = 0.15 + 0.05 * (draw % 8);
    std::unordered_map<unsigned, double> p;
    int top = -1;
    const SaGateGraph g = pooled_graph(rng, events, keep, &top, &p);
    if (g[top].kind == SaGateKind::kTrue || g[top].kind == SaGateKind::kFalse) continue;
    const std::string what = "draw " + std::to_string(draw);
    const double reference = sa_gate_chance_diagrams(s.dd(), g, top, p).p;
    if (events <= 16) {
      double exact = 0;
      for (unsigned set = 0; set < (1u << events); ++set) {
        std::vector<char> v(g.size(), 0);
        double w = 1;
        for (int e = 0; e < events; ++e)
          w *= ((set >> e) & 1u) != 0 ? p.at(static_cast<unsigned>(e)) : 1 - p.at(static_cast<unsigned>(e));
        for (int i = 0; i <= top; ++i) {
          const SaGate& gate = g[i];
          int on = 0;
          for (int in : gate.inputs) on += v[static_cast<std::size_t>(in)];
          const std::size_t at = static_cast<std::size_t>(i);
          switch (gate.kind) {
            case SaGateKind::kFalse: v[at] = 0; break;
            case SaGateKind::kTrue: v[at] = 1; break;
            case SaGateKind::kEvent: v[at] = static_cast<char>((set >> gate.bit) & 1u); break;
            case SaGateKind::kAnd: v[at] = on == static_cast<int>(gate.inputs.size()); break;
            case SaGateKind::kOr: v[at] = on > 0; break;
            case SaGateKind::kAtLeast: v[at] = on >= gate.k; break;
          }
        }
        if (v[static_cast<std::size_t>(top)] != 0) exact += w;
      }
      EXPECT_NEAR(exact, reference, 1e-12) << what;
    }
    SaGateExpansion steps(g, top, p);
    const std::size_t first_default = 19 * g.size() + 10000;
    std::optional<SaChance> c;
    std::size_t budget = 2 * g.size() + 1000;
    for (; !c && budget <= (std::size_t{1} << 24); budget *= 4) c = steps.run(budget);
    ASSERT_TRUE(c) << what;
    EXPECT_FALSE(steps.out_of_memory()) << what;
    EXPECT_NEAR(reference, c->p, 1e-12 * std::max(1.0, reference)) << what;
    past_default += budget / 4 > first_default ? 1 : 0;
  }
  EXPECT_GT(past_default, 0) << "some draws should need more gates than the default budget";
}

// The probability of the minimal cut sets of heavily shared trees between
// bounds (the road taken where the diagrams grow past their bound): narrowed
// far enough it is the diagrams' over the gates, and narrowed until its
// ends print alike it prints as theirs. Drawn trees of 30 to 80 events from
// light to heavy sharing.
TEST(StructureRoad, TheCutSetsChanceOfHeavilySharedTreesIsTheDiagramsChance) {
  // A manager with a variable for every event drawn: the families are
  // over its levels.
  SaEnv s;
  std::vector<SaFaultMode> modes;
  for (int e = 0; e < 80; ++e) modes.push_back({"f" + std::to_string(e), "v" + std::to_string(e), 0.1});
  ASSERT_TRUE(s.load(modes)) << s.err();
  const dd::Manager& m = *DDMgr_get_dd_manager(s.dd());
  std::mt19937 rng(1212);
  int checked = 0;
  for (int draw = 0; draw < 30; ++draw) {
    const int events = 30 + static_cast<int>(rng() % 50);
    const double keep = 0.15 + 0.05 * (draw % 5);
    std::unordered_map<unsigned, double> p;
    int top = -1;
    const SaGateGraph g = pooled_graph(rng, events, keep, &top, &p);
    if (g[top].kind == SaGateKind::kTrue || g[top].kind == SaGateKind::kFalse) continue;
    SaCutFamilies families;
    const std::vector<std::vector<int>> sets = families.sets(sa_gate_cut_sets(s.dd(), g, top, &families));
    const std::string what = "draw " + std::to_string(draw) + ", " + std::to_string(sets.size()) + " cut sets";
    const double reference = sa_gate_chance_diagrams(s.dd(), g, top, p).p;
    std::vector<double> by_level(m.size(), 0.0);
    for (const auto& [bit, q] : p) by_level[static_cast<std::size_t>(m.perm(bit))] = q;
    SaFamilyChance tight(sets, by_level);
    const std::optional<SaFamilyChance::Interval> i =
        tight.narrow(UINT64_MAX, [](const SaFamilyChance::Interval& r) { return r.hi - r.lo <= 1e-10; });
    ASSERT_TRUE(i) << what;
    EXPECT_LE(i->lo, reference + 1e-12) << what;
    EXPECT_GE(i->hi, reference - 1e-12) << what;
    char expected[32], lo[32], hi[32];
    std::snprintf(expected, sizeof expected, "%.2e", reference);
    SaFamilyChance digits(sets, by_level);
    const std::optional<SaFamilyChance::Interval> d = digits.narrow(UINT64_MAX, sa_same_printed_probability);
    ASSERT_TRUE(d) << what;
    std::snprintf(lo, sizeof lo, "%.2e", d->lo);
    std::snprintf(hi, sizeof hi, "%.2e", d->hi);
    EXPECT_STREQ(expected, lo) << what;
    EXPECT_STREQ(expected, hi) << what;
    ++checked;
  }
  EXPECT_GT(checked, 15);
}

// Past the bound on the diagrams' live nodes the road gives no answer but
// says so (its caller reports it), instead of growing without bound; under
// the bound it answers as brute force.
TEST(StructureRoad, DiagramsPastTheirBoundOfNodesAreReported) {
  std::mt19937 rng(404);
  int reported = 0;
  for (unsigned seed = 1; seed <= 8; ++seed) {
    const Tree t = tangled_tree(rng, 8 + static_cast<int>(seed % 3), false);
    const Brute b = brute_force(t);
    for (std::size_t most : {std::size_t{3}, std::size_t{0}}) {
      SaEnv s;
      ASSERT_TRUE(s.load_text(tree_model(t, false, 0), ftcorpus::task_file(t))) << s.err();
      Roads r;
      s.guarded([&] { r = both_roads(s, {.fewest_configurations = 0, .expand = false, .most_diagram_nodes = most}); });
      if (!r.road) continue;  // the event folded to a constant
      if (most != 0) {
        EXPECT_TRUE(r.road->too_large) << "seed " << seed;
        reported += r.road->too_large ? 1 : 0;
        continue;
      }
      EXPECT_FALSE(r.road->too_large) << "seed " << seed;
      EXPECT_NEAR(b.probability, r.road->probability, 1e-12) << "seed " << seed;
    }
  }
  EXPECT_GT(reported, 0);
}

// Memory running out while the probability is computed (the expansion's
// gates or the diagrams' nodes, whichever the allocation fails in) ends in
// the road's report of its bound, not in the end of the process: run in a
// child whose address space is capped a little above what the model takes.
// A tree of ORs over events drawn among a hundred under an at-least-k gate:
// every road grows far past the cap.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// In a child process: loads t and makes everything but the probability
// (reachable states, order) by a run stopped at once by its bound of nodes;
// exits 2 or 4 where that fails.
void make_all_but_the_probability(SaEnv& s, const Tree& t) {
  if (!s.load_text(tree_model(t, false, 0), ftcorpus::task_file(t))) std::_Exit(2);
  Roads warm;
  s.guarded(
      [&] { warm = both_roads(s, {.fewest_configurations = 0, .expand = false, .most_diagram_nodes = 1}, false); });
  if (!warm.road || !warm.road->too_large) std::_Exit(4);
}

// The road on t in a process whose address space is capped a little above
// what the model and its reachable states take; exits 0 when the road
// reports its bound.
[[noreturn]] void road_under_a_memory_cap(const Tree& t) {
  SaEnv s;
  make_all_but_the_probability(s, t);
  cap_address_space_above_current(rlim_t{24} << 20);
  Roads r;
  // So many configurations asked for that an answer gives none: no cut
  // sets are made after the probability.
  s.guarded([&] { r = both_roads(s, {.fewest_configurations = 1e300}, false); });
  std::_Exit(r.road && r.road->too_large ? 0 : r.road ? 3 : 5);
}

// A tree of ORs over events drawn among 170 under at-least-k gates, each
// input but the first of a gate left, to be read again, about every other
// time: every road on it grows far past a few hundred megabytes.
Tree crowded_tree() {
  std::mt19937 rng(515);
  Tree t;
  t.name = "crowded";
  std::vector<int> pool;
  for (int e = 0; e < 170; ++e) {
    t.probabilities.emplace_back(e % 2 == 0 ? "0.1" : "0.2");
    pool.push_back(e);
  }
  // Gates over inputs drawn from a pool in which each input but the first
  // stays, to be read again, about every other time.
  while (pool.size() > 1) {
    Gate g;
    const std::size_t n = std::min<std::size_t>(pool.size(), 2 + rng() % 4);
    std::set<std::size_t> chosen;
    while (chosen.size() < n) chosen.insert(rng() % pool.size());
    std::vector<std::size_t> taken;
    for (std::size_t i : chosen) {
      g.inputs.push_back(pool[i]);
      if (taken.empty() || rng() % 2 == 0) taken.push_back(i);
    }
    const unsigned pick = rng() % 5;
    g.kind = n >= 3 && pick == 0 ? GateKind::AtLeast : pick < 3 ? GateKind::Or : GateKind::And;
    if (g.kind == GateKind::AtLeast) g.k = 2 + static_cast<int>(rng() % (n - 2));
    for (auto i = taken.rbegin(); i != taken.rend(); ++i) pool.erase(pool.begin() + static_cast<long>(*i));
    t.gates.push_back(g);
    pool.push_back(ftcorpus::gate_input(static_cast<int>(t.gates.size()) - 1));
  }
  return t;
}

TEST(StructureRoad, MemoryRunningOutIsReportedAsTheBound) {
  EXPECT_EXIT(road_under_a_memory_cap(crowded_tree()), ::testing::ExitedWithCode(0), "");
}

// The resident memory of the process, in bytes.
std::size_t resident_bytes() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// The road on t with its expansion allowed a share of memory far above the
// model's, in a process of its own; exits 0 when the memory resident after
// the road is within a few megabytes of that before it.
[[noreturn]] void road_gives_its_memory_back(const Tree& t) {
  SaEnv s;
  make_all_but_the_probability(s, t);
  const std::size_t before = resident_bytes();
  // So many configurations asked for that an answer gives none: no cut
  // sets are made after the probability.
  s.guarded([&] {
    both_roads(s, {.fewest_configurations = 1e300, .most_diagram_nodes = 1 << 18, .most_expansion_bytes = 160 << 20},
               false);
  });
  const std::size_t after = resident_bytes();
  std::fprintf(stderr, "resident before %zu, after %zu\n", before, after);
  std::_Exit(after < before + (std::size_t{24} << 20) ? 0 : 3);
}

// The expansion and the diagrams fill and free many small blocks; once the
// probability is given, that memory is the system's again, not kept by the
// process for the rest of the session.
TEST(StructureRoad, TheRoadsGiveTheirMemoryBack) {
  EXPECT_EXIT(road_gives_its_memory_back(crowded_tree()), ::testing::ExitedWithCode(0), "");
}
#endif

// The diagrams answer the poll from inside the manager's operations: a
// poll that throws ends them; the same graph then answers in full.
TEST(StructureRoad, TheDiagramsAnswerThePoll) {
  struct Stop {};
  SaEnv s;
  ASSERT_TRUE(s.load({{"fa", "a", 0.1}})) << s.err();
  std::mt19937 rng(3);
  SaGateGraph g;
  std::unordered_map<unsigned, double> p;
  for (unsigned e = 0; e < 60; ++e) {
    g.add_event(e);
    p.emplace(e, 0.01 * (1 + e % 9));
  }
  std::vector<int> ors;
  for (int k = 0; k < 40; ++k) {
    std::vector<int> inputs;
    for (int i = 0; i < 6; ++i) inputs.push_back(static_cast<int>(rng() % 60));
    ors.push_back(g.add_gate(SaGateKind::kOr, inputs));
  }
  g.add_gate(SaGateKind::kAtLeast, ors, 4);
  int top = -1;
  const SaGateGraph simple = g.simplified(static_cast<int>(g.size()) - 1, &top);
  int calls = 0;
  EXPECT_THROW(sa_gate_chance_diagrams(s.dd(), simple, top, p,
                                       [&] {
                                         if (++calls == 3) throw Stop{};
                                       }),
               Stop);
  EXPECT_EQ(3, calls);
  const SaChance whole = sa_gate_chance_diagrams(s.dd(), simple, top, p);
  EXPECT_GT(whole.p, 0);
  EXPECT_LT(whole.p, 1);
}

// The cubes of a large cover are made fewest literals first, sets of one
// size in their order, each the conjunction of its literals; the poll is
// asked all along (a poll that throws ends the work: an interrupt).
TEST(StructureRoad, CubesOfALargeCoverComeFewestFirstAndAnswerThePoll) {
  struct Stop {};
  SaEnv s;
  ASSERT_TRUE(s.load({{"fa", "a", 0.1}, {"fb", "b", 0.2}})) << s.err();
  dd::Manager& m = *DDMgr_get_dd_manager(s.dd());
  std::mt19937 rng(12);
  const unsigned vars = std::min(m.size(), 4u);
  std::vector<std::vector<std::pair<unsigned, bool>>> sets;
  for (int i = 0; i < 5000; ++i) {
    std::vector<std::pair<unsigned, bool>> set;
    for (unsigned v = 0; v < vars; ++v)
      if (rng() % 2 == 0) set.emplace_back(v, rng() % 3 != 0);
    sets.push_back(std::move(set));
  }
  int calls = 0;
  const SaCubeSet cubes = sa_cubes_fewest_first(s.dd(), sets, [&] { ++calls; });
  EXPECT_GE(calls, 4);
  std::vector<std::size_t> order(sets.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return sets[a].size() < sets[b].size(); });
  ASSERT_EQ(sets.size(), cubes.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    BddHandle cube = BddHandle::share(s.dd(), m.one());
    for (const auto& [v, value] : sets[order[i]]) {
      const BddHandle x = BddHandle::share(s.dd(), m.ithvar(v));
      cube = cube & (value ? x : !x);
    }
    ASSERT_EQ(cube.get(), cubes[i].get()) << "cube " << i;
  }
  int asked = 0;
  EXPECT_THROW(sa_cubes_fewest_first(s.dd(), sets,
                                     [&] {
                                       if (++asked == 2) throw Stop{};
                                     }),
               Stop);
  EXPECT_EQ(2, asked);
}

// The families' id table against a standard map: drawn keys (repeated,
// sharing their low or high halves, through many growths), the first id
// of a key kept, absent keys not found.
TEST(StructureRoad, IdTablesKeepTheFirstIdOfEveryKey) {
  std::mt19937_64 rng(9);
  SaIdTable table;
  std::unordered_map<std::uint64_t, std::uint32_t> reference;
  for (std::uint32_t i = 0; i < 30000; ++i) {
    const std::uint64_t high = 1 + rng() % 300, low = rng() % 300;
    const std::uint64_t key = rng() % 3 == 0 ? 1 + rng() : (high << 32) | low;
    const auto [id, fresh] = table.emplace(key, i);
    const auto [it, expected_fresh] = reference.emplace(key, i);
    ASSERT_EQ(expected_fresh, fresh) << "key " << key;
    ASSERT_EQ(it->second, id) << "key " << key;
  }
  for (const auto& [key, id] : reference) {
    std::uint32_t found = 0;
    ASSERT_TRUE(table.find(key, &found)) << "key " << key;
    EXPECT_EQ(id, found) << "key " << key;
  }
  int absent = 0;
  for (int i = 0; i < 1000; ++i) {
    const std::uint64_t key = (std::uint64_t{1000 + static_cast<std::uint64_t>(i)} << 32) | 7;
    std::uint32_t found = 0;
    absent += table.find(key, &found) ? 0 : 1;
  }
  EXPECT_EQ(1000, absent);
}

// The family operations against set algebra on drawn families of sets of
// a few levels.
TEST(StructureRoad, CutSetFamiliesUniteJoinMinimiseAndCountAsSets) {
  using Sets = std::set<std::set<int>>;
  std::mt19937 rng(8);
  SaCutFamilies f;
  auto family = [&](const Sets& sets) {
    SaCutFamilies::Id r = SaCutFamilies::kEmpty;
    for (const auto& s : sets) {
      SaCutFamilies::Id c = SaCutFamilies::kBase;
      for (auto it = s.rbegin(); it != s.rend(); ++it) c = f.make(*it, c, SaCutFamilies::kEmpty);
      r = f.unite(r, c);
    }
    return r;
  };
  auto as_sets = [&](SaCutFamilies::Id id) {
    Sets out;
    for (const auto& s : f.sets(id)) out.insert(std::set<int>(s.begin(), s.end()));
    return out;
  };
  auto draw = [&] {
    Sets sets;
    const int n = static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i) {
      std::set<int> s;
      for (int l = 0; l < 5; ++l)
        if (rng() % 3 == 0) s.insert(l);
      sets.insert(s);
    }
    return sets;
  };
  for (int k = 0; k < 300; ++k) {
    const Sets a = draw(), b = draw();
    Sets unite = a, join, without, minimal;
    unite.insert(b.begin(), b.end());
    for (const auto& x : a)
      for (const auto& y : b) {
        std::set<int> u = x;
        u.insert(y.begin(), y.end());
        join.insert(u);
      }
    auto holds = [](const std::set<int>& big, const std::set<int>& small) {
      return std::includes(big.begin(), big.end(), small.begin(), small.end());
    };
    for (const auto& x : a) {
      bool keep = true, least = true;
      for (const auto& y : b) keep = keep && !holds(x, y);
      for (const auto& y : a) least = least && (y == x || !holds(x, y));
      if (keep) without.insert(x);
      if (least) minimal.insert(x);
    }
    const SaCutFamilies::Id fa = family(a), fb = family(b);
    EXPECT_EQ(unite, as_sets(f.unite(fa, fb)));
    EXPECT_EQ(join, as_sets(f.join(fa, fb)));
    EXPECT_EQ(without, as_sets(f.without(fa, fb)));
    EXPECT_EQ(minimal, as_sets(f.minimal(fa)));
    // Each family counts its sets.
    for (const SaCutFamilies::Id id : {fa, fb, f.unite(fa, fb), f.join(fa, fb), f.without(fa, fb), f.minimal(fa)})
      EXPECT_EQ(static_cast<double>(as_sets(id).size()), f.count(id));
  }
}

// Graphs in which every gate draws its inputs among all the nodes made
// before (events, constants and gates alike), so that a gate is often both
// an input of a gate and inside its siblings, at-least-k gates with
// repeated inputs among them: the expansion, at once and in steps of every
// size, gives brute force's chance and count.
TEST(StructureRoad, GatesReadInsideTheirSiblingsKeepTheExpansionsChance) {
  std::mt19937 rng(4242);
  for (int draw = 0; draw < 300; ++draw) {
    const int events = 3 + static_cast<int>(rng() % 8);
    SaGateGraph g;
    std::unordered_map<unsigned, double> p;
    std::vector<int> nodes;
    for (int e = 0; e < events; ++e) {
      nodes.push_back(g.add_event(static_cast<unsigned>(e)));
      p.emplace(static_cast<unsigned>(e), 0.05 * (1 + static_cast<int>(rng() % 19)));
    }
    if (draw % 5 == 0) nodes.push_back(g.add_constant(draw % 10 == 0));
    const int gates = 2 + static_cast<int>(rng() % 10);
    for (int k = 0; k < gates; ++k) {
      std::vector<int> inputs;
      const std::size_t n = 2 + rng() % 4;
      // The latest nodes more often: deep graphs whose gates read each other.
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t back = std::min<std::size_t>(nodes.size(), 1 + rng() % 6);
        inputs.push_back(rng() % 2 == 0 ? nodes[nodes.size() - back] : nodes[rng() % nodes.size()]);
      }
      const unsigned pick = rng() % 5;
      const SaGateKind kind = pick == 0 ? SaGateKind::kAtLeast : pick < 3 ? SaGateKind::kOr : SaGateKind::kAnd;
      const int at_least = kind == SaGateKind::kAtLeast ? 1 + static_cast<int>(rng() % n) : 0;
      nodes.push_back(g.add_gate(kind, inputs, at_least));
    }
    // The top: an AND or an OR over the last gates and some of their inputs.
    std::vector<int> top_inputs = {nodes.back(), nodes[nodes.size() - 2]};
    for (int in : g[nodes.back()].inputs) top_inputs.push_back(in);
    g.add_gate(draw % 2 == 0 ? SaGateKind::kAnd : SaGateKind::kOr, top_inputs);
    int top = -1;
    const SaGateGraph simple = g.simplified(static_cast<int>(g.size()) - 1, &top);
    double exact = 0, count = 0;
    for (unsigned set = 0; set < (1u << events); ++set) {
      std::vector<char> v(g.size(), 0);
      for (std::size_t i = 0; i < g.size(); ++i) {
        const SaGate& gate = g[static_cast<int>(i)];
        int on = 0;
        for (int in : gate.inputs) on += v[static_cast<std::size_t>(in)];
        switch (gate.kind) {
          case SaGateKind::kFalse: v[i] = 0; break;
          case SaGateKind::kTrue: v[i] = 1; break;
          case SaGateKind::kEvent: v[i] = static_cast<char>((set >> gate.bit) & 1u); break;
          case SaGateKind::kAnd: v[i] = on == static_cast<int>(gate.inputs.size()); break;
          case SaGateKind::kOr: v[i] = on > 0; break;
          case SaGateKind::kAtLeast: v[i] = on >= gate.k; break;
        }
      }
      if (v.back() == 0) continue;
      double w = 1;
      for (int e = 0; e < events; ++e)
        w *= ((set >> e) & 1u) != 0 ? p.at(static_cast<unsigned>(e)) : 1 - p.at(static_cast<unsigned>(e));
      exact += w;
      count += 1;
    }
    const std::string what = "draw " + std::to_string(draw);
    const std::optional<SaChance> whole = sa_gate_chance_expanded(simple, top, p);
    ASSERT_TRUE(whole) << what;
    EXPECT_NEAR(exact, whole->p, 1e-12) << what;
    EXPECT_NEAR(count / static_cast<double>(1u << events), whole->share, 1e-12) << what;
    for (std::size_t step : {std::size_t{1}, std::size_t{3}}) {
      SaGateExpansion steps(simple, top, p);
      std::optional<SaChance> stepped;
      for (int tries = 0; !stepped && tries < 10000; ++tries)
        stepped = steps.run(step * static_cast<std::size_t>(tries + 1));
      ASSERT_TRUE(stepped) << what;
      EXPECT_NEAR(exact, stepped->p, 1e-12) << what << " steps of " << step;
    }
  }
}

// The roads make allocations throw only while they run: after an answer,
// after the bound, the handler of the session (which reports running out
// of memory) is the one installed again.
void no_memory_left() { std::abort(); }

TEST(StructureRoad, TheSessionsOutOfMemoryHandlerOutlivesTheRoads) {
  std::mt19937 rng(8);
  const Tree t = tangled_tree(rng, 9, false);
  SaEnv s;
  ASSERT_TRUE(s.load_text(tree_model(t, false, 0), ftcorpus::task_file(t))) << s.err();
  const std::new_handler saved = std::set_new_handler(no_memory_left);
  for (const SaModularOptions& options :
       {SaModularOptions{.fewest_configurations = 0},
        SaModularOptions{.fewest_configurations = 0, .expand = false, .most_diagram_nodes = 1}}) {
    Roads r;
    s.guarded([&] { r = both_roads(s, options, false); });
    EXPECT_TRUE(r.road);
    EXPECT_EQ(std::get_new_handler(), &no_memory_left);
  }
  std::set_new_handler(saved);
}

}  // namespace
