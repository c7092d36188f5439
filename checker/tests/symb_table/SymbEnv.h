// The base test environment with word numbers and the symbol-table package,
// and builders of types, for the symbol-table tests.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/tests/support/BaseTestEnv.h"

// Brings up a test environment from the word and symbol packages and keeps the environment's
// symbol table in st for the derived tests. SetUp has to run the base one first, since env is what
// the table is fetched from. The type builders create over that same env.
class SymbEnv : public BaseTestEnv {
 protected:
  SymbEnv() : BaseTestEnv({kWordsPkg, kSymbolsPkg}) {}

  void SetUp() override {
    BaseTestEnv::SetUp();
    st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  }

  SymbType* enum_type(std::initializer_list<Node*> values) {
    return SymbType_create(env, SYMB_TYPE_ENUM, list(values));
  }
  SymbType* boolean() { return SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr); }
  SymbType* integer() { return SymbType_create(env, SYMB_TYPE_INTEGER, nullptr); }
  SymbType* uword(int w) { return SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD, num(w)); }
  SymbType* sword(int w) { return SymbType_create(env, SYMB_TYPE_SIGNED_WORD, num(w)); }

  using BaseTestEnv::print;
  std::string print(const SymbType* t) {
    // The printed text comes back as a malloc'ed C string, so it is copied into res before it is
    // freed.
    char* s = SymbType_sprint(t, wff);
    std::string res = s;
    std::free(s);
    return res;
  }

  SymbTable* st = nullptr;
};
