// Flattening of a tableau into a model: the formula is translated into a
// tableau module named after the next specification number of the
// environment, the module is registered with the flattener's module table,
// instantiated and flattened into a fresh flat hierarchy whose variables and
// defines go to the caller's layer, and that hierarchy is merged into the
// caller's.
#include <cstdint>
#include <cstdio>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileFlatten.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/ltl/ltl2smv/ltl2smv.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

constexpr const char *kSource = "core/ltl/ltl2smv/ltlSpecToHierarchy";
constexpr const char *kSpecCounterKey = "ltl_spec_counter";
constexpr const char *kModulePrefix = "ltl_spec_";
constexpr std::size_t kModuleNameSize = 16;

unsigned take_spec_number(PellumEnv *env) {
  const auto n =
      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(PellumEnv_get_value(env, kSpecCounterKey)));
  PellumEnv_set_value(env, kSpecCounterKey, reinterpret_cast<void *>(std::uintptr_t{n} + 1));
  return n;
}

} // namespace

void Ltl_spec_to_hierarchy(PellumEnv *env, Node *formula, Node *context,
                           Ltl2smv_translator translator, SymbLayer *layer,
                           FlatHierarchy *hierarchy) {
  ErrorMgr *errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  if (translator == nullptr || layer == nullptr || hierarchy == nullptr)
    ErrorMgr_internal_error(errors, "Ltl_spec_to_hierarchy: missing translator, layer or hierarchy");
  if (ExprMgr_is_true(PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER), formula))
    return;

  const unsigned spec_number = take_spec_number(env);
  char name_text[kModuleNameSize];
  PELLUM_CHECK_SNPRINTF(std::snprintf(name_text, sizeof name_text, "%s%u", kModulePrefix, spec_number),
                        sizeof name_text, kSource);

  Node *module = translator(env, spec_number, formula);
  Compile_register_parsed_module(env, module);

  if (opt_verbose_level_above(env, 0))
    Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "Flattening the generated tableau....");

  NodeMgr *nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  Node *module_name = NodeMgr_find_node(
      nodes, ATOM,
      node_from_ptr(UStringMgr_find_string(PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER), name_text)),
      nullptr);
  FlatHierarchy *tableau = Compile_build_flat_hierarchy(
      env, FlatHierarchy_get_symb_table(hierarchy), layer, module_name, context, nullptr,
      /*is_process=*/false, /*build_constraints=*/true, /*expand_arrays=*/false, nullptr);
  FlatHierarchy_merge(hierarchy, tableau);
  FlatHierarchy_destroy(tableau);
}
