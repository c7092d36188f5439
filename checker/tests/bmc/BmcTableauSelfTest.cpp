// The tableau self-test: random formulas (with and without past operators,
// every top operator, with and without loops) are written with their
// bounded tableaux as "tableau -> formula" specifications, and the BDD
// checker must find every one of them true.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "checker/core/bmc/bmcTest.h"
#include "checker/tests/support/ModelShell.h"
#include "checker/tests/support/ScratchDir.h"

namespace {

constexpr char kModel[] = R"(MODULE main
VAR
  a : boolean;
  b : boolean;
  c : 0..2;
ASSIGN
  init(a) := FALSE;
LTLSPEC G (a -> F b)
)";

// Runs the commands in a scratch directory; the generated file's text.
class TableauSelfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(nullptr, getcwd(cwd_, sizeof(cwd_)));
    ASSERT_EQ(0, chdir(dir_.path().c_str()));
    Bmc_Test_reset_counter();
  }
  void TearDown() override { ASSERT_EQ(0, chdir(cwd_)); }

  // Every specification of the generated file holds on the BDD engine.
  void expect_all_true(const char* file, int count) {
    ModelShell bdd;
    ASSERT_EQ(0, bdd.run(std::string("read_model -i ") + file)) << bdd.err();
    ASSERT_EQ(0, bdd.run("go")) << bdd.err();
    ASSERT_EQ(0, bdd.run("check_ltlspec")) << bdd.err();
    const std::string out = bdd.out();
    int trues = 0;
    for (size_t at = out.find("is true"); at != std::string::npos; at = out.find("is true", at + 1)) ++trues;
    EXPECT_EQ(count, trues) << out;
    EXPECT_EQ(std::string::npos, out.find("is false")) << out;
  }

  char cwd_[4096];
  ScratchDir dir_;
};

TEST_F(TableauSelfTest, RandomFormulasHoldOnTheirTableaux) {
  std::srand(7);
  ModelShell m;
  ASSERT_TRUE(m.load(kModel, {"encode_variables", "build_boolean_model", "bmc_setup"}));
  int count = 0;
  for (const char* loop : {"X", "0", "2", "-1"}) {
    ASSERT_EQ(0, m.run("set bmc_length 4"));
    ASSERT_EQ(0, m.run(std::string("set bmc_loopback ") + loop)) << m.err();
    for (const char* options : {"-d 2 -c 3", "-d 3 -c 2 -p", "-o G -d 2 -c 2", "-o F -d 2 -c 2", "-o U -d 2 -c 2",
                                "-o R -d 2 -c 2", "-p -o H -d 2 -c 2", "-p -o O -d 2 -c 2", "-p -o S -d 2 -c 2",
                                "-p -o T -d 2 -c 2", "-n 0"}) {
      SCOPED_TRACE(std::string(loop) + " " + options);
      EXPECT_EQ(0, m.run(std::string("_bmc_test_tableau ") + options)) << m.err();
      ++count;
    }
  }
  expect_all_true("Bmc_TestTableau.smv", count);
}

TEST_F(TableauSelfTest, RefusalsAndComparisonFiles) {
  ModelShell m;
  ASSERT_TRUE(m.load(kModel, {"encode_variables", "build_boolean_model"}));
  ASSERT_EQ(0, m.run("set bmc_loopback 1"));
  EXPECT_EQ(1, m.run("_bmc_test_tableau"));
  EXPECT_EQ("Please call bmc_setup before use this command.\n", m.err());
  ASSERT_EQ(0, m.run("bmc_setup"));
  EXPECT_EQ(1, m.run("_bmc_test_tableau -o T"));
  EXPECT_EQ("Error: operator \"T\" is not allowed, unless you turn on the \"p\" option.\n", m.out());
  EXPECT_EQ(1, m.run("_bmc_test_tableau -n 3"));
  EXPECT_EQ("Error: \"3\" is not a valid value, must be in the range [0,0].\n", m.out());
  ASSERT_EQ(0, m.run("set bmc_loopback *"));
  EXPECT_EQ(1, m.run("_bmc_test_tableau"));
  EXPECT_EQ("Error: the case 'all loops' is not implemented yet.\nPlease set the variable 'bmc_loopback' to another value.\n\n",
            m.err());
  ASSERT_EQ(0, m.run("set bmc_loopback 2"));
  std::srand(11);
  for (int i = 0; i < 6; ++i) ASSERT_EQ(0, m.run("_bmc_test_tableau -x -p -d 2 -c 2"));
  // Both files are models with the same six formulas, the BDD one under
  // the loop condition.
  for (const char* file : {"Bmc_TestTableau_BMC.smv", "Bmc_TestTableau_BDD.smv"}) {
    SCOPED_TRACE(file);
    ModelShell bdd;
    ASSERT_EQ(0, bdd.run(std::string("read_model -i ") + file)) << bdd.err();
    ASSERT_EQ(0, bdd.run("go")) << bdd.err();
    ASSERT_EQ(0, bdd.run("check_ltlspec")) << bdd.err();
    const std::string out = bdd.out();
    int verdicts = 0;
    for (size_t at = out.find("-- specification"); at != std::string::npos; at = out.find("-- specification", at + 1)) {
      ++verdicts;
    }
    EXPECT_EQ(6, verdicts) << out;
  }
}

}  // namespace
