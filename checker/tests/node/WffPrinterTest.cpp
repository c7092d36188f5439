// The core wff printer: exact SMV syntax with precedences and parentheses,
// the fixed forms, and the indented layout of case expressions.
#include <functional>

#include "checker/tests/node/NodeTestEnv.h"

namespace {

using WffPrinterTest = NodeTestEnv;

// Each row pairs a node builder with the exact text the printer must give for that node. The
// builder is a function and not a ready node because the table is a namespace-scope constant,
// built before any fixture exists, while nodes need a test's own environment. WffTable runs the
// rows one at a time. The separate tests further down cover what a row cannot hold: a process
// exit, word numbers, a starting column and a real output stream.
struct WffCase {
  const char* name;
  std::function<Node*(NodeTestEnv&)> build;
  const char* expected;
};

// Shorthands used inside the case table.
Node* A(NodeTestEnv& t) { return t.atom("a"); }
Node* B(NodeTestEnv& t) { return t.atom("b"); }
Node* C(NodeTestEnv& t) { return t.atom("c"); }

// The fixture is both the node environment and the holder of the row, so a test can hand itself to
// the row's builder.
class WffTable : public NodeTestEnv, public ::testing::WithParamInterface<WffCase> {};

// The whole text is compared, so blanks count: " G ( F a)" must start with one and "E [ a U b ] "
// must end with one.
TEST_P(WffTable, PrintsExactText) {
  const WffCase& c = GetParam();
  EXPECT_EQ(wff(c.build(*this)), c.expected);
}

// In these rows the logical connectives keep their parentheses even at the outermost level, as in
// "(a -> b)". Arithmetic and relations get them only where the nesting needs them: EQUAL over PLUS
// gives "a + b = c", TIMES over PLUS gives "(a + b) * c". A right operand of equal rank is wrapped
// too, so PLUS(a, PLUS(b, c)) gives "a + (b + c)". MOD ranks below TIMES, hence "a * b mod c" but
// "(a mod b) * c".
const WffCase kCases[] = {
    // Precedence and parenthesisation.
    {"and_of_or", [](NodeTestEnv& t) { return t.find(AND, A(t), t.find(OR, B(t), C(t))); },
     "(a & (b | c))"},
    {"equal_of_plus",
     [](NodeTestEnv& t) { return t.find(EQUAL, t.find(PLUS, A(t), B(t)), C(t)); }, "a + b = c"},
    {"plus_right_nested",
     [](NodeTestEnv& t) { return t.find(PLUS, A(t), t.find(PLUS, B(t), C(t))); }, "a + (b + c)"},
    {"times_of_plus",
     [](NodeTestEnv& t) { return t.find(TIMES, t.find(PLUS, A(t), B(t)), C(t)); },
     "(a + b) * c"},
    {"not_not", [](NodeTestEnv& t) { return t.find(NOT, t.find(NOT, A(t))); }, "!(!a)"},
    {"implies", [](NodeTestEnv& t) { return t.find(IMPLIES, A(t), B(t)); }, "(a -> b)"},
    {"iff_xor_xnor",
     [](NodeTestEnv& t) {
       return t.find(IFF, t.find(XOR, A(t), B(t)), t.find(XNOR, B(t), C(t)));
     },
     "((a xor b) <-> (b xnor c))"},
    {"mod_in_times", [](NodeTestEnv& t) { return t.find(MOD, t.find(TIMES, A(t), B(t)), C(t)); },
     "a * b mod c"},
    {"times_of_mod", [](NodeTestEnv& t) { return t.find(TIMES, t.find(MOD, A(t), B(t)), C(t)); },
     "(a mod b) * c"},
    {"minus_unary", [](NodeTestEnv& t) { return t.find(MINUS, A(t)); }, "-a"},
    {"uminus_in_times", [](NodeTestEnv& t) { return t.find(TIMES, t.find(UMINUS, A(t)), B(t)); },
     "-a * b"},
    {"not_of_equal", [](NodeTestEnv& t) { return t.find(NOT, t.find(EQUAL, A(t), B(t))); },
     "!(a = b)"},
    {"relations",
     [](NodeTestEnv& t) {
       // The relations stand bare inside the conjunction, but the inner AND keeps its own
       // parentheses although dropping them would not change the meaning.
       return t.find(AND, t.find(NOTEQUAL, A(t), B(t)),
                     t.find(AND, t.find(LT, A(t), B(t)), t.find(GE, B(t), C(t))));
     },
     "(a != b & (a < b & b >= c))"},
    {"setin_union",
     [](NodeTestEnv& t) { return t.find(SETIN, A(t), t.find(UNION, B(t), C(t))); },
     "a in b union c"},
    {"union_of_setin",
     [](NodeTestEnv& t) { return t.find(UNION, t.find(SETIN, A(t), B(t)), C(t)); },
     "(a in b) union c"},
    {"shifts_and_concat",
     [](NodeTestEnv& t) {
       // Concatenation ranks above the shift and stays bare on the left, while the rotate on the
       // right is wrapped.
       return t.find(LSHIFT, t.find(CONCATENATION, A(t), B(t)), t.find(RROTATE, B(t), C(t)));
     },
     "a :: b << (b >>> c)"},
    {"twodots", [](NodeTestEnv& t) { return t.find(TWODOTS, t.num(1), t.num(5)); }, "1 .. 5"},
    {"eqdef_of_next",
     [](NodeTestEnv& t) { return t.find(EQDEF, t.find(NEXT, A(t)), t.find(PLUS, A(t), t.num(1))); },
     "next(a) := a + 1"},
    {"eqdef_nested", [](NodeTestEnv& t) { return t.find(NOT, t.find(EQDEF, A(t), B(t))); },
     "!(a := b)"},
    // Temporal operators.
    {"ctl_prefix", [](NodeTestEnv& t) { return t.find(AG, t.find(EF, A(t))); }, "AG (EF a)"},
    {"ctl_prefix_in_and", [](NodeTestEnv& t) { return t.find(AND, t.find(AX, A(t)), B(t)); },
     "(AX a & b)"},
    {"ltl_prefix", [](NodeTestEnv& t) { return t.find(OP_GLOBAL, t.find(OP_FUTURE, A(t))); },
     " G ( F a)"},
    {"ltl_binary", [](NodeTestEnv& t) { return t.find(UNTIL, A(t), t.find(SINCE, B(t), C(t))); },
     "(a U (b S c))"},
    {"ltl_bounded",
     [](NodeTestEnv& t) { return t.find(OP_GLOBAL, A(t), t.find(TWODOTS, t.num(0), t.num(3))); },
     " G [0,3] a"},
    {"eu", [](NodeTestEnv& t) { return t.find(EU, A(t), B(t)); }, "E [ a U b ] "},
    {"abu",
     [](NodeTestEnv& t) {
       // The two formulas travel as a COLON pair on the left and the range on the right, so the
       // printer has to split the pair to put "1..4" between them. The range is tight here, while
       // a TWODOTS node on its own prints as "1 .. 5" and a bounded G prints it as "[0,3]".
       return t.find(ABU, t.find(COLON, A(t), B(t)), t.find(TWODOTS, t.num(1), t.num(4)));
     },
     "A [ a BU 1..4 b ] "},
    {"ebf", [](NodeTestEnv& t) { return t.find(EBF, A(t), t.find(TWODOTS, t.num(2), t.num(3))); },
     "EBF 2..3 a"},
    {"maxu", [](NodeTestEnv& t) { return t.find(MAXU, A(t), B(t)); }, "MAX [ a , b ] "},
    // Leaves and fixed forms.
    {"constants",
     [](NodeTestEnv& t) {
       return t.find(AND, t.find(TRUEEXP), t.find(OR, t.find(FALSEEXP), t.find(SELF)));
     },
     "(TRUE & (FALSE | self))"},
    {"negative_number", [](NodeTestEnv& t) { return t.num(-12); }, "-12"},
    {"indexed_atom",
     [](NodeTestEnv& t) { return t.find(ATOM, A(t)->left, node_from_int(3)); }, "a_3"},
    {"real_literal", [](NodeTestEnv& t) { return t.text_leaf(NUMBER_REAL, "1.5e3"); }, "1.5e3"},
    {"types",
     [](NodeTestEnv& t) {
       // A list prints its elements joined by ", ", which lets one row check several forms at
       // once.
       return t.list({t.find(BOOLEAN), t.find(INTEGER), t.find(REAL), t.find(CONTINUOUS)});
     },
     "boolean, integer, real, continuous"},
    {"dot_array_bit",
     [](NodeTestEnv& t) {
       // The inner DOT has no left child and prints as its right child alone, without a leading
       // dot, so the chain reads "a.b".
       Node* dot = t.find(DOT, t.find(DOT, nullptr, A(t)), B(t));
       // The array index is a number node, but the bit number goes in through node_from_int, as
       // does the suffix of "a_3" above. A new row has to keep to the form each node type expects.
       return t.find(BIT, t.find(ARRAY, dot, t.num(2)), node_from_int(7));
     },
     "a.b[2].7"},
    {"context", [](NodeTestEnv& t) { return t.find(CONTEXT, A(t), B(t)); }, "b IN a"},
    {"context_without_module", [](NodeTestEnv& t) { return t.find(CONTEXT, nullptr, B(t)); },
     "b"},
    {"scalar", [](NodeTestEnv& t) { return t.find(SCALAR, t.list({A(t), B(t)})); }, "{a, b}"},
    {"attime", [](NodeTestEnv& t) { return t.find(ATTIME, A(t), t.num(4)); }, "@4{a}"},
    {"bit_selection",
     [](NodeTestEnv& t) {
       return t.find(BIT_SELECTION, t.find(PLUS, A(t), B(t)), t.find(COLON, t.num(3), t.num(0)));
     },
     "(a + b)[3 : 0]"},
    {"calls",
     [](NodeTestEnv& t) {
       return t.list({t.find(SMALLINIT, A(t)), t.find(CAST_BOOL, A(t)), t.find(WSIZEOF, A(t)),
                      t.find(CAST_TOINT, A(t)), t.find(COUNT, A(t)), t.find(FLOOR, A(t))});
     },
     "init(a), bool(a), sizeof(a), toint(a), count(a), floor(a)"},
    {"two_argument_calls",
     [](NodeTestEnv& t) {
       // EXTEND prints a blank before its comma and the others do not. WAWRITE carries index and
       // value as a COLON pair, which is flattened into three arguments.
       return t.list({t.find(EXTEND, A(t), t.num(2)), t.find(WRESIZE, A(t), t.num(4)),
                      t.find(WAREAD, A(t), B(t)), t.find(WAWRITE, A(t), t.find(COLON, B(t), C(t)))});
     },
     "extend(a , 2), resize(a, 4), READ(a, b), WRITE(a, b, c)"},
    {"word_types",
     [](NodeTestEnv& t) {
       // UNSIGNED_WORD has two readings: over a number it is the type "word[8]", over a list of
       // bits, as in the next rows, it is a chain of word1(...) terms joined by "::".
       return t.list({t.find(UNSIGNED_WORD, t.num(8)), t.find(WORDARRAY_TYPE, t.num(4), t.num(8)),
                      t.find(INTARRAY_TYPE, t.find(INTEGER))});
     },
     "word[8], array word[4] of 8, array integer of integer"},
    {"word_of_bits",
     [](NodeTestEnv& t) { return t.find(UNSIGNED_WORD, t.list({A(t), t.find(NOT, B(t))})); },
     "word1(a) :: word1(!b)"},
    {"word_of_bits_in_times",
     [](NodeTestEnv& t) { return t.find(TIMES, t.find(UNSIGNED_WORD, t.list({A(t)})), B(t)); },
     "word1(a) * b"},
    {"word_of_bits_in_concat",
     [](NodeTestEnv& t) {
       // Even a single bit is wrapped as the left operand of "::", though the same node stays bare
       // under TIMES in the row above.
       return t.find(CONCATENATION, t.find(UNSIGNED_WORD, t.list({A(t)})), B(t));
     },
     "(word1(a)) :: b"},
    {"cast_to_word", [](NodeTestEnv& t) { return t.find(CAST_TO_UNSIGNED_WORD, A(t), t.num(4)); },
     "word[4](a)"},
    {"function", [](NodeTestEnv& t) { return t.find(NFUNCTION, A(t), t.list({B(t), C(t)})); },
     "a(b, c)"},
    {"and_without_children", [](NodeTestEnv& t) { return t.find(AND); }, "TRUE"},
    {"and_with_one_child", [](NodeTestEnv& t) { return t.find(AND, nullptr, B(t)); }, "b"},
    {"infix_without_left", [](NodeTestEnv& t) { return t.find(OR, nullptr, B(t)); }, "(b)"},
    {"ite", [](NodeTestEnv& t) { return t.find(IFTHENELSE, t.find(COLON, A(t), B(t)), C(t)); },
     " (a ? b : c) "},
    {"case_with_default",
     [](NodeTestEnv& t) { return t.find(CASE, t.find(COLON, A(t), t.num(1)), t.num(2)); },
     "case\na : 1;\nTRUE : 2;\nesac"},
    {"case_chain_with_failure",
     [](NodeTestEnv& t) {
       // A failure as the last branch stands for a missing default and prints nothing, so the text
       // ends after "b : 2;". An ordinary last expression would become a "TRUE : ..." line, as in
       // the row before.
       Node* fail = ErrorMgr_make_failure(PellumEnv_get<ErrorMgr>(t.env, ENV_ERROR_MANAGER),
                                          "case conditions are not exhaustive", 0, 3);
       // The inner CASE sits in the right slot and is therefore flattened into more lines of the
       // same block, not printed as a nested case.
       Node* inner = t.find(CASE, t.find(COLON, B(t), t.num(2)), fail);
       return t.find(CASE, t.find(COLON, A(t), t.num(1)), inner);
     },
     "case\na : 1;\nb : 2;\nesac"},
    {"failure",
     [](NodeTestEnv& t) {
       // Outside a case the failure does print, with its message and its last argument as the
       // line; the 1 before it does not show.
       return ErrorMgr_make_failure(PellumEnv_get<ErrorMgr>(t.env, ENV_ERROR_MANAGER),
                                    "division by zero", 1, 17);
     },
     "FAILURE(\"division by zero\", line 17)"},
    {"no_value", [](NodeTestEnv&) { return node_no_value(); }, "*no value*"},
    {"null", [](NodeTestEnv&) { return static_cast<Node*>(nullptr); }, ""},
};

// The row name becomes the end of the test's name, as in Core/WffTable.PrintsExactText/eu.
// GoogleTest stops the run on duplicate names and on characters other than letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Core, WffTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WffCase>& info) {
                           return std::string(info.param.name);
                         });

