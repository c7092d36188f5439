// The options handler: the registry of named, typed options of one
// environment (the shell variables).
//
// Every option has a kind (generic, user, int, enumerative, boolean), a
// default and a current value kept as text (either may be absent), a check
// function that validates new values, a get function that turns the text into
// the value a caller wants, and a stack of triggers that are told of every
// set, reset and read; a trigger may veto a set or a reset.
//
// Ownership: every text returned as "fresh" is allocated with malloc and must
// be released with free(). Texts returned as "stored" belong to the handler and
// stay valid until the option's value changes or the option is removed.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdint>
#include <cstdio>

class OStream;
class OptsHandler;
struct Node;

// The number every integer result of this package uses for "no value".
inline constexpr int OPT_INVALID_INT = -9999;

// Kinds of options (their numbering is part of the interface).
enum class OptionKind {
  Generic = 0,
  User = 1,
  Integer = 2,
  Enumerative = 3,
  Boolean = 4,
};

// Actions a trigger is told of.
enum Trigger_Action {
  ACTION_SET = 0,
  ACTION_RESET = 1,
  ACTION_GET = 2,
};

// One (text, code) pair given when an enumerative option is registered.
struct Opts_EnumRec {
  const char *v;
  int e;
};

// check (handler, new value text, argument) -> accept?
// The argument is the possible-values list when the option has one, otherwise
// the argument given at registration.
using Opts_CheckFnType = bool (*)(OptsHandler *opts, const char *value, void *arg);

// get (handler, value text, argument) -> the typed value: an integer cast to a
// pointer for int, enumerative and boolean options, a text for the others.
using Opts_ReturnFnType = void *(*)(OptsHandler *opts, const char *value, void *arg);

// trigger (handler, option name, value text, action, argument) -> accept?
using Opts_TriggerFnType = bool (*)(OptsHandler *opts, const char *name, const char *value,
                                    Trigger_Action action, void *arg);

// Helpers to move integers through the untyped get results.
inline void *OptsHandler_int_to_ptr(int v) {
  return reinterpret_cast<void *>(static_cast<std::intptr_t>(v));
}
inline int OptsHandler_ptr_to_int(void *p) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(p));
}

// ---------------------------------------------------------------------------
// Creation and lifetime
OptsHandler *OptsHandler_create();
void OptsHandler_destroy(OptsHandler *opts);

// ---------------------------------------------------------------------------
// Registration. Each returns false, and changes nothing, when the name is
// already registered.
bool OptsHandler_register_generic_option(OptsHandler *opts, const char *name, const char *def,
                                         bool is_public);
bool OptsHandler_register_user_option(OptsHandler *opts, const char *name, const char *value);
bool OptsHandler_register_option_with_functions(OptsHandler *opts, const char *name,
                                                const char *def, Opts_CheckFnType check,
                                                Opts_ReturnFnType get, bool is_public,
                                                OptionKind kind, void *arg);
bool OptsHandler_register_int_option(OptsHandler *opts, const char *name, int def, bool is_public);
bool OptsHandler_register_enum_option(OptsHandler *opts, const char *name, const char *def,
                                      const Opts_EnumRec *values, int num_values, bool is_public);
bool OptsHandler_register_bool_option(OptsHandler *opts, const char *name, bool def,
                                      bool is_public);
// Removes the option and everything it owns; false when unknown.
bool OptsHandler_remove_option(OptsHandler *opts, const char *name);

// ---------------------------------------------------------------------------
// Queries (false for unknown names)
bool OptsHandler_is_option_registered(OptsHandler *opts, const char *name);
bool OptsHandler_is_option_not_registered(OptsHandler *opts, const char *name);
bool OptsHandler_is_option_public(OptsHandler *opts, const char *name);
bool OptsHandler_is_generic_option(OptsHandler *opts, const char *name);
bool OptsHandler_is_user_option(OptsHandler *opts, const char *name);
bool OptsHandler_is_int_option(OptsHandler *opts, const char *name);
bool OptsHandler_is_enum_option(OptsHandler *opts, const char *name);
bool OptsHandler_is_bool_option(OptsHandler *opts, const char *name);

