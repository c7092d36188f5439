// Expressions through the kind-prefixed commands: precedence and
// associativity, the nodes of every construct, literals, and the checks of
// next, CTL and LTL operators.
#include "checker/tests/parser/ParserTestEnv.h"

namespace {

// Parses single expressions through the prefixed command reader and checks either the tree or the
// error. The prefix picks the kind of expression, and with it which of the next, CTL and LTL
// operators are allowed. One table compares dumps of accepted text and a second looks for messages
// about refused text. The remaining tests show how an error reaches the caller: as a result of 1
// with batch mode off, or by unwinding to the catch point, which the helper reports as -1.
struct ExprCase {
  const char* prefix;
  const char* text;
  const char* expected;  // dump of the expression
};

class SmvExprTable : public ParserTestEnv, public ::testing::WithParamInterface<ExprCase> {};

TEST_P(SmvExprTable, BuildsTheSpecifiedTree) {
  Node* tree = nullptr;
  ASSERT_EQ(parse_command(GetParam().prefix, GetParam().text, &tree), 0) << err_text();
  ASSERT_NE(tree, nullptr);
  // The command node holds a CONTEXT on its left, and the expression is the right side of that.
  // The left side of the CONTEXT is null because the text names no context.
  Node* wrapped = node_get_left(tree);
  ASSERT_EQ(node_get_type(wrapped), CONTEXT);
  EXPECT_EQ(node_get_left(wrapped), nullptr);
  EXPECT_EQ(dump(node_get_right(wrapped)), GetParam().expected);
}

// -> groups to the right, while <->, - and the comparisons group to the left, so a != b < c
// compares the result of a != b with c. :: binds tighter than +. A minus sign folds into the
// number only at a range bound: -2..+3 starts at -2, but -5 alone is UMINUS over 5. Call arguments
// are stored last first, while those of count keep their order. V and T have no node of their own
// and become negated U and S. A dash without spaces belongs to the name, so x-1 is an atom. A case
// list ends in FAILURE.
const ExprCase kExprs[] = {
    {"SIMPWFF ", "a -> b -> c", "(IMPLIES a (IMPLIES b c))"},
    {"SIMPWFF ", "a <-> b <-> c", "(IFF (IFF a b) c)"},
    {"SIMPWFF ", "a & b | c", "(OR (AND a b) c)"},
    {"SIMPWFF ", "a xor b xnor c", "(XNOR (XOR a b) c)"},
    {"SIMPWFF ", "c ? x : d ? y : z", "(IFTHENELSE (COLON c x) (IFTHENELSE (COLON d y) z))"},
    {"SIMPWFF ", "a + b * c", "(PLUS a (TIMES b c))"},
    {"SIMPWFF ", "a - b - c", "(MINUS (MINUS a b) c)"},
    {"SIMPWFF ", "a :: b + c", "(PLUS (CONCATENATION a b) c)"},
    {"SIMPWFF ", "a / b mod c", "(MOD (DIVIDE a b) c)"},
    {"SIMPWFF ", "a << 1 >> b", "(RSHIFT (LSHIFT a 1) b)"},
    {"SIMPWFF ", "x in 1..3", "(SETIN x (TWODOTS 1 3))"},
    {"SIMPWFF ", "x = -2..+3", "(EQUAL x (TWODOTS -2 3))"},
    {"SIMPWFF ", "x in {1, 2, 3}", "(SETIN x (UNION (UNION 1 2) 3))"},
    {"SIMPWFF ", "x in {y}", "(SETIN x y)"},
    {"SIMPWFF ", "x = y = z", "(EQUAL (EQUAL x y) z)"},
    {"SIMPWFF ", "a != b < c", "(LT (NOTEQUAL a b) c)"},
    {"SIMPWFF ", "a union b in c", "(SETIN (UNION a b) c)"},
    {"SIMPWFF ", "-5", "(UMINUS 5)"},
    {"SIMPWFF ", "+5", "5"},
    {"SIMPWFF ", "-a * b", "(TIMES (UMINUS a) b)"},
    {"SIMPWFF ", "!a & b", "(AND (NOT a) b)"},
    {"SIMPWFF ", "!!a", "(NOT (NOT a))"},
    {"SIMPWFF ", "f(a, b)", "(NFUNCTION f (CONS b (CONS a)))"},
    {"SIMPWFF ", "m.f(a)", "(NFUNCTION (DOT m f) (CONS a))"},
    {"SIMPWFF ", "a.b[1].2", "(DOT (ARRAY (DOT a b) 1) 2)"},
    {"SIMPWFF ", "self.x", "(DOT (SELF) x)"},
    {"SIMPWFF ", "x[3:0]", "(BIT_SELECTION x (COLON 3 0))"},
    {"SIMPWFF ", "(next(x))[3:0]", "(BIT_SELECTION (NEXT x) (COLON 3 0))"},
    {"SIMPWFF ", "case a : 1; TRUE : b; esac", "(CASE (COLON a 1) (CASE (COLON TRUE b) FAILURE))"},
    {"SIMPWFF ", "WRITE(a, i, v)", "(WAWRITE a (WAWRITE i v))"},
    {"SIMPWFF ", "READ(a, i)", "(WAREAD a i)"},
    {"SIMPWFF ", "unsigned word[4](e)", "(CAST_TO_UNSIGNED_WORD e 4)"},
    {"SIMPWFF ", "signed word[4](e)", "(CAST_SIGNED (CAST_TO_UNSIGNED_WORD e 4))"},
    {"SIMPWFF ", "signed(e) + unsigned(e)", "(PLUS (CAST_SIGNED e) (CAST_UNSIGNED e))"},
    {"SIMPWFF ", "CONSTARRAY(typeof(v), 0)", "(CONST_ARRAY (TYPEOF v) 0)"},
    {"SIMPWFF ", "count(a, b)", "(COUNT (CONS a (CONS b)))"},
    {"SIMPWFF ", "uwconst(3, 4) + swconst(1, w)", "(PLUS (UWCONST 3 4) (SWCONST 1 w))"},
    {"SIMPWFF ", "extend(a, 2) :: resize(b, 3)", "(CONCATENATION (EXTEND a 2) (WRESIZE b 3))"},
    {"SIMPWFF ", "bool(a) & word1(b) = floor(c)", "(AND (CAST_BOOL a) (EQUAL (CAST_WORD1 b) (FLOOR c)))"},
    {"SIMPWFF ", "toint(a) + sizeof(b)", "(PLUS (CAST_TOINT a) (WSIZEOF b))"},
    {"SIMPWFF ", "0ud8_10 + 0sb_101", "(PLUS NUMBER_UNSIGNED_WORD NUMBER_SIGNED_WORD)"},
    {"SIMPWFF ", "1.5 + 1.5e3 + F'1/2", "(PLUS (PLUS NUMBER_REAL:1.5 NUMBER_EXP:1.5e3) NUMBER_FRAC:f'1/2)"},
    {"SIMPWFF ", "x-1", "x-1"},
    {"SIMPWFF ", "x - 1", "(MINUS x 1)"},
    {"SIMPWFF ", "\"a b\"", "\"a b\""},
    {"SIMPWFF ", "next-state & word1x & AGx & TRUE_x", "(AND (AND (AND next-state word1x) AGx) TRUE_x)"},
    {"NEXTWFF ", "next(x) = x + 1", "(EQUAL (NEXT x) (PLUS x 1))"},
    {"LTLWFF ", "X a = b", "(X (EQUAL a b))"},
    {"LTLWFF ", "X a U b", "(U (X a) b)"},
    {"LTLWFF ", "p V q", "(NOT (U (NOT p) (NOT q)))"},
    {"LTLWFF ", "p T q S r", "(S (NOT (S (NOT p) (NOT q))) r)"},
    {"LTLWFF ", "G [0, 5] p", "(G p (TWODOTS 0 5))"},
    {"LTLWFF ", "! F Y Z H O p", "(NOT (F (Y (Z (H (O p))))))"},
    {"LTLWFF ", "G (next(x) = 1)", "(G (EQUAL (NEXT x) 1))"},
    {"CTLWFF ", "EX a & b", "(AND (EX a) b)"},
    {"CTLWFF ", "AG (EX p = q)", "(AG (EX (EQUAL p q)))"},
    {"CTLWFF ", "A [ a U b ] | E [ a BU 1..2 b ]", "(OR (AU a b) (EBU (EU a b) (TWODOTS 1 2)))"},
    {"CTLWFF ", "EBF 1..2 p & ABG 0..3 q", "(AND (EBF p (TWODOTS 1 2)) (ABG q (TWODOTS 0 3)))"},
    {"CTLWFF ", "! AF EG p", "(NOT (AF (EG p)))"},
};

INSTANTIATE_TEST_SUITE_P(Exprs, SmvExprTable, ::testing::ValuesIn(kExprs));

struct RejectCase {
  const char* prefix;
  const char* text;
  const char* message;  // the end of the error text
};

class SmvRejectTable : public ParserTestEnv, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(SmvRejectTable, ReportsAndFails) {
  // Batch mode has to be off, or a syntax error would unwind and the result would be -1 instead of
  // the expected 1.
  OptsHandler_set_bool_option_value(opts(), OPT_BATCH, false);
  pellum_yylineno = 1;
  Node* tree = nullptr;
  EXPECT_EQ(parse_command(GetParam().prefix, GetParam().text, &tree), 1);
  const std::string err = err_text();
  EXPECT_NE(err.find("\nfile <command-line>: line 1: "), std::string::npos) << err;
  EXPECT_NE(err.find(GetParam().message), std::string::npos) << err;
  // A refused text is also recorded in the list of syntax errors, besides being printed.
  ASSERT_NE(Parser_get_syntax_errors_list(env_), nullptr);
}

// The kind decides: next(x) is refused under SIMPWFF but accepted under NEXTWFF, where only a
// nested next fails. AG (EX p = q) parses because EX covers the whole equality, while (EX p) = q
// makes the CTL operator an operand and is refused. Only a name, possibly dotted, can be called,
// so f(a)(b) and -f(x) fail. "a +" is reported at the semicolon that parse_command appends to the
// text.
const RejectCase kRejects[] = {
    {"SIMPWFF ", "next(x) = 1", ": : unexpected 'next' operator\n"},
    {"NEXTWFF ", "next(next(x)) = 1", ": : unexpected 'next' operator\n"},
    {"CTLWFF ", "AG ((EX p) = q)", ": : unexpected CTL operator\n"},
    {"LTLWFF ", "AG p", ": : unexpected CTL operator\n"},
    {"CTLWFF ", "G p", ": : unexpected LTL operator\n"},
    {"SIMPWFF ", "X p", ": : unexpected LTL operator\n"},
    {"SIMPWFF ", "(x + 1)(a)", ": : incorrect DOT expression\n"},
    {"SIMPWFF ", "f(a)(b)", ": : incorrect DOT expression\n"},
    {"SIMPWFF ", "-f(x)", ": : incorrect DOT expression\n"},
    {"SIMPWFF ", "(a + b).c", ": : incorrect DOT expression\n"},
    {"SIMPWFF ", "a <<< b", "at token \"<<<\": syntax error\n"},
    {"SIMPWFF ", "a +", "at token \";\": syntax error\n"},
    {"", "MODULE main", "unexpected MODULE definition encountered during parsing\n"},
};

INSTANTIATE_TEST_SUITE_P(Rejects, SmvRejectTable, ::testing::ValuesIn(kRejects));

using SmvErrorTest = ParserTestEnv;

TEST_F(SmvErrorTest, BatchModeEndsTheParseThroughTheErrorManager) {
  OptsHandler_set_bool_option_value(opts(), OPT_BATCH, true);
  Node* tree = nullptr;
  // The reject table has the same text with batch mode off, where the result is 1.
  EXPECT_EQ(parse_command("SIMPWFF ", "a +", &tree), -1);
  EXPECT_NE(err_text().find("at token \";\": syntax error\n"), std::string::npos);
}

TEST_F(SmvErrorTest, CommandLineTextKeepsTheCallersInputFile) {
  OptsHandler_set_bool_option_value(opts(), OPT_BATCH, false);
  // The parse reports its errors under another file name, so a known name is set first to show
  // that it is back in place afterwards.
  set_input_file(opts(), "model.smv");
  Node* tree = nullptr;
  EXPECT_EQ(Parser_read_simple_expr_from_string(env_, "a +", &tree), 1);
  EXPECT_STREQ(get_input_file(opts()), "model.smv");
  const char* file = nullptr;
  Parser_get_syntax_errors_list(env_);
  // The left side of the list is one error record. Null is passed for the fields that are not
  // wanted, and only the file name is read.
  parser_error_get_fields(node_get_left(Parser_get_syntax_errors_list(env_)), &file, nullptr, nullptr, nullptr);
  // The record keeps the name used during the parse, not the caller's model.smv.
  EXPECT_STREQ(file, "<command-line>");
}

// These errors come from single characters or numbers that cannot form a token. The test leaves
// the batch option alone, and each of them unwinds, giving -1 where the grammar errors above can
// return 1. The integer case is one more than the largest signed 32-bit value.
TEST_F(SmvErrorTest, LexicalErrorsUnwindWithTheirMessage) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"2147483648", "illegal integer: \"2147483648\""},
      {"a $ b", "illegal character : \"$\""},
      {"\"open", "illegal character : \"\"\""},
      {"a # b", "illegal character : \"#\""},
  };
  for (const auto& c : cases) {
    Node* tree = nullptr;
    EXPECT_EQ(parse_command("SIMPWFF ", c.text, &tree), -1) << c.text;
    EXPECT_NE(err_text().find(c.message), std::string::npos) << c.text << err_text();
  }
  // The largest accepted integer, one below the refused value. Only the result matters, so no tree
  // is asked for.
  EXPECT_EQ(parse_command("SIMPWFF ", "2147483647", nullptr), 0);
}

}  // namespace
