// The symbol table: the registry of every symbol of a model and of the
// temporary symbols that engines add. Symbols are declared into named layers
// kept in one lookup order fixed by each layer's insertion policy; layer
// names are grouped into named classes; one cache shared by all layers
// answers every query about a symbol. The table also hands out fresh names,
// owns the type checker of its symbols, resolves names in a context, keeps
// named memo hashes flushed on removals, and can copy itself.
#pragma once

#include <memory>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTablePkg.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/object.h"

class SymbTable;
class SymbLookup;
class TypeChecker;
class NodeSeq;
struct Set;
class NodeAnonymizerBase;

// The array of layer names of a class (owned by the table).
using SymbTableClassNames = std::vector<char*>;

SymbTable* SymbTable_create(PellumEnv* env);
void SymbTable_destroy(SymbTable* self);
PellumEnv* SymbTable_get_environment(const SymbTable* self);
SymbTable* SymbTable_copy(SymbTable* self, Set* blacklist);
// A full copy shared by every caller while this table's layers, classes and
// symbols stay as they are (a change makes the next call copy afresh); the
// holders only read it, so what it has checked or expanded serves them all.
std::shared_ptr<SymbTable> SymbTable_shared_copy(SymbTable* self);
// The same copy with every declared name (and every define's context and
// body, and every enumeration's values) mapped through the anonymizer.
SymbTable* SymbTable_anonymize(SymbTable* self, Set* blacklist, NodeAnonymizerBase* anonymizer);

// Layers.
SymbLayer* SymbTable_create_layer(SymbTable* self, const char* name, int policy);
void SymbTable_remove_layer(SymbTable* self, SymbLayer* layer);
void SymbTable_rename_layer(SymbTable* self, const char* old_name, const char* new_name);
SymbLayer* SymbTable_get_layer(const SymbTable* self, const char* name);
bool SymbTable_has_layer(const SymbTable* self, const char* name);
const std::vector<SymbLayer*>& SymbTable_get_layers(const SymbTable* self);

// Layer classes (a class of null means the default class).
SymbTableClassNames* SymbTable_create_layer_class(SymbTable* self, const char* class_name);
void SymbTable_add_layer_to_class(SymbTable* self, const char* layer_name, const char* class_name);
void SymbTable_remove_layer_from_class(SymbTable* self, const char* layer_name,
                                       const char* class_name);
bool SymbTable_layer_class_exists(const SymbTable* self, const char* class_name);
SymbTableClassNames* SymbTable_get_class_layer_names(SymbTable* self, const char* class_name);
bool SymbTable_class_contains_layer(SymbTable* self, const char* layer_name,
                                    const char* class_name);
const char* SymbTable_get_class_of_layer(const SymbTable* self, const char* layer_name);
void SymbTable_set_default_layers_class_name(SymbTable* self, const char* class_name);
const char* SymbTable_get_default_layers_class_name(const SymbTable* self);

// Names.
Node* SymbTable_get_fresh_symbol(SymbTable* self, const char* prefix);
Node* SymbTable_get_determinization_var_name(SymbTable* self);
SymbLookup* SymbTable_resolve_symbol(SymbTable* self, Node* name, Node* context);

// Kind tests.
bool SymbTable_is_symbol_declared(const SymbTable* self, const Node* name);
bool SymbTable_is_symbol_constant(const SymbTable* self, const Node* name);
bool SymbTable_is_symbol_state_var(const SymbTable* self, const Node* name);
bool SymbTable_is_symbol_frozen_var(const SymbTable* self, const Node* name);
bool SymbTable_is_symbol_input_var(const SymbTable* self, const Node* name);
bool SymbTable_is_symbol_state_frozen_var(const SymbTable* self, const Node* name);
bool SymbTable_is_symbol_var(const SymbTable* self, const Node* name);
bool SymbTable_is_symbol_define(const SymbTable* self, const Node* name);
bool SymbTable_is_symbol_array_define(const SymbTable* self, const Node* name);
bool SymbTable_is_symbol_variable_array(const SymbTable* self, const Node* name);
bool SymbTable_is_symbol_parameter(const SymbTable* self, const Node* name);
bool SymbTable_is_symbol_function(const SymbTable* self, const Node* name);

