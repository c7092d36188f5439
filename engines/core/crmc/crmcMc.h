// Compositional checking along a proof graph: each node's sub-goal (see
// CrmcData.h) is decided with the BDD checker, SAT-based or SMT-based
// bounded model checking on the model restricted to a cone of influence
// that grows until the answer is conclusive; the verdict goes into the
// node's property.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>

class ProofGraph;
struct CrmcData;

// Techniques.
constexpr int CRMC_BDD = 0;
constexpr int CRMC_BMC = 1;
constexpr int CRMC_SMT = 2;

// Decides one generated problem; the property's status is set.
void Crmc_check_node(CrmcData* problem, int technique);
// The proof graph of the open file checked, then every node; 0 or 1.
int Crmc_check_ltlspec_compositional(PellumEnv* env, std::FILE* file, int technique);
// The structural reports and every node's problem printed (on the error
// stream, or into "<pattern>_<n>.smv" files); 0 or 1.
int Crmc_print_problems(PellumEnv* env, ProofGraph* graph, bool verbose, const char* pattern);
// The graph, its structural reports and the sub-goals (logged); 0 or 1.
int Crmc_check_proof_graph(PellumEnv* env, ProofGraph* graph);
