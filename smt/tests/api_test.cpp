// The function interface end to end on purely Boolean problems: random
// formulas against brute force, models checked against every assertion,
// push/pop sequences, assumptions and their failed subsets, unsat cores that
// are themselves unsatisfiable, all-SAT and diversification counts, and the
// error capture of misuse.
#include "smt/api/qsol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// A random Boolean formula over n atoms, kept both as a term of the
// environment and as an evaluator for brute force.
struct Formula {
    qsol_term term;
    std::function<bool(unsigned)> eval;
};

using Options = std::vector<std::pair<const char *, const char *>>;

class ApiEnv {
public:
    explicit ApiEnv(const Options &options = Options{{"model_generation", "true"}})
    {
        qsol_config cfg = qsol_create_config();
        for (auto &[k, v] : options) {
            EXPECT_EQ(qsol_set_option(cfg, k, v), 0) << k;
        }
        env = qsol_create_env(cfg);
        qsol_destroy_config(cfg); // the environment keeps its own copy
        EXPECT_FALSE(QSOL_ERROR_ENV(env));
    }
    ~ApiEnv() { qsol_destroy_env(env); }
    ApiEnv(const ApiEnv &) = delete;
    ApiEnv &operator=(const ApiEnv &) = delete;

    qsol_term atom(int i)
    {
        while (static_cast<int>(atoms.size()) <= i) {
            std::string name(1, 'a');
            name.append(std::to_string(atoms.size()));
            qsol_decl d = qsol_declare_function(env, name.c_str(), qsol_get_bool_type(env));
            atoms.push_back(qsol_make_constant(env, d));
        }
        return atoms[i];
    }

    Formula random_formula(std::mt19937 &rng, int vars, int depth)
    {
        if (depth == 0 || rng() % 4 == 0) {
            int v = static_cast<int>(rng() % vars);
            return {atom(v), [v](unsigned a) { return ((a >> v) & 1u) != 0; }};
        }
        int op = static_cast<int>(rng() % 4);
        if (op == 0) {
            Formula f = random_formula(rng, vars, depth - 1);
            return {qsol_make_not(env, f.term), [e = f.eval](unsigned a) { return !e(a); }};
        }
        Formula l = random_formula(rng, vars, depth - 1);
        Formula r = random_formula(rng, vars, depth - 1);
        if (op == 1) {
            return {qsol_make_and(env, l.term, r.term), [a1 = l.eval, b1 = r.eval](unsigned a) { return a1(a) && b1(a); }};
        }
        if (op == 2) {
            return {qsol_make_or(env, l.term, r.term), [a1 = l.eval, b1 = r.eval](unsigned a) { return a1(a) || b1(a); }};
        }
        return {qsol_make_iff(env, l.term, r.term), [a1 = l.eval, b1 = r.eval](unsigned a) { return a1(a) == b1(a); }};
    }

    // The model's assignment of the first n atoms.
    unsigned model_assignment(int n)
    {
        unsigned a = 0;
        for (int i = 0; i < n; ++i) {
            qsol_term v = qsol_get_model_value(env, atom(i));
            EXPECT_FALSE(QSOL_ERROR_TERM(v)) << qsol_last_error_message(env);
            if (qsol_term_is_true(env, v)) {
                a |= 1u << i;
            }
        }
        return a;
    }

    qsol_env env;
    std::vector<qsol_term> atoms;
};

int count(const std::vector<Formula> &fs, int vars)
{
    int n = 0;
    for (unsigned a = 0; a < (1u << vars); ++a) {
        bool ok = true;
        for (auto &f : fs) {
            ok = ok && f.eval(a);
        }
        n += ok ? 1 : 0;
    }
    return n;
}

TEST(Api, SmallProblems)
{
    struct Case {
        const char *name;
        std::function<qsol_term(ApiEnv &)> make;
        qsol_result expected;
    };
    std::vector<Case> cases = {
        {"atom", [](ApiEnv &e) { return e.atom(0); }, QSOL_SAT},
        {"contradiction", [](ApiEnv &e) { return qsol_make_and(e.env, e.atom(0), qsol_make_not(e.env, e.atom(0))); },
         QSOL_UNSAT},
        {"true", [](ApiEnv &e) { return qsol_make_true(e.env); }, QSOL_SAT},
        {"false", [](ApiEnv &e) { return qsol_make_false(e.env); }, QSOL_UNSAT},
        {"xor cycle",
         [](ApiEnv &e) {
             qsol_term x = qsol_make_not(e.env, qsol_make_iff(e.env, e.atom(0), e.atom(1)));
             qsol_term y = qsol_make_not(e.env, qsol_make_iff(e.env, e.atom(1), e.atom(2)));
             qsol_term z = qsol_make_not(e.env, qsol_make_iff(e.env, e.atom(2), e.atom(0)));
             return qsol_make_and(e.env, x, qsol_make_and(e.env, y, z));
         },
         QSOL_UNSAT},
        {"integer atom",
         [](ApiEnv &e) {
             qsol_decl d = qsol_declare_function(e.env, "x", qsol_get_integer_type(e.env));
             qsol_term x = qsol_make_constant(e.env, d);
             return qsol_make_leq(e.env, x, qsol_make_number(e.env, "3"));
         },
         QSOL_SAT},
    };
    for (auto &c : cases) {
        ApiEnv e;
        qsol_term f = c.make(e);
        ASSERT_FALSE(QSOL_ERROR_TERM(f)) << c.name << ": " << qsol_last_error_message(e.env);
        ASSERT_EQ(qsol_assert_formula(e.env, f), 0) << c.name;
        EXPECT_EQ(qsol_solve(e.env), c.expected) << c.name;
        if (c.expected == QSOL_SAT) {
            EXPECT_TRUE(qsol_term_is_true(e.env, qsol_get_model_value(e.env, f))) << c.name;
        }
    }
}

// Boolean values read before anything builds the model are those of the
// model built afterwards: also for atoms that top-level propagation fixed
// or replaced by other atoms or their negations, in chains over two
// searches.
TEST(Api, ValuesReadBeforeTheModelIsBuiltAreTheModels)
{
    for (int round = 0; round < 120; ++round) {
        std::mt19937 rng(301 + round);
        ApiEnv e(Options{{"model_generation", "true"},
                         {"preprocessor.toplevel_propagation", round % 2 == 0 ? "true" : "false"},
                         {"preprocessor.simplification", round % 3 == 0 ? "6" : "1"}});
        const int vars = 4 + round % 5;
        std::vector<qsol_term> asserted;
        auto assert_one = [&](qsol_term f) {
            asserted.push_back(f);
            return qsol_assert_formula(e.env, f);
        };
        for (int search = 0; search < 2; ++search) {
            for (int i = 0; i < 1 + round % 3; ++i) {
                ASSERT_EQ(assert_one(e.random_formula(rng, vars, 3).term), 0);
            }
            // a unit, an equivalence and a negated one, linked into chains
            const int a = static_cast<int>(rng() % vars), b = static_cast<int>(rng() % vars);
            const int c = static_cast<int>(rng() % vars);
            qsol_term unit = rng() % 2 == 0 ? e.atom(a) : qsol_make_not(e.env, e.atom(a));
            ASSERT_EQ(assert_one(unit), 0);
            ASSERT_EQ(assert_one(qsol_make_iff(e.env, e.atom(b), e.atom((b + 1) % vars))), 0);
            ASSERT_EQ(assert_one(qsol_make_iff(e.env, e.atom(c), qsol_make_not(e.env, e.atom((c + 2) % vars)))), 0);
            if (qsol_solve(e.env) != QSOL_SAT) {
                break;
            }
            const unsigned early = e.model_assignment(vars);
            // a compound term makes the model be built
            qsol_term all = qsol_make_true(e.env);
            for (qsol_term f : asserted) {
                all = qsol_make_and(e.env, all, f);
            }
            EXPECT_TRUE(qsol_term_is_true(e.env, qsol_get_model_value(e.env, all))) << "round " << round;
            EXPECT_EQ(early, e.model_assignment(vars)) << "round " << round << " search " << search;
        }
    }
}