// What a symbol is, by one lookup of the cache: its category (STT_NONE when
// it is not declared), a variable's type, a define's context and body.
struct SymbTableEntry {
  unsigned category = STT_NONE;
  SymbType* type = nullptr;
  Node* context = nullptr;
  Node* body = nullptr;
  bool declared() const { return category != STT_NONE; }
  bool is_var() const { return (category & STT_VAR) != 0; }
  bool is_define() const { return (category & STT_DEFINE) != 0; }
};
SymbTableEntry SymbTable_get_entry(const SymbTable* self, const Node* name);

// Layer of a symbol (first in lookup order), or null.
SymbLayer* SymbTable_get_symbol_layer(const SymbTable* self, const Node* name);
SymbLayer* SymbTable_get_variable_layer(const SymbTable* self, const Node* name);
SymbLayer* SymbTable_get_define_layer(const SymbTable* self, const Node* name);
SymbLayer* SymbTable_get_function_layer(const SymbTable* self, const Node* name);

// Data of a symbol.
SymbType* SymbTable_get_var_type(const SymbTable* self, const Node* name);
SymbType* SymbTable_get_variable_array_type(const SymbTable* self, const Node* name);
Node* SymbTable_get_define_body(const SymbTable* self, const Node* name);
Node* SymbTable_get_define_context(const SymbTable* self, const Node* name);
Node* SymbTable_get_define_expanded_body(SymbTable* self, Node* name);
Node* SymbTable_get_array_define_body(const SymbTable* self, const Node* name);
Node* SymbTable_get_array_define_context(const SymbTable* self, const Node* name);
Node* SymbTable_get_array_define_expanded_body(SymbTable* self, Node* name);
Node* SymbTable_get_actual_parameter(const SymbTable* self, const Node* name);
Node* SymbTable_get_actual_parameter_context(const SymbTable* self, const Node* name);
Node* SymbTable_get_actual_parameter_in_context(SymbTable* self, Node* name);
Node* SymbTable_get_function_context(const SymbTable* self, const Node* name);
SymbType* SymbTable_get_function_type(const SymbTable* self, const Node* name);
FunctionType* SymbTable_get_function_signature(const SymbTable* self, const Node* name);

// Counts.
int SymbTable_get_symbols_num(const SymbTable* self);
int SymbTable_get_constants_num(const SymbTable* self);
int SymbTable_get_state_vars_num(const SymbTable* self);
int SymbTable_get_frozen_vars_num(const SymbTable* self);
int SymbTable_get_input_vars_num(const SymbTable* self);
int SymbTable_get_vars_num(const SymbTable* self);
int SymbTable_get_defines_num(const SymbTable* self);
// The number of deferred defines (see SymbLayer_declare_deferred_defines)
// whose records the table has made, over its life.
unsigned SymbTable_get_deferred_defines_made(const SymbTable* self);
int SymbTable_get_array_defines_num(const SymbTable* self);
int SymbTable_get_parameters_num(const SymbTable* self);
int SymbTable_get_functions_num(const SymbTable* self);
bool SymbTable_contains_variable_arrays(const SymbTable* self);

bool SymbTable_list_contains_input_var(const SymbTable* self, const NodeSeq* list);
bool SymbTable_list_contains_state_frozen_var(const SymbTable* self, const NodeSeq* list);
bool SymbTable_list_contains_undeclared_symbol(const SymbTable* self, const NodeSeq* list);

// Iteration over the whole table in declaration order.
void SymbTable_gen_iter(const SymbTable* self, SymbTableIter* iter, unsigned mask);
void SymbTable_iter_set_filter(SymbTable* self, SymbTableIter* iter, SymbTableIterFilterFun filter,
                               void* arg);
bool SymbTable_iter_is_end(const SymbTable* self, const SymbTableIter* iter);
void SymbTable_iter_next(const SymbTable* self, SymbTableIter* iter);
Node* SymbTable_iter_get_symbol(const SymbTable* self, const SymbTableIter* iter);
NodeSeq* SymbTable_iter_to_list(const SymbTable* self, SymbTableIter iter);
Set* SymbTable_iter_to_set(const SymbTable* self, SymbTableIter iter);
unsigned SymbTable_iter_count(const SymbTable* self, SymbTableIter iter);
using SymbTableForeachFun = void (*)(SymbTable* table, Node* symbol, void* arg);
void SymbTable_foreach(SymbTable* self, unsigned mask, SymbTableForeachFun fn, void* arg);

// Triggers and handled hashes.
void SymbTable_add_trigger(SymbTable* self, SymbTableTriggerFun trigger, int action, void* arg,
                           bool must_free_arg);
