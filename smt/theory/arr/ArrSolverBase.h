#pragma once
// The common base of the array theory solvers: the term manager they work
// on and five integer settings of the array reasoning, stored as given (the
// solvers pass 3, 4, 6, 9 and 10; what each selects is the array solvers'
// business).
#include <array>
#include <cstdint>

namespace qsol {
class TermManager;
}

namespace qsol::arr {

class ArrSolverBase {
public:
    static constexpr int num_settings = 5;

    ArrSolverBase(TermManager *tm, int32_t s0, int32_t s1, int32_t s2, int32_t s3, int32_t s4);
    virtual ~ArrSolverBase();
    ArrSolverBase(const ArrSolverBase &) = delete;
    ArrSolverBase &operator=(const ArrSolverBase &) = delete;

    TermManager *term_manager() const { return term_manager_; }
    // The i-th setting (0 <= i < num_settings), in the order given.
    int32_t setting(int i) const { return settings_.at(static_cast<std::size_t>(i)); }

protected:
    TermManager *term_manager_;
    std::array<int32_t, num_settings> settings_;
};

} // namespace qsol::arr
