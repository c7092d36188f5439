// Abstraction refinement: spurious traces are blocked (and the block is
// checked), lasso refinement gives up after a bounded unrolling, predicates
// arriving late reach the prover, and undefined model values are not read
// as values.
#include "smt/ic3/IC3SmtAbs.h"
#include "smt/ic3/Ic3Handle.h"
#include "smt/ic3/Refiner.h"
#include "smt/ic3/tests/ic3_test_models.h"
#include "smt/ic3/tests/ic3_test_support.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{

namespace fixture = qsol::ic3::test::fixture;

using namespace qsol;
using namespace qsol::ic3;
using qsol::ic3::test::Handle;

// x starts at 0 and grows by 2: it is never 3.
const char *const even_counter = fixture::even_counter;

struct Refinement {
    Handle t;
    Unroller unroller;
    SmtItpAbsRefiner refiner;
    Term *p;
    Term *x_is_0, *x_is_3;
    explicit Refinement(const char *script)
        : unroller(init_model(t, script)), refiner(t.h->model, unroller, t.h->options)
    {
        TermManager &tm = t.h->tm;
        p = t.h->model.property(0).formula;
        refiner.initialize(p);
        Term *x = t.h->state_vars[0];
        x_is_0 = tm.make_equal(x, tm.make_number(Number(0L)));
        x_is_3 = tm.make_equal(x, tm.make_number(Number(3L)));
    }
    static SmtModelManager &init_model(Handle &t, const char *script)
    {
        EXPECT_EQ(qsol_ic3_read_model_string(t.h, script), 0) << qsol_ic3_last_error(t.h);
        EXPECT_EQ(qsol_ic3_init(t.h, 1), 0) << qsol_ic3_last_error(t.h);
        return t.h->model;
    }
    Term *no(Term *a) { return t.h->tm.make_not(a); }
};

TEST(Ic3Refinement, SpuriousTraceIsBlockedByTheNewPredicates)
{
    Refinement r(even_counter);
    auto initial = r.refiner.initial_predicates();
    EXPECT_EQ(initial.size(), 2u);
    Witness trace{{r.x_is_0, r.no(r.x_is_3)}, {r.no(r.x_is_0), r.no(r.x_is_3)}, {r.no(r.x_is_0), r.x_is_3}};
    EXPECT_TRUE(r.refiner.check_abstract_trace(trace));
    ASSERT_TRUE(r.refiner.refine(trace));
    EXPECT_FALSE(r.refiner.new_predicates().empty());
    EXPECT_FALSE(r.refiner.check_abstract_trace(trace));
    Witness cex;
    EXPECT_FALSE(r.refiner.get_counterexample(cex));
}

TEST(Ic3Refinement, FeasibleTraceGivesTheConcreteCounterexample)
{
    Refinement r(R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (+ x 1)) :trans true))
(define-fun p () Bool (! (not (= x 3)) :invar-property 0))
)");
    r.refiner.initial_predicates();
    Witness trace{{r.x_is_0}, {}, {}, {r.x_is_3}};
    ASSERT_FALSE(r.refiner.refine(trace));
    Witness cex;
    ASSERT_TRUE(r.refiner.get_counterexample(cex));
    ASSERT_EQ(cex.size(), 4u);
    std::vector<std::vector<qsol_term>> groups;
    for (auto &step : cex) {
        std::vector<qsol_term> g;
        for (Term *l : step) {
            g.push_back(qsol_term{l});
        }
        groups.push_back(g);
    }
    EXPECT_TRUE(qsol::ic3::test::witness_checks(r.t.h, 0, false, groups));
}

// A lasso whose loop neither closes (x keeps growing) nor becomes
// infeasible is given up after the bound, with no verdict.
TEST(Ic3Refinement, LassoRefinementIsBounded)
{
    Refinement r(R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (+ x 1)) :trans true))
(define-fun p () Bool (! (>= x 0) :invar-property 0))
)");
    r.refiner.initial_predicates();
    Witness lasso{{r.x_is_0}, {r.no(r.x_is_0)}, {r.no(r.x_is_0)}};
    EXPECT_EQ(r.refiner.refine_lasso(lasso, 1, 5), 2);
    // A loop that does close is a concrete lasso.
    Refinement s(R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (ite (< x 2) (+ x 1) 1)) :trans true))
(define-fun p () Bool (! (>= x 0) :invar-property 0))
)");
    s.refiner.initial_predicates();
    Witness loop{{s.x_is_0}, {s.no(s.x_is_0)}};
    EXPECT_EQ(s.refiner.refine_lasso(loop, 1, 5), 0);
}

// The abstract loop's first state may be passed only once, on the way into
// the concrete loop (x = 1 here, then 2, 3, 2, 3, ...): the lasso closes
// between two later returns, and the counterexample ends at the one that
// closes it.
TEST(Ic3Refinement, LassoClosesBetweenTwoReturns)
{
    Refinement r(R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (ite (< x 3) (+ x 1) 2)) :trans true))
