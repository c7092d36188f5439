// Compositional checking: the proof-graph reader's statements and errors,
// the graph builder's refusals, the structural checks, compositional
// verdicts against the monolithic ones, problems written as models that
// read back, and the refusal of circular sub-goals of formulas not of the
// form G P.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <tuple>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "engines/core/crmc/ProofGraph.h"
#include "engines/core/crmc/ProofGraphParser.h"
#include "engines/tests/EnginesShell.h"

namespace {

// The printer's result is released with std::free, so it is copied into the string first. A null
// result becomes an empty string, and freeing null does nothing.
std::string text(PellumEnv* env, Node* n) {
  char* s = MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), n);
  std::string r = s != nullptr ? s : "";
  std::free(s);
  return r;
}

// The input mixes both comment styles, one of them running over a line end, with each statement
// kind. The four statements other than the rule fill two lists: p, m.x[3] and "a b" are
// assertions, while the single assume goes into assumptions.
TEST(ProofGraphParser, StatementsAndNames) {
  EnginesShell m;
  PellumEnv* env = m.env();
  ProofGraphParser* r = ProofGraphParser_create(env);
  ASSERT_TRUE(ProofGraphParser_parse_string(r, "-- comment\nassert p; /-- block\n comment --/ assume p;\n"
                                               "using q, (r) prove p;\nassert m.x[3]; assert \"a b\";"));
  ASSERT_EQ(3u, r->assertions.size());
  EXPECT_EQ("p", text(env, r->assertions[0]));
  // The index is parsed into a node of its own, not kept as part of the name, so the type is
  // checked as well as the printed text.
  EXPECT_EQ(ARRAY, node_get_type(r->assertions[1]));
  EXPECT_EQ("m.x[3]", text(env, r->assertions[1]));
  EXPECT_EQ("\"a b\"", text(env, r->assertions[2]));
  ASSERT_EQ(1u, r->assumptions.size());
  ASSERT_EQ(1u, r->rules.size());
  // A rule is a pair: car is the list of premises and cdr the goal. A parenthesised premise is
  // wrapped in a NEXT node, so r is reached by one more car than the plain q.
  Node* premises = car(r->rules[0]);
  EXPECT_EQ(NEXT, node_get_type(car(premises)));  // the last premise first
  EXPECT_EQ("r", text(env, car(car(premises))));
  EXPECT_EQ("q", text(env, car(cdr(premises))));
  EXPECT_EQ("p", text(env, cdr(r->rules[0])));
  ProofGraphParser_destroy(r);
}

TEST(ProofGraphParser, Errors) {
  struct Case {
    const char* text;
    bool ok;
    const char* err;
  };
  // Empty input and input with only a comment are accepted; their expected message "" is found in
  // any text, so these rows check just the return value. A missing semicolon is reported at the
  // empty token, the end of the input. A single dash is an illegal character since only a double
  // one starts a comment, and the capital in "Assert" shows that keywords are case-sensitive.
  for (const Case& c : std::vector<Case>{
           {"", true, ""},
           {"-- only a comment\n", true, ""},
           {"assert p", false, "at token \"\": syntax error\n"},
           {"assert 3;", false, "line 1: at token \"3\": syntax error\n"},
           {"assert v[i];", false, "syntax error"},
           {"\nassert p %;", false, "While parsing proof graph file: illegal character\n\t \"%\"\n\nParsing error while "
                                   "reading proof graph.\n"},
           {"assert - p;", false, "illegal character"},
           {"Assert p;", false, "syntax error"},
       }) {
    EnginesShell m;
    ProofGraphParser* r = ProofGraphParser_create(m.env());
    m.mark();
    EXPECT_EQ(c.ok, ProofGraphParser_parse_string(r, c.text)) << c.text;
    EXPECT_NE(std::string::npos, m.err().find(c.err)) << c.text << "\n" << m.err();
    ProofGraphParser_destroy(r);
  }
}

