// Compile utilities: atoms and name comparison, symbols from printed
// expressions, and the two temporal-formula rewritings.
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/tests/hrc/HrcTestEnv.h"

namespace {

using CompileUtilTest = HrcTestEnv;

// Atoms with the same text are one node and can be compared by pointer. sym_names_are_equal goes
// further and compares text, which matters for nodes that were not shared when they were built.
TEST_F(CompileUtilTest, AtomsAreInternedAndNamesCompareByText) {
  Node* a = Compile_make_atom(env_, "abc");
  EXPECT_EQ(a, atom("abc"));
  EXPECT_EQ(Compile_make_atom_from_ustring(env_, node_to_ptr<UString>(node_get_left(a))), a);

  // Two distinct ATOM records with equal text (possible for unshared nodes).
  UString* other = UStringMgr_find_string(PellumEnv_get<UStringMgr>(env_, ENV_USTRING_MANAGER), "abc");
  Node* twin = NodeMgr_new_node(nm_, ATOM, node_from_ptr(other), nullptr);
  EXPECT_TRUE(sym_names_are_equal(env_, a, twin));
  EXPECT_FALSE(sym_names_are_equal(env_, a, atom("abd")));
  EXPECT_FALSE(sym_names_are_equal(env_, a, nullptr));
  // The comparison descends through the context: both names are m followed by abc, and the last
  // parts match by text although they are different nodes.
  EXPECT_TRUE(sym_names_are_equal(env_, dot(dot(nullptr, atom("m")), twin), dot(dot(nullptr, atom("m")), a)));
  // The context counts as much as the last name, so abc without a context differs from m.abc. A
  // bare atom also differs from the same atom under a DOT with a null context.
  EXPECT_FALSE(sym_names_are_equal(env_, dot(nullptr, a), dot(atom("m"), a)));
  EXPECT_FALSE(sym_names_are_equal(env_, a, dot(nullptr, a)));

  // Numbers are not names, so the function raises an error instead of answering false. A null
  // operand, by contrast, simply compares unequal.
  const bool completed = ErrorMgr_catch(errmgr_, [&] { sym_names_are_equal(env_, num(1), num(2)); });
  EXPECT_FALSE(completed);
  EXPECT_NE(err_text().find("Invalid case 161 in sym_names_are_equal"), std::string::npos);
}

TEST_F(CompileUtilTest, SymbolsFromPrintedExpressions) {
  // The affixes go around the whole printed name, and the result is a single atom whose text
  // contains a dot, not a DOT node.
  EXPECT_EQ(Compile_Util_symbol_from_expr(env_, dot(atom("m"), atom("x")), "p_", "_s"), atom("p_m.x_s"));
  EXPECT_EQ(Compile_Util_symbol_from_expr(env_, atom("x"), "", ""), atom("x"));
  // A quoted identifier keeps its quotes around the affixed text.
  EXPECT_EQ(Compile_Util_symbol_from_expr(env_, atom("\"a b\""), "p_", ""), atom("\"p_a b\""));
  EXPECT_EQ(Compile_Util_symbol_from_expr(env_, atom("\"a b\""), "", ""), atom("\"a b\""));
}

TEST_F(CompileUtilTest, SortsVariablesAfterTheOrderList) {
  SymbTable* st = SymbTable_create(env_);
  SymbLayer* layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
  Node* a = dot(nullptr, atom("a"));
  Node* b = dot(nullptr, atom("b"));
  Node* c = dot(nullptr, atom("c"));
  for (Node* v : {a, b, c}) SymbLayer_declare_state_var(layer, v, SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr));

