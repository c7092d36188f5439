// Dualisation of a nondeterministic automaton (every state reads the letter
// through an explicit case split over the atoms it tests, all compatible
// moves are taken together, acceptance is swapped) and the suffix
// implication built on it: whenever the SERE automaton has just matched,
// the property automaton must hold from that letter on.
#include <algorithm>

#include "engines/core/sugar/SugarAutomaton.h"

namespace {

// Valid only once slot1 has been filled: by dualize for the states of its input, by the suffix
// implication for those of b.
SugarState* image(SugarState* s) { return static_cast<SugarState*>(s->slot1); }

// Marks are a snapshot: later changes to the accepting list don't show in them until this runs
// again.
void mark_accepting(SugarAutomaton* a) {
  for (SugarState* s : a->states) s->mark = 0;
  for (SugarState* s : a->accepting) s->mark = 1;
}

// Appends a transition built by hand (no duplicate check) to the lists.
SugarTransition* raw_transition(SugarAutomaton* r, SugarState* source, const SugarLabel& label) {
  // Neither the source's outgoing list nor any incoming list is touched; the caller must enter the
  // transition in both. own keeps its position in the automaton's list.
  auto* t = new SugarTransition();
  t->label = label;
  t->source = source;
  t->own = r->transitions.insert(r->transitions.end(), t);
  return t;
}

void add_target_once(SugarTransition* c, SugarState* x) {
  if (std::find(c->targets.begin(), c->targets.end(), x) != c->targets.end()) return;
  c->targets.push_back(x);
  x->incoming.push_back(c);
}

// Sorts the targets by id and drops repeats, keeping the incoming lists in step.
void sort_targets(SugarTransition* t) {
  // One incoming entry is erased per occurrence of a target and one is put back per distinct
  // target. Targets 3, 1, 3 lose three entries and end as 1, 3 with two.
  for (SugarState* x : t->targets) {
    auto it = std::find(x->incoming.begin(), x->incoming.end(), t);
    if (it != x->incoming.end()) x->incoming.erase(it);
  }
  SugarStates sorted = t->targets;
  SugarStates_sort_by_id(sorted);
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  t->targets = sorted;
  for (SugarState* x : sorted) x->incoming.push_back(t);
}

}  // namespace

// The input keeps its structure, but its marks and slot1 are overwritten. Its transitions may have
// at most one target, since only the first is read.
SugarAutomaton* SugarAutomaton_dualize(PellumEnv* /*env*/, SugarAutomaton* a) {
  SugarAutomaton* r = SugarAutomaton_create();
  for (SugarState* s : a->states) s->slot1 = SugarAutomaton_new_state(r);
  // z is an accepting sink: the dual goes there wherever the input has no move for a letter.
  SugarState* z = SugarAutomaton_new_state(r);
  z->mark = 0;
  SugarAutomaton_add_transition(r, z, {z}, SugarLabel_true(), 0);
  mark_accepting(a);
  SugarStates accepting{z};
  for (SugarState* s : a->states) {
    SugarState* img = image(s);
    if (s->mark == 0) {
      accepting.push_back(img);
      if (s->outgoing.empty()) {
        SugarAutomaton_add_transition(r, img, {z}, SugarLabel_true(), 0);
        continue;
      }
    }
    SugarLabel n;
    for (SugarTransition* t : s->outgoing) n.insert(n.end(), t->label.begin(), t->label.end());
    std::stable_sort(n.begin(), n.end(), [](const SugarLiteral& x, const SugarLiteral& y) {
      return SugarLiteral_compare_name(x, y) < 0;
    });
    auto same_name = [](const SugarLiteral& x, const SugarLiteral& y) { return SugarLiteral_compare_name(x, y) == 0; };
    n.erase(std::unique(n.begin(), n.end(), same_name), n.end());
    // A nameless literal at the front is TRUE or FALSE and needs no case split when other atoms
    // follow, so it is skipped.
    const size_t d = n.size() >= 2 && n[0].name == nullptr ? 1 : 0;
    const size_t k = n.size() - d;
    // An accepting state without transitions ends here: its image is non-accepting and has no
    // moves.
    if (k == 0) continue;
    const size_t count = size_t{1} << k;
    // Each c is one assignment of the k atoms, with bit j set for a plain atom and clear for a
    // negated one. For atoms a, b and c = 1 the label is !b & a. The number of transitions doubles
    // with each atom.
    for (size_t c = 0; c < count; ++c) {
      SugarLabel label;
      for (size_t j = k; j-- > 0;) {
        const SugarLiteral& atom = n[d + j];
        const int bit = static_cast<int>((c >> j) & 1U);
        if (atom.name == nullptr) label.push_back(SugarLiteral{nullptr, bit == 0 ? 1 : 0});
        else label.push_back(SugarLiteral{atom.name, bit == 0 ? 1 : 0});
      }
      SugarTransition* tc = raw_transition(r, img, label);
      bool compatible = false;
      for (SugarTransition* t : s->outgoing) {
        if (SugarLabel_conflict(label, t->label, nullptr) != 0) continue;
        compatible = true;
        if (!t->targets.empty()) add_target_once(tc, image(t->targets.front()));
      }
      if (!compatible) add_target_once(tc, z);
      img->outgoing.push_back(tc);
    }
  }
  r->accepting = accepting;
  // The input may start in any of its initial states, so the dual must start in all of them: {s1},
  // {s2} becomes the single conjunction of both images.
  SugarStates init;
  for (const SugarStates& k : a->initial)
    for (SugarState* s : k) init.push_back(s);
  SugarStates_sort_by_id(init);
  init.erase(std::unique(init.begin(), init.end()), init.end());
  for (SugarState*& s : init) s = image(s);
  r->initial = {init};
  return r;
}

