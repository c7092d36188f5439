// The base test environment with word numbers and a symbol table, for the
// anonymizer tests.
#pragma once

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/anonymizers/NodeAnonymizerBase.h"
#include "checker/tests/support/BaseTestEnv.h"

class AnonEnv : public BaseTestEnv {
 protected:
  AnonEnv() : BaseTestEnv({kWordsPkg, kSymbolsPkg}) {}

  void SetUp() override {
    BaseTestEnv::SetUp();
    st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  }

  Node* dot(Node* l, Node* r) { return node(DOT, l, r); }

  SymbTable* st = nullptr;
};
