// The bounded fault-tree engines against the BDD engine: on every model
// where the BDD engine applies they must give the same minimal cut sets (as
// sets of sets) and the same exact probability. Small hand-written trees,
// a table of random trees, and the faults that the search used to have:
// the search property left in the database, cut sets reported again when
// failures clear, the empty cut set, and -N.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/trace/TraceMgr.h"
#include "engines/core/quorin/Qsol.h"
#include "safety/core/sa/saBmcFt.h"
#include "safety/core/sa/saQsolFt.h"
#include "safety/tests/sa/SaEnv.h"

namespace {

using Engine = std::function<int(PellumEnv*, Prop*, int bound, int failures, FaultTree**, bdd_ptr*)>;

struct BoundedEngine {
  const char* name;
  const char* command;
  Engine run;
};

const BoundedEngine kEngines[] = {
    {"bmc", "compute_fault_tree_bmc",
     [](PellumEnv* env, Prop* prop, int k, int n, FaultTree** tree, bdd_ptr* bdd) {
       return ComputeFaultTreeBmc(env, prop, k, BMC_ALL_LOOPBACKS, 0, true, true, false, false, false, n, nullptr,
                                  "", tree, bdd);
     }},
    {"bmc_inc", "compute_fault_tree_bmc_inc",
     [](PellumEnv* env, Prop* prop, int k, int n, FaultTree** tree, bdd_ptr* bdd) {
       return ComputeFaultTreeBmcInc(env, prop, k, BMC_ALL_LOOPBACKS, 0, true, true, false, false, false, n, nullptr, "", tree,
                                     bdd);
     }},
    // With the completeness check and a bound well past the last cut set:
    // the run must end by proof without losing one.
    {"sbmc_inc", "compute_fault_tree_sbmc_inc -c",
     [](PellumEnv* env, Prop* prop, int k, int n, FaultTree** tree, bdd_ptr* bdd) {
       return ComputeFaultTreeSbmcInc(env, prop, k + 20, 0, true, false, true, true, true, false, false, false, n,
                                      nullptr, "", tree, bdd);
     }},
    {"qsol_bmc", "compute_fault_tree_qsol_bmc",
     [](PellumEnv* env, Prop* prop, int k, int n, FaultTree** tree, bdd_ptr* bdd) {
       return find_mcs_qsol_bmc_invar(env, prop, true, k, BMC_ALL_LOOPBACKS, 0, true, true, false, false, n, nullptr,
                                      "", tree, bdd);
     }},
};

// An environment ready for both the BDD and the bounded engines.
class BoundedEnv : public SaEnv {
 public:
  bool load_both(const std::string& model, const std::string& task) {
    return load_text(model, task) && run("build_boolean_model") == 0 && run("bmc_setup") == 0 &&
           Sa_prepare_analysis(env(), SA_ENGINE_BMC, true, true, false, false) == 0 && Qsol_go(env(), false) == 0 &&
           Sa_prepare_analysis(env(), SA_ENGINE_SMT, true, true, false, false) == 0;
  }
  bool load_both(const std::vector<SaFaultMode>& modes, const std::string& extra = "") {
    return load_both(latched_model(modes, extra), task_text(modes));
  }

  std::string engine_out;  // what the last bounded engine printed
  int engine_paths = 0;    // and the paths it registered