// Graphs over plain names (no property database): loops and unit arcs.
ProofGraph* graph_of(PellumEnv* env, const std::vector<std::string>& nodes,
                     const std::vector<std::tuple<std::string, std::string, bool>>& arcs) {
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  // Turns a name into a node by parsing "assert name;" and taking the first assertion, so the name
  // must be valid graph syntax or the list has no element 0. The node is used after its parser is
  // destroyed, and a name parsed again for an arc has to match the node added earlier.
  auto name = [&](const std::string& n) {
    ProofGraphParser* r = ProofGraphParser_create(env);
    ProofGraphParser_parse_string(r, ("assert " + n + ";").c_str());
    Node* result = r->assertions[0];
    ProofGraphParser_destroy(r);
    return result;
  };
  (void)nm;
  ProofGraph* g = ProofGraph_create();
  // Nodes go in backwards because the graph lists the latest one first: adding c, b, a leaves a at
  // nodes[0]. The reachability checks in StructuralChecks index the nodes by the order in the
  // table and depend on this.
  for (size_t i = nodes.size(); i-- > 0;) ProofGraph_add_node(g, name(nodes[i]));
  for (size_t i = arcs.size(); i-- > 0;) {
    ProofGraph_add_arc(g, name(std::get<0>(arcs[i])), name(std::get<1>(arcs[i])), std::get<2>(arcs[i]));
  }
  return g;
}

// Joins the printed names with single spaces. An empty vector gives "", which is how a table row
// says that no loop is expected.
std::string names(PellumEnv* env, const std::vector<Node*>& v) {
  std::string r;
  for (Node* n : v) {
    if (!r.empty()) r.append(" ");
    r.append(text(env, n));
  }
  return r;
}

TEST(ProofGraph, StructuralChecks) {
  EnginesShell m;
  PellumEnv* env = m.env();
  // An arc runs from a goal to its premise, and its flag is true for zero delay and false for unit
  // delay. The diamond a, b, c, d reaches d by two paths, which is not a loop, while a lone arc
  // from a to itself is reported as "a a a".
  struct Case {
    std::vector<std::string> nodes;
    std::vector<std::tuple<std::string, std::string, bool>> arcs;
    const char* zero_loop;  // "" when none
    bool unit_fails;
    const char* units;
  };
  const std::vector<Case> cases = {
      {{"a", "b"}, {{"a", "b", true}, {"b", "a", true}}, "a b a", false, ""},
      {{"a", "b", "c", "d"}, {{"a", "b", true}, {"a", "c", true}, {"b", "d", true}, {"c", "d", true}}, "", false, ""},
      {{"a"}, {{"a", "a", true}}, "a a a", false, ""},
      {{"a", "b"}, {{"a", "b", false}}, "", true, "b"},
      {{"a", "b"}, {{"a", "b", false}, {"b", "a", true}}, "", false, ""},
      {{"a", "b"}, {{"a", "b", false}, {"b", "a", false}}, "", false, ""},
      {{"a", "b", "c"}, {{"a", "b", false}, {"b", "c", false}, {"c", "a", true}}, "", true, "b c"},
  };
  for (const Case& c : cases) {
    ProofGraph* g = graph_of(env, c.nodes, c.arcs);
    std::vector<Node*> loop, units;
    EXPECT_EQ(*c.zero_loop != '\0', ProofGraph_find_zero_delay_loop(g, &loop));
    // The loop is compared before the next call, which gets a pointer to the same vector and may
    // change it.
    EXPECT_EQ(c.zero_loop, names(env, loop));
    EXPECT_EQ(c.unit_fails, ProofGraph_check_unit_delay_arcs(g, &loop, &units)) << c.nodes.size();
    // The unit names are compared only when the check reports a failure. They are the premise ends
    // of the arcs: for the single unit arc from a to b the result is "b".
    if (c.unit_fails) {
      EXPECT_EQ(c.units, names(env, units));
    }
    ProofGraph_destroy(g);
  }
  // A chain with a zero-delay arc from a to b and a unit-delay arc from b to c. Reachability
  // follows both kinds, as a reaches c, and a node reaches itself even without a loop, but arcs
  // are not followed backwards.
  ProofGraph* g = graph_of(env, {"a", "b", "c"}, {{"a", "b", true}, {"b", "c", false}});
  std::vector<Node*> loop;
  ProofGraph_find_zero_delay_loop(g, &loop);
  EXPECT_TRUE(ProofGraph_reaches(g, g->nodes[0]->name, g->nodes[2]->name));
  EXPECT_TRUE(ProofGraph_reaches(g, g->nodes[1]->name, g->nodes[1]->name));
  EXPECT_FALSE(ProofGraph_reaches(g, g->nodes[2]->name, g->nodes[0]->name));
  // A second arc between the same nodes is refused only if it has the same delay; one of the other
  // kind is added beside it.
  EXPECT_FALSE(ProofGraph_add_arc(g, g->nodes[0]->name, g->nodes[1]->name, true));
  EXPECT_TRUE(ProofGraph_add_arc(g, g->nodes[0]->name, g->nodes[1]->name, false));
  ProofGraph_destroy(g);
}

