// Quantifier elimination: every engine's result is checked against the
// quantified input by the SMT library (the input implies the result, and
// the result is equivalent to another engine's), against BDD existential
// quantification on finite domains; aprob problems read back with their
// meaning; failures of the library are errors, never partial results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/qe/Qe.h"
#include "engines/core/qe/qsol/QeQsol.h"
#include "engines/core/qe/structural/QeStructural.h"
#include "engines/core/qe/utils/Aprob.h"
#include "engines/core/qe/utils/MTimer.h"
#include "engines/core/qe/utils/QeLeafWalk.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "engines/tests/quorin/QuorinTestEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include <unistd.h>

namespace {

// Integers and reals sit beside finite variables, so one model serves both the SMT checks and the
// BDD checks. The values of t can be named in problem texts as constants.
constexpr char kModel[] = R"(MODULE main
VAR x : integer; y : integer; z : integer; r : real; q : real;
    b : boolean; c : boolean; s : 0..5; t : {red, green, blue};
)";

// Every test of this fixture gets its own shell with the model encoded for BDDs and SMT. The
// accessors look the managers up in that shell's environment and hand out borrowed pointers.
class Qe : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m.go_qsol(kModel)); }

  PellumEnv* env() { return m.env(); }
  OptsHandler* opts() { return PellumEnv_get<OptsHandler>(env(), ENV_OPTS_HANDLER); }
  ExprMgr* em() { return PellumEnv_get<ExprMgr>(env(), ENV_EXPR_MANAGER); }
  BddEnc* bdd_enc() { return PellumEnv_get<BddEnc>(env(), ENV_BDD_ENCODER); }
  DDMgr* dd() { return BddEnc_get_dd_manager(bdd_enc()); }

  // The formula of "ABSTRACT <text>;" over the model's names.
  Node* problem(const std::string& text) {
    // p stays null when nothing was read, and the null result is what callers check with ASSERT_NE
    // before they use the node.
    AprobProblem p = nullptr;
    const std::string source = "ABSTRACT " + text + ";";
    EXPECT_EQ(0, Aprob_parse_string(env(), &p, source.c_str())) << text;
    return p == nullptr ? nullptr : Aprob_flatten_formula(env(), AprobProblem_get_formula(p));
  }

  std::string print(Node* e) {
    // The printer returns a C string that the caller must free. It is copied first, and a null
    // string becomes an empty one.
    char* s = MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env(), ENV_WFF_PRINTER), e);
    std::string text = s != nullptr ? s : "";
    std::free(s);
    return text;
  }

  // Whether the formula is satisfiable, by the global SMT encoding.
  bool satisfiable(Node* f) {
    QsolEnc* enc = m.enc();
    // The encoder is shared by all queries of a test. The assertion lives between push and pop,
    // since a formula left behind would constrain the next query.
    QsolEnc_push_backtrack_point(enc);
    // The masks keep finite variables within their declared values; without them a model could
    // give s a code outside 0..5.
    QsolEnc_assert_expr(enc, QsolEnc_add_var_masks(enc, f));
    const bool sat = QsolEnc_solve(enc) == QSOL_SAT;
    QsolEnc_pop_backtrack_point(enc);
    return sat;
  }

  // A failed ASSERT returns from this function alone, and the calling test goes on with the option
  // unchanged.
  void set(const char* name, const char* value) { ASSERT_TRUE(OptsHandler_set_option_value(opts(), name, value)) << name; }

  // Eliminates under the options; false when the engine reported an error.
  bool eliminate(Node* q, Node** out) {
    // The assignment happens after the engine returns, so on an error *out keeps the value the
    // caller gave it.
    return m.guarded([&] { *out = Qe_quantifier_elimination(env(), q); });
  }

  QuorinShell m;
};

// Looks for quantifier engine nodes left anywhere in a result, descending into both children.
bool free_of_qe_nodes(Node* e) {
  if (e == nullptr) return true;
  const int type = node_get_type(e);
  // The range is half open: the node type QE_NODE_FIRST + QE_NODE_COUNT no longer belongs to it.
  if (type >= QE_NODE_FIRST && type < QE_NODE_FIRST + QE_NODE_COUNT) return false;
  // Leaves end the descent, because their fields hold a value or a text and must not be followed
  // as child nodes.
  if (type == NUMBER || type == ATOM || type == NUMBER_UNSIGNED_WORD || type == NUMBER_SIGNED_WORD ||
      type == NUMBER_FRAC || type == NUMBER_REAL || type == NUMBER_EXP) {
    return true;
  }
  return free_of_qe_nodes(node_get_left(e)) && free_of_qe_nodes(node_get_right(e));
}

