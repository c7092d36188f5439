// The expression operations that read declared types and symbols: boolean
// shortcuts of equality, set shortcuts of declared constants, the typed bit
// selection, word constants, the propositional test and the walks of timed
// expressions that classify identifiers.
#include <functional>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbTablePkg.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/wff/Wff.h"
#include "checker/tests/wff/WffTestEnv.h"

namespace {

// One layer named "model" holds the kinds of symbol the tests tell apart: state, input and frozen
// variables, constants and a define. The accessors rebuild their node on each call; find returns
// the existing one, so the result still denotes the declared symbol.
class SymbolTableTest : public WffTestEnv {
public:
  void SetUp() override {
    // The base set-up comes first because it provides env, which the package initialisation and
    // the table lookup need. TearDown goes in reverse and quits the package before the base class
    // cleans up.
    WffTestEnv::SetUp();
    SymbTable_Pkg_init(env);
    st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
    SymbLayer *layer = SymbTable_create_layer(st, "model", 0);
    SymbLayer_declare_state_var(layer, b(), SymbTable_get_boolean_type(env));
    SymbLayer_declare_state_var(layer, w(), SymbTable_get_unsigned_word_type(env, 4));
    SymbLayer_declare_state_var(layer, n(), SymbTable_get_integer_type(env));
    SymbLayer_declare_state_var(layer, s(), SymbTable_get_integer_type(env));
    SymbLayer_declare_input_var(layer, i(), SymbTable_get_boolean_type(env));
    SymbLayer_declare_frozen_var(layer, f(), SymbTable_get_boolean_type(env));
    for (const char *c : {"red", "green", "blue"})
      SymbLayer_declare_constant(layer, name(c));
    SymbLayer_declare_state_var(
        layer, e(),
        SymbType_create(env, SYMB_TYPE_ENUM, list({name("red"), name("green"), name("blue")})));
    SymbLayer_declare_define(layer, d(), nullptr, find(AND, b(), i()));
  }
  void TearDown() override {
    SymbTable_Pkg_quit(env);
    WffTestEnv::TearDown();
  }

  Node *name(const char *text) { return find(DOT, nullptr, atom(text)); }
  Node *b() { return name("b"); } // boolean state
  Node *w() { return name("w"); } // unsigned word[4] state
  Node *n() { return name("n"); } // integer state
  Node *s() { return name("s"); } // integer state
  Node *i() { return name("i"); } // boolean input
  Node *f() { return name("f"); } // boolean frozen
  Node *e() { return name("e"); } // enumerative state
  Node *d() { return name("d"); } // define b & i
  Node *sel(Node *word, int high, int low) {
    return ExprMgr_bit_select_typed(em, st, word, find(COLON, num(high), num(low)));
  }