  NodeSeq* vars = NodeSeq_create_from_list(list({a, b, c}));
  // c first, then a; b is not in the list; the undeclared z is left out.
  NodeSeq* order = NodeSeq_create_from_list(list({c, dot(nullptr, atom("z")), a, c}));
  // The order list reads c, z, a, c: z is dropped, the second c adds nothing, and b follows as the
  // one variable not listed. The result is a new set that the caller releases.
  Set* sorted = Compile_sort_vars_by_order_list(st, vars, order);
  // Members are copied out in iteration order, because the order is what is being tested and not
  // just membership.
  std::vector<Node*> got;
  for (Set_Iterator_t it = Set_first_iter(sorted); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    got.push_back(Set_get_member(sorted, it));
  }
  EXPECT_EQ(got, (std::vector<Node*>{c, a, b}));
  Set_release(sorted);
  NodeSeq_destroy(vars);
  NodeSeq_destroy(order);
  SymbTable_destroy(st);
}

// The helpers build formulas through op(), which shares equal nodes. A rewritten formula can
// therefore be compared with the expected one by pointer.
class TemporalRewriteTest : public HrcTestEnv {
 protected:
  Node* p() { return atom("p"); }
  Node* a() { return atom("a"); }
  Node* b() { return atom("b"); }
  // The operand is the left child and the bounds sit in a TWODOTS node on the right, the same
  // shape the rewriting reads.
  Node* bounded(int type, int low, int high, Node* body) { return op(type, body, op(TWODOTS, num(low), num(high))); }
  Node* X(Node* n) { return op(OP_NEXT, n); }
  Node* Y(Node* n) { return op(OP_PREC, n); }
  Node* G(Node* n) { return op(OP_GLOBAL, n); }
  Node* F(Node* n) { return op(OP_FUTURE, n); }
  Node* AND_(Node* l, Node* r) { return op(AND, l, r); }
  Node* OR_(Node* l, Node* r) { return op(OR, l, r); }
};

TEST_F(TemporalRewriteTest, ExpandsBoundedOperators) {
  // The lower bound becomes that many steps outside, and the rest of the range nests inside. H [2,
  // 3] p gives Y Y (p & Y p): two steps for the 2, then one more for 3 - 2. G [3, 1] p has an
  // empty range and still yields the three steps of its lower bound.
  const struct {
    Node* input;
    Node* expected;
  } cases[] = {
      {bounded(OP_GLOBAL, 0, 2, p()), AND_(p(), X(AND_(p(), X(p()))))},
      {bounded(OP_FUTURE, 1, 1, p()), X(p())},
      {bounded(OP_FUTURE, 0, 1, p()), OR_(p(), X(p()))},
      {bounded(OP_HISTORICAL, 2, 3, p()), Y(Y(AND_(p(), Y(p()))))},
      {bounded(OP_ONCE, 0, 1, p()), OR_(p(), Y(p()))},
      {bounded(OP_GLOBAL, 3, 1, p()), X(X(X(p())))},  // lower bound above upper
      {op(NOT, bounded(OP_GLOBAL, 0, 0, bounded(OP_FUTURE, 1, 1, p()))), op(NOT, X(p()))},
      {op(CONTEXT, atom("m"), bounded(OP_FUTURE, 1, 1, p())), op(CONTEXT, atom("m"), X(p()))},
      {nullptr, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Compile_expand_bounded_temporal_operators(env_, c.input), c.expected)
        << wff(c.input) << " gave " << wff(Compile_expand_bounded_temporal_operators(env_, c.input));
  }
}

