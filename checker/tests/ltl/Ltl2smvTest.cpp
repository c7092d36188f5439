// The LTL tableau translator: a table of formulas with the tableau module
// each one must give (rendered section by section as SMV-like text), the
// naming rules (sharing, numbering per specification, skipping declared
// names), the merged justice form and the errors on non-LTL input.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbTablePkg.h"
#include "checker/core/ltl/ltl2smv/ltl2smv.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/WffPkg.h"
#include "checker/tests/support/BaseTestEnv.h"
#include "checker/tests/support/CaptureFile.h"

namespace {

// Fixture that brings up the packages the translator needs and offers short builders for formula
// nodes. The helpers are public because the lambdas in kTableaux, which are not members, build
// their formulas through a fixture reference.
class Ltl2smvEnv : public ::testing::Test {
protected:
  // The raw pointers are looked up once per test and stay tied to env, so they are usable only
  // between SetUp and TearDown. Error output goes to the capture file from here on, which lets a
  // test compare the exact message text.
  void SetUp() override {
    env = pkgs_.up({kSetsPkg, kWordsPkg, kWffPkg, kSymbolsPkg});
    mgr = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
    strings = PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER);
    errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
    streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
    st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
    StreamMgr_set_error_stream(streams, err.file());
  }

  void TearDown() override {
    // The stream is handed back and stderr restored before pkgs_.down(), because streams was
    // obtained from the environment that down() ends.
    StreamMgr_release_error_stream(streams);
    StreamMgr_set_error_stream(streams, stderr);
    pkgs_.down();
  }

public:
  // Goes through the hash-consing lookup, so the same type and children give the same node back.
  // Omitted children are null, which is how unary operators and constants are built.
  Node *n(int type, Node *l = nullptr, Node *r = nullptr) {
    return NodeMgr_find_node(mgr, type, l, r);
  }
  // The text is interned first and the string pointer becomes the left child. Two calls with the
  // same name therefore lead to the same atom, not merely to one that prints alike.
  Node *atom(const char *name) {
    return n(ATOM, node_from_ptr(UStringMgr_find_string(strings, name)));
  }
  Node *p() { return atom("p"); }
  Node *q() { return atom("q"); }

  std::string wff(Node *e) {
    // The printer returns a malloc-style buffer that the caller must free, so the text is copied
    // before the release. A null result becomes a marker, since constructing std::string from null
    // is undefined; the marker then shows up in the failed comparison.
    char *text =
        MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), e);
    std::string out = text != nullptr ? text : "<unprintable>";
    std::free(text);
    return out;
  }

  // The module as text: one line per VAR entry, DEFINE entry and
  // INIT/TRANS/JUSTICE section, in the order of the tree.
  std::string render(Node *module) {
    // Checks here are EXPECT and not ASSERT because the fatal form needs a function returning
    // void. A wrong node type is recorded and the walk goes on, so the dereferences below still
    // run on a malformed tree.
    EXPECT_EQ(node_get_type(module), MODULE);
    Node *modtype = node_get_left(module);
    EXPECT_EQ(node_get_type(modtype), MODTYPE);
    EXPECT_EQ(node_get_right(modtype), nullptr);
    std::string out = "MODULE " + wff(node_get_left(modtype)) + "\n";
    // Lists are chains of cells: left is the element, right the next cell, null the end. A module
    // without sections gives just its MODULE line.
    for (Node *s = node_get_right(module); s != nullptr; s = node_get_right(s)) {
      Node *section = node_get_left(s);
      switch (node_get_type(section)) {
      case VAR:
        // A VAR section holds a list of its own, as DEFINE does, so one section can give several
        // lines. The text does not tell two adjacent VAR lines of one section from two sections
        // with one variable each.
        for (Node *v = node_get_left(section); v != nullptr; v = node_get_right(v)) {
          Node *decl = node_get_left(v);
          EXPECT_EQ(node_get_type(decl), COLON);
          // The output line has the type as fixed text, so this check is the only place where a
          // non-boolean declaration would be noticed.
          EXPECT_EQ(node_get_type(node_get_right(decl)), BOOLEAN);
          out += "VAR " + wff(node_get_left(decl)) + " : boolean\n";
        }
        break;
      case DEFINE:
        for (Node *d = node_get_left(section); d != nullptr; d = node_get_right(d)) {
          Node *def = node_get_left(d);
          EXPECT_EQ(node_get_type(def), EQDEF);
          out += "DEFINE " + wff(node_get_left(def)) + " := " + wff(node_get_right(def)) + "\n";
        }
        break;
      // INIT, TRANS and JUSTICE carry a single expression directly in the left child, with no
      // inner list to walk.
      case INIT:
        out += "INIT " + wff(node_get_left(section)) + "\n";
        break;
      case TRANS:
        out += "TRANS " + wff(node_get_left(section)) + "\n";
        break;
      case JUSTICE:
        out += "JUSTICE " + wff(node_get_left(section)) + "\n";
        break;
      default:
        // An unknown section fails the test instead of silently missing from the text, and the
        // remaining sections are still rendered.
        ADD_FAILURE() << "unexpected section type " << node_get_type(section);
      }
    }
    return out;
  }

  PellumEnv *env = nullptr;
  NodeMgr *mgr = nullptr;
  UStringMgr *strings = nullptr;
  ErrorMgr *errors = nullptr;
  StreamMgr *streams = nullptr;
  SymbTable *st = nullptr;
  CaptureFile err;

