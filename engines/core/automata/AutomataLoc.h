// Locations (states) of an automaton and their transitions.
//
// A location owns its outgoing transitions; a transition owns its label. All
// labels of a location's transitions have the location's label type. A
// location is created free-standing and handed to an automaton, which numbers
// it (1, 2, ...) and owns it from then on. Transitions are kept on a
// LinkedStack: the newest is on top and iteration starts with it.
//
//   for (LinkedStackIter i = LinkedStack_first(AutomataLoc_get_transitions(loc));
//        !LinkedStackIter_is_end(i); i = LinkedStackIter_next(i)) {
//     auto* t = static_cast<AutomataTransition*>(LinkedStackIter_element(i));
//     ... AutomataTransition_get_dest(t), AutomataTransition_get_label(t) ...
//   }
#pragma once

#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/object.h"

class BddEnc;
class ErrorMgr;
class AutomataLabel;
class AutomataOptions;
class Automaton;
struct Set;
struct Node;

// Automaton and location types.
enum AutomataType : int {
  AUTOMATA_DETERMINISTIC = 0,
  AUTOMATA_NONDETERMINISTIC = 1,
  AUTOMATA_UNKNOWN_TYPE = 2
};

class AutomataLoc : public Object {
 public:
  AutomataLoc(int label_type, bool memoize_support);
  void finalize(void* arg) override;

  int id = -1;
  bool final = false;
  int type = AUTOMATA_DETERMINISTIC;
  int label_type;
  bool complete = false;
  int num_transitions = 0;
  LinkedStack* transitions;  // owned, of AutomataTransition
  bool memoize_support;
  Set* support = nullptr;  // owned

 protected:
  ~AutomataLoc() override;
};

// A location with a name (the state-machine export uses them).
class AutomataNamedLoc : public AutomataLoc {
 public:
  AutomataNamedLoc(int label_type, bool memoize_support) : AutomataLoc(label_type, memoize_support) {}
  CString name;  // null when unnamed

 protected:
  ~AutomataNamedLoc() override = default;
};

// A named location of a hybrid automaton with two expression lists.
class AutomataHybridLoc : public AutomataNamedLoc {
 public:
  explicit AutomataHybridLoc(int label_type);
  Olist* first;   // owned
  Olist* second;  // owned

 protected:
  ~AutomataHybridLoc() override;
};

// A hybrid location with a third expression list.
class AutomataHybridLocEx : public AutomataHybridLoc {
 public:
  explicit AutomataHybridLocEx(int label_type);
  Olist* third;  // owned

 protected:
  ~AutomataHybridLocEx() override;
};

// A transition: its destination (not owned) and its label (owned).
struct AutomataTransition {
  AutomataLoc* dest;
  AutomataLabel* label;
};

AutomataTransition* AutomataTransition_create(AutomataLoc* dest, AutomataLabel* label);
AutomataLoc* AutomataTransition_get_dest(const AutomataTransition* self);
void AutomataTransition_set_dest(AutomataTransition* self, AutomataLoc* dest);
AutomataLabel* AutomataTransition_get_label(const AutomataTransition* self);
void AutomataTransition_set_label(AutomataTransition* self, AutomataLabel* label);
// Destroys the label and the record.
void AutomataTransition_destroy(AutomataTransition* self);

AutomataLoc* AutomataLoc_create(int label_type, bool memoize_support);
// Destroys every transition, the transition list and the support.
void AutomataLoc_destroy(AutomataLoc* self);
// A new location of the given label type and memoize flag; with copy_final it
// takes the final flag of the given location.
AutomataLoc* AutomataLoc_create_like(const AutomataLoc* self, bool copy_final, int label_type,
                                     bool memoize_support);

int AutomataLoc_get_id(const AutomataLoc* self);
void AutomataLoc_set_id(AutomataLoc* self, int id);
bool AutomataLoc_is_final(const AutomataLoc* self);
// The same flag under the name the temporal-logic translations use.
bool AutomataLoc_is_accepting(const AutomataLoc* self);
void AutomataLoc_set_final(AutomataLoc* self, bool final);
int AutomataLoc_get_type(const AutomataLoc* self);
void AutomataLoc_set_type(AutomataLoc* self, int type);
bool AutomataLoc_is_complete(const AutomataLoc* self);
void AutomataLoc_set_complete(AutomataLoc* self, bool complete);
int AutomataLoc_get_num_transitions(const AutomataLoc* self);
// The location's own list of transitions (newest first).
LinkedStack* AutomataLoc_get_transitions(const AutomataLoc* self);

// Adds a transition to dest labelled with label (which the transition takes).
// A label of another type than the location's is an internal error ("Different
// label types used in an operation- old %d and new %d").
AutomataTransition* AutomataLoc_add_transition(AutomataLoc* self, AutomataLoc* dest,
                                               AutomataLabel* label, ErrorMgr* errmgr);
// The variables of the location's labels; the location owns the set.
Set* AutomataLoc_get_support(AutomataLoc* self);
// 1 when two outgoing labels intersect, else 0; also stored as its type.
int AutomataLoc_compute_type(AutomataLoc* self);
// One transition per destination, labelled with the union of the labels.
void AutomataLoc_merge_transitions(AutomataLoc* self);
// Adds a transition to sink for the letters no transition reads (when there
// are some); marks the location complete. True when a transition was added.
bool AutomataLoc_complete(AutomataLoc* self, AutomataLoc* sink, BddEnc* bdd_enc);
// Destroys every transition (the count is left as it was).
void AutomataLoc_remove_transitions(AutomataLoc* self);

AutomataNamedLoc* AutomataNamedLoc_create(int label_type, bool memoize_support);
AutomataNamedLoc* AutomataNamedLoc_create_from_options(const AutomataOptions* options);
const char* AutomataNamedLoc_get_name(const AutomataNamedLoc* self);
void AutomataNamedLoc_set_name(AutomataNamedLoc* self, const char* name);
bool AutomataNamedLoc_has_same_name(const AutomataNamedLoc* a, const AutomataNamedLoc* b);
// A named location from the options with the final flag and a copy of the
// name, added to the automaton; returns it.
AutomataNamedLoc* Automaton_add_named_location(const AutomataOptions* options, Automaton* automaton,
                                               bool final, const char* name);

AutomataHybridLoc* AutomataHybridLoc_create(int label_type);
AutomataHybridLocEx* AutomataHybridLocEx_create(int label_type);

// Calls f on every transition of the location (newest first).
template <class F> void AutomataLoc_for_each_transition(const AutomataLoc* loc, F&& f) {
  for (LinkedStackIter i = LinkedStack_first(AutomataLoc_get_transitions(loc)); !LinkedStackIter_is_end(i);
       i = LinkedStackIter_next(i)) {
    f(static_cast<AutomataTransition*>(LinkedStackIter_element(i)));
  }
}
// Calls f on every location of a stack of locations (top first).
template <class F> void AutomataLoc_for_each_in(const LinkedStack* locations, F&& f) {
  for (LinkedStackIter i = LinkedStack_first(locations); !LinkedStackIter_is_end(i); i = LinkedStackIter_next(i)) {
    f(static_cast<AutomataLoc*>(LinkedStackIter_element(i)));
  }
}
