// The BDD fault-tree engine on small trees whose minimal cut sets and
// top-event probabilities are known by hand, the minimisation against brute
// force, and the probability computation against enumeration.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/tests/support/ScratchDir.h"
#include "dd/tests/TruthTable.h"
#include "safety/core/sa/ft/FaultTreeWriters.h"
#include "safety/core/sa/saFailureVars.h"
#include "safety/core/sa/saPrimes.h"
#include "safety/core/sa/saPrint.h"
#include "safety/core/sa/saTiedBits.h"
#include "safety/core/sa/utils/nodeUtils.h"
#include "safety/tests/sa/SaEnv.h"

namespace {

const std::vector<SaFaultMode> kModes = {{"fa", "a", 0.1}, {"fb", "b", 0.2}, {"fc", "c", 0.3}};

struct TreeCase {
  const char* name;
  const char* event;
  CutSets cut_sets;
  double probability;
};

const TreeCase kTrees[] = {
    {"and", "a & b", {{"fa", "fb"}}, 0.1 * 0.2},
    {"or", "a | b", {{"fa"}, {"fb"}}, 1 - 0.9 * 0.8},
    {"two_out_of_three", "(a & b) | (a & c) | (b & c)", {{"fa", "fb"}, {"fa", "fc"}, {"fb", "fc"}},
     0.1 * 0.2 + 0.1 * 0.3 + 0.2 * 0.3 - 2 * 0.1 * 0.2 * 0.3},
    {"shared_event", "(a | b) & (a | c)", {{"fa"}, {"fb", "fc"}}, 0.1 + 0.9 * 0.2 * 0.3},
    {"repeated_subtree", "(a & b) | (a & b & c) | (b & a)", {{"fa", "fb"}}, 0.1 * 0.2},
    {"not_gate_is_dropped_by_cut_sets", "a & !b", {{"fa"}}, 0.1},
    {"unreachable", "FALSE", {}, 0.0},
};

class FaultTreeTable : public ::testing::TestWithParam<TreeCase> {};

TEST_P(FaultTreeTable, CutSetsAndExactProbability) {
  const TreeCase& c = GetParam();
  SaEnv s;
  ASSERT_TRUE(s.load(kModes)) << s.err();
  const SaResult r = s.fault_tree(c.event);
  ASSERT_EQ(0, r.status) << s.err();
  EXPECT_EQ(c.cut_sets, r.cut_sets);
  EXPECT_NEAR(c.probability, r.probability, 1e-12);
}

TEST_P(FaultTreeTable, LayeringGivesTheSameCutSets) {
  const TreeCase& c = GetParam();
  SaEnv s;
  ASSERT_TRUE(s.load(kModes)) << s.err();
  for (bool dcoi : {false, true}) {
    const SaResult r = s.fault_tree(c.event, !dcoi, dcoi);
    ASSERT_EQ(0, r.status) << s.err();
    EXPECT_EQ(c.cut_sets, r.cut_sets) << (dcoi ? "cone of influence" : "layering");
  }
}

INSTANTIATE_TEST_SUITE_P(SmallTrees, FaultTreeTable, ::testing::ValuesIn(kTrees),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FaultTreeEngine, AlwaysTrueEventIsTheTrueTree) {
  SaEnv s;
  ASSERT_TRUE(s.load(kModes));
  const SaResult r = s.fault_tree("TRUE");
  ASSERT_EQ(0, r.status);
  EXPECT_TRUE(ft_is_true_tree(r.tree));
  EXPECT_DOUBLE_EQ(1.0, r.probability);
}

// In the events table, a define named after an event's variable and value
// gives that event's probability in place of the task's; one named after
// another value does not.
TEST(FaultTreeEngine, ModelDefinesOverrideTaskProbabilitiesInTheEventsTable) {
  SaEnv s;
  ASSERT_TRUE(s.load(kModes, "  a_TRUE_PROBABILITY := 0.25;\n  b_FALSE_PROBABILITY := 0.5;\n"));
  const SaResult r = s.fault_tree("a & b");
  ASSERT_EQ(0, r.status) << s.err();
  const std::string dir = s.write_temp("");
  std::remove(dir.c_str());
  ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
  const std::string prefix = std::string(dir).append("/x_");
  bdd_ptr f = nullptr;
  ASSERT_TRUE(s.guarded([&] {
    compute_ft_probability(s.env(), Sa_get_task(s.env()), r.tree, false, false, &f);
    sa_write_fault_tree(s.env(), Sa_get_task(s.env()), r.tree, f, prefix.c_str(), true);
  }));
  bdd_free(s.dd(), f);
  std::ifstream in(std::string(dir).append("/x_events.txt"));
  const std::string events((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(std::string::npos, events.find("\tfa\tFixed\t2,50e-01\r\n")) << events;
  EXPECT_NE(std::string::npos, events.find("\tfb\tFixed\t2,00e-01\r\n")) << events;
  for (const char* n : {"/x_ft.xml", "/x_gates.txt", "/x_events.txt"}) std::remove(std::string(dir).append(n).c_str());
  rmdir(dir.c_str());
}

TEST(FaultTreeEngine, PrimeImplicantsKeepNegatedEvents) {
  SaEnv s;
  ASSERT_TRUE(s.load(kModes));
  const SaResult r = s.prime_implicants("a & !b");
  ASSERT_EQ(0, r.status) << s.err();
  EXPECT_NE(std::string::npos, s.out().find("    b = FALSE\n")) << "the listing shows the FALSE literal";
  EXPECT_EQ((CutSets{{"fa", "NOT fb"}}), r.cut_sets);
  double p = -1;
  s.guarded([&] { p = compute_ft_probability(s.env(), Sa_get_task(s.env()), r.tree, false, false, nullptr); });
  EXPECT_NEAR(0.1 * 0.8, p, 1e-12);
}

TEST(FaultTreeEngine, OrderOfFailuresMattersOnlyThroughReachability) {
  // b can fail only while a is still fine: the event "a & b" is reached
  // only when b fails first, which the cut set {a, b} keeps.
  SaEnv s;
  const std::string model =
      "MODULE main\nVAR a : boolean; b : boolean;\nASSIGN\n"
      "  init(a) := FALSE; next(a) := case a : TRUE; TRUE : {TRUE, FALSE}; esac;\n"
      "  init(b) := FALSE; next(b) := case b : TRUE; a : FALSE; TRUE : {TRUE, FALSE}; esac;\n";
  ASSERT_TRUE(s.load_text(model, SaEnv::task_text({{"fa", "a", 0.5}, {"fb", "b", 0.5}})));
  EXPECT_EQ((CutSets{{"fa", "fb"}}), s.fault_tree("a & b").cut_sets);
}

// The history variables that the analysis adds sit next to the variables
// they follow: the reachable states, where each equals its failure
// variable, stay linear (appended below the model they would need 2^n
// nodes), and the AND over all of them gives its one cut set.
TEST(FaultTreeEngine, HistoryVariablesAreInterleavedWithWhatTheyFollow) {
  constexpr int n = 12;
  for (bool frozen : {false, true}) {
    std::string model = frozen ? "MODULE main\nFROZENVAR\n" : "MODULE main\nVAR\n";
    std::string task = "<tressel>\n<fmlist>\n", top, assign = "ASSIGN\n";
    std::set<std::string> all;
    for (int i = 0; i < n; ++i) {
      const std::string e = std::string("e").append(std::to_string(i));
      model += "  " + e + " : boolean;\n";
      assign += "  init(" + e + ") := FALSE; next(" + e + ") := case " + e + " : TRUE; TRUE : {TRUE, FALSE}; esac;\n";
      task += "<fm name=\"" + e + "\" nominal_value=\"FALSE\" probability=\"0.5\"/>\n";
      top += (i > 0 ? " & " : "") + e;
      all.insert(e);
    }
    if (!frozen) model += assign;
    SaEnv s;
    ASSERT_TRUE(s.load_text(model, task + "</fmlist>\n</tressel>\n")) << s.err();
    BddFsm* fsm = PellumEnv_get<BddFsm>(s.env(), ENV_BDD_FSM);
    bdd_ptr reach = BddFsm_get_reachable_states(fsm);
    EXPECT_LE(bdd_size(s.dd(), reach), 4 * n + 2) << (frozen ? "frozen" : "permanent");
    bdd_free(s.dd(), reach);
    const SaResult r = s.fault_tree(top);
    ASSERT_EQ(0, r.status) << s.err();
    EXPECT_EQ(CutSets{all}, r.cut_sets);
    EXPECT_NEAR(std::pow(0.5, n), r.probability, 1e-15);
  }
}

// Random functions over five failure variables: the minimal configurations
// of the recursive algorithm equal those of the relational one and those
// found by brute force; the BDD probability equals the sum over minterms.
TEST(FaultTreeEngine, MinimisationAndProbabilityAgainstBruteForce) {
  const std::vector<SaFaultMode> modes = {
      {"m0", "v0", 0.1}, {"m1", "v1", 0.25}, {"m2", "v2", 0.5}, {"m3", "v3", 0.05}, {"m4", "v4", 0.7}};
  SaEnv s;
  ASSERT_TRUE(s.load(modes));
  BddEnc* enc = PellumEnv_get<BddEnc>(s.env(), ENV_BDD_ENCODER);
  DDMgr* dd = s.dd();
  std::mt19937 rng(7);
  const char* ops[] = {" & ", " | "};
  for (int round = 0; round < 40; ++round) {
    std::string expr("v");
    expr.append(std::to_string(rng() % 5));
    for (int k = 0; k < 4; ++k) {
      std::string next("(");
      next.append(expr).append(ops[rng() % 2]).append(rng() % 4 == 0 ? "!v" : "v").append(std::to_string(rng() % 5));
      expr = next.append(")");
    }
    Prop* prop = Prop_create_from_string(s.env(), expr.c_str(), Prop_Invar);
    ASSERT_NE(nullptr, prop);
    ASSERT_TRUE(s.guarded([&] {
      NodeSeq* vars = nullptr;
      bdd_ptr fcube = nullptr;
      get_failure_variables(enc, is_failure_var, &vars, &fcube, nullptr);
      bdd_ptr f = BddEnc_expr_to_bdd(enc, Prop_get_expr_core(prop), nullptr);
      bdd_ptr rec = nullptr;
      minimal_failure_configs(enc, f, vars, fcube, &rec);
      bdd_ptr rel = minimal_failure_configs_relational(enc, f, vars, fcube);
      EXPECT_EQ(rec, rel) << expr;
      // The minimisation that also gives the upward closure (in a diagram of
      // its own) agrees with the recursion and with the closure's.
      bdd_ptr with_closure = nullptr, closure = nullptr;
      minimal_failure_configs_and_closure(enc, f, vars, fcube, &with_closure, &closure);
      EXPECT_EQ(rec, with_closure) << expr;
      bdd_ptr up = monotone_closure(enc, vars, f);
      EXPECT_EQ(up, closure) << expr;
      // Brute force over the 32 assignments (bit i of n is v<i>).
      const std::vector<unsigned> bits = sa_cube_indices(dd, fcube);
      ASSERT_EQ(5u, bits.size());
      auto holds = [&](bdd_ptr g, unsigned n) {
        std::vector<int> values(static_cast<std::size_t>(dd_get_size(dd)), 0);
        NodeSeqIter it = NodeSeq_get_first_iter(vars);
        for (; !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
          Node* v = NodeSeq_get_elem_at(vars, it);
          const std::string name = sa_sprint(s.env(), v);
          const int i = name[1] - '0';
          bdd_ptr vb = BddEnc_expr_to_bdd(enc, v, nullptr);
          values[static_cast<std::size_t>(bdd_get_index(dd, vb))] = (n >> i) & 1u;
          bdd_free(dd, vb);
        }
        return bdd_evaluate(g, values.data()) != 0;
      };
      double brute_p = 0;
      for (unsigned n = 0; n < 32; ++n) {
        bool minimal = holds(f, n);
        for (unsigned sub = (n - 1) & n; minimal && sub != n; sub = (sub - 1) & n) {
          if (holds(f, sub)) minimal = false;
          if (sub == 0) break;
        }
        if (n != 0 && minimal && holds(f, 0)) minimal = false;
        EXPECT_EQ(minimal, holds(rec, n)) << expr << " at " << n;
        bool above = false;  // n includes a member of f
        for (unsigned sub = n;; sub = (sub - 1) & n) {
          above = above || holds(f, sub);
          if (sub == 0) break;
        }
        EXPECT_EQ(above, holds(closure, n)) << expr << " at " << n;
        if (holds(f, n)) {
          double p = 1;
          for (int i = 0; i < 5; ++i) p *= ((n >> i) & 1u) ? modes[static_cast<std::size_t>(i)].probability
                                                           : 1 - modes[static_cast<std::size_t>(i)].probability;
          brute_p += p;
        }
      }
      EXPECT_NEAR(brute_p, bdd_probability_fresh(s.env(), f, Sa_get_task(s.env())), 1e-12) << expr;
      for (bdd_ptr g : {f, rec, rel, with_closure, closure, up, fcube}) bdd_free(dd, g);
      NodeSeq_destroy(vars);
    })) << s.err();
    Prop_destroy(prop);
  }
}

// Trees of more than a thousand failure variables: an OR of n two-event
// ANDs lists its n cut sets of order 2, with the statistics and the
// probability 1 - (1 - 1e-6)^n.
TEST(FaultTreeEngine, ThousandsOfFailureVariablesListEveryCutSet) {
  ScratchDir dir;
  for (int pairs : {550, 1000}) {
    std::vector<SaFaultMode> modes;
    std::string top;
    for (int i = 0; i < 2 * pairs; ++i) modes.push_back({"m" + std::to_string(i), "v" + std::to_string(i), 0.001});
    for (int i = 0; i < pairs; ++i)
      top +=
          (i == 0 ? "" : " | ") + std::string("(v") + std::to_string(2 * i) + " & v" + std::to_string(2 * i + 1) + ")";
    SaEnv s;
    ASSERT_TRUE(s.load(modes, "  top := " + top + ";\n")) << s.err();
    s.mark();
    ASSERT_EQ(0, s.run("compute_fault_tree -t -x " + dir.path() + "/ -p top")) << s.err();
    const std::string out = s.out();
    EXPECT_EQ(std::string::npos, out.find("[no cut set found]")) << pairs;
    char stats[128];
    std::snprintf(stats, sizeof stats, "        2%16d%16d\n", pairs, pairs);
    EXPECT_NE(std::string::npos, out.find(stats)) << pairs << "\n" << out.substr(out.rfind("STATISTICS"));
    char probability[64];
    std::snprintf(probability, sizeof probability, "Probability = %.2e", 1 - std::pow(1 - 1e-6, pairs));
    EXPECT_NE(std::string::npos, out.find(probability)) << pairs;
  }
}

// An OR gate over conjunctions of events, as the trees built from cut sets
// have, but with repeats, cubes that contain others and single events: its
// BDD is the disjunction's, and its probability is the sum over the
// assignments that satisfy it.
TEST(FaultTreeProbability, DisjunctionOfManyConjunctionsIsExact) {
  const std::vector<SaFaultMode> modes = {
      {"m0", "v0", 0.1}, {"m1", "v1", 0.25}, {"m2", "v2", 0.5}, {"m3", "v3", 0.05}, {"m4", "v4", 0.7}};
  SaEnv s;
  ASSERT_TRUE(s.load(modes));
  BddEnc* enc = PellumEnv_get<BddEnc>(s.env(), ENV_BDD_ENCODER);
  const char* kVars[] = {"v0", "v1", "v2", "v3", "v4"};
  const char* kEvents[] = {"E0", "E1", "E2", "E3", "E4"};
  std::mt19937 rng(11);
  for (int round = 0; round < 30; ++round) {
    FtList* gates = ft_list_create();
    std::string expr;
    std::vector<unsigned> cubes;
    for (int g = 0, n = 3 + static_cast<int>(rng() % 12); g < n; ++g) {
      const unsigned cube = 1 + rng() % 31;  // a non-empty set of the five variables
      cubes.push_back(cube);
      FtList* events = ft_list_create();
      std::string conj;
      for (int i = 0; i < 5; ++i) {
        if (((cube >> i) & 1u) == 0) continue;
        const char* v = kVars[i];
        ft_list_append(ft_new_basic(s.env(), kEvents[i], "", v, "TRUE"), events);
        conj.append(conj.empty() ? "" : " & ").append(v);
      }
      char name[32];
      std::snprintf(name, sizeof name, "cfg_%d", g);
      ft_list_append(ft_list_length(events) == 1 ? ft_new_null(s.env(), name, "", events)
                                                 : ft_new_and(s.env(), name, "", events),
                     gates);
      expr.append(expr.empty() ? "(" : " | (").append(conj).append(")");
    }
    FaultTree* top = ft_new_or(s.env(), "Top_Level_Event", "", gates);
    double brute = 0;
    for (unsigned a = 0; a < 32; ++a) {
      bool holds = false;
      for (unsigned c : cubes) holds = holds || (a & c) == c;
      if (!holds) continue;
      double p = 1;
      for (int i = 0; i < 5; ++i) p *= ((a >> i) & 1u) ? modes[i].probability : 1 - modes[i].probability;
      brute += p;
    }
    ASSERT_TRUE(s.guarded([&] {
      bdd_ptr f = nullptr;
      const double p = compute_ft_probability(s.env(), Sa_get_task(s.env()), top, false, false, &f);
      Prop* prop = Prop_create_from_string(s.env(), expr.c_str(), Prop_Invar);
      bdd_ptr want = BddEnc_expr_to_bdd(enc, Prop_get_expr_core(prop), nullptr);
      EXPECT_EQ(want, f) << expr;
      EXPECT_NEAR(brute, p, 1e-12) << expr;
      for (std::size_t g = 0; g < cubes.size(); ++g) {  // each gate: the product over its variables
        double q = 1;
        for (int i = 0; i < 5; ++i) q *= ((cubes[g] >> i) & 1u) ? modes[i].probability : 1;
        EXPECT_NEAR(q, ft_get_probability(ft_list_get(gates, static_cast<int>(g))), 1e-15) << expr << " gate " << g;
      }
      bdd_free(s.dd(), want);
      bdd_free(s.dd(), f);
      Prop_destroy(prop);
    })) << s.err();
  }
}

}  // namespace

namespace {

// The C library's numeric locale set, while it lives, to one whose decimal
// mark is a comma: an installed one, or one built by localedef into a
// scratch directory (named to the library by LOCPATH). usable() is false
// when neither can be had.
class CommaNumericLocale {
 public:
  CommaNumericLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
      if (std::setlocale(LC_NUMERIC, name) != nullptr) return;
    const std::string built = dir_.path() + "/de_DE.UTF-8";
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + built + "' > /dev/null 2>&1";
    if (std::system(cmd.c_str()) == -1 || access(built.c_str(), R_OK) != 0) return;
    if (const char* before = std::getenv("LOCPATH"); before != nullptr) locpath_before_ = before;
    locpath_set_ = true;
    setenv("LOCPATH", dir_.path().c_str(), 1);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  }
  ~CommaNumericLocale() {
    std::setlocale(LC_NUMERIC, saved_.c_str());
    if (!locpath_set_) return;
    if (locpath_before_)
      setenv("LOCPATH", locpath_before_->c_str(), 1);
    else
      unsetenv("LOCPATH");
  }
  CommaNumericLocale(const CommaNumericLocale&) = delete;
  CommaNumericLocale& operator=(const CommaNumericLocale&) = delete;
  bool usable() const { return std::localeconv()->decimal_point[0] == ','; }

 private:
  std::string saved_;
  ScratchDir dir_;
  bool locpath_set_ = false;
  std::optional<std::string> locpath_before_;
};

// The files of a fault tree (the tables, the XML and the parametric
// probability functions) are the same whatever numeric locale the process
// has: the events table keeps its own decimal comma, the gates table and
// the functions a point (a comma there made the python function's default
// values a syntax error).
TEST(FaultTreeWriters, FilesAreTheSameUnderACommaLocale) {
  SaEnv s;
  ASSERT_TRUE(s.load(kModes));
  const SaResult r = s.fault_tree("(a | b) & (a | c)");
  ASSERT_EQ(0, r.status) << s.err();
  bdd_ptr f = nullptr;
  ASSERT_TRUE(s.guarded([&] { compute_ft_probability(s.env(), Sa_get_task(s.env()), r.tree, true, true, &f); }));
  const char* kFiles[] = {"x_events.txt", "x_gates.txt", "x_ft.xml", "fault_probability.py", "fault_probability.m"};
  auto write_all = [&](ScratchDir& dir) {
    std::map<std::string, std::string> text;
    const std::string prefix = dir.path() + "/x_";
    EXPECT_TRUE(
        s.guarded([&] { sa_write_fault_tree(s.env(), Sa_get_task(s.env()), r.tree, f, prefix.c_str(), true); }));
    for (const char* name : kFiles) text[name] = ScratchDir::read(dir.path() + "/" + name);
    return text;
  };
  ScratchDir plain_dir, comma_dir;
  const std::map<std::string, std::string> plain = write_all(plain_dir);
  std::map<std::string, std::string> comma;
  {
    CommaNumericLocale locale;
    if (!locale.usable()) {
      bdd_free(s.dd(), f);
      GTEST_SKIP() << "no locale with a decimal comma";
    }
    comma = write_all(comma_dir);
  }
  bdd_free(s.dd(), f);
  EXPECT_NE(std::string::npos, plain.at("x_events.txt").find("\tfa\tFixed\t1,00e-01\r\n")) << plain.at("x_events.txt");
  EXPECT_NE(std::string::npos, plain.at("x_gates.txt").find("Pellum-SA probability: 1.")) << plain.at("x_gates.txt");
  EXPECT_NE(std::string::npos, plain.at("fault_probability.py").find("=1.000000e-01"))
      << plain.at("fault_probability.py");
  for (const char* name : kFiles) EXPECT_EQ(plain.at(name), comma.at(name)) << name;
}

// The parametric probability functions: the python one runs by itself and
// prints the probability computed on the BDD.
TEST(FaultTreeProbability, ParametricFunctionsGiveTheSameValue) {
  if (std::system("python3 -c pass > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 not available";
  SaEnv s;
  ASSERT_TRUE(s.load(kModes));
  const SaResult r = s.fault_tree("(a | b) & (a | c)");
  ASSERT_EQ(0, r.status);
  const std::string dir = s.write_temp("");
  std::remove(dir.c_str());
  ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
  const std::string prefix = std::string(dir).append("/x_");
  bdd_ptr f = nullptr;
  ASSERT_TRUE(s.guarded([&] {
    compute_ft_probability(s.env(), Sa_get_task(s.env()), r.tree, true, true, &f);
    sa_write_fault_tree(s.env(), Sa_get_task(s.env()), r.tree, f, prefix.c_str(), true);
  }));
  bdd_free(s.dd(), f);
  const std::string py = std::string(dir).append("/fault_probability.py");
  const std::string out = std::string(dir).append("/out.txt");
  ASSERT_EQ(0, std::system(std::string("python3 ").append(py).append(" > ").append(out).c_str()));
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ("Default probability of TLE is: 1.540000e-01", line);
  std::ifstream octave(std::string(dir).append("/fault_probability.m"));
  std::getline(octave, line);
  EXPECT_EQ(0u, line.find("function prob = fault_probability(PROB_"));
  for (const char* n : {"/fault_probability.py", "/fault_probability.m", "/out.txt", "/x_ft.xml", "/x_gates.txt",
                        "/x_events.txt"}) {
    std::remove(std::string(dir).append(n).c_str());
  }
  rmdir(dir.c_str());
}

// The scripts are written through fresh files made beside them, never
// through fixed names: links planted under the names the writer once used
// (and as the scripts themselves) are replaced, the files they point to are
// left alone, and nothing else stays behind.
TEST(FaultTreeProbability, ScriptsAreNotWrittenThroughPlantedLinks) {
  SaEnv s;
  ASSERT_TRUE(s.load(kModes));
  const SaResult r = s.fault_tree("a | b");
  ASSERT_EQ(0, r.status);
  const std::string dir = s.write_temp("");
  std::remove(dir.c_str());
  ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
  const std::string victim = std::string(dir).append("/victim.txt");
  { std::ofstream(victim) << "precious\n"; }
  const std::string base = std::string(dir).append("/fault_probability");
  for (const char* planted : {".m.tmp", ".py.tmp", ".py"}) {
    ASSERT_EQ(0, symlink(victim.c_str(), std::string(base).append(planted).c_str())) << planted;
  }
  bdd_ptr f = nullptr;
  ASSERT_TRUE(s.guarded([&] {
    compute_ft_probability(s.env(), Sa_get_task(s.env()), r.tree, true, true, &f);
    dump_ft_probability_function(s.env(), f, Sa_get_task(s.env()), base.c_str());
  }));
  bdd_free(s.dd(), f);
  std::ifstream in(victim);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ("precious", line);
  for (const char* script : {".m", ".py"}) {
    struct stat st {};
    const std::string name = std::string(base).append(script);
    ASSERT_EQ(0, lstat(name.c_str(), &st)) << name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    std::ifstream text(name);
    std::getline(text, line);
    EXPECT_NE(std::string::npos, line.find("fault_probability(")) << name << ": " << line;
  }
  // Only the victim, the two scripts and the two old links are left.
  std::set<std::string> left;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.' || (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)) {
        left.insert(e->d_name);
      }
    }
    closedir(d);
  }
  EXPECT_EQ((std::set<std::string>{"fault_probability.m", "fault_probability.m.tmp", "fault_probability.py",
                                   "fault_probability.py.tmp", "victim.txt"}),
            left);
  for (const std::string& n : left) std::remove(std::string(dir).append("/").append(n).c_str());
  rmdir(dir.c_str());
}

// The pairing of the event's bits with the failure bits the machine ties
// them to, whatever the order of the six bits (three faults a, b, c and
// their history bits): each history bit before its event, after it,
// crossed with the next pair's, or all shuffled. An event that reads only
// failure bits is tied with no pairs; a bit the machine leaves free, or
// ties to a negated failure bit, leaves the event untied.
TEST(TiedFailureBits, EachBitPairsWithTheFailureBitItEqualsInAnyOrder) {
  SaEnv s;
  ASSERT_TRUE(s.load(kModes)) << s.err();
  DDMgr* dd = s.dd();
  ASSERT_GE(dd_get_size(dd), 6);
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* layout;   // the names at levels 0 to 5
    const char* event;    // "abc" (a & (b | !c)), "a" or "hahb" (ha | hb)
    const char* machine;  // "all" (x == hx for each), "no-b" (b free), "neg-c" (c == !hc)
    std::optional<Pairs> expected;
  };
  const Pairs all = {{"a", "ha"}, {"b", "hb"}, {"c", "hc"}};
  const std::vector<Case> cases = {
      {"ha a hb b hc c", "abc", "all", all},
      {"a ha b hb c hc", "abc", "all", all},
      {"a hb ha b c hc", "abc", "all", all},
      {"hb a ha b hc c", "abc", "all", all},
      {"a b c hc ha hb", "abc", "all", all},
      {"hc b a hb c ha", "abc", "all", all},
      {"ha a hb b hc c", "a", "all", Pairs{{"a", "ha"}}},
      {"ha a hb b hc c", "hahb", "no-b", Pairs{}},
      {"ha a hb b hc c", "abc", "no-b", std::nullopt},
      {"a ha b hb c hc", "abc", "neg-c", std::nullopt},
  };
  for (const Case& c : cases) {
    std::map<std::string, int> index;
    std::istringstream names(c.layout);
    std::string name;
    for (int l = 0; names >> name; ++l) index[name] = dd_get_index_at_level(dd, l);
    auto var = [&](const std::string& n) { return BddHandle(dd, bdd_new_var_with_index(dd, index.at(n))); };
    auto iff = [&](const BddHandle& x, const BddHandle& y) { return BddHandle(dd, bdd_iff(dd, x.get(), y.get())); };
    const std::string e = c.event;
    const BddHandle event = e == "abc" ? var("a") & (var("b") | !var("c"))
                            : e == "a" ? var("a")
                                       : var("ha") | var("hb");
    const std::string m = c.machine;
    const BddHandle machine = iff(var("a"), var("ha")) & (m == "no-b" ? BddHandle::one(dd) : iff(var("b"), var("hb"))) &
                              iff(var("c"), m == "neg-c" ? !var("hc") : var("hc"));
    const BddHandle failure = var("ha") & var("hb") & var("hc");
    const auto got = sa_tied_failure_bits(dd, event.get(), machine.get(), failure.get());
    const std::string what = std::string(c.layout) + " / " + c.event + " / " + c.machine;
    ASSERT_EQ(c.expected.has_value(), got.has_value()) << what;
    if (!got) continue;
    std::set<std::pair<int, int>> expected, pairs(got->begin(), got->end());
    for (const auto& [v, h] : *c.expected) expected.emplace(index.at(v), index.at(h));
    EXPECT_EQ(expected, pairs) << what;
  }
}

