// PSL properties: parsing (precedence, SEREs, replicators, errors), the
// typed constructors' checks, the subset predicates, and the conversions to
// core LTL and CTL with replicators expanded and SEREs eliminated.
#include "checker/core/parser/psl/pslExpr.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/tests/parser/ParserTestEnv.h"

namespace {

// Checks PSL properties from text to tree and from tree to core logic. One helper parses a
// property under a catch point, and a second passes the result on to the core conversion and turns
// a failure at either stage into a marker string. Three tables build on them, for parse trees,
// core forms and error messages. The single tests then call the node functions directly, on parsed
// or hand-built trees, and also parse properties from a model and from files.
class PslEnv : public ParserTestEnv {
 protected:
  // Parses a property (the ";" is appended); null when the parse failed.
  Node* psl(const char* text) {
    Node* tree = nullptr;
    // A parse can fail by returning nonzero or by unwinding. Starting at -1 and testing both ok
    // and result maps both kinds of failure to null.
    int result = -1;
    const char* argv[1] = {text};
    const bool ok = ErrorMgr_catch(errmgr_, [&] { result = Parser_read_psl_from_strings(env_, 1, argv, &tree); });
    return ok && result == 0 ? tree : nullptr;
  }

  // The core form of a property, or "<error>" when an error unwound.
  std::string core(const char* text) {
    Node* p = psl(text);
    // This marker and the one for a failed conversion both begin with '<', which is the sign the
    // error table tests for.
    if (p == nullptr) return "<parse error>";
    Node* out = nullptr;
    const bool ok = ErrorMgr_catch(errmgr_, [&] { out = PslNode_convert_psl_to_core(env_, p); });
    return ok ? dump(out) : "<error>";
  }
};

// Shared by the parse table and the core table. The expected string is a dump of the parsed tree
// in the first and of the converted tree in the second.
struct PslCase {
  const char* text;
  const char* expected;
};

class PslParseTable : public PslEnv, public ::testing::WithParamInterface<PslCase> {};

TEST_P(PslParseTable, BuildsTheSpecifiedTree) {
  Node* p = psl(GetParam().text);
  // Stops the test on a failed parse and shows the error text, since dump would turn a null tree
  // into "nil" and hide the reason.
  ASSERT_NE(p, nullptr) << err_text();
  EXPECT_EQ(dump(p), GetParam().expected);
}

// The first rows fix how far an operator reaches: always and G take in a whole implication, next
// and F stop before the arrow, and AG takes in an & but not an ->. Value lists come out last
// first, so {1, 2, 3} begins with CONS 3. A unary plus leaves no node, and until groups to the
// left.
const PslCase kParseCases[] = {
    {"always a -> next b", "(PSL_ALWAYS (IMPLIES a (PSL_NEXT b)))"},
    {"next a -> b", "(IMPLIES (PSL_NEXT a) b)"},
    {"G a -> b", "(G (IMPLIES a b))"},
    {"F a -> b", "(IMPLIES (F a) b)"},
    {"AG a -> b", "(IMPLIES (AG a) b)"},
    {"AG a & b", "(AG (AND a b))"},
    {"a until b until c", "(PSL_UNTIL (PSL_UNTIL a b) c)"},
    {"sequence {a;b;c}", "(PSL_SERECONCAT (PSL_SERE a) (PSL_SERECONCAT (PSL_SERE b) (PSL_SERE c)))"},
    {"sequence {a}", "(PSL_SERE a)"},
    {"{a}(b)", "(PSL_PIPEMINUSGT (COLON (PSL_SERE a) b) (NOT))"},
    {"{a} |=> {b}", "(PSL_PIPEEQGT (COLON (PSL_SERE a) (PSL_SERE b)))"},
    {"sequence {a[*2]}", "(PSL_SEREREPEATED (PSL_LBSPLAT (PSL_SERE a)) 2)"},
    {"sequence {[+]}", "(PSL_SEREREPEATED (PSL_LBPLUSRB))"},
    {"sequence {{a} && {b}}", "(PSL_SERECOMPOUND (PSL_AMPERSANDAMPERSAND (PSL_SERE a) (PSL_SERE b)))"},
    {"always {a} -> b", "(IMPLIES (PSL_ALWAYS (PSL_SERE a)) b)"},
    {"forall i in boolean : a -> b", "(IMPLIES (PSL_REPLPROP (PSL_FORALL i (SETIN nil (BOOLEAN))) a) b)"},
    {"forall i in {1, 2, 3} : x = i", "(PSL_REPLPROP (PSL_FORALL i (SETIN nil (CONS 3 (CONS 2 (CONS 1))))) (EQUAL x i))"},
    {"{1, 2} union {3, 4}", "(UNION (CONCATENATION (CONS 2 (CONS 1))) (CONCATENATION (CONS 4 (CONS 3))))"},
    {"a ^ b || c && d", "(OR (PSL_CARET a b) (AND c d))"},
    {"-3 + +x", "(PLUS (UMINUS 3) x)"},
    {"next_a[1:3](f)", "(PSL_NEXT_A f (COLON (PSL_RANGE 1 3)))"},
    {"next_event(b)[2](f)", "(PSL_NEXT_EVENT f (COLON 2 b))"},
    {"c ? a : b", "(PSL_ITE (COLON c a) b)"},
    {"select(w, 3, 0)", "(PSL_WSELECT w (COLON 3 0))"},
    {"m.x[2] IN top", "(CONTEXT (DOT nil top) (ARRAY (DOT m x) 2))"},
    {"a -- comment\n & b", "(AND a b)"},
    // Word conversions to integers are numeric operands.
    {"toint(w) < 16", "(LT (CAST_TOINT w) 16)"},
    {"sizeof(w) + 1 = 5", "(EQUAL (PLUS (WSIZEOF w) 1) 5)"},
};

INSTANTIATE_TEST_SUITE_P(Psl, PslParseTable, ::testing::ValuesIn(kParseCases));

class PslCoreTable : public PslEnv, public ::testing::WithParamInterface<PslCase> {};

// A property that fails to parse or convert yields a marker string, so it fails the comparison
// here and prints the collected error text.
TEST_P(PslCoreTable, ConvertsToCore) { EXPECT_EQ(core(GetParam().text), GetParam().expected) << err_text(); }

// Weak operators add a G branch: a until b also accepts a forever. next_a[1:3] takes one X to
// reach the low bound and one more per further step, so [0:2] starts without an X. In sequences
// each ; moves one step on, while : overlaps the last step of the left with the first of the
// right, so {a;b}:{e;d} puts b and e together at step 1 and d at step 2. && needs equal lengths,
// hence FALSE for {a;b}&&{e}, where & accepts them. A replicated name is not replaced after a dot:
// m.i keeps its i.
const PslCase kCoreCases[] = {
    {"always a", "(G a)"},
    {"never a", "(G (NOT a))"},
    {"eventually! a", "(F a)"},
    {"X! a", "(X a)"},
    {"next[3](a)", "(X (X (X a)))"},
    {"X[0](a)", "a"},
    {"a until b", "(OR (U a b) (G a))"},
    {"a until!_ b", "(U a (AND a b))"},
    {"a before b", "(OR (U (NOT b) (AND a (NOT b))) (G (NOT b)))"},
    {"[a W b]", "(OR (U a b) (G a))"},
    {"next_event!(b)(f)", "(U (NOT b) (AND b f))"},
    {"next_a[1:3](f)", "(X (AND f (X (AND f (X f)))))"},
    {"next_e[1:3](f)", "(X (OR f (X (OR f (X f)))))"},
    {"next_a![0:2](f)", "(AND f (X (AND f (X f))))"},
    {"forany i in boolean : x = i", "(OR (EQUAL x FALSE) (EQUAL x TRUE))"},
    {"forall i in {1, 2} : a[i]", "(AND (ARRAY a 2) (ARRAY a 1))"},
    {"forall i in {1:3} : always p[i]", "(AND (AND (G (ARRAY p 1)) (G (ARRAY p 2))) (G (ARRAY p 3)))"},
    {"forall i in {a, b} : m.i = i", "(AND (EQUAL (DOT m i) b) (EQUAL (DOT m i) a))"},
    {"AG (a ^ b)", "(AG (XOR a b))"},
    {"a -> AG b", "(IMPLIES a (AG b))"},
    {"always (a ^ b)", "(G (XOR a b))"},
    {"always {a;b}", "(G (AND a (X b)))"},
    {"always {a;b;e}", "(G (AND a (X (AND b (X e)))))"},
    {"always {a[*2]}", "(G (AND a (X a)))"},
    {"always {a;b[*]}", "(G a)"},
    {"always {a;[*];b}", "(G (OR (AND a (X b)) (AND a (X (F (X b))))))"},
    {"always {a;b[*];e}", "(G (OR (AND a (X e)) (AND a (X (U b (AND b (X e)))))))"},
    {"always {a[+]}", "(G (U a a))"},
    {"always {a;[+];b}", "(G (AND a (X (F (X b)))))"},
    {"eventually! {a;[+]}", "(F (AND a (X TRUE)))"},
    {"always {{a}:{b}}", "(G (AND a b))"},
    {"always {{a;b}:{e;d}}", "(G (AND a (X (AND (AND b e) (X d)))))"},
    {"always {{a;b}&&{e;d}}", "(G (AND (AND a e) (X (AND b d))))"},
    {"always {{a;b}&&{e}}", "(G FALSE)"},
    {"always {{a;b}&{e}}", "(G (AND (AND a e) (X b)))"},
    {"always {{a;b}|{e}}", "(G (OR (AND a (X b)) e))"},
    {"always {{{a}|{b}};e}", "(G (OR (AND a (X e)) (AND b (X e))))"},
    {"{a;b} |-> {e}!", "(OR (NOT (AND a (X b))) (AND a (X (AND b e))))"},
    {"{a} |=> {b}!", "(OR (NOT a) (AND a (X b)))"},
    {"{a}(b until e)", "(OR (NOT a) (AND a (OR (U b e) (G b))))"},
};

INSTANTIATE_TEST_SUITE_P(Psl, PslCoreTable, ::testing::ValuesIn(kCoreCases));

struct PslErrorCase {
  const char* text;
  const char* message;
};

class PslErrorTable : public PslEnv, public ::testing::WithParamInterface<PslErrorCase> {};

TEST_P(PslErrorTable, ReportsTheError) {
  // The text may fail in the parser or in the conversion, and either marker is accepted, so a row
  // does not say which stage must refuse it.
  EXPECT_EQ(core(GetParam().text).front(), '<');
  EXPECT_NE(err_text().find(GetParam().message), std::string::npos) << err_text();
}

// Several rows sit right beside an accepted form in the core table: {a;b} |-> {e}! converts, while
// the weak form without the ! is refused, and {a;b[*]} converts, while a lone {a[*]} does not.
// Counts for next_event start at 1, and ranges must run from low to high. Type errors name the
// expected kind and the kind found, and toint and sizeof count as Numeric even when their operand
// is a word.
const PslErrorCase kErrorCases[] = {
    {"x = {a}", "syntax error"},
    {"! ! a", "syntax error"},
    {"{a} |-> b", "syntax error"},
    {"a & 2", "\nType error: expected 'Boolean or Word', got 'Numeric' instead.\n"},
    {"a & toint(w)", "\nType error: expected 'Boolean or Word', got 'Numeric' instead.\n"},
    {"always sizeof(w)", "\nType error: expected 'FL Property', got 'Numeric' instead.\n"},
    {"{always a}", "\nType error: expected 'Sequence', got 'FL Property' instead.\n"},
    {"(always a) = b", "\nType error: unexpected expression type 'FL Property', used with operator '=' or '!=' or '=='."},
    {"a % b", "Invalid character: %"},
    {"{a} |-> {b}", "Weak suffix implications are not currently supported.\n"},
    {"a abort b", "PSL operator not currently supported.\n"},
    {"always {a[*]}", "PSL SERE expression contains an unsupported feature.\n"},
    {"always {a[*1:2]}", "A number was expected but not found.\n"},
    {"next_event(b)[0](f)", "Next event operators expect a positive integer."},
    {"next_a[3:1](f)", "Next operators expect ranges with high bound greater than low bound."},
    {"forall i in boolean : forall i in boolean : a", "Nested forall contains an ID that is already used"},
    {"forall i in {3:1} : a", "Range with high bound greater than low bound."},
    {"forall i in {TRUE} : a", "expression not supported"},
    {"always ({1, 2} union {3, 4})", "\nType error: expected 'FL Property', got 'List' instead.\n"},
};

INSTANTIATE_TEST_SUITE_P(Psl, PslErrorTable, ::testing::ValuesIn(kErrorCases));

using PslNodeTest = PslEnv;

TEST_F(PslNodeTest, OperatorCodesConvertBetweenSpaces) {
  // The same token code gives a different result for each target: PSL_CARET in the PSL space and
  // XOR in the core space. The line after next reaches XOR from PSL_CARET, so both routes agree.
  EXPECT_EQ(psl_conv_op(env_, TOK2PSL, 449), PSL_CARET);
  EXPECT_EQ(psl_conv_op(env_, TOK2CORE, 449), XOR);
  EXPECT_EQ(psl_conv_op(env_, PSL2CORE, PSL_CARET), XOR);
  EXPECT_EQ(psl_conv_op(env_, PSL2TOK, EQUAL), 460);
  // PSL_NEVER has no single core operator, and the answer is a plain -1 rather than an error. The
  // conversion of never a has to build two nodes, G over NOT.
  EXPECT_EQ(psl_conv_op(env_, PSL2CORE, PSL_NEVER), -1);
  EXPECT_EQ(psl_conv_op(env_, PSL2TOK, PSL_CONCATENATION), 279);
  // An operator may also map to itself, so an unchanged code is a valid result.
  EXPECT_EQ(psl_conv_op(env_, PSL2CORE, PSL_WSELECT), PSL_WSELECT);
  EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { psl_conv_op(env_, static_cast<PslOpConvType>(5), NUMBER); }));
  EXPECT_NE(err_text().find("PSL_OP_CONV: invalid conversion type."), std::string::npos);
  // The conversion type is the same bad value as above, but the message now concerns the operator,
  // so the text reported depends on both arguments.
  EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { psl_conv_op(env_, static_cast<PslOpConvType>(5), 262); }));
  EXPECT_NE(err_text().find("Invalid operator."), std::string::npos);
}

