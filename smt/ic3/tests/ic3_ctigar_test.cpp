// The CTI-guided prover (mode 5) against the other engines and against an
// explicit-state search. Every answer checks itself: an invariant is
// re-verified by a fresh solver (initiation, consecution, the property) and a
// counterexample is replayed through the transition formula. On finite
// models every reachable state is enumerated by substituting values into
// the initial, transition and property formulas, which gives the verdict and
// the length of a shortest counterexample independently of any engine.
#include "smt/ic3/Ic3Handle.h"
#include "smt/ic3/tests/ic3_test_models.h"
#include "smt/ic3/tests/ic3_test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{

namespace fixture = qsol::ic3::test::fixture;

using namespace qsol;
using namespace qsol::ic3;
using qsol::ic3::test::Expect;
using qsol::ic3::test::groups_of;
using qsol::ic3::test::Handle;
using qsol::ic3::test::Ic3Case;
using qsol::ic3::test::run_case;

// Systems over unbounded integers and reals with known verdicts.
const Ic3Case infinite[] = {
    {"wrapping_counter_safe", fixture::wrapping_counter_safe, Expect::Safe, 0},
    {"wrapping_counter_unsafe", fixture::wrapping_counter_unsafe, Expect::Unsafe, 8},
    // Safe only through the relation between the variables.
    {"relational_real", fixture::relational_real, Expect::Safe, 0},
    {"lockstep_counters", fixture::lockstep_counters, Expect::Safe, 0},
    {"parity_int", fixture::relational_int_doubling, Expect::Safe, 0},
    // A step of 1 or 2, chosen by an input: 7 is reached.
    {"input_steps_unsafe", fixture::input_steps_unsafe, Expect::Unsafe, 5},
    // Relational transition (not a function of state and inputs): x grows by
    // some positive amount; it never goes below its start.
    {"relational_growth", R"(
(declare-fun x () Real) (declare-fun x.next () Real)
(define-fun sv () Real (! x :next x.next))
(define-fun init () Bool (! (= x 1.0) :init true))
(define-fun trans () Bool (! (> x.next x) :trans true))
(define-fun p () Bool (! (>= x 1.0) :invar-property 0))
)",
     Expect::Safe, 0},
    {"relational_growth_unsafe", fixture::relational_growth_unsafe, Expect::Unsafe, 4},
    {"real_clock_reset", fixture::real_clock_reset, Expect::Safe, 0},
    {"unsafe_initially", fixture::unsafe_initially, Expect::Unsafe, 1},
};

// Larger systems, for mode 5 alone (the models test runs the others on them).
const Ic3Case larger[] = {
    // Two processes with a ticket lock: mutual exclusion holds.
    {"ticket_lock_two_processes", fixture::ticket_lock_two_processes, Expect::Safe, 0},
    // The same lock with a faulty exit: the server counter jumps by two.
    {"ticket_lock_faulty", fixture::ticket_lock_faulty, Expect::Unsafe, 0},
    {"long_counterexample", fixture::long_counterexample, Expect::Unsafe, 26},
};

class CtigarInfinite : public ::testing::TestWithParam<std::tuple<Ic3Case, int>>
{
};

// Modes 0 and 1 (implicit abstraction) and 5 give the known verdict, each
// with a witness that checks.
TEST_P(CtigarInfinite, AgreesWithTheOtherProvers)
{
    const auto &[c, mode] = GetParam();
    run_case(c, mode);
}

INSTANTIATE_TEST_SUITE_P(Table, CtigarInfinite,
                         ::testing::Combine(::testing::ValuesIn(infinite), ::testing::Values(0, 1, 5)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_mode" +
                                    std::to_string(std::get<1>(info.param));
                         });

INSTANTIATE_TEST_SUITE_P(Larger, CtigarInfinite, ::testing::Combine(::testing::ValuesIn(larger), ::testing::Values(5)),
                         [](const auto &info) { return std::string(std::get<0>(info.param).name); });

// Finite systems: every variable ranges over a small domain (Booleans, or
// integers lo..hi that the transition keeps).
struct FiniteCase {
    const char *name;
    const char *script;
    qsol::ic3::test::Ranges ranges; // integer variables and inputs
};