struct Problem {
  const char* text;  // an `exists` node over the model's variables
  // The BDD test encodes the whole body, so the entries marked true need bound variables of finite
  // domain as well.
  bool finite;       // every free variable has a finite domain
};

// Integer and real bounds eliminate differently. An integer x with x > y & x < z needs z >= y + 2,
// as y = 0 and z = 1 leave no room, while r between q and 1 needs just q < 1. Other entries
// collapse: b xor c becomes TRUE, c & !c becomes FALSE, and the one over t becomes b | c.
const Problem kProblems[] = {
    {"exists x : (x > y & x < z)", false},
    {"exists x : (x >= y & x <= z & x = y + 3)", false},
    {"exists x, y : (x + y = z & x > 0 & y > 0)", false},
    {"exists x : ((x > y & b) | (x < z & !b))", false},
    {"exists r : (q < r & r < 1)", false},
    {"exists r, q : (r + q = 1 & r > 0 & q > 0 & b)", false},
    {"exists r : (r > q & r < x & c)", false},
    {"exists s, c : (s > 2 & (c -> b) & (s = 4 -> !b) & (b | c))", true},
    {"exists b : (b xor c)", true},
    {"exists t : ((t = red -> b) & (t != red -> c))", true},
    {"exists s : (s + 1 = 3 & (b <-> c))", true},
    {"exists c : (c & !c)", true},
};

struct Engine {
  const char* name;
  // Option names with their values, set before a run and reset by name after it. What a row does
  // not list stays at its default.
  std::vector<std::pair<const char*, const char*>> options;
  bool finite_only;  // all-SMT projection: finite variables to keep
};

// A row added here is run by both the SMT comparison and the BDD comparison. Rows that project by
// all-SMT must be marked finite, or they would be given integers and reals to enumerate.
const Engine kEngines[] = {
    {"qsol fm", {{"qe.engine", "qsol"}, {"qe.qsol.engine", "fm"}}, false},
    {"qsol lw", {{"qe.engine", "qsol"}, {"qe.qsol.engine", "lw"}}, false},
    {"qsol lw simplified",
     {{"qe.engine", "qsol"},
      {"qe.qsol.engine", "lw"},
      {"qe.qsol.toplevel_propagation_enabled", "1"},
      {"qe.qsol.boolean_simplifications_enabled", "1"},
      {"qe.qsol.remove_redundant_constraints_enabled", "1"}},
     false},
    {"qsol allsmt", {{"qe.engine", "qsol"}, {"qe.qsol.engine", "allsmt"}}, true},
    {"structural fm", {{"qe.engine", "structural"}, {"qe.qsol.engine", "fm"}}, false},
    {"structural lw clusters inlining dnf",
     {{"qe.engine", "structural"},
      {"qe.qsol.engine", "lw"},
      {"qe.structural.analyze_conjuncts_enabled", "1"},
      {"qe.structural.inlining_enabled", "1"},
      {"qe.structural.dnf_enabled", "1"}},
     false},
    {"structural by clusters fm",
     {{"qe.engine", "structural"},
      {"qe.qsol.engine", "fm"},
      {"qe.structural.low_level_enabled", "0"},
      {"qe.structural.analyze_conjuncts_enabled", "1"},
      {"qe.structural.incrementality_enabled", "1"}},
     false},
    {"structural allsmt", {{"qe.engine", "structural"}, {"qe.qsol.engine", "allsmt"}}, true},
    {"structural allsmt bdds dagostino",
     {{"qe.engine", "structural"},
      {"qe.qsol.engine", "allsmt"},
      {"qe.structural.genbdds_enabled", "1"},
      {"qe.structural.dagostino_enabled", "1"},
      {"qe.structural.analyze_conjuncts_enabled", "1"}},
     true},
    {"structural allsmt by clusters preasserted",
     {{"qe.engine", "structural"},
      {"qe.qsol.engine", "allsmt"},
      {"qe.structural.low_level_enabled", "0"},
      {"qe.structural.analyze_conjuncts_enabled", "1"},
      {"qe.structural.preassert_conjuncts_enabled", "1"}},
     true},
};