TEST_F(PslNodeTest, SubsetPredicates) {
  // xnor is refused by both predicates, and below it also makes a sequence non-propositional,
  // while xor in the same place is accepted.
  EXPECT_FALSE(psl_node_is_propositional(psl("a xnor b")));
  EXPECT_FALSE(psl_node_is_obe(psl("a xnor b")));
  EXPECT_TRUE(psl_node_is_propositional_sere(psl("sequence {a xor b}")));
  EXPECT_FALSE(psl_node_is_propositional_sere(psl("sequence {a xnor b}")));
  EXPECT_TRUE(psl_node_is_ltl_convertible(env_, psl("always {a[*2]}")));
  // Asking whether a property converts must be silent even when the answer is no, so the error
  // text is saved and has to be unchanged after the AG query.
  const std::string before = err_text();
  EXPECT_FALSE(psl_node_is_ltl_convertible(env_, psl("AG a")));
  EXPECT_EQ(err_text(), before);
  // A repeat count of zero is not convertible, although a[*2] a few lines up is.
  EXPECT_FALSE(psl_node_is_ltl_convertible(env_, psl("always {a[*0]}")));
  EXPECT_TRUE(psl_node_has_next_operator(psl("a + b = c - d")) == false);
}

TEST_F(PslNodeTest, ReplicatorValueSetsNormalise) {
  Node* p = psl("forall i in {a, 2:4, b} : x");
  ASSERT_NE(p, nullptr);
  Node* values = psl_node_get_replicator_normalized_value_set(env_, psl_node_get_replicator(p));
  // The members are in reverse order, b before a, but the range is opened in place and counts
  // upward. So {a, 2:4, b} gives b, 2, 3, 4, a.
  EXPECT_EQ(dump(values), "(CONS b (CONS 2 (CONS 3 (CONS 4 (CONS a)))))");
}

