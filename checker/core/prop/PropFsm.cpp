// The cone of influence of a property and the FSMs on which it is decided:
// copies of the environment's FSMs, or FSMs restricted to the property's
// cone when the option cone_of_influence is set.
//
// The cone is the closure (over the flat hierarchy's assignments and
// constraints) of the variables of the formula and of the fairness
// constraints, so fairness is part of every property's cone.
#include <cstdio>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/compileCone.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/EncPkg.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/propInt.h"
#include "checker/core/set/set.h"

namespace {

constexpr const char* kSource = "core/prop/PropFsm";
// Dependency mask of the cone: state, next, input and frozen variables,
// and define names.
constexpr int kConeMask = 47;

void log_verbose(PellumEnv* env, const char* text) {
  if (prop_int::verbose_above(env, 0)) Logger_log(prop_int::logger(env), "%s", text);
}

// The union of the dependencies of the formula and of the fairness lists.
Set* formula_and_fairness_vars(SymbTable* st, Node* formula, Node* justice, Node* compassion) {
  Set* result = Compile_get_expr_dependencies(st, formula, nullptr, kConeMask, false);
  Set* justice_vars = Compile_get_expr_dependencies(st, justice, nullptr, kConeMask, false);
  Set* compassion_vars = Compile_get_expr_dependencies(st, compassion, nullptr, kConeMask, false);
  result = Set_union(result, justice_vars);
  result = Set_union(result, compassion_vars);
  Set_release(justice_vars);
  Set_release(compassion_vars);
  return result;
}

// "determ_%03d" with the property's index, in a 12-byte buffer.
void determ_layer_name(const Prop* self, char (&buf)[12]) {
  const int written = std::snprintf(buf, sizeof(buf), "%s_%03d", "determ", self->index);
  PELLUM_CHECK_SNPRINTF(written, sizeof(buf), kSource);
}

}  // namespace

// Builds the cone-restricted scalar FSM and stores it with the cone.
void prop_compute_coi_scalar_fsm(PellumEnv* env, Prop* self) {
  FlatHierarchy* hierarchy = flat_hierarchy_of(env);
  Set* cone = Prop_compute_cone(self, hierarchy, symbols_of(env));
  log_verbose(env, "Using cone of influence\n");
  SexpFsm* fsm = FsmBuilder_create_scalar_sexp_fsm(builder_of(env), hierarchy, cone);
  Prop_set_cone(self, cone);
  prop_fsm_destroy_sexp(self->scalar_fsm);
  self->scalar_fsm = fsm;
}

void prop_compute_coi_bdd_fsm(PellumEnv* env, Prop* self) {
  bool built_scalar = false;
  if (self->scalar_fsm == nullptr) {
    prop_compute_coi_scalar_fsm(env, self);
    built_scalar = true;
  }
  if (self->bdd_fsm == nullptr) {
    BddEnc* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
    self->bdd_fsm =
        FsmBuilder_create_bdd_fsm(builder_of(env), enc, self->scalar_fsm, get_partition_method(prop_int::opts(env)));
  } else if (!built_scalar) {
    log_verbose(env, "Using previously built model for COI...\n");
  }
}

void Prop::set_environment_fsms(PellumEnv* env) {
  if (auto* fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM)) Prop_set_scalar_sexp_fsm(this, fsm);
  if (auto* fsm = PellumEnv_get<BoolSexpFsm>(env, ENV_BOOL_FSM)) Prop_set_bool_sexp_fsm(this, fsm);
  if (auto* fsm = PellumEnv_get<BddFsm>(env, ENV_BDD_FSM)) Prop_set_bdd_fsm(this, fsm);
  if (auto* fsm = PellumEnv_get<BeFsm>(env, ENV_BE_FSM)) Prop_set_be_fsm(this, fsm);
}

Set* Prop_compute_cone(Prop* self, FlatHierarchy* hierarchy, SymbTable* st) {
  Node* formula = Prop_get_simplified_expr(self);
  Set* vars = formula_and_fairness_vars(st, formula, FlatHierarchy_get_justice(hierarchy),
                                        FlatHierarchy_get_compassion(hierarchy));
  Set* cone = Compile_get_vars_cone(st, hierarchy, vars);
  Set_release(vars);
  return cone;
}

