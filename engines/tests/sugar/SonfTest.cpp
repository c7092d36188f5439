// psl_printSONFSMV_date07 and psl_printSONFSMV: the observer text of a
// property's negation (-x), composed with the model, must give check_ltlspec
// the verdict the BDD checker gives the property (where check_pslspec
// refuses the property, the verdict of its automaton through
// abw_psl_to_smv); the suffix-operator and SONF rewritings they run; and
// the command's options and refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/NodeTypes.h"
#include "engines/core/sugar/PslNormalize.h"
#include "engines/core/sugar/PslPrint.h"
#include "engines/core/sugar/SonfRewrite.h"
#include "engines/tests/EnginesShell.h"
#include "engines/tests/sugar/SugarShellCases.h"

namespace {

// A model as its variable declarations and the rest of its main module, so
// that a complete observer module (-c), which declares the property's
// symbols itself, can take the model's other declarations and its body.
struct Model {
  const char* name;
  std::vector<std::string> decls;  // "name : type;"
  const char* body;
};

const Model kModels[] = {
    {"free", {"a : boolean;", "b : boolean;", "c : boolean;"}, ""},
    {"cycle",
     {"a : boolean;", "b : boolean;", "c : boolean;", "s : 0..3;"},
     "ASSIGN\n  init(s) := 0;\n  next(s) := (s + 1) mod 4;\n  a := s = 0 | s = 2;\n  b := s = 1;\n  c := s != 3;\n"},
    {"machine",
     {"a : boolean;", "b : boolean;", "c : boolean;"},
     "ASSIGN\n  init(a) := TRUE;\n  next(a) := b;\n  init(b) := FALSE;\n  next(b) := !b | c;\n"},
};

std::string text_of(const Model& m) {
  std::string t = "MODULE main\n";
  for (const std::string& d : m.decls) t += "VAR " + d + "\n";
  return t + m.body;
}

class Sonf : public ::testing::Test {
 protected:
  std::string verdict(const std::string& model, const std::string& command) {
    EXPECT_EQ(0, shell_.run("reset"));
    EXPECT_TRUE(shell_.load(model, {"encode_variables", "build_model"})) << model;
    EXPECT_EQ(0, shell_.run(command)) << shell_.err();
    return sugar_verdict_of(shell_.out());
  }

  // The property's verdict: the BDD checker's, else its automaton's.
  std::string reference(const Model& m, const std::string& property) {
    const std::string v = verdict(text_of(m) + "PSLSPEC " + property + ";\n", "check_pslspec");
    if (v == "true" || v == "false") return v;
    const std::string file = shell_.write_temp("");
    EXPECT_EQ(0, shell_.run("reset"));
    EXPECT_TRUE(shell_.load(text_of(m), {}));
    EXPECT_EQ(0, shell_.run("abw_psl_to_smv -p \"" + property + "\" -o " + file)) << shell_.err();
    return verdict(text_of(m) + sugar_read_file(file), "check_ltlspec");
  }

  // The observer text of the command with `options`, written with the
  // model loaded.
  std::string observers(const std::string& model, const std::string& options, const std::string& property,
                        const std::vector<std::string>& commands = {}) {
    const std::string file = shell_.write_temp("");
    EXPECT_EQ(0, shell_.run("reset"));
    EXPECT_TRUE(shell_.load(model, commands));
    EXPECT_EQ(0, shell_.run("psl_printSONFSMV_date07 " + options + " -p \"" + property + "\" -o " + file))
        << property << "\n" << shell_.err();
    return sugar_read_file(file);
  }

  // The model with the observers: appended to its main module, or, for a
  // complete module (-c), the model's other declarations and body put
  // after the property's symbols.
  std::string composed(const Model& m, const std::string& text, bool complete) {
    if (!complete) return text_of(m) + text;
    const size_t cut = text.find("--variables for normalization symbols");
    EXPECT_NE(std::string::npos, cut) << text;
    std::string middle;
    for (const std::string& d : m.decls) {
      const std::string name = d.substr(0, d.find(' '));
      if (text.find("VAR " + name + " :") == std::string::npos) middle += "VAR " + d + "\n";
    }
    return text.substr(0, cut) + middle + m.body + text.substr(cut);
  }

