// A negative cycle of a refuted set of difference constraints and the runs
// of A's edges along it (see CycleRuns.h).
#include "smt/theory/dl/CycleRuns.h"

namespace qsol::dl {

std::vector<std::size_t> negative_cycle(const std::vector<SideEdge> &edges, int num_nodes)
{
    const auto n = static_cast<std::size_t>(num_nodes);
    std::vector<Weight> dist(n);
    std::vector<long> parent(n, -1);
    long last = -1;
    for (std::size_t round = 0; round <= n; ++round) {
        last = -1;
        for (std::size_t i = 0; i < edges.size(); ++i) {
            const SideEdge &e = edges[i];
            const Weight d = dist[static_cast<std::size_t>(e.from)] + e.w;
            if (d < dist[static_cast<std::size_t>(e.to)]) {
                dist[static_cast<std::size_t>(e.to)] = d;
                parent[static_cast<std::size_t>(e.to)] = static_cast<long>(i);
                last = e.to;
            }
        }
        if (last < 0) {
            return {};
        }
    }
    // the predecessors from a node relaxed in the last round run into a
    // cycle of the predecessor graph, which is negative
    std::vector<int> seen(n, -1);
    std::vector<std::size_t> walk;
    auto v = static_cast<std::size_t>(last);
    while (seen[v] < 0) {
        if (parent[v] < 0) {
            return {};
        }
        seen[v] = static_cast<int>(walk.size());
        const auto e = static_cast<std::size_t>(parent[v]);
        walk.push_back(e);
        v = static_cast<std::size_t>(edges[e].from);
    }
    // walk holds the edges backwards; the cycle is its part from v on
    std::vector<std::size_t> cycle(walk.rbegin(), walk.rend() - seen[v]);
    Weight sum;
    for (std::size_t e : cycle) {
        sum = sum + edges[e].w;
    }
    if (!(sum < Weight())) {
        return {};
    }
    return cycle;
}

CycleRuns cycle_runs(const std::vector<SideEdge> &edges, int num_nodes, bool swap)
{
    CycleRuns out;
    const std::vector<std::size_t> cycle = negative_cycle(edges, num_nodes);
    if (cycle.empty()) {
        return out;
    }
    out.found = true;
    const auto in_a = [&](std::size_t e) { return edges[e].in_a != swap; };
    // start after one of B's edges, so that no run wraps around
    std::size_t start = cycle.size();
    for (std::size_t i = 0; i < cycle.size(); ++i) {
        if (!in_a(cycle[i])) {
            start = (i + 1) % cycle.size();
            break;
        }
    }
    if (start == cycle.size()) {
        out.all_a = true;
        return out;
    }
    bool open = false;
    for (std::size_t k = 0; k < cycle.size(); ++k) {
        const SideEdge &e = edges[cycle[(start + k) % cycle.size()]];
        if (!in_a(cycle[(start + k) % cycle.size()])) {
            open = false;
            continue;
        }
        if (!open) {
            out.runs.push_back(Run{e.from, e.to, e.w});
            open = true;
            continue;
        }
        Run &r = out.runs.back();
        r.to = e.to;
        r.w = r.w + e.w;
    }
    return out;
}

} // namespace qsol::dl
