#pragma once
// qsol::dl::DiseqRepair: moves the potentials of a DiffGraph so that fewer
// negated equalities value(p) - value(q) != c meet, before any of them is
// split. A step takes a negated equality that meets, and for each of its
// two nodes the range the node's edges leave it while every other node
// stays put; it moves the node that can go to a value meeting the fewest
// negated equalities over it (ties broken at random, the value it has now
// left out). The edges hold throughout, so the potential stays feasible;
// a run stops when none meets or after the given number of steps (a
// min-conflicts local search over single-node moves).
#include "smt/theory/dl/DiffGraph.h"

#include <cstdint>
#include <vector>

namespace qsol::dl {

// value(p) - value(q) != c
struct Diseq {
    int p, q;
    Weight c;
};

class DiseqRepair {
public:
    // Moves potentials of graph's nodes (integer_node says which take only
    // integer values); returns the number of ds that still meet.
    std::size_t run(DiffGraph &graph, const std::vector<Diseq> &ds, const std::vector<bool> &integer_node,
                    std::size_t max_steps);

private:
    struct Move {
        bool found = false;
        Weight value;
        std::size_t conflicts = 0;
    };
    bool meets(const DiffGraph &g, const Diseq &d) const;
    // The best value for node v other than its own, within its range.
    Move best_move(const DiffGraph &g, int v, const std::vector<Diseq> &ds, bool integer);
    void update(const DiffGraph &g, int v, const std::vector<Diseq> &ds);
    void mark(std::size_t i, bool violated);
    std::uint64_t next_random();

    std::uint64_t state_ = 0x9e3779b97f4a7c15ULL;
    std::vector<std::vector<std::uint32_t>> of_node_; // the ds over each node
    std::vector<std::uint32_t> violated_;             // the ds that meet
    std::vector<std::int32_t> where_;                 // position in violated_, -1 when not
    std::vector<Weight> forbidden_;                   // best_move's scratch
};

} // namespace qsol::dl
