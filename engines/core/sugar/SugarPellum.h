// From PSL properties to automata, and from automata to SMV.
//
// The generator builds the automaton of a property (or of its negation,
// pushed down operator by operator, or of a SERE on finite words) by
// structural recursion, each operator a fixed composition of the automaton
// operations of SugarAutomaton.h. Refused operators are reported on the
// error stream and end the running command through an internal error;
// nothing built so far is left behind. Callers remove a context node around
// the property and expand replicators first.
//
// The SMV translation encodes an alternating automaton with two boolean
// variables per state: L (the state is active) and R (active and still owing
// a visit to an accepting state), and an R-empty define, so that a path on
// which R-empty holds infinitely often reads an accepted word (breakpoint
// construction). Names carry a process-wide translation number, so two
// translations never share a name.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "engines/core/sugar/SugarAutomaton.h"

class MasterPrinter;
class SymbTable;
struct Node;

SugarAutomaton* Sugar_PellumAutomatonGenerate(PellumEnv* env, Node* property);
SugarAutomaton* SugarPellumAutomatonNot(PellumEnv* env, Node* property);
SugarAutomaton* SugarPellumAutomatonSere(PellumEnv* env, Node* sere);

// The SMV-expression form of an automaton. Lists are unshared cells whose
// elements are atoms, the newest element first; formulas are shared nodes.
struct SugarAutomatonSMV {
  std::vector<Node*> symbols;  // the variables the labels use
  Node* l_vars = nullptr;
  Node* r_vars = nullptr;  // selector encoding: the selector declarations
  Node* lr_vars = nullptr;
  Node* init = nullptr;
  Node* accepting = nullptr;  // selector encoding: a conjunction
  Node* r_empty_def = nullptr;
  Node* r_empty = nullptr;
  Node* counter = nullptr;
  Node* trans_l = nullptr;  // selector encoding: constraints of the accepting states
  Node* trans = nullptr;
};

SugarAutomatonSMV* Sugar_Automaton_SMVCreate(PellumEnv* env);
void Sugar_Automaton_SMVDestroy(PellumEnv* env, SugarAutomatonSMV* rec);
// The (L,R) encoding; mode 1 or another value selects the form of the R
// relation. Null for a null automaton (the translation number is then kept).
SugarAutomatonSMV* Sugar_AutomatonGetSMV(SymbTable* st, SugarAutomaton* aut, int mode);
// The (L,R) encoding without R variables for lone self-looping states.
SugarAutomatonSMV* Sugar_AutomatonGetSMV_opt(SymbTable* st, SugarAutomaton* aut, int mode);
// One boolean per state and a numbered selector per state with two or more
// transitions.
SugarAutomatonSMV* Sugar_AutomatonGetSMV_det(PellumEnv* env, SugarAutomaton* aut);
// ltl 1: acceptance as an LTL specification, else as a fairness constraint;
// header 1: the module header and the symbol variables first.
void Sugar_Automaton_SMVPrintLR(std::FILE* file, MasterPrinter* printer, const SugarAutomatonSMV* rec, int ltl,
                                int header);
void Sugar_Automaton_SMVPrintNBW(std::FILE* file, MasterPrinter* printer, const SugarAutomatonSMV* rec, int ltl);
void Sugar_Automaton_SMVPrintDebug(std::FILE* file, MasterPrinter* printer, const SugarAutomatonSMV* rec);

// The atom of an automaton state: the prefix followed by the state's id.
Node* build_statevariable(PellumEnv* env, int id, const std::string& prefix);
// Adds the variables of expr that symbols does not hold yet, in order.
void sugar_add_expr_vars(SymbTable* st, Node* expr, std::vector<Node*>& symbols);

// The expression of a label (conjunction of its literals), null when empty.
Node* sugar_label_to_expr(PellumEnv* env, const SugarLabel& label);

// Merges G operators over conjunctions: G G a is G a, (G a) & (G b) is
// G (a & b), G ((G a) & b) is G (a & b); other expressions stay as they are.
Node* ltl_merge_globally(class NodeMgr* nm, Node* e);
// The elements of the list that are not G nodes, in order, then one G over
// the conjunction of the operands of those that are (each later operand the
// left operand of a new conjunction).
std::vector<Node*> ltl_merge_globally_list(class NodeMgr* nm, const std::vector<Node*>& list);