// Two registers that copy each other: each invariant holds only because the
// other does (a circular proof with one unit-delay arc); an 8-step counter
// and a flag it sets, proved from a premise about the counter.
const char* kModel = R"(MODULE main
VAR x : boolean; y : boolean; z : 0..7; w : boolean;
ASSIGN init(x) := FALSE; next(x) := y;
  init(y) := FALSE; next(y) := x;
  init(z) := 0; next(z) := (z + 1) mod 8;
  init(w) := FALSE; next(w) := z = 7;
INVARSPEC NAME px := !x
INVARSPEC NAME py := !y
LTLSPEC NAME pz := G (z = 7 -> X w)
LTLSPEC NAME pw := G (w -> z = 0)
LTLSPEC NAME bad := G (z < 7)
LTLSPEC NAME fut := F (z = 3)
)";

// px and py prove each other, and the parentheses around py make one of the two arcs a unit-delay
// one, without which this would be a refused zero-delay loop. The assertion order numbers the
// printed problems, so bad has to stay fifth for PrintedProblemsReadBack.
const char* kGraph = "assert px; assert py; assert pz; assert pw; assert bad;\n"
                     "using (py) prove px;\nusing px prove py;\nusing pz prove pw;\n";

std::string write(EnginesShell& m, const std::string& content) { return m.write_temp(content); }

std::string statuses(EnginesShell& m) {
  // EXPECT is used here since the fatal ASSERT macros of GoogleTest return without a value and do
  // not compile in a function that returns a string.
  EXPECT_EQ(0, m.run("show_property")) << m.err();
  std::string out = m.out();
  std::string r;
  // Each name is searched with its closing bracket, then the text is read back from the nearest
  // opening bracket, where the second word is the status. The result is built in this fixed order,
  // as in "px=True py=True ", so two runs compare as strings; a property that is not listed is
  // left out and makes them differ.
  for (const char* name : {"px]", "py]", "pz]", "pw]", "bad]"}) {
    const size_t at = out.find(name);
    if (at == std::string::npos) continue;
    const size_t line = out.rfind('[', at);
    std::istringstream fields(out.substr(line + 1, at - line));
    std::string type, status;
    fields >> type >> status;
    r += std::string(name, std::strlen(name) - 1) + "=" + status + " ";
  }
  return r;
}