TEST_F(PslNodeTest, BracedListsHaveNoCoreForm) {
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR);
  // The tree is put together by hand instead of being parsed, so the list reaches the conversion
  // as an operand of the equality and the refusal must come from the conversion itself.
  Node* list = psl_new_node(nodes, CONCATENATION, psl_new_cons(nodes, psl("a"), nullptr), nullptr);
  Node* property = psl_new_node(nodes, PSL_ALWAYS, psl_new_node(nodes, EQUAL, psl("x"), list), nullptr);
  EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { PslNode_convert_psl_to_core(env_, property); }));
  EXPECT_NE(err_text().find("Braced lists are not currently supported.\n"), std::string::npos) << err_text();
}

TEST_F(PslNodeTest, IdentifiersConvertBetweenCodeSpaces) {
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR);
  Node* id = psl("m.x[2]");
  // An identifier that already has core operators comes back as the very same node, not as an
  // equal copy.
  EXPECT_EQ(PslNode_convert_id(env_, id, PSL2CORE), id);
  // From grammar tokens: 372 is the qualified name, 281 the subscript, 283
  // the identifier and 262 the integer.
  Node* a = psl_new_node(nodes, 283, node_get_left(psl("a")), nullptr);
  Node* tok = psl_new_node(nodes, 281, psl_new_node(nodes, 372, nullptr, a), psl_new_node(nodes, 262, node_from_int(1), nullptr));
  // The codes are replaced at every level, not just at the root: 281 becomes ARRAY, 372 becomes
  // DOT, and the two leaves print as a and 1 only because they are now ATOM and NUMBER.
  EXPECT_EQ(dump(PslNode_convert_id(env_, tok, TOK2CORE)), "(ARRAY (DOT nil a) 1)");
  // Null passes through without an error.
  EXPECT_EQ(PslNode_convert_id(env_, nullptr, PSL2CORE), nullptr);
  // A conjunction is not an identifier, so the conversion unwinds and its message gives the number
  // of the refused operator type.
  EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { PslNode_convert_id(env_, psl("a & b"), PSL2CORE); }));
  EXPECT_NE(err_text().find("PslNode_convert_id: operator type not supported \"168\"\n"), std::string::npos);
}

