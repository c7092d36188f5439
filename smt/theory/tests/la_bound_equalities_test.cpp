// Equalities between one variable and a number (x = k): the solver hands the
// search x = k -> x <= k, x = k -> k <= x and the split, and once the search
// holds the two implications the simplex sees the bounds instead of the
// equality, so that a conflict names a bound that other values of x share.
// Then small problems where variables take one of several values chosen by
// Boolean bits, answers checked against enumeration of the bits and models
// against the assertions.
#include "smt/env/Environment.h"
#include "smt/parser/SmtLib2Script.h"
#include "smt/theory/la/LaSolverInterface.h"
#include "smt/theory/tests/raw_leq.h"
#include "smt/tests/script_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>

using namespace qsol;

namespace {

struct Terms {
    TermManager tm;
    Term *x, *y;
    Term *num(long v) { return tm.make_number(Number(v)); }
    Terms()
    {
        x = tm.make_constant(tm.make_symbol("x", tm.get_real_type()));
        y = tm.make_constant(tm.make_symbol("y", tm.get_real_type()));
    }
    // The inequality a <= b as the solver writes it (no simplification).
    Term *leq(Term *a, Term *b) { return testing_la::raw_leq(tm, a, b); }
};

TheoryLit pos(Term *a) { return make_theory_lit(a, false); }
TheoryLit neg(Term *a) { return make_theory_lit(a, true); }
using qsol::testing::run_script;

// A solver over x and y with the default options.
class LaBoundEqualities : public ::testing::Test {
protected:
    Terms t;
    LaConfig config;
    LaSolverInterface s{&config, &t.tm};
};

std::vector<TheoryLit> sorted(std::vector<TheoryLit> lits)
{
    std::sort(lits.begin(), lits.end());
    return lits;
}

std::vector<TheoryLit> sorted_conflict(LaSolverInterface &s)
{
    std::vector<TheoryLit> conflict;
    s.get_conflict(conflict);
    return sorted(conflict);
}

// Hands out every waiting lemma as the theory manager does: the new atoms
// of a lemma (its inequalities; the tests tell every equality themselves)
// are told, once, before the next lemma is asked for.
std::vector<std::vector<TheoryLit>> take_lemmas(TermManager &tm, LaSolverInterface &s,
                                                std::vector<std::int32_t> *handles = nullptr)
{
    std::vector<std::vector<TheoryLit>> out;
    std::set<Term *> told;
    while (s.has_pending()) {
        std::vector<TheoryLit> clause;
        LemmaDescriptor d = s.get_lemmas(clause);
        if (handles) {
            handles->push_back(d.handle);
        }
        for (TheoryLit l : clause) {
            Term *a = theory_lit_atom(l);
            if (!tm.is_equal_decl(a->get_decl()) && told.insert(a).second) {
                s.tell_atom(a);
            }
        }
        out.push_back(clause);
    }
    return out;
}

TEST_F(LaBoundEqualities, LemmasThenBoundsInConflicts)
{
    Term *eq = t.tm.make_equal(t.x, t.num(3));
    Term *low = t.tm.make_leq(t.x, t.num(1)); // x <= 1
    s.tell_atom(eq);
    s.tell_atom(low);
    s.push_backtrack_point();
    ASSERT_TRUE(s.check(true));
    Term *upper = t.leq(t.x, t.num(3)), *lower = t.leq(t.num(3), t.x);
    const auto lemmas = take_lemmas(t.tm, s);
    const std::vector<std::vector<TheoryLit>> expected = {
        {neg(eq), pos(upper)}, {neg(eq), pos(lower)}, {pos(eq), neg(upper), neg(lower)}};
    EXPECT_EQ(lemmas, expected);
    // x = 3 alone asserts nothing: its bounds arrive through the search
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(eq)));
    EXPECT_EQ(s.num_queued(), 0u);
    EXPECT_TRUE(s.assume_literal(pos(upper)));
    EXPECT_TRUE(s.assume_literal(pos(lower)));
    EXPECT_TRUE(s.assume_literal(pos(low)));
    ASSERT_FALSE(s.check(true));
    EXPECT_EQ(sorted_conflict(s), sorted({pos(lower), pos(low)}));
    s.cancel_until(0);
    EXPECT_TRUE(s.check(false));
}