TEST(Crmc, CompositionalVerdictsAgreeWithTheMonolithicOnes) {
  std::string monolithic;
  {
    EnginesShell m;
    ASSERT_TRUE(m.build_model(kModel));
    ASSERT_EQ(0, m.run("check_invar")) << m.err();
    ASSERT_EQ(0, m.run("check_ltlspec")) << m.err();
    monolithic = statuses(m);
  }
  // Pins the reference itself, so that two runs which both left everything unchecked could not
  // pass as agreeing.
  EXPECT_EQ("px=True py=True pz=True pw=True bad=False ", monolithic);
  for (const char* t : {"bdd", "bmc", "smt"}) {
    // Each engine gets a new shell, so no status set by the reference run or by another engine is
    // carried into its verdicts.
    EnginesShell m;
    ASSERT_TRUE(m.build_model(kModel));
    ASSERT_EQ(0, m.run("go_bmc")) << m.err();
    ASSERT_EQ(0, m.run("go_qsol")) << m.err();
    // The bound must cover the shortest violation of bad: z starts at 0 and gains 1 a step, so it
    // first equals 7 after 7 steps.
    ASSERT_EQ(0, m.run("set bmc_length 30")) << m.err();
    const std::string file = write(m, kGraph);
    ASSERT_EQ(0, m.run(std::string("check_ltlspec_compositional -t ") + t + " -f " + file)) << t << m.err();
    const std::string got = statuses(m);
    if (std::string(t) == "smt") {
      // The SMT bounded LTL check refutes only: violations agree, the rest
      // stays unchecked.
      EXPECT_NE(std::string::npos, got.find("bad=False")) << got;
      EXPECT_EQ(std::string::npos, got.find("True")) << got;
    } else {
      EXPECT_EQ(monolithic, got) << t;
    }
  }
}