private:
  // Owns the package lifetime: up() yields env and down() ends it, so the fixture never frees env
  // or the managers itself.
  TestPkgStack pkgs_;
};

// One row of the table. The formula is a function and not a node because the table is built before
// any fixture exists, while nodes need the manager that SetUp fetches. The expected text is
// compared whole, so section order and name numbering count as well as content.
struct TableauCase {
  const char *name;
  std::function<Node *(Ltl2smvEnv &)> formula;
  const char *expected;
};

// Ltl2smvEnv already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TableauTable : public Ltl2smvEnv, public ::testing::WithParamInterface<TableauCase> {};

TEST_P(TableauTable, BuildsExpectedModule) {
  const TableauCase &c = GetParam();
  // Each row runs on a fresh fixture and with specification number 0, which is why the expected
  // names all start with LTL_0_.
  EXPECT_EQ(render(Ltl2smv_translate(env, 0, c.formula(*this))), c.expected);
}

using E = Ltl2smvEnv;

// For F p, _1 guesses the next value of _0 := p | _1, and TRANS ties the guess to what follows.
// JUSTICE (!_0 | p) excludes runs that postpone p forever. G p is handled as !F !p: !_0 means p &
// !_1, so p holds now and _0 is false again in the next state; no justice is needed. Past
// operators run the other way: for O p, _1 starts FALSE and next(_1) = _0, so it remembers whether
// p has held before.
const TableauCase kTableaux[] = {
    {"propositional_only", [](E &t) { return t.n(IMPLIES, t.p(), t.q()); },
     "MODULE ltl_spec_0\n"
     "INIT (!p | q)\n"},
    {"future_p", [](E &t) { return t.n(OP_FUTURE, t.p()); },
     "MODULE ltl_spec_0\n"
     "VAR LTL_0_SPECF_1 : boolean\n"
     "DEFINE LTL_0_SPECF_0 := (p | LTL_0_SPECF_1)\n"
     "INIT LTL_0_SPECF_0\n"
     "JUSTICE (!LTL_0_SPECF_0 | p)\n"
     "TRANS next(LTL_0_SPECF_0) = LTL_0_SPECF_1\n"},
    {"globally_p", [](E &t) { return t.n(OP_GLOBAL, t.p()); },
     "MODULE ltl_spec_0\n"
     "VAR LTL_0_SPECF_1 : boolean\n"
     "DEFINE LTL_0_SPECF_0 := (!p | LTL_0_SPECF_1)\n"
     "INIT !LTL_0_SPECF_0\n"
     "TRANS next(LTL_0_SPECF_0) = LTL_0_SPECF_1\n"},
    {"next_next_p", [](E &t) { return t.n(OP_NEXT, t.n(OP_NEXT, t.p())); },
     "MODULE ltl_spec_0\n"
     "VAR LTL_0_SPECF_1 : boolean\n"
     "VAR LTL_0_SPECF_0 : boolean\n"
     "INIT LTL_0_SPECF_0\n"
     "TRANS next(LTL_0_SPECF_1) = LTL_0_SPECF_0\n"
     "TRANS next(p) = LTL_0_SPECF_1\n"},
    {"p_until_q", [](E &t) { return t.n(UNTIL, t.p(), t.q()); },
     "MODULE ltl_spec_0\n"
     "VAR LTL_0_SPECF_1 : boolean\n"
     "DEFINE LTL_0_SPECF_0 := (q | (p & LTL_0_SPECF_1))\n"
     "INIT LTL_0_SPECF_0\n"
     "JUSTICE (!LTL_0_SPECF_0 | q)\n"
     "TRANS next(LTL_0_SPECF_0) = LTL_0_SPECF_1\n"},
    {"p_since_q", [](E &t) { return t.n(SINCE, t.p(), t.q()); },
     "MODULE ltl_spec_0\n"
     "VAR LTL_0_SPECF_1 : boolean\n"
     "DEFINE LTL_0_SPECF_0 := (q | (p & LTL_0_SPECF_1))\n"
     "INIT LTL_0_SPECF_0\n"
     "INIT LTL_0_SPECF_1 = FALSE\n"
     "TRANS LTL_0_SPECF_0 = next(LTL_0_SPECF_1)\n"},
    {"previous_p", [](E &t) { return t.n(OP_PREC, t.p()); },
     "MODULE ltl_spec_0\n"
     "VAR LTL_0_SPECF_0 : boolean\n"
     "INIT LTL_0_SPECF_0\n"
     "INIT LTL_0_SPECF_0 = FALSE\n"
     "TRANS p = next(LTL_0_SPECF_0)\n"},
    {"not_previous_not_p", [](E &t) { return t.n(OP_NOTPRECNOT, t.p()); },
     "MODULE ltl_spec_0\n"
     "VAR LTL_0_SPECF_0 : boolean\n"
     "INIT !LTL_0_SPECF_0\n"
     "INIT LTL_0_SPECF_0 = FALSE\n"
     "TRANS !p = next(LTL_0_SPECF_0)\n"},
    {"historically_p", [](E &t) { return t.n(OP_HISTORICAL, t.p()); },
     "MODULE ltl_spec_0\n"
     "VAR LTL_0_SPECF_1 : boolean\n"
     "DEFINE LTL_0_SPECF_0 := (!p | LTL_0_SPECF_1)\n"
     "INIT !LTL_0_SPECF_0\n"
     "INIT LTL_0_SPECF_1 = FALSE\n"
     "TRANS LTL_0_SPECF_0 = next(LTL_0_SPECF_1)\n"},
    {"once_p", [](E &t) { return t.n(OP_ONCE, t.p()); },
     "MODULE ltl_spec_0\n"
     "VAR LTL_0_SPECF_1 : boolean\n"
     "DEFINE LTL_0_SPECF_0 := (p | LTL_0_SPECF_1)\n"
     "INIT LTL_0_SPECF_0\n"
     "INIT LTL_0_SPECF_1 = FALSE\n"
     "TRANS LTL_0_SPECF_0 = next(LTL_0_SPECF_1)\n"},
    {"p_releases_q", [](E &t) { return t.n(RELEASES, t.p(), t.q()); },
     "MODULE ltl_spec_0\n"
     "VAR LTL_0_SPECF_1 : boolean\n"
     "DEFINE LTL_0_SPECF_0 := (!q | (!p & LTL_0_SPECF_1))\n"
     "INIT !LTL_0_SPECF_0\n"
     "TRANS next(LTL_0_SPECF_0) = LTL_0_SPECF_1\n"},
    {"p_triggered_q", [](E &t) { return t.n(TRIGGERED, t.p(), t.q()); },
     "MODULE ltl_spec_0\n"
     "VAR LTL_0_SPECF_1 : boolean\n"
     "DEFINE LTL_0_SPECF_0 := (!q | (!p & LTL_0_SPECF_1))\n"
     "INIT !LTL_0_SPECF_0\n"
     "INIT LTL_0_SPECF_1 = FALSE\n"
     "TRANS LTL_0_SPECF_0 = next(LTL_0_SPECF_1)\n"},
    {"shared_subformula",
     [](E &t) {
       // X F p needs no variable of its own: the _1 made for F p already stands for its next
       // value, so INIT becomes (_0 | _1) and one TRANS serves both uses.
       Node *fp = t.n(OP_FUTURE, t.p());
       return t.n(OR, fp, t.n(OP_NEXT, fp));
     },
     "MODULE ltl_spec_0\n"
     "VAR LTL_0_SPECF_1 : boolean\n"
     "DEFINE LTL_0_SPECF_0 := (p | LTL_0_SPECF_1)\n"
     "INIT (LTL_0_SPECF_0 | LTL_0_SPECF_1)\n"
     "JUSTICE (!LTL_0_SPECF_0 | p)\n"
     "TRANS next(LTL_0_SPECF_0) = LTL_0_SPECF_1\n"},
    {"not_not_future_and",
     [](E &t) { return t.n(AND, t.n(OP_FUTURE, t.p()), t.n(NOT, t.n(OP_FUTURE, t.q()))); },
     "MODULE ltl_spec_0\n"
     "VAR LTL_0_SPECF_3 : boolean\n"
     "VAR LTL_0_SPECF_1 : boolean\n"
     "DEFINE LTL_0_SPECF_2 := (q | LTL_0_SPECF_3)\n"
     "DEFINE LTL_0_SPECF_0 := (p | LTL_0_SPECF_1)\n"
     "INIT !(!LTL_0_SPECF_0 | LTL_0_SPECF_2)\n"
     "JUSTICE (!LTL_0_SPECF_0 | p)\n"
     "TRANS next(LTL_0_SPECF_2) = LTL_0_SPECF_3\n"
     "TRANS next(LTL_0_SPECF_0) = LTL_0_SPECF_1\n"},
    {"gf_p", [](E &t) { return t.n(OP_GLOBAL, t.n(OP_FUTURE, t.p())); },
     "MODULE ltl_spec_0\n"
     "VAR LTL_0_SPECF_3 : boolean\n"
     "VAR LTL_0_SPECF_1 : boolean\n"
     "DEFINE LTL_0_SPECF_0 := (!LTL_0_SPECF_2 | LTL_0_SPECF_1)\n"
     "DEFINE LTL_0_SPECF_2 := (p | LTL_0_SPECF_3)\n"
     "INIT !LTL_0_SPECF_0\n"
     "JUSTICE (!LTL_0_SPECF_2 | p)\n"
     "TRANS next(LTL_0_SPECF_0) = LTL_0_SPECF_1\n"
     "TRANS next(LTL_0_SPECF_2) = LTL_0_SPECF_3\n"},
    {"iff_next", [](E &t) { return t.n(IFF, t.p(), t.n(OP_NEXT, t.q())); },
     "MODULE ltl_spec_0\n"
     "VAR LTL_0_SPECF_0 : boolean\n"
     "INIT (!(!p | !LTL_0_SPECF_0) | !(p | LTL_0_SPECF_0))\n"
     "TRANS next(q) = LTL_0_SPECF_0\n"},
    {"xor_prop", [](E &t) { return t.n(XOR, t.p(), t.q()); },
     "MODULE ltl_spec_0\n"
     "INIT (!(!p | q) | !(p | !q))\n"},
    {"relational_leaf",
     [](E &t) { return t.n(OP_FUTURE, t.n(EQUAL, t.atom("x"), t.n(NUMBER, node_from_int(3)))); },
     "MODULE ltl_spec_0\n"
     "VAR LTL_0_SPECF_1 : boolean\n"
     "DEFINE LTL_0_SPECF_0 := (x = 3 | LTL_0_SPECF_1)\n"
     "INIT LTL_0_SPECF_0\n"
     "JUSTICE (!LTL_0_SPECF_0 | x = 3)\n"
     "TRANS next(LTL_0_SPECF_0) = LTL_0_SPECF_1\n"},
    // A case that the sharing turns into a conjunction.
    {"case_as_conjunction",
     [](E &t) { return t.n(OP_FUTURE, t.n(CASE, t.n(COLON, t.p(), t.q()), t.n(FALSEEXP))); },
     "MODULE ltl_spec_0\n"
     "VAR LTL_0_SPECF_1 : boolean\n"
     "DEFINE LTL_0_SPECF_0 := (!(!p | !q) | LTL_0_SPECF_1)\n"
     "INIT LTL_0_SPECF_0\n"
     "JUSTICE (!LTL_0_SPECF_0 | !(!p | !q))\n"
     "TRANS next(LTL_0_SPECF_0) = LTL_0_SPECF_1\n"},
    {"double_minus_removed_in_atoms",
     [](E &t) {
       // The two minus signs cancel, so the atom is printed as x = y inside next().
       return t.n(OP_NEXT, t.n(EQUAL, t.atom("x"), t.n(UMINUS, t.n(UMINUS, t.atom("y")))));
     },
     "MODULE ltl_spec_0\n"
     "VAR LTL_0_SPECF_0 : boolean\n"
     "INIT LTL_0_SPECF_0\n"
     "TRANS next(x = y) = LTL_0_SPECF_0\n"},
};