TEST(Api, RandomFormulasAgreeWithBruteForceAndModelsSatisfyThem)
{
    // Also with the preprocessing normaliser (its contradiction rule).
    for (int round = 0; round < 240; ++round) {
        std::mt19937 rng(17 + round % 120);
        ApiEnv e(Options{{"model_generation", "true"}, {"preprocessor.simplification", round < 120 ? "1" : "6"}});
        int vars = 3 + round % 6;
        std::vector<Formula> fs;
        for (int i = 0; i < 1 + round % 5; ++i) {
            fs.push_back(e.random_formula(rng, vars, 4));
            ASSERT_EQ(qsol_assert_formula(e.env, fs.back().term), 0);
        }
        qsol_result r = qsol_solve(e.env);
        ASSERT_EQ(r, count(fs, vars) > 0 ? QSOL_SAT : QSOL_UNSAT) << "round " << round;
        if (r == QSOL_SAT) {
            unsigned a = e.model_assignment(vars);
            for (auto &f : fs) {
                EXPECT_TRUE(f.eval(a)) << "round " << round;
                EXPECT_TRUE(qsol_term_is_true(e.env, qsol_get_model_value(e.env, f.term)));
            }
        } else {
            EXPECT_TRUE(QSOL_ERROR_TERM(qsol_get_model_value(e.env, e.atom(0))));
            EXPECT_STREQ(qsol_last_error_message(e.env), "model generation not enabled");
        }
    }
}

// Clauses put apart from the conjunction of a level's other formulas (and
// units among them, and clauses over atoms that an equivalence of the same
// level lets top-level propagation eliminate) answer as the conjunction
// does: drawn formulas and clauses over backtrack points against brute
// force, every model satisfying what is asserted.
TEST(Api, PlainClausesApartGiveTheAnswersOfTheConjunction)
{
    const int vars = 8;
    for (int round = 0; round < 80; ++round) {
        std::mt19937 rng(1201 + round);
        ApiEnv e;
        ASSERT_EQ(qsol_set_plain_clauses_apart(e.env, 1), 0);
        std::vector<std::vector<Formula>> frames(1);
        auto assert_formula = [&](Formula f) {
            ASSERT_EQ(qsol_assert_formula(e.env, f.term), 0);
            frames.back().push_back(f);
        };
        auto clause = [&] {
            qsol_term c = qsol_make_false(e.env);
            unsigned pos = 0, neg = 0;
            for (unsigned k = 1 + rng() % 3; k > 0; --k) {
                const int a = static_cast<int>(rng() % vars);
                const bool negated = rng() % 2 != 0;
                c = qsol_make_or(e.env, c, negated ? qsol_make_not(e.env, e.atom(a)) : e.atom(a));
                (negated ? neg : pos) |= 1u << a;
            }
            return Formula{c, [pos, neg](unsigned m) { return (m & pos) != 0 || (~m & neg) != 0; }};
        };
        for (int step = 0; step < 12; ++step) {
            const unsigned op = rng() % 6;
            if (op == 0) {
                ASSERT_EQ(qsol_push_backtrack_point(e.env), 0);
                frames.emplace_back();
            } else if (op == 1 && frames.size() > 1) {
                ASSERT_EQ(qsol_pop_backtrack_point(e.env), 0);
                frames.pop_back();
            } else if (op == 2) {
                const int a = static_cast<int>(rng() % vars), b = static_cast<int>(rng() % vars);
                assert_formula({qsol_make_iff(e.env, e.atom(a), e.atom(b)),
                                [a, b](unsigned m) { return ((m >> a) & 1u) == ((m >> b) & 1u); }});
            } else if (op == 3) {
                assert_formula(e.random_formula(rng, vars, 3));
            }
            for (unsigned k = rng() % 6; k > 0; --k) {
                assert_formula(clause());
            }
            std::vector<Formula> all;
            for (const auto &frame : frames) {
                all.insert(all.end(), frame.begin(), frame.end());
            }
            const qsol_result r = qsol_solve(e.env);
            ASSERT_EQ(r, count(all, vars) > 0 ? QSOL_SAT : QSOL_UNSAT) << "round " << round << " step " << step;
            if (r == QSOL_SAT) {
                const unsigned a = e.model_assignment(vars);
                for (const auto &f : all) {
                    EXPECT_TRUE(f.eval(a)) << "round " << round << " step " << step;
                }
            }
        }
    }
}

// Preferred atoms tried FALSE first, on a search that keeps its assignment
// from one answer to the next and backtracks one level at a conflict (the
// enumeration of minimal sets): the order of the preferred atoms drawn anew
// after each model keeps the assignment, and every model is still minimal
// against the polarity (brute force); the blocking ends in UNSAT where no
// assignment is left. A new order that is not the preferred atoms, each
// once, is refused.
TEST(Api, PreferredAtomsReorderedOnAKeptTrailGiveModelsMinimalAgainstThePolarity)
{
    const int vars = 10, preferred = 6;
    for (int round = 0; round < 120; ++round) {
        std::mt19937 rng(503 + round);
        ApiEnv e(Options{{"model_generation", "true"}, {"preprocessor.toplevel_propagation", "false"}});
        ASSERT_EQ(qsol_set_keep_search_trail(e.env, 1), 0);
        ASSERT_EQ(qsol_set_chronological_backtracking(e.env, round % 2), 0);
        std::vector<Formula> fs;
        for (int i = 0; i < 3 + round % 4; ++i) {
            fs.push_back(e.random_formula(rng, vars, 4));
            ASSERT_EQ(qsol_assert_formula(e.env, fs.back().term), 0);
        }
        std::vector<qsol_term> order;
        for (int i = 0; i < preferred; ++i) {
            order.push_back(e.atom(i));
            ASSERT_EQ(qsol_add_preferred_for_branching(e.env, e.atom(i)), 0);
            ASSERT_EQ(qsol_set_branching_polarity(e.env, e.atom(i), 0), 0);
        }
        const unsigned mask = (1u << preferred) - 1;
        for (int model = 0;; ++model) {
            ASSERT_LT(model, 1 << preferred) << "round " << round << ": a set found twice";
            const qsol_result r = qsol_solve_with_assumptions(e.env, nullptr, 0);
            ASSERT_EQ(r, count(fs, vars) > 0 ? QSOL_SAT : QSOL_UNSAT) << "round " << round;
            if (r != QSOL_SAT) {
                break;
            }
            const unsigned a = e.model_assignment(vars);
            const unsigned set = a & mask;
            for (unsigned b = 0; b < (1u << vars); ++b) {
                bool ok = true;
                for (auto &f : fs) {
                    ok = ok && f.eval(b);
                }
                EXPECT_FALSE(ok && (b & mask) != set && (b & mask & ~set) == 0)
                    << "round " << round << " model " << model << ": a model with fewer of the preferred atoms";
            }
            qsol_term clause = qsol_make_false(e.env);
            for (int i = 0; i < preferred; ++i) {
                if (((set >> i) & 1u) != 0) {
                    clause = qsol_make_or(e.env, clause, qsol_make_not(e.env, e.atom(i)));
                }
            }
            fs.push_back({clause, [set, mask](unsigned b) { return (b & mask & set) != set; }});
            std::shuffle(order.begin(), order.end(), rng);
            ASSERT_EQ(qsol_reorder_preferred_for_branching(e.env, order.data(), order.size()), 0)
                << qsol_last_error_message(e.env);
            ASSERT_EQ(qsol_assert_formula(e.env, clause), 0);
        }
    }
    ApiEnv e;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(qsol_add_preferred_for_branching(e.env, e.atom(i)), 0);
    }
    const std::vector<std::vector<qsol_term>> refused{
        {e.atom(0), e.atom(1)}, {e.atom(0), e.atom(1), e.atom(1)}, {e.atom(0), e.atom(1), e.atom(3)}};
    for (const auto &list : refused) {
        EXPECT_EQ(qsol_reorder_preferred_for_branching(e.env, list.data(), list.size()), -1);
    }
    const std::vector<qsol_term> fine{e.atom(2), e.atom(0), e.atom(1)};
    EXPECT_EQ(qsol_reorder_preferred_for_branching(e.env, fine.data(), fine.size()), 0);
}

