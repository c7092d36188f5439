// SERE automata against a direct matcher of the SERE semantics (every word
// over two atoms up to length 5): the generator's automaton, its subset
// conversion, and the automaton of the normalised SERE accept exactly the
// words that match. Also the shapes the normalisation gives on its
// documented cases.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "checker/core/parser/psl/pslNode.h"
#include "engines/core/sugar/PslSere.h"
#include "engines/core/sugar/SugarPellum.h"
#include "engines/tests/EnginesShell.h"
#include "engines/tests/sugar/AutomatonWords.h"

namespace {

// match(r, i, j): the letters i..j-1 of the word match r.
class SereMatcher {
 public:
  // Holds references to the evaluator and the word, so both must outlive the matcher.
  SereMatcher(PellumEnv* env, LabelEval& eval, const Word& w) : env_(env), eval_(eval), w_(w) {}

  bool matches(Node* r) { return match(r, 0, w_.size()); }

 private:
  // A boolean matches exactly one letter, so an empty or longer span fails before the label is
  // evaluated. A null b stands for any letter.
  bool boolean(Node* b, size_t i, size_t j) {
    if (j != i + 1) return false;
    if (b == nullptr) return true;
    return eval_.holds({SugarLiteral{psl_node_text(env_, b).c_str(), 0}}, w_[i]);
  }

  // Peels off one nonempty element at a time and lowers both bounds. For {a[*2]} on two letters
  // with a, the bounds go 2,2 then 1,1 then 0,0 at i == j. The empty-span test must come before
  // the high == 0 test, or that last step would be rejected.
  bool repeat(Node* r, size_t i, size_t j, int low, int high) {  // high < 0: unbounded
    if (i == j && low <= 0) return true;
    if (high == 0) return false;
    // Starting at i + 1 makes each step consume a letter, which is what ends the recursion.
    for (size_t k = i + 1; k <= j; ++k)
      if (element(r, i, k) && repeat(r, k, j, low - 1, high < 0 ? -1 : high - 1)) return true;
    return false;
  }

  // A repetition without an operand, as in {a;[*];b}, repeats any letter.
  bool element(Node* r, size_t i, size_t j) { return r == nullptr ? boolean(nullptr, i, j) : match(r, i, j); }

  bool match(Node* r, size_t i, size_t j) {
    // The key leaves out the word, so results hold for one word only and the test builds a new
    // matcher for each.
    auto key = std::make_tuple(r, i, j);
    auto it = memo_.find(key);
    if (it != memo_.end()) return it->second;
    const bool v = compute(r, i, j);
    memo_[key] = v;
    return v;
  }

