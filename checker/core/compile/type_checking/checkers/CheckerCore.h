// The core SMV type checker: the type rules of identifiers, constants, type
// nodes and every boolean, temporal, arithmetic, relational, set, word,
// array and function-call operator, with their implicit conversions and
// violation messages.
#pragma once

#include <unordered_set>

#include "checker/core/compile/type_checking/checkers/CheckerBase.h"

class CheckerCore : public CheckerBase {
 public:
  CheckerCore(PellumEnv* env, const char* name, int low, int count);

  bool viol_handler(int kind, Node* expr) override;
  SymbType* check_expression(Node* expr, Node* context) override;
  // Writes the operator text of the expression.
  virtual void print_operator(std::FILE* out, Node* expr);

 protected:
  SymbType* check_node(Node* expr, Node* context, Node* key) override;

 private:
  SymbType* check_identifier(Node* expr, Node* context);
  SymbType* check_case(Node* expr, Node* context);
  SymbType* check_function_call(Node* expr, Node* context);
  SymbType* check_define_body(Node* name, Node* body, Node* context);

  // Defines whose bodies are being typed (a circular definition is reported
  // instead of recursing without end).
  std::unordered_set<Node*> defines_in_progress_;
};

CheckerCore* CheckerCore_create(PellumEnv* env);
SymbType* checker_core_check_expr(CheckerBase* self, Node* expr, Node* context);
bool checker_core_viol_handler(CheckerBase* self, int kind, Node* expr);
