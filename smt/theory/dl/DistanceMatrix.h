#pragma once
// qsol::dl::DistanceMatrix: the shortest distance between every pair of
// nodes of a small difference-constraint graph, kept up to date edge by
// edge, so that every atom the edges decide is found at once. dist(x, y)
// bounds value(y) - value(x); a new edge u -> v of weight w lowers
// dist(x, y) to dist(x, u) + w + dist(v, y) where that is less, over the
// nodes x that reach u and y that v reaches, and reports each lowered pair.
// Every change is on a trail that a backtrack unwinds to a mark.
//
// The weights are c + k*delta as in DiffGraph, kept as two machine integers:
// the matrix takes weights of integral c of at most max_magnitude, which a
// sum of as many edges as there are nodes cannot overflow; add_edge refuses
// any other weight, and the caller then stops using the matrix.
#include "smt/theory/dl/DiffGraph.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace qsol::dl {

class DistanceMatrix {
public:
    struct Dist {
        long c = 0, k = 0;
        bool operator<(const Dist &o) const { return c != o.c ? c < o.c : k < o.k; }
        Dist operator+(const Dist &o) const { return {c + o.c, k + o.k}; }
    };
    static constexpr long max_magnitude = 1L << 40;
    static constexpr std::size_t max_nodes = 256;

    // A matrix of n nodes without edges: 0 on the diagonal, no path elsewhere.
    void reset(std::size_t n);
    std::size_t size() const { return n_; }
    // Converts a weight; false when the matrix cannot hold it.
    static bool convert(const Weight &w, Dist &out);
    // Adds the edge u -> v of weight w (no negative cycle may arise) and
    // calls lowered(x, y, dist) for every pair it brings closer.
    void add_edge(int u, int v, const Dist &w, const std::function<void(int, int, const Dist &)> &lowered);
    bool reaches(int x, int y) const { return reach_[index(x, y)] != 0; }
    const Dist &dist(int x, int y) const { return dist_[index(x, y)]; }
    std::size_t mark() const { return trail_.size(); }
    void undo(std::size_t mark);

private:
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(x) * n_ + static_cast<std::size_t>(y); }
    struct Change {
        std::size_t cell;
        Dist old;
        bool reached;
    };
    std::size_t n_ = 0;
    std::vector<Dist> dist_;
    std::vector<unsigned char> reach_;
    std::vector<Change> trail_;
    std::vector<int> from_, to_;
    std::vector<Dist> row_;
};

} // namespace qsol::dl
