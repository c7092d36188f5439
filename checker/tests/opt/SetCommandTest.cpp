// The set and unset commands.
#include <string>

#include "checker/tests/cmd/ShellTestEnv.h"

namespace {

using SetCommandTest = ShellTestEnv;

// Commands run as a user would type them, and the tests compare the return code, the captured
// output and the option's stored value. A new name without a value gets "1", and quotes keep two
// words together as one value. Setting the name again changes the value.
TEST_F(SetCommandTest, UnknownNameDefinesAUserVariable) {
  EXPECT_EQ(run("set myvar"), 0);
  EXPECT_EQ(out(), "Defining new environment variable \"myvar\"\n");
  EXPECT_EQ(value("myvar"), "1");
  EXPECT_TRUE(OptsHandler_is_user_option(opts, "myvar"));
  EXPECT_EQ(run("set other \"two words\""), 0);
  EXPECT_EQ(value("other"), "two words");
  EXPECT_EQ(run("set myvar 5"), 0);
  EXPECT_EQ(value("myvar"), "5");
}

TEST_F(SetCommandTest, BooleanWithoutValueAndUnset) {
  // Starting from 0 makes sure that the 1 seen later comes from the bare "set" and not from an
  // earlier value.
  EXPECT_EQ(run("set counter_examples 0"), 0);
  EXPECT_EQ(run("set counter_examples"), 0);
  EXPECT_EQ(value(OPT_COUNTER_EXAMPLES), "1");
  EXPECT_EQ(run("unset counter_examples"), 0);
  EXPECT_EQ(value(OPT_COUNTER_EXAMPLES), "0");
}

// Asking for a value is not a failure: the command still returns 0.
TEST_F(SetCommandTest, NonBooleanWithoutValueAsksForOne) {
  EXPECT_EQ(run("set verbose_level"), 0);
  EXPECT_EQ(err(), "Please provide a value for option \"verbose_level\"\n");
}

struct RefusalCase {
  const char *line;
  const char *err;
};

class SetRefusalTest : public ShellTestEnv, public ::testing::WithParamInterface<RefusalCase> {};

// The error text is compared as a whole, so the order counts: the option's own check explains
// first, then the command names the value it could not assign.
TEST_P(SetRefusalTest, PrintsWhyAndFails) {
  EXPECT_EQ(run(GetParam().line), 1);
  EXPECT_EQ(err(), GetParam().err);
}

// For "shown_states 0" the integer message appears although 0 is an integer, and the line in
// parentheses points back to the range message. Asking for help with -h returns 1, just as too
// many arguments do.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetRefusalTest,
    ::testing::Values(RefusalCase{"set partition_method x",
                                  "Possible values are: \"Iwls95CP Threshold Monolithic\"\n"
                                  "Cannot assign value \"x\" to option \"partition_method\"\n"},
                      RefusalCase{"set counter_examples 2",
                                  "Possible values are: \"1 0\"\nCannot assign value "
                                  "\"2\" to option \"counter_examples\"\n"},
                      RefusalCase{"set verbose_level high",
                                  "The option requires an integer argument\n"
                                  "Cannot assign value \"high\" to option \"verbose_level\"\n"},
                      RefusalCase{"set shown_states 0",
                                  "Number must be 1 <= n <= 65535\nThe option requires an integer argument\n"
                                  "(0 is an integer: the option refuses it for the reason given above)\n"
                                  "Cannot assign value \"0\" to option \"shown_states\"\n"},
                      RefusalCase{"set batch 0", "Option \"batch\" is private. Cannot set value for \"batch\"\n"},
                      RefusalCase{"set a b c", "usage: set [-h] [name [value]]\n   -h \t\tPrints the command usage.\n"},
                      RefusalCase{"set -h", "usage: set [-h] [name [value]]\n   -h \t\tPrints the command usage.\n"}));

TEST_F(SetCommandTest, WithoutArgumentsListsPublicOptions) {
  EXPECT_EQ(run("set"), 0);
  const std::string listing = out();
  EXPECT_NE(listing.find("verbose_level"), std::string::npos);
  // The blank after the name matches the padding of the listing, so a longer name that starts with
  // "batch" does not count.
  EXPECT_EQ(listing.find("batch "), std::string::npos);
  EXPECT_EQ(listing.find("affinity"), 0u); // sorted without regard to case
}

// One command meets three kinds of name: a standard option returns to its default, a user option
// disappears, and an unknown one only causes a warning. The return code is still 0. The usage text
// is compared exactly afterwards, so reading the errors must also have cleared them.
TEST_F(SetCommandTest, UnsetForms) {
  ASSERT_EQ(run("set verbose_level 3"), 0);
  ASSERT_EQ(run("set uvar 1"), 0);
  out();
  EXPECT_EQ(run("unset verbose_level uvar nosuch"), 0);
  EXPECT_EQ(value(OPT_VERBOSE_LEVEL), "0");
  EXPECT_FALSE(OptsHandler_is_option_registered(opts, "uvar"));
  EXPECT_EQ(err(), "Warning: Option \"nosuch\" is not registered\n");
  EXPECT_EQ(run("unset"), 1);
  EXPECT_EQ(err(), "usage: unset [-h] variables \n   -h \t\tPrints the command usage.\n");
}

TEST_F(SetCommandTest, RedirectsTheOutputStream) {
  const std::string file = scratch_dir() + "/redirected";
  // This name is not a standard option, so the command also defines it as a user variable. The
  // stream is switched first, which is why that message is already in the new file.
  ASSERT_EQ(run("set pellum_stdout " + file), 0);
  ASSERT_EQ(run("echo into file"), 0);
  // The blank before the last newline comes from echo, which writes one after its text.
  EXPECT_EQ(read_file(file), "Defining new environment variable \"pellum_stdout\"\ninto file \n");
  // Back to a capture file so the fixture can read and close it.
  StreamMgr_set_output_stream(streams, std::tmpfile());
}

// The test creates no such file, so the name is accepted without the model being present.
TEST_F(SetCommandTest, InputFileCanBeSetWhileNoModelIsRead) {
  EXPECT_EQ(run("set input_file model.smv"), 0);
  EXPECT_EQ(value(OPT_INPUT_FILE), "model.smv");
}

} // namespace
