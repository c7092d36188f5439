// Bounded model checking through PSL automata: on a table of properties and
// small models, sugar_check_pslspec_bmc and its zigzag form refute exactly
// the properties the BDD checker refutes (within a bound that covers every
// lasso of these models), at the first bound where check_pslspec_bmc does
// for properties it handles, and every counterexample re-executes on the
// model; an automaton written by abw_psl_to_aut for the negated property
// gives abw_check_bmc the same answer; the translation commands write text
// that reads back; bad invocations fail with their usage or message.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engines/tests/EnginesShell.h"
#include "engines/tests/sugar/SugarShellCases.h"

namespace {

const char* const kModels[] = {
    kSugarCycleModel,
    kSugarMachineModel,
    // Free inputs, with a fairness constraint.
    R"(MODULE main
IVAR c : boolean;
VAR a : boolean; b : boolean;
ASSIGN
  next(b) := c;
FAIRNESS b;
)",
};

struct BmcCase {
  const char* property;
  bool ltl;               // in the fragment check_pslspec_bmc handles
  const char* reference;  // an LTL formula of the same meaning, or null: check_pslspec decides
};

const BmcCase kCases[] = {
    {"always (a -> next! b)", true, nullptr},
    {"always (b -> next! a)", true, nullptr},
    {"eventually! b", true, nullptr},
    {"a until! b", true, nullptr},
    {"a until b", true, nullptr},
    {"always eventually! a", true, nullptr},
    {"eventually! always a", true, nullptr},
    {"a before b", true, nullptr},
    {"always (a -> (b before_ c))", true, nullptr},
    {"next_e[1:3] (b)", true, nullptr},
    {"always eventually! {a;b}", false, "G F (a & X b)"},
    {"never {a;b;a}", false, "G !(a & X (b & X a))"},
    {"always ({a;b} |-> {c})", false, "G ((a & X b) -> X c)"},
    {"always ({a} |=> {b[->]})", false, "G (a -> X F b)"},
    {"eventually! {b;a}", false, "F (b & X a)"},
};

constexpr int kBound = 7;

// The first bound with a counterexample, -1 when none was found.
int refuted_at(const std::string& out) {
  if (out.find(" is false") == std::string::npos) return -1;
  int bound = 0;
  for (size_t at = 0; (at = out.find("-- no counterexample found with bound ", at)) != std::string::npos; ++at) ++bound;
  return bound;
}

class PslBmc : public ::testing::Test {
 protected:
  bool load(const std::string& model) {
    return shell_.load(model, {"encode_variables", "build_model", "build_boolean_model", "bmc_setup"});
  }
  // The BDD checker's verdict on the case's property in the model.
  bool holds(const char* base, const BmcCase& c) {
    const std::string spec = c.reference != nullptr ? std::string("LTLSPEC ") + c.reference
                                                    : std::string("PSLSPEC ") + c.property;
    EXPECT_TRUE(load(std::string(base) + spec + ";\n")) << shell_.err();
    EXPECT_EQ(0, shell_.run(c.reference != nullptr ? "check_ltlspec -n 0" : "check_pslspec -n 0")) << shell_.err();
    const bool verdict = shell_.out().find("is true") != std::string::npos;
    EXPECT_EQ(0, shell_.run("reset"));
    return verdict;
  }
  // Runs a checking command on property 0 of a fresh copy of the model.
  std::string checked(const std::string& model, const std::string& command) {
    EXPECT_EQ(0, shell_.run("reset"));
    EXPECT_TRUE(load(model));
    EXPECT_EQ(0, shell_.run(command)) << command << "\n" << shell_.err();
    const std::string out = shell_.out();
    if (out.find(" is false") != std::string::npos) {
      EXPECT_EQ(0, shell_.run("execute_traces")) << command << "\n" << model << shell_.err();
      EXPECT_NE(std::string::npos, shell_.out().find("execution completed successfully")) << command;
    }
    return out;
  }

  EnginesShell shell_;
};