TEST_F(Qe, EveryEngineIsEquivalentToTheQuantifiedInputAndToTheOthers) {
  for (const Problem& p : kProblems) {
    Node* q = problem(p.text);
    ASSERT_NE(nullptr, q);
    // The reference: another engine's elimination of the same input.
    set("qe.engine", "qsol");
    set("qe.qsol.engine", "fm");
    // The two options are set anew for each problem, because the reset that ends each engine's
    // round has put them back to their defaults.
    Node* reference = nullptr;
    ASSERT_TRUE(eliminate(q, &reference)) << p.text << "\n" << m.err();
    for (const Engine& e : kEngines) {
      if (e.finite_only && !p.finite) continue;
      for (const auto& [name, value] : e.options) set(name, value);
      Node* r = nullptr;
      ASSERT_TRUE(eliminate(q, &r)) << e.name << " on " << p.text << "\n" << m.err();
      SCOPED_TRACE(std::string(e.name) + " on " + p.text + " gave " + print(r));
      // The right child of q is the body without its quantifier. As the result does not mention
      // the bound variables, body & !r being unsatisfiable means that the quantified input implies
      // r.
      EXPECT_FALSE(satisfiable(ExprMgr_and(em(), node_get_right(q), ExprMgr_not(em(), r))));
      // The implication above would also hold for r = TRUE. The two checks against the reference,
      // one in each direction, rule out a result that is too weak.
      EXPECT_FALSE(satisfiable(ExprMgr_and(em(), r, ExprMgr_not(em(), reference))));
      EXPECT_FALSE(satisfiable(ExprMgr_and(em(), reference, ExprMgr_not(em(), r))));
      EXPECT_TRUE(free_of_qe_nodes(r));
      // Without the reset, options of one row would leak into the next: the three simplification
      // switches of the lw row would still be on for allsmt.
      for (const auto& [name, value] : e.options) OptsHandler_reset_option_value(opts(), name);
    }
  }
}

TEST_F(Qe, FiniteDomainResultsAgreeWithBddQuantification) {
  // The mask keeps the valid codes of finite variables. The six values of s need three bits, which
  // have eight codes, so unmasked BDDs could differ on the two spare ones.
  const bdd_ptr mask = BddEnc_get_state_frozen_vars_mask(bdd_enc());
  for (const Problem& p : kProblems) {
    if (!p.finite) continue;
    Node* q = problem(p.text);
    ASSERT_NE(nullptr, q);
    // The left child of q is the list of bound variables.
    Set_t bound = Set_make_from_list(node_get_left(q));
    bdd_ptr cube = BddEnc_get_vars_cube(bdd_enc(), bound, VFT_CNIF);
    bdd_ptr body = BddEnc_expr_to_bdd(bdd_enc(), node_get_right(q), nullptr);
    // Masking comes before the quantification, or a spare code of a bound variable could serve as
    // its witness.
    bdd_ptr masked = bdd_and(dd(), body, mask);
    bdd_ptr projected = bdd_forsome(dd(), masked, cube);
    // Quantifying also removed the mask's part on the bound variables. It is added again so that
    // the reference has the same form as the masked results below.
    bdd_ptr expected = bdd_and(dd(), projected, mask);
    for (const Engine& e : kEngines) {
      for (const auto& [name, value] : e.options) set(name, value);
      Node* r = nullptr;
      ASSERT_TRUE(eliminate(q, &r)) << e.name << " on " << p.text << "\n" << m.err();
      bdd_ptr got = BddEnc_expr_to_bdd(bdd_enc(), r, nullptr);
      bdd_ptr got_masked = bdd_and(dd(), got, mask);
      EXPECT_EQ(expected, got_masked) << e.name << " on " << p.text << " gave " << print(r);
      // The projection entry point gives the same BDD.
      Set_t keep = Set_difference(extract_free_variables(env(), q), bound);
      bdd_ptr projection = nullptr;
      // Here the body is passed without its quantifier and the answer is a BDD, not an expression.
      // The options of the current row are still in force.
      ASSERT_TRUE(m.guarded([&] { projection = Qe_allsmt(env(), keep, node_get_right(q)); })) << m.err();
      bdd_ptr projection_masked = bdd_and(dd(), projection, mask);
      EXPECT_EQ(expected, projection_masked) << e.name << " projecting " << p.text;
      for (bdd_ptr f : {got, got_masked, projection, projection_masked}) bdd_free(dd(), f);
      Set_release(keep);
      for (const auto& [name, value] : e.options) OptsHandler_reset_option_value(opts(), name);
    }
    for (bdd_ptr f : {cube, body, masked, projected, expected}) bdd_free(dd(), f);
    Set_release(bound);
  }
  bdd_free(dd(), mask);
}

