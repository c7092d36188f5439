#pragma once
// qsol::dl::DiffGraph: a conjunction of difference constraints
// value(to) - value(from) <= w as a weighted graph with a feasible potential.
// An edge is added only if no cycle of negative weight arises: the potential
// is repaired from the edge's head outwards, in the order of the amount each
// node must drop (a shortest-path search over the reduced costs, which the
// feasible potential keeps non-negative), and a drop that reaches the edge's
// tail closes a negative cycle, whose edges are then reported. Edges go in
// and out in stack order; removing edges leaves the potential feasible, so
// backtracking costs nothing but the pops.
//
// Weights are c + k*delta with an exact rational c, an integer k and a
// positive infinitesimal delta (k = -1 makes the bound strict), ordered as
// the pair (c, k).
#include "smt/utils/Number.h"

#include <cstdint>
#include <vector>

namespace qsol::dl {

struct Weight {
    Number c;
    long k = 0;

    Weight() = default;
    Weight(const Number &cc, long kk) : c(cc), k(kk) {}
    static int compare(const Weight &a, const Weight &b)
    {
        const int r = a.c.compare(b.c);
        return r != 0 ? r : (a.k < b.k ? -1 : (a.k > b.k ? 1 : 0));
    }
    bool operator<(const Weight &o) const { return compare(*this, o) < 0; }
    bool operator<=(const Weight &o) const { return compare(*this, o) <= 0; }
    bool operator==(const Weight &o) const { return k == o.k && c.equals(o.c); }
    Weight operator+(const Weight &o) const
    {
        Weight r(c, k + o.k);
        r.c += o.c;
        return r;
    }
    Weight operator-(const Weight &o) const
    {
        Weight r(c, k - o.k);
        r.c -= o.c;
        return r;
    }
};

class DiffGraph {
public:
    int add_node();
    int num_nodes() const { return static_cast<int>(pot_.size()); }
    // Adds value(to) - value(from) <= w, tagged: false (the graph unchanged)
    // when the edge closes a negative cycle; cycle() then holds the tags of
    // its edges, this one first.
    bool add_edge(int from, int to, const Weight &w, std::uint32_t tag);
    std::size_t num_edges() const { return edges_.size(); }
    // Removes the newest edges down to n.
    void pop_edges(std::size_t n);
    const Weight &potential(int v) const { return pot_[static_cast<std::size_t>(v)]; }
    // Gives v another potential; every edge at v must hold with it.
    void set_potential(int v, const Weight &w);
    const std::vector<std::uint32_t> &cycle() const { return cycle_; }
    // The tags of a shortest path from -> to over the edges below index
    // limit (Dijkstra over the reduced weights, which the potential keeps
    // non-negative), into tags; false when there is no such path.
    bool shortest_path(int from, int to, std::size_t limit, std::vector<std::uint32_t> &tags);

    struct Edge {
        int from, to;
        Weight w;
        std::uint32_t tag;
    };
    const std::vector<Edge> &edges() const { return edges_; }
    // The indices of the edges out of and into a node.
    const std::vector<std::uint32_t> &out_edges(int v) const { return out_[static_cast<std::size_t>(v)]; }
    const std::vector<std::uint32_t> &in_edges(int v) const { return in_[static_cast<std::size_t>(v)]; }

    long num_repairs() const { return num_repairs_; }
    long num_relaxed() const { return num_relaxed_; }

private:
    struct HeapEntry {
        Weight key;
        int node;
    };
    void heap_push(const Weight &key, int node);
    HeapEntry heap_pop();

    std::vector<Edge> edges_;
    std::vector<std::vector<std::uint32_t>> out_; // edge indices by tail
    std::vector<std::vector<std::uint32_t>> in_;  // and by head
    std::vector<Weight> pot_;
    // the scratch of the repair and of shortest_path: a node's value in
    // next_ is valid while its stamp is the current one
    std::vector<Weight> next_;
    std::vector<std::uint32_t> parent_;
    std::vector<unsigned> stamp_, done_;
    unsigned current_ = 0;
    std::vector<int> touched_;
    std::vector<HeapEntry> heap_;
    std::vector<std::uint32_t> cycle_;
    long num_repairs_ = 0, num_relaxed_ = 0;
};

} // namespace qsol::dl
