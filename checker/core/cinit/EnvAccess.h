// Typed accessors of the values every package reads from the environment
// (streams, error manager, node and expression managers, printer, options,
// symbol table, encodings, machines), with the forward declarations they
// need, so that a source file includes this one header instead of spelling
// each accessor out again. Each returns null when nothing is stored under
// its key.
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/cinit/PellumEnv.h"

class BddEnc;
class BddFsm;
class DDMgr;
class ErrorMgr;
class ExprMgr;
class FlatHierarchy;
class FsmBuilder;
class Logger;
class MasterPrinter;
class NodeMgr;
class OptsHandler;
class PropDb;
class SexpFsm;
class StreamMgr;
class SymbTable;
class TraceMgr;

inline StreamMgr* streams_of(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }
inline ErrorMgr* errors_of(PellumEnv* env) { return PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER); }
inline NodeMgr* nodes_of(PellumEnv* env) { return PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR); }
inline ExprMgr* exprs_of(PellumEnv* env) { return PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER); }
inline Logger* logger_of(PellumEnv* env) { return PellumEnv_get<Logger>(env, ENV_LOGGER); }
inline OptsHandler* opts_of(PellumEnv* env) { return PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER); }
inline MasterPrinter* printer_of(PellumEnv* env) { return PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER); }
inline PropDb* propdb_of(PellumEnv* env) { return PellumEnv_get<PropDb>(env, ENV_PROP_DB); }
inline SymbTable* symbols_of(PellumEnv* env) { return PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE); }
inline TraceMgr* traces_of(PellumEnv* env) { return PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR); }
inline BddEnc* bdd_enc_of(PellumEnv* env) { return PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER); }
inline BddFsm* bdd_fsm_of(PellumEnv* env) { return PellumEnv_get<BddFsm>(env, ENV_BDD_FSM); }
inline DDMgr* dd_of(PellumEnv* env) { return PellumEnv_get<DDMgr>(env, ENV_DD_MGR); }
inline FlatHierarchy* flat_hierarchy_of(PellumEnv* env) {
  return PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
}
inline SexpFsm* sexp_fsm_of(PellumEnv* env) { return PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM); }
inline FsmBuilder* builder_of(PellumEnv* env) { return PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER); }
