#pragma once
// Proof nodes of the integer solver. An internal branch-and-bound node says:
// the constraints below are contradictory because both x <= k (constraint
// left_index, refuted by `left`) and x >= k + 1 (right_index, refuted by
// `right`) are.
#include "smt/theory/la/LaProof.h"
#include "smt/utils/Number.h"

namespace qsol::laz {

class LaZInternalBBProof : public la::LaProof {
public:
    LaZInternalBBProof(int var, const Number &bound, int left_index, int right_index, la::LaProof *left,
                       la::LaProof *right)
        : var(var), bound(bound), left_index(left_index), right_index(right_index), left(left), right(right)
    {
    }
    ~LaZInternalBBProof() override
    {
        la::release_proof(left);
        la::release_proof(right);
    }
    const int var;
    const Number bound;
    const int left_index;
    const int right_index;
    la::LaProof *const left;
    la::LaProof *const right;
};

} // namespace qsol::laz
