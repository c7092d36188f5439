// The repair of negated equalities by moving potentials (see DiseqRepair.h).
#include "smt/theory/dl/DiseqRepair.h"

#include <algorithm>
#include <cassert>

namespace qsol::dl {

// The state must not be zero, since the three xor-shift steps map zero to zero; from the nonzero
// start value they never reach it. Callers cut the product down with % or & 1.
std::uint64_t DiseqRepair::next_random()
{
    // xorshift64*
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545f4914f6cdd1dULL;
}

bool DiseqRepair::meets(const DiffGraph &g, const Diseq &d) const { return g.potential(d.p) - g.potential(d.q) == d.c; }

// Puts index i into violated_ or takes it out in constant time, with where_[i] as its position
// there. A call that changes nothing returns early, so update() may mark an entry again without
// harm.
void DiseqRepair::mark(std::size_t i, bool violated)
{
    std::int32_t &w = where_[i];
    if (violated == (w >= 0)) {
        return;
    }
    if (violated) {
        w = static_cast<std::int32_t>(violated_.size());
        violated_.push_back(static_cast<std::uint32_t>(i));
        return;
    }
    // The last entry moves into the hole: taking 4 out of {4, 7, 9} gives {9, 7} and where_[9] =
    // 0. The -1 is written last because i may itself be the last entry, whose position has just
    // been rewritten.
    const std::uint32_t last = violated_.back();
    violated_[static_cast<std::size_t>(w)] = last;
    where_[last] = w;
    violated_.pop_back();
    w = -1;
}

// An in-edge from -> v caps v at potential(from) + w, and an out-edge v -> to keeps it at or above
// potential(to) - w; the tightest of each gives lo and hi. The new value is then chosen against
// the sorted forbidden values. found stays false when nothing over v is met in the range, or when
// the present value is the only choice.
DiseqRepair::Move DiseqRepair::best_move(const DiffGraph &g, int v, const std::vector<Diseq> &ds, bool integer)
{
    Move best;
    // the range the edges at v leave it
    bool has_lo = false, has_hi = false;
    Weight lo, hi;
    const auto &edges = g.edges();
    for (std::uint32_t e : g.in_edges(v)) {
        const DiffGraph::Edge &edge = edges[e];
        if (edge.from == v) {
            continue;
        }
        Weight b = g.potential(edge.from) + edge.w;
        if (!has_hi || b < hi) {
            hi = std::move(b);
            has_hi = true;
        }
    }
    for (std::uint32_t e : g.out_edges(v)) {
        const DiffGraph::Edge &edge = edges[e];
        if (edge.to == v) {
            continue;
        }
        Weight b = g.potential(edge.to) - edge.w;
        if (!has_lo || lo < b) {
            lo = std::move(b);
            has_lo = true;
        }
    }
    const Weight &now = g.potential(v);
    assert((!has_lo || lo <= now) && (!has_hi || now <= hi));
    // the values in the range that a negated equality over v rules out
    forbidden_.clear();
    for (std::uint32_t i : of_node_[static_cast<std::size_t>(v)]) {
        const Diseq &d = ds[i];
        // v may be either end: v - q = c rules out potential(q) + c, and p - v = c rules out
        // potential(p) - c.
        Weight f = d.p == v ? g.potential(d.q) + d.c : g.potential(d.p) - d.c;
        if ((!has_lo || lo <= f) && (!has_hi || f <= hi)) {
            forbidden_.push_back(std::move(f));
        }
    }
    if (forbidden_.empty()) {
        return best; // nothing over v meets
    }
    std::sort(forbidden_.begin(), forbidden_.end());
    // values meeting none: one at each side of every gap between the
    // forbidden values
    std::vector<Weight> free;
    const Weight &first = forbidden_.front(), &last = forbidden_.back();
    const Number one(1L);
    // Without a lower bound, one less than the smallest forbidden value is free. With a bound
    // below that value, a real node takes the bound itself and an integer node the integer just
    // under the forbidden one.
    if (!has_lo) {
        free.emplace_back(first.c - 1L, 0);
    } else if (integer ? lo.c < first.c : lo < first) {
        free.push_back(integer ? Weight(first.c - 1L, 0) : lo);
    }
    if (!has_hi) {
        Number c = last.c;
        c += one;
        free.emplace_back(c, 0);
    } else if (integer ? last.c < hi.c : last < hi) {
        if (integer) {
            Number c = last.c;
            c += one;
            free.emplace_back(c, 0);
        } else {
            free.push_back(hi);
        }
    }
    for (std::size_t k = 0; k + 1 < forbidden_.size(); ++k) {
        const Number &a = forbidden_[k].c, &b = forbidden_[k + 1].c;
        if (!(a < b)) {
            continue;
        }
        // Between forbidden 3 and 7 an integer node may take 4 or 6, between 3 and 5 just 4, and
        // between 3 and 4 nothing. A real node takes the midpoint, 5 for the first pair.
        if (integer) {
            Number above = a;
            above += one;
            if (above < b) {
                Number below = b - 1L;
                free.emplace_back(above, 0);
                if (!below.equals(above)) {
                    free.emplace_back(below, 0);
                }
            }
        } else {
            Number mid = a;
            mid += b;
            mid /= Number(2L);
            free.emplace_back(mid, 0);
        }
    }
    if (!free.empty()) {
        best.found = true;
        best.value = free[next_random() % free.size()];
        return best;
    }
    // every value of the range is ruled out: one ruled out least often
    std::size_t ties = 0;
    for (std::size_t k = 0; k < forbidden_.size();) {
        std::size_t m = k + 1;
        while (m < forbidden_.size() && forbidden_[m] == forbidden_[k]) {
            ++m;
        }
        if (!(forbidden_[k] == now)) {
            const std::size_t count = m - k;
            if (!best.found || count < best.conflicts) {
                best = {true, forbidden_[k], count};
                // ties counts the values seen so far with the lowest count; replacing the held one
                // with chance 1 in ties gives them equal chances.
                ties = 1;
            } else if (count == best.conflicts && next_random() % ++ties == 0) {
                best.value = forbidden_[k];
            }
        }
        k = m;
    }
    return best;
}

// Only v has moved, so no other negated equality can have changed.
void DiseqRepair::update(const DiffGraph &g, int v, const std::vector<Diseq> &ds)
{
    for (std::uint32_t i : of_node_[static_cast<std::size_t>(v)]) {
        mark(i, meets(g, ds[i]));
    }
}

std::size_t DiseqRepair::run(DiffGraph &graph, const std::vector<Diseq> &ds, const std::vector<bool> &integer_node,
                             std::size_t max_steps)
{
    const auto n = static_cast<std::size_t>(graph.num_nodes());
    if (of_node_.size() < n) {
        of_node_.resize(n);
    }
    for (auto &list : of_node_) {
        list.clear();
    }
    violated_.clear();
    where_.assign(ds.size(), -1);
    for (std::size_t i = 0; i < ds.size(); ++i) {
        const Diseq &d = ds[i];
        assert(d.p != d.q);
        of_node_[static_cast<std::size_t>(d.p)].push_back(static_cast<std::uint32_t>(i));
        of_node_[static_cast<std::size_t>(d.q)].push_back(static_cast<std::uint32_t>(i));
        mark(i, meets(graph, d));
    }
    for (std::size_t step = 0; step < max_steps && !violated_.empty(); ++step) {
        const Diseq &d = ds[violated_[next_random() % violated_.size()]];
        const int nodes[2] = {d.p, d.q};
        Move moves[2];
        for (int k = 0; k < 2; ++k) {
            moves[k] = best_move(graph, nodes[k], ds, integer_node[static_cast<std::size_t>(nodes[k])]);
        }
        int pick = -1;
        if (moves[0].found && moves[1].found) {
            pick = moves[0].conflicts != moves[1].conflicts ? (moves[0].conflicts < moves[1].conflicts ? 0 : 1)
                                                            : static_cast<int>(next_random() & 1);
        } else if (moves[0].found || moves[1].found) {
            pick = moves[0].found ? 0 : 1;
        }
        // Neither node has another value to go to. The step is still spent, so repeated picks of
        // this kind end at max_steps.
        if (pick < 0) {
            continue;
        }
        graph.set_potential(nodes[pick], moves[pick].value);
        update(graph, nodes[pick], ds);
    }
    return violated_.size();
}

} // namespace qsol::dl