TEST_F(PslNodeTest, IdentifierEquality) {
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR);
  Node* a = psl("a");
  Node* dot1 = psl_new_node(nodes, DOT, nullptr, a);
  Node* dot2 = psl_new_node(nodes, DOT, nullptr, psl("a"));
  // The two DOT nodes come from separate calls and are equal because their contents match. The
  // bare atom a differs from the DOT around it, even though both spell the same name.
  EXPECT_TRUE(psl_node_is_id_equal(dot1, dot2));
  EXPECT_FALSE(psl_node_is_id_equal(a, dot1));
}

TEST_F(PslNodeTest, EmbeddedInAModelWithItsName) {
  // The later lines walk parsed_tree, so a parse that does not return 0 must end the test here.
  ASSERT_EQ(parse_model("MODULE main\nPSLSPEC NAME p1 := always {a;b};\nLTLSPEC G c\n"), 0) << err_text();
  // The left side of a list node holds the element and the right side the rest of the list. This
  // takes the first module and then its body.
  Node* body = node_get_right(node_get_left(parsed_tree));
  // Elements last first: LTLSPEC then PSLSPEC.
  Node* pslspec = node_get_left(node_get_right(body));
  // The type is asserted before the operands are read, because the checks below only make sense on
  // a PSLSPEC node, with the property on its left and the name on its right.
  ASSERT_EQ(node_get_type(pslspec), PSLSPEC);
  EXPECT_EQ(dump(node_get_left(pslspec)), "(PSL_ALWAYS (PSL_SERECONCAT (PSL_SERE a) (PSL_SERE b)))");
  EXPECT_EQ(dump(node_get_right(pslspec)), "p1");
  EXPECT_EQ(node_get_lineno(pslspec), 2);
  EXPECT_EQ(node_get_lineno(node_get_left(body)), 3);
}

