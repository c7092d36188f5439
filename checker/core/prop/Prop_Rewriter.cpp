// The property rewriter (see Prop_Rewriter.h).
//
// Creation makes sure the property carries the FSMs the requested kinds
// need (cone-restricted ones with the option cone_of_influence). Rewriting
// hands the property's core formula to the formula rewriter, which declares
// monitor variables in the rewriter's layer and puts their constraints into
// a fresh flat hierarchy H; the rewritten property then receives FSMs made
// of H composed with the property's own FSMs. Destruction removes the layer
// from the encodings and the symbol table again.
#include "checker/core/prop/Prop_Rewriter.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/writers/compileWrite.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/prop/propInt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/w2w/w2w.h"

namespace {

constexpr const char* kSource = "core/prop/Prop_Rewriter";
constexpr const char* kModelClass = "Model Class";
constexpr const char* kArtifactsClass = "Artifacts Class";

bool wants(const Prop_Rewriter* self, int kind) { return (self->fsm_types & kind) != 0; }

// The BDD encoding behind the rewriter's encoder (the FSM builders need it).
BddEnc* bdd_enc_of(const Prop_Rewriter* self) {
  auto* enc = dynamic_cast<BddEnc*>(self->enc);
  if (enc == nullptr) {
    ErrorMgr_internal_error(prop_int::errmgr(self->environment()),
                            "Prop_Rewriter: the encoder must be a BDD encoding");
  }
  return enc;
}

BaseEnc* bool_enc_of(const Prop_Rewriter* self) { return BoolEncClient_get_bool_enc(self->enc); }

// Whether the rewriter has (or will have) made its own layer content.
bool rewrites(const Prop_Rewriter* self) {
  return self->kind == 1 || Prop_needs_rewriting(self->st, self->prop);
}

// The FSMs the rewritten property needs, provided on the source property.
void prepare_fsms(PellumEnv* env, Prop* prop, int fsm_types) {
  const bool coi = prop_int::option(env, OPT_CONE_OF_INFLUENCE);
  if (prop->scalar_fsm == nullptr) {
    if (coi) {
      prop_compute_coi_scalar_fsm(env, prop);
    } else if (auto* fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM)) {
      Prop_set_scalar_sexp_fsm(prop, fsm);
    }
  }
  if ((fsm_types & (FSM_TYPE_BOOL_SEXP | FSM_TYPE_BE)) != 0 && prop->bool_fsm == nullptr) {
    if (coi) {
      Prop_apply_coi_for_bmc(env, prop);
    } else if (auto* fsm = PellumEnv_get<BoolSexpFsm>(env, ENV_BOOL_FSM)) {
      Prop_set_bool_sexp_fsm(prop, fsm);
    }
  }
  if ((fsm_types & FSM_TYPE_BDD) != 0 && prop->bdd_fsm == nullptr) {
    if (coi) {
      prop_compute_coi_bdd_fsm(env, prop);
    } else if (auto* fsm = PellumEnv_get<BddFsm>(env, ENV_BDD_FSM)) {
      Prop_set_bdd_fsm(prop, fsm);
    }
  }
  if ((fsm_types & FSM_TYPE_BE) != 0 && prop->be_fsm == nullptr) {
    if (auto* fsm = PellumEnv_get<BeFsm>(env, ENV_BE_FSM)) Prop_set_be_fsm(prop, fsm);
  }
}

void log_property(PellumEnv* env, const char* title, Node* expr) {
  if (!prop_int::verbose_above(env, 2)) return;
  Logger* logger = prop_int::logger(env);
  Logger_log(logger, "%s: ", "prop_rewriter_rewrite");
  Logger_nlog(logger, prop_int::wff_printer(env), title, expr);
}

