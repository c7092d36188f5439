// Interpolation by equality substitution: the split-equality record and
// what it tells an attached term classifier, and the projection of literal
// lists over integer constants and an uninterpreted function, each answer
// checked by the solver as an interpolant of the two lists.
#include "smt/itp/EqSubstMap.h"
#include "smt/theory/InterfaceEq.h"
#include "smt/theory/euf/EqSubstInterpolator.h"
#include "smt/theory/tests/itp_check.h"

#include <gtest/gtest.h>

#include <map>

namespace qsol::itp {
namespace {

// Integer constants a, b, c, x, y, z, the numerals and f : Int -> Int, in an
// environment's term manager (so the solver can check the answers).
class Ints {
public:
    Ints() : env_(config_), tm(env_.get_term_manager())
    {
        Type *i = tm.get_int_type();
        for (const char *n : {"a", "b", "c", "x", "y", "z"}) {
            v[n] = tm.make_constant(tm.make_symbol(n, i));
        }
        f_ = tm.make_symbol("f", tm.get_function_type({i}, i));
    }
    Term *f(Term *t)
    {
        TermList args{t};
        return tm.make_term(f_, args);
    }
    Term *num(long k) { return tm.make_int_number(k); }
    Term *lt(Term *p, Term *q) { return tm.make_not(tm.make_leq(q, p)); }

private:
    Configuration config_;
    Environment env_;
    Decl *f_;

public:
    TermManager &tm;
    std::map<std::string, Term *> v;
};

// A literal list from formulas: a top-level negation becomes the sign.
std::vector<TheoryLit> literals(TermManager &tm, const std::vector<Term *> &formulas)
{
    std::vector<TheoryLit> out;
    for (Term *t : formulas) {
        const bool negated = t->get_decl() == tm.get_not_decl();
        out.push_back(make_theory_lit(negated ? t->get_arg(0) : t, negated));
    }
    return out;
}

TEST(EqSubstMap, EntriesFeedTheAttachedClassifier)
{
    Ints s;
    TermManager &tm = s.tm;
    Term *a = s.v["a"], *b = s.v["b"], *c = s.v["c"], *x = s.v["x"];
    TermClassifier classifier(tm);
    EqSubstMap map(tm);
    map.set(tm.make_equal(a, b), {a, b, x}); // nothing attached yet
    EXPECT_EQ(classifier.classify(make_equal_with_hook(tm, a, x)), UNKNOWN);
    map.set_classifier(&classifier); // attaching feeds the entries made before
    EXPECT_EQ(classifier.classify(make_equal_with_hook(tm, a, x)), A_LOCAL);
    EXPECT_EQ(classifier.classify(make_equal_with_hook(tm, b, x)), B_LOCAL);
    // a second entry under the same key replaces the first and is fed too
    map.set(tm.make_equal(a, b), {a, b, c});
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map.lookup(tm.make_equal(a, b))->c, c);
    EXPECT_EQ(classifier.classify(make_equal_with_hook(tm, a, c)), A_LOCAL);
    EXPECT_EQ(classifier.classify(make_equal_with_hook(tm, b, c)), B_LOCAL);
    EXPECT_EQ(map.lookup(tm.make_equal(a, c)), nullptr);
    // detached, entries reach no classifier; a copy keeps the entries
    map.set_classifier(nullptr);
    map.set(tm.make_equal(b, c), {b, c, a});
    EXPECT_EQ(classifier.classify(make_equal_with_hook(tm, b, a)), UNKNOWN);
    EqSubstMap copy = map;
    EXPECT_NE(copy.lookup(tm.make_equal(b, c)), nullptr);
}

enum Answer { FROM_A, FROM_B, FALSE, NONE };

struct ProjectionCase {
    const char *name;
    std::vector<Term *> a, b;
    Answer answer;
    std::vector<Term *> must_contain; // conjuncts the answer's projection holds
};

TEST(EqSubstInterpolator, ProjectionsAreInterpolants)
{
    Ints s;
    TermManager &tm = s.tm;
    Term *a = s.v["a"], *b = s.v["b"], *c = s.v["c"], *x = s.v["x"], *y = s.v["y"], *z = s.v["z"];
    Term *five = s.num(5);
    const std::vector<ProjectionCase> cases{
        // x = 1 and x = 2: distinct numerals meet in one class
        {"inconsistent_equalities", {tm.make_equal(x, s.num(1)), tm.make_equal(x, s.num(2)), tm.make_leq(a, b)},
         {tm.make_leq(b, a)}, FALSE, {}},
        // every literal shared: the conjunction of the literals themselves
        {"all_shared", {tm.make_equal(a, b), s.lt(a, c)}, {tm.make_leq(c, b), tm.make_leq(b, a)}, FROM_A, {s.lt(a, c)}},
        // x stands for a: f(x) != b reads f(a) != b
        {"local_replaced_by_shared",
         {tm.make_equal(x, a), tm.make_not(tm.make_equal(s.f(x), b))},
         {tm.make_equal(s.f(a), b)},
         FROM_A,
         {tm.make_not(tm.make_equal(s.f(a), b))}},
        // a numeral represents its class: x and a both read 5
        {"numeral_represents_its_class",
         {tm.make_equal(x, a), tm.make_equal(a, five), s.lt(x, b)},
         {tm.make_leq(b, a)},
         FROM_A,
         {s.lt(five, b)}},
        // x is in no class with a shared term; B's z is c
        {"a_fails_b_answers", {s.lt(a, c), s.lt(x, a)}, {tm.make_equal(z, c), s.lt(z, a)}, FROM_B, {s.lt(c, a)}},
        // neither side's local constant has a shared equal
        {"neither_side", {s.lt(x, a), tm.make_equal(x, y)}, {s.lt(a, z)}, NONE, {}},
    };
    for (const ProjectionCase &k : cases) {
        SCOPED_TRACE(k.name);
        TermClassifier classifier(tm);
        for (Term *t : k.a) {
            classifier.add_formula_to_a(t);
        }
        for (Term *t : k.b) {
            classifier.add_formula_to_b(t);
        }
        EqSubstInterpolator eqs(tm, classifier);
        Term *itp = eqs.interpolate(literals(tm, k.a), literals(tm, k.b));
        switch (k.answer) {
        case NONE:
            EXPECT_EQ(itp, nullptr);
            continue;
        case FALSE:
            EXPECT_EQ(itp, tm.make_false());
            break;
        case FROM_A:
        case FROM_B:
            ASSERT_NE(itp, nullptr);
            break;
        }
        Term *projection = k.answer == FROM_B ? eqs.project(literals(tm, k.b)) : itp;
        ASSERT_NE(projection, nullptr);
        if (k.answer == FROM_B) {
            EXPECT_EQ(eqs.project(literals(tm, k.a)), nullptr);
            EXPECT_EQ(itp, tm.make_not(projection));
        }
        std::vector<Term *> parts;
        testing_itp::conjuncts(tm, projection, parts);
        for (Term *t : k.must_contain) {
            EXPECT_NE(std::find(parts.begin(), parts.end(), t), parts.end())
                << tm.term_to_string(t) << " not in " << tm.term_to_string(projection);
        }
        testing_itp::expect_interpolant(tm, k.a, k.b, itp);
    }
}

// What may be replaced: user constants and if-then-else terms, nothing else.
TEST(EqSubstInterpolator, SubstitutableTerms)
{
    Ints s;
    TermManager &tm = s.tm;
    Term *x = s.v["x"], *a = s.v["a"];
    TermClassifier classifier(tm);
    EqSubstInterpolator eqs(tm, classifier);
    EXPECT_TRUE(eqs.is_substitutable(x));
    EXPECT_TRUE(eqs.is_substitutable(tm.make_term_ite(tm.make_leq(x, a), x, a)));
    EXPECT_FALSE(eqs.is_substitutable(s.f(x)));
    EXPECT_FALSE(eqs.is_substitutable(s.num(3)));
    EXPECT_FALSE(eqs.is_substitutable(tm.make_plus(x, a)));
}

} // namespace
} // namespace qsol::itp
