// Hybrid automata (automata over hybrid labels that declare their own
// variables and defines in a symbol layer and record parameter bindings),
// and the builder of an automaton from an automaton written as an SMV model.
#pragma once

#include "checker/core/utils/Olist.h"
#include "engines/core/automata/Automaton.h"

class FlatHierarchy;
class SymbTable;
class SymbType;

class HybridAutomaton : public AbstractAutomaton {
 public:
  explicit HybridAutomaton(PellumEnv* env);
  // Refused: prints a hint and is an internal error (use
  // HybridAutomaton_add_initial_location).
  void add_initial_location(AutomataLoc* loc) override;

  PellumEnv* env;
  SymbTable* symb_table;
  Node* context = nullptr;
  Node* tag = nullptr;
  Olist* parameters;  // owned, of Pair (formal, actual)

 protected:
  ~HybridAutomaton() override;
};

HybridAutomaton* HybridAutomaton_create(PellumEnv* env);
void HybridAutomaton_destroy(HybridAutomaton* self);
void HybridAutomaton_add_initial_location(HybridAutomaton* self, AutomataLoc* loc);
// kind 0 state, 1 frozen, 2 input variable; layer_name null means "model".
void HybridAutomaton_declare_var(HybridAutomaton* self, Node* name, SymbType* type, int kind,
                                 const char* layer_name);
void HybridAutomaton_declare_define(HybridAutomaton* self, Node* name, Node* context_name, Node* body,
                                    const char* layer_name);
void HybridAutomaton_add_parameter(HybridAutomaton* self, Node* formal, Node* actual);
AutomataLoc* HybridAutomaton_get_sink(const HybridAutomaton* self);
// Adds (once) a hybrid sink and, to every location, a transition to it
// guarded by the negation of the disjunction of its transitions' guards
// (each guard: the conjunction of the label's first constraint list).
AutomataLoc* HybridAutomaton_complete(HybridAutomaton* self, PellumEnv* env);
// The text dump of a hybrid automaton: per location its name and lists, per
// transition the destination and the label's conjunction.
void HybridAutomaton_print(const HybridAutomaton* self, PellumEnv* env, std::FILE* stream);

// The automaton written by the flattened model: the enumerative state
// variable "location" names the locations, init(location) the initial one,
// the define "final_locations" (location in {...}) the final ones, and each
// TRANS conjunct "location = l -> disjuncts" the transitions, each disjunct
// with one next(location) = m and conditions over inputs. A model that breaks
// these rules is an error of the command.
Automaton* AutomataBuilder_build_automaton(const AutomataOptions* options, FlatHierarchy* hierarchy,
                                           SymbTable* symb_table);
// The next-location value of one disjunct (null when there is none); its
// conditions over inputs only are appended to `conditions`.
Node* automata_builder_get_next_location(PellumEnv* env, Node* expr, Node* context, SymbTable* symb_table,
                                         Olist* conditions);
