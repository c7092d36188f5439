// The services of other packages that the property package reaches through
// one door: FSM copy and destruction, the temporal-operator rewritings of the
// compiler, the compiler's next() checks and the joining of names onto the
// top-level context.
#include "checker/core/compile/compileCheck.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/prop/propInt.h"

SexpFsm* prop_fsm_copy_sexp(SexpFsm* fsm) { return fsm == nullptr ? nullptr : SexpFsm_copy(fsm); }
BoolSexpFsm* prop_fsm_copy_bool(BoolSexpFsm* fsm) {
  return fsm == nullptr ? nullptr : BoolSexpFsm_copy(fsm);
}
BddFsm* prop_fsm_copy_bdd(BddFsm* fsm) { return fsm == nullptr ? nullptr : BddFsm_copy(fsm); }
BeFsm* prop_fsm_copy_be(BeFsm* fsm) { return fsm == nullptr ? nullptr : BeFsm_copy(fsm); }

void prop_fsm_destroy_sexp(SexpFsm* fsm) {
  if (fsm != nullptr) SexpFsm_destroy(fsm);
}
void prop_fsm_destroy_bool(BoolSexpFsm* fsm) {
  if (fsm != nullptr) BoolSexpFsm_destroy(fsm);
}
void prop_fsm_destroy_bdd(BddFsm* fsm) {
  if (fsm != nullptr) BddFsm_destroy(fsm);
}
void prop_fsm_destroy_be(BeFsm* fsm) {
  if (fsm != nullptr) BeFsm_destroy(fsm);
}

Node* prop_compile_rewrite_bounded_ops(PellumEnv* env, Node* formula) {
  return Compile_expand_bounded_temporal_operators(env, formula);
}
Node* prop_compile_simplify_temporal_ops(PellumEnv* env, Node* formula) {
  return Compile_simplify_temporal_formula(env, formula);
}

Node* prop_join_context(PellumEnv* env, Node* name) {
  return Compile_join_context(env, nullptr, name);
}

void prop_compile_check_next_usage(SymbTable* st, Node* expr, Node* context, bool next_allowed) {
  Compile_check_next_usage(st, expr, context, next_allowed);
}

void prop_compile_check_input_next(SymbTable* st, Node* expr, Node* context) {
  Compile_check_no_next_inputs(st, expr, context);
}
