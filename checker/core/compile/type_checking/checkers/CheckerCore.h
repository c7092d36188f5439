// The core SMV type checker: the type rules of identifiers, constants, type
// nodes and every boolean, temporal, arithmetic, relational, set, word,
// array and function-call operator, with their implicit conversions and
// violation messages.
#pragma once

#include <optional>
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
  // check_node's rules by operator family (nullopt: not of the family).
  struct NodeCheck;
  std::optional<SymbType*> check_leaf(const NodeCheck& c);
  std::optional<SymbType*> check_identifier_node(const NodeCheck& c);
  std::optional<SymbType*> check_logical(const NodeCheck& c);
  std::optional<SymbType*> check_temporal(const NodeCheck& c);
  std::optional<SymbType*> check_relational(const NodeCheck& c);
  std::optional<SymbType*> check_arithmetic(const NodeCheck& c);
  std::optional<SymbType*> check_set(const NodeCheck& c);
  std::optional<SymbType*> check_word(const NodeCheck& c);
  std::optional<SymbType*> check_array(const NodeCheck& c);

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
