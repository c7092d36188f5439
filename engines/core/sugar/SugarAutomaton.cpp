// The automaton record: states, transitions, symbols, the label arithmetic
// that the constructions share and the orders on literals and states.
// Every lookup is a linear scan, as the automata stay small; states and
// transitions keep their own list positions so that removal is constant-time.
#include "engines/core/sugar/SugarAutomaton.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "checker/core/utils/Owned.h"

namespace {

char* dup_text(const char* s) {
  const size_t n = std::strlen(s) + 1;
  char* c = static_cast<char*>(std::malloc(n));
  std::memcpy(c, s, n);
  return c;
}

bool same_text(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

void erase_first(std::list<SugarTransition*>& l, SugarTransition* t) {
  auto it = std::find(l.begin(), l.end(), t);
  if (it != l.end()) l.erase(it);
}

// The automata alive under the outermost tracker, so that a construction
// that an error interrupts leaves nothing behind.
std::vector<SugarAutomaton*>* tracked = nullptr;

void forget(SugarAutomaton* aut) {
  if (tracked == nullptr) return;
  auto it = std::find(tracked->begin(), tracked->end(), aut);
  if (it != tracked->end()) tracked->erase(it);
}

}  // namespace

SugarAutomatonTracker::SugarAutomatonTracker() {
  if (tracked == nullptr) {
    tracked = &alive_;
    active_ = true;
  }
}

SugarAutomatonTracker::~SugarAutomatonTracker() {
  if (active_) tracked = nullptr;
}

void SugarAutomatonTracker::destroy_all() {
  if (!active_) return;
  const std::vector<SugarAutomaton*> alive = alive_;
  for (SugarAutomaton* a : alive) SugarAutomaton_destroy(a);
}

SugarAutomaton* SugarAutomaton_create() {
  auto* a = new SugarAutomaton();
  if (tracked != nullptr) tracked->push_back(a);
  return a;
}

void SugarAutomaton_destroy(SugarAutomaton* aut) {
  if (aut == nullptr) return;
  forget(aut);
  for (SugarState* s : aut->states) delete s;
  for (SugarTransition* t : aut->transitions) delete t;
  delete aut;
}

SugarState* SugarAutomaton_new_state(SugarAutomaton* aut) {
  auto* s = new SugarState();
  s->id = aut->next_id++;
  s->owner = aut;
  s->own = aut->states.insert(aut->states.end(), s);
  return s;
}

void SugarAutomaton_remove_state(SugarState* state) {
  if (!state->incoming.empty()) return;
  while (!state->outgoing.empty()) SugarAutomaton_remove_transition(state->outgoing.front());
  state->owner->states.erase(state->own);
  delete state;
}

bool SugarLiteral_same(const SugarLiteral& a, const SugarLiteral& b) {
  if (a.name == nullptr || b.name == nullptr) return a.name == b.name && a.negated == b.negated;
  return a.negated == b.negated && same_text(a.name, b.name);
}

namespace {

bool equal_transition(const SugarTransition* t, const SugarState* source, const SugarStates& targets,
                      const SugarLabel& label) {
  if (t->source != source || t->targets.size() != targets.size()) return false;
  size_t pairs = 0;
  for (SugarState* x : targets)
    for (SugarState* y : t->targets) pairs += x == y ? 1 : 0;
  if (pairs != targets.size()) return false;
  if (t->label.size() != label.size()) return false;
  bool all_identical = true;
  for (const SugarLiteral& l : label)
    for (const SugarLiteral& m : t->label) all_identical = all_identical && SugarLiteral_same(l, m);
  if (all_identical) return true;
  size_t named = 0;
  for (const SugarLiteral& l : label)
    for (const SugarLiteral& m : t->label)
      named += l.name != nullptr && m.name != nullptr && SugarLiteral_same(l, m) ? 1 : 0;
  return named == label.size();
}

}  // namespace

SugarTransition* SugarAutomaton_add_transition(SugarAutomaton* aut, SugarState* source, const SugarStates& targets,
                                               const SugarLabel& label, int mode) {
  SugarStates t_targets;
  if (mode <= 1) {
    t_targets = targets;
  } else {
    for (SugarState* x : targets)
      if (std::find(t_targets.begin(), t_targets.end(), x) == t_targets.end()) t_targets.push_back(x);
  }
  const SugarLabel l = label.empty() ? SugarLabel_true() : label;
  if (mode >= 1)
    for (SugarTransition* t : aut->transitions)
      if (equal_transition(t, source, t_targets, l)) return nullptr;
  auto* t = new SugarTransition();
  t->label = l;
  t->source = source;
  t->own = aut->transitions.insert(aut->transitions.end(), t);
  source->outgoing.push_back(t);
  for (SugarState* x : t_targets) {
    t->targets.push_back(x);
    x->incoming.push_back(t);
  }
  return t;
}

SugarTransition* SugarAutomaton_add_true_loop(SugarAutomaton* aut, SugarState* state) {
  return SugarAutomaton_add_transition(aut, state, {state}, SugarLabel_true(), 1);
}

void SugarAutomaton_remove_transition(SugarTransition* t) {
  erase_first(t->source->outgoing, t);
  for (SugarState* x : t->targets) erase_first(x->incoming, t);
  t->source->owner->transitions.erase(t->own);
  delete t;
}

const char* SugarAutomaton_add_symbol(SugarAutomaton* aut, const char* text) {
  for (const CString& s : aut->symbols)
    if (same_text(s.get(), text)) return s.get();
  aut->symbols.emplace_back(dup_text(text));
  return aut->symbols.back().get();
}

namespace {

// Points every named literal of aut at the first symbol of aut with its text.
void repoint_literals(SugarAutomaton* aut, const std::list<SugarTransition*>& transitions) {
  for (SugarTransition* t : transitions)
    for (SugarLiteral& l : t->label) {
      if (l.name == nullptr) continue;
      for (const CString& s : aut->symbols)
        if (same_text(s.get(), l.name)) {
          l.name = s.get();
          break;
        }
    }
}

}  // namespace

void SugarAutomaton_absorb(SugarAutomaton* aut, SugarAutomaton* other) {
  for (SugarState* s : other->states) {
    s->id = aut->next_id++;
    s->owner = aut;
  }
  auto first_moved = other->states.begin();
  aut->states.splice(aut->states.end(), other->states);
  for (auto it = first_moved; it != aut->states.end(); ++it) (*it)->own = it;
  // Each text moves to aut, or to dropped when aut has it already.
  std::list<CString> dropped;
  while (!other->symbols.empty()) {
    const auto s = other->symbols.begin();
    bool present = false;
    for (const CString& mine : aut->symbols) present = present || same_text(mine.get(), s->get());
    std::list<CString>& to = present ? dropped : aut->symbols;
    to.splice(to.end(), other->symbols, s);
  }
  // Labels of either automaton may name other's texts (compositions copy
  // labels across before absorbing).
  repoint_literals(aut, other->transitions);
  repoint_literals(aut, aut->transitions);
  dropped.clear();
  auto first_t = other->transitions.begin();
  aut->transitions.splice(aut->transitions.end(), other->transitions);
  for (auto it = first_t; it != aut->transitions.end(); ++it) (*it)->own = it;
  other->symbols.clear();
  forget(other);
  delete other;
}

void SugarAutomaton_adopt_symbols(SugarAutomaton* aut, const SugarAutomaton* from) {
  for (const CString& s : from->symbols) SugarAutomaton_add_symbol(aut, s.get());
  repoint_literals(aut, aut->transitions);
}

bool SugarAutomaton_is_accepting(const SugarAutomaton* aut, const SugarState* state) {
  return std::find(aut->accepting.begin(), aut->accepting.end(), state) != aut->accepting.end();
}

// ---------------------------------------------------------------- labels

SugarLabel SugarLabel_true() { return {SugarLiteral{nullptr, 0}}; }
SugarLabel SugarLabel_false() { return {SugarLiteral{nullptr, 1}}; }
bool SugarLabel_is_true(const SugarLabel& l) { return l.size() == 1 && l[0].name == nullptr && l[0].negated == 0; }
bool SugarLabel_is_false(const SugarLabel& l) { return l.size() == 1 && l[0].name == nullptr && l[0].negated == 1; }

SugarLabel SugarLabel_copy(const SugarLabel& l) { return l; }

SugarLabel SugarLabel_and(const SugarLabel& x, const SugarLabel& y) {
  SugarLabel r = y;
  auto has_false = [&r] {
    for (const SugarLiteral& m : r)
      if (m.name == nullptr && m.negated == 1) return true;
    return false;
  };
  for (const SugarLiteral& l : x) {
    if (l.name == nullptr) {
      if (l.negated == 1 || has_false()) return SugarLabel_false();
      continue;
    }
    bool placed = false;
    bool present = false;
    for (SugarLiteral& m : r) {
      if (m.name == nullptr) {
        if (m.negated == 1) return SugarLabel_false();
        m = l;
        placed = true;
        continue;
      }
      if (same_text(m.name, l.name)) {
        if (m.negated == l.negated) {
          present = true;
          break;
        }
        return SugarLabel_false();
      }
    }
    if (!present && !placed) r.push_back(l);
  }
  return r;
}

int SugarLiteral_compare_name(const SugarLiteral& a, const SugarLiteral& b) {
  if (a.name == nullptr && b.name == nullptr) return b.negated - a.negated;  // FALSE first
  if (a.name == nullptr) return -1;
  if (b.name == nullptr) return 1;
  return std::strcmp(a.name, b.name);
}

int SugarLiteral_compare(const SugarLiteral& a, const SugarLiteral& b) {
  const int c = SugarLiteral_compare_name(a, b);
  if (c != 0 || a.name == nullptr) return c;
  return b.negated - a.negated;  // negated first
}

int SugarLabel_conflict(const SugarLabel& x, const SugarLabel& y, SugarLabel* out) {
  SugarLabel l = x;
  l.insert(l.end(), y.begin(), y.end());
  std::stable_sort(l.begin(), l.end(),
                   [](const SugarLiteral& a, const SugarLiteral& b) { return SugarLiteral_compare(a, b) < 0; });
  l.erase(std::unique(l.begin(), l.end(),
                      [](const SugarLiteral& a, const SugarLiteral& b) { return SugarLiteral_compare(a, b) == 0; }),
          l.end());
  bool any_named = false;
  const SugarLiteral* previous = nullptr;
  for (const SugarLiteral& m : l) {
    if (m.name == nullptr) {
      if (m.negated == 1) return 1;
      continue;
    }
    if (previous != nullptr && same_text(previous->name, m.name)) return 1;
    previous = &m;
    any_named = true;
    if (out != nullptr) out->push_back(m);
  }
  if (out != nullptr && !any_named) out->push_back(SugarLiteral{nullptr, 0});
  return 0;
}

bool SugarLabel_normalise(SugarLabel& l) {
  std::stable_sort(l.begin(), l.end(),
                   [](const SugarLiteral& a, const SugarLiteral& b) { return SugarLiteral_compare(a, b) < 0; });
  l.erase(std::unique(l.begin(), l.end(),
                      [](const SugarLiteral& a, const SugarLiteral& b) { return SugarLiteral_compare(a, b) == 0; }),
          l.end());
  if (l.empty()) return true;
  if (l[0].name == nullptr && l[0].negated == 1) return false;
  if (l[0].name == nullptr && l.size() > 1) l.erase(l.begin());
  for (size_t i = 1; i < l.size(); ++i)
    if (SugarLiteral_compare_name(l[i - 1], l[i]) == 0) return false;
  return true;
}

void SugarStates_sort_by_id(SugarStates& s) {
  std::stable_sort(s.begin(), s.end(), [](const SugarState* a, const SugarState* b) { return a->id < b->id; });
}

SugarStates SugarState_list_links(const SugarStates& states) {
  SugarStates r;
  for (SugarState* s : states) r.push_back(static_cast<SugarState*>(s->slot1));
  return r;
}

std::vector<SugarStates> SugarInitial_drop_subsumed(const std::vector<SugarStates>& sets) {
  std::vector<const SugarStates*> kept;
  for (const SugarStates& a : sets) {
    bool dropped = false;
    for (const SugarStates& b : sets) {
      if (b.size() >= a.size()) continue;
      size_t count = 0;
      for (SugarState* x : a)
        for (SugarState* y : b) count += x == y ? 1 : 0;
      if (count == 0) continue;
      dropped = count == b.size();
      break;
    }
    if (!dropped && std::find(kept.begin(), kept.end(), &a) == kept.end()) kept.push_back(&a);
  }
  std::vector<SugarStates> r;
  for (const SugarStates* k : kept) r.push_back(*k);
  return r;
}