void SymbTable_remove_trigger(SymbTable* self, SymbTableTriggerFun trigger, int action);
hash_ptr SymbTable_get_handled_hash(SymbTable* self, const char* name, ASSOC_COMPARE_FN compare,
                                    ASSOC_HASH_FN hash, ASSOC_FOREACH_FN free_fn,
                                    SymbTableTriggerFun add_trigger,
                                    SymbTableTriggerFun remove_trigger,
                                    SymbTableTriggerFun redeclare_trigger);
// The standard remove trigger of handled hashes; arg is a SymbTableHandledHash.
void SymbTable_clear_handled_hash(SymbTable* self, Node* symbol, int action, void* arg);
struct SymbTableHandledHash {
  hash_ptr hash;
  ASSOC_FOREACH_FN free_fn;
};
TypeChecker* SymbTable_get_type_checker(const SymbTable* self);

// Symbol categories and class queries.
enum SymbTableType : int {
  SYMBOL_INVALID = 0,
  SYMBOL_CONSTANT = 1,
  SYMBOL_FROZEN_VAR = 2,
  SYMBOL_STATE_VAR = 3,
  SYMBOL_INPUT_VAR = 4,
  SYMBOL_STATE_DEFINE = 5,
  SYMBOL_INPUT_DEFINE = 6,
  SYMBOL_STATE_INPUT_DEFINE = 7,
  SYMBOL_NEXT_DEFINE = 8,
  SYMBOL_STATE_NEXT_DEFINE = 9,
  SYMBOL_INPUT_NEXT_DEFINE = 10,
  SYMBOL_STATE_INPUT_NEXT_DEFINE = 11,
  SYMBOL_DEFINE = 12,
  SYMBOL_FUNCTION = 13,
  SYMBOL_PARAMETER = 14,
  SYMBOL_ARRAY_DEFINE = 15,
  SYMBOL_VARIABLE_ARRAY = 16,
};
int SymbTable_get_symbol_category(SymbTable* self, Node* name);
const char* SymbTable_sprint_category(SymbTable* self, Node* name);
// Whether the define's body, as it is, is a propositional combination of
// constants, next-state references, variables and plain defines, outside any
// module context and reaching no define again: its expansion then only puts
// the named defines' expansions in their places, and the body can be
// classified and evaluated define by define.
bool SymbTable_is_define_plain(SymbTable* self, Node* name);
NodeSeq* SymbTable_get_class_vars(SymbTable* self, const SymbTableClassNames* layer_names);
NodeSeq* SymbTable_get_class_state_frozen_vars(SymbTable* self,
                                               const SymbTableClassNames* layer_names);
NodeSeq* SymbTable_get_class_input_vars(SymbTable* self, const SymbTableClassNames* layer_names);
NodeSeq* SymbTable_get_class_state_frozen_symbols(SymbTable* self,
                                                  const SymbTableClassNames* layer_names);
NodeSeq* SymbTable_get_class_input_symbols(SymbTable* self, const SymbTableClassNames* layer_names);
NodeSeq* SymbTable_get_class_state_input_symbols(SymbTable* self,
                                                 const SymbTableClassNames* layer_names);
bool symb_table_filter_state_frozen_symbols(SymbTable* self, Node* symbol, void* arg);
bool symb_table_filter_input_symbols(SymbTable* self, Node* symbol, void* arg);
bool symb_table_filter_state_input_symbols(SymbTable* self, Node* symbol, void* arg);
Node* SymbTable_get_variable_array_first_element(SymbTable* self, Node* name);
Node* SymbTable_get_variable_array_last_element(SymbTable* self, Node* name);
bool SymbTable_is_state_variable_array(SymbTable* self, Node* name);
bool SymbTable_is_frozen_variable_array(SymbTable* self, Node* name);
bool SymbTable_is_input_variable_array(SymbTable* self, Node* name);
bool SymbTable_is_variable_array_element(SymbTable* self, Node* name);
bool SymbTable_is_not_variable_array_element(SymbTable* self, Node* name);
Node* SymbTable_get_variable_array_root(SymbTable* self, Node* name);
bool SymbTable_is_var_bool(const SymbTable* self, const Node* name);
bool SymbTable_is_var_finite(const SymbTable* self, const Node* name);
bool SymbTable_contains_enum_vars(SymbTable* self);
bool SymbTable_contains_word_vars(SymbTable* self);
bool SymbTable_contains_infinite_precision_vars(SymbTable* self);
SymbType* SymbTable_get_symbol_type(SymbTable* self, Node* name);
Set* SymbTable_get_used_type_tags(SymbTable* self);
