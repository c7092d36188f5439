// Parsing the command line: option values, errors, required and
// incompatible flags, and the help text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreEnvFixture.h"

namespace {

// ---------------------------------------------------------------------------
// Command lines that must be refused, with the message they print.

struct ErrorCase {
  const char* name;
  std::vector<std::string> words;
  std::string message;  // the whole error output
};

class CmdlineErrorTest : public CoreEnvFixture, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(CmdlineErrorTest, RefusesWithMessage) {
  const ErrorCase& c = GetParam();
  EXPECT_EQ(parse(c.words), -1);
  EXPECT_EQ(err_text(), c.message);
  EXPECT_EQ(batch_runs(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CmdlineErrorTest,
    ::testing::Values(
        ErrorCase{"unknown_flag", {"-zzz"}, "The command line option \"-zzz\" is unknown\n"},
        ErrorCase{"word_before_last_is_unknown",
                  {"model.smv", "other.smv"},
                  "The command line option \"model.smv\" is unknown\n"},
        ErrorCase{"missing_argument", {"-n"}, "The \"-n\" command line option requires an argument.\n"},
        ErrorCase{"help_taken_as_argument", {"-n", "-h"}, "Cannot set value \"-h\" to option \"-n\"\n"},
        ErrorCase{"refused_callback_argument", {"-sin", "maybe"},
                  "Cannot set value \"maybe\" to option \"-sin\"\n"},
        ErrorCase{"unknown_preprocessor", {"-pre", "nosuchpp"},
                  "Some of the specified preprocessors does not exist\n"
                  "Cannot set value \"nosuchpp\" to option \"-pre\"\n"},
        ErrorCase{"unsupported_flag", {"-dp"},
                  "WARNING: Disjunctive partitioning is no longer supported.\n"
                  "Cannot use option \"-dp\"\n"},
        ErrorCase{"missing_required_flag", {"-bmc_length", "5"},
                  "Option \"-bmc_length\" requires option \"-bmc\"\n"},
        ErrorCase{"incompatible_pair_reported_once", {"-thresh", "10", "-mono"},
                  "Option -thresh cannot be used with option -mono\n"},
        ErrorCase{"incompatible_triple_reported_once", {"-iwls95", "5", "-thresh", "10", "-mono"},
                  "Option -iwls95 cannot be used with options -thresh -mono\n"},
        ErrorCase{"every_violation_is_reported", {"-load", "a", "-source", "b", "-bmc_length", "3"},
                  "Warning: -load is deprecated\n"
                  "Option -load cannot be used with option -source\n"
                  "Option \"-bmc_length\" requires option \"-bmc\"\n"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Accepted command lines: the options they set.

using CmdlineTest = CoreEnvFixture;

TEST_F(CmdlineTest, LastWordIsTheInputFileAndBatchRuns) {
  EXPECT_EQ(parse({"-is", "-v", "0", "model.smv"}), 0);
  EXPECT_EQ(option(OPT_INPUT_FILE), "model.smv");
  EXPECT_EQ(option(OPT_PROGRAM_PATH), "vantor");
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts(), OPT_IGNORE_SPEC));
  EXPECT_EQ(batch_runs(), 1);
}

TEST_F(CmdlineTest, BooleanFlagsNegateTheDefault) {
  const bool div_default = OptsHandler_get_bool_option_default_value(opts(), OPT_USE_ANSI_C_DIV_OP);
  const bool affinity_default = OptsHandler_get_bool_option_default_value(opts(), OPT_AFFINITY);
  EXPECT_EQ(parse({"-old_div_op", "-noaffinity", "-coi", "-bmc"}), 0);
  EXPECT_EQ(OptsHandler_get_bool_option_value(opts(), OPT_USE_ANSI_C_DIV_OP), !div_default);
  EXPECT_EQ(OptsHandler_get_bool_option_value(opts(), OPT_AFFINITY), !affinity_default);
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts(), OPT_CONE_OF_INFLUENCE));
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts(), "bmc_mode"));
}

TEST_F(CmdlineTest, DeprecatedThresholdFlagSetsPartitioningAndWarns) {
  EXPECT_EQ(parse({"-cp", "100"}), 0);
  EXPECT_EQ(option(OPT_PARTITION_METHOD), "Threshold");
  EXPECT_EQ(OptsHandler_get_int_option_value(opts(), OPT_CONJ_PART_THRESHOLD), 100);
  EXPECT_EQ(err_text(), "Warning: -cp is deprecated\n");
}

TEST_F(CmdlineTest, InliningSwitchesTakeOnAndOff) {
  EXPECT_EQ(parse({"-sin", "on", "-rin", "off"}), 0);
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts(), OPT_SEXP_INLINING));
  EXPECT_FALSE(OptsHandler_get_bool_option_value(opts(), OPT_RBC_INLINING));
}

