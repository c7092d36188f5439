// The equality inliner: a table of formulas over small finite variables with
// the expected inlined formula, checked also for equivalence of
// inlined AND equivalences AND invariants with the input by enumerating every
// assignment; forcing, pass limits and the error on unflattened input.
#include "checker/core/sexp/SexpInliner.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "checker/core/set/set.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/WffPkg.h"
#include "checker/tests/symb_table/SymbEnv.h"

namespace {

// Feeds formulas to the inliner and checks both the printed parts of its result and that no
// meaning was lost. eval() maps an expression to the set of values it may take under an
// assignment, one() insists on a single value, and expect_equivalent() compares two formulas over
// a full enumeration. Equivalences and invariants forced on an inliner stay in it until they are
// cleared, whereas those learned by one inline call must not reach the next. The tests destroy
// each result and each inliner they create themselves.
class SexpInlinerTest : public SymbEnv {
 protected:
  void SetUp() override {
    SymbEnv::SetUp();
    Set_Pkg_init(env);
    Wff_Pkg_init(env);
    em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
    layer = SymbTable_create_layer(st, "model", 0);
    x = name("x");
    y = name("y");
    z = name("z");
    b = name("b");
    r = name("r");
    // expect_equivalent() enumerates exactly these four values, so a wider type here needs the
    // same change in its range table.
    for (Node* v : {x, y, z}) SymbLayer_declare_state_var(layer, v, enum_type({num(0), num(1), num(2), num(3)}));
    SymbLayer_declare_state_var(layer, b, boolean());
    SymbLayer_declare_state_var(layer, r, SymbType_create(env, SYMB_TYPE_REAL, nullptr));
    // The evaluator cannot expand d: it would look the name up in the assignment and not find it.
    // Formulas that use d are therefore inlined before they are evaluated.
    SymbLayer_declare_define(layer, name("d"), nullptr, node(PLUS, x, num(1)));
    // A limit of 0 lets the passes go on until one of them finds nothing more to replace.
    inl = SexpInliner_create(st, 0);
  }
  // Undoes SetUp() in reverse order, so the inliner is gone before the packages and the symbol
  // table it was created on.
  void TearDown() override {
    SexpInliner_destroy(inl);
    Wff_Pkg_quit(env);
    Set_Pkg_quit(env);
    SymbEnv::TearDown();
  }

  Node* t() { return ExprMgr_true(em); }
  Node* f() { return ExprMgr_false(em); }
  Node* nx(Node* v) { return node(NEXT, v); }

  // Values of the variables (and next of variables) by node.
  using Assign = std::map<Node*, int>;
  // Returns a set because a range or a union stands for several values; ordinary operators give a
  // set of one. Forms that accept a set on some side are handled in the first switch, and the rest
  // fall through to the second, where both operands must be single. For example 1 union 2 gives
  // {1, 2}, and x := 1 union 2 with x = 2 gives {1}.
  std::set<int> eval(Node* e, const Assign& a) {
    switch (node_get_type(e)) {
      case TRUEEXP: return {1};
      case FALSEEXP: return {0};
      case NUMBER: return {node_get_int(e)};
      // next(x) is a key of its own, looked up as a whole node, so NEXT must already sit directly
      // on a variable. at() throws for a name that is not enumerated, such as r or next(z).
      case DOT: case NEXT: return {a.at(e)};
      case TWODOTS: {
        std::set<int> s;
        for (int i = one(node_get_left(e), a); i <= one(node_get_right(e), a); ++i) s.insert(i);
        return s;
      }
      case UNION: {
        auto s = eval(node_get_left(e), a);
        auto s2 = eval(node_get_right(e), a);
        s.insert(s2.begin(), s2.end());
        return s;
      }
      // An assignment holds when the left value is a member of the right side; with a single value
      // on the right this is plain equality.
      case SETIN: case EQDEF: {
        auto s = eval(node_get_right(e), a);
        return {static_cast<int>(s.count(one(node_get_left(e), a)) > 0)};
      }
      default: break;
    }
    const int l = one(node_get_left(e), a);
    // NOT has no right child, and the zero used for it is never read.
    const int rv = node_get_right(e) != nullptr ? one(node_get_right(e), a) : 0;
    switch (node_get_type(e)) {
      case AND: return {l && rv};
      case OR: return {l || rv};
      case NOT: return {!l};
      case IMPLIES: return {!l || rv};
      case IFF: case EQUAL: return {l == rv};
      case NOTEQUAL: return {l != rv};
      case PLUS: return {l + rv};
      case LT: return {l < rv};
      case GT: return {l > rv};
      default: ADD_FAILURE() << "cannot evaluate " << print(e); return {0};
    }
  }
  int one(Node* e, const Assign& a) {
    auto s = eval(e, a);
    // Several values where one is needed count as a test failure; the smallest of them is then
    // returned, so evaluation can go on.
    EXPECT_EQ(s.size(), 1u) << print(e);
    return *s.begin();
  }

