// Locations and transitions of automata: adding transitions under one label
// type, the support of a location's labels, the determinism check by pairwise
// label intersection, merging parallel transitions and completion toward a
// sink.
#include "engines/core/automata/AutomataLoc.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/automata/Automaton.h"
#include "engines/core/automata/labels/AutomataLabel.h"

// ---- transitions ----

AutomataTransition* AutomataTransition_create(AutomataLoc* dest, AutomataLabel* label) {
  // The record takes over the label but only points at dest, so dest must outlive the transition.
  // No label type check happens here; that is done by AutomataLoc_add_transition.
  return new AutomataTransition{dest, label};
}
AutomataLoc* AutomataTransition_get_dest(const AutomataTransition* self) { return self->dest; }
void AutomataTransition_set_dest(AutomataTransition* self, AutomataLoc* dest) { self->dest = dest; }
AutomataLabel* AutomataTransition_get_label(const AutomataTransition* self) { return self->label; }
// Replaces the pointer alone. The label held before is not destroyed here, so the caller must
// already have taken it or must dispose of it.
void AutomataTransition_set_label(AutomataTransition* self, AutomataLabel* label) { self->label = label; }
void AutomataTransition_destroy(AutomataTransition* self) {
  AutomataLabel_destroy(self->label);
  delete self;
}

// ---- locations ----

AutomataLoc::AutomataLoc(int label_type, bool memoize_support)
    : label_type(label_type), transitions(LinkedStack_create()), memoize_support(memoize_support) {}

// The transitions go first, because the stack holds plain pointers and destroying it would not
// free their labels. Destinations are not followed, so cycles and self loops between locations
// need no special order of destruction. The support may still be null at this point if it was
// never computed.
AutomataLoc::~AutomataLoc() {
  AutomataLoc_remove_transitions(this);
  LinkedStack_destroy(transitions);
  Set_release(support);
}

// The destructor is protected, so outside code cannot delete a location directly. Deleting through
// the virtual destructor here also frees the name and the expression lists of the derived
// locations.
void AutomataLoc::finalize(void*) { delete this; }

AutomataHybridLoc::AutomataHybridLoc(int label_type)
    : AutomataNamedLoc(label_type, false), first(Olist_create()), second(Olist_create()) {}
AutomataHybridLoc::~AutomataHybridLoc() {
  Olist_destroy(first);
  Olist_destroy(second);
}
AutomataHybridLocEx::AutomataHybridLocEx(int label_type) : AutomataHybridLoc(label_type), third(Olist_create()) {}
AutomataHybridLocEx::~AutomataHybridLocEx() { Olist_destroy(third); }

AutomataLoc* AutomataLoc_create(int label_type, bool memoize_support) {
  return new AutomataLoc(label_type, memoize_support);
}
void AutomataLoc_destroy(AutomataLoc* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}
// Only the final flag can be carried over. Id, type, completeness and transitions start at their
// defaults, so Automaton_copy_transition sets type and completeness itself afterwards.
AutomataLoc* AutomataLoc_create_like(const AutomataLoc* self, bool copy_final, int label_type,
                                     bool memoize_support) {
  AutomataLoc* l = AutomataLoc_create(label_type, memoize_support);
  if (copy_final) l->final = self->final;
  return l;
}

int AutomataLoc_get_id(const AutomataLoc* self) { return self->id; }
void AutomataLoc_set_id(AutomataLoc* self, int id) { self->id = id; }
bool AutomataLoc_is_final(const AutomataLoc* self) { return self->final; }
bool AutomataLoc_is_accepting(const AutomataLoc* self) { return self->final; }
// Changes the flag alone. For a location already in an Automaton, use
// Automaton_set_location_final, which also keeps the list of final locations in step.
void AutomataLoc_set_final(AutomataLoc* self, bool final) { self->final = final; }
int AutomataLoc_get_type(const AutomataLoc* self) { return self->type; }
void AutomataLoc_set_type(AutomataLoc* self, int type) { self->type = type; }
bool AutomataLoc_is_complete(const AutomataLoc* self) { return self->complete; }
void AutomataLoc_set_complete(AutomataLoc* self, bool complete) { self->complete = complete; }
int AutomataLoc_get_num_transitions(const AutomataLoc* self) { return self->num_transitions; }
LinkedStack* AutomataLoc_get_transitions(const AutomataLoc* self) { return self->transitions; }

