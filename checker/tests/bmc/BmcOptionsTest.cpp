// The BMC options and loop values: the checks that keep bmc_length and
// bmc_loopback compatible, the algorithm names, and the loop texts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "checker/core/bmc/BmcPkg.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/shell/bmc/BmcCmd.h"
#include "checker/tests/support/ModelShell.h"

namespace {

// Drives the parser from a table, then checks null input, then sends integers out to text and
// back. The outcome is preset to -1 before every call, so a stale result from the previous row
// cannot pass for a new one.
TEST(BmcLoopTest, TextsConvertBothWays) {
  struct Case {
    const char* text;
    int outcome;
    int value;
  };
  // Blanks after a number are accepted and an empty text counts as 0, but a trailing letter or a
  // second star is refused. The long negative number fits a 32-bit int and must still be refused,
  // so fitting the type is not enough.
  const Case cases[] = {
      {"X", BMC_OUTCOME_SUCCESS, BMC_NO_LOOPBACK}, {"*", BMC_OUTCOME_SUCCESS, BMC_ALL_LOOPBACKS},
      {"-1", BMC_OUTCOME_SUCCESS, -1},              {"3 ", BMC_OUTCOME_SUCCESS, 3},
      {"", BMC_OUTCOME_SUCCESS, 0},                 {"3a", BMC_OUTCOME_FAILURE, 3},
      {"x", BMC_OUTCOME_FAILURE, 0},                {"-2147483646", BMC_OUTCOME_FAILURE, BMC_NO_LOOPBACK},
      {"**", BMC_OUTCOME_FAILURE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int outcome = -1;
    const int value = Bmc_Utils_ConvertLoopFromString(c.text, &outcome);
    EXPECT_EQ(c.outcome, outcome);
    // The returned value is compared for accepted texts only; the value column of a failing row,
    // such as 3 for "3a", is not checked.
    if (c.outcome == BMC_OUTCOME_SUCCESS) {
      EXPECT_EQ(c.value, value);
    }
  }
  int outcome = -1;
  Bmc_Utils_ConvertLoopFromString(nullptr, &outcome);
  EXPECT_EQ(BMC_OUTCOME_FAILURE, outcome);
  char buf[16];
  // The two loop markers must survive the round trip just as plain numbers do.
  for (int l : {BMC_NO_LOOPBACK, BMC_ALL_LOOPBACKS, -1, 0, 12}) {
    Bmc_Utils_ConvertLoopFromInteger(l, buf, sizeof(buf));
    EXPECT_EQ(l, Bmc_Utils_ConvertLoopFromString(buf, &outcome)) << buf;
  }
}

// A numeric loop must start strictly before the bound: with k = 3, 2 is accepted and 3 is not, so
// k = 0 admits only the two markers. A negative bound is refused even without a loop.
TEST(BmcLoopTest, BoundsLoopsAndSuccessors) {
  // A negative loop counts back from the bound, 5 - 1 = 4, while the no-loop marker passes through
  // unchanged.
  EXPECT_EQ(4, Bmc_Utils_RelLoopToAbsLoop(-1, 5));
  EXPECT_EQ(BMC_NO_LOOPBACK, Bmc_Utils_RelLoopToAbsLoop(BMC_NO_LOOPBACK, 5));
  EXPECT_EQ(BMC_OUTCOME_FAILURE, Bmc_Utils_check_k_l(0, 0));
  EXPECT_EQ(BMC_OUTCOME_SUCCESS, Bmc_Utils_check_k_l(0, BMC_ALL_LOOPBACKS));
  EXPECT_EQ(BMC_OUTCOME_SUCCESS, Bmc_Utils_check_k_l(0, BMC_NO_LOOPBACK));
  EXPECT_EQ(BMC_OUTCOME_FAILURE, Bmc_Utils_check_k_l(3, 3));
  EXPECT_EQ(BMC_OUTCOME_SUCCESS, Bmc_Utils_check_k_l(3, 2));
  EXPECT_EQ(BMC_OUTCOME_FAILURE, Bmc_Utils_check_k_l(-1, BMC_NO_LOOPBACK));
  // The time after 4 would be 5, the bound itself, so a loop to 2 sends it there; without a loop 5
  // is a real time and has no successor.
  EXPECT_EQ(2, Bmc_Utils_GetSuccTime(4, 5, 2));
  EXPECT_EQ(5, Bmc_Utils_GetSuccTime(4, 5, BMC_NO_LOOPBACK));
  EXPECT_EQ(BMC_NO_LOOPBACK, Bmc_Utils_GetSuccTime(5, 5, BMC_NO_LOOPBACK));
}

// googletest builds a new fixture, and so a new shell, for each test, so options set in one test
// don't reach another.
class BmcOptionsTest : public ::testing::Test {
 protected:
  int set(const std::string& name, const std::string& value) { return m_.run("set " + name + " " + value); }
  ModelShell m_;
};

// The order of the commands matters, since each option is checked against the current value of the
// other.
TEST_F(BmcOptionsTest, LengthAndLoopbackStayCompatible) {
  OptsHandler* opts = opt_handler(m_.env());
  EXPECT_EQ(10, Bmc_opt_get_length(opts));
  EXPECT_STREQ("*", Bmc_opt_get_loopback(opts));
  EXPECT_EQ(0, set("bmc_loopback", "-1"));
  EXPECT_EQ(0, set("bmc_loopback", "9"));
  for (const char* bad : {"10", "-11", "abc"}) {
    EXPECT_NE(0, set("bmc_loopback", bad)) << bad;
    EXPECT_NE(std::string::npos, m_.err().find("Invalid value for the bmc_loopback variable.\n")) << bad;
  }
  // The refused values left the last accepted one in place.
  EXPECT_STREQ("9", Bmc_opt_get_loopback(opts));
  EXPECT_EQ(0, set("bmc_loopback", "5"));
  EXPECT_NE(0, set("bmc_length", "5"));
  EXPECT_NE(std::string::npos,
            m_.err().find("Given value is not compatible with current loopback value set to 5.\n"))
      << m_.err();
  // 6 is the smallest length that leaves room for a loop to 5.
  EXPECT_EQ(0, set("bmc_length", "6"));
  EXPECT_NE(0, set("bmc_length", "7x"));
  EXPECT_EQ(6, Bmc_opt_get_length(opts));
  // Dropping the numeric loop first is what lets the length go down to 0.
  EXPECT_EQ(0, set("bmc_loopback", "X"));
  EXPECT_EQ(0, set("bmc_length", "0"));
  EXPECT_NE(0, set("bmc_length", "-1"));
}

// Each option has its own list of names: zigzag is refused for the plain one and classic for the
// incremental one.
TEST_F(BmcOptionsTest, AlgorithmNamesAreChecked) {
  OptsHandler* opts = opt_handler(m_.env());
  EXPECT_STREQ("classic", Bmc_opt_get_invar_alg(opts));
  EXPECT_STREQ("dual", Bmc_opt_get_inc_invar_alg(opts));
  EXPECT_NE(0, set("bmc_invar_alg", "zigzag"));
  EXPECT_NE(std::string::npos,
            m_.err().find("The available INVAR solving (non-incremental) algorithms are:\nclassic een-sorensson\n"));
  EXPECT_EQ(0, set("bmc_invar_alg", "een-sorensson"));
  EXPECT_STREQ("een-sorensson", Bmc_opt_get_invar_alg(opts));
  EXPECT_EQ(0, set("bmc_inc_invar_alg", "falsification"));
  EXPECT_NE(0, set("bmc_inc_invar_alg", "classic"));
  EXPECT_NE(std::string::npos,
            m_.err().find("The available INVAR solving (incremental) algorithms are:\ndual zigzag\n"));
  // A second registration changes nothing.
  Bmc_init_opt(m_.env());
  // The value differs from the default "dual", so a reset would show here.
  EXPECT_STREQ("falsification", Bmc_opt_get_inc_invar_alg(opts));
}

// The output a PSL bounded check sends to a file goes back to the shell
// however the check ends: after an exception that unwinds through the
// command (none of the error manager's) the file holds what was printed
// and closed, and the shell's output stream is the one it had before.
TEST(BmcPslOutput, AnExceptionThroughTheCheckRestoresTheOutput) {
  ModelShell m;
  ASSERT_TRUE(m.load("MODULE main\nVAR b : boolean;\nASSIGN init(b) := FALSE; next(b) := !b;\n",
                     {"encode_variables", "build_model", "build_boolean_model", "bmc_setup"}));
  // A writable array, because mkstemp replaces the X characters in place.
  char name[] = "/tmp/bmc_psl_outputXXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  PellumEnv* env = m.env();
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  std::FILE* before = StreamMgr_get_output_stream(streams);
  const char* argv[] = {"check_pslspec_bmc", "-o", name, "-p", "always b"};
  // The check prints before it throws, so the file has content to lose if the stream isn't closed
  // during unwinding.
  const BmcPslEngine throwing = {"h1gmo:n:p:P:k:l:", [](PellumEnv*) { return 1; },
                                 [](PellumEnv* e, Prop*, bool, bool, bool, int, int, bool, bool) -> int {
                                   StreamMgr_print_output(PellumEnv_get<StreamMgr>(e, ENV_STREAM_MANAGER),
                                                          "inside the check\n");
                                   throw std::runtime_error("stopped");
                                 }};
  EXPECT_THROW(Bmc_cmd_psl_command(env, 5, argv, false, throwing), std::runtime_error);
  EXPECT_EQ(before, StreamMgr_get_output_stream(streams));
  // Reading through a separate stream sees only what has really reached the file.
  std::ifstream written(name);
  const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  EXPECT_EQ("inside the check\n", text);
  std::remove(name);
  // The shell still prints to its own stream, and the command still checks.
  ASSERT_EQ(0, m.run("check_pslspec_bmc -k 3 -p \"always b\"")) << m.err();
  // b starts FALSE, so "always b" already fails in the initial state.
  EXPECT_NE(std::string::npos, m.out().find(" is false")) << m.out();
}

}  // namespace