TEST_F(Qe, FailuresOfTheLibraryAreErrorsNotResults) {
  struct Case {
    const char* engine;
    const char* problem;
    // A fragment that the error output must contain.
    const char* message;
  };
  const Case cases[] = {
      // The all-SMT projection cannot enumerate values of an integer.
      {"allsmt", "exists x : (x > y)", "needs variables to keep of finite domain: y is not"},
      // The library does not eliminate over non-linear terms.
      {"fm", "exists x : (x * y = z)", "could not eliminate"},
      {"lw", "exists x : (x * y = z)", "could not eliminate"},
  };
  for (const Case& c : cases) {
    set("qe.qsol.engine", c.engine);
    Node* r = nullptr;
    // Two things are needed: the run must fail, and the message must name the cause, so that an
    // unrelated error does not pass.
    EXPECT_FALSE(eliminate(problem(c.problem), &r)) << c.problem << " gave " << print(r);
    EXPECT_NE(std::string::npos, m.err().find(c.message)) << m.err();
  }
}

// A nonzero answer tells the SMT library to give up its search.
int stop_now(void*) { return 1; }

TEST_F(Qe, AnEnumerationStoppedHalfwayIsAnError) {
  // The test uses an encoder of its own, so the termination test installed on it does not reach
  // the shared one.
  QsolEnc* enc = QsolEnc_create_default(bdd_enc(), true);
  // The layers are committed before the assertion, so that the encoder knows the variables the
  // formula mentions.
  Qe_commit_layers(env(), enc);
  Node* f = problem("b | c | s > 1");
  QsolEnc_assert_expr(enc, f);
  Set_t keep = Set_make_empty();
  // The disjunction groups to the left, as (b | c) | s > 1, so the left child of the left child is
  // b.
  keep = Set_add_member(keep, node_get_left(node_get_left(f)));
  qsol_set_termination_test(QsolEnc_get_qsol_env(enc), stop_now, nullptr);
  Node* r = nullptr;
  // With b to keep, the projection has models to enumerate. Stopping must not pass off the cubes
  // found so far as the whole answer.
  EXPECT_FALSE(m.guarded([&] { r = Qe_Qsol_project_cubes(enc, keep); })) << print(r);
  EXPECT_NE(std::string::npos, m.err().find("The enumeration of the models failed")) << m.err();
  Set_release(keep);
  QsolEnc_destroy(enc);
}

TEST_F(Qe, ProjectionOntoNothingAnswersSatisfiabilityWithoutTimingCubes) {
  // The number of laps is copied now, to be compared with the count after the projections.
  const size_t laps = MTimer_get_laps(env(), QE_QSOL_CUBES_TIMER).size();
  for (const auto& [text, expected] : std::vector<std::pair<const char*, bool>>{{"x > 3 & x < 5", true},
                                                                               {"x > 3 & x < 4", false}}) {
    QsolEnc* enc = QsolEnc_create_default(bdd_enc(), true);
    Qe_commit_layers(env(), enc);
    QsolEnc_assert_expr(enc, problem(text));
    // A null set is the empty set, so nothing is kept and the answer is TRUE or FALSE. Over the
    // integers x > 3 & x < 5 has x = 4, while x > 3 & x < 4 has no solution.
    Node* r = Qe_Qsol_project_cubes(enc, nullptr);
    // Equal expressions are one shared node, so comparing pointers is enough.
    EXPECT_EQ(expected ? ExprMgr_true(em()) : ExprMgr_false(em()), r) << text;
    QsolEnc_destroy(enc);
  }
  // Neither of the two projections onto nothing may have added a lap.
  EXPECT_EQ(laps, MTimer_get_laps(env(), QE_QSOL_CUBES_TIMER).size());
  // Each cube adds a lap, and each projection one more at its end.
  Node* q = problem("exists s : (s > 3 & (b | s = 5))");
  set("qe.qsol.engine", "allsmt");
  Node* r = nullptr;
  ASSERT_TRUE(eliminate(q, &r)) << m.err();
  const std::vector<long>& after = MTimer_get_laps(env(), QE_QSOL_CUBES_TIMER);
  // One cube and the closing lap make two. The bound is a minimum because the number of cubes is
  // up to the solver: s = 5 holds for both values of b, which may come as one cube or two.
  EXPECT_GE(after.size(), laps + 2);
  long sum = 0;
  for (long lap : after) sum += lap;
  EXPECT_EQ(MTimer_get_total(env(), QE_QSOL_CUBES_TIMER), sum);
}

