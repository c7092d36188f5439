// The IC3 commands on the SMT road: verdicts on models with unbounded
// integers and reals (each model states its expected verdicts), agreement
// with the BDD engine on finite models forced onto the SMT road, SMT
// counterexamples re-executed by the SMT trace executor, and the transition
// system written by write_vmt_model read back by the SMT IC3 module with the
// same verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "engines/core/ic3/Ic3Smt.h"
#include "engines/tests/EnginesShell.h"
#include "smt/api/qsol.h"
#include "smt/ic3/qsol_ic3.h"

namespace {

using Verdicts = std::map<std::string, std::string>;

struct InfiniteCase {
  const char* name;
  const char* model;
  Verdicts expected;
};

const InfiniteCase kInfiniteModels[] = {
    {"integer_counter", R"(MODULE main
VAR x : integer;
ASSIGN init(x) := 0; next(x) := x + 1;
INVARSPEC x >= 0
INVARSPEC x < 3
)",
     {{"x >= 0", "true"}, {"x < 3", "false"}}},
    {"two_counters_with_input", R"(MODULE main
IVAR up : boolean;
VAR x : integer; y : integer;
ASSIGN init(x) := 0; init(y) := 0;
  next(x) := up ? x + 1 : x;
  next(y) := up ? y + 1 : y;
INVARSPEC x = y
INVARSPEC x <= 1
)",
     {{"x = y", "true"}, {"x <= 1", "false"}}},
    {"real_halving", R"(MODULE main
VAR r : real; k : integer;
ASSIGN init(r) := 8; init(k) := 0;
  next(r) := r / 2; next(k) := k + 1;
INVARSPEC r > 0
INVARSPEC r >= 1
)",
     {{"r > 0", "true"}, {"r >= 1", "false"}}},
    {"frozen_bound", R"(MODULE main
FROZENVAR lim : integer;
VAR c : integer; b : boolean;
INIT c = 0 & lim >= 2
TRANS next(c) = (c < lim ? c + 1 : 0)
ASSIGN next(b) := c = lim;
INVARSPEC c <= lim
INVARSPEC c < 2 | !b | lim >= 2
INVARSPEC c != 2
)",
     {{"c <= lim", "true"}, {"((c < 2 | !b) | lim >= 2)", "true"}, {"c != 2", "false"}}},
    {"mixed_enum_and_integer", R"(MODULE main
VAR mode : {fill, drain}; level : integer;
ASSIGN init(mode) := fill; init(level) := 0;
  next(level) := case mode = fill : level + 2; TRUE : level - 1; esac;
  next(mode) := case level >= 6 : drain; level <= 0 : fill; TRUE : mode; esac;
INVARSPEC level >= -1
INVARSPEC level <= 9
INVARSPEC mode = fill | level > 0
)",
     {{"level >= -1", "true"}, {"level <= 9", "true"}, {"(mode = fill | level > 0)", "false"}}},
    // Words beside unbounded integers, read through conversions, and an
    // integer remainder.
    {"words_beside_integers", R"(MODULE main
VAR x : integer; w : unsigned word[3]; s : signed word[4];
ASSIGN init(x) := 0; next(x) := x + 1;
  init(w) := 0ud3_0; next(w) := w + 0ud3_1;
  init(s) := -0sd4_2; next(s) := case x > 3 : s + 0sd4_1; TRUE : s; esac;
INVARSPEC toint(w) <= x
INVARSPEC toint(w) = x
INVARSPEC toint(s) < 3
INVARSPEC x < 6 -> toint(s) < 0
INVARSPEC (x + 1) mod 4 != 0 | x >= 3
INVARSPEC x mod 5 != 4
)",
     {{"toint(w) <= x", "true"},
      {"toint(w) = x", "false"},
      {"toint(s) < 3", "false"},
      {"(x < 6 -> toint(s) < 0)", "true"},
      {"((x + 1) mod 4 != 0 | x >= 3)", "true"},
      {"x mod 5 != 4", "false"}}},
};

