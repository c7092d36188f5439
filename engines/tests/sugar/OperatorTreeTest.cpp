// The operator-tree generators: the automaton of a tree reads the language of
// the PSL property it stands for (the PSL-node generator's automaton, every
// lasso word over two atoms), the negated generator reads the complement,
// and the refused trees (unknown kinds, a bad strength flag, within and
// whilenot) fail through the error manager with a message.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "checker/core/utils/ErrorMgr.h"
#include "engines/core/sugar/SugarPellum.h"
#include "engines/core/sugar/SugarTree.h"
#include "engines/tests/EnginesShell.h"
#include "engines/tests/sugar/AutomatonWords.h"

namespace {

// Trees built from a small prefix notation: "(kind[:flag][@low,high] operands)"
// with the atoms a and b (36) and T (37).
class TreeBuilder {
 public:
  // Returns a pointer into this builder's storage, so the tree lives as long as the builder. The
  // text must be well formed, since node() checks no syntax, and anything after the first tree is
  // ignored.
  const SugarTreeNode* parse(const std::string& text) {
    size_t at = 0;
    return node(text, at);
  }

 private:
  static void skip(const std::string& t, size_t& at) {
    while (at < t.size() && t[at] == ' ') ++at;
  }
  // Reads a decimal number, with an optional minus sign, and moves the position just past it.
  // std::stoi throws if no number starts there.
  static int number(const std::string& t, size_t& at) {
    size_t used = 0;
    const int v = std::stoi(t.substr(at), &used);
    at += used;
    return v;
  }
  // Recursive descent: on return the position is just past the parsed atom or closing parenthesis,
  // which lets the caller go on with its next operand. In "(0:1@2,-1 b)" it reads kind 0, flag 1,
  // low 2, high -1, then the atom b as first; second stays unset.
  const SugarTreeNode* node(const std::string& t, size_t& at) {
    skip(t, at);
    // This reference is still used after the recursive calls below have added the operands' nodes.
    SugarTreeNode& n = nodes_.emplace_back();
    if (t[at] != '(') {
      n.kind = t[at] == 'T' ? 37 : 36;
      // For an atom, first points at its name; for an operator it points at the operand node. Code
      // that walks a tree has to test the kind before casting it.
      n.first = t[at] == 'a' ? "a" : "b";
      // Atoms start out as property-level ones; sere_atoms() later clears the flag inside SEREs.
      n.flag = 1;
      ++at;
      return &n;
    }
    ++at;
    n.kind = number(t, at);
    // The position is passed by reference after the increment, so number() starts behind the colon
    // and its progress is kept.
    if (t[at] == ':') n.flag = number(t, ++at);
    if (t[at] == '@') {
      // In the tables below, a high of -1 goes with an exact count (33@2,-1 is a[*2]) and
      // 2147483647, the largest int, with no upper bound (33@1,2147483647 is a[+]).
      n.low = number(t, ++at);
      n.high = number(t, ++at);  // after the comma
    }
    skip(t, at);
    if (t[at] != ')') n.first = node(t, at);
    skip(t, at);
    if (t[at] != ')') n.second = node(t, at);
    skip(t, at);
    ++at;  // ')'
    return &n;
  }
  // A deque keeps references to its elements valid when it grows at the end; a vector could move
  // the nodes and break the pointers between them.
  std::deque<SugarTreeNode> nodes_;
};

class OperatorTree : public ::testing::Test {
 protected:
  OperatorTree() : eval_(nullptr) {
    EXPECT_TRUE(shell_.load("MODULE main\nVAR a : boolean; b : boolean;\n", {}));
    // The evaluator is replaced only after the model declaring a and b is loaded; the null one
    // just fills the member until then.
    eval_ = LabelEval(shell_.env());
  }
  PellumEnv* env() { return shell_.env(); }
  ErrorMgr* errors() { return PellumEnv_get<ErrorMgr>(env(), ENV_ERROR_MANAGER); }

