// Whole models through the commands: each model of the table is read,
// built and checked with check_ctlspec, check_invar and check_compute, and
// the verdict lines are compared (properties of one kind come in the order
// of their cone of influence, smaller first); a few counterexamples are
// compared as printed text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "checker/core/cmd/cmd.h"
#include "checker/shell/Shell.h"
#include "checker/tests/hrc/HrcTestEnv.h"

namespace {

// Runs model texts through the shell commands and compares what they print, word for word. load
// writes a text to a temporary file, reads it and builds the machine; the checks then run on that
// machine through run, and out_text collects their output. The table test switches counterexamples
// off and compares verdict lines only, while the last test leaves them on and compares full
// traces. Any change to the printed wording or spacing therefore shows up here.
struct ModelCase {
  const char* name;
  const char* model;
  const char* verdicts;  // the output of check_ctlspec, check_invar, check_compute
};

// Three processes passing a token round: tok = i is the critical section of i.
constexpr char kToken[] = R"(MODULE main
VAR tok : 0..2;
ASSIGN
  init(tok) := 0;
  next(tok) := case tok = 2 : 0; TRUE : tok + 1; esac;
DEFINE c0 := tok = 0; c1 := tok = 1; c2 := tok = 2;
SPEC AG !(c0 & c1)
SPEC AG EF c2
SPEC EG !c2
SPEC AX c1
SPEC A [ !c2 U c2 ]
SPEC EBF 2..2 c2
SPEC ABG 0..1 !c2
INVARSPEC tok != 3
INVARSPEC !c2
COMPUTE MIN [ c0 , c2 ]
COMPUTE MAX [ c0 , c2 ]
)";

// A counter to 3 that an input resets; fairness: no reset infinitely often.
constexpr char kCounter[] = R"(MODULE main
VAR x : 0..3;
IVAR r : boolean;
ASSIGN
  init(x) := 0;
  next(x) := case r : 0; x < 3 : x + 1; TRUE : 3; esac;
FAIRNESS !r
SPEC AG EF x = 0
SPEC AF x = 3
SPEC EF AG x = 3
SPEC EG x < 3
SPEC E [ x < 2 U x = 2 ]
INVARSPEC x <= 3
INVARSPEC (x = 3 & r) -> next(x) = 0
INVARSPEC x < 3
COMPUTE MIN [ x = 0 , x = 3 ]
COMPUTE MAX [ x = 0 , x = 3 ]
)";

// A process that may stop (halt) forever; JUSTICE excludes stopping.
constexpr char kHalting[] = R"(MODULE main
VAR run : boolean; n : 0..1;
ASSIGN
  init(run) := TRUE;
  init(n) := 0;
  next(run) := case run : {TRUE, FALSE}; TRUE : FALSE; esac;
  next(n) := case run : 1 - n; TRUE : n; esac;
JUSTICE run
SPEC AG run
SPEC AG AF n = 1
SPEC EF !run
COMPUTE MIN [ n = 0 , n = 1 ]
)";

// The verdicts stand in printed order, not in the order of the model text. In halting, EF !run
// comes before AG (AF n = 1), though it is written after it, because run depends only on itself
// while n depends on run as well. A stopped process never runs again, so JUSTICE run makes every
// state with run = FALSE unfair; that is why AG run is true and EF !run is false. In token, both
// MIN and MAX are 2, since the single run goes 0, 1, 2.
const ModelCase kModels[] = {
    {"token", kToken,
     "-- specification AG !(c0 & c1)  is true\n"
     "-- specification AG (EF c2)  is true\n"
     "-- specification EG !c2  is false\n"
     "-- specification AX c1  is true\n"
     "-- specification A [ !c2 U c2 ]   is true\n"
     "-- specification EBF 2..2 c2  is true\n"
     "-- specification ABG 0..1 !c2  is true\n"
     "-- invariant tok != 3  is true\n"
     "-- invariant !c2  is false\n"
     "-- the result of MIN [ c0 , c2 ]  is 2\n"
     "-- the result of MAX [ c0 , c2 ]  is 2\n"},
    {"counter", kCounter,
     "-- specification AG (EF x = 0)  is true\n"
     "-- specification AF x = 3  is false\n"
     "-- specification EF (AG x = 3)  is false\n"
     "-- specification EG x < 3  is true\n"
     "-- specification E [ x < 2 U x = 2 ]   is true\n"
     "-- invariant x <= 3  is true\n"
     "-- invariant ((x = 3 & r) -> next(x) = 0)  is true\n"
     "-- invariant x < 3  is false\n"
     "-- the result of MIN [ x = 0 , x = 3 ]  is 3\n"
     "-- the result of MAX [ x = 0 , x = 3 ]  is infinity\n"},
    {"halting", kHalting,
     "-- specification AG run  is true\n"
     "-- specification EF !run  is false\n"
     "-- specification AG (AF n = 1)  is true\n"
     "-- the result of MIN [ n = 0 , n = 1 ]  is 1\n"},
};

