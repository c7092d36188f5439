// The type checker: a table of well-typed and ill-typed expressions with the
// expected type or message, the statement and PSL rules, the reporting
// policy, declarations, constraints and the memo.
#include "checker/core/compile/type_checking/TypeChecker.h"

#include <string>
#include <vector>

#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/tests/symb_table/SymbEnv.h"

namespace {

// An expression, its expected printed type and the expected part of the
// error text ("" for none).
struct Case {
  // Label streamed into the assertion failures. All rows run inside one test, so it is what tells
  // a failing row from its neighbours.
  const char* what;
  // Built while the table itself is being built, before the first row is checked. Building an
  // ill-typed tree reports nothing; the messages come from the check.
  Node* expr;
  const char* type;
  const char* message;  // expected part of the error text, "" for none
};

// Fixture for the checker tests. SymbEnv brings the environment, the symbol table, the options,
// the captured error text and the node builders. This class adds one layer of variables of
// differing types and the helpers that check an expression and split off its messages.
class TypeCheckerTest : public SymbEnv {
 protected:
  // The base SetUp has to run first, because the symbol table and the node builders used below
  // come from it. The variables are then declared in one layer, so a test that needs further
  // symbols can add them to a layer of its own.
  void SetUp() override {
    SymbEnv::SetUp();
    // The checker is obtained from the symbol table rather than created here, and the fixture does
    // not destroy it.
    tc = SymbTable_get_type_checker(st);
    bv = name("bv");
    iv = name("iv");
    ev = name("ev");
    mv = name("mv");
    wv = name("wv");
    swv = name("swv");
    rv = name("rv");
    layer = SymbTable_create_layer(st, "model", 0);
    SymbLayer_declare_state_var(layer, bv, boolean());
    // An enumeration of numbers only. The checker's messages print its type as plain "integer",
    // which is why the expected texts say integer and not 0..3.
    SymbLayer_declare_state_var(layer, iv, enum_type({num(0), num(1), num(2), num(3)}));
    SymbLayer_declare_constant(layer, atom("a"));
    SymbLayer_declare_constant(layer, atom("b"));
    // ev holds symbols only, while mv below mixes a symbol with a number. The pair separates two
    // outcomes: ev = 1 is a type error, mv = 1 is boolean.
    SymbLayer_declare_state_var(layer, ev, enum_type({atom("a"), atom("b")}));
    SymbLayer_declare_state_var(layer, mv, enum_type({atom("a"), num(1)}));
    // wv and swv share the width 4 and differ in sign only, so an outcome that differs between
    // them comes from the sign. Joining the two gives 4 + 4 = 8 bits, and the result is unsigned.
    SymbLayer_declare_state_var(layer, wv, uword(4));
    SymbLayer_declare_state_var(layer, swv, sword(4));
    SymbLayer_declare_state_var(layer, rv, SymbType_create(env, SYMB_TYPE_REAL, nullptr));
    // A define carries no declared type. The checker has to work it out from the body wv + wv,
    // which gives unsigned word[4].
    SymbLayer_declare_define(layer, name("dw"), nullptr, node(PLUS, wv, wv));
    // Integer parameter with a word result. A call such as f_mixed(1) passes an argument of the
    // right type and is still refused, because the error concerns the combination of types in the
    // signature.
    declare_function("f_mixed", {integer()}, uword(4));
    declare_function("g_int", {integer()}, boolean());
    declare_function("h_real", {SymbType_create(env, SYMB_TYPE_REAL, nullptr)}, boolean());
  }

  // Builds a function type from the parts and declares it in the model layer with no context. It
  // destroys the argument and return types it was given, so a caller must hand over types it will
  // not use again, as SetUp does by building them inside the call.
  void declare_function(const char* fname, std::vector<SymbType*> args, SymbType* ret) {
    SymbType* t = SymbType_create_function(
        env, FunctionType_create(static_cast<int>(args.size()), args.data(), ret));
    for (SymbType* a : args) SymbType_destroy(a);
    SymbType_destroy(ret);
    // The function type itself is handed to the layer and, unlike its parts, is not destroyed
    // here.
    SymbLayer_declare_function(layer, name(fname), nullptr, t);
  }

