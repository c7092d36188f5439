// Automata: building, copying between automata, emptiness, copy and trim.
//
// Trim is one depth-first walk that marks co-reachable locations as soon as
// a final location (or a location already known to reach one) is met,
// propagating the mark backwards through the predecessor lists recorded so
// far; the result keeps the locations that are both reachable and
// co-reachable.
#include "engines/core/automata/Automaton.h"

#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/PkgLog.h"

namespace {

constexpr const char* kUnit = "core/automata/Automaton";

ErrorMgr* errors_of(const AutomataOptions* o) {
  return PellumEnv_get<ErrorMgr>(o->environment(), ENV_ERROR_MANAGER);
}

}  // namespace

// ---- the abstract automaton ----

AbstractAutomaton::AbstractAutomaton() : locations(LinkedStack_create()) {}

// The automaton owns what is on its locations stack. A sink is freed through that stack as well,
// so it must have been added with add_location; the sink pointer itself is not destroyed
// separately.
AbstractAutomaton::~AbstractAutomaton() {
  while (!LinkedStack_is_empty(locations)) AutomataLoc_destroy(static_cast<AutomataLoc*>(LinkedStack_pop(locations)));
  LinkedStack_destroy(locations);
  Set_release(initial_locations);
}

void AbstractAutomaton::finalize(void*) { delete this; }

void AbstractAutomaton::add_initial_location(AutomataLoc* loc) {
  // Sets hold Node pointers, so the location is stored under a cast and must be cast back when
  // read, as Automaton_get_initial_location does. Its members are not expressions. The location
  // must also be passed to add_location, since this set does not number or own it.
  initial_locations = Set_add_member(initial_locations, reinterpret_cast<Node*>(loc));
}

int AbstractAutomaton::get_num_transitions() const {
  int n = 0;
  // Sums the stored counters rather than walking the transitions, so the result is right only
  // while transitions are added through AutomataLoc_add_transition.
  AutomataLoc_for_each_in(locations, [&](AutomataLoc* l) { n += l->num_transitions; });
  return n;
}

int AbstractAutomaton::new_location_id(const AutomataOptions* options, bool final) {
  AutomataLoc* l = new_location_from_options(options);
  // Set before the virtual add_location call, which files final locations in an Automaton at that
  // moment.
  l->final = final;
  add_location(l);
  return l->id;
}

void AbstractAutomaton::print(PellumEnv*, std::FILE*) const {
  Utils_stop_invalid_code(kUnit, __LINE__, "abstract_automaton_print");
}
void AbstractAutomaton::print_dot(PellumEnv*, std::FILE*) const {
  Utils_stop_invalid_code(kUnit, __LINE__, "abstract_automaton_print_dot");
}

AutomataLoc* AbstractAutomaton::new_location(int label_type, bool memoize) const {
  return AutomataLoc_create(label_type, memoize);
}
AutomataLoc* AbstractAutomaton::new_location_from_options(const AutomataOptions* options) const {
  return new_location(options->label_type, options->memoize_support);
}

void AbstractAutomaton::add_location(AutomataLoc* loc) {
  // Ids are dense and start at 1. The walks below rely on this when they index vectors of
  // num_locations + 1 entries by id, leaving entry 0 unused. Adding a location to a second
  // automaton would overwrite its id and break the first one's indexing.
  loc->id = ++num_locations;
  LinkedStack_push(locations, loc);
}

// Counts the transitions that repeat a destination already seen from the same location:
// destinations 2, 3, 2, 2 add 2 to the total. It is zero when each location has at most one
// transition per destination, as after AutomataLoc_merge_transitions.
int AbstractAutomaton::count_repeated_destinations() const {
  int total = 0;
  AutomataLoc_for_each_in(locations, [&](AutomataLoc* l) {
    std::vector<int> seen;
    AutomataLoc_for_each_transition(l, [&](AutomataTransition* t) {
      for (int id : seen) {
        if (id == t->dest->id) {
          ++total;
          // Leaves only the callback for this transition; the walk goes on with the next one.
          return;
        }
      }
      seen.push_back(t->dest->id);
    });
  });
  return total;
}