// The number of "false" verdicts of a run.
int falses_of(const Verdicts& v) {
  int n = 0;
  for (const auto& [prop, verdict] : v) n += verdict == "false";
  return n;
}

// Executes traces first..last on the SMT executor, each expected to succeed.
void expect_traces_execute(EnginesShell& m, int first, int last) {
  for (int t = first; t <= last; ++t) {
    EXPECT_EQ(0, m.run("execute_traces -e smt " + std::to_string(t))) << m.err();
    EXPECT_NE(std::string::npos, m.out().find("Trace execution completed succesfully")) << m.out() << m.err();
  }
}

class InfiniteVerdicts : public ::testing::TestWithParam<InfiniteCase> {};

TEST_P(InfiniteVerdicts, ProveRefuteAndTracesReexecute) {
  EnginesShell m;
  ASSERT_TRUE(m.load(GetParam().model, {"go_qsol"})) << m.err();
  ASSERT_EQ(0, m.run("check_invar_ic3")) << m.err();
  const Verdicts got = engines_verdicts(m.out());
  EXPECT_EQ(GetParam().expected, got) << m.out();
  expect_traces_execute(m, 1, falses_of(got));
  // check_property_as_invar_ic3 reaches the same verdicts.
  ASSERT_EQ(0, m.run("check_property_as_invar_ic3 -s")) << m.err();
  EXPECT_EQ(GetParam().expected, engines_verdicts(m.out())) << m.out();
}

INSTANTIATE_TEST_SUITE_P(Models, InfiniteVerdicts, ::testing::ValuesIn(kInfiniteModels),
                         [](const auto& info) { return std::string(info.param.name); });

const char* const kFiniteModels[] = {
    R"(MODULE main
VAR x : 0..7;
ASSIGN init(x) := 0; next(x) := case x < 5 : x + 1; TRUE : 0; esac;
INVARSPEC x < 6
INVARSPEC x < 5
INVARSPEC x != 3 | next(x) = 4
)",
    R"(MODULE main
IVAR i : boolean; j : {a, b, c};
VAR s : boolean; w : 0..7;
ASSIGN init(s) := FALSE; next(s) := i;
  init(w) := 0; next(w) := case j = c & w < 7 : w + 1; TRUE : w; esac;
INVARSPEC !(s & i)
INVARSPEC w < 3
INVARSPEC w != 7 | s
)",
    R"(MODULE main
VAR st : {idle, busy, done}; f : boolean;
ASSIGN init(st) := idle;
  next(st) := case st = idle : {idle, busy}; st = busy : done; TRUE : idle; esac;
  next(f) := st = done;
INVAR !(st = done & f)
INVARSPEC st = done -> !f
INVARSPEC !(st = busy & f)
INVARSPEC st != done
)",
    R"(MODULE main
FROZENVAR k : 0..3;
VAR c : 0..3;
INIT c = 0
TRANS next(c) = (c + 1) mod 4 | next(c) = c
INVARSPEC c <= k | k < 2
INVARSPEC c < 4
)",
    // Array elements: their encoded names need quoting in a written script,
    // the next-state annotations as much as the declarations.
    R"(MODULE main
VAR a : array 0..1 of 0..3; b : boolean;
ASSIGN init(a[0]) := 0; init(a[1]) := 0; init(b) := FALSE;
  next(a[0]) := case b & a[0] < 2 : a[0] + 1; TRUE : a[0]; esac;
  next(a[1]) := a[0]; next(b) := !b;
INVARSPEC a[1] <= a[0]
INVARSPEC a[0] < 2
)",
    // Words go to the bit-level prover.
    R"(MODULE main
