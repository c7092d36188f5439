// Hierarchical localisation: written localisations read back through the
// reader and the flattener, and give the original model's verdicts on the
// properties over the localised names (recursive mode), or at least its
// "true" verdicts (non-recursive mode, where unexplored variables are
// free); invariants checked on the localisation of their instance get the
// verdicts of check_invar, counterexamples replayed on the whole model;
// the commands' refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "engines/tests/EnginesShell.h"
#include "engines/tests/hrc/HrcTestSupport.h"

namespace {

// Drives the localisation commands end to end through EnginesShell and judges them by comparing
// verdicts. The tests of written models send the output through a temporary file into a second
// shell, so the text must parse and build before its verdicts are compared with those of the shell
// holding the whole model. The check_invar_local tests stay in one shell and match its printed
// verdicts against hand-worked ones, in one test also against check_invar in a fresh shell. The
// models are small enough to trace by hand, and their expected texts depend on which variables
// read which.
const char* kCells = R"(
MODULE cell(inp, en)
VAR
  v : boolean;
  w : 0..3;
DEFINE
  out := v & en;
ASSIGN
  init(v) := FALSE;
  next(v) := inp;
  init(w) := 0;
  next(w) := case w < 3 : w + 1; TRUE : 0; esac;
INVARSPEC out -> en
INVARSPEC w < 3
MODULE main
VAR
  a : boolean;
  b : boolean;
  c1 : cell(a, b);
  c2 : cell(c1.out, TRUE);
ASSIGN
  init(a) := TRUE;
  next(a) := !a;
INVAR b -> a
INVARSPEC c2.v -> TRUE
)";

const char* kNested = R"(
MODULE sub(x)
VAR r : boolean;
ASSIGN
  init(r) := FALSE;
  next(r) := x;
MODULE mid(x)
VAR
  s : sub(x);
  t : boolean;
DEFINE both := s.r & t;
ASSIGN
  init(t) := FALSE;
  next(t) := !t;
JUSTICE t
MODULE main
VAR
  arr : array 0..2 of boolean;
  m : mid(arr[1]);
  k : mid(!arr[0]);
  u : 0..5;
ASSIGN
  init(arr[0]) := FALSE;
  next(arr[0]) := !arr[0];
  init(arr[1]) := TRUE;
  next(arr[1]) := arr[0];
  init(arr[2]) := FALSE;
  next(arr[2]) := arr[2];
  init(u) := 0;
  next(u) := case u < 5 : u + 1; TRUE : u; esac;
)";

// One row of the table for write_hier_coi_model. A row lists formulas without verdicts, because
// the whole model supplies the reference verdicts at run time; only the fragments of written text
// are fixed by hand.
struct LocalCase {
  const char* model;
  // One name per line. A name may be a variable (c2.v), an array element (arr[1]), a DEFINE
  // (k.both) or a module instance (c1).
  const char* names;  // the variable file
  // Adds -k to the command and makes the verdict comparison strict in both directions.
  bool recursive;
  std::vector<std::string> invariants;  // over the localised names
  std::vector<std::string> ltl;
  std::vector<std::string> in_output;   // texts the written model holds
  std::vector<std::string> not_in_output;
};