AbstractAutomaton* AbstractAutomaton_create() { return new AbstractAutomaton(); }
void AbstractAutomaton_destroy(AbstractAutomaton* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}
LinkedStack* AbstractAutomaton_get_locations(const AbstractAutomaton* self) { return self->get_locations(); }
Set* AbstractAutomaton_get_initial_locations(const AbstractAutomaton* self) {
  return self->get_initial_locations();
}
void AbstractAutomaton_add_initial_location(AbstractAutomaton* self, AutomataLoc* loc) {
  self->add_initial_location(loc);
}
void AbstractAutomaton_add_location(AbstractAutomaton* self, AutomataLoc* loc) { self->add_location(loc); }
int AbstractAutomaton_get_num_locations(const AbstractAutomaton* self) { return self->get_num_locations(); }
int AbstractAutomaton_get_locations_count(const AbstractAutomaton* self) { return self->get_num_locations(); }
int AbstractAutomaton_get_num_transitions(const AbstractAutomaton* self) { return self->get_num_transitions(); }
int AbstractAutomaton_new_location_id(AbstractAutomaton* self, const AutomataOptions* options, bool final) {
  return self->new_location_id(options, final);
}
int AbstractAutomaton_count_repeated_destinations(const AbstractAutomaton* self) {
  return self->count_repeated_destinations();
}
AutomataLoc* AbstractAutomaton_get_sink(const AbstractAutomaton* self) { return self->sink; }
void AbstractAutomaton_set_sink(AbstractAutomaton* self, AutomataLoc* sink) { self->sink = sink; }

// ---- the automaton ----

Automaton::Automaton() : final_locations(LinkedStack_create()) {}
// Only the list is destroyed. Its locations are borrowed from the locations stack, which the base
// destructor empties afterwards.
Automaton::~Automaton() { LinkedStack_destroy(final_locations); }

void Automaton::add_location(AutomataLoc* loc) {
  AbstractAutomaton::add_location(loc);
  // The flag is looked at only now, so a later change has to go through
  // Automaton_set_location_final.
  if (loc->final) LinkedStack_push(final_locations, loc);
}

Automaton* Automaton_create() { return new Automaton(); }

// The result is never without locations: the initial one is created here and gets id 1. Code that
// fills the result, such as Automaton_copy, maps the source's initial location onto it instead of
// adding another.
Automaton* Automaton_new_from_options(const AutomataOptions* options) {
  Automaton* a = Automaton_create();
  a->label_type = options->label_type;
  a->memoize_support = options->memoize_support;
  AutomataLoc* init = a->new_location_from_options(options);
  a->add_location(init);
  a->add_initial_location(init);
  // A single location without transitions is deterministic, so that is the starting value when the
  // type is to be kept; otherwise it starts as unknown.
  a->type = options->keep_type ? AUTOMATA_DETERMINISTIC : AUTOMATA_UNKNOWN_TYPE;
  a->is_complete = options->keep_complete;
  return a;
}

void Automaton_destroy(Automaton* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}
LinkedStack* Automaton_get_locations(const Automaton* self) { return self->get_locations(); }
LinkedStack* Automaton_get_final_locations(const Automaton* self) { return self->final_locations; }
bool Automaton_is_complete(const Automaton* self) { return self->is_complete; }

// Returns the first member of the set, or null when there is none. The operations below start from
// this one location and do not look at further initial locations.
AutomataLoc* Automaton_get_initial_location(const Automaton* self) {
  Set* init = self->get_initial_locations();
  if (Set_is_empty(init)) return nullptr;
  return reinterpret_cast<AutomataLoc*>(Set_get_member(init, Set_first_iter(init)));
}

