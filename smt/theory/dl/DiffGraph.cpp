// The difference-constraint graph (see DiffGraph.h).
#include "smt/theory/dl/DiffGraph.h"

#include <algorithm>
#include <cassert>

namespace qsol::dl {

// Every per-node array grows together, so a node id indexes all of them. Marks of 0 read as
// unvisited because a search always runs with a nonzero current_.
int DiffGraph::add_node()
{
    pot_.emplace_back();
    next_.emplace_back();
    out_.emplace_back();
    in_.emplace_back();
    parent_.push_back(0);
    stamp_.push_back(0);
    done_.push_back(0);
    return static_cast<int>(pot_.size()) - 1;
}

namespace {
// The heap keeps the most negative key on top.
struct KeyAbove {
    // The comparison is reversed because the standard heap functions keep the greatest element in
    // front.
    template <class E> bool operator()(const E &a, const E &b) const { return b.key < a.key; }
};
} // namespace

void DiffGraph::heap_push(const Weight &key, int node)
{
    heap_.push_back({key, node});
    std::push_heap(heap_.begin(), heap_.end(), KeyAbove{});
}

DiffGraph::HeapEntry DiffGraph::heap_pop()
{
    std::pop_heap(heap_.begin(), heap_.end(), KeyAbove{});
    HeapEntry e = std::move(heap_.back());
    heap_.pop_back();
    return e;
}

// Keeps pot_[to] <= pot_[from] + w for every stored edge. Only the new edge can break this, so the
// repair starts at its head and follows outgoing edges. On false, cycle_ holds the tags of a
// negative cycle, while the edges and potentials stay as they were.
bool DiffGraph::add_edge(int from, int to, const Weight &w, std::uint32_t tag)
{
    cycle_.clear();
    const auto f = static_cast<std::size_t>(from), t = static_cast<std::size_t>(to);
    if (from == to) {
        // A self-loop demands 0 <= w, whatever the potentials are. The sign of c decides, and k
        // matters only when c is zero.
        if (w.c.sign() < 0 || (w.c.is_zero() && w.k < 0)) {
            cycle_.push_back(tag);
            return false;
        }
        const auto id = static_cast<std::uint32_t>(edges_.size());
        edges_.push_back({from, to, w, tag});
        out_[f].push_back(id);
        in_[t].push_back(id);
        return true;
    }
    const auto id = static_cast<std::uint32_t>(edges_.size());
    Weight bound = pot_[f] + w;
    if (pot_[t] <= bound) {
        edges_.push_back({from, to, w, tag});
        out_[f].push_back(id);
        in_[t].push_back(id);
        return true;
    }
    ++num_repairs_;
    // A new number voids all old marks without clearing them. After wrapping to 0, stale marks
    // could match again, hence the full reset.
    if (++current_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        std::fill(done_.begin(), done_.end(), 0);
        current_ = 1;
    }
    touched_.clear();
    heap_.clear();
    next_[t] = std::move(bound);
    stamp_[t] = current_;
    parent_[t] = id;
    touched_.push_back(to);
    // The key is how far the node must drop. With potentials 0 and w = -3, the head drops by 3; an
    // edge of weight 1 from it to another node at 0 then passes on a drop of 2. Drops never grow
    // along stored edges, so a popped node is final.
    heap_push(next_[t] - pot_[t], to);
    while (!heap_.empty()) {
        HeapEntry top = heap_pop();
        const auto u = static_cast<std::size_t>(top.node);
        // An improved node is pushed again, leaving its older entry in the heap to be skipped
        // here.
        if (done_[u] == current_) {
            continue;
        }
        done_[u] = current_;
        ++num_relaxed_;
        for (std::uint32_t eid : out_[u]) {
            const Edge &e = edges_[eid];
            const auto v = static_cast<std::size_t>(e.to);
            Weight cand = next_[u] + e.w;
            const Weight &now = stamp_[v] == current_ ? next_[v] : pot_[v];
            if (!(cand < now)) {
                continue;
            }
            if (e.to == from) {
                // the tail must drop too: the new edge closes a negative cycle
                cycle_.push_back(tag);
                cycle_.push_back(e.tag);
                // The walk stops at t, before reading parent_[t], whose edge is not stored yet.
                for (std::size_t x = u; x != t;) {
                    const Edge &p = edges_[parent_[x]];
                    cycle_.push_back(p.tag);
                    x = static_cast<std::size_t>(p.from);
                }
                return false;
            }
            if (stamp_[v] != current_) {
                stamp_[v] = current_;
                touched_.push_back(e.to);
            }
            next_[v] = std::move(cand);
            parent_[v] = eid;
            heap_push(next_[v] - pot_[v], e.to);
        }
    }
    // Potentials change only once no cycle was found, so a failed call needs no undo.
    for (int x : touched_) {
        pot_[static_cast<std::size_t>(x)] = next_[static_cast<std::size_t>(x)];
    }
    edges_.push_back({from, to, w, tag});
    out_[f].push_back(id);
    in_[t].push_back(id);
    return true;
}

// Dijkstra over the edges with ids below limit. The tags come out from the last edge back to the
// first; false means to is unreachable. It overwrites the scratch arrays add_edge uses.
bool DiffGraph::shortest_path(int from, int to, std::size_t limit, std::vector<std::uint32_t> &tags)
{
    tags.clear();
    if (from == to) {
        return true;
    }
    if (++current_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        std::fill(done_.begin(), done_.end(), 0);
        current_ = 1;
    }
    heap_.clear();
    const auto f = static_cast<std::size_t>(from);
    next_[f] = Weight();
    stamp_[f] = current_;
    heap_push(Weight(), from);
    while (!heap_.empty()) {
        const int u = heap_pop().node;
        const auto ui = static_cast<std::size_t>(u);
        if (done_[ui] == current_) {
            continue;
        }
        done_[ui] = current_;
        if (u == to) {
            for (std::size_t x = ui; x != f;) {
                const Edge &e = edges_[parent_[x]];
                tags.push_back(e.tag);
                x = static_cast<std::size_t>(e.from);
            }
            return true;
        }
        for (std::uint32_t eid : out_[ui]) {
            if (eid >= limit) {
                continue;
            }
            const Edge &e = edges_[eid];
            const auto v = static_cast<std::size_t>(e.to);
            if (done_[v] == current_) {
                continue;
            }
            // Shifting by the potentials makes each edge's cost nonnegative, as Dijkstra needs: w
            // = -3 from potential 0 to -3 costs 0. The shifts cancel along a path, so the ranking
            // of paths between the same ends is unchanged.
            Weight cand = next_[ui] + e.w + pot_[ui] - pot_[v];
            if (stamp_[v] == current_ && !(cand < next_[v])) {
                continue;
            }
            stamp_[v] = current_;
            next_[v] = std::move(cand);
            parent_[v] = eid;
            heap_push(next_[v], e.to);
        }
    }
    return false;
}

void DiffGraph::set_potential(int v, const Weight &w)
{
    const auto i = static_cast<std::size_t>(v);
#ifndef NDEBUG
    for (std::uint32_t e : in_[i]) {
        // Self-loops are exempt, since both their ends move together.
        assert(edges_[e].from == v || w <= pot_[static_cast<std::size_t>(edges_[e].from)] + edges_[e].w);
    }
    for (std::uint32_t e : out_[i]) {
        assert(edges_[e].to == v || pot_[static_cast<std::size_t>(edges_[e].to)] <= w + edges_[e].w);
    }
#endif
    pot_[i] = w;
}

void DiffGraph::pop_edges(std::size_t n)
{
    while (edges_.size() > n) {
        // Ids are appended in increasing order, so the newest edge is last in both its lists.
        // Potentials can stay, as removing constraints breaks none.
        out_[static_cast<std::size_t>(edges_.back().from)].pop_back();
        in_[static_cast<std::size_t>(edges_.back().to)].pop_back();
        edges_.pop_back();
    }
}

} // namespace qsol::dl
