// Minimal cut sets with SMT-based bounded model checking, on the model's SMT
// encoding, so that models with unbounded integers or reals are analysed
// too. One encoding keeps the initial states and the transitions unrolled
// so far; each search asserts, under a backtrack point, that the event holds
// at the last step under a configuration not yet explained (see
// saBoundedFt.h). 0 on success, 1 on failure (after a message).
#pragma once

#include <cstdio>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"

class FaultTree;
class Prop;
class SexpFsm;
struct Node;

// minimise off (-M) keeps the full failure assignments found.
int find_mcs_qsol_bmc_invar(PellumEnv* env, Prop* prop, bool minimise, int k, int l, int max_cut_sets,
                            bool build_tree, bool order, bool traces, bool probability, int failures, std::FILE* out,
                            const char* prefix, FaultTree** out_tree, bdd_ptr* out_bdd);

// The same for an LTL top-level event given as text (fault isolation's -L):
// the cut sets of the paths of bound 0..k on which the event holds (lassos,
// or finite paths when the machine has no fairness), each read off the
// failure variables at the path's last state. The completeness check by
// k-liveness IC3 (ic3_completeness) is not available: asking for it is an
// error.
int find_mcs_qsol_bmc_ltl(PellumEnv* env, const char* text, bool minimise, int k, int l, int max_cut_sets,
                          bool build_tree, bool order, bool traces, bool probability, bool ic3_completeness,
                          std::FILE* out, const char* prefix, FaultTree** out_tree, bdd_ptr* out_bdd);

// A path of the machine (the environment's when null) to a state of the
// target, of at most k steps, by SMT bounded model checking: the index of
// the registered trace, or -1 when there is none up to k.
int sa_qsol_reach_trace(PellumEnv* env, SexpFsm* fsm, Node* target, int k, const char* description);