TEST_F(Ltl2smvEnv, EachSpecificationNumberGetsItsOwnNamesAndModule) {
  // The same node is translated twice on purpose. If the second run reused the names recorded for
  // it by the first, LTL_0_ symbols would turn up in ltl_spec_1.
  Node *fp = n(OP_FUTURE, p());
  EXPECT_EQ(render(Ltl2smv_translate(env, 0, fp)), "MODULE ltl_spec_0\n"
                                                   "VAR LTL_0_SPECF_1 : boolean\n"
                                                   "DEFINE LTL_0_SPECF_0 := (p | LTL_0_SPECF_1)\n"
                                                   "INIT LTL_0_SPECF_0\n"
                                                   "JUSTICE (!LTL_0_SPECF_0 | p)\n"
                                                   "TRANS next(LTL_0_SPECF_0) = LTL_0_SPECF_1\n");
  // The second translation restarts numbering and uses its own number.
  EXPECT_EQ(render(Ltl2smv_translate(env, 1, fp)), "MODULE ltl_spec_1\n"
                                                   "VAR LTL_1_SPECF_1 : boolean\n"
                                                   "DEFINE LTL_1_SPECF_0 := (p | LTL_1_SPECF_1)\n"
                                                   "INIT LTL_1_SPECF_0\n"
                                                   "JUSTICE (!LTL_1_SPECF_0 | p)\n"
                                                   "TRANS next(LTL_1_SPECF_0) = LTL_1_SPECF_1\n");
}

