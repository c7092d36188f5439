// The synthesis commands on small models: each case runs a script and
// checks the status, output and error of its last command (editing, the
// semantic switches, the order of the step-by-step stages and their
// messages).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "safety/tests/synth/SynthFixtures.h"

using namespace synth_test;

namespace {

// One script and what its last command must give. The earlier commands are checked for success
// alone, so a message worth testing belongs to a case in which that command comes last.
struct CommandCase {
  const char* name;
  // The commands name variables of this model, so the two must fit: the kValve cases use flow, f,
  // sw, stuck and backup, the kSensor cases stuck, s1, s2 and f.
  const char* model;
  // Order matters, as the stages build on each other: edit observables and alarms, go, extend with
  // history variables, compute the filter, build the explorer, annotate it, dump. The filter with
  // -c is different: it runs after go without the extension, and building a plan relies on it.
  std::vector<std::string> before;  // each must succeed
  std::string command;
  // Zero means the command ran, not that it found something: an unsatisfiable initial condition
  // gives "No plan exists." with 0. Failures are mostly 1, but giving two composition values and
  // building a recoverer without plans return -1, so copy the exact number.
  int status;
  // Lists come out newest first within a group. Adding flow, f and sw prints sw and f under the
  // inputs, then flow under the state variables; observables s1 and s2 give "__FD(s2, s1)".
  const char* out;  // expected part of the output ("" for none)
  // May be set together with status 0, because some commands succeed with a warning, such as
  // adding a Y alarm or dumping a diagnoser.
  const char* err;  // expected part of the error ("" for none)
};

// A case prints as its name: the test framework would otherwise print the
// record's bytes, the padding after the status among them, which is never
// written.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

// Default alarm names take the number of alarms already in the list, whatever their kind. Adding
// stuck, s1, s2 with -y -k 3 and s1 with -o gives ALARM_0, ALARM_1, Y3_ALARM_2 and OALARM_3. A
// bound of 0 is dropped from the name and the definition, so -o -k 0 lists as "OALARM_0" and "O
// stuck". Rows on a missing stage leave out one step of the usual order and expect the message
// that names it, so changing the order or wording of those checks in the commands affects them.
const CommandCase kCases[] = {
    {"observables listed input first", kValve,
     {"synth_edit_observables -a flow", "synth_edit_observables -a f", "synth_edit_observables -a sw"},
     "synth_edit_observables -l", 0, "3 observables defined:\nInput Vars:\n  sw\n  f\nState Vars:\n  flow\n", ""},
    {"observable unknown", kValve, {}, "synth_edit_observables -a nothing", 1, "", "Observable not found.\n"},
    {"observable removed", kValve, {"synth_edit_observables -a flow"}, "synth_edit_observables -r flow", 0,
     "flow removed.\n", ""},
    {"observable removed twice", kValve, {"synth_edit_observables -a flow", "synth_edit_observables -r flow"},
     "synth_edit_observables -r flow", 1, "", "Observable not found.\n"},
    {"observable without mode", kValve, {}, "synth_edit_observables", 1, "", "usage: synth_edit_observables"},
    {"controllable must be a boolean input", kValve, {}, "synth_edit_controllables -a flow", 1, "",
     "Controllable must be a boolean input variables.\n"},
    {"controllable listed", kValve, {"synth_edit_controllables -a sw"}, "synth_edit_controllables -l", 0,
     "1 controllables defined:\nsw\n", ""},
    {"default alarm names count the list", kSensor,
     {"synth_edit_alarms_spec -a stuck", "synth_edit_alarms_spec -a s1"}, "synth_edit_alarms_spec -y -k 3 -a s2",
     0, "Alarm added.\n", "*** WARNING ***\nYn alarms are not supported"},
    {"alarm listing with prefixes", kSensor,
     {"synth_edit_alarms_spec -a stuck", "synth_edit_alarms_spec -a s1", "synth_edit_alarms_spec -y -k 3 -a s2",
      "synth_edit_alarms_spec -o -a s1"},
     "synth_edit_alarms_spec -l", 0,
     "4 alarms specifications:\nName\t\tDefinition\nOALARM_3\t\tO s1\nY3_ALARM_2\t\tY3 s2\nALARM_1\t\ts1\n"
     "ALARM_0\t\tstuck\n",
     ""},
    {"plain alarm refuses inputs", kSensor, {}, "synth_edit_alarms_spec -a f", 1, "",
     "Alarm specification must be defined on state variables.\n"},
    {"Y alarm takes inputs", kSensor, {}, "synth_edit_alarms_spec -y -a f", 0, "Alarm added.\n",
     "Y alarms are not supported"},
    {"bound without kind", kSensor, {}, "synth_edit_alarms_spec -k 2 -a stuck", 1, "", "usage:"},
    {"O with bound 0 is O", kSensor, {"synth_edit_alarms_spec -o -k 0 -a stuck"}, "synth_edit_alarms_spec -l", 0,
     "OALARM_0\t\tO stuck\n", ""},
    {"two modes", kSensor, {}, "synth_edit_alarms_spec -a stuck -r stuck", 1, "", "usage:"},
    {"remove by condition needs the same kind", kSensor, {"synth_edit_alarms_spec -a stuck"},
     "synth_edit_alarms_spec -y -r stuck", 1, "", "Invalid expression.\n"},
    {"remove by name", kSensor, {"synth_edit_alarms_spec -n A -a stuck"}, "synth_edit_alarms_spec -n A -r x", 0,
     "A removed.\n", ""},
    {"composition switched", kSensor, {}, "synth_set_composition_semantics", 0,
     "Composition semantics changed to asynchronous\n", ""},
    {"composition unchanged prints nothing", kSensor, {"synth_set_composition_semantics -a"},
     "synth_set_composition_semantics -a", 0, "", ""},
    {"composition twice", kSensor, {}, "synth_set_composition_semantics -s -a", -1, "",
     "Cannot specify two values\n"},
    {"observation default is next", kSensor, {}, "synth_set_observation_semantics -n", 0, "", ""},
    {"observation both", kSensor, {}, "synth_set_observation_semantics -b", 0,
     "Observation semantics changed to both (current+next)\n", ""},
    {"extension before go fails", kSensor, {"synth_edit_alarms_spec -a stuck"}, "synth_extend_with_history_vars",
     1, "", "Run go to build the BDD model.\n"},
    {"extension without alarms", kSensor, {"go"}, "synth_extend_with_history_vars", 1, "",
     "Run synth_edit_alarms_spec to add at least one alarm specification.\n"},
    {"filter before extension", kSensor, {"synth_edit_observables -a s1", "go"}, "synth_compute_obs_filter", 1,
     "", "The model needs to be extended before applying the observability filter.\n"},
    {"explorer needs the extension even with a filter", kValve,
     {"synth_edit_observables -a flow", "synth_edit_controllables -a sw", "synth_edit_alarms_spec -a !flow", "go",
      "synth_compute_obs_filter -c"},
     "synth_build_belief_explorer", 1, "", "synth_extend_with_history_vars should be run prior to this.\n"},
    {"step by step diagnoser", kSensor,
     {"synth_edit_observables -a s1", "synth_edit_observables -a s2", "synth_edit_alarms_spec -a stuck", "go",
      "synth_extend_with_history_vars", "synth_compute_obs_filter", "synth_build_belief_explorer",
      "synth_annotate_belief_explorer"},
     "synth_dump_diagnoser", 0, "MODULE __FD(s2, s1)", "deprecated"},
    {"plan needs a filter with controllables", kValve,
     {"synth_edit_observables -a flow", "synth_edit_alarms_spec -a !flow", "go", "synth_extend_with_history_vars",
      "synth_compute_obs_filter", "synth_edit_plans_spec -a -n P -i stuck -g flow"},
     "synth_build_plan -n P", 1, "", "The option -c must be provided"},
    {"plan of an unknown specification", kValve,
     {"synth_edit_observables -a flow", "synth_edit_controllables -a sw", "go", "synth_compute_obs_filter -c"},
     "synth_build_plan -n Q", 1, "", "Cannot find the plan specification Q\n"},
    {"plan built twice replaces it", kValve,
     {"synth_edit_observables -a flow", "synth_edit_controllables -a sw", "go", "synth_compute_obs_filter -c",
      "synth_edit_plans_spec -a -n P -i stuck&!backup -g flow", "synth_build_plan -n P"},
     "synth_build_plan -n P", 0, "Plan found.\nPlan for P created.\n", ""},
    {"plan specification constraint refused", kValve, {}, "synth_edit_plans_spec -a -n P -i stuck -g flow -c flow",
     1, "", "usage:"},
    {"plan trigger over an input", kValve, {}, "synth_edit_plans_spec -a -n P -i stuck -g flow -t sw", 1, "",
     "TRIGGER expression must be defined on state variables.\n"},
    {"no plan from an unsatisfiable init", kValve,
     {"synth_edit_observables -a flow", "synth_edit_controllables -a sw", "go", "synth_compute_obs_filter -c",
      "synth_edit_plans_spec -a -n P -i stuck&!stuck -g flow"},
     "synth_build_plan -n P", 0, "No plan exists.\nNo plan for P.\n", ""},
    {"dump of a plan format", kValve,
     {"synth_edit_observables -a flow", "synth_edit_controllables -a sw", "go", "synth_compute_obs_filter -c",
      "synth_edit_plans_spec -a -n P -i stuck&!backup -g flow", "synth_build_plan -n P"},
     "synth_dump_plan -n P -f trees", 0, "ACTION : sw,\n", ""},
    {"recoverer without plans", kValve, {}, "synth_build_recoverer -n P", -1, "", "No plan has been computed.\n"},
    {"FDIR dump without FDIR", kValve, {}, "synth_dump_fdir", 1, "", "FDIR module not available!\n"},
    {"reset drops the FDIR record", kSensor,
     {"synth_edit_observables -a s1", "synth_edit_alarms_spec -a stuck", "go", "synth_FD", "reset"},
     "synth_dump_fdir", 1, "", "FDIR module not available!\n"},
    {"FD without specification", kValve, {}, "synth_FD", 1, "", "FDIR Specification is missing. Aborting...\n"},
};

class SynthCommandsTest : public ::testing::TestWithParam<CommandCase> {};

// Runs the script in a shell made for this case alone, so alarms, observables, plans and switched
// semantics do not carry over to the next case.
TEST_P(SynthCommandsTest, LastCommand) {
  const CommandCase& c = GetParam();
  ModelShell m(safety_layer());
  // The case is const, so the shell is handed a copy of the command list.
  std::vector<std::string> before = c.before;
  // Stops the case when the model or an earlier command fails, since the last command's status and
  // messages would then say nothing about the case.
  ASSERT_TRUE(m.load(c.model, before));
  // Must run before the output and error are read. Those have to hold this command's text alone:
  // in "observable removed twice" an earlier command prints "flow removed." and the output is
  // still expected to be empty.
  EXPECT_EQ(c.status, m.run(c.command));
  EXPECT_TRUE(contains(m.out(), c.out)) << m.out();
  EXPECT_TRUE(contains(m.err(), c.err)) << m.err();
  // A failing command with no expected output must print nothing at all on the output, so its
  // message has to go to the error stream. Commands that succeed are left out of this stricter
  // check.
  if (c.out[0] == '\0' && c.status != 0) {
    EXPECT_EQ("", m.out());
  }
}

// Each row of kCases becomes a test of its own, so a new case needs a row and no other
// registration.
INSTANTIATE_TEST_SUITE_P(Cases, SynthCommandsTest, ::testing::ValuesIn(kCases),
                         case_name<CommandCase>);

}  // namespace
