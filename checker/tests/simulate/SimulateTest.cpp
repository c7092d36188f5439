// Simulation on whole models: a deterministic run of a counter with the
// trace it builds, deadlocks, moving the current state to stored states,
// the interactive choice fed from the input stream, and the refusals of
// the four commands.
#include <gtest/gtest.h>

#include <string>

#include "checker/core/simulate/simulate.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/tests/ltl/ModelShellEnv.h"

namespace {

// Runs shell commands on three small models and checks return codes, printed text and the current
// state. A label reads trace.state with both parts counted from 1, so k steps from state 1.1 end
// in state 1.(k+1), while the trace manager's own index starts at 0. The current state and the
// stored traces carry over from one run() to the next inside a test, so the order of the commands
// matters. Tests do not influence each other, because each builds its own ModelShellEnv.
constexpr const char* kCounter = R"(MODULE main
VAR
  x : 0..3;
ASSIGN
  init(x) := 0;
  next(x) := (x + 1) mod 4;
)";

// Counts up to 2 and then has no successor.
constexpr const char* kDeadlock = R"(MODULE main
VAR
  x : 0..2;
INIT x = 0
TRANS next(x) = x + 1
)";

// Any initial value; the input i holds x, otherwise x counts modulo 3.
constexpr const char* kFree = R"(MODULE main
IVAR
  i : boolean;
VAR
  x : 0..2;
ASSIGN
  next(x) := i ? x : (x + 1) mod 3;
)";

TEST(Simulate, DeterministicRunOfACounterBuildsTheTrace) {
  ModelShellEnv m;
  ASSERT_TRUE(m.build_model(kCounter)) << m.err();
  ASSERT_EQ(0, m.run("pick_state"));
  EXPECT_EQ("", m.out());
  // The option counts transitions, not states: three steps from 1.1 give four states, with x
  // running from 0 to 3.
  ASSERT_EQ(0, m.run("simulate -k 3 -v"));
  EXPECT_EQ(
      "********  Simulation Starting From State 1.1   ********\n"
      "Trace Description: Simulation Trace \n"
      "Trace Type: Simulation \n"
      "  -> State: 1.1 <-\n"
      "    x = 0\n"
      "  -> State: 1.2 <-\n"
      "    x = 1\n"
      "  -> State: 1.3 <-\n"
      "    x = 2\n"
      "  -> State: 1.4 <-\n"
      "    x = 3\n",
      m.out());
  ASSERT_EQ(0, m.run("print_current_state -v"));
  EXPECT_EQ("Current state is 1.4\nx = 3\n", m.out());

  // The run goes on from the current state and extends the same trace.
  ASSERT_EQ(0, m.run("simulate -k 2"));
  ASSERT_EQ(0, m.run("print_current_state"));
  EXPECT_EQ("Current state is 1.6\n", m.out());
  ASSERT_EQ(0, m.run("show_traces -t"));
  EXPECT_EQ("There is 1 trace currently available.\n", m.out());

  // The simulated trace is an execution of the model.
  ASSERT_EQ(0, m.run("execute_traces 1"));
  // Both runs count, 3 + 2: the trace now holds six states joined by five transitions.
  EXPECT_EQ("Trace 1 execution completed successfully.\n5 steps performed.\n", m.out());
}

// A count of zero is valid and succeeds without adding a state, unlike the negative count in
// kRefusals.
TEST(Simulate, ZeroStepsLeaveTheStateAlone) {
  ModelShellEnv m;
  ASSERT_TRUE(m.build_model(kCounter));
  ASSERT_EQ(0, m.run("pick_state"));
  ASSERT_EQ(0, m.run("simulate -k 0"));
  ASSERT_EQ(0, m.run("print_current_state"));
  EXPECT_EQ("Current state is 1.1\n", m.out());
}