TEST_F(Ltl2smvEnv, CustomPrefixesNameSymbolsAndModule) {
  // A symbol is prefix, specification number, suffix and counter: "T_", 7, "_x" and 0 give T_7_x0.
  // The module name is its own prefix and the number, tab_7.
  Node *m = ltl2smv_build_module(env, 7, n(OP_NEXT, p()), false, "T_", "_x", "tab_");
  EXPECT_EQ(render(m), "MODULE tab_7\n"
                       "VAR T_7_x0 : boolean\n"
                       "INIT T_7_x0\n"
                       "TRANS next(p) = T_7_x0\n");
}

TEST_F(Ltl2smvEnv, SkipsNamesAlreadyDeclaredInTheSymbolTable) {
  SymbLayer *layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
  // The name is declared under a DOT with an empty left side, and the translator has to find it in
  // that form. With _0 taken, F q gets _1 for the define and _2 for the variable, where it would
  // otherwise get _0 and _1.
  SymbLayer_declare_define(layer, n(DOT, nullptr, atom("LTL_0_SPECF_0")), nullptr, p());
  EXPECT_EQ(render(Ltl2smv_translate(env, 0, n(OP_FUTURE, q()))),
            "MODULE ltl_spec_0\n"
            "VAR LTL_0_SPECF_2 : boolean\n"
            "DEFINE LTL_0_SPECF_1 := (q | LTL_0_SPECF_2)\n"
            "INIT LTL_0_SPECF_1\n"
            "JUSTICE (!LTL_0_SPECF_1 | q)\n"
            "TRANS next(LTL_0_SPECF_1) = LTL_0_SPECF_2\n");
}

