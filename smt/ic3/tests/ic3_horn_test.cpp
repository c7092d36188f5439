// Constrained Horn clauses: the clauses the reader builds (relation
// arguments made distinct variables, facts and queries), the verdicts of
// Horn problems (each checks itself as every IC3 verdict does: invariants
// re-verified, counterexamples replayed), models written as Horn clauses
// read back with the same verdict, and the reader's and writer's errors.
#include "smt/ic3/Horn.h"
#include "smt/ic3/Ic3Handle.h"
#include "smt/ic3/tests/ic3_test_support.h"
#include "smt/terms/StdTermSimplifier.h"

#include <cstdlib>
#include <iterator>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace
{

using namespace qsol;
using namespace qsol::ic3;
using qsol::ic3::test::Expect;
using qsol::ic3::test::Handle;
using qsol::ic3::test::Ic3Case;

struct Parsed {
    TermManager tm;
    StdTermSimplifier simplifier{tm};
    Smt2HornParser parser{tm};
    explicit Parsed(const std::string &script)
    {
        tm.set_hook(&simplifier);
        tm.set_hook_enabled(true);
        std::istringstream in(script);
        parser.parse_script(in);
    }
};

std::string failure_of(const std::string &script)
{
    try {
        Parsed p(script);
    } catch (const Exception &e) {
        return e.message();
    }
    return "";
}

TEST(HornParser, ClausesHaveDistinctVariableArguments)
{
    Parsed p("(set-logic HORN) (declare-fun P (Int) Bool) (declare-fun Q (Int Int) Bool)\n"
             "(assert (forall ((x Int)) (=> (and (P x) (> x 0)) (Q x x))))\n"
             "(assert (forall ((x Int)) (=> (P x) false)))\n"
             "(assert (forall ((x Int)) (=> (= x 0) (P x))))\n"
             "(assert (P 0))\n");
    ASSERT_TRUE(p.parser.is_horn());
    const auto &cs = p.parser.clauses();
    ASSERT_EQ(cs.size(), 4u);
    // (P x & x > 0) => Q(x, x): the second x becomes a fresh variable.
    ASSERT_EQ(cs[0].body.size(), 1u);
    ASSERT_NE(cs[0].head, nullptr);
    // Both head arguments repeat x: each becomes a fresh variable.
    Term *x = cs[0].body[0]->get_arg(0);
    Term *k1 = cs[0].head->get_arg(0), *k2 = cs[0].head->get_arg(1);
    EXPECT_NE(k1, x);
    EXPECT_NE(k2, x);
    EXPECT_NE(k1, k2);
    EXPECT_EQ(std::string(k2->get_decl()->name).rfind(".x{", 0), 0u);
    // A query clause: no head, the body atom, constraint true.
    EXPECT_EQ(cs[1].head, nullptr);
    EXPECT_EQ(cs[1].body.size(), 1u);
    EXPECT_EQ(cs[1].constraint, p.tm.make_true());
    // A fact: no body; a numeral argument becomes a variable and an equation.
    EXPECT_TRUE(cs[2].body.empty());
    EXPECT_NE(cs[2].head, nullptr);
    EXPECT_TRUE(cs[3].body.empty());
    Term *v = cs[3].head->get_arg(0);
    EXPECT_EQ(cs[3].constraint, p.tm.make_equal(v, p.tm.make_number(Number(0L))));
    // Without clauses: the flag only.
    Parsed empty("(set-logic HORN)");
    EXPECT_TRUE(empty.parser.is_horn());
    EXPECT_TRUE(empty.parser.clauses().empty());
}

TEST(HornParser, Errors)
{
    EXPECT_NE(failure_of("(set-logic HORN) (declare-fun P (Int) Bool)\n"
                         "(assert (forall ((x Int)) (=> (> x 0) (or (P x) (P (+ x 1))))))")
                  .find("make_horn_clause: clause is not horn"),
              std::string::npos);
    EXPECT_EQ(failure_of("(set-logic HORN) (declare-fun c () Int)"), "non-Boolean function declared: c");
    EXPECT_EQ(failure_of("(set-logic HORN) (declare-fun P (Int) Bool)\n"
                         "(assert (forall ((x Int)) (=> (exists ((y Int)) (and (P y) (> y x))) (P x))))"),
              "quantifiers found in the constraint part of a clause");
    EXPECT_NE(failure_of("(declare-fun P (Int) Bool) (assert (forall ((x Int)) (P x)))"), "");
    // A relation left inside the constraint (here under a conjunction in
    // the conclusion) is no Horn clause either.
    EXPECT_NE(failure_of("(set-logic HORN) (declare-fun P (Int) Bool)\n"
                         "(assert (forall ((x Int)) (=> (> x 0) (and (P x) (P (+ x 1))))))")
                  .find("make_horn_clause: clause is not horn"),
              std::string::npos);
}

const char *const counter_safe = R"((set-logic HORN)
(declare-fun inv (Int) Bool)
(assert (forall ((x Int)) (=> (= x 0) (inv x))))
(assert (forall ((x Int) (y Int)) (=> (and (inv x) (< x 10) (= y (+ x 1))) (inv y))))
(assert (forall ((x Int)) (=> (and (inv x) (> x 10)) false)))
)";

