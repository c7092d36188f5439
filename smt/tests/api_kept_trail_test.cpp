// Searches that go on from the assignment the last satisfiable one kept,
// over theory atoms: drawn clause sets over named atoms of integer and
// bit-vector constants of small ranges (and of an integer function of
// them), each model blocked on a part of its atoms, with assumptions,
// backtrack points and formulas that are no clause now and then; every
// answer is checked against brute force over the ranges, and every model's
// atom values against a point of the ranges that satisfies everything
// asserted and assumed.
#include "smt/api/qsol.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kConstants = 3;
// The constants' values, then (with a function) its values at 0, 1 and 2.
using Point = std::array<int, 2 * kConstants>;

// An atom over the constants, as a term and as an evaluator.
struct Atom {
    qsol_term term;
    std::function<bool(const Point &)> eval;
};

enum class Kind { kIntegers, kBitVectors, kFunction };

// The problem of one theory: its constants over 0..range-1 (the range
// asserted where the type does not give it), with a kFunction problem also
// an integer function f of them, and drawn atoms over them.
class TheoryProblem {
public:
    TheoryProblem(qsol_env env, Kind kind) : env_(env), kind_(kind)
    {
        const qsol_type ints = qsol_get_integer_type(env);
        const qsol_type type = kind == Kind::kBitVectors ? qsol_get_bv_type(env, 3) : ints;
        for (int i = 0; i < kConstants; ++i) {
            const std::string name = "c" + std::to_string(i);
            consts_.push_back(qsol_make_constant(env, qsol_declare_function(env, name.c_str(), type)));
        }
        if (kind == Kind::kFunction) {
            qsol_type arg = ints;
            f_ = qsol_declare_function(env, "f", qsol_get_function_type(env, &arg, 1, ints));
        }
    }

    int range() const { return kind_ == Kind::kBitVectors ? 8 : kind_ == Kind::kIntegers ? 4 : 3; }

    // Every point: the constants over the range and f at each of its
    // values over -1..range.
    std::vector<Point> points() const
    {
        const int r = range();
        const int fs = kind_ == Kind::kFunction ? r : 0;
        std::vector<Point> out;
        int total = 1;
        for (int i = 0; i < kConstants; ++i) {
            total *= r;
        }
        for (int i = 0; i < fs; ++i) {
            total *= r + 2;
        }
        for (int code = 0; code < total; ++code) {
            Point p{};
            int rest = code;
            for (int i = 0; i < kConstants; ++i, rest /= r) {
                p[i] = rest % r;
            }
            for (int i = 0; i < fs; ++i, rest /= r + 2) {
                p[kConstants + i] = rest % (r + 2) - 1;
            }
            out.push_back(p);
        }
        return out;
    }

    // The range of each integer constant (nothing for bit-vectors), and
    // f's values at them over -1..range.
    std::vector<qsol_term> bounds()
    {
        std::vector<qsol_term> fs;
        if (kind_ != Kind::kBitVectors) {
            for (qsol_term c : consts_) {
                fs.push_back(qsol_make_leq(env_, number(0), c));
                fs.push_back(qsol_make_leq(env_, c, number(range() - 1)));
            }
        }
        if (kind_ == Kind::kFunction) {
            for (qsol_term c : consts_) {
                const qsol_term fc = qsol_make_function(env_, f_, &c);
                fs.push_back(qsol_make_leq(env_, number(-1), fc));
                fs.push_back(qsol_make_leq(env_, fc, number(range())));
            }
        }
        return fs;
    }

