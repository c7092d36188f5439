// The synthesised FDIR checked against the model: synth_FD (and synth_FR)
// on small extended models, `synth_dump_fdir -c` writes the model with the
// FDIR attached and its validation properties, the written model is read
// back and built, and every property must hold in the BDD checker: every
// fault raises its alarm within its delay, no alarm is raised without its
// fault, and every recovery reaches its goal. A property that must fail
// shows that the FDIR does not block the model (which would make the
// others hold vacuously).
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "checker/core/compile/compileUtil.h"
#include "safety/core/synth/FDIRConf.h"
#include "safety/core/synth/synthInt.h"
#include "safety/tests/synth/SynthFixtures.h"

using namespace synth_test;

namespace {

struct ValidationCase {
  const char* name;
  const char* model;
  std::vector<std::string> spec;  // editing commands
  bool recovery;
  const char* reachable;  // a condition the composed model must reach
  const char* text;       // a part of the written model (null: not checked)
};
// (Printed by its name: the framework would print the record's bytes, its
// padding among them, which is never written.)
void PrintTo(const ValidationCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kSensorObs = {"synth_edit_observables -a s1", "synth_edit_observables -a s2"};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const ValidationCase kCases[] = {
    {"plain alarm", kSensor, with(kSensorObs, {"synth_edit_alarms_spec -a stuck"}), false, "stuck", "MODULE __FD(s2, s1)"},
    {"previous step", kSensor, with(kSensorObs, {"synth_edit_alarms_spec -y -a stuck"}), false, "stuck", nullptr},
    {"two steps ago", kSensor, with(kSensorObs, {"synth_edit_alarms_spec -y -k 2 -a stuck"}), false, "stuck", nullptr},
    {"once", kSensor, with(kSensorObs, {"synth_edit_alarms_spec -o -a stuck"}), false, "stuck", nullptr},
    {"within two steps", kSensor, with(kSensorObs, {"synth_edit_alarms_spec -o -k 2 -a stuck&!v"}), false,
     "stuck & v", nullptr},
    {"two alarms, current and next observation", kSensor,
     with(kSensorObs, {"synth_edit_alarms_spec -n A -a stuck", "synth_edit_alarms_spec -n B -a !stuck",
                       "synth_set_observation_semantics -b"}),
     false, "stuck", nullptr},
    {"valve recovery", kValve,
     {"synth_edit_observables -a flow", "synth_edit_controllables -a sw", "synth_edit_alarms_spec -n no_flow -a !flow",
      "synth_edit_plans_spec -a -n P -i stuck&!backup -g flow -t !flow"},
     true, "backup", nullptr},
    {"recovery that branches on an observation", kTwoValves,
     {"synth_edit_observables -a flow", "synth_edit_observables -a test", "synth_edit_controllables -a to_a",
      "synth_edit_controllables -a to_b", "synth_edit_plans_spec -a -n R -i use=none -g flow -t !flow"},
     true, "flow & broken = a", nullptr},
    // A silent step (no observable event) leaves the diagnoser where it is;
    // a diagnoser without such steps would force the event on every step.
    {"asynchronous composition", kSensor,
     with(kSensorObs, {"synth_edit_observables -a f", "synth_set_composition_semantics -a",
                       "synth_edit_alarms_spec -n A -a stuck"}),
     false, "v & !stuck", "(!f & next(state) = state)"},
    // A recovery may start in a state its plan was not made for (the same
    // observation, a broken backup line): it gives up instead of blocking.
    {"recovery started outside its plan", kBrokenBackup,
     {"synth_edit_observables -a flow", "synth_edit_controllables -a sw",
      "synth_edit_plans_spec -a -n P -i stuck&!backup&!broken -g flow -t !flow"},
     true, "backup & broken & stuck", "(!(sw & next(flow)) & next(state = 1))"},
    // An observable added twice, and a controllable that is also observed:
    // each is one parameter.
    {"variables listed twice", kValve,
     {"synth_edit_observables -a flow", "synth_edit_observables -a flow", "synth_edit_observables -a sw",
      "synth_edit_controllables -a sw", "synth_edit_alarms_spec -n no_flow -a !flow",
      "synth_edit_plans_spec -a -n P -i stuck&!backup -g flow -t !flow"},
     true, "backup", "MODULE __FDIR(sw, flow)"},
    // Dotted names, a model variable named like the modules' own state and
    // a constant named like a parameter: the parameters are plain
    // identifiers that clash with neither.
    {"hierarchical names", kNamedLine,
     {"synth_edit_observables -a l.flow", "synth_edit_observables -a state", "synth_edit_controllables -a l.sw",
      "synth_edit_alarms_spec -n low -a state=l_flow",
      "synth_edit_plans_spec -a -n P -i l.stuck&!l.backup -g state=ok -t state=l_flow"},
     true, "l.backup", "MODULE __FDIR(state_1, l_flow_1, l_sw)"},
};

// A verdict's witness: the invariant "never K" (or "never Kn") of a
// diagnoser annotation, written for a verdict that some location carries.
bool is_witness(const std::string& line) {
  static const std::regex kWitness(R"(-- invariant !__myfdir\.myfd\.Kn?[A-Za-z0-9_]+  is (true|false))");
  return std::regex_match(line, kWitness);
}

// Checks every property of the written model; the model's text. The LTL
// properties and the consistency invariants hold; every alarm of these
// models has locations of both verdicts, so it has both witnesses, and
// both fail (each verdict is given on some run).
std::string check_written_model(const std::string& file, const char* reachable) {
  ModelShell check(safety_layer());
  EXPECT_EQ(0, check.run("read_model -i " + file)) << check.err() << read_all(file);
  EXPECT_EQ(0, check.run("go")) << check.err();
  // The FDIR never blocks the plant (which would make every property hold).
  EXPECT_EQ(0, check.run("check_fsm"));
  EXPECT_TRUE(contains(check.out(), "No deadlock state exists") || contains(check.out(), "machine is deadlock-free"))
      << check.out() << read_all(file);
  EXPECT_EQ(0, check.run("check_ltlspec"));
  std::string results = check.out();
  EXPECT_EQ(0, check.run("unset counter_examples"));
  EXPECT_EQ(0, check.run("check_invar"));
  results += check.out();
  EXPECT_EQ(0, check.run("set counter_examples 1"));
  int alarms = 0, witnesses = 0;
  std::size_t start = 0;
  while (start < results.size()) {
    std::size_t end = results.find('\n', start);
    if (end == std::string::npos) end = results.size();
    const std::string line = results.substr(start, end - start);
    start = end + 1;
    if (line.compare(0, 30, "-- invariant !(__myfdir.myfd.K") == 0) ++alarms;
    if (is_witness(line)) {
      ++witnesses;
      EXPECT_TRUE(contains(line, "is false")) << line << " in:\n" << results;
    } else {
      EXPECT_FALSE(contains(line, "is false")) << line << " in:\n" << results;
    }
  }
  EXPECT_EQ(2 * alarms, witnesses) << results;
  EXPECT_TRUE(contains(results, "is true")) << results;
  EXPECT_EQ(0, check.run(std::string("check_invar -p \"!(") + reachable + ")\""));
  EXPECT_TRUE(contains(check.out(), "is false")) << check.out();
  return results;
}

class SynthValidationTest : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(SynthValidationTest, EveryValidationPropertyHolds) {
  const ValidationCase& c = GetParam();
  ModelShell m(safety_layer());
  const std::string file = m.write_temp("");
  std::vector<std::string> steps = c.spec;
  steps.push_back("go");
  steps.push_back("synth_FD");
  if (c.recovery) steps.push_back("synth_FR");
  steps.push_back("synth_dump_fdir -c -o " + file);
  ASSERT_TRUE(m.load(c.model, steps));
  if (c.text != nullptr) {
    EXPECT_TRUE(contains(read_all(file), c.text)) << c.text << " in:\n" << read_all(file);
  }
  const std::string results = check_written_model(file, c.reachable);
  if (c.recovery) {
    EXPECT_TRUE(contains(results, " F ")) << "no recovery property:\n" << results;
  }
}

// With an FDIR configuration: the recovery module reads its trigger from the
// configuration instance, the enable flags start set, a started recovery
// masks the triggers and a completed one unmasks them.
TEST(SynthValidation, ConfigurationModule) {
  ModelShell m(safety_layer());
  const std::string file = m.write_temp("");
  ASSERT_TRUE(m.load(kValve, {"synth_edit_observables -a flow", "synth_edit_controllables -a sw",
                              "synth_edit_alarms_spec -n no_flow -a !flow",
                              "synth_edit_plans_spec -a -n P -i stuck&!backup -g flow -t !flow -m no_flow", "go"}));
  SynthSpec* spec = synth_get_spec(m.env(), false);
  ASSERT_NE(nullptr, spec);
  spec->fdir_conf = Synth_build_fdirconf(m.env(), spec);
  for (const char* line : {"synth_FD", "synth_FR"}) ASSERT_EQ(0, m.run(line)) << m.err();
  ASSERT_EQ(0, m.run("synth_dump_fdir -c -o " + file)) << m.err();
  std::FILE* f = std::fopen(file.c_str(), "r");
  ASSERT_NE(nullptr, f);
  std::string text;
  for (int ch; (ch = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(ch));
  std::fclose(f);
  for (const char* part : {"myfr : __FR(flow, sw, fdirconf.P_TRIGGER)", "INIT global_enabled",
                           "INIT no_flow_enabled", "myfr.X_Recovery_completed, myfr.X_Recovery_started)"}) {
    EXPECT_TRUE(contains(text, part)) << part << " in:\n" << text;
  }
  const std::string results = check_written_model(file, "backup");
  EXPECT_TRUE(contains(results, "fdirconf.P_TRIGGER")) << results;
  FDIRConf_destroy(spec->fdir_conf);
  spec->fdir_conf = nullptr;
}

// The configuration's trigger reads a variable that is not observable, and
// two alarms are predefined by their condition text: the trigger's variable
// passes down through the FDIR module, the well-typed predefined alarm is
// raised by its condition, the ill-typed one (with a warning) never.
TEST(SynthValidation, ConfigurationReadsTheModel) {
  ModelShell m(safety_layer());
  const std::string file = m.write_temp("");
  ASSERT_TRUE(m.load(kValve, {"synth_edit_observables -a flow", "synth_edit_controllables -a sw",
                              "synth_edit_alarms_spec -n no_flow -a !flow",
                              "synth_edit_plans_spec -a -n P -i stuck&!backup -g flow -t stuck -m no_flow", "go"}));
  SynthSpec* spec = synth_get_spec(m.env(), false);
  ASSERT_NE(nullptr, spec);
  spec->fdir_conf = Synth_build_fdirconf(m.env(), spec);
  FDIRConf_add_monitored_alarm(spec->fdir_conf, Compile_make_atom(m.env(), "given"),
                               Compile_make_atom(m.env(), "flow & !backup"));
  FDIRConf_add_monitored_alarm(spec->fdir_conf, Compile_make_atom(m.env(), "odd"),
                               Compile_make_atom(m.env(), "flow < backup"));
  for (const char* line : {"synth_FD", "synth_FR"}) ASSERT_EQ(0, m.run(line)) << m.err();
  ASSERT_EQ(0, m.run("synth_dump_fdir -c -o " + file)) << m.err();
  EXPECT_TRUE(contains(m.err(), "Warning: the condition of alarm odd is not a boolean expression")) << m.err();
  const std::string text = read_all(file);
  for (const char* part : {"__myfdir : __FDIR(flow, sw, backup, stuck);", "MODULE __FDIR(flow, sw, backup, stuck)",
                           "FALSE, FALSE, (flow & !backup), FALSE, FALSE, FALSE, stuck,",
                           "P_TRIGGER := ((stuck & no_flow_enabled) & global_enabled);"}) {
    EXPECT_TRUE(contains(text, part)) << part << " in:\n" << text;
  }
  check_written_model(file, "backup");
  FDIRConf_destroy(spec->fdir_conf);
  spec->fdir_conf = nullptr;
}

// A diagnoser under asynchronous composition with a split initial belief
// whose observations sit on its locations (as the Plenix driver builds
// it): a location's condition is checked on entering it, so a silent step
// that changes an observable does not block the plant, and an observable
// step cannot enter a location whose observation does not hold.
TEST(SynthValidation, ObservationsOnLocations) {
  // An event e sets the observable o to any value; o keeps it otherwise.
  constexpr const char* kToggle = R"(MODULE main
VAR
  o : boolean;
IVAR
  e : boolean;
ASSIGN
  next(o) := e ? {TRUE, FALSE} : o;
)";
  struct {
    const char* model;
    std::vector<std::string> spec;
    const char* reachable;
  } cases[] = {
      {kSensor, with(kSensorObs, {"synth_edit_observables -a f", "synth_edit_alarms_spec -n A -a stuck"}),
       "v & !stuck"},
      {kToggle, {"synth_edit_observables -a o", "synth_edit_observables -a e", "synth_edit_alarms_spec -n A -a o"},
       "o"},
  };
  for (const auto& c : cases) {
    ModelShell m(safety_layer());
    const std::string file = m.write_temp("");
    ASSERT_TRUE(m.load(c.model, with(c.spec, {"synth_set_composition_semantics -a", "go"})));
    SynthSpec* spec = synth_get_spec(m.env(), false);
    ASSERT_NE(nullptr, spec);
    spec->split_initial = 1;
    spec->origin = SYNTH_ORIGIN_PLENIX;
    for (const std::string& line : {std::string("synth_FD"), "synth_dump_fdir -c -o " + file}) {
      ASSERT_EQ(0, m.run(line)) << m.err();
    }
    const std::string text = read_all(file);
    EXPECT_TRUE(contains(text, "INIT (state = 1 -> ")) << text;
    EXPECT_FALSE(contains(text, "INVAR (state")) << text;
    check_written_model(file, c.reachable);
  }
}

// Two recovery modules of the same plan (synth_FR run twice) get names of
// their own, so the written model still reads back.
TEST(SynthValidation, RecoveryBuiltTwice) {
  ModelShell m(safety_layer());
  const std::string file = m.write_temp("");
  ASSERT_TRUE(m.load(kValve, {"synth_edit_observables -a flow", "synth_edit_controllables -a sw",
                              "synth_edit_plans_spec -a -n P -i stuck&!backup -g flow -t !flow", "go", "synth_FR",
                              "synth_FR", "synth_dump_fdir -c -o " + file}));
  const std::string text = read_all(file);
  for (const char* part : {"MODULE __FR(flow, sw, P, P_1)", "_P_1 : Recovery_P_1(flow, sw, P_1);"}) {
    EXPECT_TRUE(contains(text, part)) << part << " in:\n" << text;
  }
  check_written_model(file, "backup");
}

// The modules alone (synth_dump_fdir without -c, synth_dump_diagnoser) are
// valid modules: the model that instantiates them with its own symbols
// reads back and keeps its behaviour.
TEST(SynthValidation, ModulesAloneReadBackInTheModel) {
  for (const char* dump : {"synth_dump_fdir -o ", "synth_dump_diagnoser -o "}) {
    ModelShell m(safety_layer());
    const std::string file = m.write_temp("");
    ASSERT_TRUE(m.load(kValve, {"synth_edit_observables -a flow", "synth_edit_controllables -a sw",
                                "synth_edit_alarms_spec -n no_flow -a !flow",
                                "synth_edit_plans_spec -a -n P -i stuck&!backup -g flow -t !flow", "go",
                                "synth_extend_with_history_vars", "synth_compute_obs_filter",
                                "synth_build_belief_explorer", "synth_annotate_belief_explorer", "synth_FD",
                                "synth_FR", std::string(dump) + file}));
    const bool fdir = contains(dump, "fdir");
    const std::string model = std::string(kValve) + "VAR\n  " + (fdir ? "x : __FDIR(flow, sw);" : "x : __FD(flow);") +
                              "\nLTLSPEC G ((!flow & stuck & !backup) -> F flow)\n" + read_all(file);
    ModelShell check(safety_layer());
    const std::string composed = check.write_temp(model);
    ASSERT_EQ(0, check.run("read_model -i " + composed)) << check.err() << model;
    ASSERT_EQ(0, check.run("go")) << check.err();
    ASSERT_EQ(0, check.run("check_fsm"));
    EXPECT_TRUE(contains(check.out(), "No deadlock state exists")) << check.out();
    ASSERT_EQ(0, check.run("check_ltlspec"));
    // With the recovery module the flow comes back; without, it may not.
    EXPECT_TRUE(contains(check.out(), fdir ? "is true" : "is false")) << check.out();
  }
}

// One recovery module alone (a recoverer of synth_build_recoverer): the
// model that instantiates it with its trigger reads back, does not block
// and recovers; a plan of a single end step has a two-valued state.
TEST(SynthValidation, RecoveryModuleAlone) {
  struct {
    const char* init;
    bool acts;
    const char* warning;
  } cases[] = {
      {"stuck&!backup", true, ""},
      {"!stuck", false, "WARNING: The automaton has only 1 state\n"},
  };
  for (const auto& c : cases) {
    ModelShell m(safety_layer());
    const std::string file = m.write_temp("");
    ASSERT_TRUE(m.load(kValve, {"synth_edit_observables -a flow", "synth_edit_controllables -a sw",
                                std::string("synth_edit_plans_spec -a -n P -g flow -i ") + c.init, "go",
                                "synth_compute_obs_filter -c", "synth_build_plan -n P", "synth_build_recoverer -n P"}));
    auto* recoverers = static_cast<SynthList<SynthRecoverer*>*>(PellumEnv_get_value(m.env(), SYNTH_RECOVERERS));
    ASSERT_NE(nullptr, recoverers);
    m.mark();
    ASSERT_EQ(0, synth_dump_recoverer_hrc(m.env(), recoverers->front(), file.c_str()));
    EXPECT_EQ(c.warning, m.out());
    const std::string text = read_all(file);
    EXPECT_TRUE(contains(text, "MODULE Recovery_P(flow, sw, trigger)")) << text;
    EXPECT_TRUE(contains(text, "state : 1 .. 2;")) << text;
    const std::string model = std::string(kValve) + "VAR\n  x : Recovery_P(flow, sw, !flow);" +
                              "\nLTLSPEC G ((!flow & stuck & !backup) -> F flow)\n" + text;
    ModelShell check(safety_layer());
    ASSERT_EQ(0, check.run("read_model -i " + check.write_temp(model))) << check.err() << model;
    ASSERT_EQ(0, check.run("go")) << check.err();
    ASSERT_EQ(0, check.run("check_fsm"));
    EXPECT_TRUE(contains(check.out(), "No deadlock state exists")) << check.out();
    if (c.acts) {
      ASSERT_EQ(0, check.run("check_ltlspec"));
      EXPECT_TRUE(contains(check.out(), "is true")) << check.out();
    }
  }
}

// The retired entry point stops with the internal-error report.
TEST(SynthValidation, RetiredAutomatonConversion) {
  ModelShell m(safety_layer());
  EXPECT_EXIT(Synth_automaton_to_hrc(m.env()), ::testing::ExitedWithCode(4), "reached invalid code");
}

INSTANTIATE_TEST_SUITE_P(Cases, SynthValidationTest, ::testing::ValuesIn(kCases),
                         case_name<ValidationCase>);

// Without the FDIR the recovery goal is not reached: the recovery property
// holds because of the recovery module.
TEST(SynthValidation, RecoveryNeedsTheRecoveryModule) {
  ModelShell m(safety_layer());
  ASSERT_TRUE(m.load(kValve, {"go"}));
  ASSERT_EQ(0, m.run("check_ltlspec -p \"G ((!flow & stuck & !backup) -> F flow)\""));
  EXPECT_TRUE(contains(m.out(), "is false")) << m.out();
}

}  // namespace
