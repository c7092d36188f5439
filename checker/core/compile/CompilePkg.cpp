// Life cycle of the compiler: the compilation status record, the
// symbol-table package, the flattener, the dependency walker, the FSM
// builder, and at quit the environment's flat hierarchy and the machines
// built from it.
#include "checker/core/compile/CompilePkg.h"

#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTablePkg.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"

void Compile_pkg_init(PellumEnv* env) {
  CompileStatus_create(env);
  SymbTable_Pkg_init(env);
  Flattener_Pkg_init(env);
  FormulaDependency_Pkg_init(env);
  PellumEnv_set_value(env, ENV_FSM_BUILDER, FsmBuilder_create(env));
}

void Compile_pkg_quit(PellumEnv* env) {
  if (opt_verbose_level_above(env, 2)) {
    Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "Shutting down the compiler...\n");
  }
  // The machines built from the flat model go first: they hold BDDs and
  // copies of the hierarchy, which must not outlive their managers.
  auto* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  const bool verbose = opt_verbose_level_above(env, 1);
  if (PellumEnv_has_value(env, ENV_BDD_FSM)) {
    auto* fsm = static_cast<BddFsm*>(PellumEnv_remove_value(env, ENV_BDD_FSM));
    if (verbose) Logger_log(logger, "Forcing destruction of previoulsy created BDD FSM...\n");
    PellumCore_release(env, fsm, BddFsm_destroy);
  }
  if (PellumEnv_has_value(env, ENV_BOOL_FSM)) {
    auto* fsm = static_cast<BoolSexpFsm*>(PellumEnv_remove_value(env, ENV_BOOL_FSM));
    if (verbose) Logger_log(logger, "Forcing destruction of previoulsy created BOOL FSM...\n");
    PellumCore_release(env, fsm, BoolSexpFsm_destroy);
  }
  if (PellumEnv_has_value(env, ENV_SEXP_FSM)) {
    auto* fsm = static_cast<SexpFsm*>(PellumEnv_remove_value(env, ENV_SEXP_FSM));
    if (verbose) Logger_log(logger, "Forcing destruction of previoulsy created SEXP FSM...\n");
    PellumCore_release(env, fsm, SexpFsm_destroy);
  }
  FsmBuilder_destroy(static_cast<FsmBuilder*>(PellumEnv_remove_value(env, ENV_FSM_BUILDER)));
  PellumCore_release(env, static_cast<FlatHierarchy*>(PellumEnv_remove_value(env, ENV_FLAT_HIERARCHY)),
                     FlatHierarchy_destroy);
  if (PellumEnv_has_value(env, ENV_DEPENDENCY)) FormulaDependency_Pkg_quit(env);
  if (PellumEnv_has_value(env, ENV_FLATTENER)) Flattener_Pkg_quit(env);
  if (PellumEnv_has_value(env, ENV_SYMB_TABLE)) SymbTable_Pkg_quit(env);
  Compile_flattener_quit(env);
  CompileStatus_destroy(env);
}
