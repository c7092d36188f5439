// The automaton record: states, transitions, symbols, the label arithmetic
#include "checker/core/utils/Owned.h"
// that the constructions share and the orders on literals and states.
#include "checker/core/utils/Owned.h"
// Every lookup is a linear scan, as the automata stay small; states and
#include "checker/core/utils/Owned.h"
// transitions keep their own list positions so that removal is constant-time.
#include "checker/core/utils/Owned.h"
#include "engines/core/sugar/SugarAutomaton.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
namespace {
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
char* dup_text(const char* s) {
#include "checker/core/utils/Owned.h"
  const size_t n = std::strlen(s) + 1;
#include "checker/core/utils/Owned.h"
  char* c = static_cast<char*>(std::malloc(n));
#include "checker/core/utils/Owned.h"
  std::memcpy(c, s, n);
#include "checker/core/utils/Owned.h"
  return c;
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
bool same_text(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
void erase_first(std::list<SugarTransition*>& l, SugarTransition* t) {
#include "checker/core/utils/Owned.h"
  auto it = std::find(l.begin(), l.end(), t);
#include "checker/core/utils/Owned.h"
  if (it != l.end()) l.erase(it);
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
// The automata alive under the outermost tracker, so that a construction
#include "checker/core/utils/Owned.h"
// that an error interrupts leaves nothing behind.
#include "checker/core/utils/Owned.h"
std::vector<SugarAutomaton*>* tracked = nullptr;
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
void forget(SugarAutomaton* aut) {
#include "checker/core/utils/Owned.h"
  if (tracked == nullptr) return;
#include "checker/core/utils/Owned.h"
  auto it = std::find(tracked->begin(), tracked->end(), aut);
#include "checker/core/utils/Owned.h"
  if (it != tracked->end()) tracked->erase(it);
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
}  // namespace
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
SugarAutomatonTracker::SugarAutomatonTracker() {
#include "checker/core/utils/Owned.h"
  if (tracked == nullptr) {
#include "checker/core/utils/Owned.h"
    tracked = &alive_;
#include "checker/core/utils/Owned.h"
    active_ = true;
#include "checker/core/utils/Owned.h"
  }
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
SugarAutomatonTracker::~SugarAutomatonTracker() {
#include "checker/core/utils/Owned.h"
  if (active_) tracked = nullptr;
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
void SugarAutomatonTracker::destroy_all() {
#include "checker/core/utils/Owned.h"
  if (!active_) return;
#include "checker/core/utils/Owned.h"
  const std::vector<SugarAutomaton*> alive = alive_;
#include "checker/core/utils/Owned.h"
  for (SugarAutomaton* a : alive) SugarAutomaton_destroy(a);
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
SugarAutomaton* SugarAutomaton_create() {
#include "checker/core/utils/Owned.h"
  auto* a = new SugarAutomaton();
#include "checker/core/utils/Owned.h"
  if (tracked != nullptr) tracked->push_back(a);
#include "checker/core/utils/Owned.h"
  return a;
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
void SugarAutomaton_destroy(SugarAutomaton* aut) {
#include "checker/core/utils/Owned.h"
  if (aut == nullptr) return;
#include "checker/core/utils/Owned.h"
  forget(aut);
#include "checker/core/utils/Owned.h"
  for (SugarState* s : aut->states) delete s;
#include "checker/core/utils/Owned.h"
  for (SugarTransition* t : aut->transitions) delete t;
#include "checker/core/utils/Owned.h"
  delete aut;
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
SugarState* SugarAutomaton_new_state(SugarAutomaton* aut) {
#include "checker/core/utils/Owned.h"
  auto* s = new SugarState();
#include "checker/core/utils/Owned.h"
  s->id = aut->next_id++;
#include "checker/core/utils/Owned.h"
  s->owner = aut;
#include "checker/core/utils/Owned.h"
  s->own = aut->states.insert(aut->states.end(), s);
#include "checker/core/utils/Owned.h"
  return s;
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
void SugarAutomaton_remove_state(SugarState* state) {
#include "checker/core/utils/Owned.h"
  if (!state->incoming.empty()) return;
#include "checker/core/utils/Owned.h"
  while (!state->outgoing.empty()) SugarAutomaton_remove_transition(state->outgoing.front());
#include "checker/core/utils/Owned.h"
  state->owner->states.erase(state->own);
#include "checker/core/utils/Owned.h"
  delete state;
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
bool SugarLiteral_same(const SugarLiteral& a, const SugarLiteral& b) {
#include "checker/core/utils/Owned.h"
  if (a.name == nullptr || b.name == nullptr) return a.name == b.name && a.negated == b.negated;
#include "checker/core/utils/Owned.h"
  return a.negated == b.negated && same_text(a.name, b.name);
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
namespace {
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
bool equal_transition(const SugarTransition* t, const SugarState* source, const SugarStates& targets,
#include "checker/core/utils/Owned.h"
                      const SugarLabel& label) {
#include "checker/core/utils/Owned.h"
  if (t->source != source || t->targets.size() != targets.size()) return false;
#include "checker/core/utils/Owned.h"
  size_t pairs = 0;
#include "checker/core/utils/Owned.h"
  for (SugarState* x : targets)
#include "checker/core/utils/Owned.h"
    for (SugarState* y : t->targets) pairs += x == y ? 1 : 0;
#include "checker/core/utils/Owned.h"
  if (pairs != targets.size()) return false;
#include "checker/core/utils/Owned.h"
  if (t->label.size() != label.size()) return false;
#include "checker/core/utils/Owned.h"
  bool all_identical = true;
#include "checker/core/utils/Owned.h"
  for (const SugarLiteral& l : label)
#include "checker/core/utils/Owned.h"
    for (const SugarLiteral& m : t->label) all_identical = all_identical && SugarLiteral_same(l, m);
#include "checker/core/utils/Owned.h"
  if (all_identical) return true;
#include "checker/core/utils/Owned.h"
  size_t named = 0;
#include "checker/core/utils/Owned.h"
  for (const SugarLiteral& l : label)
#include "checker/core/utils/Owned.h"
    for (const SugarLiteral& m : t->label)
#include "checker/core/utils/Owned.h"
      named += l.name != nullptr && m.name != nullptr && SugarLiteral_same(l, m) ? 1 : 0;
#include "checker/core/utils/Owned.h"
  return named == label.size();
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
}  // namespace
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
SugarTransition* SugarAutomaton_add_transition(SugarAutomaton* aut, SugarState* source,
#include "checker/core/utils/Owned.h"
                                               const SugarStates& targets, const SugarLabel& label,
#include "checker/core/utils/Owned.h"
                                               int mode) {
#include "checker/core/utils/Owned.h"
  SugarStates t_targets;
#include "checker/core/utils/Owned.h"
  if (mode <= 1) {
#include "checker/core/utils/Owned.h"
    t_targets = targets;
#include "checker/core/utils/Owned.h"
  } else {
#include "checker/core/utils/Owned.h"
    for (SugarState* x : targets)
#include "checker/core/utils/Owned.h"
      if (std::find(t_targets.begin(), t_targets.end(), x) == t_targets.end()) t_targets.push_back(x);
#include "checker/core/utils/Owned.h"
  }
#include "checker/core/utils/Owned.h"
  const SugarLabel l = label.empty() ? SugarLabel_true() : label;
#include "checker/core/utils/Owned.h"
  if (mode >= 1)
#include "checker/core/utils/Owned.h"
    for (SugarTransition* t : aut->transitions)
#include "checker/core/utils/Owned.h"
      if (equal_transition(t, source, t_targets, l)) return nullptr;
#include "checker/core/utils/Owned.h"
  auto* t = new SugarTransition();
#include "checker/core/utils/Owned.h"
  t->label = l;
#include "checker/core/utils/Owned.h"
  t->source = source;
#include "checker/core/utils/Owned.h"
  t->own = aut->transitions.insert(aut->transitions.end(), t);
#include "checker/core/utils/Owned.h"
  source->outgoing.push_back(t);
#include "checker/core/utils/Owned.h"
  for (SugarState* x : t_targets) {
#include "checker/core/utils/Owned.h"
    t->targets.push_back(x);
#include "checker/core/utils/Owned.h"
    x->incoming.push_back(t);
#include "checker/core/utils/Owned.h"
  }
#include "checker/core/utils/Owned.h"
  return t;
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
SugarTransition* SugarAutomaton_add_true_loop(SugarAutomaton* aut, SugarState* state) {
#include "checker/core/utils/Owned.h"
  return SugarAutomaton_add_transition(aut, state, {state}, SugarLabel_true(), 1);
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
void SugarAutomaton_remove_transition(SugarTransition* t) {
#include "checker/core/utils/Owned.h"
  erase_first(t->source->outgoing, t);
#include "checker/core/utils/Owned.h"
  for (SugarState* x : t->targets) erase_first(x->incoming, t);
#include "checker/core/utils/Owned.h"
  t->source->owner->transitions.erase(t->own);
#include "checker/core/utils/Owned.h"
  delete t;
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
const char* SugarAutomaton_add_symbol(SugarAutomaton* aut, const char* text) {
#include "checker/core/utils/Owned.h"
  for (const CString& s : aut->symbols)
#include "checker/core/utils/Owned.h"
    if (same_text(s.get(), text)) return s.get();
#include "checker/core/utils/Owned.h"
  aut->symbols.emplace_back(dup_text(text));
#include "checker/core/utils/Owned.h"
  return aut->symbols.back().get();
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
namespace {
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
// Points every named literal of aut at the first symbol of aut with its text.
#include "checker/core/utils/Owned.h"
void repoint_literals(SugarAutomaton* aut, const std::list<SugarTransition*>& transitions) {
#include "checker/core/utils/Owned.h"
  for (SugarTransition* t : transitions)
#include "checker/core/utils/Owned.h"
    for (SugarLiteral& l : t->label) {
#include "checker/core/utils/Owned.h"
      if (l.name == nullptr) continue;
#include "checker/core/utils/Owned.h"
      for (const CString& s : aut->symbols)
#include "checker/core/utils/Owned.h"
        if (same_text(s.get(), l.name)) {
#include "checker/core/utils/Owned.h"
          l.name = s.get();
#include "checker/core/utils/Owned.h"
          break;
#include "checker/core/utils/Owned.h"
        }
#include "checker/core/utils/Owned.h"
    }
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
}  // namespace
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
void SugarAutomaton_absorb(SugarAutomaton* aut, SugarAutomaton* other) {
#include "checker/core/utils/Owned.h"
  for (SugarState* s : other->states) {
#include "checker/core/utils/Owned.h"
    s->id = aut->next_id++;
#include "checker/core/utils/Owned.h"
    s->owner = aut;
#include "checker/core/utils/Owned.h"
  }
#include "checker/core/utils/Owned.h"
  auto first_moved = other->states.begin();
#include "checker/core/utils/Owned.h"
  aut->states.splice(aut->states.end(), other->states);
#include "checker/core/utils/Owned.h"
  for (auto it = first_moved; it != aut->states.end(); ++it) (*it)->own = it;
#include "checker/core/utils/Owned.h"
    // Each text moves to aut, or to dropped when aut has it already.
#include "checker/core/utils/Owned.h"
  std::list<CString> dropped;
#include "checker/core/utils/Owned.h"
  while (!other->symbols.empty()) {
#include "checker/core/utils/Owned.h"
    const auto s = other->symbols.begin();
#include "checker/core/utils/Owned.h"
    bool present = false;
#include "checker/core/utils/Owned.h"
    for (const CString& mine : aut->symbols) present = present || same_text(mine.get(), s->get());
#include "checker/core/utils/Owned.h"
    std::list<CString>& to = present ? dropped : aut->symbols;
#include "checker/core/utils/Owned.h"
    to.splice(to.end(), other->symbols, s);
#include "checker/core/utils/Owned.h"
  }
#include "checker/core/utils/Owned.h"
  // Labels of either automaton may name other's texts (compositions copy
#include "checker/core/utils/Owned.h"
  // labels across before absorbing).
#include "checker/core/utils/Owned.h"
  repoint_literals(aut, other->transitions);
#include "checker/core/utils/Owned.h"
  repoint_literals(aut, aut->transitions);
#include "checker/core/utils/Owned.h"
  dropped.clear();
#include "checker/core/utils/Owned.h"
  auto first_t = other->transitions.begin();
#include "checker/core/utils/Owned.h"
  aut->transitions.splice(aut->transitions.end(), other->transitions);
#include "checker/core/utils/Owned.h"
  for (auto it = first_t; it != aut->transitions.end(); ++it) (*it)->own = it;
#include "checker/core/utils/Owned.h"
  other->symbols.clear();
#include "checker/core/utils/Owned.h"
  forget(other);
#include "checker/core/utils/Owned.h"
  delete other;
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
void SugarAutomaton_adopt_symbols(SugarAutomaton* aut, const SugarAutomaton* from) {
#include "checker/core/utils/Owned.h"
  for (const CString& s : from->symbols) SugarAutomaton_add_symbol(aut, s.get());
#include "checker/core/utils/Owned.h"
  repoint_literals(aut, aut->transitions);
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
bool SugarAutomaton_is_accepting(const SugarAutomaton* aut, const SugarState* state) {
#include "checker/core/utils/Owned.h"
  return std::find(aut->accepting.begin(), aut->accepting.end(), state) != aut->accepting.end();
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
// ---------------------------------------------------------------- labels
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
SugarLabel SugarLabel_true() { return {SugarLiteral{nullptr, 0}}; }
#include "checker/core/utils/Owned.h"
SugarLabel SugarLabel_false() { return {SugarLiteral{nullptr, 1}}; }
#include "checker/core/utils/Owned.h"
bool SugarLabel_is_true(const SugarLabel& l) {
#include "checker/core/utils/Owned.h"
  return l.size() == 1 && l[0].name == nullptr && l[0].negated == 0;
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"
bool SugarLabel_is_false(const SugarLabel& l) {
#include "checker/core/utils/Owned.h"
  return l.size() == 1 && l[0].name == nullptr && l[0].negated == 1;
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
SugarLabel SugarLabel_copy(const SugarLabel& l) { return l; }
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
SugarLabel SugarLabel_and(const SugarLabel& x, const SugarLabel& y) {
#include "checker/core/utils/Owned.h"
  SugarLabel r = y;
#include "checker/core/utils/Owned.h"
  auto has_false = [&r] {
#include "checker/core/utils/Owned.h"
    for (const SugarLiteral& m : r)
#include "checker/core/utils/Owned.h"
      if (m.name == nullptr && m.negated == 1) return true;
#include "checker/core/utils/Owned.h"
    return false;
#include "checker/core/utils/Owned.h"
  };
#include "checker/core/utils/Owned.h"
  for (const SugarLiteral& l : x) {
#include "checker/core/utils/Owned.h"
    if (l.name == nullptr) {
#include "checker/core/utils/Owned.h"
      if (l.negated == 1 || has_false()) return SugarLabel_false();
#include "checker/core/utils/Owned.h"
      continue;
#include "checker/core/utils/Owned.h"
    }
#include "checker/core/utils/Owned.h"
    bool placed = false;
#include "checker/core/utils/Owned.h"
    bool present = false;
#include "checker/core/utils/Owned.h"
    for (SugarLiteral& m : r) {
#include "checker/core/utils/Owned.h"
      if (m.name == nullptr) {
#include "checker/core/utils/Owned.h"
        if (m.negated == 1) return SugarLabel_false();
#include "checker/core/utils/Owned.h"
        m = l;
#include "checker/core/utils/Owned.h"
        placed = true;
#include "checker/core/utils/Owned.h"
        continue;
#include "checker/core/utils/Owned.h"
      }
#include "checker/core/utils/Owned.h"
      if (same_text(m.name, l.name)) {
#include "checker/core/utils/Owned.h"
        if (m.negated == l.negated) {
#include "checker/core/utils/Owned.h"
          present = true;
#include "checker/core/utils/Owned.h"
          break;
#include "checker/core/utils/Owned.h"
        }
#include "checker/core/utils/Owned.h"
        return SugarLabel_false();
#include "checker/core/utils/Owned.h"
      }
#include "checker/core/utils/Owned.h"
    }
#include "checker/core/utils/Owned.h"
    if (!present && !placed) r.push_back(l);
#include "checker/core/utils/Owned.h"
  }
#include "checker/core/utils/Owned.h"
  return r;
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
int SugarLiteral_compare_name(const SugarLiteral& a, const SugarLiteral& b) {
#include "checker/core/utils/Owned.h"
  if (a.name == nullptr && b.name == nullptr) return b.negated - a.negated;  // FALSE first
#include "checker/core/utils/Owned.h"
  if (a.name == nullptr) return -1;
#include "checker/core/utils/Owned.h"
  if (b.name == nullptr) return 1;
#include "checker/core/utils/Owned.h"
  return std::strcmp(a.name, b.name);
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
int SugarLiteral_compare(const SugarLiteral& a, const SugarLiteral& b) {
#include "checker/core/utils/Owned.h"
  const int c = SugarLiteral_compare_name(a, b);
#include "checker/core/utils/Owned.h"
  if (c != 0 || a.name == nullptr) return c;
#include "checker/core/utils/Owned.h"
  return b.negated - a.negated;  // negated first
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
int SugarLabel_conflict(const SugarLabel& x, const SugarLabel& y, SugarLabel* out) {
#include "checker/core/utils/Owned.h"
  SugarLabel l = x;
#include "checker/core/utils/Owned.h"
  l.insert(l.end(), y.begin(), y.end());
#include "checker/core/utils/Owned.h"
  std::stable_sort(l.begin(), l.end(),
#include "checker/core/utils/Owned.h"
                   [](const SugarLiteral& a, const SugarLiteral& b) { return SugarLiteral_compare(a, b) < 0; });
#include "checker/core/utils/Owned.h"
  l.erase(std::unique(l.begin(), l.end(),
#include "checker/core/utils/Owned.h"
                      [](const SugarLiteral& a, const SugarLiteral& b) { return SugarLiteral_compare(a, b) == 0; }),
#include "checker/core/utils/Owned.h"
          l.end());
#include "checker/core/utils/Owned.h"
  bool any_named = false;
#include "checker/core/utils/Owned.h"
  const SugarLiteral* previous = nullptr;
#include "checker/core/utils/Owned.h"
  for (const SugarLiteral& m : l) {
#include "checker/core/utils/Owned.h"
    if (m.name == nullptr) {
#include "checker/core/utils/Owned.h"
      if (m.negated == 1) return 1;
#include "checker/core/utils/Owned.h"
      continue;
#include "checker/core/utils/Owned.h"
    }
#include "checker/core/utils/Owned.h"
    if (previous != nullptr && same_text(previous->name, m.name)) return 1;
#include "checker/core/utils/Owned.h"
    previous = &m;
#include "checker/core/utils/Owned.h"
    any_named = true;
#include "checker/core/utils/Owned.h"
    if (out != nullptr) out->push_back(m);
#include "checker/core/utils/Owned.h"
  }
#include "checker/core/utils/Owned.h"
  if (out != nullptr && !any_named) out->push_back(SugarLiteral{nullptr, 0});
#include "checker/core/utils/Owned.h"
  return 0;
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
bool SugarLabel_normalise(SugarLabel& l) {
#include "checker/core/utils/Owned.h"
  std::stable_sort(l.begin(), l.end(),
#include "checker/core/utils/Owned.h"
                   [](const SugarLiteral& a, const SugarLiteral& b) { return SugarLiteral_compare(a, b) < 0; });
#include "checker/core/utils/Owned.h"
  l.erase(std::unique(l.begin(), l.end(),
#include "checker/core/utils/Owned.h"
                      [](const SugarLiteral& a, const SugarLiteral& b) { return SugarLiteral_compare(a, b) == 0; }),
#include "checker/core/utils/Owned.h"
          l.end());
#include "checker/core/utils/Owned.h"
  if (l.empty()) return true;
#include "checker/core/utils/Owned.h"
  if (l[0].name == nullptr && l[0].negated == 1) return false;
#include "checker/core/utils/Owned.h"
  if (l[0].name == nullptr && l.size() > 1) l.erase(l.begin());
#include "checker/core/utils/Owned.h"
  for (size_t i = 1; i < l.size(); ++i)
#include "checker/core/utils/Owned.h"
    if (SugarLiteral_compare_name(l[i - 1], l[i]) == 0) return false;
#include "checker/core/utils/Owned.h"
  return true;
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
void SugarStates_sort_by_id(SugarStates& s) {
#include "checker/core/utils/Owned.h"
  std::stable_sort(s.begin(), s.end(), [](const SugarState* a, const SugarState* b) { return a->id < b->id; });
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
SugarStates SugarState_list_links(const SugarStates& states) {
#include "checker/core/utils/Owned.h"
  SugarStates r;
#include "checker/core/utils/Owned.h"
  for (SugarState* s : states) r.push_back(static_cast<SugarState*>(s->slot1));
#include "checker/core/utils/Owned.h"
  return r;
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
std::vector<SugarStates> SugarInitial_drop_subsumed(const std::vector<SugarStates>& sets) {
#include "checker/core/utils/Owned.h"
  std::vector<const SugarStates*> kept;
#include "checker/core/utils/Owned.h"
  for (const SugarStates& a : sets) {
#include "checker/core/utils/Owned.h"
    bool dropped = false;
#include "checker/core/utils/Owned.h"
    for (const SugarStates& b : sets) {
#include "checker/core/utils/Owned.h"
      if (b.size() >= a.size()) continue;
#include "checker/core/utils/Owned.h"
      size_t count = 0;
#include "checker/core/utils/Owned.h"
      for (SugarState* x : a)
#include "checker/core/utils/Owned.h"
        for (SugarState* y : b) count += x == y ? 1 : 0;
#include "checker/core/utils/Owned.h"
      if (count == 0) continue;
#include "checker/core/utils/Owned.h"
      dropped = count == b.size();
#include "checker/core/utils/Owned.h"
      break;
#include "checker/core/utils/Owned.h"
    }
#include "checker/core/utils/Owned.h"
    if (!dropped && std::find(kept.begin(), kept.end(), &a) == kept.end()) kept.push_back(&a);
#include "checker/core/utils/Owned.h"
  }
#include "checker/core/utils/Owned.h"
  std::vector<SugarStates> r;
#include "checker/core/utils/Owned.h"
  for (const SugarStates* k : kept) r.push_back(*k);
#include "checker/core/utils/Owned.h"
  return r;
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"