// Preferred atoms tried FALSE first (or TRUE first): the search decides
// them before any other atom, so the atoms of each model it finds that go
// against the polarity form a set that no model's is a proper subset of.
// Each round blocks the models' sets in turn (a clause: one of them goes
// with the polarity) and holds every model against brute force. Without
// top-level propagation, which may replace an atom by another (an atom
// equal to another takes its value), whose polarity then decides.
TEST(Api, PreferredAtomsWithAPolarityGiveModelsMinimalAgainstIt)
{
    const int vars = 10, preferred = 5;
    static const char *const kModes[] = {"0", "1", "2"};
    for (int round = 0; round < 120; ++round) {
        std::mt19937 rng(71 + round);
        const int value = round % 2; // the polarity tried first
        ApiEnv e(Options{{"model_generation", "true"},
                         {"dpll.preprocessor.mode", kModes[round % 3]},
                         {"preprocessor.toplevel_propagation", "false"}});
        std::vector<Formula> fs;
        for (int i = 0; i < 3 + round % 4; ++i) {
            fs.push_back(e.random_formula(rng, vars, 4));
            ASSERT_EQ(qsol_assert_formula(e.env, fs.back().term), 0);
        }
        for (int i = 0; i < preferred; ++i) {
            ASSERT_EQ(qsol_add_preferred_for_branching(e.env, e.atom(i)), 0);
            ASSERT_EQ(qsol_set_branching_polarity(e.env, e.atom(i), value), 0);
        }
        // The atoms of an assignment that go against the polarity.
        auto against = [&](unsigned a) {
            const unsigned mask = (1u << preferred) - 1;
            return (value == 0 ? a : ~a) & mask;
        };
        for (int model = 0; model < 8; ++model) {
            const qsol_result r = qsol_solve_with_assumptions(e.env, nullptr, 0);
            const int n = count(fs, vars);
            ASSERT_EQ(r, n > 0 ? QSOL_SAT : QSOL_UNSAT) << "round " << round;
            if (r != QSOL_SAT) {
                break;
            }
            const unsigned a = e.model_assignment(vars);
            for (auto &f : fs) {
                ASSERT_TRUE(f.eval(a)) << "round " << round;
            }
            const unsigned set = against(a);
            for (unsigned b = 0; b < (1u << vars); ++b) {
                bool ok = true;
                for (auto &f : fs) {
                    ok = ok && f.eval(b);
                }
                const unsigned other = against(b);
                EXPECT_FALSE(ok && other != set && (other & ~set) == 0)
                    << "round " << round << " model " << model << ": a model against fewer of the preferred atoms ";
            }
            // Every assignment against all of the set's atoms is blocked.
            qsol_term clause = qsol_make_false(e.env);
            std::function<bool(unsigned)> keeps = [set, against](unsigned b) { return (against(b) & set) != set; };
            for (int i = 0; i < preferred; ++i) {
                if (((set >> i) & 1u) == 0) {
                    continue;
                }
                qsol_term with = value == 0 ? qsol_make_not(e.env, e.atom(i)) : e.atom(i);
                clause = qsol_make_or(e.env, clause, with);
            }
            fs.push_back({clause, keeps});
            ASSERT_EQ(qsol_assert_formula(e.env, clause), 0);
        }
    }
    ApiEnv e;
    const qsol_term both = qsol_make_and(e.env, e.atom(0), e.atom(1));
    EXPECT_EQ(qsol_set_branching_polarity(e.env, both, 0), -1) << "only a Boolean constant takes a polarity";
    EXPECT_EQ(qsol_set_branching_polarity(e.env, e.atom(0), -1), 0) << "the search's own choice again";
}

// Searches one after another with the search's assignment kept between
// them: each answer is brute force's, each model satisfies every assertion
// and assumption, and with preferred atoms under a polarity (given before
// the first search or after it) each model found without assumptions is
// minimal against it. Between the searches
// the model found is blocked (a clause over some of its atoms, the latest
// ones undone), and now and then the assumptions change, a formula that is
// no clause is asserted, a clause brings in a fresh atom, or a backtrack
// point is pushed or popped: each of them either meets the kept assignment
// or closes it first.
TEST(Api, SearchesGoingOnFromTheKeptAssignmentAgreeWithBruteForce)
{
    const int vars = 9;
    for (int round = 0; round < 160; ++round) {
        std::mt19937 rng(301 + round);
        const bool prefer = round % 2 == 0;
        const int value = round / 2 % 2; // the polarity tried first
        const int preferred = prefer ? 5 : 0;
        ApiEnv e(Options{{"model_generation", "true"}, {"preprocessor.toplevel_propagation", "false"}});
        ASSERT_EQ(qsol_set_keep_search_trail(e.env, 1), 0);
        std::vector<std::vector<Formula>> frames(1);
        auto all = [&] {
            std::vector<Formula> fs;
            for (const auto &frame : frames) {
                fs.insert(fs.end(), frame.begin(), frame.end());
            }
            return fs;
        };
        auto assert_formula = [&](Formula f) {
            ASSERT_EQ(qsol_assert_formula(e.env, f.term), 0);
            frames.back().push_back(f);
        };
        for (int i = 0; i < 2 + round % 3; ++i) {
            assert_formula(e.random_formula(rng, vars, 3));
        }
        auto against = [&](unsigned a) {
            const unsigned mask = (1u << preferred) - 1;
            return (value == 0 ? a : ~a) & mask;
        };
        // the preferences given before the first search or after it
        const int preferring_from = round % 4 < 2 ? 0 : 1;
        std::vector<int> assumed; // atom i assumed true (i + 1) or false (-(i + 1))
        for (int step = 0; step < 30; ++step) {
            if (step == preferring_from) {
                for (int i = 0; i < preferred; ++i) {
                    ASSERT_EQ(qsol_add_preferred_for_branching(e.env, e.atom(i)), 0);
                    ASSERT_EQ(qsol_set_branching_polarity(e.env, e.atom(i), value), 0);
                }
            }
            const unsigned op = step == 0 ? 12 : rng() % 12;
            if (op == 0) {
                ASSERT_EQ(qsol_push_backtrack_point(e.env), 0);
                frames.emplace_back();
            } else if (op == 1 && frames.size() > 1) {
                ASSERT_EQ(qsol_pop_backtrack_point(e.env), 0);
                frames.pop_back();
            } else if (op == 2) {
                assumed.clear();
                for (int k = static_cast<int>(rng() % 3); k > 0; --k) {
                    const int v = static_cast<int>(rng() % vars);
                    assumed.push_back(rng() % 2 == 0 ? v + 1 : -(v + 1));
                }
            } else if (op == 3) {
                assert_formula(e.random_formula(rng, vars, 3));
            } else if (op == 4) {
                // a clause with an atom no search has seen: it is free
                const int v = static_cast<int>(rng() % vars);
                assert_formula({qsol_make_or(e.env, e.atom(vars + step), e.atom(v)), [](unsigned) { return true; }});
                frames.back().pop_back();
            }
            std::vector<qsol_term> lits;
            for (int l : assumed) {
                const qsol_term a = e.atom(std::abs(l) - 1);
                lits.push_back(l > 0 ? a : qsol_make_not(e.env, a));
            }
            auto meets_assumptions = [&](unsigned a) {
                for (int l : assumed) {
                    if ((((a >> (std::abs(l) - 1)) & 1u) != 0) != (l > 0)) {
                        return false;
                    }
                }
                return true;
            };
            const std::vector<Formula> fs = all();
            auto holds = [&](unsigned a) {
                for (const auto &f : fs) {
                    if (!f.eval(a)) {
                        return false;
                    }
                }
                return meets_assumptions(a);
            };
            int n = 0;
            for (unsigned a = 0; a < (1u << vars); ++a) {
                n += holds(a) ? 1 : 0;
            }
            const qsol_result r = qsol_solve_with_assumptions(e.env, lits.data(), lits.size());
            ASSERT_EQ(r, n > 0 ? QSOL_SAT : QSOL_UNSAT) << "round " << round << " step " << step;
            if (r != QSOL_SAT) {
                continue;
            }
            const unsigned a = e.model_assignment(vars);
            ASSERT_TRUE(holds(a)) << "round " << round << " step " << step;
            if (prefer && step >= preferring_from && assumed.empty()) {
                const unsigned set = against(a);
                for (unsigned b = 0; b < (1u << vars); ++b) {
                    const unsigned other = against(b);
                    EXPECT_FALSE(holds(b) && other != set && (other & ~set) == 0)
                        << "round " << round << " step " << step << ": a model against fewer of the preferred atoms";
                }
            }
            // The model blocked on a random part of its atoms.
            qsol_term clause = qsol_make_false(e.env);
            unsigned part = 0;
            for (int i = 0; i < vars; ++i) {
                if (rng() % 3 != 0) {
                    part |= 1u << i;
                    const bool on = ((a >> i) & 1u) != 0;
                    clause = qsol_make_or(e.env, clause, on ? qsol_make_not(e.env, e.atom(i)) : e.atom(i));
                }
            }
            assert_formula({clause, [a, part](unsigned b) { return part != 0 && ((a ^ b) & part) != 0; }});
        }
    }
}

