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
    // The Buchi conversion and the simplification drop states that others
    // simulate: a state that moves on !a & !b does not simulate one that
    // moves on !a, nor one that moves to {q0, q4} one that moves to {q4}.
    "eventually! {a[+];b}", "never {a[+];b}", "always (a & eventually! !a)",
    // A SERE as a property is negated through the complement.
    "sequence {a;b}", "sequence {a;b[*]}", "sequence {a[*];b}", "sequence {{a;b}[*]}",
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

// Automata to complement, among them those the subset construction does not
// determinise ("eventually! a": the waiting subset keeps meeting the
// accepting state of runs that die at once) and non-weak ones (the cycle of
// {{a;b}[*]} alternates between accepting and other states), which go
// through level rankings.
const char* const kComplemented[] = {
    "always a", "a until! b", "a until b", "{a;b} |-> {b}", "always (a -> next! b)", "never {a;b}",
    "always {a;b}", "a before b", "sequence {a[*];b}", "sequence {a;b}",
    "eventually! a", "always eventually! a", "eventually! always a", "eventually! {a;b}",
    "(eventually! a) & always (a -> next! b)", "always {{a;b}[*]}", "sequence {{a;b}[*]}",
    "always {a[*];b}", "always (a -> eventually! b)",
};

// Only automata the subset construction determinises keep their language.
const char* const kDeterminised[] = {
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
    ASSERT_NE(nullptr, c) << text;
    for (const auto& w : lassos_)
      EXPECT_NE(accepts(reference, w), accepts(c, w)) << text << " |u|=" << w.first.size() << " |v|=" << w.second.size();
    for (SugarAutomaton* x : {a, reference, c}) SugarAutomaton_destroy(x);
  }
}

// A hand-made non-weak Buchi automaton (infinitely many a, its accepting
// state on a cycle through a waiting one) and the empty automaton.
TEST_F(Duality, ComplementOfHandMadeAutomata) {
  SugarAutomaton* a = SugarAutomaton_create();
  const char* x = SugarAutomaton_add_symbol(a, "a");
  SugarState* wait = SugarAutomaton_new_state(a);
  SugarState* seen = SugarAutomaton_new_state(a);
  for (SugarState* s : {wait, seen}) {
    SugarAutomaton_add_transition(a, s, {seen}, {SugarLiteral{x, 0}}, 0);
    SugarAutomaton_add_transition(a, s, {wait}, {SugarLiteral{x, 1}}, 0);
  }
  a->initial.push_back({wait});
  a->accepting.push_back(seen);
  SugarAutomaton* empty = SugarAutomaton_create();
  for (SugarAutomaton* in : {a, empty}) {
    SugarAutomaton* c = SugarAutomaton_complement(in);
    ASSERT_NE(nullptr, c);
    for (const auto& w : lassos_) {
      bool infinitely_many_a = false;
      for (const Letter& l : w.second) infinitely_many_a = infinitely_many_a || l.at("a");
      EXPECT_NE(in == a && infinitely_many_a, accepts(c, w)) << (in == a ? "GF a" : "empty");
    }
    SugarAutomaton_destroy(c);
  }
  SugarAutomaton_destroy(a);
  SugarAutomaton_destroy(empty);
}

TEST_F(Duality, DeterminisationKeepsTheLanguage) {
  for (const char* text : kDeterminised) {
    Node* f = parse(text);
    if (f == nullptr) continue;
    SugarAutomaton* a = Sugar_PellumAutomatonGenerate(env(), f);
    SugarAutomaton* reference = SugarAutomaton_to_buchi(a);
    SugarAutomaton* d = SugarAutomaton_determinize(a);
    for (const auto& w : lassos_) EXPECT_EQ(accepts(reference, w), accepts(d, w)) << text << " (determinised)";
    // One successor per letter: the labels of transitions to different
    // states never hold together.
    for (const SugarState* s : d->states)
      for (const SugarTransition* t : s->outgoing)
        for (const SugarTransition* u : s->outgoing)
          if (t != u && t->targets != u->targets) {
            EXPECT_EQ(1, SugarLabel_conflict(t->label, u->label, nullptr)) << text;
          }
    for (SugarAutomaton* x : {a, reference, d}) SugarAutomaton_destroy(x);
  }
}

}  // namespace
