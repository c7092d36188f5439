// Negation normal form, the logic recognizers, the temporal depth and the
// bottom-up simplifier.
#include <functional>

#include "checker/core/wff/LogicRecognizer.h"
#include "checker/core/wff/Wff.h"
#include "checker/tests/wff/WffTestEnv.h"

namespace {

using E = WffTestEnv;

// The builder is a function taking the fixture because the table is a namespace-scope constant,
// set up before a fixture exists. Nodes can only be made once SetUp has fetched the node manager,
// so the tree is built inside the running test.
struct NnfCase {
  const char *name;
  std::function<Node *(E &)> build;
  const char *expected;
};

// Joins the environment with the table parameter, so a case runs against packages freshly brought
// up by SetUp and no memoised result leaks from one case into the next.
class NnfTable : public WffTestEnv, public ::testing::WithParamInterface<NnfCase> {};

TEST_P(NnfTable, PrintsNormalForm) {
  // The comparison is on printed text, so the printer's spacing counts: the leading blank in " F
  // !(x = 1)" is part of the expected value.
  EXPECT_EQ(wff(Wff_to_nnf(env, GetParam().build(*this))), GetParam().expected);
}

// The three helpers build shared nodes, so two calls of p in one test give the same node. p prints
// as "x = 1", while q, a DOT without a left side, prints as plain "q".
Node *p(E &t) { return t.find(EQUAL, t.atom("x"), t.num(1)); }
Node *q(E &t) { return t.find(DOT, nullptr, t.atom("q")); }
Node *neg(E &t, Node *a) { return t.find(NOT, a); }

// Negation has to end up on the atoms, which turns an operator into its dual on the way down: G
// becomes F, SINCE becomes T, UNTIL becomes V, and a negated AND or IMPLIES swaps its connective.
// X and next keep their operator and only pass the negation inward. Constants fold as well: !(x =
// 1 & TRUE) gives "!(x = 1)" with no trace of TRUE.
const NnfCase kNnf[] = {
    {"not_implies", [](E &t) { return neg(t, t.find(IMPLIES, p(t), q(t))); }, "(x = 1 & !q)"},
    {"implies", [](E &t) { return t.find(IMPLIES, p(t), q(t)); }, "(!(x = 1) | q)"},
    {"not_globally", [](E &t) { return neg(t, t.find(OP_GLOBAL, p(t))); }, " F !(x = 1)"},
    {"not_since", [](E &t) { return neg(t, t.find(SINCE, p(t), q(t))); }, "(!(x = 1) T !q)"},
    {"not_until", [](E &t) { return neg(t, t.find(UNTIL, p(t), q(t))); }, "(!(x = 1) V !q)"},
    {"not_true", [](E &t) { return neg(t, t.T()); }, "FALSE"},
    {"not_and_true", [](E &t) { return neg(t, t.find(AND, p(t), t.T())); }, "!(x = 1)"},
    {"not_not", [](E &t) { return neg(t, neg(t, q(t))); }, "q"},
    {"xor", [](E &t) { return t.find(XOR, p(t), q(t)); }, "((x = 1 & !q) | (!(x = 1) & q))"},
    {"not_iff", [](E &t) { return neg(t, t.find(IFF, p(t), q(t))); },
     "((x = 1 & !q) | (!(x = 1) & q))"},
    {"not_next_op", [](E &t) { return neg(t, t.find(OP_NEXT, p(t))); }, " X !(x = 1)"},
    {"not_past", [](E &t) { return neg(t, t.find(OP_PREC, t.find(OP_HISTORICAL, p(t)))); },
     " Z ( O !(x = 1))"},
    {"not_next_state", [](E &t) { return neg(t, t.find(NEXT, q(t))); }, "next(!q)"},
    {"case_true_guard", [](E &t) { return t.find(CASE, t.find(COLON, t.T(), p(t)), q(t)); },
     "x = 1"},
    {"case_expanded",
     [](E &t) {
       // The inner CASE has a TRUE guard, so it reduces to q and its FALSE tail disappears. The
       // outer one then becomes (guard & value) | (!guard & rest), that is (q & x = 1) | (!q & q).
       // The contradiction !q & q stays, since only constants are folded here.
       return t.find(CASE, t.find(COLON, q(t), p(t)),
                     t.find(CASE, t.find(COLON, t.T(), q(t)), t.F()));
     },
     "((q & x = 1) | (!q & q))"},
};

// The case name becomes part of the test name, so GoogleTest needs it to be unique within the
// table and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Wff, NnfTable, ::testing::ValuesIn(kNnf),
                         [](const auto &info) { return std::string(info.param.name); });

using WffTest = WffTestEnv;

