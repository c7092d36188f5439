// The checks of timed models. check_ltlspec_kzeno: LTL on the time-divergent
// runs; each model states its verdicts under the k-zeno check and under
// plain K-liveness (which Zeno runs can refute); counterexamples re-execute
// on the SMT trace executor. hasdel_is_state_zeno and
// hasdel_check_clock_divergence on the same models. Then the refusals.
// Models that read the time itself (a bound, a guard, a comparison with a
// constant) have loops that advance the time but cannot be taken again and
// again: they must not refute. A "true" there is backed by invariants of
// the model (INVARSPEC) that check_invar_ic3 proves on the SMT road.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/prop/PropDb.h"
#include "engines/core/hasdel/Hasdel.h"
#include "engines/core/hasdel/HasdelPkg.h"
#include "engines/tests/EnginesShell.h"

namespace {

using Verdicts = std::map<std::string, std::string>;

struct TimedCase {
  const char* name;
  const char* model;
  Verdicts kzeno;  // on time-divergent runs
  Verdicts klive;  // on every run
  Verdicts invariants = {};  // the model's INVARSPECs, all true: why the k-zeno "true" holds
};

const TimedCase kTimedModels[] = {
    // The clock c is bounded: every run is Zeno, none can refute.
    {"every_run_zeno", R"(MODULE main
VAR t : real; c : real; s : boolean;
INIT t = 0 & c = 0 & !s
INVAR c <= 5
TRANS next(t) >= t
TRANS next(c) - c = next(t) - t
TRANS next(s) = s
LTLSPEC F s
)",
     {{"F s", "true"}}, {{"F s", "false"}}},
    // Before s the clock may not pass 5: where time diverges s comes.
    {"clock_must_advance", R"(MODULE main
VAR t : real; c : real; s : boolean;
INIT t = 0 & c = 0 & !s
INVAR !s -> c <= 5
TRANS next(t) >= t
TRANS next(c) - c = next(t) - t
TRANS s -> next(s)
LTLSPEC F s
LTLSPEC G (t >= 0)
)",
     {{"F s", "true"}, {"G t >= 0", "true"}}, {{"F s", "false"}, {"G t >= 0", "true"}}},
    // Time may run on while s stays false: refuted on a divergent run. A
    // clock that restarts at every tick keeps the loop finite.
    {"time_may_run_on", R"(MODULE main
IVAR tick : boolean;
VAR t : real; c : real; s : boolean;
INIT t = 0 & c = 0 & !s
TRANS next(t) >= t
TRANS tick -> next(c) = 0 & next(t) = t + 1
TRANS !tick -> next(c) - c = next(t) - t
TRANS s -> next(s)
INVAR c <= 2
LTLSPEC F s
)",
     {{"F s", "false"}}, {{"F s", "false"}}},
    // The time itself is bounded: no run diverges.
    {"time_bounded", R"(MODULE main
VAR t : real; s : boolean;
INIT t = 0 & !s
INVAR t <= 5
TRANS next(t) >= t
TRANS next(s) = s
LTLSPEC F s
)",
     {{"F s", "true"}}, {{"F s", "false"}}},
    // s comes when the time reaches 10 (and stays): a diverging run gets it.
    {"time_guard", R"(MODULE main
VAR t : real; s : boolean;
INIT t = 0 & !s
TRANS next(t) >= t
TRANS next(s) = (s | next(t) >= 10)
LTLSPEC F s
INVARSPEC t >= 10 -> s
)",
     {{"F s", "true"}}, {{"F s", "false"}}, {{"(t >= 10 -> s)", "true"}}},
    // The same over integer time advancing by at most 3 per step.
    {"integer_time_guard", R"(MODULE main
IVAR delay : 0..3;
VAR t : integer; s : boolean;
INIT t = 0 & !s
TRANS next(t) = t + delay
TRANS next(s) = (s | t >= 20)
LTLSPEC F s
INVARSPEC t >= 23 -> s
)",
     {{"F s", "true"}}, {{"F s", "false"}}, {{"(t >= 23 -> s)", "true"}}},
    // s keeps its value before 10 and toggles from then on: only loops
    // after 10 repeat, and on them s is false infinitely often.
    {"toggles_after_deadline", R"(MODULE main
VAR t : real; s : boolean;
INIT t = 0 & !s
TRANS next(t) >= t
TRANS t < 10 -> next(s) = s
TRANS t >= 10 -> next(s) = !s
LTLSPEC F G s
LTLSPEC G F s
LTLSPEC F G !s
)",
     {{"F ( G s)", "false"}, {"G ( F s)", "true"}, {"F ( G !s)", "false"}},
     {{"F ( G s)", "false"}, {"G ( F s)", "false"}, {"F ( G !s)", "false"}}},
    // The property compares the time with constants.
    {"time_in_the_property", R"(MODULE main
VAR t : real;
INIT t = 0
TRANS next(t) >= t
LTLSPEC G F (t > 100)
LTLSPEC F G (t < 50)
)",
     {{"G ( F t > 100)", "true"}, {"F ( G t < 50)", "false"}},
     {{"G ( F t > 100)", "false"}, {"F ( G t < 50)", "false"}}},
};

