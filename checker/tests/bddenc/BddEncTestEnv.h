// A fully initialised environment with a "model" layer built by hand, the
// global boolean encoder and a BDD encoder over the environment's DD
// manager, plus builders of names, types and expressions for the BDD
// encoder tests.
#pragma once

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/dd/VarsHandler.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/EncPkg.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bdd/BddEncInt.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/utils/OrdGroups.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/tests/hrc/HrcTestEnv.h"

class BddEncTestEnv : public HrcTestEnv {
 protected:
  void SetUp() override {
    HrcTestEnv::SetUp();
    st = PellumEnv_get<SymbTable>(env_, ENV_SYMB_TABLE);
    dd = PellumEnv_get<DDMgr>(env_, ENV_DD_MGR);
    exprs = PellumEnv_get<ExprMgr>(env_, ENV_EXPR_MANAGER);
    words = PellumEnv_get<WordNumberMgr>(env_, ENV_WORD_NUMBER_MGR);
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
  Node* bit(Node* v, int i) { return op(BIT, v, reinterpret_cast<Node*>(static_cast<intptr_t>(i))); }
  SymbType* bool_type() { return SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr); }
  SymbType* enum_type(std::vector<Node*> values) {
    return SymbType_create(env_, SYMB_TYPE_ENUM, list(values));
  }
  SymbType* range_type(int lo, int hi) {
    std::vector<Node*> values;
    for (int v = lo; v <= hi; ++v) values.push_back(num(v));
    return enum_type(values);
  }
  SymbType* uword(int w) { return SymbType_create(env_, SYMB_TYPE_UNSIGNED_WORD, num(w)); }
  SymbType* sword(int w) { return SymbType_create(env_, SYMB_TYPE_SIGNED_WORD, num(w)); }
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
  Node* frozen(SymbLayer* l, const char* n, SymbType* t) {
    Node* v = name(n);
    SymbLayer_declare_frozen_var(l, v, t);
    return v;
  }
  Node* define(SymbLayer* l, const char* n, Node* body) {
    Node* d = name(n);
    SymbLayer_declare_define(l, d, nullptr, body);
    return d;
  }

  // --- encoders ---
  BoolEnc* bool_enc() {
    if (!PellumEnv_has_value(env_, ENV_BOOL_ENCODER)) Enc_init_bool_encoding(env_);
    return static_cast<BoolEnc*>(static_cast<BaseEnc*>(PellumEnv_get_value(env_, ENV_BOOL_ENCODER)));
  }
  // Commits the layer to the boolean encoder and then to the BDD encoder
  // (created on first use with the given groups, which it takes).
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
  void remove(const char* layer_name) {
    BaseEnc_remove_layer(enc, layer_name);
    BaseEnc_remove_layer(bool_enc(), layer_name);
  }

  // --- inspection ---
  // The bits at DD levels 1.. in level order (NEXT forms included).
  std::vector<std::string> levels() {
    std::vector<std::string> out;
    for (int level = 1; level < dd_get_size(dd); ++level) {
      Node* n = BddEnc_get_var_name_from_dd_index(enc, dd_get_index_at_level(dd, level));
      out.push_back(n == nullptr ? "-" : wff(n));
    }
    return out;
  }
  std::vector<std::string> texts(NodeSeq* seq, bool destroy = true) {
    std::vector<std::string> out;
    for (NodeSeqIter it = NodeSeq_get_first_iter(seq); !NodeSeqIter_is_end(it);
         it = NodeSeqIter_get_next(it)) {
      out.push_back(wff(NodeSeq_get_elem_at(seq, it)));
    }
    if (destroy) NodeSeq_destroy(seq);
    return out;
  }
  bdd_ptr bdd(Node* e) { return BddEnc_expr_to_bdd(enc, e, nullptr); }
  // Number of states (current and frozen bits) of an expression.
  double states(Node* e) {
    bdd_ptr b = bdd(e);
    const double n = BddEnc_count_states_of_bdd(enc, b);
    bdd_free(dd, b);
    return n;
  }
  // Whether two expressions have the same BDD.
  bool same(Node* a, Node* b) {
    bdd_ptr x = bdd(a);
    bdd_ptr y = bdd(b);
    const bool eq = x == y;
    bdd_free(dd, x);
    bdd_free(dd, y);
    return eq;
  }

  // --- expressions ---
  Node* T() { return ExprMgr_true(exprs); }
  Node* F() { return ExprMgr_false(exprs); }
  Node* uwconst(uint64_t value, int width) {
    return op(NUMBER_UNSIGNED_WORD,
              reinterpret_cast<Node*>(WordNumberMgr_integer_to_word_number(words, value, width)));
  }
  Node* swconst(int64_t value, int width) {
    return op(NUMBER_SIGNED_WORD, reinterpret_cast<Node*>(
                                      WordNumberMgr_signed_integer_to_word_number(words, value, width)));
  }
  Node* eq(Node* a, Node* b) { return op(EQUAL, a, b); }
  Node* conj(Node* a, Node* b) { return op(AND, a, b); }
  Node* disj(Node* a, Node* b) { return op(OR, a, b); }
  Node* neg(Node* a) { return op(NOT, a); }
  Node* nxt(Node* a) { return op(NEXT, a); }

  SymbTable* st = nullptr;
  DDMgr* dd = nullptr;
  ExprMgr* exprs = nullptr;
  WordNumberMgr* words = nullptr;
  SymbLayer* model = nullptr;
  BddEnc* enc = nullptr;
};