// Each constraint gets a flag, _4 and _5, that starts false. While one_fairness is false, a flag
// stays set once its constraint has held; when one_fairness is true, the flag restarts from the
// constraint's current value. If the first constraint holds at step 0 and the second first holds
// at step 3, _4 is true from step 1 and _5 at step 4, so one_fairness is true at step 4 and
// collecting begins again. Being true infinitely often thus means that both constraints are.
TEST_F(Ltl2smvEnv, SingleJusticeMergesEveryJusticeConstraint) {
  Node *f = n(AND, n(OP_FUTURE, p()), n(OP_FUTURE, q()));
  EXPECT_EQ(render(Ltl2smv_translate_single_justice(env, 0, f)),
            "MODULE ltl_spec_0\n"
            "VAR LTL_0_SPECF_3 : boolean\n"
            "VAR LTL_0_SPECF_1 : boolean\n"
            "DEFINE LTL_0_SPECF_2 := (q | LTL_0_SPECF_3)\n"
            "DEFINE LTL_0_SPECF_0 := (p | LTL_0_SPECF_1)\n"
            "JUSTICE LTL_0_SPECF__one_fairness\n"
            "DEFINE LTL_0_SPECF__one_fairness := (LTL_0_SPECF_4 & LTL_0_SPECF_5)\n"
            "TRANS (LTL_0_SPECF__one_fairness | ((LTL_0_SPECF_4 | (!LTL_0_SPECF_0 | p)) <-> "
            "next(LTL_0_SPECF_4)))\n"
            "TRANS (!LTL_0_SPECF__one_fairness | ((!LTL_0_SPECF_0 | p) <-> next(LTL_0_SPECF_4)))\n"
            "INIT !LTL_0_SPECF_4\n"
            "VAR LTL_0_SPECF_4 : boolean\n"
            "TRANS (LTL_0_SPECF__one_fairness | ((LTL_0_SPECF_5 | (!LTL_0_SPECF_2 | q)) <-> "
            "next(LTL_0_SPECF_5)))\n"
            "TRANS (!LTL_0_SPECF__one_fairness | ((!LTL_0_SPECF_2 | q) <-> next(LTL_0_SPECF_5)))\n"
            "INIT !LTL_0_SPECF_5\n"
            "VAR LTL_0_SPECF_5 : boolean\n"
            "INIT !(!LTL_0_SPECF_0 | !LTL_0_SPECF_2)\n"
            "TRANS next(LTL_0_SPECF_2) = LTL_0_SPECF_3\n"
            "TRANS next(LTL_0_SPECF_0) = LTL_0_SPECF_1\n");
}