TEST_F(PslNodeTest, MissingSemicolonAtEndOfFile) {
  // With batch mode off the parser returns 1. An unwinding error would make parse_model return -1
  // instead.
  OptsHandler_set_bool_option_value(opts(), OPT_BATCH, false);
  EXPECT_EQ(parse_model("MODULE main\nPSLSPEC always a"), 1);
  EXPECT_NE(err_text().find("Unexpected end of file (did you forget a semicolon ';' ?)\n\n"), std::string::npos)
      << err_text();
}

TEST_F(PslNodeTest, PropertyFromAFile) {
  // A file has to bring its own semicolon, whereas the psl helper passes text without one.
  const std::string ok = write_file("always (a -> b);\n");
  Node* tree = nullptr;
  EXPECT_EQ(Parser_read_psl_from_file(env_, ok.c_str(), &tree), 0);
  EXPECT_EQ(dump(tree), "(PSL_ALWAYS (IMPLIES a b))");
  const std::string extra = write_file("a; b\n");
  // The property ends at the first semicolon. What follows is an error even though the part before
  // it parsed, and the message quotes the remaining b with its newline.
  EXPECT_EQ(Parser_read_psl_from_file(env_, extra.c_str(), &tree), 1);
  EXPECT_NE(err_text().find("unexpected text left after parsing done : \"b\n\"."), std::string::npos) << err_text();
}

}  // namespace