const FiniteCase finite[] = {
    // x counts modulo 6; b remembers that x was 2.
    {"mod_counter_flag_safe", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun b () Bool) (declare-fun b.next () Bool)
(define-fun sx () Int (! x :next x.next))
(define-fun sb () Bool (! b :next b.next))
(define-fun init () Bool (! (and (= x 0) (not b)) :init true))
(define-fun trans () Bool (! (and (= x.next (ite (= x 5) 0 (+ x 1))) (= b.next (= x 2))) :trans true))
(define-fun p () Bool (! (not (and b (= x 4))) :invar-property 0))
)",
     {{"x", {0, 5}}}},
    {"mod_counter_flag_unsafe", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun b () Bool) (declare-fun b.next () Bool)
(define-fun sx () Int (! x :next x.next))
(define-fun sb () Bool (! b :next b.next))
(define-fun init () Bool (! (and (= x 0) (not b)) :init true))
(define-fun trans () Bool (! (and (= x.next (ite (= x 5) 0 (+ x 1))) (= b.next (= x 2))) :trans true))
(define-fun p () Bool (! (not (and b (= x 3))) :invar-property 0))
)",
     {{"x", {0, 5}}}},
    // z follows x + y through saturating increments chosen by an input.
    {"saturating_sum_safe", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun y () Int) (declare-fun y.next () Int)
(declare-fun z () Int) (declare-fun z.next () Int)
(declare-fun go () Bool)
(define-fun sx () Int (! x :next x.next))
(define-fun sy () Int (! y :next y.next))
(define-fun sz () Int (! z :next z.next))
(define-fun init () Bool (! (and (= x 0) (= y 0) (= z 0)) :init true))
(define-fun trans () Bool (! (and
  (= x.next (ite (and go (< x 3)) (+ x 1) x))
  (= y.next (ite (and (not go) (< y 3)) (+ y 1) y))
  (= z.next (ite go (ite (< x 3) (+ z 1) z) (ite (< y 3) (+ z 1) z)))) :trans true))
(define-fun p () Bool (! (= z (+ x y)) :invar-property 0))
)",
     {{"x", {0, 3}}, {"y", {0, 3}}, {"z", {0, 6}}}},
    {"saturating_sum_unsafe", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun y () Int) (declare-fun y.next () Int)
(declare-fun go () Bool)
(define-fun sx () Int (! x :next x.next))
(define-fun sy () Int (! y :next y.next))
(define-fun init () Bool (! (and (= x 0) (= y 0)) :init true))
(define-fun trans () Bool (! (and
  (= x.next (ite (and go (< x 3)) (+ x 1) x))
  (= y.next (ite (and (not go) (< y 3)) (+ y 1) y))) :trans true))
(define-fun p () Bool (! (not (and (= x 2) (= y 3))) :invar-property 0))
)",
     {{"x", {0, 3}}, {"y", {0, 3}}}},
    // Two processes and a semaphore: mutual exclusion holds; with a release
    // that adds instead of setting, it does not.
    {"semaphore_safe", R"(
(declare-fun p1 () Int) (declare-fun p1.next () Int)
(declare-fun p2 () Int) (declare-fun p2.next () Int)
(declare-fun s () Int) (declare-fun s.next () Int)
(declare-fun who () Bool)
(define-fun a () Int (! p1 :next p1.next))
(define-fun b () Int (! p2 :next p2.next))
(define-fun c () Int (! s :next s.next))
(define-fun init () Bool (! (and (= p1 0) (= p2 0) (= s 1)) :init true))
(define-fun trans () Bool (! (ite who
  (and (= p2.next p2) (ite (and (= p1 0) (> s 0)) (and (= p1.next 1) (= s.next (- s 1)))
                           (ite (= p1 1) (and (= p1.next 0) (= s.next 1)) (and (= p1.next p1) (= s.next s)))))
  (and (= p1.next p1) (ite (and (= p2 0) (> s 0)) (and (= p2.next 1) (= s.next (- s 1)))
                           (ite (= p2 1) (and (= p2.next 0) (= s.next 1)) (and (= p2.next p2) (= s.next s)))))) :trans true))
(define-fun p () Bool (! (not (and (= p1 1) (= p2 1))) :invar-property 0))
)",
     {{"p1", {0, 1}}, {"p2", {0, 1}}, {"s", {0, 1}}}},
    // The second process enters whenever the semaphore is not negative.
    {"semaphore_unsafe", R"(
(declare-fun p1 () Int) (declare-fun p1.next () Int)
(declare-fun p2 () Int) (declare-fun p2.next () Int)
(declare-fun s () Int) (declare-fun s.next () Int)
(declare-fun who () Bool)
(define-fun a () Int (! p1 :next p1.next))
(define-fun b () Int (! p2 :next p2.next))
(define-fun c () Int (! s :next s.next))
(define-fun init () Bool (! (and (= p1 0) (= p2 0) (= s 1)) :init true))
(define-fun trans () Bool (! (ite who
  (and (= p2.next p2) (ite (and (= p1 0) (> s 0)) (and (= p1.next 1) (= s.next (- s 1)))
                           (ite (= p1 1) (and (= p1.next 0) (= s.next 1)) (and (= p1.next p1) (= s.next s)))))
  (and (= p1.next p1) (ite (and (= p2 0) (>= s 0)) (and (= p2.next 1) (= s.next (ite (> s 0) (- s 1) 0)))
                           (ite (= p2 1) (and (= p2.next 0) (= s.next 1)) (and (= p2.next p2) (= s.next s)))))) :trans true))
(define-fun p () Bool (! (not (and (= p1 1) (= p2 1))) :invar-property 0))
)",
     {{"p1", {0, 1}}, {"p2", {0, 1}}, {"s", {0, 1}}}},
};