  std::string through_observers(const Model& m, const std::string& options, const std::string& property,
                                const std::vector<std::string>& commands = {}) {
    const bool complete = options.find("-c") != std::string::npos;
    const std::string text = observers(text_of(m), options, property, commands);
    return verdict(composed(m, text, complete), "check_ltlspec");
  }

  EnginesShell shell_;
};

// Suffix implications (overlapping, non-overlapping, with property
// consequences), SEREs with repetitions that the rewriting turns into LTL
// and ones it leaves to observer automata (repeated compound SEREs, goto
// and non-consecutive repetition, a SERE conjunction), strong SERE
// consequences and weak and strong temporal operators.
const char* const kProperties[] = {
    "always ({a;b} |-> {c}!)",
    "always ({a;b} |=> {c}!)",
    "always ({a;b} (c))",
    "always ({a[*];b} |-> {c}!)",
    "always ({a[+];b} |-> {c}!)",
    "always ({a} |-> {b[*];c}!)",
    "always ({a;b[*];c} |-> {a}!)",
    "always ({{a} | {b;c}} |-> {c}!)",
    "always ({{a}:{b;c}} |-> {a}!)",
    "always ({a[*]} (c))",
    "always ({a[*2]} |-> {b}!)",
    "always ({{a;b}[*];c} |-> {a}!)",
    "always ({{a;b}[+]} (c))",
    "always ({a[->]} (b))",
    "always ({a[=2]} (c))",
    "always ({{a} && {b[*]}} (c))",
    "always ({a} |-> {{b;c}[*];a}!)",
    "never {{a;c}[*];b;b}",
    "never {a;b}",
    "always {a;b[*];c}",
    "eventually! {{a;b}[+]}",
    "always (a -> eventually! {b;{c;a}[*];b})",
    "a until! b",
    "a until b",
    "a until_ b",
    "b before c",
    "a before!_ b",
    "always (a -> next_e[1:3] (c))",
    "always (a -> next_a[0:2] (c))",
    "next_event! (b) (c)",
    "always (a -> next! b)",
    "always eventually! a",
};

TEST_F(Sonf, CompleteObserversGiveThePropertysVerdict) {
  for (const char* property : kProperties)
    for (const Model& m : kModels)
      EXPECT_EQ(reference(m, property), through_observers(m, "-x -c", property)) << property << " on " << m.name;
}

// Without -c the text goes into the model's main module; with -a every
// observer has its own JUSTICE; with -g every observer is the general
// translation of its whole term (whose labels name the variables that
// replace suffix operators); with -l the premise automata come from the
// automata library (which needs the model's encoding, and has no goto
// repetition).
TEST_F(Sonf, ObserverFormsAgree) {
  const char* const properties[] = {
      "always ({{a;b}[*];c} |-> {a}!)", "never {{a;c}[*];b;b}", "always (a -> eventually! {b;{c;a}[*];b})",
      "always ({{a} && {b[*]}} (c))",   "always ({a;b} |-> {c}!)",
  };
  for (const char* property : properties)
    for (const Model& m : kModels) {
      const std::string expected = reference(m, property);
      EXPECT_EQ(expected, through_observers(m, "-x", property)) << property << " on " << m.name;
      EXPECT_EQ(expected, through_observers(m, "-x -a", property)) << property << " on " << m.name;
      EXPECT_EQ(expected, through_observers(m, "-x -g", property)) << property << " on " << m.name;
      EXPECT_EQ(expected, through_observers(m, "-x -l", property, {"encode_variables"}))
          << property << " on " << m.name;
    }
}

// Without -x the specification says that no path satisfies the property:
// on the one path of the cycle, the opposite of the property's verdict.
TEST_F(Sonf, WithoutNegationNoPathSatisfiesTheProperty) {
  const Model& cycle = kModels[1];
  for (const char* property : kProperties) {
    const std::string v = reference(cycle, property);
    EXPECT_EQ(v == "true" ? "false" : "true", through_observers(cycle, "-c", property)) << property;
  }
}

// Integer and enumerative symbols are declared with their own types, and
// the model's constants are not declared: the complete module reads.
TEST_F(Sonf, CompleteModuleDeclaresSymbolsWithTheirTypes) {
  const Model counter{"counter",
                      {"x : 0..3;", "st : {idle, busy};"},
                      "ASSIGN\n  init(x) := 0;\n  next(x) := (x + 1) mod 4;\n  init(st) := idle;\n"
                      "  next(st) := case x = 2 : busy; TRUE : idle; esac;\n"};
  const std::string text = observers(text_of(counter), "-x -c", "always ({x = 1; x = 2} |-> {st = busy}!)");
  EXPECT_EQ(std::string::npos, text.find("VAR x : boolean")) << text;
  EXPECT_EQ(std::string::npos, text.find("VAR busy")) << text;
  // st is busy exactly when x is 3.
  const struct {
    const char* property;
    const char* verdict;
  } cases[] = {
      {"always ({x = 1; x = 2} |-> {st = busy}!)", "false"},
      {"always ({x = 2; x = 3} |-> {st = busy}!)", "true"},
      {"always ({x = 0; {x != 0}[*]; x = 3} |-> {st = idle}!)", "false"},
      {"always ({x = 0; {x != 0}[*]; x = 3} |-> {st = busy}!)", "true"},
      {"always ({{x = 0; x = 1}[+]; x = 2} |-> {st = idle}!)", "true"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.verdict, reference(counter, c.property)) << c.property;
    EXPECT_EQ(c.verdict, through_observers(counter, "-x -c", c.property)) << c.property;
  }
}

// The rewriting of suffix operators into LTL: the examples of the
// normal form, read through the PSL printer.
TEST_F(Sonf, SuffixOperatorsBecomeLtl) {
  const struct {
    const char* property;
    const char* expected;
  } cases[] = {
      {"{a} |-> {c}!", "(a -> c)"},
      {"{a[*0]} |-> {c}!", "TRUE"},
      {"{{a}|{b}} |-> {c}!", "((a -> c) & (b -> c))"},
      {"{a;b} |-> {c}!", "(a -> X! ((b -> c)))"},
      {"{{a}:{b}} |-> {c}!", "(a -> (b -> c))"},
      {"{a[*];b} (c)", "[!(a) V (b -> c)]"},
      {"!({a[+];b} (!c))", "(a & X! ((a until! (b & c))))"},
      {"!({a;b} (!c))", "(a & X! ((b & c)))"},
  };
  PellumEnv* env = shell_.env();
  for (const auto& c : cases) {
    Node* f = Sugar_parse_psl_string(env, c.property);
    ASSERT_NE(nullptr, f) << c.property;
    if (node_get_type(f) == CONTEXT) f = node_get_right(f);
    Node* p = nullptr;
    ASSERT_TRUE(shell_.guarded([&] {
      p = PslNNF(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), f);
      for (char changed = 1; changed != 0;) p = PSL_suffix_operators_rewrite_1(env, p, &changed);
    })) << c.property << "\n" << shell_.err();
    EXPECT_EQ(c.expected, psl_node_text(env, p)) << c.property;
  }
}

