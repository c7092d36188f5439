// Ordering records and the ordering analysis of minimal cut sets.
//
// While the analysis of one cut set runs, one OrderingRecord per ordered
// pair of its failure events holds the variables that state their temporal
// order; the name filters, the printers and the dynamic fault-tree builder
// read them.
#pragma once

#include <string>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"

class BddFsm;
class FaultTree;
class SymbTable;
class NodeSeq;
struct Node;

// One failure event of a cut set: printed variable and value.
struct SaLiteral {
  std::string var;
  std::string value;
};
using SaLiteralList = std::vector<SaLiteral>;

struct OrderingRecord {
  Node* order = nullptr;
  Node* order_aux = nullptr;
  Node* comparison_aux = nullptr;
  std::string name1, value1, name2, value2;
};

// A scenario: (order-variable name, relation "before"/"after"/"simult").
using SaScenario = std::vector<std::pair<std::string, std::string>>;

void ordering_tables_create();
void ordering_tables_free();
bool ordering_tables_exist();
// Copies the four texts of the record whose printed order variable is the
// name; false (texts untouched) when none is.
bool ordering_record_lookup(PellumEnv* env, const char* order_name, std::string* name1,
                            std::string* value1, std::string* name2, std::string* value2);
void ordering_add_record(const OrderingRecord& record);
void ordering_add_consistency(Node* var);

bool ordering_is_order_var(PellumEnv* env, const char* name);
bool ordering_is_comparison_var(PellumEnv* env, const char* name);
// A consistency_aux, order_aux or comparison_aux variable.
bool ordering_is_aux_var(PellumEnv* env, const char* name);

Node* generate_fresh_consistency_aux_name(SymbTable* st, const char* name, const char* value);
Node* generate_fresh_order_variable_name(SymbTable* st, const char* name1, const char* value1,
                                         const char* name2, const char* value2, int* counter,
                                         const char* suffix);

// The values of the order variables that some ranking of the events
// realises: input is a BDD over the comparison variables (their reachable
// values), comparison_cube their cube; *consistent and *inconsistent (its
// complement) are new BDDs over the order variables. The list is unused.
// Answers 0.
int compute_consistent_orderings(PellumEnv* env, bdd_ptr input, NodeSeq* ignored, bdd_ptr comparison_cube,
                                 bdd_ptr* consistent, bdd_ptr* inconsistent);

// For every minimal cut set with listed events, the dynamic fault tree of
// the orders in which its failures lead to the event; out[i] receives the
// i-th cut set's tree. Answers 0 or the first non-zero printer result.
int compute_orderings(PellumEnv* env, BddFsm* fsm, Node* tle, std::vector<SaLiteralList*>* table,
                      int m, FaultTree* tree, std::vector<FaultTree*>* out, int* cfg_counter,
                      int* gate_counter);