SexpFsm* Prop_compute_scalar_sexp_fsm(PellumEnv* env, Prop* self) {
  if (prop_int::option(env, OPT_CONE_OF_INFLUENCE)) prop_compute_coi_scalar_fsm(env, self);
  if (self->scalar_fsm == nullptr) Prop_set_environment_fsms(env, self);
  return self->scalar_fsm;
}

BddFsm* Prop_compute_bdd_fsm(PellumEnv* env, Prop* self) {
  if (prop_int::option(env, OPT_CONE_OF_INFLUENCE)) prop_compute_coi_bdd_fsm(env, self);
  if (self->bdd_fsm == nullptr) Prop_set_environment_fsms(env, self);
  return self->bdd_fsm;
}

BeFsm* Prop_compute_be_fsm(PellumEnv* env, Prop* self) {
  if (prop_int::option(env, OPT_CONE_OF_INFLUENCE)) Prop_apply_coi_for_bmc(env, self);
  if (self->be_fsm == nullptr) Prop_set_environment_fsms(env, self);
  return self->be_fsm;
}

void Prop_apply_coi_for_bmc(PellumEnv* env, Prop* self) {
  // The cone's FSMs are built on the BE encoding: a road that asks for them
  // before any BMC set-up (k-liveness after "go", say) gets it made here.
  BeEnc* be_enc = Enc_ensure_be_encoding(env);
  if (self->bool_fsm != nullptr && self->be_fsm != nullptr) {
    log_verbose(env, "Using previously built model for COI...\n");
    return;
  }
  if (self->bool_fsm != nullptr) {
    log_verbose(env, "BeFsm was found unexpectedly to be constructed\n");
    self->be_fsm = BeFsm_create_from_sexp_fsm(be_enc, self->bool_fsm);
    return;
  }
  FlatHierarchy* hierarchy = flat_hierarchy_of(env);
  SymbTable* st = symbols_of(env);
  Set* cone = Prop_compute_cone(self, hierarchy, st);
  log_verbose(env, "Using cone of influence\n");

  char name[12];
  determ_layer_name(self, name);
  SymbLayer* layer = SymbTable_create_layer(st, name, SYMB_LAYER_POS_BOTTOM);
  BddEnc* bdd_enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  BoolSexpFsm* bool_fsm = FsmBuilder_create_bool_sexp_fsm(builder_of(env), hierarchy, cone, bdd_enc, layer);
  BaseEnc_commit_layer(BoolEncClient_get_bool_enc(bdd_enc), name);
  BaseEnc_commit_layer(be_enc, name);
  BaseEnc_commit_layer(bdd_enc, name);

  Prop_set_cone(self, cone);
  prop_fsm_destroy_bool(self->bool_fsm);
  self->bool_fsm = bool_fsm;
  prop_fsm_destroy_be(self->be_fsm);
  self->be_fsm = BeFsm_create_from_sexp_fsm(be_enc, bool_fsm);
}

void Prop_destroy_coi_for_bmc(Prop* self) {
  PellumEnv* env = self->environment();
  char name[12];
  determ_layer_name(self, name);
  if (self->be_fsm == nullptr) return;
  BeEnc* be_enc = BeFsm_get_be_encoding(self->be_fsm);
  BddEnc* bdd_enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  BaseEnc_remove_layer(be_enc, name);
  BaseEnc_remove_layer(bdd_enc, name);
  BaseEnc_remove_layer(BoolEncClient_get_bool_enc(bdd_enc), name);
  SymbTable* st = BaseEnc_get_symb_table(be_enc);
  SymbLayer* layer = SymbTable_get_layer(st, name);
  if (layer != nullptr) SymbTable_remove_layer(st, layer);
}

SymbTable* Prop_get_symb_table(const Prop* self) {
  if (self->bdd_fsm != nullptr) return BaseEnc_get_symb_table(BddFsm_get_bdd_encoding(self->bdd_fsm));
  if (self->be_fsm != nullptr) return BaseEnc_get_symb_table(BeFsm_get_be_encoding(self->be_fsm));
  if (self->scalar_fsm != nullptr) return SexpFsm_get_symb_table(self->scalar_fsm);
  return nullptr;
}
