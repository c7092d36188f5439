// The module table and the instantiation context of the compiler. The
// sections of a registered module are reversed in place once, so that they
// are met in the order in which they were written.
#include "checker/core/compile/compileInstantiate.h"

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/assoc.h"

namespace {

// These strings are repeated as constants in compileInstantiateModule.cpp (stack and modes) and
// compileFlattenSections.cpp (selector). The files share state through them, so a key must be
// changed in every place at once.
constexpr const char* kModuleHash = "compile_module_hash";
constexpr const char* kModuleStack = "module_stack";
constexpr const char* kVarMode = "compile_variable_instantiate_mode";
constexpr const char* kFunMode = "compile_function_instantiate_mode";
constexpr const char* kProcSelector = "proc_selector_vname";
constexpr const char* kInitialized = "flattener_initialized";

hash_ptr module_table(PellumEnv* env) {
  auto table = static_cast<hash_ptr>(PellumEnv_get_value(env, kModuleHash));
  if (table == nullptr) {
    table = new_assoc();
    PellumEnv_set_value(env, kModuleHash, table);
  }
  return table;
}

// The table owns its definitions: those handed to Compile_register_module are freed here as well,
// not just the ones built from parsed modules.
assoc_retval free_definition(void* /*key*/, void* value, void* arg) {
  NodeMgr_free_node(static_cast<NodeMgr*>(arg), static_cast<Node*>(value));
  return ASSOC_DELETE;
}

}  // namespace

void Compile_flattener_init(PellumEnv* env) {
  if (opt_verbose_level_above(env, 2)) {
    Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "Initializing the flattener...\n");
  }
  // A fresh table is put in place before the old one is emptied, so a repeated initialisation
  // starts without the modules of the previous model.
  hash_ptr old = static_cast<hash_ptr>(PellumEnv_replace_value(env, kModuleHash, new_assoc()));
  if (old != nullptr) {
    assoc_foreach(old, free_definition, nodes_of(env));
    assoc_free(old);
  }
  // Initialised before the modules are registered: a module declared twice
  // unwinds out of the registration, and the quit that follows must still
  // free the definitions registered so far (they live in this model's nodes).
  PellumEnv_set_flag(env, kInitialized, true);
  for (Node* l = parsed_tree; l != nullptr; l = cdr(l)) {
    Node* decl = car(l);
    if (decl != nullptr && node_get_type(decl) == MODULE) Compile_register_parsed_module(env, decl);
  }
}

void Compile_flattener_quit(PellumEnv* env) {
  if (!PellumEnv_get_flag(env, kInitialized)) return;
  if (opt_verbose_level_above(env, 3)) {
    Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "Clearing the flattener...\n");
  }
  NodeMgr* nodes = nodes_of(env);
  auto table = static_cast<hash_ptr>(PellumEnv_remove_value(env, kModuleHash));
  if (table != nullptr) {
    assoc_foreach(table, free_definition, nodes);
    assoc_free(table);
  }
  // compile_instantiate pops its own entry when it finishes, so names are left on the stack only
  // when an error cut an instantiation short.
  NodeMgr_free_list(nodes, static_cast<Node*>(PellumEnv_remove_value(env, kModuleStack)));
  auto* selector = static_cast<Node*>(PellumEnv_remove_value(env, kProcSelector));
  if (selector != nullptr) NodeMgr_free_node(nodes, selector);
  // Modes are stored with 5 added. These values are therefore mode 0 for variables (state) and
  // mode 1 for functions, the defaults used when nothing is set.
  PellumEnv_set_value(env, kVarMode, node_from_int(5));
  PellumEnv_set_value(env, kFunMode, node_from_int(6));
  PellumEnv_set_flag(env, kInitialized, false);
}

void Compile_register_parsed_module(PellumEnv* env, Node* module) {
  NodeMgr* nodes = nodes_of(env);
  Node* header = car(module);
  // The name is rebuilt as an ATOM with a null right side. instantiate_module_var builds its
  // lookup name in the same way, so both arrive at the same table key.
  Node* name = NodeMgr_find_node(nodes, ATOM, car(car(header)), nullptr);
  hash_ptr table = module_table(env);
  if (assoc_find(table, name) != nullptr) {
    ErrorMgr_error_multiple_declaration(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), name);
  }
  // The reversal relinks the cells in place: a parsed list C, B, A becomes A, B, C, and the old
  // head is now the last cell. The module node must be pointed at the new head, or it would keep
  // just that last section.
  Node* sections = node_list_reverse(cdr(module));
  node_set_right(module, sections);
  Node* definition = NodeMgr_new_lined_node(nodes, LAMBDA, cdr(header), sections, node_get_lineno(module));
  assoc_insert(table, name, definition);
}

void Compile_register_module(PellumEnv* env, Node* name, Node* definition) {
  assoc_insert(module_table(env), name, definition);
}

Node* Compile_lookup_module(PellumEnv* env, Node* name) {
  // Unlike registration, a lookup does not create the table; without one the module simply counts
  // as unknown.
  auto table = static_cast<hash_ptr>(PellumEnv_get_value(env, kModuleHash));
  return table == nullptr ? nullptr : static_cast<Node*>(assoc_find(table, name));
}