    // A drawn atom named by a fresh Boolean constant, the equivalence of
    // the two asserted: clauses over the names are the plain clauses a kept
    // assignment meets, and the theory follows the names' values.
    Atom draw_named(std::mt19937 &rng)
    {
        Atom a = draw(rng);
        const std::string name = "b" + std::to_string(names_++);
        const qsol_term b =
            qsol_make_constant(env_, qsol_declare_function(env_, name.c_str(), qsol_get_bool_type(env_)));
        EXPECT_EQ(qsol_assert_formula(env_, qsol_make_iff(env_, b, a.term)), 0);
        return {b, a.eval};
    }

private:
    Atom draw(std::mt19937 &rng)
    {
        const int a = static_cast<int>(rng() % kConstants);
        const int b = static_cast<int>((a + 1 + rng() % (kConstants - 1)) % kConstants);
        const int k = static_cast<int>(rng() % range());
        const unsigned shape = rng() % 4;
        const qsol_term x = consts_[a], y = consts_[b];
        if (kind_ == Kind::kBitVectors) {
            switch (shape) {
            case 0:
                return {qsol_make_bv_ult(env_, x, y), [a, b](const Point &p) { return p[a] < p[b]; }};
            case 1:
                return {qsol_make_bv_uleq(env_, qsol_make_bv_add(env_, x, y), number(k)),
                        [a, b, k](const Point &p) { return (p[a] + p[b]) % 8 <= k; }};
            case 2:
                return {qsol_make_equal(env_, qsol_make_bv_and(env_, x, y), number(k)),
                        [a, b, k](const Point &p) { return (p[a] & p[b]) == k; }};
            default:
                return {qsol_make_bv_ult(env_, qsol_make_bv_sub(env_, x, y), number(k)),
                        [a, b, k](const Point &p) { return (p[a] - p[b] + 8) % 8 < k; }};
            }
        }
        if (kind_ == Kind::kFunction) {
            qsol_term arg = x;
            const qsol_term fx = qsol_make_function(env_, f_, &arg);
            auto at = [](const Point &p, int i) { return p[kConstants + p[i]]; };
            switch (shape) {
            case 0:
                return {qsol_make_equal(env_, fx, y), [a, b, at](const Point &p) { return at(p, a) == p[b]; }};
            case 1:
                return {qsol_make_leq(env_, fx, number(k)), [a, k, at](const Point &p) { return at(p, a) <= k; }};
            case 2:
                return {qsol_make_equal(env_, x, y), [a, b](const Point &p) { return p[a] == p[b]; }};
            default: {
                arg = y;
                const qsol_term fy = qsol_make_function(env_, f_, &arg);
                return {qsol_make_leq(env_, fx, fy), [a, b, at](const Point &p) { return at(p, a) <= at(p, b); }};
            }
            }
        }
        switch (shape) {
        case 0:
            return {qsol_make_leq(env_, x, y), [a, b](const Point &p) { return p[a] <= p[b]; }};
        case 1:
            return {qsol_make_leq(env_, qsol_make_plus(env_, x, y), number(k + 1)),
                    [a, b, k](const Point &p) { return p[a] + p[b] <= k + 1; }};
        case 2:
            return {qsol_make_equal(env_, x, qsol_make_plus(env_, y, number(k % 2 + 1))),
                    [a, b, k](const Point &p) { return p[a] == p[b] + k % 2 + 1; }};
        default:
            return {qsol_make_leq(env_, number(k), x), [a, k](const Point &p) { return k <= p[a]; }};
        }
    }

    qsol_term number(int k)
    {
        const std::string text = std::to_string(k);
        return kind_ == Kind::kBitVectors ? qsol_make_bv_number(env_, text.c_str(), 3, 10)
                                          : qsol_make_number(env_, text.c_str());
    }

    qsol_env env_;
    Kind kind_;
    std::vector<qsol_term> consts_;
    qsol_decl f_{};
    int names_ = 0;
};

// A formula over the atoms: as a term and as an evaluator of their truths.
struct Formula {
    qsol_term term;
    std::function<bool(const std::vector<bool> &)> eval;
};

