// K-zeno in the IC3 module: with a time variable, liveness is decided on the
// time-divergent runs only. Each model has Zeno runs (time converges or
// stops) that violate the property; the verdict with the time variable set
// is compared with the verdict without it, and a refutation must be a lasso
// whose loop makes time advance. The module's refusals of bad k-zeno data
// are checked too. A model may also read the time itself (a bound, a guard,
// a comparison with a constant): a lasso whose turns no longer are
// transitions once shifted in time is no run and must not refute; every
// refutation is replayed for two more turns of its loop.
#include "smt/env/Environment.h"
#include "smt/ic3/Ic3Handle.h"
#include "smt/ic3/tests/ic3_test_support.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <tuple>

namespace
{

using namespace qsol;
using namespace qsol::ic3;
using qsol::ic3::test::groups_of;
using qsol::ic3::test::Handle;

// Time t never decreases; the property "eventually always s"
// (live-property) is the question; the k-zeno bound is 1.
std::string timed_alone(const std::string &init, const std::string &trans)
{
    return R"(
(declare-fun t () Real) (declare-fun t.next () Real)
(declare-fun s () Bool) (declare-fun s.next () Bool)
(define-fun st () Real (! t :next t.next))
(define-fun ss () Bool (! s :next s.next))
(define-fun init () Bool (! (and (= t 0.0) )" +
           init + R"() :init true))
(define-fun trans () Bool (! (and (>= t.next t) )" +
           trans + R"() :trans true))
(define-fun p () Bool (! s :live-property 0))
)";
}

// The same with a clock c that follows the time.
std::string timed(const std::string &extra_trans, const std::string &init_s)
{
    std::string script = timed_alone("(= c 0.0) " + init_s, "(= (- c.next c) (- t.next t)) " + extra_trans);
    return "(declare-fun c () Real) (declare-fun c.next () Real)\n(define-fun sc () Real (! c :next c.next))" +
           script;
}

const std::string time_var = "(define-fun tv () Real (! t :kzeno-time-var true))\n"
                             "(define-fun one () Real (! 1.0 :kzeno-bound 0))\n";

struct KzenoCase {
    const char *name;
    std::string script;
    bool holds_non_zeno; // the verdict with the time variable
    bool holds_plain;    // the verdict without it
};

const std::string toggles_after_deadline =
    timed_alone("(not s)", "(=> (< t 3.0) (= s.next s)) (=> (>= t 3.0) (= s.next (not s)))");

const KzenoCase cases[] = {
    // The clock is bounded: every run is Zeno, so no run can refute.
    {"every_run_zeno", timed("(<= c.next 5.0) (= s.next s)", "(not s)"), true, false},
    // Before s the clock may not pass 5: a run whose time diverges must
    // reach s (which then stays); runs that stop the time need not.
    {"clock_must_advance", timed("(=> (not s.next) (<= c.next 5.0)) (=> s s.next) (<= c 5.0)", "(not s)"), true,
     false},
    // s may stay false while time grows without bound: refuted by a lasso
    // whose loop advances the time (the clock restarts on every tick).
    {"time_may_run_on", timed_alone("(not s)", "(=> s s.next)"), false, false},
    // The time is bounded: no run diverges, though a loop that advances the
    // time exists (its later turns would pass the bound).
    {"time_bounded", timed_alone("(not s)", "(<= t.next 5.0) (= s.next s)"), true, false},
    // s comes once the time reaches 3 and stays; a loop that advances the
    // time before 3 keeps s false but cannot be taken again and again.
    {"time_guard", timed_alone("(not s)", "(= s.next (or s (>= t.next 3.0)))"), true, false},
    // Before 3 s keeps its value, afterwards it toggles at every step: the
    // only loops that repeat lie after 3, and there s fails infinitely often.
    {"toggles_after_deadline", toggles_after_deadline, false, false},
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

// The counterexample's loop (from some state j to the last state, which
// equals state j but for the time; the loop's start is not reported) taken
// twice more, each turn shifted in time by what the loop advanced: every
// step stays a transition and every turn has a step where the property fails.
bool turns_repeat(qsol_ic3 h, const std::vector<std::vector<qsol_term>> &steps, Term *t)
{
    TermManager &tm = h->tm;
    SmtModelManager &m = h->model;
    Term *p = m.property(0).formula;
    std::vector<std::map<Term *, Term *>> states;
    for (const auto &step : steps) {
        states.push_back(values_of(h, step));
    }
    auto equal_but_time = [&](std::map<Term *, Term *> a, std::map<Term *, Term *> b) {
        a.erase(t);
        b.erase(t);
        return a == b;
    };
    auto satisfiable = [&](Term *f) {
        Configuration config;
        Environment env(config, &tm);
        env.assert_formula(f);
        return env.solve() == 1;
    };
    const std::size_t last = states.size() - 1;
    auto loop_from = [&](std::size_t j) {
        Term *advance = tm.make_plus(states[last][t], tm.make_times(tm.make_int_number(-1), states[j][t]));
        // State i of turn r with the time shifted by r turns' advance.
        auto shifted = [&](std::size_t i, int r, bool next) {
            TermMap map;
            for (auto &[v, value] : states[i]) {
                Term *x = v == t ? tm.make_plus(value, tm.make_times(tm.make_int_number(r), advance)) : value;
                map[next ? m.next_var(v) : v] = x;
            }
            return map;
        };
        for (int r = 1; r <= 2; ++r) {
            bool fails = false;
            for (std::size_t i = j; i < last; ++i) {
                TermMap map = shifted(i, r, false);
                for (auto &kv : shifted(i + 1, r, true)) {
                    map[kv.first] = kv.second;
                }
                if (!satisfiable(tm.substitute(m.trans(), map, false, false))) {
                    return false;
                }
                TermMap at_next = shifted(i + 1, r, false);
                fails = fails || !satisfiable(tm.substitute(p, at_next, false, false));
            }
            if (!fails) {
                return false;
            }
        }
        return true;
    };
    for (std::size_t j = 0; j < last; ++j) {
        if (equal_but_time(states[j], states[last]) && loop_from(j)) {
            return true;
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
        EXPECT_TRUE(turns_repeat(t.h, steps, t.h->time_var));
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

// The k-zeno bound grows ("klive.kzeno_increment_frequency" 0 or more):
// by a fixed amount, or past the time the last counterexample needed.
// s comes at time 10: with the bound 1 a proof needs K about 10, so with K
// at most 4 only a grown bound proves it. Refutations stay refutations.
struct Growth {
    const char *frequency, *increment;
    int guard_verdict; // of the guard at 10 with K at most 4
};

const Growth growths[] = {
    {"-1", "-1", -4}, // fixed bound
    {"0", "5", 0},    // 1, 6, 11, ...
    {"1", "20", 0},   // raised at every second raise of K
    {"0", "-1", 0},   // from the counterexample
    {"0", "0", 0},
};

TEST(KzenoGrowth, AGrowingBoundProvesWithFewerCountedSteps)
{
    for (const Growth &g : growths) {
        SCOPED_TRACE(std::string(g.frequency) + " " + g.increment);
        for (const auto &[script, max_k, verdict] :
             {std::tuple{timed_alone("(not s)", "(= s.next (or s (>= t.next 10.0)))"), "4", g.guard_verdict},
              std::tuple{toggles_after_deadline, "12", 1}}) {
            Handle t;
            const std::string text = script + time_var;
            ASSERT_EQ(qsol_ic3_read_model_string(t.h, text.c_str()), 0) << qsol_ic3_last_error(t.h);
            for (const auto &[key, value] : {std::pair{"klive.bmc", "true"}, {"klive.max_k", max_k},
                                              {"klive.kzeno_increment_frequency", g.frequency},
                                              {"klive.kzeno_increment", g.increment}}) {
                ASSERT_EQ(qsol_ic3_set_option(t.h, key, value), 0) << key;
            }
            ASSERT_EQ(qsol_ic3_init(t.h, 1), 0) << qsol_ic3_last_error(t.h);
            EXPECT_EQ(qsol_ic3_prove(t.h, 0), verdict) << qsol_ic3_last_error(t.h);
            if (verdict == 1) {
                qsol_term *w = qsol_ic3_get_witness(t.h);
                ASSERT_NE(w, nullptr);
                EXPECT_TRUE(turns_repeat(t.h, groups_of(w), t.h->time_var));
                qsol_free(w);
            }
        }
    }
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