// A problem printed and read back is the same problem: `exists` keeps its
// scope whatever surrounds it.
TEST_F(Qe, PrintedProblemsReadBackWithTheirMeaning) {
  const char* formulas[] = {
      "exists x : (x > y & b)",
      "(exists x : x > y) & b",
      "b | !(exists x, y : (x + y = z & c))",
      "exists x : (exists y : (x < y & y < z))",
      "(exists s : s = 3) -> (exists t : (t = red & b))",
      "(exists x : x > y) = b",
  };
  for (const char* text : formulas) {
    Node* q = problem(text);
    ASSERT_NE(nullptr, q) << text;
    const std::string printed = print(q);
    Node* back = problem(printed);
    ASSERT_NE(nullptr, back) << printed;
    // Printing the text read back must give the same text again, so printing is stable after one
    // round.
    EXPECT_EQ(printed, print(back)) << text;
    // Both mean the same: their eliminations are equivalent.
    set("qe.qsol.engine", "fm");
    Node* a = nullptr;
    Node* b = nullptr;
    ASSERT_TRUE(eliminate(q, &a)) << m.err();
    ASSERT_TRUE(eliminate(back, &b)) << m.err();
    // Equal texts could still hide a change of scope made in the first round. If the xor of the
    // two eliminations has no model, they agree under every assignment.
    EXPECT_FALSE(satisfiable(ExprMgr_xor(em(), a, b))) << text << " printed as " << printed;
  }
  // The aprob file of a problem reads back to the same problem.
  Node* q = problem("exists x : (x > y & x < z & (b | s = 2))");
  std::FILE* f = std::tmpfile();
  Aprob_write_problem(env(), f, q);
  // The stream stands at its end after writing; without the rewind the parser would read an empty
  // problem.
  std::rewind(f);
  AprobProblem p = nullptr;
  ASSERT_EQ(0, Aprob_parse_stream(env(), &p, f));
  std::fclose(f);
  EXPECT_EQ(print(q), print(Aprob_flatten_formula(env(), AprobProblem_get_formula(p))));
  int declarations = 0;
  // Sections are chained through their right children. The model's r, q, c and t do not occur in
  // the problem and get no declaration.
  for (Node* sec = AprobProblem_get_vars(p); sec != nullptr; sec = node_get_right(sec)) ++declarations;
  EXPECT_EQ(5, declarations);  // x, y, z, b, s: one section each
}

