// The array solvers' base (see ArrSolverBase.h).
#include "smt/theory/arr/ArrSolverBase.h"

namespace qsol::arr {

ArrSolverBase::ArrSolverBase(TermManager *tm, int32_t s0, int32_t s1, int32_t s2, int32_t s3, int32_t s4)
    : term_manager_(tm), settings_{s0, s1, s2, s3, s4}
{
}

ArrSolverBase::~ArrSolverBase() = default;

} // namespace qsol::arr
