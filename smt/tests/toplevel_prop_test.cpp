// Top-level propagation: the shapes of conjunct it eliminates, its ordering
// and cycle removal, scopes and the rewrite trail, and for a table of
// formulas that the result is equisatisfiable with the input and that every
// model of the result extends back to a model of the input.
#include "smt/env/Environment.h"
#include "smt/preprocess/SubstitutionCheckers.h"
#include "smt/preprocess/ToplevelPropagator.h"
#include "smt/terms/StdTermSimplifier.h"
#include "term_brute_force.h"
#include "term_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>

namespace qsol {
namespace {

using testing::Symbols;
using testing::constants_of;
using testing::value_under;
using Assignment = testing::Assignment;

// Per-test state: a term manager with its simplifier hooked in, plus one propagator writing to one
// trail. The propagator keeps what it learns between calls (substitutions, variables already
// seen), so a test that needs a clean slate builds another Fixture or another propagator on the
// same manager.
struct Fixture {
    // Declaration order matters: tm binds to s.tm, simp is built on tm, and tp keeps the address
    // of trail, so s must come first and trail before tp.
    Symbols s;
    TermManager &tm = s.tm;
    StdTermSimplifier simp{tm};
    RewriteTrail trail;
    ToplevelPropagator tp{&tm, &trail, true};
    Fixture()
    {
        // With the hook on, terms are simplified while they are built. The tests rely on this when
        // they compare a result with an expected term by pointer, since both sides have to reach
        // the same simplified form.
        tm.set_hook(&simp);
        tm.set_hook_enabled(true);
        register_default_checkers(tp);
    }
    // The manager lives in s and outlives simp, because members are destroyed in reverse order.
    // Clearing the hook here keeps the manager from holding a pointer to a destroyed simplifier.
    ~Fixture() { tm.set_hook(nullptr); }
    Term *num(long v) { return tm.make_number(Number(v)); }
    Term *bv(long v, unsigned w) { return tm.make_bv_number(Number(v), w); }
    // a < b is expressed as not (b <= a). Expected terms have to go through this helper too, or
    // the pointer comparison would see a different shape.
    Term *lt(Term *a, Term *b) { return tm.make_not(tm.make_leq(b, a)); }
    // Left-nested conjunction of fs, which must not be empty because fs[0] is read
    // unconditionally. A single element comes back as it is.
    Term *conj(std::vector<Term *> fs)
    {
        Term *r = fs[0];
        for (std::size_t i = 1; i < fs.size(); ++i) {
            r = tm.make_and(r, fs[i]);
        }
        return r;
    }
};

// Boolean constants of the given names.
std::vector<Term *> bool_constants(TermManager &tm, std::initializer_list<const char *> names)
{
    std::vector<Term *> out;
    for (const char *n : names) {
        out.push_back(tm.make_constant(tm.make_symbol(n, tm.get_bool_type())));
    }
    return out;
}

// Whether some assignment of the Boolean constants vars makes t true.
bool true_under_some_assignment(TermManager &tm, Term *t, const std::vector<Term *> &vars)
{
    // Bit i of m is the value of vars[i]. With two variables, m = 2 (binary 10) makes vars[0]
    // false and vars[1] true. An empty vars still gets one round, which tests t itself. The cost
    // doubles with every variable, so keep the list short; the callers use at most five.
    for (std::size_t m = 0; m < (std::size_t(1) << vars.size()); ++m) {
        TermMap map;
        for (std::size_t i = 0; i < vars.size(); ++i) {
            map[vars[i]] = (m >> i) & 1 ? tm.make_true() : tm.make_false();
        }
        // This is a pointer comparison with the shared true term, so the substituted term has to
        // fold to a constant. Anything that does not fold counts as not true, which is why vars
        // should cover the constants of t.
        if (tm.substitute(t, map, false, false) == tm.make_true()) {
            return true;
        }
    }
    return false;
}

// Whether the environment's model, read on vars, makes t true.
bool model_makes_true(Environment &env, Term *t, const std::vector<Term *> &vars)
{
    TermManager &tm = env.get_term_manager();
    TermMap map;
    for (Term *v : vars) {
        map[v] = env.get_model_value(v);
    }
    return tm.substitute(t, map, false, false) == tm.make_true();
}

// Every model of the original gives a model of the result (restricted to
// its constants), and every model of the result, extended through the
// substitutions made, is a model of the original.
void check_equisatisfiable(Fixture &f, Term *original, Term *result)
{
    TermManager &tm = f.tm;
    std::vector<Term *> in_vars = constants_of(tm, original);
    std::vector<Term *> out_vars = constants_of(tm, result);
    // A constant in the result that the original lacks gets no value from an assignment of
    // in_vars, so the result could not be evaluated. The forward direction is skipped then, and
    // only the extension of models back to the original is tested.
    bool fresh = false;
    for (Term *v : out_vars) {
        fresh = fresh || std::find(in_vars.begin(), in_vars.end(), v) == in_vars.end();
    }
    if (!fresh) {
        testing::for_each_assignment(f.tm, in_vars, [&](const auto &a) {
            if (value_under(tm, original, a) == tm.make_true()) {
                ASSERT_EQ(value_under(tm, result, a), tm.make_true()) << tm.term_to_string(original);
            }
        });
    }
    testing::for_each_assignment(f.tm, out_vars, [&](const auto &a) {
        if (value_under(tm, result, a) != tm.make_true()) {
            return;
        }
        // Starts from the values of the constants that survived and grows into an assignment for
        // the original's constants. For x = 3 and x < y, a model y = 4 of the result is extended
        // by x = 3.
        std::vector<std::pair<Term *, Term *>> ext = a;

        // Constants that vanished without a substitution are unconstrained.
        for (Term *v : in_vars) {
            if (!f.tp.has_substitution(v) && std::find(out_vars.begin(), out_vars.end(), v) == out_vars.end()) {
                // Any value must do for such a constant, so the first of its domain stands for the
                // rest.
                ext.emplace_back(v, testing::domain_of(f.tm, v)[0]);
            }
        }
        // Replacements are evaluated under this snapshot and not under the growing ext, so the
        // order of in_vars has no influence. It also demands fully resolved replacements: one that
        // still mentioned another eliminated variable would find no value for it here.
        const std::vector<std::pair<Term *, Term *>> base = ext;
        for (Term *v : in_vars) {
            if (Term *s = f.tp.get_substitution(v)) {
                ext.emplace_back(v, value_under(tm, s, base));
            }
        }
        std::string model;
        for (auto &[k, v] : ext) {
            model += " " + term_repr(k) + "=" + term_repr(v);
        }
        ASSERT_EQ(value_under(tm, original, ext), tm.make_true())
            << term_repr(original) << " ==> " << term_repr(result) << " under" << model;
    });
}

TEST(ToplevelPropagation, WithoutCheckersTheFormulaIsUnchanged)
{
    Fixture f;
    ToplevelPropagator bare(&f.tm, nullptr, false);
    Term *g = f.tm.make_and(f.tm.make_equal(f.s.x, f.num(3)), f.s.p);
    // No checkers are registered on bare, so nothing proposes a substitution even though x = 3 and
    // p are both conjuncts. The comparison is by pointer: the very same term must come back.
    EXPECT_EQ(bare.propagate(g, 0), g);
    EXPECT_EQ(bare.get_substitution(f.s.x), nullptr);
}

TEST(ToplevelPropagation, ShapesOfEliminatedConjuncts)
{
    Fixture f;
    TermManager &tm = f.tm;
    Symbols &s = f.s;
    // Width 1 is essential for the disequality case: with only two values, not (x1 = 0) forces x1
    // = 1. At a larger width a disequality would determine nothing.
    Term *x1 = s.var("x1", tm.get_bv_type(1));
    struct Case {
        const char *name;
        Term *formula;
        Term *var;      // eliminated
        Term *expected; // its final replacement (null: not eliminated)
    };
    // The cases share one manager so that terms can be compared by pointer. In the zero extension
    // case, c4 widened by 4 bits equals 0x0f; the upper half is 0 on both sides, which leaves c4 =
    // 0xf. With two definitions of x, the first is used for the replacement and the second turns
    // into 1 = 2.
    std::vector<Case> cases = {
        {"x = 3 and x < y", f.conj({tm.make_equal(s.x, f.num(3)), f.lt(s.x, s.y)}), s.x, f.num(3)},
        {"3 = x", tm.make_equal(f.num(3), s.x), s.x, f.num(3)},
        {"first of two definitions wins",
         f.conj({tm.make_equal(s.x, f.num(1)), tm.make_equal(s.x, f.num(2)), f.lt(s.y, s.x)}), s.x, f.num(1)},
        {"x = x + 1 is a cycle", tm.make_equal(s.x, tm.make_plus(s.x, f.num(1))), s.x, nullptr},
        {"lone atom", f.conj({s.p, tm.make_or(s.p, s.q)}), s.p, tm.make_true()},
        {"negated atom", f.conj({tm.make_not(s.p), tm.make_or(s.p, s.q)}), s.p, tm.make_false()},
        {"not (p <-> q)", tm.make_not(tm.make_iff(s.p, s.q)), s.p, tm.make_not(s.q)},
        {"zero extension", tm.make_equal(tm.make_bv_zero_extend(4, s.c4), f.bv(0x0f, 8)), s.c4, f.bv(0xf, 4)},
        {"width-1 disequality", tm.make_not(tm.make_equal(x1, f.bv(0, 1))), x1, f.bv(1, 1)},
        {"not f(z): no candidate", tm.make_not(tm.make_equal(s.app(s.f, {s.x, s.y}), f.num(0))), s.x, nullptr},
    };
    for (const Case &c : cases) {
        RewriteTrail trail;
        // A new trail and propagator for each case, because x and p recur. With a shared
        // propagator, the elimination x = 3 from the first case would still be in force in the
        // later ones.
        ToplevelPropagator tp(&tm, &trail, true);
        register_default_checkers(tp);
        Term *r = tp.propagate(c.formula, 0);
        EXPECT_EQ(tp.get_substitution(c.var), c.expected) << c.name << " result " << tm.term_to_string(r);
        if (c.expected) {
            bool on_trail = false;
            for (RewriteStep *st : trail.steps()) {
                // Entries of the trail may be null, so the pointer is tested before the term is
                // read.
                on_trail = on_trail || (st && st->get_term() == c.var);
            }
            EXPECT_TRUE(on_trail) << c.name;
            // The eliminated variable is gone from the result.
            auto vars = constants_of(tm, r);
            EXPECT_EQ(std::find(vars.begin(), vars.end(), c.var), vars.end()) << c.name;
        }
    }
}

TEST(ToplevelPropagation, CyclesOrderingAndFreezing)
{
    Fixture f;
    TermManager &tm = f.tm;
    Symbols &s = f.s;
    // x = y + 1 and y = x - 1: one of the two candidates closes the cycle
    // and is erased.
    Term *g = f.conj({tm.make_equal(s.x, tm.make_plus(s.y, f.num(1))),
                      tm.make_equal(s.y, tm.make_plus(s.x, f.num(-1)))});
    Term *r = f.tp.propagate(g, 0);
    // The two flags must differ, so exactly one of x and y is eliminated. Keeping both would
    // define x through y and y through x; keeping neither would miss a usable definition. With x
    // := y + 1 the second equation becomes y = y + 1 - 1, which holds trivially.
    EXPECT_NE(f.tp.has_substitution(s.x), f.tp.has_substitution(s.y));
    check_equisatisfiable(f, g, r);

    // A frozen variable is never chosen; the other side is.
    Fixture h;
    h.tp.freeze(h.s.x);
    h.tp.propagate(h.tm.make_equal(h.s.x, h.s.y), 0);
    EXPECT_FALSE(h.tp.has_substitution(h.s.x));
    EXPECT_EQ(h.tp.get_substitution(h.s.y), h.s.x);

    // An integer variable is not replaced by a real-valued term.
    Fixture k;
    k.tp.propagate(k.tm.make_equal(k.s.x, k.s.r), 0);
    // Replacing x by r would lose the requirement that the value is an integer: r = 1/2 would then
    // be accepted although no integer x equals it. Replacing r by x loses nothing.
    EXPECT_FALSE(k.tp.has_substitution(k.s.x));
    EXPECT_EQ(k.tp.get_substitution(k.s.r), k.s.x);
}

TEST(ToplevelPropagation, ChainsResolveToTheFinalReplacement)
{
    Fixture f;
    TermManager &tm = f.tm;
    Symbols &s = f.s;
    Term *z = s.var("z", tm.get_int_type());
    // The definitions come in the wrong order for a single pass: x needs y and y needs z, yet z =
    // 4 is stated last. Resolved, they give z = 4, y = 4 + 2 = 6 and x = 6 + 1 = 7.
    Term *g = f.conj({tm.make_equal(s.x, tm.make_plus(s.y, f.num(1))), tm.make_equal(s.y, tm.make_plus(z, f.num(2))),
                      tm.make_equal(z, f.num(4)), f.lt(s.x, s.app(s.f, {s.x, z}))});
    Term *r = f.tp.propagate(g, 0);
    // The replacements are built unsimplified by the linear solver: compare
    // values.
    EXPECT_EQ(value_under(tm, f.tp.get_substitution(s.x), {{s.x, s.x}}), f.num(7));
    EXPECT_EQ(value_under(tm, f.tp.get_substitution(s.y), {{s.y, s.y}}), f.num(6));
    EXPECT_EQ(r, f.lt(f.num(7), s.app(s.f, {f.num(7), f.num(4)})));
    // A later formula loses the eliminated variables before anything else.
    Term *later = f.tp.propagate(f.lt(s.y, s.app(s.f, {z, z})), 0);
    EXPECT_EQ(later, f.lt(f.num(6), s.app(s.f, {f.num(4), f.num(4)})));
}

TEST(ToplevelPropagation, LimitBoundsTheIterations)
{
    Fixture f;
    TermManager &tm = f.tm;
    Symbols &s = f.s;
    // x = 3 and (x <= 2 or y = 5): y = 5 only becomes a conjunct once x is
    // replaced.
    Term *g = tm.make_and(tm.make_equal(s.x, f.num(3)), tm.make_or(tm.make_leq(s.x, f.num(2)), tm.make_equal(s.y, f.num(5))));
    ToplevelPropagator once(&tm, nullptr, false);
    register_default_checkers(once);
    // A limit of 1 stops after x has been replaced. The limit of -1 below lets the loop run until
    // y is found too. The 0 passed by the other tests does not mean zero iterations, as they
    // expect eliminations.
    once.propagate(g, 1);
    EXPECT_TRUE(once.has_substitution(s.x));
    EXPECT_FALSE(once.has_substitution(s.y));
    // f.tp is independent of once, so it starts without the substitution for x. Both equations end
    // up as substitutions, which leaves true.
    EXPECT_EQ(f.tp.propagate(g, -1), tm.make_true());
    EXPECT_EQ(f.tp.get_substitution(s.y), f.num(5));
}

TEST(ToplevelPropagation, KnownVariablesKeepTheirDefinition)
{
    Fixture f;
    TermManager &tm = f.tm;
    Symbols &s = f.s;
    // x occurs in an earlier formula, which already went to the search with x.
    f.tp.propagate(f.lt(s.x, s.y), 0);
    // The equation must survive in the result. Were it turned into a substitution and dropped,
    // nothing would tie the x in the earlier formula to 2.
    Term *r = f.tp.propagate(tm.make_equal(s.x, f.num(2)), 0);
    EXPECT_EQ(r, tm.make_equal(s.x, f.num(2)));
}

TEST(ToplevelPropagation, PopUndoesTheEliminations)
{
    Fixture f;
    TermManager &tm = f.tm;
    // Trail and propagator keep separate scopes, so both are pushed, and they are popped in the
    // opposite order. The final test for an empty trail shows that the step written for x is gone
    // as well.
    f.trail.push_backtrack_point();
    f.tp.push_scope();
    f.tp.propagate(tm.make_equal(f.s.x, f.num(5)), 0);
    EXPECT_EQ(f.tp.get_substitution(f.s.x), f.num(5));
    f.tp.pop_scope();
    f.trail.pop_backtrack_point();
    EXPECT_EQ(f.tp.get_substitution(f.s.x), nullptr);
    EXPECT_TRUE(f.trail.steps().empty());
}

TEST(ToplevelPropagation, TerminationTestInterruptsAndRestoresTypeChecking)
{
    // Throws at the first poll, so the test also needs propagate to poll at least once on this
    // small formula. stop is declared before the fixture and therefore outlives the propagator
    // that points to it.
    struct Stop : TerminationTest {
        void test() override { throw terminated("stop"); }
    } stop;
    Fixture f;
    f.tp.set_termination_test(&stop);
    // Switched on beforehand so that the last line can tell whether propagate puts the flag back
    // when it is left by an exception and not by a normal return.
    f.tm.set_type_checking(true);
    Term *g = f.conj({f.tm.make_equal(f.s.x, f.num(3)), f.lt(f.s.x, f.s.y)});
    EXPECT_THROW(f.tp.propagate(g, 0), TerminationTest::terminated);
    EXPECT_TRUE(f.tm.get_type_checking());
}

TEST(ToplevelPropagation, BitVectorExtractionGetsFreshParts)
{
    Fixture f;
    TermManager &tm = f.tm;
    // Fixes bits 2 and 1 of the four-bit c4 to binary 10. Bits 3 and 0 remain free, so the
    // replacement for c4 is made of a fresh part, the two known bits and another fresh part.
    Term *e = tm.make_bv_extract(2, 1, f.s.c4);
    Term *r = f.tp.propagate(tm.make_equal(e, f.bv(2, 2)), 0);
    Term *sub = f.tp.get_substitution(f.s.c4);
    ASSERT_NE(sub, nullptr);
    std::string text = tm.term_to_string(sub);
    // The names of the fresh parts are built from the id of the extract term and the high and low
    // bit they cover, here 3_3 and 0_0. The underscore after the id keeps a longer id with the
    // same leading digits from matching.
    EXPECT_NE(text.find(".ruw" + std::to_string(e->id) + "_3_3"), std::string::npos) << text;
    EXPECT_NE(text.find(".ruw" + std::to_string(e->id) + "_0_0"), std::string::npos) << text;
    EXPECT_EQ(r, tm.make_true());
}

TEST(ToplevelPropagation, LinearEquationsAreSolvedForAVariable)
{
    Fixture f;
    TermManager &tm = f.tm;
    Term *z = f.s.var("z", tm.get_int_type());
    // 2x + y = 5: the last summand, y, is solved for.
    Term *g = f.conj({tm.make_equal(tm.make_plus(tm.make_times(f.num(2), f.s.x), f.s.y), f.num(5)),
                      f.lt(f.s.y, z)});
    Term *r = f.tp.propagate(g, 0);
    EXPECT_TRUE(f.tp.has_substitution(f.s.y));
    check_equisatisfiable(f, g, r);
}

// A random conjunction of the shapes the checkers know, mixed with clauses.
Term *random_formula(Fixture &f, std::mt19937 &rng, const std::vector<Term *> &bools, const std::vector<Term *> &ints)
{
    TermManager &tm = f.tm;
    auto pick = [&](const std::vector<Term *> &v) { return v[rng() % v.size()]; };
    auto lit = [&] {
        Term *b = pick(bools);
        return rng() % 2 ? tm.make_not(b) : b;
    };
    auto iterm = [&] {
        switch (rng() % 3) {
        case 0:
            return pick(ints);
        case 1:
            // Constants range from -2 to 2 and the offsets below from -1 to 1. The cast comes
            // before the subtraction, since the generator's result is unsigned and would wrap
            // below zero.
            return f.num(static_cast<long>(rng() % 5) - 2);
        default:
            return tm.make_plus(pick(ints), f.num(static_cast<long>(rng() % 3) - 1));
        }
    };
    std::vector<Term *> conjuncts;
    unsigned n = 2 + rng() % 4;
    for (unsigned i = 0; i < n; ++i) {
        switch (rng() % 6) {
        case 0:
            conjuncts.push_back(lit());
            break;
        case 1:
            conjuncts.push_back(tm.make_iff(pick(bools), lit()));
            break;
        case 2:
            conjuncts.push_back(tm.make_or(lit(), tm.make_or(lit(), lit())));
            break;
        case 3:
            conjuncts.push_back(tm.make_equal(pick(ints), iterm()));
            break;
        case 4:
            conjuncts.push_back(tm.make_or(lit(), f.lt(iterm(), iterm())));
            break;
        default:
            // The equality here is not a conjunct by itself. It can become one only after the
            // Boolean constant has been replaced by true, so this shape exercises repeated
            // iterations.
            conjuncts.push_back(tm.make_iff(pick(bools), tm.make_equal(iterm(), iterm())));
            break;
        }
    }
    return f.conj(conjuncts);
}

TEST(ToplevelPropagation, RandomFormulasStayEquisatisfiableAndModelsExtend)
{
    std::mt19937 rng(20261217);
    for (int round = 0; round < 150; ++round) {
        // A new fixture per round, as substitutions and known variables from the previous formula
        // would otherwise carry over. The generator stays outside the loop so that the rounds
        // differ.
        Fixture f;
        TermManager &tm = f.tm;
        std::vector<Term *> bools{f.s.p, f.s.q, f.s.var("b", tm.get_bool_type())};
        std::vector<Term *> ints{f.s.x, f.s.y};
        Term *g = random_formula(f, rng, bools, ints);
        Term *r = f.tp.propagate(g, 0);
        check_equisatisfiable(f, g, r);
        // The ASSERTs in check_equisatisfiable do not leave this function; without this test the
        // remaining rounds would run after a failure.
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

TEST(ToplevelPropagation, SolverAgreesOnBooleanFormulasAndModelsCoverEliminatedAtoms)
{
    std::mt19937 rng(4242);
    for (int round = 0; round < 120; ++round) {
        Configuration config;
        // Set before the environment is built from the configuration, because the test reads model
        // values after solving.
        config.model_generation = true;
        Environment env(config);
        TermManager &tm = env.get_term_manager();
        std::vector<Term *> bools = bool_constants(tm, {"a", "b", "c", "d", "e"});
        auto pick = [&] { return bools[rng() % bools.size()]; };
        auto lit = [&] { return rng() % 2 ? tm.make_not(pick()) : pick(); };
        Term *g = tm.make_true();
        for (unsigned i = 0, n = 2 + rng() % 5; i < n; ++i) {
            // Literals, equivalences and three-literal clauses are equally likely: one third goes
            // to the first, and the other two thirds are split in half.
            Term *c = rng() % 3 == 0 ? lit()
                      : rng() % 2    ? tm.make_iff(pick(), lit())
                                     : tm.make_or(lit(), tm.make_or(lit(), lit()));
            g = tm.make_and(g, c);
        }
        env.assert_formula(g);
        // Brute force on the formula as asserted (a private fixture only
        // enumerates; its propagator is not used).
        const bool expected = true_under_some_assignment(tm, g, constants_of(tm, g));
        int res = env.solve();
        ASSERT_EQ(res, expected ? 1 : 0) << tm.term_to_string(g);
        if (res == 1) {
            // The model is read on the five constants including those that propagation eliminated,
            // so their values have to be recovered from their replacements. g is the formula as
            // asserted, not a simplified result.
            EXPECT_TRUE(model_makes_true(env, g, bools)) << tm.term_to_string(g);
        }
    }
}

// Formulas asserted one at a time, each followed by a check under random
// assumptions: plain clauses (which skip the pipeline) before and after
// literals and equivalences that eliminate their constants, inside and
// across backtrack points. Every answer agrees with brute force over what
// is asserted, and every model satisfies it.
TEST(ToplevelPropagation, ClausesAssertedOneByOneAgreeWithEliminations)
{
    std::mt19937 rng(777);
    for (int round = 0; round < 150; ++round) {
        Configuration config;
        config.model_generation = true;
        Environment env(config);
        TermManager &tm = env.get_term_manager();
        std::vector<Term *> bools = bool_constants(tm, {"a", "b", "c", "d", "e"});
        auto lit_of = [&](Term *v) { return rng() % 2 ? tm.make_not(v) : v; };
        auto lit = [&] { return lit_of(bools[rng() % bools.size()]); };
        // Shuffling picks distinct constants, so a clause of two or three literals never contains
        // a duplicate or a literal next to its negation.
        auto clause = [&] {
            std::vector<Term *> vs = bools;
            std::shuffle(vs.begin(), vs.end(), rng);
            Term *c = lit_of(vs[0]);
            for (unsigned i = 1, n = 2 + rng() % 2; i < n; ++i) {
                c = tm.make_or(c, lit_of(vs[i]));
            }
            return c;
        };
        // Mirrors the environment's assertion stack and must change in step with it, because the
        // expected answer is computed from this list.
        std::vector<Term *> held; // null: a backtrack point
        for (int step = 0; step < 8; ++step) {
            const unsigned kind = rng() % 8;
            if (kind == 0) {
                env.push_backtrack_point();
                held.push_back(nullptr);
                continue;
            }
            // A pop needs an open backtrack point. Without one, kind 1 falls through and asserts a
            // clause, since it is below 5.
            if (kind == 1 && std::find(held.begin(), held.end(), nullptr) != held.end()) {
                env.pop_backtrack_point();
                // Drops the formulas asserted since the innermost point; the line after the loop
                // removes the null itself. The search above guarantees a null, so the loop cannot
                // run off the front.
                while (held.back()) {
                    held.pop_back();
                }
                held.pop_back();
                continue;
            }
            Term *f = kind < 5 ? clause() : kind == 5 ? lit() : tm.make_iff(bools[rng() % 5], lit());
            env.assert_formula(f);
            held.push_back(f);
            // Zero to two assumptions, possibly contradicting each other. They count for this one
            // check only and are therefore not added to held.
            std::vector<Term *> assumed;
            for (unsigned i = 0, n = rng() % 3; i < n; ++i) {
                assumed.push_back(lit());
            }
            Term *all = tm.make_true();
            for (Term *h : held) {
                all = h ? tm.make_and(all, h) : all;
            }
            for (Term *a : assumed) {
                all = tm.make_and(all, a);
            }
            const bool expected = true_under_some_assignment(tm, all, bools);
            const int res = env.solve_with_assumptions(assumed);
            ASSERT_EQ(res, expected ? 1 : 0) << "round " << round << " step " << step << ": " << tm.term_to_string(all);
            if (res == 1) {
                // The formula tested includes the assumptions, so a model that satisfies just the
                // assertions is not enough.
                EXPECT_TRUE(model_makes_true(env, all, bools))
                    << "round " << round << " step " << step << ": " << tm.term_to_string(all);
            }
        }
    }
}

// The values of eliminated constants are read off the rewrite trail without
// building the model; a pop followed by as many new eliminations as it
// undid must not leave them read through the popped ones.
TEST(ToplevelPropagation, ValuesOfEliminatedConstantsAcrossPops)
{
    Configuration config;
    config.model_generation = true;
    Environment env(config);
    TermManager &tm = env.get_term_manager();
    Term *p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    Term *q = tm.make_constant(tm.make_symbol("q", tm.get_bool_type()));
    Term *r = tm.make_constant(tm.make_symbol("r", tm.get_bool_type()));
    env.assert_formula(tm.make_or(q, r));
    // The definition of p flips between not q and q from round to round while the number of
    // eliminations stays the same. A value read through the popped definition would therefore be
    // the opposite of the expected one.
    for (bool same : {false, true, false}) {
        env.push_backtrack_point();
        env.assert_formula(tm.make_iff(p, same ? q : tm.make_not(q)));
        ASSERT_EQ(env.solve_with_assumptions({q}), 1);
        EXPECT_EQ(env.get_model_value(p), same ? tm.make_true() : tm.make_false()) << same;
        ASSERT_EQ(env.solve_with_assumptions({tm.make_not(q)}), 1);
        EXPECT_EQ(env.get_model_value(p), same ? tm.make_false() : tm.make_true()) << same;
        // With q assumed false, the clause q or r, asserted outside the backtrack point, forces r
        // to be true.
        EXPECT_EQ(env.get_model_value(r), tm.make_true());
        env.pop_backtrack_point();
    }
}

TEST(ToplevelPropagation, EnvironmentAssumptionsAndBacktracking)
{
    Configuration config;
    config.model_generation = true;
    Environment env(config);
    TermManager &tm = env.get_term_manager();
    Term *p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    Term *q = tm.make_constant(tm.make_symbol("q", tm.get_bool_type()));
    env.push_backtrack_point();
    // Forces p true and hence q false, so both constants can be eliminated and no clause is left
    // to constrain them in the search.
    env.assert_formula(tm.make_and(p, tm.make_iff(q, tm.make_not(p))));
    ASSERT_EQ(env.solve(), 1);
    EXPECT_EQ(env.get_model_value(p), tm.make_true());
    EXPECT_EQ(env.get_model_value(q), tm.make_false());
    // p was eliminated by the previous check: assuming its negation must fail.
    EXPECT_EQ(env.solve_with_assumptions({tm.make_not(p)}), 0);
    EXPECT_EQ(env.solve_with_assumptions({q}), 0);
    env.pop_backtrack_point();
    // Contradicts the popped assertion. If p := true had survived the pop, this formula would
    // become false and the check below would answer 0.
    env.assert_formula(tm.make_not(p));
    ASSERT_EQ(env.solve(), 1);
    EXPECT_EQ(env.get_model_value(p), tm.make_false());
}

} // namespace
} // namespace qsol