// The values of a variable as the analyses go through them: its type's in
// order, for the variable and its next copy. A word's type lists none (it
// holds the width, which was once read as a list): asking is an internal
// error that names the variable, not a crash.
TEST(VarValues, BooleanAndEnumerativeVariablesListTheirValuesAndAWordIsRefused) {
  SaEnv s;
  ASSERT_TRUE(s.load(kModes, "VAR\n  k : {p, q, r};\n  n : 2..4;\n  w : unsigned word[3];\n  v : signed word[2];\n"))
      << s.err();
  BddEnc* enc = PellumEnv_get<BddEnc>(s.env(), ENV_BDD_ENCODER);
  NodeMgr* nm = PellumEnv_get<NodeMgr>(s.env(), ENV_NODE_MGR);
  const struct {
    const char* var;
    const char* values;  // null: refused
  } cases[] = {{"a", "FALSE TRUE"}, {"k", "p q r"}, {"n", "2 3 4"}, {"w", nullptr}, {"v", nullptr}};
  for (const auto& c : cases) {
    Node* var = string2node(enc, c.var);
    ASSERT_NE(nullptr, var) << c.var;
    for (Node* form : {var, NodeMgr_find_node(nm, NEXT, var, nullptr)}) {
      const std::string what = std::string(form == var ? "" : "next ") + c.var;
      std::string listed;
      const bool answered = s.guarded([&] {
        NodeSeq* values = sa_var_values(enc, form);
        for (NodeSeqIter it = NodeSeq_get_first_iter(values); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it))
          listed += (listed.empty() ? "" : " ") + sa_sprint(s.env(), NodeSeq_get_elem_at(values, it));
        NodeSeq_destroy(values);
      });
      EXPECT_EQ(c.values != nullptr, answered) << what << ": " << listed;
      if (c.values != nullptr) {
        EXPECT_EQ(c.values, listed) << what;
      } else {
        EXPECT_NE(std::string::npos, s.err().find(std::string("the values of ") + c.var + " are not listed"))
            << what << s.err();
      }
    }
  }
}

