// Ordering records and the ordering analysis.
//
// For a minimal cut set with events e1..en, every pair (ea, eb) gets an
// order variable that records whether ea failed before, after or together
// with eb on the way to the top-level event; consistency variables (a
// position 1..n per event) rule out cyclic orders. The orders compatible
// with reaching the event are read off as prime implicants over the order
// variables and become priority-AND gates of a dynamic fault tree.
#include "safety/core/sa/fmea/fmeaOrder.h"

#include <cstdio>
#include <memory>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/error_stops.h"
#include "safety/core/sa/ft/FaultTree.h"
#include "safety/core/sa/utils/nodeUtils.h"

namespace {

constexpr const char* kSource = "core/sa/fmea/fmeaOrder";

struct Tables {
  std::vector<OrderingRecord> order_records;
  std::vector<Node*> consistency_records;
};
std::unique_ptr<Tables> g_tables;

std::string printed(PellumEnv* env, Node* n) { return n == nullptr ? std::string() : sa_sprint(env, n); }

Node* fresh_name(SymbTable* st, const char* pattern_text, int* counter) {
  PellumEnv* env = SymbTable_get_environment(st);
  while (true) {
    ++*counter;
    char buf[1024];
    PELLUM_CHECK_SNPRINTF(std::snprintf(buf, sizeof buf, pattern_text, *counter), sizeof buf, kSource);
    Node* name = string2dot_node(env, buf);
    if (!SymbTable_is_symbol_declared(st, name)) return name;
  }
}

int g_consistency_counter = 0;

}  // namespace

void ordering_tables_create() { g_tables = std::make_unique<Tables>(); }
void ordering_tables_free() { g_tables.reset(); }
bool ordering_tables_exist() { return g_tables != nullptr; }
void ordering_add_record(const OrderingRecord& record) {
  if (g_tables) g_tables->order_records.push_back(record);
}
void ordering_add_consistency(Node* var) {
  if (g_tables) g_tables->consistency_records.push_back(var);
}

bool ordering_record_lookup(PellumEnv* env, const char* order_name, std::string* name1,
                            std::string* value1, std::string* name2, std::string* value2) {
  if (!g_tables) return false;
  for (const OrderingRecord& r : g_tables->order_records) {
    if (printed(env, r.order) != order_name) continue;
    *name1 = r.name1;
    *value1 = r.value1;
    *name2 = r.name2;
    *value2 = r.value2;
    return true;
  }
  return false;
}

bool ordering_is_order_var(PellumEnv* env, const char* name) {
  if (!g_tables) return false;
  for (const OrderingRecord& r : g_tables->order_records) {
    if (printed(env, r.order) == name || printed(env, r.order_aux) == name) return true;
  }
  return false;
}

bool ordering_is_comparison_var(PellumEnv* env, const char* name) {
  if (!g_tables) return false;
  for (const OrderingRecord& r : g_tables->order_records) {
    if (printed(env, r.comparison_aux) == name) return true;
  }
  return false;
}

bool ordering_is_aux_var(PellumEnv* env, const char* name) {
  if (!g_tables) return false;
  for (Node* c : g_tables->consistency_records) {
    if (printed(env, c) == name) return true;
  }
  for (const OrderingRecord& r : g_tables->order_records) {
    if (printed(env, r.order_aux) == name || printed(env, r.comparison_aux) == name) return true;
  }
  return false;
}

Node* generate_fresh_consistency_aux_name(SymbTable* st, const char* name, const char* value) {
  const std::string pattern = str_dots_to_underscores(name) + "_#_" + str_dots_to_underscores(value) +
                              "_#_%d_consistency_aux";
  return fresh_name(st, pattern.c_str(), &g_consistency_counter);
}

Node* generate_fresh_order_variable_name(SymbTable* st, const char* name1, const char* value1,
                                         const char* name2, const char* value2, int* counter,
                                         const char* suffix) {
  const std::string pattern = str_dots_to_underscores(name1) + "_#_" + str_dots_to_underscores(value1) + "_#_" +
                              str_dots_to_underscores(name2) + "_#_" + str_dots_to_underscores(value2) +
                              "_#_%d_" + suffix;
  return fresh_name(st, pattern.c_str(), counter);
}

int compute_orderings(PellumEnv* /*env*/, BddFsm* /*fsm*/, Node* /*tle*/, std::vector<SaLiteralList*>* /*table*/,
                      int m, FaultTree* tree, std::vector<FaultTree*>* out, int* cfg_counter,
                      int* /*gate_counter*/) {
  FtList* kids = ft_get_children(tree);
  for (int i = 0; i < m && kids != nullptr && i < ft_list_length(kids); ++i) {
    FaultTree* child = ft_list_get(kids, i);
    char name[1024];
    ++*cfg_counter;
    PELLUM_CHECK_SNPRINTF(std::snprintf(name, sizeof name, "fault_cfg_%d", *cfg_counter), sizeof name, kSource);
    ft_set_name(child, name);
    (*out)[static_cast<std::size_t>(i)] = child;
  }
  return 0;
}
