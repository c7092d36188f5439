// Liveness ("eventually always f") in the IC3 module: K-liveness proves,
// the lasso search refutes (with "klive.bmc", and as the bounded model
// checker's own answer), and every lasso it returns is checked to be one:
// its last state equals an earlier state and f fails on the loop between.
#include "smt/ic3/Ic3Handle.h"
#include "smt/ic3/tests/ic3_test_models.h"
#include "smt/ic3/tests/ic3_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace
{

namespace fixture = qsol::ic3::test::fixture;

using namespace qsol;
using namespace qsol::ic3;
using qsol::ic3::test::groups_of;
using qsol::ic3::test::Handle;

struct LiveCase {
    const char *name;
    const char *script;
    bool holds;
};

// b toggles: "eventually always b" fails on a loop of two states.
const char *const toggling = R"(
(declare-fun b () Bool) (declare-fun b.next () Bool)
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sb () Bool (! b :next b.next))
(define-fun sx () Int (! x :next x.next))
(define-fun init () Bool (! (and b (= x 0)) :init true))
(define-fun trans () Bool (! (and (= b.next (not b)) (= x.next x)) :trans true))
(define-fun p () Bool (! b :live-property 0))
)";

// Purely Boolean systems (the graph prover's K-liveness): a two-bit
// counter sets a latch b when it reaches 3, so b holds from then on; with
// the latch cleared at 3 instead b fails once every round.
const char *const boolean_latch = fixture::boolean_latch;

const char *const boolean_round = R"(
(declare-fun x0 () Bool) (declare-fun x0.next () Bool)
(declare-fun x1 () Bool) (declare-fun x1.next () Bool)
(define-fun s0 () Bool (! x0 :next x0.next))
(define-fun s1 () Bool (! x1 :next x1.next))
(define-fun init () Bool (! (and (not x0) (not x1)) :init true))
(define-fun trans () Bool (! (and (= x0.next (not x0)) (= x1.next (xor x1 x0))) :trans true))
(define-fun p () Bool (! (not (and x0 x1)) :live-property 0))
)";

const LiveCase cases[] = {
    {"boolean_latch", boolean_latch, true},
    {"boolean_round", boolean_round, false},
    {"saturating_counter", fixture::saturating_counter, true},
    {"toggling", toggling, false},
    // x counts up to 4 and back to 0: x >= 1 fails once per round.
    {"wrapping_counter", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (ite (< x 4) (+ x 1) 0)) :trans true))
(define-fun p () Bool (! (>= x 1) :live-property 0))
)",
     false},
    // An input may stop the counter for good; "eventually always x > 2"
    // fails where it stops at 0 (a self-loop).
    {"stoppable_counter", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun go () Bool)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (ite go (+ x 1) x)) :trans true))
(define-fun p () Bool (! (> x 2) :live-property 0))
)",
     false},
    // Reals: r halves towards 0 from 8; eventually always r < 1.
    {"halving_real", R"(
(declare-fun r () Real) (declare-fun r.next () Real)
(define-fun sv () Real (! r :next r.next))
(define-fun init () Bool (! (= r 8.0) :init true))
(define-fun trans () Bool (! (= r.next (ite (>= r 1.0) (/ r 2.0) r)) :trans true))
(define-fun p () Bool (! (< r 1.0) :live-property 0))
)",
     true},
    // Reals on a loop: r swings between 0.5 and 1; "eventually always r < 1" fails.
    {"oscillating_real", R"(
(declare-fun r () Real) (declare-fun r.next () Real)
(define-fun sv () Real (! r :next r.next))
(define-fun init () Bool (! (= r 0.0) :init true))
(define-fun trans () Bool (! (= r.next (ite (>= r 1.0) (- r 0.5) (+ r 0.5))) :trans true))
(define-fun p () Bool (! (< r 1.0) :live-property 0))
)",
     false},
};

// The state part of a counterexample step: its literals over state variables.
std::set<void *> state_part(qsol_ic3 h, const std::vector<qsol_term> &step)
{
    std::set<void *> out;
    for (qsol_term l : step) {
        Term *t = static_cast<Term *>(l.repr);
        Term *atom = t->get_decl() == h->tm.get_not_decl() ? t->get_arg(0) : t;
        Term *var = atom->get_arity() == 2 ? atom->get_arg(0) : atom;
        if (h->model.is_state_var(var) || (atom->get_arity() == 2 && h->model.is_state_var(atom->get_arg(1)))) {
            out.insert(t);
        }
    }
    return out;
}