TEST(Simulate, DeadlockStopsTheRun) {
  ModelShellEnv m;
  ASSERT_TRUE(m.build_model(kDeadlock));
  ASSERT_EQ(0, m.run("pick_state"));
  ASSERT_EQ(0, m.run("simulate -k 5"));
  // x goes 0, 1, 2 in two steps; the third would need next(x) = 3, which lies outside 0..2. The
  // command still returns 0, and the two states already built are kept, which puts the current
  // state at 1.3.
  EXPECT_EQ("No future state exists.Simulation stopped at step 3.\n", m.err());
  ASSERT_EQ(0, m.run("print_current_state"));
  EXPECT_EQ("Current state is 1.3\n", m.out());
  // Stuck in the dead end: nothing is built at the first step.
  ASSERT_EQ(0, m.run("simulate -k 1"));
  // Steps are numbered afresh for each command. With no state to add at all, the message says that
  // no trace was built.
  EXPECT_EQ("No future state exists: trace not built.\nSimulation stopped at step 1.\n", m.err());
}

TEST(Simulate, ConstraintsSteerTheRun) {
  ModelShellEnv m;
  ASSERT_TRUE(m.build_model(kFree));
  ASSERT_EQ(0, m.run("pick_state -c \"x = 2\""));
  ASSERT_EQ(0, m.run("print_current_state -v"));
  EXPECT_EQ("Current state is 1.1\nx = 2\n", m.out());
  // The input may keep x: a simple constraint on the next state forces it.
  ASSERT_EQ(0, m.run("simulate -k 2 -c \"x = 2\""));
  ASSERT_EQ(0, m.run("print_current_state -v"));
  EXPECT_EQ("Current state is 1.3\nx = 2\n", m.out());
  // A next expression constrains the transition itself.
  ASSERT_EQ(0, m.run("simulate -k 1 -t \"next(x) = 0\""));
  ASSERT_EQ(0, m.run("print_current_state -v"));
  EXPECT_EQ("Current state is 1.4\nx = 0\n", m.out());
  ASSERT_EQ(0, m.run("execute_traces 1"));
  EXPECT_EQ("Trace 1 execution completed successfully.\n3 steps performed.\n", m.out());
}

TEST(Simulate, GotoAndPickFromALabelStartNewTraces) {
  ModelShellEnv m;
  ASSERT_TRUE(m.build_model(kCounter));
  ASSERT_EQ(0, m.run("pick_state"));
  ASSERT_EQ(0, m.run("simulate -k 3"));
  // The new trace begins with a copy of the states up to the label, so the state keeps its number:
  // 1.2 becomes 2.2, and the following step adds 2.3. Trace 1 itself is unchanged.
  ASSERT_EQ(0, m.run("goto_state 1.2"));
  EXPECT_EQ("The current state for new trace is:\n-> State 2.2 <-\n  x = 1\n", m.out());
  ASSERT_EQ(0, m.run("print_current_state"));
  EXPECT_EQ("Current state is 2.2\n", m.out());
  ASSERT_EQ(0, m.run("simulate -k 1"));
  ASSERT_EQ(0, m.run("print_current_state -v"));
  EXPECT_EQ("Current state is 2.3\nx = 2\n", m.out());

  // A negative state number counts from the end of the trace.
  ASSERT_EQ(0, m.run("pick_state -s 1.-1"));
  ASSERT_EQ(0, m.run("print_current_state -v"));
  EXPECT_EQ("Current state is 3.4\nx = 3\n", m.out());
}

TEST(Simulate, InteractiveChoiceNarrowsAndPicks) {
  ModelShellEnv m;
  ASSERT_TRUE(m.build_model(kFree));
  // Three initial states: a bad answer, then choice 1.
  m.set_input("7\n1\n");
  ASSERT_EQ(0, m.run("pick_state -i"));
  const std::string menu = m.out();
  EXPECT_NE(std::string::npos, menu.find("AVAILABLE STATES")) << menu;
  // The prompt shows twice because 7 is outside 0-2 and is asked for again.
  EXPECT_NE(std::string::npos,
            menu.find("Choose a state from the above (0-2): Choose a state from the above (0-2): "
                      "\nChosen state is: 1\n"))
      << menu;
  // Menu numbers do not follow the value of x: the state offered as number 1 holds x = 0.
  ASSERT_EQ(0, m.run("print_current_state -v"));
  EXPECT_EQ("Current state is 1.1\nx = 0\n", m.out());

  // Two successors, one per input value: more than shown_states asks for a
  // constraint first; an empty one is refused, then only one state is left.
  ASSERT_EQ(0, m.run("set shown_states 1"));
  // One line for each prompt: FALSE leaves no state and is refused, x = 0 leaves a single one, and
  // the blank line is the Return that the last prompt waits for.
  m.set_input("FALSE\nx = 0\n\n");
  ASSERT_EQ(0, m.run("simulate -i -k 1"));
  const std::string out = m.out();
  EXPECT_NE(std::string::npos,
            out.find("Too many (2) future states to visualize. Please specify further "
                     "constraints: \n> > "))
      << out;
  EXPECT_NE(std::string::npos, out.find("This state is reachable through:")) << out;
  EXPECT_NE(std::string::npos,
            out.find("\nThere's only one available state. Press Return to Proceed.\nChosen state "
                     "is: 0\n"))
      << out;
  EXPECT_EQ("Entered constraints are equivalent to the empty set. Try again.\n", m.err());
  ASSERT_EQ(0, m.run("print_current_state -v"));
  EXPECT_EQ("Current state is 1.2\nx = 0\n", m.out());
}

