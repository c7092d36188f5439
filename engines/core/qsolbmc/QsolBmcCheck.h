// SMT-based bounded checks of one property on the property's scalar FSM (or
// the environment's when the property has none), over the model's SMT
// encoding:
// - invariants by bounded search for a violation together with induction
//   over simple paths (pairwise distinct states), which proves the invariant
//   on finite models once the bound reaches the longest simple path;
// - LTL properties by bounded search for a lasso-shaped counterexample: for
//   each bound k and loop start l the negated formula is unrolled over the
//   states 0..k whose successor of k is l, the fairness constraints of the
//   FSM must be met inside the loop. The search refutes properties; it does
//   not prove them (the status stays unchecked when no lasso exists up to
//   the bound). Past-time operators are not unrolled: such properties stay
//   unchecked with a message.
#pragma once

class PellumEnv;
class Prop;
class BddEnc;
class QsolEnc;
class Trace;
class NodeMgr;
struct Node;

// Checks the invariant with a private encoding over the BDD encoding and
// sets the property's status (2 true, 3 false, else unchanged). A violation
// gives a new unregistered trace in *trace (when asked). Returns the status.
int Qsol_Bmc_solve_invar(PellumEnv* env, Prop* prop, BddEnc* bdd_enc, int bound, Trace** trace);

// The same over the given encoding; prints the verdict, and for a violation
// registers and prints the counterexample (its id becomes the property's
// trace). 0, or 1 when the property is not an invariant.
int Qsol_Bmc_check_invar(PellumEnv* env, Prop* prop, QsolEnc* enc, int bound);

// Lasso search for the LTL property up to the bound over the encoding. A
// counterexample is registered and becomes the property's trace (status 3);
// otherwise the status is left unchecked. The two flags are accepted for the
// callers' sake (virtual unrolling and completeness of the SAT engine have
// no counterpart here). 0, or 1 when the property is not LTL.
int Qsol_Sbmc_zigzag_incr(PellumEnv* env, QsolEnc* enc, Prop* prop, int bound, bool virtual_unrolling,
                          bool completeness);

// The expression with assignments of sets of values ("x = {a, b}",
// through cases) turned into disjunctions of equalities the SMT encoding
// takes. Only boolean connectives and cases are descended.
Node* QsolBmc_without_set_values(NodeMgr* nm, Node* expr);
