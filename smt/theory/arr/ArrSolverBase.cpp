// The array solvers' base (see ArrSolverBase.h).
#include "smt/theory/arr/ArrSolverBase.h"

namespace qsol::arr {

ArrSolverBase::ArrSolverBase(ArrayConfig *options, int32_t l0, int32_t l1, int32_t l2, int32_t l3, int32_t l4)
    : options_(options), log_levels_{l0, l1, l2, l3, l4}
{
}

ArrSolverBase::~ArrSolverBase() { options_ = nullptr; }

} // namespace qsol::arr
