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
#include <algorithm>
#include <functional>
#include <memory>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/sa/SaTask.h"
#include "safety/core/sa/saFaultTree.h"
#include "safety/core/sa/saPrint.h"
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

namespace {

// The relation of every pair (a < b) of events under a weak order given by
// the events' ranks.
std::vector<int> relations_of(const std::vector<int>& rank) {
  std::vector<int> rel;
  for (std::size_t a = 0; a < rank.size(); ++a)
    for (std::size_t b = a + 1; b < rank.size(); ++b) rel.push_back(rank[a] < rank[b] ? 0 : (rank[a] > rank[b] ? 1 : 2));
  return rel;
}

const char* const kRelations[] = {"before", "after", "simult"};

// Every weak order of n events as ranks 0..m-1 (each rank used).
void weak_orders(std::size_t n, std::vector<std::vector<int>>* out) {
  std::vector<int> rank(n, 0);
  std::function<void(std::size_t)> go = [&](std::size_t i) {
    if (i == n) {
      int top = -1;
      for (int r : rank) top = std::max(top, r);
      std::vector<bool> used(static_cast<std::size_t>(top + 1), false);
      for (int r : rank) used[static_cast<std::size_t>(r)] = true;
      for (bool u : used) {
        if (!u) return;
      }
      out->push_back(rank);
      return;
    }
    for (int r = 0; r < static_cast<int>(n); ++r) {
      rank[i] = r;
      go(i + 1);
    }
  };
  go(0);
}

// Whether the events can become TRUE in the weak order (blocks of equal
// rank at the same step, the others FALSE until their turn) from an initial
// state, and the event then hold with all of them TRUE.
bool order_feasible(BddFsm* fsm, const std::vector<bdd_ptr>& events, const std::vector<int>& rank, bdd_ptr tle) {
  BddEnc* enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  int blocks = 0;
  for (int r : rank) blocks = std::max(blocks, r + 1);
  auto config = [&](int k) {  // events of rank < k TRUE, the others FALSE
    bdd_ptr c = bdd_true(dd);
    for (std::size_t e = 0; e < events.size(); ++e) {
      bdd_ptr lit = rank[e] < k ? bdd_dup(dd, events[e]) : bdd_not(dd, events[e]);
      bdd_and_accumulate(dd, &c, lit);
      bdd_free(dd, lit);
    }
    return c;
  };
  bdd_ptr c = config(blocks);
  bdd_ptr goal = bdd_and(dd, c, tle);
  bdd_ptr psi = ef(fsm, goal);
  bdd_free(dd, goal);
  bdd_free(dd, c);
  for (int k = blocks - 1; k >= 0; --k) {
    bdd_ptr ck = config(k);
    bdd_ptr step = ex(fsm, psi);
    bdd_ptr target = bdd_and(dd, ck, step);
    bdd_free(dd, psi);
    psi = eu(fsm, ck, target);
    for (bdd_ptr b : {ck, step, target}) bdd_free(dd, b);
  }
  bdd_ptr init = BddFsm_get_init(fsm);
  const bool feasible = bdd_intersected(dd, init, psi) != 0;
  bdd_free(dd, init);
  bdd_free(dd, psi);
  return feasible;
}

// A small prime cover of the feasible relation vectors, the infeasible
// consistent ones excluded and the inconsistent ones free: cubes over the
// pair relations (-1 = any) chosen greedily, fewest literals first.
std::vector<std::vector<int>> cover(const std::vector<std::vector<int>>& yes, const std::vector<std::vector<int>>& no,
                                    std::size_t pairs) {
  auto covers = [](const std::vector<int>& cube, const std::vector<int>& v) {
    for (std::size_t i = 0; i < cube.size(); ++i) {
      if (cube[i] >= 0 && cube[i] != v[i]) return false;
    }
    return true;
  };
  std::vector<std::vector<int>> candidates;
  std::vector<int> cube(pairs, -1);
  std::function<void(std::size_t)> gen = [&](std::size_t i) {
    if (i == pairs) {
      for (const auto& v : no) {
        if (covers(cube, v)) return;
      }
      for (const auto& v : yes) {
        if (covers(cube, v)) {
          candidates.push_back(cube);
          return;
        }
      }
      return;
    }
    for (int r = -1; r < 3; ++r) {
      cube[i] = r;
      gen(i + 1);
    }
  };
  gen(0);
  auto size = [](const std::vector<int>& c) {
    int n = 0;
    for (int x : c) n += x >= 0 ? 1 : 0;
    return n;
  };
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](const auto& a, const auto& b) { return size(a) < size(b); });
  std::vector<bool> done(yes.size(), false);
  std::vector<std::vector<int>> chosen;
  for (const auto& c : candidates) {
    bool useful = false;
    for (std::size_t i = 0; i < yes.size(); ++i) {
      if (!done[i] && covers(c, yes[i])) {
        done[i] = true;
        useful = true;
      }
    }
    if (useful) chosen.push_back(c);
  }
  return chosen;
}

