// The arithmetic solver as the theory manager drives it: assumptions wait
// for the next check, the solver sleeps while only equalities between known
// terms arrive, equalities between alien terms count only in complete
// checks, and interface equalities of another theory are explained by that
// theory. Then small combined problems under these options, each model
// checked against its assertions.
#include "smt/env/Environment.h"
#include "smt/parser/SmtLib2Script.h"
#include "smt/theory/la/LaSolverInterface.h"
#include "smt/theory/tests/fixed_eq.h"
#include "smt/tests/script_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace qsol;

namespace {

using testing_la::FixedEq;

struct Terms {
    TermManager tm;
    Term *x, *y, *fx, *gy;
    Term *num(long v) { return tm.make_number(Number(v)); }
    Terms()
    {
        Type *real = tm.get_real_type();
        x = tm.make_constant(tm.make_symbol("x", real));
        y = tm.make_constant(tm.make_symbol("y", real));
        Decl *f = tm.make_symbol("f", tm.get_function_type({real}, real));
        Decl *g = tm.make_symbol("g", tm.get_function_type({real}, real));
        TermList ax{x}, ay{y};
        fx = tm.make_term(f, ax);
        gy = tm.make_term(g, ay);
    }
};

TheoryLit pos(Term *a) { return make_theory_lit(a, false); }
TheoryLit neg(Term *a) { return make_theory_lit(a, true); }

bool contains(const std::vector<TheoryLit> &v, TheoryLit l) { return std::find(v.begin(), v.end(), l) != v.end(); }

// Assumptions reach the simplex at the next check; what the search cancels
// before it never does, and a contradiction shows at the check.
TEST(LaAssumptions, QueuedUntilTheCheck)
{
    Terms t;
    LaConfig config;
    LaSolverInterface s(&config, &t.tm);
    Term *low = t.tm.make_leq(t.x, t.num(0));  // x <= 0
    Term *high = t.tm.make_leq(t.num(1), t.x); // 1 <= x
    s.tell_atom(low);
    s.tell_atom(high);
    s.push_backtrack_point();
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(low)));
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(high)));
    EXPECT_EQ(s.num_queued(), 2u);
    EXPECT_EQ(s.num_asserted(), 0u);
    // cancelled before any check: only the first level's assumption is left
    s.cancel_until(1);
    EXPECT_EQ(s.num_queued(), 1u);
    ASSERT_TRUE(s.check(true));
    EXPECT_EQ(s.num_asserted(), 1u);
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(high)));
    ASSERT_FALSE(s.check(true));
    std::vector<TheoryLit> conflict;
    s.get_conflict(conflict);
    EXPECT_EQ(conflict.size(), 2u);
    EXPECT_TRUE(contains(conflict, pos(low)) && contains(conflict, pos(high)));
    s.cancel_until(1);
    EXPECT_EQ(s.num_asserted(), 1u);
    EXPECT_TRUE(s.check(false));
}

// Asleep while every atom is an equality between numerals and known terms;
// the first other atom wakes the solver, which then asserts what waited.
TEST(LaAssumptions, DormantUntilAnInequality)
{
    Terms t;
    LaConfig config;
    config.detect_euf_fragment = true;
    LaSolverInterface s(&config, &t.tm);
    Term *x3 = t.tm.make_equal(t.x, t.num(3));
    Term *yx = t.tm.make_equal(t.y, t.x);
    Term *y4 = t.tm.make_equal(t.y, t.num(4));
    s.tell_atom(x3);
    s.tell_atom(y4);
    s.tell_atom(yx);
    EXPECT_TRUE(s.dormant());
    s.push_backtrack_point();
    s.new_level();
    for (Term *a : {x3, yx, y4}) {
        EXPECT_TRUE(s.assume_literal(pos(a)));
    }
    // contradictory, but nothing reached the simplex
    EXPECT_TRUE(s.check(false));
    EXPECT_EQ(s.model_value(t.x), nullptr);
    EXPECT_FALSE(s.model_equal(t.x, t.y));
    Term *leq = t.tm.make_leq(t.x, t.y);
    s.tell_atom(leq);
    EXPECT_FALSE(s.dormant());
    EXPECT_FALSE(s.check(true));
    std::vector<TheoryLit> conflict;
    s.get_conflict(conflict);
    EXPECT_EQ(conflict.size(), 3u);
    s.cancel_until(0);
    s.retract_atom(leq);
    EXPECT_TRUE(s.dormant());
}

