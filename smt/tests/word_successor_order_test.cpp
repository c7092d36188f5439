// Orderings of words against successors and predecessors: x < y + 1 and
// y - 1 < x are orderings of x and y themselves (with the end of the range
// excluded), so that x < y meets y < x + 1 as one atom at any width. Drawn
// conjunctions of such orderings keep their value under every assignment
// when rewritten; the refutations need no search even at widths that no
// bit-blaster handles, and an assumed ordering against a successor stays a
// literal.
#include "smt/env/ConfigurationSetter.h"
#include "smt/preprocess/BvNumbers.h"
#include "smt/preprocess/SuccessorOrderings.h"
#include "smt/tests/script_run.h"
#include "smt/tests/step_budget.h"
#include "word_classes_support.h"

#include <gtest/gtest.h>

using namespace qsol;
using qsol::testing::WordClassBench;

namespace {

// x, y, their successors and predecessors in every spelling, and numerals.
Term *offset_operand(WordClassBench &s, std::mt19937 &rng)
{
    TermManager &tm = s.tm;
    Term *v = s.vars[rng() % s.vars.size()];
    switch (rng() % 8) {
    case 0:
        return tm.make_bv_add(v, s.n(1));
    case 1:
        return tm.make_bv_add(s.n(1), v);
    case 2:
        return tm.make_bv_sub(v, s.n(1));
    case 3:
        return tm.make_bv_add(s.n(-1), v);
    case 4:
        return s.n(static_cast<long>(rng() % 4) - 1);
    default:
        return v;
    }
}

Term *ordering(WordClassBench &s, std::mt19937 &rng)
{
    TermManager &tm = s.tm;
    Term *a = offset_operand(s, rng);
    Term *b = offset_operand(s, rng);
    Term *r = nullptr;
    switch (rng() % 5) {
    case 0:
        r = tm.make_bv_ult(a, b);
        break;
    case 1:
        r = tm.make_bv_ule(a, b);
        break;
    case 2:
        r = tm.make_bv_slt(a, b);
        break;
    case 3:
        r = tm.make_bv_sle(a, b);
        break;
    default:
        r = tm.make_equal(a, b);
        break;
    }
    return rng() % 3 == 0 ? tm.make_not(r) : r;
}

Term *conjunction(WordClassBench &s, std::mt19937 &rng)
{
    Term *f = ordering(s, rng);
    for (unsigned k = rng() % 3; k > 0; --k) {
        f = rng() % 4 ? s.tm.make_and(f, ordering(s, rng)) : s.tm.make_or(f, ordering(s, rng));
    }
    return f;
}

TEST(WordSuccessorOrder, DrawnOrderingsKeepTheirValue)
{
    for (unsigned w : {2u, 3u, 5u}) {
        WordClassBench s(w);
        qsol::testing::check_simplified_against_plain(s, 60 + w, 400, [](WordClassBench &b, std::mt19937 &rng) {
            Term *f = conjunction(b, rng);
            return b.simplifying ? rewrite_successor_orderings(b.tm, f) : f;
        });
        if (HasFailure()) {
            return;
        }
    }
}

TEST(WordSuccessorOrder, StrictOrderAndSuccessorMeetAsOneAtom)
{
    for (unsigned w : {2u, 8u, 64u, 28483u}) {
        WordClassBench s(w);
        TermManager &tm = s.tm;
        Term *x = s.vars[0], *y = s.vars[1];
        auto is_not = [&tm](Term *t) { return tm.make_not(t); };
        auto rw = [&tm](Term *t) { return rewrite_successor_orderings(tm, t); };
        Term *smax = tm.make_bv_number(number_all_ones(w - 1), w);
        Term *smin = tm.make_bv_number(Number::power_of_two(w - 1), w);
        SCOPED_TRACE("width " + std::to_string(w));
        EXPECT_EQ(rw(tm.make_bv_ult(y, tm.make_bv_add(x, s.n(1)))),
                  tm.make_and(is_not(tm.make_equal(x, s.n(-1))), is_not(tm.make_bv_ult(x, y))));
        EXPECT_EQ(rw(tm.make_bv_slt(y, tm.make_bv_add(s.n(1), x))),
                  tm.make_and(is_not(tm.make_equal(x, smax)), is_not(tm.make_bv_slt(x, y))));
        EXPECT_EQ(rw(tm.make_bv_ult(tm.make_bv_sub(x, s.n(1)), y)),
                  tm.make_and(is_not(tm.make_equal(x, s.n(0))), is_not(tm.make_bv_ult(y, x))));
        EXPECT_EQ(rw(tm.make_bv_slt(tm.make_bv_add(s.n(-1), x), y)),
                  tm.make_and(is_not(tm.make_equal(x, smin)), is_not(tm.make_bv_slt(y, x))));
        // x < x + 1 unless x is the largest word
        EXPECT_EQ(rw(tm.make_bv_ult(x, tm.make_bv_add(x, s.n(1)))), is_not(tm.make_equal(x, s.n(-1))));
    }
}

// A clause of Boolean constants holds no ordering and stays the term it is;
// an ordering against a successor under disjunctions and negations of such a
// clause is rewritten all the same.
TEST(WordSuccessorOrder, OrderingsInsideClausesAreRewrittenAndClausesOfConstantsStay)
{
    WordClassBench s(8);
    TermManager &tm = s.tm;
    Term *x = s.vars[0], *y = s.vars[1];
    Term *p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    Term *q = tm.make_constant(tm.make_symbol("q", tm.get_bool_type()));
    Term *r = tm.make_constant(tm.make_symbol("r", tm.get_bool_type()));
    Term *succ = tm.make_bv_ult(y, tm.make_bv_add(x, s.n(1)));
    Term *plain = rewrite_successor_orderings(tm, succ);
    ASSERT_NE(plain, succ);
    const Term *clauses[] = {tm.make_or(p, tm.make_not(q)), tm.make_or(tm.make_or(p, q), tm.make_not(r)),
                             tm.make_not(tm.make_or(p, q)), p};
    for (const Term *c : clauses) {
        Term *clause = const_cast<Term *>(c);
        EXPECT_EQ(rewrite_successor_orderings(tm, clause), clause);
        EXPECT_EQ(rewrite_successor_orderings(tm, tm.make_or(clause, succ)), tm.make_or(clause, plain));
        EXPECT_EQ(rewrite_successor_orderings(tm, tm.make_or(tm.make_not(succ), clause)),
                  tm.make_or(tm.make_not(plain), clause));
    }
}

TEST(WordSuccessorOrder, WideScriptsAnswerWithoutSearch)
{
    struct Case {
        const char *assertions;
        const char *answer;
    } cases[] = {
        {"(assert (bvult x y))(assert (bvugt (bvadd x (_ bv1 28483)) y))(check-sat)", "unsat\n"},
        {"(assert (bvult x y))(assert (not (bvule (bvadd x (_ bv1 28483)) y)))(check-sat)", "unsat\n"},
        {"(assert (bvslt x y))(assert (bvsgt (bvadd (_ bv1 28483) x) y))(check-sat)", "unsat\n"},
        {"(assert (bvugt x y))(assert (bvult (bvsub x (_ bv1 28483)) y))(check-sat)", "unsat\n"},
        // the second ordering assumed: a literal as given
        {"(assert (bvult u v))(check-sat-assuming ((bvugt (bvadd u #x01) v)))", "unsat\n"},
        {"(assert (bvult u v))(check-sat-assuming ((not (bvugt (bvadd u #x01) v))))", "sat\n"},
    };
    for (const auto &[option, value] : qsol::testing::word_configurations) {
        for (const Case &c : cases) {
            const std::string script = "(set-logic QF_BV)(declare-fun x () (_ BitVec 28483))(declare-fun y () (_ "
                                       "BitVec 28483))(declare-fun u () (_ BitVec 8))(declare-fun v () (_ BitVec 8))" +
                                       std::string(c.assertions);
            long steps = 0;
            EXPECT_EQ(qsol::testing::run_script_with(option, value, script, 2000, &steps), c.answer)
                << c.assertions << " [" << option << "] " << steps << " steps";
        }
    }
}

} // namespace