IVAR inc : boolean;
VAR w : unsigned word[3]; v : signed word[4]; b : boolean;
ASSIGN init(w) := 0ud3_0; next(w) := inc ? w + 0ud3_1 : w;
  init(v) := 0sd4_0; next(v) := case v < 0sd4_5 : v + 0sd4_2; TRUE : -v; esac;
  init(b) := FALSE; next(b) := w = 0ud3_7;
INVARSPEC w != 0ud3_5
INVARSPEC v != 0sd4_3
INVARSPEC v >= -0sd4_6
INVARSPEC b -> w = 0ud3_0 | w = 0ud3_7
INVARSPEC (w & 0ud3_4) = 0ud3_0 | w >= 0ud3_4
INVARSPEC v != -0sd4_2
INVARSPEC !b
)",
};

class FiniteAgreement : public ::testing::TestWithParam<const char*> {};

TEST_P(FiniteAgreement, SmtRoadAgreesWithBdd) {
  EnginesShell m;
  ASSERT_TRUE(m.load(GetParam(), {"go", "go_qsol"})) << m.err();
  ASSERT_EQ(0, m.run("check_invar")) << m.err();
  const Verdicts bdd = engines_verdicts(m.out());
  ASSERT_FALSE(bdd.empty());
  ASSERT_EQ(0, m.run("check_invar_ic3 -s")) << m.err();
  EXPECT_EQ(bdd, engines_verdicts(m.out())) << m.out();
  const int falses = falses_of(bdd);
  expect_traces_execute(m, falses + 1, 2 * falses);
}

INSTANTIATE_TEST_SUITE_P(Models, FiniteAgreement, ::testing::ValuesIn(kFiniteModels));

// LTL properties by K-liveness on the SMT road: each model states its
// verdicts; counterexamples (lassos, or finite paths on models whose every
// state has a successor) re-execute on the SMT executor.
const InfiniteCase kLtlModels[] = {
    {"integer_counter",
     R"(MODULE main
VAR x : integer;
ASSIGN init(x) := 0; next(x) := x + 1;
LTLSPEC F G x > 5
LTLSPEC G F x >= 0
LTLSPEC G (x = 3 -> F x = 7)
)",
     {{"F ( G x > 5)", "true"}, {"G ( F x >= 0)", "true"}, {"G (x = 3 ->  F x = 7)", "true"}}},
    // Violations on the counter's path, at once and a few steps in: no lasso
    // shows them (the counter never repeats), a finite path does.
    {"integer_counter_violations",
     R"(MODULE main
VAR x : integer;
ASSIGN init(x) := 0; next(x) := x + 1;
LTLSPEC G x != 0
LTLSPEC X x = 2
LTLSPEC G x < 3
LTLSPEC G x >= 0
)",
     {{"G x != 0", "false"}, {"X x = 2", "false"}, {"G x < 3", "false"}, {"G x >= 0", "true"}}},
    {"wrapping_counter_with_input",
     R"(MODULE main
IVAR go : boolean;
VAR x : integer;
ASSIGN init(x) := 0; next(x) := go ? (x < 4 ? x + 1 : 0) : x;
LTLSPEC G F x = 0
LTLSPEC G (x >= 0 & x <= 4)
LTLSPEC F G x <= 4
LTLSPEC G (go -> X x != 0) | F x > 100
)",
     {{"G ( F x = 0)", "false"},
      {"G (x >= 0 & x <= 4)", "true"},
      {"F ( G x <= 4)", "true"},
      {"( G (go ->  X x != 0) |  F x > 100)", "false"}}},
    {"fair_real_clock",
     R"(MODULE main
IVAR tick : boolean;
VAR t : real; m : boolean;
ASSIGN init(t) := 0; init(m) := FALSE;
  next(t) := tick ? (t >= 2 ? 0 : t + 1) : t;
  next(m) := tick;
JUSTICE m
LTLSPEC F t >= 2
LTLSPEC G F m
LTLSPEC G t < 2
LTLSPEC F G t > 0
)",
     {{"F t >= 2", "true"}, {"G ( F m)", "true"}, {"G t < 2", "false"}, {"F ( G t > 0)", "false"}}},
    {"word_beside_integer",
     R"(MODULE main
VAR x : integer; w : unsigned word[3];
ASSIGN init(x) := 0; next(x) := x < 3 ? x + 1 : 0;
  init(w) := 0ud3_0; next(w) := w + 0ud3_1;
LTLSPEC G F w = 0ud3_0
LTLSPEC F G w != 0ud3_0
LTLSPEC G F (toint(w) = x + 4)
)",
     {{"G ( F w = 0ud3_0)", "true"}, {"F ( G w != 0ud3_0)", "false"}, {"G ( F toint(w) = x + 4)", "true"}}},
};