TEST_F(WffTest, NnfIsMemoisedAndClearedByQuit) {
  Node *f = find(NOT, find(AND, find(DOT, nullptr, atom("a")), find(DOT, nullptr, atom("b"))));
  Node *first = Wff_to_nnf(env, f);
  EXPECT_EQ(Wff_to_nnf(env, f), first);
  // Equal shared trees have the same address anyway, so the pointer comparison alone would not
  // show that a memo was used. The entry count of the table does.
  EXPECT_GT(assoc_get_size(PellumEnv_get_memo_hash(env, "ewnh")), 0);
  Wff_Pkg_quit(env);
  EXPECT_EQ(assoc_get_size(PellumEnv_get_memo_hash(env, "ewnh")), 0);
  // TearDown still takes the package stack down after this test, so the formula package is brought
  // up again first.
  Wff_Pkg_init(env);
  // The pointer fetched in SetUp dates from before the quit, so it is replaced by the manager now
  // stored in the environment.
  em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
}

TEST_F(WffTest, NnfOfUnexpectedNodesIsAnInternalError) {
  // EXPECT_EXIT runs the statement in a child process and matches the text on that child's stderr.
  // The comma expression therefore redirects the error stream first. The redirection stays in the
  // child, and the parent goes on writing to err_file.
  EXPECT_EXIT((to_stderr(), Wff_to_nnf(env, atom("a"))), ::testing::ExitedWithCode(1),
              "w2w_wff_mk_nnf: unexpected leaf 160");
  EXPECT_EXIT((to_stderr(), Wff_to_nnf(env, find(AG, find(DOT, nullptr, atom("a"))))),
              ::testing::ExitedWithCode(1), "w2w_wff_mk_nnf: unexpected TOKEN 175");
  EXPECT_EXIT((to_stderr(), Wff_to_nnf(env, find(MOD, num(1), num(2)))),
              ::testing::ExitedWithCode(1), "unexpected mod operator");
}

TEST_F(WffTest, NnfCaseWithFailureWarnsAndReadsTrue) {
  // The 7 given to the failure node is the line the warning must quote, so the message has to take
  // its position from the node.
  Node *failure = ErrorMgr_make_failure(errors, "case conditions are not exhaustive", 1, 7);
  Node *a = find(DOT, nullptr, atom("a"));
  Node *b = find(DOT, nullptr, atom("b"));
  Node *f = find(CASE, find(COLON, a, b), failure);
  // The failure tail is read as TRUE. The expansion (a & b) | (!a & TRUE) then loses its constant
  // and leaves !a as the second half.
  EXPECT_EQ(wff(Wff_to_nnf(env, f)), "((a & b) | !a)");
  EXPECT_NE(take_errors().find("at line 7 CASE expression might contain not exhaustive"),
            std::string::npos);
}

// These constructors recognise a constant by its address, not by its node type. They do no other
// folding: a & a and a -> a are built as written.
TEST_F(WffTest, MakeAndOrSimplifyOnlySharedConstants) {
  Node *a = atom("a");
  EXPECT_EQ(Wff_make_and(mgr, a, Wff_make_truth(mgr)), a);
  EXPECT_EQ(Wff_make_and(mgr, Wff_make_falsity(mgr), a), Wff_make_falsity(mgr));
  EXPECT_EQ(Wff_make_or(mgr, a, Wff_make_falsity(mgr)), a);
  EXPECT_EQ(Wff_make_or(mgr, Wff_make_truth(mgr), a), Wff_make_truth(mgr));
  EXPECT_EQ(Wff_make_and(mgr, a, a), find(AND, a, a));
  // This node has the type of TRUE but is a separate object from the shared one, so the
  // conjunction below must keep it as an ordinary operand.
  Node *unshared_true = NodeMgr_new_node(mgr, TRUEEXP, nullptr, nullptr);
  EXPECT_EQ(Wff_make_and(mgr, a, unshared_true), find(AND, a, unshared_true));
  // Zero repetitions hand back the operand itself, not a wrapped copy.
  EXPECT_EQ(Wff_make_opnext_times(mgr, a, 0), a);
  EXPECT_EQ(Wff_make_opnext_times(mgr, a, 2), find(OP_NEXT, find(OP_NEXT, a)));
  EXPECT_EQ(Wff_make_implies(mgr, a, a), find(IMPLIES, a, a));
  EXPECT_EQ(Wff_make_releases(mgr, a, a), find(RELEASES, a, a));
}

struct LogicCase {
  const char *name;
  std::function<Node *(E &)> build;
  int logic;
};

// Has the same shape as NnfTable, with the expected answer being a logic code instead of printed
// text.
class LogicTable : public WffTestEnv, public ::testing::WithParamInterface<LogicCase> {};