// EXPECT_EXIT runs the call in a child process, so the printer's exit does not end the test
// program. The message holds the numeric code of MODULE, so renumbering the node types means
// changing the 117.
TEST_F(WffPrinterTest, UnsupportedTypeIsAnInternalError) {
  Node* n = find(MODULE, atom("m"));
  EXPECT_EXIT(wff(n), ::testing::ExitedWithCode(1),
              "printer_wff_core_print_node: not supported type = 117");
}

// The top bit of 1000 is set and the minus is followed by a blank; 0011 has it clear and the minus
// stands directly before the word. The expected text reuses the printer's own output for the bare
// word, so only the minus is pinned down here, not the word format.
TEST_F(WffPrinterTest, SignedWordWithSignBitGetsSpacedMinus) {
  auto word = [&](const char* text) {
    WordNumber* w = WordNumberMgr_parsed_string_to_word_number(words, text, nullptr);
    EXPECT_NE(w, nullptr) << text;
    return find(NUMBER_SIGNED_WORD, node_from_ptr(w));
  };
  Node* negative = word("0sb4_1000");
  Node* positive = word("0sb4_0011");
  const std::string neg = wff(find(UMINUS, negative));
  const std::string pos = wff(find(UMINUS, positive));
  EXPECT_EQ(neg, "- " + wff(negative));
  EXPECT_EQ(pos, std::string("-").append(wff(positive)));
}