TEST_F(Qe, AprobTextsParseAsTheGrammarSays) {
  struct Case {
    const char* text;
    // 0 when the text was read, 1 when it was refused.
    int status;
    const char* printed;  // the formula printed, when read
  };
  // Spaces matter around a minus: x-1 is scanned as one name, x - 1 as a subtraction. A quantifier
  // binds tighter than & but looser than =, so exists x : a & b closes after a, while exists x,
  // next(y) : a = b takes in the whole equation.
  const Case cases[] = {
      {"ABSTRACT TRUE;", 0, "TRUE"},
      {"VAR\nABSTRACT b;", 0, "b"},
      {"ABSTRACT x-1 = y;", 0, "x-1 = y"},
      {"ABSTRACT x - 1 = y;", 0, "x - 1 = y"},
      {"ABSTRACT exists x : a & b;", 0, "((exists x : (a)) & b)"},
      {"ABSTRACT exists x, next(y) : a = b;", 0, "(exists x, next(y) : (a = b))"},
      {"ABSTRACT TRUE; x", 1, nullptr},
      {"", 1, nullptr},
      {"VAR x : boolean;", 1, nullptr},
      {"ABSTRACT a <<< b;", 1, nullptr},
  };
  for (const Case& c : cases) {
    AprobProblem p = nullptr;
    // Starting from -1 keeps a parse that never stored its status from looking like a success or a
    // refusal.
    int status = -1;
    // In batch mode a syntax error also fails the running command.
    if (!m.guarded([&] { status = Aprob_parse_string(env(), &p, c.text); })) status = 1;
    EXPECT_EQ(c.status, status) << c.text;
    if (c.printed != nullptr && p != nullptr) { EXPECT_EQ(c.printed, print(AprobProblem_get_formula(p))) << c.text; }
  }
  // Lists hold the last declaration first; sections likewise.
  AprobProblem p = nullptr;
  ASSERT_EQ(0, Aprob_parse_string(env(), &p, "VAR u : boolean; w : 0..3; VAR v : -3..3; ABSTRACT u;"));
  Node* sections = AprobProblem_get_vars(p);
  ASSERT_NE(nullptr, node_get_right(sections));
  // The section of v was read last and so comes first. Two steps to the left reach its declaration
  // list, the third the declaration and the fourth the name.
  EXPECT_EQ("v", print(node_get_left(node_get_left(node_get_left(node_get_left(sections))))));
  // This is the list of the older section. It starts with w, which was declared after u.
  Node* first = node_get_left(node_get_left(node_get_right(sections)));
  EXPECT_EQ("w", print(node_get_left(node_get_left(first))));
  // Constants and names as the scanner builds them.
  struct Leaf {
    const char* text;
    int type;
  };
  // The scanner takes the longest match, so case1 is a name and not the keyword case followed by a
  // number. A quoted text may run over a line break and is an atom too.
  const Leaf leaves[] = {{"0ud8_255", NUMBER_UNSIGNED_WORD}, {"0sb4_0101", NUMBER_SIGNED_WORD}, {"3.5", NUMBER_REAL},
                         {"1e3", NUMBER_EXP}, {"f'1/2", NUMBER_FRAC}, {"12", NUMBER}, {"case1", ATOM},
                         {"\"two\nlines\"", ATOM}};
  for (const Leaf& leaf : leaves) {
    const std::string text = std::string("ABSTRACT ") + leaf.text + " = a;";
    ASSERT_EQ(0, Aprob_parse_string(env(), &p, text.c_str())) << leaf.text;
    // The constant stands on the left of the equation, so it is the left child of the formula.
    EXPECT_EQ(leaf.type, node_get_type(node_get_left(AprobProblem_get_formula(p)))) << leaf.text;
  }
  // A predicate without a name is named by its printed text.
  ASSERT_EQ(0, Aprob_parse_string(env(), &p, "PRED a > 0; PRED <q> := b; ABSTRACT TRUE;"));
  // Predicates are also held last first: q heads the list and the unnamed one follows it. The
  // quotes in the expected text below belong to the generated name.
  Node* preds = AprobProblem_get_preds(p);
  EXPECT_EQ("q", print(node_get_left(node_get_left(node_get_left(preds)))));
  EXPECT_EQ("\"a > 0\"", print(node_get_left(node_get_left(node_get_left(node_get_right(preds))))));
  // Nesting beyond the grammar's stack is refused, not a crash.
  const std::string deep = "ABSTRACT " + std::string(10001, '(') + "a" + std::string(10001, ')') + ";";
  // Starting from 0 makes the check below meaningful: 1 can come from the parser's own status or
  // from the guard.
  int status = 0;
  if (!m.guarded([&] { status = Aprob_parse_string(env(), &p, deep.c_str()); })) status = 1;
  EXPECT_EQ(1, status);
  EXPECT_NE(std::string::npos, m.err().find("memory exhausted")) << m.err();
  // Lexical errors stop the read through the error manager.
  for (const char* bad : {"ABSTRACT a % b;", "#define x\nABSTRACT a;", "ABSTRACT a # b;", "ABSTRACT 0h_ = a;",
                          "ABSTRACT 99999999999 = a;", "ABSTRACT \"open = a;"}) {
    // These inputs must leave through the error path and not merely return a status. 99999999999
    // is among them because it does not fit a 32-bit integer, whose largest value is 2147483647.
    EXPECT_FALSE(m.guarded([&] { Aprob_parse_string(env(), &p, bad); })) << bad;
    EXPECT_NE(std::string::npos, m.err().find("Parser error")) << bad << m.err();
  }
  // A line directive numbers the following line.
  m.guarded([&] { Aprob_parse_string(env(), &p, "# 40 x.smv\nABSTRACT ;"); });
  EXPECT_NE(std::string::npos, m.err().find("line 40")) << m.err();
}

TEST_F(Qe, ExistsOverANonBooleanBodyIsATypeError) {
  Node* q = problem("exists x : (x + 1)");
  SymbTable* st = PellumEnv_get<SymbTable>(env(), ENV_SYMB_TABLE);
  TypeChecker* tc = SymbTable_get_type_checker(st);
  // ok starts as true, so the check must really return false; an error that cut the call short
  // would leave it true and fail the test.
  bool ok = true;
  m.guarded([&] { ok = TypeChecker_is_expression_wellformed(tc, q, nullptr); });
  EXPECT_FALSE(ok);
  EXPECT_NE(std::string::npos, m.err().find("illegal operand types of: exists\" : integer")) << m.err();
  // The same quantifier over a comparison is accepted, which shows that the integer body was what
  // the checker refused.
  EXPECT_TRUE(TypeChecker_is_expression_wellformed(tc, problem("exists x : (x > 1)"), nullptr));
}