// The FSMs of the result, made from the monitor hierarchy H and the source
// property's FSMs; the result receives copies, the locals are destroyed.
void build_result_fsms(Prop_Rewriter* self, FlatHierarchy* monitors) {
  PellumEnv* env = self->environment();
  Prop* prop = self->prop;
  SymbLayer* layer = self->layer;
  Set* monitor_vars = FlatHierarchy_get_vars(monitors);

  SexpFsm* scalar = nullptr;
  BoolSexpFsm* boolean = nullptr;
  BddFsm* bdd = nullptr;
  BeFsm* be = nullptr;

  auto composed_scalar = [&]() {
    SexpFsm* fsm = SexpFsm_create(monitors, monitor_vars);
    if (prop->scalar_fsm != nullptr) SexpFsm_apply_synchronous_product(fsm, prop->scalar_fsm);
    return fsm;
  };

  if (wants(self, FSM_TYPE_SEXP | FSM_TYPE_BOOL_SEXP | FSM_TYPE_BDD)) scalar = composed_scalar();
  if (wants(self, FSM_TYPE_BOOL_SEXP)) boolean = SexpFsm_to_bool(scalar, bdd_enc_of(self), layer);
  if (wants(self, FSM_TYPE_BDD)) {
    bdd = FsmBuilder_create_bdd_fsm(PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER),
                                    bdd_enc_of(self), scalar,
                                    get_partition_method(prop_int::opts(env)));
  }
  if (wants(self, FSM_TYPE_BE) && prop->be_fsm != nullptr) {
    BeEnc* be_enc = BeFsm_get_be_encoding(prop->be_fsm);
    if (boolean != nullptr) {
      be = BeFsm_create_from_sexp_fsm(be_enc, boolean);
    } else {
      BoolSexpFsm* monitor_bool = FsmBuilder_create_bool_sexp_fsm(
          PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER), monitors, monitor_vars,
          bdd_enc_of(self), layer);
      be = BeFsm_create_from_sexp_fsm(be_enc, monitor_bool);
      BeFsm_apply_synchronous_product(be, prop->be_fsm);
      if (prop->bool_fsm != nullptr) {
        // The monitors' boolean FSM beside the property's own: converting
        // the composed scalar FSM again would redo the whole model's
        // conversion (on a large circuit most of a check's time and memory).
        boolean = monitor_bool;
        monitor_bool = nullptr;
        SexpFsm_apply_synchronous_product(boolean, prop->bool_fsm);
      }
      BoolSexpFsm_destroy(monitor_bool);
      if (boolean == nullptr && prop->scalar_fsm != nullptr) {
        SexpFsm* again = composed_scalar();
        boolean = SexpFsm_to_bool(again, bdd_enc_of(self), layer);
        SexpFsm_destroy(again);
      }
    }
  }

  Prop* result = self->result;
  Prop_set_bool_sexp_fsm(result, boolean);
  Prop_set_scalar_sexp_fsm(result, scalar);
  Prop_set_bdd_fsm(result, bdd);
  Prop_set_be_fsm(result, be);
  if (be != nullptr) BeFsm_destroy(be);
  if (bdd != nullptr) BddFsm_destroy(bdd);
  if (boolean != nullptr) BoolSexpFsm_destroy(boolean);
  if (scalar != nullptr) SexpFsm_destroy(scalar);
}

void dump_result_model(Prop_Rewriter* self) {
  PellumEnv* env = self->environment();
  if (!prop_int::verbose_above(env, 4) || self->result->scalar_fsm == nullptr) return;
  std::string name = SymbLayer_get_name(self->layer);
  SymbTableClassNames layers{name.data()};
  Compile_write_flat_fsm(env, Logger_get_stream(prop_int::logger(env)), self->st, &layers,
                         "MODULE main", SexpFsm_get_hierarchy(self->result->scalar_fsm), false);
}

}  // namespace

// ---------------------------------------------------------------------------
// Record

Prop_Rewriter::Prop_Rewriter(PellumEnv* env, Prop* prop_, int method_, int kind_, int fsm_types_,
                             BoolEncClient* enc_, SymbLayer* layer_)
    : EnvObject(env),
      prop(prop_),
      method(method_),
      kind(kind_),
      layer(layer_),
      enc(enc_),
      fsm_types(fsm_types_) {
  prepare_fsms(env, prop, fsm_types);
  st = Prop_get_symb_table(prop);
  if (st == nullptr) {
    std::fputs("At least one FSM built is assumed", stdout);
    PELLUM_INVALID_CODE(kSource);
  }
}

Prop_Rewriter::~Prop_Rewriter() {
  if (!updated) {
    std::fputs("Error: You have to call Prop_Rewriter_update_original_property before destroying "
               "the Property Rewriter",
               stdout);
    PELLUM_INVALID_CODE(kSource);
  }
  if (layer != nullptr && rewrites(this)) {
    const char* name = SymbLayer_get_name(layer);
    if (wants(this, FSM_TYPE_BE) && prop->be_fsm != nullptr) {
      BeEnc* be_enc = BeFsm_get_be_encoding(prop->be_fsm);
      if (BaseEnc_layer_occurs(be_enc, name)) BaseEnc_remove_layer(be_enc, name);
    }
    if (BaseEnc_layer_occurs(enc, name)) BaseEnc_remove_layer(enc, name);
    BaseEnc* bool_enc = bool_enc_of(this);
    if (BaseEnc_layer_occurs(bool_enc, name)) BaseEnc_remove_layer(bool_enc, name);
  }
  Prop_destroy(result);
}

void Prop_Rewriter::finalize(void* /*arg*/) { delete this; }

