// The slack table under constraints forgotten in any order: left sides that
// are equal or opposite share one slack, which lives while some constraint
// uses it; every check agrees with Fourier-Motzkin on what is asserted, and
// once everything is forgotten every slack id is back with the counter.
#include "smt/theory/la/SlackTable.h"
#include "smt/theory/la/tests/la_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

using namespace qsol;
using namespace qsol::la;

namespace {

LinearCombination lhs_of(std::initializer_list<std::pair<long, int>> terms)
{
    LinearCombination lc;
    for (const auto &[a, v] : terms) {
        lc.add(Number(a), v);
    }
    return lc;
}

// Number of slacks the live constraints need: one per left side up to sign,
// none for a single variable with coefficient 1 or -1.
std::size_t slacks_needed(const std::map<int, Constraint> &live)
{
    std::set<std::string> sides;
    for (const auto &[index, c] : live) {
        if (c.lhs.is_unit_variable()) {
            continue;
        }
        LinearCombination neg = c.lhs;
        neg.scale(Number(-1L));
        sides.insert(std::min(c.lhs.to_string(true), neg.to_string(true)));
    }
    return sides.size();
}

TEST(SlackTable, ForgettingInAnyOrder)
{
    const std::vector<LinearCombination> sides = {
        lhs_of({{1, 1}, {1, 2}}),  lhs_of({{-1, 1}, {-1, 2}}), lhs_of({{1, 1}, {-2, 3}}),
        lhs_of({{-1, 2}}),         lhs_of({{2, 1}, {1, 3}}),   lhs_of({{-2, 1}, {-1, 3}}),
    };
    const ConstraintKind kinds[] = {LT, LE, EQ, GE, GT};
    std::mt19937 rng(2718);
    for (int round = 0; round < 200; ++round) {
        const int nvars = 3;
        SimpleVariableCounter counter(nvars);
        Solver solver(round % 2 == 0, 0);
        solver.deduction_level_ = round % 3;
        SlackTable slacks(counter);
        std::map<int, Constraint> live;
        std::vector<int> asserted;
        int next_index = 1;
        auto check_against_reference = [&](const std::string &where) {
            std::vector<Constraint> now;
            for (int i : asserted) {
                now.push_back(live.at(i));
            }
            ASSERT_EQ(solver.check(false), la_ref::q_sat(now)) << where;
        };
        for (int step = 0; step < 40; ++step) {
            const unsigned action = rng() % 5;
            const std::string where = "round " + std::to_string(round) + " step " + std::to_string(step);
            if (action <= 1) {
                Constraint c;
                c.lhs = sides[rng() % sides.size()];
                c.kind = kinds[rng() % 5];
                c.rhs = Number(static_cast<long>(rng() % 7) - 3);
                const int index = next_index++;
                ASSERT_TRUE(slacks.tell(solver, index, c, false));
                live.emplace(index, c);
                asserted.push_back(index);
                if (!solver.push_constraint(index)) {
                    // the bound contradicts an asserted one outright
                    std::vector<Constraint> now;
                    for (int i : asserted) {
                        now.push_back(live.at(i));
                    }
                    ASSERT_FALSE(la_ref::q_sat(now)) << where;
                    solver.pop_constraint();
                    asserted.pop_back();
                    continue;
                }
                check_against_reference(where);
            } else if (action == 2 && !asserted.empty()) {
                solver.pop_constraint();
                asserted.pop_back();
                check_against_reference(where);
            } else if (action >= 3 && !live.empty()) {
                // forget any constraint that is not asserted
                std::vector<int> free;
                for (const auto &[index, c] : live) {
                    if (std::find(asserted.begin(), asserted.end(), index) == asserted.end()) {
                        free.push_back(index);
                    }
                }
                if (free.empty()) {
                    continue;
                }
                const int index = free[rng() % free.size()];
                slacks.forget(index, &solver);
                live.erase(index);
                EXPECT_FALSE(solver.has_constraint(index)) << where;
                ASSERT_EQ(static_cast<std::size_t>(slacks.defined_variable_count()), slacks_needed(live)) << where;
                check_against_reference(where);
            }
        }
        while (!asserted.empty()) {
            solver.pop_constraint();
            asserted.pop_back();
        }
        std::vector<int> rest;
        for (const auto &[index, c] : live) {
            rest.push_back(index);
        }
        std::shuffle(rest.begin(), rest.end(), rng);
        for (int index : rest) {
            slacks.forget(index, &solver);
        }
        EXPECT_EQ(slacks.defined_variable_count(), 0) << "round " << round;
        EXPECT_TRUE(slacks.slacks().empty());
        EXPECT_EQ(counter.last(), nvars) << "round " << round;
    }
}

// Ids given back below a live one stay holes until the live one goes; then
// all of them are reclaimed at once.
TEST(SlackTable, CounterReclaimsHoles)
{
    SimpleVariableCounter counter(2);
    const int a = counter.new_var(), b = counter.new_var(), c = counter.new_var();
    EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({3, 4, 5}));
    counter.give_back(a);
    counter.give_back(b);
    EXPECT_EQ(counter.last(), 5);
    counter.give_back(c);
    EXPECT_EQ(counter.last(), 2);
    EXPECT_EQ(counter.new_var(), 3);
    counter.give_back(1); // below the first id handed out here: a hole for good
    counter.give_back(3);
    EXPECT_EQ(counter.last(), 2);
}

} // namespace