TEST(QeCommands, BenchmarksWriteTheirReportAndRefuseBadUsage) {
  QuorinShell m;
  char name[] = "/tmp/vantor-qe-bench-XXXXXX";
  // mkstemp creates the file and opens it. The commands open it by name themselves, so the
  // descriptor is closed at once.
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  for (const char* cmd : {"qe_qsol_benchmark", "_abs_benchmark", "_abs_qsol_benchmark", "_abs_hybrid_benchmark"}) {
    EXPECT_EQ(0, m.run(std::string(cmd) + " -w " + name)) << cmd << m.err();
    // Each run replaces the captured output, so the first report is copied before the second run.
    const std::string out = m.out();
    EXPECT_EQ(0, m.run(std::string(cmd) + " -a " + name)) << cmd;
    std::FILE* f = std::fopen(name, "r");
    std::string written;
    // ch is an int, so that EOF stays distinct from every byte that can be read.
    for (int ch; (ch = std::fgetc(f)) != EOF;) written.push_back(static_cast<char>(ch));
    std::fclose(f);
    // The first run starts the file afresh and the second appends. Had -w kept old content, the
    // reports of the previous command would still be in front.
    EXPECT_EQ(out + out, written) << cmd;
    // Giving -w twice, mixing -a with -w, and an unknown option are all refused before anything is
    // printed.
    for (const std::string& bad : {std::string(" -w a -w b"), std::string(" -a a -w b"), std::string(" -e x")}) {
      EXPECT_EQ(1, m.run(cmd + bad)) << cmd << bad;
      EXPECT_EQ("Bad usage of " + std::string(cmd) + ".\n", m.err()) << cmd << bad;
      EXPECT_EQ("", m.out());
    }
    EXPECT_EQ(1, m.run(std::string(cmd) + " -w /nonexistent-dir/report")) << cmd;
    EXPECT_NE(std::string::npos, m.err().find("cannot open")) << m.err();
  }
  EXPECT_EQ(0, m.run("_abs_benchmark"));
  // Without -w or -a the report goes to the standard output.
  EXPECT_EQ(". # 0 \n", m.out());
  std::remove(name);
}

TEST(QeCommands, QeGoEliminatesAnAprobProblemWithItsOwnVariables) {
  QuorinShell m;
  ASSERT_TRUE(m.go_qsol(kModel));
  // w is declared by the problem itself, while x and y come from the model that is already
  // encoded.
  const std::string file = m.write_temp("VAR w : integer;\n\nABSTRACT\nexists x : (x > y & x < w);\n");
  ASSERT_EQ(0, m.run("set qe.qsol.engine fm"));
  EXPECT_EQ(0, m.run("qe_go -i " + file)) << m.err();
  // Eliminating x leaves a relation between y and w, so the printed result has to mention w.
  EXPECT_NE(std::string::npos, m.out().find("w")) << m.out();
  // The problem's layer is gone: the same file reads again.
  EXPECT_EQ(0, m.run("qe_go -i " + file)) << m.err();
  const std::string preds = m.write_temp("PRED x > 0;\nABSTRACT b;\n");
  EXPECT_EQ(1, m.run("qe_go -i " + preds));
  EXPECT_NE(std::string::npos, m.err().find("predicates or mirrors")) << m.err();
  // The model already has a b, so the problem may not declare it again, whatever its type.
  const std::string clash = m.write_temp("VAR b : integer;\nABSTRACT b > 0;\n");
  EXPECT_EQ(1, m.run("qe_go -i " + clash));
  EXPECT_NE(std::string::npos, m.err().find("already declared")) << m.err();
  const std::string ill_typed = m.write_temp("ABSTRACT exists x : (x + 1);\n");
  EXPECT_EQ(1, m.run("qe_go -i " + ill_typed));
  EXPECT_NE(std::string::npos, m.err().find("not well typed")) << m.err();
  EXPECT_EQ(1, m.run("qe_go -i /nonexistent-dir/p.aprob"));
  // The option stays set for the rest of the shell, so this case comes after the runs that must
  // succeed.
  ASSERT_EQ(0, m.run("set qe.output_dir /nonexistent-dir"));
  // The same file was eliminated twice above, so the directory for the output is what fails here.
  EXPECT_EQ(1, m.run("qe_go -i " + file));
  EXPECT_NE(std::string::npos, m.err().find("cannot open \"/nonexistent-dir/qe000.aprob\"")) << m.err();
  EXPECT_EQ(1, m.run("qe_go -x"));
  EXPECT_NE(std::string::npos, m.err().find("usage: qe_go")) << m.err();
}

