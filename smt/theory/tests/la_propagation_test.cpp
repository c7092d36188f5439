// Theory propagation of the arithmetic solver: every literal it implies is
// explained by assumed literals only, and the explanation together with the
// negation of the literal is inconsistent (checked by a fresh solver).
#include "smt/theory/la/LaSolverInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace qsol;

namespace {

struct Atoms {
    TermManager tm;
    std::vector<Term *> atoms;

    // Atoms over sums with coefficients other than one, or (differences)
    // only over differences of two variables and single bounds, where most
    // rows have a variable without a bound on one side.
    explicit Atoms(bool integer, bool differences = false)
    {
        Type *type = integer ? tm.get_int_type() : tm.get_real_type();
        Term *x = tm.make_constant(tm.make_symbol("x", type));
        Term *y = tm.make_constant(tm.make_symbol("y", type));
        Term *z = tm.make_constant(tm.make_symbol("z", type));
        auto num = [&](long v) { return tm.make_number(Number(v)); };
        Term *xy = tm.make_plus(x, y);
        Term *yz = tm.make_plus(y, tm.make_times(num(-2), z));
        atoms = {tm.make_leq(x, num(3)),  tm.make_leq(x, num(5)),   tm.make_leq(num(1), x),
                 tm.make_leq(y, num(2)),  tm.make_leq(num(-1), y),  tm.make_leq(xy, num(10)),
                 tm.make_leq(xy, num(4)), tm.make_leq(num(7), xy),  tm.make_leq(num(0), yz),
                 tm.make_leq(yz, num(6)), tm.make_leq(z, num(-3)),  tm.make_leq(num(2), z),
                 tm.make_equal(x, num(2)), tm.make_equal(xy, num(3)), tm.make_equal(z, y)};
        if (differences) {
            auto minus = [&](Term *a, Term *b) { return tm.make_plus(a, tm.make_times(num(-1), b)); };
            Term *w = tm.make_constant(tm.make_symbol("w", type));
            atoms = {tm.make_leq(minus(x, y), num(2)),  tm.make_leq(minus(y, z), num(-1)),
                     tm.make_leq(minus(x, z), num(0)),  tm.make_leq(minus(z, x), num(4)),
                     tm.make_leq(num(-3), minus(x, y)), tm.make_leq(minus(w, x), num(1)),
                     tm.make_leq(minus(z, w), num(-2)), tm.make_leq(y, num(5)),
                     tm.make_leq(num(0), z),            tm.make_leq(w, num(3)),
                     tm.make_equal(minus(w, y), num(1)), tm.make_equal(x, z)};
        }
    }

    std::unique_ptr<LaSolverInterface> solver(LaConfig &config)
    {
        auto s = std::make_unique<LaSolverInterface>(&config, &tm);
        for (Term *a : atoms) {
            s->tell_atom(a);
        }
        s->push_backtrack_point();
        return s;
    }