  // Takes the width first and the value second, whereas the word manager is called with the value
  // first. uwconst(8, 1) is therefore the 8-bit word holding 1, not a 1-bit word holding 8.
  Node* uwconst(int width, unsigned value) {
    auto* words = PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR);
    return node(NUMBER_UNSIGNED_WORD, node_from_ptr(WordNumberMgr_integer_to_word_number(words, value, width)));
  }
  // Does not compare the arguments with the declaration, so a test can build a call with too many
  // or ill-typed arguments, such as g_int(1, 2), and leave the complaint to the checker.
  Node* call(const char* fname, std::initializer_list<Node*> args) {
    return node(NFUNCTION, name(fname), list(args));
  }
  // The constant true, used as the condition of the last branch of a case expression.
  Node* t() { return node(TRUEEXP, nullptr); }

  // The printed type of the expression and the messages it printed.
  std::pair<std::string, std::string> check(Node* expr) {
    // The captured error text keeps growing throughout a test. Its length is noted before the
    // check so that only what this check adds is returned, and messages from earlier rows cannot
    // satisfy a later expectation.
    const std::size_t before = err.text().size();
    SymbType* type = TypeChecker_get_expression_type(tc, expr, nullptr);
    return {print(type), err.text().substr(before)};
  }

  // Checks every case of the table.
  void expect_cases(const std::vector<Case>& cases) {
    // All rows go through the same checker, so what it memoizes for one row is still around for
    // the next. EXPECT is used rather than ASSERT, so a failing row does not hide the ones after
    // it.
    for (const Case& c : cases) {
      const auto [type, message] = check(c.expr);
      EXPECT_EQ(type, c.type) << c.what;
      // An empty expected message is a strict demand that the check prints nothing. A non-empty
      // one is only searched for inside the output, so a row may quote just the part that matters.
      if (*c.message == '\0') {
        EXPECT_EQ(message, "") << c.what;
      } else {
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
      }
    }
  }

  // Null until SetUp has run; googletest builds a new fixture object for each test, so these
  // pointers do not carry over between tests.
  TypeChecker* tc = nullptr;
  SymbLayer* layer = nullptr;
  Node *bv = nullptr, *iv = nullptr, *ev = nullptr, *mv = nullptr, *wv = nullptr, *swv = nullptr,
       *rv = nullptr;
};