class TimedVerdicts : public ::testing::TestWithParam<TimedCase> {};

TEST_P(TimedVerdicts, KzenoIgnoresZenoRuns) {
  EnginesShell m;
  ASSERT_TRUE(m.load(GetParam().model, {"go_qsol"})) << m.err();
  ASSERT_EQ(0, m.run("check_ltlspec_kzeno -t t -k 12")) << m.err();
  const Verdicts got = engines_verdicts(m.out());
  EXPECT_EQ(GetParam().kzeno, got) << m.out();
  int traces = 0;
  for (const auto& [prop, verdict] : got) traces += verdict == "false";
  for (int i = 1; i <= traces; ++i) {
    EXPECT_EQ(0, m.run("execute_traces -e smt " + std::to_string(i))) << m.err();
    EXPECT_NE(std::string::npos, m.out().find("Trace execution completed succesfully")) << m.out() << m.err();
  }
  // A second run works too, and plain K-liveness sees the Zeno runs.
  ASSERT_EQ(0, m.run("check_ltlspec_kzeno -t t -n 0")) << m.err();
  EXPECT_EQ(1u, engines_verdicts(m.out()).size()) << m.out();
  ASSERT_EQ(0, m.run("check_ltlspec_klive -k 12")) << m.err();
  EXPECT_EQ(GetParam().klive, engines_verdicts(m.out())) << m.out();
  if (!GetParam().invariants.empty()) {
    ASSERT_EQ(0, m.run("check_invar_ic3 -s")) << m.err();
    EXPECT_EQ(GetParam().invariants, engines_verdicts(m.out())) << m.out();
  }
}

INSTANTIATE_TEST_SUITE_P(Models, TimedVerdicts, ::testing::ValuesIn(kTimedModels),
                         [](const auto& info) { return std::string(info.param.name); });

struct StateCase {
  int model;  // index in kTimedModels
  const char* command;
  const char* answer;
};

const StateCase kStateCases[] = {
    {0, "hasdel_is_state_zeno -t t -l 12 -e s", "The state is unreachable.\n"},
    {0, "hasdel_is_state_zeno -t t -l 12 -e \"c >= 3\"", "The state is reachable only in Zeno runs"},
    {2, "hasdel_is_state_zeno -t t -l 12 -e s", "The state is reachable in a time-divergent run"},
    // c passes 3 on diverging runs, but c never restarts, so no loop is found
    // and K ends the search: runs were checked up to K times the bound 5.
    {1, "hasdel_is_state_zeno -t t -l 2 -e \"c >= 3\"", "The Zeno check did not complete (runs checked up to time 10).\n"},
    {0, "hasdel_check_clock_divergence -c c -b 5", "The clock c is bounded by 5.\n"},
    {0, "hasdel_check_clock_divergence -c c -b 3", "The clock c is not bounded by 3"},
    {2, "hasdel_check_clock_divergence -c t -b 100 -k 3", "The clock divergence check did not complete.\n"},
    {2, "hasdel_check_clock_divergence -c t -b 2", "The clock t is not bounded by 2"},
};

TEST(HasdelStates, ZenoReachabilityAndClockBounds) {
  for (const StateCase& c : kStateCases) {
    EnginesShell m;
    ASSERT_TRUE(m.load(kTimedModels[c.model].model, {"go_qsol"})) << m.err();
    ASSERT_EQ(0, m.run(c.command)) << c.command << ": " << m.err();
    EXPECT_NE(std::string::npos, m.out().find(c.answer)) << c.command << ": " << m.out();
    // Reaching runs are traces of the model.
    if (m.out().find("(trace") != std::string::npos) {
      EXPECT_EQ(0, m.run("execute_traces -e smt")) << c.command << ": " << m.err();
    }
  }
}