    // Whether the literals are consistent together.
    bool consistent(LaConfig &config, const std::vector<TheoryLit> &lits)
    {
        auto s = solver(config);
        s->new_level();
        for (TheoryLit l : lits) {
            if (!s->assume_literal(l)) {
                return false;
            }
        }
        return s->check(false);
    }
};

void check_explanations(bool integer, bool differences = false)
{
    Atoms a(integer, differences);
    LaConfig config;
    std::mt19937 rng(integer ? 17 : 5);
    long implied = 0;
    for (int round = 0; round < 200; ++round) {
        auto s = a.solver(config);
        std::vector<TheoryLit> assumed;
        std::vector<Term *> order(a.atoms);
        std::shuffle(order.begin(), order.end(), rng);
        const std::size_t n = 1 + rng() % 5;
        bool ok = true;
        for (std::size_t i = 0; i < n && ok; ++i) {
            s->new_level();
            TheoryLit l = make_theory_lit(order[i], rng() % 2 == 0);
            if (std::find(assumed.begin(), assumed.end(), l ^ 1) != assumed.end()) {
                continue;
            }
            assumed.push_back(l);
            ok = s->assume_literal(l) && s->check(true);
            for (TheoryLit p = ok ? s->next_implied() : 0; p != 0; p = s->next_implied()) {
                ++implied;
                std::vector<TheoryLit> why;
                ASSERT_TRUE(s->explain(p, true, why));
                for (TheoryLit w : why) {
                    EXPECT_NE(std::find(assumed.begin(), assumed.end(), w), assumed.end())
                        << "a reason that was never assumed";
                }
                why.push_back(p ^ 1);
                EXPECT_FALSE(a.consistent(config, why))
                    << "the reasons do not imply " << a.tm.term_to_string(theory_lit_atom(p))
                    << (theory_lit_negated(p) ? " (negated)" : "");
            }
        }
    }
    EXPECT_GT(implied, 0);
}

TEST(LaPropagation, ExplanationsImplyOverReals) { check_explanations(false); }

TEST(LaPropagation, ExplanationsImplyOverIntegers) { check_explanations(true); }

TEST(LaPropagation, ExplanationsImplyOverDifferences)
{
    check_explanations(false, true);
    check_explanations(true, true);
}

// Without deduction nothing is implied.
TEST(LaPropagation, DeductionOff)
{
    Atoms a(false);
    LaConfig config;
    config.deduction_enabled = false;
    auto s = a.solver(config);
    s->new_level();
    ASSERT_TRUE(s->assume_literal(make_theory_lit(a.atoms[0], false)));
    ASSERT_TRUE(s->check(true));
    EXPECT_EQ(s->next_implied(), 0u);
}

} // namespace

namespace {

// The negation of an equality is left to a lemma: a = b, or a < b, or b < a,
// asked for once a complete check's model gives a and b one value.
TEST(LaEqualitySplit, LemmaAndRetraction)
{
    struct Case {
        const char *name;
        bool integer;
        bool split_rat_eq;
        bool split;
    } cases[] = {
        {"rational, split", false, true, true},
        {"rational, disequality", false, false, false},
        {"integer, always split", true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TermManager tm;
        Type *type = c.integer ? tm.get_int_type() : tm.get_real_type();
        Term *x = tm.make_constant(tm.make_symbol("x", type));
        Term *y = tm.make_constant(tm.make_symbol("y", type));
        Term *e = tm.make_equal(x, y);
        LaConfig config;
        config.split_rat_eq = c.split_rat_eq;
        LaSolverInterface s(&config, &tm);
        s.tell_atom(e);
        s.push_backtrack_point();
        ASSERT_TRUE(s.check(true));
        // nothing to split while the negation is not assumed
        EXPECT_FALSE(s.has_pending());
        s.new_level();
        EXPECT_TRUE(s.assume_literal(make_theory_lit(e, true)));
        // a partial check leaves the disequality alone; the complete one
        // finds x = y = 0
        ASSERT_TRUE(s.check(true));
        EXPECT_FALSE(s.has_pending());
        ASSERT_TRUE(s.check(false));
        ASSERT_EQ(s.has_pending(), c.split);
        if (!c.split) {
            continue;
        }
        std::vector<TheoryLit> clause;
        LemmaDescriptor d = s.get_lemmas(clause);
        ASSERT_EQ(clause.size(), 3u);
        EXPECT_EQ(clause[0], make_theory_lit(e, false));
        for (int k = 1; k < 3; ++k) {
            Term *leq = theory_lit_atom(clause[k]);
            EXPECT_TRUE(theory_lit_negated(clause[k]));
            EXPECT_EQ(leq->get_decl(), tm.get_leq_decl(c.integer));
        }
        EXPECT_EQ(theory_lit_atom(clause[1])->get_arg(0), theory_lit_atom(clause[2])->get_arg(1));
        EXPECT_EQ(d.related_term, e);
        EXPECT_FALSE(s.has_pending());
        // the lemma given back asks for the split again
        s.retract_lemma(d.handle);
        EXPECT_TRUE(s.has_pending());
        bool found = false;
        for (auto &[name, value] : s.statistics()) {
            found = found || (name == "num equalities split" && value == "1");
        }
        EXPECT_TRUE(found);
    }
}

} // namespace