// On the cone of depth 0, v steps freely and the bounded engines refute the
// sub-goal; the counterexample is spurious (w never rises) and the goal
// holds. The engines' reports on the cone ("-- specification ... is false"
// with its trace) are not shown: they read as a verdict.
TEST(Crmc, NoFalseIsPrintedForASpuriousCounterexample) {
  for (const char* t : {"bmc", "smt"}) {
    EnginesShell m;
    ASSERT_TRUE(m.build_model(R"(MODULE main
VAR v : 0..3; w : boolean;
ASSIGN init(v) := 0; next(v) := case w & v < 3 : v + 1; TRUE : v; esac;
  init(w) := FALSE; next(w) := FALSE;
LTLSPEC NAME stay := G (v < 1)
)"));
    ASSERT_EQ(0, m.run("go_bmc")) << m.err();
    ASSERT_EQ(0, m.run("go_qsol")) << m.err();
    const std::string file = write(m, "assert stay;\n");
    ASSERT_EQ(0, m.run(std::string("check_ltlspec_compositional -t ") + t + " -f " + file)) << t << m.err();
    const std::string out = m.out();
    // Requiring this line shows that the sub-goal really was refuted on the cone; without it, the
    // absence of " is false" below could pass because no counterexample was ever found.
    EXPECT_NE(std::string::npos, out.find("-- Counterexample is SPURIOUS at COI depth 0\n")) << t << out;
    EXPECT_EQ(std::string::npos, out.find(" is false")) << t << out;
  }
}

TEST(Crmc, InvalidProofGraphsAreReported) {
  EnginesShell m;
  ASSERT_TRUE(m.build_model(kModel));
  struct Case {
    const char* graph;
    const char* err;
  };
  // The rows cover structure, undeclared names, repeated nodes and arcs, statements about nodes
  // not asserted before, the form of unit-delay premises, and syntax. Loops print from goal to
  // premise: "using py prove px" gives px -> py.
  for (const Case& c : std::vector<Case>{
           {"assert px; assert py; using py prove px; using px prove py;",
            "The proof graph contains the following zero delay loop\npx -> py -> px\n"},
           {"assert px; assert py; using (py) prove px;",
            "The proof graph contains at least one unit delay arc outside of a loop\nUnit delay nodes are: py\n"},
           {"assert nope;", "No property named \"nope\" has been declared in the SMV input file\n"},
           {"assert px; assert px;", "The proof node \"px\" is already in the proof graph\n"},
           {"assume px;", "Failing to set assumption flag to the proof node \"px\"\nProof node \"px\" does not exist.\n"},
           {"assert px; using px prove py;", "The proof objective \"py\" does not exists.\n"},
           {"assert px; assert fut; using (fut) prove px;",
            "The form \"using (p) prove q;\" can only be used if both p and q\n"},
           {"assert px; assert py; using py prove px; using py prove px;",
            "Failing to add zero delay proof arc from node \"px\" to node \"py\"\nArc has been already declated as a "
            "zero delay one.\n"},
           {"assert px %", "Parsing error while reading proof graph."},
       }) {
    const std::string file = write(m, c.graph);
    EXPECT_EQ(1, m.run("check_ltlspec_compositional -f " + file)) << c.graph;
    EXPECT_NE(std::string::npos, m.err().find(c.err)) << c.graph << "\n" << m.err();
  }
  // The checking command prints the graph even though it then fails on the zero-delay loop; here
  // the arrow shows the premises on the right of their goal.
  const std::string file = write(m, "assert px; assert py; using py prove px; using px prove py;");
  EXPECT_EQ(1, m.run("_crmc_check_proof_graph -f " + file));
  EXPECT_NE(std::string::npos, m.err().find("Proof GraphNodes: { px py }\nArcs : {\n  px <- { py }\n")) << m.err();
  // A graph that fails the structural check is refused before any problem is printed.
  EXPECT_EQ(1, m.run("_crmc_print_problems -f " + write(m, "assert px; assert py; using (py) prove px;")));
  EXPECT_EQ(std::string::npos, m.err().find("Problem number")) << m.err();
}

// A circular premise of a property that is not G P has no sub-goal.
TEST(Crmc, CircularSubGoalsNeedGloballyFormulas) {
  EnginesShell m;
  ASSERT_TRUE(m.build_model(kModel));
  // The three goals form one loop, from fut to pz to py and back to fut. The only parenthesised
  // premise joins pz and py, which have the required form, so the graph is accepted and the
  // trouble with fut shows only when its sub-goal is built.
  const std::string file =
      write(m, "assert fut; assert pz; assert py; using pz prove fut; using (py) prove pz; using fut prove py;");
  // A sub-goal that cannot be built does not fail the command: it returns 0 and prints the
  // problem's header with a note in place of the model.
  ASSERT_EQ(0, m.run("_crmc_print_problems -f " + file)) << m.err();
  EXPECT_NE(std::string::npos,
            m.err().find("The property \"fut\" is not of the form G P: its circular sub-goal cannot be built.\n"))
      << m.err();
  EXPECT_NE(std::string::npos, m.err().find("-- Problem number 1: fut\n\n-- The given problem has not been generated."))
      << m.err();
}

// Problems written into files read back as models whose sub-goal has the
// compositional verdict.
TEST(Crmc, PrintedProblemsReadBack) {
  EnginesShell m;
  ASSERT_TRUE(m.build_model(kModel));
  // mkdtemp overwrites the X characters with the name it picks, so this must be a writable array
  // and end in six of them.
  char dir[] = "/tmp/vantor-crmc-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string pattern = std::string(dir) + "/out";
  ASSERT_EQ(0, m.run("_crmc_print_problems -o " + pattern + " -f " + write(m, kGraph))) << m.err();
  // There is one file for each of the five assertions in kGraph, out_1.smv to out_5.smv, in
  // assertion order.
  for (int i = 1; i <= 5; ++i) {
    const std::string file = pattern + "_" + std::to_string(i) + ".smv";
    std::ifstream in(file);
    ASSERT_TRUE(in.good()) << file;
    EnginesShell back;
    ASSERT_EQ(0, back.run("read_model -i " + file)) << file << back.err();
    ASSERT_EQ(0, back.run("go")) << file << back.err();
    // The LTL check serves every file, even those of px and py, which the model declares as
    // invariants: their sub-goals are written as LTL specifications.
    ASSERT_EQ(0, back.run("check_ltlspec")) << file << back.err();
    const bool is_bad = i == 5;
    EXPECT_NE(std::string::npos, back.out().find(is_bad ? "is false" : "is true")) << file << back.out();
    // Each file is deleted once it is checked, because rmdir removes only an empty directory.
    std::remove(file.c_str());
  }
  rmdir(dir);
}

}  // namespace