AutomataTransition* AutomataLoc_add_transition(AutomataLoc* self, AutomataLoc* dest, AutomataLabel* label,
                                               ErrorMgr* errmgr) {
  if (label->get_type() != self->label_type) {
    ErrorMgr_internal_error(errmgr, "%s- old %d and new %d", "Different label types used in an operation",
                            self->label_type, label->get_type());
  }
  AutomataTransition* t = AutomataTransition_create(dest, label);
  // With memoization the support grows with each added label, so AutomataLoc_get_support can
  // return it without walking the transitions. A transition pushed straight onto the stack would
  // be missing from it, and from num_transitions too.
  if (self->memoize_support) {
    Set* s = label->get_support();
    self->support = Set_union(self->support, s);
    Set_release(s);
  }
  LinkedStack_push(self->transitions, t);
  ++self->num_transitions;
  return t;
}

Set* AutomataLoc_get_support(AutomataLoc* self) {
  // The memoized set is null until the first transition is added.
  if (self->memoize_support) return self->support;
  Set* all = Set_make_empty();
  AutomataLoc_for_each_transition(self, [&](AutomataTransition* t) {
    Set* s = t->label->get_support();
    all = Set_union(all, s);
    Set_release(s);
  });
  // The previous result is released on each call without memoization, so a set obtained earlier
  // must not be used after asking the same location again.
  Set_release(self->support);
  self->support = all;
  return all;
}

int AutomataLoc_compute_type(AutomataLoc* self) {
  for (LinkedStackIter i = LinkedStack_first(self->transitions); !LinkedStackIter_is_end(i);
       i = LinkedStackIter_next(i)) {
    auto* t1 = static_cast<AutomataTransition*>(LinkedStackIter_element(i));
    // Starting after i visits each unordered pair once: three transitions give the pairs (1,2),
    // (1,3) and (2,3). With fewer than two transitions nothing is compared and the location is
    // deterministic.
    for (LinkedStackIter j = LinkedStackIter_next(i); !LinkedStackIter_is_end(j); j = LinkedStackIter_next(j)) {
      auto* t2 = static_cast<AutomataTransition*>(LinkedStackIter_element(j));
      // Destinations play no part in the test. Labels p and p | q leading to the same location
      // still make it nondeterministic; merging the transitions first leaves one label and removes
      // that overlap.
      AutomataLabel* both = t1->label->intersection(t2->label);
      const bool sat = both->is_sat();
      // The intersection is a new label owned here, so its satisfiability is saved first and it is
      // destroyed before the early return can skip it.
      AutomataLabel_destroy(both);
      if (sat) return self->type = AUTOMATA_NONDETERMINISTIC;
    }
  }
  return self->type = AUTOMATA_DETERMINISTIC;
}

void AutomataLoc_merge_transitions(AutomataLoc* self) {
  LinkedStack* kept = LinkedStack_create();
  std::unordered_map<AutomataLoc*, AutomataTransition*> by_dest;
  int count = 0;
  // Empties the old stack while filling the new one. For labels p to A, q to B and r to A, the
  // first two are kept and r is folded into the first, giving p | r to A and q to B with a count
  // of 2. Popping and pushing also reverses the order of the transitions that remain.
  while (!LinkedStack_is_empty(self->transitions)) {
    auto* t = static_cast<AutomataTransition*>(LinkedStack_pop(self->transitions));
    auto found = by_dest.find(t->dest);
    if (found == by_dest.end()) {
      LinkedStack_push(kept, t);
      by_dest.emplace(t->dest, t);
      ++count;
      continue;
    }
    // The union is built before either operand is destroyed, since it reads both. The kept record
    // then takes the new label, and destroying t frees the absorbed label with its record.
    AutomataLabel* merged = found->second->label->union_with(t->label);
    AutomataLabel_destroy(found->second->label);
    found->second->label = merged;
    AutomataTransition_destroy(t);
  }
  LinkedStack_destroy(self->transitions);
  self->transitions = kept;
  self->num_transitions = count;
}