class LtlVerdicts : public ::testing::TestWithParam<InfiniteCase> {};

TEST_P(LtlVerdicts, KLivenessProvesAndLassosRefute) {
  EnginesShell m;
  ASSERT_TRUE(m.load(GetParam().model, {"go_qsol"})) << m.err();
  ASSERT_EQ(0, m.run("check_ltlspec_klive")) << m.err();
  const Verdicts got = engines_verdicts(m.out());
  EXPECT_EQ(GetParam().expected, got) << m.out();
  expect_traces_execute(m, 1, falses_of(got));
  // A second run works too: the tableau's layer went away with the first.
  ASSERT_EQ(0, m.run("check_ltlspec_klive -n 0")) << m.err();
  EXPECT_EQ(1u, engines_verdicts(m.out()).size()) << m.out();
}

INSTANTIATE_TEST_SUITE_P(Models, LtlVerdicts, ::testing::ValuesIn(kLtlModels),
                         [](const auto& info) { return std::string(info.param.name); });

const char* const kFiniteLtlModels[] = {
    R"(MODULE main
VAR x : 0..7; b : boolean;
IVAR i : boolean;
ASSIGN init(x) := 0; next(x) := case x < 5 : x + 1; TRUE : 0; esac;
  init(b) := FALSE; next(b) := i;
LTLSPEC G F (x = 0)
LTLSPEC F G (x = 0)
LTLSPEC G (x = 3 -> F x = 5)
LTLSPEC G F b
LTLSPEC F (x = 4)
LTLSPEC G (b -> X !b)
LTLSPEC G (i -> X b)
)",
    R"(MODULE main
VAR st : {idle, busy, done}; req : boolean;
ASSIGN init(st) := idle;
  next(st) := case st = idle & req : busy; st = busy : {busy, done}; st = done : idle; TRUE : st; esac;
JUSTICE st != busy
LTLSPEC G (st = busy -> F st = done)
LTLSPEC G (req -> F st != idle)
LTLSPEC F G st = idle | G F req
LTLSPEC (st = idle U st = busy)
)",
    // Words: the K-liveness counter becomes a word as well.
    R"(MODULE main
IVAR i : boolean;
VAR c : unsigned word[2]; d : boolean;
ASSIGN init(c) := 0ud2_0; next(c) := i ? c + 0ud2_1 : c;
  init(d) := FALSE; next(d) := c = 0ud2_3 | d;
LTLSPEC G F c = 0ud2_0
LTLSPEC F G c != 0ud2_3
LTLSPEC G (c = 0ud2_3 -> X (c = 0ud2_3 | c = 0ud2_0))
LTLSPEC F G (d -> c != 0ud2_1) | G F c = 0ud2_2
LTLSPEC G (d -> G d)
)",
};

class FiniteLtlAgreement : public ::testing::TestWithParam<const char*> {};