// Covers operand rules, widths, ranges, conversions and calls. Rejected rows pair "error-type"
// with a message, while accepted rows must also be silent.
TEST_F(TypeCheckerTest, ExpressionTable) {
  // The word rows turn on width 4. Bits 5..2 fail because the top index is 3, while 2..1 selects 2
  // - 1 + 1 = 2 bits. A shift by 4 equals the width and passes, a shift by 5 does not. Extending
  // by 3 gives 4 + 3 = 7 bits. A variable shift amount is accepted, but a variable bit index or
  // resize width is refused, since the result width would depend on it.
  const std::vector<Case> cases = {
      {"and of booleans", node(AND, bv, bv), "boolean", ""},
      {"and of boolean and integer", node(AND, bv, iv), "error-type",
       "\nTYPE ERROR file stdin : illegal operand types of \"&\" : boolean and integer\n"},
      {"and of one word", node(AND, wv, wv), "unsigned word[4]", ""},
      {"and of two widths", node(AND, wv, uwconst(8, 1)), "error-type",
       "illegal operand types of \"&\" : unsigned word[4] and unsigned word[8]\n"},
      {"integer plus real", node(PLUS, iv, rv), "real", ""},
      {"word plus integer", node(PLUS, wv, iv), "error-type",
       "illegal operand types of \"+\" : unsigned word[4] and integer\n"},
      {"word define", name("dw"), "unsigned word[4]", ""},
      {"case integer and real", node(CASE, node(COLON, bv, num(1)), node(CASE, node(COLON, t(), rv), node(FAILURE, nullptr))),
       "real", ""},
      {"case integer and set", node(CASE, node(COLON, bv, num(1)), node(TWODOTS, num(1), num(2))), "integer-set", ""},
      {"case integer condition", node(CASE, node(COLON, iv, num(1)), num(2)), "error-type",
       "illegal left operand type of \":\". It should be boolean, but is integer\n"},
      {"symbolic equal constant", node(EQUAL, ev, atom("a")), "boolean", ""},
      {"symbolic equal number", node(EQUAL, ev, num(1)), "error-type",
       "illegal operand types of \"=\" : symbolic-enum and integer\n"},
      {"mixed equal constant", node(EQUAL, mv, atom("a")), "boolean", ""},
      {"mixed equal number", node(EQUAL, mv, num(1)), "boolean", ""},
      {"bits 5..2 of word4", node(BIT_SELECTION, wv, node(COLON, num(5), num(2))), "error-type",
       "out of Word's width index or first index smaller than the second one ('[ : ]' operator)\n"},
      {"bits 2..1 of word4", node(BIT_SELECTION, wv, node(COLON, num(2), num(1))), "unsigned word[2]", ""},
      {"bits with variable bound", node(BIT_SELECTION, wv, node(COLON, iv, num(1))), "error-type",
       "Expected constant expression in '"},
      {"shift by 5", node(LSHIFT, wv, num(5)), "error-type", "word shift is out of range [0..width] ('<<' operator)\n"},
      {"shift by 4", node(LSHIFT, wv, num(4)), "unsigned word[4]", ""},
      {"shift by variable", node(RSHIFT, wv, iv), "unsigned word[4]", ""},
      {"rotate by 9", node(LROTATE, wv, num(9)), "error-type", "word rotate is out of range [0..width] ('<<<' operator)\n"},
      {"extend by 3", node(EXTEND, wv, num(3)), "unsigned word[7]", ""},
      {"resize to 0", node(WRESIZE, swv, num(0)), "error-type", "word width is out of range [1..2147483647] ('resize' operator)\n"},
      {"resize to variable", node(WRESIZE, swv, iv), "error-type", "Expected constant expression in '"},
      {"concatenation", node(CONCATENATION, swv, wv), "unsigned word[8]", ""},
      {"signed cast", node(CAST_SIGNED, wv), "signed word[4]", ""},
      {"bool cast of word4", node(CAST_BOOL, wv), "error-type", "illegal operand type of \"bool\" : unsigned word[4]\n"},
      {"undefined identifier", node(AND, name("zz"), bv), "error-type", "undefined identifier 'zz'\n"},
      {"array literal", node(ARRAY_DEF, list({num(1), rv, num(3)})), "array 0..2 of real", ""},
      {"count of booleans", node(COUNT, list({bv, bv})), "integer", ""},
      {"count of integer", node(COUNT, list({bv, iv})), "error-type", "non-boolean expressions for \"count\" operator\n"},
      {"not of integer", node(NOT, iv), "error-type", "illegal operand type of \"!\" : integer\n"},
      {"union of integer and symbol", node(UNION, num(1), atom("a")), "integer-symbolic-set", ""},
      {"integer in set", node(SETIN, iv, node(TWODOTS, num(0), num(3))), "boolean", ""},
      {"assignment of integer to real", node(EQDEF, rv, iv), "boolean", ""},
      {"assignment of real to integer", node(EQDEF, iv, rv), "error-type", "illegal operand types of \":=\" : integer and real\n"},
      {"mixed call", call("f_mixed", {num(1)}), "error-type",
       "Multiple function parameter types not supported in function call 'f_mixed(1)'\nSupported sets are: "
       "[(BV|Bool) | (R|I|Bool)]\n"},
      {"too many arguments", call("g_int", {num(1), num(2)}), "error-type",
       "Wrong number of parameters for function call 'g_int(1, 2)'\n"},
      {"boolean for integer", call("g_int", {bv}), "error-type", "Wrong type of parameters for function call"},
      {"integer for real", call("h_real", {num(1)}), "boolean", ""},
      // A call of a variable is a type error with a message (it stopped the
      // process as an internal error).
      {"call of a variable", call("iv", {num(1)}), "error-type",
       "illegal type of called expression \"iv\" : integer (not a function)\n"},
      {"next of word", node(NEXT, wv), "unsigned word[4]", ""},
      {"AG of boolean", node(AG, bv), "boolean", ""},
      {"EBF with bad range", node(EBF, bv, node(TWODOTS, num(3), num(1))), "error-type", "Invalid range in expression '"},
  };
  // Integer widens to real but not the other way round: iv + rv is real, an integer may be
  // assigned to a real or passed to h_real, and assigning a real to an integer is an error. The
  // array literal follows the same rule, since one real among three elements makes it an array
  // 0..2 of real.
  expect_cases(cases);
}

