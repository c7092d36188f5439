// The pieces of bounded problems built from a BE FSM, as BEs over timed
// variables: initial states, invariants and transitions at a time, paths,
// the fairness of a lasso, and the two-step induction of invariants.
#pragma once

#include <vector>

#include "checker/core/be/be.h"

class BeFsm;
class BeEnc;
struct Node;

be_ptr Bmc_Model_GetInitAtTime0(const BeFsm* fsm);
be_ptr Bmc_Model_GetInitAtTime(const BeFsm* fsm, int t);
be_ptr Bmc_Model_GetInvarAtTime(const BeFsm* fsm, int t);
be_ptr Bmc_Model_GetTransAtTime(const BeFsm* fsm, int t);
// The untimed step (trans & invar) & invar' that the unrolling shifts to each time.
be_ptr Bmc_Model_GetUntimedStep(const BeFsm* fsm);
// Conjunction over t = j .. k-1 of (trans & invar & invar')[t]; TRUE when k <= j.
be_ptr Bmc_Model_GetUnrolling(const BeFsm* fsm, int j, int k);
be_ptr Bmc_Model_GetPath(const BeFsm* fsm, int k);
be_ptr Bmc_Model_GetInitialPath(const BeFsm* fsm, int k);
be_ptr Bmc_Model_GetTransitionStep(const BeFsm* fsm, int t);
// t = 0: invar[0]; else (trans[t-1] & invar[t]) & P[t-1].
be_ptr Bmc_Model_GetStepUnderProp(const BeFsm* fsm, be_ptr prop, int t);
// TRUE without fairness; FALSE with fairness and no loop; otherwise every
// constraint holds somewhere in the loop l..k-1.
be_ptr Bmc_Model_GetFairness(const BeFsm* fsm, int k, int l);

// Two-step induction of an invariant given as a boolean expression.
be_ptr Bmc_Gen_InvarBase(const BeFsm* fsm, Node* prop);
be_ptr Bmc_Gen_InvarStep(const BeFsm* fsm, Node* prop);
be_ptr Bmc_Gen_InvarInductionProblem(const BeFsm* fsm, Node* prop);

// The disjunction over the variables of v[i] xor v[j] (the states differ).
be_ptr Bmc_Model_states_differ_at(BeEnc* enc, const std::vector<be_ptr>& vars, int i, int j);
// The conjunction over i = from .. to-1 of differ(i, to).
be_ptr Bmc_Model_states_differ(BeEnc* enc, const std::vector<be_ptr>& vars, int from, int to);
