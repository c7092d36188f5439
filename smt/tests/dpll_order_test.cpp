// The decision order: larger activity first, ties by smaller index, over
// its two tiers (the variables never bumped in a bit set, the others in a
// heap). Drained after bumps, re-insertions, a reset and a popped variable,
// it must give the order that sorting the variables by activity gives.
#include "smt/tests/dpll_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace qsol::testing {
namespace {

class OrderProbe : public DpllSolver {
public:
    using DpllSolver::bump_var;
    using DpllSolver::DpllSolver;
    using DpllSolver::give_back_to_order;
    using DpllSolver::heap_contains;
    using DpllSolver::heap_insert;
    using DpllSolver::insert_var_order;
    using DpllSolver::order_clear;
    using DpllSolver::order_empty;
    using DpllSolver::order_remove_top;
    using DpllSolver::order_sample;
    using DpllSolver::order_size;
    using DpllSolver::reset_var_order;
    void set_var_inc(double inc) { var_inc_ = inc; }
    // The members of the order sorted by activity (larger first), then by
    // index: the order the drain must give.
    std::vector<int> by_activity() const
    {
        std::vector<int> vars;
        for (int v = 0; v < num_vars() + 64; ++v) {
            if (heap_contains(v)) {
                vars.push_back(v);
            }
        }
        std::stable_sort(vars.begin(), vars.end(), [this](int a, int b) {
            const double x = a < num_vars() ? activity_[static_cast<std::size_t>(a)] : -1.0;
            const double y = b < num_vars() ? activity_[static_cast<std::size_t>(b)] : -1.0;
            return x > y;
        });
        return vars;
    }
    std::vector<int> drain()
    {
        std::vector<int> out;
        while (!order_empty()) {
            out.push_back(order_remove_top());
        }
        return out;
    }
};

// The variables 0..n-1 sorted by bump count (more first), then by index.
std::vector<int> sorted_order(int n, const std::map<int, int> &bumps)
{
    std::vector<int> vars(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) {
        vars[static_cast<std::size_t>(v)] = v;
    }
    auto count = [&bumps](int v) {
        auto it = bumps.find(v);
        return it == bumps.end() ? 0 : it->second;
    };
    std::stable_sort(vars.begin(), vars.end(), [&](int a, int b) { return count(a) > count(b); });
    return vars;
}

TEST(DpllDecisionOrder, DrainsByActivityThenIndex)
{
    // 5000 variables: the set's summary words cover 4096 each, so the
    // drain crosses one.
    const int n = 5000;
    struct Case {
        const char *name;
        std::map<int, int> bumps; // bumped while in the order
        std::vector<int> out;     // taken out before the bumps ...
        std::map<int, int> bumps_out;
        bool back; // ... and put back after them
    } cases[] = {
        {"never bumped: by index", {}, {}, {}, false},
        {"bumped ones first, by count, then the rest", {{4500, 2}, {7, 1}, {4100, 1}, {63, 3}, {64, 2}}, {}, {}, false},
        {"bumped while out of the order, then back", {{10, 1}}, {4999, 0, 1}, {{4999, 2}, {1, 1}}, true},
        {"out and not back", {{3, 2}}, {3, 4096, 4095}, {{4096, 5}}, false},
    };
    for (const Case &tc : cases) {
        Configuration config;
        OrderProbe s(&config.dpll, nullptr);
        while (s.num_vars() < n) {
            s.new_var();
        }
        std::map<int, int> expected_bumps;
        for (auto [v, k] : tc.bumps) {
            for (int i = 0; i < k; ++i) {
                s.bump_var(v);
            }
            expected_bumps[v] += k;
        }
        // take the chosen variables out through the order itself
        std::vector<int> rest;
        for (int v : tc.out) {
            std::vector<int> taken;
            for (;;) {
                int u = s.order_remove_top();
                if (u == v) {
                    break;
                }
                taken.push_back(u);
            }
            for (int u : taken) {
                s.insert_var_order(u);
            }
            ASSERT_FALSE(s.heap_contains(v)) << tc.name;
        }
        for (auto [v, k] : tc.bumps_out) {
            for (int i = 0; i < k; ++i) {
                s.bump_var(v);
            }
            expected_bumps[v] += k;
        }
        std::vector<int> expected = sorted_order(n, expected_bumps);
        if (tc.back) {
            for (int v : tc.out) {
                s.insert_var_order(v);
            }
        } else {
            expected.erase(std::remove_if(expected.begin(), expected.end(),
                                          [&tc](int v) {
                                              return std::find(tc.out.begin(), tc.out.end(), v) != tc.out.end();
                                          }),
                           expected.end());
        }
        EXPECT_EQ(s.drain(), expected) << tc.name;
    }
}

// A satisfiable search empties the order at once once every variable has a
// value: the order must then be as a drain leaves it, so that the
// variables put back by the next backtrack come out in the same order.
// Drawn bumps over both tiers (past a summary word of the bit set), and
// drawn variables put back.
TEST(DpllDecisionOrder, ClearingTheOrderLeavesItAsADrainDoes)
{
    const int n = 5000;
    std::uint32_t seed = 115;
    auto draw = [&seed](std::uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    for (int round = 0; round < 20; ++round) {
        Configuration config;
        OrderProbe drained(&config.dpll, nullptr);
        OrderProbe cleared(&config.dpll, nullptr);
        for (OrderProbe *s : {&drained, &cleared}) {
            while (s->num_vars() < n) {
                s->new_var();
            }
        }
        const int bumps = static_cast<int>(draw(200));
        for (int i = 0; i < bumps; ++i) {
            const int v = static_cast<int>(draw(n));
            drained.bump_var(v);
            cleared.bump_var(v);
        }
        // some taken out by the search first
        const int taken = static_cast<int>(draw(50));
        for (int i = 0; i < taken; ++i) {
            ASSERT_EQ(drained.order_remove_top(), cleared.order_remove_top());
        }
        drained.drain();
        cleared.order_clear();
        ASSERT_TRUE(cleared.order_empty());
        EXPECT_EQ(cleared.order_size(), 0u);
        // the backtrack puts variables back (bumped ones and never bumped
        // ones), and the search bumps some more
        const int back = static_cast<int>(draw(n));
        for (int i = 0; i < back; ++i) {
            const int v = static_cast<int>(draw(n));
            drained.insert_var_order(v);
            cleared.insert_var_order(v);
        }
        for (int i = 0; i < 20; ++i) {
            const int v = static_cast<int>(draw(n));
            drained.bump_var(v);
            cleared.bump_var(v);
        }
        // random decisions draw the same members
        ASSERT_EQ(drained.order_size(), cleared.order_size()) << "round " << round;
        for (int i = 0; i < 50 && drained.order_size() > 0; ++i) {
            const std::uint32_t r = draw(1u << 30);
            ASSERT_EQ(drained.order_sample(r), cleared.order_sample(r)) << "round " << round;
        }
        EXPECT_EQ(drained.drain(), cleared.drain()) << "round " << round;
    }
}

// A backtrack's variables are held back from the order, and the bumps after
// them too, until the order is read: every read (a random draw by position,
// the first member, the size) must then find each member where putting the
// variables in at once would have put it. Drawn runs of variables given back
// and bumps (of members, of variables held back, of non-members), each run
// ended by a read or by a clear, against a twin that puts them in at once.
TEST(DpllDecisionOrder, HeldBackVariablesStandWhereImmediateInsertionPutsThem)
{
    const int n = 3000;
    std::uint32_t seed = 48;
    auto draw = [&seed](std::uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    for (int round = 0; round < 30; ++round) {
        Configuration config;
        OrderProbe held(&config.dpll, nullptr);
        OrderProbe at_once(&config.dpll, nullptr);
        for (OrderProbe *s : {&held, &at_once}) {
            while (s->num_vars() < n) {
                s->new_var();
            }
            // (every variable is in the order once made)
            s->order_clear();
        }
        // a small increment keeps many ties; some rounds scale activities down
        const double inc = round % 3 == 2 ? 1e99 : 1.0;
        held.set_var_inc(inc);
        at_once.set_var_inc(inc);
        for (int run = 0; run < 12; ++run) {
            const int moves = static_cast<int>(draw(400));
            for (int i = 0; i < moves; ++i) {
                const int v = static_cast<int>(draw(n));
                if (draw(3) == 0) {
                    held.bump_var(v);
                    at_once.bump_var(v);
                } else {
                    held.give_back_to_order(v);
                    at_once.insert_var_order(v);
                }
                ASSERT_EQ(held.heap_contains(v), at_once.heap_contains(v)) << "round " << round;
            }
            switch (draw(4)) {
            case 0:
                held.order_clear();
                at_once.order_clear();
                ASSERT_TRUE(held.order_empty());
                break;
            case 1:
                for (int i = 0; i < 30 && !at_once.order_empty(); ++i) {
                    ASSERT_EQ(held.order_remove_top(), at_once.order_remove_top()) << "round " << round;
                }
                break;
            default: {
                ASSERT_EQ(held.order_empty(), at_once.order_empty()) << "round " << round;
                if (at_once.order_empty()) {
                    break;
                }
                const std::size_t size = at_once.order_size();
                ASSERT_EQ(held.order_size(), size) << "round " << round;
                for (std::uint32_t k = 0; k < size; ++k) {
                    ASSERT_EQ(held.order_sample(k), at_once.order_sample(k)) << "round " << round << ", place " << k;
                }
            }
            }
        }
        EXPECT_EQ(held.drain(), at_once.drain()) << "round " << round;
    }
}

TEST(DpllDecisionOrder, ResetAndReusedIndexStartFromActivityZero)
{
    const int n = 300;
    Configuration config;
    OrderProbe s(&config.dpll, nullptr);
    while (s.num_vars() < n) {
        s.new_var();
    }
    for (int v : {299, 150, 5}) {
        s.bump_var(v);
    }
    // a random draw names a variable of the order
    for (std::uint32_t r : {0u, 1u, 2u, 3u, 77u, 299u, 4000000000u}) {
        EXPECT_TRUE(s.heap_contains(s.order_sample(r))) << r;
    }
    // the last variable, bumped, is popped; a new one takes its index
    // with no activity of its own
    s.pop_var();
    s.new_var();
    std::vector<int> order = s.drain();
    ASSERT_EQ(order.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(order[0], 5);
    EXPECT_EQ(order[1], 150);
    EXPECT_EQ(order[2], 0);
    EXPECT_EQ(order.back(), 299);
    // a reset forgets every bump: index order again
    for (int v = 0; v < n; ++v) {
        s.insert_var_order(v);
    }
    s.bump_var(42);
    s.reset_var_order();
    EXPECT_EQ(s.drain(), sorted_order(n, {}));
    // an insertion of a variable already in the set counts once
    s.heap_insert(7);
    s.heap_insert(7);
    s.heap_insert(3);
    EXPECT_EQ(s.drain(), (std::vector<int>{3, 7}));
}

// Bumps past the scaling threshold scale every activity down: the heap's
// copies must follow, and activities that scaling makes equal (or zero) tie
// by index again, with each other and with the never bumped variables.
TEST(DpllDecisionOrder, ScalingActivitiesDownKeepsTheOrder)
{
    const int n = 12;
    struct Bump {
        int var;
        double inc;
    };
    struct Case {
        const char *name;
        std::vector<Bump> bumps;
        std::vector<int> first; // the drain's first variables
    } cases[] = {
        // 4 reaches 1.2e100: everything is scaled; 7's copy must be too, or
        // it stays first; 2 is bumped afterwards by the scaled increment
        {"copies scaled with the activities", {{7, 6e99}, {4, 6e99}, {4, 6e99}, {2, 6e99 * 1e-100}}, {4, 2, 7, 0}},
        // activities so small that scaling makes them zero: 9 .. 5 then
        // come by index among the never bumped variables
        {"activities scaled to zero",
         {{9, 5e-320}, {8, 4e-320}, {7, 3e-320}, {6, 2e-320}, {5, 1e-320}, {0, 1e101}},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const Case &tc : cases) {
        Configuration config;
        OrderProbe s(&config.dpll, nullptr);
        while (s.num_vars() < n) {
            s.new_var();
        }
        for (const Bump &b : tc.bumps) {
            s.set_var_inc(b.inc);
            s.bump_var(b.var);
        }
        const std::vector<int> expected = s.by_activity();
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(n)) << tc.name;
        const std::vector<int> order = s.drain();
        EXPECT_EQ(order, expected) << tc.name;
        ASSERT_GE(order.size(), tc.first.size()) << tc.name;
        EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(tc.first.size())),
                  tc.first)
            << tc.name;
    }
}

// A popped variable leaves the order at once (with no reset of the order
// after it, as when popping a backtrack point keeps the activities): later
// bumps, scaling, draws and the drain see only the variables left.
TEST(DpllDecisionOrder, PoppedVariablesLeaveTheOrder)
{
    struct Case {
        const char *name;
        int vars, left;
        std::vector<int> bumped; // before the pops
    } cases[] = {
        {"popped while in the heap", 10, 9, {9, 3}},
        {"popped while in the set", 10, 9, {3}},
        {"many popped, across summary words", 5000, 50, {4999, 4200, 70, 49, 2}},
    };
    for (const Case &tc : cases) {
        Configuration config;
        OrderProbe s(&config.dpll, nullptr);
        while (s.num_vars() < tc.vars) {
            s.new_var();
        }
        for (int v : tc.bumped) {
            s.bump_var(v);
        }
        while (s.num_vars() > tc.left) {
            s.pop_var();
        }
        for (int v = tc.left; v < tc.vars; ++v) {
            EXPECT_FALSE(s.heap_contains(v)) << tc.name << ": " << v;
        }
        EXPECT_EQ(s.order_size(), static_cast<std::size_t>(tc.left)) << tc.name;
        for (std::uint32_t r = 0; r < 3u * static_cast<std::uint32_t>(tc.left); ++r) {
            EXPECT_LT(s.order_sample(r), tc.left) << tc.name << ": " << r;
        }
        // a bump that scales every activity, then the drain
        s.set_var_inc(1e101);
        s.bump_var(0);
        const std::vector<int> expected = s.by_activity();
        EXPECT_EQ(s.drain(), expected) << tc.name;
        EXPECT_EQ(expected.size(), static_cast<std::size_t>(tc.left)) << tc.name;
    }
}

// Random decisions draw uniformly over the order: any run of as many
// consecutive numbers as the order has members names each member once,
// whatever the tiers hold and however large the set once grew.
TEST(DpllDecisionOrder, RandomDrawsNameEachMemberOnce)
{
    struct Case {
        const char *name;
        int vars;
        std::vector<int> bumped;
        std::vector<int> out; // taken out of the order
        int left;             // variables left after pops, then a reset
    } cases[] = {
        {"never bumped", 5000, {}, {}, 0},
        {"both tiers, some taken out", 5000, {4999, 17, 64, 4096, 3000}, {0, 1, 63, 4095, 4097}, 0},
        {"popped to a few, then reset", 5000, {4999, 10}, {}, 50},
        {"a single member", 1, {}, {}, 0},
    };
    for (const Case &tc : cases) {
        Configuration config;
        OrderProbe s(&config.dpll, nullptr);
        while (s.num_vars() < tc.vars) {
            s.new_var();
        }
        for (int v : tc.bumped) {
            s.bump_var(v);
        }
        if (!tc.out.empty()) {
            // take them out through the order, putting the others back
            std::vector<int> taken;
            while (!s.order_empty()) {
                const int u = s.order_remove_top();
                if (std::find(tc.out.begin(), tc.out.end(), u) == tc.out.end()) {
                    taken.push_back(u);
                }
            }
            for (int u : taken) {
                s.insert_var_order(u);
            }
        }
        if (tc.left > 0) {
            while (s.num_vars() > tc.left) {
                s.pop_var();
            }
            s.reset_var_order();
        }
        std::vector<int> members = s.by_activity();
        std::sort(members.begin(), members.end());
        ASSERT_EQ(members.size(), s.order_size()) << tc.name;
        for (std::uint32_t base : {0u, 123457u}) {
            std::vector<int> drawn;
            for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(members.size()); ++i) {
                drawn.push_back(s.order_sample(base + i));
            }
            std::sort(drawn.begin(), drawn.end());
            EXPECT_EQ(drawn, members) << tc.name << ", from " << base;
        }
    }
}

// The preferred variables are decided first, in the order of the list: the
// first free one is picked again after a backtrack and after the list
// changes, however far an earlier scan went.
TEST(DpllDecisionOrder, PreferredScanRestartsAfterUnassignmentAndListChanges)
{
    struct Case {
        const char *name;
        std::vector<int> preferred;
        std::vector<int> decided;         // one level each, before the change
        void (*change)(DpllSolver &s);    // after a scan stopped past the decided ones
        std::vector<int> preferred_after; // added after the change
        int expected;                     // the variable picked next
    } cases[] = {
        {"backtrack to the root", {0, 1, 2}, {0, 1}, [](DpllSolver &s) { s.backtrack(0); }, {}, 0},
        {"backtrack one level", {0, 1, 2}, {0, 1}, [](DpllSolver &s) { s.backtrack(1); }, {}, 1},
        {"a variable removed from the list",
         {0, 1, 2},
         {0},
         [](DpllSolver &s) { s.remove_preferred_vars({0}); },
         {},
         1},
        {"list cleared and filled again", {0, 1}, {0}, [](DpllSolver &s) { s.clear_preferred_vars(); }, {2, 0}, 2},
    };
    for (const Case &tc : cases) {
        Configuration config;
        OrderProbe s(&config.dpll, nullptr);
        while (s.num_vars() < 4) {
            s.new_var();
        }
        for (int v : tc.preferred) {
            s.add_preferred_var(v);
        }
        for (int v : tc.decided) {
            ASSERT_EQ(lit_var(s.pick_branch_literal()), v) << tc.name;
            s.new_decision_level();
            s.enqueue(mk_lit(v, false), nullptr);
        }
        ASSERT_EQ(lit_var(s.pick_branch_literal()), tc.preferred[tc.decided.size()]) << tc.name;
        tc.change(s);
        for (int v : tc.preferred_after) {
            s.add_preferred_var(v);
        }
        EXPECT_EQ(lit_var(s.pick_branch_literal()), tc.expected) << tc.name;
    }
}

} // namespace
} // namespace qsol::testing
