// The IC3 commands on the circuit road: verdicts against the BDD engine on a
// table of small models, counterexamples re-executed on the BDD machine,
// k-liveness against the LTL checker, the option refusals, and a few
// circuits of the shared corpus against their reference verdicts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "aiger/Aiger.h"
#include "engines/core/ic3/Ic3Internal.h"
#include "engines/tests/EnginesShell.h"

namespace {

using Verdicts = std::map<std::string, std::string>;

Verdicts verdicts(const std::string& out) { return engines_verdicts(out); }

struct ModelCase {
  const char* name;
  const char* model;
};

// Each model's invariants (and LTL properties) in database order.
const ModelCase kInvariantModels[] = {
    {"counter", R"(MODULE main
VAR x : 0..7;
ASSIGN init(x) := 0; next(x) := case x < 5 : x + 1; TRUE : 0; esac;
INVARSPEC x < 6
INVARSPEC x < 5
INVARSPEC x != 3 | next(x) = 4
)"},
    {"inputs", R"(MODULE main
IVAR i : boolean; j : {a, b, c};
VAR s : boolean; w : unsigned word[3];
ASSIGN init(s) := FALSE; next(s) := i;
  init(w) := 0ud3_0; next(w) := case j = c : w + 0ud3_1; TRUE : w; esac;
INVARSPEC !(s & i)
INVARSPEC w < 0ud3_3
INVARSPEC w != 0ud3_7 | s
)"},
    {"enum_invar", R"(MODULE main
VAR st : {idle, busy, done}; f : boolean;
ASSIGN init(st) := idle;
  next(st) := case st = idle : {idle, busy}; st = busy : done; TRUE : idle; esac;
  next(f) := st = done;
INVAR !(st = done & f)
INVARSPEC st = done -> !f
INVARSPEC !(st = busy & f)
INVARSPEC st != done
)"},
    {"nondeterministic", R"(MODULE main
VAR x : 0..3; y : {p, q, r};
ASSIGN init(x) := {1, 2}; next(x) := case x = 3 : {0, 1}; TRUE : x; esac;
  init(y) := {q, r}; next(y) := case y = q : {p, r}; TRUE : y; esac;
INVARSPEC x != 2
INVARSPEC x > 0
INVARSPEC y != p
INVARSPEC y != q | x != 0
)"},
    {"frozen_and_trans", R"(MODULE main
FROZENVAR k : 0..3;
VAR c : 0..3;
INIT c = 0
TRANS next(c) = (c + 1) mod 4 | next(c) = c
INVARSPEC c <= k | k < 2
INVARSPEC c < 4
)"},
};

class InvariantVerdicts : public ::testing::TestWithParam<ModelCase> {};

TEST_P(InvariantVerdicts, AgreeWithBddAndTracesReexecute) {
  EnginesShell m;
  ASSERT_TRUE(m.build_model(GetParam().model)) << m.err();
  ASSERT_EQ(0, m.run("check_invar")) << m.err();
  const Verdicts bdd = verdicts(m.out());
  ASSERT_FALSE(bdd.empty());
  ASSERT_EQ(0, m.run("check_invar_ic3")) << m.err();
  const std::string ic3_out = m.out();
  EXPECT_EQ(bdd, verdicts(ic3_out)) << ic3_out;
  // The IC3 traces come after the BDD ones: re-execute each of them.
  int falses = 0;
  for (const auto& [prop, v] : bdd) falses += v == "false";
  for (int t = falses + 1; t <= 2 * falses; ++t) {
    EXPECT_EQ(0, m.run("execute_traces " + std::to_string(t))) << m.err();
    EXPECT_NE(std::string::npos, m.out().find("execution completed successfully")) << m.out() << m.err();
  }
  // The library's other engines decide the same invariants.
  for (const char* alg : {"aic3", "bmc -k 20"}) {
    ASSERT_EQ(0, m.run(std::string("check_invar_ic3 -a ") + alg)) << m.err();
    const Verdicts got = verdicts(m.out());
    ASSERT_EQ(bdd.size(), got.size()) << alg << m.out();
    for (const auto& [prop, v] : got) {
      if (v != "unknown") { EXPECT_EQ(bdd.at(prop), v) << alg << " " << prop; }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Models, InvariantVerdicts, ::testing::ValuesIn(kInvariantModels),
                         [](const auto& info) { return std::string(info.param.name); });

const ModelCase kLivenessModels[] = {
    {"ring", R"(MODULE main
IVAR go : boolean;
VAR x : 0..3; y : boolean;
ASSIGN init(x) := 0; next(x) := case x < 3 : x + 1; TRUE : 0; esac;
  init(y) := FALSE; next(y) := go;
LTLSPEC G F (x = 2)
LTLSPEC F G (x = 1)
LTLSPEC G F y
LTLSPEC G (x = 3 -> F x = 0)
)"},
    {"fair_choice", R"(MODULE main
VAR p : {a, b}; q : boolean;
ASSIGN init(p) := a; next(p) := {a, b}; init(q) := FALSE; next(q) := p = b;
JUSTICE p = b
LTLSPEC G F q
LTLSPEC F G (p = a)
LTLSPEC G (p = b -> X q)
)"},
    {"inputs_in_formulas", R"(MODULE main
IVAR i : boolean;
VAR b : boolean; c : 0..2;
ASSIGN init(b) := FALSE; next(b) := i;
  init(c) := 0; next(c) := case i & c < 2 : c + 1; !i : 0; TRUE : c; esac;
LTLSPEC G (i -> X b)
LTLSPEC F G !i
LTLSPEC G (c = 2 -> X (c = 0 | i))
)"},
    {"stuck", R"(MODULE main
VAR c : 0..2;
ASSIGN init(c) := 0; next(c) := case c = 2 : 2; TRUE : c + 1; esac;
LTLSPEC F G (c = 2)
LTLSPEC G F (c = 0)
)"},    // A fairness constraint over a variable that nothing else reads: that
    // variable still moves freely in the circuit (it was once frozen at
    // false, leaving no fair path and every property "true").
    {"fairness_only_variable", R"(MODULE main
VAR f : boolean; x : 0..7;
FAIRNESS f
LTLSPEC x > 3
LTLSPEC G (x < 3)
LTLSPEC G F f
)"},
};

class LivenessVerdicts : public ::testing::TestWithParam<ModelCase> {};

TEST_P(LivenessVerdicts, KLivenessAgreesWithLtlChecker) {
  EnginesShell m;
  ASSERT_TRUE(m.build_model(GetParam().model)) << m.err();
  ASSERT_EQ(0, m.run("set use_coi_size_sorting 0")) << m.err();
  ASSERT_EQ(0, m.run("check_ltlspec")) << m.err();
  const Verdicts bdd = verdicts(m.out());
  ASSERT_FALSE(bdd.empty());
  ASSERT_EQ(0, m.run("check_ltlspec_klive")) << m.err();
  EXPECT_EQ(bdd, verdicts(m.out())) << m.out();
  // The lasso counterexamples come after the BDD ones; they re-execute.
  int falses = 0;
  for (const auto& [prop, v] : bdd) falses += v == "false";
  for (int t = falses + 1; t <= 2 * falses; ++t) {
    EXPECT_EQ(0, m.run("execute_traces " + std::to_string(t))) << m.err();
    EXPECT_NE(std::string::npos, m.out().find("execution completed successfully")) << m.out() << m.err();
  }
}

INSTANTIATE_TEST_SUITE_P(Models, LivenessVerdicts, ::testing::ValuesIn(kLivenessModels),
                         [](const auto& info) { return std::string(info.param.name); });

// A K-liveness lasso whose last step is not a state of its loop (the next
// values come from a TRANS, so the circuit's last inputs lead back to the
// loop): the trace once ended one step short and showed a path that
// reaches no loop, which violates no eventuality. It closes now.
TEST(Ic3Commands, KLivenessLassosEndOnTheirLoop) {
  EnginesShell m;
  ASSERT_TRUE(m.build_model(R"(MODULE main
VAR x : 0..3; b : boolean;
INIT x = 1
TRANS next(x) in {0, 2}
JUSTICE b
LTLSPEC F (x = 0)
)")) << m.err();
  ASSERT_EQ(0, m.run("check_ltlspec_klive")) << m.err();
  EXPECT_EQ((Verdicts{{"F x = 0", "false"}}), verdicts(m.out()));
  EXPECT_NE(std::string::npos, m.out().find("-- Loop starts here")) << m.out();
  ASSERT_EQ(0, m.run("execute_traces 1")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("execution completed successfully")) << m.out() << m.err();
}

TEST(Ic3Commands, PropertiesAsInvariantsAndSelection) {
  EnginesShell m;
  ASSERT_TRUE(m.build_model(kLivenessModels[0].model)) << m.err();
  // G p is rewritten into an invariant; G F p cannot be.
  ASSERT_EQ(0, m.run("check_property_as_invar_ic3 -p \"G x <= 3\"")) << m.err();
  EXPECT_EQ((Verdicts{{"G x <= 3", "true"}}), verdicts(m.out()));
  ASSERT_EQ(0, m.run("check_property_as_invar_ic3 -p \"G x < 3\"")) << m.err();
  EXPECT_EQ((Verdicts{{"G x < 3", "false"}}), verdicts(m.out()));
  ASSERT_EQ(0, m.run("check_property_as_invar_ic3 -n 0")) << m.err();
  EXPECT_NE(std::string::npos, m.err().find("cannot be converted into INVARSPEC. Skipping it."));
  EXPECT_EQ((Verdicts{{"G ( F x = 2)", "unknown"}}), verdicts(m.out()));
  ASSERT_EQ(0, m.run("check_invar_ic3 -p \"x < 3\"")) << m.err();
  EXPECT_EQ((Verdicts{{"x < 3", "false"}}), verdicts(m.out()));
  // Without counterexamples the trace is suppressed.
  ASSERT_EQ(0, m.run("unset counter_examples"));
  ASSERT_EQ(0, m.run("check_invar_ic3 -p \"x < 2\"")) << m.err();
  EXPECT_NE(std::string::npos, m.out().find("-- (trace generation was suppressed)")) << m.out();
}

// An LTL property G p checked as the invariant p ignores fairness: on a
// model whose only runs through a state violating p are unfair, the
// invariant's counterexample said "false" where the property holds. Under
// fairness a refutation leaves the property unknown (and builds no trace),
// while a proof still proves it; without fairness the refutation stands.
TEST(Ic3Commands, PropertiesAsInvariantsUnderFairness) {
  const char* fair = R"(MODULE main
VAR x : 0..2;
ASSIGN init(x) := 0; next(x) := case x = 0 : {1, 2}; TRUE : x; esac;
JUSTICE x = 2
LTLSPEC G x != 1
LTLSPEC G x <= 2
)";
  for (const char* road : {"check_property_as_invar_ic3", "check_property_as_invar_ic3 -s"}) {
    SCOPED_TRACE(road);
    EnginesShell m;
    ASSERT_TRUE(m.build_model(fair)) << m.err();
    if (std::string(road).find("-s") != std::string::npos) {
      ASSERT_EQ(0, m.run("go_qsol")) << m.err();
    }
    ASSERT_EQ(0, m.run(road)) << m.err();
    EXPECT_NE(std::string::npos,
              m.err().find("\" is violated as an invariant, but under fairness constraints the violating state may "
                           "lie on no fair run: it is left unknown."))
        << m.err();
    EXPECT_EQ((Verdicts{{"G x != 1", "unknown"}, {"G x <= 2", "true"}}), verdicts(m.out()));
    ASSERT_EQ(0, m.run("show_traces -t")) << m.err();
    EXPECT_NE(std::string::npos, m.err().find("There are no traces currently available.")) << m.out() << m.err();
  }
  EnginesShell m;
  ASSERT_TRUE(m.build_model(R"(MODULE main
VAR x : 0..2;
ASSIGN init(x) := 0; next(x) := case x = 0 : {1, 2}; TRUE : x; esac;
LTLSPEC G x != 1
)")) << m.err();
  ASSERT_EQ(0, m.run("check_property_as_invar_ic3")) << m.err();
  EXPECT_EQ((Verdicts{{"G x != 1", "false"}}), verdicts(m.out()));
}

TEST(Ic3Commands, RefusalsAndUsage) {
  EnginesShell m;
  EXPECT_EQ(1, m.run("check_invar_ic3"));  // no model yet
  ASSERT_TRUE(m.build_model(kInvariantModels[0].model)) << m.err();
  EXPECT_EQ(1, m.run("check_invar_ic3 -h"));
  EXPECT_NE(std::string::npos, m.err().find("usage: check_invar_ic3 [-h]"));
  EXPECT_EQ(1, m.run("check_invar_ic3 -n 0 -n 1"));
  EXPECT_EQ(1, m.run("check_invar_ic3 extra"));
  EXPECT_EQ(1, m.run("check_invar_ic3 -k -3"));
  EXPECT_EQ(1, m.run("check_ltlspec_klive -a ic3"));
  EXPECT_EQ(1, m.run("check_invar_ic3 -s -g"));
  EXPECT_NE(std::string::npos, m.err().find("circuit engine only")) << m.err();
  EXPECT_EQ(1, m.run("check_invar_ic3 -s -a itp"));
  EXPECT_NE(std::string::npos, m.err().find("takes -a ic3 or -a aic3")) << m.err();
  EXPECT_EQ(1, m.run("check_ltlspec_klive -b"));
  EXPECT_NE(std::string::npos, m.err().find("SMT engine only")) << m.err();
  EXPECT_EQ(1, m.run("check_invar_ic3 -P nosuchname"));
  EXPECT_EQ(1, m.run("check_ltlspec_klive -n 0"));  // an invariant, not LTL
}

TEST(Ic3Commands, InfiniteModelsTakeTheSmtEngine) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model("MODULE main\nVAR x : integer;\nASSIGN init(x) := 0; next(x) := x + 1;\n"
                           "INVARSPEC x >= 0\n"));
  ASSERT_EQ(0, m.run("flatten_hierarchy")) << m.err();
  ASSERT_EQ(0, m.run("encode_variables")) << m.err();
  ASSERT_EQ(0, m.run("check_invar_ic3")) << m.err();
  EXPECT_EQ((Verdicts{{"x >= 0", "true"}}), verdicts(m.out())) << m.out();
}

// With the cone of influence on, the circuit roads build each property's
// boolean machine over its cone, which needs the BE encoding: after "go"
// or a bare encoding (no BMC set-up yet) they once stopped with an internal
// error (k-liveness, properties as invariants) or refused the invariant.
// Each road answers as the BDD checker does, and a BMC set-up afterwards
// keeps the encoding made on the way.
TEST(Ic3Commands, ConeOfInfluenceBeforeAnyBmcSetUp) {
  const char* model = R"(MODULE main
VAR x : 0..3; y : boolean; z : boolean;
ASSIGN init(x) := 0; next(x) := case x < 3 : x + 1; TRUE : 0; esac;
  init(y) := FALSE; next(y) := x = 2;
JUSTICE z
INVARSPEC x < 3
INVARSPEC !y | x = 3
LTLSPEC G F y
LTLSPEC G (x = 1 -> X x = 2)
LTLSPEC F G y
)";
  const Verdicts expected = {{"x < 3", "false"},
                             {"(!y | x = 3)", "true"},
                             {"G ( F y)", "true"},
                             {"F ( G y)", "false"},
                             {"G (x = 1 ->  X x = 2)", "true"}};
  for (const char* prepare : {"go", "encode_variables", "encode_variables\nbuild_boolean_model"}) {
    SCOPED_TRACE(prepare);
    EnginesShell m;
    ASSERT_TRUE(m.read_model(model)) << m.err();
    ASSERT_EQ(0, m.run("set cone_of_influence 1"));
    if (std::string(prepare) != "go") {
      ASSERT_EQ(0, m.run("flatten_hierarchy")) << m.err();
    }
    std::istringstream steps(prepare);
    for (std::string step; std::getline(steps, step);) {
      ASSERT_EQ(0, m.run(step)) << m.err();
    }
    Verdicts got;
    for (const char* road : {"check_invar_ic3", "check_ltlspec_klive", "check_property_as_invar_ic3 -n 3"}) {
      EXPECT_EQ(0, m.run(road)) << road << "\n" << m.err();
      EXPECT_EQ(std::string::npos, m.err().find("internal error")) << road << "\n" << m.err();
      got.merge(verdicts(m.out()));
    }
    EXPECT_EQ(expected, got);
    ASSERT_EQ(0, m.run("go_bmc")) << m.err();
    ASSERT_EQ(0, m.run("check_ltlspec_bmc -k 4 -p \"G (x = 1 -> X x = 3)\"")) << m.err();
    EXPECT_EQ((Verdicts{{"G (x = 1 ->  X x = 3)", "false"}}), verdicts(m.out())) << m.err();
  }
}
// A few circuits of the shared corpus (skipped when the corpus is absent).
TEST(Ic3Corpus, SmallCircuitsGiveTheReferenceVerdict) {
  const std::string dir = engines_corpus_dir();
  if (dir.empty()) GTEST_SKIP() << "no circuit corpus (../shared/bench/circuits beside the repository)";
  for (const auto& [file, verdict] : std::vector<std::pair<std::string, std::string>>{
           {"c627", "true"}, {"c600", "false"}, {"c688", "true"}, {"c604", "false"}, {"c629", "false"}}) {
    EnginesShell m;
    ASSERT_EQ(0, m.run("read_model -i " + dir + "/" + file + ".smv")) << m.err();
    ASSERT_EQ(0, m.run("go")) << m.err();
    ASSERT_EQ(0, m.run("check_invar_ic3")) << m.err();
    const Verdicts got = verdicts(m.out());
    ASSERT_EQ(1u, got.size()) << m.out();
    EXPECT_EQ(verdict, got.begin()->second) << file;
    if (verdict == "false") {
      ASSERT_EQ(0, m.run("execute_traces")) << m.err();
      EXPECT_NE(std::string::npos, m.out().find("execution completed successfully")) << file << m.err();
    }
  }
}

}  // namespace

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "engines/core/ic3/Ic3.h"

