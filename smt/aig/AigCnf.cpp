// Cut-based CNF encoding of an AIG cone (priority cuts with area flow).
//
// Every AND node of the cone gets cuts of at most four leaves with 16-bit
// truth tables; one cut per node is chosen by area flow (clause count of the
// cut function plus the shared cost of its leaves); the chosen cuts cover the
// cone from the root down, and each covering node gets the clauses of its
// cut function from a table indexed by truth table. The table holds, for each
// function, the negated cubes of a cover by prime implicants.
#include "smt/aig/AigManager.h"

#include <algorithm>

namespace qsol {

namespace {

// Bit k of a table is the value for minterm k, where leaf i takes bit i of k. pos_mask[i] picks
// the minterms with leaf i at 1, neg_mask[i] those with it at 0.
const std::uint16_t pos_mask[4] = {0xAAAA, 0xCCCC, 0xF0F0, 0xFF00};
const std::uint16_t neg_mask[4] = {0x5555, 0x3333, 0x0F0F, 0x00FF};

// Exchanges inputs i and i+1, for i from 0 to 2. Minterms where the two inputs agree stay put and
// the rest move by 2^i bits; with i = 0, 0xAAAA becomes 0xCCCC.
std::uint16_t swap_adjacent(std::uint16_t t, int i)
{
    switch (i) {
    case 0:
        return static_cast<std::uint16_t>((t & 0x9999) | ((t & 0x2222) << 1) | ((t & 0x4444) >> 1));
    case 1:
        return static_cast<std::uint16_t>((t & 0xC3C3) | ((t & 0x0C0C) << 2) | ((t & 0x3030) >> 2));
    default:
        return static_cast<std::uint16_t>((t & 0xF00F) | ((t & 0x00F0) << 4) | ((t & 0x0F00) >> 4));
    }
}

// Refs equal modulo 32 share a bit, so signatures can rule out a subset but cannot prove one;
// leaves_subset must still confirm it.
std::uint32_t leaf_bit(std::uint32_t leaf) { return 1u << (leaf % 32); }

AigCut trivial_cut(std::uint32_t ref)
{
    AigCut c;
    c.truth = 0xAAAA;
    c.nleaves = 1;
    c.leaves[0] = ref;
    c.signature = leaf_bit(ref);
    return c;
}

// Table of constant true over no leaves. A negated edge to this node gives constant false, because
// expand_truth complements the table.
AigCut constant_cut()
{
    AigCut c;
    c.truth = 0xFFFF;
    return c;
}

bool leaves_subset(const AigCut &small, const AigCut &large)
{
    for (int i = 0; i < small.nleaves; ++i) {
        bool found = false;
        for (int j = 0; j < large.nleaves; ++j) {
            if (large.leaves[j] == small.leaves[i]) {
                found = true;
            }
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

// The minterms (bits of a truth table) of the cube whose negation is clause code c.
std::uint16_t cube_mask(int code)
{
    // A code is four base-3 digits with leaf 0 in the highest place: 1 requires the leaf true, 0
    // requires it false, 2 leaves it free. Code 53 has digits 1,2,2,2 and yields 0xAAAA; code 80
    // is all 2 and yields 0xFFFF.
    int digit[4] = {(code / 27) % 3, (code / 9) % 3, (code / 3) % 3, code % 3};
    std::uint16_t m = 0;
    for (int k = 0; k < 16; ++k) {
        bool in = true;
        for (int i = 0; i < 4; ++i) {
            bool bit = (k >> i) & 1;
            if ((digit[i] == 1 && !bit) || (digit[i] == 0 && bit)) {
                in = false;
            }
        }
        if (in) {
            m = static_cast<std::uint16_t>(m | (1u << k));
        }
    }
    return m;
}

} // namespace

// Unites two leaf sets, both sorted by descending ref, and fails if the union exceeds four leaves.
// On failure out is untouched; on success its truth is still unset, and the caller fills it with
// aig_cut_truth. {9,5} and {9,3} give {9,5,3}.
bool aig_cut_merge(const AigCut &c1, const AigCut &c2, AigCut &out)
{
    const AigCut &L = c1.nleaves >= c2.nleaves ? c1 : c2;
    const AigCut &S = c1.nleaves >= c2.nleaves ? c2 : c1;
    // With four leaves on one side the union fits only if the other side adds none, so a subset
    // test replaces the merge.
    if (L.nleaves == 4) {
        if (S.nleaves == 4) {
            if (S.signature != L.signature) {
                return false;
            }
            for (int i = 0; i < 4; ++i) {
                if (S.leaves[i] != L.leaves[i]) {
                    return false;
                }
            }
        } else if ((S.signature & L.signature) != S.signature || !leaves_subset(S, L)) {
            return false;
        }
        for (int i = 0; i < 4; ++i) {
            out.leaves[i] = L.leaves[i];
        }
        out.nleaves = 4;
        out.signature = L.signature | S.signature;
        return true;
    }
    int i = 0, j = 0, k = 0;
    std::uint32_t merged[4];
    while (i < c1.nleaves || j < c2.nleaves) {
        std::uint32_t next;
        if (j >= c2.nleaves || (i < c1.nleaves && c1.leaves[i] > c2.leaves[j])) {
            next = c1.leaves[i++];
        } else if (i >= c1.nleaves || c2.leaves[j] > c1.leaves[i]) {
            next = c2.leaves[j++];
        } else {
            next = c1.leaves[i++];
            ++j;
        }
        // A fifth distinct leaf has turned up.
        if (k == 4) {
            return false;
        }
        merged[k++] = next;
    }
    for (int n = 0; n < k; ++n) {
        out.leaves[n] = merged[n];
    }
    out.nleaves = static_cast<std::int16_t>(k);
    out.signature = c1.signature | c2.signature;
    return true;
}

namespace {
// Rewrites c's table, complemented if sign is set, over the leaf positions of m. Each leaf of c
// must occur in m. For c = {9,3} and m = {9,5,3}, input 1 moves to position 2, and 0x8888 becomes
// 0xA0A0.
std::uint16_t expand_truth(const AigCut &m, const AigCut &c, bool sign)
{
    std::uint16_t t = sign ? static_cast<std::uint16_t>(~c.truth) : c.truth;
    // Going from the highest leaf down keeps the slots between i and its target free of inputs
    // that matter, so the swaps do not disturb leaves already placed.
    for (int i = c.nleaves - 1; i >= 0; --i) {
        int pos = 0;
        while (pos < m.nleaves && m.leaves[pos] != c.leaves[i]) {
            ++pos;
        }
        for (int v = i; v < pos; ++v) {
            t = swap_adjacent(t, v);
        }
    }
    return t;
}
} // namespace

std::uint16_t aig_cut_truth(const AigCut &merged, const AigCut &c1, bool sign1, const AigCut &c2, bool sign2)
{
    return static_cast<std::uint16_t>(expand_truth(merged, c1, sign1) & expand_truth(merged, c2, sign2));
}

// Drops leaves the function does not depend on and returns true only if the cut changed. A
// constant function loses all its leaves, which is refused unless allow_empty is set.
bool aig_cut_reduce(AigCut &cut, bool allow_empty)
{
    bool support[4] = {false, false, false, false};
    int count = 0;
    for (int i = 0; i < cut.nleaves; ++i) {
        // Leaf i matters if the half of the table where it is 1, shifted down by 2^i bits onto the
        // other half, differs from that half.
        support[i] = ((cut.truth & pos_mask[i]) >> (1u << i)) != (cut.truth & neg_mask[i]);
        count += support[i] ? 1 : 0;
    }
    if (count == cut.nleaves || (count == 0 && !allow_empty)) {
        return false;
    }
    std::uint16_t t = cut.truth;
    int next = 0;
    std::uint32_t sig = 0;
    for (int i = 0; i < cut.nleaves; ++i) {
        if (!support[i]) {
            continue;
        }
        // Slides the kept input down over dropped ones. With leaves {9,5,3} and table 0xF0F0 only
        // input 2 counts: the table passes through 0xCCCC to 0xAAAA and the leaves become {3}.
        for (int v = i; v > next; --v) {
            t = swap_adjacent(t, v - 1);
        }
        cut.leaves[next] = cut.leaves[i];
        sig |= leaf_bit(cut.leaves[i]);
        ++next;
    }
    cut.truth = t;
    cut.nleaves = static_cast<std::int16_t>(next);
    cut.signature = sig;
    return true;
}

// Returns true if some cut in the list uses a subset of c's leaves, equal sets included. On the
// way it also removes larger cuts that contain all of c's leaves, so the list can change.
bool aig_cut_is_dominated(const AigCut &c, std::vector<AigCut> &list)
{
    std::size_t i = 0;
    while (i < list.size()) {
        AigCut &e = list[i];
        if (e.nleaves > c.nleaves && (e.signature & c.signature) == c.signature && leaves_subset(c, e)) {
            // The last entry fills the gap, so i stays where it is to examine the entry moved in.
            e = list.back();
            list.pop_back();
            continue;
        }
        if (e.nleaves <= c.nleaves && (e.signature & c.signature) == e.signature && leaves_subset(e, c)) {
            return true;
        }
        ++i;
    }
    return false;
}

namespace {
// The cubes of the 81 clause codes, computed once per process.
struct CubeMasks {
    std::uint16_t mask[81];
    CubeMasks()
    {
        for (int c = 0; c < 81; ++c) {
            mask[c] = cube_mask(c);
        }
    }
};

// The entry of truth table t: the prime implicants of t, then a greedy cover
// of t's minterms by them (the prime covering most uncovered minterms first).
void make_clause_entry(std::uint32_t t, std::vector<std::uint8_t> &entry)
{
    static const CubeMasks cubes;
    const std::uint16_t *masks = cubes.mask;
    int primes[81];
    int nprimes = 0;
    for (int c = 0; c < 81; ++c) {
        // An implicant may cover no minterm outside t.
        if ((masks[c] & ~t) != 0) {
            continue; // not an implicant
        }
        bool prime = true;
        int d = c, place = 1;
        for (int i = 0; i < 4 && prime; ++i, place *= 3) {
            int digit = (d / place) % 3;
            if (digit != 2) {
                // Setting one digit to 2 removes that literal. If the wider cube still fits in t,
                // c is not prime. For t = 0x8888, code 44 (digits 1,1,2,2) is prime, since
                // dropping either literal lets in other minterms.
                int widened = c + (2 - digit) * place;
                if ((masks[widened] & ~t) == 0) {
                    prime = false;
                }
            }
        }
        if (prime) {
            primes[nprimes++] = c;
        }
    }
    std::uint32_t uncovered = t;
    // Each minterm of t lies in at least one prime, so every round covers something and the loop
    // ends. t must fit in 16 bits, as no cube could cover a higher bit.
    while (uncovered) {
        int best = -1, best_gain = -1;
        for (int k = 0; k < nprimes; ++k) {
            int gain = __builtin_popcount(masks[primes[k]] & uncovered);
            if (gain > best_gain) {
                best = primes[k];
                best_gain = gain;
            }
        }
        entry.push_back(static_cast<std::uint8_t>(best));
        uncovered &= ~static_cast<std::uint32_t>(masks[best]);
    }
}
} // namespace

const std::vector<std::uint8_t> &AigManager::clauses_of(std::uint16_t truth)
{
    // Entries are made on first use: a problem meets a few hundred of the
    // 65536 functions, and making them all costs more than most problems.
    if (clause_table_.empty()) {
        // Sized once in full, so references handed out earlier stay valid while other entries are
        // filled.
        clause_table_.resize(65536);
    }
    std::vector<std::uint8_t> &entry = clause_table_[truth];
    if (entry.empty() && truth != 0) { // only the constant false has no cube
        make_clause_entry(truth, entry);
    }
    return entry;
}

// Counts, for each node of the cone, the edges that reach it from AND nodes of the cone. The root
// starts at 0, so it has an entry even with no parent, and counts.size() is the size of the cone.
void AigManager::count_fanouts(AigEdge root, std::vector<std::uint32_t> &stack, AigCountMap &counts) const
{
    HashSet<std::uint32_t> visited;
    stack.clear();
    std::uint32_t r = aig_regular(root);
    counts[r] = 0;
    stack.push_back(r);
    while (!stack.empty()) {
        std::uint32_t n = stack.back();
        stack.pop_back();
        // A node can be pushed once per parent; expanding it again would count its outgoing edges
        // twice.
        if (!visited.insert_unique(n).second) {
            continue;
        }
        const AigNode &nd = node(n);
        if (nd.is_leaf()) {
            continue;
        }
        for (AigEdge c : {nd.left, nd.right}) {
            counts[aig_regular(c)] += 1;
            stack.push_back(aig_regular(c));
        }
    }
}

// Builds cut lists bottom-up with an explicit stack: a node stays on it until both children have
// lists, then pairs of their cuts are merged. A limit of 0 picks one by cone size, and the limit
// includes the trivial cut.
void AigManager::enumerate_cuts(std::vector<std::uint32_t> &stack, AigEdge root, AigCutMap &cuts,
                                const AigCountMap &counts, unsigned limit, bool reduce, AigCnfSink &sink) const
{
    if (limit == 0) {
        std::size_t n = counts.size();
        limit = n <= 100000 ? 10 : (n <= 500000 ? 8 : (n <= 1000000 ? 5 : 4));
    }
    cuts[aig_regular(true_)] = {constant_cut()};
    stack.clear();
    stack.push_back(aig_regular(root));
    while (!stack.empty()) {
        std::uint32_t n = stack.back();
        if (cuts.contains(n)) {
            stack.pop_back();
            continue;
        }
        const AigNode &nd = node(n);
        // A node the sink already encoded acts as an input, so the cone below it is not explored
        // or encoded again from here.
        if (nd.is_leaf() || sink.is_encoded(n)) {
            cuts[n] = {trivial_cut(n)};
            stack.pop_back();
            continue;
        }
        std::uint32_t l = aig_regular(nd.left), r = aig_regular(nd.right);
        bool have_l = cuts.contains(l), have_r = cuts.contains(r);
        if (!have_l) {
            stack.push_back(l);
        }
        if (!have_r) {
            stack.push_back(r);
        }
        if (!have_l || !have_r) {
            continue;
        }
        stack.pop_back();
        std::vector<AigCut> list;
        list.reserve(limit);
        // Lets parents use n itself as a leaf. select_cuts relies on it being at index 0 whenever
        // the list has other cuts.
        list.push_back(trivial_cut(n));
        const std::vector<AigCut> &lc = cuts.find(l)->second;
        const std::vector<AigCut> &rc = cuts.find(r)->second;
        for (const AigCut &p : lc) {
            for (const AigCut &q : rc) {
                if (list.size() >= limit) {
                    break;
                }
                AigCut m;
                if (!aig_cut_merge(p, q, m)) {
                    continue;
                }
                if (reduce) {
                    if (aig_cut_is_dominated(m, list)) {
                        continue;
                    }
                    m.truth = aig_cut_truth(m, p, aig_is_negated(nd.left), q, aig_is_negated(nd.right));
                    if (aig_cut_reduce(m, true)) {
                        // Reduction may have made m small enough to displace earlier cuts, so the
                        // call is made for its removals. If m has no leaves, it clears the whole
                        // list, trivial cut included, and remains as the single entry.
                        aig_cut_is_dominated(m, list);
                    }
                } else {
                    m.truth = aig_cut_truth(m, p, aig_is_negated(nd.left), q, aig_is_negated(nd.right));
                }
                list.push_back(m);
            }
            if (list.size() >= limit) {
                break;
            }
        }
        // lc and rc refer into cuts, so n's list is inserted only after their last use, as an
        // insertion may move map entries.
        cuts[n] = std::move(list);
    }
}

// Computes area flow children first, then moves each node's cheapest cut to the front of its list,
// where collect_cover and to_cnf read it.
void AigManager::select_cuts(std::vector<std::uint32_t> &stack, AigEdge root, AigCutMap &cuts,
                             const AigCountMap &counts)
{
    AigCountMap flow;
    HashSet<std::uint32_t> done;
    auto fanout = [&](std::uint32_t n) {
        auto it = counts.find(n);
        return it == counts.end() ? 0u : it->second;
    };
    stack.clear();
    stack.push_back(aig_regular(root));
    while (!stack.empty()) {
        std::uint32_t n = stack.back();
        if (done.contains(n)) {
            stack.pop_back();
            continue;
        }
        const AigNode &nd = node(n);
        auto it = cuts.find(n);
        // Inputs, encoded nodes and nodes reduced to a constant have no choice to make and cost
        // their users nothing.
        if (nd.is_leaf() || it == cuts.end() || it->second.size() <= 1) {
            flow[n] = 0;
            done.insert_unique(n);
            stack.pop_back();
            continue;
        }
        std::uint32_t l = aig_regular(nd.left), r = aig_regular(nd.right);
        bool pushed = false;
        for (std::uint32_t c : {r, l}) {
            if (!done.contains(c)) {
                stack.push_back(c);
                pushed = true;
            }
        }
        if (pushed) {
            continue;
        }
        stack.pop_back();
        std::vector<AigCut> &list = it->second;
        // Index 0 is the trivial cut, which would define n by itself, so the search starts at 1.
        std::size_t best = 1;
        unsigned best_cost = 0, best_fan = 0;
        for (std::size_t k = 1; k < list.size(); ++k) {
            const AigCut &c = list[k];
            // Both polarities are counted, since to_cnf emits clauses for each. A two-input AND,
            // 0x8888, needs one cube and its complement 0x7777 two, so it costs 30; with a fanout
            // of 2 it adds 15 to each user's cost.
            unsigned cost = 10u * static_cast<unsigned>(clauses_of(c.truth).size() +
                                                        clauses_of(static_cast<std::uint16_t>(~c.truth)).size());
            unsigned fan = 0;
            for (int i = 0; i < c.nleaves; ++i) {
                unsigned f = fanout(c.leaves[i]);
                auto fl = flow.find(c.leaves[i]);
                cost += (fl == flow.end() ? 0u : fl->second) / (f == 0 ? 1u : f);
                fan += f;
            }
            // On equal cost the cut whose leaves have more fanout wins, which favours leaves that
            // other nodes can share.
            if (k == 1 || cost < best_cost || (cost == best_cost && fan > best_fan)) {
                best = k;
                best_cost = cost;
                best_fan = fan;
            }
        }
        std::swap(list[0], list[best]);
        flow[n] = best_cost;
        done.insert_unique(n);
    }
}

void AigManager::collect_cover(std::vector<std::uint32_t> &stack, AigEdge root, AigCutMap &cuts,
                               std::vector<std::uint32_t> &cover) const
{
    HashSet<std::uint32_t> visited;
    stack.clear();
    stack.push_back(aig_regular(root));
    while (!stack.empty()) {
        std::uint32_t n = stack.back();
        stack.pop_back();
        if (node(n).is_leaf() || visited.contains(n)) {
            continue;
        }
        visited.insert_unique(n);
        cover.push_back(n);
        // An encoded node has its trivial cut here, so it pushes itself, is found visited and the
        // walk stops there.
        const AigCut &c = cuts.find(n)->second.front();
        for (int i = 0; i < c.nleaves; ++i) {
            stack.push_back(c.leaves[i]);
        }
    }
    // Descending order, which to_cnf reads from the back, so nodes are defined by ascending ref.
    std::sort(cover.begin(), cover.end(), [](std::uint32_t a, std::uint32_t b) { return a > b; });
}

// Runs the four passes in order, each needing the results of those before, then sends the clauses
// to sink. If the root is a leaf the cover is empty, and just its variable and the finish call
// remain.
void AigManager::to_cnf(AigEdge root, AigCnfSink &sink, unsigned cut_limit, bool reduce)
{
    std::vector<std::uint32_t> stack;
    AigCountMap counts;
    AigCutMap cuts;
    std::vector<std::uint32_t> cover;
    count_fanouts(root, stack, counts);
    enumerate_cuts(stack, root, cuts, counts, cut_limit, reduce, sink);
    select_cuts(stack, root, cuts, counts);
    collect_cover(stack, root, cuts, cover);
    for (auto it = cover.rbegin(); it != cover.rend(); ++it) {
        std::uint32_t n = *it;
        if (sink.is_encoded(n)) {
            continue;
        }
        sink.define(n);
        const AigCut &c = cuts.find(n)->second.front();
        // The node is constant, so one unit clause fixes it: negated n if the table is 0, plain n
        // otherwise.
        if (c.nleaves == 0) {
            sink.begin_clause();
            sink.add_literal(n, c.truth == 0);
            sink.end_clause();
            continue;
        }
        for (int pass = 0; pass < 2; ++pass) {
            // Pass 0 uses the cubes where the function is false and adds negated n; pass 1 uses
            // those where it is true and adds n. For 0x8888 over a and b this gives (not n or a),
            // (not n or b), then (n or not a or not b).
            std::uint16_t t = pass == 0 ? static_cast<std::uint16_t>(~c.truth) : c.truth;
            for (std::uint8_t code : clauses_of(t)) {
                sink.begin_clause();
                sink.add_literal(n, pass == 0);
                int digits[4] = {(code / 27) % 3, (code / 9) % 3, (code / 3) % 3, code % 3};
                for (int i = 3; i >= 0; --i) {
                    if (digits[i] == 2 || i >= c.nleaves) {
                        continue;
                    }
                    std::uint32_t leaf = c.leaves[i];
                    // Inputs are not in the cover, so they get their variable at first use.
                    if (!sink.is_encoded(leaf)) {
                        sink.ensure_var(leaf);
                    }
                    // The clause negates the cube, so a leaf the cube requires true appears
                    // negated.
                    sink.add_literal(leaf, digits[i] == 1);
                }
                sink.end_clause();
            }
        }
    }
    std::uint32_t r = aig_regular(root);
    // Covers a root that is itself an input and so was not defined by the loop.
    if (!sink.is_encoded(r)) {
        sink.ensure_var(r);
    }
    sink.finish(r, aig_is_negated(root));
}

} // namespace qsol
