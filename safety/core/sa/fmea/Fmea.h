// FMEA tables (failure mode and effects analysis) with the BDD engine, the
// compact-table bookkeeping, and fault detection and isolation.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"

class FaultTree;
class Prop;
class NodeSeq;
struct Node;

// The words parsed one by one as next-expressions; null (after the
// message) when one does not parse.
Node** parse_next_expr_list(PellumEnv* env, const char** words, int count, const char* command);

int generate_fmea_table(PellumEnv* env, Node** effects, int n_effects, int max_order, bool write_file,
                        bool compact, bool dynamic, bool traces, std::FILE* out, const char* prefix);
// The same on the model's SMT encoding: a row for each configuration and
// effect that a path of at most k steps reaches (no dynamic table; the
// loopback is not needed by a reachability search).
int generate_fmea_table_qsol_bmc(PellumEnv* env, Node** effects, int n_effects, int k, int l, int max_order,
                                 bool write_file, bool compact, bool traces, std::FILE* out, const char* prefix);

// 0/1 vector of a fault configuration over the failure variables.
std::vector<int> fault_config_to_vector(PellumEnv* env, Node* config, NodeSeq* vars);
bool vector_leq(const std::vector<int>& a, const std::vector<int>& b);
// stored[j][effect]: the vectors of order j + 1 that produced a row.
using SaCompactBook = std::vector<std::vector<std::vector<std::vector<int>>>>;
bool fmea_row_is_redundant(const std::vector<int>& v, const SaCompactBook& book, int effect, int order);

// Fault detection of one configuration and fault isolation per observable.
int ComputeFaultDetection(PellumEnv* env, Node* config, bool write_file, std::FILE* out, const char* prefix);
// Fault detection on the SMT encoding: an observable detects the fault
// when no lasso of at most k steps violates G (fault -> F observable) (with
// a delay counter: G (counter = 0 -> F (observable & counter <= delay))).
int compute_fault_detection_means_qsol_bmc(PellumEnv* env, Node* fault, int k, int l, bool write_file,
                                           std::FILE* out, const char* prefix, double delay, const char* counter);
int Sa_compute_fault_isolation(PellumEnv* env, bool dcoi, bool layering, bool trees, bool ordered,
                               bool traces, bool probability, bool flag_a, bool symbolic,
                               const char* prefix, const char* caller);
// The loop of fault isolation with any fault-tree engine: each observable
// of the task is a top-level event; the engine's tree gets its probability
// and files under the prefix "<prefix>_<n>_". The result of the last one.
// The engine gets the observable's text and, unless `ltl` (the events are
// LTL formulas the engine parses itself), its invariant property.
using SaIsolationEngine =
    std::function<int(const std::string& text, Prop* prop, const char* prefix, FaultTree** tree, bdd_ptr* bdd)>;
int sa_fault_isolation_each(PellumEnv* env, bool trees, bool probability, bool flag_a, bool symbolic,
                            const char* prefix, const char* caller, const SaIsolationEngine& engine,
                            bool ltl = false);
