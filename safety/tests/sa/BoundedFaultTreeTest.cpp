// The bounded fault-tree engines against the BDD engine: on every model
// where the BDD engine applies they must give the same minimal cut sets (as
// sets of sets) and the same exact probability. Small hand-written trees,
// a table of random trees, and the faults that the search used to have:
// the search property left in the database, cut sets reported again when
// failures clear, the empty cut set, and -N.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/quorin/Qsol.h"
#include "safety/core/sa/saBmcFt.h"
#include "safety/core/sa/saBoundedFt.h"
#include "safety/core/sa/saFailureVars.h"
#include "safety/core/sa/saNominal.h"
#include "safety/core/sa/saParam.h"
#include "safety/core/sa/saQsolFt.h"
#include "safety/core/sa/utils/nodeUtils.h"
#include "safety/tests/sa/SaEnv.h"
#include "satsolver/Cdcl.h"
#include "tests/support/FaultTreeCorpus.h"

namespace {

using Engine = std::function<int(PellumEnv*, Prop*, int bound, int failures, FaultTree**, bdd_ptr*)>;

struct BoundedEngine {
  const char* name;
  const char* command;
  Engine run;
  // Its paths are counted by the lines it prints for them, not by the
  // traces it registers.
  bool paths_printed = false;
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
    // It builds no trace that is neither printed nor searched for examples:
    // at verbose level 1 it prints a line per path instead.
    {"qsol_bmc", "compute_fault_tree_qsol_bmc",
     [](PellumEnv* env, Prop* prop, int k, int n, FaultTree** tree, bdd_ptr* bdd) {
       OptsHandler_set_option_value(opt_handler(env), "verbose_level", "1");
       const int r = find_mcs_qsol_bmc_invar(env, prop, true, k, BMC_ALL_LOOPBACKS, 0, true, true, false, false, n,
                                             nullptr, "", tree, bdd);
       OptsHandler_set_option_value(opt_handler(env), "verbose_level", "0");
       return r;
     },
     true},
};

// The parametric engine on its two roads: the circuit engine's parametric
// IC3, and SMT enumeration closed by SMT IC3. -N goes to the region
// computation as its cardinality bound.
const BoundedEngine kParamEngines[] = {
    {"param", "compute_fault_tree_param",
     [](PellumEnv* env, Prop* prop, int, int n, FaultTree** tree, bdd_ptr*) {
       return cutsets_to_fault_tree(env, prop, nullptr, true, true, false, false, n, nullptr, "", false, true, false,
                                    tree);
     }},
    {"param_smt", "compute_fault_tree_param -i",
     [](PellumEnv* env, Prop* prop, int, int n, FaultTree** tree, bdd_ptr*) {
       return cutsets_to_fault_tree(env, prop, nullptr, true, true, false, false, n, nullptr, "", true, true, false,
                                    tree);
     }},
};

// Every engine that must agree with the BDD engine.
std::vector<BoundedEngine> all_engines() {
  std::vector<BoundedEngine> all(std::begin(kEngines), std::end(kEngines));
  all.insert(all.end(), std::begin(kParamEngines), std::end(kParamEngines));
  return all;
}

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
    if (e.paths_printed) {
      engine_paths = 0;
      const std::string line = "a counter-example of size";
      for (std::size_t at = engine_out.find(line); at != std::string::npos; at = engine_out.find(line, at + 1)) {
        ++engine_paths;
      }
    }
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
  for (const BoundedEngine& e : all_engines()) {
    for (const char* event : kEvents) {
      BoundedEnv s;
      ASSERT_TRUE(s.load_both(kModes)) << s.err();
      const SaResult bdd = s.fault_tree(event);
      ASSERT_EQ(0, bdd.status) << s.err();
      expect_same(bdd, s.bounded(e, event, 4), std::string(e.name) + ": " + event + "\n" + s.engine_out + s.err());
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
    for (const BoundedEngine& e : all_engines()) {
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

// An AND of three ORs of three frozen failures (27 minimal cut sets of
// three), their history variables made by the analysis: every engine finds
// one path per cut set. The SMT engine shrinks each path to a minimal cut
// set before blocking it (it used to block only the supersets of what its
// solver's model held: a search per failure configuration above them,
// minutes for this tree); the SAT engines' BE encoding, built after the
// BDD analysis made the history variables, holds them once (they were
// encoded twice, and the same paths came again and again).
TEST(BoundedFaultTree, OnePathPerMinimalCutSet) {
  std::string model = "MODULE main\nFROZENVAR\n", task = "<tressel>\n<fmlist>\n";
  for (int i = 0; i < 9; ++i) {
    const std::string v = "e" + std::to_string(i);
    model += "  " + v + " : boolean;\n";
    task += "<fm name=\"" + v + "\" nominal_value=\"FALSE\" probability=\"0.1\"/>\n";
  }
  task += "</fmlist>\n</tressel>\n";
  const std::string event = "(e0 | e1 | e2) & (e3 | e4 | e5) & (e6 | e7 | e8)";
  for (const BoundedEngine& e : kEngines) {
    BoundedEnv s;
    ASSERT_TRUE(s.load_both(model, task)) << s.err();
    const SaResult bdd = s.fault_tree(event);
    ASSERT_EQ(27u, bdd.cut_sets.size()) << s.err();
    expect_same(bdd, s.bounded(e, event, 0), e.name);
    EXPECT_EQ(27, s.engine_paths) << e.name;
  }
}

// Latched failures under a counter: the event is reached at step 1 only
// with a larger configuration than the one that reaches it later, so the
// configurations found hold one another and only the later one is
// minimal (when none holds another, they are their own minimal ones).
TEST(BoundedFaultTree, AConfigurationFoundLaterInsideAnEarlierOneReplacesIt) {
  const std::string counter =
      "VAR c : 0..3;\nASSIGN\n  init(c) := 0;\n  next(c) := case c < 3 : c + 1; TRUE : 3; esac;\n";
  const struct {
    const char* event;
    CutSets cut_sets;
  } cases[] = {
      {"(a & b) | (a & c = 3)", {{"fa"}}},
      {"(a & b & c >= 1) | (b & c = 3) | (a & c = 3)", {{"fa"}, {"fb"}}},
      {"(a & b) | (b & c = 2)", {{"fb"}}},
      {"(a & b) | (a & d)", {{"fa", "fb"}, {"fa", "fc"}}},
  };
  for (const auto& c : cases) {
    for (const BoundedEngine& e : kEngines) {
      BoundedEnv s;
      const std::vector<SaFaultMode> modes = {{"fa", "a", 0.1}, {"fb", "b", 0.2}, {"fc", "d", 0.3}};
      ASSERT_TRUE(s.load_both(modes, counter)) << s.err();
      const std::string event = c.event;
      const SaResult bdd = s.fault_tree(event);
      ASSERT_EQ(0, bdd.status) << s.err();
      EXPECT_EQ(c.cut_sets, bdd.cut_sets) << event;
      expect_same(bdd, s.bounded(e, event, 4), std::string(e.name) + ": " + event + "\n" + s.engine_out);
    }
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

// The cut set of a path is the configuration at its first step inside the
// target (the event, no cut set found before), the last step standing in;
// a step with a variable left without a value is inside when every value
// of it is. Each case hands its traces (a step per word: the values of a,
// b and c, '?' for none) to one run in turn.
TEST(BoundedFaultTree, PathCutSetIsReadAtTheFirstStepInsideTheTarget) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> traces;
    std::vector<std::set<std::string>> cut_sets;  // the failures of each one
  };
  const Case cases[] = {
      {"inside before the last step", {{"FFF", "TFF", "TTT"}}, {{"a"}}},
      {"inside at the last step only", {{"FFF", "FFT", "TTT"}}, {{"a", "b", "c"}}},
      {"a single step", {{"FTT"}}, {{"b", "c"}}},
      {"inside whatever the missing value", {{"FFF", "T?F", "TTT"}}, {{"a"}}},
      {"inside whatever the missing first value", {{"FFF", "?TF", "TTT"}}, {{"b"}}},
      {"outside for some missing value", {{"FFF", "F?F", "TTT"}}, {{"a", "b", "c"}}},
      {"a cut set found before blocks the step",
       {{"TFF"}, {"FFF", "TFF", "TTT"}, {"FFF", "FTF", "TTT"}},
       {{"a"}, {"a", "b", "c"}, {"b"}}},
  };
  for (const Case& c : cases) {
    BoundedEnv s;
    ASSERT_TRUE(s.load_both(kModes)) << s.err();
    Prop* prop = Prop_create_from_string(s.env(), "a | b", Prop_Invar);
    ASSERT_NE(nullptr, prop);
    const std::unique_ptr<Prop, void (*)(Prop*)> own_prop(prop, Prop_destroy);
    Prop_set_environment_fsms(s.env(), prop);
    bool ok = false;
    SaBoundedFt run(s.env(), prop, FSM_TYPE_BE, sa_bounded_options(3, 0, 0, false, true, false, false, -1, ""), &ok);
    ASSERT_TRUE(ok) << s.err();
    std::map<std::string, Node*> var;
    NodeSeq* vars = run.failure_vars();
    for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
      var[sa_sprint(s.env(), NodeSeq_get_elem_at(vars, it))] = NodeSeq_get_elem_at(vars, it);
    }
    ASSERT_EQ(3u, var.size());
    NodeMgr* nm = PellumEnv_get<NodeMgr>(s.env(), ENV_NODE_MGR);
    for (std::size_t t = 0; t < c.traces.size(); ++t) {
      const std::unique_ptr<Trace, void (*)(Trace*)> trace(
          Trace_create(PellumEnv_get<SymbTable>(s.env(), ENV_SYMB_TABLE), "path", TRACE_TYPE_CNTEXAMPLE, vars, true),
          Trace_destroy);
      for (std::size_t k = 0; k < c.traces[t].size(); ++k) {
        TraceStep step = k == 0 && Trace_first_step(trace.get()) != nullptr ? Trace_first_step(trace.get())
                                                                            : Trace_append_step(trace.get());
        const char* const names[] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) {
          const char v = c.traces[t][k][i];
          if (v == '?') continue;
          ASSERT_TRUE(
              Trace_step_put_value(trace.get(), step, var[names[i]], v == 'T' ? sa_make_true(nm) : sa_make_false(nm)));
        }
      }
      ASSERT_TRUE(run.take_trace(trace.get())) << c.what;
      ASSERT_EQ(t + 1, run.cut_sets().size()) << c.what;
      // The failures the cut set holds TRUE.
      std::set<std::string> failures;
      std::function<void(Node*)> collect = [&](Node* n) {
        if (node_get_type(n) == AND) {
          collect(car(n));
          collect(cdr(n));
        } else if (node_get_type(n) == EQUAL && node_get_type(cdr(n)) == TRUEEXP) {
          failures.insert(sa_sprint(s.env(), car(n)));
        }
      };
      collect(run.cut_sets().back());
      EXPECT_EQ(c.cut_sets[t], failures) << c.what << ", path " << t;
    }
  }
}

// Many cut sets: an AND of three ORs of sixteen latched failures has 4096
// minimal cut sets, each found by its own search. The target of a bound is
// encoded once, each cut set blocked at each step by one clause; encoded
// again with the whole list of cut sets at every search, the searches'
// encoding grew with the square of the cut sets (13 s per engine on this
// tree: some 17 million clauses, where the run gives the solvers two per
// cut set). The encoding is counted in the clauses given to the solvers.
TEST(BoundedFaultTree, ManyCutSetsAreBlockedWithoutEncodingTheTargetAgain) {
  std::vector<SaFaultMode> modes;
  std::string event;
  for (int g = 0; g < 3; ++g) {
    std::string any;
    for (int i = 0; i < 16; ++i) {
      const std::string v = "x" + std::to_string(g) + "_" + std::to_string(i);
      modes.push_back({"f" + v, v, 0.01});
      any += (any.empty() ? "" : " | ") + v;
    }
    event += (event.empty() ? "(" : " & (") + any + ")";
  }
  for (const BoundedEngine& e : kEngines) {
    const std::string name = e.name;
    if (name != "bmc" && name != "bmc_inc") continue;
    BoundedEnv s;
    ASSERT_TRUE(s.load_both(modes)) << s.err();
    const long long clauses = Cdcl_clauses_of_process();
    const SaResult r = s.bounded(e, event, 1);
    const long long encoded = Cdcl_clauses_of_process() - clauses;
    ASSERT_EQ(0, r.status) << e.name << "\n" << s.err();
    EXPECT_EQ(4096u, r.cut_sets.size()) << e.name;
    EXPECT_LT(encoded, 4 * 4096) << e.name;
  }
}

// The completeness check past the last cut set: with 36 latched failures
// a path of k + 1 distinct states exists up to k = 36, and the check finds
// one at every bound. Asked with the failures at step k preferred off (the
// preference that makes the searches find small cut sets first), the
// solver went through the ways of failing as few variables as such a path
// allows: bound 13 did not finish in a minute. The check asks for any
// path: the whole run to bound 24 takes some 2,000 conflicts of the solvers.
TEST(BoundedFaultTree, CompletenessCheckDoesNotMinimiseFailures) {
  std::vector<SaFaultMode> modes;
  std::string event;
  for (int g = 0; g < 3; ++g) {
    std::string any;
    for (int i = 0; i < 12; ++i) {
      const std::string v = "x" + std::to_string(g) + "_" + std::to_string(i);
      modes.push_back({"f" + v, v, 0.01});
      any += (any.empty() ? "" : " | ") + v;
    }
    event += (event.empty() ? "(" : " & (") + any + ")";
  }
  const BoundedEngine sbmc = {"sbmc_inc_k24", "compute_fault_tree_sbmc_inc -k 24 -c",
                              [](PellumEnv* env, Prop* prop, int k, int n, FaultTree** tree, bdd_ptr* bdd) {
                                return ComputeFaultTreeSbmcInc(env, prop, k, 0, true, false, true, true, true, false,
                                                               false, false, n, nullptr, "", tree, bdd);
                              }};
  BoundedEnv s;
  ASSERT_TRUE(s.load_both(modes)) << s.err();
  const long long conflicts = Cdcl_conflicts_of_process();
  const SaResult r = s.bounded(sbmc, event, 24);
  const long long work = Cdcl_conflicts_of_process() - conflicts;
  ASSERT_EQ(0, r.status) << s.err();
  EXPECT_EQ(1728u, r.cut_sets.size());
  EXPECT_NE(std::string::npos, s.engine_out.find("-- could not terminate yet with bound 24"));
  EXPECT_LT(work, 20000);
}

// Failures that start free (no initial value): the completeness check
// with bounds 1 and 2 asks whether a longer path could still reach the
// event unexplained, and went through the initial assignments of the
// failures (an OR of 20 events took 17 s at bound 1, none of 21 answered
// at bound 2). Every failure is a cut set of its own, and the check ends
// the run at bound 0, after a few conflicts of the solvers.
TEST(BoundedFaultTree, CompletenessCheckWithFailuresThatStartFree) {
  std::vector<SaFaultMode> modes;
  std::string event;
  for (int i = 0; i < 28; ++i) {
    const std::string v = "e" + std::to_string(i);
    modes.push_back({"f" + v, v, 0.001});
    event += (event.empty() ? "" : " | ") + v;
  }
  std::string model = "MODULE main\nVAR\n";
  for (const auto& m : modes) model += "  " + m.var + " : boolean;\n";
  model += "ASSIGN\n";
  for (const auto& m : modes)
    model += "  next(" + m.var + ") := case " + m.var + " : TRUE; TRUE : {TRUE, FALSE}; esac;\n";
  model += "DEFINE\n";
  for (const auto& m : modes) model += "  " + m.name + " := " + m.var + ";\n";
  for (const int k : {1, 2}) {
    const BoundedEngine sbmc = {"sbmc_inc_c", "compute_fault_tree_sbmc_inc -c",
                                [](PellumEnv* env, Prop* prop, int bound, int n, FaultTree** tree, bdd_ptr* bdd) {
                                  return ComputeFaultTreeSbmcInc(env, prop, bound, 0, true, false, true, true, true,
                                                                 false, false, false, n, nullptr, "", tree, bdd);
                                }};
    BoundedEnv s;
    ASSERT_TRUE(s.load_both(model, SaEnv::task_text(modes))) << s.err();
    const long long conflicts = Cdcl_conflicts_of_process();
    const SaResult r = s.bounded(sbmc, event, k);
    const long long work = Cdcl_conflicts_of_process() - conflicts;
    ASSERT_EQ(0, r.status) << s.err();
    CutSets expected;
    for (const auto& m : modes) expected.insert({m.name});
    EXPECT_EQ(expected, r.cut_sets) << "bound " << k;
    EXPECT_NE(std::string::npos, s.engine_out.find("-- terminating with bound 0.")) << "bound " << k;
    EXPECT_LT(work, 1000) << "bound " << k;
  }
}

// Drawn models with inputs and constraints: failures that latch but may
// only start under a drawn guard (an input, a counter reached in a few
// steps, a register), a counter of non-deterministic initial value driven
// by inputs, a drawn INVAR and TRANS constraint, and an event that may read
// an input or a next state. The simple-path engine, with and without the
// completeness check, at a bound past every cut set's path, against the
// BDD engine: the bounds it answers by what one transition from any state
// reaches, or ends by proof, lose no cut set that a longer path holds
// (also under a limit on the failures, -N).
TEST(BoundedFaultTree, SimplePathEngineOnModelsWithInputsAndConstraintsAgreesWithTheBddEngine) {
  const char* const guards[] = {"TRUE", "u", "c = 3", "p", "!w & c >= 2"};
  const char* const invars[] = {"TRUE", "!(e0 & e1)", "e2 -> c > 0", "c != 2 | !p"};
  const char* const transes[] = {"TRUE", "next(e1) -> u", "next(c) = 3 -> !w", "next(p) -> c = 3"};
  const char* const inits[] = {"0", "{0, 1}", "{1, 2}"};
  const char* const contexts[] = {"TRUE", "c = 3", "u", "next(c) = 0", "p | w"};
  std::mt19937 rng(45);
  for (int round = 0; round < 24; ++round) {
    const int n = 3 + round % 3;  // 3 to 5 failures
    std::vector<SaFaultMode> modes;
    std::string model = "MODULE main\nIVAR\n  u : boolean;\n  w : boolean;\nVAR\n  c : 0..3;\n  p : boolean;\n";
    for (int i = 0; i < n; ++i) {
      const std::string v = "e" + std::to_string(i);
      modes.push_back({"m" + std::to_string(i), v, 0.05 + 0.1 * i});
      model += "  " + v + " : boolean;\n";
    }
    model += "ASSIGN\n  init(c) := " + std::string(inits[rng() % 3]) + ";\n";
    model += "  next(c) := case u & c < 3 : c + 1; w & c > 0 : c - 1; TRUE : c; esac;\n";
    model += "  init(p) := FALSE;\n  next(p) := case p : TRUE; c = 3 : u; TRUE : FALSE; esac;\n";
    for (const auto& m : modes) {
      model += "  init(" + m.var + ") := FALSE;\n  next(" + m.var + ") := case " + m.var + " : TRUE; " +
               guards[rng() % 5] + " : {TRUE, FALSE}; TRUE : FALSE; esac;\n";
    }
    model += "INVAR " + std::string(invars[rng() % 4]) + "\n";
    model += "TRANS " + std::string(transes[rng() % 4]) + "\n";
    model += "DEFINE\n";
    for (const auto& m : modes) model += "  " + m.name + " := " + m.var + ";\n";
    const std::string context = contexts[rng() % 5];
    const std::string event = "(" + random_tree(rng, n, 3) + ") & (" + context + ")";
    for (const bool completeness : {false, true}) {
      const BoundedEngine sbmc = {
          "sbmc_inc", "compute_fault_tree_sbmc_inc",
          [completeness](PellumEnv* env, Prop* prop, int bound, int f, FaultTree** tree, bdd_ptr* bdd) {
            return ComputeFaultTreeSbmcInc(env, prop, bound, 0, true, false, completeness, true, true, false, false,
                                           false, f, nullptr, "", tree, bdd);
          }};
      BoundedEnv s;
      ASSERT_TRUE(s.load_both(model, SaEnv::task_text(modes))) << s.err() << "\n" << model;
      const SaResult bdd = s.fault_tree(event);
      ASSERT_EQ(0, bdd.status) << s.err();
      // Every failure configuration is reached in at most n + 4 steps.
      const std::string what = event + (completeness ? " -c\n" : "\n") + model;
      expect_same(bdd, s.bounded(sbmc, event, n + 6), what + s.engine_out);
      // -N: the cut sets of at most that many failures.
      const int limit = 1 + static_cast<int>(rng() % 2);
      CutSets small;
      for (const auto& cs : bdd.cut_sets)
        if (static_cast<int>(cs.size()) <= limit) small.insert(cs);
      const SaResult r = s.bounded(sbmc, event, n + 6, limit);
      ASSERT_EQ(0, r.status) << what;
      EXPECT_EQ(small, r.cut_sets) << "-N " << limit << " " << what << s.engine_out;
    }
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

// The parametric engines: the empty cut set when the event is reached with
// every fault disabled (listed, and a tree of probability 1), no cut set
// when it is never reached, and -N as the largest cut set.
TEST(ParamFaultTree, EmptyAndMissingCutSetsAndFailureLimit) {
  const std::string extra = "VAR x : boolean;\nASSIGN init(x) := FALSE;\n";
  for (const BoundedEngine& e : kParamEngines) {
    BoundedEnv s;
    ASSERT_TRUE(s.load_both(kModes, extra)) << s.err();
    const SaResult bdd = s.fault_tree("x | a");
    const SaResult always = s.bounded(e, "x | a", 3);
    expect_same(bdd, always, e.name);
    EXPECT_DOUBLE_EQ(1.0, always.probability) << e.name;
    EXPECT_NE(std::string::npos, s.engine_out.find("[cut set with no variables]")) << s.engine_out;
    const SaResult never = s.bounded(e, "x & !x", 3);
    ASSERT_EQ(0, never.status) << e.name << s.err();
    EXPECT_EQ(CutSets{}, never.cut_sets) << e.name;
    EXPECT_NE(std::string::npos, s.engine_out.find("[no cut set found]")) << s.engine_out;
    EXPECT_EQ((CutSets{{"fc"}}), s.bounded(e, "(a & b) | c", 3, 1).cut_sets) << e.name;
    EXPECT_EQ((CutSets{{"fa", "fb"}, {"fc"}}), s.bounded(e, "(a & b) | c", 3, 2).cut_sets) << e.name;
  }
}

// Frozen failures under a counter: a configuration reaching the event at
// bound 0 holds a smaller one that reaches it only steps later. The
// smaller one replaces it, and the region of bound 0 is no closed region:
// the sweep goes on to the later bounds.
TEST(ParamFaultTree, ASmallerConfigurationOfALaterBoundReplacesAnEarlierOne) {
  std::string model = "MODULE main\nFROZENVAR\n", task = "<tressel>\n<fmlist>\n";
  for (const char* v : {"a", "b", "d"}) {
    model.append("  ").append(v).append(" : boolean;\n");
    task.append("<fm name=\"").append(v).append("\" nominal_value=\"FALSE\" probability=\"0.1\"/>\n");
  }
  model += "VAR c : 0..3;\nASSIGN\n  init(c) := 0;\n  next(c) := case c < 3 : c + 1; TRUE : 3; esac;\n";
  task += "</fmlist>\n</tressel>\n";
  const struct {
    const char* event;
    CutSets cut_sets;
  } cases[] = {
      {"(a & b) | (a & c = 2)", {{"a"}}},
      {"(a & b & d) | (a & c = 1) | (b & d & c = 3)", {{"a"}, {"b", "d"}}},
      {"(a & b) | (b & d) | (a & d & c = 3)", {{"a", "b"}, {"b", "d"}, {"a", "d"}}},
  };
  for (const auto& c : cases) {
    for (const BoundedEngine& e : kParamEngines) {
      BoundedEnv s;
      ASSERT_TRUE(s.load_both(model, task)) << s.err();
      const SaResult bdd = s.fault_tree(c.event);
      ASSERT_EQ(0, bdd.status) << s.err();
      EXPECT_EQ(c.cut_sets, bdd.cut_sets) << c.event;
      expect_same(bdd, s.bounded(e, c.event, 5), std::string(e.name) + ": " + c.event + "\n" + s.engine_out);
    }
  }
}

// The parameter layer is gone after a run: two runs in a row give the
// same answer with fresh parameter names.
TEST(ParamFaultTree, ParameterLayerIsRemoved) {
  for (const BoundedEngine& e : kParamEngines) {
    BoundedEnv s;
    ASSERT_TRUE(s.load_both(kModes)) << s.err();
    SymbTable* st = PellumEnv_get<SymbTable>(s.env(), ENV_SYMB_TABLE);
    for (int run = 0; run < 2; ++run) {
      EXPECT_EQ((CutSets{{"fa", "fb"}}), s.bounded(e, "a & b", 3).cut_sets) << e.name << s.engine_out;
      EXPECT_EQ(nullptr, SymbTable_get_layer(st, kSaParamLayer)) << e.name;
    }
  }
}

// The failure variables of a loaded model: the sequence (owned) and its
// elements in order.
struct FailureVars {
  explicit FailureVars(PellumEnv* env) {
    NodeSeq* vars = nullptr;
    get_failure_variables(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER), is_failure_var, &vars, nullptr, nullptr);
    seq.reset(vars);
    for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it))
      nodes.push_back(NodeSeq_get_elem_at(vars, it));
  }
  OwnedNodeSeq seq;
  std::vector<Node*> nodes;
};

// The exact probability of a union of cut sets, negated literals included,
// against the sum over all configurations.
TEST(ParamFaultTree, ProbabilityOfCutSetsHonoursNegatedLiterals) {
  BoundedEnv s;
  ASSERT_TRUE(s.load_both(kModes)) << s.err();
  const FailureVars vars(s.env());
  NodeMgr* nm = PellumEnv_get<NodeMgr>(s.env(), ENV_NODE_MGR);
  const std::vector<Node*>& v = vars.nodes;
  ASSERT_EQ(3u, v.size());
  double p[3];  // the task's probabilities, in list order
  for (int j = 0; j < 3; ++j) p[j] = Sa_get_task(s.env())->var_probability(sa_sprint(s.env(), v[j]).c_str());
  auto lit = [&](int i) { return i > 0 ? v[i - 1] : NodeMgr_find_node(nm, NOT, v[-i - 1], nullptr); };
  const std::vector<std::vector<std::vector<int>>> cases = {
      {{1}, {2}}, {{1, -2}}, {{-1}, {2, 3}}, {{1, -2}, {-1, 2}}, {{1, -1}}, {{-3}, {3}}, {}, {{1, 2, 3}, {-1, -2}},
  };
  for (const auto& c : cases) {
    SaParamCutSets cut_sets;
    for (const auto& cs : c) {
      SaParamCutSet literals;
      for (int i : cs) literals.push_back(lit(i));
      cut_sets.push_back(literals);
    }
    double expected = 0.0;
    for (int m = 0; m < 8; ++m) {
      bool any = false;
      for (const auto& cs : c) {
        bool all = true;
        for (int i : cs) all = all && (((m >> (std::abs(i) - 1)) & 1) == (i > 0 ? 1 : 0));
        any = any || all;
      }
      if (!any) continue;
      double w = 1.0;
      for (int j = 0; j < 3; ++j) w *= ((m >> j) & 1) != 0 ? p[j] : 1.0 - p[j];
      expected += w;
    }
    EXPECT_NEAR(expected, cutsets_probability(s.env(), vars.seq.get(), cut_sets), 1e-12) << c.size();
  }
}

// The cut sets of a region (a disjunction of conjunctions of literals,
// with repeated literals, TRUE and FALSE among them): random regions over
// three failure variables and their negations, against the minimal sets
// of literals by brute force (a set holding another one goes, as does
// one holding FALSE; an equal one is kept once).
TEST(ParamFaultTree, CutSetsOfARegionAreItsMinimalConjunctions) {
  BoundedEnv s;
  ASSERT_TRUE(s.load_both(kModes)) << s.err();
  NodeMgr* nm = PellumEnv_get<NodeMgr>(s.env(), ENV_NODE_MGR);
  std::vector<Node*> literals;
  const FailureVars vars(s.env());
  for (Node* v : vars.nodes) {
    literals.push_back(v);
    literals.push_back(NodeMgr_find_node(nm, NOT, v, nullptr));
  }
  ASSERT_EQ(6u, literals.size());
  Node* truth[2] = {NodeMgr_find_node(nm, FALSEEXP, nullptr, nullptr),
                    NodeMgr_find_node(nm, TRUEEXP, nullptr, nullptr)};
  std::mt19937 rng(39);
  for (int round = 0; round < 200; ++round) {
    // Each conjunction as a bit set of the six literals, 64 for FALSE.
    std::vector<unsigned> conjunctions;
    Node* region = nullptr;
    const int count = 1 + static_cast<int>(rng() % 7);
    for (int c = 0; c < count; ++c) {
      Node* conj = nullptr;
      unsigned bits = 0;
      const int size = static_cast<int>(rng() % 4);
      for (int l = 0; l < size; ++l) {
        const unsigned pick = rng() % 8;
        Node* lit = pick < 6 ? literals[pick] : truth[pick - 6];
        if (pick < 6) bits |= 1u << pick;
        if (pick == 6) bits |= 64;
        conj = conj == nullptr ? lit : NodeMgr_find_node(nm, AND, conj, lit);
      }
      if (conj == nullptr) conj = truth[1];
      region = region == nullptr ? conj : NodeMgr_find_node(nm, OR, region, conj);
      conjunctions.push_back(bits);
    }
    std::set<unsigned> expected;
    for (unsigned b : conjunctions) {
      if ((b & 64) != 0) continue;
      bool holds_another = false;
      for (unsigned o : conjunctions) holds_another = holds_another || ((o & 64) == 0 && o != b && (o & ~b) == 0);
      if (!holds_another) expected.insert(b);
    }
    std::set<unsigned> got;
    std::size_t listed = 0;
    for (const SaParamCutSet& cs : cutsets_from_expr(s.env(), region)) {
      unsigned bits = 0;
      for (Node* l : cs) bits |= 1u << (std::find(literals.begin(), literals.end(), l) - literals.begin());
      got.insert(bits);
      ++listed;
    }
    EXPECT_EQ(expected, got) << "round " << round;
    EXPECT_EQ(expected.size(), listed) << "round " << round << ": a cut set listed twice";
  }
}

// The circuit engine's region goes to cut sets from its clauses, with no
// expression: drawn clause sets over four parameters, either polarity,
// repeated literals and clauses, empty clauses and none at all, against the
// road through the expression (the same sets in the same order, literal by
// literal). Three parameters map to failure literals; the fourth to FALSE,
// a constant in the cut sets (TRUE, or FALSE negated), which sends the
// clauses to the expression; the fifth to a failure itself, as a fault's
// second parameter does, so that it negated and the first one stand for
// one literal.
TEST(ParamFaultTree, CutSetsOfRegionClausesAreThoseOfTheRegionsExpression) {
  BoundedEnv s;
  ASSERT_TRUE(s.load_both(kModes)) << s.err();
  NodeMgr* nm = PellumEnv_get<NodeMgr>(s.env(), ENV_NODE_MGR);
  ExprMgr* em = PellumEnv_get<ExprMgr>(s.env(), ENV_EXPR_MANAGER);
  SaParamMap map;
  std::vector<Node*> params;
  std::vector<Node*> failed;
  const FailureVars vars(s.env());
  for (Node* v : vars.nodes) failed.push_back(sa_away_from_nominal_expr(s.env(), v));
  ASSERT_EQ(3u, failed.size());
  for (std::size_t i = 0; i < 5; ++i) {
    const std::string name = "p" + std::to_string(i);
    Node* p = NodeMgr_find_node(nm, DOT, nullptr, Compile_make_atom(s.env(), name.c_str()));
    params.push_back(p);
    map[p] = i < 3 ? ExprMgr_not(em, failed[i]) : i == 3 ? ExprMgr_false(em) : failed[0];
  }
  const std::vector<std::vector<std::size_t>> pools{{0, 1, 2, 3}, {0, 1, 2}, {0, 1, 2, 4}};
  std::mt19937 rng(57);
  for (int round = 0; round < 300; ++round) {
    const std::vector<std::size_t>& pool = pools[static_cast<std::size_t>(round % 3)];
    ParamClauses clauses(rng() % 7);
    for (ParamClause& c : clauses) {
      c.resize(rng() % 4);
      for (auto& l : c) l = {params[pool[rng() % pool.size()]], rng() % 3 == 0};
    }
    if (round % 5 == 1 && !clauses.empty()) clauses.push_back(clauses.front());
    const SaParamCutSets expected =
        cutsets_from_expr(s.env(), sa_param_negated_region(s.env(), Param_region_of_clauses(s.env(), clauses), map));
    EXPECT_EQ(expected, cutsets_of_region_clauses(s.env(), clauses, map)) << "round " << round;
  }
}

// On a model with an unbounded integer the parametric command takes the
// SMT road by itself and agrees with the SMT bounded engine.
TEST(ParamFaultTree, UnboundedIntegersTakeTheSmtRoad) {
  BoundedEnv s;
  s.set_option("sa_tressel_task_file",
               s.write_temp(SaEnv::task_text({{"fm1", "f1", 0.1}, {"fm2", "f2", 0.2}, {"fm3", "f3", 0.01}})));
  ASSERT_TRUE(s.read_model("MODULE main\nIVAR u1 : boolean; u2 : boolean; u3 : boolean;\n"
                           "VAR f1 : boolean; f2 : boolean; f3 : boolean; x : integer;\nASSIGN\n"
                           "  init(f1) := FALSE; next(f1) := f1 | u1;\n  init(f2) := FALSE; next(f2) := f2 | u2;\n"
                           "  init(f3) := FALSE; next(f3) := f3 | u3;\n  init(x) := 0; next(x) := x + 1;\n"
                           "DEFINE fm1 := f1; fm2 := f2; fm3 := f3;\nINVARSPEC !(f1 & f2 | f3 & x > 3)\n") &&
              s.run("flatten_hierarchy") == 0 && s.run("encode_variables") == 0)
      << s.err();
  ASSERT_EQ(0, Qsol_go(s.env(), false)) << s.err();
  // The tree's files go to a scratch folder.
  char dir[] = "/tmp/vantor-param-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string prefix = std::string(dir) + "/";
  ASSERT_EQ(0, s.run("compute_fault_tree_param -t -p -Q -x " + prefix)) << s.err();
  for (const char* f : {"ft.xml", "gates.txt", "events.txt"}) EXPECT_EQ(0, std::remove((prefix + f).c_str())) << f;
  EXPECT_EQ(0, rmdir(dir));
  EXPECT_NE(std::string::npos, s.out().find("1) -------------------------\n    f3 = TRUE\n")) << s.out();
  EXPECT_NE(std::string::npos, s.out().find("2) -------------------------\n    f1 = TRUE\n    f2 = TRUE\n"))
      << s.out();
  EXPECT_NE(std::string::npos, s.out().find("Probability = 2.98e-02")) << s.out();
  EXPECT_EQ(0, s.run("compute_fault_tree_param_klive -x kl")) << s.err();
  EXPECT_NE(std::string::npos, s.out().find("    f3 = TRUE\n")) << s.out();
  EXPECT_EQ(0, s.run("compute_prime_implicants_param")) << s.err();
  EXPECT_NE(std::string::npos, s.out().find("PRIME IMPLICANTS")) << s.out();
}

// Failure variables whose nominal value is TRUE (an "ok" flag that drops on
// failure) next to ones whose nominal value is FALSE. A cut set names the
// variables away from their nominal values: the minimal sets of variables
// that, flipped from the nominal start, make the event true (the failures
// latch, and any set of them may happen at once, so every configuration
// is reachable in one step). Drawn events over such variables, monotone
// in the failures or not, are checked on every engine against brute force
// over the configurations: the cut sets with the value each event takes,
// the probability of their union, and the prime implicants, whose
// literals at a nominal value are the negated events.
struct NominalEvent {
  enum Kind { kLeaf, kAnd, kOr, kVote } kind = kLeaf;
  int var = 0;
  bool failed = true;  // a leaf: "var is away from its nominal value", else "at it"
  std::vector<NominalEvent> kids;