bool AutomataLoc_complete(AutomataLoc* self, AutomataLoc* sink, BddEnc* bdd_enc) {
  PellumEnv* env = bdd_enc->environment();
  auto* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  if (!LinkedStack_is_empty(self->transitions)) {
    Node* covered = nullptr;
    AutomataLoc_for_each_transition(self, [&](AutomataTransition* t) {
      covered = covered == nullptr ? t->label->get_expr() : ExprMgr_or(exprs, covered, t->label->get_expr());
    });
    // The remainder is the negation of the disjunction of all labels. With labels p and !p & q it
    // is !(p | (!p & q)), that is !p & !q, and this becomes the label toward the sink.
    AutomataLabel* rest =
        automata_create_label_from_expr(self->label_type, bdd_enc, ExprMgr_not(exprs, covered));
    self->complete = true;
    // An unsatisfiable remainder means the labels already cover each letter. The label was never
    // handed to a transition, so it is destroyed here, and the false result tells
    // Automaton_complete_location that the sink was not used.
    if (!rest->is_sat()) {
      AutomataLabel_destroy(rest);
      return false;
    }
    AutomataLoc_add_transition(self, sink, rest, errmgr);
    return true;
  }
  self->complete = true;
  if (self == sink) return false;
  // With no transitions there is no disjunction to negate, so the whole alphabet goes to the sink
  // under the label true.
  AutomataLoc_add_transition(self, sink,
                             automata_create_label_from_expr(self->label_type, bdd_enc, ExprMgr_true(exprs)),
                             errmgr);
  return true;
}

void AutomataLoc_remove_transitions(AutomataLoc* self) {
  while (!LinkedStack_is_empty(self->transitions)) {
    AutomataTransition_destroy(static_cast<AutomataTransition*>(LinkedStack_pop(self->transitions)));
  }
}

// ---- named and hybrid locations ----

AutomataNamedLoc* AutomataNamedLoc_create(int label_type, bool memoize_support) {
  return new AutomataNamedLoc(label_type, memoize_support);
}
AutomataNamedLoc* AutomataNamedLoc_create_from_options(const AutomataOptions* options) {
  return AutomataNamedLoc_create(options->label_type, options->memoize_support);
}
const char* AutomataNamedLoc_get_name(const AutomataNamedLoc* self) { return self->name.get(); }
void AutomataNamedLoc_set_name(AutomataNamedLoc* self, const char* name) {
  // The copy is made before reset drops the old string, so passing the location's own current name
  // works. Null clears the name.
  self->name.reset(name != nullptr ? strdup(name) : nullptr);
}
bool AutomataNamedLoc_has_same_name(const AutomataNamedLoc* a, const AutomataNamedLoc* b) {
  // Two unnamed locations count as having the same name; an unnamed and a named one do not. This
  // also keeps null away from strcmp.
  if (a->name == nullptr || b->name == nullptr) return a->name == b->name;
  return std::strcmp(a->name.get(), b->name.get()) == 0;
}
AutomataNamedLoc* Automaton_add_named_location(const AutomataOptions* options, Automaton* automaton, bool final,
                                               const char* name) {
  AutomataNamedLoc* l = AutomataNamedLoc_create_from_options(options);
  // The final flag must be set before add_location, because Automaton::add_location reads it to
  // decide whether the location enters the list of final locations.
  l->final = final;
  AutomataNamedLoc_set_name(l, name);
  automaton->add_location(l);
  return l;
}

AutomataHybridLoc* AutomataHybridLoc_create(int label_type) { return new AutomataHybridLoc(label_type); }
AutomataHybridLocEx* AutomataHybridLocEx_create(int label_type) { return new AutomataHybridLocEx(label_type); }
