// The flattening road: from the parsed model to the environment's flat
// model. Compile_flatten_main_hierarchy creates the layer "model",
// instantiates module "main", flattens and checks its sections, fills the
// property database and stores the result under the flat-hierarchy key;
// Compile_build_flat_hierarchy is its reusable core, which engines call to
// build flat hierarchies of other modules in their own layers.
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/assoc.h"

class SymbTable;
class SymbLayer;
class FlatHierarchy;
class HrcNode;
class NodeMgr;
struct Node;

// 0 on success, 1 on failure (the core is reset, or the flattening undone
// when the property database refused the model's properties).
int Compile_flatten_main_hierarchy(PellumEnv* env, bool build_constraints, bool expand_arrays);

// A new flat hierarchy (owned by the caller) of module name instantiated in
// context with the actual parameters (each CONTEXT(caller context, expr)).
FlatHierarchy* Compile_build_flat_hierarchy(PellumEnv* env, SymbTable* st, SymbLayer* layer, Node* name,
                                            Node* context, Node* actuals, bool is_process,
                                            bool build_constraints, bool expand_arrays, HrcNode* hrc);

// The step after instantiation: processes, flattening of the sections,
// assignments, per-variable constraints, next-usage checks, type checking
// and the assignment checks.
void Compile_flatten_sections(PellumEnv* env, SymbTable* st, SymbLayer* layer, FlatHierarchy* fh, Node* context,
                              bool is_process, bool build_constraints);

// Records every single assignment of one process (running condition
// running) in the hierarchy's per-variable table.
void compileFlattenProcessRecur(PellumEnv* env, SymbTable* st, Node* assign, Node* context, Node* running,
                                FlatHierarchy* fh);
// Whether a model's processes are being flattened (their selector is set):
// the processing then makes each next assignment conditional on its process.
bool Compile_has_process_selector(PellumEnv* env);

// Fills a hierarchy node from a parsed module body without instantiating it;
// module_table maps module names to their LAMBDA definitions.
void Compile_fill_hrc_from_mod_body(PellumEnv* env, NodeMgr* nodes, Node* sections, HrcNode* hrc,
                                    hash_ptr module_table);