const Ic3Case problems[] = {
    {"counter_safe", counter_safe, Expect::Safe, 0},
    {"counter_unsafe", R"((set-logic HORN)
(declare-fun inv (Int) Bool)
(assert (forall ((x Int)) (=> (= x 0) (inv x))))
(assert (forall ((x Int) (y Int)) (=> (and (inv x) (< x 10) (= y (+ x 1))) (inv y))))
(assert (forall ((x Int)) (=> (and (inv x) (> x 9)) false)))
)",
     Expect::Unsafe, 11},
    // Two transition clauses join: x grows by 2 or drops to 0, never odd.
    {"two_transitions_safe", R"((set-logic HORN)
(declare-fun inv (Int) Bool)
(assert (forall ((x Int)) (=> (= x 0) (inv x))))
(assert (forall ((x Int) (y Int)) (=> (and (inv x) (= y (+ x 2))) (inv y))))
(assert (forall ((x Int) (y Int)) (=> (and (inv x) (= y 0)) (inv y))))
(assert (not (exists ((x Int)) (and (inv x) (= x 5)))))
)",
     Expect::Safe, 0},
    // A relational invariant over two arguments.
    {"pair_safe", R"((set-logic HORN)
(declare-fun inv (Int Int) Bool)
(assert (forall ((x Int) (y Int)) (=> (and (= x 0) (= y 0)) (inv x y))))
(assert (forall ((x Int) (y Int) (u Int) (v Int)) (=> (and (inv x y) (= u (+ x 1)) (= v (+ y 1))) (inv u v))))
(assert (forall ((x Int) (y Int)) (=> (and (inv x y) (not (= x y))) false)))
)",
     Expect::Safe, 0},
    // A fact and a query without transitions.
    {"fact_and_query_unsafe", R"((set-logic HORN)
(declare-fun inv (Int) Bool)
(assert (forall ((x Int)) (=> (= x 3) (inv x))))
(assert (forall ((x Int)) (=> (and (inv x) (> x 2)) false)))
)",
     Expect::Unsafe, 1},
    // No fact: nothing is derived, the query never fails.
    {"no_fact_safe", R"((set-logic HORN)
(declare-fun inv (Int) Bool)
(assert (forall ((x Int) (y Int)) (=> (and (inv x) (= y (+ x 1))) (inv y))))
(assert (forall ((x Int)) (=> (inv x) false)))
)",
     Expect::Safe, 0},
    // Queries without relations: they fail exactly when satisfiable.
    {"combinational_safe", R"((set-logic HORN)
(assert (forall ((x Int)) (=> (and (> x 2) (< x 3)) false)))
)",
     Expect::Safe, 0},
    {"combinational_unsafe", R"((set-logic HORN)
(declare-fun inv (Int) Bool)
(assert (forall ((x Int)) (=> (= x 0) (inv x))))
(assert (forall ((x Int)) (=> (and (inv x) (> x 0)) false)))
(assert (forall ((x Int)) (=> (and (> x 2) (< x 4)) false)))
)",
     Expect::Unsafe, 1},
    // If-then-else terms in the initial and query constraints: |x| stays at
    // most 5 while x walks from -5 or 5 towards the other end and stops.
    {"absolute_value_safe", R"((set-logic HORN)
(declare-fun inv (Int) Bool)
(assert (forall ((x Int)) (=> (= (ite (> x 0) x (- x)) 5) (inv x))))
(assert (forall ((x Int) (y Int)) (=> (and (inv x) (< x 5) (= y (+ x 1))) (inv y))))
(assert (forall ((x Int)) (=> (and (inv x) (> (ite (> x 0) x (- x)) 5)) false)))
)",
     Expect::Safe, 0},
    {"absolute_value_unsafe", R"((set-logic HORN)
(declare-fun inv (Int) Bool)
(assert (forall ((x Int)) (=> (= (ite (> x 0) x (- x)) 5) (inv x))))
(assert (forall ((x Int) (y Int)) (=> (and (inv x) (< x 5) (= y (ite (< x 0) (+ x 1) (+ x 2)))) (inv y))))
(assert (forall ((x Int)) (=> (and (inv x) (= (ite (> x 0) x (- x)) 6)) false)))
)",
     Expect::Unsafe, 0},
};