// A variable equal to a constant, as the events of a tree ask it: the
// evaluation's diagram of the equality for every kind of variable (the
// state, frozen, input and history bits, their next copies, a variable of
// three values, a range) and every value of its type; a define is
// evaluated too.
TEST(VarEqual, EveryKindOfVariableAndValueGivesTheEvaluatedEquality) {
  // No history variable named: the task's monitor adds its latches.
  std::string task = SaEnv::task_text(kModes);
  for (const SaFaultMode& m : kModes) {
    const std::string attribute = " history=\"" + m.var + "\"";
    task.erase(task.find(attribute), attribute.size());
  }
  SaEnv s;
  ASSERT_TRUE(s.load_text(SaEnv::latched_model(kModes,
                                               "  both := a & b;\nFROZENVAR z : boolean;\nIVAR i : boolean;\n"
                                               "VAR\n  k : {p, q, r};\n  n : 0..5;\n  w : unsigned word[3];\n"),
                          task))
      << s.err();
  BddEnc* enc = PellumEnv_get<BddEnc>(s.env(), ENV_BDD_ENCODER);
  NodeMgr* nm = PellumEnv_get<NodeMgr>(s.env(), ENV_NODE_MGR);
  SymbTable* st = PellumEnv_get<SymbTable>(s.env(), ENV_SYMB_TABLE);
  std::vector<Node*> symbols;
  SymbTableIter iter;
  for (SymbTable_gen_iter(st, &iter, STT_VAR | STT_DEFINE); !SymbTable_iter_is_end(st, &iter);
       SymbTable_iter_next(st, &iter))
    symbols.push_back(SymbTable_iter_get_symbol(st, &iter));
  int compared = 0, latches = 0;
  for (Node* symbol : symbols) {
    const std::string name = sa_sprint(s.env(), symbol);
    latches += name.rfind("_hist_var", 0) == 0 ? 1 : 0;
    std::vector<Node*> forms{symbol};
    if (SymbTable_is_symbol_state_var(st, symbol)) forms.push_back(NodeMgr_find_node(nm, NEXT, symbol, nullptr));
    // TRUE and FALSE for a define, the values of the type for a variable
    // (none for the word).
    std::vector<Node*> constants;
    SymbType* type = SymbTable_is_symbol_var(st, symbol) ? SymbTable_get_var_type(st, symbol) : nullptr;
    if (type == nullptr) constants = {sa_make_true(nm), sa_make_false(nm)};
    if (type != nullptr && (SymbType_is_boolean(type) || SymbType_is_enum(type))) {
      NodeSeq* values = sa_var_values(enc, symbol);
      for (NodeSeqIter it = NodeSeq_get_first_iter(values); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it))
        constants.push_back(NodeSeq_get_elem_at(values, it));
      NodeSeq_destroy(values);
    }
    for (Node* var : forms) {
      for (Node* value : constants) {
        const std::string what = name + (var == symbol ? "" : " (next)") + " = " + sa_sprint(s.env(), value);
        bdd_ptr expected = nullptr, got = nullptr;
        ASSERT_TRUE(s.guarded([&] { expected = BddEnc_expr_to_bdd(enc, sa_make_equal(nm, var, value), nullptr); }))
            << what;
        ASSERT_TRUE(s.guarded([&] { got = sa_var_equal_bdd(enc, var, value); })) << what;
        EXPECT_EQ(expected, got) << what;
        bdd_free(s.dd(), expected);
        bdd_free(s.dd(), got);
        ++compared;
      }
    }
  }
  EXPECT_EQ(3, latches);
  EXPECT_GE(compared, 30);
}

