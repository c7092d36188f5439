// Finite automata over propositional labels.
//
// An automaton reads a finite word of letters (assignments to the model's
// variables) and accepts it when a run from its initial location ends in a
// final location. AbstractAutomaton holds the locations (numbered 1, 2, ... in
// the order they are added, kept newest first), the initial set and the sink;
// Automaton adds the final locations and the regular-language operations.
// Every construction starts from an AutomataOptions record; every operation
// returns a fresh automaton owned by the caller and leaves its operands
// unchanged (Automaton_repeat with a count of 0 or less returns its operand).
//
//   AutomataOptions* o = AutomataOptions_create(env);
//   Automaton* x = Automaton_create_label_step(o, expr_x);     // the word "x"
//   Automaton* xs = Automaton_star(o, x);                      // x*
//   bool e = Automaton_is_empty(o, xs);                        // false
//   Automaton_destroy(x); Automaton_destroy(xs); AutomataOptions_destroy(o);
#pragma once

#include <cstdio>
#include <unordered_map>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/object.h"
#include "engines/core/automata/AutomataLoc.h"
#include "engines/core/automata/AutomataOptions.h"
#include "engines/core/automata/labels/AutomataLabel.h"
#include "engines/core/automata/utils/AutomataLocContainers.h"

class ErrorMgr;
struct Node;
struct Set;

class AbstractAutomaton : public Object {
 public:
  AbstractAutomaton();
  void finalize(void* arg) override;

  virtual LinkedStack* get_locations() const { return locations; }
  virtual Set* get_initial_locations() const { return initial_locations; }
  virtual void add_initial_location(AutomataLoc* loc);
  virtual int get_num_locations() const { return num_locations; }
  virtual int get_num_transitions() const;
  // A location from the options with the final flag, added; its identifier.
  virtual int new_location_id(const AutomataOptions* options, bool final);
  virtual void print(PellumEnv* env, std::FILE* stream) const;
  virtual void print_dot(PellumEnv* env, std::FILE* stream) const;
  virtual AutomataLoc* new_location(int label_type, bool memoize) const;
  virtual AutomataLoc* new_location_from_options(const AutomataOptions* options) const;
  // Numbers the location (the count plus one) and pushes it.
  virtual void add_location(AutomataLoc* loc);
  // Per location, the transitions whose destination an earlier-visited
  // transition of the same location already reached; the total.
  virtual int count_repeated_destinations() const;

  AutomataLoc* sink = nullptr;
  Set* initial_locations = nullptr;  // owned
  int num_locations = 0;
  LinkedStack* locations;  // owned list, owns the locations
  int type = AUTOMATA_DETERMINISTIC;
  int label_type = 0;

 protected:
  ~AbstractAutomaton() override;
};

class Automaton : public AbstractAutomaton {
 public:
  Automaton();
  void print(PellumEnv* env, std::FILE* stream) const override;
  void print_dot(PellumEnv* env, std::FILE* stream) const override;
  // The base behaviour, then a push on final_locations when the location is final.
  void add_location(AutomataLoc* loc) override;

  LinkedStack* final_locations;  // owned list (a location may appear twice)
  bool is_complete = false;
  bool memoize_support = false;

 protected:
  ~Automaton() override;
};

// ---- the abstract automaton ----
AbstractAutomaton* AbstractAutomaton_create();
void AbstractAutomaton_destroy(AbstractAutomaton* self);
LinkedStack* AbstractAutomaton_get_locations(const AbstractAutomaton* self);
Set* AbstractAutomaton_get_initial_locations(const AbstractAutomaton* self);
void AbstractAutomaton_add_initial_location(AbstractAutomaton* self, AutomataLoc* loc);
void AbstractAutomaton_add_location(AbstractAutomaton* self, AutomataLoc* loc);
int AbstractAutomaton_get_num_locations(const AbstractAutomaton* self);
int AbstractAutomaton_get_locations_count(const AbstractAutomaton* self);
int AbstractAutomaton_get_num_transitions(const AbstractAutomaton* self);
int AbstractAutomaton_new_location_id(AbstractAutomaton* self, const AutomataOptions* options, bool final);
int AbstractAutomaton_count_repeated_destinations(const AbstractAutomaton* self);
AutomataLoc* AbstractAutomaton_get_sink(const AbstractAutomaton* self);
void AbstractAutomaton_set_sink(AbstractAutomaton* self, AutomataLoc* sink);

// ---- building ----
// An automaton without locations.
Automaton* Automaton_create();
// The start of every construction: one initial location from the options;
// type 0 with keep_type, else 2; is_complete = keep_complete.
Automaton* Automaton_new_from_options(const AutomataOptions* options);
void Automaton_destroy(Automaton* self);
LinkedStack* Automaton_get_locations(const Automaton* self);
LinkedStack* Automaton_get_final_locations(const Automaton* self);
bool Automaton_is_complete(const Automaton* self);
// The first member of the initial set, or null.
AutomataLoc* Automaton_get_initial_location(const Automaton* self);
void Automaton_set_location_final(Automaton* self, AutomataLoc* loc, bool final);
// A new location with a TRUE self-loop; the caller records it as sink and adds it.
AutomataLoc* Automaton_create_sink(Automaton* self, const AutomataOptions* options);
// With keep_complete: completes the location toward the sink (made on first
// need); otherwise clears the location's and the automaton's complete flags.
void Automaton_complete_location(Automaton* self, const AutomataOptions* options, AutomataLoc* loc);
// A transition between two numbered locations labelled with expr.
void Automaton_add_transition_by_ids(const AutomataOptions* options, Automaton* self, int from_id,
                                     int to_id, Node* expr);