// Fresh copies of the possible-value texts, in list order (the reverse of
// registration order). *values is a malloc'd array of malloc'd texts (null and
// 0 when the option has none). Returns false for an unknown name.
bool OptsHandler_get_possible_values(OptsHandler *opts, const char *name, char ***values, int *num);
// Frees what OptsHandler_get_possible_values returned.
void OptsHandler_free_possible_values(char **values, int num);
// The same values as a list (CONS cells, list order) of ATOM nodes of the
// environment's node manager; *num receives their count. Null for none.
Node *OptsHandler_get_possible_values_as_nodes(OptsHandler *opts, PellumEnv *env, const char *name,
                                               int *num);

// ---------------------------------------------------------------------------
// Setting and resetting
bool OptsHandler_set_option_value(OptsHandler *opts, const char *name, const char *value);
bool OptsHandler_set_enum_option_value(OptsHandler *opts, const char *name, const char *value);
bool OptsHandler_set_int_option_value(OptsHandler *opts, const char *name, int value);
bool OptsHandler_set_bool_option_value(OptsHandler *opts, const char *name, bool value);
bool OptsHandler_reset_option_value(OptsHandler *opts, const char *name);

// ---------------------------------------------------------------------------
// Reading. Every read first calls the triggers with ACTION_GET.
// Fresh copy of the value, the fresh text "NULL" for no value, null for an
// unknown name.
char *OptsHandler_get_option_value(OptsHandler *opts, const char *name);
char *OptsHandler_get_option_default_value(OptsHandler *opts, const char *name);
// OPT_INVALID_INT (as pointer) for an unknown name, null for a null value,
// otherwise get(value).
void *OptsHandler_get_value_through_getter(OptsHandler *opts, const char *name);
int OptsHandler_get_int_option_value(OptsHandler *opts, const char *name);
// The same for the option a handler is read for most (the verbosity, read at
// every symbol declaration), named by constant text (a name whose address
// names it, such as OPT_VERBOSE_LEVEL): the handler keeps that option's
// entry, found again only when the name's address differs from the last one
// asked for this way or an option was registered or removed since.
int OptsHandler_get_frequent_int_option_value(OptsHandler *opts, const char *name);
int OptsHandler_get_enum_option_value(OptsHandler *opts, const char *name);
const char *OptsHandler_get_string_option_value(OptsHandler *opts, const char *name);
void *OptsHandler_get_default_through_getter(OptsHandler *opts, const char *name);
int OptsHandler_get_enum_option_default_value(OptsHandler *opts, const char *name);
// True for an unknown name and for a null value.
bool OptsHandler_get_bool_option_value(OptsHandler *opts, const char *name);
bool OptsHandler_get_bool_option_default_value(OptsHandler *opts, const char *name);

// ---------------------------------------------------------------------------
// Triggers (most recently added is called first)
bool OptsHandler_add_option_trigger(OptsHandler *opts, const char *name, Opts_TriggerFnType fn,
                                    void *arg);
bool OptsHandler_remove_option_trigger(OptsHandler *opts, const char *name, Opts_TriggerFnType fn);

// ---------------------------------------------------------------------------
// Iteration (one at a time) and listing. The outputs are stored texts
// (value may be null).
void Opts_Gen_init(OptsHandler *opts);
bool Opts_Gen_next(OptsHandler *opts, const char **name, const char **value);
void Opts_Gen_quit(OptsHandler *opts);

// Prints the options sorted case-insensitively by name; only the public ones
// unless include_private.
void OptsHandler_print_all_options(OptsHandler *opts, OStream *out, bool include_private);
// Same listing on a plain file.
void OptsHandler_print_all_options_file(OptsHandler *opts, std::FILE *out, bool include_private);

// Registers in dst every option of src that dst lacks, then copies differing
// values through OptsHandler_set_option_value.
void OptsHandler_copy(OptsHandler *src, OptsHandler *dst);
