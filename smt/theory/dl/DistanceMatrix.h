#pragma once
// qsol::dl::DistanceMatrix: the shortest distance between every pair of
// nodes of a small difference-constraint graph, kept up to date edge by
// edge, so that every atom the edges decide is found at once. dist(x, y)
// bounds value(y) - value(x); a new edge u -> v of weight w lowers
// dist(x, y) to dist(x, u) + w + dist(v, y) where that is less, over the
// nodes x that reach u and y that v reaches, and reports each lowered pair.
// Every change is on a trail that a backtrack unwinds to a mark.
//
// The weights are c + k*delta as in DiffGraph. A distance is one machine
// integer, c * delta_scale + k, which orders as the pair (c, k) does while
// |k| stays below delta_scale / 2; a pair without a path holds the sentinel
// `unreached`, above every sum of weights. The matrix takes weights with
// |c| <= max_magnitude and |k| <= max_delta, which the sum of the edges of
// two simple paths and one more edge (at most 2 * max_nodes) cannot push
// past either bound; add_edge takes no other weight (convert refuses it,
// and the caller then stops using the matrix).
//
// The distances are kept twice, by rows and by columns, so that both the
// nodes reaching u and the nodes v reaches are read from contiguous memory.
#include "smt/theory/dl/DiffGraph.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qsol::dl {

class DistanceMatrix {
public:
    struct Dist {
        long c = 0, k = 0;
        bool operator<(const Dist &o) const { return c != o.c ? c < o.c : k < o.k; }
        Dist operator+(const Dist &o) const { return {c + o.c, k + o.k}; }
    };
    static constexpr long max_magnitude = 1L << 36;
    static constexpr long max_delta = 1L << 5;
    static constexpr std::size_t max_nodes = 256;

    // A matrix of n nodes without edges: 0 on the diagonal, no path elsewhere.
    void reset(std::size_t n);
    std::size_t size() const { return n_; }
    // Converts a weight; false when the matrix cannot hold it.
    static bool convert(const Weight &w, Dist &out);
    // Adds the edge u -> v of weight w (no negative cycle may arise) and
    // calls lowered(x, y, dist) for every pair it brings closer.
    template <class Lowered> void add_edge(int u, int v, const Dist &w, Lowered &&lowered);
    bool reaches(int x, int y) const { return rows_[index(x, y)] != unreached; }
    Dist dist(int x, int y) const { return unpack(rows_[index(x, y)]); }
    std::size_t mark() const { return trail_.size(); }
    void undo(std::size_t mark);

private:
    using Packed = std::int64_t;
    static constexpr int delta_bits = 16;
    static constexpr Packed delta_scale = Packed{1} << delta_bits;
    static constexpr Packed unreached = Packed{1} << 62;
    static_assert(2 * max_nodes * max_delta < delta_scale / 2,
                  "delta parts of a sum must stay apart from the constant");
    static_assert(static_cast<Packed>(2 * max_nodes) * max_magnitude * delta_scale + delta_scale < unreached,
                  "a sum must stay below the sentinel");

    static Packed pack(const Dist &d) { return d.c * delta_scale + d.k; }
    static Dist unpack(Packed p)
    {
        const Packed c = (p + delta_scale / 2) >> delta_bits;
        return {c, p - c * delta_scale};
    }
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(x) * n_ + static_cast<std::size_t>(y); }
    // Sets dist(x, y) in both layouts, the old value on the trail.
    void lower(int x, int y, Packed d)
    {
        const std::size_t cell = index(x, y);
        trail_.push_back({static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), rows_[cell]});
        rows_[cell] = d;
        cols_[index(y, x)] = d;
    }
    struct Change {
        std::uint32_t x, y;
        Packed old;
    };
    std::size_t n_ = 0;
    std::vector<Packed> rows_; // rows_[x * n + y] = dist(x, y)
    std::vector<Packed> cols_; // cols_[y * n + x] = dist(x, y)
    std::vector<Change> trail_;
    std::vector<int> from_, to_;
    std::vector<Packed> base_, row_;
};

template <class Lowered> void DistanceMatrix::add_edge(int u, int v, const Dist &w, Lowered &&lowered)
{
    assert(static_cast<std::size_t>(u) < n_ && static_cast<std::size_t>(v) < n_);
    assert(w.c >= -max_magnitude && w.c <= max_magnitude && w.k >= -max_delta && w.k <= max_delta);
    const Packed pw = pack(w);
    // an edge no shorter than the path u ~> v changes nothing
    if (!(pw < rows_[index(u, v)])) {
        return;
    }
    // the nodes x whose path to v the edge shortens, and the nodes y whose
    // path from u it shortens: only between such x and y can a distance drop
    // (otherwise dist(x, u) + w + dist(v, y) is at least dist(x, v) +
    // dist(v, y), or dist(x, u) + dist(u, y))
    // each node is written to the next free place of a list and counted
    // there only when it belongs: no branch to mispredict per node
    std::size_t nf = 0, nt = 0;
    int *from = from_.data(), *to = to_.data();
    Packed *bases = base_.data(), *old_row = row_.data();
    const Packed *to_u = &cols_[index(u, 0)], *to_v = &cols_[index(v, 0)];
    const Packed *from_v = &rows_[index(v, 0)], *from_u = &rows_[index(u, 0)];
    for (std::size_t i = 0; i < n_; ++i) {
        const Packed via_u = to_u[i] + pw;
        from[nf] = static_cast<int>(i);
        bases[nf] = via_u;
        nf += static_cast<std::size_t>((to_u[i] != unreached) & (via_u < to_v[i]));
        // the row of v as it was: the loop below may lower it
        to[nt] = static_cast<int>(i);
        old_row[nt] = from_v[i];
        nt += static_cast<std::size_t>((from_v[i] != unreached) & (from_v[i] + pw < from_u[i]));
    }
    for (std::size_t a = 0; a < nf; ++a) {
        const int x = from[a];
        const Packed base = bases[a];
        const Packed *row = &rows_[index(x, 0)];
        for (std::size_t j = 0; j < nt; ++j) {
            const int y = to[j];
            const Packed cand = base + old_row[j];
            if (!(cand < row[y])) {
                continue;
            }
            assert(x != y); // a lowered diagonal would be a negative cycle
            lower(x, y, cand);
            lowered(x, y, unpack(cand));
        }
    }
}

} // namespace qsol::dl