// With no constraint to collect, the conjunction is empty and becomes TRUE. The JUSTICE section is
// still emitted, and no flag variables are created.
TEST_F(Ltl2smvEnv, SingleJusticeWithoutUntilsIsAlwaysFair) {
  EXPECT_EQ(render(Ltl2smv_translate_single_justice(env, 0, n(OP_NEXT, p()))),
            "MODULE ltl_spec_0\n"
            "VAR LTL_0_SPECF_0 : boolean\n"
            "JUSTICE LTL_0_SPECF__one_fairness\n"
            "DEFINE LTL_0_SPECF__one_fairness := TRUE\n"
            "INIT LTL_0_SPECF_0\n"
            "TRANS next(p) = LTL_0_SPECF_0\n");
}

TEST_F(Ltl2smvEnv, WorkingDataLeavesTheEnvironmentAfterTranslation) {
  Ltl2smv_translate(env, 3, n(OP_FUTURE, p()));
  for (const char *key :
       {"l2sDefDecl", "l2sTraDecl", "l2sIniDecl", "l2sJusDecl", "l2sVarDecl", "l2sE2N"})
    EXPECT_FALSE(PellumEnv_has_value(env, key)) << key;
  // Two entries outlive the translation, with plain integers stored in the pointer value itself:
  // the specification number 3, and 2, which matches the two names, _0 and _1, that F p takes.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(PellumEnv_get_value(env, "l2sSN")), 3u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(PellumEnv_get_value(env, "l2sUPN")), 2u);
}