TEST_F(TemporalRewriteTest, SimplifiesNestedAndCombinedOperators) {
  auto ag = [&](Node* n) { return op(AG, n); };
  auto ef = [&](Node* n) { return op(EF, n); };
  // A box merges over a conjunction and a diamond over a disjunction. F a & F b stays, because a
  // and b may hold at different times. An inner G is dropped from G (G a & b), where the outer one
  // covers it, but not from G (G a | b), where dropping it would weaken the formula.
  const struct {
    Node* input;
    Node* expected;
  } cases[] = {
      {G(G(G(p()))), G(p())},
      {ag(ag(p())), ag(p())},
      {F(F(p())), F(p())},
      {G(ag(p())), G(ag(p()))},  // different operators stay
      {AND_(G(a()), G(b())), G(AND_(a(), b()))},
      {AND_(F(a()), F(b())), AND_(F(a()), F(b()))},
      {OR_(F(a()), F(b())), F(OR_(a(), b()))},
      {OR_(ef(a()), ef(b())), ef(OR_(a(), b()))},
      {OR_(G(a()), G(b())), OR_(G(a()), G(b()))},
      {G(AND_(G(a()), G(b()))), G(AND_(a(), b()))},
      {G(AND_(G(a()), b())), G(AND_(a(), b()))},
      {F(OR_(a(), F(b()))), F(OR_(a(), b()))},
      {G(OR_(G(a()), b())), G(OR_(G(a()), b()))},  // box over a disjunction
      {op(NOT, G(G(p()))), op(NOT, G(p()))},
      {op(CONTEXT, atom("m"), F(F(p()))), op(CONTEXT, atom("m"), F(p()))},
      {bounded(OP_GLOBAL, 0, 1, G(p())), bounded(OP_GLOBAL, 0, 1, G(p()))},  // bounded: not a box
      {nullptr, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Compile_simplify_temporal_formula(env_, c.input), c.expected)
        << wff(c.input) << " gave " << wff(Compile_simplify_temporal_formula(env_, c.input));
  }
}

TEST_F(TemporalRewriteTest, KeepsTheParsedNodesOfPartsLeftAlone) {
  // Trees built like the parser's: every node its own, none hash-consed.
  Node* kept = parsed(AND, parsed(OP_GLOBAL, p()), parsed(OP_NEXT, p()));
  // Neither pass finds anything to rewrite here, so each must return the very node it was given
  // and not an equal copy.
  EXPECT_EQ(Compile_expand_bounded_temporal_operators(env_, kept), kept);
  EXPECT_EQ(Compile_simplify_temporal_formula(env_, kept), kept);

  Node* inner = parsed(OP_GLOBAL, p());
  // Folding G G p returns the inner parsed node itself, so no new node is made for it.
  EXPECT_EQ(Compile_simplify_temporal_formula(env_, parsed(OP_GLOBAL, inner)), inner);

  // Only the rewritten part is new; its untouched sibling is the parsed node.
  Node* sibling = parsed(OP_NEXT, a());
  Node* with_bound = parsed(AND, sibling, parsed(OP_FUTURE, p(), parsed(TWODOTS, num(1), num(1))));
  Node* expanded = Compile_expand_bounded_temporal_operators(env_, with_bound);
  ASSERT_NE(expanded, with_bound);
  EXPECT_EQ(node_get_left(expanded), sibling);
  EXPECT_EQ(node_get_right(expanded), X(p()));

  Node* merged = Compile_simplify_temporal_formula(env_, parsed(AND, parsed(OP_GLOBAL, a()), parsed(OP_GLOBAL, b())));
  // A merged formula is built from shared nodes, which is why it equals the op() form by pointer
  // although its input was parsed.
  EXPECT_EQ(merged, G(AND_(a(), b())));
}

TEST_F(TemporalRewriteTest, RewritesSharedSubformulasAsAGraph) {
  // Eight nested G [0, 9]: the expansion reaches each operand ten times, so
  // its tree has 10^8 leaves while the graph stays small.
  Node* nested = p();
  Node* expected = p();
  for (int level = 0; level < 8; ++level) {
    nested = bounded(OP_GLOBAL, 0, 9, nested);
    // The chain starts as one copy of the operand and gains one more in each of nine rounds, which
    // makes ten, one for each step from 0 to 9. It then becomes the operand of the next level.
    Node* chain = expected;
    for (int i = 0; i < 9; ++i) chain = AND_(expected, X(chain));
    expected = chain;
  }
  // A pointer comparison, which costs nothing however large the tree is. The formulas are not
  // printed on failure as in the tests above, since their text would have 10^8 leaves.
  EXPECT_EQ(Compile_expand_bounded_temporal_operators(env_, nested), expected);
  EXPECT_EQ(Compile_simplify_temporal_formula(env_, expected), expected);

  // G x & G x merged at every level of a doubling conjunction.
  Node* doubled = G(p());
  Node* merged = p();
  // Each round doubles the paths down to G p, up to 2^24 = 16777216, while adding a single node.
  // The pass finishes in reasonable time if it rewrites each node once. The result keeps p & p as
  // it is, without reducing it to p.
  for (int level = 0; level < 24; ++level) {
    doubled = AND_(doubled, doubled);
    merged = AND_(merged, merged);
  }
  EXPECT_EQ(Compile_simplify_temporal_formula(env_, doubled), G(merged));
}

