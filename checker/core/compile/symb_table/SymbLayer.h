// Symbol layers: named groups of symbols declared together (the model's
// variables, the bits of a booleanized layer, an engine's temporary symbols)
// that can be added and dropped as a unit and committed to encodings. Every
// layer belongs to one symbol table and declares through the table's cache.
#pragma once

#include <memory>
#include <span>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/node/Node.h"

class SymbLayer;
class SymbType;
class NodeSeq;
struct Set;

// Insertion policies: where a new layer goes in the table's lookup order.
enum LayerInsertPolicy : int {
  SYMB_LAYER_POS_DEFAULT = 0,
  SYMB_LAYER_POS_FORCE_TOP = 1,
  SYMB_LAYER_POS_TOP = 2,
  SYMB_LAYER_POS_BOTTOM = 3,
  SYMB_LAYER_POS_FORCE_BOTTOM = 4,
};

// filter(layer, symbol, argument) -> true to accept.
using SymbLayerIterFilterFun = bool (*)(SymbLayer* layer, Node* symbol, void* arg);

struct SymbLayerIter {
  unsigned index;
  unsigned mask;
  SymbLayerIterFilterFun filter;
  void* arg;
};

SymbLayer* SymbLayer_create(const char* name, int policy, SymbCache* cache);
void SymbLayer_destroy(SymbLayer* self);
// Frees the layer without touching the cache.
void symb_layer_free(SymbLayer* self);

const char* SymbLayer_get_name(const SymbLayer* self);
void SymbLayer_set_name(SymbLayer* self, const char* name);
int SymbLayer_get_insert_policy(const SymbLayer* self);
bool SymbLayer_must_insert_before(const SymbLayer* self, const SymbLayer* other);
PellumEnv* SymbLayer_get_environment(const SymbLayer* self);
void SymbLayer_committed_to_encoding(SymbLayer* self);
void SymbLayer_removed_from_encoding(SymbLayer* self);
int SymbLayer_get_committed_encodings_num(const SymbLayer* self);
// A layer whose every define is boolean by construction (a circuit's gates
// and signals): the type checker takes a define of it as boolean without
// walking its body, which for a deep gate is the whole cone.
void SymbLayer_set_boolean_defines(SymbLayer* self);
bool SymbLayer_has_boolean_defines(const SymbLayer* self);

// Declarations.
bool SymbLayer_can_declare_var(const SymbLayer* self, const Node* name);
bool SymbLayer_can_declare_define(const SymbLayer* self, const Node* name);
bool SymbLayer_can_declare_array_define(const SymbLayer* self, const Node* name);
bool SymbLayer_can_declare_parameter(const SymbLayer* self, const Node* name);
bool SymbLayer_can_declare_variable_array(const SymbLayer* self, const Node* name);
bool SymbLayer_can_declare_function(const SymbLayer* self, const Node* name);
// Makes room for `more` declarations to come (in the layer and in the
// table's cache): the tables take at once the sizes they would grow to.
void SymbLayer_reserve(SymbLayer* self, unsigned more);
void SymbLayer_declare_state_var(SymbLayer* self, Node* name, SymbType* type);
void SymbLayer_declare_frozen_var(SymbLayer* self, Node* name, SymbType* type);
void SymbLayer_declare_input_var(SymbLayer* self, Node* name, SymbType* type);
void SymbLayer_declare_variable_array(SymbLayer* self, Node* name, SymbType* type);
void SymbLayer_declare_define(SymbLayer* self, Node* name, Node* context, Node* body);
// The defines names[i] = bodies[i] in context, declared as by
// SymbLayer_declare_define one after the other, from the first to the last
// or, when last_first, from the last to the first (a clash is refused there,
// the defines before it declared). For the hundreds of thousands of defines
// of a circuit.
void SymbLayer_declare_defines(SymbLayer* self, Node* context, std::span<Node* const> names,
                               std::span<Node* const> bodies, bool last_first);
// Declares the run of defines in `context` in the next slots, in the run's
// order or, with last_first, the last first, as SymbLayer_declare_defines
// would declare their names and bodies, but without making them: the cache
// makes a define's record when its name is first looked up (see
// SymbDeferredDefines). The run's names must be declared nowhere yet.
void SymbLayer_declare_deferred_defines(SymbLayer* self, Node* context, std::unique_ptr<SymbDeferredDefines> defines,
                                        bool last_first);
void SymbLayer_declare_array_define(SymbLayer* self, Node* name, Node* context, Node* body);
void SymbLayer_declare_parameter(SymbLayer* self, Node* name, Node* context, Node* actual);
void SymbLayer_declare_constant(SymbLayer* self, Node* name);
void SymbLayer_declare_function(SymbLayer* self, Node* name, Node* context, SymbType* type);

// Removals.
void SymbLayer_remove_var(SymbLayer* self, Node* name);
void SymbLayer_remove_define(SymbLayer* self, Node* name);
void SymbLayer_remove_function(SymbLayer* self, Node* name);
void SymbLayer_remove_variable_array(SymbLayer* self, Node* name);
void SymbLayer_remove_symbol(SymbLayer* self, Node* name);
void SymbLayer_redeclare_state_as_frozen_var(SymbLayer* self, Node* name);

// Queries.
bool SymbLayer_is_symbol_in_layer(const SymbLayer* self, const Node* name);
bool SymbLayer_lacks_symbol(const SymbLayer* self, const Node* name);
bool SymbLayer_is_variable_in_layer(const SymbLayer* self, const Node* name);
// A variable of the table whose type is boolean (usable as a layer filter).
bool SymbLayer_is_var_bool(SymbLayer* self, Node* name, void* arg);
int SymbLayer_get_constants_num(const SymbLayer* self);
int SymbLayer_get_state_vars_num(const SymbLayer* self);
int SymbLayer_get_input_vars_num(const SymbLayer* self);
int SymbLayer_get_frozen_vars_num(const SymbLayer* self);
int SymbLayer_get_vars_num(const SymbLayer* self);
int SymbLayer_get_bool_state_vars_num(const SymbLayer* self);
int SymbLayer_get_bool_input_vars_num(const SymbLayer* self);
int SymbLayer_get_bool_frozen_vars_num(const SymbLayer* self);
int SymbLayer_get_defines_num(const SymbLayer* self);
int SymbLayer_get_functions_num(const SymbLayer* self);
int SymbLayer_get_array_defines_num(const SymbLayer* self);
int SymbLayer_get_variable_arrays_num(const SymbLayer* self);
int SymbLayer_get_parameters_num(const SymbLayer* self);
int SymbLayer_get_symbols_num(const SymbLayer* self);
// Slots allocated (diagnostics).
unsigned SymbLayer_get_capacity(const SymbLayer* self);

// Iteration in declaration order.
void SymbLayer_gen_iter(const SymbLayer* self, SymbLayerIter* iter, unsigned mask);
void SymbLayer_iter_set_filter(const SymbLayer* self, SymbLayerIter* iter,
                               SymbLayerIterFilterFun filter, void* arg);
bool SymbLayer_iter_is_end(const SymbLayer* self, const SymbLayerIter* iter);
void SymbLayer_iter_next(const SymbLayer* self, SymbLayerIter* iter);
Node* SymbLayer_iter_get_symbol(const SymbLayer* self, const SymbLayerIter* iter);
NodeSeq* SymbLayer_iter_to_list(const SymbLayer* self, SymbLayerIter iter);
Set* SymbLayer_iter_to_set(const SymbLayer* self, SymbLayerIter iter);
unsigned SymbLayer_iter_count(const SymbLayer* self, SymbLayerIter iter);