TEST_F(CmdlineTest, LaterPreprocessorsGoFirst) {
  EXPECT_EQ(parse({"-pre", "cpp", "-pre", "m4"}), 0) << err_text();
  EXPECT_EQ(option(OPT_PP_LIST), "m4 cpp");
}

TEST_F(CmdlineTest, CppFlagPutsCppFirstAndWarns) {
  EXPECT_EQ(parse({"-pre", "m4", "-cpp"}), 0) << err_text();
  EXPECT_EQ(option(OPT_PP_LIST), "cpp m4");
  EXPECT_EQ(err_text(), "Warning: -cpp is deprecated\n");
}

TEST_F(CmdlineTest, RepeatedFlagKeepsTheFirstOccurrence) {
  EXPECT_EQ(parse({"-n", "1", "-n", "2", "model.smv"}), 0);
  EXPECT_EQ(OptsHandler_get_int_option_value(opts(), OPT_PROP_NO), 1);
  EXPECT_EQ(option(OPT_INPUT_FILE), "model.smv");
  EXPECT_EQ(err_text(),
            "Warning: Option \"-n\" given more than once.\n"
            "Warning: Only the first occurrence will be taken into account\n");
}

TEST_F(CmdlineTest, RegisteringAFlagAgainReplacesIt) {
  PellumCore_add_cmdline_option("-zz", "first", nullptr, OPT_IGNORE_SPEC, true, false, nullptr, nullptr);
  PellumCore_add_cmdline_option("-zz", "second", nullptr, OPT_IGNORE_INVAR, true, false, nullptr, nullptr);
  EXPECT_EQ(parse({"-zz"}), 0);
  EXPECT_FALSE(OptsHandler_get_bool_option_value(opts(), OPT_IGNORE_SPEC));
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts(), OPT_IGNORE_INVAR));
}

TEST_F(CmdlineTest, FlagOfAnUnregisteredOptionIsAnError) {
  PellumCore_add_cmdline_option("-ghost", "help", nullptr, "no_such_option", true, false, nullptr, nullptr);
  EXPECT_EQ(parse({"-ghost"}), -1);
  EXPECT_EQ(err_text(), "An error occurred with option \"-ghost\"\n");
  EXPECT_EQ(batch_runs(), 0);
}

// ---------------------------------------------------------------------------
// Help

TEST_F(CmdlineTest, HelpStopsParsingAndListsFlagsIgnoringCase) {
  EXPECT_EQ(parse({"-is", "-help", "-zzz"}), 2);
  EXPECT_EQ(batch_runs(), 0);
  const std::string help = err_text();
  EXPECT_EQ(help.rfind("*** This is Pellum", 0), 0u) << "banner first";
  const std::size_t usage = help.find("Usage:  Pellum [-h | -help] [options]* [input_file]\n"
                                      "   -h | -help\n"
                                      "      prints out current message\n");
  ASSERT_NE(usage, std::string::npos);
  const std::size_t ag = help.find("   -AG\n      enables AG only search\n");
  const std::size_t bdd = help.find("   -bdd_soh heuristics\n");
  const std::size_t bmc_len = help.find("   -bmc_length k\n      sets bmc_length variable, used by BMC\n"
                                        "      NOTE: Requires option \"-bmc\"\n");
  const std::size_t cp = help.find("   -cp cp_t\n");
  const std::size_t mono = help.find("   -mono\n      enables monolithic transition relation\n"
                                     "      NOTE: Incompatible with options -thresh -iwls95 -cp\n");
  ASSERT_NE(ag, std::string::npos);
  ASSERT_NE(bdd, std::string::npos);
  ASSERT_NE(bmc_len, std::string::npos);
  ASSERT_NE(mono, std::string::npos);
  EXPECT_LT(ag, bdd);
  EXPECT_LT(bdd, bmc_len);
  EXPECT_NE(help.find("      WARNING: option \"-cp\" is deprecated\n", cp), std::string::npos);
  EXPECT_EQ(help.find("-dp"), std::string::npos) << "private flags are not listed";
  EXPECT_EQ(help.find("-quiet"), std::string::npos) << "private flags are not listed";
  const std::string tail = "   input-file\n      the file both the model and the spec were read from\n";
  EXPECT_EQ(help.substr(help.size() - tail.size()), tail);
}

TEST_F(CmdlineTest, QuietHelpHasNoBanner) {
  EXPECT_EQ(parse({"-quiet", "-h"}), 2);
  EXPECT_EQ(err_text().rfind("Usage:  Pellum", 0), 0u);
}

}  // namespace
