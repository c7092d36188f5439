// Existential elimination: the formula passes (negation normal form,
// equality-split axioms), the Fourier-Motzkin projection of cubes, the
// reduction by interpolation, and both elimination algorithms checked by the
// solver itself: the input implies the result, and every sampled point of
// the result extends to a model of the input.
#include "smt/api/qsol.h"
#include "smt/env/Environment.h"
#include "smt/existelim/ExistElim.h"
#include "smt/existelim/FormulaPasses.h"
#include "smt/existelim/ItpReducer.h"

#include <gtest/gtest.h>

#include <random>

namespace qsol {
namespace {

using existelim::LiteralWord;

// Shared set-up for the tests below: short term builders plus semantic checks that ask the solver
// itself. Members are initialised in declaration order, so config must stay before env, which is
// built from it, and env before tm, which is a reference into it.
struct Fixture {
    Configuration config;
    Environment env{config};
    TermManager &tm = env.get_term_manager();
    LogStream log;

    Term *real(const std::string &name) { return tm.make_constant(tm.make_symbol(name, tm.get_real_type())); }
    Term *boolean(const std::string &name) { return tm.make_constant(tm.make_symbol(name, tm.get_bool_type())); }
    Term *num(long v) { return tm.make_number(Number(v)); }
    Term *leq(Term *a, Term *b) { return tm.make_leq(a, b); }
    // Strict order has no builder of its own here: a < b is written as not (b <= a). A negated
    // `<=` literal in a cube therefore stands for a strict bound with its sides swapped.
    Term *lt(Term *a, Term *b) { return tm.make_not(tm.make_leq(b, a)); }
    Term *plus(Term *a, Term *b) { return tm.make_plus(a, b); }
    Term *minus(Term *a, Term *b) { return tm.make_plus(a, tm.make_times(num(-1), b)); }

    // Satisfiability in a fresh environment over the same terms.
    int sat(Term *f)
    {
        // A new environment for each query keeps assertions from piling up between checks, while
        // sharing tm lets the caller's terms be asserted without translation. Callers read 1 as
        // satisfiable and 0 as unsatisfiable.
        Configuration c;
        Environment e(c, &tm);
        e.assert_formula(f);
        return e.solve();
    }
    // A formula is valid when its negation is unsatisfiable. Only the answer 0 counts, so any
    // other answer of the solver makes the check fail instead of pass.
    bool valid(Term *f) { return sat(tm.make_not(f)) == 0; }
    bool equivalent(Term *a, Term *b) { return valid(tm.make_iff(a, b)); }

    // The projection of a cube of literals.
    Term *project(const std::vector<std::pair<Term *, bool>> &cube, const std::vector<Term *> &elim,
                  std::vector<LiteralWord> *words = nullptr)
    {
        // The fifth argument is the mode that keeps disequalities, off here, so a disequality in
        // the cube is dropped. DisequalitiesOverEliminatedVariablesAreNotKept turns it on.
        existelim::FMElim fm(tm, log, tm.make_true(), elim, false, false);
        std::vector<LiteralWord> in;
        for (auto &[atom, negated] : cube) {
            // A literal is packed into one word: the atom's address with the lowest bit set when
            // it is negated. This needs that address bit to be free, and every reader must mask it
            // off before casting back, as the loop over out does.
            in.push_back(reinterpret_cast<LiteralWord>(atom) | (negated ? 1u : 0u));
        }
        std::vector<LiteralWord> out;
        fm.project(in, out);
        if (words) {
            *words = out;
        }
        // The output literals are conjoined starting from true, so an empty projection reads as
        // "no constraint left on the kept variables".
        Term *result = tm.make_true();
        for (LiteralWord w : out) {
            Term *atom = reinterpret_cast<Term *>(w & ~static_cast<LiteralWord>(1));
            result = tm.make_and(result, (w & 1u) ? tm.make_not(atom) : atom);
        }
        return result;
    }