// The literals of diagrams read as cubes (top first: in the order of the
// levels) and the indices of a cube's bits. Diagrams that are not cubes,
// false among them, have no literals; the failure cube, whose indices the
// listings take, is a cube of positive literals.
TEST(CubeWalk, LiteralsOfCubesTopFirstAndNoneOfOtherDiagrams) {
  SaEnv s;
  ASSERT_TRUE(s.load(kModes)) << s.err();
  DDMgr* dd = s.dd();
  ASSERT_GE(dd_get_size(dd), 4);
  auto var = [&](int i) { return BddHandle(dd, bdd_new_var_with_index(dd, i)); };
  auto neg = [&](int i) { return !var(i); };
  using Literals = std::vector<std::pair<unsigned, bool>>;
  // Literals as (index, phase), in any order: the expected order is the
  // levels'.
  struct Case {
    const char* name;
    BddHandle f;
    bool cube;
    Literals literals;
  };
  const std::vector<Case> cases = {
      {"true", BddHandle::one(dd), true, {}},
      {"false", BddHandle::zero(dd), false, {}},
      {"one positive", var(2), true, {{2, true}}},
      {"one negative", neg(1), true, {{1, false}}},
      {"mixed phases", var(3) & neg(0) & var(1), true, {{0, false}, {1, true}, {3, true}}},
      {"all negative", neg(0) & neg(2) & neg(3), true, {{0, false}, {2, false}, {3, false}}},
      {"disjunction", var(0) | var(1), false, {}},
      {"cube or one more", (var(0) & neg(1)) | var(2), false, {}},
      {"exclusive or", (var(0) | var(3)) & !(var(0) & var(3)), false, {}},
  };
  for (const Case& c : cases) {
    const BddHandle& f = c.f;
    Literals expected = c.literals;
    std::sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
      return dd_get_level_at_index(dd, static_cast<int>(a.first)) <
             dd_get_level_at_index(dd, static_cast<int>(b.first));
    });
    Literals got;
    EXPECT_EQ(c.cube, sa_cube_literals(dd, f.get(), &got)) << c.name;
    if (!c.cube) continue;
    EXPECT_EQ(expected, got) << c.name;
    std::vector<unsigned> indices;
    for (const auto& l : expected) indices.push_back(l.first);
    EXPECT_EQ(indices, sa_cube_indices(dd, f.get())) << c.name;
  }
  ASSERT_TRUE(s.guarded([&] {
    NodeSeq* vars = nullptr;
    bdd_ptr fcube = nullptr;
    const int n =
        get_failure_variables(PellumEnv_get<BddEnc>(s.env(), ENV_BDD_ENCODER), is_failure_var, &vars, &fcube, nullptr);
    const BddHandle held(dd, fcube);
    NodeSeq_destroy(vars);
    Literals got;
    EXPECT_TRUE(sa_cube_literals(dd, held.get(), &got));
    EXPECT_EQ(static_cast<std::size_t>(n), got.size());
    for (const auto& l : got) EXPECT_TRUE(l.second) << l.first;
  }));
}

