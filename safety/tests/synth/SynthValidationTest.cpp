// The synthesised FDIR checked against the model: synth_FD (and synth_FR)
// on small extended models, `synth_dump_fdir -c` writes the model with the
// FDIR attached and its validation properties, the written model is read
// back and built, and every property must hold in the BDD checker: every
// fault raises its alarm within its delay, no alarm is raised without its
// fault, and every recovery reaches its goal. A property that must fail
// shows that the FDIR does not block the model (which would make the
// others hold vacuously).
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

  ModelShell check(safety_layer());
  ASSERT_EQ(0, check.run("read_model -i " + file)) << check.err();
  ASSERT_EQ(0, check.run("go")) << check.err();
  ASSERT_EQ(0, check.run("check_ltlspec"));
  std::string results = check.out();
  ASSERT_EQ(0, check.run("check_invar"));
  results += check.out();
  EXPECT_FALSE(contains(results, "is false")) << results;
  EXPECT_TRUE(contains(results, "is true")) << results;
  if (c.recovery) {
    EXPECT_TRUE(contains(results, " F ")) << "no recovery property:\n" << results;
  }
  ASSERT_EQ(0, check.run(std::string("check_invar -p \"!(") + c.reachable + ")\""));
  EXPECT_TRUE(contains(check.out(), "is false")) << check.out();
}

INSTANTIATE_TEST_SUITE_P(Cases, SynthValidationTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ValidationCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// Without the FDIR the recovery goal is not reached: the recovery property
// holds because of the recovery module.
TEST(SynthValidation, RecoveryNeedsTheRecoveryModule) {
  ModelShell m(safety_layer());
  ASSERT_TRUE(m.load(kValve, {"go"}));
  ASSERT_EQ(0, m.run("check_ltlspec -p \"G ((!flow & stuck & !backup) -> F flow)\""));
  EXPECT_TRUE(contains(m.out(), "is false")) << m.out();
}

}  // namespace
