// Diagnosability verdicts on a table of small models: the BDD check in both
// directions and the SAT-based check of the same condition must agree with
// the expected verdict, and every critical pair must re-execute on the
// twin plant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/tests/support/ModelShell.h"
#include "safety/core/VantorCore.h"
#include "safety/shell/VantorShell.h"

namespace {

// fault is set by an input and stays; the sensor s follows it one step
// later.
constexpr const char* kLateSensor = R"(MODULE main
VAR
  fault : boolean;
  s : 0..2;
IVAR
  i : boolean;
ASSIGN
  init(fault) := FALSE;
  next(fault) := fault | i;
  init(s) := 0;
  next(s) := case fault : 2; TRUE : 1; esac;
)";

// The fault changes nothing that can be observed.
constexpr const char* kSilentFault = R"(MODULE main
VAR
  fault : boolean;
  x : boolean;
IVAR
  i : boolean;
ASSIGN
  init(fault) := FALSE;
  next(fault) := fault | i;
  init(x) := FALSE;
  next(x) := !x;
)";

// Two sensors: a never sees the fault, b sees it at once.
constexpr const char* kTwoSensors = R"(MODULE main
VAR
  fault : boolean;
  a : boolean;
  b : boolean;
IVAR
  i : boolean;
ASSIGN
  init(fault) := FALSE;
  next(fault) := fault | i;
  init(a) := FALSE;
  next(a) := !a;
  b := fault;
)";

// The fault reaches the observable through a two-stage pipeline, in a
// submodule.
constexpr const char* kPipeline = R"(MODULE stage(input)
VAR
  out : boolean;
ASSIGN
  init(out) := FALSE;
  next(out) := input;
MODULE main
VAR
  fault : boolean;
  p1 : stage(fault);
  p2 : stage(p1.out);
IVAR
  i : boolean;
ASSIGN
  init(fault) := FALSE;
  next(fault) := fault | i;
)";

constexpr const char* kFaultCondition = "CONDITION_L fault\nCONDITION_R !fault\n";

struct VerdictCase {
  const char* name;
  const char* model;
  const char* observables;
  int delay;
  bool diagnosable;
};

const VerdictCase kCases[] = {
    {"late sensor, no delay", kLateSensor, "s\n", 0, false},
    {"late sensor, delay 1", kLateSensor, "s\n", 1, true},
    {"late sensor, delay 3", kLateSensor, "s\n", 3, true},
    {"silent fault, no delay", kSilentFault, "x\n", 0, false},
    {"silent fault, delay 2", kSilentFault, "x\n", 2, false},
    {"wrong sensor", kTwoSensors, "a\n", 0, false},
    {"right sensor", kTwoSensors, "b\n", 0, true},
    {"both sensors", kTwoSensors, "a 1\nb 2\n", 0, true},
    {"pipeline, delay 1", kPipeline, "p2.out\n", 1, false},
    {"pipeline, delay 2", kPipeline, "p2.out\n", 2, true},
    {"pipeline, inner sensor", kPipeline, "p1.out\n", 1, true},
    // Any finite delay: a critical pair needs an endless run of equal
    // observations after the fault.
    {"late sensor, any delay", kLateSensor, "s\n", -1, true},
    {"silent fault, any delay", kSilentFault, "x\n", -1, false},
    {"pipeline, any delay", kPipeline, "p2.out\n", -1, true},
};

