// Shared helpers of the property package: the environment's services by
// their keys.
#pragma once

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"

namespace prop_int {

inline NodeMgr* nodes(PellumEnv* env) { return PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR); }
inline MasterPrinter* wff_printer(PellumEnv* env) {
  return PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
}
inline StreamMgr* streams(PellumEnv* env) {
  return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
}
inline OptsHandler* opts(PellumEnv* env) {
  return PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER);
}
inline ErrorMgr* errmgr(PellumEnv* env) { return PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER); }
inline Logger* logger(PellumEnv* env) { return PellumEnv_get<Logger>(env, ENV_LOGGER); }
inline bool option(PellumEnv* env, const char* name) {
  return OptsHandler_get_bool_option_value(opts(env), name);
}
inline bool verbose_above(PellumEnv* env, int level) {
  return opt_verbose_level_above(opts(env), level);
}

}  // namespace prop_int

class SexpFsm;
class BoolSexpFsm;
class BddFsm;
class BeFsm;
class SymbTable;
struct Node;

// FSM copy and destruction through the FSMs' own operations (NULL passes).
SexpFsm* prop_fsm_copy_sexp(SexpFsm* fsm);
BoolSexpFsm* prop_fsm_copy_bool(BoolSexpFsm* fsm);
BddFsm* prop_fsm_copy_bdd(BddFsm* fsm);
BeFsm* prop_fsm_copy_be(BeFsm* fsm);
void prop_fsm_destroy_sexp(SexpFsm* fsm);
void prop_fsm_destroy_bool(BoolSexpFsm* fsm);
void prop_fsm_destroy_bdd(BddFsm* fsm);
void prop_fsm_destroy_be(BeFsm* fsm);

// The formula (a CONTEXT node, or a PSL context node) of a text of the kind
// (102..106); NULL after "Parsing error: ..." on the error stream.
Node* prop_parse_formula(PellumEnv* env, const char* text, int type);

// Rewriting of temporal operators of a formula before checking.
Node* prop_compile_rewrite_bounded_ops(PellumEnv* env, Node* formula);
Node* prop_compile_simplify_temporal_ops(PellumEnv* env, Node* formula);
// The flat name of a name written with no context.
Node* prop_join_context(PellumEnv* env, Node* name);
// The compiler's checks of next(): misplaced next() and next() of inputs
// raise user errors.
void prop_compile_check_next_usage(SymbTable* st, Node* expr, Node* context, bool next_allowed);
void prop_compile_check_input_next(SymbTable* st, Node* expr, Node* context);

class Prop;
// The property's cone-restricted scalar FSM (always rebuilt, with the cone),
// and its BDD FSM over it (built once).
void prop_compute_coi_scalar_fsm(PellumEnv* env, Prop* self);
void prop_compute_coi_bdd_fsm(PellumEnv* env, Prop* self);