  bool has_negations() const {
    return std::any_of(kids.begin(), kids.end(), [](const NominalEvent& k) { return k.has_negations(); }) ||
           (kind == kLeaf && !failed);
  }
  bool holds(unsigned away) const {
    switch (kind) {
      case kLeaf: return ((away >> var) & 1u) == (failed ? 1u : 0u);
      case kAnd: return kids[0].holds(away) && kids[1].holds(away);
      case kOr: return kids[0].holds(away) || kids[1].holds(away);
      case kVote:
        return (kids[0].holds(away) ? 1 : 0) + (kids[1].holds(away) ? 1 : 0) + (kids[2].holds(away) ? 1 : 0) >= 2;
    }
    return false;
  }
  std::string text(const std::vector<bool>& nominal_true) const {
    if (kind == kLeaf) {
      const bool negated = failed == nominal_true[static_cast<std::size_t>(var)];
      return std::string(negated ? "!" : "").append("e").append(std::to_string(var));
    }
    std::vector<std::string> t;
    for (const NominalEvent& k : kids) t.push_back(k.text(nominal_true));
    if (kind == kAnd) return "(" + t[0] + " & " + t[1] + ")";
    if (kind == kOr) return "(" + t[0] + " | " + t[1] + ")";
    return "((" + t[0] + " & " + t[1] + ") | (" + t[0] + " & " + t[2] + ") | (" + t[1] + " & " + t[2] + "))";
  }
};

NominalEvent draw_nominal_event(std::mt19937& rng, int vars, int depth, bool negations) {
  NominalEvent e;
  if (depth == 0 || rng() % 4 == 0) {
    e.var = static_cast<int>(rng() % static_cast<unsigned>(vars));
    e.failed = !negations || rng() % 6 != 0;
    return e;
  }
  const unsigned gate = rng() % 3;
  e.kind = gate == 0 ? NominalEvent::kAnd : gate == 1 ? NominalEvent::kOr : NominalEvent::kVote;
  for (int i = 0; i < (gate == 2 ? 3 : 2); ++i) e.kids.push_back(draw_nominal_event(rng, vars, depth - 1, negations));
  return e;
}

struct NominalCase {
  std::vector<bool> nominal_true;
  NominalEvent event;
  std::string text;
  // Rare faults: probabilities of 1e-4 to 6e-4, whose products lie far
  // below the rounding error of 1.
  bool rare = false;
  int vars() const { return static_cast<int>(nominal_true.size()); }
  std::string probability_text(int i) const { return std::to_string(rare ? 1e-4 * (i + 1) : 0.05 + 0.1 * i); }
  double probability(int i) const { return std::stod(probability_text(i)); }
  std::string fm(int i) const { return "m" + std::to_string(i); }
  // The value of variable i away from (or at) its nominal value.
  const char* value(int i, bool failed) const {
    return failed != nominal_true[static_cast<std::size_t>(i)] ? "TRUE" : "FALSE";
  }
};

// Latched failure variables, from the nominal start or (free_start) from
// any configuration, and the fault symbols m<i> of the fault modes.
std::string nominal_model(const NominalCase& c, bool free_start) {
  std::string text = "MODULE main\nVAR\n";
  for (int i = 0; i < c.vars(); ++i) text.append("  e").append(std::to_string(i)).append(" : boolean;\n");
  text.append("ASSIGN\n");
  for (int i = 0; i < c.vars(); ++i) {
    const std::string v = "e" + std::to_string(i);
    text.append("  init(").append(v).append(") := ").append(free_start ? "{TRUE, FALSE}" : c.value(i, false));
    text.append(";\n  next(").append(v).append(") := case ").append(v).append(" = ").append(c.value(i, true));
    text.append(" : ").append(c.value(i, true)).append("; TRUE : {TRUE, FALSE}; esac;\n");
  }
  text.append("DEFINE\n");
  for (int i = 0; i < c.vars(); ++i)
    text.append("  ").append(c.fm(i)).append(" := e").append(std::to_string(i)).append(";\n");
  return text;
}

// The failure variables named as the fault modes' history variables, or
// (monitored) left to the history monitor, which follows each fault
// symbol.
std::string nominal_task(const NominalCase& c, bool monitored = false) {
  std::string text = "<tressel>\n<fmlist>\n";
  for (int i = 0; i < c.vars(); ++i) {
    text.append("<fm name=\"").append(c.fm(i)).append("\" nominal_value=\"").append(c.value(i, false));
    text.append("\" probability=\"").append(c.probability_text(i));
    if (!monitored) text.append("\" history=\"e").append(std::to_string(i));
    text.append("\"/>\n");
  }
  return text.append("</fmlist>\n<obslist>\n</obslist>\n</tressel>\n");
}

// The configuration gates of a tree as sets of "description=value".
CutSets valued_sets(FaultTree* top) {
  CutSets sets;
  FtList* kids = ft_get_children(top);
  for (int i = 0; kids != nullptr && i < ft_list_length(kids); ++i) {
    FaultTree* cfg = ft_list_get(kids, i);
    std::set<std::string> events;
    if (ft_is_basic(cfg)) {
      if (ft_is_false_event(cfg)) continue;
      if (!ft_is_true_event(cfg)) events.insert(std::string(ft_get_description(cfg)) + "=" + ft_get_value(cfg));
      sets.insert(events);
      continue;
    }
    FtList* evs = ft_get_children(cfg);
    for (int j = 0; evs != nullptr && j < ft_list_length(evs); ++j) {
      FaultTree* e = ft_list_get(evs, j);
      events.insert(std::string(ft_get_description(e)) + "=" + ft_get_value(e));
    }
    sets.insert(events);
  }
  return sets;
}

struct NominalAnswer {
  CutSets cut_sets, primes;
  double probability = 0;
};

NominalAnswer brute_force(const NominalCase& c) {
  NominalAnswer a;
  const unsigned all = 1u << c.vars();
  std::vector<unsigned> minimal;
  for (unsigned s = 0; s < all; ++s) {
    if (!c.event.holds(s)) continue;
    bool has_smaller = false;
    for (unsigned t = 0; t < all && !has_smaller; ++t) has_smaller = t != s && (t & s) == t && c.event.holds(t);
    if (has_smaller) continue;
    minimal.push_back(s);
    std::set<std::string> cs;
    for (int i = 0; i < c.vars(); ++i)
      if ((s >> i) & 1u) cs.insert(c.fm(i) + "=" + c.value(i, true));
    a.cut_sets.insert(cs);
  }
  for (unsigned t = 0; t < all; ++t) {
    if (std::none_of(minimal.begin(), minimal.end(), [t](unsigned s) { return (s & t) == s; })) continue;
    double p = 1;
    for (int i = 0; i < c.vars(); ++i) p *= ((t >> i) & 1u) ? c.probability(i) : 1 - c.probability(i);
    a.probability += p;
  }
  // Partial assignments (care mask, failed bits): implicants whose every
  // completion holds the event, and no literal of which can go.
  auto implicant = [&](unsigned care, unsigned failed) {
    for (unsigned s = 0; s < all; ++s)
      if ((s & care) == failed && !c.event.holds(s)) return false;
    return true;
  };
  for (unsigned care = 0; care < all; ++care) {
    for (unsigned failed = care;; failed = (failed - 1) & care) {
      bool prime = implicant(care, failed);
      for (int i = 0; i < c.vars() && prime; ++i)
        if ((care >> i) & 1u) prime = !implicant(care & ~(1u << i), failed & ~(1u << i));
      if (prime) {
        std::set<std::string> literals;
        for (int i = 0; i < c.vars(); ++i) {
          if (((care >> i) & 1u) == 0) continue;
          const bool f = ((failed >> i) & 1u) != 0;
          literals.insert((f ? "" : "NOT ") + c.fm(i) + "=" + c.value(i, f));
        }
        a.primes.insert(literals);
      }
      if (failed == 0) break;
    }
  }
  return a;
}

// The simple-path engine with the completeness check at bound k, and the
// parametric k-liveness engine on "F event".
SaResult sbmc_at(BoundedEnv& s, const std::string& event, int k) {
  SaResult r;
  Prop* prop = Prop_create_from_string(s.env(), event.c_str(), Prop_Invar);
  if (prop == nullptr) return r;
  Prop_set_environment_fsms(s.env(), prop);
  bdd_ptr f = nullptr;
  s.guarded([&] {
    r.status = ComputeFaultTreeSbmcInc(s.env(), prop, k, 0, true, false, true, true, true, false, false, false, -1,
                                       nullptr, "", &r.tree, &f);
  });
  if (f != nullptr) bdd_free(s.dd(), f);
  Prop_destroy(prop);
  return r;
}

SaResult param_klive(BoundedEnv& s, const std::string& event) {
  SaResult r;
  Prop* prop = Prop_create_from_string(s.env(), ("F (" + event + ")").c_str(), Prop_Ltl);
  if (prop == nullptr) return r;
  Prop_set_environment_fsms(s.env(), prop);
  s.guarded([&] {
    r.status = cutsets_to_fault_tree(s.env(), prop, nullptr, true, true, false, false, -1, nullptr, "", true, true,
                                     true, &r.tree);
  });
  Prop_destroy(prop);
  return r;
}

SaResult param_primes(BoundedEnv& s, const std::string& event, bool smt) {
  SaResult r;
  Prop* prop = Prop_create_from_string(s.env(), event.c_str(), Prop_Invar);
  if (prop == nullptr) return r;
  Prop_set_environment_fsms(s.env(), prop);
  s.guarded([&] { r.status = param_prime_implicants(s.env(), prop, true, false, -1, nullptr, "", smt, &r.tree); });
  Prop_destroy(prop);
  return r;
}

TEST(BoundedFaultTree, CutSetsNameTheVariablesAwayFromTheirNominalValue) {
  // f1 & f2 | !ok3 with ok3 nominal TRUE: {ok3} (ok3 = FALSE) and {f1, f2};
  // taking FALSE as every variable's nominal value read the nominal start
  // as ok3 failed, and gave the single empty cut set.
  std::vector<NominalCase> cases;
  {
    NominalCase hand;
    hand.nominal_true = {false, false, true};
    NominalEvent f1, f2, ok3;
    f1.var = 0;
    f2.var = 1;
    ok3.var = 2;
    NominalEvent both{NominalEvent::kAnd, 0, true, {f1, f2}};
    hand.event = NominalEvent{NominalEvent::kOr, 0, true, {both, ok3}};
    cases.push_back(hand);
  }
  std::mt19937 rng(115);
  while (cases.size() < 16) {
    NominalCase c;
    const int n = 3 + static_cast<int>(cases.size() % 4);
    for (int i = 0; i < n; ++i) c.nominal_true.push_back(rng() % 2 == 0);
    c.event = draw_nominal_event(rng, n, 3, cases.size() % 2 == 0);
    cases.push_back(c);
  }
  {
    // Six rare faults of ok flags at once: 7.2e-22, where weighing each
    // flag's TRUE by 1 - p gave 0.
    NominalCase all;
    all.rare = true;
    all.nominal_true.assign(6, true);
    std::vector<NominalEvent> ok(6);
    for (int i = 0; i < 6; ++i) ok[static_cast<std::size_t>(i)].var = i;
    NominalEvent a{NominalEvent::kAnd, 0, true, {ok[0], ok[1]}};
    NominalEvent b{NominalEvent::kAnd, 0, true, {ok[2], ok[3]}};
    NominalEvent c{NominalEvent::kAnd, 0, true, {ok[4], ok[5]}};
    NominalEvent ab{NominalEvent::kAnd, 0, true, {a, b}};
    all.event = NominalEvent{NominalEvent::kAnd, 0, true, {ab, c}};
    cases.push_back(all);
  }
  // Drawn rare cases as well.
  while (cases.size() < 24) {
    NominalCase c;
    c.rare = true;
    const int n = 3 + static_cast<int>(cases.size() % 4);
    for (int i = 0; i < n; ++i) c.nominal_true.push_back(rng() % 2 == 0);
    c.event = draw_nominal_event(rng, n, 3, cases.size() % 2 == 0);
    cases.push_back(c);
  }
  for (NominalCase& c : cases) {
    c.text = c.event.text(c.nominal_true);
    const NominalAnswer expected = brute_force(c);
    auto check = [&](const SaResult& r, const std::string& engine, BoundedEnv& s, bool probability = true) {
      ASSERT_EQ(0, r.status) << engine << ": " << c.text << "\n" << s.err();
      ASSERT_NE(nullptr, r.tree) << engine;
      EXPECT_EQ(expected.cut_sets, valued_sets(r.tree)) << engine << ": " << c.text << "\n" << s.out();
      if (!probability) return;
      double p = -1;
      s.guarded([&] { p = compute_ft_probability(s.env(), Sa_get_task(s.env()), r.tree, false, false, nullptr); });
      // Relative: the rare faults' probabilities are tiny.
      EXPECT_NEAR(expected.probability, p, 1e-9 * expected.probability) << engine << ": " << c.text;
    };
    // A prime cover: prime implicants of the event (all of them where the
    // event is monotone in the failures) whose union is the event.
    auto check_primes = [&](const SaResult& r, const std::string& engine, BoundedEnv& s) {
      ASSERT_EQ(0, r.status) << engine << ": " << c.text << "\n" << s.err();
      const CutSets got = valued_sets(r.tree);
      for (const auto& p : got) EXPECT_EQ(1u, expected.primes.count(p)) << engine << ": " << c.text;
      if (!c.event.has_negations()) {
        EXPECT_EQ(expected.primes, got) << engine << ": " << c.text;
      }
      auto holds_at = [&](const std::set<std::string>& implicant, unsigned away) {
        for (std::string l : implicant) {
          if (l.rfind("NOT ", 0) == 0) l.erase(0, 4);
          const int i = std::stoi(l.substr(1, l.find('=') - 1));
          if (l.substr(l.find('=') + 1) != c.value(i, ((away >> i) & 1u) != 0)) return false;
        }
        return true;
      };
      for (unsigned away = 0; away < (1u << c.vars()); ++away) {
        const bool covered = std::any_of(got.begin(), got.end(), [&](const auto& p) { return holds_at(p, away); });
        EXPECT_EQ(c.event.holds(away), covered) << engine << ": " << c.text << " at " << away;
      }
    };
    {
      BoundedEnv s;
      ASSERT_TRUE(s.load_both(nominal_model(c, false), nominal_task(c))) << s.err();
      check(s.fault_tree(c.text), "bdd", s);
      check(s.fault_tree(c.text, true), "bdd layered", s);
      check(s.fault_tree(c.text, false, true), "bdd dcoi", s);
      check(s.fault_tree(c.text, true, true), "bdd dcoi layered", s);
      for (const BoundedEngine& e : all_engines()) check(s.bounded(e, c.text, c.vars()), e.name, s);
      // -N 1: the cut sets of one variable away from nominal.
      CutSets singles;
      for (const auto& cs : expected.cut_sets)
        if (cs.size() <= 1) singles.insert(cs);
      for (const BoundedEngine& e : kEngines) {
        const SaResult r = s.bounded(e, c.text, c.vars(), 1);
        ASSERT_EQ(0, r.status) << e.name << " -N 1: " << c.text << "\n" << s.err();
        EXPECT_EQ(singles, valued_sets(r.tree)) << e.name << " -N 1: " << c.text << "\n" << s.out();
      }
      check(param_klive(s, c.text), "param_klive", s);
      check_primes(s.prime_implicants(c.text), "bdd primes", s);
      for (const bool smt : {false, true})
        check_primes(param_primes(s, c.text, smt), smt ? "param primes -i" : "param primes", s);
      // Every configuration is one step away from the nominal start.
      for (int k = 1; k <= 3; ++k) check(sbmc_at(s, c.text, k), "sbmc_inc -c -k " + std::to_string(k), s);
    }
    {
      BoundedEnv s;
      ASSERT_TRUE(s.load_both(nominal_model(c, false), nominal_task(c, true))) << s.err();
      check(s.fault_tree(c.text), "bdd monitored", s);
      for (const BoundedEngine& e : all_engines())
        check(s.bounded(e, c.text, c.vars() + 1), e.name + std::string(" monitored"), s);
    }
    // From any configuration at once: the paths of bound 0 hold them all,
    // and a failure variable the event does not read at the first step is
    // free in the path's problem (the path must show it at its nominal
    // value, not at the default FALSE).
    BoundedEnv s;
    ASSERT_TRUE(s.load_both(nominal_model(c, true), nominal_task(c))) << s.err();
    for (const BoundedEngine& e : all_engines()) check(s.bounded(e, c.text, 0), e.name + std::string(" -k 0"), s);
    for (int k = 0; k <= 3; ++k) check(sbmc_at(s, c.text, k), "sbmc_inc -c -k " + std::to_string(k), s);
  }
}

// A drawn tree with some of its events turned into ok flags (nominal
// TRUE: they start TRUE, drop for good, and the gates read their
// negations) is the same fault tree: every engine gives the cut sets of
// the tree of failure flags, each ok flag at FALSE where its failure flag
// was TRUE, and the same probability. Trees of dozens of events reach
// where few variables do not: failure-state sets of thousands of
// configurations, and probabilities far below the rounding error of 1.
std::string as_ok_flags(const std::string& model, const std::set<std::string>& ok) {
  const std::size_t define = model.find("DEFINE\n");
  std::string head = model.substr(0, define);
  for (const std::string& v : ok) {
    auto swap = [&head](const std::string& from, const std::string& to) {
      const std::size_t at = head.find(from);
      if (at != std::string::npos) head.replace(at, from.size(), to);
    };
    swap("init(" + v + ") := FALSE;", "init(" + v + ") := TRUE;");
    swap("next(" + v + ") := case " + v + " : TRUE;", "next(" + v + ") := case !" + v + " : FALSE;");
  }
  // The gates read !v for every ok flag v.
  const std::string gates = model.substr(define);
  std::string read;
  for (std::size_t i = 0; i < gates.size();) {
    const bool starts =
        gates[i] == 'e' && (i == 0 || !(std::isalnum(static_cast<unsigned char>(gates[i - 1])) || gates[i - 1] == '_'));
    std::size_t j = i + 1;
    while (starts && j < gates.size() && std::isdigit(static_cast<unsigned char>(gates[j]))) ++j;
    const std::string word = gates.substr(i, j - i);
    if (starts && j > i + 1 && ok.count(word) != 0) read += "!";
    read += starts && j > i + 1 ? word : gates.substr(i, 1);
    i = starts && j > i + 1 ? j : i + 1;
  }
  return head + read;
}

std::string ok_task(std::string task, const std::set<std::string>& ok) {
  for (const std::string& v : ok) {
    const std::string from = "<fm name=\"" + v + "\" nominal_value=\"FALSE\"";
    const std::size_t at = task.find(from);
    if (at != std::string::npos) task.replace(at, from.size(), "<fm name=\"" + v + "\" nominal_value=\"TRUE\"");
  }
  return task;
}

TEST(BoundedFaultTree, TreesOfOkFlagsAreTheTreesOfTheirFailureFlags) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    ftcorpus::Tree t = ftcorpus::random_tree(seed, 30 + 10 * static_cast<int>(seed % 2), 300);
    // Rare faults: probabilities of products far below 1e-16.
    if (seed % 2 == 0)
      for (std::string& p : t.probabilities) p = "1e-5";
    std::mt19937 rng(seed);
    std::set<std::string> ok;
    for (std::size_t e = 0; e < t.probabilities.size(); ++e)
      if (rng() % 2 == 0) ok.insert(ftcorpus::event_name(static_cast<int>(e)));
    for (const bool frozen : {false, true}) {
      const std::string model = ftcorpus::smv_model(t, frozen);
      const std::string task = ftcorpus::task_file(t, !frozen && seed % 2 == 1);
      const std::string what = t.name + (frozen ? " frozen" : "");
      auto answer = [](BoundedEnv& s, const SaResult& r, const std::set<std::string>& flipped) {
        std::pair<CutSets, double> a{{}, -1};
        if (r.status != 0 || r.tree == nullptr) return a;
        for (const auto& cs : valued_sets(r.tree)) {
          std::set<std::string> mapped;
          for (const std::string& l : cs) {
            const std::size_t eq = l.find('=');
            const std::string v = l.substr(0, eq), x = l.substr(eq + 1);
            mapped.insert(v + "=" + (flipped.count(v) != 0 ? (x == "TRUE" ? "FALSE" : "TRUE") : x));
          }
          a.first.insert(mapped);
        }
        s.guarded(
            [&] { a.second = compute_ft_probability(s.env(), Sa_get_task(s.env()), r.tree, false, false, nullptr); });
        return a;
      };
      std::pair<CutSets, double> expected;
      {
        // One session at a time: the task is the process's.
        BoundedEnv plain;
        ASSERT_TRUE(plain.load_both(model, task)) << plain.err();
        expected = answer(plain, plain.fault_tree("top"), {});
      }
      ASSERT_FALSE(expected.first.empty()) << what;
      BoundedEnv flags;
      ASSERT_TRUE(flags.load_both(as_ok_flags(model, ok), ok_task(task, ok))) << flags.err();
      auto check = [&](const std::pair<CutSets, double>& got, const std::string& engine) {
        EXPECT_EQ(expected.first, got.first) << what << " " << engine;
        EXPECT_NEAR(expected.second, got.second, 1e-9 * expected.second) << what << " " << engine;
      };
      check(answer(flags, flags.fault_tree("top"), ok), "bdd");
      check(answer(flags, flags.fault_tree("top", true, true), ok), "bdd dcoi layered");
      for (const BoundedEngine& e : all_engines())
        check(answer(flags, flags.bounded(e, "top", frozen ? 0 : 1), ok), e.name);
    }
  }
}