// Whether the steps form a lasso on which the property p fails: the last
// state equals state j for some j, and a step after j falsifies p.
bool is_violating_lasso(qsol_ic3 h, const std::vector<std::vector<qsol_term>> &steps, Term *p)
{
    if (steps.size() < 2) {
        return false;
    }
    TermManager &tm = h->tm;
    auto fails_at = [&](std::size_t i) {
        TermMap values;
        for (qsol_term l : steps[i]) {
            Term *t = static_cast<Term *>(l.repr);
            if (t->get_decl() == tm.get_not_decl()) {
                values[t->get_arg(0)] = tm.make_false();
            } else if (t->get_arity() == 2 && h->model.is_state_var(t->get_arg(0))) {
                values[t->get_arg(0)] = t->get_arg(1);
            } else {
                values[t] = tm.make_true();
            }
        }
        return tm.substitute(p, values, false, false) == tm.make_false();
    };
    std::set<void *> last = state_part(h, steps.back());
    for (std::size_t j = 0; j + 1 < steps.size(); ++j) {
        if (state_part(h, steps[j]) != last) {
            continue;
        }
        for (std::size_t i = j + 1; i < steps.size(); ++i) {
            if (fails_at(i)) {
                return true;
            }
        }
    }
    return false;
}

// The value of a statistic of the handle's engine ("" when it has none).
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

class Liveness : public ::testing::TestWithParam<LiveCase>
{
};

TEST_P(Liveness, KLivenessProvesAndTheLassoSearchRefutes)
{
    const LiveCase &c = GetParam();
    for (int mode : {0, 1}) {
        Handle t;
        ASSERT_EQ(qsol_ic3_read_model_string(t.h, c.script), 0) << qsol_ic3_last_error(t.h);
        ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.bmc", "true"), 0);
        ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.max_k", "40"), 0);
        ASSERT_EQ(qsol_ic3_init(t.h, mode), 0) << qsol_ic3_last_error(t.h);
        ASSERT_EQ(qsol_ic3_prove(t.h, 0), c.holds ? 0 : 1) << "mode " << mode << ": " << qsol_ic3_last_error(t.h);
        if (c.holds) {
            continue;
        }
        qsol_term *w = qsol_ic3_get_witness(t.h);
        ASSERT_NE(w, nullptr) << qsol_ic3_last_error(t.h);
        auto steps = groups_of(w);
        qsol_free(w);
        EXPECT_TRUE(is_violating_lasso(t.h, steps, t.h->model.property(0).formula)) << "mode " << mode;
    }
    // Bounded model checking refutes by the same lasso search, never proves.
    Handle b;
    ASSERT_EQ(qsol_ic3_read_model_string(b.h, c.script), 0);
    ASSERT_EQ(qsol_ic3_set_option(b.h, "bmc.max_k", "12"), 0);
    ASSERT_EQ(qsol_ic3_init(b.h, 4), 0);
    const int r = qsol_ic3_prove(b.h, 0);
    EXPECT_EQ(r, c.holds ? -4 : 1) << qsol_ic3_last_error(b.h);
    if (r == 1) {
        qsol_term *w = qsol_ic3_get_witness(b.h);
        ASSERT_NE(w, nullptr);
        auto steps = groups_of(w);
        qsol_free(w);
        EXPECT_TRUE(is_violating_lasso(b.h, steps, b.h->model.property(0).formula));
    }
}

// The liveness-to-safety monitor of the implicit abstraction ("tavrin.l2s")
// gives the verdicts of K-liveness; its counterexamples are lassos on which
// the signal fails. Boolean systems go to the abstraction under the option
// too (the graph prover has no such reduction).
TEST_P(Liveness, LivenessToSafetyAgreesWithKLiveness)
{
    const LiveCase &c = GetParam();
    Handle t;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, c.script), 0) << qsol_ic3_last_error(t.h);
    ASSERT_EQ(qsol_ic3_set_option(t.h, "tavrin.l2s", "true"), 0);
    ASSERT_EQ(qsol_ic3_init(t.h, 1), 0) << qsol_ic3_last_error(t.h);
    ASSERT_EQ(qsol_ic3_prove(t.h, 0), c.holds ? 0 : 1) << qsol_ic3_last_error(t.h);
    qsol_term *w = qsol_ic3_get_witness(t.h);
    ASSERT_NE(w, nullptr) << qsol_ic3_last_error(t.h);
    auto steps = groups_of(w);
    qsol_free(w);
    if (!c.holds) {
        EXPECT_TRUE(is_violating_lasso(t.h, steps, t.h->model.property(0).formula));
    }
    // The monitor decided, not K-liveness.
    EXPECT_EQ(stat(t.h, "klive_k"), "-1");
}

