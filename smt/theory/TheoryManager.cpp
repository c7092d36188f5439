// Out-of-line destructor of the theory-manager interface.
#include "smt/theory/TheoryManager.h"

namespace qsol {

TheoryManager::~TheoryManager() = default;

} // namespace qsol