// Drawn trees in each variant of their failures (frozen, permanent with the
// analysis's own history variables, permanent and naming themselves as the
// history variables) on the parametric circuit road: the BDD engine's cut
// sets, and the search closes at its second frame (bound 2 told, not 3).
// The regions are taken by the bounded solver, at the step after its
// initial check's where failures are permanent, and the top frame's
// queries answered by the path from the initial image, where permanent
// failures' history variables follow the inputs their transition ties them
// to: no frame learns a lemma, so the first frame pushes whole.
TEST(ParamFaultTree, DrawnTreesInEveryVariantCloseAtTheSecondFrameWithTheBddCutSets) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const ftcorpus::Tree t = ftcorpus::random_tree(seed, 20 + 8 * static_cast<int>(seed), 200);
    const struct {
      const char* name;
      bool frozen, history;
    } variants[] = {{"frozen", true, false}, {"permanent", false, false}, {"history", false, true}};
    for (const auto& v : variants) {
      const std::string what = t.name + " " + v.name;
      BoundedEnv s;
      ASSERT_TRUE(s.load_both(ftcorpus::smv_model(t, v.frozen), ftcorpus::task_file(t, v.history))) << s.err();
      const SaResult bdd = s.fault_tree("top");
      ASSERT_EQ(0, bdd.status) << what << "\n" << s.err();
      const SaResult param = s.bounded(kParamEngines[0], "top", 0);
      expect_same(bdd, param, what + "\n" + s.engine_out + s.err());
      EXPECT_NE(s.engine_out.find("found with bound 2\n"), std::string::npos) << what << "\n" << s.engine_out;
      EXPECT_EQ(s.engine_out.find("found with bound 3"), std::string::npos) << what << "\n" << s.engine_out;
    }
  }
}

}  // namespace