TEST(ApiKeptTrail, TheoryAtomsUnderAKeptAssignmentAgreeWithBruteForce)
{
    const int atoms = 7;
    for (int round = 0; round < 90; ++round) {
        std::mt19937 rng(4201 + round);
        const Kind kind = static_cast<Kind>(round % 3);
        const char *what = kind == Kind::kIntegers     ? "integers"
                           : kind == Kind::kBitVectors ? "bit-vectors"
                                                       : "a function";
        qsol_config cfg = qsol_create_config();
        ASSERT_EQ(qsol_set_option(cfg, "model_generation", "true"), 0);
        ASSERT_EQ(qsol_set_option(cfg, "preprocessor.toplevel_propagation", "false"), 0);
        const qsol_env env = qsol_create_env(cfg);
        qsol_destroy_config(cfg);
        ASSERT_FALSE(QSOL_ERROR_ENV(env));
        const std::unique_ptr<void, std::function<void(void *)>> owner(env.repr,
                                                                       [env](void *) { qsol_destroy_env(env); });
        ASSERT_EQ(qsol_set_keep_search_trail(env, 1), 0);
        TheoryProblem problem(env, kind);
        const std::vector<Point> points = problem.points();
        for (qsol_term f : problem.bounds()) {
            ASSERT_EQ(qsol_assert_formula(env, f), 0);
        }
        std::vector<Atom> atom;
        for (int i = 0; i < atoms; ++i) {
            atom.push_back(problem.draw_named(rng));
        }
        auto truths = [&](const Point &p) {
            std::vector<bool> t(atom.size());
            for (std::size_t i = 0; i < atom.size(); ++i) {
                t[i] = atom[i].eval(p);
            }
            return t;
        };
        std::vector<std::vector<Formula>> frames(1);
        auto assert_formula = [&](Formula f) {
            ASSERT_EQ(qsol_assert_formula(env, f.term), 0) << qsol_last_error_message(env);
            frames.back().push_back(std::move(f));
        };
        auto literal = [&](int i, bool on) { return on ? atom[i].term : qsol_make_not(env, atom[i].term); };
        auto draw_clause = [&] {
            qsol_term c = qsol_make_false(env);
            std::vector<std::pair<int, bool>> lits;
            for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) {
                const int i = static_cast<int>(rng() % atoms);
                const bool on = rng() % 2 == 0;
                lits.emplace_back(i, on);
                c = qsol_make_or(env, c, literal(i, on));
            }
            return Formula{c, [lits](const std::vector<bool> &t) {
                               for (auto [i, on] : lits) {
                                   if (t[i] == on) {
                                       return true;
                                   }
                               }
                               return false;
                           }};
        };
        for (int i = 0; i < 2 + round % 3; ++i) {
            assert_formula(draw_clause());
        }
        std::vector<std::pair<int, bool>> assumed;
        for (int step = 0; step < 25; ++step) {
            const unsigned op = rng() % 10;
            if (op == 0) {
                ASSERT_EQ(qsol_push_backtrack_point(env), 0);
                frames.emplace_back();
            } else if (op == 1 && frames.size() > 1) {
                ASSERT_EQ(qsol_pop_backtrack_point(env), 0);
                frames.pop_back();
            } else if (op == 2) {
                assumed.clear();
                for (int k = static_cast<int>(rng() % 3); k > 0; --k) {
                    assumed.emplace_back(static_cast<int>(rng() % atoms), rng() % 2 == 0);
                }
            } else if (op == 3) {
                assert_formula(draw_clause());
            } else if (op == 4) {
                // no clause: an equivalence of two atoms
                const int i = static_cast<int>(rng() % atoms), j = static_cast<int>(rng() % atoms);
                assert_formula({qsol_make_iff(env, atom[i].term, atom[j].term),
                                [i, j](const std::vector<bool> &t) { return t[i] == t[j]; }});
            } else if (op == 5 && frames.size() == 1) {
                // a clause over an atom no search has seen yet (named at the
                // bottom, where no pop takes its name's equivalence away)
                Atom fresh = problem.draw_named(rng);
                const int i = static_cast<int>(rng() % atoms);
                const bool on = rng() % 2 == 0;
                qsol_term c = qsol_make_or(env, fresh.term, literal(i, on));
                ASSERT_EQ(qsol_assert_formula(env, c), 0);
                atom.push_back(fresh);
                const int f = static_cast<int>(atom.size()) - 1;
                frames.back().push_back({c, [f, i, on](const std::vector<bool> &t) { return t[f] || t[i] == on; }});
            }
            auto holds = [&](const std::vector<bool> &t) {
                for (const auto &frame : frames) {
                    for (const auto &f : frame) {
                        if (!f.eval(t)) {
                            return false;
                        }
                    }
                }
                for (auto [i, on] : assumed) {
                    if (t[i] != on) {
                        return false;
                    }
                }
                return true;
            };
            // the atom truths of every point of the ranges that satisfies all
            std::vector<std::vector<bool>> models;
            for (const Point &p : points) {
                std::vector<bool> t = truths(p);
                if (holds(t)) {
                    models.push_back(std::move(t));
                }
            }
            std::vector<qsol_term> lits;
            for (auto [i, on] : assumed) {
                lits.push_back(literal(i, on));
            }
            const qsol_result res = qsol_solve_with_assumptions(env, lits.data(), lits.size());
            ASSERT_EQ(res, models.empty() ? QSOL_UNSAT : QSOL_SAT) << what << " round " << round << " step " << step;
            if (res != QSOL_SAT) {
                continue;
            }
            std::vector<bool> t(atom.size());
            for (std::size_t i = 0; i < atom.size(); ++i) {
                const qsol_term v = qsol_get_model_value(env, atom[i].term);
                ASSERT_FALSE(QSOL_ERROR_TERM(v)) << qsol_last_error_message(env);
                t[i] = qsol_term_is_true(env, v) != 0;
            }
            bool realised = false;
            for (const auto &m : models) {
                realised = realised || m == t;
            }
            ASSERT_TRUE(realised) << what << " round " << round << " step " << step
                                  << ": the model's atom values are those of no point that satisfies all";
            // the model blocked on a part of its first atoms
            qsol_term c = qsol_make_false(env);
            std::vector<std::pair<int, bool>> part;
            for (int i = 0; i < atoms; ++i) {
                if (rng() % 3 != 0) {
                    part.emplace_back(i, !t[i]);
                    c = qsol_make_or(env, c, literal(i, !t[i]));
                }
            }
            assert_formula({c, [part](const std::vector<bool> &m) {
                                for (auto [i, on] : part) {
                                    if (m[i] == on) {
                                        return true;
                                    }
                                }
                                return false;
                            }});
        }
    }
}

} // namespace