(define-fun p () Bool (! (>= x 0) :invar-property 0))
)");
    r.refiner.initial_predicates();
    Witness lasso{{r.x_is_0}, {r.no(r.x_is_0)}};
    ASSERT_EQ(r.refiner.refine_lasso(lasso, 1, 5), 0);
    Witness cex;
    ASSERT_TRUE(r.refiner.get_counterexample(cex));
    ASSERT_GE(cex.size(), 3u);
    bool closes = false;
    for (std::size_t j = 1; j + 1 < cex.size(); ++j) {
        closes = closes || cex[j] == cex.back();
    }
    EXPECT_TRUE(closes);
}

// Predicates declared after initialisation, or handed to the refiner after
// its initial ones, are used, not dropped.
TEST(Ic3Refinement, LatePredicatesAreUsed)
{
    Refinement r(even_counter);
    r.refiner.initial_predicates();
    TermManager &tm = r.t.h->tm;
    Term *x = r.t.h->state_vars[0];
    Term *late = tm.make_leq(tm.make_number(Number(0L)), x);
    r.refiner.add_extra_predicates({late});
    EXPECT_EQ(r.refiner.new_predicates(), std::vector<Term *>{late});
    const auto &all = r.refiner.predicates();
    EXPECT_NE(std::find(all.begin(), all.end(), late), all.end());

    Handle t;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, even_counter), 0);
    ASSERT_EQ(qsol_ic3_init(t.h, 1), 0);
    Term *y = t.h->state_vars[0];
    Term *parity = t.h->tm.make_leq(y, t.h->tm.make_number(Number(1000L)));
    ASSERT_EQ(qsol_ic3_add_predicate(t.h, qsol_term{parity}), 0);
    ASSERT_EQ(qsol_ic3_prove(t.h, 0), 0) << qsol_ic3_last_error(t.h);
    auto *engine = dynamic_cast<IC3SmtAbs *>(t.h->prover.get());
    ASSERT_NE(engine, nullptr);
    const auto &used = engine->refiner().predicates();
    EXPECT_NE(std::find(used.begin(), used.end(), parity), used.end());
    // A predicate over an input cannot be used: the check says so.
    Handle u;
    ASSERT_EQ(qsol_ic3_read_model_string(u.h, R"(
(declare-fun x () Int) (declare-fun x.next () Int) (declare-fun d () Int)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (+ x d)) :trans true))
(define-fun p () Bool (! (not (= x 3)) :invar-property 0))
)"),
              0);
    ASSERT_EQ(qsol_ic3_init(u.h, 1), 0);
    Term *d = u.h->model.inputs()[0];
    ASSERT_EQ(qsol_ic3_add_predicate(u.h, qsol_term{u.h->tm.make_leq(d, u.h->state_vars[0])}), 0);
    EXPECT_EQ(qsol_ic3_prove(u.h, 0), -1);
    EXPECT_STREQ(qsol_ic3_last_error(u.h), "a predicate may speak of state variables only");
}

// A state variable that no formula constrains has no value in the models
// of the counterexample's path: its steps carry no literal for it, rather
// than a made-up one; the visible variables the models fix are all there.
TEST(Ic3Refinement, UnconstrainedVariablesGetNoMadeUpValues)
{
    Handle t;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun b () Bool) (declare-fun b.next () Bool)
(define-fun sv () Int (! x :next x.next))
(define-fun sb () Bool (! b :next b.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (+ x 1)) :trans true))
(define-fun p () Bool (! (< x 2) :invar-property 0))
)"),
              0);
    ASSERT_EQ(qsol_ic3_init(t.h, 1), 0);
    ASSERT_EQ(qsol_ic3_prove(t.h, 0), 1);
    qsol_term *w = qsol_ic3_get_witness(t.h);
    ASSERT_NE(w, nullptr);
    auto groups = qsol::ic3::test::groups_of(w);
    qsol_free(w);
    ASSERT_EQ(groups.size(), 3u);
    for (auto &g : groups) {
        for (qsol_term l : g) {
            // v = value for x, b or (not b) for the Boolean variable.
            Term *lit = static_cast<Term *>(l.repr);
            if (lit->get_arity() == 2) {
                EXPECT_TRUE(t.h->tm.is_model_value(lit->get_arg(1), true));
            } else {
                Term *v = lit->get_arity() == 1 ? lit->get_arg(0) : lit;
                EXPECT_EQ(v, t.h->state_vars[1]);
            }
        }
    }
    EXPECT_TRUE(qsol::ic3::test::witness_checks(t.h, 0, false, groups));
}

} // namespace

namespace
{

// x counts up from 0 by 1 and must not reach 5.
const char *const up_counter = R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (+ x 1)) :trans true))
(define-fun p () Bool (! (not (= x 5)) :invar-property 0))
)";

struct ModeRun {
    bool spurious;
    int transitions, checks;
    bool still_abstract; // the trace after the refinement
    std::size_t cex_steps;
};