  bool compute(Node* r, size_t i, size_t j) {
    // Must come before the switch: a purely boolean a | b or a & b is one letter, while the OR and
    // AND cases below combine spans.
    if (psl_node_is_propositional(r)) return boolean(r, i, j);
    Node* l = node_get_left(r);
    Node* rt = node_get_right(r);
    switch (node_get_type(r)) {
      case PSL_SERE: return match(l, i, j);
      case PSL_SERECOMPOUND: return match(l, i, j);
      case PSL_SERECONCAT:
        // Both ends are included so that either side may match the empty span, as a[*] does in
        // {a[*];b} on a single b.
        for (size_t k = i; k <= j; ++k)
          if (match(l, i, k) && match(rt, k, j)) return true;
        return false;
      case PSL_SEREFUSION:
        // The two sides share letter k, so neither can be empty. {{a;b}:{b;a}} matches three
        // letters with k = 1: the left side takes 0..1 and the right side 1..2.
        for (size_t k = i; k < j; ++k)
          if (match(l, i, k + 1) && match(rt, k, j)) return true;
        return false;
      case OR: return match(l, i, j) || match(rt, i, j);
      case PSL_AMPERSANDAMPERSAND: return match(l, i, j) && match(rt, i, j);
      case AND: {
        // One side must match the whole span and the other some prefix of it, possibly empty.
        // {{a;b} & {a}} thus matches two letters, with {a} matching the first.
        auto prefix = [&](Node* x) {
          for (size_t k = i; k <= j; ++k)
            if (match(x, i, k)) return true;
          return false;
        };
        return (match(l, i, j) && prefix(rt)) || (match(rt, i, j) && prefix(l));
      }
      case PSL_SEREREPEATED: {
        const int kind = node_get_type(l);
        // The left child carries the kind of repetition and its operand, the right child the
        // count. With no count the bounds stay 0 and unbounded.
        Node* operand = node_get_left(l);
        int low = 0;
        int high = -1;
        if (rt != nullptr && psl_node_is_number(rt)) low = high = psl_node_number_get_value(rt);
        if (rt != nullptr && psl_node_is_range(rt)) {
          low = psl_node_number_get_value(psl_node_range_get_low(rt));
          Node* h = psl_node_range_get_high(rt);
          high = psl_node_is_inf(h) ? -1 : psl_node_number_get_value(h);
        }
        if (kind == PSL_LBSPLAT) return repeat(operand, i, j, low, high);
        if (kind == PSL_LBPLUSRB) return repeat(operand, i, j, 1, -1);
        // Only the goto and [= kinds get here; without a count they mean exactly one hit, so b[->]
        // is b[->1].
        if (rt == nullptr) low = high = 1;
        // b[->n]: n times (!b)[*];b. b[=n]: b[->n];(!b)[*].
        return gotos(operand, i, j, low, high, kind == PSL_LBEQ);
      }
      // An unhandled operator fails the test instead of passing as a plain mismatch.
      default: ADD_FAILURE() << "no semantics for " << node_get_type(r); return false;
    }
  }

  // Counts the letters where b holds instead of expanding the repetition. On a, !a, a the count is
  // 2 and the last letter is a hit, so a[->2] and a[=2] both match; one more !a leaves only a[=2]
  // matching.
  bool gotos(Node* b, size_t i, size_t j, int low, int high, bool trailing) {
    int count = 0;
    size_t last_hit = i;
    bool ended_on_hit = false;
    for (size_t k = i; k < j; ++k) {
      const bool hit = boolean(b, k, k + 1);
      count += hit ? 1 : 0;
      if (hit) last_hit = k;
      ended_on_hit = hit && k + 1 == j;
    }
    (void)last_hit;
    const bool in_range = count >= low && (high < 0 || count <= high);
    if (!in_range) return false;
    // With zero hits allowed, the goto form matches only the empty span.
    return trailing ? true : (count == 0 ? i == j : ended_on_hit);
  }

  PellumEnv* env_;
  LabelEval& eval_;
  const Word& w_;
  std::map<std::tuple<Node*, size_t, size_t>, bool> memo_;
};

// Only a and b may appear here, since the words assign no other atoms.
const char* const kSeres[] = {
    "{a;b}",
    "{{a}:{b}}",
    "{{a;b}:{b;a}}",
    "{a[*]}",
    "{a[*];b}",
    "{{a;b}[*]}",
    "{a[+];b}",
    "{a[*2]}",
    "{{a;b}[*0:2]}",
    "{a;[*];b}",
    "{a[->2]}",
    "{b[->]}",
    "{a[=2]}",
    "{{a} && {b}}",
    "{{a;b} && {a;a}}",
    "{{a[*]} && {b;b}}",
    "{{a;b} & {a}}",
    "{{a;b[*]} & {a;a}}",
    "{{a} | {b;b}}",
    "{{a;b} | {a;a}}",
    "{{a[*]} && {b[*]}}",
    "{{{a;b}[*]} && {a[*]}}",
    "{{a} & {b[*]}}",
    "{{a;a} & {[*]}}",
    // Cases where a rule that ignored counts or empty matches would change
    // the language.
    "{{a} && {b[->2]}}",
    "{{a[*]} && {b[+]}}",
    "{{a} & {b[+]}}",
    "{{a} & {b[*];a[*]}}",
    "{{a[*0]} && {b[*]}}",
};

class SereLanguage : public ::testing::Test {
 protected:
  SereLanguage() { EXPECT_TRUE(shell_.load("MODULE main\nVAR a : boolean; b : boolean;\n", {})); }

