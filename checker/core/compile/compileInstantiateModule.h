// Instantiation of a module instance: its parameters, defines, variables
// and constants are declared in a symbol layer under their flat names, and
// its sections, still unflattened but wrapped in the instance context, are
// added to a flat hierarchy. Module instances (including processes) are
// instantiated recursively into their flat names.
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/assoc.h"

class SymbTable;
class SymbLayer;
class SymbType;
class FlatHierarchy;
class HrcNode;
struct Node;

// Instantiates module name in context with the actual parameters (each
// wrapped as CONTEXT(caller context, expression)); the ASSIGN bodies are
// conjoined to *assign. instances records the module instances declared.
// When hrc is not null it receives the written declarations and sections
// and one child per module instance.
void compile_instantiate(PellumEnv* env, SymbTable* st, SymbLayer* layer, Node* name, Node* context,
                         Node* actuals, Node** assign, FlatHierarchy* fh, HrcNode* hrc, hash_ptr instances,
                         bool expand_arrays = false);
// Instantiates one process and prepends (context . assignments) to the
// hierarchy's assignment list, which it returns.
Node* Compile_instantiate_process(PellumEnv* env, SymbTable* st, SymbLayer* layer, Node* name, Node* context,
                                  Node* actuals, FlatHierarchy* fh, HrcNode* hrc, hash_ptr instances,
                                  bool expand_arrays = false);
// Instantiates the declarations of one VAR, IVAR or FROZENVAR section in
// the current variable mode.
void compile_instantiate_var(PellumEnv* env, SymbTable* st, SymbLayer* layer, Node* decls, Node* context,
                             Node** assign, FlatHierarchy* fh, HrcNode* hrc, hash_ptr instances,
                             bool expand_arrays);
// The symbol type of a parsed type, declaring the constants it introduces.
SymbType* Compile_InstantiateType(SymbTable* st, SymbLayer* layer, Node* name, Node* type, Node* context,
                                  bool expand_arrays);
// Declares an uninterpreted function (mode 1); false when no type is given.
bool Compile_DeclareFunction(SymbTable* st, SymbLayer* layer, Node* name, SymbType* type, Node* context,
                             int mode);
// Declares name (resolved in context) with type in mode 0 state, 1 frozen,
// 2 input; false when a single-value enumeration was stored as a constant
// define instead.
bool Compile_DeclareVariable(SymbTable* st, SymbLayer* layer, Node* name, SymbType* type, Node* context,
                             int mode);
// Declares each value of the list as a constant unless it is known.
void Compile_declare_constants(SymbTable* st, SymbLayer* layer, Node* values);
