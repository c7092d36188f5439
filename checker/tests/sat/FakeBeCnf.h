// A stand-in for the CNF of a boolean expression, so the SAT interface can be
// tested without the boolean-expression layer: a formula literal and a list
// of zero-terminated clauses. The accessors are weak definitions, which the
// real ones override wherever both are linked.
#pragma once

#include <climits>
#include <initializer_list>
#include <memory>
#include <vector>

#include "checker/core/sat/SatSolver.h"

struct FakeCnf {
  int formula = INT_MAX;
  LinkedStack* clauses = nullptr;
  std::vector<std::unique_ptr<int[]>> storage;

  FakeCnf(int formulaLiteral, std::initializer_list<std::initializer_list<int>> cls);
  ~FakeCnf();
  FakeCnf(const FakeCnf&) = delete;
  FakeCnf& operator=(const FakeCnf&) = delete;

  BeCnf* cnf() { return reinterpret_cast<BeCnf*>(this); }
  static FakeCnf constantTrue() { return FakeCnf(INT_MAX, {}); }
  static FakeCnf constantFalse() { return FakeCnf(INT_MAX, {{}}); }
};
