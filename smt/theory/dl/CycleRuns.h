#pragma once
// qsol::dl::cycle_runs: the interpolation core of difference logic. A
// refuted set of difference constraints holds a cycle of negative weight;
// each constraint belongs to one side (A or B) of an interpolation query.
// Along the cycle, a maximal run of A's edges from u to v sums to one
// difference constraint value(v) - value(u) <= w that A implies; the runs'
// constraints together with B's edges close the negative cycle again, so
// their conjunction (or their sum) is inconsistent with B. The ends of a
// run touch B's edges, so they are symbols both sides share (or the zero
// node of a bound).
//
// The cycle is found by Bellman-Ford relaxation over the few edges of one
// refutation, from a virtual source at distance 0 to every node; a node
// still relaxed in the last round lies on, or hangs below, a negative
// cycle, which walking its predecessors reaches.
#include "smt/theory/dl/DiffGraph.h"

#include <vector>

namespace qsol::dl {

// value(to) - value(from) <= w, on side A when in_a.
struct SideEdge {
    int from, to;
    Weight w;
    bool in_a;
};

// value(to) - value(from) <= w: a run of A's edges summed.
struct Run {
    int from, to;
    Weight w;
};

struct CycleRuns {
    bool found = false; // a negative cycle exists among the edges
    bool all_a = false; // every edge of the cycle is A's
    std::vector<Run> runs;
};

// The edge indices of a negative cycle, in the order of the cycle; empty
// when there is none.
std::vector<std::size_t> negative_cycle(const std::vector<SideEdge> &edges, int num_nodes);

// Nodes are 0 .. num_nodes - 1. With swap, B's edges are taken as A's and
// A's as B's.
CycleRuns cycle_runs(const std::vector<SideEdge> &edges, int num_nodes, bool swap = false);

} // namespace qsol::dl
