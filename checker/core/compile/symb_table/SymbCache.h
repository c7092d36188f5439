// The symbol cache: the per-table record of every declared symbol (kind,
// type, context, body), the table-wide declaration order walked by table
// iterators, one count per kind, and the add, remove and redeclare triggers.
// Every symbol table owns one cache shared by all its layers.
#pragma once

#include <cstddef>
#include <memory>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/node/Node.h"

class SymbTable;
class SymbCache;
class SymbType;
class NodeSeq;

// Kinds of declared symbols (bits) and the masks in use.
enum SymbCategory : unsigned {
  STT_NONE = 0,
  STT_CONSTANT = 1,
  STT_STATE_VAR = 2,
  STT_INPUT_VAR = 4,
  STT_FROZEN_VAR = 8,
  STT_DEFINE = 16,
  STT_ARRAY_DEFINE = 32,
  STT_PARAMETER = 64,
  STT_FUNCTION = 128,
  STT_VARIABLE_ARRAY = 256,
  STT_VAR = STT_STATE_VAR | STT_INPUT_VAR | STT_FROZEN_VAR,
  STT_STATE_FROZEN_VAR = STT_STATE_VAR | STT_FROZEN_VAR,
  STT_VARS_AND_FUNCTIONS = STT_VAR | STT_FUNCTION,
  STT_ALL = 511,
};

// Trigger actions.
enum SymbTableTriggerAction : int { ST_TRIGGER_SYMBOL_ADD = 0, ST_TRIGGER_SYMBOL_REMOVE = 1,
                                    ST_TRIGGER_SYMBOL_REDECLARE = 2 };

// trigger(table, symbol, action, argument). Arguments owned by a trigger
// registration are released with free().
using SymbCacheTrigger = void (*)(SymbTable* table, Node* symbol, int action, void* arg);
using SymbTableTriggerFun = SymbCacheTrigger;

// filter(table, symbol, argument) -> true to accept.
using SymbTableIterFilterFun = bool (*)(SymbTable* table, Node* symbol, void* arg);

// An iterator over a whole table: plain value kept on the caller's stack.
struct SymbTableIter {
  unsigned index;
  unsigned mask;
  SymbTableIterFilterFun filter;
  SymbTable* st;
  void* arg;
};

SymbCache* SymbCache_create(SymbTable* table, PellumEnv* env);
void SymbCache_destroy(SymbCache* self);
PellumEnv* SymbCache_get_environment(const SymbCache* self);

void SymbCache_add_trigger(SymbCache* self, SymbCacheTrigger trigger, int action, void* arg,
                           bool must_free_arg);
void SymbCache_remove_trigger(SymbCache* self, SymbCacheTrigger trigger, int action);

// A run of defines declared by their count alone (see
// SymbLayer_declare_deferred_defines): a define's record is made when its
// name is first looked up, and every record of the run when a walk over
// defines, a removal or another run needs them. The run makes each name and
// body on request; it owns what it needs to make them.
class SymbDeferredDefines {
 public:
  virtual ~SymbDeferredDefines() = default;
  // The number of defines of the run.
  virtual unsigned size() const = 0;
  // The position in the run of the define called `name`, or size() when no
  // define of the run is called so (asked for names not yet declared only).
  virtual unsigned position_of(const Node* name) const = 0;
  // The name and the body of the define at `position`, each asked once.
  virtual Node* name_at(unsigned position) = 0;
  virtual Node* body_at(unsigned position) = 0;
  // Told before `count` defines of the run are made one after the other.
  virtual void before_making(unsigned count) { (void)count; }
};

// The number of the run's records made so far, and every record of the run
// made at once (nothing when no run is pending).
unsigned SymbCache_get_deferred_made_num(const SymbCache* self);
void SymbCache_make_deferred(SymbCache* self);

// Declarations. Reserve makes room for `more` declarations to come.
void SymbCache_reserve(SymbCache* self, unsigned more);
// The size a symbol array of `capacity` slots, doubled whenever it is full,
// reaches before it holds `count` symbols (reserving takes it at once).
inline std::size_t SymbCache_doubled_capacity(std::size_t capacity, std::size_t count) {
  while (capacity < count) capacity *= 2;
  return capacity;
}
void SymbCache_new_state_var(SymbCache* self, Node* name, SymbType* type);
void SymbCache_new_input_var(SymbCache* self, Node* name, SymbType* type);
void SymbCache_new_frozen_var(SymbCache* self, Node* name, SymbType* type);
void SymbCache_new_variable_array(SymbCache* self, Node* name, SymbType* type);
void SymbCache_new_define(SymbCache* self, Node* name, Node* context, Node* body);
void SymbCache_new_array_define(SymbCache* self, Node* name, Node* context, Node* body);
void SymbCache_new_parameter(SymbCache* self, Node* name, Node* context, Node* actual);
void SymbCache_new_function(SymbCache* self, Node* name, Node* context, SymbType* type);
void SymbCache_new_constant(SymbCache* self, Node* name);

