// Out-of-line members of the theory-manager interface.
#include "smt/dpll/TheoryManager.h"

namespace qsol {

TheoryManager::~TheoryManager() = default;

ProofNode *TheoryManager::export_theory_proof(ProofManager &, proof::Proof *) { return nullptr; }

} // namespace qsol