// The k-zeno bound is the greatest numeric constant of the model and the
// property (at least 1), held by a fresh variable of a layer that is gone
// after the check (which can then run again).
TEST(CheckLtlspecKzeno, TheFactorIsTheGreatestConstantInALayerOfItsOwn) {
  const struct {
    const char* model;
    const char* factor;
  } cases[] = {
      {"VAR t : real; s : boolean;\nTRANS next(t) >= t\nLTLSPEC F s\n", "1"},
      {"VAR t : real; s : boolean;\nINIT t = 0\nINVAR t <= 5\nTRANS next(t) >= t\nLTLSPEC F (s | t > 7)\n", "7"},
      {"VAR t : real; s : boolean;\nINVAR t <= 2.5 & t >= -2\nTRANS next(t) >= t\nLTLSPEC F s\n", "2.5"},
  };
  for (const auto& c : cases) {
    EnginesShell m;
    ASSERT_TRUE(m.load(std::string("MODULE main\n") + c.model, {"go_qsol"})) << m.err();
    PellumEnv* env = m.env();
    SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
    HasdelOptions opts;
    HasdelOptions_init(&opts);
    NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
    auto var = [&](const char* name) { return NodeMgr_find_node(nodes, DOT, nullptr, Compile_make_atom(env, name)); };
    opts.time_var = var("t");
    opts.klive_bmc = true;
    opts.bound_l = 3;
    Prop* prop = PropDb_get_prop_at_index(PellumEnv_get<PropDb>(env, ENV_PROP_DB), 0);
    for (int run = 0; run < 2; ++run) {
      Node* factor = nullptr;
      ASSERT_EQ(0, Hasdel_check_ltlspec_kzeno(env, prop, &factor, &opts)) << c.model << m.err();
      char* text = MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), factor);
      EXPECT_EQ(std::string(c.factor), text) << c.model;
      std::free(text);
      EXPECT_EQ(nullptr, SymbTable_get_layer(st, "_kzeno_layer_"));
      for (const char* name : {"factor0", "factor1"}) EXPECT_FALSE(SymbTable_is_symbol_declared(st, var(name))) << name;
    }
  }
}

// A light that stays red or green between 2 and 10 time units (its clock c
// restarts at each switch, which takes no time); time may also stop (Zeno
// runs). The bounded-time patterns on its time-divergent runs.
constexpr char kLight[] = R"(MODULE main
VAR t : real; c : real; green : boolean;
INIT t = 0 & c = 0 & !green
INVAR c <= 10
TRANS next(t) >= t
TRANS next(green) != green -> (c >= 2 & next(c) = 0 & next(t) = t)
TRANS next(green) = green -> next(c) - c = next(t) - t
)";

struct PatternCase {
  const char* command;  // without -t and -l
  bool holds;
};

const PatternCase kPatternCases[] = {
    // Green comes at time 2 at the earliest.
    {"hasdel_check_pattern_universality -p !green -b 1", true},
    {"hasdel_check_pattern_universality -p !green -b 2", false},
    {"hasdel_check_pattern_absence -p green -b 1.5", true},
    {"hasdel_check_pattern_absence -p green -b 3", false},
    // ... and at time 10 at the latest.
    {"hasdel_check_pattern_existence -p green -b 10", true},
    {"hasdel_check_pattern_existence -p green -b 5", false},
    // A green phase ends within 10 time units, not always within 5.
    {"hasdel_check_pattern_response_global -p green -q !green -b 10", true},
    {"hasdel_check_pattern_response_global -p green -q !green -b 5", false},
    // Green was red at most 10 time units before, not always 1.
    {"hasdel_check_pattern_precedence -p green -q !green -b 10", true},
    {"hasdel_check_pattern_precedence -p green -q !green -b 1", false},
};

TEST(HasdelPatterns, BoundedTimePatternsOfALight) {
  for (const PatternCase& c : kPatternCases) {
    EnginesShell m;
    ASSERT_TRUE(m.load(kLight, {"go_qsol"})) << m.err();
    const std::string command = std::string(c.command) + " -t t -l 12";
    for (int run = 0; run < (c.holds ? 1 : 2); ++run) {
      ASSERT_EQ(0, m.run(command)) << command << ": " << m.err();
      if (c.holds) {
        EXPECT_NE(std::string::npos, m.out().find("The pattern holds.\n")) << command << ": " << m.out();
        continue;
      }
      const std::string trace = std::to_string(run + 1);
      EXPECT_NE(std::string::npos, m.out().find("The pattern does not hold (trace " + trace + ").\n"))
          << command << ": " << m.out();
      ASSERT_EQ(0, m.run("execute_traces -e smt " + trace)) << command << ": " << m.err();
      EXPECT_NE(std::string::npos, m.out().find("Trace execution completed succesfully")) << command << m.out();
    }
    EXPECT_EQ(nullptr, SymbTable_get_layer(PellumEnv_get<SymbTable>(m.env(), ENV_SYMB_TABLE), "_layer_hasdel_patterns"));
  }
}