class HornProblems : public ::testing::TestWithParam<Ic3Case>
{
};

TEST_P(HornProblems, VerdictOfTheEncodedSystem)
{
    qsol::ic3::test::run_case(GetParam(), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, HornProblems, ::testing::ValuesIn(problems),
                         [](const auto &info) { return std::string(info.param.name); });

// The verdict of a script read into a fresh handle.
int verdict_of(const std::string &script)
{
    Handle t;
    if (qsol_ic3_read_model_string(t.h, script.c_str()) != 0 || qsol_ic3_init(t.h, 1) != 0) {
        ADD_FAILURE() << qsol_ic3_last_error(t.h) << "\n" << script;
        return -100;
    }
    return qsol_ic3_prove(t.h, 0);
}

// Systems written as Horn clauses read back with the same verdict.
TEST(HornWriter, ModelsReadBackWithTheSameVerdict)
{
    const char *const systems[] = {
        R"(
(declare-fun x () Int) (declare-fun x.next () Int) (declare-fun go () Bool)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (ite go (+ x 2) x)) :trans true))
(define-fun p () Bool (! (not (= x 7)) :invar-property 0))
)",
        R"(
(declare-fun x () Int) (declare-fun x.next () Int) (declare-fun b () Bool) (declare-fun b.next () Bool)
(define-fun sv () Int (! x :next x.next))
(define-fun sb () Bool (! b :next b.next))
(define-fun init () Bool (! (and (= x 0) (not b)) :init true))
(define-fun trans () Bool (! (and (= b.next (not b)) (= x.next (ite b (+ x 1) x))) :trans true))
(define-fun p () Bool (! (< x 3) :invar-property 0))
)",
    };
    for (const char *s : systems) {
        Handle t;
        ASSERT_EQ(qsol_ic3_read_model_string(t.h, s), 0) << qsol_ic3_last_error(t.h);
        char *horn = qsol_ic3_dump_horn_string(t.h);
        ASSERT_NE(horn, nullptr) << qsol_ic3_last_error(t.h);
        std::string text = horn;
        std::free(horn);
        EXPECT_EQ(text.rfind("(set-logic HORN)", 0), 0u) << text;
        EXPECT_EQ(verdict_of(s), verdict_of(text)) << text;
    }
    // The Horn problem itself, written back, keeps its verdict.
    Handle t;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, counter_safe), 0) << qsol_ic3_last_error(t.h);
    char *again = qsol_ic3_dump_horn_string(t.h);
    ASSERT_NE(again, nullptr) << qsol_ic3_last_error(t.h);
    EXPECT_EQ(verdict_of(again), 0) << again;
    std::free(again);
}