TEST(Simulate, InteractiveChoiceEndsWithTheInput) {
  ModelShellEnv m;
  ASSERT_TRUE(m.build_model(kFree));
  // With no input at all, the prompt has to give up at the end of the stream instead of asking
  // again, and the command fails.
  m.set_input("");
  EXPECT_EQ(1, m.run("pick_state -i"));
  EXPECT_EQ(
      "Chosen state is the EMPTY set. No state has been chosen.\n"
      "No trace: initial state is inconsistent\n",
      m.err());
  // The failed pick must not leave a value behind under this key.
  EXPECT_FALSE(PellumEnv_has_value(m.env(), "esimulatestate"));
}

// One failing command with its complete error text. The name becomes part of the test's name, so
// it has to be unique and made of letters and digits.
struct Refusal {
  const char* name;
  const char* setup;  // run first (may be empty)
  const char* command;
  const char* err;    // the error text
};

// Error texts are compared whole, so a warning printed before the error belongs to the row, as in
// SimulateStepsAndK. The rows rely on kCounter: its single initial state has x = 0, so picking
// with x = 1 finds nothing, and label 4.1 is unknown because no trace exists yet.
const Refusal kRefusals[] = {
    {"SimulateWithoutState", "", "simulate",
     "No current state set. Use the \"pick_state\" command.\n"},
    {"SimulateKTwice", "pick_state", "simulate -k 1 -k 2",
     "Option -k cannot be specified more than once.\n"},
    {"SimulateStepsAndK", "pick_state", "simulate -k 1 4",
     "*** Warning: Parameter \"steps\" is deprecated. Use option \"-k\" instead\n"
     "Error: Parameter \"steps\" conflicts with option -k\n"},
    {"SimulateNegativeSteps", "pick_state", "simulate -k -1",
     "Error: string \"-1\" is not valid. An integer was expected.\n"},
    {"PickBothConstraintAndLabel", "pick_state", "pick_state -c \"x = 0\" -s 1.1",
     "Options -c and -s cannot be used at the same time\n"},
    {"PickInvalidLabel", "", "pick_state -s 4.1", "Label \"4.1\" is invalid\n"},
    {"PickInconsistentConstraint", "", "pick_state -c \"x = 1\"",
     "The set of initial states is EMPTY. No state can be chosen.\n"
     "No trace: constraint and initial state are inconsistent\n"},
    {"PickNextConstraint", "", "pick_state -c \"next(x) = 1\"",
     "Parsing error: constraints must be \"simple expressions\".\n"},
    {"GotoUnknownLabel", "pick_state", "goto_state 3.1", "The label 3.1 is invalid.\n"},
    {"GotoNotALabel", "pick_state", "goto_state x",
     "Parsing error: expected \"goto_state <trace_number>.<state_number>\".\n"},
};

// Each row runs as a separate test with a model of its own, so what one command leaves behind
// cannot affect the next row.
class SimulateRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(SimulateRefusal, FailsWithItsMessage) {
  const Refusal& r = GetParam();
  ModelShellEnv m;
  ASSERT_TRUE(m.build_model(kCounter));
  if (*r.setup != '\0') {
    ASSERT_EQ(0, m.run(r.setup));
  }
  EXPECT_EQ(1, m.run(r.command));
  EXPECT_EQ(r.err, m.err());
}

