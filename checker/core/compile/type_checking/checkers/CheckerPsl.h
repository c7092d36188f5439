// The PSL type checker: SEREs, suffix implications, the temporal operator
// families, the next family with its counts and ranges, the conditional,
// bit selection and replicated properties (checked once per value of the
// replicator with a temporary define).
#pragma once

#include "checker/core/compile/type_checking/checkers/CheckerBase.h"

class CheckerPsl : public CheckerBase {
 public:
  explicit CheckerPsl(PellumEnv* env);

  bool viol_handler(int kind, Node* expr) override;
  SymbType* check_expression(Node* expr, Node* context) override;
  void print_operator(std::FILE* out, Node* expr);

 private:
  SymbType* check_node(Node* expr, Node* context, Node* key) override;
  SymbType* check_next_family(Node* expr, Node* context);
  SymbType* check_replicated(Node* expr, Node* context);
};

CheckerPsl* CheckerPsl_create(PellumEnv* env);
