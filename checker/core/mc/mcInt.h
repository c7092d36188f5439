// Helpers shared by the files of the model-checking package: reaching the
// environment's services from a machine, verbose logging, a scoped BDD
// reference, the scoped scanner line, and the cells of BDD paths.
#pragma once

#include <utility>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/node/Node.h"

class BddEnc;
class BddFsm;
class ErrorMgr;
class Logger;
class MasterPrinter;
class NodeMgr;
class OptsHandler;
class StreamMgr;
class SymbTable;
class NodeSeq;

// ---- services ----
DDMgr* mc_dd(const BddFsm* fsm);
BddEnc* mc_enc(const BddFsm* fsm);
PellumEnv* mc_env(const BddFsm* fsm);
PellumEnv* mc_env_of_enc(const BddEnc* enc);
ErrorMgr* mc_errmgr(PellumEnv* env);
NodeMgr* mc_nodemgr(PellumEnv* env);
StreamMgr* mc_streams(PellumEnv* env);
Logger* mc_logger(PellumEnv* env);
MasterPrinter* mc_wff_printer(PellumEnv* env);
bool mc_verbose_above(PellumEnv* env, int level);
bool mc_use_reachable(PellumEnv* env);

// A safe point of a long fixpoint: an interrupt (SIGINT) pending since the
// command started unwinds to the command's catch point here.
void mc_check_interrupt(PellumEnv* env);

// Conjoins *set with the reachable states when use_reachable_states is set.
void mc_restrict_to_reach(BddFsm* fsm, bdd_ptr* set);

// Logs "<head>%N<tail>" with the error manager's context expression, printed
// through the wff printer (the start line of a fixpoint).
void mc_log_context(PellumEnv* env, const char* fmt);

// ---- the scanner line: set for the duration of a scope, then restored.
class McLineScope {
 public:
  explicit McLineScope(int line);
  ~McLineScope();
  McLineScope(const McLineScope&) = delete;
  McLineScope& operator=(const McLineScope&) = delete;

 private:
  int saved_;
};

// ---- BDD paths: unshared CONS cells whose left child holds a BDD.
inline bdd_ptr mc_path_bdd(const Node* cell) { return node_to_ptr<dd::Node>(car(cell)); }
// A new cell holding b (the reference passes to the list) in front of tail.
Node* mc_path_cons(NodeMgr* mgr, bdd_ptr b, Node* tail);
// Replaces the BDD of a cell (takes the new reference, releases the old).
void mc_path_set_bdd(DDMgr* dd, Node* cell, bdd_ptr b);
// Releases the cells (and their BDDs) from `from` up to, not including,
// `stop`.
void mc_path_free_until(DDMgr* dd, NodeMgr* mgr, Node* from, Node* stop);

// ---- properties and traces ----
class Prop;
class Trace;
// The symbols traces show: those of the property's scalar FSM, or of the
// environment's when the property has none (null when neither exists).
NodeSeq* mc_trace_symbols(PellumEnv* env, Prop* prop);
// Registers the trace with the trace manager, prints it with the default
// plug-in and records its number in the property.
void mc_register_and_print_trace(PellumEnv* env, Prop* prop, Trace* trace);
