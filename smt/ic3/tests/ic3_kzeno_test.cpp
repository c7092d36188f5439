// K-zeno in the IC3 module: with a time variable, liveness is decided on the
// time-divergent runs only. Each model has Zeno runs (time converges or
// stops) that violate the property; the verdict with the time variable set
// is compared with the verdict without it, and a refutation must be a lasso
// whose loop makes time advance. The module's refusals of bad k-zeno data
// are checked too.
#include "smt/ic3/Ic3Handle.h"
#include "smt/ic3/tests/ic3_test_support.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace
{

using namespace qsol;
using namespace qsol::ic3;
using qsol::ic3::test::groups_of;
using qsol::ic3::test::Handle;

// Time t never decreases; the clock c follows it. The property "eventually
// always s" (live-property) is the question; the k-zeno bound is 1.
std::string timed(const std::string &extra_trans, const std::string &init_s, const std::string &more = "")
{
    return R"(
(declare-fun t () Real) (declare-fun t.next () Real)
(declare-fun c () Real) (declare-fun c.next () Real)
(declare-fun s () Bool) (declare-fun s.next () Bool)
(define-fun st () Real (! t :next t.next))
(define-fun sc () Real (! c :next c.next))
(define-fun ss () Bool (! s :next s.next))
(define-fun init () Bool (! (and (= t 0.0) (= c 0.0) )" +
           init_s + R"() :init true))
(define-fun trans () Bool (! (and (>= t.next t) (= (- c.next c) (- t.next t)) )" +
           extra_trans + R"() :trans true))
(define-fun p () Bool (! s :live-property 0))
)" + more;
}

const std::string time_var = "(define-fun tv () Real (! t :kzeno-time-var true))\n"
                             "(define-fun one () Real (! 1.0 :kzeno-bound 0))\n";

struct KzenoCase {
    const char *name;
    std::string script;
    bool holds_non_zeno; // the verdict with the time variable
    bool holds_plain;    // the verdict without it
};

const KzenoCase cases[] = {
    // The clock is bounded: every run is Zeno, so no run can refute.
    {"every_run_zeno", timed("(<= c.next 5.0) (= s.next s)", "(not s)"), true, false},
    // Before s the clock may not pass 5: a run whose time diverges must
    // reach s (which then stays); runs that stop the time need not.
    {"clock_must_advance", timed("(=> (not s.next) (<= c.next 5.0)) (=> s s.next) (<= c 5.0)", "(not s)"), true,
     false},
    // s may stay false while time grows without bound: refuted by a lasso
    // whose loop advances the time (the clock restarts on every tick).
    {"time_may_run_on", R"(
(declare-fun t () Real) (declare-fun t.next () Real)
(declare-fun s () Bool) (declare-fun s.next () Bool)
(define-fun st () Real (! t :next t.next))
(define-fun ss () Bool (! s :next s.next))
(define-fun init () Bool (! (and (= t 0.0) (not s)) :init true))
(define-fun trans () Bool (! (and (>= t.next t) (=> s s.next)) :trans true))
(define-fun p () Bool (! s :live-property 0))
)",
     false, false},
};

// The values of a counterexample step, by variable.
std::map<Term *, Term *> values_of(qsol_ic3 h, const std::vector<qsol_term> &step)
{
    TermManager &tm = h->tm;
    std::map<Term *, Term *> out;
    for (qsol_term l : step) {
        Term *x = static_cast<Term *>(l.repr);
        if (x->get_decl() == tm.get_not_decl()) {
            out[x->get_arg(0)] = tm.make_false();
        } else if (x->get_arity() == 2 && h->model.is_state_var(x->get_arg(0))) {
            out[x->get_arg(0)] = x->get_arg(1);
        } else if (h->model.is_state_var(x)) {
            out[x] = tm.make_true();
        }
    }
    return out;
}

// A time-divergent lasso: the last state equals state j but for the time,
// whose value differs, and s is false at a step after j.
bool is_divergent_lasso(qsol_ic3 h, const std::vector<std::vector<qsol_term>> &steps, Term *t, Term *s)
{
    if (steps.size() < 2) {
        return false;
    }
    auto last = values_of(h, steps.back());
    for (std::size_t j = 0; j + 1 < steps.size(); ++j) {
        auto at_j = values_of(h, steps[j]);
        if (at_j[t] == last[t]) {
            continue;
        }
        at_j.erase(t);
        auto rest = last;
        rest.erase(t);
        if (at_j != rest) {
            continue;
        }
        for (std::size_t i = j + 1; i < steps.size(); ++i) {
            if (values_of(h, steps[i])[s] == h->tm.make_false()) {
                return true;
            }
        }
    }
    return false;
}

class Kzeno : public ::testing::TestWithParam<KzenoCase>
{
};

TEST_P(Kzeno, OnlyTimeDivergentRunsRefute)
{
    const KzenoCase &c = GetParam();
    for (bool with_time : {true, false}) {
        Handle t;
        const std::string script = c.script + (with_time ? time_var : "");
        ASSERT_EQ(qsol_ic3_read_model_string(t.h, script.c_str()), 0) << qsol_ic3_last_error(t.h);
        ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.bmc", "true"), 0);
        ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.max_k", "12"), 0);
        ASSERT_EQ(qsol_ic3_init(t.h, 1), 0) << qsol_ic3_last_error(t.h);
        const bool holds = with_time ? c.holds_non_zeno : c.holds_plain;
        ASSERT_EQ(qsol_ic3_prove(t.h, 0), holds ? 0 : 1) << "time var " << with_time << ": "
                                                         << qsol_ic3_last_error(t.h);
        if (holds || !with_time) {
            continue;
        }
        qsol_term *w = qsol_ic3_get_witness(t.h);
        ASSERT_NE(w, nullptr) << qsol_ic3_last_error(t.h);
        auto steps = groups_of(w);
        qsol_free(w);
        EXPECT_TRUE(is_divergent_lasso(t.h, steps, t.h->time_var, t.h->model.property(0).formula));
    }
}

INSTANTIATE_TEST_SUITE_P(Models, Kzeno, ::testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

// "klive.use_kzeno" off: the time variable is ignored.
TEST(KzenoOptions, UseKzenoOffIgnoresTheTimeVariable)
{
    Handle t;
    const std::string script = cases[0].script + time_var;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, script.c_str()), 0);
    ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.use_kzeno", "false"), 0);
    ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.bmc", "true"), 0);
    ASSERT_EQ(qsol_ic3_init(t.h, 1), 0);
    EXPECT_EQ(qsol_ic3_prove(t.h, 0), 1);
}

struct BadData {
    const char *name;
    std::string extra;
    bool fails_at_init; // else the proof fails
    const char *error;
};

const BadData bad[] = {
    {"time_var_not_a_state_variable",
     "(declare-fun i () Real)(define-fun tv () Real (! i :kzeno-time-var true))",
     true, "time var should be a state variable"},
    {"bound_of_an_invariant",
     "(define-fun q () Bool (! (>= t 0.0) :invar-property 1))" + time_var.substr(0, time_var.find('\n') + 1) +
         "(define-fun one () Real (! 1.0 :kzeno-bound 1))",
     true, "bad property index"},
    {"no_bound", time_var.substr(0, time_var.find('\n') + 1), false, "no kzeno bound for the property"},
};

class KzenoRefusals : public ::testing::TestWithParam<BadData>
{
};

TEST_P(KzenoRefusals, BadDataIsAnError)
{
    const BadData &b = GetParam();
    Handle t;
    const std::string script = cases[2].script + b.extra;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, script.c_str()), 0) << qsol_ic3_last_error(t.h);
    if (b.fails_at_init) {
        EXPECT_NE(qsol_ic3_init(t.h, 1), 0);
    } else {
        ASSERT_EQ(qsol_ic3_init(t.h, 1), 0) << qsol_ic3_last_error(t.h);
        EXPECT_LT(qsol_ic3_prove(t.h, 0), 0);
    }
    EXPECT_STREQ(qsol_ic3_last_error(t.h), b.error);
}

INSTANTIATE_TEST_SUITE_P(Data, KzenoRefusals, ::testing::ValuesIn(bad),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
