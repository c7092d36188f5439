// The circuit roads through other processes: the SAT portfolio executable
// and the circuit-engine executable for k-liveness. Fake engines are shell
// scripts written by the tests into a folder whose name a shell would take
// apart; each checks how it was run (argument vector, a private folder
// holding only what it was given) and answers by the protocol: verdicts,
// progress bounds, witnesses that become traces which re-execute, and every
// way of failing (signal, unexpected status, no verdict, broken protocol),
// which must be an error and never a verdict.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/OptsHandler.h"
#include "engines/core/ic3/Ic3Portfolio.h"
#include "engines/tests/EnginesShell.h"

namespace {

using Verdicts = std::map<std::string, std::string>;

std::string pwned() { return "PWNED_" + std::to_string(getpid()); }

// An executable script `name` in a hostile folder; removed with it.
struct FakeProgram {
  std::string dir, path;
  FakeProgram(const std::string& name, const std::string& script) {
    dir = testing::TempDir() + "fake " + name + ";touch " + pwned();
    std::filesystem::create_directories(dir);
    path = dir + "/" + name;
    std::ofstream s(path);
    s << "#!/bin/sh\n" << script << "\n";
    s.close();
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  ~FakeProgram() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// The model of the invariant runs: i = TRUE at the first step makes x TRUE
// at the second. The circuit's only input is i, AIGER variable 1.
const char* const kInvarModel = R"(MODULE main
IVAR i : boolean;
VAR x : boolean;
ASSIGN init(x) := FALSE; next(x) := i;
INVARSPEC !x
LTLSPEC G F x
)";

// The SAT portfolio: checks its arguments and that its folder holds only the
// circuit it read (binary AIGER), reports progress, then `answer`. There
// `step A B` prints one witness step: the literals of the circuit's inputs
// for the next value of x (A) and for i (B), found by their names in the
// symbol table (a binary file numbers its inputs from 1; the first symbol
// follows the binary part on its line).
std::string sat_portfolio(const std::string& mode, const std::string& answer) {
  return "[ \"$1 $2 $3\" = \"--ombrel -c " + mode + "\" ] || exit 20\n"
         "[ $# = 3 ] || exit 21\n"
         "lit() { k=$(grep -a -o \"i[0-9][0-9]* $1\\$\" model.aig | sed 's/^i\\([0-9]*\\) .*/\\1/'); [ -n \"$k\" ] || exit 24;"
         " echo $(( 2 * (k + 1) + ($2 == 0) )); }\n"
         "step() { echo \"$(lit __aig_next_x $1) $(lit i $2) 0\"; }\n"
         "cat > model.aig\n"
         "[ \"$(ls)\" = model.aig ] || exit 22\n"
         "head -c 4 model.aig | grep -q '^aig ' || exit 23\n"
         "echo 'u1 fake' >&2\necho 'u1 fake' >&2\necho 'u3 fake' >&2\n"
         "echo 'u0 other' >&2\necho 'u0 other' >&2\n" +
         answer;
}

struct PortfolioCase {
  const char* name;
  const char* command;
  const char* mode;    // the -c argument the engine expects
  const char* answer;  // the end of the engine's script
  int command_result;
  Verdicts verdicts;
  const char* message;  // expected on the error stream, "" for none
  bool trace;           // a counterexample trace that re-executes
};

const PortfolioCase kPortfolioCases[] = {
    {"holds", "check_invar_ic3", "single", "echo '.xfake' >&2\necho 0", 0, {{"!x", "true"}}, "", false},
    {"violated_with_witness", "check_invar_ic3", "single", "echo '.xfake' >&2\necho 1\nstep 0 0\nstep 1 1\nstep 0 0\necho 0", 0,
     {{"!x", "false"}}, "", true},
    {"violated_without_witness", "check_invar_ic3", "single", "echo '.xfake' >&2\necho 1", 0,
     {{"!x", "false"}}, "gave no counterexample", false},
    // LTL as an invariant: the rewritten property goes as "single".
    {"ltl_as_invariant", "check_property_as_invar_ic3 -p \"G !x\"", "single", "echo '.xfake' >&2\necho 1\n"
     "step 0 0\nstep 1 1\nstep 0 0\necho 0", 0, {{"G !x", "false"}}, "", true},
    // K-liveness: the witness starts with its loop-back step; i stays FALSE.
    {"klive_violated", "check_ltlspec_klive", "live", "echo '.xfake' >&2\necho 1\necho 0\nstep 0 0\nstep 0 0\nstep 0 0\necho 0", 0,
     {{"G ( F x)", "false"}}, "", true},
    {"klive_holds", "check_ltlspec_klive", "live", "echo '.xfake' >&2\necho 0", 0, {{"G ( F x)", "true"}}, "",
     false},
    // A formula over an input goes rewritten; the verdict is the formula's.
    {"klive_rewritten", "check_ltlspec_klive -p \"G (i -> X x)\"", "live", "echo '.xfake' >&2\necho 0", 0,
     {{"G (i ->  X x)", "true"}}, "", false},
    // Killed after announcing "holds": an error, never a verdict.
    {"signal", "check_invar_ic3", "single", "echo '.xfake' >&2\necho 0\nkill -9 $$", 1, {},
     "error -1 while executing zorlic3", false},
    {"unexpected_status", "check_invar_ic3", "single", "echo '.xfake' >&2\necho 0\nexit 3", 1, {},
     "error 3 while executing zorlic3", false},
    {"no_verdict", "check_invar_ic3", "single", "exit 0", 1, {}, "error 0 while executing zorlic3", false},
    {"no_verdict_failing", "check_invar_ic3", "single", "exit 4", 1, {}, "error 4 while executing zorlic3", false},
    {"broken_protocol", "check_invar_ic3", "single", "echo 'zzz' >&2\necho 0", 1, {},
     "error -1 while executing zorlic3", false},
    {"verdict_missing", "check_invar_ic3", "single", "echo '.xfake' >&2", 1, {},
     "error -1 while executing zorlic3", false},
    {"verdict_out_of_range", "check_invar_ic3", "single", "echo '.xfake' >&2\necho 5", 1, {},
     "unexpected verdict 5", false},
    {"witness_broken_off", "check_invar_ic3", "single", "echo '.xfake' >&2\necho 1\necho '2 0 2'", 1, {},
     "error -1 while executing zorlic3", false},
    // The engine's own arguments check fails: it exits 20 with no verdict.
    {"wrong_mode", "check_ltlspec_klive", "single", "echo '.xfake' >&2\necho 0", 1, {},
     "error 20 while executing zorlic3", false},
};

class SatPortfolio : public ::testing::TestWithParam<PortfolioCase> {};

TEST_P(SatPortfolio, AnswersAndFailures) {
  const PortfolioCase& c = GetParam();
  FakeProgram engine("portfolio", sat_portfolio(c.mode, c.answer));
  // Stale working files where the command runs are never read.
  { std::ofstream stale("test.ctx"); stale << "0: 1\n"; }
  EnginesShell m;
  ASSERT_TRUE(m.load(kInvarModel, {"go", "build_boolean_model"})) << m.err();
  ASSERT_TRUE(OptsHandler_set_option_value(PellumEnv_get<OptsHandler>(m.env(), ENV_OPTS_HANDLER),
                                           "ic3.sat_portfolio_exe", engine.path.c_str()));
  EXPECT_EQ(c.command_result, m.run(c.command)) << m.out() << m.err();
  std::remove("test.ctx");
  EXPECT_EQ(c.verdicts, engines_verdicts(m.out())) << m.out() << m.err();
  if (!c.verdicts.empty()) {
    // Progress: a bound that does not grow is not printed again, a bound 0
    // always is.
    EXPECT_NE(std::string::npos,
              m.out().find("-- engine fake reached bound 1\n-- engine fake reached bound 3\n"
                           "-- engine other reached bound 0\n-- engine other reached bound 0\n"
                           "-- solution found by engine fake\n"))
        << m.out();
  }
  if (*c.message != '\0') {
    EXPECT_NE(std::string::npos, m.err().find(c.message)) << m.err();
  }
  if (c.trace) {
    EXPECT_NE(std::string::npos, m.out().find("as demonstrated by the following execution sequence")) << m.out();
    ASSERT_EQ(0, m.run("execute_traces 1")) << m.out() << m.err();
    EXPECT_NE(std::string::npos, m.out().find("execution completed successfully")) << m.out() << m.err();
  }
  EXPECT_FALSE(std::filesystem::exists(pwned()));
}

INSTANTIATE_TEST_SUITE_P(Fake, SatPortfolio, ::testing::ValuesIn(kPortfolioCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The violated invariant's trace shows the input that breaks it.
TEST(SatPortfolioTrace, WitnessDecodedIntoTheModelsVariables) {
  FakeProgram engine("portfolio",
                     sat_portfolio("single", "echo '.xfake' >&2\necho 1\nstep 0 0\nstep 1 1\nstep 0 0\necho 0"));
  EnginesShell m;
  ASSERT_TRUE(m.load(kInvarModel, {"go", "build_boolean_model"})) << m.err();
  ASSERT_TRUE(OptsHandler_set_option_value(PellumEnv_get<OptsHandler>(m.env(), ENV_OPTS_HANDLER),
                                           "ic3.sat_portfolio_exe", engine.path.c_str()));
  ASSERT_EQ(0, m.run("check_invar_ic3")) << m.err();
  const std::string out = m.out();
  const auto state2 = out.find("-> State: 1.2 <-");
  ASSERT_NE(std::string::npos, state2) << out << m.err();
  EXPECT_NE(std::string::npos, out.find("i = TRUE")) << out;
  EXPECT_NE(std::string::npos, out.find("x = TRUE", state2)) << out;
}

TEST(SatPortfolioSettings, MissingOrUnsetExecutable) {
  EnginesShell m;
  ASSERT_TRUE(m.load(kInvarModel, {"go", "build_boolean_model"})) << m.err();
  OptsHandler* opts = PellumEnv_get<OptsHandler>(m.env(), ENV_OPTS_HANDLER);
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "ic3.sat_portfolio_exe", "/nonexistent/portfolio"));
  EXPECT_EQ(1, m.run("check_invar_ic3"));
  EXPECT_NE(std::string::npos, m.err().find("zorlic3 portfolio executable '/nonexistent/portfolio' not found"))
      << m.err();
  EXPECT_TRUE(engines_verdicts(m.out()).empty()) << m.out();
}

// The bound table: an engine's first report and every report of 0 count,
// later ones only when they grow.
TEST(PortfolioBounds, UpdateOnlyWhenGrowing) {
  Ic3PortfolioBounds* t = ic3_portfolio_new_bounds();
  const struct {
    const char* engine;
    int bound;
    bool printed;
  } steps[] = {{"a", 1, true}, {"a", 1, false}, {"a", 0, false}, {"a", 4, true}, {"b", 0, true},
               {"b", 0, true}, {"b", 2, true},  {"b", 2, false}, {"a", 3, false}};
  for (const auto& s : steps)
    EXPECT_EQ(s.printed, ic3_portfolio_update_bound(t, s.engine, s.bound)) << s.engine << " " << s.bound;
  ic3_portfolio_free_bounds(t);
}

// The circuit engine's executable for k-liveness: the liveness options, the
// counterexample file with its loop-back step, and the failures. There `var
// NAME` prints the variable index of the named input of the ASCII circuit.
std::string klive_exe(const std::string& answer) {
  return "[ \"$*\" = \"-e 3 -E 3000 -L 1 -p 1 -m 1 -v 0 -w -o test.ctx test.aag\" ] || exit 20\n"
         "[ \"$(ls)\" = test.aag ] || exit 22\n"
         "grep -q '^aag' test.aag || exit 23\n"
         "var() { k=$(grep \"^i[0-9]* $1\\$\" test.aag | sed 's/^i\\([0-9]*\\) .*/\\1/'); [ -n \"$k\" ] || exit 24;"
         " echo $(( $(sed -n \"$((k + 2))p\" test.aag) / 2 )); }\n"
         "N=$(var __aig_next_x); I=$(var i)\n" +
         answer;
}

struct KliveExeCase {
  const char* name;
  const char* answer;
  int command_result;
  const char* verdict;
  const char* message;
};

const KliveExeCase kKliveExeCases[] = {
    {"holds", "exit 0", 0, "true", ""},
    {"violated", "printf '0: ~%s ~%s\\n1: ~%s ~%s\\n2: ~%s ~%s\\nloop 0\\n' $N $I $N $I $N $I > test.ctx\nexit 1", 0,
     "false", ""},
    {"violated_without_file", "exit 1", 0, "false", "gave no counterexample"},
    {"signal", "kill -9 $$", 1, "", "ended by signal 9"},
    {"unexpected_status", "exit 2", 1, "", "exit status 2"},
};

class KliveExecutable : public ::testing::TestWithParam<KliveExeCase> {};

// With the cone of influence on and no boolean model built (after "go"
// alone), the executable road builds the property's machine over its cone
// as the in-process road does, instead of refusing for want of a boolean
// model.
TEST(KliveExecutableCone, BuildsTheConesMachineWithoutABooleanModel) {
  FakeProgram engine("zorlic3", klive_exe("exit 0"));
  setenv("ZORLIC3", engine.path.c_str(), 1);
  EnginesShell m;
  ASSERT_TRUE(m.load(kInvarModel, {"set cone_of_influence 1", "go"})) << m.err();
  const int result = m.run("check_ltlspec_klive");
  unsetenv("ZORLIC3");
  EXPECT_EQ(0, result) << m.out() << m.err();
  EXPECT_EQ((Verdicts{{"G ( F x)", "true"}}), engines_verdicts(m.out())) << m.out() << m.err();
  EXPECT_EQ(std::string::npos, m.err().find("internal error")) << m.err();
}

TEST_P(KliveExecutable, VerdictsAndErrors) {
  const KliveExeCase& c = GetParam();
  FakeProgram engine("zorlic3", klive_exe(c.answer));
  setenv("ZORLIC3", engine.path.c_str(), 1);
  { std::ofstream stale("test.ctx"); stale << "0: 1\n"; }
  EnginesShell m;
  ASSERT_TRUE(m.load(kInvarModel, {"go", "build_boolean_model"})) << m.err();
  const int result = m.run("check_ltlspec_klive");
  unsetenv("ZORLIC3");
  std::remove("test.ctx");
  EXPECT_EQ(c.command_result, result) << m.out() << m.err();
  const Verdicts got = engines_verdicts(m.out());
  if (*c.verdict != '\0') {
    EXPECT_EQ((Verdicts{{"G ( F x)", c.verdict}}), got) << m.out() << m.err();
  } else {
    EXPECT_TRUE(got.empty()) << m.out();
  }
  if (*c.message != '\0') {
    EXPECT_NE(std::string::npos, m.err().find(c.message)) << m.err();
  }
  if (std::string(c.name) == "violated") {
    ASSERT_EQ(0, m.run("execute_traces 1")) << m.err();
    EXPECT_NE(std::string::npos, m.out().find("execution completed successfully")) << m.out() << m.err();
  }
  EXPECT_FALSE(std::filesystem::exists(pwned()));
}

INSTANTIATE_TEST_SUITE_P(Fake, KliveExecutable, ::testing::ValuesIn(kKliveExeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