std::vector<PellumCoreInitPair> safety_layer() {
  return {{VantorCore_init, VantorCore_quit}, {VantorShell_init, VantorShell_quit}};
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Reads the model and loads the condition with invariant encoding for the
// delay; empty on success, else the failing step's error text.
// (A delay of -1 is registered as an LTL property, the others as
// invariants over a delay counter.)
std::string prepare(ModelShell& m, const VerdictCase& c) {
  const std::string model = m.write_temp(c.model);
  const std::string obs = m.write_temp(c.observables);
  const std::string cond = m.write_temp(kFaultCondition);
  const std::string encoding = c.delay >= 0 ? "-r " : "";
  const std::vector<std::string> lines = {
      "read_model -i " + model, "build_twin_plant -o " + obs,
      "load_diag_conditions " + encoding + "-p -d " + std::to_string(c.delay) + " -c " + cond, "go",
      "build_boolean_model", "bmc_setup"};
  for (const std::string& line : lines) {
    if (m.run(line) != 0) return line + ": " + m.err();
  }
  return "";
}

// Builds a twin plant for synthesis (with the extra build and load flags)
// and runs the build commands; empty on success, else the failing step.
std::string prepare_synthesis(ModelShell& m, const char* model, const char* observables, const std::string& build,
                              const std::string& load, const std::vector<std::string>& steps) {
  std::vector<std::string> lines = {"read_model -i " + m.write_temp(model),
                                    "build_twin_plant -f " + build + " -o " + m.write_temp(observables),
                                    "load_diag_conditions " + load + " -c " + m.write_temp(kFaultCondition)};
  lines.insert(lines.end(), steps.begin(), steps.end());
  for (const std::string& line : lines) {
    if (m.run(line) != 0) return line + ": " + m.err();
  }
  return "";
}

class DiagVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(DiagVerdictTest, BddDirectionsAndSatAgree) {
  const VerdictCase& c = GetParam();
  ModelShell m(safety_layer());
  ASSERT_EQ("", prepare(m, c));
  const std::string d = " -d " + std::to_string(c.delay);
  for (const char* direction : {"forward", "backward"}) {
    ASSERT_EQ(0, m.run(std::string("check_diagnosability -e ") + direction + d)) << m.err();
    const std::string out = m.out();
    EXPECT_EQ(c.diagnosable, contains(out, "The system is diagnosable.\n")) << direction << "\n" << out;
    if (!c.diagnosable) {
      // The critical pair is a twin-plant run: it re-executes on the model.
      EXPECT_TRUE(contains(out, "DIAG Counterexample")) << out;
      ASSERT_EQ(0, m.run("execute_traces")) << m.err();
      EXPECT_TRUE(contains(m.out(), "execution completed successfully")) << m.out() << m.err();
    }
  }
  ASSERT_EQ(0, m.run(c.delay >= 0 ? "check_invar_bmc -a een-sorensson -k 8" : "check_ltlspec_bmc -k 8")) << m.err();
  const std::string sat = m.out();
  EXPECT_EQ(!c.diagnosable, contains(sat, "is false")) << sat;
}

INSTANTIATE_TEST_SUITE_P(Models, DiagVerdictTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<VerdictCase>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n) {
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

// In synthesis mode the BDD and the SAT engine of the sensor optimisation
// find the same cheapest sensor set.
TEST(DiagSynthesisTest, CheapestSensorsAgreeAcrossEngines) {
  for (const char* engine : {"-c -e forward", "-c -e backward", "-b -k 6"}) {
    ModelShell m(safety_layer());
    ASSERT_EQ("", prepare_synthesis(m, kTwoSensors, "a 1\nb 2\n", "", "-r", {"go", "build_boolean_model", "bmc_setup"}));
    ASSERT_EQ(0, m.run(std::string("compute_optimal_observables -a all -m minimum -d 0 ") + engine)) << m.err();
    const std::string out = m.out();
    EXPECT_TRUE(contains(out, "1) -------------------------\n    b\n")) << engine << "\n" << out;
    EXPECT_FALSE(contains(out, "2) ---")) << engine << "\n" << out;
    EXPECT_TRUE(contains(out, "Result: The minimum cost is: 2.\n")) << engine << "\n" << out;
  }
}

// The Pareto frontier of the late sensor: the fault sensor gives delay 0,
// the cheaper state sensor delay 1.
TEST(DiagSynthesisTest, ParetoFrontierOfLateSensor) {
  for (const char* order : {"cost-delay", "delay-cost"}) {
    ModelShell m(safety_layer());
    ASSERT_EQ("", prepare_synthesis(m, kLateSensor, "s 2\nfault 5\n", "-p", "", {"go"}));
    ASSERT_EQ(0, m.run(std::string("compute_pareto_optimal_frontier -c -o ") + order)) << m.err();
    const std::string out = m.out();
    EXPECT_TRUE(contains(out, "(cost=2, delay=1)")) << order << "\n" << out;
    EXPECT_TRUE(contains(out, "(cost=5, delay=0)")) << order << "\n" << out;
    EXPECT_FALSE(contains(out, "(cost=0,")) << order << "\n" << out;
  }
}

}  // namespace

namespace {

// Path restrictions become monitor variables that the condition requires:
// two restriction lines give four monitors, and the property needs the
// monitors of the last one; with -i they are ignored.
TEST(DiagConditionsTest, RestrictionsBecomeMonitors) {
  const char* conditions =
      "-- the fault must follow a step with s = 1\n"
      "CONDITION_L fault\nCONDITION_R !fault\nRESTRICTION s = 0\nRESTRICTION s = 1 -- after it\n"
      "CONTEXT_R s < 3\n";
  for (const bool ignore : {false, true}) {
    ModelShell m(safety_layer());
    ASSERT_EQ(0, m.run("read_model -i " + m.write_temp(kLateSensor)));
    ASSERT_EQ(0, m.run("build_twin_plant -o " + m.write_temp("s\n"))) << m.err();
    ASSERT_EQ(0, m.run(std::string("set verbose_level 4")));
    ASSERT_EQ(0, m.run(std::string("load_diag_conditions -p -d -1 ") + (ignore ? "-i " : "") + "-c " +
                       m.write_temp(conditions)))
        << m.err();
    const std::string loaded = m.out();
    ASSERT_EQ(0, m.run("set verbose_level 0"));
    ASSERT_EQ(0, m.run("show_property"));
    const std::string props = m.out();
    EXPECT_EQ(!ignore, contains(props, "have_monitor_1_1_L")) << props;
    EXPECT_EQ(!ignore, contains(props, "have_monitor_1_1_R")) << props;
    EXPECT_FALSE(contains(props, "have_monitor_1_0_")) << props;
    EXPECT_EQ(!ignore, contains(loaded, "restriction (L): 'twin_L.s = 1'")) << loaded;
    EXPECT_TRUE(contains(loaded, "context: 'twin_R.s < 3'")) << loaded;
    ASSERT_EQ(0, m.run("go")) << m.err();
    ASSERT_EQ(0, m.run("show_vars -s"));
    const std::string vars = m.out();
    for (const char* monitor : {"have_monitor_1_0_L", "have_monitor_1_0_R", "have_monitor_1_1_L", "have_monitor_1_1_R"}) {
      EXPECT_EQ(!ignore, contains(vars, monitor)) << monitor << "\n" << vars;
    }
    // The monitors only narrow the critical pairs: the sensor still tells
    // the fault apart one step later.
    ASSERT_EQ(0, m.run("check_diagnosability -d 1")) << m.err();
    EXPECT_TRUE(contains(m.out(), "The system is diagnosable.")) << m.out();
  }
}

}  // namespace

namespace {

// What the twin plant's constructions guarantee, checked as LTL properties
// of the built twin plant.
struct TwinPlantCase {
  const char* flags;
  const char* property;
};

const TwinPlantCase kTwinPlantCases[] = {
    // Asynchronous composition: never both copies stutter, a stuttering copy
    // keeps its state, delta_t is 0 while a copy stutters.
    {"-a -t dt", "G !(stutter_L & stutter_R)"},
    {"-a -t dt", "G (stutter_L -> (next(twin_L.s) = twin_L.s & next(twin_L.fault) = twin_L.fault))"},
    {"-a -t dt", "G ((stutter_L | stutter_R) -> (twin_L.dt = 0 & twin_R.dt = 0))"},
    {"-a -t dt", "G (twin_L.dt = twin_R.dt)"},
    // Synchronous: the observations agree in every state.
    {"", "G (twin_L.s = twin_R.s)"},
    // History: h_obs_eq says the observations agreed so far; once false it
    // stays false and both copies stop.
    {"-p", "G (h_obs_eq -> twin_L.s = twin_R.s)"},
    {"-p", "G (!h_obs_eq -> X !h_obs_eq)"},
    {"-p", "G (h_obs_eq -> (!stutter_L & !stutter_R))"},
    {"-p", "G (!h_obs_eq -> (stutter_L & stutter_R))"},
    // Synthesis: the activation variable keeps its value, and a sensor that
    // is off does not constrain the copies.
    {"-f", "G (next(diaguse_s) = diaguse_s)"},
    {"-f", "G (diaguse_s -> twin_L.s = twin_R.s)"},
};

constexpr const char* kTimedModel = R"(MODULE main
VAR
  fault : boolean;
  s : 0..2;
IVAR
  i : boolean;
  dt : 0..3;
ASSIGN
  init(fault) := FALSE;
  next(fault) := fault | i;
  init(s) := 0;
  next(s) := case fault : 2; TRUE : 1; esac;
)";

TEST(DiagTwinPlantTest, ConstructionsHold) {
  for (const TwinPlantCase& c : kTwinPlantCases) {
    ModelShell m(safety_layer());
    ASSERT_EQ(0, m.run("read_model -i " + m.write_temp(kTimedModel)));
    ASSERT_EQ(0, m.run(std::string("build_twin_plant ") + c.flags + " -o " + m.write_temp("s\n"))) << m.err();
    ASSERT_EQ(0, m.run("go")) << m.err();
    ASSERT_EQ(0, m.run(std::string("check_ltlspec -p \"") + c.property + "\"")) << m.err();
    EXPECT_TRUE(contains(m.out(), "is true")) << c.flags << ": " << c.property << "\n" << m.out();
  }
  // Without its sensor the synthesis twin plant lets the copies differ.
  ModelShell m(safety_layer());
  ASSERT_EQ(0, m.run("read_model -i " + m.write_temp(kTimedModel)));
  ASSERT_EQ(0, m.run("build_twin_plant -f -o " + m.write_temp("s\n"))) << m.err();
  ASSERT_EQ(0, m.run("go")) << m.err();
  ASSERT_EQ(0, m.run("check_ltlspec -p \"G (twin_L.s = twin_R.s)\"")) << m.err();
  EXPECT_TRUE(contains(m.out(), "is false")) << m.out();
}

}  // namespace
