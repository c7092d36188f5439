// abw_print_smv and abw_print_smv_new: the automaton of a property's
// negation, written by abw_psl_to_aut, read back and written as SMV text in
// every encoding (each classification mode and initial form, fairness or
// LTL acceptance), added to the model, gives check_ltlspec the BDD
// checker's verdict on the property; the writer's documented shapes hold.
#include <gtest/gtest.h>

#include <string>

#include "engines/tests/EnginesShell.h"
#include "engines/tests/sugar/SugarShellCases.h"

namespace {

const char* const kModels[] = {kSugarCycleModel, kSugarMachineModel};

const char* const kProperties[] = {
    "always (a -> next! b)", "eventually! b",          "a until! b",         "always eventually! a",
    "eventually! always a",  "a before b",             "always (a -> (b before_ c))",
    "never {a;b;a}",         "always eventually! {a;b}", "always (a | b | c)",
};

class AbwSmv : public ::testing::Test {
 protected:
  std::string ltl_verdict(const std::string& product) {
    EXPECT_EQ(0, shell_.run("reset"));
    EXPECT_TRUE(shell_.load(product, {"encode_variables", "build_model"})) << product << shell_.err();
    EXPECT_EQ(0, shell_.run("check_ltlspec")) << shell_.err();
    return sugar_verdict_of(shell_.out());
  }
  EnginesShell shell_;
};

TEST_F(AbwSmv, WrittenEncodingsGiveThePropertysVerdict) {
  const std::string abw = shell_.write_temp("");
  const std::string smv = shell_.write_temp("");
  const std::vector<std::string> encodings = {
      "abw_print_smv -l",          "abw_print_smv_new -l -m 1", "abw_print_smv_new -l -m 2",
      "abw_print_smv_new -l -m 3", "abw_print_smv_new -l -m 5", "abw_print_smv_new -l -m 3 -z 2",
  };
  for (const char* base : kModels)
    for (const char* property : kProperties) {
      ASSERT_EQ(0, shell_.run("reset"));
      ASSERT_TRUE(shell_.load(std::string(base) + "PSLSPEC " + property + ";\n", {"encode_variables", "build_model"}));
      ASSERT_EQ(0, shell_.run("check_pslspec -n 0")) << shell_.err();
      const std::string expected = sugar_verdict_of(shell_.out());
      ASSERT_EQ(0, shell_.run(std::string("abw_psl_to_aut -p \"!(") + property + ")\" -o " + abw)) << shell_.err();
      for (const std::string& encoding : encodings) {
        ASSERT_EQ(0, shell_.run(encoding + " -i " + abw + " -o " + smv)) << encoding << shell_.err();
        EXPECT_EQ(expected, ltl_verdict(std::string(base) + sugar_read_file(smv))) << property << " by " << encoding
                                                                               << "\non\n" << base;
        ASSERT_EQ(0, shell_.run("reset"));
        ASSERT_TRUE(shell_.load(base, {}));
      }
    }
}

// The fairness form with the model copied in front reads as a model whose
// fair states exist exactly when the automaton accepts a path.
TEST_F(AbwSmv, ModelCopiedInFrontAndFairnessForm) {
  const std::string abw = shell_.write_temp("-> s0\ns0 -> s0 Label \"a\"\ns0 -> s1 Label \"!a\"\ns1 -> s1 Label \"TRUE\"\nAcceptStates s0\n");
  const std::string model = shell_.write_temp(kModels[0]);
  const std::string smv = shell_.write_temp("");
  ASSERT_TRUE(shell_.load(kModels[0], {}));
  ASSERT_EQ(0, shell_.run("abw_print_smv_new -m 1 -i " + abw + " -M " + model + " -o " + smv + " -n 3"));
  EXPECT_NE(std::string::npos, shell_.err().find("Warning: option -n is ignored"));
  EXPECT_NE(std::string::npos, shell_.err().find("The ABW:"));
  const std::string text = sugar_read_file(smv);
  EXPECT_EQ(0U, text.find("MODULE main")) << text;
  EXPECT_NE(std::string::npos, text.find("FAIRNESS __Rempty__100;")) << text;
  EXPECT_NE(std::string::npos, text.find("--Counter Variable")) << text;
  // The automaton accepts a forever only: no path of the model, so no fair
  // path and "F FALSE" holds; with a free a, a path exists.
  ASSERT_EQ(0, shell_.run("reset"));
  ASSERT_TRUE(shell_.load(text + "LTLSPEC F FALSE;\n", {"encode_variables", "build_model"})) << text;
  ASSERT_EQ(0, shell_.run("check_ltlspec"));
  EXPECT_EQ("true", sugar_verdict_of(shell_.out()));
  const std::string free_model = shell_.write_temp("MODULE main\nVAR a : boolean;\n");
  ASSERT_EQ(0, shell_.run("abw_print_smv_new -m 3 -i " + abw + " -M " + free_model + " -o " + smv));
  ASSERT_EQ(0, shell_.run("reset"));
  ASSERT_TRUE(shell_.load(sugar_read_file(smv) + "LTLSPEC F FALSE;\n", {"encode_variables", "build_model"}));
  ASSERT_EQ(0, shell_.run("check_ltlspec"));
  EXPECT_EQ("false", sugar_verdict_of(shell_.out()));
}

TEST_F(AbwSmv, BadInvocationsFail) {
  ASSERT_TRUE(shell_.load(kModels[0], {}));
  for (const char* c : {"abw_print_smv", "abw_print_smv -x", "abw_print_smv_new", "abw_print_smv_new -i f extra"}) {
    EXPECT_EQ(1, shell_.run(c)) << c;
    EXPECT_NE(std::string::npos, shell_.err().find("usage: abw_print_smv")) << c;
  }
  EXPECT_EQ(1, shell_.run("abw_print_smv_new -i /nonexistent.abw"));
  EXPECT_NE(std::string::npos, shell_.err().find("cannot open"));
  EXPECT_EQ(1, shell_.run("abw_print_smv_new -i /dev/null -m 7"));
  EXPECT_NE(std::string::npos, shell_.err().find("the mode must be 1 to 5"));
}

}  // namespace
