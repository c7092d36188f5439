// The hierarchy flattener: turns a module hierarchy (HrcNode tree) into a
// flat model without going back to the parsed module bodies. It declares
// the symbols of every instance in a symbol layer and, on request, builds a
// FlatHierarchy from the instances' constraints, assignments, fairness
// constraints and specifications, which it then flattens and checks like
// the main flattening road. Also: the declaration of one instance's symbols
// and a small record of four symbol sets filled by the localisation engine.
#pragma once

#include <cstdio>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/set/set.h"

class SymbTable;
class SymbLayer;
class FlatHierarchy;
class HrcNode;
class NodeMgr;
class SexpFsm;
struct Node;

class HrcFlattener;

// Without a layer, a layer "model" is created in the table and made the
// default class "Model Class".
HrcFlattener* HrcFlattener_create(PellumEnv* env, HrcNode* hierarchy, SymbTable* st, SymbLayer* layer);
void HrcFlattener_destroy(HrcFlattener* self);
// Declares the symbols only.
void HrcFlattener_populate_symb_table(HrcFlattener* self);
// Declares the symbols and builds the flat hierarchy.
void HrcFlattener_flatten_hierarchy(HrcFlattener* self);
FlatHierarchy* HrcFlattener_get_flat_hierarchy(HrcFlattener* self);
SymbTable* HrcFlattener_get_symb_table(HrcFlattener* self);
SymbLayer* HrcFlattener_get_symb_layer(HrcFlattener* self);
void HrcFlattener_write_flat_model(HrcFlattener* self, std::FILE* out);
// Create, flatten, take the result (owned by the caller), destroy.
FlatHierarchy* HrcFlattener_flatten(PellumEnv* env, HrcNode* hierarchy, SymbTable* st, SymbLayer* layer);
SexpFsm* HrcFlattener_build_sexp_fsm(PellumEnv* env, HrcNode* hierarchy, SymbTable* st, SymbLayer* layer);

// Declares every symbol of one instance (parameters, variables, functions,
// defines, array defines, constants).
void Hrc_declare_node_symbols(SymbTable* st, SymbLayer* layer, HrcNode* node, Node* context);
// kind: 0 state, 1 frozen, 2 input.
void hrc_symb_table_utils_declare_variables(SymbTable* st, SymbLayer* layer, Node* vars, Node* context, int kind);
void hrc_symb_table_utils_declare_array_define(SymbTable* st, SymbLayer* layer, Node* name, Node* context,
                                               Node* body);

// Variable-dependency sets: variables, parameters, formal names, actuals.
struct HrcVarDependencies;
HrcVarDependencies* Hrc_var_deps_create(NodeMgr* nodes);
void Hrc_var_deps_destroy(HrcVarDependencies* self);
void Hrc_var_deps_add_var(HrcVarDependencies* self, Node* symbol);
void Hrc_var_deps_add_param(HrcVarDependencies* self, Node* symbol);
void Hrc_var_deps_add_formal_actual(HrcVarDependencies* self, Node* formal, Node* actual);
bool Hrc_var_deps_has_formal(HrcVarDependencies* self, Node* formal);
Set_t Hrc_var_deps_get_vars(HrcVarDependencies* self);
Set_t Hrc_var_deps_get_params(HrcVarDependencies* self);
Set_t Hrc_var_deps_get_formals(HrcVarDependencies* self);
Set_t Hrc_var_deps_get_actuals(HrcVarDependencies* self);
NodeMgr* Hrc_var_deps_get_node_mgr(HrcVarDependencies* self);