// Values read for a list in one call are the values read one by one, over
// answers one after another (the list read again as it was, or changed),
// with the rewrite trail growing (equivalences and units that top-level
// propagation eliminates atoms by) and shrinking again at pops: atoms, and
// now and then after them a negation, a compound formula and a number. Every
// model satisfies the assertions. The truths read for the list in one call
// are the values' where they tell one. A handle of another environment
// fails the whole call, every value the error term (every truth unknown).
TEST(Api, ModelValuesOfAListAreTheValuesOfEachTerm)
{
    const int vars = 8;
    std::size_t atoms_told = 0, atoms_read = 0;
    for (int round = 0; round < 60; ++round) {
        std::mt19937 rng(907 + round);
        ApiEnv e;
        ASSERT_EQ(qsol_set_keep_search_trail(e.env, round % 2), 0);
        const qsol_term number = qsol_make_number(e.env, "7");
        std::vector<std::vector<Formula>> frames(1);
        auto assert_formula = [&](Formula f) {
            ASSERT_EQ(qsol_assert_formula(e.env, f.term), 0);
            frames.back().push_back(f);
        };
        std::vector<qsol_term> list;
        // The atoms in some order (read off the search), then now and then
        // terms that only the model tells, which has it built.
        auto draw_list = [&] {
            list.clear();
            for (int i = 0; i < vars; ++i) {
                list.push_back(e.atom(i));
            }
            std::shuffle(list.begin(), list.end(), rng);
            if (rng() % 3 == 0) {
                list.push_back(qsol_make_not(e.env, e.atom(static_cast<int>(rng() % vars))));
                list.push_back(e.random_formula(rng, vars, 2).term);
                list.push_back(number);
            }
        };
        draw_list();
        assert_formula(e.random_formula(rng, vars, 3));
        for (int step = 0; step < 20; ++step) {
            const unsigned op = rng() % 8;
            if (op == 0) {
                ASSERT_EQ(qsol_push_backtrack_point(e.env), 0);
                frames.emplace_back();
            } else if (op == 1 && frames.size() > 1) {
                ASSERT_EQ(qsol_pop_backtrack_point(e.env), 0);
                frames.pop_back();
            } else if (op == 2) {
                const int a = static_cast<int>(rng() % vars), b = static_cast<int>(rng() % vars);
                assert_formula({qsol_make_iff(e.env, e.atom(a), e.atom(b)),
                                [a, b](unsigned m) { return ((m >> a) & 1u) == ((m >> b) & 1u); }});
            } else if (op == 3) {
                const int a = static_cast<int>(rng() % vars);
                assert_formula({e.atom(a), [a](unsigned m) { return ((m >> a) & 1u) != 0; }});
            } else if (op == 4) {
                draw_list();
            }
            if (qsol_solve(e.env) != QSOL_SAT) {
                continue;
            }
            // The truths first, as the answer left the search.
            atoms_read += static_cast<std::size_t>(vars);
            std::vector<signed char> truths(list.size());
            ASSERT_EQ(qsol_get_model_truths(e.env, list.data(), list.size(), truths.data()), 0)
                << qsol_last_error_message(e.env);
            std::vector<qsol_term> values(list.size());
            ASSERT_EQ(qsol_get_model_values(e.env, list.data(), list.size(), values.data()), 0)
                << qsol_last_error_message(e.env);
            for (std::size_t i = 0; i < list.size(); ++i) {
                const qsol_term one = qsol_get_model_value(e.env, list[i]);
                ASSERT_FALSE(QSOL_ERROR_TERM(one)) << qsol_last_error_message(e.env);
                EXPECT_EQ(one.repr, values[i].repr) << "round " << round << " step " << step << " term " << i;
                // A truth told is the value's; the number, no truth, tells none.
                const int truth = one.repr == qsol_make_true(e.env).repr    ? 1
                                  : one.repr == qsol_make_false(e.env).repr ? 0
                                                                            : -1;
                if (truth < 0 || truths[i] >= 0) {
                    EXPECT_EQ(truth, truths[i]) << "round " << round << " step " << step << " term " << i;
                }
                // The atoms, constants of the search, are read off it.
                if (i < static_cast<std::size_t>(vars) && truths[i] >= 0) {
                    ++atoms_told;
                }
            }
            const unsigned a = e.model_assignment(vars);
            for (const auto &frame : frames) {
                for (const auto &f : frame) {
                    EXPECT_TRUE(f.eval(a)) << "round " << round << " step " << step;
                }
            }
        }
    }
    ApiEnv e, other;
    ASSERT_EQ(qsol_assert_formula(e.env, e.atom(0)), 0);
    ASSERT_EQ(qsol_solve(e.env), QSOL_SAT);
    std::vector<qsol_term> list{e.atom(0), other.atom(0)};
    std::vector<qsol_term> values(2, e.atom(0));
    EXPECT_EQ(qsol_get_model_values(e.env, list.data(), list.size(), values.data()), -1);
    EXPECT_TRUE(QSOL_ERROR_TERM(values[0]) && QSOL_ERROR_TERM(values[1]));
    std::vector<signed char> truths(2, 1);
    EXPECT_EQ(qsol_get_model_truths(e.env, list.data(), list.size(), truths.data()), -1);
    EXPECT_EQ(truths, std::vector<signed char>(2, -1));
    // Many atoms' truths come off the search (some atoms are in no formula,
    // or eliminated with one that is): a read that told none would be no
    // read at all (39% told as written).
    EXPECT_GT(atoms_told, atoms_read / 4) << atoms_told << " of " << atoms_read;
}

// Model generation, with shallow incrementality when asked, and the DPLL
// engine's clause-level preprocessing in the given mode.
Options model_options(bool shallow, int preprocessing = 0)
{
    Options options{{"model_generation", "true"}};
    if (shallow) {
        options.emplace_back("shallow_incrementality", "true");
    }
    static const char *const modes[] = {"0", "1", "2"};
    options.emplace_back("dpll.preprocessor.mode", modes[preprocessing]);
    return options;
}

using ModelSetting = std::tuple<bool, int>;

class PushPop : public ::testing::TestWithParam<ModelSetting> {};

