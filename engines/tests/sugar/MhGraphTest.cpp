// The Miyano-Hayashi graph: abw_mh_makegraph finds a fair path exactly for
// the automata of satisfiable properties (the BDD checker refutes their
// negation on a model where every word is a path), and says so when there
// is none; sugar_mh_makegraph (-s: the property itself, not its negation)
// lists lassos only for satisfiable properties.
#include <gtest/gtest.h>

#include <string>

#include "engines/tests/EnginesShell.h"
#include "engines/tests/sugar/SugarShellCases.h"

namespace {

const char* const kFree = "MODULE main\nVAR a : boolean; b : boolean;\n";

const char* const kFormulas[] = {
    "a until! b",
    "always a & eventually! !a",
    "eventually! (a & !a)",
    "always eventually! a",
    "(always eventually! a) & (eventually! always !a)",
    "eventually! {a;b}",
    "(never {a;b}) & (eventually! {a;b})",
    "always (a -> next! b) & always (b -> next! !b)",
    "next! (a & b)",
};

class MhGraph : public ::testing::Test {
 protected:
  // Whether some word satisfies the formula.
  bool satisfiable(const std::string& formula) {
    EXPECT_EQ(0, shell_.run("reset"));
    EXPECT_TRUE(shell_.load(std::string(kFree) + "PSLSPEC !(" + formula + ");\n", {"encode_variables", "build_model"}));
    EXPECT_EQ(0, shell_.run("check_pslspec -n 0")) << shell_.err();
    return sugar_verdict_of(shell_.out()) == "false";
  }
  EnginesShell shell_;
};

TEST_F(MhGraph, FairPathExactlyForSatisfiableProperties) {
  const std::string abw = shell_.write_temp("");
  for (const char* formula : kFormulas) {
    const bool expected = satisfiable(formula);
    ASSERT_EQ(0, shell_.run(std::string("abw_psl_to_aut -p \"") + formula + "\" -o " + abw)) << shell_.err();
    EXPECT_EQ(0, shell_.run("abw_mh_makegraph -i " + abw)) << shell_.err();
    const std::string out = shell_.out();
    EXPECT_EQ(expected, out.find("Found a loop back") != std::string::npos) << formula << "\n" << out;
    EXPECT_EQ(!expected, out.find("-- no fair path") != std::string::npos) << formula;
    EXPECT_NE(std::string::npos, out.find("MH_Graph_Build: The graph has")) << formula;
    ASSERT_EQ(0, shell_.run(std::string("sugar_mh_makegraph -s -k 4 -p \"") + formula + "\"")) << shell_.err();
    const std::string lassos = shell_.out();
    if (!expected) {
      EXPECT_NE(std::string::npos, lassos.find("-- no fair path found up to length 4")) << formula;
    }
    EXPECT_NE(std::string::npos, lassos.find("done")) << formula;
  }
}

TEST_F(MhGraph, BadInvocationsFail) {
  ASSERT_TRUE(shell_.load(kFree, {"encode_variables", "build_model"}));
  for (const char* c : {"abw_mh_makegraph", "abw_mh_makegraph -i /nonexistent.abw", "sugar_mh_makegraph -k x",
                        "sugar_mh_makegraph -h"})
    EXPECT_EQ(1, shell_.run(c)) << c;
}

}  // namespace
