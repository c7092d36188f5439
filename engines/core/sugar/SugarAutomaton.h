// The alternating automata of the PSL translator and their operations.
//
// An automaton reads valuations of named atoms. A transition leaves one
// source state under a label (a conjunction of literals) and enters all of
// its targets together; the initial condition is a disjunction of
// conjunctions of states. Automata built for SEREs are read on finite words
// (a state accepts the empty word when it is accepting), automata built for
// properties as alternating Buchi automata on infinite words (every branch of
// a run visits accepting states infinitely often).
//
// Order is part of every result: lists keep insertion order and every
// construction walks them in that order, so state ids, transition order and
// printed text are reproducible.
//
// Ownership: operations that combine two automata change the first in place
// and consume the second; conversions return a new automaton that the caller
// owns (free it with SugarAutomaton_destroy) and leave their input alive.
// Literal names point into the symbol texts of their automaton.
//
// Example:
//   SugarAutomaton* a = SugarAutomaton_literal("a", 0, 0);
//   SugarAutomaton* b = SugarAutomaton_literal("b", 0, 0);
//   SugarAutomaton_concat(a, b, 0);           // b is consumed: a ; b
//   SugarAutomaton* n = SugarAutomaton_to_nondeterministic(a);
//   SugarAutomaton_destroy(a);
//   SugarAutomaton_destroy(n);
#pragma once

#include <cstdint>
#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/Owned.h"

class StreamMgr;
struct SugarAutomaton;
struct SugarState;
struct SugarTransition;

// A literal: an atom name (one of the automaton's symbol texts) with a
// negation flag, or a constant when the name is null (negated 0: TRUE,
// negated 1: FALSE).
struct SugarLiteral {
  const char* name = nullptr;
  int negated = 0;
};

// A label: a non-empty conjunction of literals.
using SugarLabel = std::vector<SugarLiteral>;
// A conjunction of states (of the initial condition, or a set of targets).
using SugarStates = std::vector<SugarState*>;

struct SugarTransition {
  SugarLabel label;
  SugarState* source = nullptr;
  SugarStates targets;  // entered together, in insertion order
  std::list<SugarTransition*>::iterator own;
};

struct SugarState {
  int id = 0;
  std::list<SugarTransition*> incoming;  // one entry per occurrence as a target
  std::list<SugarTransition*> outgoing;
  std::list<SugarState*>::iterator own;
  SugarAutomaton* owner = nullptr;
  // Work fields of the running operation: set before they are read.
  void* slot1 = nullptr;
  void* slot2 = nullptr;
  std::intptr_t mark = 0;
};

struct SugarAutomaton {
  std::string name;  // empty: no name
  std::list<SugarState*> states;
  std::list<CString> symbols;  // the texts the literals point into
  std::list<SugarTransition*> transitions;
  std::vector<SugarStates> initial;  // disjunction of conjunctions
  SugarStates accepting;
  int next_id = 0;
};

// ---------------------------------------------------------------- record

// While the outermost tracker lives, every automaton created and not yet
// destroyed is recorded; destroy_all frees them (after an error unwound
// through a construction). Inner trackers do nothing.
class SugarAutomatonTracker {
 public:
  SugarAutomatonTracker();
  ~SugarAutomatonTracker();
  SugarAutomatonTracker(const SugarAutomatonTracker&) = delete;
  SugarAutomatonTracker& operator=(const SugarAutomatonTracker&) = delete;
  void destroy_all();

 private:
  std::vector<SugarAutomaton*> alive_;
  bool active_ = false;
};

SugarAutomaton* SugarAutomaton_create();
// Frees the automaton with its states, transitions and symbols; null is ignored.
void SugarAutomaton_destroy(SugarAutomaton* aut);
SugarState* SugarAutomaton_new_state(SugarAutomaton* aut);
// Removes a state without incoming transitions, with its outgoing ones; a
// state that is still entered is left alone. The caller takes the state out
// of the initial condition and the accepting array first.
void SugarAutomaton_remove_state(SugarState* state);
// Mode 0 always adds; mode 1 returns null (nothing changed) when an equal
// transition exists; mode 2 or more drops repeated targets first. The label's
// names must be symbols of the automaton; an empty label is stored as TRUE.
SugarTransition* SugarAutomaton_add_transition(SugarAutomaton* aut, SugarState* source,
                                               const SugarStates& targets, const SugarLabel& label,
                                               int mode);
SugarTransition* SugarAutomaton_add_true_loop(SugarAutomaton* aut, SugarState* state);
void SugarAutomaton_remove_transition(SugarTransition* t);
// Moves the states, symbols and transitions of other into aut and frees the
// record of other (its initial condition and accepting array are not moved).
void SugarAutomaton_absorb(SugarAutomaton* aut, SugarAutomaton* other);
// Appends a copy of text to the symbols unless an equal text is there;
// returns the automaton's text.
const char* SugarAutomaton_add_symbol(SugarAutomaton* aut, const char* text);
// Appends copies of the symbol texts of `from` that aut lacks to aut's
// symbols and points
// every named literal of aut at the first symbol of aut with its text.
void SugarAutomaton_adopt_symbols(SugarAutomaton* aut, const SugarAutomaton* from);
bool SugarAutomaton_is_accepting(const SugarAutomaton* aut, const SugarState* state);

// ---------------------------------------------------------------- labels

