// Symbolic-to-explicit extraction: the model as an explicit automaton with
// one location per explicit state (named by its valuation, one equality per
// line) and transitions labelled with the inputs that enable them.
//
// The state components are the finite state and frozen variables of the
// layer "model" or, with an abstraction list, the listed variables and
// boolean expressions. Every engine first makes the location "Initial"
// (number 1), the automaton's initial location, which steps with label TRUE
// to every initial state's location.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <string>
#include <vector>

class AutomataOptions;
class Automaton;
class BddFsm;
class BeEnc;
class BeFsm;
class QsolEnc;
class SexpFsm;
class SymbTable;
struct Node;

// Options of the package ("write_xmi_max_word_width").
void Sym2ex_init_opt(PellumEnv* env);
int Sym2ex_get_max_word_width(PellumEnv* env);

// A component's range: its values (the "skip" marker for infinite-precision
// variables, which no component may use).
struct Sym2exRange {
  bool ok = false;    // false: the range could not be computed (message printed)
  bool skip = false;  // an infinite-precision variable
  std::vector<Node*> values;
};
Sym2exRange Sym2ex_compute_val_range(SymbTable* st, Node* var);

// The abstraction list: expressions in processing order (the command gives
// the last -a item first).
using Sym2exExplist = std::vector<std::string>;

// The automaton of the BDD machine (owned by the caller), or null after a
// message.
Automaton* Sym2ex_bdd_build_automaton(AutomataOptions* manager, BddFsm* fsm, const Sym2exExplist* explist);

// The automaton of the expression machine through SMT queries (one per
// candidate state, pair of states and input valuation), or null after a
// message. The encoder is the caller's (QsolBmc_create_enc).
Automaton* Sym2ex_sexp_build_automaton(AutomataOptions* manager, SexpFsm* fsm, const Sym2exExplist* explist,
                                       QsolEnc* enc);

// The automaton of the expression machine by all-solutions search with
// blocking clauses (only states and transitions that exist are visited).
Automaton* Sym2ex_sexp_allsat_build_automaton(AutomataOptions* manager, SexpFsm* fsm, const Sym2exExplist* explist,
                                              QsolEnc* enc);

// The automaton of the boolean machine by all-solutions search with the
// incremental SAT solver (the one the option sat_solver names), or null
// after a message. The encoder is the machine's.
Automaton* Sym2ex_be_build_automaton(AutomataOptions* manager, BeFsm* fsm, const Sym2exExplist* explist, BeEnc* enc);

// Builds the automaton with the SMT engines (and, unless light, the BDD
// and SAT engines), prints them to "automata_print_tmp.txt" and compares them: the
// languages, the location and transition counts, the initial locations, and
// location by location the transitions and their labels. 0 when all agree
// ("Sym2ex cross check passed"), 1 at the first difference (its message on
// the error stream) or when an engine fails.
int Sym2ex_test_crosscheck(PellumEnv* env, bool complete, const Sym2exExplist* explist);
