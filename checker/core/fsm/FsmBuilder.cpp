// The FSM builder: creation of the scalar and boolean expression FSMs from a
// flat hierarchy. The FSM's INIT, INVAR and TRANS are assembled only from
// the variable-free constraints and the per-variable parts (the sections of
// the hierarchy copy are cleared first), and its input constraints are
// absent.
#include "checker/core/fsm/FsmBuilder.h"

#include <cassert>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/fsm/sexp/sexpFsmInt.h"

void FsmBuilder::finalize(void* /*arg*/) { delete this; }

FsmBuilder* FsmBuilder_create(PellumEnv* env) {
  assert(env != nullptr && "FsmBuilder_create: null environment");
  return new FsmBuilder(env);
}

void FsmBuilder_destroy(FsmBuilder* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}

namespace {

// A copy of the hierarchy with its per-variable constraints computed and its
// INIT, INVAR, TRANS and input constraints removed. The sections live on in
// the constraints the machine is built from: a circuit's copy keeps its mark.
FlatHierarchy* copy_without_sections(FlatHierarchy* hierarchy) {
  // Computed once: a second computation would file every conjunct again.
  if (!FlatHierarchy_vars_constr_built(hierarchy)) FlatHierarchy_calculate_vars_constrains(hierarchy);
  FlatHierarchy* copy = FlatHierarchy_copy(hierarchy);
  FlatHierarchy_set_init(copy, nullptr);
  FlatHierarchy_set_invar(copy, nullptr);
  FlatHierarchy_set_trans(copy, nullptr);
  FlatHierarchy_set_input(copy, nullptr);
  FlatHierarchy_set_circuit(copy, FlatHierarchy_is_circuit(hierarchy));
  return copy;
}

}  // namespace

SexpFsm* FsmBuilder_create_scalar_sexp_fsm([[maybe_unused]] FsmBuilder* self, FlatHierarchy* hierarchy,
                                           Set_t vars) {
  assert(self != nullptr && hierarchy != nullptr &&
         "FsmBuilder_create_scalar_sexp_fsm: builder and hierarchy are required");
  return SexpFsm_create_owning(copy_without_sections(hierarchy), vars);
}

SexpFsm* FsmBuilder_create_model_sexp_fsm(FsmBuilder* self, FlatHierarchy* hierarchy, Set_t vars) {
  if (!FlatHierarchy_is_circuit(hierarchy)) return FsmBuilder_create_scalar_sexp_fsm(self, hierarchy, vars);
  return SexpFsm_create_on_first_use(copy_without_sections(hierarchy), vars);
}

BoolSexpFsm* FsmBuilder_create_bool_sexp_fsm([[maybe_unused]] FsmBuilder* self, FlatHierarchy* hierarchy,
                                             Set_t vars, BddEnc* enc, SymbLayer* det_layer) {
  assert(self != nullptr && hierarchy != nullptr &&
         "FsmBuilder_create_bool_sexp_fsm: builder and hierarchy are required");
  bool_sexp_fsm_check_vars(FlatHierarchy_get_symb_table(hierarchy), vars,
                           "Impossible to build a boolean FSM with infinite precision variables",
                           "Impossible to build a boolean FSM with uninterpreted functions");
  FlatHierarchy* copy = copy_without_sections(hierarchy);
  BoolSexpFsm* fsm = BoolSexpFsm_create(copy, vars, enc, det_layer);
  FlatHierarchy_destroy(copy);
  return fsm;
}
