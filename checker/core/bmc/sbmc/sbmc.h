// Simple bounded model checking (SBMC) of LTL with past operators: a
// linear-size encoding in which loops are chosen by a loop variable
// "#SBMC_LTL_l" (true at the state the last state equals).
#pragma once

#include "checker/core/be/be.h"
#include "checker/core/cinit/EnvFwd.h"

class Prop;
class BeFsm;
class BeEnc;
class BddEnc;
struct Node;

// The negated property in negation normal form, with G F j for every
// propositional justice constraint of the property's boolean FSM.
Node* Sbmc_make_boolean_formula(BddEnc* bdd_enc, Prop* prop);
// The SBMC tableau of the formula at time 0 for bound k and loop l (a time,
// the all-loops or the no-loop marker).
be_ptr Sbmc_formulaMap(BeEnc* enc, Node* formula, int k, int l);
// The problem of bound k and absolute loop l.
be_ptr sbmc_build_ltl_problem(const BeFsm* fsm, Node* formula, int k, int l);
// Non-incremental SBMC of an LTL property: 0, or 1 without a solver.
int Sbmc_GenSolveLtl(PellumEnv* env, Prop* prop, int max_k, int rel_loop, bool must_inc_length, bool must_solve,
                     int dump_type, const char* dump_template);
// The PSL entry: 1 for a property outside the LTL fragment.
int Sbmc_CheckPslProperty(PellumEnv* env, Prop* prop, bool dump, bool incremental, bool completeness,
                          bool virtual_unrolling, bool single_problem, int k, int rel_loop);
// Incremental SBMC up to bound max_k; with the completeness check a
// property can be proved. 0, or 1 without an incremental solver.
int Sbmc_zigzag_incr(PellumEnv* env, Prop* prop, int max_k, bool virtual_unrolling, bool completeness_check);
// The same under assumptions: `assumptions` holds variable nodes (or NOT of
// one) meant at time 0; when the completeness check proves the property,
// `*conflict` receives a new stack of the assumptions the proof needed (the
// caller frees it), and is left untouched otherwise.
int Sbmc_zigzag_incr_assume(PellumEnv* env, Prop* prop, int max_k, bool virtual_unrolling, bool completeness_check,
                            LinkedStack* assumptions, LinkedStack** conflict);
