// Operations on well-formed formulas shared by the property and
// model-checking layers: the negation normal form, unsimplified formula
// constructors over the node manager, the propositional test and the
// temporal depth. The logic recognizers are in LogicRecognizer.h.
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/node/Node.h"

class NodeMgr;
class SymbTable;

// Formula classes; combining two sub-formulas takes the larger class.
enum LogicType : int {
  LOGIC_PROPOSITIONAL = 1, // no temporal operator and no NEXT
  LOGIC_NEXT = 2,          // NEXT but no temporal operator
  LOGIC_LTL = 3,           // an LTL operator
  LOGIC_CTL = 4,           // a CTL operator
  LOGIC_UNRECOGNIZED = 5,  // some node no recognizer covers
};

// Negation normal form (positive polarity), memoised in the environment's
// "ewnh" table until the package quits. Unexpected nodes are internal errors.
Node *Wff_to_nnf(PellumEnv *env, Node *formula);

// Shared nodes built as they are (no simplification).
Node *Wff_make_truth(NodeMgr *nodes);
Node *Wff_make_falsity(NodeMgr *nodes);
Node *Wff_make_not(NodeMgr *nodes, Node *a);
Node *Wff_make_implies(NodeMgr *nodes, Node *a, Node *b);
Node *Wff_make_iff(NodeMgr *nodes, Node *a, Node *b);
Node *Wff_make_next(NodeMgr *nodes, Node *a);
Node *Wff_make_opnext(NodeMgr *nodes, Node *a);
Node *Wff_make_globally(NodeMgr *nodes, Node *a);
Node *Wff_make_eventually(NodeMgr *nodes, Node *a);
Node *Wff_make_opprec(NodeMgr *nodes, Node *a);
Node *Wff_make_opnotprecnot(NodeMgr *nodes, Node *a);
Node *Wff_make_historically(NodeMgr *nodes, Node *a);
Node *Wff_make_once(NodeMgr *nodes, Node *a);
Node *Wff_make_since(NodeMgr *nodes, Node *a, Node *b);
Node *Wff_make_until(NodeMgr *nodes, Node *a, Node *b);
Node *Wff_make_triggered(NodeMgr *nodes, Node *a, Node *b);
Node *Wff_make_releases(NodeMgr *nodes, Node *a, Node *b);
// Light simplification: TRUE and FALSE operands (the shared nodes) vanish or
// absorb.
Node *Wff_make_and(NodeMgr *nodes, Node *a, Node *b);
Node *Wff_make_or(NodeMgr *nodes, Node *a, Node *b);
// n nested X around the formula (the formula itself for n = 0).
Node *Wff_make_opnext_times(NodeMgr *nodes, Node *a, int n);

// Whether the formula is a boolean state formula in the context (or, with
// allow_next, a transition formula).
bool Wff_is_propositional(SymbTable *st, Node *formula, Node *context, bool allow_next);
// Temporal depth of a formula in negation normal form.
int Wff_get_depth(PellumEnv *env, Node *formula);