// With delay_alien, an equality between applications of functions reaches
// the simplex only during a complete check, and leaves it again after.
TEST(LaAssumptions, AlienEqualitiesOnlyInCompleteChecks)
{
    Terms t;
    LaConfig config;
    config.delay_alien = true;
    LaSolverInterface s(&config, &t.tm);
    Term *same = t.tm.make_equal(t.fx, t.gy);
    Term *f_low = t.tm.make_leq(t.fx, t.num(0));
    Term *g_high = t.tm.make_leq(t.num(2), t.gy);
    for (Term *a : {same, f_low, g_high}) {
        s.tell_atom(a);
    }
    s.push_backtrack_point();
    s.new_level();
    for (Term *a : {same, f_low, g_high}) {
        EXPECT_TRUE(s.assume_literal(pos(a)));
    }
    EXPECT_EQ(s.num_queued(), 2u);
    ASSERT_TRUE(s.check(true));
    EXPECT_EQ(s.num_asserted(), 2u);
    ASSERT_FALSE(s.check(false));
    std::vector<TheoryLit> conflict;
    s.get_conflict(conflict);
    EXPECT_TRUE(contains(conflict, pos(same)));
    EXPECT_EQ(s.num_asserted(), 2u);
    // without the upper bound on f(x) the complete check passes and the
    // simplex holds what it held before
    s.cancel_until(0);
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(same)));
    EXPECT_TRUE(s.assume_literal(pos(g_high)));
    ASSERT_TRUE(s.check(false));
    EXPECT_EQ(s.num_asserted(), 1u);
}

// An interface equality from another theory becomes a constraint of its
// own; a conflict through it names the literals that explain it. An
// equality of two different numerals is a conflict by itself.
TEST(LaAssumptions, InterfaceEqualities)
{
    Terms t;
    LaConfig config;
    LaSolverInterface s(&config, &t.tm);
    Term *f_low = t.tm.make_leq(t.fx, t.num(0));
    Term *y_high = t.tm.make_leq(t.num(1), t.y);
    Term *reason = t.tm.make_constant(t.tm.make_symbol("p", t.tm.get_bool_type()));
    // before an atom over an alien term, nothing to do
    EXPECT_TRUE(s.assume_equality(FixedEq(t.fx, t.y, pos(reason))));
    EXPECT_EQ(s.num_queued(), 0u);
    s.tell_atom(f_low);
    s.tell_atom(y_high);
    s.push_backtrack_point();
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(f_low)));
    EXPECT_TRUE(s.assume_literal(pos(y_high)));
    EXPECT_TRUE(s.assume_equality(FixedEq(t.fx, t.y, pos(reason))));
    ASSERT_FALSE(s.check(true));
    std::vector<TheoryLit> conflict;
    s.get_conflict(conflict);
    EXPECT_EQ(conflict.size(), 3u);
    EXPECT_TRUE(contains(conflict, pos(reason)));
    EXPECT_TRUE(contains(conflict, pos(f_low)) && contains(conflict, pos(y_high)));
    // the same equality again, after backtracking, reuses its constraint
    s.cancel_until(0);
    s.new_level();
    EXPECT_TRUE(s.assume_equality(FixedEq(t.fx, t.y, neg(reason))));
    EXPECT_TRUE(s.check(false));
    s.cancel_until(0);
    s.new_level();
    EXPECT_FALSE(s.assume_equality(FixedEq(t.num(1), t.num(2), pos(reason))));
    EXPECT_FALSE(s.check(true));
    s.get_conflict(conflict);
    EXPECT_EQ(conflict, std::vector<TheoryLit>{pos(reason)});
    s.cancel_until(0);
    EXPECT_TRUE(s.check(true));
}

