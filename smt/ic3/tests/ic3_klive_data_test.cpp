// K-liveness data of the model (the counter added to the system once per
// liveness property), bounded model checking that counts violations
// ("bmc.use_kliveness"), and K-liveness rounds that count with a chain of
// absorbing bits instead of the counter ("klive.use_counter" off).
#include "smt/ic3/Ic3Handle.h"
#include "smt/ic3/tests/ic3_test_models.h"
#include "smt/ic3/tests/ic3_test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace
{

namespace fixture = qsol::ic3::test::fixture;

using namespace qsol;
using namespace qsol::ic3;
using qsol::ic3::test::groups_of;
using qsol::ic3::test::Handle;

// x counts to 3 and wraps; "x >= 1" fails once per round (false), and a
// saturating counter that stops at 5 ("x >= 3" holds eventually always).
const char *const wrapping = R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (ite (< x 3) (+ x 1) 0)) :trans true))
(define-fun p () Bool (! (>= x 1) :live-property 0))
(define-fun q () Bool (! (>= x 0) :invar-property 1))
)";
const char *const saturating = fixture::saturating_counter;

std::string stat(qsol_ic3 h, const std::string &name)
{
    std::string value;
    char **stats = qsol_ic3_get_stats(h);
    for (std::size_t k = 0; stats && stats[k]; k += 2) {
        if (name == stats[k]) {
            value = stats[k + 1];
        }
        std::free(stats[k]);
        std::free(stats[k + 1]);
    }
    std::free(stats);
    return value;
}

TEST(KLiveData, TheCounterJoinsTheModelOncePerProperty)
{
    Handle t;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, wrapping), 0) << qsol_ic3_last_error(t.h);
    ASSERT_EQ(qsol_ic3_init(t.h, 4), 0) << qsol_ic3_last_error(t.h);
    SmtModelManager &m = t.h->model;
    EXPECT_FALSE(m.get_klive_data(0).initialized);
    EXPECT_FALSE(m.get_klive_data(7).initialized);
    EXPECT_EQ(m.get_klive_data(-1).counter, nullptr);
    const std::size_t vars = m.state_vars().size();
    Term *init = m.init();
    m.init_klive_data(0, false, true);
    KLiveData d = m.get_klive_data(0);
    ASSERT_TRUE(d.initialized);
    ASSERT_NE(d.counter, nullptr);
    EXPECT_EQ(d.event, nullptr);
    EXPECT_EQ(d.time_copy, nullptr);
    EXPECT_EQ(d.bound, nullptr);
    // exactly one new state variable, the counter, with its next copy
    EXPECT_EQ(m.state_vars().size(), vars + 1);
    EXPECT_EQ(m.state_vars().back(), d.counter);
    EXPECT_NE(m.next_var(d.counter), nullptr);
    TermManager &tm = m.tm();
    EXPECT_EQ(m.init(), tm.make_and(init, tm.make_equal(d.counter, tm.make_number(Number(0L)))));
    struct Refused {
        int prop;
        bool kzeno;
        const char *message;
    };
    for (Refused r : {Refused{0, false, "klive data already initialized for property"},
                      Refused{2, false, "invalid klive property index"},
                      Refused{-1, false, "invalid klive property index"},
                      Refused{1, true, "no kzeno bound for the property"}}) {
        try {
            m.init_klive_data(r.prop, r.kzeno, true);
            ADD_FAILURE() << "no error for property " << r.prop;
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), r.message);
        }
    }
}

// Counting with bounded model checking raises the bound on the counter each
// time a path passes it and never refutes; without it the lasso search
// refutes.
TEST(KLiveData, BoundedModelCheckingCountsViolations)
{
    Handle lasso;
    ASSERT_EQ(qsol_ic3_read_model_string(lasso.h, wrapping), 0);
    ASSERT_EQ(qsol_ic3_set_option(lasso.h, "bmc.max_k", "12"), 0);
    ASSERT_EQ(qsol_ic3_init(lasso.h, 4), 0);
    EXPECT_EQ(qsol_ic3_prove(lasso.h, 0), 1);
    EXPECT_EQ(stat(lasso.h, "live_reached_k"), "");

    Handle t;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, wrapping), 0);
    ASSERT_EQ(qsol_ic3_set_option(t.h, "bmc.max_k", "12"), 0);
    ASSERT_EQ(qsol_ic3_set_option(t.h, "bmc.use_kliveness", "true"), 0);
    ASSERT_EQ(qsol_ic3_init(t.h, 4), 0);
    SmtModelManager &m = t.h->model;
    const std::size_t vars = m.state_vars().size();
    Term *init = m.init();
    Term *trans = m.trans();
    EXPECT_EQ(qsol_ic3_prove(t.h, 0), -4) << qsol_ic3_last_error(t.h);
    // x = 0 at steps 0, 4, 8 (counted from step 0 on): within 12 steps the
    // counter reaches 3, so the bound was raised three times
    EXPECT_EQ(stat(t.h, "live_reached_k"), "3");
    // the counter was the search's own: the model is as it was (before, it
    // kept the counter for every later check)
    EXPECT_FALSE(m.get_klive_data(0).initialized);
    EXPECT_EQ(m.state_vars().size(), vars);
    EXPECT_EQ(m.init(), init);
    EXPECT_EQ(m.trans(), trans);
    // a second run of the same property counts again alike
    EXPECT_EQ(qsol_ic3_prove(t.h, 0), -4) << qsol_ic3_last_error(t.h);
    EXPECT_EQ(stat(t.h, "live_reached_k"), "3");
    EXPECT_EQ(m.state_vars().size(), vars);
    // an invariant beside it is checked as before
    EXPECT_EQ(qsol_ic3_prove(t.h, 1), -4);
    EXPECT_EQ(stat(t.h, "live_reached_k"), "");
    EXPECT_EQ(m.trans(), trans);
}

// Absorbing bits in place of the counter: the same verdicts (K-liveness
// proves, the lasso search refutes), a different search.
TEST(KLiveData, AbsorbingBitsGiveTheCountersVerdicts)
{
    struct Case {
        const char *script;
        int verdict;
    };
    for (Case c : {Case{saturating, 0}, Case{wrapping, 1}}) {
        for (int mode : {0, 1}) {
            std::string calls[2];
            for (int counter = 0; counter < 2; ++counter) {
                SCOPED_TRACE(std::to_string(mode) + (counter ? " counter" : " bits"));
                Handle t;
                ASSERT_EQ(qsol_ic3_read_model_string(t.h, c.script), 0);
                ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.bmc", "true"), 0);
                ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.max_k", "20"), 0);
                ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.use_counter", counter ? "true" : "false"), 0);
                ASSERT_EQ(qsol_ic3_init(t.h, mode), 0);
                ASSERT_EQ(qsol_ic3_prove(t.h, 0), c.verdict) << qsol_ic3_last_error(t.h);
                qsol_term *w = qsol_ic3_get_witness(t.h);
                ASSERT_NE(w, nullptr) << qsol_ic3_last_error(t.h);
                qsol_free(w);
                calls[counter] = stat(t.h, "num_solve_calls");
            }
            if (c.verdict == 0) {
                EXPECT_NE(calls[0], calls[1]) << "mode " << mode;
            }
        }
    }
}

} // namespace
