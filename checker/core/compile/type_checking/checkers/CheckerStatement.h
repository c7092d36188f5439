// The statement checker: types the section and specification wrappers of a
// model (INIT, TRANS, INVAR, ASSIGN, fairness, specifications, DEFINE, ...)
// and the timed expression ATTIME.
#pragma once

#include "checker/core/compile/type_checking/checkers/CheckerCore.h"

class CheckerStatement : public CheckerCore {
 public:
  explicit CheckerStatement(PellumEnv* env);

  bool viol_handler(int kind, Node* expr) override;
  SymbType* check_expression(Node* expr, Node* context) override;

  bool inside_attime = false;
};

CheckerStatement* CheckerStatement_create(PellumEnv* env);
