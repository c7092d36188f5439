// The record behind BeCnf (private to the BE package).
#pragma once

#include "checker/core/be/BeCnf.h"

class BeCnf {
 public:
  be_ptr originalProblem = nullptr;
  LinkedStack* vars = nullptr;
  LinkedStack* clauses = nullptr;
  int maxVarIndex = 0;
  int formulaLiteral = 0;
};