TEST_F(TemporalRewriteTest, RefusesBoundsPastTheStepLimit) {
  const int limit = COMPILE_MAX_BOUNDED_STEPS;
  // Just over half the limit, so one such operator fits and two do not. With a limit of 100 it
  // would be 51, and 51 + 51 = 102 is too many.
  const int half = limit / 2 + 1;
  Node* shared = bounded(OP_GLOBAL, 0, half, p());
  // A lower bound counts even when the upper one is smaller, because it still expands to that many
  // steps. The shared operator is reached twice in the last case but counted once, as its
  // expansion is reused.
  const struct {
    const char* name;
    Node* input;
    bool accepted;
  } cases[] = {
      {"largest int", bounded(OP_GLOBAL, 0, 2147483647, p()), false},
      {"at the limit", bounded(OP_FUTURE, 0, limit, p()), true},
      {"lower bound past the limit", bounded(OP_HISTORICAL, limit + 1, 0, p()), false},
      {"two operators together past it", AND_(shared, bounded(OP_ONCE, 0, half, p())), false},
      {"one operator reached twice", AND_(shared, X(shared)), true},
  };
  for (const auto& c : cases) {
    const bool completed = ErrorMgr_catch(errmgr_, [&] { Compile_expand_bounded_temporal_operators(env_, c.input); });
    EXPECT_EQ(completed, c.accepted) << c.name;
    // Read in every round, also for accepted inputs, because err_text() returns what was written
    // since the last read and leftovers would reach the next case.
    const std::string err = err_text();
    if (!c.accepted) {
      EXPECT_NE(err.find("The bounded temporal operators of the formula expand to more than " +
                         std::to_string(limit) + " steps"),
                std::string::npos)
          << c.name << ": " << err;
    }
  }
}

TEST_F(TemporalRewriteTest, LogsWhetherTheFormulaChanged) {
  set_verbose_level(env_, 7);
  OStream* log = Logger_get_ostream(PellumEnv_get<Logger>(env_, ENV_LOGGER));
  // Detaches the logger's file without closing it, so that it can be put back at the end. Log
  // lines then go to the fixture's error stream, where err_text() can read them.
  std::FILE* kept = OStream_release_stream(log);
  OStream_set_stream(log, err_.get());
  Node* same = AND_(G(p()), X(p()));
  EXPECT_EQ(Compile_expand_bounded_temporal_operators(env_, same), same);
  EXPECT_EQ(Compile_simplify_temporal_formula(env_, same), same);
  // Each pass logs one line even when it changes nothing.
  EXPECT_EQ(err_text(), "-- No bounded operators have been rewritten\n-- No simplification occured\n");
  Compile_expand_bounded_temporal_operators(env_, bounded(OP_FUTURE, 1, 1, p()));
  Compile_simplify_temporal_formula(env_, G(G(p())));
  EXPECT_EQ(err_text(), "-- The rewritten formula is: \"" + wff(X(p())) + "\"\n-- The simplified formula is: \"" +
                            wff(G(p())) + "\"\n");
  // The fixture's stream is detached before the old one is put back, so the logger does not hold
  // on to a file that the fixture owns.
  OStream_release_stream(log);
  OStream_set_stream(log, kept);
  set_verbose_level(env_, 0);
}

}  // namespace