ModeRun refine_in_mode(const char *mode, const std::vector<std::vector<long>> &values)
{
    Refinement r(up_counter);
    EXPECT_EQ(qsol_ic3_set_option(r.t.h, "tavrin.refinement_mode", mode), 0);
    r.refiner.initial_predicates();
    TermManager &tm = r.t.h->tm;
    Term *x = r.t.h->state_vars[0];
    Witness trace;
    for (const auto &step : values) {
        Cube c;
        for (long v : step) {
            c.push_back(tm.make_equal(x, tm.make_number(Number(v))));
        }
        trace.push_back(c);
    }
    ModeRun out{};
    out.spurious = r.refiner.refine(trace);
    out.transitions = r.refiner.transitions_asserted();
    out.checks = r.refiner.path_checks();
    Witness cex;
    if (r.refiner.get_counterexample(cex)) {
        out.cex_steps = cex.size();
    } else {
        out.still_abstract = r.refiner.check_abstract_trace(trace);
    }
    return out;
}

} // namespace

// The three ways of building the path of a trace: whole (0), from the
// initial states (1) or from the bad state (2), the incremental ones
// stopping at the first step whose prefix or suffix is infeasible. Each
// trace is infeasible early for one direction only; every mode finds it
// spurious and blocks it, and a concrete trace is concrete in every mode.
TEST(Ic3Refinement, ModesBuildThePathWholeForwardOrBackward)
{
    const std::vector<std::vector<long>> early{{0}, {5}, {}, {}, {}, {5}}; // x = 5 after one step
    const std::vector<std::vector<long>> late{{0}, {}, {}, {}, {0}, {5}};  // x = 0 one step before 5
    const struct {
        const char *mode;
        int early_transitions, late_transitions;
    } cases[] = {{"0", 5, 5}, {"1", 1, 4}, {"2", 4, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("mode ") + c.mode);
        const ModeRun e = refine_in_mode(c.mode, early);
        EXPECT_TRUE(e.spurious);
        EXPECT_FALSE(e.still_abstract);
        EXPECT_EQ(e.transitions, c.early_transitions);
        const ModeRun l = refine_in_mode(c.mode, late);
        EXPECT_TRUE(l.spurious);
        EXPECT_FALSE(l.still_abstract);
        EXPECT_EQ(l.transitions, c.late_transitions);
        // Mode 0 solves once; the incremental modes check as they go.
        if (std::string(c.mode) == "0") {
            EXPECT_EQ(e.checks, 1);
        } else {
            EXPECT_GT(e.checks + l.checks, 2);
        }
        const ModeRun real = refine_in_mode(c.mode, {{0}, {}, {}, {}, {}, {5}});
        EXPECT_FALSE(real.spurious);
        EXPECT_EQ(real.transitions, 5);
        EXPECT_EQ(real.cex_steps, 6u);
    }
}

// A word beside an integer: every bit of the word is a predicate of the
// search from the start, and the refinement's own abstract paths must tie
// the same bits, or no refinement seems to block its spurious trace. The
// word doubles only while x = 9, which never holds after the first step
// (x' = -2): from 2 it reaches 5 and then 0 when c = 3, never 2 there.
// Both abstraction engines decide both properties; counterexamples check.
TEST(Ic3Refinement, WordsBesideNumbersAreRefinedWithTheirBits)
{
    const char *model = R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun c () Int) (declare-fun c.next () Int)
(declare-fun w () (_ BitVec 3)) (declare-fun w.next () (_ BitVec 3))
(define-fun sx () Int (! x :next x.next))
(define-fun sc () Int (! c :next c.next))
(define-fun sw () (_ BitVec 3) (! w :next w.next))
(define-fun init () Bool (! (and (= c 1) (= w #b010)) :init true))
(define-fun trans () Bool (! (and (= x.next (- 2)) (= c.next (ite (= c 3) 0 (+ c 1)))
  (= w.next (ite (= x 9) (bvshl w #b001) (bvadd w #b011)))) :trans true))
(define-fun p1 () Bool (! (not (= c 3)) :invar-property 0))
(define-fun p2 () Bool (! (not (and (= c 3) (= w #b010))) :invar-property 1))
)";
    const struct {
        int mode;
        int prop;
        int verdict; // 1: violated, 0: holds
    } cases[] = {{1, 0, 1}, {1, 1, 0}, {5, 0, 1}, {5, 1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", property " + std::to_string(c.prop));
        Handle t;
        ASSERT_EQ(qsol_ic3_read_model_string(t.h, model), 0) << qsol_ic3_last_error(t.h);
        ASSERT_EQ(qsol_ic3_init(t.h, c.mode), 0) << qsol_ic3_last_error(t.h);
        ASSERT_EQ(qsol_ic3_prove(t.h, c.prop), c.verdict) << qsol_ic3_last_error(t.h);
        if (c.verdict == 1) {
            qsol_term *w = qsol_ic3_get_witness(t.h);
            ASSERT_NE(w, nullptr);
            auto groups = qsol::ic3::test::groups_of(w);
            qsol_free(w);
            EXPECT_TRUE(qsol::ic3::test::witness_checks(t.h, c.prop, false, groups));
        }
    }
}