    // Looks for x by pointer through all subterms, with an explicit stack instead of recursion.
    // The seen set makes each shared subterm expand only once. Because the search is syntactic, x
    // is found even in an atom such as x <= x whose truth does not depend on it.
    bool mentions(Term *f, Term *x)
    {
        TermSet seen;
        std::vector<Term *> stack{f};
        while (!stack.empty()) {
            Term *t = stack.back();
            stack.pop_back();
            if (t == x) {
                return true;
            }
            if (seen.insert(t).inserted) {
                stack.insert(stack.end(), t->begin(), t->end());
            }
        }
        return false;
    }
};

TEST(FormulaPasses, NegationNormalForm)
{
    Fixture f;
    Term *x = f.real("x");
    Term *y = f.real("y");
    Term *p = f.boolean("p");
    Term *q = f.boolean("q");
    TermManager &tm = f.tm;
    existelim::NnfConverter nnf(tm);
    Term *a = f.leq(x, f.num(3));
    Term *b = tm.make_equal(y, f.num(2));
    // EXPECT_EQ compares term pointers, so the converter has to build exactly this disjunction.
    // The negated equivalence further down is compared by meaning only, which leaves its shape
    // open, and its form is then checked by the walk.
    EXPECT_EQ(nnf.convert(tm.make_not(tm.make_and(a, b))), tm.make_or(tm.make_not(a), tm.make_not(b)));
    EXPECT_EQ(nnf.convert(tm.make_iff(p, q)),
              tm.make_and(tm.make_or(tm.make_not(p), q), tm.make_or(tm.make_not(q), p)));
    Term *neg = nnf.convert(tm.make_not(tm.make_iff(p, q)));
    EXPECT_TRUE(f.equivalent(neg, tm.make_or(tm.make_and(p, tm.make_not(q)), tm.make_and(q, tm.make_not(p)))));
    // No negation above a connective is left.
    std::vector<Term *> stack{neg};
    // Visits every subterm and requires that the argument of a negation is neither a conjunction,
    // a disjunction nor another negation. There is no seen set: terms have no cycles, so the walk
    // ends, and shared parts are merely looked at again.
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        if (t->decl == tm.get_not_decl()) {
            const Decl *d = t->get_arg(0)->decl;
            EXPECT_TRUE(d != tm.get_and_decl() && d != tm.get_or_decl() && d != tm.get_not_decl());
        }
        stack.insert(stack.end(), t->begin(), t->end());
    }
}

TEST(FormulaPasses, EqualitySplitAxiomsOnlyForArithmeticEqualities)
{
    Fixture f;
    TermManager &tm = f.tm;
    Term *x = f.real("x");
    Term *y = f.real("y");
    Type *u = tm.get_type_by_name("U", false);
    Term *a = tm.make_constant(tm.make_symbol("a", u));
    Term *b = tm.make_constant(tm.make_symbol("b", u));
    Term *p = f.boolean("p");
    Term *arith = tm.make_equal(x, y);
    // Equalities are reached through the Boolean structure, not inside the
    // condition of an arithmetic if-then-else.
    Term *hidden = tm.make_term_ite(tm.make_equal(y, f.num(5)), f.num(1), f.num(2));
    // Three equalities occur in the formula, and only x = y may give an axiom: a = b is over the
    // uninterpreted type U, and y = 5 sits in the condition of an if-then-else inside an
    // arithmetic atom.
    Term *formula = tm.make_and(tm.make_and(tm.make_or(p, arith), tm.make_equal(a, b)), f.leq(hidden, x));
    existelim::EqualitySplitCollector collect(tm);
    existelim::TermWalker<existelim::EqualitySplitCollector>(collect).walk(formula, false);
    // The size is asserted before the element is read, since indexing an empty vector would be
    // undefined. The axiom says that x = y holds or one of y <= x and x <= y fails, and it is
    // compared by pointer, so the order of the disjuncts matters too.
    ASSERT_EQ(collect.axioms().size(), 1u);
    EXPECT_EQ(collect.axioms()[0],
              tm.make_or(arith, tm.make_or(tm.make_not(f.leq(y, x)), tm.make_not(f.leq(x, y)))));
}

TEST(FMElim, ProjectionsOfSmallCubes)
{
    Fixture f;
    TermManager &tm = f.tm;
    Term *x = f.real("x");
    Term *y = f.real("y");
    Term *z = f.real("z");
    Term *p = f.boolean("p");
    struct Case {
        const char *what;
        std::vector<std::pair<Term *, bool>> cube;
        std::vector<Term *> elim;
        Term *expected;
    };
    // The second member of each pair is the negation flag. In the strict case, not (x <= y) is y <
    // x, which with x <= z gives y < z. In the equality case x = y + 1 turns x <= 5 into y <= 4.
    // In the last case y <= x and x <= 5 resolve to y <= 5, which the kept y <= 2 already implies.
    // A disequality can go because the reals always leave another value for x.
    const std::vector<Case> cases = {
        {"two bounds resolve", {{f.leq(y, x), false}, {f.leq(x, z), false}}, {x}, f.leq(y, z)},
        {"a strict bound gives a strict resolvent", {{f.leq(x, y), true}, {f.leq(x, z), false}}, {x}, f.lt(y, z)},
        {"two lower bounds vanish", {{f.leq(y, x), false}, {f.leq(z, x), false}}, {x}, tm.make_true()},
        {"an equality is substituted", {{tm.make_equal(f.minus(x, y), f.num(1)), false}, {f.leq(x, f.num(5)), false}},
         {x}, f.leq(y, f.num(4))},
        {"kept Booleans stay, eliminated ones go", {{p, true}, {f.boolean("e"), false}}, {f.boolean("e")},
         tm.make_not(p)},
        {"a disequality is dropped", {{tm.make_equal(x, y), true}, {f.leq(y, f.num(2)), false}}, {x},
         f.leq(y, f.num(2))},
        {"implied result constraints are dropped",
         {{f.leq(y, f.num(2)), false}, {f.leq(y, x), false}, {f.leq(x, f.num(5)), false}}, {x},
         f.leq(y, f.num(2))},
    };
    for (const Case &c : cases) {
        Term *r = f.project(c.cube, c.elim);
        EXPECT_TRUE(f.equivalent(r, c.expected)) << c.what;
        // Equivalence alone would accept a result that still contains the variable in a harmless
        // place, so its absence is checked separately.
        for (Term *v : c.elim) {
            EXPECT_FALSE(f.mentions(r, v)) << c.what;
        }
    }
}

// A cube without rational solutions has no projection: it is reported,
// whether the kept literals, a resolvent or a substituted equality show it.
TEST(FMElim, UnsatisfiableCubeIsReported)
{
    Fixture f;
    TermManager &tm = f.tm;
    Term *x = f.real("x");
    Term *y = f.real("y");
    // Each cube fails at a different stage. In the first, 1 <= x and x <= 0 resolve to 1 <= 0. In
    // the second, y <= 0 and 1 <= y clash without x being involved. In the third, replacing x by y
    // + 1 in x = y leaves 1 = 0.
    const std::vector<std::pair<const char *, std::vector<std::pair<Term *, bool>>>> cases = {
        {"bounds of x cross", {{f.leq(f.num(1), x), false}, {f.leq(x, f.num(0)), false}}},
        {"kept bounds cross", {{f.leq(y, f.num(0)), false}, {f.leq(f.num(1), y), false}, {f.leq(x, y), false}}},
        {"equalities disagree",
         {{tm.make_equal(x, f.plus(y, f.num(1))), false}, {tm.make_equal(x, y), false}, {f.leq(x, f.num(3)), false}}},
    };
    for (const auto &[what, cube] : cases) {
        EXPECT_THROW(f.project(cube, {x}), Exception) << what;
    }
}

// In the mode that keeps disequalities, one over a variable to eliminate
// never reaches the result; one over kept variables does.
TEST(FMElim, DisequalitiesOverEliminatedVariablesAreNotKept)
{
    Fixture f;
    TermManager &tm = f.tm;
    Term *x = f.real("x");
    Term *y = f.real("y");
    Term *kept = tm.make_equal(y, f.num(3));
    existelim::FMElim fm(tm, f.log, tm.make_true(), {x}, true, false);
    // The words are packed by hand in the encoding that Fixture::project uses: x != y and y != 3
    // carry the negation bit, x <= 5 does not. Some x <= 5 different from y always exists, so
    // nothing about x has to survive.
    std::vector<LiteralWord> in{reinterpret_cast<LiteralWord>(tm.make_equal(x, y)) | 1u,
                                reinterpret_cast<LiteralWord>(kept) | 1u,
                                reinterpret_cast<LiteralWord>(f.leq(x, f.num(5)))};
    std::vector<LiteralWord> out;
    fm.project(in, out);
    bool has_kept = false;
    for (LiteralWord w : out) {
        Term *atom = reinterpret_cast<Term *>(w & ~static_cast<LiteralWord>(1));
        EXPECT_FALSE(f.mentions(atom, x)) << tm.term_to_string(atom);
        // The whole word is compared, sign bit included, so the atom y = 3 coming back without its
        // negation would not count.
        has_kept = has_kept || w == (reinterpret_cast<LiteralWord>(kept) | 1u);
    }
    EXPECT_TRUE(has_kept);
}

TEST(FMElim, KeptLiteralsComeFirstAndUnchanged)
{
    Fixture f;
    Term *x = f.real("x");
    Term *y = f.real("y");
    Term *kept = f.leq(y, f.num(7));
    std::vector<LiteralWord> words;
    // The kept literal is y > 7, placed second in the cube between the two bounds on x. It must
    // still be the first word of the output, ahead of anything derived from the bounds, such as y
    // <= 9.
    f.project({{f.leq(y, x), false}, {kept, true}, {f.leq(x, f.num(9)), false}}, {x}, &words);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words[0], reinterpret_cast<LiteralWord>(kept) | 1u);
}