TEST_P(LogicTable, Classifies) {
  auto *master = PellumEnv_get<MasterLogicRecognizer>(env, ENV_MASTER_LOGIC_RECOGNIZER);
  Node *f = GetParam().build(*this);
  EXPECT_EQ(MasterLogicRecognizer_recognize(master, f, nullptr), GetParam().logic);
  // Memoised answers are the same.
  EXPECT_EQ(MasterLogicRecognizer_recognize(master, f, nullptr), GetParam().logic);
}

// An operator that does not belong to a temporal logic takes its class from its operands, so a
// single NEXT or temporal operator deep inside decides the answer. Where an LTL and a CTL operator
// meet under one OR, CTL is expected. CONTEXT, lists, function arguments and FLOOR have to be
// looked through in the same way.
const LogicCase kLogic[] = {
    {"next_in_and",
     [](E &t) { return t.find(AND, p(t), t.find(NEXT, t.find(EQUAL, t.atom("y"), t.num(2)))); },
     LOGIC_NEXT},
    {"ltl", [](E &t) { return t.find(OP_GLOBAL, p(t)); }, LOGIC_LTL},
    {"ctl", [](E &t) { return t.find(AG, p(t)); }, LOGIC_CTL},
    {"ctl_beats_ltl", [](E &t) { return t.find(OR, t.find(OP_FUTURE, p(t)), t.find(EX, p(t))); },
     LOGIC_CTL},
    {"propositional", [](E &t) { return t.find(NOT, p(t)); }, LOGIC_PROPOSITIONAL},
    {"in_context", [](E &t) { return t.find(CONTEXT, t.atom("m"), t.find(OP_NEXT, p(t))); },
     LOGIC_LTL},
    {"function_args",
     [](E &t) {
       // NEXT sits in the second argument, so stopping after the first element of the list would
       // miss it.
       return t.find(NFUNCTION, t.atom("f"), t.list({t.num(1), t.find(NEXT, t.atom("z"))}));
     },
     LOGIC_NEXT},
    {"list",
     [](E &t) {
       return t.list({p(t), t.find(OP_ONCE, p(t))});
     },
     LOGIC_LTL},
    {"word_ops", [](E &t) { return t.find(EXTEND, t.find(CAST_SIGNED, t.atom("w")), t.num(2)); },
     LOGIC_PROPOSITIONAL},
    {"floor_of_next",
     [](E &t) { return t.find(GT, t.find(FLOOR, t.find(NEXT, t.atom("r"))), t.num(0)); }, LOGIC_NEXT},
    {"floor", [](E &t) { return t.find(EQUAL, t.find(FLOOR, t.atom("r")), t.num(1)); },
     LOGIC_PROPOSITIONAL},
};

INSTANTIATE_TEST_SUITE_P(Wff, LogicTable, ::testing::ValuesIn(kLogic),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WffTest, UnhandledOperatorUnwindsWithMessage) {
  auto *master = PellumEnv_get<MasterLogicRecognizer>(env, ENV_MASTER_LOGIC_RECOGNIZER);
  // The AND is accepted and the error arises one level down, so it has to unwind through the
  // recursion to the catch point set by raises.
  Node *f = find(AND, p(*this), find(TRIGGERED, p(*this), p(*this)));
  EXPECT_TRUE(raises([&] { MasterLogicRecognizer_recognize(master, f, nullptr); }));
  EXPECT_NE(take_errors().find("Internal Error: unhandled operator in expr \n"), std::string::npos);
}

TEST_F(WffTest, MasterWithoutRecognizersWarns) {
  // This master is created directly and gets no recognizers, unlike the one stored in the
  // environment. The test made it, so the test destroys it.
  MasterLogicRecognizer *bare = MasterLogicRecognizer_create(env);
  EXPECT_EQ(MasterLogicRecognizer_recognize(bare, p(*this), nullptr), LOGIC_UNRECOGNIZED);
  const std::string text = take_errors();
  // A search with rfind from position 0 can only match at the start, which makes this a prefix
  // test. The text is kept in a variable because take_errors empties the stream.
  EXPECT_EQ(text.rfind("Warning: no compatible logic recognizer found for expression:\nx = 1\n", 0),
            0u)
      << text;
  MasterLogicRecognizer_destroy(bare);
}