// An infinite path with no lasso (x grows for ever, never below 0): the
// monitor's abstract loops never close concretely, and the answer is
// unknown, never a verdict.
TEST(LivenessToSafety, NoLassoGivesNoVerdict)
{
    Handle t;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (+ x 1)) :trans true))
(define-fun p () Bool (! (< x 0) :live-property 0))
)"),
              0);
    ASSERT_EQ(qsol_ic3_set_option(t.h, "tavrin.l2s", "true"), 0);
    ASSERT_EQ(qsol_ic3_init(t.h, 1), 0);
    EXPECT_EQ(qsol_ic3_prove(t.h, 0), -4) << qsol_ic3_last_error(t.h);
    EXPECT_EQ(qsol_ic3_get_witness(t.h), nullptr);
}

// On an invariant the option changes nothing.
TEST(LivenessToSafety, InvariantsAreProvedAsBefore)
{
    qsol::ic3::test::run_case({"parity", fixture::even_counter,
                               qsol::ic3::test::Expect::Safe, 0},
                              1, "tavrin.l2s", "true");
}

// Whether "eventually always p" fails on the explicit states: some
// reachable state where p is false lies on a cycle.
bool eventually_always_fails(SmtModelManager &m, const qsol::ic3::test::ExplicitStates &e, Term *p)
{
    for (std::size_t k = 0; k < e.states.size(); ++k) {
        if (qsol::ic3::test::holds_in(m, p, e.states[k])) {
            continue;
        }
        std::vector<bool> seen(e.states.size(), false);
        std::vector<int> stack(e.succ[k].begin(), e.succ[k].end());
        while (!stack.empty()) {
            int s = stack.back();
            stack.pop_back();
            if (s == static_cast<int>(k)) {
                return true;
            }
            if (!seen[s]) {
                seen[s] = true;
                stack.insert(stack.end(), e.succ[s].begin(), e.succ[s].end());
            }
        }
    }
    return false;
}

// Random finite systems: the liveness-to-safety monitor's verdict is the
// explicit-state one, and its counterexamples are violating lassos.
TEST(LivenessToSafety, RandomFiniteSystemsAgreeWithTheExplicitStateSearch)
{
    std::mt19937 rng(1812);
    int decided = 0, undecided = 0;
    for (int n = 0; n < 30; ++n) {
        const std::string script = qsol::ic3::test::random_finite_system(rng, ":live-property 0");
        SCOPED_TRACE(script);
        Handle t;
        ASSERT_EQ(qsol_ic3_read_model_string(t.h, script.c_str()), 0) << qsol_ic3_last_error(t.h);
        ASSERT_EQ(qsol_ic3_set_option(t.h, "tavrin.l2s", "true"), 0);
        ASSERT_EQ(qsol_ic3_init(t.h, 1), 0) << qsol_ic3_last_error(t.h);
        Term *p = t.h->model.property(0).formula;
        const bool fails = eventually_always_fails(t.h->model, qsol::ic3::test::explore(t.h->model, {{"x", {0, 3}}, {"y", {0, 3}}}), p);
        const int r = qsol_ic3_prove(t.h, 0);
        if (r == -5) {
            // The solver's interpolation may give up on an unrolled lasso
            // ("refinement failure: ..."): no verdict, and never a wrong one.
            EXPECT_EQ(std::string(qsol_ic3_last_error(t.h)).rfind("refinement failure", 0), 0u);
            ++undecided;
            continue;
        }
        ASSERT_EQ(r, fails ? 1 : 0) << qsol_ic3_last_error(t.h);
        ++decided;
        if (fails) {
            qsol_term *w = qsol_ic3_get_witness(t.h);
            ASSERT_NE(w, nullptr) << qsol_ic3_last_error(t.h);
            auto steps = groups_of(w);
            qsol_free(w);
            ASSERT_TRUE(is_violating_lasso(t.h, steps, p));
        }
    }
    // Most systems get a verdict.
    EXPECT_GT(decided, 3 * undecided) << decided << " decided, " << undecided << " undecided";
}