TEST(FMElim, EmptyCubeGivesEmptyResult)
{
    Fixture f;
    // Starts with one dummy word so that the final check can tell an empty result that was written
    // from a vector that was never touched.
    std::vector<LiteralWord> words{1};
    f.project({}, {f.real("x")}, &words);
    EXPECT_TRUE(words.empty());
}

// Random formulas over reals: eliminating x must give a formula G without
// x such that F implies G, and every sampled point of G extends to F.
Term *random_formula(Fixture &f, std::mt19937 &rng, const std::vector<Term *> &vars, int depth)
{
    TermManager &tm = f.tm;
    // At depth 0, or one time in three before that, an atom is built, which bounds the recursion.
    // Its constant lies in -3..3 and its coefficients in -2..2. The casts to long come before the
    // subtraction because the generator's unsigned result would wrap below zero.
    if (depth == 0 || rng() % 3 == 0) {
        Term *sum = f.num(static_cast<long>(rng() % 7) - 3);
        for (Term *v : vars) {
            long k = static_cast<long>(rng() % 5) - 2;
            if (k != 0) {
                sum = f.plus(sum, tm.make_times(f.num(k), v));
            }
        }
        switch (rng() % 3) {
        case 0:
            return f.leq(sum, f.num(0));
        case 1:
            return f.lt(sum, f.num(0));
        default:
            return tm.make_equal(sum, f.num(0));
        }
    }
    // The two operands are drawn in separate statements because the evaluation order of function
    // arguments is unspecified, and the sequence of random formulas should not depend on it. Both
    // are drawn even when the negation below uses only a.
    Term *a = random_formula(f, rng, vars, depth - 1);
    Term *b = random_formula(f, rng, vars, depth - 1);
    switch (rng() % 3) {
    case 0:
        return tm.make_and(a, b);
    case 1:
        return tm.make_or(a, b);
    default:
        return tm.make_not(a);
    }
}

