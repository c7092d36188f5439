// The all-pairs distances of a small difference graph (see DistanceMatrix.h).
#include "smt/theory/dl/DistanceMatrix.h"

namespace qsol::dl {

void DistanceMatrix::reset(std::size_t n)
{
    assert(n <= max_nodes);
    n_ = n;
    rows_.assign(n * n, unreached);
    for (std::size_t i = 0; i < n; ++i) {
        rows_[i * n + i] = 0;
    }
    // Without edges the matrix is symmetric, so the row layout serves as the column layout too.
    cols_ = rows_;
    trail_.clear();
    from_.resize(n);
    to_.resize(n);
    base_.resize(n);
    row_.resize(n);
}

bool DistanceMatrix::convert(const Weight &w, Dist &out)
{
    long c = 0;
    if (!w.c.inline_integer(c) || w.k < -max_delta || w.k > max_delta) {
        return false;
    }
    if (c < -max_magnitude || c > max_magnitude) {
        return false;
    }
    out = {c, w.k};
    return true;
}

// Goes from newest to oldest: a cell lowered from 9 to 7 and then to 4 has two entries, and ends
// at 9 only if the 7 is written back first.
void DistanceMatrix::undo(std::size_t mark)
{
    while (trail_.size() > mark) {
        const Change &ch = trail_.back();
        const int x = static_cast<int>(ch.x), y = static_cast<int>(ch.y);
        rows_[index(x, y)] = ch.old;
        cols_[index(y, x)] = ch.old;
        trail_.pop_back();
    }
}

} // namespace qsol::dl
