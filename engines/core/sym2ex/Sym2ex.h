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

#include <string>
#include <vector>

class AutomataOptions;
class Automaton;
class BddFsm;
class PellumEnv;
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