TEST(QeCommands, QeGoNeedsTheEncodedVariables) {
  QuorinShell m;
  EXPECT_EQ(1, m.run("qe_go -i /dev/null"));
  // An empty input would be an error as well. The message proves that the missing encoding is
  // noticed first.
  EXPECT_NE(std::string::npos, m.err().find("encode_variables")) << m.err();
}

// Leaf walks: the variables a formula mentions, constants and enumeration
// values left out; a leaf met twice is acted on twice but kept once; the
// accept step guards the other two, and the act sees the leaf as handed in.
struct LeafLog {
  int transformed = 0;
  std::vector<Node*> acted;
  Node* replacement = nullptr;
};

bool accept_all_but_numbers(void* /*data*/, Node* leaf) { return node_get_type(leaf) != NUMBER; }
Node* replace_leaf(void* data, Node* /*leaf*/) {
  auto* log = static_cast<LeafLog*>(data);
  ++log->transformed;
  return log->replacement;
}
std::intptr_t record_leaf(void* data, Node* leaf) {
  static_cast<LeafLog*>(data)->acted.push_back(leaf);
  // 7 is a marker, distinct from the 0 that a refused leaf gives.
  return 7;
}
// Fits a whole LeafVisitor into the single callback that the walk takes, with the visitor itself
// passed as the data.
std::intptr_t visit(void* data, Node* leaf) { return leaf_visitor_apply(static_cast<LeafVisitor*>(data), leaf); }

TEST_F(Qe, LeafWalksVisitEachLeafAndCollectTheVariables) {
  // x occurs twice and must be collected once. The numbers 2 and 1 and the value red must not
  // appear among the variables.
  Node* f = problem("x + 2 * y < z & (b | t = red) & x > 1");
  ASSERT_NE(nullptr, f);
  Set_t vars = Set_make_empty();
  Qe_collect_leaf_variables(env(), f, &vars);
  std::vector<std::string> names;
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    names.push_back(print(Set_get_member(vars, it)));
  }
  Set_release(vars);
  // Sorting makes the comparison independent of the order in which the set yields its members.
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"b", "t", "x", "y", "z"}), names);

  LeafLog log;
  log.replacement = ExprMgr_true(em());
  // Three steps, each followed by its data. Accept needs none, and the other two share the log.
  LeafVisitor v{accept_all_but_numbers, nullptr, replace_leaf, &log, record_leaf, &log};
  Node* x = problem("x");
  ASSERT_NE(nullptr, x);
  // A number is refused by the accept step, so the result is 0 and neither of the other steps
  // runs.
  EXPECT_EQ(0, leaf_visitor_apply(&v, ExprMgr_number(em(), 3)));
  EXPECT_EQ(0, log.transformed);
  EXPECT_TRUE(log.acted.empty());
  EXPECT_EQ(7, leaf_visitor_apply(&v, x));
  EXPECT_EQ(7, leaf_visitor_apply(&v, x));
  EXPECT_EQ(2, log.transformed);
  // The transform returned TRUE both times, yet the act step was handed x: the replacement does
  // not reach it.
  EXPECT_EQ((std::vector<Node*>{x, x}), log.acted);
  EXPECT_EQ(x, leaf_visitor_identity(nullptr, x));

  // Walk order: left before right; the numbers refused.
  log = LeafLog{};
  log.replacement = x;
  walk_expression_leaves(env(), problem("y + 4 < z - x"), visit, &v);
  std::vector<std::string> order;
  for (Node* leaf : log.acted) order.push_back(print(leaf));
  // In y + 4 < z - x the leaves come as y, 4, z, x. The number is refused, which leaves y, z, x.
  EXPECT_EQ((std::vector<std::string>{"y", "z", "x"}), order);
}

// A sum nested 200,000 deep is walked without the call stack.
TEST_F(Qe, LeafWalksOfDeepExpressions) {
  Node* x = problem("x");
  ASSERT_NE(nullptr, x);
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env(), ENV_NODE_MGR);
  Node* e = x;
  // Each sum takes the previous one as its right child, so x ends up at the very bottom, below
  // 200,000 levels. A recursive walk would need a call frame for each level.
  for (int i = 0; i < 200000; ++i) e = NodeMgr_find_node(nm, PLUS, ExprMgr_number(em(), i % 5), e);
  Set_t vars = Set_make_empty();
  Qe_collect_leaf_variables(env(), e, &vars);
  // The numbers 0 to 4 are left out, so x is the single variable.
  EXPECT_EQ(1, Set_get_size(vars));
  Set_release(vars);
}

}  // namespace