SugarLabel SugarLabel_true();
SugarLabel SugarLabel_false();
bool SugarLabel_is_true(const SugarLabel& l);   // exactly the one literal TRUE
bool SugarLabel_is_false(const SugarLabel& l);  // exactly the one literal FALSE
SugarLabel SugarLabel_and(const SugarLabel& x, const SugarLabel& y);
// 1 when x and y together are unsatisfiable; else 0, and the normalised
// conjunction is appended to out when given.
int SugarLabel_conflict(const SugarLabel& x, const SugarLabel& y, SugarLabel* out);
SugarLabel SugarLabel_copy(const SugarLabel& l);
// Sorts the label by SugarLiteral_compare, drops repeated literals and a
// TRUE beside others; false when it holds FALSE or a literal and its negation.
bool SugarLabel_normalise(SugarLabel& l);
// Orders: < 0, 0, > 0. Constants before names, FALSE before TRUE; names by
// bytes, then negated before positive (the _name form ignores the sign).
int SugarLiteral_compare(const SugarLiteral& a, const SugarLiteral& b);
int SugarLiteral_compare_name(const SugarLiteral& a, const SugarLiteral& b);
bool SugarLiteral_same(const SugarLiteral& a, const SugarLiteral& b);
void SugarStates_sort_by_id(SugarStates& s);

// First work slots of the states, in order.
SugarStates SugarState_list_links(const SugarStates& states);
// The conjunctions that no smaller conjunction subsumes, repeated ones once.
std::vector<SugarStates> SugarInitial_drop_subsumed(const std::vector<SugarStates>& sets);

// ---------------------------------------------------------------- elementary automata

SugarAutomaton* SugarAutomaton_literal(const char* name, int negated, int trailing_loop);
SugarAutomaton* SugarAutomaton_literal_loop(const char* name, int negated);
SugarAutomaton* SugarAutomaton_empty_word();
SugarAutomaton* SugarAutomaton_eventually(SugarAutomaton* aut);
SugarAutomaton* SugarAutomaton_always(SugarAutomaton* aut);
void SugarAutomaton_plus(SugarAutomaton* aut);
void SugarAutomaton_star(SugarAutomaton* aut);
void SugarAutomaton_complete_state(SugarAutomaton* aut, SugarState* s, SugarState* target);
void SugarAutomaton_and(SugarAutomaton* aut, SugarAutomaton* other);
void SugarAutomaton_or(SugarAutomaton* aut, SugarAutomaton* other);
// Gives every accepting state a TRUE self-loop.
void SugarAutomaton_true_loop_accepting(SugarAutomaton* aut);

// ---------------------------------------------------------------- dualisation

// The universal automaton of the complement of a nondeterministic automaton.
// Its literals point to the texts of aut's symbols (its symbol list is
// empty): adopt the symbols before aut goes.
SugarAutomaton* SugarAutomaton_dualize(PellumEnv* env, SugarAutomaton* aut);
// Whenever the SERE automaton a has just matched, b must hold from that
// letter on. Labels from a keep pointing to a's symbol texts.
SugarAutomaton* SugarAutomaton_suffix_implication(PellumEnv* env, SugarAutomaton* a, SugarAutomaton* b,
                                                  int mode);

// ---------------------------------------------------------------- merging, pairs

void SugarAutomaton_merge_transitions(SugarAutomaton* aut);
struct SugarStatePair {
  SugarState* first;
  SugarState* second;
};
// Ordered pairs (x, y) of distinct states: x accepts at least what y accepts.
std::list<SugarStatePair> SugarAutomaton_simulation_pairs(SugarAutomaton* aut);

// ---------------------------------------------------------------- printers

void Sugar_AutomatonPrint(const SugarAutomaton* aut, StreamMgr* streams, int level);
void SugarAutomaton_print_dot(const SugarAutomaton* aut, std::FILE* file);

// ---------------------------------------------------------------- composition

// Mode 0: concatenation; 1: fusion; 2: the second starts at the last cycle of
// the first while the first goes on; 3: concatenation keeping the first's
// accepting states. The second automaton is consumed.
SugarAutomaton* SugarAutomaton_concat(SugarAutomaton* first, SugarAutomaton* second, int mode);
SugarAutomaton* SugarAutomaton_until(SugarAutomaton* left, SugarAutomaton* right, int strong);
SugarAutomaton* SugarAutomaton_goto(const char* name);

// ---------------------------------------------------------------- pruning, simplification

void SugarAutomaton_prune(SugarAutomaton* aut);
void SugarAutomaton_remove_unreachable(SugarAutomaton* aut);
void SugarAutomaton_simplify(SugarAutomaton* aut);

// ---------------------------------------------------------------- conversions

SugarAutomaton* SugarAutomaton_to_buchi(SugarAutomaton* aut);
SugarAutomaton* SugarAutomaton_to_nondeterministic(SugarAutomaton* aut);
SugarAutomaton* SugarAutomaton_determinize(SugarAutomaton* aut);
SugarAutomaton* SugarAutomaton_complete(SugarAutomaton* aut);
// The complement on infinite words, as a nondeterministic Buchi automaton:
// through the dual automaton when the input (or its Buchi form) is weak,
// else by level rankings of the Buchi form; null when that grows too large.
SugarAutomaton* SugarAutomaton_complement(SugarAutomaton* aut);

// ---------------------------------------------------------------- shared utilities

struct SugarSccClasses {
  std::vector<SugarState*> weak_nonaccepting;  // lone non-accepting states with a self-loop
  std::vector<SugarState*> weak_accepting;     // lone accepting states, or without self-loop
  std::vector<SugarState*> strong;             // states of components of two or more
};
SugarSccClasses SugarAutomaton_classify_sccs(SugarAutomaton* aut);
// 1, 2 or 3 for the class holding the state, 0 for none.
int SugarSccClasses_class_of(const SugarSccClasses& classes, const SugarState* state);
int SugarSccClasses_class_of_key(const SugarSccClasses& classes, int id);
// Mixed-radix counter, position 0 fastest; true when it wrapped to zeros.
bool Sugar_counter_increment(std::vector<int>& counter, const std::vector<int>& limits);
