// The environment: the one record through which all packages meet.
//
// It holds named values (managers, printers, encodings, tables that a package
// makes available to the others), named boolean flags and named memo tables
// that live as long as the environment. A key whose first character is '+'
// names one of 223 fixed slots chosen by its second character (slot = code -
// 33); such keys are read and written by array index, without interning or
// hashing, and nothing after the second character is looked at. Every other
// key is interned in the environment's own unique-string manager and looked
// up by identity in an open-addressing table.
//
// The environment does not own the values stored in it: each package destroys
// what it stored in its quit and removes the key. It owns its tables, its key
// interner and the memo tables made by PellumEnv_get_memo_hash.
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/assoc.h"

// Keys of the fixed slots used by the system.
#define ENV_LOGGER "+!_logger"
#define ENV_STREAM_MANAGER "+\"_stream_mgr"
#define ENV_USTRING_MANAGER "+#_ustring_manager"
#define ENV_WORD_NUMBER_MGR "+$_word_number_mgr"
#define ENV_NODE_MGR "+%_node_manager"
#define ENV_ERROR_MANAGER "+&_error_manager"
#define ENV_EXPR_MANAGER "+'_expr_manager"
#define ENV_WFF_PRINTER "+(_wff_printer"
#define ENV_IWFF_PRINTER "+)_iwff_printer"
#define ENV_SEXP_PRINTER "+*_sexp_printer"
#define ENV_NORMALIZER "++_normalizer"
#define ENV_OPTS_HANDLER "+,_opts_handler"
#define ENV_SYMB_TABLE "+-_symb_table"
#define ENV_FLAT_HIERARCHY "+._flat_hierarchy"
#define ENV_PROP_DB "+/_prop_db"
#define ENV_HRC_HIERARCHY "+0_hrc_hierarchy"
#define ENV_FSM_BUILDER "+1_fsm_builder"
#define ENV_DD_MGR "+2_dd_manager"
#define ENV_DD_VARS_HANDLER "+3_dd_vars_hand"
#define ENV_TRACE_MGR "+4_trace_mgr"
#define ENV_SEXP_FSM "+5_sexp_fsm"
#define ENV_BOOL_FSM "+6_bool_fsm"
#define ENV_BDD_FSM "+7_bdd_fsm"
#define ENV_BE_FSM "+8_be_fsm"
#define ENV_BOOL_ENCODER "+9_bool_enc"
#define ENV_BDD_ENCODER "+:_bdd_enc"
#define ENV_BE_ENCODER "+;_be_enc"
#define ENV_QSOL_ENCODER "+<_qsol_enc"
#define ENV_FLATTENER "+=_flattener"
#define ENV_DEPENDENCY "+>_dependency"
#define ENV_MASTER_LOGIC_RECOGNIZER "+?_master_logic_recognizer"
#define ENV_SHARED_TYPES "+@_shared_types"

// A new environment: no values, no flags, all fixed slots empty.
PellumEnv* PellumEnv_create();
// Frees the environment's own structures (never the stored values) and the
// memo tables.
void PellumEnv_destroy(PellumEnv* self);

// Stores value under key, replacing any previous value without notice.
void PellumEnv_set_value(PellumEnv* self, const char* key, void* value);
// The value under key, null when none.
void* PellumEnv_get_value(PellumEnv* self, const char* key);
// True when key has a value other than null.
bool PellumEnv_has_value(PellumEnv* self, const char* key);
// Removes key and returns the value it had (null when none).
void* PellumEnv_remove_value(PellumEnv* self, const char* key);
// Stores value under key and returns the previous value (null when none).
void* PellumEnv_replace_value(PellumEnv* self, const char* key, void* value);

void PellumEnv_set_flag(PellumEnv* self, const char* name, bool value);
// True only when the flag was set to true.
bool PellumEnv_get_flag(PellumEnv* self, const char* name);
// True when the flag was set (to either value) and not removed since.
bool PellumEnv_has_flag(PellumEnv* self, const char* name);
// Removes the flag and returns whether it was true.
bool PellumEnv_remove_flag(PellumEnv* self, const char* name);

// The association table stored under name, created (and owned by the
// environment until it is destroyed) on first use. Callers may clear it but
// never free it.
hash_ptr PellumEnv_get_memo_hash(PellumEnv* self, const char* name);

// Typed access to a stored value, e.g.
//   auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
template <class T> inline T* PellumEnv_get(PellumEnv* self, const char* key) {
  return static_cast<T*>(PellumEnv_get_value(self, key));
}
