// The s-expression dump and the PSL printer.
#include <functional>

#include "checker/tests/node/NodeTestEnv.h"

namespace {

using SexpPslPrinterTest = NodeTestEnv;

// Compares printed text character for character, mostly through tables of named cases. A case
// stores a function that builds its tree, not the tree itself, because the tables are initialised
// before any fixture has created a node manager. The parameterised tests call that function with
// themselves as the environment and pass the result to the s-expression or the general formula
// printer. Failure nodes, syntax errors and the printer's fatal errors need other set-up or checks
// and have tests of their own.
struct PrintCase {
  const char* name;
  std::function<Node*(NodeTestEnv&)> build;
  const char* expected;
};

// Two separate fixture classes are needed because each table is attached to its own suite; both
// inherit the same environment.
class SexpTable : public NodeTestEnv, public ::testing::WithParamInterface<PrintCase> {};
class PslTable : public NodeTestEnv, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(SexpTable, PrintsExactText) { EXPECT_EQ(sexp(GetParam().build(*this)), GetParam().expected); }
TEST_P(PslTable, PrintsExactText) { EXPECT_EQ(wff(GetParam().build(*this)), GetParam().expected); }

// GoogleTest builds the test names from these strings, so within a table they must be unique and
// contain no spaces or hyphens.
std::string case_name(const ::testing::TestParamInfo<PrintCase>& info) { return info.param.name; }

// Line breaks, tabs and blanks differ between node types and are part of the expected text. Null
// children appear as Nil, while operands that a type does not print, such as the 9 under NOT or
// the second atom under SIMPWFF, vanish without a trace.
const PrintCase kSexpCases[] = {
    {"atom", [](NodeTestEnv& t) { return t.atom("a"); }, "(ATOM a)\n"},
    {"number", [](NodeTestEnv& t) { return t.num(4); }, "\n(NUMBER 4)\n"},
    {"and", [](NodeTestEnv& t) { return t.find(AND, t.atom("a"), t.find(TRUEEXP)); },
     "\n(AND (ATOM a)\n(TRUE)\n)\n"},
    {"not_prints_left_only", [](NodeTestEnv& t) { return t.find(NOT, t.atom("a"), t.num(9)); },
     "\n(NOT (ATOM a)\n)\n"},
    {"null_child", [](NodeTestEnv& t) { return t.find(OR, t.atom("a")); },
     "\n(OR (ATOM a)\n Nil )\n"},
    {"dot_and_array",
     [](NodeTestEnv& t) { return t.find(ARRAY, t.find(DOT, nullptr, t.atom("m")), t.num(1)); },
     "\n(ARRAY (DOT  Nil (ATOM m)\n)\n\n(NUMBER 1)\n) \n"},
    {"eqdef", [](NodeTestEnv& t) { return t.find(EQDEF, t.atom("x"), t.find(FALSEEXP)); },
     "\n\t(EQDEF (ATOM x)\n(FALSE)\n)\n"},
    {"wrapper", [](NodeTestEnv& t) { return t.find(SIMPWFF, t.atom("a"), t.atom("ignored")); },
     "\n (SIMPWFF (ATOM a)\n)\n\n"},
    {"cast_without_break", [](NodeTestEnv& t) { return t.find(CAST_BOOL, t.atom("a")); },
     "(CAST_BOOL (ATOM a)\n)\n"},
    {"next", [](NodeTestEnv& t) { return t.find(NEXT, t.atom("a")); }, "\n(NEXT ((ATOM a)\n)) \n"},
    {"bit", [](NodeTestEnv& t) { return t.find(BIT, t.atom("v"), node_from_int(2)); },
     "\n(BIT (ATOM v)\n 2)\n"},
    {"var_with_type_only", [](NodeTestEnv& t) { return t.find(VAR, nullptr, t.find(BOOLEAN)); },
     "\n(VAR (CDR (BOOLEAN)\n))\n\n"},
    {"ivar_with_both",
     [](NodeTestEnv& t) { return t.find(IVAR, t.atom("a"), t.find(BOOLEAN)); },
     "\n (IVAR (CAR (BDD TO BE PRINTED))(CDR (BOOLEAN)\n))\n\n"},
    {"lambda", [](NodeTestEnv& t) { return t.find(LAMBDA, t.atom("a")); },
     "\n (LAMBDA <can be node or bdd>, Nil)\n\n"},
    {"no_match", [](NodeTestEnv& t) { return t.find(ITYPE, t.atom("a")); },
     "\n\n ********* No Match \n********** Descriptor: 247 \n\n"},
    {"bdd_and_psl_spec",
     [](NodeTestEnv& t) { return t.find(CONS, t.find(BDD), t.find(PSLSPEC)); },
     "\n(CONS (BDD TO BE PRINTED)\n\n(PSL specification)\n)\n"},
    {"null", [](NodeTestEnv&) { return static_cast<Node*>(nullptr); }, " Nil "},
    {"no_value", [](NodeTestEnv&) { return node_no_value(); }, "No value"},
};

INSTANTIATE_TEST_SUITE_P(Core, SexpTable, ::testing::ValuesIn(kSexpCases), case_name);

TEST_F(SexpPslPrinterTest, SexpFailureAndSyntaxError) {
  auto* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  // The failure is made with the kind before the line, so 2 and 8 appear in the opposite order in
  // the text.
  EXPECT_EQ(sexp(ErrorMgr_make_failure(errors, "oops", 2, 8)),
            "(FAILURE line = 8, message = \"oops\", kind = 2)\n");
  // The nodes below keep the bare addresses of these arrays. Static storage makes them outlive the
  // shared nodes, which stay in the manager until tear-down.
  static char token[] = "tok";
  static char message[] = "msg";
  Node* where = find(COLON, node_from_ptr(UStringMgr_find_string(strings, "f.smv")),
                     node_from_int(3));
  // Both fields of this COLON are character pointers, whereas the one above pairs a string with an
  // integer. The two are thus printed differently under SYNTAX_ERROR: the first with a blank
  // between its parts, the second with none.
  Node* what = find(COLON, node_from_ptr(token), node_from_ptr(message));
  EXPECT_EQ(sexp(find(SYNTAX_ERROR, where, what)),
            "\n (SYNTAX_ERROR (COLON f.smv 3) (COLON tokmsg))\n\n");
}

// Many cases join several trees with list, which prints its elements separated by a comma and a
// blank, so one expected string covers a family of operators.
const PrintCase kPslCases[] = {
    {"sere_of_expression", [](NodeTestEnv& t) { return t.find(PSL_SERE, t.atom("a")); }, "{a}"},
    {"sere_of_sere",
     [](NodeTestEnv& t) { return t.find(PSL_SERE, t.find(PSL_SERE, t.atom("a"))); }, "{a}"},
    {"concat_and_fusion",
     [](NodeTestEnv& t) {
       Node* a = t.find(PSL_SERE, t.atom("a"));
       Node* b = t.find(PSL_SERE, t.atom("b"));
       // Each operator adds its own braces. The concatenation gives {{a}; {b}}, and the fusion
       // wraps that together with {b} once more.
       return t.find(PSL_SEREFUSION, t.find(PSL_SERECONCAT, a, b), b);
     },
     "{{{a}; {b}} : {b}}"},
    {"compound",
     [](NodeTestEnv& t) {
       Node* a = t.find(PSL_SERE, t.atom("a"));
       Node* b = t.find(PSL_SERE, t.atom("b"));
       // The operator node below PSL_SERECOMPOUND only selects the sign. AND and OR are core
       // types, yet here they print in braces, without the parentheses the core printer would add.
       return t.list({t.find(PSL_SERECOMPOUND, t.find(AND, a, b)),
                      t.find(PSL_SERECOMPOUND, t.find(PSL_AMPERSANDAMPERSAND, a, b)),
                      t.find(PSL_SERECOMPOUND, t.find(OR, a, b))});
     },
     "{{a} & {b}}, {{a} && {b}}, {{a} | {b}}"},
    {"repeated",
     [](NodeTestEnv& t) {
       Node* a = t.find(PSL_SERE, t.atom("a"));
       // The repetition operator holds the repeated sequence and the outer node holds the count.
       // Either may be missing: [+] has no count, and [= without a sequence prints the bracket
       // alone.
       return t.list({t.find(PSL_SEREREPEATED, t.find(PSL_LBSPLAT, a), t.num(2)),
                      t.find(PSL_SEREREPEATED, t.find(PSL_LBPLUSRB, a)),
                      t.find(PSL_SEREREPEATED, t.find(PSL_LBEQ),
                             t.find(PSL_RANGE, t.num(1), t.find(PSL_INF)))});
     },
     "{{a}[*2]}, {{a}[+]}, {[=1:inf]}"},
    {"suffix_implications",
     [](NodeTestEnv& t) {
       // The one pair serves three implications, with the left side of the COLON as the premise
       // and the right side as the consequence.
       Node* pair = t.find(COLON, t.find(PSL_SERE, t.atom("a")), t.find(PSL_SERE, t.atom("b")));
       // A NOT on the right is just a flag that adds the exclamation mark after the consequence;
       // the other two leave it null and print none.
       return t.list({t.find(PSL_PIPEMINUSGT, pair, t.find(NOT)), t.find(PSL_PIPEEQGT, pair),
                      t.find(PSL_DIAMONDMINUSGT, pair)});
     },
     "({a} |-> {b}!), ({a} |=> {b}), ({a} <>-> {b})"},
    {"always_never",
     [](NodeTestEnv& t) {
       // The doubled parentheses are intended: one pair comes from always and one from the core
       // printer's OR. A sequence in braces gets no such pair, as never {c} shows.
       return t.list({t.find(PSL_ALWAYS, t.find(OR, t.atom("a"), t.atom("b"))),
                      t.find(PSL_NEVER, t.find(PSL_SERE, t.atom("c")))});
     },
     "always ((a | b)), never {c}"},
    {"binary_operators",
     [](NodeTestEnv& t) {
       return t.list({t.find(PSL_UNTILBANG_, t.atom("a"), t.atom("b")),
                      t.find(PSL_BEFORE, t.atom("a"), t.atom("b")),
                      t.find(PSL_ABORT, t.atom("p"), t.atom("c")),
                      t.find(PSL_PIPEPIPE, t.atom("a"), t.atom("b")),
                      t.find(PSL_EQEQ, t.atom("a"), t.atom("b"))});
     },
     "(a until!_ b), (a before b), (p abort c), (a || b), (a == b)"},
    {"next_family",
     [](NodeTestEnv& t) {
       // The operand is the left child although it is printed last. The right child, if present,
       // is a COLON with the range or count on its left and the event on its right. Printing puts
       // the event first, so (e) comes before [2:4].
       return t.list({t.find(PSL_NEXT, t.atom("p")),
                      t.find(PSL_NEXT_A, t.atom("p"),
                             t.find(COLON, t.find(PSL_RANGE, t.num(1), t.num(3)))),
                      t.find(PSL_NEXT_EVENTBANG, t.atom("p"), t.find(COLON, nullptr, t.atom("e"))),
                      t.find(PSL_NEXT_EVENT_E, t.atom("p"),
                             t.find(COLON, t.find(PSL_RANGE, t.num(2), t.num(4)), t.atom("e"))),
                      t.find(PSL_XBANG, t.atom("p"), t.find(COLON, t.num(2)))});
     },
     "next (p), next_a [1:3] (p), next_event! (e) (p), next_event_e (e) [2:4] (p), X! [2] (p)"},
    {"within_whilenot",
     [](NodeTestEnv& t) {
       Node* s = t.find(PSL_SERE, t.atom("s"));
       // The bounds of within_ arrive as a COMMA node, whose two sides share one pair of
       // parentheses; whilenot! has a plain expression in the same place.
       return t.list({t.find(PSL_WITHIN_, t.find(COMMA, t.atom("a"), t.atom("b")), s),
                      t.find(PSL_WHILENOTBANG, t.atom("c"), s)});
     },
     "within_ (a, b) {s}, whilenot! (c) {s}"},
    {"replicator",
     [](NodeTestEnv& t) {
       // SETIN carries an optional range on its left and the set of values on its right. A list of
       // values is put in braces, while boolean is printed bare.
       Node* forall = t.find(PSL_FORALL, t.atom("i"),
                             t.find(SETIN, nullptr, t.list({t.num(1), t.num(2)})));
       Node* forany = t.find(PSL_FORANY, t.atom("j"),
                             t.find(SETIN, t.find(PSL_RANGE, t.num(0), t.num(3)),
                                    t.find(BOOLEAN)));
       // The first replicator is attached to a property, which adds the outer parentheses and the
       // colon; the second is printed on its own.
       return t.list({t.find(PSL_REPLPROP, forall, t.atom("p")), forany});
     },
     "( forall i in {1, 2} : p ), forany j [0:3] in boolean"},
    {"ite_and_select",
     [](NodeTestEnv& t) {
       // The condition and the first branch share a COLON on the left, and the other branch is the
       // right child. In select it is the bit range that forms the COLON.
       return t.list({t.find(PSL_ITE, t.find(COLON, t.atom("c"), t.atom("a")), t.atom("b")),
                      t.find(PSL_WSELECT, t.atom("w"), t.find(COLON, t.num(7), t.num(0)))});
     },
     "c ? a : b, select(w, 7, 0)"},
    {"core_inside_psl_inside_core",
     [](NodeTestEnv& t) {
       // Printing passes from the core printer to the PSL one and back. Only one pair of
       // parentheses surrounds the equality, because EQUAL adds none here, unlike OR in the case
       // of always above.
       return t.find(AND, t.atom("x"),
                     t.find(PSL_ALWAYS, t.find(EQUAL, t.find(PLUS, t.atom("a"), t.num(1)),
                                               t.atom("b"))));
     },
     "(x & always (a + 1 = b))"},
};

INSTANTIATE_TEST_SUITE_P(Psl, PslTable, ::testing::ValuesIn(kPslCases), case_name);

TEST_F(SexpPslPrinterTest, PslInternalErrors) {
  // These errors end the process, so GoogleTest runs each statement in a child process and checks
  // its exit code and error output. A bare PSL_LBSPLAT is rejected although it is valid as the
  // operator below PSL_SEREREPEATED.
  EXPECT_EXIT(wff(find(PSL_LBSPLAT, atom("a"))), ::testing::ExitedWithCode(1),
              "printer_psl_print_node: not supported type");
  // XOR is a valid core operator but not one of the signs that can join two sequences.
  EXPECT_EXIT(wff(find(PSL_SERECOMPOUND, find(XOR, atom("a"), atom("b")))),
              ::testing::ExitedWithCode(1),
              "printer_psl_print_node: Unsupported sere compound operator");
  EXPECT_EXIT(wff(find(PSL_SEREREPEATED, find(PSL_ALWAYS, atom("a")))),
              ::testing::ExitedWithCode(1),
              "printer_psl_print_node: Unsupported sere repeated operator");
}

} // namespace
