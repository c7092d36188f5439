// The all-pairs distances of a small difference graph (see DistanceMatrix.h).
#include "smt/theory/dl/DistanceMatrix.h"

#include <cassert>

namespace qsol::dl {

void DistanceMatrix::reset(std::size_t n)
{
    n_ = n;
    dist_.assign(n * n, Dist{});
    reach_.assign(n * n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        reach_[i * n + i] = 1;
    }
    trail_.clear();
}

bool DistanceMatrix::convert(const Weight &w, Dist &out)
{
    long c = 0;
    if (!w.c.inline_integer(c) || w.k < -max_magnitude || w.k > max_magnitude) {
        return false;
    }
    if (c < -max_magnitude || c > max_magnitude) {
        return false;
    }
    out = {c, w.k};
    return true;
}

void DistanceMatrix::add_edge(int u, int v, const Dist &w, const std::function<void(int, int, const Dist &)> &lowered)
{
    assert(static_cast<std::size_t>(u) < n_ && static_cast<std::size_t>(v) < n_);
    // an edge no shorter than the path u ~> v changes nothing
    const std::size_t uv = index(u, v);
    if (reach_[uv] != 0 && !(w < dist_[uv])) {
        return;
    }
    // the nodes x whose path to v the edge shortens, and the nodes y whose
    // path from u it shortens: only between such x and y can a distance drop
    // (otherwise dist(x, u) + w + dist(v, y) is at least dist(x, v) +
    // dist(v, y), or dist(x, u) + dist(u, y))
    from_.clear();
    to_.clear();
    row_.clear();
    for (std::size_t i = 0; i < n_; ++i) {
        const int x = static_cast<int>(i);
        const std::size_t xu = index(x, u), xv = index(x, v);
        if (reach_[xu] != 0) {
            const Dist cand = dist_[xu] + w;
            if (reach_[xv] == 0 || cand < dist_[xv]) {
                from_.push_back(x);
            }
        }
        const std::size_t vy = index(v, x), uy = index(u, x);
        if (reach_[vy] != 0) {
            const Dist cand = dist_[vy] + w;
            if (reach_[uy] == 0 || cand < dist_[uy]) {
                to_.push_back(x);
                // the row of v as it was: the loop below may lower it
                row_.push_back(dist_[vy]);
            }
        }
    }
    for (int x : from_) {
        const Dist base = dist_[index(x, u)] + w;
        for (std::size_t j = 0; j < to_.size(); ++j) {
            const int y = to_[j];
            const Dist cand = base + row_[j];
            const std::size_t cell = index(x, y);
            if (reach_[cell] != 0 && !(cand < dist_[cell])) {
                continue;
            }
            assert(x != y); // a lowered diagonal would be a negative cycle
            trail_.push_back({cell, dist_[cell], reach_[cell] != 0});
            dist_[cell] = cand;
            reach_[cell] = 1;
            lowered(x, y, cand);
        }
    }
}

void DistanceMatrix::undo(std::size_t mark)
{
    while (trail_.size() > mark) {
        const Change &ch = trail_.back();
        dist_[ch.cell] = ch.old;
        reach_[ch.cell] = ch.reached ? 1 : 0;
        trail_.pop_back();
    }
}

} // namespace qsol::dl
