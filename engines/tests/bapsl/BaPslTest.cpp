// check_pslspec_ba agrees with check_pslspec: on a table of models and
// PSL properties, the negation of every true property is unsatisfiable and
// that of every false one satisfiable, with BDD and SAT decisions, with and
// without conflict feedback and without abstraction; -s looks for a
// witness of the formula itself; the command's refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/tests/EnginesShell.h"

namespace {

struct PslCase {
  const char* model;
  std::vector<const char*> properties;
};

const std::vector<PslCase> kCases = {
    {"MODULE main\nVAR a : boolean; b : boolean; c : 0..3;\n"
     "ASSIGN init(a) := TRUE; next(a) := !a; init(c) := 0; next(c) := (c + 1) mod 4;\n",
     {"always (a -> next! !a)", "eventually! b", "never {a ; a}", "always (c = 3 -> next (c = 0))",
      "(always a) | (eventually! (c = 2) & b)", "always (a | c = 1) & eventually! (c = 3)",
      "always (c = 0 -> a) & (b | !b)", "(always (c != 2)) | (always (c = 2 -> !a))", "always eventually! (c = 1 & !a)"}},
    {"MODULE main\nIVAR i : boolean;\nVAR x : boolean; y : boolean;\n"
     "ASSIGN init(x) := FALSE; next(x) := i; init(y) := FALSE; next(y) := x;\nFAIRNESS i\n",
     {"always (x -> next y)", "always eventually! x", "(eventually! x) & (never y)", "always ({x ; x} |-> {y}!)",
      "always (y -> x) | eventually! (x & !y)", "never {x ; !y}", "(x | y) | always (!x -> next (!y))"}},
};

// The verdicts of check_pslspec, in property order: "true" or "false".
std::vector<std::string> reference_verdicts(EnginesShell& m, size_t n) {
  std::vector<std::string> v;
  for (size_t i = 0; i < n; ++i) {
    EXPECT_EQ(0, m.run("check_pslspec -n " + std::to_string(i))) << m.err();
    const std::string out = m.out();
    v.push_back(out.find(" is true") != std::string::npos ? "true" : out.find(" is false") != std::string::npos ? "false" : "?");
  }
  return v;
}

std::string ba_verdict(EnginesShell& m, const std::string& command) {
  if (m.run(command) != 0) return "error: " + m.err();
  const std::string err = m.err();
  if (err.find("The formula is unsatisfiable") != std::string::npos) return "unsat";
  if (err.find("The formula is satisfiable") != std::string::npos) return "sat";
  return "undecided: " + err;
}

TEST(BaPsl, AgreesWithCheckPslspec) {
  const std::vector<std::string> variants = {"-b", "", "-b -f", "-f", "-a -b", "-a"};
  for (const PslCase& c : kCases) {
    std::string model = c.model;
    for (const char* p : c.properties) model += std::string("PSLSPEC ") + p + ";\n";
    EnginesShell m;
    ASSERT_TRUE(m.read_model(model));
    ASSERT_EQ(0, m.run("go")) << m.err();
    ASSERT_EQ(0, m.run("build_boolean_model")) << m.err();
    ASSERT_EQ(0, m.run("bmc_setup")) << m.err();
    ASSERT_EQ(0, m.run("set counter_examples 0"));
    const std::vector<std::string> ref = reference_verdicts(m, c.properties.size());
    for (size_t i = 0; i < c.properties.size(); ++i) {
      ASSERT_NE("?", ref[i]) << c.properties[i];
      for (const std::string& v : variants) {
        const std::string got = ba_verdict(m, "check_pslspec_ba " + v + " -n " + std::to_string(i));
        EXPECT_EQ(ref[i] == "true" ? "unsat" : "sat", got) << c.properties[i] << " with '" << v << "'";
      }
      // The formula itself (-s) has a fair path exactly when its negation
      // is not valid: a true property's formula has one.
      if (ref[i] == "true") {
        EXPECT_EQ("sat", ba_verdict(m, "check_pslspec_ba -b -s -n " + std::to_string(i))) << c.properties[i];
      }
    }
  }
}

TEST(BaPsl, TautologiesAndContradictionsNeedNoEngine) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model("MODULE main\nVAR a : boolean;\n"));
  ASSERT_EQ(0, m.run("go")) << m.err();
  ASSERT_EQ(0, m.run("set verbose_level 1"));
  // The negation of a | !a abstracts to a contradiction, of a & !a to a
  // tautology.
  EXPECT_EQ("unsat", ba_verdict(m, "check_pslspec_ba -b -p \"a | !a\""));
  EXPECT_NE(std::string::npos, m.err().find("The formula is equivalent to FALSE."));
  EXPECT_EQ("sat", ba_verdict(m, "check_pslspec_ba -b -p \"a & !a\""));
  EXPECT_NE(std::string::npos, m.err().find("The formula is equivalent to TRUE."));
}

TEST(BaPsl, Refusals) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model("MODULE main\nVAR a : boolean;\nPSLSPEC always ({a ; !a} |=> {a});\nPSLSPEC always a;\n"));
  EXPECT_EQ(1, m.run("check_pslspec_ba -b -n 1"));  // no model built
  ASSERT_EQ(0, m.run("go")) << m.err();
  EXPECT_EQ(1, m.run("check_pslspec_ba -n 1"));  // SAT decisions need the BMC setup
  EXPECT_EQ(1, m.run("check_pslspec_ba -b -n 0"));
  EXPECT_NE(std::string::npos, m.err().find("requires features that are not available"));
  for (const char* bad : {"-c x", "-e -1", "-n 0 -p a", "-q", "extra"}) {
    EXPECT_EQ(1, m.run(std::string("check_pslspec_ba ") + bad)) << bad;
    EXPECT_NE(std::string::npos, m.err().find("usage: check_pslspec_ba")) << bad;
  }
  // The abstraction layer is gone after each check: a second check works
  // (a is free, so always a is violated).
  EXPECT_EQ("sat", ba_verdict(m, "check_pslspec_ba -b -n 1"));
  EXPECT_EQ("sat", ba_verdict(m, "check_pslspec_ba -b -n 1"));
}

}  // namespace