namespace {

// The counterexample file of the circuit engine's executable: a step marker
// (step numbers before it dropped), numbers as variable indexes, "~"
// negating, "loop" marking the loop-back step.
TEST(Ic3Executable, CounterexampleFile) {
  const std::string file = testing::TempDir() + "ctx_" + std::to_string(getpid());
  {
    std::ofstream out(file);
    out << "junk 7\n0: 1 ~2\n1:~3 4\nloop 3\n";
  }
  Ic3Options opts;
  for (bool live : {false, true}) {
    opts.liveness = live;
    std::FILE* in = std::fopen(file.c_str(), "r");
    ASSERT_NE(in, nullptr);
    const std::vector<int> w = ic3_exe_read_witness(in, &opts);
    std::fclose(in);
    std::vector<int> expected{2, 5, 0, 7, 8, 0, 0, 0};
    if (live) expected.insert(expected.begin(), 3);
    EXPECT_EQ(expected, w) << "liveness " << live;
  }
  std::remove(file.c_str());
}

// A fake circuit engine written by the test: it checks its argument vector
// and that its folder holds only the circuit, then answers.
struct FakeZorlic3 {
  std::string dir, path;
  explicit FakeZorlic3(const std::string& answer) {
    dir = testing::TempDir() + "fake zorlic3;touch PWNED_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    path = dir + "/zorlic3";
    std::ofstream s(path);
    s << "#!/bin/sh\n"
         "[ \"$1 $2\" = \"-a ic3\" ] || exit 20\n"
         "for last; do :; done\n"
         "[ \"$last\" = test.aag ] || exit 21\n"
         "[ \"$(ls)\" = test.aag ] || exit 22\n"
         "grep -q '^aag' test.aag || exit 23\n"
      << answer << "\n";
    s.close();
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    setenv("ZORLIC3", path.c_str(), 1);
  }
  ~FakeZorlic3() {
    unsetenv("ZORLIC3");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

struct ExeCase {
  const char* name;
  const char* answer;
  int command_result;
  const char* verdict;
  const char* message;
};

const ExeCase kExeCases[] = {
    {"holds", "exit 0", 0, "true", ""},
    {"violated", "[ \"$(echo \"$*\" | grep -c -- '-w -o test.ctx')\" = 1 ] || exit 24\n"
                 "printf '0:\\n1:\\n2:\\n3:\\n' > test.ctx\nexit 1", 0, "false", ""},
    {"signal", "kill -9 $$", 1, "", "ended by signal 9"},
    {"unexpected_status", "exit 2", 1, "", "exit status 2"},
};

class Ic3ExecutableRuns : public ::testing::TestWithParam<ExeCase> {};

TEST_P(Ic3ExecutableRuns, VerdictsAndErrors) {
  const ExeCase& c = GetParam();
  FakeZorlic3 engine(c.answer);
  // A stale counterexample file where the command runs is never read.
  { std::ofstream stale("test.ctx"); stale << "0: 1\n"; }
  EnginesShell m;
  ASSERT_TRUE(m.load("MODULE main\nVAR x : boolean;\nASSIGN init(x) := FALSE; next(x) := TRUE;\nINVARSPEC !x\n",
                     {"go", "build_boolean_model"}))
      << m.err();
  EXPECT_EQ(c.command_result, m.run("check_invar_ic3")) << m.out() << m.err();
  std::remove("test.ctx");
  const auto got = engines_verdicts(m.out());
  if (*c.verdict != '\0') {
    EXPECT_EQ((std::map<std::string, std::string>{{"!x", c.verdict}}), got) << m.out() << m.err();
  } else {
    EXPECT_TRUE(got.empty()) << m.out();
  }
  if (std::string(c.verdict) == "false") {
    // The counterexample read from the run's own folder re-executes.
    EXPECT_EQ(0, m.run("execute_traces 1")) << m.err();
  }
  if (*c.message != '\0') { EXPECT_NE(std::string::npos, m.err().find(c.message)) << m.err(); }
  EXPECT_FALSE(std::filesystem::exists(std::string("PWNED_") + std::to_string(getpid())));
}

INSTANTIATE_TEST_SUITE_P(Fake, Ic3ExecutableRuns, ::testing::ValuesIn(kExeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// A circuit whose bad output reads its input (l' = i, m' = !l, bad = i & l)
// and the engine's witness (step 0: l and m false, i true; step 1: i true),
// completed with every input and latch of each step; with the successor the
// last group is the state the last inputs lead to (l' = i true, m' = !l
// false), so that a trace that keeps the last inputs is a whole run.
TEST(Ic3Witness, CompletedStepsAndTheLastStepsSuccessor) {
  std::unique_ptr<aiger, void (*)(aiger*)> a(aiger_init(), aiger_reset);
  ASSERT_EQ(aiger_read_from_string(a.get(), "aag 4 1 2 0 1 1\n2\n4 2\n6 5\n8\n8 2 4\n"), nullptr);
  const std::vector<int> witness{5, 7, 2, 0, 2, 0, 0};
  struct Case {
    bool successor;
    std::vector<int> expected;  // per step the input, then the latches, then 0
  };
  const Case cases[] = {
      {false, {2, 5, 7, 0, 2, 4, 6, 0, 0, 0}},
      {true, {2, 5, 7, 0, 2, 4, 6, 0, 4, 7, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.successor ? "with the successor" : "without the successor");
    EXPECT_EQ(ic3_complete_witness(a.get(), witness.data(), false, c.successor), c.expected);
  }
}
