// Sequential composition: concatenation, fusion and the overlapping start
// used by until, through the joint moves of the second automaton's initial
// conjunctions (one outgoing transition chosen per state, labels conjoined,
// targets gathered); until and goto are built from them.
#include <algorithm>

#include "engines/core/sugar/SugarAutomaton.h"

namespace {

struct Move {
  SugarLabel label;
  SugarStates targets;
};

// The joint moves of one conjunction; the choice of the last state varies slowest.
void conjunction_moves(const SugarStates& q, std::vector<Move>& out) {
  // The list starts as one empty choice and each state multiplies it: states with moves t1, t2 and
  // u1, u2 give (t1,u1), (t2,u1), (t1,u2), (t2,u2). A state without outgoing transitions leaves no
  // choice at all, while an empty conjunction yields one TRUE move with no targets.
  std::vector<std::vector<SugarTransition*>> choices(1);
  for (SugarState* s : q) {
    std::vector<std::vector<SugarTransition*>> next;
    for (SugarTransition* t : s->outgoing)
      for (const auto& c : choices) {
        auto e = c;
        e.push_back(t);
        next.push_back(std::move(e));
      }
    choices = std::move(next);
  }
  for (const auto& c : choices) {
    Move m{SugarLabel_true(), {}};
    for (SugarTransition* t : c) {
      m.label = SugarLabel_and(t->label, m.label);
      m.targets.insert(m.targets.end(), t->targets.begin(), t->targets.end());
    }
    out.push_back(std::move(m));
  }
}

bool contains(const SugarStates& s, const SugarState* x) { return std::find(s.begin(), s.end(), x) != s.end(); }

}  // namespace

// Mode 0 or less starts b on the letter after a match of a, mode 1 on the last letter of the
// match. Modes 2 and 3 also start on that letter but keep a's own targets, so a runs on beside b.
// The result is a, changed in place.
SugarAutomaton* SugarAutomaton_concat(SugarAutomaton* a, SugarAutomaton* b, int mode) {
  // 1. Fresh copies of b's initial states, entered by no transition.
  std::vector<SugarStates> fresh_initial;
  // The originals stay because loops inside b may still enter them; only the copies are removed in
  // step 6.
  for (const SugarStates& k : b->initial) {
    SugarStates c;
    for (SugarState* s : k) {
      SugarState* f = SugarAutomaton_new_state(b);
      if (SugarAutomaton_is_accepting(b, s)) b->accepting.push_back(f);
      const std::list<SugarTransition*> outgoing = s->outgoing;
      for (SugarTransition* t : outgoing) SugarAutomaton_add_transition(b, f, t->targets, t->label, 0);
      c.push_back(f);
    }
    fresh_initial.push_back(std::move(c));
  }
  b->initial = fresh_initial;
  // 2. Joint moves.
  std::vector<Move> moves;
  for (const SugarStates& k : b->initial) conjunction_moves(k, moves);
  if (mode <= 0) {
    const SugarStates accepting = a->accepting;
    for (const Move& m : moves)
      for (SugarState* f : accepting) SugarAutomaton_add_transition(a, f, m.targets, m.label, 2);
  } else {
    const SugarStates accepting = a->accepting;
    for (SugarState* f : accepting) {
      // Outside mode 1 the new transitions keep f as a target, which would extend f->incoming
      // during the walk, hence the snapshot.
      const std::list<SugarTransition*> snapshot = f->incoming;
      for (SugarTransition* t : snapshot)
        for (const Move& m : moves) {
          SugarLabel label = t->label;
          for (const SugarLiteral& l : m.label) label = SugarLabel_and({l}, label);
          SugarStates targets;
          if (mode != 1) targets = t->targets;
          targets.insert(targets.end(), m.targets.begin(), m.targets.end());
          SugarAutomaton_add_transition(a, t->source, targets, label, 2);
        }
      if (mode != 1) {
        // A transition listed more than once must still be removed only once.
        std::vector<SugarTransition*> unique(snapshot.begin(), snapshot.end());
        std::sort(unique.begin(), unique.end());
        unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
        for (SugarTransition* t : unique) SugarAutomaton_remove_transition(t);
      }
      if (f->outgoing.empty()) {
        while (!f->incoming.empty()) SugarAutomaton_remove_transition(f->incoming.front());
        // Initial conjunctions holding f are dropped only if another one remains; when all of them
        // hold f, they all stay.
        size_t holding = 0;
        for (const SugarStates& k : a->initial) holding += contains(k, f) ? 1 : 0;
        if (holding > 0 && holding < a->initial.size())
          a->initial.erase(std::remove_if(a->initial.begin(), a->initial.end(),
                                          [f](const SugarStates& k) { return contains(k, f); }),
                           a->initial.end());
      }
    }
  }
  // 5. Accepting states.
  SugarStates in_initial;
  for (const SugarStates& k : b->initial) in_initial.insert(in_initial.end(), k.begin(), k.end());
  SugarStates later;
  bool empty_match = false;
  for (SugarState* f : b->accepting) {
    if (contains(in_initial, f)) empty_match = true;
    else later.push_back(f);
  }
  // If b matches the empty word, a match of a alone is already a match in mode 0, so a's accepting
  // states stay beside b's.
  if (mode == 3 || (mode == 0 && empty_match)) a->accepting.insert(a->accepting.end(), later.begin(), later.end());
  else a->accepting = later;
  // 6. The fresh initial states go.
  SugarStates once;
  for (SugarState* s : in_initial)
    if (!contains(once, s)) once.push_back(s);
  for (SugarState* s : once) {
    // The pointer leaves the accepting list before its state is removed, so the list absorbed into
    // a names no removed state.
    b->accepting.erase(std::remove(b->accepting.begin(), b->accepting.end(), s), b->accepting.end());
    SugarAutomaton_remove_state(s);
  }
  SugarAutomaton_absorb(a, b);
  return a;
}

// The frame is s0 to s1 on TRUE with a TRUE loop on s1, the loop coming from plus. Mode 2 then
// starts l on each letter the frame reads.
SugarAutomaton* SugarAutomaton_until(SugarAutomaton* l, SugarAutomaton* r, int strong) {
  SugarAutomaton* t = SugarAutomaton_literal(nullptr, 0, 0);
  SugarAutomaton_plus(t);
  SugarState* s0 = t->initial.front().front();
  SugarState* s1 = t->accepting.front();
  t = SugarAutomaton_concat(t, l, 2);
  const SugarStates x = t->accepting;
  // With both frame states accepting, r may start on the first letter, from s0, or after any
  // number of l letters, from s1.
  t->accepting = {s0, s1};
  t = SugarAutomaton_concat(t, r, 0);
  SugarStates acc = x;
  acc.insert(acc.end(), t->accepting.begin(), t->accepting.end());
  // s0 and s1 come back as accepting when r matches the empty word. s0 is always dropped; s1,
  // which waits for r, stays accepting only in the weak form.
  acc.erase(std::remove(acc.begin(), acc.end(), s0), acc.end());
  if (strong != 0) acc.erase(std::remove(acc.begin(), acc.end(), s1), acc.end());
  else if (!contains(acc, s1)) acc.push_back(s1);
  t->accepting = acc;
  return t;
}

// Reads any number of letters without name, then one with it. Star makes the start of r accepting,
// so p can match on the very first letter.
SugarAutomaton* SugarAutomaton_goto(const char* name) {
  SugarAutomaton* p = SugarAutomaton_literal(name, 0, 0);
  SugarAutomaton* r = SugarAutomaton_literal(name, 1, 0);
  SugarAutomaton_star(r);
  return SugarAutomaton_concat(r, p, 0);
}
