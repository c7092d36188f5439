// abw_psl_to_smv: the SMV text of a property's negated automaton, added to
// the model, must give the BDD checker's verdict on the property itself
// (check_pslspec where it handles the property, an equivalent LTL formula
// for the suffix implications it does not handle), on a few small models;
// and the command's refusals fail with their message and status 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engines/tests/EnginesShell.h"

namespace {

// Three models over the free names a, b, c: everything allowed, a fixed
// cycle of four states, and a small nondeterministic machine.
const char* const kModels[] = {
    "MODULE main\nVAR a : boolean; b : boolean; c : boolean;\n",
    R"(MODULE main
VAR a : boolean; b : boolean; c : boolean; s : 0..3;
ASSIGN
  init(s) := 0;
  next(s) := case s = 3 : 0; TRUE : s + 1; esac;
  a := s = 0 | s = 2;
  b := s = 1;
  c := s != 3;
)",
    R"(MODULE main
VAR a : boolean; b : boolean; c : boolean;
ASSIGN
  init(a) := TRUE;
  next(a) := b;
  init(b) := FALSE;
  next(b) := !b | c;
)",
};

std::string verdict_of(const std::string& out) {
  if (out.find("is true") != std::string::npos) return "true";
  if (out.find("is false") != std::string::npos) return "false";
  return "none: " + out;
}

