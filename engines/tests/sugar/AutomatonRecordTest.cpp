// The automaton record's label arithmetic, transition adding, merging and
// the state-grouping of the selector encoding, on tables of small cases;
// the listing printer on a literal automaton.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/Owned.h"
#include "engines/core/sugar/SugarPellum.h"
#include "engines/tests/EnginesShell.h"

namespace {

// A label from text: literals separated by ",", "!" negates, T and F are the
// constants; names become symbols of the automaton.
SugarLabel label(SugarAutomaton* a, const std::string& text) {
  SugarLabel l;
  size_t start = 0;
  // The bound is inclusive, so an empty text gives one literal with an empty name, not an empty
  // label. For "a,!b" (size 4) start takes the values 0, 2 and 5: two literals, then the loop
  // ends.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string lit = text.substr(start, end - start);
    const int negated = !lit.empty() && lit[0] == '!' ? 1 : 0;
    if (negated != 0) lit = lit.substr(1);
    // A constant is a literal without a name, and FALSE is the negated TRUE: "F" is stored as
    // {nullptr, 1} and "!F" as {nullptr, 0}, which is TRUE again.
    if (lit == "T") l.push_back({nullptr, negated});
    else if (lit == "F") l.push_back({nullptr, 1 - negated});
    else l.push_back({SugarAutomaton_add_symbol(a, lit.c_str()), negated});
    start = end + 1;
  }
  return l;
}

// Inverse of label() for comparisons. Literals come out in stored order, so an expected text fixes
// the order as well as the set.
std::string text(const SugarLabel& l) {
  std::string s;
  for (const SugarLiteral& x : l) {
    if (!s.empty()) s += ",";
    if (x.name == nullptr) s += x.negated != 0 ? "F" : "T";
    else s += std::string(x.negated != 0 ? "!" : "") + x.name;
  }
  return s;
}

struct LabelCase {
  const char* x;
  const char* y;
  const char* conjunction;  // SugarLabel_and
  int conflict;             // SugarLabel_conflict
  const char* normalised;   // its output when there is no conflict
};

// The last row shows that the two operations may order literals differently: the conjunction of
// (a, !b) and c puts c first, while the conflict check returns a,!b,c. T vanishes next to another
// literal, and F swallows the whole conjunction.
const LabelCase kLabels[] = {
    {"a", "!a", "F", 1, ""},
    {"a", "a", "a", 0, "a"},
    {"T", "b", "b", 0, "b"},
    {"b", "T", "b", 0, "b"},
    {"b", "F", "F", 1, ""},
    {"F", "a", "F", 1, ""},
    {"b", "a", "a,b", 0, "a,b"},
    {"T", "T", "T", 0, "T"},
    {"a,!b", "c", "c,a,!b", 0, "a,!b,c"},
};

TEST(AutomatonRecord, LabelArithmetic) {
  for (const LabelCase& c : kLabels) {
    SugarAutomaton* a = SugarAutomaton_create();
    const SugarLabel x = label(a, c.x);
    const SugarLabel y = label(a, c.y);
    EXPECT_EQ(c.conjunction, text(SugarLabel_and(x, y))) << c.x << " and " << c.y;
    SugarLabel out;
    EXPECT_EQ(c.conflict, SugarLabel_conflict(x, y, &out)) << c.x << " with " << c.y;
    if (c.conflict == 0) {
      EXPECT_EQ(c.normalised, text(out)) << c.x << " with " << c.y;
    }
    SugarAutomaton_destroy(a);
  }
}

TEST(AutomatonRecord, AddingTransitionsByMode) {
  SugarAutomaton* a = SugarAutomaton_create();
  SugarState* p = SugarAutomaton_new_state(a);
  SugarState* q = SugarAutomaton_new_state(a);
  EXPECT_TRUE(SugarLabel_is_true(SugarAutomaton_add_transition(a, p, {q}, {}, 0)->label)) << "empty label is TRUE";
  EXPECT_NE(nullptr, SugarAutomaton_add_transition(a, p, {q}, {}, 0)) << "mode 0 always adds";
  EXPECT_EQ(nullptr, SugarAutomaton_add_transition(a, p, {q}, SugarLabel_true(), 1)) << "mode 1 finds the equal one";
  EXPECT_NE(nullptr, SugarAutomaton_add_transition(a, p, {q}, label(a, "a,!b"), 1));
  EXPECT_EQ(nullptr, SugarAutomaton_add_transition(a, p, {q}, label(a, "!b,a"), 1)) << "literal order does not count";
  EXPECT_NE(nullptr, SugarAutomaton_add_transition(a, p, {q}, label(a, "a"), 1)) << "(a) differs from (a, !b)";
  SugarTransition* t = SugarAutomaton_add_transition(a, q, {q, q}, label(a, "b"), 2);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(1U, t->targets.size()) << "mode 2 drops repeated targets";
  // The five are the two TRUE transitions added in mode 0, (a, !b) and (a) from p, and the loop of
  // q, whose repeated target counts once. The mode 1 calls that returned null added nothing.
  EXPECT_EQ(5U, q->incoming.size());
  SugarAutomaton_remove_state(q);
  EXPECT_EQ(2U, a->states.size()) << "a state that is still entered stays";
  SugarAutomaton_destroy(a);
}