// Combined problems under the options of the arithmetic solver: the
// expected answer, and a model in which every assertion holds.
TEST(LaAssumptions, CombinedProblemsUnderTheOptions)
{
    struct Case {
        const char *name;
        std::vector<const char *> assertions;
        const char *answer;
    } cases[] = {
        {"disequality kept by the model", {"(<= 0 a 2)", "(<= 0 b 2)", "(not (= a b))", "(= (f a) b)"}, "sat"},
        {"disequalities force values", {"(<= 0 a 1)", "(<= 0 b 1)", "(<= 0 c 1)", "(distinct a b c)"}, "unsat"},
        {"pigeonhole through functions",
         {"(<= 0 a 1)", "(<= 0 b 1)", "(<= 0 c 1)", "(distinct (f a) (f b) (f c))"},
         "unsat"},
        {"function values apart", {"(distinct (f a) (f b) (f c))", "(<= 0 (f a) 2)", "(<= 0 (f b) 2)"}, "sat"},
        {"equalities only", {"(= (f a) b)", "(= (f b) a)", "(= a 1)", "(not (= (f (f a)) 1))"}, "unsat"},
        {"equalities only, sat", {"(= (f a) b)", "(= (f b) c)", "(not (= a c))"}, "sat"},
        {"alien equality in the final check", {"(= (f a) (g b))", "(<= (f a) 0)", "(< 1 (g b))"}, "unsat"},
        {"alien equality, sat", {"(= (f a) (g b))", "(<= (f a) 0)", "(< (g b) 1)", "(not (= a b))"}, "sat"},
        {"parity", {"(= (* 2 (f a)) (+ (* 2 b) 1))"}, "unsat"},
    };
    struct Options {
        const char *name;
        bool dormant, delay;
    } options[] = {{"defaults", false, false}, {"dormant", true, false}, {"delayed aliens", false, true}};
    const std::string decls = "(declare-fun a () Int)(declare-fun b () Int)(declare-fun c () Int)"
                              "(declare-fun f (Int) Int)(declare-fun g (Int) Int)";
    for (const Options &o : options) {
        SCOPED_TRACE(o.name);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            Configuration config;
            config.model_generation = true;
            config.theory.la.detect_euf_fragment = o.dormant;
            config.theory.la.delay_alien = o.delay;
            Environment env(config);
            std::ostringstream out;
            SmtLib2Script runner(env, out);
            std::string script = decls;
            for (const char *a : c.assertions) {
                script += std::string("(assert ") + a + ")";
            }
            std::istringstream in(script + "(check-sat)");
            runner.run(in);
            ASSERT_EQ(out.str(), std::string(c.answer) + "\n");
            if (std::string(c.answer) != "sat") {
                continue;
            }
            out.str("");
            std::string values = "(get-value (";
            for (const char *a : c.assertions) {
                values += std::string(" ") + a;
            }
            std::istringstream query(values + "))");
            runner.run(query);
            const std::string got = out.str();
            for (const char *a : c.assertions) {
                EXPECT_NE(got.find(std::string(a) + " true)"), std::string::npos) << got;
            }
            EXPECT_EQ(got.find(" false)"), std::string::npos) << got;
            EXPECT_EQ(got.find("(error"), std::string::npos) << got;
        }
    }
}

} // namespace

