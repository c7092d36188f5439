// The bound-history table, read from the value domain's per-literal trail
// positions, checked against a plain backward walk over the whole trail on
// random trails: appends, pops, slots taken out in place, moving top levels
// and random sets of terms.
#include "smt/theory/fp/acdcl/FpBoundHistory.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <unordered_set>

namespace qsol::fp {
namespace {

// The table as a backward walk over the whole trail gives it.
std::vector<FpBoundHistory> walk_trail(const std::vector<FpBoundElement *> &trail, const FpIntervalMap &terms,
                                       unsigned top_level_size)
{
    std::vector<FpBoundHistory> found;
    std::unordered_map<std::uintptr_t, std::size_t> by_literal;
    std::unordered_set<std::uintptr_t> top_level;
    // Positions are one-based and count skipped slots too. Walking from the newest entry down
    // means the first hit of a literal gives its record the latest value, and the records come out
    // ordered by latest bound, newest first.
    for (std::size_t n = trail.size(); n >= 1; --n) {
        const FpBoundElement *e = trail[n - 1];
        if (!e->term() || !terms.count(e->term())) {
            continue;
        }
        auto it = by_literal.find(e->literal);
        if (it == by_literal.end()) {
            it = by_literal.emplace(e->literal, found.size()).first;
            found.emplace_back(e->side(), e->term(), e->value);
        }
        FpBoundHistory &r = found[it->second];
        // Positions 1 to top_level_size belong to the top level and leave no history entry. Later
        // ones go to the front, so the history ends up in ascending position.
        if (n > top_level_size) {
            // Holds the entry's own value for now; the shift at the end replaces it with the value
            // before it.
            r.history.push_front({static_cast<int>(n), e->value});
        } else if (top_level.insert(e->literal).second) {
            // The insert succeeds only for the newest top-level entry of the literal, so older
            // ones cannot overwrite the base.
            r.base = e->value;
        }
    }
    for (FpBoundHistory &r : found) {
        if (!top_level.count(r.bound.literal)) {
            r.base = weakest_value(r.bound.is_lower(), r.bound.value);
        }
        r.history.push_front({-1, r.base});
        // Each entry ends up with the value in force before its position. With top_level_size 2
        // and one literal set to a at 1, b at 3 and c at 5, the history becomes (-1, a), (3, a),
        // (5, b), while c stays in the bound. Going from the back reads each value before it is
        // overwritten.
        for (std::size_t i = r.history.size() - 1; i >= 1; --i) {
            r.history[i].value = r.history[i - 1].value;
        }
    }
    return found;
}

TEST(FpBoundHistoryTable, AgreesWithAWalkOverTheWholeTrail)
{
    constexpr unsigned kExp = 3, kSig = 3;
    TermManager tm;
    BoundElementManager bounds{&tm};
    FpValueDomain domain{&bounds};
    FpBoundHistoryTable table{&bounds, &domain};
    std::vector<Term *> vars;
    for (int i = 0; i < 4; ++i) {
        vars.push_back(tm.make_variable(tm.get_fp_type(kExp, kSig)));
    }
    std::vector<IEEEFloat> values;
    // 1 + 3 + 3 bits give 128 patterns, few enough that values repeat often on the trail.
    for (long p = 0; p < (1L << (1 + kExp + kSig)); ++p) {
        try {
            values.push_back(IEEEFloat::from_bits(Number(p), kExp, kSig));
        } catch (const IEEEFloat::error &) {
            // a NaN pattern other than the one NaN
        }
    }
    std::mt19937 rng(11);
    // Needs n of at least 1, as n - 1 would wrap at zero.
    auto pick = [&rng](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    std::vector<FpBoundElement *> taken_out;
    for (int step = 0; step < 6000; ++step) {
        // Half the steps append, two in ten pop, one takes a slot out, one moves the top level,
        // and a 9 changes only the set of terms.
        std::size_t action = pick(10);
        if (action < 5 || domain.trail.empty()) {
            domain.append(
                bounds.make_bound(static_cast<int>(pick(2)), vars[pick(vars.size())], values[pick(values.size())]));
        } else if (action < 7) {
            domain.pop_last();
        } else if (action == 7) {
            // the slot keeps the false sentinel until it is popped
            std::size_t last = domain.trail.size() - 1;
            // A slot already holding the sentinel is left alone, so the sentinel never enters the
            // list released at the end.
            if (domain.trail[last] != &bounds.false_bound) {
                taken_out.push_back(domain.trail[last]);
                domain.trail[last] = &bounds.false_bound;
            }
        } else if (action == 8) {
            table.top_level_size = static_cast<unsigned>(pick(domain.trail.size() + 1));
        }
        // A pop can leave the top level longer than the trail.
        table.top_level_size = std::min(table.top_level_size, static_cast<unsigned>(domain.trail.size()));
        FpIntervalMap terms;
        for (Term *v : vars) {
            if (pick(3) != 0) {
                terms[v].initialize_full(kExp, kSig);
            }
        }
        std::vector<FpBoundHistory> expected = walk_trail(domain.trail, terms, table.top_level_size);
        const std::vector<FpBoundHistory> &got = table.build(terms);
        // Fatal, because the loop indexes both tables by the same i.
        ASSERT_EQ(got.size(), expected.size()) << "step " << step;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const FpBoundHistory &g = got[i], &x = expected[i];
            SCOPED_TRACE("step " + std::to_string(step) + ", record " + std::to_string(i));
            ASSERT_EQ(g.bound.literal, x.bound.literal);
            EXPECT_TRUE(fp_total_equal(g.bound.value, x.bound.value));
            EXPECT_TRUE(fp_total_equal(g.base, x.base));
            ASSERT_EQ(g.history.size(), x.history.size());
            for (std::size_t k = 0; k < g.history.size(); ++k) {
                EXPECT_EQ(g.history[k].position, x.history[k].position);
                EXPECT_TRUE(fp_total_equal(g.history[k].value, x.history[k].value));
            }
        }
    }
    for (FpBoundElement *e : taken_out) {
        bounds.release_bound(e);
    }
}

} // namespace
} // namespace qsol::fp