TEST_F(WffTest, TemporalDepth) {
  Node *a = p(*this);
  EXPECT_EQ(Wff_get_depth(env, find(OP_GLOBAL, find(OP_FUTURE, a))), 2);
  // A binary operator takes the deeper side, not the sum: UNTIL and X each have depth 1, so the
  // AND has 1. A temporal operator adds one to its operand, which gives 2 for X over UNTIL below.
  EXPECT_EQ(Wff_get_depth(env, find(AND, find(UNTIL, a, a), find(OP_NEXT, a))), 1);
  EXPECT_EQ(Wff_get_depth(env, find(OP_NEXT, find(UNTIL, a, a))), 2);
  EXPECT_EQ(Wff_get_depth(env, find(NOT, a)), 0);
  // The depth is defined on normal forms, so IMPLIES and XOR end the process, as does a CTL
  // operator. Run Wff_to_nnf before asking for a depth.
  EXPECT_EXIT((to_stderr(), Wff_get_depth(env, find(IMPLIES, a, a))), ::testing::ExitedWithCode(1),
              "implies should have been nnf-ef away!");
  EXPECT_EXIT((to_stderr(), Wff_get_depth(env, find(EF, a))), ::testing::ExitedWithCode(1),
              "Unexpected CTL operator, node type 172");
  EXPECT_EXIT((to_stderr(), Wff_get_depth(env, find(XOR, a, a))), ::testing::ExitedWithCode(1),
              "Unexpected node, node type 166");
}

// --- Expr_simplify ---------------------------------------------------------

TEST_F(WffTest, SimplifyFoldsBottomUp) {
  // (1 + 2 = 3) & x  ->  x
  Node *f = find(AND, find(EQUAL, find(PLUS, num(1), num(2)), num(3)), atom("x"));
  EXPECT_EQ(Expr_simplify(em, nullptr, f), atom("x"));
  // Temporal operators are rebuilt around simplified children.
  Node *g = find(OP_GLOBAL, find(OR, F(), atom("x")));
  EXPECT_EQ(Expr_simplify(em, nullptr, g), find(OP_GLOBAL, atom("x")));
  // Unshared leaves become their shared twins.
  Node *lone = NodeMgr_new_node(mgr, NUMBER, node_from_int(4), nullptr);
  EXPECT_EQ(Expr_simplify(em, nullptr, lone), num(4));
  EXPECT_EQ(Expr_simplify(em, nullptr, nullptr), nullptr);
}

TEST_F(WffTest, SimplifySkipsIrrelevantOperands) {
  // The skipped operand would be a division-by-zero error if visited.
  Node *bad = find(EQUAL, find(DIVIDE, num(1), num(0)), num(1));
  EXPECT_EQ(Expr_simplify(em, nullptr, find(AND, F(), bad)), F());
  // The left operand is itself a compound, so it must be simplified to TRUE before the decision to
  // skip the right one can be made.
  EXPECT_EQ(Expr_simplify(em, nullptr, find(OR, find(NOT, F()), bad)), T());
  EXPECT_EQ(Expr_simplify(em, nullptr, find(IMPLIES, F(), bad)), T());
  Node *c = find(CASE, find(COLON, T(), num(1)), bad);
  EXPECT_EQ(Expr_simplify(em, nullptr, c), num(1));
  // With a FALSE guard it is the value of the branch that must stay unvisited, and the result is
  // the tail, 2.
  Node *d = find(CASE, find(COLON, F(), bad), num(2));
  EXPECT_EQ(Expr_simplify(em, nullptr, d), num(2));
}

TEST_F(WffTest, SimplifyLeavesBoundsOfBoundedOperators) {
  // A range from 1 to 1 would normally shrink to the number 1. As the bound of EBF it must stay a
  // TWODOTS node, while the body TRUE & x is still simplified to x.
  Node *bound = find(TWODOTS, num(1), num(1));
  Node *f = find(EBF, find(AND, T(), atom("x")), bound);
  EXPECT_EQ(Expr_simplify(em, nullptr, f), find(EBF, atom("x"), bound));
  // An ordinary range does collapse.
  EXPECT_EQ(Expr_simplify(em, nullptr, find(SETIN, atom("x"), bound)),
            find(SETIN, atom("x"), num(1)));
}

TEST_F(WffTest, SimplifyTurnsErrorsIntoItsOwnError) {
  Node *bad = find(PLUS, atom("x"), find(DIVIDE, num(1), num(0)));
  EXPECT_TRUE(raises([&] { Expr_simplify(em, nullptr, bad); }));
  const std::string text = take_errors();
  // Both texts are expected: the cause reported by the division, and the message Expr_simplify
  // adds when it catches that error and raises its own.
  EXPECT_NE(text.find("Division by zero"), std::string::npos);
  EXPECT_NE(text.find("An error occurred during Expr_simplify"), std::string::npos);
  // The catch point of the walk is gone again.
  EXPECT_EQ(ErrorMgr_get_context_depth(errors), 0);
}

} // namespace