// Statement nodes demand a boolean operand and name their keyword in the message. A conjunction of
// INIT and TRANS inside INVAR is accepted because a well-typed statement is itself boolean.
TEST_F(TypeCheckerTest, StatementRules) {
  // The PSL rows fix the lowest count each operator accepts. next! and next_a take 0, but
  // next_event! and next_event_a! refuse it, so the two families cannot share one lower bound.
  const std::vector<Case> cases = {
      {"integer INIT", node(INIT, iv), "error-type", "illegal type of INIT expression : integer\n"},
      {"word SPEC", node(SPEC, wv), "error-type", "illegal type of SPEC expression : unsigned word[4]\n"},
      {"conjunction of statements", node(INVAR, node(AND, node(INIT, bv), node(TRANS, bv))), "boolean", ""},
      {"nested ATTIME", node(ATTIME, node(ATTIME, iv, num(1)), num(2)), "error-type", "Nested ATTIME are not allowed\n"},
      {"ATTIME with variable time", node(ATTIME, iv, bv), "error-type",
       "ATTIME requires time is a constant integer number\n"},
      {"ATTIME of integer", node(ATTIME, iv, num(0)), "integer", ""},
      {"PSL always of integer", node(PSL_ALWAYS, iv), "error-type",
       "illegal operand types of \"always\" : integer\n"},
      {"PSL next! with 0", node(PSL_NEXTBANG, bv, node(CONS, num(0), nullptr)), "boolean", ""},
      {"PSL next_event! with 0", node(PSL_NEXT_EVENTBANG, bv, node(CONS, num(0), nullptr)), "error-type",
       "illegal operand types of \"next_event!\""},
      {"PSL next_event_a! from 0", node(PSL_NEXT_EVENT_ABANG, bv, node(CONS, node(PSL_RANGE, num(0), num(2)), nullptr)),
       "error-type", "next_event_a!"},
      {"PSL next_a from 0", node(PSL_NEXT_A, bv, node(CONS, node(PSL_RANGE, num(0), num(2)), nullptr)), "boolean", ""},
  };
  // The ATTIME rows show that the time must be a constant integer and that the result keeps the
  // type of the inner expression: integer for iv at time 0.
  expect_cases(cases);
}

// The same ill-typed expression runs under three option settings. Without backward compatibility
// it is an error. With it the expression counts as well-formed, and the warning option decides
// whether the problem is still printed.
TEST_F(TypeCheckerTest, ReportingPolicyFollowsOptions) {
  struct Policy {
    bool backward, warnings;
    // Used only to derive the expected answer of the well-formedness call: "error-type" means
    // false, any other text means true. The printed type itself is not compared in this test.
    const char* type;
    const char* message;
  };
  const std::vector<Policy> policies = {
      {false, true, "error-type", "\nTYPE ERROR file stdin : illegal operand types of \"&\" : boolean and integer\n"},
      {true, true, "boolean", "\nTYPE WARNING file stdin : potentially incorrect operand types of \"&\" : boolean and integer\n"},
      {true, false, "boolean", ""},
  };
  for (const Policy& p : policies) {
    // Both options are set or cleared explicitly for each row, so nothing is inherited from the
    // row before.
    if (p.backward) set_backward_compatibility(opts); else unset_backward_compatibility(opts);
    if (p.warnings) set_type_checking_warning_on(opts); else unset_type_checking_warning_on(opts);
    Node* expr = node(AND, bv, iv);
    const std::size_t before = err.text().size();
    // One side is wrapped in std::string so that the texts are compared; two plain char pointers
    // would be compared by address.
    EXPECT_EQ(TypeChecker_is_expression_wellformed(tc, expr, nullptr), std::string(p.type) != "error-type");
    // Equality rather than a search, so the silent row fails on any output and the other two fail
    // on anything beyond their one message.
    EXPECT_EQ(err.text().substr(before), p.message);
    // A new top-level check starts from an empty memo only after a failure;
    // clear it here so every policy is checked afresh.
    type_checker_cache_invalidator(st, nullptr, 2, tc);
  }
}

// The line in the header belongs to the node: it is the parser's line counter at the moment the
// node was built, not at the moment of the check.
TEST_F(TypeCheckerTest, LocationHeaderNamesFileAndLine) {
  pellum_yylineno = 7;
  Node* expr = node(OR, iv, bv);
  pellum_yylineno = 0;
  EXPECT_EQ(check(expr).second, "\nTYPE ERROR file stdin: line 7 : illegal operand types of \"|\" : integer and boolean\n");
  OptsHandler_set_option_value(opts, "input_file", "model.smv");
  // The header up to the first letter of the message is exactly 30 characters: the newline, "TYPE
  // ERROR file ", "model.smv", " : " and "i". Cutting there checks the file name and the absence
  // of a line number without repeating the operand text.
  EXPECT_EQ(check(node(XOR, iv, bv)).second.substr(0, 30), "\nTYPE ERROR file model.smv : i");
}