// SONF terms split at their SERE's concatenation (two fresh variables
// joined by X!) and disjunction (both variables declared, unused under
// |->); a second rewriting in the environment reuses the variables.
TEST_F(Sonf, SonfTermsSplitWithFreshVariables) {
  PellumEnv* env = shell_.env();
  const auto rewrite = [env](const char* text, std::vector<Node*>* vars) {
    Node* f = Sugar_parse_psl_string(env, text);
    EXPECT_NE(nullptr, f) << text;
    if (f != nullptr && node_get_type(f) == CONTEXT) f = node_get_right(f);
    EXPECT_TRUE(psl_is_sonf_term(f)) << text;
    char changed = 0;
    Node* r = PSL_sonf_rewrite_1(env, f, vars, &changed);
    EXPECT_EQ(1, changed) << text;
    return psl_node_text(env, r);
  };
  std::vector<Node*> vars;
  const std::string concat = rewrite("always (p -> {a;b} (c))", &vars);
  ASSERT_EQ(2u, vars.size());
  const std::string p1 = psl_node_text(env, vars[0]);
  const std::string p2 = psl_node_text(env, vars[1]);
  EXPECT_EQ(0u, p1.find("__date07_P"));
  EXPECT_EQ("(always ((" + p1 + " -> X! (" + p2 + "))) & (always ((p -> (a -> " + p1 + "))) & always ((" + p2 +
                " -> (b -> c)))))",
            concat);
  EXPECT_EQ(concat, rewrite("always (p -> {a;b} (c))", &vars));
  ASSERT_EQ(4u, vars.size());
  EXPECT_EQ(vars[0], vars[2]);
  EXPECT_EQ(vars[1], vars[3]);
  vars.clear();
  EXPECT_EQ("(always ((p -> (a -> c))) & always ((p -> (b -> c))))", rewrite("always (p -> {{a} | {b}} (c))", &vars));
  EXPECT_EQ(2u, vars.size());
}