void Automaton_set_location_final(Automaton* self, AutomataLoc* loc, bool final) {
  loc->final = final;
  if (final) {
    LinkedStack_push(self->final_locations, loc);
    return;
  }
  // The stack is rebuilt without loc, dropping each entry for it. The other final locations stay,
  // in reversed order.
  LinkedStack* rebuilt = LinkedStack_create();
  AutomataLoc_for_each_in(self->final_locations, [&](AutomataLoc* l) {
    if (l != loc) LinkedStack_push(rebuilt, l);
  });
  LinkedStack_destroy(self->final_locations);
  self->final_locations = rebuilt;
}

// The sink is returned outside the locations stack and still has id -1, so the caller must either
// add it or destroy it. The self loop labelled true makes it read each letter. The location takes
// the options' label type and the loop the automaton's, so the two must agree or
// AutomataLoc_add_transition reports an error.
AutomataLoc* Automaton_create_sink(Automaton* self, const AutomataOptions* options) {
  AutomataLoc* sink = self->new_location_from_options(options);
  PellumEnv* env = options->environment();
  AutomataLoc_add_transition(
      sink, sink,
      automata_create_label_from_expr(self->label_type, options->bdd_enc,
                                      ExprMgr_true(PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER))),
      errors_of(options));
  return sink;
}

void Automaton_complete_location(Automaton* self, const AutomataOptions* options, AutomataLoc* loc) {
  if (!options->keep_complete) {
    // One location left unchecked is enough to withdraw the claim for the whole automaton, so both
    // flags are cleared.
    loc->complete = false;
    self->is_complete = false;
    return;
  }
  if (self->sink != nullptr) {
    AutomataLoc_complete(loc, self->sink, options->bdd_enc);
    return;
  }
  // Whether a sink is needed is known only after the completion attempt, which already needs a
  // destination. The candidate is therefore built first and becomes the automaton's sink only if a
  // transition to it was added.
  AutomataLoc* candidate = Automaton_create_sink(self, options);
  if (AutomataLoc_complete(loc, candidate, options->bdd_enc)) {
    self->sink = candidate;
    self->add_location(candidate);
  } else {
    // A false result means no transition points at the candidate, so it can be destroyed without
    // leaving a dangling destination.
    AutomataLoc_destroy(candidate);
  }
}

AutomataLoc* Automaton_find_location(const Automaton* self, int id) {
  AutomataLoc* found = nullptr;
  AutomataLoc_for_each_in(self->locations, [&](AutomataLoc* l) {
    if (l->id == id) found = l;
  });
  return found;
}

void Automaton_add_transition_by_ids(const AutomataOptions* options, Automaton* self, int from_id, int to_id,
                                     Node* expr) {
  AutomataLoc* from = Automaton_find_location(self, from_id);
  AutomataLoc* to = Automaton_find_location(self, to_id);
  if (from == nullptr || to == nullptr) {
    // When both ids are unknown, the source id is the one reported.
    ErrorMgr_internal_error(errors_of(options), "Automaton_add_transition_by_ids: no location %d",
                            from == nullptr ? from_id : to_id);
  }
  AutomataLoc_add_transition(from, to, automata_create_label_from_expr(self->label_type, options->bdd_enc, expr),
                             errors_of(options));
}

// ---- copying between automata ----

AutomataLoc* Automaton_get_or_copy_location(Automaton* result, AutomataLocMap* map, const Automaton* source,
                                            const AutomataLoc* loc) {
  // The source's sink maps to the result's single sink, which may already exist, for instance from
  // Automaton_trim. This branch leaves the map alone, so callers that look the sink up by map must
  // insert it themselves.
  if (loc == source->sink) {
    if (result->sink == nullptr) {
      AutomataLoc* s = AutomataLoc_create_like(loc, true, result->label_type, result->memoize_support);
      result->sink = s;
      result->add_location(s);
    }
    return result->sink;
  }
  AutomataLoc* copy = AutomataLocMap_find(map, loc);
  if (copy != nullptr) return copy;
  // The final flag is copied before add_location, so a final copy also lands in the result's list
  // of final locations.
  copy = AutomataLoc_create_like(loc, true, result->label_type, result->memoize_support);
  result->add_location(copy);
  AutomataLocMap_insert(map, loc, copy);
  return copy;
}