TEST_P(FiniteLtlAgreement, KLivenessAgreesWithBdd) {
  EnginesShell m;
  ASSERT_TRUE(m.load(GetParam(), {"go", "go_qsol"})) << m.err();
  ASSERT_EQ(0, m.run("check_ltlspec")) << m.err();
  const Verdicts bdd = engines_verdicts(m.out());
  ASSERT_FALSE(bdd.empty());
  ASSERT_EQ(0, m.run("check_ltlspec_klive -s")) << m.err();
  EXPECT_EQ(bdd, engines_verdicts(m.out())) << m.out();
}

INSTANTIATE_TEST_SUITE_P(Models, FiniteLtlAgreement, ::testing::ValuesIn(kFiniteLtlModels));

// The verdict of the first property of an annotated script, by the SMT IC3
// module alone in an operating mode (1 implicit abstraction, 5 CTI-guided).
std::string script_verdict(const std::string& script, int mode = 1) {
  qsol_config cfg = qsol_create_config();
  qsol_env env = qsol_create_env(cfg);
  qsol_ic3 h = qsol_ic3_create(env);
  std::string verdict = "error";
  if (qsol_ic3_read_model_string(h, script.c_str()) == 0 && qsol_ic3_init(h, mode) == 0) {
    const int r = qsol_ic3_prove(h, 0);
    verdict = r == 0 ? "true" : r == 1 ? "false" : "unknown";
  }
  qsol_ic3_destroy(h);
  qsol_destroy_env(env);
  qsol_destroy_config(cfg);
  return verdict;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The transition system of each invariant, written and read back, gets the
// BDD engine's verdict in mode 5 (the CTI-guided engine, or the Boolean
// prover on the bit-level encoding of finite scalars).
TEST_P(FiniteAgreement, WrittenSystemsAgreeWithBddInMode5) {
  EnginesShell m;
  ASSERT_TRUE(m.load(GetParam(), {"go", "go_qsol"})) << m.err();
  ASSERT_EQ(0, m.run("check_invar")) << m.err();
  const Verdicts bdd = engines_verdicts(m.out());
  ASSERT_FALSE(bdd.empty());
  for (const auto& [prop, verdict] : bdd) {
    const std::string file = testing::TempDir() + "vmt5_" + std::to_string(getpid()) + ".smt2";
    ASSERT_EQ(0, m.run("write_vmt_model -o " + file + " -p \"" + prop + "\"")) << m.err();
    const std::string script = read_file(file);
    std::remove(file.c_str());
    EXPECT_EQ(verdict, script_verdict(script, 5)) << prop << "\n" << script;
  }
}

TEST(WriteVmtModel, ScriptsReadBackWithTheSameVerdict) {
  for (const InfiniteCase& c : kInfiniteModels) {
    EnginesShell m;
    ASSERT_TRUE(m.load(c.model, {"go_qsol"})) << m.err();
    int index = 0;
    for (const auto& [prop, verdict] : c.expected) {
      const std::string file = testing::TempDir() + "vmt_" + std::to_string(getpid()) + ".smt2";
      ASSERT_EQ(0, m.run("write_vmt_model -o " + file + " -p \"" + prop + "\"")) << m.err();
      const std::string script = read_file(file);
      std::remove(file.c_str());
      EXPECT_NE(std::string::npos, script.find(":invar-property")) << script;
      for (int mode : {1, 5})
        EXPECT_EQ(verdict, script_verdict(script, mode)) << c.name << " " << prop << " mode " << mode << "\n" << script;
      ++index;
    }
    ASSERT_GT(index, 0);
  }
  // Without a property the invariant TRUE is written; it holds.
  EnginesShell m;
  ASSERT_TRUE(m.load(kInfiniteModels[0].model, {"go_qsol"})) << m.err();
  ASSERT_EQ(0, m.run("write_vmt_model")) << m.err();
  EXPECT_EQ("true", script_verdict(m.out())) << m.out();
}

TEST(Ic3SmtCommands, RefusalsAndErrors) {
  EnginesShell m;
  EXPECT_EQ(1, m.run("write_vmt_model"));  // no model yet
  ASSERT_TRUE(m.load(kInfiniteModels[0].model, {"go_qsol"})) << m.err();
  EXPECT_EQ(1, m.run("write_vmt_model -h"));
  EXPECT_NE(std::string::npos, m.err().find("usage: write_vmt_model"));
  EXPECT_EQ(1, m.run("write_vmt_model extra"));
  EXPECT_EQ(1, m.run("write_vmt_model -o /nonexistent-folder/x.smt2"));
  EXPECT_NE(std::string::npos, m.err().find("Cannot open")) << m.err();
  // The circuit engine's options are refused on the SMT road, which takes
  // only its two algorithms; plain IC3 refuses the integers.
  EXPECT_EQ(1, m.run("check_invar_ic3 -a avy"));
  EXPECT_EQ(1, m.run("check_invar_ic3 -g"));
  EXPECT_EQ(0, m.run("check_invar_ic3 -a aic3")) << m.err();
  EXPECT_EQ(1, m.run("check_invar_ic3 -a ic3"));
  EXPECT_NE(std::string::npos, m.err().find("Linear Integer Arithmetic")) << m.err();
  // A failure to build the system (a remainder by a variable, beyond
  // linear arithmetic) is an error of the command, never a verdict.
  EnginesShell w;
  ASSERT_TRUE(w.load("MODULE main\nVAR n : integer; d : integer;\n"
                     "ASSIGN init(n) := 5; next(n) := n mod d;\nINVARSPEC n >= -100\n", {"go_qsol"})) << w.err();
  EXPECT_EQ(1, w.run("check_invar_ic3"));
  EXPECT_TRUE(engines_verdicts(w.out()).empty()) << w.out();
  EXPECT_NE(std::string::npos, w.err().find("Division by non constant expression")) << w.err();
  // Unknown within the bound: neither true nor false.
  ASSERT_EQ(0, m.run("check_invar_ic3 -k 1 -p \"x < 100\"")) << m.err();
  EXPECT_NE("false", engines_verdicts(m.out())["x < 100"]) << m.out();
}

}  // namespace