// A SONF term over a repetition of a SERE is split by fresh variables, and
// printing a property again in the same environment reuses its variables
// and its observer names.
TEST_F(Sonf, FreshVariablesAndObserverNamesRepeat) {
  ASSERT_TRUE(shell_.load(text_of(kModels[0]), {}));
  const auto twice = [this](const std::string& property) {
    EXPECT_EQ(0, shell_.run("psl_printSONFSMV_date07 " + property));
    const std::string first = shell_.out();
    EXPECT_EQ(0, shell_.run("psl_printSONFSMV_date07 " + property));
    return std::make_pair(first, shell_.out());
  };
  const auto vars = twice("-p \"always ({{a;b}[+]} (c))\"");
  EXPECT_NE(std::string::npos, vars.first.find("VAR __date07_P")) << vars.first;
  EXPECT_EQ(vars.first, vars.second);
  const auto observed = twice("-x -p \"always ({{a;b}[*];c} |-> {a}!)\"");
  const size_t at = observed.first.find("q_SC_L_");
  ASSERT_NE(std::string::npos, at) << observed.first;
  EXPECT_NE(std::string::npos, observed.second.find(observed.first.substr(at, 13))) << observed.second;
}

TEST_F(Sonf, FairnessOfObservers) {
  ASSERT_TRUE(shell_.load(text_of(kModels[0]), {}));
  const std::string property = " -p \"always ({{a;b}[*];c} |-> {a}!)\"";
  ASSERT_EQ(0, shell_.run("psl_printSONFSMV_date07 -x" + property));
  std::string out = shell_.out();
  EXPECT_NE(std::string::npos, out.find("-- OBSERVERS FOR SOS FAIRNESSES")) << out;
  EXPECT_NE(std::string::npos, out.find("JUSTICE RFAll")) << out;
  EXPECT_NE(std::string::npos, out.find("MODULE MR__Rempty__(__Rempty__i, RFAll)")) << out;
  ASSERT_EQ(0, shell_.run("psl_printSONFSMV_date07 -x -a" + property));
  out = shell_.out();
  EXPECT_EQ(std::string::npos, out.find("OBSERVERS")) << out;
  EXPECT_NE(std::string::npos, out.find("JUSTICE\n   __Rempty__")) << out;
  // Without suffix operators left there is no observer text.
  ASSERT_EQ(0, shell_.run("psl_printSONFSMV_date07 -c -p \"always a\""));
  out = shell_.out();
  EXPECT_NE(std::string::npos, out.find("\nMODULE main\n\n--variables for model symbols: \nVAR a : boolean;\n")) << out;
  EXPECT_EQ(std::string::npos, out.find("OBSERVERS")) << out;
}

struct Usage {
  const char* args;
  int status;
  const char* message;  // on the error stream; "" for none
};

