#pragma once
// Proof nodes of the integer solver. An internal branch-and-bound node says:
// the constraints below are contradictory because both x <= low (constraint
// left_index, refuted by `left`) and x >= high (right_index, refuted by
// `right`) are, where high = low + 1, or high = low + 2 for the split of the
// integer disequality x != low + 1 (constraint diseq_index, 0 for none).
#include "smt/theory/la/LaProof.h"
#include "smt/utils/Number.h"

namespace qsol::laz {

class LaZInternalBBProof : public la::LaProof {
public:
    LaZInternalBBProof(int var, const Number &low, const Number &high, int diseq_index, int left_index,
                       int right_index, la::LaProof *left, la::LaProof *right)
        : var(var), low(low), high(high), diseq_index(diseq_index), left_index(left_index),
          right_index(right_index), left(left), right(right)
    {
    }
    ~LaZInternalBBProof() override
    {
        la::release_proof(left);
        la::release_proof(right);
    }
    const int var;
    const Number low;
    const Number high;
    const int diseq_index;
    const int left_index;
    const int right_index;
    la::LaProof *const left;
    la::LaProof *const right;
};

} // namespace qsol::laz
