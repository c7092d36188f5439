// Helpers shared by the files of the BDD encoder (not for other packages).
#pragma once

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"

class Logger;
class MasterPrinter;
class ErrorMgr;
class ExprMgr;
class NodeMgr;
class StreamMgr;
class OptsHandler;

inline Logger* bdd_enc_logger(const BddEnc* self) {
  return PellumEnv_get<Logger>(self->environment(), ENV_LOGGER);
}
inline MasterPrinter* bdd_enc_printer(const BddEnc* self) {
  return PellumEnv_get<MasterPrinter>(self->environment(), ENV_WFF_PRINTER);
}
inline ErrorMgr* bdd_enc_errors(const BddEnc* self) {
  return PellumEnv_get<ErrorMgr>(self->environment(), ENV_ERROR_MANAGER);
}
inline ExprMgr* bdd_enc_exprs(const BddEnc* self) {
  return PellumEnv_get<ExprMgr>(self->environment(), ENV_EXPR_MANAGER);
}
inline NodeMgr* bdd_enc_nodes(const BddEnc* self) {
  return PellumEnv_get<NodeMgr>(self->environment(), ENV_NODE_MGR);
}
inline StreamMgr* bdd_enc_streams(const BddEnc* self) {
  return PellumEnv_get<StreamMgr>(self->environment(), ENV_STREAM_MANAGER);
}
bool bdd_enc_verbose_above(const BddEnc* self, int level);
// Reports a user error at the current location and unwinds.
[[noreturn]] void bdd_enc_error(BddEnc* self, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));

// Dynamic reordering stays off between a switch-off and its matching
// switch-on; sections nest.
void bdd_enc_reordering_off(BddEnc* self);
void bdd_enc_reordering_on(BddEnc* self);
struct BddEncNoReordering {
  explicit BddEncNoReordering(BddEnc* enc) : enc_(enc) { bdd_enc_reordering_off(enc_); }
  ~BddEncNoReordering() { bdd_enc_reordering_on(enc_); }
  BddEncNoReordering(const BddEncNoReordering&) = delete;
  BddEncNoReordering& operator=(const BddEncNoReordering&) = delete;

 private:
  BddEnc* enc_;
};

// Whether a symbol (a variable, define or expression) has a finite boolean
// encoding; variables are decided by their type, anything else by the
// compiler's booleanization test.
bool bdd_enc_is_booleanizable(BddEnc* self, Node* symbol, bool word_unbooleanizable);

// The BDD of a boolean expression of the plain shapes BddEncPlain.cpp
// reads (a boolean variable's assignment through cases and value sets,
// say), made without the evaluator; null for any other expression, which
// the evaluator then takes.
bdd_ptr bdd_enc_plain_boolean(BddEnc* self, Node* expr);

// The committed layers that are not the boolean companion of another
// committed layer, in commit order (a sequence of SymbLayer*).
NodeSeq* bdd_enc_get_main_committed_layers(BddEnc* self);

// The boolean companion layer of a layer name, null when it does not exist.
SymbLayer* bdd_enc_get_companion_layer(BddEnc* self, const char* layer_name);

// Drops the cached BDD forms of cubes and masks.
// Conjoins the bits created since the last use into the ADD cubes of their
// kinds; every reader of those cubes calls it first.
void bdd_enc_flush_pending_cubes(BddEnc* self);
void bdd_enc_drop_state_caches(BddEnc* self);
void bdd_enc_drop_input_caches(BddEnc* self);
void bdd_enc_drop_frozen_caches(BddEnc* self);

// The ADD of the print context's symbols evaluation (used by printers).
void bdd_enc_dissolve_dd_groups(BddEnc* self);
int bdd_enc_remove_gap(BddEnc* self, SymbLayer* layer, int size, int unit);
int bdd_enc_create_block(BddEnc* self, SymbLayer* layer, int level, int size, int unit,
                         bool shared);
void bdd_enc_insert_gap(BddEnc* self, int index);
void bdd_enc_add_state_var(BddEnc* self, Node* var, int curr_index, int next_index);
void bdd_enc_add_frozen_var(BddEnc* self, Node* var, int index);
void bdd_enc_add_input_var(BddEnc* self, Node* var, int index);
