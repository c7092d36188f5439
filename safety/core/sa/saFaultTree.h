// Minimal cut sets and prime implicants as fault trees: one basic event per
// failure literal ("E%d" by the task's event number), one configuration gate
// "fault_cfg_%d" per cut set or implicant, and the top gate
// "Top_Level_Event" described by the property.
#pragma once

#include <vector>

#include "checker/core/dd/DDMgr.h"
#include "safety/core/sa/fmea/fmeaOrder.h"
#include "safety/core/sa/saPrimes.h"

class BddEnc;
class FaultTree;
class NodeSeq;
class SaTask;
struct Node;

// Fills name ("E%d") and description (the fault-mode name) of a variable.
void create_leaf(SaTask* task, std::string* name, std::string* description, const char* var);
void PrimesSet2FaultTree(SaTask* task, BddEnc* enc, const SaImplicantSet& set, NodeSeq* vars,
                         FaultTree** out, Node* prop_expr);
// The cut sets are the minterms of the BDD over the failure bits. With
// plain_events, *plain_events tells whether the tree is an OR gate whose
// gates hold, for every cut set, one event per failure variable away from
// its nominal value in it ("variable = TRUE", or "variable = FALSE" for a
// nominal-TRUE one) and nothing else (every variable a usable boolean one,
// no common cause).
void ArrayOfStates2FaultTree(SaTask* task, BddEnc* enc, bdd_ptr cutsets,
                             const std::vector<unsigned>& bits, NodeSeq* vars, FaultTree** out,
                             Node* prop_expr, bool* plain_events = nullptr);
FaultTree* PrimesSet2DynamicFT(SaTask* task, const std::vector<SaScenario>& scenarios,
                               const SaLiteralList& literals, FaultTree* static_tree,
                               int* cfg_counter, int* gate_counter);
