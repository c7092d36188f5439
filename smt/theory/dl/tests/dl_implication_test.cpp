// Random campaigns over the implications of the difference-logic solver: the
// all-pairs distances against a fresh Floyd-Warshall after every edge and
// backtrack, and every literal the solver implies (by the distances of all
// pairs, by the paths through a new edge in a graph of many nodes, by the
// new edge alone) checked to follow from its explanation, whose literals
// must all be assumed or implied before it, by a Bellman-Ford of its own.
#include "smt/theory/dl/DistanceMatrix.h"
#include "smt/theory/dl/DlSolverInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace qsol;

namespace {

using Dist = dl::DistanceMatrix::Dist;

// The distances of all pairs over the edges (from, to, c, k) of weights c +
// k*delta, ordered by c, then k, by Floyd-Warshall; nullopt where there is no
// path.
std::vector<std::optional<Dist>> all_pairs_delta(int n, const std::vector<std::array<long, 4>> &edges)
{
    std::vector<std::optional<Dist>> d(static_cast<std::size_t>(n * n));
    auto at = [&](long x, long y) -> std::optional<Dist> & { return d[static_cast<std::size_t>(x * n + y)]; };
    for (int x = 0; x < n; ++x) {
        at(x, x) = Dist{};
    }
    for (const auto &e : edges) {
        const Dist w{e[2], e[3]};
        if (!at(e[0], e[1]) || w < *at(e[0], e[1])) {
            at(e[0], e[1]) = w;
        }
    }
    for (int k = 0; k < n; ++k) {
        for (int x = 0; x < n; ++x) {
            for (int y = 0; y < n; ++y) {
                if (at(x, k) && at(k, y) && (!at(x, y) || *at(x, k) + *at(k, y) < *at(x, y))) {
                    at(x, y) = *at(x, k) + *at(k, y);
                }
            }
        }
    }
    return d;
}

// Whether the edges (from, to, c, k) have a negative cycle (Bellman-Ford
// from a virtual source).
bool negative_cycle(int n, const std::vector<std::array<long, 4>> &edges)
{
    std::vector<Dist> d(static_cast<std::size_t>(n));
    for (int round = 0; round <= n; ++round) {
        bool changed = false;
        for (const auto &e : edges) {
            const Dist cand = d[static_cast<std::size_t>(e[0])] + Dist{e[2], e[3]};
            if (cand < d[static_cast<std::size_t>(e[1])]) {
                d[static_cast<std::size_t>(e[1])] = cand;
                changed = true;
            }
        }
        if (!changed) {
            return false;
        }
    }
    return true;
}

// Whether the edges (from, to, weight) have a negative cycle.
bool negative_cycle(int n, const std::vector<std::array<long, 3>> &edges)
{
    std::vector<std::array<long, 4>> with_deltas;
    for (const auto &e : edges) {
        with_deltas.push_back({e[0], e[1], e[2], 0});
    }
    return negative_cycle(n, with_deltas);
}

// Random edges that close no negative cycle, added level by level, with
// backtracks to random marks: every distance and every lowered pair agrees
// with Floyd-Warshall over the edges in place. The weights are drawn small
// and integral, with delta parts, and near the largest magnitudes the matrix
// takes, where a distance packed into one integer would lose its order.
TEST(DlImplications, DistancesAgreeWithFloydWarshall)
{
    const long big = dl::DistanceMatrix::max_magnitude, delta = dl::DistanceMatrix::max_delta;
    struct Draw {
        const char *name;
        long c_lo, c_hi, k_lo, k_hi;
    };
    const Draw draws[] = {
        {"integral", -4, 8, 0, 0},
        {"strict", -4, 8, -1, 1},
        {"largest", -big, big, -delta, delta},
        {"large constants, small deltas", big - 8, big, -1, 1},
    };
    for (const Draw &draw : draws) {
        for (unsigned seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(std::string(draw.name) + " seed " + std::to_string(seed));
            std::mt19937 rng(seed);
            auto in = [&](long lo, long hi) {
                return lo + static_cast<long>(rng() % static_cast<unsigned long>(hi - lo + 1));
            };
            const int n = 2 + static_cast<int>(rng() % 9);
            dl::DistanceMatrix m;
            m.reset(static_cast<std::size_t>(n));
            std::vector<std::array<long, 4>> edges;
            std::vector<std::pair<std::size_t, std::size_t>> marks; // edges, trail
            for (int step = 0; step < 60; ++step) {
                if (rng() % 6 == 0 && !marks.empty()) {
                    const std::size_t back = rng() % marks.size();
                    edges.resize(marks[back].first);
                    m.undo(marks[back].second);
                    marks.resize(back);
                } else {
                    const long u = static_cast<long>(rng() % static_cast<unsigned>(n));
                    const long v = static_cast<long>(rng() % static_cast<unsigned>(n));
                    const long c = in(draw.c_lo, draw.c_hi), k = in(draw.k_lo, draw.k_hi);
                    // in the large draws half the edges point down, or no cycle would close
                    const long sign = draw.c_lo > 0 && rng() % 2 == 0 ? -1 : 1;
                    auto with = edges;
                    with.push_back({u, v, sign * c, k});
                    if (u == v || negative_cycle(n, with)) {
                        continue;
                    }
                    marks.push_back({edges.size(), m.mark()});
                    const auto before = all_pairs_delta(n, edges);
                    std::set<std::pair<int, int>> lowered;
                    edges = with;
                    const auto after = all_pairs_delta(n, edges);
                    m.add_edge(static_cast<int>(u), static_cast<int>(v), Dist{sign * c, k},
                               [&](int x, int y, const Dist &d) {
                                   EXPECT_TRUE(lowered.insert({x, y}).second);
                                   const auto &want = after[static_cast<std::size_t>(x * n + y)];
                                   ASSERT_TRUE(want.has_value());
                                   EXPECT_TRUE(d.c == want->c && d.k == want->k) << x << " " << y;
                               });
                    for (int x = 0; x < n; ++x) {
                        for (int y = 0; y < n; ++y) {
                            const auto i = static_cast<std::size_t>(x * n + y);
                            const bool dropped =
                                before[i].has_value() != after[i].has_value() ||
                                (before[i] && (before[i]->c != after[i]->c || before[i]->k != after[i]->k));
                            EXPECT_EQ(lowered.count({x, y}) != 0, dropped) << x << " " << y;
                        }
                    }
                }
                const auto now = all_pairs_delta(n, edges);
                for (int x = 0; x < n; ++x) {
                    for (int y = 0; y < n; ++y) {
                        const auto &d = now[static_cast<std::size_t>(x * n + y)];
                        ASSERT_EQ(m.reaches(x, y), d.has_value()) << x << " " << y;
                        if (d) {
                            ASSERT_EQ(m.dist(x, y).c, d->c) << x << " " << y;
                            ASSERT_EQ(m.dist(x, y).k, d->k) << x << " " << y;
                        }
                    }
                }
            }
        }
    }
}

// The longest paths the matrix holds, every edge of the largest weight it
// takes: a chain over all its nodes, added from its end so that each edge
// lowers the distances of all the nodes after it. The distances from the
// chain's start are exact, the sum of the weights, with either sign.
TEST(DlImplications, LongestChainsAtTheLargestWeights)
{
    const long big = dl::DistanceMatrix::max_magnitude, delta = dl::DistanceMatrix::max_delta;
    const int n = static_cast<int>(dl::DistanceMatrix::max_nodes);
    for (const Dist w : {Dist{big, delta}, Dist{-big, -delta}, Dist{-big, delta}, Dist{big, -delta}}) {
        SCOPED_TRACE(std::to_string(w.c) + " " + std::to_string(w.k));
        dl::DistanceMatrix m;
        m.reset(static_cast<std::size_t>(n));
        for (int u = n - 2; u >= 0; --u) {
            m.add_edge(u, u + 1, w, [](int, int, const Dist &) {});
        }
        for (int y = 0; y < n; ++y) {
            ASSERT_TRUE(m.reaches(0, y));
            ASSERT_EQ(m.dist(0, y).c, w.c * y) << y;
            ASSERT_EQ(m.dist(0, y).k, w.k * y) << y;
            ASSERT_EQ(m.reaches(y, 0), y == 0) << y;
        }
        m.undo(0);
        ASSERT_FALSE(m.reaches(0, n - 1));
    }
}

// An integer atom x_a - x_b <= c (x_a - x_b = c when eq) over the solver's
// variables; b < 0 compares x_a with 0.
struct Form {
    int a, b;
    long c;
    bool eq;
};

// The edges (from, to, weight) of a literal over the integers: value(to) -
// value(from) <= weight; nullopt for a negated equality (no edge).
std::optional<std::vector<std::array<long, 3>>> edges_of(const Form &f, bool negated, int zero)
{
    const long p = f.a, q = f.b < 0 ? zero : f.b;
    if (f.eq) {
        if (negated) {
            return std::nullopt;
        }
        return std::vector<std::array<long, 3>>{{q, p, f.c}, {p, q, -f.c}};
    }
    if (negated) {
        return std::vector<std::array<long, 3>>{{p, q, -f.c - 1}}; // q - p <= -c - 1
    }
    return std::vector<std::array<long, 3>>{{q, p, f.c}};
}

enum class Mode { AllPairs, Paths, SingleEdge };

// Random integer atoms over a few variables (and, in Paths mode, enough
// idle variables that the distances of all pairs are not kept), random
// literals assumed level by level with backtracks: every implied literal
// follows from its explanation, and the explanation holds only literals
// assumed or implied before it.
void run_implication_campaign(Mode mode, unsigned seeds)
{
    std::size_t equalities_implied = 0;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed * 7919U);
        TermManager tm;
        LaConfig config;
        config.difference_paths = mode != Mode::SingleEdge;
        DlSolverInterface s(&config, &tm);
        Type *integer = tm.get_int_type();
        const int n = 3 + static_cast<int>(rng() % 6);
        std::vector<Term *> vars;
        for (int v = 0; v < n; ++v) {
            vars.push_back(tm.make_constant(tm.make_symbol("v" + std::to_string(v), integer)));
        }
        auto num = [&](long c) { return tm.make_number(Number(c)); };
        auto minus = [&](Term *a, Term *b) { return tm.make_plus(a, tm.make_times(num(-1), b)); };
        if (mode == Mode::Paths) {
            // idle pairs: nodes past what the all-pairs distances take
            for (std::size_t k = 0; k < dl::DistanceMatrix::max_nodes / 2 + 2; ++k) {
                Term *a = tm.make_constant(tm.make_symbol("a" + std::to_string(k), integer));
                Term *b = tm.make_constant(tm.make_symbol("b" + std::to_string(k), integer));
                s.tell_atom(tm.make_leq(minus(a, b), num(0)));
            }
        }
        std::map<Term *, Form> forms;
        std::vector<Term *> atoms;
        for (int k = 0; k < 30; ++k) {
            Form f{static_cast<int>(rng() % static_cast<unsigned>(n)),
                   static_cast<int>(rng() % static_cast<unsigned>(n + 1)) - 1, static_cast<long>(rng() % 9) - 4,
                   rng() % 5 == 0};
            if (f.a == f.b) {
                continue;
            }
            Term *lhs = f.b < 0 ? vars[static_cast<std::size_t>(f.a)]
                                : minus(vars[static_cast<std::size_t>(f.a)], vars[static_cast<std::size_t>(f.b)]);
            Term *atom = f.eq ? tm.make_equal(lhs, num(f.c)) : tm.make_leq(lhs, num(f.c));
            if (forms.count(atom) != 0) {
                continue;
            }
            forms[atom] = f;
            atoms.push_back(atom);
            s.tell_atom(atom);
        }
        const int zero = n; // the brute force's node for 0
        // the literals assumed or implied, in order, with where each level
        // starts (level_start[l]: the place of level l's first literal), and
        // the implied ones with their place
        std::vector<TheoryLit> order;
        std::vector<std::size_t> level_start{0};
        std::vector<std::pair<TheoryLit, std::size_t>> implied;
        std::set<Term *> decided;
        auto backtrack = [&](std::size_t level) {
            s.cancel_until(static_cast<unsigned>(level));
            if (level + 1 >= level_start.size()) {
                return;
            }
            while (order.size() > level_start[level + 1]) {
                decided.erase(theory_lit_atom(order.back()));
                order.pop_back();
            }
            while (!implied.empty() && implied.back().second >= order.size()) {
                implied.pop_back();
            }
            level_start.resize(level + 1);
        };
        // the literal at place `at` (or about to go there) follows from its
        // explanation, made of literals before it
        auto check_implied = [&](TheoryLit l, std::size_t at) {
            const Form &f = forms.at(theory_lit_atom(l));
            std::vector<TheoryLit> why;
            ASSERT_TRUE(s.explain(l, true, why));
            std::vector<std::array<long, 3>> edges;
            for (TheoryLit r : why) {
                const auto place = std::find(order.begin(), order.end(), r) - order.begin();
                EXPECT_LT(static_cast<std::size_t>(place), at) << "an explanation from a literal not before it";
                const auto e = edges_of(forms.at(theory_lit_atom(r)), theory_lit_negated(r), zero);
                ASSERT_TRUE(e.has_value());
                edges.insert(edges.end(), e->begin(), e->end());
            }
            // the explanation and the literal's negation have no solution
            if (f.eq && !theory_lit_negated(l)) {
                // the negation is x_a - x_b < c or x_a - x_b > c: neither holds
                ++equalities_implied;
                const long p = f.a, q = f.b < 0 ? zero : f.b;
                for (const std::array<long, 3> &side :
                     {std::array<long, 3>{q, p, f.c - 1}, std::array<long, 3>{p, q, -f.c - 1}}) {
                    std::vector<std::array<long, 3>> with = edges;
                    with.push_back(side);
                    EXPECT_TRUE(negative_cycle(n + 1, with)) << "an equality its explanation does not entail";
                }
                return;
            }
            const auto e = edges_of(f, f.eq ? false : !theory_lit_negated(l), zero);
            edges.insert(edges.end(), e->begin(), e->end());
            EXPECT_TRUE(negative_cycle(n + 1, edges)) << "an implication its explanation does not entail";
        };
        for (int step = 0; step < 80; ++step) {
            if (rng() % 5 == 0 && level_start.size() > 1) {
                backtrack(rng() % level_start.size());
                continue;
            }
            std::vector<Term *> open;
            for (Term *a : atoms) {
                if (decided.count(a) == 0) {
                    open.push_back(a);
                }
            }
            if (open.empty()) {
                break;
            }
            Term *atom = open[rng() % open.size()];
            const TheoryLit lit = make_theory_lit(atom, rng() % 2 == 0);
            s.new_level();
            level_start.push_back(order.size());
            order.push_back(lit);
            decided.insert(atom);
            if (!s.assume_literal(lit) || !s.check(true)) {
                backtrack(level_start.size() - 2); // a conflict: undo the level
                continue;
            }
            for (TheoryLit l = s.next_implied(); l != 0; l = s.next_implied()) {
                check_implied(l, order.size());
                if (decided.insert(theory_lit_atom(l)).second) {
                    implied.push_back({l, order.size()});
                    order.push_back(l);
                    // assumed as the search would
                    if (!s.assume_literal(l) || !s.check(true)) {
                        ADD_FAILURE() << "an implied literal in conflict";
                        break;
                    }
                }
            }
            // explained again later, after more edges went in
            for (const auto &[l, at] : implied) {
                check_implied(l, at);
            }
        }
    }
    if (mode == Mode::AllPairs) {
        // paths both ways between two nodes fix their difference
        EXPECT_GT(equalities_implied, 0U) << "the draws implied no equality";
    }
}

TEST(DlImplications, AllPairsImplicationsAreEntailedByEarlierLiterals)
{
    run_implication_campaign(Mode::AllPairs, 300);
}

TEST(DlImplications, PathImplicationsAreEntailedByEarlierLiterals) { run_implication_campaign(Mode::Paths, 100); }

TEST(DlImplications, SingleEdgeImplicationsAreEntailedByEarlierLiterals)
{
    run_implication_campaign(Mode::SingleEdge, 100);
}

} // namespace