// Until the search holds both implications, the equality is a constraint of
// its own; a lemma the search gives back is handed out again.
TEST_F(LaBoundEqualities, EqualityAssertedWhileItsLemmasAreMissing)
{
    Term *eq = t.tm.make_equal(t.x, t.num(3));
    Term *high = t.tm.make_leq(t.num(4), t.x); // 4 <= x
    s.tell_atom(eq);
    s.tell_atom(high);
    s.push_backtrack_point();
    std::vector<std::int32_t> handles;
    const auto lemmas = take_lemmas(t.tm, s, &handles);
    ASSERT_EQ(lemmas.size(), 3u);
    s.retract_lemma(handles[0]);
    ASSERT_TRUE(s.has_pending());
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(eq)));
    EXPECT_EQ(s.num_queued(), 1u);
    EXPECT_TRUE(s.assume_literal(pos(high)));
    ASSERT_FALSE(s.check(true));
    EXPECT_EQ(sorted_conflict(s), sorted({pos(eq), pos(high)}));
    s.cancel_until(0);
    ASSERT_TRUE(s.check(true));
    EXPECT_EQ(take_lemmas(t.tm, s), std::vector<std::vector<TheoryLit>>{lemmas[0]});
}

// A bound that goes away takes the bound form of x = k with it until its
// lemma is handed out again.
TEST_F(LaBoundEqualities, RetractedBoundAssertsTheEqualityAgain)
{
    Term *eq = t.tm.make_equal(t.x, t.num(3));
    s.tell_atom(eq);
    s.tell_atom(t.tm.make_leq(t.x, t.num(1)));
    s.push_backtrack_point();
    ASSERT_TRUE(s.check(true));
    const auto lemmas = take_lemmas(t.tm, s);
    ASSERT_EQ(lemmas.size(), 3u);
    Term *lower = t.leq(t.num(3), t.x);
    s.retract_atom(lower); // told last
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(eq)));
    EXPECT_EQ(s.num_queued(), 1u);
    ASSERT_TRUE(s.check(true));
    // the split that named the bound comes again too
    EXPECT_EQ(take_lemmas(t.tm, s), (std::vector<std::vector<TheoryLit>>{lemmas[1], lemmas[2]}));
}

// Incremental use: the bound form across backtrack points.
TEST_F(LaBoundEqualities, AcrossBacktrackPoints)
{
    Configuration options;
    options.model_generation = true;
    Environment env(options);
    const std::string got =
        run_script(env, "(declare-fun t () Real)(push 1)(assert (or (= t 1.0) (= t 2.0)))(assert (<= 1.5 t))(check-sat)"
                 "(get-value (t))(pop 1)(push 1)(assert (= t 1.0))(assert (<= 1.5 t))(check-sat)(pop 1)"
                 "(assert (= t 3.0))(assert (<= t 4.0))(check-sat)(get-value (t))");
    EXPECT_EQ(got, "sat\n((t 2.0))\nunsat\nsat\n((t 3.0))\n");
}

// x = k over a variable that no other atom bounds stays one constraint; a
// second atom over x gives it its bound form.
TEST_F(LaBoundEqualities, OnlyOnceAnotherAtomBoundsTheVariable)
{
    Term *eq = t.tm.make_equal(t.y, t.num(2));
    s.tell_atom(eq);
    s.push_backtrack_point();
    ASSERT_TRUE(s.check(true));
    EXPECT_FALSE(s.has_pending());
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(eq)));
    EXPECT_EQ(s.num_queued(), 1u);
    s.cancel_until(0);
    s.tell_atom(t.tm.make_leq(t.y, t.num(5)));
    ASSERT_TRUE(s.check(true));
    EXPECT_EQ(take_lemmas(t.tm, s).size(), 3u);
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(eq)));
    EXPECT_EQ(s.num_queued(), 0u);
}

// Problems of the shape that made the bound form worth having: each
// variable takes one of a few values that Boolean bits select, under linear
// constraints between the variables.
struct Problem {
    const char *name;
    int bits;
    const char *body;
    const char *answer;
};

const char *const kDecls = "(declare-fun b0 () Bool)(declare-fun b1 () Bool)(declare-fun b2 () Bool)"
                           "(declare-fun b3 () Bool)(declare-fun t0 () Real)(declare-fun t1 () Real)"
                           "(declare-fun t2 () Real)(declare-fun t3 () Real)(declare-fun f () Real)";