// The cut-set walk against the functions' truth tables: every minterm once,
// in the listing's order (where the remaining function depends on a bit, its
// 0 first, else its 1 first), with the positions of its set bits ascending.
// The tables include chains of bits forced off and functions that ignore
// some bits.
TEST(MintermWalk, VisitsEveryMintermOnceInListingOrderWithItsSetBits) {
  using namespace ddtest;
  std::vector<uint64_t> tables = sample_tables(40, 23);
  uint64_t only_1_and_4 = kAll, at_most_one = 0;
  for (int i = 0; i < kVars; ++i) {
    only_1_and_4 &= (i == 1 || i == 4) ? var_table(i) : ~var_table(i);
    uint64_t just_i = kAll;
    for (int j = 0; j < kVars; ++j) just_i &= j == i ? var_table(j) : ~var_table(j);
    at_most_one |= just_i;
  }
  at_most_one |= ~(var_table(0) | var_table(1) | var_table(2) | var_table(3) | var_table(4) | var_table(5));
  tables.push_back(only_1_and_4);
  tables.push_back(at_most_one);
  tables.push_back(only_1_and_4 | (var_table(0) & var_table(5)));
  // The minterms in the expected order, as assignments (bit i: variable i).
  auto expected = [](uint64_t t) {
    std::vector<unsigned> out;
    auto rec = [&](auto& self, int i, unsigned a, uint64_t g) -> void {
      if (g == 0) return;
      if (i == kVars) {
        out.push_back(a);
        return;
      }
      const uint64_t lo = cof(g, i, false), hi = cof(g, i, true);
      if (lo != hi) {
        self(self, i + 1, a, lo);
        self(self, i + 1, a | 1u << i, hi);
      } else {
        self(self, i + 1, a | 1u << i, hi);
        self(self, i + 1, a, lo);
      }
    };
    rec(rec, 0, 0, t);
    return out;
  };
  dd::Manager m;
  std::vector<unsigned> vars;
  for (unsigned i = 0; i < kVars; ++i) vars.push_back(i);
  for (uint64_t t : tables) {
    dd::Ref f = build(m, t);
    std::vector<unsigned> seen;
    sa_foreach_minterm_ones(m, f, vars, [&](const std::vector<int>& bits, std::span<const std::size_t> ones) {
      ASSERT_EQ(static_cast<std::size_t>(kVars), bits.size());
      unsigned a = 0;
      std::vector<std::size_t> set;
      for (std::size_t i = 0; i < bits.size(); ++i) {
        if (bits[i] != 0) a |= 1u << i, set.push_back(i);
      }
      EXPECT_EQ(set, std::vector<std::size_t>(ones.begin(), ones.end())) << "table " << std::hex << t;
      seen.push_back(a);
    });
    EXPECT_EQ(expected(t), seen) << "table " << std::hex << t;
    // With home values (the bits of variables nominally TRUE at 1): the
    // same minterms in the same order, the positions those away from home.
    for (unsigned mask : {0x0u, 0x1u, 0x12u, 0x2Du, 0x3Fu}) {
      std::vector<char> home(kVars, 0);
      for (unsigned i = 0; i < kVars; ++i) home[i] = (mask >> i & 1u) != 0 ? 1 : 0;
      std::vector<unsigned> walked;
      sa_foreach_minterm_away(m, f, vars, home, [&](const std::vector<int>& bits, std::span<const std::size_t> away) {
        unsigned a = 0;
        std::vector<std::size_t> off;
        for (std::size_t i = 0; i < bits.size(); ++i) {
          if (bits[i] != 0) a |= 1u << i;
          if (bits[i] != home[i]) off.push_back(i);
        }
        EXPECT_EQ(off, std::vector<std::size_t>(away.begin(), away.end()))
            << "table " << std::hex << t << " home " << mask;
        walked.push_back(a);
      });
      EXPECT_EQ(expected(t), walked) << "table " << std::hex << t << " home " << mask;
    }
    m.deref(f);
  }
}

}  // namespace