TEST(HrcLocalize, WrittenLocalisationsReadBackWithTheVerdicts) {
  // The expected texts show where the cut falls. w reads only itself, so keeping c1.w writes
  // cell_c1 without parameters and drops a, whereas c2.v reaches a and b through c1.out and so
  // brings in the INVAR over them. Naming the instance c1 also carries its INVARSPECs into the
  // output. The non-recursive row keeps the assignment of c2.v but neither the INVAR nor next(a).
  const std::vector<LocalCase> cases = {
      {kCells, "c2.v\n", true, {"c2.v -> c1.v", "!c2.v", "c2.v -> a", "c1.v | !c2.v"}, {"G F c2.v", "F G !c2.v"},
       {"MODULE cell_c1(", "MODULE cell_c2(", "c2 : cell_c2(", "INVAR (b -> a)"}, {"w : 0 .. 3"}},
      {kCells, "c1.w\n", true, {"c1.w < 3", "c1.w != 2"}, {"G F c1.w = 0"}, {"MODULE cell_c1\n"},
       {"MODULE cell_c2", "a : boolean"}},
      {kCells, "c1\n", true, {"c1.w < 3", "c1.out -> c1.v", "c1.v -> !a"}, {"G (c1.v -> X !c1.v)"},
       {"INVARSPEC (out -> en)", "INVARSPEC w < 3"}, {}},
      {kCells, "c2.v\n", false, {"c2.v -> TRUE"}, {}, {"next(v) := inp"}, {"INVAR (b -> a)", "next(a)"}},
      {kNested, "m.s.r\n", true, {"m.s.r -> !arr[0]", "!m.s.r", "arr[2] = FALSE"}, {"G F m.s.r"},
       {"MODULE sub_m_s(", "MODULE mid_m(", "arr : array 0 .. 2 of boolean"}, {"u : 0 .. 5"}},
      {kNested, "arr[1]\nk.both\n", true, {"k.both -> arr[1]", "!k.both", "arr[1] -> !arr[0]"}, {"G F k.t"},
       {"MODULE mid_k(", "MODULE sub_k_s(", "JUSTICE t"}, {"u : 0 .. 5"}},
  };
  for (const LocalCase& c : cases) {
    SCOPED_TRACE(std::string(c.names) + (c.recursive ? " -k" : ""));
    EnginesShell m;
    ASSERT_TRUE(m.load(c.model, {"go"}));
    const std::string names = m.write_temp(c.names);
    // An empty temporary file serves only to obtain a path that the command can write to.
    const std::string out = m.write_temp("");
    ASSERT_EQ(0, m.run(std::string("write_hier_coi_model ") + (c.recursive ? "-k " : "") + "-i " + names + " -o " + out))
        << m.err();
    const std::string written = hrc_read_file(out);
    for (const std::string& t : c.in_output) EXPECT_NE(std::string::npos, written.find(t)) << t << "\n" << written;
    for (const std::string& t : c.not_in_output) EXPECT_EQ(std::string::npos, written.find(t)) << t << "\n" << written;
    EnginesShell back;
    ASSERT_TRUE(back.load(written, {"go"})) << written;
    std::vector<std::string> original;
    for (const std::string& p : c.invariants) {
      const std::string whole = hrc_verdict_of(m, "check_invar", p);
      const std::string local = hrc_verdict_of(back, "check_invar", p);
      original.push_back(whole);
      // Freeing variables only adds behaviours, so a property true on the localisation is true on
      // the whole model too. A local "false" may come from an added behaviour, so it is compared
      // only in recursive mode.
      if (c.recursive || local == "true") { EXPECT_EQ(whole, local) << p; }
    }
    for (const std::string& p : c.ltl) {
      const std::string whole = hrc_verdict_of(m, "check_ltlspec", p);
      const std::string local = hrc_verdict_of(back, "check_ltlspec", p);
      original.push_back(whole);
      if (c.recursive || local == "true") { EXPECT_EQ(whole, local) << p; }
    }
    // If a row's formulas were all true, a localisation that lost behaviours could still agree on
    // every one of them. The non-recursive row has a single, trivially true invariant and is
    // exempt.
    if (c.recursive) {
      // Each recursive case checks at least one true and one false property.
      EXPECT_NE(std::find(original.begin(), original.end(), "true"), original.end());
      EXPECT_NE(std::find(original.begin(), original.end(), "false"), original.end());
    }
  }
}

