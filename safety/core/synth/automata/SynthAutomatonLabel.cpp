// The synthesis classes of the automata library: an automaton with a sink,
// locations with a state condition and labels with three conditions split
// by time step. Everything else (numbering, initial set, transition lists,
// ownership of locations and labels) is the library's.
#include <cstdio>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "engines/core/automata/Automaton.h"
#include "safety/core/synth/synth.h"
#include "safety/core/synth/synthAutomaton.h"

// Extends the library's automata classes with plain node slots and wraps the library calls in
// typed functions, so that callers deal with the derived classes alone. Callers make the parts
// with the _create functions, attach conditions to them and then hand them to the add functions.
// Readers get the result as vectors built afresh from the library's own lists and sets. The
// downcasts on the way out are unchecked, so an automaton must be filled with these derived
// locations and labels only.
class SynthAutomatonLabel : public AutomataLabel {
 public:
  SynthAutomatonLabel() : AutomataLabel(AUTOMATA_LABEL_BDD) {}
  // The label's conditions are its own three fields.
  void set_expr(Node* /*e*/) override {
    std::fputs("Expression member of a Synth Label must not be set directly.", stderr);
    synth_invalid_code("synth_automaton_label_set_expr", __LINE__);
  }
  Node* current_cond = nullptr;
  Node* next_cond = nullptr;
  Node* input_cond = nullptr;

 protected:
  // Protected, so code outside the class hierarchy cannot delete a label directly.
  ~SynthAutomatonLabel() override = default;
};

class SynthAutomatonLoc : public AutomataLoc {
 public:
  SynthAutomatonLoc() : AutomataLoc(AUTOMATA_LABEL_BDD, false) {}
  // Null until set. The setter overwrites the pointer and does nothing with the node it replaces.
  Node* expr = nullptr;

 protected:
  ~SynthAutomatonLoc() override = default;
};

class SynthAutomaton : public AbstractAutomaton {
 public:
  SynthAutomaton() = default;

 protected:
  ~SynthAutomaton() override = default;
};

SynthAutomaton* SynthAutomaton_create() { return new SynthAutomaton(); }
// Goes through the base call, since the protected destructor cannot be reached from here.
void SynthAutomaton_destroy(SynthAutomaton* self) { AbstractAutomaton_destroy(self); }
SynthAutomatonLoc* SynthAutomatonLoc_create() { return new SynthAutomatonLoc(); }
SynthAutomatonLabel* SynthAutomatonLabel_create() { return new SynthAutomatonLabel(); }

Node* SynthAutomatonLoc_get_expr(const SynthAutomatonLoc* self) { return self->expr; }
void SynthAutomatonLoc_set_expr(SynthAutomatonLoc* self, Node* expr) { self->expr = expr; }
SynthAutomatonLoc* SynthAutomaton_get_sink(const SynthAutomaton* self) {
  // The cast holds as long as the sink was stored through SynthAutomaton_set_sink, which takes
  // only this location class.
  return static_cast<SynthAutomatonLoc*>(self->sink);
}
// Only records the pointer and adds nothing to the location list; synth_automaton_add_location
// does that.
void SynthAutomaton_set_sink(SynthAutomaton* self, SynthAutomatonLoc* sink) { self->sink = sink; }
Node* SynthAutomatonLabel_get_current_cond(const SynthAutomatonLabel* self) { return self->current_cond; }
Node* SynthAutomatonLabel_get_next_cond(const SynthAutomatonLabel* self) { return self->next_cond; }
Node* SynthAutomatonLabel_get_input_cond(const SynthAutomatonLabel* self) { return self->input_cond; }
void SynthAutomatonLabel_set_current_cond(SynthAutomatonLabel* self, Node* c) { self->current_cond = c; }
void SynthAutomatonLabel_set_next_cond(SynthAutomatonLabel* self, Node* c) { self->next_cond = c; }
void SynthAutomatonLabel_set_input_cond(SynthAutomatonLabel* self, Node* c) { self->input_cond = c; }

void synth_automaton_add_location(SynthAutomaton* a, SynthAutomatonLoc* loc) { AbstractAutomaton_add_location(a, loc); }

void synth_automaton_add_initial(SynthAutomaton* a, SynthAutomatonLoc* loc) {
  AbstractAutomaton_add_initial_location(a, loc);
}

void synth_automaton_add_transition(PellumEnv* env, SynthAutomatonLoc* from, SynthAutomatonLoc* to,
                                    SynthAutomatonLabel* label) {
  // The library call takes the error manager as an argument, which is the only use of env here.
  AutomataLoc_add_transition(from, to, label, PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER));
}

std::vector<SynthAutomatonLoc*> synth_automaton_locations(const SynthAutomaton* a) {
  // A fresh vector of borrowed pointers: changing it leaves the automaton as it was, and locations
  // added later do not show up in it.
  std::vector<SynthAutomatonLoc*> out;
  for (LinkedStackIter i = LinkedStack_first(AbstractAutomaton_get_locations(a)); !LinkedStackIter_is_end(i);
       i = LinkedStackIter_next(i)) {
    out.push_back(static_cast<SynthAutomatonLoc*>(LinkedStackIter_element(i)));
  }
  return out;
}

std::vector<SynthAutomatonLoc*> synth_automaton_initials(const SynthAutomaton* a) {
  std::vector<SynthAutomatonLoc*> out;
  Set* set = AbstractAutomaton_get_initial_locations(a);
  for (Set_Iterator_t it = Set_first_iter(set); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    // Unlike a static cast, this one adjusts no address, so it relies on the library's location
    // base standing at the start of the derived object.
    out.push_back(reinterpret_cast<SynthAutomatonLoc*>(Set_get_member(set, it)));
  }
  return out;
}

int synth_automaton_count(const SynthAutomaton* a) { return AbstractAutomaton_get_locations_count(a); }

int synth_loc_id(const SynthAutomatonLoc* loc) { return AutomataLoc_get_id(loc); }

// Pairs the destination of each transition with its label, in the order of the library's list.
std::vector<std::pair<SynthAutomatonLoc*, SynthAutomatonLabel*>> synth_loc_transitions(const SynthAutomatonLoc* loc) {
  std::vector<std::pair<SynthAutomatonLoc*, SynthAutomatonLabel*>> out;
  for (LinkedStackIter i = LinkedStack_first(AutomataLoc_get_transitions(loc)); !LinkedStackIter_is_end(i);
       i = LinkedStackIter_next(i)) {
    auto* t = static_cast<AutomataTransition*>(LinkedStackIter_element(i));
    out.emplace_back(static_cast<SynthAutomatonLoc*>(AutomataTransition_get_dest(t)),
                     static_cast<SynthAutomatonLabel*>(AutomataTransition_get_label(t)));
  }
  return out;
}