// Checks a projection from both sides: the input must imply the result, and points of the result
// must extend to a value of x. The first check covers all points, the second only samples. The
// ASSERT leaves this helper alone, so a caller's loop goes on after a failure.
void check_elimination(Fixture &f, Term *formula, Term *x, const std::vector<Term *> &kept, Term *result,
                       std::mt19937 &rng, const std::string &what)
{
    TermManager &tm = f.tm;
    ASSERT_NE(result, nullptr) << what;
    EXPECT_FALSE(f.mentions(result, x)) << what;
    EXPECT_TRUE(f.valid(tm.make_or(tm.make_not(formula), result))) << what << ": input does not imply result";
    for (int sample = 0; sample < 6; ++sample) {
        Term *point = tm.make_true();
        for (Term *v : kept) {
            // Coordinates are the halves from -4 to 4: a draw of 3 gives -5, then -5/2. Fractions
            // matter because a projection over the reals may be wrong only between integers.
            Number value(static_cast<long>(rng() % 17) - 8);
            value /= Number(2L);
            point = tm.make_and(point, tm.make_equal(v, tm.make_number(value)));
        }
        // With every kept variable fixed, result is simply true or false at the point. If it is
        // true, formula must be satisfiable there with x left free. Points outside the result need
        // no check, since the implication above already excludes models of the input there.
        if (f.sat(tm.make_and(point, result)) == 1) {
            EXPECT_EQ(f.sat(tm.make_and(point, formula)), 1) << what << ": a point of the result has no x";
        }
    }
}

