// A fully initialised environment (the hierarchy fixture) with a "model"
// layer declared by hand in the default layer class, the global boolean
// encoder and a BDD encoder over the environment's DD manager, plus
// builders of names, types, declarations and expressions. The BDD encoder
// and model-checking tests build on it.
#pragma once

#include <vector>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/dd/VarsHandler.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/EncPkg.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/utils/OrdGroups.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/tests/hrc/HrcTestEnv.h"

class EncModelEnv : public HrcTestEnv {
 protected:
  void SetUp() override {
    HrcTestEnv::SetUp();
    st = PellumEnv_get<SymbTable>(env_, ENV_SYMB_TABLE);
    dd = PellumEnv_get<DDMgr>(env_, ENV_DD_MGR);
    exprs = PellumEnv_get<ExprMgr>(env_, ENV_EXPR_MANAGER);
    model = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
    SymbTable_create_layer_class(st, "Model Class");
    SymbTable_set_default_layers_class_name(st, "Model Class");
    SymbTable_add_layer_to_class(st, "model", nullptr);
  }

  void TearDown() override {
    if (enc != nullptr) BddEnc_destroy(enc);
    enc = nullptr;
    HrcTestEnv::TearDown();
  }

  // --- declarations (top-level names) ---
  Node* name(const char* text) { return dot(nullptr, atom(text)); }
  SymbType* bool_type() { return SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr); }
  SymbType* enum_type(std::vector<Node*> values) { return SymbType_create(env_, SYMB_TYPE_ENUM, list(values)); }
  SymbType* range_type(int lo, int hi) {
    std::vector<Node*> values;
    for (int v = lo; v <= hi; ++v) values.push_back(num(v));
    return enum_type(values);
  }
  Node* state(SymbLayer* l, const char* n, SymbType* t) {
    Node* v = name(n);
    SymbLayer_declare_state_var(l, v, t);
    return v;
  }
  Node* input(SymbLayer* l, const char* n, SymbType* t) {
    Node* v = name(n);
    SymbLayer_declare_input_var(l, v, t);
    return v;
  }

  // --- encoders ---
  BoolEnc* bool_enc() {
    if (!PellumEnv_has_value(env_, ENV_BOOL_ENCODER)) Enc_init_bool_encoding(env_);
    return static_cast<BoolEnc*>(static_cast<BaseEnc*>(PellumEnv_get_value(env_, ENV_BOOL_ENCODER)));
  }
  // Commits the layer to the boolean encoder (once) and then to the BDD
  // encoder (created on first use with the given groups, which it takes).
  void commit(const char* layer_name, OrdGroups* groups = nullptr) {
    BoolEnc* be = bool_enc();
    if (!BaseEnc_layer_occurs(be, layer_name)) BaseEnc_commit_layer(be, layer_name);
    if (enc == nullptr) {
      enc = BddEnc_create(st, be, PellumEnv_get<VarsHandler>(env_, ENV_DD_VARS_HANDLER), groups);
    } else if (groups != nullptr) {
      OrdGroups_destroy(groups);
    }
    BaseEnc_commit_layer(enc, layer_name);
  }
  bdd_ptr bdd(Node* e) { return BddEnc_expr_to_bdd(enc, e, nullptr); }

  // --- expressions ---
  Node* T() { return ExprMgr_true(exprs); }
  Node* F() { return ExprMgr_false(exprs); }
  Node* eq(Node* a, Node* b) { return op(EQUAL, a, b); }
  Node* conj(Node* a, Node* b) { return op(AND, a, b); }
  Node* disj(Node* a, Node* b) { return op(OR, a, b); }
  Node* neg(Node* a) { return op(NOT, a); }
  Node* nxt(Node* a) { return op(NEXT, a); }

  SymbTable* st = nullptr;
  DDMgr* dd = nullptr;
  ExprMgr* exprs = nullptr;
  SymbLayer* model = nullptr;
  BddEnc* enc = nullptr;
};