TEST_F(Sonf, OptionsAndRefusals) {
  ASSERT_TRUE(shell_.load(text_of(kModels[0]) + "PSLSPEC always a;\nPSLSPEC always b;\n", {}));
  const Usage cases[] = {
      {"-h", 1, "Usage: psl_printSONFSMV_date07"},
      {"-p \"a\" -p \"b\"", 1, "Usage: psl_printSONFSMV_date07"},
      {"-p \"a\" -n 0", 1, "Usage: psl_printSONFSMV_date07"},
      {"-n 0 -n 1", 1, "Usage: psl_printSONFSMV_date07"},
      {"-m -o x.smv", 1, "Usage: psl_printSONFSMV_date07"},
      {"-o x.smv -m", 1, "Usage: psl_printSONFSMV_date07"},
      {"-p \"always (\"", 1, "error in parsing formula"},
      {"", 1, "PSL_CommandPrintSONFSMV_date07: no formula specified"},
      {"-n 7", 1, ""},
      {"-p \"a\" extra", 0, "You specified one or more invalid options."},
      {"-z", 0, ""},  // the option parser says why on the process's error stream
      {"-l -x -p \"always ({{a;b}[*];c} |-> {a}!)\"", 1, "needs the model's encoding"},
      {"-p \"AG a\"", 0, "psl_print_SONF_DATE_internal: formula cannot be OBE"},
  };
  for (const Usage& u : cases) {
    EXPECT_EQ(u.status, shell_.run(std::string("psl_printSONFSMV_date07 ") + u.args)) << u.args;
    const std::string err = shell_.err();
    if (*u.message != '\0') { EXPECT_NE(std::string::npos, err.find(u.message)) << u.args << "\n" << err; }
    if (*u.message == '\0') { EXPECT_EQ(std::string::npos, err.find("Usage")) << u.args << "\n" << err; }
  }
  // -n before -p takes the formula of -p.
  ASSERT_EQ(0, shell_.run("psl_printSONFSMV_date07 -n 0 -p \"always c\""));
  EXPECT_NE(std::string::npos, shell_.out().find("INVAR\n\tc")) << shell_.out();
  // -o appends, and says so on the previous output.
  const std::string file = shell_.write_temp("-- kept\n");
  ASSERT_EQ(0, shell_.run("psl_printSONFSMV_date07 -n 1 -o " + file));
  EXPECT_NE(std::string::npos, shell_.out().find("Output to file: " + file)) << shell_.out();
  const std::string written = sugar_read_file(file);
  EXPECT_EQ(0u, written.find("-- kept\n")) << written;
  EXPECT_NE(std::string::npos, written.find("LTLSPEC")) << written;
}

// The fmcad flavour: suffix operators replaced by variables, each with its
// observer, the LTL part as a specification or as tableau modules (-t);
// the monolithic form (-s -g) translates the whole property.
TEST_F(Sonf, FmcadFlavourGivesThePropertysVerdict) {
  const char* const properties[] = {"always ({a;b} |-> {c}!)", "never {{a;c}[*];b;b}", "always ({a[->]} (b))",
                                    "a until! b"};
  for (const char* property : properties)
    for (const Model& m : kModels) {
      const std::string expected = reference(m, property);
      for (const char* options : {"-x", "-x -t", "-x -s -g"}) {
        const std::string file = shell_.write_temp("");
        EXPECT_EQ(0, shell_.run("reset"));
        EXPECT_TRUE(shell_.load(text_of(m), {}));
        EXPECT_EQ(0, shell_.run(std::string("psl_printSONFSMV ") + options + " -p \"" + property + "\" -o " + file))
            << shell_.err();
        EXPECT_EQ(expected, verdict(text_of(m) + sugar_read_file(file), "check_ltlspec"))
            << property << " " << options << " on " << m.name;
      }
    }
  EXPECT_EQ(0, shell_.run("reset"));
  ASSERT_TRUE(shell_.load(text_of(kModels[0]), {}));
  EXPECT_EQ(1, shell_.run("psl_printSONFSMV -s -p \"a until! b\""));
  EXPECT_NE(std::string::npos, shell_.err().find("not a SONF term")) << shell_.err();
}

}  // namespace