std::string read_file(const std::string& name) {
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PslToSmv : public ::testing::Test {
 protected:
  // The verdict of the first property of the model, by `command`.
  std::string reference(const std::string& model, const std::string& command) {
    EXPECT_TRUE(shell_.load(model, {"encode_variables", "build_model"}));
    EXPECT_EQ(0, shell_.run(command)) << shell_.err();
    return verdict_of(shell_.out());
  }

  // The verdict of the base model with the translation of `selection` (in
  // `model`) added.
  std::string through_automaton(const std::string& model, const std::string& base, const std::string& selection) {
    const std::string file = shell_.write_temp("");
    EXPECT_EQ(0, shell_.run("reset"));
    EXPECT_TRUE(shell_.load(model, {}));
    EXPECT_EQ(0, shell_.run("abw_psl_to_smv " + selection + " -o " + file)) << shell_.err();
    const std::string product = base + read_file(file);
    EXPECT_EQ(0, shell_.run("reset"));
    EXPECT_TRUE(shell_.load(product, {"encode_variables", "build_model"}));
    EXPECT_EQ(0, shell_.run("check_ltlspec")) << shell_.err();
    const std::string v = verdict_of(shell_.out());
    EXPECT_EQ(0, shell_.run("reset"));
    return v;
  }

  EnginesShell shell_;
};

// Properties that check_pslspec decides, written as they are in a model.
const char* const kCheckedProperties[] = {
    "always (a -> next! b)",
    "a until! b",
    "a until b",
    "a until!_ b",
    "a until_ b",
    "[a U b]",
    "a before b",
    "a before! b",
    "a before_ b",
    "a before!_ b",
    "always (a -> (b until! c))",
    "always (a -> (b before_ c))",
    "always {{a}:{b}}",
    "eventually! {a;b}",
    "never {a;b}",
    "always {a;b[*];c}",
    "never {a; b[*]; c}",
    "always {{a} && {b}}",
    "always {{a} | {b;c}}",
    "always {{a} & {b;c}}",
    "next_e[1:3] (a)",
    "always (a -> next_a[0:2] (c))",
    "next[2] (a)",
    "a & (X! b)",
    "always eventually! a",
    "eventually! always a",
    "!(a until b)",
    "(a until b) <-> (c before a)",
};

TEST_F(PslToSmv, AgreesWithThePslChecker) {
  for (const char* property : kCheckedProperties)
    for (const char* base : kModels) {
      const std::string model = std::string(base) + "PSLSPEC " + property + ";\n";
      const std::string expected = reference(model, "check_pslspec -n 0");
      EXPECT_EQ(expected, through_automaton(model, base, "-n 0")) << property << "\non\n" << base;
    }
}

// Suffix implications, with an LTL formula of the same meaning.
struct SuffixCase {
  const char* property;
  const char* ltl;
};

const SuffixCase kSuffixCases[] = {
    {"always ({a;b} |-> {c})", "G ((a & X b) -> X c)"},
    {"always ({a;b} |=> {c})", "G ((a & X b) -> X X c)"},
    {"{a} |=> {b;c}", "a -> (X b & X X c)"},
    {"always ({a} |-> {b;c})", "G (a -> (b & X c))"},
    {"{a[*2]} |-> {b}", "(a & X a) -> X b"},
    {"always ({a} |-> {b[*];c})", "G (a -> (b U c))"},
    {"always ({a} |=> {b[->]})", "G (a -> X F b)"},
    {"always ({{a} | {b}} |-> {c})", "G ((a | b) -> c)"},
    {"always ({{a;b} && {c;c}} |-> {a})", "G ((a & c & X (b & c)) -> X a)"},
    {"always ({{a}:{b}} |-> {c})", "G ((a & b) -> c)"},
    {"{a;b} (G c)", "(a & X b) -> X G c"},
    {"always ({a} (b until! c))", "G (a -> (b U c))"},
};

TEST_F(PslToSmv, SuffixImplicationsAgreeWithLtl) {
  for (const SuffixCase& c : kSuffixCases)
    for (const char* base : kModels) {
      const std::string expected = reference(std::string(base) + "LTLSPEC " + c.ltl + ";\n", "check_ltlspec -n 0");
      const std::string selection = std::string("-p \"") + c.property + "\"";
      EXPECT_EQ(expected, through_automaton(base, base, selection)) << c.property << "\non\n" << base;
    }
}

TEST_F(PslToSmv, WritesToTheOutputWithoutAFile) {
  ASSERT_TRUE(shell_.load(kModels[0], {}));
  EXPECT_EQ(0, shell_.run("abw_psl_to_smv -p \"always a\""));
  const std::string out = shell_.out();
  EXPECT_NE(std::string::npos, out.find("FAIRNESS __Rempty__")) << out;
  EXPECT_NE(std::string::npos, out.find("LTLSPEC F FALSE")) << out;
}

// Refused operators and bad invocations fail with status 1 and a message.
struct Refusal {
  const char* args;
  const char* message;
};

const Refusal kRefusals[] = {
    {"-p \"within! ({a}, b) {c}\"", "within_* \"1017\" operator not yet handled"},
    {"-p \"whilenot (a) {b}\"", "whilenot_* \"1022\" operator not yet handled"},
    {"-p \"next_event (a) (b)\"", "next_* \"1030\" operator not yet handled"},
    {"-p \"always (a -> whilenot! (b) {c})\"", "whilenot_* \"1021\" operator not yet handled"},
    {"-p \"!(within ({a}, b) {c})\"", "within_* \"1018\" operator not yet handled"},
    {"-p \"next[c] (a)\"", "must be a constant positive integer number"},
    {"-p \"a abort b\"", "unknown PSL operator 1045\n--- PSL expression = "},
    {"", "usage: abw_psl_to_smv"},
    {"-n 0 -p \"a\"", "usage: abw_psl_to_smv"},
    {"-h", "usage: abw_psl_to_smv"},
    {"-n 7", "not valid"},
};

TEST_F(PslToSmv, RefusalsFailWithAMessage) {
  ASSERT_TRUE(shell_.load(std::string(kModels[0]) + "PSLSPEC always a;\n", {}));
  for (const Refusal& r : kRefusals) {
    EXPECT_EQ(1, shell_.run(std::string("abw_psl_to_smv ") + r.args)) << r.args;
    EXPECT_NE(std::string::npos, shell_.err().find(r.message)) << r.args << "\n" << shell_.err();
  }
  // The shell goes on: a good translation still works.
  EXPECT_EQ(0, shell_.run("abw_psl_to_smv -n 0"));
}

}  // namespace