  SaResult bounded(const BoundedEngine& e, const std::string& event, int bound, int failures = -1) {
    SaResult r;
    Prop* prop = Prop_create_from_string(env(), event.c_str(), Prop_Invar);
    if (prop == nullptr) return r;
    Prop_set_environment_fsms(env(), prop);
    bdd_ptr f = nullptr;
    TraceMgr* traces = PellumEnv_get<TraceMgr>(env(), ENV_TRACE_MGR);
    const int before = TraceMgr_get_size(traces);
    guarded([&] { r.status = e.run(env(), prop, bound, failures, &r.tree, &f); });
    engine_out = out();
    engine_paths = TraceMgr_get_size(traces) - before;
    if (f != nullptr) bdd_free(dd(), f);
    Prop_destroy(prop);
    if (r.status == 0 && r.tree != nullptr) {
      r.cut_sets = cut_sets_of(r.tree);
      guarded([&] { r.probability = compute_ft_probability(env(), Sa_get_task(env()), r.tree, false, false, nullptr); });
    }
    return r;
  }
};

void expect_same(const SaResult& bdd, const SaResult& other, const std::string& what) {
  ASSERT_EQ(0, other.status) << what;
  EXPECT_EQ(bdd.cut_sets, other.cut_sets) << what;
  EXPECT_NEAR(bdd.probability, other.probability, 1e-9 * std::max(1e-300, bdd.probability)) << what;
}

const std::vector<SaFaultMode> kModes = {{"fa", "a", 0.1}, {"fb", "b", 0.2}, {"fc", "c", 0.3}};

const char* const kEvents[] = {
    "a & b", "a | b", "(a & b) | (a & c) | (b & c)", "(a | b) & (a | c)", "a & !b", "FALSE", "next(a) & b",
};

TEST(BoundedFaultTree, SmallTreesAgreeWithTheBddEngine) {
  for (const BoundedEngine& e : kEngines) {
    for (const char* event : kEvents) {
      BoundedEnv s;
      ASSERT_TRUE(s.load_both(kModes)) << s.err();
      const SaResult bdd = s.fault_tree(event);
      ASSERT_EQ(0, bdd.status) << s.err();
      expect_same(bdd, s.bounded(e, event, 4), std::string(e.name) + ": " + event + "\n" + s.err());
    }
  }
}

// Random trees of AND, OR and 2-out-of-3 gates over up to six events.
std::string random_tree(std::mt19937& rng, int events, int depth) {
  if (depth == 0 || rng() % 4 == 0) return std::string("e") + std::to_string(rng() % events);
  const int gate = static_cast<int>(rng() % 3);
  std::string a = random_tree(rng, events, depth - 1), b = random_tree(rng, events, depth - 1);
  auto gate2 = [](const std::string& x, const char* op, const std::string& y) {
    return std::string("(").append(x).append(op).append(y).append(")");
  };
  if (gate == 0) return gate2(a, " & ", b);
  if (gate == 1) return gate2(a, " | ", b);
  std::string c = random_tree(rng, events, depth - 1);
  return gate2(gate2(gate2(a, " & ", b), " | ", gate2(a, " & ", c)), " | ", gate2(b, " & ", c));
}

TEST(BoundedFaultTree, RandomTreesAgreeWithTheBddEngine) {
  std::mt19937 rng(2026);
  for (int round = 0; round < 4; ++round) {
    const int n = 3 + round;  // 3 to 6 events
    std::vector<SaFaultMode> modes;
    for (int i = 0; i < n; ++i) {
      modes.push_back({std::string("m").append(std::to_string(i)), std::string("e").append(std::to_string(i)),
                       0.05 + 0.1 * i});
    }
    const std::string event = random_tree(rng, n, 3);
    for (const BoundedEngine& e : kEngines) {
      BoundedEnv s;
      ASSERT_TRUE(s.load_both(modes)) << s.err();
      const SaResult bdd = s.fault_tree(event);
      ASSERT_EQ(0, bdd.status) << s.err();
      // Latched failures reach any configuration of n failures in n steps.
      expect_same(bdd, s.bounded(e, event, n), std::string(e.name) + ": " + event);
    }
  }
}

// Failures that clear again: b may turn on only after a has been on, and a
// may go off again. The event a | b is reached under {b} only through a
// state under {a}: both are minimal cut sets, and each is found once.
TEST(BoundedFaultTree, FailuresThatClearAreFoundOnceAndNotLost) {
  const std::string model =
      "MODULE main\nVAR a : boolean; b : boolean; seen : boolean;\nASSIGN\n"
      "  init(a) := FALSE; next(a) := {TRUE, FALSE};\n"
      "  init(seen) := FALSE; next(seen) := seen | a;\n"
      "  init(b) := FALSE; next(b) := case seen | a : {TRUE, FALSE}; TRUE : FALSE; esac;\n"
      "DEFINE fa := a; fb := b;\n";
  const std::string task = SaEnv::task_text({{"fa", "a", 0.1}, {"fb", "b", 0.2}});
  for (const BoundedEngine& e : kEngines) {
    BoundedEnv s;
    ASSERT_TRUE(s.load_both(model, task)) << s.err();
    const SaResult bdd = s.fault_tree("a | b");
    EXPECT_EQ((CutSets{{"fa"}, {"fb"}}), bdd.cut_sets);
    const SaResult r = s.bounded(e, "a | b", 5);
    expect_same(bdd, r, e.name);
    // One path per cut set: the search never reports {a} again.
    EXPECT_EQ(2, s.engine_paths) << e.name << "\n" << s.engine_out;
  }
}

// An event reachable with every failure off: the empty cut set, reported
// as such (also through the command, which succeeds).
TEST(BoundedFaultTree, EventReachableWithoutFailuresIsTheEmptyCutSet) {
  const std::string extra = "VAR x : boolean;\nASSIGN init(x) := FALSE;\n";
  for (const BoundedEngine& e : kEngines) {
    BoundedEnv s;
    ASSERT_TRUE(s.load_both(kModes, extra)) << s.err();
    const SaResult bdd = s.fault_tree("x | a");
    const SaResult r = s.bounded(e, "x | a", 3);
    expect_same(bdd, r, e.name);
    EXPECT_DOUBLE_EQ(1.0, r.probability);
    EXPECT_EQ(0, s.run(std::string(e.command) + " -k 3 \"x | a\"")) << s.err();
    EXPECT_NE(std::string::npos, s.out().find("[cut set with no variables]")) << s.out();
  }
}

// -N keeps the minimal cut sets of at most that many failures.
TEST(BoundedFaultTree, FailureLimitKeepsTheSmallCutSets) {
  for (const BoundedEngine& e : kEngines) {
    BoundedEnv s;
    ASSERT_TRUE(s.load_both(kModes)) << s.err();
    EXPECT_EQ((CutSets{{"fc"}}), s.bounded(e, "(a & b) | c", 3, 1).cut_sets) << e.name;
    EXPECT_EQ((CutSets{{"fa", "fb"}, {"fc"}}), s.bounded(e, "(a & b) | c", 3, 2).cut_sets) << e.name;
    EXPECT_EQ(CutSets{}, s.bounded(e, "(a & b) | c", 3, 0).cut_sets) << e.name;
  }
}

// The SMT engine on a model the BDD engine cannot take (an unbounded
// integer): the cut sets and the probability computed from them by hand.
TEST(BoundedFaultTree, SmtEngineOnUnboundedIntegers) {
  const std::string model =
      "MODULE main\nIVAR u1 : boolean; u2 : boolean; u3 : boolean;\n"
      "VAR f1 : boolean; f2 : boolean; f3 : boolean; x : integer;\nASSIGN\n"
      "  init(f1) := FALSE; next(f1) := f1 | u1;\n  init(f2) := FALSE; next(f2) := f2 | u2;\n"
      "  init(f3) := FALSE; next(f3) := f3 | u3;\n  init(x) := 0; next(x) := x + 1;\n"
      "DEFINE fm1 := f1; fm2 := f2; fm3 := f3;\n";
  BoundedEnv s;
  s.set_option("sa_tressel_task_file",
               s.write_temp(SaEnv::task_text({{"fm1", "f1", 0.1}, {"fm2", "f2", 0.2}, {"fm3", "f3", 0.01}})));
  ASSERT_TRUE(s.read_model(model) && s.run("flatten_hierarchy") == 0 && s.run("encode_variables") == 0) << s.err();
  ASSERT_EQ(0, Qsol_go(s.env(), false)) << s.err();
  ASSERT_EQ(0, Sa_prepare_analysis(s.env(), SA_ENGINE_SMT, true, true, false, false)) << s.err();
  const BoundedEngine& smt = kEngines[3];
  // f3 counts only once x has passed 3, which takes four steps.
  const SaResult r = s.bounded(smt, "f1 & f2 | f3 & x > 3", 6);
  ASSERT_EQ(0, r.status) << s.err();
  EXPECT_EQ((CutSets{{"fm1", "fm2"}, {"fm3"}}), r.cut_sets);
  EXPECT_NEAR(0.01 + 0.02 - 0.01 * 0.02, r.probability, 1e-12);
  EXPECT_EQ((CutSets{{"fm1", "fm2"}}), s.bounded(smt, "f1 & f2 | f3 & x > 3", 3).cut_sets) << "x > 3 is beyond 3 steps";
}

// The command analyses the database's properties and adds none: a second
// run analyses the same (single) top-level event.
TEST(BoundedFaultTree, SearchPropertyDoesNotStayInTheDatabase) {
  for (const BoundedEngine& e : kEngines) {
    BoundedEnv s;
    ASSERT_TRUE(s.load_both(kModes, "INVARSPEC !(a & b)\n")) << s.err();
    PropDb* db = PellumEnv_get<PropDb>(s.env(), ENV_PROP_DB);
    ASSERT_EQ(1, PropDb_get_size(db));
    for (int run = 0; run < 2; ++run) {
      ASSERT_EQ(0, s.run(std::string(e.command) + " -k 5")) << s.err();
      EXPECT_EQ(1, PropDb_get_size(db)) << e.name;
      EXPECT_EQ(std::string::npos, s.out().find("minimal cut sets for specification  F")) << s.out();
    if (std::string(e.name) == "sbmc_inc") {
      EXPECT_NE(std::string::npos, s.out().find("-- no further mcs exist\n")) << "proved complete\n" << s.out();
    }
    }
  }
}

}  // namespace