  // Every assignment of x, y, z in 0..3, b in 0..1 and their next values
  // (next only for x and y, to keep the enumeration small).
  void expect_equivalent(Node* in, Node* out) {
    // This makes 4*4*4*2*4*4 = 2048 assignments. next(z), next(b) and r are left out, so a formula
    // passed here must not mention them.
    std::vector<Node*> vars = {x, y, z, b, nx(x), nx(y)};
    std::vector<int> range = {4, 4, 4, 2, 4, 4};
    std::vector<int> val(vars.size(), 0);
    while (true) {
      Assign a;
      for (size_t i = 0; i < vars.size(); ++i) a[vars[i]] = val[i];
      // The assertion leaves just this helper, at the first assignment that differs; the calling
      // test goes on.
      ASSERT_EQ(one(in, a), one(out, a)) << print(in) << " vs " << print(out);
      // Counts like an odometer whose first digit moves fastest: from 3, 0, ... the first digit
      // reaches its bound 4, goes back to 0, and the carry makes the second digit 1. Once the last
      // digit wraps as well, k equals the number of variables and the loop ends.
      size_t k = 0;
      while (k < vars.size() && ++val[k] == range[k]) val[k++] = 0;
      if (k == vars.size()) break;
    }
  }

  // Joins the members in the set's own iteration order, so an expected text such as "y = 2; x = 1"
  // fixes the order as well as the content.
  std::string set_text(Set_t s) {
    std::string res;
    for (auto it = Set_first_iter(s); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      if (!res.empty()) res += "; ";
      res += print(Set_get_member(s, it));
    }
    return res;
  }