namespace {

// A product of two variables is a variable of its own to the simplex; the
// complete check refuses a model whose product does not multiply out.
TEST(LaAssumptions, ProductsMultiplyOutInCompleteChecks)
{
    for (long product : {5L, 6L}) {
        SCOPED_TRACE(product);
        Terms t;
        LaConfig config;
        LaSolverInterface s(&config, &t.tm);
        Term *xy = t.tm.make_equal(t.tm.make_times(t.x, t.y), t.num(product));
        Term *x2 = t.tm.make_equal(t.x, t.num(2));
        Term *y3 = t.tm.make_equal(t.y, t.num(3));
        for (Term *a : {xy, x2, y3}) {
            s.tell_atom(a);
        }
        s.push_backtrack_point();
        s.new_level();
        for (Term *a : {xy, x2, y3}) {
            EXPECT_TRUE(s.assume_literal(pos(a)));
        }
        EXPECT_TRUE(s.check(true));
        if (product == 6) {
            EXPECT_TRUE(s.check(false));
            continue;
        }
        try {
            s.check(false);
            ADD_FAILURE() << "no error";
        } catch (const TheorySolver::error &e) {
            EXPECT_STREQ(e.what(), "sat, but with non-linear terms");
        }
    }
}

} // namespace

namespace {

// Disequalities under backtrack points: a split asked for inside a point
// serves again after it is popped, and the answers follow the assertions.
TEST(LaAssumptions, DisequalitiesAcrossBacktrackPoints)
{
    Configuration config;
    config.model_generation = true;
    Environment env(config);
    const std::string out = qsol::testing::run_script(
        env, "(declare-fun x () Int)(declare-fun y () Int)(declare-fun f (Int) Int)"
             "(assert (<= 0 x 1))(assert (<= 0 y 1))(assert (not (= (f x) (f y))))"
             "(push 1)(assert (= x y))(check-sat)(pop 1)"
             "(push 1)(assert (not (= x 1)))(check-sat)(pop 1)"
             "(check-sat)(get-value ((= (f x) (f y)) (= x y)))"
             "(push 1)(assert (= y 0))(check-sat)(get-value ((= x 1)))(pop 1)");
    EXPECT_EQ(out, "unsat\nsat\nsat\n(((= (f x) (f y)) false)\n ((= x y) false))\nsat\n(((= x 1) true))\n");
}

} // namespace

namespace {

Number value_of(LaSolverInterface &s, TermManager &tm, Term *t)
{
    Term *v = s.model_value(t);
    Number n;
    EXPECT_TRUE(v && tm.term_is_number(v->get_decl(), &n));
    return n;
}

// Interface terms that the asserted constraints tie together only by
// differences move as a group to values of their own; a term bounded by a
// number keeps its value; the constraints hold throughout.
TEST(LaAssumptions, ModelsKeepInterfaceGroupsApart)
{
    Terms t;
    Term *z = t.tm.make_constant(t.tm.make_symbol("z", t.tm.get_real_type()));
    Term *w = t.tm.make_constant(t.tm.make_symbol("w", t.tm.get_real_type()));
    LaConfig config;
    LaSolverInterface s(&config, &t.tm);
    Term *xy = t.tm.make_leq(t.x, t.y);
    Term *z5 = t.tm.make_leq(z, t.num(5));
    Term *z0 = t.tm.make_leq(t.num(0), z);
    for (Term *a : {xy, z5, z0}) {
        s.tell_atom(a);
    }
    for (Term *i : {t.x, t.y, z, w}) {
        s.add_interface_term(i);
    }
    s.push_backtrack_point();
    s.new_level();
    for (Term *a : {xy, z5, z0}) {
        EXPECT_TRUE(s.assume_literal(pos(a)));
    }
    ASSERT_TRUE(s.check(false));
    s.build_abstract_model();
    const Number x = value_of(s, t.tm, t.x), y = value_of(s, t.tm, t.y);
    const Number vz = value_of(s, t.tm, z), vw = value_of(s, t.tm, w);
    EXPECT_FALSE(y < x);
    EXPECT_FALSE(vz < Number(0L));
    EXPECT_FALSE(Number(5L) < vz);
    EXPECT_FALSE(x.equals(vz));
    EXPECT_FALSE(x.equals(vw));
    EXPECT_FALSE(vw.equals(vz));
    EXPECT_FALSE(s.model_equal(t.x, w));
    EXPECT_FALSE(s.model_equal(z, w));
}

} // namespace