TEST(HornWriter, OneInvariantOnly)
{
    Handle t;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next x) :trans true))
(define-fun p () Bool (! (= x 0) :invar-property 0))
(define-fun q () Bool (! (= x 0) :live-property 1))
)"),
              0)
        << qsol_ic3_last_error(t.h);
    EXPECT_EQ(qsol_ic3_dump_horn_string(t.h), nullptr);
    EXPECT_STREQ(qsol_ic3_last_error(t.h), "Horn conversion supports only 1 invar property");
    EXPECT_EQ(qsol_ic3_dump_horn_file(t.h, stdout), -1);
}

// A failed read leaves the model that was there, never a half-declared one.
TEST(HornReader, FailedReadKeepsTheModel)
{
    Handle t;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, counter_safe), 0) << qsol_ic3_last_error(t.h);
    qsol_term init = qsol_ic3_get_init(t.h);
    const int props = qsol_ic3_num_properties(t.h);
    // x and y declared twice as state variables: fails after x was added.
    EXPECT_NE(qsol_ic3_read_model_string(t.h, R"(
(declare-fun x () Int) (declare-fun x.next () Int) (declare-fun y () Int)
(define-fun sx () Int (! x :next x.next))
(define-fun sy () Int (! y :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next x) :trans true))
(define-fun p () Bool (! (= x 0) :invar-property 0))
(define-fun q () Bool (! (= x 1) :invar-property 1))
)"),
              0);
    EXPECT_EQ(qsol_ic3_get_init(t.h).repr, init.repr);
    EXPECT_EQ(qsol_ic3_num_properties(t.h), props);
    ASSERT_EQ(qsol_ic3_init(t.h, 1), 0) << qsol_ic3_last_error(t.h);
    EXPECT_EQ(qsol_ic3_prove(t.h, 0), 0);
}

} // namespace

namespace
{

// The if-then-else terms of the initial and query constraints get their
// defining side constraints (c -> ite(c, a, b) = a, not c -> ... = b)
// conjoined to the initial formula, the transition formula and the bad
// states; a system without such terms is left as it is.
TEST(HornReader, IfThenElseTermsGetTheirSideConstraints)
{
    auto conjuncts = [](TermManager &tm, Term *t) {
        std::vector<Term *> out, stack{t};
        while (!stack.empty()) {
            Term *x = stack.back();
            stack.pop_back();
            if (x->get_decl() == tm.get_and_decl()) {
                stack.insert(stack.end(), x->begin(), x->end());
            } else {
                out.push_back(x);
            }
        }
        return out;
    };
    Parsed p(problems[std::size(problems) - 2].script);
    TermManager tm;
    HornSystem sys;
    horn_to_system(p.tm, p.parser.clauses(), tm, sys);
    Term *bad = sys.property->get_arg(0);
    for (Term *f : {sys.init, sys.trans, bad}) {
        const std::vector<Term *> cs = conjuncts(tm, f);
        // the two arms' definitions of |x| are among the conjuncts
        long defs = 0;
        for (Term *c : cs) {
            defs += tm.is_bool_connective_decl(c->get_decl()) && c->get_decl() != tm.get_not_decl();
        }
        EXPECT_GE(defs, 2);
    }
    Parsed q(counter_safe);
    HornSystem plain;
    TermManager tm2;
    horn_to_system(q.tm, q.parser.clauses(), tm2, plain);
    EXPECT_EQ(conjuncts(tm2, plain.init).size(), 1u);
}

} // namespace