TEST_P(PushPop, SequencesAgreeWithBruteForce)
{
    std::mt19937 rng(23);
    Options options = model_options(std::get<0>(GetParam()), std::get<1>(GetParam()));
    for (int round = 0; round < 60; ++round) {
        ApiEnv e(options);
        int vars = 5;
        std::vector<std::vector<Formula>> frames(1);
        for (int step = 0; step < 15; ++step) {
            int op = static_cast<int>(rng() % 5);
            if (op == 0) {
                ASSERT_EQ(qsol_push_backtrack_point(e.env), 0);
                frames.emplace_back();
            } else if (op == 1 && frames.size() > 1) {
                ASSERT_EQ(qsol_pop_backtrack_point(e.env), 0);
                frames.pop_back();
            } else if (op == 2) {
                std::vector<Formula> all;
                for (auto &f : frames) {
                    all.insert(all.end(), f.begin(), f.end());
                }
                qsol_result r = qsol_solve(e.env);
                ASSERT_EQ(r, count(all, vars) > 0 ? QSOL_SAT : QSOL_UNSAT) << round << "/" << step;
                if (r == QSOL_SAT) {
                    unsigned a = e.model_assignment(vars);
                    for (auto &f : all) {
                        EXPECT_TRUE(f.eval(a));
                    }
                }
            } else {
                frames.back().push_back(e.random_formula(rng, vars, 3));
                ASSERT_EQ(qsol_assert_formula(e.env, frames.back().back().term), 0);
            }
            EXPECT_EQ(qsol_num_backtrack_points(e.env), static_cast<int>(frames.size()) - 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Api, PushPop, ::testing::Combine(::testing::Bool(), ::testing::Values(0, 1, 2)));

TEST(Api, FailedAssumptionsAndUnsatCores)
{
    std::mt19937 rng(29);
    int cores = 0;
    for (int round = 0; round < 80; ++round) {
        ApiEnv e(Options{{"unsat_core_generation", "1"}});
        int vars = 5;
        std::vector<Formula> fs;
        for (int i = 0; i < 6; ++i) {
            fs.push_back(e.random_formula(rng, vars, 3));
            ASSERT_EQ(qsol_assert_formula(e.env, fs.back().term), 0);
        }
        qsol_result r = qsol_solve(e.env);
        ASSERT_EQ(r, count(fs, vars) > 0 ? QSOL_SAT : QSOL_UNSAT);
        if (r != QSOL_UNSAT) {
            continue;
        }
        size_t n = 0;
        qsol_term *core = qsol_get_unsat_core(e.env, &n);
        ASSERT_NE(core, nullptr) << qsol_last_error_message(e.env);
        std::vector<Formula> in_core;
        for (size_t i = 0; i < n; ++i) {
            for (auto &f : fs) {
                if (f.term.repr == core[i].repr) {
                    in_core.push_back(f);
                    break;
                }
            }
        }
        EXPECT_EQ(in_core.size(), n) << "core holds only asserted formulas";
        EXPECT_EQ(count(in_core, vars), 0) << "round " << round;
        qsol_free(core);
        ++cores;
    }
    EXPECT_GT(cores, 5);

    for (int round = 0; round < 80; ++round) {
        ApiEnv e;
        int vars = 6;
        std::vector<Formula> fs{e.random_formula(rng, vars, 3), e.random_formula(rng, vars, 3)};
        for (auto &f : fs) {
            qsol_assert_formula(e.env, f.term);
        }
        std::vector<qsol_term> assumptions;
        std::vector<Formula> as;
        for (int v = 0; v < vars; ++v) {
            bool neg = rng() % 2 != 0;
            assumptions.push_back(neg ? qsol_make_not(e.env, e.atom(v)) : e.atom(v));
            as.push_back({assumptions.back(), [v, neg](unsigned a) { return (((a >> v) & 1u) != 0) != neg; }});
        }
        std::vector<Formula> all = fs;
        all.insert(all.end(), as.begin(), as.end());
        qsol_result r = qsol_solve_with_assumptions(e.env, assumptions.data(), assumptions.size());
        ASSERT_EQ(r, count(all, vars) > 0 ? QSOL_SAT : QSOL_UNSAT);
        if (r == QSOL_UNSAT && count(fs, vars) > 0) {
            size_t n = 0;
            qsol_term *failed = qsol_get_unsat_assumptions(e.env, &n);
            std::vector<Formula> subset = fs;
            for (size_t i = 0; i < n; ++i) {
                for (auto &a : as) {
                    if (a.term.repr == failed[i].repr) {
                        subset.push_back(a);
                    }
                }
            }
            EXPECT_EQ(count(subset, vars), 0) << "round " << round;
            qsol_free(failed);
            // Without the assumptions the formulas are satisfiable again.
            EXPECT_EQ(qsol_solve(e.env), QSOL_SAT);
        }
    }
}

class Enumerations : public ::testing::TestWithParam<ModelSetting> {};

TEST_P(Enumerations, AllSatAndDiversificationCountModels)
{
    std::mt19937 rng(31);
    Options options = model_options(std::get<0>(GetParam()), std::get<1>(GetParam()));
    for (int round = 0; round < 40; ++round) {
        ApiEnv e(options);
        int vars = 4;
        std::vector<Formula> fs{e.random_formula(rng, vars, 3)};
        // Inside a backtrack point, so that shallow labels guard the formula.
        ASSERT_EQ(qsol_push_backtrack_point(e.env), 0);
        qsol_assert_formula(e.env, fs[0].term);
        std::vector<qsol_term> important;
        for (int v = 0; v < vars; ++v) {
            important.push_back(e.atom(v));
        }
        int calls = 0;
        auto cb = [](qsol_term *, int size, void *data) {
            ++*static_cast<int *>(data);
            return size >= 0 ? 1 : 0;
        };
        ASSERT_EQ(qsol_push_backtrack_point(e.env), 0);
        int n = qsol_all_sat(e.env, important.data(), important.size(), cb, &calls);
        EXPECT_EQ(n, count(fs, vars)) << qsol_last_error_message(e.env);
        EXPECT_EQ(calls, n);
        ASSERT_EQ(qsol_pop_backtrack_point(e.env), 0);
        EXPECT_EQ(qsol_solve(e.env), count(fs, vars) > 0 ? QSOL_SAT : QSOL_UNSAT);

        int models = 0;
        auto mcb = [](qsol_model_iterator it, void *data) {
            while (qsol_model_iterator_has_next(it)) {
                qsol_term t, v;
                qsol_model_iterator_next(it, &t, &v);
            }
            ++*static_cast<int *>(data);
            return 1;
        };
        ASSERT_EQ(qsol_push_backtrack_point(e.env), 0);
        int d = qsol_diversify(e.env, important.data(), important.size(), mcb, &models);
        EXPECT_EQ(d, count(fs, vars)) << qsol_last_error_message(e.env);
        EXPECT_EQ(models, d);
        ASSERT_EQ(qsol_pop_backtrack_point(e.env), 0);
        ASSERT_EQ(qsol_pop_backtrack_point(e.env), 0);
        EXPECT_EQ(qsol_solve(e.env), QSOL_SAT);
    }
}

INSTANTIATE_TEST_SUITE_P(Api, Enumerations, ::testing::Combine(::testing::Bool(), ::testing::Values(0, 1)));

TEST(Api, MisuseGivesErrorsNotCrashes)
{
    ApiEnv a, b;
    qsol_term pa = a.atom(0);
    // a term of another environment
    EXPECT_TRUE(QSOL_ERROR_TERM(qsol_make_not(b.env, pa)));
    EXPECT_NE(std::string(qsol_last_error_message(b.env)).find("another environment"), std::string::npos);
    EXPECT_EQ(qsol_assert_formula(b.env, pa), -1);
    // a wrong sort
    qsol_decl xd = qsol_declare_function(a.env, "x", qsol_get_integer_type(a.env));
    qsol_term x = qsol_make_constant(a.env, xd);
    EXPECT_TRUE(QSOL_ERROR_TERM(qsol_make_and(a.env, x, pa)));
    EXPECT_STRNE(qsol_last_error_message(a.env), "");
    EXPECT_EQ(qsol_assert_formula(a.env, x), -1);
    // the message stays after successful calls
    std::string msg = qsol_last_error_message(a.env);
    EXPECT_FALSE(QSOL_ERROR_TERM(qsol_make_not(a.env, pa)));
    EXPECT_EQ(msg, qsol_last_error_message(a.env));
    // null handles and popping with no backtrack point
    EXPECT_TRUE(QSOL_ERROR_TERM(qsol_make_not(a.env, qsol_term{nullptr})));
    EXPECT_EQ(qsol_pop_backtrack_point(a.env), -1);
    EXPECT_STREQ(qsol_last_error_message(a.env), "no backtrack points to pop");
    // the same name with another type
    EXPECT_TRUE(QSOL_ERROR_DECL(qsol_declare_function(a.env, "x", qsol_get_bool_type(a.env))));
    // assumptions must be literals
    qsol_term conj = qsol_make_and(a.env, pa, a.atom(1));
    EXPECT_EQ(qsol_solve_with_assumptions(a.env, &conj, 1), QSOL_UNKNOWN);
    EXPECT_STREQ(qsol_last_error_message(a.env), "assumptions can only be literals");
    // unsat cores need their option
    EXPECT_EQ(qsol_get_unsat_core(a.env, nullptr), nullptr);
    EXPECT_STREQ(qsol_last_error_message(a.env), "unsat core generation not enabled");
    // a destroyed environment
    qsol_config cfg = qsol_create_config();
    qsol_env gone = qsol_create_env(cfg);
    qsol_destroy_config(cfg);
    qsol_destroy_env(gone);
    EXPECT_TRUE(QSOL_ERROR_TERM(qsol_make_true(gone)));
    EXPECT_EQ(qsol_solve(gone), QSOL_UNKNOWN);
    qsol_destroy_env(gone);
    qsol_destroy_env(qsol_env{nullptr});
    qsol_destroy_config(qsol_config{nullptr});
}

// An environment destroyed on another thread is refused on the thread that
// used it last (which remembers the last environment it found live), and
// environments made and destroyed on several threads at once stay apart.
TEST(Api, EnvironmentsAcrossThreads)
{
    qsol_config cfg = qsol_create_config();
    qsol_env used = qsol_create_env(cfg);
    EXPECT_FALSE(QSOL_ERROR_TERM(qsol_make_true(used)));
    std::thread([used] { qsol_destroy_env(used); }).join();
    EXPECT_TRUE(QSOL_ERROR_TERM(qsol_make_true(used)));
    qsol_env next = qsol_create_env(cfg);
    EXPECT_FALSE(QSOL_ERROR_TERM(qsol_make_true(next)));
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([] {
            qsol_config own_cfg = qsol_create_config();
            for (int i = 0; i < 200; ++i) {
                qsol_env own = qsol_create_env(own_cfg);
                EXPECT_FALSE(QSOL_ERROR_TERM(qsol_make_true(own)));
                qsol_destroy_env(own);
                EXPECT_TRUE(QSOL_ERROR_TERM(qsol_make_true(own)));
            }
            qsol_destroy_config(own_cfg);
        });
    }
    for (std::thread &t : workers) {
        t.join();
    }
    EXPECT_FALSE(QSOL_ERROR_TERM(qsol_make_true(next)));
    qsol_destroy_env(next);
    qsol_destroy_config(cfg);
}

TEST(Api, Configurations)
{
    qsol_config cfg = qsol_create_config();
    EXPECT_EQ(qsol_set_option(cfg, "no_such_option", "1"), -1);
    EXPECT_EQ(qsol_set_option(cfg, "model_generation", "true"), 0);
    qsol_destroy_config(cfg);
    EXPECT_TRUE(QSOL_ERROR_CONFIG(qsol_parse_config("no_such_option = 1\n")));
    EXPECT_TRUE(QSOL_ERROR_CONFIG(qsol_create_default_config(nullptr)));
    EXPECT_TRUE(QSOL_ERROR_CONFIG(qsol_parse_config_file(nullptr)));
    {
        // An endless input is refused, not buffered.
        FILE *zeros = std::fopen("/dev/zero", "rb");
        ASSERT_NE(zeros, nullptr);
        EXPECT_TRUE(QSOL_ERROR_CONFIG(qsol_parse_config_file(zeros)));
        std::fclose(zeros);
    }
    qsol_config parsed = qsol_parse_config("model_generation = true\n");
    ASSERT_FALSE(QSOL_ERROR_CONFIG(parsed));
    qsol_env env = qsol_create_env(parsed);
    qsol_destroy_config(parsed);
    ApiEnv holder; // a second environment alongside
    qsol_decl d = qsol_declare_function(env, "p", qsol_get_bool_type(env));
    qsol_term p = qsol_make_constant(env, d);
    qsol_assert_formula(env, p);
    EXPECT_EQ(qsol_solve(env), QSOL_SAT);
    EXPECT_TRUE(qsol_term_is_true(env, qsol_get_model_value(env, p)));
    char *stats = qsol_get_search_stats(env);
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(std::string(stats).rfind(":sat-checks 1\n", 0), 0u);
    qsol_free(stats);
    char *version = qsol_get_version();
    EXPECT_NE(version, nullptr);
    qsol_free(version);
    EXPECT_EQ(qsol_reset_env(env), 0);
    EXPECT_EQ(qsol_solve(env), QSOL_SAT);
    qsol_destroy_env(env);
}

} // namespace

namespace {

// Interpolants of random unsatisfiable A/B splits: A implies I, I and B are
// unsatisfiable, checked by brute force over the atoms.
TEST(Api, InterpolantsSeparateTheTwoSides)
{
    std::mt19937 rng(43);
    int checked = 0;
    for (int round = 0; round < 120 && checked < 25; ++round) {
        ApiEnv e(Options{{"interpolation", "true"}});
        int vars = 5;
        int ga = qsol_create_itp_group(e.env);
        int gb = qsol_create_itp_group(e.env);
        ASSERT_GE(ga, 0) << qsol_last_error_message(e.env);
        std::vector<Formula> a, b;
        ASSERT_EQ(qsol_set_itp_group(e.env, ga), 0);
        for (int i = 0; i < 3; ++i) {
            a.push_back(e.random_formula(rng, vars, 3));
            qsol_assert_formula(e.env, a.back().term);
        }
        ASSERT_EQ(qsol_set_itp_group(e.env, gb), 0);
        for (int i = 0; i < 3; ++i) {
            b.push_back(e.random_formula(rng, vars, 3));
            qsol_assert_formula(e.env, b.back().term);
        }
        std::vector<Formula> all = a;
        all.insert(all.end(), b.begin(), b.end());
        qsol_result r = qsol_solve(e.env);
        ASSERT_EQ(r, count(all, vars) > 0 ? QSOL_SAT : QSOL_UNSAT);
        if (r != QSOL_UNSAT) {
            EXPECT_TRUE(QSOL_ERROR_TERM(qsol_get_interpolant(e.env, &ga, 1)));
            EXPECT_STREQ(qsol_last_error_message(e.env), "the environment status is not UNSAT");
            continue;
        }
        qsol_term itp = qsol_get_interpolant(e.env, &ga, 1);
        ASSERT_FALSE(QSOL_ERROR_TERM(itp)) << qsol_last_error_message(e.env);
        // I's value under an assignment: solve I together with the
        // assignment's literals as assumptions in a second environment.
        qsol_config cfg = qsol_create_config();
        qsol_env check = qsol_create_env(cfg);
        qsol_destroy_config(cfg);
        qsol_term copy = qsol_make_copy_from(check, itp, e.env);
        ASSERT_FALSE(QSOL_ERROR_TERM(copy)) << qsol_last_error_message(check);
        qsol_assert_formula(check, copy);
        for (unsigned asg = 0; asg < (1u << vars); ++asg) {
            std::vector<qsol_term> lits;
            for (int v = 0; v < vars; ++v) {
                qsol_term atom = qsol_make_copy_from(check, e.atom(v), e.env);
                lits.push_back(((asg >> v) & 1u) ? atom : qsol_make_not(check, atom));
            }
            bool i_true = qsol_solve_with_assumptions(check, lits.data(), lits.size()) == QSOL_SAT;
            bool a_true = std::all_of(a.begin(), a.end(), [&](Formula &f) { return f.eval(asg); });
            bool b_true = std::all_of(b.begin(), b.end(), [&](Formula &f) { return f.eval(asg); });
            EXPECT_TRUE(!a_true || i_true) << "A implies I, round " << round;
            EXPECT_TRUE(!(i_true && b_true)) << "I and B are unsatisfiable, round " << round;
        }
        qsol_destroy_env(check);
        ++checked;
    }
    EXPECT_GT(checked, 5);
}

TEST(Api, InterpolationNeedsItsOptionAndAGroup)
{
    ApiEnv plain;
    EXPECT_EQ(qsol_create_itp_group(plain.env), -1);
    EXPECT_STREQ(qsol_last_error_message(plain.env), "Interpolation not enabled in this environment");
    ApiEnv e(Options{{"interpolation", "true"}});
    EXPECT_EQ(qsol_assert_formula(e.env, e.atom(0)), -1);
    EXPECT_STREQ(qsol_last_error_message(e.env), "Interpolation enabled, but no interpolation group set");
    EXPECT_EQ(qsol_set_itp_group(e.env, 3), -1);
    EXPECT_STREQ(qsol_last_error_message(e.env), "Invalid interpolation group");
    // A group whose formula is false: the interpolant is false for it.
    int g0 = qsol_create_itp_group(e.env);
    int g1 = qsol_create_itp_group(e.env);
    qsol_set_itp_group(e.env, g0);
    qsol_assert_formula(e.env, qsol_make_false(e.env));
    qsol_set_itp_group(e.env, g1);
    qsol_assert_formula(e.env, e.atom(0));
    EXPECT_EQ(qsol_solve(e.env), QSOL_UNSAT);
    EXPECT_TRUE(qsol_term_is_false(e.env, qsol_get_interpolant(e.env, &g0, 1)));
    EXPECT_TRUE(qsol_term_is_true(e.env, qsol_get_interpolant(e.env, &g1, 1)));
}

} // namespace

namespace {

TEST(Api, ProofsOfUnsatisfiabilityWalkDownToClauseHypotheses)
{
    ApiEnv e(Options{{"proof_generation", "true"}});
    qsol_term a = e.atom(0), b = e.atom(1);
    qsol_assert_formula(e.env, qsol_make_or(e.env, a, b));
    qsol_assert_formula(e.env, qsol_make_or(e.env, qsol_make_not(e.env, a), b));
    qsol_assert_formula(e.env, qsol_make_or(e.env, a, qsol_make_not(e.env, b)));
    qsol_assert_formula(e.env, qsol_make_or(e.env, qsol_make_not(e.env, a), qsol_make_not(e.env, b)));
    ASSERT_EQ(qsol_solve(e.env), QSOL_UNSAT);
    qsol_proof_manager pm = qsol_get_proof_manager(e.env);
    ASSERT_FALSE(QSOL_ERROR_PROOF_MANAGER(pm)) << qsol_last_error_message(e.env);
    qsol_proof root = qsol_get_proof(pm);
    ASSERT_FALSE(QSOL_ERROR_PROOF(root));
    EXPECT_STREQ(qsol_proof_get_name(root), "res-chain");
    // Every path ends in clause hypotheses whose leaves are literal terms.
    std::vector<qsol_proof> stack{root};
    int hyps = 0;
    while (!stack.empty()) {
        qsol_proof p = stack.back();
        stack.pop_back();
        if (qsol_proof_is_term(p)) {
            EXPECT_FALSE(QSOL_ERROR_TERM(qsol_proof_get_term(p)));
            continue;
        }
        std::string name = qsol_proof_get_name(p);
        EXPECT_TRUE(name == "res-chain" || name == "clause-hyp") << name;
        hyps += name == "clause-hyp" ? 1 : 0;
        for (int i = 0; i < qsol_proof_get_arity(p); ++i) {
            stack.push_back(qsol_proof_get_child(p, static_cast<size_t>(i)));
        }
    }
    EXPECT_GE(hyps, 3);
    qsol_destroy_proof_manager(pm);
}

// Functions and arithmetic: the arithmetic's refutation rests on an equality
// the equality theory derived by congruence, and the proof shows the chain:
// the arithmetic's proof, then the equality and the equality theory's proof.
TEST(Api, ProofsOfCombinedTheoriesShowTheirChains)
{
    ApiEnv e(Options{{"proof_generation", "true"}});
    qsol_term f = qsol_from_smtlib2(e.env, "(declare-fun x () Real)(declare-fun y () Real)"
                                           "(declare-fun f (Real) Real)"
                                           "(assert (and (or (= x y) (< 2 y)) (<= y 2) (<= (f x) 0) (<= 1 (f y))))");
    ASSERT_FALSE(QSOL_ERROR_TERM(f)) << qsol_last_error_message(e.env);
    qsol_assert_formula(e.env, f);
    ASSERT_EQ(qsol_solve(e.env), QSOL_UNSAT);
    qsol_proof_manager pm = qsol_get_proof_manager(e.env);
    ASSERT_FALSE(QSOL_ERROR_PROOF_MANAGER(pm)) << qsol_last_error_message(e.env);
    std::vector<qsol_proof> stack{qsol_get_proof(pm)};
    int chains = 0;
    while (!stack.empty()) {
        qsol_proof p = stack.back();
        stack.pop_back();
        if (QSOL_ERROR_PROOF(p) || qsol_proof_is_term(p)) {
            continue;
        }
        const int n = qsol_proof_get_arity(p);
        if (std::string(qsol_proof_get_name(p)) == "nelson-oppen") {
            ++chains;
            ASSERT_EQ(n, 3);
            EXPECT_FALSE(qsol_proof_is_term(qsol_proof_get_child(p, 0)));
            EXPECT_TRUE(qsol_proof_is_term(qsol_proof_get_child(p, 1)));
            EXPECT_STREQ(qsol_proof_get_name(qsol_proof_get_child(p, 2)), "euf-neq");
        }
        for (int i = 0; i < n; ++i) {
            stack.push_back(qsol_proof_get_child(p, static_cast<size_t>(i)));
        }
    }
    EXPECT_GT(chains, 0);
    qsol_destroy_proof_manager(pm);
}

// A list of terms read again as it was is not checked again, unless terms
// were collected since: a term of the list collected then makes the read
// fail, as a term never made would.
TEST(Api, AListReadAgainAfterACollectionIsCheckedAgain)
{
    ApiEnv e;
    qsol_term p = e.atom(0), q = e.atom(1);
    qsol_assert_formula(e.env, qsol_make_or(e.env, p, q));
    ASSERT_EQ(qsol_solve(e.env), QSOL_SAT);
    std::vector<qsol_term> list{p, qsol_make_and(e.env, p, q)};
    std::vector<qsol_term> values(list.size());
    for (int read = 0; read < 2; ++read) {
        ASSERT_EQ(qsol_get_model_values(e.env, list.data(), list.size(), values.data()), 0)
            << qsol_last_error_message(e.env);
        EXPECT_EQ(values[0].repr, qsol_get_model_value(e.env, p).repr);
    }
    ASSERT_EQ(qsol_collect_garbage(e.env, &p, 1), 0) << qsol_last_error_message(e.env);
    ASSERT_EQ(qsol_solve(e.env), QSOL_SAT);
    EXPECT_EQ(qsol_get_model_values(e.env, list.data(), list.size(), values.data()), -1);
    EXPECT_TRUE(QSOL_ERROR_TERM(values[0]) && QSOL_ERROR_TERM(values[1]));
    ASSERT_EQ(qsol_get_model_values(e.env, list.data(), 1, values.data()), 0) << qsol_last_error_message(e.env);
    EXPECT_EQ(values[0].repr, qsol_get_model_value(e.env, p).repr);
}

// A list read model after model through its changes: blocking one model
// after another on a search that keeps its assignment (or not), with a
// backtrack point pushed and popped, atoms made in between and another
// list read between two reads now and then. Each read's values are
// those of a whole read of the list, and the positions not listed as
// rewritten kept their values. A list of atoms alone on a kept trail has
// far fewer positions rewritten than read; a list with a term that only
// the model tells has every position rewritten.
TEST(Api, ModelValueChangesGiveTheValuesOfAWholeRead)
{
    const int vars = 14;
    long long rewritten = 0, read = 0;
    for (int round = 0; round < 60; ++round) {
        std::mt19937 rng(911 + round);
        const bool kept = round % 3 != 2, compound = round % 5 == 4;
        ApiEnv e(
            Options{{"model_generation", "true"}, {"preprocessor.toplevel_propagation", round % 2 ? "true" : "false"}});
        ASSERT_EQ(qsol_set_keep_search_trail(e.env, kept ? 1 : 0), 0);
        for (int i = 0; i < 2 + round % 3; ++i) {
            ASSERT_EQ(qsol_assert_formula(e.env, e.random_formula(rng, vars, 3).term), 0);
        }
        for (int i = 0; i < vars; ++i) {
            ASSERT_EQ(qsol_add_preferred_for_branching(e.env, e.atom(i)), 0);
            ASSERT_EQ(qsol_set_branching_polarity(e.env, e.atom(i), 0), 0);
        }
        std::vector<qsol_term> list;
        for (int i = 0; i < vars; ++i) {
            list.push_back(e.atom(i));
        }
        list.push_back(e.atom(3)); // twice
        if (compound) {
            list.push_back(qsol_make_and(e.env, e.atom(0), qsol_make_not(e.env, e.atom(1))));
        }
        const std::size_t n = list.size();
        std::vector<qsol_term> values(n), whole(n), before(n), other(2);
        std::vector<std::size_t> changed(n);
        bool first = true, pushed = false;
        for (int model = 0; model < 40; ++model) {
            if (model == 10) {
                ASSERT_EQ(qsol_push_backtrack_point(e.env), 0);
                ASSERT_EQ(qsol_assert_formula(e.env, qsol_make_or(e.env, e.atom(vars), e.atom(0))), 0);
                pushed = true;
            }
            if (model == 20 && pushed) {
                ASSERT_EQ(qsol_pop_backtrack_point(e.env), 0);
                pushed = false;
            }
            if (qsol_solve(e.env) != QSOL_SAT) {
                break;
            }
            if (model % 7 == 3) {
                const qsol_term pair[2] = {e.atom(1), e.atom(2)};
                ASSERT_EQ(qsol_get_model_values(e.env, pair, 2, other.data()), 0);
            }
            before = values;
            std::size_t num = 0;
            ASSERT_EQ(
                qsol_get_model_value_changes(e.env, list.data(), n, values.data(), first ? 1 : 0, changed.data(), &num),
                0)
                << qsol_last_error_message(e.env);
            ASSERT_LE(num, n);
            std::vector<bool> listed(n, false);
            for (std::size_t c = 0; c < num; ++c) {
                ASSERT_LT(changed[c], n);
                listed[changed[c]] = true;
            }
            ASSERT_EQ(qsol_get_model_values(e.env, list.data(), n, whole.data()), 0);
            for (std::size_t i = 0; i < n; ++i) {
                EXPECT_EQ(values[i].repr, whole[i].repr)
                    << "round " << round << " model " << model << " position " << i;
                EXPECT_TRUE(listed[i] || first || values[i].repr == before[i].repr);
            }
            if (first || compound) {
                EXPECT_EQ(num, n) << "round " << round << " model " << model;
            }
            if (kept && !compound && !first) {
                rewritten += static_cast<long long>(num);
                read += static_cast<long long>(n);
            }
            first = false;
            // The model blocked: one of its atoms the other way.
            qsol_term clause = qsol_make_false(e.env);
            for (int i = 0; i < vars; ++i) {
                const bool on = qsol_term_is_true(e.env, whole[static_cast<std::size_t>(i)]);
                clause = qsol_make_or(e.env, clause, on ? qsol_make_not(e.env, e.atom(i)) : e.atom(i));
            }
            ASSERT_EQ(qsol_assert_formula(e.env, clause), 0);
        }
    }
    EXPECT_GT(read, 0);
    EXPECT_LT(rewritten * 2, read) << rewritten << " of " << read;
}

TEST(Api, GarbageCollectionKeepsTheAssertionsAndTheRoots)
{
    ApiEnv e;
    qsol_term p = e.atom(0), q = e.atom(1);
    qsol_assert_formula(e.env, qsol_make_or(e.env, p, q));
    ASSERT_EQ(qsol_push_backtrack_point(e.env), 0);
    qsol_assert_formula(e.env, qsol_make_not(e.env, p));
    ASSERT_EQ(qsol_solve(e.env), QSOL_SAT);
    ASSERT_EQ(qsol_collect_garbage(e.env, &q, 1), 0) << qsol_last_error_message(e.env);
    EXPECT_EQ(qsol_solve(e.env), QSOL_SAT);
    EXPECT_TRUE(qsol_term_is_true(e.env, qsol_get_model_value(e.env, q)));
    EXPECT_EQ(qsol_num_backtrack_points(e.env), 1);
    ASSERT_EQ(qsol_pop_backtrack_point(e.env), 0);
    qsol_assert_formula(e.env, qsol_make_not(e.env, q));
    EXPECT_EQ(qsol_solve(e.env), QSOL_SAT);
    EXPECT_TRUE(qsol_term_is_true(e.env, qsol_get_model_value(e.env, p)));
}

} // namespace

namespace {

TEST(Api, TerminationStopsASearchAndTheNextSearchStartsAfresh)
{
    ApiEnv e;
    // A pigeon-hole problem keeps the engine busy long enough to be asked.
    const int holes = 7;
    std::vector<std::vector<qsol_term>> in(holes + 1);
    int id = 0;
    for (int p = 0; p <= holes; ++p) {
        qsol_term some = qsol_make_false(e.env);
        for (int h = 0; h < holes; ++h) {
            in[p].push_back(e.atom(id++));
            some = qsol_make_or(e.env, some, in[p].back());
        }
        qsol_assert_formula(e.env, some);
    }
    for (int h = 0; h < holes; ++h) {
        for (int p = 0; p <= holes; ++p) {
            for (int q = p + 1; q <= holes; ++q) {
                qsol_assert_formula(e.env, qsol_make_not(e.env, qsol_make_and(e.env, in[p][h], in[q][h])));
            }
        }
    }
    int asked = 0;
    auto stop = [](void *data) { return ++*static_cast<int *>(data) > 2 ? 1 : 0; };
    ASSERT_EQ(qsol_set_termination_test(e.env, stop, &asked), 0);
    EXPECT_EQ(qsol_solve(e.env), QSOL_UNKNOWN);
    EXPECT_STREQ(qsol_last_error_message(e.env), "user-requested termination");
    ASSERT_EQ(qsol_set_termination_test(e.env, nullptr, nullptr), 0);
    EXPECT_EQ(qsol_solve(e.env), QSOL_UNSAT);
}

TEST(Api, TheProcessStopTestStopsASearchOfAnyEnvironment)
{
    ApiEnv e;
    qsol_term a = e.atom(0), b = e.atom(1);
    qsol_assert_formula(e.env, qsol_make_or(e.env, a, b));
    qsol_assert_formula(e.env, qsol_make_not(e.env, qsol_make_and(e.env, a, b)));
    qsol_set_process_stop_test([] { return 1; });
    EXPECT_EQ(qsol_solve(e.env), QSOL_UNKNOWN);
    qsol_set_process_stop_test(nullptr);
    EXPECT_EQ(qsol_solve(e.env), QSOL_SAT);
}

} // namespace

namespace {

TEST(Api, SharedEnvironmentsUseOneTermManager)
{
    qsol_config cfg = qsol_create_config();
    qsol_set_option(cfg, "model_generation", "true");
    qsol_env owner = qsol_create_env(cfg);
    qsol_env shared = qsol_create_shared_env(cfg, owner);
    qsol_destroy_config(cfg);
    ASSERT_FALSE(QSOL_ERROR_ENV(shared));
    qsol_decl d = qsol_declare_function(owner, "p", qsol_get_bool_type(owner));
    qsol_term p = qsol_make_constant(owner, d);
    // Terms of the owner are terms of the sharer too; the assertions are not.
    EXPECT_EQ(qsol_assert_formula(shared, qsol_make_not(shared, p)), 0);
    EXPECT_EQ(qsol_assert_formula(owner, p), 0);
    EXPECT_EQ(qsol_solve(owner), QSOL_SAT);
    EXPECT_EQ(qsol_solve(shared), QSOL_SAT);
    EXPECT_TRUE(qsol_term_is_false(shared, qsol_get_model_value(shared, p)));
    // Destroying the owner first takes the sharer with it.
    qsol_destroy_env(owner);
    EXPECT_EQ(qsol_solve(shared), QSOL_UNKNOWN);
    qsol_destroy_env(shared);
}

} // namespace

namespace {

TEST(Api, NumbersComeBackAsGmpRationals)
{
    ApiEnv e;
    const char *texts[] = {"0", "-7", "3/4", "-5/10", "123456789012345678901234567890",
                           "-98765432109876543210/3"};
    for (const char *text : texts) {
        qsol_term n = qsol_make_number(e.env, text);
        ASSERT_FALSE(QSOL_ERROR_TERM(n)) << text;
        mpq_t got;
        mpq_t want;
        mpq_init(got);
        mpq_init(want);
        mpq_set_str(want, text, 10);
        mpq_canonicalize(want);
        EXPECT_EQ(qsol_term_to_number(e.env, n, got), 0) << text;
        EXPECT_EQ(mpq_equal(got, want), 1) << text;
        mpq_clear(got);
        mpq_clear(want);
    }
    qsol_term p = qsol_make_constant(e.env, qsol_declare_function(e.env, "p", qsol_get_bool_type(e.env)));
    mpq_t out;
    mpq_init(out);
    EXPECT_EQ(qsol_term_to_number(e.env, p, out), -1);
    mpq_clear(out);
}

} // namespace
