// A property's automaton and its negation's accept complementary languages
// (every lasso word over two atoms, through the Buchi conversion), so the
// generator's two recursions agree operator by operator; the complement of
// SERE automata and of property automata is disjoint from the original and
// covers every other word; determinisation keeps the language and leaves one
// successor per letter.
#include <gtest/gtest.h>

#include <string>

#include "engines/core/sugar/SugarPellum.h"
#include "engines/tests/EnginesShell.h"
#include "engines/tests/sugar/AutomatonWords.h"

namespace {

class Duality : public ::testing::Test {
 protected:
  Duality() : eval_(nullptr) {
    EXPECT_TRUE(shell_.load("MODULE main\nVAR a : boolean; b : boolean;\n", {}));
    eval_ = LabelEval(shell_.env());
  }

  PellumEnv* env() { return shell_.env(); }
  Node* parse(const char* text) {
    Node* n = Sugar_parse_psl_string(env(), text);
    EXPECT_NE(nullptr, n) << text;
    return n;
  }
  // Whether the Buchi automaton accepts u v^w.
  bool accepts(SugarAutomaton* nd, const std::pair<Word, Word>& w) {
    return accepts_lasso(eval_, nd, w.first, w.second);
  }

  EnginesShell shell_;
  LabelEval eval_;
  const std::vector<std::pair<Word, Word>> lassos_ = all_lassos({"a", "b"}, 2, 2);
};

const char* const kProperties[] = {
    "a", "!a", "a -> b", "a <-> b", "a | b", "a & b",
    "always a", "eventually! a", "never a", "always (a -> next! b)", "next[2] (b)", "X! a",
    "next_e[1:2] (a)", "next_a[1:2] (b)",
    "a until! b", "a until b", "a until!_ b", "a until_ b", "[a U b]", "[a W b]",
    "a before b", "a before! b", "a before_ b", "a before!_ b",
    "always {a;b}", "eventually! {a;b[*]}", "never {a;{b}[*2]}", "always {{a} | {b;b}}",
    "{a;b} |-> {b}", "{a} |=> {b;a}", "always ({a;b} |-> {a})", "{a;b} (always b)", "{a[+]} (b until! a)",
    "always ({a} |=> {b[->]})", "(a until! b) -> always a",
    // A SERE as a property is negated through the complement, which is exact
    // when every cycle of its automaton is all accepting or all not (so not
    // for {{a;b}[*]}, whose cycle alternates).
    "sequence {a;b}", "sequence {a;b[*]}", "sequence {a[*];b}",
};

TEST_F(Duality, PropertyAndNegationAreComplementary) {
  for (const char* text : kProperties) {
    Node* f = parse(text);
    if (f == nullptr) continue;
    SugarAutomaton* p = Sugar_PellumAutomatonGenerate(env(), f);
    SugarAutomaton* n = SugarPellumAutomatonNot(env(), f);
    SugarAutomaton* bp = SugarAutomaton_to_buchi(p);
    SugarAutomaton* bn = SugarAutomaton_to_buchi(n);
    for (const auto& w : lassos_)
      EXPECT_NE(accepts(bp, w), accepts(bn, w)) << text << " |u|=" << w.first.size() << " |v|=" << w.second.size();
    for (SugarAutomaton* x : {p, n, bp, bn}) SugarAutomaton_destroy(x);
  }
}

// Automata whose Buchi form the subset construction determinises. It does
// not in general (Buchi automata are not closed under it): for
// "eventually! a" the subset that waits keeps meeting an accepting state of
// runs that die at once. The complement of the determinised automaton is
// exact for those it determinises.
const char* const kComplemented[] = {
    "always a", "a until! b", "a until b", "{a;b} |-> {b}", "always (a -> next! b)", "never {a;b}",
    "always {a;b}", "a before b", "sequence {a[*];b}", "sequence {a;b}",
};

TEST_F(Duality, ComplementIsDisjointAndCoversTheRest) {
  for (const char* text : kComplemented) {
    Node* f = parse(text);
    if (f == nullptr) continue;
    SugarAutomaton* a = Sugar_PellumAutomatonGenerate(env(), f);
    SugarAutomaton* reference = SugarAutomaton_to_buchi(a);
    SugarAutomaton* c = SugarAutomaton_complement(a);
    SugarAutomaton* d = SugarAutomaton_determinize(a);
    for (const auto& w : lassos_) {
      EXPECT_NE(accepts(reference, w), accepts(c, w)) << text << " |u|=" << w.first.size();
      EXPECT_EQ(accepts(reference, w), accepts(d, w)) << text << " (determinised)";
    }
    // One successor per letter: the labels of transitions to different
    // states never hold together.
    for (const SugarState* s : d->states)
      for (const SugarTransition* t : s->outgoing)
        for (const SugarTransition* u : s->outgoing)
          if (t != u && t->targets != u->targets) {
            EXPECT_EQ(1, SugarLabel_conflict(t->label, u->label, nullptr)) << text;
          }
    for (SugarAutomaton* x : {a, reference, c, d}) SugarAutomaton_destroy(x);
  }
}

}  // namespace
