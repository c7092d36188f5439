// Languages of automata by explicit enumeration, for the sugar tests: every
// word over a few atoms up to a length, finite-word acceptance of an
// alternating automaton, and acceptance of an ultimately periodic word u v^w
// by a nondeterministic Buchi automaton (a reachable accepting cycle in the
// product with the word's positions).
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/node/NodePackage.h"
#include "checker/core/node/NodeTypes.h"
#include "engines/core/sugar/PslPrint.h"
#include "engines/core/sugar/SugarAutomaton.h"

using Letter = std::map<std::string, bool>;
using Word = std::vector<Letter>;

// Every word over the atoms with a length from 0 to max_length.
inline std::vector<Word> all_words(const std::vector<std::string>& atoms, int max_length) {
  std::vector<Letter> letters;
  for (unsigned bits = 0; bits < (1U << atoms.size()); ++bits) {
    Letter l;
    for (size_t i = 0; i < atoms.size(); ++i) l[atoms[i]] = ((bits >> i) & 1U) != 0;
    letters.push_back(l);
  }
  std::vector<Word> words{{}};
  std::vector<Word> last{{}};
  for (int n = 1; n <= max_length; ++n) {
    std::vector<Word> next;
    for (const Word& w : last)
      for (const Letter& l : letters) {
        Word x = w;
        x.push_back(l);
        next.push_back(x);
      }
    words.insert(words.end(), next.begin(), next.end());
    last = std::move(next);
  }
  return words;
}

// Truth of a label literal's name (the PSL text of a boolean) in a letter.
class LabelEval {
 public:
  explicit LabelEval(PellumEnv* env) : env_(env) {}

  bool holds(const SugarLabel& label, const Letter& letter) {
    for (const SugarLiteral& l : label) {
      const bool v = l.name == nullptr ? true : eval(parsed(l.name), letter);
      if (v == (l.negated != 0)) return false;
    }
    return true;
  }

 private:
  Node* parsed(const std::string& name) {
    auto it = cache_.find(name);
    if (it != cache_.end()) return it->second;
    Node* n = Sugar_parse_psl_string(env_, name.c_str());
    cache_[name] = n;
    return n;
  }

  bool eval(Node* n, const Letter& letter) {
    switch (node_get_type(n)) {
      case TRUEEXP: return true;
      case FALSEEXP: return false;
      case NOT: return !eval(node_get_left(n), letter);
      case AND: return eval(node_get_left(n), letter) && eval(node_get_right(n), letter);
      case OR: return eval(node_get_left(n), letter) || eval(node_get_right(n), letter);
      case IMPLIES: return !eval(node_get_left(n), letter) || eval(node_get_right(n), letter);
      case IFF: return eval(node_get_left(n), letter) == eval(node_get_right(n), letter);
      case CONTEXT: return eval(node_get_right(n), letter);
      default: return letter.at(psl_node_text(env_, n));
    }
  }

  PellumEnv* env_;
  std::map<std::string, Node*> cache_;
};

// Finite-word acceptance of an alternating automaton.
inline bool accepts_finite(LabelEval& eval, const SugarAutomaton* a, const Word& w) {
  std::map<std::pair<const SugarState*, size_t>, bool> memo;
  std::function<bool(const SugarState*, size_t)> state = [&](const SugarState* s, size_t pos) {
    auto key = std::make_pair(s, pos);
    auto it = memo.find(key);
    if (it != memo.end()) return it->second;
    bool r = false;
    if (pos == w.size()) {
      r = SugarAutomaton_is_accepting(a, s);
    } else {
      for (const SugarTransition* t : s->outgoing) {
        if (!eval.holds(t->label, w[pos])) continue;
        bool all = true;
        for (const SugarState* x : t->targets) all = all && state(x, pos + 1);
        if (all) {
          r = true;
          break;
        }
      }
    }
    memo[key] = r;
    return r;
  };
  for (const SugarStates& k : a->initial) {
    bool all = true;
    for (const SugarState* s : k) all = all && state(s, 0);
    if (all) return true;
  }
  return false;
}

// Acceptance of u v^w by a nondeterministic Buchi automaton (one target per
// transition, one state per initial conjunction).
inline bool accepts_lasso(LabelEval& eval, const SugarAutomaton* a, const Word& u, const Word& v) {
  const size_t n = u.size() + v.size();
  auto letter = [&](size_t i) -> const Letter& { return i < u.size() ? u[i] : v[i - u.size()]; };
  auto next_pos = [&](size_t i) { return i + 1 < n ? i + 1 : u.size(); };
  using Node2 = std::pair<const SugarState*, size_t>;
  auto successors = [&](const Node2& x) {
    std::vector<Node2> out;
    for (const SugarTransition* t : x.first->outgoing)
      if (!t->targets.empty() && eval.holds(t->label, letter(x.second)))
        out.push_back({t->targets.front(), next_pos(x.second)});
    return out;
  };
  std::set<Node2> reached;
  std::vector<Node2> work;
  for (const SugarStates& k : a->initial)
    if (!k.empty() && reached.insert({k.front(), 0}).second) work.push_back({k.front(), 0});
  while (!work.empty()) {
    Node2 x = work.back();
    work.pop_back();
    for (const Node2& y : successors(x))
      if (reached.insert(y).second) work.push_back(y);
  }
  for (const Node2& start : reached) {
    if (start.second < u.size() || !SugarAutomaton_is_accepting(a, start.first)) continue;
    std::set<Node2> seen;
    std::vector<Node2> stack = successors(start);
    while (!stack.empty()) {
      Node2 x = stack.back();
      stack.pop_back();
      if (x == start) return true;
      if (!seen.insert(x).second) continue;
      for (const Node2& y : successors(x)) stack.push_back(y);
    }
  }
  return false;
}

// Every lasso u v^w with |u| <= max_prefix and 1 <= |v| <= max_loop.
inline std::vector<std::pair<Word, Word>> all_lassos(const std::vector<std::string>& atoms, int max_prefix,
                                                     int max_loop) {
  std::vector<std::pair<Word, Word>> out;
  for (const Word& u : all_words(atoms, max_prefix))
    for (const Word& v : all_words(atoms, max_loop))
      if (!v.empty()) out.emplace_back(u, v);
  return out;
}