  SymbTable *st = nullptr;
};

TEST_F(SymbolTableTest, BooleanShortcutsNeedABooleanType) {
  EXPECT_EQ(ExprMgr_equal(em, b(), T(), st), b());
  EXPECT_EQ(ExprMgr_equal(em, F(), b(), st), find(NOT, b()));
  EXPECT_EQ(ExprMgr_notequal(em, b(), F(), st), b());
  EXPECT_EQ(ExprMgr_notequal(em, T(), b(), st), find(NOT, b()));
  // Replacing b = TRUE by b is valid just for booleans, so the shortcut has to look up the type.
  // With no table, or with the enumerative e, the EQUAL node stays. IFF below follows the same
  // rule: b with b folds, w with w does not.
  EXPECT_EQ(ExprMgr_equal(em, b(), T(), nullptr), find(EQUAL, b(), T()));
  EXPECT_EQ(ExprMgr_equal(em, e(), T(), st), find(EQUAL, e(), T()));
  EXPECT_EQ(ExprMgr_iff_typed(em, st, b(), b()), T());
  EXPECT_EQ(ExprMgr_iff_typed(em, st, w(), w()), find(IFF, w(), w()));
}

TEST_F(SymbolTableTest, DeclaredConstantsAreDistinct) {
  EXPECT_EQ(ExprMgr_equal(em, name("red"), name("blue"), st), F());
  EXPECT_EQ(ExprMgr_notequal(em, name("red"), name("blue"), st), T());
  Node *gb = ExprMgr_union(em, name("green"), name("blue"));
  EXPECT_EQ(ExprMgr_setin(em, name("red"), gb, st), F());
  // Without the table red, green and blue are mere names, so membership stays symbolic; with it
  // they are known as distinct constants and the answer is FALSE.
  EXPECT_EQ(ExprMgr_setin(em, name("red"), gb, nullptr), find(SETIN, name("red"), gb));
  EXPECT_EQ(ExprMgr_setin(em, name("blue"), gb, st), T());
  // A constant has the same value at every step, so NEXT and ATTIME fall away, and NEXT does so
  // for a set of constants as well.
  EXPECT_EQ(ExprMgr_next(em, name("red"), st), name("red"));
  EXPECT_EQ(ExprMgr_next(em, gb, st), gb);
  EXPECT_EQ(ExprMgr_attime(em, name("red"), 3, st), name("red"));
}

TEST_F(SymbolTableTest, IteWithTableBecomesConnectives) {
  // A constant branch lets the choice collapse into connectives. "b ? FALSE : i" is true exactly
  // when b is false and i is true, hence !b & i; "b ? i : TRUE" is false just when b holds and i
  // does not, hence !b | i.
  EXPECT_EQ(ExprMgr_ite(em, b(), F(), i(), st), find(AND, find(NOT, b()), i()));
  EXPECT_EQ(ExprMgr_ite(em, b(), T(), i(), st), find(OR, b(), i()));
  EXPECT_EQ(ExprMgr_ite(em, b(), i(), F(), st), find(AND, b(), i()));
  EXPECT_EQ(ExprMgr_ite(em, b(), i(), T(), st), find(OR, find(NOT, b()), i()));
}

TEST_F(SymbolTableTest, TypedBitSelectionLooksThroughExtension) {
  EXPECT_EQ(sel(w(), 3, 0), w());
  Node *ext = ExprMgr_extend(em, st, w(), num(4));
  EXPECT_EQ(ext, find(EXTEND, w(), num(4)));
  // w has bits 3 to 0 and the extension adds zeros at 7 to 4. So 7:4 is the constant 0; 5:2
  // straddles the seam and becomes bits 3:2 of w extended by the two zeros at 5 and 4; 2:1 lies
  // wholly inside w and drops the extension.
  EXPECT_EQ(sel(ext, 7, 4), uw(4, 0));
  EXPECT_EQ(sel(ext, 5, 2),
            find(EXTEND, find(BIT_SELECTION, w(), find(COLON, num(3), num(2))), num(2)));
  EXPECT_EQ(sel(ext, 2, 1), find(BIT_SELECTION, w(), find(COLON, num(2), num(1))));
  EXPECT_EQ(sel(ext, 7, 0), ext);
}

struct WordConstCase {
  const char *name;
  int kind;
  int value;
  int size;
  const char *expected; // printed result, or the error text
  bool error;
};

class WordConstTable : public SymbolTableTest,
                       public ::testing::WithParamInterface<WordConstCase> {};

TEST_P(WordConstTable, BuildsOrRejects) {
  const WordConstCase &c = GetParam();
  Node *result = nullptr;
  const bool failed =
      raises([&] { result = ExprMgr_word_constant(em, st, c.kind, num(c.value), num(c.size)); });
  EXPECT_EQ(failed, c.error);
  if (c.error)
    EXPECT_NE(take_errors().find(c.expected), std::string::npos) << c.expected;
  else
    EXPECT_EQ(wff(result), c.expected);
}

// Three bits hold 0 to 7 unsigned and -4 to 3 signed, so rows sit on both sides of those limits:
// unsigned 8, signed 4 and signed -5 are refused, signed -4 is taken. A negative unsigned value
// wraps, so -1 becomes 7.
const WordConstCase kWordConsts[] = {
    {"uw_5_3", UWCONST, 5, 3, "0ud3_5", false},
    {"uw_8_3", UWCONST, 8, 3,
     "value specifier of swconst/uwconst operator is not representable with provided width", true},
    {"sw_4_3", SWCONST, 4, 3,
     "value specifier of swconst/uwconst operator is not representable with provided width", true},
    {"sw_minus4_3", SWCONST, -4, 3, "-0sd3_4", false},
    {"sw_minus5_3", SWCONST, -5, 3, "not representable with provided width", true},
    {"uw_minus1_3", UWCONST, -1, 3, "0ud3_7", false},
    {"uw_1_40", UWCONST, 1, 40, "0ud40_1", false},
    {"size_0", UWCONST, 1, 0, "size specifier is out of range [0, 2147483647]", true},
    {"size_negative", SWCONST, 1, -2, "size specifier is out of range", true},
};

INSTANTIATE_TEST_SUITE_P(Symb, WordConstTable, ::testing::ValuesIn(kWordConsts),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SymbolTableTest, PropositionalTest) {
  // The last argument decides whether NEXT is allowed: the same expression is refused without it
  // and passes with it. Temporal operators stay refused either way, as OP_GLOBAL and AG show below
  // with the flag on.
  Node *next_eq = find(EQUAL, find(NEXT, n()), num(1));
  EXPECT_FALSE(Wff_is_propositional(st, next_eq, nullptr, false));
  EXPECT_TRUE(Wff_is_propositional(st, next_eq, nullptr, true));
  // The result type counts too: n + 1 is an integer and is refused, while n = 2 is boolean
  // although n is not.
  EXPECT_FALSE(Wff_is_propositional(st, find(PLUS, n(), num(1)), nullptr, false));
  EXPECT_TRUE(Wff_is_propositional(st, find(AND, b(), find(EQUAL, n(), num(2))), nullptr, false));
  EXPECT_FALSE(Wff_is_propositional(st, find(OP_GLOBAL, b()), nullptr, true));
  EXPECT_FALSE(Wff_is_propositional(st, find(AG, b()), nullptr, true));
}

TEST_F(SymbolTableTest, MoveNextToLeaves) {
  EXPECT_EQ(ExprMgr_move_next_to_leaves(em, st, find(NEXT, find(PLUS, n(), s()))),
            find(PLUS, find(NEXT, n()), find(NEXT, s())));
  EXPECT_EQ(ExprMgr_move_next_to_leaves(em, st, find(NEXT, find(NEXT, n()))), find(NEXT, n()));
  // A frozen variable keeps its value in all states, so NEXT vanishes over f and remains over b.
  EXPECT_EQ(ExprMgr_move_next_to_leaves(em, st, find(NEXT, find(AND, f(), b()))),
            find(AND, f(), find(NEXT, b())));
  // Constants fold while the expression is rebuilt.
  EXPECT_EQ(ExprMgr_move_next_to_leaves(em, st, find(NEXT, find(PLUS, num(1), num(2)))), num(3));
  EXPECT_EQ(ExprMgr_move_next_to_leaves(em, st, i()), i());
  // NEXT over an input ends the program with code 1, whereas a bare i passes unchanged. Defines
  // must be expanded by the caller first: d stands for b & i, and the walk stops with an error
  // instead of opening it.
  EXPECT_EXIT((to_stderr(), ExprMgr_move_next_to_leaves(em, st, find(NEXT, i()))),
              ::testing::ExitedWithCode(1), "Invalid next arounf an input");
  EXPECT_EXIT((to_stderr(), ExprMgr_move_next_to_leaves(em, st, find(NEXT, d()))),
              ::testing::ExitedWithCode(1), "Expression not flattened and/or define not inlined");
}

TEST_F(SymbolTableTest, FrozenVariablesHaveNoTime) {
  EXPECT_EQ(ExprMgr_get_curr_time(em, st, f()), TIME_DONT_CARE);
  // f puts no bound on the time, so the 4 from b decides.
  EXPECT_EQ(ExprMgr_get_curr_time(em, st, find(AND, f(), find(ATTIME, b(), num(4)))), 4);
  ExprTimeInterval *span = ExprMgr_get_time_interval(em, st, find(ATTIME, f(), num(2)));
  EXPECT_EQ(span->earliest, TIME_DONT_CARE);
  EXPECT_EQ(span->latest, TIME_DONT_CARE);
  delete span;
  // A frozen variable at any step is the frozen variable now.
  EXPECT_EQ(ExprMgr_timed_to_untimed(em, st, find(ATTIME, f(), num(9)), 3), f());
}

TEST_F(SymbolTableTest, DependsOnInputsOrNext) {
  EXPECT_FALSE(Expr_depends_on_inputs_or_next(em, st, find(AND, b(), f()), nullptr));
  EXPECT_TRUE(Expr_depends_on_inputs_or_next(em, st, find(AND, b(), i()), nullptr));
  EXPECT_TRUE(Expr_depends_on_inputs_or_next(em, st, find(NEXT, b()), nullptr));
  // NEXT over the frozen f reads nothing new, so it does not count. In the case after it, the
  // define d is opened and its body reads the input i.
  EXPECT_FALSE(Expr_depends_on_inputs_or_next(em, st, find(NEXT, f()), nullptr));
  EXPECT_TRUE(Expr_depends_on_inputs_or_next(em, st, find(NOT, d()), nullptr));
}

// A module's parameter and an array define read what their actual
// parameter and elements read.
TEST_F(SymbolTableTest, DependsOnInputsThroughParametersAndArrayDefines) {
  SymbLayer *layer = SymbTable_get_layer(st, "model");
  SymbLayer_declare_parameter(layer, name("on_input"), nullptr, i());
  SymbLayer_declare_parameter(layer, name("on_define"), nullptr, d());
  SymbLayer_declare_parameter(layer, name("on_state"), nullptr, b());
  SymbLayer_declare_array_define(layer, name("ad"), nullptr, find(ARRAY_DEF, list({b(), i()})));
  SymbLayer_declare_array_define(layer, name("sd"), nullptr, find(ARRAY_DEF, list({b(), f()})));
  struct Case {
    Node *expr;
    bool depends;
  };
  // on_input reaches i directly and on_define through the body of d. One element is enough for an
  // array define: ad holds i, while sd holds just b and f. on_state becomes dependent under NEXT.
  const Case cases[] = {
      {find(AND, b(), name("on_input")), true}, {name("on_define"), true}, {name("on_state"), false},
      {find(NEXT, name("on_state")), true},     {name("ad"), true},        {name("sd"), false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Expr_depends_on_inputs_or_next(em, st, c.expr, nullptr), c.depends) << node_get_type(c.expr);
}

} // namespace

// The one-lookup entry agrees with the kind tests and getters it replaces,
// for every kind of symbol and for an undeclared name.
TEST_F(SymbolTableTest, EntryAgreesWithKindTestsAndGetters) {
  SymbLayer *layer = SymbTable_get_layer(st, "model");
  // d is declared with a null context, so a second define with context sub is needed to show that
  // the entry carries it.
  Node *in_context = name("dc");
  SymbLayer_declare_define(layer, in_context, atom("sub"), find(NOT, b()));
  for (Node *symbol : {b(), w(), i(), f(), e(), d(), in_context, name("red"), name("undeclared")}) {
    SCOPED_TRACE(node_get_type(symbol));
    const SymbTableEntry entry = SymbTable_get_entry(st, symbol);
    EXPECT_EQ(entry.declared(), SymbTable_is_symbol_declared(st, symbol));
    EXPECT_EQ(entry.is_var(), SymbTable_is_symbol_var(st, symbol));
    EXPECT_EQ(entry.is_define(), SymbTable_is_symbol_define(st, symbol));
    // Each getter is called just for the kind it serves; for other kinds the entry field must be
    // null. red, for instance, is declared but is neither variable nor define, so its type,
    // context and body are all null.
    EXPECT_EQ(entry.type, entry.is_var() ? SymbTable_get_var_type(st, symbol) : nullptr);
    EXPECT_EQ(entry.context, entry.is_define() ? SymbTable_get_define_context(st, symbol) : nullptr);
    EXPECT_EQ(entry.body, entry.is_define() ? SymbTable_get_define_body(st, symbol) : nullptr);
  }
  // Agreement alone would also hold if both sides failed alike, so a few results are pinned to
  // known values.
  EXPECT_TRUE(SymbTable_get_entry(st, d()).is_define());
  EXPECT_EQ(SymbTable_get_entry(st, d()).body, find(AND, b(), i()));
  EXPECT_EQ(SymbTable_get_entry(st, in_context).context, atom("sub"));
  EXPECT_FALSE(SymbTable_get_entry(st, name("undeclared")).declared());
  EXPECT_TRUE(SymbTable_get_entry(st, name("red")).declared());
}