// Removals.
void SymbCache_remove_var(SymbCache* self, Node* name);
void SymbCache_remove_define(SymbCache* self, Node* name);
void SymbCache_remove_function(SymbCache* self, Node* name);
void SymbCache_remove_variable_array(SymbCache* self, Node* name);
// Removes the non-null symbols of the array (a layer's slots).
void SymbCache_remove_symbols(SymbCache* self, Node* const* symbols, unsigned size);
void SymbCache_redeclare_state_as_frozen_var(SymbCache* self, Node* name);

// Kind tests.
bool SymbCache_is_symbol_declared(const SymbCache* self, const Node* name);
bool SymbCache_is_symbol_constant(const SymbCache* self, const Node* name);
bool SymbCache_is_symbol_state_var(const SymbCache* self, const Node* name);
bool SymbCache_is_symbol_input_var(const SymbCache* self, const Node* name);
bool SymbCache_is_symbol_frozen_var(const SymbCache* self, const Node* name);
bool SymbCache_is_symbol_var(const SymbCache* self, const Node* name);
bool SymbCache_is_symbol_state_frozen_var(const SymbCache* self, const Node* name);
bool SymbCache_is_symbol_define(const SymbCache* self, const Node* name);
bool SymbCache_is_symbol_array_define(const SymbCache* self, const Node* name);
bool SymbCache_is_symbol_parameter(const SymbCache* self, const Node* name);
bool SymbCache_is_symbol_function(const SymbCache* self, const Node* name);
bool SymbCache_is_symbol_variable_array(const SymbCache* self, const Node* name);
unsigned SymbCache_get_symbol_category(const SymbCache* self, const Node* name);
// A symbol's category and its two data fields by one lookup (for a variable
// its type and null, for a define its context and body); false, with the
// outputs untouched, when it is not declared.
bool SymbCache_get_symbol_data(const SymbCache* self, const Node* name, unsigned* category, void** first,
                               void** second);
bool SymbCache_list_contains_input_var(const SymbCache* self, const NodeSeq* list);
bool SymbCache_list_contains_state_frozen_var(const SymbCache* self, const NodeSeq* list);
bool SymbCache_list_contains_undeclared_symbol(const SymbCache* self, const NodeSeq* list);

// Getters (the symbol must be declared and of the kind).
SymbType* SymbCache_get_var_type(const SymbCache* self, const Node* name);
SymbType* SymbCache_get_variable_array_type(const SymbCache* self, const Node* name);
Node* SymbCache_get_define_context(const SymbCache* self, const Node* name);
Node* SymbCache_get_array_define_context(const SymbCache* self, const Node* name);
Node* SymbCache_get_actual_parameter_context(const SymbCache* self, const Node* name);
Node* SymbCache_get_function_context(const SymbCache* self, const Node* name);
Node* SymbCache_get_define_body(const SymbCache* self, const Node* name);
Node* SymbCache_get_array_define_body(const SymbCache* self, const Node* name);
Node* SymbCache_get_actual_parameter(const SymbCache* self, const Node* name);
SymbType* SymbCache_get_function_type(const SymbCache* self, const Node* name);
Node* SymbCache_get_define_expanded_body(SymbCache* self, Node* name);
Node* SymbCache_get_actual_parameter_in_context(SymbCache* self, Node* name);

// Counts.
int SymbCache_get_constants_num(const SymbCache* self);
int SymbCache_get_state_vars_num(const SymbCache* self);
int SymbCache_get_input_vars_num(const SymbCache* self);
int SymbCache_get_frozen_vars_num(const SymbCache* self);
int SymbCache_get_defines_num(const SymbCache* self);
int SymbCache_get_functions_num(const SymbCache* self);
int SymbCache_get_array_defines_num(const SymbCache* self);
int SymbCache_get_variable_arrays_num(const SymbCache* self);
int SymbCache_get_parameters_num(const SymbCache* self);
int SymbCache_get_symbols_num(const SymbCache* self);

// Iteration primitives behind the table iterator.
void SymbCache_gen_iter(const SymbCache* self, SymbTableIter* iter, unsigned mask);
void SymbCache_iter_set_filter(const SymbCache* self, SymbTableIter* iter,
                               SymbTableIterFilterFun filter, SymbTable* table, void* arg);
void SymbCache_iter_next(const SymbCache* self, SymbTableIter* iter);
bool SymbCache_iter_is_end(const SymbCache* self, const SymbTableIter* iter);
Node* SymbCache_iter_get_symbol(const SymbCache* self, const SymbTableIter* iter);