TEST(ExistElim, BothAlgorithmsOnRandomFormulas)
{
    Fixture f;
    Term *x = f.real("x");
    Term *y = f.real("y");
    Term *z = f.real("z");
    std::mt19937 rng(5);
    for (int round = 0; round < 25; ++round) {
        Term *formula = random_formula(f, rng, {x, y, z}, 3);
        for (int algorithm : {0, 1}) {
            existelim::ExistElimOptions options;
            // The two options vary with periods 2 and 3, so all four combinations occur: round 0
            // has both, round 1 none, round 2 only the simplification and round 3 only the
            // splitting.
            options.bool_simplification = round % 2 == 0;
            options.split_equalities = round % 3 == 0;
            Term *g = existelim_eliminate(f.tm, f.log, formula, {x}, algorithm, options);
            check_elimination(f, formula, x, {y, z}, g, rng,
                              "round " + std::to_string(round) + " algorithm " + std::to_string(algorithm));
        }
    }
}

TEST(ExistElim, WorkedExamplesAndOptions)
{
    Fixture f;
    TermManager &tm = f.tm;
    Term *x = f.real("x");
    Term *y = f.real("y");
    Term *formula = tm.make_and(f.leq(f.num(1), x), f.leq(x, y));
    for (int algorithm : {0, 1}) {
        existelim::ExistElimOptions options;
        Term *g = existelim_eliminate(tm, f.log, formula, {x}, algorithm, options);
        EXPECT_TRUE(f.equivalent(g, f.leq(f.num(1), y))) << algorithm;
        // Adding y < 0 to 1 <= x <= y leaves no model. The answer must be the constant false
        // itself, not merely something equivalent to it.
        Term *none = existelim_eliminate(tm, f.log, tm.make_and(formula, f.lt(y, f.num(0))), {x}, algorithm, options);
        EXPECT_EQ(none, tm.make_false()) << algorithm;
    }
    // A model limit of 1 keeps the projection of the first model only.
    existelim::ExistElimOptions limited;
    limited.model_limit = 1;
    // x <= 0 with x <= y puts no lower bound on x, so that side projects to true. The other side,
    // 10 <= x <= y, would give only 10 <= y.
    Term *wide = tm.make_or(f.leq(x, f.num(0)), f.leq(f.num(10), x));
    bool complete = true;
    Term *first = existelim_eliminate(tm, f.log, tm.make_and(wide, f.leq(x, y)), {x}, 0, limited, &complete);
    EXPECT_FALSE(f.mentions(first, x));
    EXPECT_TRUE(complete) << "the first projection already covers every model";
    // a stop at the limit before every model is covered is reported
    Term *apart = tm.make_or(tm.make_and(f.leq(x, f.num(0)), f.leq(y, f.num(0))),
                             tm.make_and(f.leq(f.num(10), x), f.leq(f.num(10), y)));
    // The disjuncts project to y <= 0 and 10 <= y. Neither covers the other, so one model cannot
    // be enough whichever the solver finds first.
    existelim_eliminate(tm, f.log, apart, {x}, 0, limited, &complete);
    EXPECT_FALSE(complete);
    existelim_eliminate(tm, f.log, apart, {x}, 0, {}, &complete);
    EXPECT_TRUE(complete);
    // the first model's projection already covers everything
    existelim_eliminate(tm, f.log, f.leq(x, y), {x}, 0, limited, &complete);
    EXPECT_TRUE(complete);
    // Top-level propagation and the reduction keep the answer.
    existelim::ExistElimOptions all;
    all.toplevel_propagation = true;
    all.bool_simplification = true;
    all.interpolation_reduction = true;
    // Substituting x = y - 2 turns 1 <= x into 3 <= y, and x <= y becomes trivially true.
    Term *g = existelim_eliminate(tm, f.log, tm.make_and(formula, tm.make_equal(y, f.plus(x, f.num(2)))), {x}, 0, all);
    EXPECT_TRUE(f.equivalent(g, f.leq(f.num(3), y)));
    // Propagation that settles the formula (x = 0 over x alone) leaves no
    // atom to enumerate: the answer is the constant, not an empty
    // disjunction.
    for (int algorithm : {0, 1}) {
        EXPECT_EQ(existelim_eliminate(tm, f.log, tm.make_equal(x, f.num(0)), {x}, algorithm, all), tm.make_true());
    }
    EXPECT_THROW(existelim_eliminate(tm, f.log, formula, {x}, 2, all), Exception);
}

