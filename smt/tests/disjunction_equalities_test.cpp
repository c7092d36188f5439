// Shared equalities of top-level disjunctions: which equalities a table of
// shapes yields, and on random formulas over two-bit words that the solver's
// answer (with the pass in its preprocessing) matches exhaustive evaluation
// and that its models satisfy the formula.
#include "smt/env/Environment.h"
#include "smt/preprocess/DisjunctionEqualities.h"
#include "term_brute_force.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace qsol {
namespace {

// The manager is declared first because the initializers of the five constants call var, which
// already needs it. All constants share one four-bit type, so any two of them can be equated.
struct Words {
    TermManager tm;
    Term *a = var("a"), *b = var("b"), *c = var("c"), *d = var("d"), *e = var("e");
    Term *var(const char *name) { return tm.make_constant(tm.make_symbol(name, tm.get_bv_type(4))); }
    Term *eq(Term *x, Term *y) { return tm.make_equal(x, y); }
    Term *conj(Term *x, Term *y) { return tm.make_and(x, y); }
    Term *disj(Term *x, Term *y) { return tm.make_or(x, y); }
};

// Holds functions instead of terms because the parameter table is built before a test has a term
// manager; each test builds the formula and the expected equality in its own Words.
struct Shape {
    const char *name;
    std::function<Term *(Words &)> formula;
    std::function<Term *(Words &)> added; // null: nothing is added
};

// Lets the test framework print a parameter by name instead of dumping its bytes; it has to be in
// the namespace of Shape to be found.
std::ostream &operator<<(std::ostream &os, const Shape &s) { return os << s.name; }

class DisjunctionEqualities : public ::testing::TestWithParam<Shape> {};

TEST_P(DisjunctionEqualities, AddsTheSharedEqualities)
{
    Words w;
    const Shape &s = GetParam();
    Term *f = s.formula(w);
    // The comparison is by pointer, so the added equality must come as the second argument of the
    // conjunction, after the untouched formula. Without an expected equality, the very same term
    // must come back.
    Term *expected = s.added ? w.tm.make_and(f, s.added(w)) : f;
    Term *got = add_disjunction_equalities(w.tm, f);
    EXPECT_EQ(got, expected) << w.tm.term_to_string(got);
}

// Wraps an expression over w into a function. Commas in the expression must be inside parentheses,
// or the preprocessor takes them as argument separators.
#define F(expr) [](Words & w) -> Term * { return expr; }

// Each disjunct splits the constants into classes of equals, and a pair is shared if it falls in
// one class everywhere. In the diamond the classes are {a, b, c} and {a, d, c}, which leaves a =
// c. With three disjuncts, {a, b, c}, {a, c} and {a, c, e} again leave a = c, while {b, d} in the
// last one adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DisjunctionEqualities,
    ::testing::Values(
        Shape{"diamond", F(w.disj(w.conj(w.eq(w.a, w.b), w.eq(w.b, w.c)), w.conj(w.eq(w.a, w.d), w.eq(w.d, w.c)))),
              F(w.eq(w.a, w.c))},
        Shape{"under_a_conjunction",
              F(w.conj(w.eq(w.d, w.e), w.disj(w.conj(w.eq(w.a, w.b), w.eq(w.b, w.c)), w.eq(w.c, w.a)))),
              F(w.eq(w.a, w.c))},
        Shape{"three_disjuncts_nested",
              F(w.disj(w.disj(w.conj(w.eq(w.a, w.b), w.eq(w.b, w.c)), w.eq(w.a, w.c)),
                       w.conj(w.eq(w.c, w.e), w.conj(w.eq(w.e, w.a), w.eq(w.d, w.b))))),
              F(w.eq(w.a, w.c))},
        Shape{"one_disjunct_breaks_the_class",
              F(w.disj(w.conj(w.eq(w.a, w.b), w.eq(w.b, w.c)), w.conj(w.eq(w.a, w.b), w.eq(w.d, w.c)))),
              F(w.eq(w.a, w.b))},
        Shape{"disjunct_without_equality", F(w.disj(w.eq(w.a, w.b), w.tm.make_bv_ult(w.a, w.b))), nullptr},
        Shape{"disequality_implies_nothing",
              F(w.disj(w.conj(w.eq(w.a, w.b), w.eq(w.b, w.c)), w.conj(w.eq(w.a, w.d), w.tm.make_not(w.eq(w.d, w.c))))),
              nullptr},
        Shape{"negated_disjunction_left_alone",
              F(w.tm.make_not(w.disj(w.conj(w.eq(w.a, w.b), w.eq(w.b, w.c)), w.conj(w.eq(w.a, w.d), w.eq(w.d, w.c))))),
              nullptr}),
    [](const ::testing::TestParamInfo<Shape> &info) { return std::string(info.param.name); });