  EnginesShell shell_;
  LabelEval eval_;
  TreeBuilder trees_;
  const std::vector<std::pair<Word, Word>> lassos_ = all_lassos({"a", "b"}, 2, 2);
};

// A tree in TreeBuilder's notation and the PSL text whose language it must have.
struct TreeCase {
  const char* tree;
  const char* psl;
};

// Atoms carry their trailing TRUE loop (flag 1) at property level; atoms of
// SEREs have none (flag 0: written "(36:0 ...)" is not needed, see below).
const TreeCase kCases[] = {
    {"(1 a)", "always a"},
    {"(2 a)", "never a"},
    {"(3 a)", "eventually! a"},
    {"(0:1 a)", "next! a"},
    {"(0:1@2,-1 b)", "next![2] (b)"},
    {"(5:1 a b)", "a until! b"},
    {"(5:0 a b)", "a until b"},
    {"(6:1 a b)", "a until!_ b"},
    {"(6:0 a b)", "a until_ b"},
    {"(4 a b)", "b until (a & b)"},
    {"(7:1 a b)", "a before! b"},
    {"(7:0 a b)", "a before b"},
    {"(8:1 a b)", "a before!_ b"},
    {"(8:0 a b)", "a before_ b"},
    {"(10 (1 a) (3 b))", "(always a) & (eventually! b)"},
    {"(11 (1 a) (3 b))", "(always a) | (eventually! b)"},
    {"(12 a (0:1 b))", "a -> next! b"},
    {"(13 a (3 b))", "a <-> eventually! b"},
    {"(9 (5:1 a b))", "!(a until! b)"},
    {"(1 (12 a (3 b)))", "always (a -> eventually! b)"},
};

// SERE trees, with atoms without loops.
const TreeCase kSereCases[] = {
    {"(15 (27 a b))", "always {a;b}"},
    {"(16 (27 a b))", "never {a;b}"},
    {"(17 (27 a b))", "eventually! {a;b}"},
    {"(17 (28 a b))", "eventually! {{a}:{b}}"},
    {"(17 (31 (27 a b) (27 b a)))", "eventually! {{a;b} && {b;a}}"},
    {"(17 (30 a (27 b b)))", "eventually! {{a} & {b;b}}"},
    {"(17 (29 (27 a a) b))", "eventually! {{a;a} | {b}}"},
    {"(17 (27 (32 a) b))", "eventually! {a[+];b}"},
    {"(17 (27 (33 a) b))", "eventually! {a[*];b}"},
    {"(17 (27 (33@2,-1 a) b))", "eventually! {a[*2];b}"},
    {"(17 (27 b (27 (33@1,3 (27 a b)) b)))", "eventually! {b;{a;b}[*1:3];b}"},
    {"(17 (27 b (27 (33@0,2 (27 a b)) b)))", "eventually! {b;{a;b}[*0:2];b}"},
    {"(17 (27 (33@1,2147483647 a) b))", "eventually! {a[+];b}"},
    {"(17 (27 (35@2,-1 a) b))", "eventually! {a[->2];b}"},
    {"(17 (27 (35@1,2 a) b))", "eventually! {a[->1:2];b}"},
    {"(17 (27 (35@1,2147483647 a) b))", "eventually! {TRUE[*];a;b}"},
    {"(17 (27 (34@1,-1 a) b))", "eventually! {a[=1];b}"},
    {"(17 (27 (34@1,2 a) b))", "eventually! {a[=1:2];b}"},
    {"(18 (27 a b) (3 a))", "{a;b} (eventually! a)"},
    {"(19:1 (27 a b) (27 a a))", "{a;b} |-> {a;a}"},
    {"(20:1 (27 a b) a)", "{a;b} |=> {a}"},
};

// Turns every atom of a SERE tree into one without a trailing loop.
void sere_atoms(const SugarTreeNode* n, bool inside) {
  if (n == nullptr) return;
  // The cast is valid because the nodes are non-const objects in TreeBuilder's deque.
  auto* m = const_cast<SugarTreeNode*>(n);
  // Atoms return here, before their first, which is text, could be cast to a node.
  if (m->kind == 36 || m->kind == 37) {
    if (inside) m->flag = 0;
    return;
  }
  // Once inside a SERE, everything below counts as inside, except the second operand of kind 18.
  const bool sere = inside || (m->kind >= 15 && m->kind <= 20) || (m->kind >= 27 && m->kind <= 35);
  // The consequence of |-> with a property keeps its loops.
  sere_atoms(static_cast<const SugarTreeNode*>(m->first), sere);
  // In "(18 (27 a b) (3 a))" the atoms under 27 get flag 0, while the a under 3 keeps flag 1.
  // Kinds 19 and 20 have a SERE on the right too, so in "(20:1 (27 a b) a)" the last a is cleared
  // as well.
  sere_atoms(m->second, sere && m->kind != 18);
}

// Compares three automata per case by the lasso words they accept: one from the PSL text, one from
// the tree and one from the negated generator. The first is the reference. Agreement is checked on
// the listed words only, not proved for all words.
TEST_F(OperatorTree, TreesReadTheLanguageOfTheirProperty) {
  std::vector<TreeCase> cases(std::begin(kCases), std::end(kCases));
  cases.insert(cases.end(), std::begin(kSereCases), std::end(kSereCases));
  for (const TreeCase& c : cases) {
    const SugarTreeNode* tree = trees_.parse(c.tree);
    // Has to run before the generators, which read the atoms' flags; it starts outside any SERE
    // because the root is a property.
    sere_atoms(tree, false);
    Node* f = Sugar_parse_psl_string(env(), c.psl);
    ASSERT_NE(nullptr, f) << c.psl;
    SugarAutomaton* p = nullptr;
    SugarAutomaton* g = nullptr;
    SugarAutomaton* n = nullptr;
    // A refusal makes ErrorMgr_catch return false, and the assertion then ends the test before a
    // null automaton reaches the conversions.
    ASSERT_TRUE(ErrorMgr_catch(errors(), [&] {
      p = Sugar_PellumAutomatonGenerate(env(), f);
      g = SugarAutomaton_from_tree(env(), tree);
      n = SugarAutomaton_from_tree_negated(env(), tree);
    })) << c.tree << "\n" << shell_.err();
    SugarAutomaton* bp = SugarAutomaton_to_buchi(p);
    SugarAutomaton* bg = SugarAutomaton_to_buchi(g);
    SugarAutomaton* bn = SugarAutomaton_to_buchi(n);
    for (const auto& w : lassos_) {
      const bool expected = accepts_lasso(eval_, bp, w.first, w.second);
      EXPECT_EQ(expected, accepts_lasso(eval_, bg, w.first, w.second)) << c.tree << " vs " << c.psl;
      // The complement must give the opposite answer on every word: for "never a", a word without
      // a is accepted by bp and bg and rejected by bn.
      EXPECT_NE(expected, accepts_lasso(eval_, bn, w.first, w.second)) << "negated " << c.tree;
    }
    // The conversions leave their source automata to the caller, so all six are released here.
    for (SugarAutomaton* x : {p, g, n, bp, bg, bn}) SugarAutomaton_destroy(x);
  }
}

// The negated field picks the generator to call; message need only occur somewhere in the error
// output.
struct Refused {
  const char* tree;
  bool negated;
  const char* message;
};

// Both generators are covered. In "33@3,1" the low bound 3 exceeds the high bound 1, so no count
// fits; in "35@1,-1" the operand is a concatenation instead of an atom.
const Refused kRefused[] = {
    {"(19:5 (27 a b) a)", false, "wrong strength flag for operator 19"},
    {"(20:2 (27 a b) a)", false, "wrong strength flag for operator 20"},
    {"(20:7 (27 a b) a)", true, "wrong strength flag for operator 20"},
    {"(5:3 a b)", false, "wrong strength flag for operator 5"},
    {"(22 a b)", false, "construct 'within' (22) is not handled"},
    {"(24 a b)", true, "construct 'whilenot' (24) is not handled"},
    {"(14 a b)", false, "unexpected operator kind 14"},
    {"(40 a b)", true, "unexpected operator kind 40"},
    {"(21 a b)", true, "unexpected operator kind 21"},
    {"(35@1,-1 (27 a b))", false, "operator 35 repeats an atom only"},
    {"(33@3,1 a)", false, "empty repetition range"},
};

TEST_F(OperatorTree, RefusedTreesFailWithAMessage) {
  for (const Refused& r : kRefused) {
    // The atoms keep flag 1 here, as sere_atoms() is not applied; the expected messages concern
    // the operator, its flag or its range.
    const SugarTreeNode* tree = trees_.parse(r.tree);
    SugarAutomaton* a = nullptr;
    shell_.err();  // only this case's messages below
    const bool completed = ErrorMgr_catch(errors(), [&] {
      a = r.negated ? SugarAutomaton_from_tree_negated(env(), tree) : SugarAutomaton_from_tree(env(), tree);
    });
    EXPECT_FALSE(completed) << r.tree;
    // The refusal leaves the generator before the assignment, so the pointer keeps its initial
    // null.
    EXPECT_EQ(nullptr, a) << r.tree;
    EXPECT_NE(std::string::npos, shell_.err().find(r.message)) << r.tree << "\n" << shell_.err();
  }
  // A null tree is not a refusal: the call returns null normally, which is why it needs no
  // ErrorMgr_catch around it.
  EXPECT_EQ(nullptr, SugarAutomaton_from_tree(env(), nullptr));
}

}  // namespace