void Automaton_copy_transition(Automaton* result, AutomataLoc* from, const Automaton* source,
                               const AutomataTransition* transition, AutomataLocMap* map, LinkedStack* pending,
                               ErrorMgr* errmgr) {
  AutomataLoc* dest = transition->dest;
  // A destination is queued only at the moment it is first mapped. This is what ends the walk on
  // cycles: with transitions from A to B and B to A, the second finds A mapped and only adds the
  // transition.
  if (!AutomataLocMap_contains(map, dest)) {
    AutomataLoc* copy = Automaton_get_or_copy_location(result, map, source, dest);
    copy->type = dest->type;
    copy->complete = dest->complete;
    // The sink is not mapped: record it so that it is copied (and walked) once.
    if (dest == source->sink) AutomataLocMap_insert(map, dest, copy);
    LinkedStack_push(pending, dest);
  }
  // The label is copied because each transition destroys its own; sharing one label between the
  // two automata would free it twice.
  AutomataLoc_add_transition(from, AutomataLocMap_find(map, dest), transition->label->copy_label(), errmgr);
}

void Automaton_copy_reachable(Automaton* result, AutomataLocMap* map, const Automaton* source, AutomataLoc* start,
                              ErrorMgr* errmgr) {
  // If the caller has already mapped start, that copy is used, which is how Automaton_copy ties
  // the walk to the existing initial location.
  Automaton_get_or_copy_location(result, map, source, start);
  // Without this entry the lookup of r below would not find the sink's copy, since the sink is
  // returned without being mapped.
  if (start == source->sink) AutomataLocMap_insert(map, start, result->sink);
  LinkedStack* work = LinkedStack_create();
  LinkedStack_push(work, start);
  while (!LinkedStack_is_empty(work)) {
    auto* x = static_cast<AutomataLoc*>(LinkedStack_pop(work));
    AutomataLoc* r = AutomataLocMap_find(map, x);
    // The work stack holds source locations, while transitions are added to their copies. Source
    // and result must be different automata, or the list would change while it is being walked.
    AutomataLoc_for_each_transition(x, [&](AutomataTransition* t) {
      Automaton_copy_transition(result, r, source, t, map, work, errmgr);
    });
  }
  LinkedStack_destroy(work);
}

// Copies all that is reachable from the source's initial location, without mapping that location
// itself onto the result's. With mode 0 the result's initial location also receives a copy of each
// of its transitions; other modes bring in the locations only. Both automata must have an initial
// location.
void Automaton_import_successors(Automaton* result, const Automaton* source, AutomataLocMap* map, int mode,
                                 ErrorMgr* errmgr) {
  AutomataLoc* init = Automaton_get_initial_location(source);
  AutomataLoc* rinit = Automaton_get_initial_location(result);
  AutomataLoc_for_each_transition(init, [&](AutomataTransition* t) {
    // A successor can already be mapped, by an earlier transition to it or by the walk from
    // another successor. Copying it again would duplicate its transitions.
    if (!AutomataLocMap_contains(map, t->dest)) Automaton_copy_reachable(result, map, source, t->dest, errmgr);
    if (mode == 0) {
      AutomataLoc_add_transition(rinit, AutomataLocMap_find(map, t->dest), t->label->copy_label(), errmgr);
    }
  });
}

// ---- emptiness, copy, trim ----

