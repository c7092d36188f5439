// What the extraction engines share (see Sym2ex.h): explicit states, the
// automaton with its "Initial" location, and the state components.
#pragma once

#include <string>
#include <vector>

#include "engines/core/sym2ex/Sym2ex.h"

class AutomataNamedLoc;

// An explicit state: its conjunction of equalities and its label text.
struct Sym2exState {
  Node* expr;
  std::string label;
};

// The state with one more equality item = value: conjoined on the right,
// its printed text on a new line.
Sym2exState Sym2ex_extend_state(PellumEnv* env, const Sym2exState& s, Node* item, Node* value);

// A new automaton holding only its initial location "Initial" (number 1).
Automaton* Sym2ex_new_extraction_automaton(AutomataOptions* manager, AutomataNamedLoc** initial);

// The state components of the all-solutions engines (the finite state
// variables of the machine, or the abstraction list's items) and the
// machine's finite inputs; false after a message.
bool Sym2ex_state_items(PellumEnv* env, SymbTable* st, SexpFsm* fsm, const Sym2exExplist* explist,
                        std::vector<Node*>* items, std::vector<Node*>* inputs);
