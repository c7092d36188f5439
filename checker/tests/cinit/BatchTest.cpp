// The batch run: which commands it runs for which options, and how a failing
// step ends the process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreEnvFixture.h"
#include "checker/core/cmd/cmd.h"

namespace {

// The commands the batch run may execute; each fake records its command line.
constexpr const char* kBatchCommands[] = {
    "read_model",          "flatten_hierarchy",   "show_property", "encode_variables",
    "build_flat_model",    "write_flat_model",    "build_model",   "build_boolean_model",
    "write_boolean_model", "bmc_setup",           "check_property", "print_usage",
    "write_order",
};

std::vector<std::string>& ran() {
  static std::vector<std::string> log;
  return log;
}

std::string& failing_command() {
  static std::string name;
  return name;
}

int record_command(PellumEnv* /*env*/, int argc, const char** argv) {
  std::string line = argv[0];
  for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
  ran().push_back(line);
  return line == failing_command() ? 1 : 0;
}

struct BatchCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> options;
  bool base_style;  // the base layer's procedure instead of the program's
  std::vector<std::string> expected;
};

class BatchTest : public CoreEnvFixture {
 protected:
  void SetUp() override {
    CoreEnvFixture::SetUp();
    ran().clear();
    failing_command().clear();
    for (const char* name : kBatchCommands) Cmd_add_command(env_, name, record_command, 0, true);
  }

  void set_options(const std::vector<std::pair<const char*, const char*>>& options) {
    for (const auto& [name, value] : options) {
      ASSERT_TRUE(OptsHandler_set_option_value(opts(), name, value)) << name;
    }
  }

  void run(bool base_style) {
    const PellumCoreBatchStyle style{"Vantor", base_style, base_style};
    PellumCore_run_batch(env_, style);
  }
};

class BatchSequenceTest : public BatchTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(BatchSequenceTest, RunsTheCommandsTheOptionsAskFor) {
  const BatchCase& c = GetParam();
  set_options(c.options);
  run(c.base_style);
  EXPECT_EQ(ran(), c.expected);
}

const std::vector<std::string> kModelRoad = {"read_model", "flatten_hierarchy", "encode_variables",
                                             "build_flat_model"};

std::vector<std::string> road_then(std::vector<std::string> tail) {
  std::vector<std::string> all = kModelRoad;
  all.insert(all.end(), tail.begin(), tail.end());
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchSequenceTest,
    ::testing::Values(
        BatchCase{"bdd_mode_builds_the_model", {}, false, road_then({"build_model"})},
        BatchCase{"property_list_stops_early",
                  {{OPT_LIST_PROPERTIES, "1"}},
                  false,
                  {"read_model", "flatten_hierarchy", "show_property"}},
        BatchCase{"flat_model_is_written",
                  {{OPT_OUTPUT_FLATTEN_MODEL_FILE, "flat.smv"}},
                  false,
                  road_then({"write_flat_model", "build_model"})},
        BatchCase{"boolean_model_is_built_and_written",
                  {{OPT_OUTPUT_BOOLEAN_MODEL_FILE, "bool.smv"}},
                  false,
                  road_then({"build_boolean_model", "write_boolean_model", "build_model"})},
        BatchCase{"one_property_is_checked_by_index",
                  {{OPT_PROP_NO, "2"}},
                  false,
                  road_then({"build_model", "check_property -n 2"})},
        BatchCase{"cone_of_influence_delays_the_model",
                  {{OPT_CONE_OF_INFLUENCE, "1"}},
                  false,
                  kModelRoad},
        BatchCase{"base_procedure_builds_the_model_under_coi",
                  {{OPT_CONE_OF_INFLUENCE, "1"}},
                  true,
                  road_then({"build_model"})},
        BatchCase{"verbose_run_prints_usage",
                  {{OPT_VERBOSE_LEVEL, "1"}},
                  false,
                  road_then({"build_model", "print_usage"})},
        BatchCase{"reordering_writes_the_order",
                  {{OPT_ENABLE_REORDER, "1"}},
                  false,
                  road_then({"build_model", "write_order"})},
        BatchCase{"bmc_mode_sets_up_bmc",
                  {{"bmc_mode", "1"}},
                  false,
                  road_then({"build_boolean_model", "bmc_setup"})}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

TEST_F(BatchTest, ReorderingIsAnnouncedOnTheOutput) {
  set_options({{OPT_ENABLE_REORDER, "1"}});
  run(false);
  EXPECT_EQ(out_text(),
            "\n========= starting reordering ============\n"
            "\n========= after reordering ============\n");
}

using BatchDeathTest = BatchTest;

TEST_F(BatchDeathTest, FailingStepEndsTheProcessWithStatusOne) {
  failing_command() = "encode_variables";
  EXPECT_EXIT(
      {
        StreamMgr_set_error_stream(streams_, stderr);
        run(false);
      },
      ::testing::ExitedWithCode(1), "\nVantor terminated by a signal\n");
}

TEST_F(BatchDeathTest, InvalidPropertyIndexInBmcModeEndsTheProcess) {
  set_options({{"bmc_mode", "1"}, {OPT_PROP_NO, "3"}});
  EXPECT_EXIT(
      {
        StreamMgr_set_error_stream(streams_, stderr);
        run(false);
      },
      ::testing::ExitedWithCode(1), "Error: \"3\" is not a valid property index\n\nVantor terminated");
}

TEST_F(BatchDeathTest, TotalityCheckIsRefusedUnderConeOfInfluence) {
  set_options({{OPT_CONE_OF_INFLUENCE, "1"}, {OPT_CHECK_FSM, "1"}});
  EXPECT_EXIT(
      {
        StreamMgr_set_error_stream(streams_, stderr);
        run(false);
      },
      ::testing::ExitedWithCode(1),
      "WARNING: Check for totality of the transition relation cannot currently\nperformed in batch "
      "mode");
}

}  // namespace