// Checks types as such, outside any expression. The name passed along appears in the message as
// the variable being declared and needs no declaration in a layer.
TEST_F(TypeCheckerTest, DeclaredTypesAreChecked) {
  // Width 0 lies just below the allowed range, which starts at 1.
  SymbType* w0 = uword(0);
  EXPECT_FALSE(TypeChecker_is_type_wellformed(tc, w0, name("x")));
  EXPECT_NE(err.text().find("in the declaration of 'x' the Word width is not a positive number (from range "
                            "[1..2147483647])\n"),
            std::string::npos);
  SymbType_destroy(w0);
  // The value 1 occurs twice. The same type object is used again below under other options, so it
  // is destroyed only after the second check.
  SymbType* dup = enum_type({num(1), num(2), num(1)});
  EXPECT_FALSE(TypeChecker_is_type_wellformed(tc, dup, name("y")));
  EXPECT_NE(err.text().find("duplicate constants in the enum type of variable 'y'\n"), std::string::npos);
  // With backward compatibility on and warnings off, the duplicate is tolerated without a message.
  // The length of the error text is compared because the earlier complaint about 'y' is still in
  // it.
  set_backward_compatibility(opts);
  unset_type_checking_warning_on(opts);
  const std::size_t before = err.text().size();
  EXPECT_TRUE(TypeChecker_is_type_wellformed(tc, dup, name("y")));
  EXPECT_EQ(err.text().size(), before);
  SymbType_destroy(dup);
  // The fixture's layer passes as a whole, its define and functions included. The relaxed options
  // set above are still in force here.
  EXPECT_TRUE(TypeChecker_check_layer(tc, layer));
}