namespace {

// External engines: a small fake portfolio written by the test (a shell
// script) checks how it is run (its arguments, a private folder holding
// only what it wrote itself) and answers by the stream protocol.
struct FakeEngine {
  std::string dir, path;
  explicit FakeEngine(const std::string& answer) {
    // A folder name that a shell would take apart: the program must be run
    // from an argument vector.
    dir = testing::TempDir() + "fake engine;touch PWNED_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    path = dir + "/portfolio";
    std::ofstream s(path);
    s << "#!/bin/sh\n"
         "[ \"$1\" = \"-c\" ] || exit 7\n"
         "cat > model.smt2\n"
         "for f in test.aag test.aig test.ctx; do [ -e \"$f\" ] && exit 8; done\n"
         "[ \"$(ls | wc -l)\" = \"1\" ] || exit 9\n"
         "grep -q -e ':invar-property' -e ':live-property' model.smt2 || exit 10\n"
         "echo 'u1 fake' >&2\necho 'u1 fake' >&2\necho 'u3 fake' >&2\n"
      << answer << "\n";
    s.close();
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  ~FakeEngine() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

struct PortfolioCase {
  const char* name;
  const char* answer;  // the end of the fake engine's script
  int command_result;
  const char* verdict;  // of the property, "" when none
  const char* message;  // expected on the error stream, "" for none
};

const PortfolioCase kPortfolioCases[] = {
    {"holds", "echo '. fake' >&2\necho 0", 0, "true", ""},
    {"violated", "echo '. fake' >&2\necho 1\necho ';'\necho ';'", 0, "false", ""},
    // Killed after announcing "holds": an error, never a verdict.
    {"signal", "echo '. fake' >&2\necho 0\nkill -9 $$", 1, "", "ended by signal 9"},
    {"unexpected_status", "echo '. fake' >&2\necho 0\nexit 3", 1, "", "exit status 3"},
    {"no_verdict", "exit 0", 1, "", "error 0 while executing qsol_ic3"},
    {"broken_protocol", "echo 'zzz' >&2\necho 0", 1, "", "error -1 while executing qsol_ic3"},
    {"verdict_out_of_range", "echo '. fake' >&2\necho 5", 1, "", "unexpected verdict 5"},
};

class Portfolio : public ::testing::TestWithParam<PortfolioCase> {};

TEST_P(Portfolio, AnswersAndFailures) {
  const PortfolioCase& c = GetParam();
  FakeEngine engine(c.answer);
  // Stale working files where the command runs are never read.
  { std::ofstream stale("test.ctx"); stale << "1 : 2 ~4\n"; }
  EnginesShell m;
  ASSERT_TRUE(m.load(kInfiniteModels[0].model, {"go_qsol"})) << m.err();
  ASSERT_EQ(0, m.run("set counter_examples 0"));
  ASSERT_TRUE(OptsHandler_set_option_value(PellumEnv_get<OptsHandler>(m.env(), ENV_OPTS_HANDLER),
                                           "ic3.smt_portfolio_exe", engine.path.c_str()));
  EXPECT_EQ(c.command_result, m.run("check_invar_ic3 -n 1")) << m.out() << m.err();
  std::remove("test.ctx");
  const Verdicts got = engines_verdicts(m.out());
  if (*c.verdict != '\0') {
    EXPECT_EQ((Verdicts{{"x < 3", c.verdict}}), got) << m.out() << m.err();
    // Progress lines: a bound that does not grow is not printed again.
    EXPECT_NE(std::string::npos, m.out().find("-- engine fake reached bound 1\n-- engine fake reached bound 3\n"))
        << m.out();
    EXPECT_NE(std::string::npos, m.out().find("-- solution found by engine fake")) << m.out();
  } else {
    EXPECT_TRUE(got.empty()) << m.out();
  }
  if (*c.message != '\0') { EXPECT_NE(std::string::npos, m.err().find(c.message)) << m.err(); }
  EXPECT_FALSE(std::filesystem::exists(std::string("PWNED_") + std::to_string(getpid())));
}

INSTANTIATE_TEST_SUITE_P(Engines, Portfolio, ::testing::ValuesIn(kPortfolioCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Portfolio, MissingExecutable) {
  EnginesShell m;
  ASSERT_TRUE(m.load(kInfiniteModels[0].model, {"go_qsol"})) << m.err();
  ASSERT_TRUE(OptsHandler_set_option_value(PellumEnv_get<OptsHandler>(m.env(), ENV_OPTS_HANDLER),
                                           "ic3.smt_portfolio_exe", "/nonexistent/portfolio"));
  EXPECT_EQ(1, m.run("check_invar_ic3"));
  EXPECT_NE(std::string::npos, m.err().find("qsol_ic3 portfolio executable '/nonexistent/portfolio' not found"))
      << m.err();
}

}  // namespace

namespace {

// An LTL property goes to the portfolio as its live signal ("-c live"); the
// verdict is recorded on the property and the tableau's layer goes away
// (a second run works).
TEST(Portfolio, LtlPropertiesGoAsLiveSignals) {
  FakeEngine engine("grep -q ':live-property' model.smt2 || exit 11\n[ \"$2\" = live ] || exit 12\n"
                    "echo '. fake' >&2\necho 0");
  EnginesShell m;
  ASSERT_TRUE(m.load(kLtlModels[0].model, {"go_qsol"})) << m.err();
  ASSERT_TRUE(OptsHandler_set_option_value(PellumEnv_get<OptsHandler>(m.env(), ENV_OPTS_HANDLER),
                                           "ic3.smt_portfolio_exe", engine.path.c_str()));
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(0, m.run("check_ltlspec_klive -n 0")) << m.out() << m.err();
    EXPECT_EQ((Verdicts{{"F ( G x > 5)", "true"}}), engines_verdicts(m.out())) << m.out();
  }
}

}  // namespace

namespace {

// The parametric transition system as named terms: the three formulas,
// then one term per frozen variable (a finite scalar as its bits); the
// script reads back into a fresh solver with the same names.
TEST(Ic3SmtParamTs, DumpsTheFormulasAndTheParameters) {
  EnginesShell m;
  ASSERT_TRUE(m.load(R"(MODULE main
FROZENVAR lim : integer; on : boolean;
VAR x : integer;
ASSIGN init(x) := 0; next(x) := on & x < lim ? x + 1 : x;
INVARSPEC x <= lim | lim < 0
)",
                     {"go_qsol"}))
      << m.err();
  Prop* prop = PropDb_get_prop_at_index(PellumEnv_get<PropDb>(m.env(), ENV_PROP_DB), 0);
  std::FILE* f = std::tmpfile();
  ASSERT_NE(nullptr, f);
  ASSERT_EQ(0, Ic3_smt_dump_param_ts(m.env(), prop, f)) << m.err();
  std::rewind(f);
  std::string text;
  for (int ch; (ch = std::fgetc(f)) != EOF;) text += static_cast<char>(ch);
  std::rewind(f);
  // The parameters are the frozen variables' terms, in declaration order.
  EXPECT_NE(std::string::npos, text.find("(! lim__AT0 :named param1)")) << text;
  EXPECT_NE(std::string::npos, text.find("(! on__AT0 :named param2)")) << text;
  qsol_config cfg = qsol_create_config();
  qsol_env env = qsol_create_env(cfg);
  qsol_destroy_config(cfg);
  size_t n = 0;
  char** names = nullptr;
  qsol_term* terms = nullptr;
  ASSERT_EQ(0, qsol_named_list_from_smtlib2_file(env, f, &n, &names, &terms));
  std::fclose(f);
  std::vector<std::string> got;
  for (size_t i = 0; i < n; ++i) {
    got.emplace_back(names[i]);
    qsol_free(names[i]);
  }
  qsol_free(names);
  qsol_free(terms);
  qsol_destroy_env(env);
  std::sort(got.begin(), got.end());
  EXPECT_EQ((std::vector<std::string>{"init", "param1", "param2", "property", "trans"}), got);
  // Only invariants have such a system.
  Prop* ltl = Prop_create_from_string(m.env(), "G x >= 0", Prop_Ltl);
  std::FILE* g = std::tmpfile();
  EXPECT_EQ(1, Ic3_smt_dump_param_ts(m.env(), ltl, g));
  std::fclose(g);
  Prop_destroy(ltl);
}

TEST(Ic3SmtParamTs, FiniteTables) {
  const struct {
    const char* model;
    bool finite;
  } cases[] = {
      {"MODULE main\nVAR b : boolean; w : unsigned word[4]; r : real; e : {a, c};\n", true},
      {"MODULE main\nVAR b : boolean;\nFROZENVAR n : integer;\n", false},
      {"MODULE main\nIVAR i : integer;\nVAR b : boolean;\n", false},
      {"MODULE main\nVAR a : array integer of integer;\n", false},
      {"MODULE main\nVAR a : array word[2] of word[3];\n", false},
  };
  for (const auto& c : cases) {
    EnginesShell m;
    ASSERT_TRUE(m.load(c.model, {"go_qsol"})) << c.model << m.err();
    SymbTable* st = PellumEnv_get<SymbTable>(m.env(), ENV_SYMB_TABLE);
    EXPECT_EQ(c.finite, ic3_smt_is_finite_table(nullptr, st, false)) << c.model;
    EXPECT_TRUE(ic3_smt_is_finite_table(nullptr, st, true)) << c.model;
  }
}

}  // namespace