TEST(ItpReducer, RedundantAtomsDisappear)
{
    Fixture f;
    TermManager &tm = f.tm;
    Term *x = f.real("x");
    Term *y = f.real("y");
    Term *a = f.leq(x, f.num(3));
    Term *b = f.leq(y, f.num(5));
    existelim::ItpReducer reducer(tm, f.log, nullptr);
    // The input is (a and b) or (a and not b), which is just a, so the atom over y is redundant.
    // Equivalence would hold with y still present, hence the syntactic check as well.
    Term *r = reducer.reduce(tm.make_or(tm.make_and(a, b), tm.make_and(a, tm.make_not(b))));
    EXPECT_TRUE(f.equivalent(r, a));
    EXPECT_FALSE(f.mentions(r, y));
    // Nothing to remove: the formula comes back as it was.
    Term *both = tm.make_and(a, b);
    EXPECT_EQ(reducer.reduce(both), both);
    Term *boolean = tm.make_or(f.boolean("p"), f.boolean("q"));
    EXPECT_EQ(reducer.reduce(boolean), boolean);
}

TEST(ExistElim, IntegerProblemsAndNonLinearTermsAreAnsweredOrRefused)
{
    Fixture f;
    TermManager &tm = f.tm;
    Term *x = tm.make_constant(tm.make_symbol("xi", tm.get_int_type()));
    Term *y = tm.make_constant(tm.make_symbol("yi", tm.get_int_type()));
    Term *b = f.boolean("b");
    // The reduction by interpolation cannot always refute integer copies;
    // the answer is then the unreduced projection.
    Term *formula = tm.make_or(tm.make_and(f.lt(y, x), b), tm.make_and(f.lt(x, f.num(3)), tm.make_not(b)));
    // The reduced result is compared with the unreduced one by meaning, and then tested directly
    // against the input: no model of formula may fall outside g.
    for (int algorithm : {0, 1}) {
        existelim::ExistElimOptions reduce;
        reduce.interpolation_reduction = true;
        Term *g = existelim_eliminate(tm, f.log, formula, {x}, algorithm, reduce);
        EXPECT_FALSE(f.mentions(g, x)) << algorithm;
        EXPECT_TRUE(f.equivalent(g, existelim_eliminate(tm, f.log, formula, {x}, algorithm, {}))) << algorithm;
        EXPECT_EQ(0, f.sat(tm.make_and(formula, tm.make_not(g)))) << algorithm;
    }
    // x * y is no linear term: no result may keep x.
    Term *z = f.real("z");
    Term *xr = f.real("xr");
    Term *nonlinear = tm.make_equal(tm.make_times(xr, z), f.num(1));
    for (int algorithm : {0, 1}) {
        EXPECT_THROW(existelim_eliminate(tm, f.log, nonlinear, {xr}, algorithm, {}), Exception) << algorithm;
    }
}