class ModelTableTest : public HrcTestEnv, public ::testing::WithParamInterface<ModelCase> {
 protected:
  void SetUp() override {
    HrcTestEnv::SetUp();
    // The shell registers with env_, so it starts after the base class has set that up and quits
    // before the base class takes it down.
    Shell_init(env_);
  }
  void TearDown() override {
    Shell_quit(env_);
    HrcTestEnv::TearDown();
  }

  // Reads and builds the model; false (with the messages) on failure.
  ::testing::AssertionResult load(const char* model) {
    // The read_model command takes a file name, so the text has to go through a file, closed
    // before the command reads it.
    const std::string file = temp_name();
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fputs(model, f);
    std::fclose(f);
    const std::string read = "read_model -i " + file;
    // The go command runs only if the model was read. On failure the collected error text becomes
    // the assertion message.
    if (run(read.c_str()) != 0 || run("go") != 0) {
      return ::testing::AssertionFailure() << err_text();
    }
    return ::testing::AssertionSuccess();
  }

  // Returns the status of the command, where 0 means success. A false property is no failure:
  // check_invar still returns 0.
  int run(const char* line) { return Cmd_execute_line(env_, line); }
};

TEST_P(ModelTableTest, Verdicts) {
  const ModelCase& c = GetParam();
  ASSERT_TRUE(load(c.model));
  // Drops whatever reading and building printed, so that the comparison below starts with the
  // first verdict.
  out_text();
  // Without this, each false property would print its trace between the verdict lines.
  ASSERT_EQ(run("set counter_examples 0"), 0);
  EXPECT_EQ(run("check_ctlspec"), 0);
  EXPECT_EQ(run("check_invar"), 0);
  // In counter, MIN is 3 for the run without a reset, 0, 1, 2, 3. MAX is infinity because a run
  // may reset at every second step, 0, 1, 0, 1, which still has !r infinitely often and so is
  // fair.
  EXPECT_EQ(run("check_compute"), 0);
  // The output of the three commands is read once, so the expected text lists CTL, invariant and
  // compute lines in that order.
  EXPECT_EQ(out_text(), c.verdicts);
}

INSTANTIATE_TEST_SUITE_P(Models, ModelTableTest, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                           // The name becomes the suffix of the test name, as in Verdicts/token,
                           // so it must be unique in the table and hold only letters, digits and
                           // underscores.
                           return std::string(info.param.name);
                         });

// Reuses load and run for plain TEST_F tests. These have no parameter, so GetParam must not be
// called in them.
class CounterexampleTextTest : public ModelTableTest {};

TEST_F(CounterexampleTextTest, InvariantAndCtlCounterexamples) {
  ASSERT_TRUE(load(kCounter));
  out_text();
  // The shortest violation is 0, 1, 2 with no reset. A trace prints only the values that changed,
  // so Input 1.3 is empty: r is still FALSE.
  ASSERT_EQ(run("check_invar -p \"x < 2\""), 0);
  EXPECT_EQ(out_text(),
            "-- invariant x < 2  is false\n"
            "-- as demonstrated by the following execution sequence\n"
            "Trace Description: AG alpha Counterexample \n"
            "Trace Type: Counterexample \n"
            "  -> State: 1.1 <-\n"
            "    x = 0\n"
            "  -> Input: 1.2 <-\n"
            "    r = FALSE\n"
            "  -> State: 1.2 <-\n"
            "    x = 1\n"
            "  -> Input: 1.3 <-\n"
            "  -> State: 1.3 <-\n"
            "    x = 2\n");
  // From x = 0 a reset would keep x at 0, so only r = FALSE gives a violating successor. The trace
  // number goes on to 2 in the same session, and r is printed again because a new trace starts
  // from nothing.
  ASSERT_EQ(run("check_ctlspec -p \"AX x = 0\""), 0);
  EXPECT_EQ(out_text(),
            "-- specification AX x = 0  is false\n"
            "-- as demonstrated by the following execution sequence\n"
            "Trace Description: CTL Counterexample \n"
            "Trace Type: Counterexample \n"
            "  -> State: 2.1 <-\n"
            "    x = 0\n"
            "  -> Input: 2.2 <-\n"
            "    r = FALSE\n"
            "  -> State: 2.2 <-\n"
            "    x = 1\n");
}

}  // namespace
