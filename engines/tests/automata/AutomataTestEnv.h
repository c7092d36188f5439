// A model with three boolean state variables a, b, c encoded for the BDD
// engine, an options record over it, builders of label automata from text,
// and the reference semantics the tests compare against: a word is a
// sequence of letters over (a, b) (letter i sets a to bit 0 of i and b to
// bit 1), and an automaton's language up to a length is the set of words its
// runs accept, computed by simulating the set of reachable locations.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/parser/parser.h"
#include "checker/core/set/set.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/automata/Automaton.h"
#include "engines/tests/EnginesShell.h"

using Word = std::vector<int>;
using Language = std::set<Word>;

class AutomataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m.build_model("MODULE main\nVAR a : boolean; b : boolean; c : boolean;\n"));
    opts = AutomataOptions_create(m.env());
    ASSERT_NE(nullptr, opts->bdd_enc);
    exprs = PellumEnv_get<ExprMgr>(m.env(), ENV_EXPR_MANAGER);
    for (int i = 0; i < 4; ++i) {
      Node* a = e("a");
      Node* b = e("b");
      letters.push_back(ExprMgr_and(exprs, (i & 1) ? a : ExprMgr_not(exprs, a),
                                    (i & 2) ? b : ExprMgr_not(exprs, b)));
    }
  }
  void TearDown() override {
    for (Automaton* a : owned) Automaton_destroy(a);
    AutomataOptions_destroy(opts);
  }

  // The expression of the text (a simple expression of the model).
  Node* e(const char* text) {
    Node* tree = nullptr;
    EXPECT_EQ(0, Parser_read_simple_expr_from_string(m.env(), text, &tree)) << text;
    if (tree != nullptr && tree->type == SIMPWFF) tree = tree->left;
    if (tree != nullptr && tree->type == CONTEXT) tree = tree->right;
    return tree;
  }
  // Keeps the automaton until the test ends.
  Automaton* keep(Automaton* a) {
    owned.push_back(a);
    return a;
  }
  Automaton* step(const char* text) { return keep(Automaton_create_label_step(opts, e(text))); }
  Automaton* loop(const char* text) { return keep(Automaton_create_label_loop(opts, e(text))); }
  // The word x;y;... of single-letter steps.
  Automaton* seq(std::vector<const char*> steps) {
    Automaton* r = Automaton_create_label_step(opts, e(steps[0]));
    for (size_t i = 1; i < steps.size(); ++i) {
      Automaton* s = Automaton_create_label_step(opts, e(steps[i]));
      Automaton* c = Automaton_concatenation(opts, r, s);
      Automaton_destroy(r);
      Automaton_destroy(s);
      r = c;
    }
    return keep(r);
  }

  bool accepts(const Automaton* a, const Word& w) {
    AutomataLoc* init = Automaton_get_initial_location(a);
    if (init == nullptr) return false;
    std::set<AutomataLoc*> current = {init};
    for (int letter : w) {
      std::set<AutomataLoc*> next;
      for (AutomataLoc* l : current) {
        AutomataLoc_for_each_transition(l, [&](AutomataTransition* t) {
          if (AutomataLabel_is_model(t->label, letters[letter])) next.insert(t->dest);
        });
      }
      current.swap(next);
    }
    for (AutomataLoc* l : current) {
      if (AutomataLoc_is_final(l)) return true;
    }
    return false;
  }
  // Every word up to the length, in order of length.
  static std::vector<Word> words(int max_len) {
    std::vector<Word> all = {{}};
    for (size_t i = 0; i < all.size(); ++i) {
      if (static_cast<int>(all[i].size()) == max_len) continue;
      for (int l = 0; l < 4; ++l) {
        Word w = all[i];
        w.push_back(l);
        all.push_back(w);
      }
    }
    return all;
  }
  Language language(const Automaton* a, int max_len = 4) {
    Language lang;
    for (const Word& w : words(max_len)) {
      if (accepts(a, w)) lang.insert(w);
    }
    return lang;
  }
  static std::string show(const Language& l) {
    std::string s;
    for (const Word& w : l) {
      s += "[";
      for (int x : w) s += std::to_string(x);
      s += "] ";
    }
    return s;
  }

  EnginesShell m;
  AutomataOptions* opts = nullptr;
  ExprMgr* exprs = nullptr;
  std::vector<Node*> letters;
  std::vector<Automaton*> owned;
};