// Branches are indented by the starting column plus the four letters of "case": 5 + 4 = 9 blanks.
// The closing "esac" of this block stays at column 0 even so.
TEST_F(WffPrinterTest, IndentedCaseLinesUpAfterCaseKeyword) {
  Node* c = find(CASE, find(COLON, atom("a"), num(1)), num(2));
  EXPECT_EQ(iwff(c, 5), "case\n         a : 1;\n         TRUE : 2;\nesac");
  // Nested: the inner block lines up after its own "case".
  Node* outer = find(CASE, find(COLON, atom("b"), c), num(3));
  // The outer branches start at column 4, "b : " takes four more, so the inner "case" is at 8 and
  // its branches at 12. The inner "esac" returns to column 4, the indent of the branch that holds
  // it.
  EXPECT_EQ(iwff(outer),
            "case\n    b : case\n            a : 1;\n            TRUE : 2;\n    esac;\n"
            "    TRUE : 3;\nesac");
}

// Unlike the flat form, the indented form still starts a line for the failure branch, so a line of
// four blanks remains before "esac".
TEST_F(WffPrinterTest, IndentedCaseEndingInFailure) {
  Node* fail = ErrorMgr_make_failure(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "x", 0, 1);
  Node* c = find(CASE, find(COLON, atom("a"), num(1)), fail);
  EXPECT_EQ(iwff(c), "case\n    a : 1;\n    \nesac");
}

TEST_F(WffPrinterTest, PrintWffWritesToTheOutputStream) {
  FILE* tmp = std::tmpfile();
  ASSERT_NE(tmp, nullptr);
  auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  // Releasing hands the current stream to the test, which must keep it to put it back afterwards.
  FILE* kept = StreamMgr_release_output_stream(streams);
  StreamMgr_set_output_stream(streams, tmp);
  print_wff(env, find(AND, atom("x"), atom("y")));
  // The temporary file is taken out before the old stream goes back in, because the test still has
  // to rewind, read and close it.
  StreamMgr_release_output_stream(streams);
  StreamMgr_set_output_stream(streams, kept);
  std::rewind(tmp);
  // The expected text is seven characters without a newline, so fgets stops at the end of the
  // file, and equality also shows that no newline was added.
  char buf[64] = {};
  ASSERT_NE(std::fgets(buf, sizeof(buf), tmp), nullptr);
  std::fclose(tmp);
  EXPECT_STREQ(buf, "(x & y)");
}

} // namespace
