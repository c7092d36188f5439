// Shared helpers of the model-checking package: services of the environment
// reached from a machine, logging, the scanner-line scope and BDD paths.
#include "checker/core/mc/mcInt.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"

BddEnc* mc_enc(const BddFsm* fsm) { return BddFsm_get_bdd_encoding(fsm); }
DDMgr* mc_dd(const BddFsm* fsm) { return BddEnc_get_dd_manager(mc_enc(fsm)); }
// The environment is reached through the machine's encoding and then that encoding's DD manager,
// so the machine must already have an encoding.
PellumEnv* mc_env(const BddFsm* fsm) { return DDMgr_get_environment(mc_dd(fsm)); }
PellumEnv* mc_env_of_enc(const BddEnc* enc) {
  return DDMgr_get_environment(BddEnc_get_dd_manager(enc));
}
ErrorMgr* mc_errmgr(PellumEnv* env) { return PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER); }
NodeMgr* mc_nodemgr(PellumEnv* env) { return PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR); }
StreamMgr* mc_streams(PellumEnv* env) {
  return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
}
Logger* mc_logger(PellumEnv* env) { return PellumEnv_get<Logger>(env, ENV_LOGGER); }
MasterPrinter* mc_wff_printer(PellumEnv* env) {
  return PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
}
bool mc_verbose_above(PellumEnv* env, int level) { return opt_verbose_level_above(env, level); }
bool mc_use_reachable(PellumEnv* env) { return get_use_reachable_states(env); }

void mc_check_interrupt(PellumEnv* env) { Cmd_check_interrupt(env); }

// Narrows *set in place to its reachable part. With the option off it returns before asking for
// the reachable states, and *set stays as it was.
void mc_restrict_to_reach(BddFsm* fsm, bdd_ptr* set) {
  if (!mc_use_reachable(mc_env(fsm))) return;
  DDMgr* dd = mc_dd(fsm);
  BddHandle reach(dd, BddFsm_get_reachable_states(fsm));
  bdd_and_accumulate(dd, set, reach.get());
}

// fmt has to accept one expression, the error manager's current context node, which is passed as
// its sole argument.
void mc_log_context(PellumEnv* env, const char* fmt) {
  Logger_nlog(mc_logger(env), mc_wff_printer(env), fmt,
              ErrorMgr_get_context_expr(mc_errmgr(env)));
}

// New nodes take their line from this global. If it is 7, a scope opened with 12 stamps 12 on
// nodes created inside, and its end brings back 7, so nested scopes unwind correctly.
McLineScope::McLineScope(int line) : saved_(pellum_yylineno) { pellum_yylineno = line; }
McLineScope::~McLineScope() { pellum_yylineno = saved_; }

// The cell is unshared, so its BDD can be replaced later. No reference is added here: b must come
// with one, which the cell then owns.
Node* mc_path_cons(NodeMgr* mgr, bdd_ptr b, Node* tail) {
  return NodeMgr_cons(mgr, node_from_ptr(b), tail);
}

// The cell takes over b's reference and gives up its old one, so b needs a reference of its own
// even if it equals the old BDD.
void mc_path_set_bdd(DDMgr* dd, Node* cell, bdd_ptr b) {
  const BddHandle old(dd, mc_path_bdd(cell));  // released after the cell names b
  node_set_left(cell, node_from_ptr(b));
}

// Frees from `from` up to but not including `stop`: on a -> b -> c with stop c, a and b go and c
// stays valid. A stop that is not on the path frees the whole list.
void mc_path_free_until(DDMgr* dd, NodeMgr* mgr, Node* from, Node* stop) {
  while (from != nullptr && from != stop) {
    // Read before the cell is freed, as its record may be handed out again.
    Node* next = cdr(from);
    const BddHandle held(dd, mc_path_bdd(from));  // the cell's reference, given back with it
    NodeMgr_free_node(mgr, from);
    from = next;
  }
}

void Mc_free_bdd_path(DDMgr* dd, Node* path) {
  if (path == nullptr) return;
  PellumEnv* env = DDMgr_get_environment(dd);
  mc_path_free_until(dd, mc_nodemgr(env), path, nullptr);
}

// The property's own machine takes precedence over the environment's; the result is null when
// neither exists.
NodeSeq* mc_trace_symbols(PellumEnv* env, Prop* prop) {
  SexpFsm* fsm = Prop_get_scalar_sexp_fsm(prop);
  if (fsm == nullptr) fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  return fsm != nullptr ? SexpFsm_get_symbols_list(fsm) : nullptr;
}

void mc_register_and_print_trace(PellumEnv* env, Prop* prop, Trace* trace) {
  TraceMgr* mgr = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  TraceMgr_register_trace(mgr, trace);
  TraceMgr_execute_plugin(mgr, nullptr, -1, -1);
  // The property stores the trace's id, not its pointer, and the id is read only after
  // registration.
  Prop_set_trace(prop, Trace_get_id(trace));
}
