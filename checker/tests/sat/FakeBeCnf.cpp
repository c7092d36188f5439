// The stand-in CNF and its weak accessors (see FakeBeCnf.h).
#include "FakeBeCnf.h"

// Every clause gets its own array of size plus one, so {} becomes a lone 0. The stack only borrows
// these arrays; storage owns them.
FakeCnf::FakeCnf(int formulaLiteral, std::initializer_list<std::initializer_list<int>> cls)
    : formula(formulaLiteral), clauses(LinkedStack_create()) {
  for (const auto& c : cls) {
    std::unique_ptr<int[]> lits(new int[c.size() + 1]);
    int n = 0;
    for (int l : c) lits[n++] = l;
    lits[n] = 0;
    LinkedStack_push(clauses, lits.get());
    storage.push_back(std::move(lits));
  }
}

// Releases the stack alone; its arrays go afterwards, when the member storage is destroyed.
FakeCnf::~FakeCnf() { LinkedStack_destroy(clauses); }

__attribute__((weak)) int BeCnf_get_formula_literal(BeCnf* self) {
  return reinterpret_cast<FakeCnf*>(self)->formula;
}

__attribute__((weak)) LinkedStack* BeCnf_get_clauses(BeCnf* self) {
  return reinterpret_cast<FakeCnf*>(self)->clauses;
}