TEST(HrcLocalize, NonRecursiveLocalisationLeavesReadVariablesFree) {
  // c2.v reads c1.out, whose variable c1.v (and the parameter b) is
  // declared but not driven: the localised model has behaviours the whole
  // model lacks (c2.v never holds in the whole model).
  EnginesShell m;
  ASSERT_TRUE(m.load(kCells, {"go"}));
  const std::string out = m.write_temp("");
  ASSERT_EQ(0, m.run("write_hier_coi_model -i " + m.write_temp("c2.v\n") + " -o " + out));
  EnginesShell back;
  ASSERT_TRUE(back.load(hrc_read_file(out), {"go"}));
  // a is TRUE at steps 0, 2, 4 and c1.v copies it one step late, so c1.v holds only at odd steps.
  // There a is FALSE and the INVAR forces b FALSE, hence c1.out = c1.v & b never holds and c2.v
  // stays FALSE.
  EXPECT_EQ("true", hrc_verdict_of(m, "check_invar", "!c2.v"));
  // With c1.v and b free, both can be TRUE at step 0, which makes c2.v TRUE at step 1.
  EXPECT_EQ("false", hrc_verdict_of(back, "check_invar", "!c2.v"));
}

TEST(HrcLocalize, CheckInvarLocalGivesTheVerdictsOfCheckInvar) {
  // g is free, so c.n can climb from 0 to 7 in seven steps and breaks small, while d.n never
  // leaves 0 and keeps it. top belongs to main and has no instance to localise on: a run over all
  // invariants reports it and still returns 0.
  const char* model = R"(
MODULE counter(go)
VAR n : 0..7;
ASSIGN
  init(n) := 0;
  next(n) := case go & n < 7 : n + 1; TRUE : n; esac;
INVARSPEC NAME small := n < 7
INVARSPEC NAME bounded := n <= 7
MODULE main
VAR
  g : boolean;
  c : counter(g);
  d : counter(FALSE);
INVARSPEC NAME top := c.n <= 7
)";
  struct Case {
    const char* args;
    int status;
    std::vector<std::pair<std::string, std::string>> verdicts;  // property text -> verdict
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {"-P \"c.small\"", 0, {{"n < 7 IN c", "false"}},
       {"The trace has been proved to be compatible with the original model"}},
      {"-k -P \"c.small\"", 0, {{"n < 7 IN c", "false"}}, {}},
      {"-P \"d.small\"", 0, {{"n < 7 IN d", "true"}}, {}},
      {"-P \"c.bounded\"", 0, {{"n <= 7 IN c", "true"}}, {}},
      {"", 0, {{"n < 7 IN c", "false"}, {"n < 7 IN d", "true"}}, {"Cannot check invariant 'c.n <= 7 '"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EnginesShell m;
    ASSERT_TRUE(m.load(model, {"go"}));
    EXPECT_EQ(c.status, m.run(std::string("check_invar_local ") + c.args)) << m.err();
    const std::string out = m.out();
    const std::string all = out + m.err();
    // Not const, because the lookup below uses operator[]: a property with no printed verdict
    // yields an empty string and fails the comparison.
    auto v = engines_verdicts(out);
    for (const auto& [prop, verdict] : c.verdicts) EXPECT_EQ(verdict, v[prop]) << prop << "\n" << out;
    for (const std::string& t : c.texts) EXPECT_NE(std::string::npos, all.find(t)) << t << "\n" << all;
    // check_invar agrees on every property with a verdict.
    for (const auto& [prop, verdict] : c.verdicts) {
      EnginesShell whole;
      ASSERT_TRUE(whole.load(model, {"go"}));
      const std::string name = prop.find("IN c") != std::string::npos ? "c" : "d";
      // Rewrites a contextual property as a formula of the main module: "n < 7 IN c" becomes "c.n
      // < 7". The search for "n < 7" does not match "n <= 7", so the two properties stay apart.
      const std::string formula = prop.find("n < 7") != std::string::npos ? name + ".n < 7" : name + ".n <= 7";
      EXPECT_EQ(verdict, hrc_verdict_of(whole, "check_invar", formula)) << formula;
    }
  }
}

// The BDD-and-SAT strategy checks the localisation with a SAT machine of
// its own; it needs the SAT set-up first.
TEST(HrcLocalize, CheckInvarLocalWithTheBddBmcStrategy) {
  const char* model = R"(
MODULE counter(go)
VAR n : 0..7;
ASSIGN
  init(n) := 0;
  next(n) := case go & n < 7 : n + 1; TRUE : n; esac;
INVARSPEC NAME small := n < 7
MODULE main
VAR
  g : boolean;
  c : counter(g);
  d : counter(FALSE);
)";
  {
    EnginesShell m;
    ASSERT_TRUE(m.load(model, {"go", "build_boolean_model", "bmc_setup", "set check_invar_strategy bdd-bmc"}));
    EXPECT_EQ(0, m.run("check_invar_local -P \"c.small\"")) << m.err();
    EXPECT_EQ("false", engines_verdicts(m.out())["n < 7 IN c"]) << m.out();
    EXPECT_NE(std::string::npos, m.out().find("compatible with the original model, the result is trustable"))
        << m.out();
    EXPECT_EQ(0, m.run("check_invar_local -P \"d.small\"")) << m.err();
    EXPECT_EQ("true", engines_verdicts(m.out())["n < 7 IN d"]) << m.out();
    // The whole model's check afterwards is not disturbed by the local machines.
    EXPECT_EQ("false", hrc_verdict_of(m, "check_invar", "c.n < 7"));
  }
  EnginesShell m;
  // Same strategy but without bmc_setup, so the command must fail with a message instead of
  // starting the SAT part.
  ASSERT_TRUE(m.load(model, {"go", "set check_invar_strategy bdd-bmc"}));
  EXPECT_NE(0, m.run("check_invar_local -P \"c.small\""));
  EXPECT_NE(std::string::npos, m.err().find("BMC has not be initialized, unable to use BDD_BMC strategy")) << m.err();
}