namespace {

// Literals assumed by the keys their atoms were told with act as the plain
// assumptions do; a key that no longer names the literal's constraint (the
// atom told anew, or the key of another atom) falls back to the atom.
TEST(LaAssumptions, KeyedAssumptionsActAsPlainOnes)
{
    TermManager tm;
    Term *x = tm.make_constant(tm.make_symbol("x", tm.get_int_type()));
    Term *y = tm.make_constant(tm.make_symbol("y", tm.get_int_type()));
    auto num = [&](long v) { return tm.make_number(Number(v)); };
    Term *low = tm.make_leq(x, num(0));  // x <= 0
    Term *high = tm.make_leq(num(1), x); // 1 <= x
    Term *xy = tm.make_equal(x, y);
    Term *ylow = tm.make_leq(y, num(0)); // y <= 0

    enum Use { KEY, STALE, OTHER };
    struct Step {
        Term *atom;
        bool negated;
        Use use;
    };
    struct Case {
        const char *what;
        std::vector<Step> steps;
        bool consistent;
    };
    const std::vector<Case> cases = {
        {"both bounds", {{low, false, KEY}, {high, false, KEY}}, false},
        {"a negated bound", {{low, true, KEY}, {high, true, KEY}}, false},
        {"bounds agree", {{low, true, KEY}, {high, false, KEY}}, true},
        {"an equality and bounds", {{xy, false, KEY}, {high, false, KEY}, {ylow, false, KEY}}, false},
        {"a split disequality waits", {{xy, true, KEY}, {low, false, KEY}, {ylow, false, KEY}}, true},
        {"key of another atom", {{low, false, OTHER}, {high, false, KEY}}, false},
        {"atom told anew", {{low, false, STALE}, {high, false, KEY}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LaConfig config;
        LaSolverInterface s(&config, &tm);
        std::vector<std::pair<Term *, std::uint64_t>> keys;
        for (Term *a : {low, high, xy, ylow}) {
            const TellAtomResult r = s.tell_engine_atom(a, static_cast<int>(keys.size()));
            ASSERT_TRUE(r.wants_assignments);
            keys.emplace_back(a, r.key);
        }
        auto key_of = [&](Term *a) {
            return std::find_if(keys.begin(), keys.end(), [&](const auto &k) { return k.first == a; })->second;
        };
        s.new_level();
        for (const Step &st : c.steps) {
            std::uint64_t key = key_of(st.atom);
            if (st.use == OTHER) {
                key = key_of(ylow);
            } else if (st.use == STALE) {
                // the newest atom retracted and told again maps its
                // literals anew: the key told first is stale
                s.retract_atom(ylow);
                s.retract_atom(xy);
                s.retract_atom(high);
                s.retract_atom(low);
                for (Term *a : {ylow, high, low}) {
                    s.tell_engine_atom(a, 9);
                }
            }
            ASSERT_TRUE(s.assume_keyed(make_theory_lit(st.atom, st.negated), key));
        }
        EXPECT_EQ(s.check(true), c.consistent);
        if (!c.consistent) {
            std::vector<TheoryLit> conflict;
            s.get_conflict(conflict);
            for (TheoryLit l : conflict) {
                const bool assumed = std::any_of(c.steps.begin(), c.steps.end(), [&](const Step &st) {
                    return make_theory_lit(st.atom, st.negated) == l;
                });
                EXPECT_TRUE(assumed);
            }
        }
    }
}

} // namespace