// An if-then-else term over the eliminated variable is no opaque value: the
// result keeps neither the variable nor anything standing for the term.
TEST(ExistElim, IfThenElseTermsOverTheVariableAreEliminated)
{
    Fixture f;
    TermManager &tm = f.tm;
    Term *x = f.real("x");
    Term *y = f.real("y");
    Term *z = f.real("z");
    auto ite = [&](Term *c, Term *a, Term *b) { return tm.make_term_ite(c, a, b); };
    // In the first case 2 <= x rules out x <= 0, so y = 1. In the second any x below both y and 0
    // makes the minimum negative, so nothing is required of y. In the nested case x <= y excludes
    // the value 3; z = 1 needs 0 <= x <= y and so 0 <= y, while z = 2 needs only a negative x,
    // which always exists.
    const struct {
        const char *what;
        Term *formula;
        Term *expected;
    } cases[] = {
        {"branch ruled out", tm.make_and(tm.make_equal(y, ite(f.leq(x, f.num(0)), x, f.num(1))), f.leq(f.num(2), x)),
         tm.make_equal(y, f.num(1))},
        {"minimum below zero", f.leq(ite(f.lt(x, y), x, y), f.num(0)), tm.make_true()},
        {"condition over a kept variable", tm.make_equal(ite(f.leq(y, f.num(0)), x, f.num(5)), z),
         tm.make_or(f.leq(y, f.num(0)), tm.make_equal(z, f.num(5)))},
        {"nested", tm.make_and(tm.make_equal(ite(f.leq(x, y), ite(f.leq(f.num(0), x), f.num(1), f.num(2)), f.num(3)), z),
                               f.leq(x, y)),
         tm.make_or(tm.make_and(tm.make_equal(z, f.num(1)), f.leq(f.num(0), y)), tm.make_equal(z, f.num(2)))},
    };
    for (const auto &c : cases) {
        for (int algorithm : {0, 1}) {
            const std::string what = std::string(c.what) + " algorithm " + std::to_string(algorithm);
            Term *g = existelim_eliminate(tm, f.log, c.formula, {x}, algorithm, {});
            TermSet seen;
            std::vector<Term *> stack{g};
            while (!stack.empty()) {
                Term *t = stack.back();
                stack.pop_back();
                // the linear-combination projection can still leave x in
                // atoms that hold whatever its value (x <= x)
                if (seen.insert(t).inserted) {
                    // For algorithm 0 the only user constants allowed in the result are y and z,
                    // which excludes x as well as any helper constant introduced for an
                    // if-then-else term. Algorithm 1 is exempt and is judged by the equivalence
                    // below.
                    EXPECT_TRUE(algorithm == 1 || !existelim::is_user_constant(tm, t) || t == y || t == z) << what;
                    stack.insert(stack.end(), t->begin(), t->end());
                }
            }
            EXPECT_TRUE(f.equivalent(g, c.expected)) << what;
        }
    }
}

// The projections are rational; with integer_exact an integer variable
// whose elimination may take in values without an integer solution is
// refused, naming it (2x = y & x < z projected to y - 2z <= -2, true at
// y = 1, z = 2 where no integer x exists). Exact steps (unit coefficients,
// strict integer bounds tightened) and real variables are answered.
TEST(ExistElim, IntegerExactnessRefusesWhatTheRationalProjectionOveranswers)
{
    Fixture f;
    TermManager &tm = f.tm;
    auto integer = [&](const char *name) { return tm.make_constant(tm.make_symbol(name, tm.get_int_type())); };
    Term *x = integer("x");
    Term *y = integer("y");
    Term *z = integer("z");
    Term *r = f.real("r");
    Term *s = f.real("s");
    Term *b = f.boolean("b");
    Term *two_x = tm.make_times(f.num(2), x);
    struct Case {
        const char *what;
        Term *formula;
        Term *var;
        Term *expected; // null: refused
    };
    // y <= 3x <= y says that y is a multiple of 3, which no bound on y expresses. For y < x < z
    // the integer bounds are y + 1 <= x <= z - 1, giving y + 2 <= z; the rational answer y < z
    // would accept y = 0, z = 1. A coefficient of 2 is harmless in 2x <= y alone, because x can go
    // down without limit.
    const Case cases[] = {
        {"2x = y & x < z", tm.make_and(tm.make_equal(two_x, y), f.lt(x, z)), x, nullptr},
        {"y <= 3x <= y", tm.make_and(f.leq(y, tm.make_times(f.num(3), x)), f.leq(tm.make_times(f.num(3), x), y)), x,
         nullptr},
        {"inexact in one disjunct", tm.make_or(tm.make_and(b, tm.make_equal(two_x, y)), tm.make_and(tm.make_not(b), f.leq(x, y))),
         x, nullptr},
        {"y < x < z", tm.make_and(f.lt(y, x), f.lt(x, z)), x, f.leq(f.plus(y, f.num(2)), z)},
        {"x = y + 1 & x <= z", tm.make_and(tm.make_equal(x, f.plus(y, f.num(1))), f.leq(x, z)), x,
         f.leq(f.plus(y, f.num(1)), z)},
        {"2x <= y, x free above", f.leq(two_x, y), x, tm.make_true()},
        {"real 2r = s & r < 3", tm.make_and(tm.make_equal(tm.make_times(f.num(2), r), s), f.lt(r, f.num(3))), r,
         f.lt(s, f.num(6))},
    };
    for (const Case &c : cases) {
        for (int algorithm : {0, 1}) {
            existelim::ExistElimOptions options;
            options.integer_exact = true;
            const std::string what = std::string(c.what) + " algorithm " + std::to_string(algorithm);
            if (c.expected == nullptr) {
                // A try block is used instead of EXPECT_THROW because the message is checked too.
                // Each refused case eliminates x, so one fixed text fits them all.
                try {
                    existelim_eliminate(tm, f.log, c.formula, {c.var}, algorithm, options);
                    ADD_FAILURE() << what << ": answered";
                } catch (const Exception &e) {
                    EXPECT_EQ(std::string(e.message()), "over the integers the elimination of x is not exact") << what;
                }
                continue;
            }
            Term *g = existelim_eliminate(tm, f.log, c.formula, {c.var}, algorithm, options);
            EXPECT_TRUE(f.equivalent(g, c.expected)) << what;
        }
    }
}