// Absorbing keeps one text per symbol: the texts other had twice over (its
// own and aut's) go, and every literal of both automata names aut's text,
// so none is left pointing at a text that was released.
TEST(AutomatonRecord, AbsorbingSharesTheSymbolTexts) {
  SugarAutomaton* a = SugarAutomaton_create();
  SugarAutomaton* b = SugarAutomaton_create();
  SugarState* p = SugarAutomaton_new_state(a);
  SugarState* q = SugarAutomaton_new_state(b);
  SugarAutomaton_add_transition(a, p, {p}, label(a, "x,!y"), 0);
  SugarAutomaton_add_transition(b, q, {q}, label(b, "y,z"), 0);
  SugarAutomaton_add_transition(b, q, {q}, label(b, "!x,z"), 0);
  // b is neither used nor destroyed after this call: its states and transitions now belong to a.
  SugarAutomaton_absorb(a, b);
  std::vector<std::string> texts;
  for (const CString& s : a->symbols) texts.emplace_back(s.get());
  EXPECT_EQ((std::vector<std::string>{"x", "y", "z"}), texts);
  std::vector<std::string> labels;
  for (const SugarTransition* t : a->transitions) {
    labels.push_back(text(t->label));
    for (const SugarLiteral& l : t->label) {
      if (l.name == nullptr) continue;
      bool own = false;
      // Pointers are compared, not characters: a literal that names an equal text in another
      // buffer must fail here.
      for (const CString& s : a->symbols) own = own || s.get() == l.name;
      EXPECT_TRUE(own) << l.name << " is not one of the automaton's texts";
    }
  }
  EXPECT_EQ((std::vector<std::string>{"x,!y", "y,z", "!x,z"}), labels);
  EXPECT_EQ(2U, a->states.size());
  SugarAutomaton_destroy(a);
}

struct MergeCase {
  std::vector<const char*> labels;  // transitions of one state to the same target
  std::vector<const char*> kept;
};

// Merging must keep the disjunction of the labels. (a, b) and (a, !b) are both covered by a, and a
// with !a leaves TRUE. For (a, b) with (!a, !b), and for a with b, no single conjunction says the
// same, so both stay.
const MergeCase kMerges[] = {
    {{"a", "!a"}, {"T"}},
    {{"a", "a,b"}, {"a"}},
    {{"a,b", "a,!b", "a"}, {"a"}},
    {{"a,b", "!a,!b"}, {"a,b", "!a,!b"}},
    {{"a", "T", "b"}, {"T"}},
    {{"a", "b"}, {"a", "b"}},
};

TEST(AutomatonRecord, MergingTransitionsToTheSameTargets) {
  for (const MergeCase& c : kMerges) {
    SugarAutomaton* a = SugarAutomaton_create();
    SugarState* p = SugarAutomaton_new_state(a);
    SugarState* q = SugarAutomaton_new_state(a);
    // Mode 0 adds without looking for equal labels, so the whole list is in place when the merge
    // starts.
    for (const char* l : c.labels) SugarAutomaton_add_transition(a, p, {q}, label(a, l), 0);
    SugarAutomaton_merge_transitions(a);
    std::vector<std::string> kept;
    for (const SugarTransition* t : p->outgoing) kept.push_back(text(t->label));
    EXPECT_EQ(std::vector<std::string>(c.kept.begin(), c.kept.end()), kept) << c.labels.front();
    SugarAutomaton_destroy(a);
  }
}

TEST(AutomatonRecord, CounterAndSubsumedConjunctions) {
  // The counter is a mixed-radix number, lowest digit first, with exclusive limits 2 and 3. From
  // {1, 0} the first digit wraps and carries, giving {0, 1}. From {1, 2} both wrap, and the true
  // result says that all 6 combinations are used up.
  std::vector<int> counter{1, 0};
  EXPECT_FALSE(Sugar_counter_increment(counter, {2, 3}));
  EXPECT_EQ((std::vector<int>{0, 1}), counter);
  counter = {1, 2};
  EXPECT_TRUE(Sugar_counter_increment(counter, {2, 3}));
  EXPECT_EQ((std::vector<int>{0, 0}), counter);
  SugarAutomaton* a = SugarAutomaton_create();
  SugarState* q1 = SugarAutomaton_new_state(a);
  SugarState* q2 = SugarAutomaton_new_state(a);
  SugarState* q3 = SugarAutomaton_new_state(a);
  // The conjunctions are alternatives, so {q1, q2} adds nothing once {q1} alone is enough. In the
  // next check {q1, q2} and {q2, q3} overlap, but neither contains the other, so both stay.
  EXPECT_EQ(1U, SugarInitial_drop_subsumed({{q1}, {q1, q2}}).size());
  EXPECT_EQ(2U, SugarInitial_drop_subsumed({{q1, q2}, {q2, q3}}).size());
  SugarAutomaton_destroy(a);
}