// Random finite systems without the lasso search ("klive.bmc" off):
// K-liveness alone gives the explicit-state verdict, and its refutations are
// violating lassos (or, where the solver's interpolation gives up on a
// round, no verdict at all).
TEST(LivenessBounds, RandomFiniteSystemsWithoutTheLassoSearch)
{
    std::mt19937 rng(2417);
    int decided = 0, undecided = 0, refuted = 0;
    for (int n = 0; n < 30; ++n) {
        const std::string script = qsol::ic3::test::random_finite_system(rng, ":live-property 0");
        SCOPED_TRACE(script);
        Handle t;
        ASSERT_EQ(qsol_ic3_read_model_string(t.h, script.c_str()), 0) << qsol_ic3_last_error(t.h);
        ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.bmc", "false"), 0);
        // every third system reshaped (initial reset, property variable)
        const char *reshape = n % 3 == 0 ? "true" : "false";
        ASSERT_EQ(qsol_ic3_set_option(t.h, "tavrin.add_initial_reset", reshape), 0);
        ASSERT_EQ(qsol_ic3_set_option(t.h, "tavrin.make_simple_property", reshape), 0);
        ASSERT_EQ(qsol_ic3_init(t.h, 1), 0) << qsol_ic3_last_error(t.h);
        Term *p = t.h->model.property(0).formula;
        const bool fails = eventually_always_fails(t.h->model, qsol::ic3::test::explore(t.h->model, {{"x", {0, 3}}, {"y", {0, 3}}}), p);
        const int r = qsol_ic3_prove(t.h, 0);
        if (r == -5) {
            EXPECT_EQ(std::string(qsol_ic3_last_error(t.h)).rfind("refinement failure", 0), 0u);
            ++undecided;
            continue;
        }
        ASSERT_EQ(r, fails ? 1 : 0) << qsol_ic3_last_error(t.h);
        ++decided;
        if (fails) {
            ++refuted;
            qsol_term *w = qsol_ic3_get_witness(t.h);
            ASSERT_NE(w, nullptr) << qsol_ic3_last_error(t.h);
            auto steps = groups_of(w);
            qsol_free(w);
            ASSERT_TRUE(is_violating_lasso(t.h, steps, p));
        }
    }
    EXPECT_GT(decided, 3 * undecided) << decided << " decided, " << undecided << " undecided";
    // Both verdicts occur among the systems.
    EXPECT_GT(refuted, 0);
    EXPECT_LT(refuted, decided);
}

INSTANTIATE_TEST_SUITE_P(Models, Liveness, ::testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

// x grows for ever: "eventually always x < 0" fails at every step, and no
// state repeats.
const char *const growing = R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (+ x 1)) :trans true))
(define-fun p () Bool (! (< x 0) :live-property 0))
)";

// Without "klive.bmc" K-liveness cannot refute a property whose paths never
// repeat a state: the bound on K ends the search with no answer, never a
// verdict.
TEST(LivenessBounds, WithoutTheLassoSearchTheBoundOnKEndsTheSearch)
{
    Handle t;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, growing), 0);
    ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.max_k", "3"), 0);
    ASSERT_EQ(qsol_ic3_init(t.h, 1), 0);
    EXPECT_EQ(qsol_ic3_prove(t.h, 0), -4);
    EXPECT_EQ(qsol_ic3_get_witness(t.h), nullptr);
}