Prop* Prop_Rewriter::rewrite() {
  PellumEnv* env = environment();
  log_property(env, "Input property\n%N\n", Prop_get_expr(prop));

  const PropType type = Prop_get_type(prop);
  const bool rewritable = type == Prop_Invar || type == Prop_Ltl;
  if (!rewritable || (kind == 0 && !Prop_needs_rewriting(st, prop))) {
    Prop_destroy(result);
    result = Prop_copy(prop);
    Prop_set_index(result, -1);
    // A formula that reads no next-state variable can hold next() only over
    // frozen variables, constants and defines of them, where next(e) is e;
    // the engines that take the copy expect next() over state variables
    // only, so it is taken away. A define's body may hold such a next()
    // too: then the copy is the formula with its defines expanded.
    if (rewritable) {
      NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
      auto drop_next = [](Node* next) { return node_get_left(next); };
      Node* flat = Compile_flatten_expr_expanding_defines(st, result->prop, nullptr);
      Node* flat_dropped = Expr_map_next(nodes, flat, drop_next);
      result->prop = flat_dropped != flat ? flat_dropped : Expr_map_next(nodes, result->prop, drop_next);
    }
    return result;
  }

  if (layer == nullptr) {
    layer = SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_BOTTOM);
    SymbTable_add_layer_to_class(st, SymbLayer_get_name(layer),
                                 model_class ? kModelClass : kArtifactsClass);
  }

  FlatHierarchy* monitors = FlatHierarchy_create(st);
  Pair* rewritten = Wff_Rewrite_rewrite_formula_generic(
      env, method, kind, layer, monitors, Prop_get_expr_core(prop), PropType_to_node_type(type),
      first_flag, second_flag);
  Node* formula = static_cast<Node*>(Pair_get_first(rewritten));
  const auto spec_kind = static_cast<int>(reinterpret_cast<std::intptr_t>(Pair_get_second(rewritten)));
  Pair_destroy(rewritten);

  Prop_destroy(result);
  result = Prop_create_with_type(env, formula, spec_kind == INVARSPEC ? Prop_Invar : Prop_Ltl);

  const char* name = SymbLayer_get_name(layer);
  BaseEnc_commit_layer(bool_enc_of(this), name);
  BaseEnc_commit_layer(enc, name);
  if (wants(this, FSM_TYPE_BE) && prop->be_fsm != nullptr) {
    BaseEnc_commit_layer(BeFsm_get_be_encoding(prop->be_fsm), name);
  }

  build_result_fsms(this, monitors);
  if (!Set_is_empty(Prop_get_cone(prop))) {
    Prop_set_cone(result, Set_copy(FlatHierarchy_get_vars(monitors)));
  }
  FlatHierarchy_destroy(monitors);

  log_property(env, "Output property\n%N\n", Prop_get_expr(result));
  dump_result_model(this);
  return result;
}

// ---------------------------------------------------------------------------
// Interface

Prop_Rewriter* Prop_Rewriter_create(PellumEnv* env, Prop* prop, int method, int kind,
                                    int fsm_types, BoolEncClient* enc) {
  return new Prop_Rewriter(env, prop, method, kind, fsm_types, enc, nullptr);
}

Prop* Prop_Rewriter_rewrite(Prop_Rewriter* self) { return self->rewrite(); }

void Prop_Rewriter_update_original_property(Prop_Rewriter* self) {
  if (self->result != nullptr) {
    Prop_set_trace(self->prop, Prop_get_trace(self->result));
    Prop_set_status(self->prop, Prop_get_status(self->result));
  }
  self->updated = true;
}

void Prop_Rewriter_destroy(Prop_Rewriter* self) {
  if (self == nullptr) return;
  SymbLayer* layer = self->layer;
  if (layer == nullptr) {
    Object_destroy(self, nullptr);
    return;
  }
  const std::string name = SymbLayer_get_name(layer);
  SymbTable* st = self->st;
  const bool remove = rewrites(self);
  Object_destroy(self, nullptr);
  SymbLayer* still = SymbTable_get_layer(st, name.c_str());
  if (still != nullptr && remove) SymbTable_remove_layer(st, still);
}

Prop* Prop_Rewriter_get_original_property(const Prop_Rewriter* self) { return self->prop; }

void Prop_Rewriter_set_model_class(Prop_Rewriter* self) { self->model_class = true; }
void Prop_Rewriter_unset_model_class(Prop_Rewriter* self) { self->model_class = false; }
void Prop_Rewriter_set_first_flag(Prop_Rewriter* self) { self->first_flag = true; }
void Prop_Rewriter_unset_first_flag(Prop_Rewriter* self) { self->first_flag = false; }
void Prop_Rewriter_set_second_flag(Prop_Rewriter* self) { self->second_flag = true; }
void Prop_Rewriter_unset_second_flag(Prop_Rewriter* self) { self->second_flag = false; }