TEST(HrcLocalize, CheckInvarLocalWarnsWhenTheLocalCounterexampleIsNotABehaviour) {
  // The invariant of c2 depends on c1.out; in the non-recursive mode c1.v is
  // free, so the local counterexample is spurious and said to be so.
  const char* model = R"(
MODULE cell(inp)
VAR v : boolean;
DEFINE out := v;
ASSIGN
  init(v) := FALSE;
  next(v) := inp;
INVARSPEC NAME quiet := !v
MODULE main
VAR
  c1 : cell(FALSE);
  c2 : cell(c1.out);
)";
  EnginesShell m;
  ASSERT_TRUE(m.load(model, {"go"}));
  // An untrustworthy result is still a completed command, hence status 0. c1.v is really FALSE
  // throughout because its input is FALSE; left free, it can be TRUE at step 0 and set c2.v at
  // step 1.
  EXPECT_EQ(0, m.run("check_invar_local -P \"c2.quiet\""));
  EXPECT_NE(std::string::npos, m.out().find("This result is not trustable")) << m.out();
  // With -k the assignments of c1 are kept too, c1.v stays FALSE and the invariant is proved.
  EXPECT_EQ(0, m.run("check_invar_local -k -P \"c2.quiet\""));
  EXPECT_EQ("true", engines_verdicts(m.out())["!v IN c2"]) << m.out();
  // The property keeps no FSM over the localisation's symbol table, which
  // is gone: later checks build their own.
  Prop* quiet = PropDb_get_prop_at_index(PellumEnv_get<PropDb>(m.env(), ENV_PROP_DB), 1);
  EXPECT_EQ(nullptr, Prop_get_scalar_sexp_fsm(quiet));
  EXPECT_EQ(nullptr, Prop_get_bdd_fsm(quiet));
  EXPECT_EQ("true", hrc_verdict_of(m, "check_invar", "!c2.v"));
}

