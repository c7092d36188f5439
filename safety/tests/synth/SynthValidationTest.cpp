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
#include <string>
#include <vector>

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
};

const std::vector<std::string> kSensorObs = {"synth_edit_observables -a s1", "synth_edit_observables -a s2"};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const ValidationCase kCases[] = {
    {"plain alarm", kSensor, with(kSensorObs, {"synth_edit_alarms_spec -a stuck"}), false, "stuck"},
    {"previous step", kSensor, with(kSensorObs, {"synth_edit_alarms_spec -y -a stuck"}), false, "stuck"},
    {"two steps ago", kSensor, with(kSensorObs, {"synth_edit_alarms_spec -y -k 2 -a stuck"}), false, "stuck"},
    {"once", kSensor, with(kSensorObs, {"synth_edit_alarms_spec -o -a stuck"}), false, "stuck"},
    {"within two steps", kSensor, with(kSensorObs, {"synth_edit_alarms_spec -o -k 2 -a stuck&!v"}), false,
     "stuck & v"},
    {"two alarms, current and next observation", kSensor,
     with(kSensorObs, {"synth_edit_alarms_spec -n A -a stuck", "synth_edit_alarms_spec -n B -a !stuck",
                       "synth_set_observation_semantics -b"}),
     false, "stuck"},
    {"valve recovery", kValve,
     {"synth_edit_observables -a flow", "synth_edit_controllables -a sw", "synth_edit_alarms_spec -n no_flow -a !flow",
      "synth_edit_plans_spec -a -n P -i stuck&!backup -g flow -t !flow"},
     true, "backup"},
    {"recovery that branches on an observation", kTwoValves,
     {"synth_edit_observables -a flow", "synth_edit_observables -a test", "synth_edit_controllables -a to_a",
      "synth_edit_controllables -a to_b", "synth_edit_plans_spec -a -n R -i use=none -g flow -t !flow"},
     true, "flow & broken = a"},
};

// Checks every property of the written model; the model's text.
std::string check_written_model(const std::string& file, const char* reachable) {
  ModelShell check(safety_layer());
  EXPECT_EQ(0, check.run("read_model -i " + file)) << check.err();
  EXPECT_EQ(0, check.run("go")) << check.err();
  EXPECT_EQ(0, check.run("check_ltlspec"));
  std::string results = check.out();
  EXPECT_EQ(0, check.run("check_invar"));
  results += check.out();
  EXPECT_FALSE(contains(results, "is false")) << results;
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
  for (const char* part : {"myfr : __FR(\"flow\", \"sw\", fdirconf.P_TRIGGER)", "INIT global_enabled",
                           "INIT no_flow_enabled", "myfr.X_Recovery_completed, myfr.X_Recovery_started)"}) {
    EXPECT_TRUE(contains(text, part)) << part << " in:\n" << text;
  }
  const std::string results = check_written_model(file, "backup");
  EXPECT_TRUE(contains(results, "fdirconf.P_TRIGGER")) << results;
  FDIRConf_destroy(spec->fdir_conf);
  spec->fdir_conf = nullptr;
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
