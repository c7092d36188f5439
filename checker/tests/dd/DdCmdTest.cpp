// The dd shell commands: option parsing, refusals and the texts they print.
#include <string>

#include "checker/tests/dd/DdTestEnv.h"

namespace {

using DdCmdTest = DdTestEnv;

// Shared by the refusals below; the help option prints the same text, also on the error stream and
// with status 1.
const char kDynUsage[] =
    "usage: dynamic_var_ordering [[-d] | [-e method] | [-f method] [-h]]\n"
    "   -d \t\tDisables dynamic ordering\n"
    "   -e method \tEnables dynamic ordering with method\n"
    "   -f method \tForces dynamic ordering with method\n"
    "   -h \t\tPrints the command usage\n";

// The texts must match exactly, so out() has to return just what was printed since the previous
// read. Enabling and reporting differ by one colon after "method".
TEST_F(DdCmdTest, DynamicVarOrderingEnableThenReport) {
  EXPECT_EQ(run("dynamic_var_ordering"), 0);
  EXPECT_EQ(out(), "Dynamic variable ordering is disabled.\n");
  EXPECT_EQ(run("dynamic_var_ordering -e sift"), 0);
  EXPECT_EQ(out(), "Dynamic variable ordering is enabled with method \"sift\".\n");
  EXPECT_EQ(run("dynamic_var_ordering"), 0);
  EXPECT_EQ(out(), "Dynamic variable ordering is enabled with method: \"sift\".\n");
  EXPECT_EQ(run("dynamic_var_ordering -d"), 0);
  EXPECT_EQ(out(), "Dynamic variable ordering is disabled.\n");
  EXPECT_EQ(run("dynamic_var_ordering -d"), 0);
  EXPECT_EQ(out(), "Dynamic variable ordering is already disabled.\n");
}

// Method names are matched with case, and lazy_sift is not accepted from the shell. Conflicting
// options get a short message without the usage, even when the methods named are valid.
TEST_F(DdCmdTest, DynamicVarOrderingRefusals) {
  struct Case {
    const char* line;
    std::string err;
  };
  const Case cases[] = {
      {"dynamic_var_ordering -e Sift", std::string("unknown method: Sift\n") + kDynUsage},
      {"dynamic_var_ordering -f lazy_sift", std::string("unknown method: lazy_sift\n") + kDynUsage},
      {"dynamic_var_ordering -h", kDynUsage},
      {"dynamic_var_ordering -d -f sift", "Only one of -d, -f, -e is allowed.\n"},
      {"dynamic_var_ordering -e sift -f window2", "Only one of -d, -f, -e is allowed.\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.line), 1) << c.line;
    EXPECT_EQ(err(), c.err) << c.line;
    EXPECT_EQ(out(), "") << c.line;
  }
  // No refused line may act in part: "-e sift -f window2" must not leave ordering enabled by its
  // first half.
  EXPECT_EQ(dd_reordering_status(dd, nullptr), 0);
}

// Forcing reorders once and does not switch dynamic ordering on.
TEST_F(DdCmdTest, ForcedOrdering) {
  EXPECT_EQ(run("dynamic_var_ordering -f window2"), 0);
  EXPECT_EQ(out(), "Dynamic variable ordering forced with method window2....\n");
  EXPECT_EQ(dd_reordering_status(dd, nullptr), 0);
}

// The commands stay callable after the package has quit and have to check for the manager
// themselves.
TEST_F(DdCmdTest, CommandsWithoutManager) {
  Dd_Pkg_quit(env);
  for (const char* line : {"dynamic_var_ordering -d", "set_bdd_parameters", "print_bdd_stats"}) {
    EXPECT_EQ(run(line), 1) << line;
    EXPECT_EQ(err(), "The DD Manager has not been created yet.\n") << line;
  }
  Dd_Pkg_init(env);  // for the fixture's TearDown
}

TEST_F(DdCmdTest, StatisticsAndParameters) {
  EXPECT_EQ(run("print_bdd_stats"), 0);
  const std::string stats = out();
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(stats.rfind("**** Vantor DD", 0), 0u);
  const std::string tail =
      "can be found in the documentation about the Vantor DD Decision Diagram Package.\n";
  EXPECT_EQ(stats.substr(stats.size() - tail.size()), tail);

  // Setting the option only stores the text; the manager's parameters are checked after
  // set_bdd_parameters has run.
  EXPECT_EQ(run("set \"BDD.Garbage collection enabled\" no"), 0);
  out();
  EXPECT_EQ(run("set_bdd_parameters"), 0);
  EXPECT_EQ(out(), "");
  EXPECT_FALSE(DDMgr_get_dd_manager(dd)->parameters().gc_enabled);
  EXPECT_EQ(run("set_bdd_parameters -s"), 0);
  EXPECT_NE(out().find("Garbage collection enabled: no\n"), std::string::npos);

  EXPECT_EQ(run("set_bdd_parameters -x"), 1);
  // A search instead of an exact comparison allows other text around the usage, unlike the help
  // case below.
  EXPECT_NE(err().find("usage: set_bdd_parameters [-h | -s]\n"
                       "   -h  Prints the command usage.\n"
                       "   -s  Prints also the bdd statistics.\n"),
            std::string::npos);
  EXPECT_EQ(run("print_bdd_stats -h"), 1);
  EXPECT_EQ(err(), "usage: print_bdd_stats [-h]\n   -h  Prints the command usage.\n");
}

}  // namespace