TEST(HrcLocalize, Refusals) {
  struct Case {
    std::vector<std::string> setup;
    std::string command;
    const char* err;
  };
  // Property 0 of the model below is the LTLSPEC, so -n 0 has the wrong type. Property 1 is an
  // invariant of main, so -n 1 has the right type but no instance context. The last row runs no
  // setup command and must be told to encode the variables first.
  const std::vector<Case> cases = {
      {{"go"}, "write_hier_coi_model", "A variable input file must be specified.\n"},
      {{"go"}, "write_hier_coi_model -i /nonexistent/names", "Unable to open variable file \"/nonexistent/names\".\n"},
      {{"go"}, "write_hier_coi_model -i @names@ -o /nonexistent/out.smv", "Unable to open file \"/nonexistent/out.smv\".\n"},
      {{"go"}, "write_hier_coi_model -i @unknown@", "HrcLocalization: Undefined symbol \"zz\"\n"},
      {{"go"}, "write_hier_coi_model -x", "usage: write_hier_coi_model"},
      {{"go"}, "check_invar_local -n 0", "Specified property is not an invariant specification\n"},
      {{"go"}, "check_invar_local -n 1",
       "Cannot check invariant '(a -> b) '\nLocalized invariant checking can be used only with contextualized invariant"},
      {{"go"}, "check_invar_local -p \"a\"", "Localized invariant checking can be used only with contextualized"},
      {{"go"}, "check_invar_local -n 1 -p \"a\"", "usage: check_invar_local"},
      {{}, "check_invar_local -n 1", "encode_variables"},
  };
  const char* model = "MODULE main\nVAR a : boolean; b : boolean;\nLTLSPEC G a\nINVARSPEC a -> b\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EnginesShell m;
    ASSERT_TRUE(m.load(model, c.setup));
    std::string command = c.command;
    // Swaps a placeholder for the path of a real temporary file, known only once the shell exists.
    // The first pair spells out its type because the list's element type is deduced from it.
    for (const auto& [key, text] : {std::pair<std::string, std::string>{"@names@", "a\n"}, {"@unknown@", "zz\n"}}) {
      const size_t at = command.find(key);
      if (at != std::string::npos) command.replace(at, key.size(), m.write_temp(text));
    }
    EXPECT_EQ(1, m.run(command));
    EXPECT_NE(std::string::npos, m.err().find(c.err)) << m.err();
  }
}

TEST(HrcLocalize, FlattenerSelfTest) {
  EnginesShell m;
  ASSERT_TRUE(m.load(kCells, {}));
  const std::string out = m.write_temp("");
  ASSERT_EQ(0, m.run("_test_hrc_localization -o " + out)) << m.err();
  // Compares the whole error stream, so an additional warning or a step that is not OK fails the
  // test.
  EXPECT_EQ("Step 1 (FH creation): OK\nStep 2 (SEXPFSM creation): OK\nStep 3 (ST population): OK\n"
            "Step 4 (FH dumping): OK\n",
            m.err());
  EnginesShell back;
  EXPECT_TRUE(back.load(hrc_read_file(out), {"go"}));
  EnginesShell small;
  ASSERT_TRUE(small.load("MODULE m(p)\nVAR q : boolean;\nASSIGN next(q) := p;\n"
                         "MODULE main\nVAR x : boolean; y : m(x);\n",
                         {}));
  ASSERT_EQ(0, small.run("_test_hrc_localization -p")) << small.err();
  const std::string err = small.err();
  // rfind with position 0 can match only at the start, so this checks that the heading comes
  // first.
  EXPECT_EQ(0u, err.rfind("Localization on powerset:\n", 0)) << err;
  size_t lines = 0;
  // Counts the occurrences; stepping at past the start of a match lets the next search find the
  // following one. Two variables have 2^2 - 1 = 3 non-empty subsets.
  for (size_t at = 0; (at = err.find("Testing localizer on subset", at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(3u, lines) << err;  // {x}, {y.q}, {x, y.q}
}

}  // namespace