bool Automaton_is_empty(const AutomataOptions*, const Automaton* a) {
  AutomataLoc* init = Automaton_get_initial_location(a);
  if (init == nullptr) return true;
  // A final initial location accepts the empty word, so no transition needs to be followed.
  if (init->final) return false;
  if (LinkedStack_is_empty(a->final_locations)) return true;
  std::vector<char> visited(a->num_locations + 1, 0);
  std::vector<AutomataLoc*> work = {init};
  visited[init->id] = 1;
  while (!work.empty()) {
    AutomataLoc* x = work.back();
    work.pop_back();
    for (LinkedStackIter i = LinkedStack_first(x->transitions); !LinkedStackIter_is_end(i);
         i = LinkedStackIter_next(i)) {
      AutomataLoc* d = static_cast<AutomataTransition*>(LinkedStackIter_element(i))->dest;
      // Tested when a location is discovered, so the search ends without expanding it. Locations
      // on the work list are therefore never final.
      if (d->final) return false;
      if (!visited[d->id]) {
        visited[d->id] = 1;
        work.push_back(d);
      }
    }
  }
  return true;
}

// The copy holds only what is reachable from the initial location, numbered in the order the walk
// meets it, so ids need not match those of the source.
Automaton* Automaton_copy(const AutomataOptions* options, const Automaton* a) {
  Automaton* r = Automaton_new_from_options(options);
  AutomataLoc* ainit = Automaton_get_initial_location(a);
  AutomataLoc* rinit = Automaton_get_initial_location(r);
  if (ainit == nullptr) return r;
  // The result's initial location already exists and was added as non-final, so the flag has to go
  // through this call to reach the list of final locations.
  if (ainit->final) Automaton_set_location_final(r, rinit, true);
  AutomataLocMap* map = AutomataLocMap_create();
  AutomataLocMap_insert(map, ainit, rinit);
  Automaton_copy_reachable(r, map, a, ainit, errors_of(options));
  AutomataLocMap_destroy(map);
  return r;
}

namespace {
// Marks loc co-reachable and then every ancestor not yet marked.
void mark_coreachable(AutomataLoc* loc, std::vector<char>& co, AutomataPredecessorMap* preds) {
  // A marked location has had its recorded predecessors handled, so the walk stops here. Over a
  // whole trim each location is expanded at most once, however often this is called.
  if (co[loc->id]) return;
  std::vector<AutomataLoc*> work = {loc};
  co[loc->id] = 1;
  while (!work.empty()) {
    AutomataLoc* x = work.back();
    work.pop_back();
    LinkedStack* l = AutomataPredecessorMap_get_list(preds, x);
    for (LinkedStackIter i = LinkedStack_first(l); !LinkedStackIter_is_end(i); i = LinkedStackIter_next(i)) {
      auto* p = static_cast<AutomataLoc*>(LinkedStackIter_element(i));
      if (!co[p->id]) {
        co[p->id] = 1;
        work.push_back(p);
      }
    }
  }
}
}  // namespace

