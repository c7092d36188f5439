// A started environment with a "model" layer in the main symbol table,
// helpers that declare variables and defines, parse expressions and LTL
// formulae, and print expressions, for the FSM and rewriting tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/parser/parser.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/tests/hrc/HrcTestEnv.h"

class FsmTestEnv : public HrcTestEnv {
 protected:
  void SetUp() override {
    HrcTestEnv::SetUp();
    st_ = PellumEnv_get<SymbTable>(env_, ENV_SYMB_TABLE);
    ASSERT_NE(st_, nullptr);
    layer_ = SymbTable_create_layer(st_, "model", SYMB_LAYER_POS_BOTTOM);
    em_ = PellumEnv_get<ExprMgr>(env_, ENV_EXPR_MANAGER);
  }

  Node* name(const char* text) { return dot(nullptr, atom(text)); }
  Node* state_bool(const char* text) {
    Node* v = name(text);
    SymbLayer_declare_state_var(layer_, v, SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr));
    return v;
  }
  Node* input_bool(const char* text) {
    Node* v = name(text);
    SymbLayer_declare_input_var(layer_, v, SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr));
    return v;
  }
  Node* frozen_bool(const char* text) {
    Node* v = name(text);
    SymbLayer_declare_frozen_var(layer_, v, SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr));
    return v;
  }
  Node* state_int(const char* text) {
    Node* v = name(text);
    SymbLayer_declare_state_var(layer_, v, SymbType_create(env_, SYMB_TYPE_INTEGER, nullptr));
    return v;
  }
  // A variable with range low..high.
  Node* state_range(const char* text, int low, int high) {
    Node* v = name(text);
    std::vector<Node*> values;
    for (int k = low; k <= high; ++k) values.push_back(num(k));
    SymbLayer_declare_state_var(layer_, v, SymbType_create(env_, SYMB_TYPE_ENUM, list(values)));
    return v;
  }
  void define(const char* text, const char* body) { SymbLayer_declare_define(layer_, name(text), nullptr, expr(body)); }

  // A model expression (next allowed), unwrapped from its context.
  Node* expr(const char* text) {
    Node* tree = nullptr;
    EXPECT_EQ(Parser_read_next_expr_from_string(env_, text, &tree), 0) << text;
    return unwrap(tree);
  }
  // The same, flattened (names become flat variable names).
  Node* flat(const char* text) { return Compile_flatten_expr(st_, expr(text), nullptr); }
  // An LTL or CTL formula.
  Node* formula(const char* kind_prefix, const char* text) {
    Node* tree = nullptr;
    const char* argv[2] = {"", text};
    EXPECT_EQ(Parser_read_prefixed_args(env_, 2, argv, kind_prefix, ";\n", &tree), 0) << text;
    return unwrap(tree);
  }
  Node* ltl(const char* text) { return formula("LTLWFF ", text); }
  Node* ctl(const char* text) { return formula("CTLWFF ", text); }

  static Node* unwrap(Node* tree) {
    if (tree == nullptr) return nullptr;
    const int type = node_get_type(tree);
    if (type == NEXTWFF || type == LTLWFF || type == CTLWFF || type == SIMPWFF) tree = node_get_left(tree);
    if (tree != nullptr && node_get_type(tree) == CONTEXT) tree = node_get_right(tree);
    return tree;
  }

  // The wff text of an expression ("<null>" for null).
  std::string text(Node* n) { return wff(n); }

  SymbTable* st_ = nullptr;
  SymbLayer* layer_ = nullptr;
  ExprMgr* em_ = nullptr;
};
