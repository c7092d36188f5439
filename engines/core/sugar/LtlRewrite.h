// Rewriting of LTL formulas in core node form (hash-consed nodes): boolean
// and temporal simplifications applied bottom-up until a pass changes
// nothing, the use of variable-to-constant equalities among the conjuncts
// of a conjunction, the dual (negation pushed to the atoms), the tests for
// pure eventualities and pure universalities, and a syntactic implication
// test. Every result is an equivalent formula.
//
//   Node* g = LTL_rewrite(st, f);   // e.g. G G a -> G a, a U F b -> F b
#pragma once

class NodeMgr;
class SymbTable;
struct Node;

// The fixpoint of the rewriting pass, memoised in the environment's
// "sb00_eh00_memoizing_hash".
Node* LTL_rewrite(SymbTable* st, Node* f);
// The fixpoint of the equality pass.
Node* LTL_and_equal_simplify(SymbTable* st, Node* f);
// The negation of f pushed inwards; an operator it does not know ends the
// run with an internal error.
Node* LTL_dual(NodeMgr* nm, Node* f);
// Splits f into the parts a module can state: conjuncts without temporal
// operators go to *init, G x with a state expression x to *invar, G x with
// next() in x to *trans (X a written as next(a)), the rest to *rest. The
// outputs start as null (nothing) and are conjoined to.
void LTL_extract_init_invar_trans(NodeMgr* nm, Node* f, Node** rest, Node** init, Node** invar, Node** trans);
// The same for a formula made of state and next-state expressions only.
void Prop_extract_invar_trans(NodeMgr* nm, Node* f, Node** invar, Node** trans);
// Pure eventuality / pure universality (syntactic classes); an operator they
// do not know ends the run with an internal error.
bool LTL_pef(Node* f);
bool LTL_puf(Node* f);

// One rewriting pass; sets *changed when a rule applied.
Node* ltl_rewrite_step(SymbTable* st, Node* f, char* changed);
// True when p implies q by the syntactic rules (never a wrong true).
bool ltl_implies(NodeMgr* nm, Node* p, Node* q);
bool ltl_node_equal(Node* a, Node* b);
Node* ltl_and_simplify(NodeMgr* nm, Node* a, Node* b, char* changed, bool contradiction);
Node* ltl_or_simplify(NodeMgr* nm, Node* a, Node* b, char* changed);
Node* ltl_not_simplify(NodeMgr* nm, Node* a, char* changed);

// The table of implication answers, one per environment (freed by the
// sugar package's quit).
inline constexpr const char* kLtlImpliesMemo = "ltl_implies_memoizing_hash";