TEST_F(PslBmc, AgreesWithTheBddCheckerAndPlainBmc) {
  const std::string k = std::to_string(kBound);
  for (const BmcCase& c : kCases)
    for (const char* base : kModels) {
      const std::string model = std::string(base) + "PSLSPEC " + c.property + ";\n";
      const bool holds = this->holds(base, c);
      const int sugar = refuted_at(checked(model, "sugar_check_pslspec_bmc -n 0 -k " + k));
      const int zigzag = refuted_at(checked(model, "sugar_pslspec_zigzag_inc_bmc -n 0 -k " + k));
      EXPECT_EQ(holds, sugar == -1) << c.property << "\non\n" << base;
      EXPECT_EQ(holds, zigzag == -1) << c.property << " (zigzag)\non\n" << base;
      // Plain BMC refutes the same properties; it needs no loop for a
      // safety violation, the automaton's lasso does, so its bound may be
      // smaller.
      if (c.ltl) {
        const int plain = refuted_at(checked(model, "check_pslspec_bmc -n 0 -k " + k));
        EXPECT_EQ(plain == -1, sugar == -1) << c.property << "\non\n" << base;
        EXPECT_LE(plain, sugar) << c.property << "\non\n" << base;
      }
      ASSERT_EQ(0, shell_.run("reset"));
    }
}

// Comparisons are atoms of the automaton (its literal is the comparison's
// text): properties over enumerative and range variables get the BDD
// checker's verdict; they stopped with "PSL operator 191 not handled".
// So are exclusive ors, and the label texts of remainders, cases and word
// constants read back as expressions (they stopped with an internal error
// or a label that "is not a boolean expression").
TEST_F(PslBmc, ComparisonsAreAtoms) {
  const char* model = R"(MODULE main
VAR v0 : {red, blue}; v1 : {a, b, c}; v2 : boolean; v3 : boolean; k : 0..2; w : unsigned word[2];
ASSIGN
  init(w) := 0ud2_0;
  next(w) := case k = 2 : 0ud2_0; TRUE : w + 0ud2_1; esac;
  init(k) := 0;
  next(k) := case k = 2 : 0; TRUE : k + 1; esac;
  next(v0) := case k = 2 : blue; TRUE : {red, blue}; esac;
  next(v1) := case v2 : c; TRUE : {a, b}; esac;
)";
  const char* properties[] = {
      "always (eventually! (v0 = blue))",
      "always ((v2) -> eventually! ((v1 = c | v3)))",
      "always ((v2) -> next! (v1 = c))",
      "eventually! (k = 2 & v0 = red)",
      "always (k != 1 | next (k >= 2))",
      "never {k = 1 ; v1 = c}",
      "always (v1 = a -> next (v1 != c))",
      "always ((v2 xor v3) | (v2 xnor v3))",
      "eventually! (v2 xor v3)",
      "always eventually! ((k mod 2) = 1)",
      "always ((case v2 : k; TRUE : 0; esac) <= 1)",
      "always (w != 0ud2_3)",
      "always (w != 0ud2_2)",
      "always (w = 0ud2_1 -> next (w = 0ud2_2))",
      "always (signed(w) <= 0sd2_1)",
      "always (((w << 1) != 0ud2_2) | k != 1)",
      "always (select(w, 1, 1) = 0ud1_1 -> k = 2)",
      "always ((-(signed(w))) != 0sd2_1 | k = 0)",
      "always ((k = 1 ? w : 0ud2_1) = 0ud2_1)",
  };
  const std::string k = std::to_string(kBound);
  for (const char* property : properties) {
    const std::string full = std::string(model) + "PSLSPEC " + property + ";\n";
    ASSERT_TRUE(load(full)) << shell_.err();
    ASSERT_EQ(0, shell_.run("check_pslspec -n 0")) << shell_.err();
    const bool holds = shell_.out().find("is true") != std::string::npos;
    const std::string out = checked(full, "sugar_check_pslspec_bmc -n 0 -k " + k);
    EXPECT_EQ(std::string::npos, shell_.err().find("not handled")) << property << shell_.err();
    EXPECT_EQ(holds, refuted_at(out) == -1) << property << "\n" << out;
    ASSERT_EQ(0, shell_.run("reset"));
  }
}