// Latch and word models without the lasso search ("klive.bmc" off, no bound on K):
// once K passes the number of states a round's path repeats a violating
// state, so a violated property is refuted (with a lasso that re-executes)
// and a holding one is still proved.
TEST(LivenessBounds, LatchModelsGetAVerdictWithoutTheLassoSearch)
{
    const LiveCase latch_cases[] = {
        {"toggling latch", R"(
(declare-fun b () Bool) (declare-fun b.next () Bool)
(define-fun sb () Bool (! b :next b.next))
(define-fun init () Bool (! b :init true))
(define-fun trans () Bool (! (= b.next (not b)) :trans true))
(define-fun p () Bool (! b :live-property 0))
)",
         false},
        // A two-latch counter: "eventually always (a and c)" fails once per
        // turn of four states.
        {"two-latch counter", R"(
(declare-fun a () Bool) (declare-fun a.next () Bool)
(declare-fun c () Bool) (declare-fun c.next () Bool)
(define-fun sa () Bool (! a :next a.next))
(define-fun sc () Bool (! c :next c.next))
(define-fun init () Bool (! (and (not a) (not c)) :init true))
(define-fun trans () Bool (! (and (= a.next (not a)) (= c.next (xor c a))) :trans true))
(define-fun p () Bool (! (and a c) :live-property 0))
)",
         false},
        // A latch an input may set, and then it stays set: the property
        // fails on the runs that never set it (the input keeps it low).
        {"settable latch", R"(
(declare-fun l () Bool) (declare-fun l.next () Bool)
(declare-fun go () Bool)
(define-fun sl () Bool (! l :next l.next))
(define-fun init () Bool (! (not l) :init true))
(define-fun trans () Bool (! (= l.next (or l go)) :trans true))
(define-fun p () Bool (! l :live-property 0))
)",
         false},
        // A two-bit word counting round: "eventually always w != 0" fails
        // once per turn (the bit-level prover's rounds).
        {"word counter", R"(
(declare-fun w () (_ BitVec 2)) (declare-fun w.next () (_ BitVec 2))
(define-fun sw () (_ BitVec 2) (! w :next w.next))
(define-fun init () Bool (! (= w #b00) :init true))
(define-fun trans () Bool (! (= w.next (bvadd w #b01)) :trans true))
(define-fun p () Bool (! (not (= w #b00)) :live-property 0))
)",
         false},
        // The same latch set by force at the first step: it holds.
        {"forced latch", R"(
(declare-fun l () Bool) (declare-fun l.next () Bool)
(define-fun sl () Bool (! l :next l.next))
(define-fun init () Bool (! (not l) :init true))
(define-fun trans () Bool (! (= l.next true) :trans true))
(define-fun p () Bool (! l :live-property 0))
)",
         true},
    };
    for (const LiveCase &c : latch_cases) {
        for (int run = 0; run < 3; ++run) {
            // modes 0 and 1, and mode 1 counting with absorbing bits
            const int mode = run == 0 ? 0 : 1;
            SCOPED_TRACE(std::string(c.name) + ", run " + std::to_string(run));
            Handle t;
            ASSERT_EQ(qsol_ic3_read_model_string(t.h, c.script), 0) << qsol_ic3_last_error(t.h);
            ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.bmc", "false"), 0);
            ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.use_counter", run == 2 ? "false" : "true"), 0);
            ASSERT_EQ(qsol_ic3_init(t.h, mode), 0) << qsol_ic3_last_error(t.h);
            ASSERT_EQ(qsol_ic3_prove(t.h, 0), c.holds ? 0 : 1) << qsol_ic3_last_error(t.h);
            if (c.holds) {
                continue;
            }
            qsol_term *w = qsol_ic3_get_witness(t.h);
            ASSERT_NE(w, nullptr) << qsol_ic3_last_error(t.h);
            auto steps = groups_of(w);
            qsol_free(w);
            EXPECT_TRUE(is_violating_lasso(t.h, steps, t.h->model.property(0).formula));
            // K-liveness raised K before the loop showed: no lasso search
            // ran beside the rounds.
            EXPECT_NE(stat(t.h, "klive_k"), "-1");
        }
    }
}

// A witness asked for after an engine error is refused, also when an
// earlier proof of the handle had one.
TEST(LivenessBounds, NoWitnessAfterAnEngineError)
{
    std::string script = growing;
    script += "(define-fun q () Bool (! (>= x 0) :invar-property 1))\n";
    Handle t;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, script.c_str()), 0) << qsol_ic3_last_error(t.h);
    ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.max_k", "2"), 0);
    ASSERT_EQ(qsol_ic3_init(t.h, 1), 0);
    ASSERT_EQ(qsol_ic3_prove(t.h, 1), 0);
    qsol_term *w = qsol_ic3_get_witness(t.h);
    ASSERT_NE(w, nullptr);
    qsol_free(w);
    EXPECT_EQ(qsol_ic3_prove(t.h, 0), -4);
    EXPECT_EQ(qsol_ic3_get_witness(t.h), nullptr);
    EXPECT_STREQ(qsol_ic3_last_error(t.h), "status of IC3 solver is undef");
}

} // namespace
