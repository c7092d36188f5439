// The history monitor's BDD machine from its latches' relations: see
// HistoryMachine.h for the relations and when they are made.
#include "safety/core/fault_ext/task/HistoryMachine.h"

#include <algorithm>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trans/bdd/Cluster.h"
#include "checker/core/trans/bdd/ClusterList.h"

namespace {

// A boolean variable of a layer committed to the encoding: its diagram is
// the projection of its index.
bool encoded_boolean(SymbTable *st, BddEnc *enc, Node *var) {
  if (var == nullptr || !SymbTable_is_symbol_var(st, var) || !SymbTable_is_var_bool(st, var)) return false;
  SymbLayer *layer = SymbTable_get_variable_layer(st, var);
  return layer != nullptr && BaseEnc_layer_occurs(enc, SymbLayer_get_name(layer));
}

BddHandle variable(DDMgr *dd, BddEnc *enc, Node *var) {
  return BddHandle(dd, bdd_new_var_with_index(dd, BddEnc_get_var_index(enc, var)));
}

// next(var): the next-state copy of a state variable (the encoding's
// variable of its next() name), a frozen variable itself. Taken by name
// rather than by renaming the variable's diagram, which reads a map of
// every variable of the manager.
BddHandle next_variable(PellumEnv *env, SymbTable *st, DDMgr *dd, BddEnc *enc, Node *var) {
  if (!SymbTable_is_symbol_state_var(st, var)) return variable(dd, enc, var);
  return variable(dd, enc, NodeMgr_find_node(nodes_of(env), NEXT, var, nullptr));
}

}  // namespace

BddFsm *HistoryMachine_create(PellumEnv *env, BddEnc *enc, const std::vector<HistoryLatch> &latches,
                              int partition_method) {
  SymbTable *st = BaseEnc_get_symb_table(enc);
  const char *order_file = get_trans_order_file(env);
  if (latches.empty() || (order_file != nullptr && order_file[0] != '\0')) return nullptr;
  for (const HistoryLatch &l : latches) {
    if (!encoded_boolean(st, enc, l.var) || !SymbTable_is_symbol_state_var(st, l.var)) return nullptr;
    if (l.fault != nullptr && !encoded_boolean(st, enc, l.fault)) return nullptr;
  }
  DDMgr *dd = BddEnc_get_dd_manager(enc);
  struct Made {
    int level;
    BddHandle relation;
    BddHandle init;
  };
  std::vector<Made> made;
  made.reserve(latches.size());
  for (const HistoryLatch &l : latches) {
    const BddHandle nominal = l.held_false ? BddHandle::one(dd) : BddHandle::zero(dd);
    const BddHandle h = variable(dd, enc, l.var);
    const BddHandle next_h = next_variable(env, st, dd, enc, l.var);
    BddHandle init = nominal, rise = nominal;
    if (l.fault != nullptr) {
      const BddHandle f = variable(dd, enc, l.fault);
      if (l.input) {
        rise = f;
      } else {
        init = f;
        rise = next_variable(env, st, dd, enc, l.fault);
      }
    }
    const BddHandle stays = l.held_false ? (h & rise) : (h | rise);
    made.push_back({dd_get_level_at_index(dd, BddEnc_get_var_index(enc, l.var)),
                    BddHandle(dd, bdd_iff(dd, next_h.get(), stays.get())),
                    BddHandle(dd, bdd_iff(dd, h.get(), init.get()))});
  }
  std::stable_sort(made.begin(), made.end(), [](const Made &a, const Made &b) { return a.level < b.level; });
  ClusterList *clusters = ClusterList_create(dd);
  for (const Made &m : made) {
    Cluster *cluster = Cluster_create(dd);
    Cluster_set_trans(cluster, dd, m.relation.get());
    ClusterList_append_cluster(clusters, cluster);
  }
  // The initial states conjoined from the deepest latch up.
  BddHandle init = BddHandle::one(dd);
  for (auto it = made.rbegin(); it != made.rend(); ++it) init = it->init & init;
  return FsmBuilder_create_bdd_fsm_of_clusters(PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER), enc, clusters,
                                               init.get(), partition_method);
}
