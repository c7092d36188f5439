// Out-of-line parts of the theory-manager interface.
#include "smt/theory/TheoryManager.h"

namespace qsol {

TheoryManager::~TheoryManager() = default;

void TheoryManager::model_applications(std::vector<Term *> &) {}

} // namespace qsol