  // Returns null after recording a failure when the text does not parse, so callers skip that
  // case.
  Node* sere(const char* text) {
    Node* n = Sugar_parse_psl_string(shell_.env(), (std::string("sequence ") + text).c_str());
    EXPECT_NE(nullptr, n) << text;
    return n;
  }

  EnginesShell shell_;
};

TEST_F(SereLanguage, AutomataAcceptTheMatchingWords) {
  PellumEnv* env = shell_.env();
  LabelEval eval(env);
  const std::vector<Word> words = all_words({"a", "b"}, 5);
  for (const char* text : kSeres) {
    Node* r = sere(text);
    if (r == nullptr) continue;
    // The matcher below always reads r, not this result, so a rewriting that changes the language
    // shows up as a mismatch.
    Node* normal = PSL_sere_rewrite(env, r);
    SugarAutomaton* a = SugarPellumAutomatonSere(env, r);
    SugarAutomaton* n = SugarAutomaton_to_nondeterministic(a);
    SugarAutomaton* b = SugarPellumAutomatonSere(env, normal);
    for (const Word& w : words) {
      SereMatcher m(env, eval, w);
      const bool expected = m.matches(r);
      EXPECT_EQ(expected, accepts_finite(eval, a, w)) << text << " length " << w.size();
      EXPECT_EQ(expected, accepts_finite(eval, n, w)) << text << " (subsets)";
      EXPECT_EQ(expected, accepts_finite(eval, b, w)) << text << " normalised to " << psl_node_text(env, normal);
    }
    // The subset conversion is nondeterministic.
    for (const SugarTransition* t : n->transitions) EXPECT_EQ(1U, t->targets.size()) << text;
    SugarAutomaton_destroy(a);
    SugarAutomaton_destroy(n);
    SugarAutomaton_destroy(b);
  }
}

struct Shape {
  const char* sere;
  const char* normal;  // the text of the normalised SERE
};

// Compared as exact text, spacing and braces included. {{a} && {b;c}} becomes FALSE because
// lengths one and two can never agree, and {{a} && {c[*]}} keeps only the one-letter case.
const Shape kShapes[] = {
    {"{a[*3]}", "{{a} ; {{a} ; {a}}}"},
    {"{a[*1]}", "{a}"},
    {"{{a} && {b}}", "{(a & b)}"},
    {"{{a} && {b;c}}", "{FALSE}"},
    {"{{a} && {c[*]}}", "{(a & c)}"},
    {"{{a[*]} && {b[*]}}", "{{(a & b)}[*]}"},
    {"{{x;a} | {x;b}}", "{{x} ; {({a} | {b})}}"},
    {"{{x} | {x}}", "{x}"},
    {"{{a} & {b;c}}", "{{(a & b)} ; {c}}"},
};

TEST_F(SereLanguage, NormalFormsOfDocumentedCases) {
  // The fixture's constructor has already loaded a model with only a and b; these cases also need
  // c and x.
  ASSERT_EQ(0, shell_.run("reset"));
  ASSERT_TRUE(shell_.load("MODULE main\nVAR a : boolean; b : boolean; c : boolean; x : boolean;\n", {}));
  for (const Shape& s : kShapes) {
    Node* r = sere(s.sere);
    if (r == nullptr) continue;
    EXPECT_EQ(s.normal, psl_node_text(shell_.env(), PSL_sere_rewrite(shell_.env(), r))) << s.sere;
  }
}

}  // namespace