  ExprMgr* em = nullptr;
  SymbLayer* layer = nullptr;
  SexpInliner* inl = nullptr;
  Node *x, *y, *z, *b, *r;
};

// A null expected text skips that comparison, while an empty one demands that the set be empty.
struct Case {
  const char* what;
  std::function<Node*(SexpInlinerTest&)> expr;
  const char* inlined;
  const char* equivalences;
  const char* invariants;
};

TEST_F(SexpInlinerTest, InlinesLearnedEqualitiesAndKeepsEquivalence) {
  auto& T = *this;
  // P(x) in the case names stands for a comparison built here, such as x < y.
  auto P = [&T](Node* a, Node* c) { return T.node(LT, a, c); };
  const std::vector<Case> cases = {
      {"x = 3 & P(x)", [&](auto&) { return T.node(AND, T.node(EQUAL, T.x, T.num(3)), P(T.x, T.y)); },
       "3 < y", "x = 3", ""},
      {"!(x != 3) & P(x)",
       [&](auto&) { return T.node(AND, T.node(NOT, T.node(NOTEQUAL, T.x, T.num(3))), P(T.x, T.y)); },
       "3 < y", "x = 3", ""},
      {"x = 3 | P(x): nothing", [&](auto&) { return T.node(OR, T.node(EQUAL, T.x, T.num(3)), P(T.x, T.y)); },
       "(x = 3 | x < y)", "", ""},
      {"b & P(b)", [&](auto&) { return T.node(AND, T.b, T.node(IFF, T.b, P(T.x, T.y))); },
       "x < y", "(b <-> TRUE)", ""},
      {"!b & P(b)", [&](auto&) { return T.node(AND, T.node(NOT, T.b), T.node(OR, T.b, P(T.x, T.y))); },
       "x < y", "(b <-> FALSE)", ""},
      {"x = y & y = x",
       [&](auto&) { return T.node(AND, T.node(EQUAL, T.x, T.y), T.node(EQUAL, T.y, T.x)); },
       nullptr, nullptr, ""},
      {"two definitions: fewer dependencies wins",
       [&](auto&) {
         // The constant 2 depends on no variable while y + z depends on two, so x is replaced by 2
         // although that equality comes second. The other one is not dropped but stays as 2 = y +
         // z.
         return T.node(AND, T.node(EQUAL, T.x, T.node(PLUS, T.y, T.z)),
                       T.node(AND, T.node(EQUAL, T.x, T.num(2)), P(T.x, T.z)));
       },
       "(2 < z & 2 = y + z)", "x = 2", ""},
      {"chain through a define", [&](auto&) {
         // d stands for x + 1. With x = 1 learned, y = d ends as y = 2, and so y < z becomes 2 <
         // z.
         return T.node(AND, T.node(EQUAL, T.y, T.name("d")), T.node(AND, T.node(EQUAL, T.x, T.num(1)), P(T.y, T.z)));
       },
       "2 < z", "y = 2; x = 1", ""},
      {"set assignment is not learned",
       [&](auto&) { return T.node(AND, T.node(EQDEF, T.x, T.node(UNION, T.num(1), T.num(2))), P(T.x, T.y)); },
       nullptr, "", ""},
      {"plain assignment becomes an invariant",
       [&](auto&) { return T.node(AND, T.node(EQDEF, T.x, T.node(PLUS, T.num(1), T.num(2))), P(T.x, T.y)); },
       "1 + 2 < y", "", "x := 1 + 2"},
      {"next assignment learned", [&](auto&) {
         // next(y) is a target separate from y, so next(y) < 3 becomes x + 1 < 3. The assignment
         // is listed with the equivalences, unlike x := 1 + 2 in the row before, which holds at
         // every step and is listed as an invariant.
         return T.node(AND, T.node(EQDEF, T.nx(T.y), T.node(PLUS, T.x, T.num(1))), P(T.nx(T.y), T.num(3)));
       },
       "x + 1 < 3", "next(y) := x + 1", ""},
      {"time moved to the variables", [&](auto&) {
         // next(x + 1) = y is first rewritten to next(x) + 1 = y, which can then define y. The
         // comparison that results can never hold, but it is not simplified.
         return T.node(AND, T.node(EQUAL, T.nx(T.node(PLUS, T.x, T.num(1))), T.y), P(T.y, T.nx(T.x)));
       },
       "next(x) + 1 < next(x)", "y = next(x) + 1", ""},
      {"definition loop", [&](auto&) {
         // Here x, y and z define each other in a circle, so using all three equalities as
         // replacements would never end. Which one is given up is not fixed by the table: both
         // texts are null, and the enumeration checks the outcome.
         return T.node(AND, T.node(EQUAL, T.x, T.node(PLUS, T.y, T.num(1))),
                       T.node(AND, T.node(EQUAL, T.y, T.z),
                              T.node(AND, T.node(EQUAL, T.z, T.x), P(T.x, T.num(3)))));
       },
       nullptr, nullptr, ""},
      {"negative implication learns its consequent's negation", [&](auto&) {
         // !(z = 1 -> x != 2) means z = 1 & x = 2, so both equalities are learned and just TRUE
         // remains.
         return T.node(NOT, T.node(IMPLIES, T.node(EQUAL, T.z, T.num(1)), T.node(NOTEQUAL, T.x, T.num(2))));
       },
       "TRUE", "x = 2; z = 1", ""},
      {"self-referencing assignment stays", [&](auto&) {
         // Replacing x by x + 0 would bring x back on each pass, so the assignment may enter
         // neither set.
         return T.node(AND, T.node(EQDEF, T.x, T.node(PLUS, T.x, T.num(0))), P(T.x, T.y));
       },
       nullptr, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Node* e = c.expr(T);
    bool changed = false;
    SexpInlinerResult* res = SexpInliner_inline(inl, e, &changed);
    if (c.inlined != nullptr) {
      EXPECT_EQ(print(SexpInlinerResult_get_inlined_expr(res)), c.inlined);
    }
    if (c.equivalences != nullptr) {
      EXPECT_EQ(set_text(SexpInlinerResult_get_equivalences(res)), c.equivalences);
    }
    if (c.invariants != nullptr) {
      EXPECT_EQ(set_text(SexpInlinerResult_get_invariants(res)), c.invariants);
    }
    // Expand the define of the input for the evaluator.
    Node* input = SexpInliner_inline_no_learning(inl, e, nullptr);
    // get_result joins the inlined formula with the equivalences and invariants, and that
    // conjunction is what must match the input. For b & (b <-> x < y) the inlined part x < y alone
    // would hold with b = 0, x = 0, y = 1, where the input is false.
    expect_equivalent(input, SexpInlinerResult_get_result(res));
    SexpInlinerResult_destroy(res);
  }
}

// Both conjuncts state one fact. Once x and y are merged the other equality becomes trivial, so
// exactly one equivalence must come out; if it were lost, x = 0, y = 1 would satisfy the result
// but not the input.
TEST_F(SexpInlinerTest, SelfReferenceIsReintroduced) {
  Node* e = node(AND, node(EQUAL, x, y), node(EQUAL, y, x));
  SexpInlinerResult* res = SexpInliner_inline(inl, e, nullptr);
  EXPECT_EQ(Set_get_size(SexpInlinerResult_get_equivalences(res)), 1);
  expect_equivalent(e, SexpInlinerResult_get_result(res));
  SexpInlinerResult_destroy(res);
}

// A variable over 0..3 may not be replaced by a real expression. x = r can be turned round to
// define r, but in x = r + 1 the right side is no variable, so nothing is learned. The evaluator
// has no values for r, hence the check on the sets alone.
TEST_F(SexpInlinerTest, IntegerVariableIsNotDefinedByRealExpression) {
  Node* e = node(AND, node(EQUAL, x, r), node(LT, x, y));
  SexpInlinerResult* res = SexpInliner_inline(inl, e, nullptr);
  // Both sides are variables: r is learned instead of x.
  EXPECT_EQ(set_text(SexpInlinerResult_get_equivalences(res)), "r = x");
  SexpInlinerResult_destroy(res);
  Node* e2 = node(AND, node(EQUAL, x, node(PLUS, r, num(1))), node(LT, x, y));
  res = SexpInliner_inline(inl, e2, nullptr);
  EXPECT_EQ(set_text(SexpInlinerResult_get_equivalences(res)), "");
  SexpInlinerResult_destroy(res);
}

// The first call learns x = 3. The second uses the same inliner and must hand back the very node x
// < y, compared by pointer, instead of 3 < y.
TEST_F(SexpInlinerTest, ResultsOfEarlierCallsDoNotLeakIntoLaterOnes) {
  SexpInlinerResult* res = SexpInliner_inline(inl, node(AND, node(EQUAL, x, num(3)), node(LT, x, y)), nullptr);
  SexpInlinerResult_destroy(res);
  Node* e = node(LT, x, y);
  res = SexpInliner_inline(inl, e, nullptr);
  EXPECT_EQ(SexpInlinerResult_get_inlined_expr(res), e);
  EXPECT_EQ(SexpInlinerResult_get_result(res), e);
  SexpInlinerResult_destroy(res);
}

TEST_F(SexpInlinerTest, ForcedEquivalencesAndInvariants) {
  // Refused are a right side that mentions the variable itself and one that denotes a set of
  // values; y + 1 is neither, and it is accepted.
  EXPECT_FALSE(SexpInliner_force_equivalence(inl, x, node(PLUS, x, num(1))));
  EXPECT_FALSE(SexpInliner_force_equivalence(inl, x, node(TWODOTS, num(1), num(2))));
  EXPECT_TRUE(SexpInliner_force_equivalence(inl, x, node(PLUS, y, num(1))));
  bool changed = false;
  EXPECT_EQ(print(SexpInliner_inline_no_learning(inl, node(LT, x, z), &changed)), "y + 1 < z");
  EXPECT_TRUE(changed);
  // A forced variable is not learned again.
  SexpInlinerResult* res = SexpInliner_inline(inl, node(AND, node(EQUAL, x, num(2)), node(LT, x, z)), nullptr);
  // The forced x = y + 1 is not listed in the result either, whereas the forced invariant further
  // down is reported as z = 2.
  EXPECT_EQ(set_text(SexpInlinerResult_get_equivalences(res)), "");
  SexpInlinerResult_destroy(res);
  SexpInliner_clear_equivalences(inl);
  // Reset by hand, so that the true left by the earlier call cannot pass for this call's answer.
  changed = false;
  EXPECT_EQ(print(SexpInliner_inline_no_learning(inl, node(LT, x, z), &changed)), "x < z");
  EXPECT_FALSE(changed);

  EXPECT_TRUE(SexpInliner_force_invariant(inl, z, num(2)));
  // Forcing the same pair a second time adds nothing and returns false.
  EXPECT_FALSE(SexpInliner_force_invariant(inl, z, num(2)));
  // An invariant holds at every step, so next(z) is replaced by 2 just as z is.
  EXPECT_EQ(print(SexpInliner_inline_no_learning(inl, node(LT, nx(z), x), nullptr)), "2 < x");
  res = SexpInliner_inline(inl, node(LT, z, x), nullptr);
  EXPECT_EQ(print(SexpInlinerResult_get_inlined_expr(res)), "2 < x");
  EXPECT_EQ(set_text(SexpInlinerResult_get_invariants(res)), "z = 2");
  SexpInlinerResult_destroy(res);
  SexpInliner_clear_invariants(inl);
  EXPECT_EQ(print(SexpInliner_inline_no_learning(inl, node(LT, z, x), nullptr)), "z < x");
}

TEST_F(SexpInlinerTest, TracesAcquiredEqualitiesWhenVerbose) {
  set_verbose_level(env, 7);
  SexpInlinerResult* res = SexpInliner_inline(inl, node(AND, node(EQUAL, x, num(3)), node(LT, x, y)), nullptr);
  SexpInlinerResult_destroy(res);
  const std::string log = err.text();
  EXPECT_NE(log.find("SexpInliner: Applying inlining...\n"), std::string::npos) << log;
  EXPECT_NE(log.find("SexpInliner: acquiring equality 'x = 3'\n"), std::string::npos) << log;
  // The row reads position 0 and 0 dependencies, since the constant 3 mentions no variable.
  EXPECT_NE(log.find("pos:deps:equality\n0:0:x = 3\n"), std::string::npos) << log;
  set_verbose_level(env, 0);
}

// Without a limit, pass 1 turns x < 3 into y + 1 < 3, pass 2 gives (z + 1) + 1 < 3, and pass 3
// changes nothing and ends the loop. A limit of 1 stops after pass 2, when the result is already
// complete; a limit of 2 again leads to three passes.
TEST_F(SexpInlinerTest, NoLearningPassLimitRunsOneMorePassThanTheLimit) {
  // x -> y + 1 -> (z + 1) + 1: one pass per level, a last one finds nothing.
  const struct {
    int max;
    size_t passes;
    const char* result;
  } cases[] = {{0, 3, "(z + 1) + 1 < 3"}, {1, 2, "(z + 1) + 1 < 3"}, {2, 3, "(z + 1) + 1 < 3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max);
    // The limit is fixed at creation and forced equivalences persist, so each row gets an inliner
    // of its own.
    SexpInliner* i = SexpInliner_create(st, c.max);
    ASSERT_TRUE(SexpInliner_force_equivalence(i, x, node(PLUS, y, num(1))));
    ASSERT_TRUE(SexpInliner_force_equivalence(i, y, node(PLUS, z, num(1))));
    set_verbose_level(env, 7);
    const size_t before = err.text().size();
    Node* res = SexpInliner_inline_no_learning(i, node(LT, x, num(3)), nullptr);
    set_verbose_level(env, 0);
    const std::string log = err.text().substr(before);
    size_t n = 0;
    // The number of passes is not returned, so it is counted from the line that each pass writes
    // to the log; p + 1 moves the search past the last hit.
    for (size_t p = log.find("Done inlining iteration"); p != std::string::npos;
         p = log.find("Done inlining iteration", p + 1)) {
      ++n;
    }
    EXPECT_EQ(n, c.passes) << log;
    EXPECT_EQ(print(res), c.result);
    SexpInliner_destroy(i);
  }
}

// Just the meaning is compared: a run that stops early may leave something unreplaced, but it must
// not lose an equality.
TEST_F(SexpInlinerTest, PassLimit) {
  // x = y + 1 & y = 2 & P(x): with one pass allowed, two passes run.
  Node* e = node(AND, node(EQUAL, x, node(PLUS, y, num(1))),
                 node(AND, node(EQUAL, y, num(2)), node(LT, x, z)));
  for (int max : {0, 1, 2}) {
    SexpInliner* i = SexpInliner_create(st, max);
    SexpInlinerResult* res = SexpInliner_inline(i, e, nullptr);
    expect_equivalent(e, SexpInlinerResult_get_result(res));
    SexpInlinerResult_destroy(res);
    SexpInliner_destroy(i);
  }
}

TEST_F(SexpInlinerTest, UnflattenedExpressionIsAnInternalError) {
  Node* e = node(CONTEXT, nullptr, node(EQUAL, x, num(1)));
  // The error unwinds out of SexpInliner_inline, so no result exists and the destroy call around
  // it is not reached.
  EXPECT_FALSE(completes([&] { SexpInlinerResult_destroy(SexpInliner_inline(inl, e, nullptr)); }));
  EXPECT_NE(err.text().find("CONTEXT in expression assumed to be already flattened"), std::string::npos);
}

}  // namespace