TEST_F(Ltl2smvEnv, StampsNewNodesWithTheFormulaLine) {
  Node *f = NodeMgr_new_lined_node(mgr, OP_NEXT, p(), nullptr, 42);
  // Cleared first so that 42 can only come from the translation, which takes it from the formula
  // node and leaves it in the global.
  pellum_yylineno = 0;
  Ltl2smv_translate(env, 0, f);
  EXPECT_EQ(pellum_yylineno, 42);
}

TEST_F(Ltl2smvEnv, RangedOperatorsTranslateAsTheirChainOfSteps) {
  // Builds the low..high node that a bounded operator carries as its right child; the unbounded
  // form has null there.
  auto range = [&](int low, int high) {
    return n(TWODOTS, n(NUMBER, node_from_int(low)), n(NUMBER, node_from_int(high)));
  };
  // Each row pairs a bounded formula with the same meaning spelt out in single steps. G [0,1] p
  // covers now and the next state, so it is p & X p; F [1,1] p covers only the next state, so it
  // is X p.
  const struct {
    const char *name;
    Node *ranged;
    Node *steps;
    Node *unbounded;
  } cases[] = {
      {"G [0,1] p", n(OP_GLOBAL, p(), range(0, 1)), n(AND, p(), n(OP_NEXT, p())), n(OP_GLOBAL, p())},
      {"F [1,1] p", n(OP_FUTURE, p(), range(1, 1)), n(OP_NEXT, p()), n(OP_FUTURE, p())},
      {"O [0,1] p", n(OP_ONCE, p(), range(0, 1)), n(OR, p(), n(OP_PREC, p())), n(OP_ONCE, p())},
      {"X H [1,1] q", n(OP_NEXT, n(OP_HISTORICAL, q(), range(1, 1))), n(OP_NEXT, n(OP_PREC, q())),
       n(OP_NEXT, n(OP_HISTORICAL, q()))},
  };
  for (const auto &c : cases) {
    // All translations use number 0 so that the names can be compared. This also relies on a run
    // not declaring its names in the symbol table, as the next run would then skip them and number
    // differently.
    const std::string ranged = render(Ltl2smv_translate(env, 0, c.ranged));
    EXPECT_EQ(ranged, render(Ltl2smv_translate(env, 0, c.steps))) << c.name;
    EXPECT_NE(ranged, render(Ltl2smv_translate(env, 0, c.unbounded))) << c.name;
  }
}

TEST_F(Ltl2smvEnv, CtlOperatorIsAnInternalError) {
  // The statement runs in a child process, so the exit with code 4 does not end the test program.
  EXPECT_EXIT(Ltl2smv_translate(env, 0, n(AG, p())), ::testing::ExitedWithCode(4),
              "reached invalid code");
}

TEST_F(Ltl2smvEnv, CtlOperatorInsidePropositionalPartIsReported) {
  Node *f = n(OP_FUTURE, n(EQUAL, atom("x"), n(EF, p())));
  // Here the CTL operator sits below an equality, and the failure is an error that can be caught,
  // not an exit. The catch returns false when the body raises one.
  EXPECT_FALSE(ErrorMgr_catch(errors, [&] { Ltl2smv_translate(env, 0, f); }));
  EXPECT_EQ(err.text(), "Unexpected expression found during perform_memory_sharing:EF p\n");
  // A failed translation leaves no working data behind.
  EXPECT_FALSE(PellumEnv_has_value(env, "l2sVarDecl"));
}

// The row name becomes the end of the test name, as in
// Formulas/TableauTable.BuildsExpectedModule/gf_p. GoogleTest requires these names to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formulas, TableauTable, ::testing::ValuesIn(kTableaux),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