// The first and the fifth list are ill-typed, with well-typed ones between them. Finding both
// messages shows that checking goes on after the first failure instead of stopping there.
TEST_F(TypeCheckerTest, ConstraintsAreAllCheckedAndFailuresClearTheMemo) {
  Node* init = list({iv});
  Node* trans = list({bv});
  Node* invar = list({bv});
  Node* justice = list({wv});
  EXPECT_FALSE(TypeChecker_check_constrains(tc, init, trans, invar, nullptr, justice, nullptr));
  // A copy of the text so far; the later checks in this test append to the live buffer.
  const std::string text = err.text();
  EXPECT_NE(text.find("type of INIT expression : integer"), std::string::npos);
  EXPECT_NE(text.find("type of JUSTICE expression : unsigned word[4]"), std::string::npos);
  // The last failure emptied the memo.
  EXPECT_FALSE(TypeChecker_is_type_memoized(tc, node(INVAR, bv), nullptr));
  // Null lists count as nothing to check, so this call passes on the invariant alone and, having
  // no failure, leaves its result in the memo.
  EXPECT_TRUE(TypeChecker_check_constrains(tc, nullptr, nullptr, invar, nullptr, nullptr, nullptr));
  // The memo is asked about the INVAR statement wrapped around bv, not about bv itself. The node
  // is built anew for the query and must still match the entry left by the constraint check.
  EXPECT_TRUE(TypeChecker_is_type_memoized(tc, node(INVAR, bv), nullptr));
  // Checking the failing constraints again reports them again.
  const std::size_t before = err.text().size();
  // Had the failed INIT stayed in the memo, this second check could fail without printing a
  // reason.
  EXPECT_FALSE(TypeChecker_check_constrains(tc, init, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_NE(err.text().substr(before).find("type of INIT expression"), std::string::npos);
}

// INITIALLY_HOLDS is claimed by no checker. The result is error-type with a warning, and the
// second round guards against that result being answered silently from the memo.
TEST_F(TypeCheckerTest, ExpressionWithoutCheckerIsWarnedEveryTime) {
  Node* pattern = node(INITIALLY_HOLDS, bv);
  for (int i = 0; i < 2; ++i) {
    const auto [type, message] = check(pattern);
    EXPECT_EQ(type, "error-type");
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test:
    // the warning must come first, and the printed expression may follow.
    EXPECT_EQ(message.rfind("Warning: no compatible checker found for expression:\n", 0), 0u);
  }
}

// While the body is checked, k has to be a known identifier ranging over the listed values.
// Outside the property it names nothing, so the check must leave the symbol table as it found it.
TEST_F(TypeCheckerTest, ReplicatedPropertyChecksEachValue) {
  // forall k in {1, 2}: always (k = 1 | k = 2)
  Node* k = atom("k");
  Node* values = list({num(1), num(2)});
  // The CONS holds the value set on its right; its left side stays null.
  Node* replicator = node(PSL_FORALL, k, node(CONS, nullptr, values));
  Node* prop = node(PSL_ALWAYS, node(OR, node(EQUAL, k, num(1)), node(EQUAL, k, num(2))));
  Node* repl = node(PSL_REPLPROP, replicator, prop);
  // Counted before the check so that a layer added to declare k, and not removed afterwards, shows
  // up as a difference.
  const std::size_t layers = SymbTable_get_layers(st).size();
  const auto [type, message] = check(repl);
  EXPECT_EQ(type, "boolean") << message;
  EXPECT_EQ(SymbTable_get_layers(st).size(), layers);
  // Memoizing must be on once the check has returned. A checker left with it off would type later
  // expressions from scratch.
  EXPECT_TRUE(TypeChecker_is_memoizing_enabled(tc));
}

}  // namespace

namespace {

using TypeCheckerDeathTest = TypeCheckerTest;

// A node kind without a rule ends the process with code 4, unlike INITIALLY_HOLDS, which gets a
// warning and an error type. EXPECT_EXIT runs the statement in a child process, so the test
// program itself carries on.
TEST_F(TypeCheckerDeathTest, NodeWithoutRuleStopsTheProgram) {
  Node* release = node(RELEASES, bv, bv);
  EXPECT_EXIT(TypeChecker_get_expression_type(tc, release, nullptr), ::testing::ExitedWithCode(4),
              "reached invalid code");
}

// A define is typed through its body, so an error in the body surfaces when the layer holding the
// define is checked.
TEST_F(TypeCheckerTest, DefinesAreCheckedThroughTheirBodies) {
  SymbLayer* extra = SymbTable_create_layer(st, "extra", 0);
  SymbLayer_declare_define(extra, name("bad"), nullptr, node(AND, bv, iv));
  SymbLayer_declare_define(extra, name("good"), nullptr, node(AND, bv, bv));
  // One ill-typed define is enough to fail the whole layer, even though "good" beside it is
  // well-typed.
  EXPECT_FALSE(TypeChecker_check_layer(tc, extra));
  EXPECT_NE(err.text().find("illegal operand types of \"&\" : boolean and integer"), std::string::npos);
  // A define in a module context types its body in that context.
  Node* m = name("m");
  SymbLayer_declare_state_var(extra, node(DOT, m, atom("x")), uword(3));
  // The body says x without a prefix. Only through the context m does it resolve to m.x of width
  // 3; without that context x would name nothing declared here.
  SymbLayer_declare_define(extra, node(DOT, m, atom("d")), m, node(PLUS, atom("x"), atom("x")));
  EXPECT_EQ(check(node(DOT, m, atom("d"))).first, "unsigned word[3]");
  // This compares pointers, not printed types: the define's type must be the very object the
  // symbol table hands out for unsigned words of width 3.
  EXPECT_EQ(SymbTable_get_symbol_type(st, node(DOT, m, atom("d"))), SymbTable_get_unsigned_word_type(env, 3));
  // A formal parameter is typed through its actual in the caller's context.
  SymbLayer_declare_parameter(extra, node(DOT, m, atom("p")), nullptr, atom("rv"));
  // p is looked up as m.p, and its actual rv is then resolved in the null context given in the
  // declaration. That leads to the fixture's real variable.
  EXPECT_EQ(check(node(CONTEXT, m, atom("p"))).first, "real");
}

// The type of !x is looked up twice with a different declaration of x in between. A stale memo
// entry would answer "boolean" the second time.
TEST_F(TypeCheckerTest, RedeclarationInvalidatesTheMemo) {
  SymbLayer* extra = SymbTable_create_layer(st, "extra", 0);
  Node* x = name("x");
  SymbLayer_declare_state_var(extra, x, boolean());
  EXPECT_EQ(check(node(NOT, x)).first, "boolean");
  // The old declaration has to go before the name can be declared again with another type.
  SymbLayer_remove_var(extra, x);
  SymbLayer_declare_state_var(extra, x, uword(2));
  // Negation keeps the type of its operand, so a word of width 2 gives a word of width 2.
  EXPECT_EQ(check(node(NOT, x)).first, "unsigned word[2]");
}

}  // namespace

namespace {

// c1 needs the type of c2, and c2 needs the type of c1. The check must notice the cycle and
// abandon the work rather than recurse without end.
TEST_F(TypeCheckerTest, CircularDefineIsReportedNotFollowedForever) {
  SymbLayer* extra = SymbTable_create_layer(st, "extra", 0);
  SymbLayer_declare_define(extra, name("c1"), nullptr, node(PLUS, atom("c2"), num(1)));
  SymbLayer_declare_define(extra, name("c2"), nullptr, node(PLUS, atom("c1"), num(1)));
  // The lambda must not run to its end, because the cycle breaks off the check. Only after that is
  // the error text searched for the reason.
  EXPECT_FALSE(completes([&] { TypeChecker_get_expression_type(tc, name("c1"), nullptr); }));
  EXPECT_NE(err.text().find("recursively defined: "), std::string::npos);
  // The checker is usable again afterwards.
  EXPECT_EQ(check(node(AND, bv, bv)).first, "boolean");
}

}  // namespace

namespace {

TEST_F(TypeCheckerTest, PslRules) {
  // Shared by two rows that differ only in the repeat count: the single number 3 is accepted, the
  // range 1..3 is refused.
  Node* star = node(PSL_LBSPLAT, node(PSL_SERE, bv));
  const std::vector<Case> cases = {
      {"braced sere of integer", node(PSL_SERE, iv), "error-type", "illegal sere type of {iv} : integer\n"},
      {"sere concatenation", node(PSL_SERECONCAT, node(PSL_SERE, bv), node(PSL_SERE, bv)), "boolean", ""},
      {"repeated sere with number", node(PSL_SEREREPEATED, star, num(3)), "boolean", ""},
      {"repeated sere with range", node(PSL_SEREREPEATED, star, node(PSL_RANGE, num(1), num(3))), "error-type",
       "illegal operand types of sere repeated: "},
      {"suffix implication", node(PSL_PIPEMINUSGT, node(COLON, node(PSL_SERE, bv), iv), node(NOT, nullptr, nullptr)),
       "error-type",
       "illegal operand types of suffix implication: boolean |-> integer\n"},
      {"until of integer", node(PSL_UNTIL, bv, iv), "error-type",
       "illegal operand types of \"until\" : boolean and integer\n"},
      {"conditional", node(PSL_ITE, node(COLON, bv, num(1)), rv), "real", ""},
  };
  // The conditional row joins its branches the way a case expression does: integer 1 and a real
  // give real.
  expect_cases(cases);
}

// Two ways a replicated property can fail before its body matters: a repeated value in the set,
// and an identifier that is already taken.
TEST_F(TypeCheckerTest, ReplicatedPropertyErrors) {
  Node* k = atom("k");
  Node* prop = node(PSL_ALWAYS, node(EQUAL, k, num(1)));
  // The value 1 is listed twice. The message speaks of the enum type of variable 'k', the same
  // wording a declared variable gets.
  Node* dup = node(PSL_REPLPROP, node(PSL_FORALL, k, node(CONS, nullptr, list({num(1), num(2), num(1)}))), prop);
  // Not const, unlike the bindings in the other tests, because std::tie assigns the second result
  // to the same two variables below.
  auto [type, message] = check(dup);
  EXPECT_EQ(type, "error-type");
  EXPECT_NE(message.find("duplicate constants in the enum type of variable 'k'"), std::string::npos) << message;
  // An identifier that already names a symbol.
  Node* clash = node(PSL_REPLPROP, node(PSL_FORALL, atom("bv"), node(CONS, nullptr, list({num(1)}))),
                     node(PSL_ALWAYS, bv));
  const std::size_t layers = SymbTable_get_layers(st).size();
  std::tie(type, message) = check(clash);
  EXPECT_EQ(type, "error-type");
  EXPECT_NE(message.find("identifier 'bv' is ambiguous\n"), std::string::npos) << message;
  // The layer count must also hold on the failing path, where the check is left early.
  EXPECT_EQ(SymbTable_get_layers(st).size(), layers);
}

}  // namespace
