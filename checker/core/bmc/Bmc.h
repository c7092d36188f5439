// The SAT-based bounded checks of LTL, PSL and invariant properties.
//
// Every check takes a property of the database, skips it unless it is
// Unchecked, and leaves it True, False (with a counterexample trace when the
// option counter_examples is set) or Unchecked when the bound was reached.
// The result is 0, or 1 when the SAT solver named by the option sat_solver is
// not available (after a message).
#pragma once

#include "checker/core/bmc/bmcDump.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/EnvFwd.h"

class Prop;
class BeFsm;
class BoolSexpFsm;
class Trace;
class NodeSeq;
struct Node;

// LTL up to bound k with loop l (every bound from 0 with from_zero, else k
// only); without must_solve the problems are only dumped.
int Bmc_GenSolveLtl(PellumEnv* env, Prop* prop, int k, int loop, bool from_zero, bool must_solve,
                    int dump_type, const char* dump_fname);
// The same on one incremental solver across bounds.
int Bmc_GenSolveLtlInc(PellumEnv* env, Prop* prop, int k, int loop, bool from_zero);
// A PSL property of the LTL fragment; any other prints its message and gives 1.
int Bmc_check_psl_property(PellumEnv* env, Prop* prop, bool dump, bool incremental, bool single_problem,
                           int k, int loop);

// Invariants by two-step induction.
int Bmc_GenSolveInvar(PellumEnv* env, Prop* prop, bool must_solve, int dump_type, const char* dump_fname);
// 0 proved, 2 the induction fails (*trace receives a trace "BMC Failed
// Induction" of bound 1 with counter_examples), 1 no solver.
int Bmc_classic_check_invar(PellumEnv* env, BeFsm* fsm, Node* prop, Trace** trace, NodeSeq* symbols);
// Invariants by induction with path constraints up to bound max_k.
int Bmc_GenSolveInvar_EenSorensson(PellumEnv* env, Prop* prop, int max_k, int dump_type,
                                   const char* dump_fname, bool extra_step);
// 0 proved, 1 counterexample (*trace, with counter_examples), 2 undecided
// up to max_k, 3 no solver.
int Bmc_path_induction_check_invar(PellumEnv* env, BeFsm* fsm, BoolSexpFsm* bool_fsm, Node* prop, int max_k,
                                   bool extra_step, Trace** trace);
// The invariant checks of the mixed BDD-BMC strategy: classic induction
// (0 proved, 2 undecided, 3 no solver) and path induction (as above).
int Bmc_check_invar_induction(PellumEnv* env, BeFsm* fsm, Node* prop, Trace** trace, NodeSeq* symbols);
int Bmc_check_invar_een_sorensson(PellumEnv* env, BeFsm* fsm, BoolSexpFsm* bool_fsm, Node* prop, int max_k,
                                  bool extra_step, Trace** trace);

// Incremental invariant checks.
int Bmc_GenSolveInvarZigzag(PellumEnv* env, Prop* prop, int max_k);
int Bmc_GenSolveInvarFalsification(PellumEnv* env, Prop* prop, int max_k, int step);
// strategy 0 backward closure, 1 forward closure.
int Bmc_GenSolveInvarDual(PellumEnv* env, Prop* prop, int max_k, int strategy);

// The LTL problem of bound k and loop l: the tableau and the initial path.
be_ptr Bmc_Gen_LtlBoundedProblem(const BeFsm* fsm, Node* formula, int k, int l);
