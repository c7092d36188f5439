// Minimal cut sets by SAT-based bounded model checking: for growing bounds,
// every path from the initial states to a state of the top-level event
// under a configuration not yet explained gives one cut set (see
// saBoundedFt.h). ComputeFaultTreeBmc builds every problem on a fresh
// solver; ComputeFaultTreeBmcInc keeps one incremental solver whose
// permanent part holds the initial states and the unrolled transitions.
// ComputeFaultTreeSbmcInc searches on one incremental solver too and can
// prove, with the completeness check (on a solver of its own), that no
// further cut set exists: when no path of k + 1 distinct states avoids the
// remaining target before its end, every target state lies within the
// bounds already searched.
// 0 on success, 1 on failure (after a message).
#pragma once

#include <cstdio>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"

class FaultTree;
class Prop;

int ComputeFaultTreeBmc(PellumEnv* env, Prop* prop, int k, int l, int max_cut_sets, bool build_tree, bool order,
                        bool traces, bool probability, bool dynamic, int failures, std::FILE* out,
                        const char* prefix, FaultTree** out_tree, bdd_ptr* out_bdd);
int ComputeFaultTreeBmcInc(PellumEnv* env, Prop* prop, int k, int l, int max_cut_sets, bool build_tree,
                           bool order, bool traces, bool probability, bool dynamic, int failures,
                           std::FILE* out, const char* prefix, FaultTree** out_tree, bdd_ptr* out_bdd);
// Every loop is covered (no loop value). Virtual unrolling and blocking at
// every step are accepted: the event is a state condition, which needs no
// unrolling of past operators, and the blocking holds at every step of
// the target already.
int ComputeFaultTreeSbmcInc(PellumEnv* env, Prop* prop, int k, int max_cut_sets, bool virtual_unrolling,
                            bool blocking_all_steps, bool completeness, bool build_tree, bool order, bool traces,
                            bool probability, bool dynamic, int failures, std::FILE* out, const char* prefix,
                            FaultTree** out_tree, bdd_ptr* out_bdd);
