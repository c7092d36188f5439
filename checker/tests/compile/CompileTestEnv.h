// A started environment with the model layer of the main symbol table and
// small builders of names and expressions for the compile tests.
#pragma once

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/tests/hrc/HrcTestEnv.h"

class CompileTestEnv : public HrcTestEnv {
 protected:
  void SetUp() override {
    HrcTestEnv::SetUp();
    st_ = PellumEnv_get<SymbTable>(env_, ENV_SYMB_TABLE);
    ASSERT_NE(st_, nullptr);
    layer_ = SymbTable_create_layer(st_, "model", SYMB_LAYER_POS_BOTTOM);
    em_ = PellumEnv_get<ExprMgr>(env_, ENV_EXPR_MANAGER);
  }

  // A top-level boolean state variable.
  Node* bool_var(const char* name) {
    Node* v = dot(nullptr, atom(name));
    SymbLayer_declare_state_var(layer_, v, SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr));
    return v;
  }
  Node* eq(Node* a, Node* b) { return op(EQUAL, a, b); }
  Node* conj(Node* a, Node* b) { return op(AND, a, b); }
  Node* next(Node* a) { return op(NEXT, a); }
  Node* init(Node* a) { return op(SMALLINIT, a); }
  Node* truth() { return ExprMgr_true(em_); }
  // A model expression read from text (its context kept) as shared nodes,
  // as the flattener hands them over.
  Node* parse_shared(const char* text) {
    return MasterNormalizer_normalize_node(PellumEnv_get<MasterNormalizer>(env_, ENV_NORMALIZER),
                                           parse_expr(text, false));
  }

  SymbTable* st_ = nullptr;
  SymbLayer* layer_ = nullptr;
  ExprMgr* em_ = nullptr;
};