// t_i is 0 or c_i by bit i (two bits share t2: four values), and the flow f
// needs capacity from the chosen values.
const Problem kProblems[] = {
    {"capacity reached", 4,
     "(and (=> (not b0) (= t0 0.0)) (=> b0 (= t0 5.0)) (=> (not b1) (= t1 0.0)) (=> b1 (= t1 3.0))"
     " (=> (and (not b2) (not b3)) (= t2 0.0)) (=> (and b2 (not b3)) (= t2 2.0))"
     " (=> (and (not b2) b3) (= t2 4.0)) (=> (and b2 b3) (= t2 7.0))"
     " (<= f (+ t0 t1 t2)) (<= 9.0 f) (<= (+ t0 t1) 6.0))",
     "sat"},
    {"capacity out of reach", 4,
     "(and (=> (not b0) (= t0 0.0)) (=> b0 (= t0 5.0)) (=> (not b1) (= t1 0.0)) (=> b1 (= t1 3.0))"
     " (=> (and (not b2) (not b3)) (= t2 0.0)) (=> (and b2 (not b3)) (= t2 2.0))"
     " (=> (and (not b2) b3) (= t2 4.0)) (=> (and b2 b3) (= t2 7.0))"
     " (<= f (+ t0 t1 t2)) (<= 9.0 f) (<= (+ t0 t1) 4.0) (<= t2 4.5))",
     "unsat"},
    {"costs against a budget", 3,
     "(and (=> b0 (= t0 4.0)) (=> (not b0) (= t0 1.0)) (=> b1 (= t1 4.0)) (=> (not b1) (= t1 2.0))"
     " (=> b2 (= t3 5.0)) (=> (not b2) (= t3 0.0)) (<= (+ t0 t1 t3) 7.0) (<= 6.0 (+ t0 t1 t3))"
     " (not (= t0 t1)))",
     "sat"},
    {"costs over the budget", 3,
     "(and (=> b0 (= t0 4.0)) (=> (not b0) (= t0 1.0)) (=> b1 (= t1 4.0)) (=> (not b1) (= t1 2.0))"
     " (=> b2 (= t3 5.0)) (=> (not b2) (= t3 0.0)) (<= (+ t0 t1 t3) 7.0) (<= 7.5 (+ t0 t1 t3 t3)) "
     " (not (= t0 t1)) (or b2 (not (= t3 0.0))))",
     "unsat"},
    {"negated equalities", 2,
     "(and (or (= t0 1.0) (= t0 2.0) (= t0 3.0)) (not (= t0 2.0)) (=> b0 (not (= t0 1.0)))"
     " (=> b1 (not (= t0 3.0))) (or b0 b1) (<= 1.0 t1) (= (+ t0 t1) 4.5))",
     "sat"},
};


// The answer with the bits fixed one assignment at a time: sat when some
// assignment leaves the arithmetic satisfiable.
std::string enumerated(const Problem &p, bool split)
{
    for (int m = 0; m < (1 << p.bits); ++m) {
        Configuration config;
        config.theory.la.split_rat_eq = split;
        Environment env(config);
        std::string script = std::string(kDecls) + "(assert " + p.body + ")";
        for (int b = 0; b < p.bits; ++b) {
            script += "(assert " + std::string((m >> b) & 1 ? "" : "(not ") + "b" + std::to_string(b) +
                      ((m >> b) & 1 ? "" : ")") + ")";
        }
        if (run_script(env, script + "(check-sat)") == "sat\n") {
            return "sat";
        }
    }
    return "unsat";
}

TEST_F(LaBoundEqualities, ValuesChosenByBits)
{
    for (bool split : {true, false}) {
        SCOPED_TRACE(split ? "split equalities" : "disequalities in the simplex");
        for (const Problem &p : kProblems) {
            SCOPED_TRACE(p.name);
            Configuration options;
            options.model_generation = true;
            options.theory.la.split_rat_eq = split;
            Environment env(options);
            const std::string answer = run_script(env, std::string(kDecls) + "(assert " + p.body + ")(check-sat)");
            ASSERT_EQ(answer, std::string(p.answer) + "\n");
            EXPECT_EQ(enumerated(p, split), p.answer);
            if (answer != "sat\n") {
                continue;
            }
            Configuration again;
            again.model_generation = true;
            again.theory.la.split_rat_eq = split;
            Environment check(again);
            const std::string got = run_script(
                check, std::string(kDecls) + "(assert " + p.body + ")(check-sat)(get-value (" + p.body + "))");
            ASSERT_GE(got.size(), 8u);
            EXPECT_EQ(got.substr(got.size() - 8), " true))\n") << got;
        }
    }
}