// The number of states of a shortest counterexample, or 0 when no reachable
// state violates the property.
int explicit_search(SmtModelManager &m, const FiniteCase &fc)
{
    const qsol::ic3::test::ExplicitStates e = qsol::ic3::test::explore(m, fc.ranges);
    int shortest = 0;
    for (std::size_t k = 0; k < e.states.size(); ++k) {
        if (!qsol::ic3::test::holds_in(m, m.property(0).formula, e.states[k]) &&
            (shortest == 0 || e.depth[k] + 1 < shortest)) {
            shortest = e.depth[k] + 1;
        }
    }
    return shortest;
}

class CtigarFinite : public ::testing::TestWithParam<FiniteCase>
{
};

// The explicit search decides; modes 0, 1 and 5 agree, with witnesses that
// check and counterexamples no shorter than the shortest one.
TEST_P(CtigarFinite, AgreesWithTheExplicitStateSearch)
{
    const FiniteCase &fc = GetParam();
    int shortest = 0;
    {
        Handle t;
        ASSERT_EQ(qsol_ic3_read_model_string(t.h, fc.script), 0) << qsol_ic3_last_error(t.h);
        ASSERT_EQ(qsol_ic3_init(t.h, 0), 0) << qsol_ic3_last_error(t.h);
        shortest = explicit_search(t.h->model, fc);
    }
    EXPECT_EQ(shortest == 0, std::string(fc.name).find("_safe") != std::string::npos) << "the fixture's name";
    Ic3Case c{fc.name, fc.script, shortest == 0 ? Expect::Safe : Expect::Unsafe, shortest};
    for (int mode : {0, 1, 5}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        run_case(c, mode);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CtigarFinite, ::testing::ValuesIn(finite),
                         [](const auto &info) { return std::string(info.param.name); });

// Every setting of the engine's options keeps the answers right (only the
// route to them changes): no refinement on consecution failures, no lifting,
// no extra predicates, one initial predicate, no or unbounded refinement
// along counterexamples, refinement at the first failure.
struct Setting {
    const char *key, *value;
};

class CtigarOptions : public ::testing::TestWithParam<std::tuple<Setting, int>>
{
};

TEST_P(CtigarOptions, VerdictsAndWitnessesHold)
{
    const auto &[s, index] = GetParam();
    const Ic3Case cases[] = {infinite[0], infinite[1], infinite[2], infinite[5], infinite[6]};
    run_case(cases[index], 5, s.key, s.value);
}

const Setting settings[] = {
    {"ctigar.refine_caf_threshold", "0"},  {"ctigar.refine_caf_threshold", "1"},
    {"ctigar.use_lifting", "false"},       {"ctigar.refine_add_extra_preds", "false"},
    {"ctigar.max_init_preds", "1"},        {"ctigar.refine_max_steps", "-1"},
    {"ctigar.refine_max_steps", "0"},
};

INSTANTIATE_TEST_SUITE_P(Table, CtigarOptions,
                         ::testing::Combine(::testing::ValuesIn(settings), ::testing::Range(0, 5)),
                         [](const auto &info) {
                             std::string n = std::string(std::get<0>(info.param).key).substr(7) + "_" +
                                             std::get<0>(info.param).value + "_" +
                                             std::to_string(std::get<1>(info.param));
                             for (char &ch : n) {
                                 if (ch == '-') {
                                     ch = 'm';
                                 }
                             }
                             return n;
                         });

TEST(Ctigar, LivenessIsRefusedBeforeAnySolving)
{
    Handle t;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (+ x 1)) :trans true))