Automaton* Automaton_trim(const AutomataOptions* options, const Automaton* a) {
  ErrorMgr* errmgr = errors_of(options);
  AutomataLoc* ainit = Automaton_get_initial_location(a);
  const int n = a->num_locations;
  std::vector<char> visited(n + 1, 0), co(n + 1, 0);
  AutomataPredecessorMap* preds = AutomataPredecessorMap_create(n);
  if (ainit != nullptr) {
    std::vector<AutomataLoc*> stack = {ainit};
    while (!stack.empty()) {
      AutomataLoc* s = stack.back();
      stack.pop_back();
      // A location can be pushed several times before it is first popped, once for each transition
      // that reaches it while unvisited. Later pops are dropped here.
      if (visited[s->id]) continue;
      visited[s->id] = 1;
      if (s->final) mark_coreachable(s, co, preds);
      AutomataLoc_for_each_transition(s, [&](AutomataTransition* t) {
        AutomataLoc* d = t->dest;
        // Recorded before the tests below, so that a later mark on d can travel back to s. With 1
        // to 2, 2 to 3 and 3 final, the lists say 2 has predecessor 1 and 3 has predecessor 2 when
        // 3 is popped, and marking 3 then marks 2 and 1.
        AutomataPredecessorMap_add(preds, d, s);
        if (!visited[d->id]) {
          stack.push_back(d);
        } else if (co[d->id]) {
          // The mark on d was propagated before s was in its predecessor list and will not run
          // again, so s must be marked now. If d is visited but unmarked, the list entry is
          // enough.
          mark_coreachable(s, co, preds);
        }
      });
    }
  }
  AutomataPredecessorMap_destroy(preds);

  Automaton* r = Automaton_new_from_options(options);
  AutomataLoc* rinit = Automaton_get_initial_location(r);
  r->type = a->type;
  if (ainit != nullptr && ainit->final) Automaton_set_location_final(r, rinit, true);
  // The sink is created up front, so each location copied below has a target for the letters it
  // loses. It stays in the result even if no transition leads to it.
  if (options->keep_complete) {
    r->is_complete = a->is_complete;
    r->sink = Automaton_create_sink(r, options);
    r->add_location(r->sink);
  } else {
    r->is_complete = false;
  }
  // No final location can be reached, so there is nothing to copy: the result is the bare initial
  // location, plus the sink when completeness is kept.
  if (ainit == nullptr || !co[ainit->id]) return r;

  PellumEnv* env = options->environment();
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  AutomataLocMap* map = AutomataLocMap_create();
  AutomataLocMap_insert(map, ainit, rinit);
  LinkedStack* work = LinkedStack_create();
  LinkedStack_push(work, ainit);
  while (!LinkedStack_is_empty(work)) {
    auto* d = static_cast<AutomataLoc*>(LinkedStack_pop(work));
    AutomataLoc* copy = AutomataLocMap_find(map, d);
    // Collects the letters read by the kept transitions, starting from false, which reads none.
    // Null means that completeness is not kept and nothing is collected.
    AutomataLabel* covered = options->keep_complete
                                 ? automata_create_label_from_expr(r->label_type, options->bdd_enc, ExprMgr_false(exprs))
                                 : nullptr;
    AutomataLoc_for_each_transition(d, [&](AutomataTransition* t) {
      // Testing co alone is enough, as marks are only given to locations the first walk visited,
      // so a marked one is also reachable. The return skips this transition, not the loop.
      if (!co[t->dest->id]) return;
      // This also queues a destination met for the first time, which is how the outer loop gets to
      // the rest of the automaton.
      Automaton_copy_transition(r, copy, a, t, map, work, errmgr);
      if (covered != nullptr) {
        AutomataLabel* u = covered->union_with(t->label);
        AutomataLabel_destroy(covered);
        covered = u;
      }
    });
    if (covered != nullptr) {
      // Letters that led only to dropped locations are sent to the sink. If p leads to a kept
      // location and !p to a dropped one, covered is p and the complement !p labels the new
      // transition.
      AutomataLabel* rest = covered->complement();
      if (rest->is_sat()) {
        AutomataLoc_add_transition(copy, r->sink, rest, errmgr);
      } else {
        // Only a satisfiable remainder is handed to a transition, which then owns it; otherwise it
        // is destroyed here. The collected label stays local and is destroyed in both cases.
        AutomataLabel_destroy(rest);
      }
      AutomataLabel_destroy(covered);
    }
  }
  LinkedStack_destroy(work);
  AutomataLocMap_destroy(map);
  return r;
}

// ---- not provided ----

Node* automaton_automa2sere(const Automaton*) { Utils_stop_invalid_code(kUnit, __LINE__, "automaton_automa2sere"); }
Node* automaton_automaton2smv(const Automaton*) {
  Utils_stop_invalid_code(kUnit, __LINE__, "automaton_automaton2smv");
}

// ---- package ----

void automata_init(PellumEnv* env) { PkgLog_verbose(env, "Initializing the Automata package... \n"); }
void automata_quit(PellumEnv* env) { PkgLog_verbose(env, "Quitting the Automata package... \n"); }
