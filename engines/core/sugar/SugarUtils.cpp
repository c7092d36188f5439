// Shared utilities of the automaton translations: the classification of
// states by strongly connected components (two depth-first passes, the
// second over the reversed graph in decreasing finishing order) and the
// mixed-radix counter that enumerates one choice per position.
#include <algorithm>

#include "engines/core/sugar/SugarAutomaton.h"

namespace {

bool has_self_loop(const SugarState* s) {
  for (const SugarTransition* t : s->incoming)
    if (t->source == s) return true;
  return false;
}

void forward_dfs(SugarState* s, std::vector<SugarState*>& finished) {
  // Iterative: (state, next outgoing transition, next target).
  struct Frame {
    SugarState* state;
    std::list<SugarTransition*>::iterator t;
    size_t target;
  };
  s->mark = 1;
  std::vector<Frame> stack{{s, s->outgoing.begin(), 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.t == f.state->outgoing.end()) {
      finished.push_back(f.state);
      stack.pop_back();
      continue;
    }
    if (f.target >= (*f.t)->targets.size()) {
      ++f.t;
      f.target = 0;
      continue;
    }
    SugarState* x = (*f.t)->targets[f.target++];
    if (x->mark == 0) {
      x->mark = 1;
      stack.push_back({x, x->outgoing.begin(), 0});
    }
  }
}

void backward_dfs(SugarState* s, std::vector<SugarState*>& component) {
  struct Frame {
    SugarState* state;
    std::list<SugarTransition*>::iterator t;
  };
  s->mark = 0;
  std::vector<Frame> stack{{s, s->incoming.begin()}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.t == f.state->incoming.end()) {
      component.push_back(f.state);
      stack.pop_back();
      continue;
    }
    SugarState* x = (*f.t)->source;
    ++f.t;
    if (x->mark != 0) {
      x->mark = 0;
      stack.push_back({x, x->incoming.begin()});
    }
  }
}

}  // namespace

SugarSccClasses SugarAutomaton_classify_sccs(SugarAutomaton* a) {
  SugarSccClasses classes;
  for (SugarState* s : a->states) s->mark = 0;
  std::vector<SugarState*> finished;
  for (SugarState* s : a->states)
    if (s->mark == 0) forward_dfs(s, finished);
  for (auto it = finished.rbegin(); it != finished.rend(); ++it) {
    SugarState* s = *it;
    if (s->mark == 0) continue;
    std::vector<SugarState*> component;
    backward_dfs(s, component);
    if (component.size() > 1) {
      classes.strong.insert(classes.strong.end(), component.begin(), component.end());
    } else if (SugarAutomaton_is_accepting(a, s) || !has_self_loop(s)) {
      classes.weak_accepting.push_back(s);
    } else {
      classes.weak_nonaccepting.push_back(s);
    }
  }
  return classes;
}

int SugarSccClasses_class_of(const SugarSccClasses& c, const SugarState* s) {
  auto in = [s](const std::vector<SugarState*>& v) { return std::find(v.begin(), v.end(), s) != v.end(); };
  if (in(c.weak_nonaccepting)) return 1;
  if (in(c.weak_accepting)) return 2;
  if (in(c.strong)) return 3;
  return 0;
}

int SugarSccClasses_class_of_key(const SugarSccClasses& c, int id) {
  auto in = [id](const std::vector<SugarState*>& v) {
    return std::any_of(v.begin(), v.end(), [id](const SugarState* s) { return s->id == id; });
  };
  if (in(c.weak_nonaccepting)) return 1;
  if (in(c.weak_accepting)) return 2;
  if (in(c.strong)) return 3;
  return 0;
}

bool Sugar_counter_increment(std::vector<int>& counter, const std::vector<int>& limits) {
  int carry = 1;
  for (size_t i = 0; i < counter.size() && carry != 0; ++i) {
    const int v = counter[i] + carry;
    if (v < limits[i]) {
      counter[i] = v;
      carry = 0;
    } else {
      counter[i] = 0;
    }
  }
  return carry != 0;
}