int g_order_counter = 0;

}  // namespace

int compute_orderings(PellumEnv* env, BddFsm* fsm, Node* tle, std::vector<SaLiteralList*>* table, int m,
                      FaultTree* tree, std::vector<FaultTree*>* out, int* cfg_counter, int* gate_counter) {
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  BddEnc* enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  SymbTable* st = BaseEnc_get_symb_table(enc);
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  FtList* kids = ft_get_children(tree);
  for (int i = 0; i < m && kids != nullptr && i < ft_list_length(kids); ++i) {
    FaultTree* child = ft_list_get(kids, i);
    const SaLiteralList* literals =
        table != nullptr && static_cast<std::size_t>(i) < table->size() ? (*table)[static_cast<std::size_t>(i)] : nullptr;
    bool usable = literals != nullptr && literals->size() > 1 && literals->size() <= 4;
    for (std::size_t e = 0; usable && e < literals->size(); ++e) usable = (*literals)[e].value == "TRUE";
    if (!usable) {
      char name[1024];
      ++*cfg_counter;
      PELLUM_CHECK_SNPRINTF(std::snprintf(name, sizeof name, "fault_cfg_%d", *cfg_counter), sizeof name, kSource);
      ft_set_name(child, name);
      (*out)[static_cast<std::size_t>(i)] = child;
      continue;
    }
    ordering_tables_create();
    const std::size_t n = literals->size();
    std::vector<bdd_ptr> events;
    for (const SaLiteral& l : *literals) {
      Node* var = string2node(enc, l.var.c_str());
      ordering_add_consistency(generate_fresh_consistency_aux_name(st, l.var.c_str(), l.value.c_str()));
      events.push_back(sa_var_equal_bdd(enc, var, sa_make_true(nm)));
    }
    std::vector<std::string> order_names;
    for (std::size_t a = 0; a < n; ++a)
      for (std::size_t b = a + 1; b < n; ++b) {
        const SaLiteral& x = (*literals)[a];
        const SaLiteral& y = (*literals)[b];
        OrderingRecord rec;
        rec.order_aux = generate_fresh_order_variable_name(st, x.var.c_str(), x.value.c_str(), y.var.c_str(),
                                                           y.value.c_str(), &g_order_counter, "order_aux");
        rec.order = generate_fresh_order_variable_name(st, x.var.c_str(), x.value.c_str(), y.var.c_str(),
                                                       y.value.c_str(), &g_order_counter, "order");
        rec.comparison_aux = generate_fresh_order_variable_name(st, x.var.c_str(), x.value.c_str(), y.var.c_str(),
                                                                y.value.c_str(), &g_order_counter, "comparison_aux");
        rec.name1 = x.var;
        rec.value1 = x.value;
        rec.name2 = y.var;
        rec.value2 = y.value;
        order_names.push_back(sa_sprint(env, rec.order));
        ordering_add_record(rec);
      }
    StreamMgr_print_output(streams, "\nEvaluating specification ... ");
    StreamMgr_flush_streams(streams);
    bdd_ptr tle_bdd = BddEnc_expr_to_bdd(enc, tle, nullptr);
    std::vector<std::vector<int>> orders, yes, no;
    weak_orders(n, &orders);
    for (const auto& rank : orders) {
      (order_feasible(fsm, events, rank, tle_bdd) ? yes : no).push_back(relations_of(rank));
    }
    bdd_free(dd, tle_bdd);
    for (bdd_ptr e : events) bdd_free(dd, e);
    StreamMgr_print_output(streams, "done!\n");
    StreamMgr_print_output(streams, "\nComputing consistent values of order variables ... ");
    std::vector<SaScenario> scenarios;
    for (const auto& cube : cover(yes, no, order_names.size())) {
      SaScenario s;
      for (std::size_t p = 0; p < cube.size(); ++p) {
        if (cube[p] >= 0) s.emplace_back(order_names[p], kRelations[cube[p]]);
      }
      scenarios.push_back(s);
    }
    if (scenarios.empty()) scenarios.emplace_back();  // no order reaches the event: no constraint to show
    StreamMgr_print_output(streams, "done!\n");
    print_ordering_analysis(env, nullptr, scenarios);
    (*out)[static_cast<std::size_t>(i)] =
        PrimesSet2DynamicFT(Sa_get_task(env), scenarios, *literals, child, cfg_counter, gate_counter);
    ordering_tables_free();
  }
  return 0;
}