(define-fun p () Bool (! (> x 3) :live-property 0))
)"),
              0);
    ASSERT_EQ(qsol_ic3_init(t.h, 5), 0) << qsol_ic3_last_error(t.h);
    EXPECT_EQ(qsol_ic3_prove(t.h, 0), -1);
    EXPECT_STREQ(qsol_ic3_last_error(t.h), "liveness not yet supported by CTIGAR");
    EXPECT_EQ(qsol_ic3_get_witness(t.h), nullptr);
}

// The statistics end with the engine's own counters, in order, after a
// proof that needed refinements.
TEST(Ctigar, StatisticsNameTheEnginesCounters)
{
    Handle t;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, infinite[3].script), 0);
    ASSERT_EQ(qsol_ic3_init(t.h, 5), 0);
    ASSERT_EQ(qsol_ic3_prove(t.h, 0), 0) << qsol_ic3_last_error(t.h);
    char **stats = qsol_ic3_get_stats(t.h);
    ASSERT_NE(stats, nullptr);
    std::vector<std::string> names;
    std::map<std::string, std::string> values;
    for (std::size_t k = 0; stats[k]; k += 2) {
        names.push_back(stats[k]);
        values[stats[k]] = stats[k + 1];
        std::free(stats[k]);
        std::free(stats[k + 1]);
    }
    std::free(stats);
    const std::vector<std::string> own = {"num_predicates",
                                          "num_refinements",
                                          "refinement_time",
                                          "num_lifting_abstraction_successes",
                                          "num_lifting_abstraction_failures",
                                          "num_consecution_abstraction_failures",
                                          "total_time",
                                          "mem_used_mb"};
    ASSERT_GE(names.size(), own.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<long>(own.size()), names.end()), own);
    // x = y needs a predicate relating the two: the initial ones (x = 0,
    // y = 0, the property and init) do not block the lifted CTIs alone.
    EXPECT_GE(std::stol(values["num_predicates"]), 3);
    EXPECT_EQ(values["refinement_time"].find('.') + 4, values["refinement_time"].size());
}

// A purely Boolean model in mode 5 goes to the Boolean prover.
TEST(Ctigar, BooleanModelsUseTheBooleanProver)
{
    run_case(Ic3Case{"boolean_toggle", R"(
(declare-fun a () Bool) (declare-fun a.next () Bool)
(declare-fun b () Bool) (declare-fun b.next () Bool)
(define-fun sa () Bool (! a :next a.next))
(define-fun sb () Bool (! b :next b.next))
(define-fun init () Bool (! (and a (not b)) :init true))
(define-fun trans () Bool (! (and (= a.next b) (= b.next a)) :trans true))
(define-fun p () Bool (! (not (and a b)) :invar-property 0))
)",
                     Expect::Safe, 0},
             5);
}


// Refining at the first consecution abstraction failure: failures occur,
// refinements follow, and the proof still checks.
TEST(Ctigar, RefinementAtTheFirstConsecutionFailure)
{
    Handle t;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, larger[0].script), 0);
    ASSERT_EQ(qsol_ic3_set_option(t.h, "ctigar.refine_caf_threshold", "1"), 0);
    ASSERT_EQ(qsol_ic3_init(t.h, 5), 0);
    ASSERT_EQ(qsol_ic3_prove(t.h, 0), 0) << qsol_ic3_last_error(t.h);
    qsol_term *w = qsol_ic3_get_witness(t.h);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(qsol::ic3::test::witness_checks(t.h, 0, true, groups_of(w)));
    qsol_free(w);
    std::map<std::string, long> values;
    char **stats = qsol_ic3_get_stats(t.h);
    ASSERT_NE(stats, nullptr);
    for (std::size_t k = 0; stats[k]; k += 2) {
        values[stats[k]] = std::atol(stats[k + 1]);
        std::free(stats[k]);
        std::free(stats[k + 1]);
    }
    std::free(stats);
    EXPECT_GT(values["num_consecution_abstraction_failures"], 0);
    EXPECT_GT(values["num_refinements"], 0);
}

} // namespace