// The location with this identifier (the last match in stack order), or null.
AutomataLoc* Automaton_find_location(const Automaton* self, int id);

// ---- copying between automata ----
AutomataLoc* Automaton_get_or_copy_location(Automaton* result, AutomataLocMap* map,
                                            const Automaton* source, const AutomataLoc* loc);
void Automaton_copy_transition(Automaton* result, AutomataLoc* from, const Automaton* source,
                               const AutomataTransition* transition, AutomataLocMap* map,
                               LinkedStack* pending, ErrorMgr* errmgr);
void Automaton_copy_reachable(Automaton* result, AutomataLocMap* map, const Automaton* source,
                              AutomataLoc* start, ErrorMgr* errmgr);
// Copies the successors of the source's initial location; mode 0 also links
// them from the result's initial location, mode 1 copies only.
void Automaton_import_successors(Automaton* result, const Automaton* source, AutomataLocMap* map,
                                 int mode, ErrorMgr* errmgr);

// ---- tests, copy and trim ----
bool Automaton_is_empty(const AutomataOptions* options, const Automaton* a);
// The part reachable from the initial location, renumbered from 1.
Automaton* Automaton_copy(const AutomataOptions* options, const Automaton* a);
// The locations reachable from the initial one that reach a final one.
Automaton* Automaton_trim(const AutomataOptions* options, const Automaton* a);

// ---- language operations ----
Automaton* Automaton_union(const AutomataOptions* options, const Automaton* a, const Automaton* b);
Automaton* Automaton_intersection(const AutomataOptions* options, const Automaton* a, const Automaton* b);
Automaton* Automaton_and(const AutomataOptions* options, const Automaton* a, const Automaton* b);
Automaton* Automaton_concatenation(const AutomataOptions* options, const Automaton* a, const Automaton* b);
Automaton* Automaton_repeat(const AutomataOptions* options, Automaton* a, int count);
Automaton* Automaton_star(const AutomataOptions* options, const Automaton* a);
Automaton* Automaton_plus(const AutomataOptions* options, const Automaton* a);
Automaton* Automaton_fusion(const AutomataOptions* options, const Automaton* a, const Automaton* b);
Automaton* Automaton_reverse(const AutomataOptions* options, const Automaton* a);
Automaton* Automaton_complement(const AutomataOptions* options, const Automaton* a);
Automaton* Automaton_difference(const AutomataOptions* options, const Automaton* a, const Automaton* b);
bool Automaton_is_contained(const AutomataOptions* options, const Automaton* a, const Automaton* b);
bool Automaton_is_equivalent(const AutomataOptions* options, const Automaton* a, const Automaton* b);
Automaton* Automaton_determinize(const AutomataOptions* options, const Automaton* a);
Automaton* Automaton_minimize_brzozowski(const AutomataOptions* options, const Automaton* a);
Automaton* Automaton_minimize(const AutomataOptions* options, const Automaton* a);
// Zero or more letters satisfying expr.
Automaton* Automaton_create_label_loop(const AutomataOptions* options, Node* expr);
// One letter satisfying expr.
Automaton* Automaton_create_label_step(const AutomataOptions* options, Node* expr);
// The automaton of a SERE node tree of the PSL parser.
Automaton* Automaton_from_sere(const AutomataOptions* options, Node* sere);
// The same, under the name the temporal-logic translations use.
Automaton* Automaton_build_from_sere(const AutomataOptions* options, Node* sere);
// Not provided (internal errors).
Node* automaton_automa2sere(const Automaton* a);
Node* automaton_automaton2smv(const Automaton* a);

// Package life cycle (announcements only; the package keeps no state).
void automata_init(PellumEnv* env);
void automata_quit(PellumEnv* env);

// ---- writers ----
// The text dump.
void Automaton_print(const Automaton* self, PellumEnv* env, std::FILE* stream);
// The Graphviz dot graph.
void Automaton_print_dot(const Automaton* self, PellumEnv* env, std::FILE* stream);
// The automaton (of named locations) as a UML 2.1 state machine in XMI 2.1;
// flavour 1 writes the form with a package level and a diagram extension.
void Automaton_print_xmi(const Automaton* self, PellumEnv* env, std::FILE* stream, int flavour);
// For every location and transition, the location pushed on the list of the
// transition's destination; the caller destroys the map.
AutomataPredecessorMap* Automaton_get_predecessor_map(const Automaton* self);
// table[transition] := its source location.
void Automaton_map_transition_sources(const Automaton* self,
                                      std::unordered_map<const AutomataTransition*, AutomataLoc*>* table);