TEST_F(PslBmc, AbwFileOfTheNegationGivesTheSameAnswer) {
  const std::string file = shell_.write_temp("");
  for (const BmcCase& c : kCases) {
    const std::string model = std::string(kModels[0]) + "PSLSPEC " + c.property + ";\n";
    const bool holds = this->holds(kModels[0], c);
    ASSERT_TRUE(load(model)) << shell_.err();
    const std::string negated = std::string("!(") + c.property + ")";
    ASSERT_EQ(0, shell_.run("abw_psl_to_aut -p \"" + negated + "\" -o " + file)) << shell_.err();
    // The listing reads back.
    ASSERT_EQ(0, shell_.run("read_abw -i " + file)) << shell_.err();
    const std::string out = checked(model, "abw_check_bmc -i " + file + " -k " + std::to_string(kBound));
    EXPECT_EQ(holds, out.find(" is false") == std::string::npos) << c.property;
    ASSERT_EQ(0, shell_.run("reset"));
  }
}

TEST_F(PslBmc, AbwZigzagAndTranslations) {
  const std::string file = shell_.write_temp("");
  const std::string text = shell_.write_temp("");
  ASSERT_TRUE(load(kModels[0]));
  // The negation of "always (a -> next! b)" is accepted on the model's cycle.
  ASSERT_EQ(0, shell_.run("abw_psl_to_aut -b -p \"!(always (a -> next! b))\" -o " + file)) << shell_.err();
  EXPECT_EQ(0, shell_.run("abw_zigzag_inc_bmc -i " + file + " -k 6")) << shell_.err();
  EXPECT_NE(std::string::npos, shell_.out().find(" is false"));
  EXPECT_EQ(0, shell_.run("execute_traces"));
  EXPECT_NE(std::string::npos, shell_.out().find("execution completed successfully"));
  EXPECT_EQ(0, shell_.run("abw_vis_get_nbw -d -i " + file)) << shell_.err();
  EXPECT_NE(std::string::npos, shell_.out().find("Accept States")) << shell_.out();
  EXPECT_EQ(0, shell_.run("abw_psl_to_waba -p \"a until b\" -o " + text)) << shell_.err();
  EXPECT_NE(std::string::npos, shell_.out().find("AcceptStates")) << "the listing goes to the output";
  EXPECT_NE(std::string::npos, sugar_read_file(text).find("aba {"));
}

// The trace of a run's output from its description on, without the trace
// number, so two runs' counterexamples compare.
std::string trace_text(const std::string& out) {
  const size_t at = out.find("Trace Description:");
  if (at == std::string::npos) return "";
  std::string text;
  std::istringstream in(out.substr(at));
  for (std::string line; std::getline(in, line);) {
    if (line.find("DEBUG") != std::string::npos || line.empty()) continue;
    const size_t state = line.find("State: ");
    if (state != std::string::npos) line = line.substr(0, state) + line.substr(line.find('.', state));
    text += line + "\n";
  }
  return text;
}

