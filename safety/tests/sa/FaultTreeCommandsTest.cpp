// The fault-tree commands as users meet them: every option a usage line
// lists is one the parser takes, an event naming what the model does not
// declare gets the flattener's message alone, and a task without
// observables says that its detection and isolation tables are empty.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "safety/tests/sa/SaEnv.h"

namespace {

const char *const kCommands[] = {
    "compute_fault_tree",         "compute_prime_implicants",       "compute_fault_tree_bmc",
    "compute_fault_tree_bmc_inc", "compute_fault_tree_sbmc_inc",    "compute_fault_tree_qsol_bmc",
    "compute_fault_tree_param",   "compute_prime_implicants_param", "compute_fault_tree_param_klive",
};

bool refused_as_option(const std::string &err) {
  return err.find("unknown option") != std::string::npos || err.find("not handled") != std::string::npos;
}

// The option letters of the usage's first line, each with an argument when
// the line names one ("-k length").
std::vector<std::string> listed_options(const std::string &usage) {
  const std::string first = usage.substr(0, usage.find('\n'));
  std::vector<std::string> options;
  static const std::regex option(R"((^|[\[ |])-([A-Za-z])( [a-z_"A-Z]+)?)");
  for (auto it = std::sregex_iterator(first.begin(), first.end(), option); it != std::sregex_iterator(); ++it) {
    const std::string letter = (*it)[2];
    if (letter == "h") continue;
    const bool with_argument = (*it)[3].matched && (*it)[3].str().find("-expr") == std::string::npos;
    options.push_back("-" + letter + (with_argument ? " 1" : ""));
  }
  return options;
}

TEST(FaultTreeCommands, EveryListedOptionIsAccepted) {
  for (const char *command : kCommands) {
    FeShell sh;
    sh.mark();
    EXPECT_NE(0, sh.run(std::string(command) + " -h"));
    const std::vector<std::string> options = listed_options(sh.err());
    EXPECT_FALSE(options.empty()) << command << ": " << sh.err();
    for (const std::string &o : options) {
      sh.mark();
      sh.run(std::string(command) + " " + o + " TRUE");
      EXPECT_FALSE(refused_as_option(sh.err())) << command << " " << o << ": " << sh.err();
    }
  }
}

const std::vector<SaFaultMode> kModes = {{"fa", "a", 0.1}, {"fb", "b", 0.2}};

TEST(FaultTreeCommands, UndeclaredNameInTheEventGetsOnlyItsMessage) {
  SaEnv s;
  ASSERT_TRUE(s.load(kModes)) << s.err();
  for (const char *setup : {"build_boolean_model", "bmc_setup", "go_qsol"}) ASSERT_EQ(0, s.run(setup)) << s.err();
  for (const char *command : kCommands) {
    const std::string event =
        std::string(command) == "compute_fault_tree_param_klive" ? "\"F (a & nosuch)\"" : "\"a & nosuch\"";
    s.mark();
    EXPECT_NE(0, s.run(std::string(command) + " " + event)) << command;
    const std::string err = s.err();
    EXPECT_NE(std::string::npos, err.find("\"nosuch\" undefined")) << command << ": " << err;
    EXPECT_EQ(std::string::npos, err.find("Internal error")) << command << ": " << err;
  }
}

TEST(FaultTreeCommands, TaskWithoutObservablesSaysTheTablesAreEmpty) {
  SaEnv s;
  ASSERT_TRUE(s.load(kModes)) << s.err();
  ASSERT_EQ(0, s.run("go_qsol")) << s.err();
  const struct {
    const char *command;
    const char *table;
  } cases[] = {
      {"compute_fault_detection \"fa\"", "detection"},
      {"compute_fault_detection_qsol_bmc \"fa\"", "detection"},
      {"compute_fault_isolation", "isolation"},
      {"compute_fault_isolation_qsol_bmc", "isolation"},
  };
  for (const auto &c : cases) {
    s.mark();
    s.run(c.command);
    EXPECT_NE(std::string::npos,
              s.err().find(std::string("Warning: the task lists no observables: the ") + c.table + " table is empty\n"))
        << c.command << ": " << s.err();
  }
}

}  // namespace