TEST(HasdelPatterns, Refusals) {
  EnginesShell m;
  ASSERT_TRUE(m.load(kLight, {"go_qsol"})) << m.err();
  const struct {
    const char* command;
    const char* error;
  } cases[] = {
      {"hasdel_check_pattern_universality -p green -b 2", "usage: hasdel_check_pattern_universality"},
      {"hasdel_check_pattern_response_global -p green -b 2 -t t", "usage: hasdel_check_pattern_response_global"},
      {"hasdel_check_pattern_existence -p green -q green -b 2 -t t", "usage: hasdel_check_pattern_existence"},
      {"hasdel_check_pattern_absence -p green -b 2 -t c2", "Error: time variable c2 is not declared.\n"},
      {"hasdel_check_pattern_absence -p c -b 2 -t t", "The formula c is not well formed.\n"},
      {"hasdel_check_pattern_precedence -p green -q \"c + 1\" -b 2 -t t", "The formula c + 1 is not well formed.\n"},
      {"hasdel_check_pattern_existence -p green -b green -t t", "The bound green is not well formed.\n"},
      {"hasdel_check_pattern_existence -p green -b 2 -t t -l -1", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(1, m.run(c.command)) << c.command;
    EXPECT_NE(std::string::npos, m.err().find(c.error)) << c.command << ": " << m.err();
    EXPECT_EQ(std::string::npos, m.out().find("The pattern")) << c.command;
  }
}

TEST(CheckLtlspecKzeno, Refusals) {
  EnginesShell m;
  ASSERT_TRUE(m.load(R"(MODULE main
IVAR i : real;
VAR t : real; s : boolean;
INIT t = 0
TRANS next(t) = t + i
INVARSPEC t >= 0
LTLSPEC F s
)",
                     {"go_qsol"}))
      << m.err();
  const struct {
    const char* command;
    const char* error;
  } cases[] = {
      {"check_ltlspec_kzeno", "the time variable (-t) is mandatory"},
      {"check_ltlspec_kzeno -t nothere", "Error: time variable nothere is not declared.\n"},
      {"check_ltlspec_kzeno -t i", "Error: time variable i is not a state variable.\n"},
      {"check_ltlspec_kzeno -t t -n 1", "type LTL was expected"},
      {"check_ltlspec_kzeno -t t -k -1", ""},
      {"check_ltlspec_kzeno -t t extra", "usage: check_ltlspec_kzeno"},
      {"hasdel_is_state_zeno -e s", "usage: hasdel_is_state_zeno"},
      {"hasdel_is_state_zeno -e s -t i", "Error: time variable i is not a state variable.\n"},
      {"hasdel_is_state_zeno -e \"t + 1\" -t t", "The state t + 1 is not well formed.\n"},
      {"hasdel_check_clock_divergence -c t -s", "Synthesis is not implemented yet.\n"},
      {"hasdel_check_clock_divergence -c t", "usage: hasdel_check_clock_divergence"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(1, m.run(c.command)) << c.command;
    EXPECT_NE(std::string::npos, m.err().find(c.error)) << c.command << ": " << m.err();
    EXPECT_EQ(std::string::npos, m.out().find(" is true")) << c.command;
  }
}

}  // namespace

// The package's log lines go to the logger's own stream (the process's
// error stream).
TEST(HasdelPackage, ResetGoesDownThenUpAndSaysSoOnlyWhenVerbose) {
  EnginesShell m;
  ASSERT_EQ(0, m.run("set verbose_level 0"));
  ::testing::internal::CaptureStderr();
  Hasdel_Pkg_reset(m.env());
  EXPECT_EQ(std::string::npos, ::testing::internal::GetCapturedStderr().find("hasdel"));
  ASSERT_EQ(0, m.run("set verbose_level 1"));
  ::testing::internal::CaptureStderr();
  Hasdel_Pkg_reset(m.env());
  const std::string log = ::testing::internal::GetCapturedStderr();
  const size_t quit = log.find("Quitting the hasdel addon... \n");
  const size_t init = log.find("Initializing the hasdel package... \n");
  ASSERT_NE(std::string::npos, quit) << log;
  ASSERT_NE(std::string::npos, init) << log;
  EXPECT_LT(quit, init);
  ASSERT_EQ(0, m.run("set verbose_level 0"));
}
