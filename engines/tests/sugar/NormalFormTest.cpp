// PSL negation normal form: the property and its normal form have automata
// with the same language (every lasso word over two atoms, through the
// Buchi conversion), negations end up only in front of identifiers and
// constants, and the refused operator fails the command; the replacement of
// suffix operators by variables gives one variable per operator with its
// constraints.
#include <gtest/gtest.h>

#include <string>

#include "checker/core/node/NodeMgr.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/ErrorMgr.h"
#include "engines/core/sugar/PslNormalize.h"
#include "engines/core/sugar/SugarPellum.h"
#include "engines/tests/EnginesShell.h"
#include "engines/tests/sugar/AutomatonWords.h"

namespace {

class NormalForm : public ::testing::Test {
 protected:
  NormalForm() { EXPECT_TRUE(shell_.load("MODULE main\nVAR a : boolean; b : boolean; x : 0..3;\n", {})); }

  PellumEnv* env() { return shell_.env(); }
  NodeMgr* nodes() { return PellumEnv_get<NodeMgr>(env(), ENV_NODE_MGR); }
  Node* parse(const char* text) {
    Node* n = Sugar_parse_psl_string(env(), text);
    EXPECT_NE(nullptr, n) << text;
    return n;
  }

  EnginesShell shell_;
};

// Negations only in front of identifiers, constants and comparisons.
bool negations_at_leaves(Node* n) {
  if (n == nullptr || psl_node_is_leaf(n) || psl_node_is_id(n)) return true;
  if (node_get_type(n) == NOT) {
    Node* g = node_get_left(n);
    return g == nullptr || psl_node_is_id(g) || psl_node_is_leaf(g) || node_get_type(g) == EQUAL ||
           node_get_type(g) == NOTEQUAL;
  }
  if (psl_node_is_sere(n)) return true;
  return negations_at_leaves(node_get_left(n)) && negations_at_leaves(node_get_right(n));
}

const char* const kProperties[] = {
    "!(a -> b)",
    "!(a <-> b)",
    "!(!a)",
    "!(always (a -> next! b))",
    "!(eventually! a)",
    "!([a U b])",
    "!(a until! b)",
    "!(always {a;b})",
    "!({a;b} |-> {b})",
    "!({a} (always b))",
    "never {a;b}",
    "!(never a)",
    "always {a;b[*]}",
    "!(next[2] (a))",
};

TEST_F(NormalForm, KeepsTheLanguage) {
  LabelEval eval(env());
  const auto lassos = all_lassos({"a", "b"}, 2, 2);
  for (const char* text : kProperties) {
    Node* f = parse(text);
    if (f == nullptr) continue;
    Node* normal = PslNNF(nodes(), f);
    EXPECT_TRUE(negations_at_leaves(normal)) << text << " -> " << psl_node_text(env(), normal);
    SugarAutomaton* a = Sugar_PellumAutomatonGenerate(env(), f);
    SugarAutomaton* b = Sugar_PellumAutomatonGenerate(env(), normal);
    SugarAutomaton* na = SugarAutomaton_to_buchi(a);
    SugarAutomaton* nb = SugarAutomaton_to_buchi(b);
    for (const auto& [u, v] : lassos)
      EXPECT_EQ(accepts_lasso(eval, na, u, v), accepts_lasso(eval, nb, u, v))
          << text << " -> " << psl_node_text(env(), normal) << " |u|=" << u.size() << " |v|=" << v.size();
    for (SugarAutomaton* x : {a, b, na, nb}) SugarAutomaton_destroy(x);
  }
}

struct Shape {
  const char* property;
  const char* normal;
};

const Shape kShapes[] = {
    {"!(a -> b)", "(a & !(b))"},
    {"!(always a)", "eventually! (!(a))"},
    {"!(!a)", "a"},
    {"!TRUE", "!(TRUE)"},
    {"!(next[2] (a))", "next [2] (!(a))"},
    {"!(always {a;b})", "eventually! (({{a} ; {b}}|->FALSE!))"},
};

TEST_F(NormalForm, ShapesOfDocumentedCases) {
  for (const Shape& s : kShapes) {
    Node* f = parse(s.property);
    if (f == nullptr) continue;
    EXPECT_EQ(s.normal, psl_node_text(env(), PslNNF(nodes(), f))) << s.property;
  }
}

// A negated proposition that is no connective keeps its negation (the
// Boolean-abstraction engine decides implicants such as "never x > 2"
// through this form); a negated operator outside the list is refused.
TEST_F(NormalForm, KeepsNegatedPropositionsAndRefusesOtherOperators) {
  const Shape kept[] = {
      {"!(x < 3)", "!(((x < 3)))"},
      {"!(always (x >= 2))", "eventually! (!(((x >= 2))))"},
      {"!(a xor b)", "!(((a xor b)))"},
      {"!(always (x > 1 -> x <= 2))", "eventually! ((((x > 1)) & !(((x <= 2)))))"},
  };
  for (const Shape& s : kept) {
    Node* f = parse(s.property);
    if (f == nullptr) continue;
    bool ok = false;
    EXPECT_TRUE(shell_.guarded([&] { ok = s.normal == psl_node_text(env(), PslNNF(nodes(), f)); })) << s.property;
    EXPECT_TRUE(ok) << s.property << " -> " << shell_.err();
  }
  Node* f = parse("!(a before b)");
  ASSERT_NE(nullptr, f);
  EXPECT_FALSE(shell_.guarded([&] { PslNNF(nodes(), f); }));
  EXPECT_NE(std::string::npos, shell_.err().find("PslNNF: operator type not supported")) << shell_.err();
}

TEST_F(NormalForm, ReplacesSuffixOperatorsByVariables) {
  // G ({r} |-> p): the consequence and the operator each get a variable.
  Node* f = PslNNF(nodes(), parse("always ({a;b} (b))"));
  PslNormalizeResult* r = PslNormalize_fmcad_replace_vars(env(), f);
  ASSERT_NE(nullptr, r);
  ASSERT_EQ(2U, r->new_vars.size());
  EXPECT_EQ(1U, r->ltl_constraints.size());
  EXPECT_EQ(1U, r->psl_constraints.size());
  EXPECT_EQ(r->new_vars[1], node_get_left(r->formula)) << "the formula is G of the operator's variable";
  PslNormalizeResult_destroy(r);
  // A TRUE consequence needs no variable; the same operator twice gives one.
  Node* twice = parse("always ({a;b} (TRUE)) & eventually! ({a;b} (TRUE))");
  r = PslNormalize_fmcad_replace_vars(env(), PslNNF(nodes(), twice));
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(1U, r->new_vars.size());
  EXPECT_TRUE(r->ltl_constraints.empty());
  EXPECT_EQ(1U, r->psl_constraints.size());
  PslNormalizeResult_destroy(r);
  // Without suffix operators: the formula alone, no constraints.
  r = PslNormalize_fmcad_replace_vars(env(), PslNNF(nodes(), parse("always (a -> b)")));
  ASSERT_NE(nullptr, r);
  EXPECT_TRUE(r->new_vars.empty() && r->psl_constraints.empty() && r->ltl_constraints.empty());
  PslNormalizeResult_destroy(r);
}

}  // namespace
