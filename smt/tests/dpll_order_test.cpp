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
    using DpllSolver::DpllSolver;
    using DpllSolver::bump_var;
    using DpllSolver::heap_contains;
    using DpllSolver::heap_insert;
    using DpllSolver::insert_var_order;
    using DpllSolver::order_empty;
    using DpllSolver::order_remove_top;
    using DpllSolver::order_sample;
    using DpllSolver::reset_var_order;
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

} // namespace
} // namespace qsol::testing