namespace
{

// The initial predicates: the initial formula and the property, then (with
// extra predicates on) the atoms of both, capped by max_init_preds. The
// system never moves, so the proof needs no refinement and the count is the
// initial one.
TEST(Ctigar, InitialPredicates)
{
    const char *script = R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun y () Int) (declare-fun y.next () Int)
(define-fun sx () Int (! x :next x.next))
(define-fun sy () Int (! y :next y.next))
(define-fun init () Bool (! (and (= x 0) (= y 0)) :init true))
(define-fun trans () Bool (! (and (= x.next x) (= y.next y)) :trans true))
(define-fun p () Bool (! (and (<= x 0) (<= y 0)) :invar-property 0))
)";
    const struct {
        const char *extra, *cap;
        const char *count;
    } table[] = {{"true", "0", "6"}, {"false", "0", "2"}, {"true", "1", "3"}, {"true", "9", "6"}};
    for (const auto &row : table) {
        SCOPED_TRACE(std::string(row.extra) + " " + row.cap);
        Handle t;
        ASSERT_EQ(qsol_ic3_read_model_string(t.h, script), 0);
        ASSERT_EQ(qsol_ic3_set_option(t.h, "ctigar.refine_add_extra_preds", row.extra), 0);
        ASSERT_EQ(qsol_ic3_set_option(t.h, "ctigar.max_init_preds", row.cap), 0);
        ASSERT_EQ(qsol_ic3_init(t.h, 5), 0);
        ASSERT_EQ(qsol_ic3_prove(t.h, 0), 0) << qsol_ic3_last_error(t.h);
        std::string count;
        char **stats = qsol_ic3_get_stats(t.h);
        ASSERT_NE(stats, nullptr);
        for (std::size_t k = 0; stats[k]; k += 2) {
            if (std::string(stats[k]) == "num_predicates") {
                count = stats[k + 1];
            }
            if (std::string(stats[k]) == "num_refinements") {
                EXPECT_STREQ(stats[k + 1], "0");
            }
            std::free(stats[k]);
            std::free(stats[k + 1]);
        }
        std::free(stats);
        EXPECT_EQ(count, row.count);
    }
}

} // namespace

namespace
{

// Random finite systems checked by mode 5 against the explicit-state search,
// with the usual witness checks. A fixed seed keeps the run reproducible; a
// failure names the script.
TEST(Ctigar, RandomFiniteSystemsAgreeWithTheExplicitStateSearch)
{
    std::mt19937 rng(20261218);
    for (int n = 0; n < 40; ++n) {
        const std::string script = qsol::ic3::test::random_finite_system(rng, ":invar-property 0");
        SCOPED_TRACE(script);
        const FiniteCase fc{"random", script.c_str(), {{"x", {0, 3}}, {"y", {0, 3}}}};
        int shortest = 0;
        {
            Handle t;
            ASSERT_EQ(qsol_ic3_read_model_string(t.h, fc.script), 0) << qsol_ic3_last_error(t.h);
            ASSERT_EQ(qsol_ic3_init(t.h, 0), 0) << qsol_ic3_last_error(t.h);
            shortest = explicit_search(t.h->model, fc);
        }
        run_case(Ic3Case{"random", fc.script, shortest == 0 ? Expect::Safe : Expect::Unsafe, shortest}, 5);
        if (HasFatalFailure() || HasNonfatalFailure()) {
            return;
        }
    }
}

} // namespace

namespace
{

// Found by the random systems with refinement at the first consecution
// failure: a candidate chain whose cubes were made before predicates that
// the same search added is searched for again, not handed to the concrete
// check (whose interpolants only named predicates already there: the run
// ended in "refinement failure").
TEST(Ctigar, StaleCandidateChainIsSearchedAgain)
{
    run_case(Ic3Case{"stale_chain", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun y () Int) (declare-fun y.next () Int)
(define-fun sx () Int (! x :next x.next))
(define-fun sy () Int (! y :next y.next))
(define-fun init () Bool (! (and (= x 1) (= y 0)) :init true))
(define-fun trans () Bool (! (and (= x.next (ite (< x 3) (+ x 1) 0)) (= y.next (ite (> y 3) 0 2))) :trans true))
(define-fun p () Bool (! (not (= x (+ y 2))) :invar-property 0))
)",
                     Expect::Safe, 0},
             5, "ctigar.refine_caf_threshold", "1");
}

} // namespace