TEST(DisjunctionEqualitiesSolver, AgreesWithEvaluationOnRandomFormulas)
{
    // The fixed seed repeats the same formulas from run to run, so a failing round can be
    // reproduced.
    std::mt19937 rng(99);
    for (int round = 0; round < 150; ++round) {
        Configuration config;
        // Has to be set before the environment is built from config, as the models are read back
        // below.
        config.model_generation = true;
        Environment env(config);
        TermManager &tm = env.get_term_manager();
        std::vector<Term *> vars;
        for (const char *n : {"p", "q", "r", "s", "t"}) {
            // Five constants of two bits give 4^5 = 1024 assignments, few enough to enumerate in
            // each round.
            vars.push_back(tm.make_constant(tm.make_symbol(n, tm.get_bv_type(2))));
        }
        auto pick = [&] { return vars[rng() % vars.size()]; };
        auto atom = [&]() -> Term * {
            // Four of the six outcomes are plain equalities between constants, which makes
            // equalities shared by all disjuncts likely. The two picks may give the same constant,
            // so trivially true or false atoms occur too.
            switch (rng() % 6) {
            case 0:
                return tm.make_not(tm.make_equal(pick(), pick()));
            case 1:
                return tm.make_equal(pick(), tm.make_bv_number(Number(static_cast<long>(rng() % 4)), 2));
            default:
                return tm.make_equal(pick(), pick());
            }
        };
        // Starts from true, the neutral element of conjunction, as dis starts from false below.
        // One to four disjunctions follow, each with two or three disjuncts of one to three atoms.
        Term *g = tm.make_true();
        for (unsigned i = 0, n = 1 + rng() % 4; i < n; ++i) {
            Term *dis = tm.make_false();
            for (unsigned j = 0, k = 2 + rng() % 2; j < k; ++j) {
                Term *con = tm.make_true();
                for (unsigned l = 0, m = 1 + rng() % 3; l < m; ++l) {
                    con = tm.make_and(con, atom());
                }
                dis = tm.make_or(dis, con);
            }
            g = tm.make_and(g, dis);
        }
        // About half of the rounds also get a lone atom next to the disjunctions.
        if (rng() % 2) {
            g = tm.make_and(g, atom());
        }
        env.assert_formula(g);
        bool expected = false;
        testing::for_each_assignment(tm, vars, [&](const testing::Assignment &a) {
            // After the first satisfying assignment the short circuit skips further evaluation.
            expected = expected || testing::value_under(tm, g, a) == tm.make_true();
        });
        const int res = env.solve();
        ASSERT_EQ(res, expected ? 1 : 0) << tm.term_to_string(g);
        if (res == 1) {
            testing::Assignment model;
            for (Term *v : vars) {
                model.emplace_back(v, env.get_model_value(v));
            }
            // The model is checked against g as it was asserted, so a wrong equality added in
            // preprocessing cannot hide behind the rewritten formula.
            EXPECT_EQ(testing::value_under(tm, g, model), tm.make_true()) << tm.term_to_string(g);
        }
    }
}

} // namespace
} // namespace qsol