SugarAutomaton* SugarAutomaton_suffix_implication(PellumEnv* env, SugarAutomaton* a, SugarAutomaton* b,
                                                  int mode) {
  SugarAutomaton* u = SugarAutomaton_dualize(env, a);
  mark_accepting(u);
  // The non-accepting states of the dual are the images of a's accepting states, so entering one
  // means a has just matched. They must be collected before the next step makes every state of the
  // dual accepting, which leaves only b's part able to fail.
  SugarStates p;
  for (SugarState* s : u->states)
    if (s->mark == 0) p.push_back(s);
  u->accepting.assign(u->states.begin(), u->states.end());
  mark_accepting(b);
  for (SugarState* s : b->states) s->slot1 = SugarAutomaton_new_state(u);
  // The loop lets b's part read on after it has matched. Mode 2 adds it only where b has no move
  // of its own.
  if (mode >= 1)
    for (SugarState* f : b->accepting) {
      if (mode == 2 && !f->outgoing.empty()) continue;
      SugarAutomaton_add_transition(u, image(f), {image(f)}, SugarLabel_true(), 0);
    }
  for (SugarTransition* t : b->transitions) {
    SugarStates targets;
    for (SugarState* x : t->targets) targets.push_back(image(x));
    SugarLabel label;
    for (const SugarLiteral& l : t->label)
      label.push_back(l.name == nullptr ? l : SugarLiteral{SugarAutomaton_add_symbol(u, l.name), l.negated});
    SugarAutomaton_add_transition(u, image(t->source), targets, label, 0);
  }
  struct Move {
    SugarLabel label;
    SugarStates targets;
  };
  std::vector<SugarTransition*> removed;
  for (const SugarStates& d : b->initial) {
    std::vector<Move> moves;
    for (SugarState* s : d) {
      SugarState* img = image(s);
      if (moves.empty()) {
        for (SugarTransition* u_t : img->outgoing) moves.push_back({u_t->label, u_t->targets});
        continue;
      }
      // Each further state combines its transitions with the moves so far, and pairs with
      // conflicting labels are dropped: 2 moves and 3 transitions give at most 6.
      std::vector<Move> next;
      for (const Move& e : moves)
        for (SugarTransition* u_t : img->outgoing) {
          SugarLabel out;
          if (SugarLabel_conflict(u_t->label, e.label, &out) != 0) continue;
          SugarStates targets = e.targets;
          targets.insert(targets.end(), u_t->targets.begin(), u_t->targets.end());
          next.push_back({out, targets});
        }
      moves = std::move(next);
    }
    std::vector<SugarTransition*> made;
    // b starts on the letter that enters q, so v is replaced by transitions that also take b's
    // first move. An empty match of a is entered by no letter and starts nothing.
    for (const Move& e : moves)
      for (SugarState* q : p) {
        const std::list<SugarTransition*> incoming = q->incoming;
        for (SugarTransition* v : incoming) {
          SugarLabel out;
          if (SugarLabel_conflict(v->label, e.label, &out) == 0) {
            auto* w = raw_transition(u, v->source, out);
            v->source->outgoing.push_back(w);
            w->targets = e.targets;
            // A q without outgoing transitions is left out, as it would block the run on the next
            // letter.
            for (SugarState* x : v->targets)
              if (!(x == q && q->outgoing.empty())) w->targets.push_back(x);
            made.push_back(w);
          }
          // v goes even when the labels conflict: a match on a letter where b cannot start must
          // not survive.
          removed.push_back(v);
        }
      }
    // Incoming lists are filled only now, so the loop above doesn't meet its own new transitions
    // through another q.
    for (SugarTransition* w : made)
      for (SugarState* x : w->targets) x->incoming.push_back(w);
    for (SugarTransition* t : u->transitions) sort_targets(t);
  }
  // v was recorded once per move, and later moves still had to read it, so removal waits until
  // here and skips repeats.
  std::sort(removed.begin(), removed.end());
  removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
  for (SugarTransition* t : removed) SugarAutomaton_remove_transition(t);
  // In mode 3 every state of b accepts, so a started b may stay unfinished for ever.
  if (mode == 3) {
    for (SugarState* s : b->states) u->accepting.push_back(image(s));
  } else {
    for (SugarState* f : b->accepting) u->accepting.push_back(image(f));
  }
  return u;
}
