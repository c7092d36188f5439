#pragma once
// The common base of the array theory solver and its core: the array options
// they read at every use and the five message levels they log at (both pass
// 3, 4, 6, 9 and 10; the solvers log at the first two).
#include "smt/control/Configuration.h"

#include <array>
#include <cstdint>

namespace qsol::arr {

class ArrSolverBase {
public:
    static constexpr int num_levels = 5;

    ArrSolverBase(ArrayConfig *options, int32_t l0, int32_t l1, int32_t l2, int32_t l3, int32_t l4);
    virtual ~ArrSolverBase();
    ArrSolverBase(const ArrSolverBase &) = delete;
    ArrSolverBase &operator=(const ArrSolverBase &) = delete;

    ArrayConfig *options() const { return options_; }
    // The i-th message level (0 <= i < num_levels), in the order given.
    int32_t log_level(int i) const { return log_levels_.at(static_cast<std::size_t>(i)); }

protected:
    ArrayConfig *options_;
    std::array<int32_t, num_levels> log_levels_;
};

// The configuration an array options record belongs to (null for a record
// outside one).
inline const Configuration *arr_configuration(const ArrayConfig *o)
{
    return o && o->owner ? o->owner->owner : nullptr;
}

} // namespace qsol::arr