// Random problems of the same shape: three variables with two or four
// values each (chosen by one or two bits), a free variable f, linear
// constraints c0*t0 + c1*t1 + c2*t2 + a*f <= b (or <), and disequalities
// t_i != k. The reference fixes the bits one assignment at a time: the
// constraints then bound f alone.
TEST_F(LaBoundEqualities, RandomValuesAgainstEnumeration)
{
    std::mt19937 rng(20261217);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto real = [](long v) { return v < 0 ? "(- " + std::to_string(-v) + ".0)" : std::to_string(v) + ".0"; };
    int answers[2] = {0, 0};
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        // values[i][m]: the value of t_i under the bits m of t_i
        std::vector<std::vector<long>> values(3);
        std::string script = "(declare-fun f () Real)";
        int bits = 0;
        std::vector<int> first_bit(3);
        for (int i = 0; i < 3; ++i) {
            const int nbits = pick(1, 2);
            first_bit[i] = bits;
            script += "(declare-fun t" + std::to_string(i) + " () Real)";
            for (int m = 0; m < (1 << nbits); ++m) {
                values[i].push_back(pick(-3, 4));
                std::string guard = "(and true";
                for (int b = 0; b < nbits; ++b) {
                    const std::string bit = std::string("b").append(std::to_string(bits + b));
                    guard += (m >> b) & 1 ? std::string(" ").append(bit) : std::string(" (not ").append(bit).append(")");
                }
                script += "(assert (=> " + guard + ") (= t" + std::to_string(i) + " " + real(values[i][m]) + ")))";
            }
            bits += nbits;
        }
        for (int b = 0; b < bits; ++b) {
            script = "(declare-fun b" + std::to_string(b) + " () Bool)" + script;
        }
        struct Row {
            long c[3], a, b;
            bool strict;
        };
        std::vector<Row> rows;
        for (int k = pick(2, 4); k > 0; --k) {
            Row r{{pick(-2, 2), pick(-2, 2), pick(-2, 2)}, pick(-1, 1), pick(-4, 6), pick(0, 3) == 0};
            rows.push_back(r);
            std::string lhs = "(+";
            for (int i = 0; i < 3; ++i) {
                lhs += " (* " + real(r.c[i]) + " t" + std::to_string(i) + ")";
            }
            lhs += " (* " + real(r.a) + " f))";
            script += std::string("(assert (") + (r.strict ? "<" : "<=") + " " + lhs + " " + real(r.b) + "))";
        }
        const int avoided = pick(0, 2);
        const long avoided_value = pick(-3, 4);
        script += "(assert (not (= t" + std::to_string(avoided) + " " + real(avoided_value) + ")))";
        // the reference
        bool expected = false;
        for (int m = 0; m < (1 << bits) && !expected; ++m) {
            long t[3];
            for (int i = 0; i < 3; ++i) {
                const int nbits = values[i].size() == 2 ? 1 : 2;
                t[i] = values[i][(m >> first_bit[i]) & ((1 << nbits) - 1)];
            }
            if (t[avoided] == avoided_value) {
                continue;
            }
            // a*f <= b - c.t (strict or not): an interval of f
            bool ok = true;
            Number lo(-1000000L), hi(1000000L);
            bool lo_strict = false, hi_strict = false;
            for (const Row &r : rows) {
                long rest = r.b;
                for (int i = 0; i < 3; ++i) {
                    rest -= r.c[i] * t[i];
                }
                if (r.a == 0) {
                    ok = ok && (r.strict ? 0 < rest : 0 <= rest);
                } else if (r.a > 0) {
                    const Number v(rest);
                    if (v < hi || (v.equals(hi) && r.strict)) {
                        hi = v, hi_strict = r.strict;
                    }
                } else {
                    const Number v(-rest);
                    if (lo < v || (v.equals(lo) && r.strict)) {
                        lo = v, lo_strict = r.strict;
                    }
                }
            }
            expected = ok && (lo < hi || (lo.equals(hi) && !lo_strict && !hi_strict));
        }
        for (bool split : {true, false}) {
            Configuration options;
            options.model_generation = true;
            options.theory.la.split_rat_eq = split;
            Environment env(options);
            const std::string got = run_script(env, script + "(check-sat)");
            ASSERT_EQ(got, expected ? "sat\n" : "unsat\n") << script;
        }
        ++answers[expected ? 1 : 0];
    }
    // both answers occur among the rounds
    EXPECT_GT(answers[0], 0);
    EXPECT_GT(answers[1], 0);
}

} // namespace