class AutomatonInEnv : public ::testing::Test {
 protected:
  AutomatonInEnv() { EXPECT_TRUE(shell_.load("MODULE main\nVAR a : boolean; b : boolean;\n", {})); }
  EnginesShell shell_;
};

// Transitions labelled a and !a are different choices of the selector
// encoding: grouping them would take the first one's label for both.
TEST_F(AutomatonInEnv, SelectorEncodingKeepsOppositeLabelsApart) {
  SugarAutomaton* a = SugarAutomaton_create();
  SugarState* s = SugarAutomaton_new_state(a);
  SugarState* p = SugarAutomaton_new_state(a);
  SugarState* q = SugarAutomaton_new_state(a);
  a->initial.push_back({s});
  a->accepting = {p, q};
  SugarAutomaton_add_transition(a, s, {p}, label(a, "a"), 0);
  SugarAutomaton_add_transition(a, s, {q}, label(a, "!a"), 0);
  SugarAutomaton_add_true_loop(a, p);
  SugarAutomaton_add_true_loop(a, q);
  SugarAutomatonSMV* rec = Sugar_AutomatonGetSMV_det(shell_.env(), a);
  char* trans = MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(shell_.env(), ENV_WFF_PRINTER), rec->trans);
  const std::string t = trans;
  std::free(trans);
  // The opening parenthesis is part of the search: without it, the a in "!a & " would satisfy the
  // second check even if the transition on a were gone.
  EXPECT_NE(std::string::npos, t.find("(!a & _psldet_psl_")) << t;
  EXPECT_NE(std::string::npos, t.find("(a & _psldet_psl_")) << t;
  Sugar_Automaton_SMVDestroy(shell_.env(), rec);
  SugarAutomaton_destroy(a);
}

TEST_F(AutomatonInEnv, ListingOfALiteral) {
  SugarAutomaton* a = SugarAutomaton_literal("a", 0, 0);
  Sugar_AutomatonPrint(a, PellumEnv_get<StreamMgr>(shell_.env(), ENV_STREAM_MANAGER), 2);
  const std::string out = shell_.out();
  // The fragments are searched for with their exact spacing, so a change of indentation or column
  // width in the printer fails here.
  EXPECT_NE(std::string::npos, out.find("    q0 -> q1  Label: 'a'\n")) << out;
  EXPECT_NE(std::string::npos, out.find("Number of states:         2\n")) << out;
  EXPECT_NE(std::string::npos, out.find("Number of initial states: {1}\n")) << out;
  SugarAutomaton_destroy(a);
}

TEST_F(AutomatonInEnv, MergingGOperators) {
  PellumEnv* env = shell_.env();
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  Node* a = Compile_make_atom(env, "a");
  Node* b = Compile_make_atom(env, "b");
  // NodeMgr_find_node returns the same node for the same type and children, so comparing pointers
  // below compares whole formulas. Operand order counts: a & b and b & a are different nodes.
  auto g = [nm](Node* x) { return NodeMgr_find_node(nm, OP_GLOBAL, x, nullptr); };
  auto conj = [nm](Node* x, Node* y) { return NodeMgr_find_node(nm, AND, x, y); };
  EXPECT_EQ(g(conj(a, b)), ltl_merge_globally(nm, g(g(conj(a, b)))));
  EXPECT_EQ(g(conj(a, b)), ltl_merge_globally(nm, conj(g(a), g(b))));
  EXPECT_EQ(g(conj(a, b)), ltl_merge_globally(nm, g(conj(g(a), b))));
  // b stands outside G and binds only the first position, so pulling it under G would strengthen
  // the formula.
  EXPECT_EQ(conj(g(a), b), ltl_merge_globally(nm, conj(g(a), b)));
  // In the list form b stays as it is and the G members become one G at the end, whose conjuncts
  // come out in reverse, b before a.
  EXPECT_EQ((std::vector<Node*>{b, g(conj(b, a))}), ltl_merge_globally_list(nm, {g(a), b, g(b)}));
}

}  // namespace