// Each run of an automaton file declares its own translation layer and
// removes it: the model's trace symbols, first listed during a run, must not
// keep the removed layer's symbols, so a second run (and a simulation
// afterwards) repeats the first run's counterexample.
TEST_F(PslBmc, AbwRunsRepeatTheirCounterexample) {
  const std::string file = shell_.write_temp("");
  ASSERT_TRUE(load(kModels[0]));
  ASSERT_EQ(0, shell_.run("abw_psl_to_aut -b -p \"!(always (a -> next! b))\" -o " + file)) << shell_.err();
  for (const std::string command : {"abw_check_bmc -k 6 -i ", "abw_zigzag_inc_bmc -k 6 -i "}) {
    ASSERT_EQ(0, shell_.run(command + file)) << shell_.err();
    const std::string first = trace_text(shell_.out());
    ASSERT_NE("", first) << command << shell_.out();
    ASSERT_EQ(0, shell_.run(command + file)) << shell_.err();
    EXPECT_EQ(first, trace_text(shell_.out())) << command << shell_.err();
    EXPECT_EQ(std::string::npos, shell_.err().find("internal error")) << command << shell_.err();
  }
  ASSERT_EQ(0, shell_.run("bmc_pick_state")) << shell_.err();
  EXPECT_EQ(0, shell_.run("bmc_simulate -k 2")) << shell_.err();
  EXPECT_EQ(std::string::npos, shell_.err().find("internal error")) << shell_.err();
}

struct Refusal {
  const char* command;
  const char* message;
};

const Refusal kRefusals[] = {
    {"sugar_check_pslspec_bmc -h", "usage: sugar_check_pslspec_bmc"},
    {"sugar_check_pslspec_bmc -k x", "usage: sugar_check_pslspec_bmc"},
    {"sugar_check_pslspec_bmc -n 0 -p \"a\"", "usage: sugar_check_pslspec_bmc"},
    {"sugar_check_pslspec_bmc -n 5", "not valid"},
    {"abw_check_bmc", "usage: abw_check_bmc"},
    {"abw_check_bmc -i /nonexistent/file.abw", "cannot open"},
    {"abw_zigzag_inc_bmc -k 2", "usage: abw_zigzag_inc_bmc"},
    {"abw_vis_get_nbw -x", "usage: abw_vis_get_nbw"},
    {"abw_psl_to_aut extra", "usage: abw_psl_to_aut"},
    {"abw_psl_to_waba", "No property given"},
    {"sugar_pslspec_zigzag_inc_bmc -p \"within! ({a}, b) {c}\"", "within_"},
    // An operator the automata do not take: its message and the expression.
    {"sugar_check_pslspec_bmc -p \"eventually! (a abort b)\"",
     "Sugar_PellumAutomatonGenerate: unknown PSL operator 1045\n--- PSL expression = (a abort b)\n"},
};

TEST_F(PslBmc, BadInvocationsFail) {
  ASSERT_TRUE(load(std::string(kModels[0]) + "PSLSPEC always a;\n"));
  for (const Refusal& r : kRefusals) {
    EXPECT_EQ(1, shell_.run(r.command)) << r.command;
    EXPECT_NE(std::string::npos, shell_.err().find(r.message)) << r.command << "\n" << shell_.err();
  }
  // An ABW label that does not read as an expression is an error, not a
  // conjunct left out (the move would be enabled under every letter).
  const std::string bad = shell_.write_temp("-> s0\ns0 -> s0 Label \"a &\"\nAcceptStates s0\n");
  for (const std::string c : {"abw_check_bmc -k 2 -i ", "abw_zigzag_inc_bmc -k 2 -i ", "abw_print_smv -i "}) {
    EXPECT_EQ(1, shell_.run(c + bad)) << c;
    EXPECT_NE(std::string::npos, shell_.err().find("the label \"a &\" is not a boolean expression")) << c;
  }
  // A loop outside every bound's range skips the bounds with a warning.
  EXPECT_EQ(0, shell_.run("sugar_check_pslspec_bmc -n 0 -l 2 -k 3"));
  EXPECT_NE(std::string::npos, shell_.err().find("problem with bound 2 and loopback 2 is not allowed: skipped"));
  // Without bmc_setup the checking commands say what to run.
  ASSERT_EQ(0, shell_.run("reset"));
  ASSERT_TRUE(shell_.load(std::string(kModels[0]) + "PSLSPEC always a;\n", {"encode_variables", "build_model"}));
  EXPECT_EQ(1, shell_.run("sugar_check_pslspec_bmc -n 0"));
  EXPECT_EQ(1, shell_.run("abw_check_bmc -i /dev/null"));
}

}  // namespace
