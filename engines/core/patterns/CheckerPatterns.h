// The type checker walker of property patterns ("PATTERNS CHECKER", node
// types 10000 to 10007), registered with the symbol table's type checker.
#pragma once

#include "checker/core/compile/type_checking/checkers/CheckerBase.h"

class CheckerPatterns : public CheckerBase {
 public:
  explicit CheckerPatterns(PellumEnv* env);

  bool viol_handler(int kind, Node* expr) override;
  SymbType* check_expression(Node* expr, Node* context) override;

 private:
  SymbType* check_node(Node* expr, Node* context, Node* key) override;
};

CheckerPatterns* CheckerPatterns_create(PellumEnv* env);