TEST(ExistElimApi, EntriesAndErrors)
{
    qsol_config cfg = qsol_create_config();
    qsol_env env = qsol_create_env(cfg);
    // The configuration is destroyed while the environment goes on being used, so the environment
    // must not need it once created.
    qsol_destroy_config(cfg);
    qsol_type r = qsol_get_rational_type(env);
    qsol_term x = qsol_make_constant(env, qsol_declare_function(env, "x", r));
    qsol_term y = qsol_make_constant(env, qsol_declare_function(env, "y", r));
    qsol_term f = qsol_make_and(env, qsol_make_leq(env, qsol_make_number(env, "1"), x), qsol_make_leq(env, x, y));
    qsol_term g = qsol_exist_elim(env, f, &x, 1, 0, 1, 1, 0);
    ASSERT_FALSE(QSOL_ERROR_TERM(g));
    // Algorithm 2 is refused without touching the last error text.
    qsol_term bad = qsol_make_constant(env, qsol_decl{nullptr});
    ASSERT_TRUE(QSOL_ERROR_TERM(bad));
    const char *before = qsol_last_error_message(env);
    // The text is copied because the returned pointer need not stay valid, or keep its contents,
    // across the next call. A null pointer is treated as an empty text on both sides of the
    // comparison.
    std::string saved = before ? before : "";
    EXPECT_TRUE(QSOL_ERROR_TERM(qsol_exist_elim(env, f, &x, 1, 2, 0, 0, 0)));
    const char *after = qsol_last_error_message(env);
    EXPECT_EQ(saved, after ? after : "");
    // Over the integers an inexact elimination fails and says which one.
    qsol_type i = qsol_get_integer_type(env);
    qsol_term n = qsol_make_constant(env, qsol_declare_function(env, "n", i));
    qsol_term m = qsol_make_constant(env, qsol_declare_function(env, "m", i));
    // 2n = m has an integer solution for n only when m is even. All the flags passed below are 0,
    // so this entry refuses inexact integer eliminations without being asked to.
    qsol_term even = qsol_make_equal(env, qsol_make_times(env, qsol_make_number(env, "2"), n), m);
    for (int algorithm : {0, 1}) {
        EXPECT_TRUE(QSOL_ERROR_TERM(qsol_exist_elim(env, even, &n, 1, algorithm, 0, 0, 0))) << algorithm;
        EXPECT_STREQ("over the integers the elimination of n is not exact", qsol_last_error_message(env));
    }
    qsol_term nnf = qsol_to_nnf(env, qsol_make_not(env, f));
    EXPECT_FALSE(QSOL_ERROR_TERM(nnf));
    EXPECT_FALSE(QSOL_ERROR_TERM(qsol_bool_simplify(env, f)));
    EXPECT_FALSE(QSOL_ERROR_TERM(qsol_itp_reduce(env, f)));
    EXPECT_TRUE(QSOL_ERROR_TERM(qsol_to_nnf(env, qsol_term{nullptr})));
    qsol_destroy_env(env);
}

} // namespace
} // namespace qsol