INSTANTIATE_TEST_SUITE_P(Commands, SimulateRefusal,
                         ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Simulate, UsageErrors) {
  ModelShellEnv m;
  ASSERT_TRUE(m.build_model(kCounter));
  ASSERT_EQ(0, m.run("pick_state"));
  // All the lines go through one shell, so a usage error must also leave it able to take the next
  // command.
  for (const char* line : {"simulate -a", "simulate -p -v", "simulate -r -i", "simulate 1 2",
                           "pick_state -a", "pick_state x", "goto_state", "goto_state -h",
                           "print_current_state x"}) {
    EXPECT_EQ(1, m.run(line)) << line;
    // rfind with position 0 can match at the start alone, which makes this a test for the prefix.
    EXPECT_EQ(0u, m.err().rfind("usage: ", 0)) << line;
  }
}

TEST(Simulate, PrintCurrentStateWithoutState) {
  ModelShellEnv m;
  ASSERT_TRUE(m.build_model(kCounter));
  EXPECT_EQ(1, m.run("print_current_state"));
  // The command fails, yet its text goes to the output stream and not to the error stream.
  EXPECT_EQ(
      "There is no trace actually stored in the system.\n"
      "Use \"pick_state\" to define the current state.\n",
      m.out());
}

TEST(Simulate, CommandsNeedTheModel) {
  ModelShellEnv m;
  // The model is just read here, not built, and pick_state has to refuse it.
  ASSERT_TRUE(m.read_model(kCounter));
  EXPECT_EQ(1, m.run("pick_state"));
  EXPECT_NE(std::string::npos, m.err().find("must be")) << m.err();
}

}  // namespace

namespace {

// Random picks still build executions of the model.
TEST(Simulate, RandomRunIsAnExecution) {
  ModelShellEnv m;
  ASSERT_TRUE(m.build_model(kFree));
  ASSERT_EQ(0, m.run("pick_state -r"));
  // The values of x cannot be predicted, so the test checks the state number, 1 + 8 = 9, and lets
  // execute_traces confirm that each step is a transition of the model.
  ASSERT_EQ(0, m.run("simulate -r -k 8"));
  ASSERT_EQ(0, m.run("print_current_state"));
  EXPECT_EQ("Current state is 1.9\n", m.out());
  ASSERT_EQ(0, m.run("execute_traces 1"));
  EXPECT_EQ("Trace 1 execution completed successfully.\n8 steps performed.\n", m.out());
}

TEST(Simulate, NewTraceFromLabel) {
  ModelShellEnv m;
  ASSERT_TRUE(m.build_model(kCounter));
  ASSERT_EQ(0, m.run("pick_state"));
  ASSERT_EQ(0, m.run("simulate -k 3"));
  TraceMgr* mgr = PellumEnv_get<TraceMgr>(m.env(), ENV_TRACE_MGR);
  // Any value other than -1 would do: it shows that the failing call overwrites index.
  int index = 7;
  m.run("");
  EXPECT_EQ(nullptr, Simulate_new_trace_from_label(m.env(), mgr, "2.1", &index));
  EXPECT_EQ(-1, index);
  EXPECT_EQ("Label \"2.1\" is invalid\n", m.err());
  // Unlike goto_state, this call makes the copy the current trace without moving the current
  // state.
  Node* label = Simulate_new_trace_from_label(m.env(), mgr, "1.3", &index);
  ASSERT_NE(nullptr, label);
  // The index counts from 0, so 1 is the second trace, the one just created from the label.
  EXPECT_EQ(1, index);
  EXPECT_EQ(index, TraceMgr_get_current_trace(mgr));
  // Length counts transitions: the copy holds states 1 to 3, which are joined by two steps.
  EXPECT_EQ(2, Trace_get_length(TraceMgr_get_trace_at_index(mgr, index)));
  // The current state stays where the simulation left it.
  ASSERT_EQ(0, m.run("print_current_state"));
  EXPECT_EQ("Current state is 1.4\n", m.out());
}

}  // namespace
