// The concrete SMT IC3 (cubes of theory literals, approximate preimages)
// on systems over unbounded integers and reals with known verdicts, under
// each way of computing preimages. Every answer checks itself: an invariant
// is re-verified by a fresh solver (initiation, consecution, the property)
// and a counterexample is replayed through the transition formula.
#include "smt/env/Environment.h"
#include "smt/ic3/IC3Smt.h"
#include "smt/ic3/Ic3Handle.h"
#include "smt/ic3/ProverFactory.h"
#include "smt/ic3/SmtPreimage.h"
#include "smt/ic3/tests/ic3_test_models.h"
#include "smt/ic3/tests/ic3_test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

namespace fixture = qsol::ic3::test::fixture;

using namespace qsol;
using namespace qsol::ic3;
using qsol::ic3::test::Expect;
using qsol::ic3::test::Handle;
using qsol::ic3::test::Ic3Case;
using qsol::ic3::test::run_case;

const Ic3Case systems[] = {
    {"wrapping_counter_safe", fixture::wrapping_counter_safe, Expect::Safe, 0},
    {"wrapping_counter_unsafe", fixture::wrapping_counter_unsafe, Expect::Unsafe, 8},
    {"relational_real", fixture::relational_real, Expect::Safe, 0},
    {"lockstep_counters", fixture::lockstep_counters, Expect::Safe, 0},
    // A disequality in the property: 7 is reached by steps of 1 or 2.
    {"input_steps_unsafe", fixture::input_steps_unsafe, Expect::Unsafe, 5},
    // Steps of 2 from 0 never meet 7; the projection is rational, so a
    // preimage may hold odd states that have no integer predecessor.
    {"even_steps_safe", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (= x.next (+ x 2)) :trans true))
(define-fun p () Bool (! (>= x 0) :invar-property 0))
)",
     Expect::Safe, 0},
    {"relational_growth_unsafe", fixture::relational_growth_unsafe, Expect::Unsafe, 4},
    {"real_clock_reset", fixture::real_clock_reset, Expect::Safe, 0},
    // A Boolean state variable beside an integer: the mode flips each step
    // and the counter only grows in one mode.
    {"mode_and_counter", R"(
(declare-fun m () Bool) (declare-fun m.next () Bool)
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sm () Bool (! m :next m.next))
(define-fun sx () Int (! x :next x.next))
(define-fun init () Bool (! (and m (= x 0)) :init true))
(define-fun trans () Bool (! (and (= m.next (not m)) (= x.next (ite m (+ x 1) x))) :trans true))
(define-fun p () Bool (! (< x 4) :invar-property 0))
)",
     Expect::Unsafe, 8},
    {"unsafe_initially", fixture::unsafe_initially, Expect::Unsafe, 1},
};

struct PreimageSetting {
    const char *name;
    std::vector<std::pair<const char *, const char *>> options;
    bool points = false; // every predecessor is a single state
};

const PreimageSetting settings[] = {
    {"fourier_motzkin", {}},
    {"linear_combinations", {{"preimage_use_lw", "true"}}},
    {"model_states", {{"preimage_use_qelim", "false"}}, true},
    {"no_pivots", {{"preimage_qelim_maxpivots", "0"}}},
    {"diseq_instantiate", {{"preimage_diseq_mode", "1"}}},
    {"diseq_ignore", {{"preimage_diseq_mode", "2"}}},
};

// Runs the concrete prover on the handle's model and checks its witness.
void run_concrete(const Ic3Case &c, const PreimageSetting &s)
{
    SCOPED_TRACE(std::string(c.name) + " / " + s.name);
    Handle t;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, c.script), 0) << qsol_ic3_last_error(t.h);
    for (auto &[key, value] : s.options) {
        ASSERT_EQ(qsol_ic3_set_option(t.h, (std::string("ic3smt.") + key).c_str(), value), 0);
    }
    ASSERT_EQ(qsol_ic3_init(t.h, 1), 0) << qsol_ic3_last_error(t.h);
    IC3Smt prover(t.h->model, t.h->options);
    Tribool r = prover.prove(0);
    ASSERT_EQ(r, c.expect == Expect::Safe ? Tribool::True : Tribool::False);
    WitnessChecker checker(t.h->model, t.h->options);
    Witness w;
    Term *p = t.h->model.property(0).formula;
    if (c.expect == Expect::Safe) {
        ASSERT_TRUE(prover.get_witness(w));
        EXPECT_TRUE(checker.check_invariant(w, p));
    } else {
        ASSERT_TRUE(prover.get_counterexample(w));
        EXPECT_GE(static_cast<int>(w.size()), c.cex_length);
        EXPECT_TRUE(checker.check_counterexample(w, p));
    }
    // The projected preimages make chains that are paths (over the
    // integers the projection is rational: parity is beyond it).
    if (s.options.empty() && std::string(c.name) != "even_steps_safe") {
        EXPECT_FALSE(prover.exact_predecessors_forced());
    }
    // The statistics end with the preimage entries.
    StatList stats = prover.get_stats();
    ASSERT_GE(stats.size(), 4u);
    EXPECT_EQ(stats[stats.size() - 4].first, "num_smt_generalizations");
    EXPECT_EQ(stats.back().first, "smt_preimage_time");
}

TEST(Ic3Smt, KnownVerdictsUnderEveryPreimageSetting)
{
    for (const PreimageSetting &s : settings) {
        for (const Ic3Case &c : systems) {
            // Single states as predecessors never cover a dense set of
            // reals: x creeps towards 2 from above, 2.5, 2.25, ...
            if (s.points && std::string(c.name) == "relational_growth_unsafe") {
                continue;
            }
            run_concrete(c, s);
        }
    }
}

// The preimage computer on one step of x' = x + p: the projection keeps
// the parameter and the current state, and every state of the cube has a
// successor in the successor cube.
class Preimage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(qsol_ic3_read_model_string(t.h, R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun p () Int) (declare-fun p.next () Int)
(declare-fun i () Int)
(define-fun sx () Int (! x :next x.next))
(define-fun sp () Int (! p :next p.next))
(define-fun init () Bool (! (= x 0) :init true))
(define-fun trans () Bool (! (and (= x.next (+ x p i)) (= p.next p) (<= 0 i) (<= i 1)) :trans true))
(define-fun prop () Bool (! (<= x 10) :invar-property 0))
)"),
                  0)
            << qsol_ic3_last_error(t.h);
        ASSERT_EQ(qsol_ic3_init(t.h, 1), 0) << qsol_ic3_last_error(t.h);
        TermManager &tm = t.h->tm;
        for (Term *v : t.h->model.state_vars()) {
            (v->get_decl()->name == std::string("x") ? x : p) = v;
        }
        x1 = t.h->model.next_var(x);
        p1 = t.h->model.next_var(p);
        i = t.h->model.inputs().front();
        // One step: x' = x + p + i, p' = p, 0 <= i <= 1, with x' > 10.
        step = {tm.make_equal(x1, tm.make_plus(tm.make_plus(x, p), i)), tm.make_equal(p1, p),
                tm.make_leq(tm.make_number(Number(0L)), i), tm.make_leq(i, tm.make_number(Number(1L)))};
        succ = {tm.make_not(tm.make_leq(x1, tm.make_number(Number(10L))))};
    }

    // Whether some state of d has no successor in succ: d and "no input
    // and successor satisfy the step" is satisfiable, checked by
    // enumerating the input (0 or 1) with the successor fixed by the step.
    bool some_state_without_successor(const Cube &d)
    {
        TermManager &tm = t.h->tm;
        Configuration config;
        Environment env(config, &tm);
        for (Term *l : d) {
            env.assert_formula(l);
        }
        for (long iv : {0L, 1L}) {
            // x + p + iv > 10 must fail for both inputs.
            env.assert_formula(tm.make_leq(tm.make_plus(tm.make_plus(x, p), tm.make_number(Number(iv))),
                                           tm.make_number(Number(10L))));
        }
        return env.solve() == 1;
    }

    Handle t;
    Term *x = nullptr, *p = nullptr, *x1 = nullptr, *p1 = nullptr, *i = nullptr;
    Cube step, succ;
};

TEST_F(Preimage, ProjectedCubeSpeaksOfTheCurrentStateAndHasSuccessors)
{
    for (const PreimageSetting &s : settings) {
        SCOPED_TRACE(s.name);
        OptionsManager opts;
        for (auto &[key, value] : s.options) {
            opts.set_option("ic3smt", key, value);
        }
        SmtPreimageComputer pre(t.h->model, opts);
        Cube d;
        pre.compute(step, {}, succ, d);
        ASSERT_FALSE(d.empty());
        TermSet vars;
        for (Term *l : d) {
            t.h->model.collect_vars(l, vars);
        }
        for (auto &v : vars) {
            EXPECT_TRUE(v.first == x || v.first == p) << v.first->get_decl()->name;
        }
        EXPECT_FALSE(some_state_without_successor(d));
        if (std::string(s.name) == "model_states") {
            EXPECT_GT(pre.num_fallbacks(), 0);
        } else if (std::string(s.name) == "fourier_motzkin") {
            EXPECT_EQ(pre.num_fallbacks(), 0);
        }
    }
}

TEST_F(Preimage, DisequalitiesAreSplitInModeZeroOnly)
{
    TermManager &tm = t.h->tm;
    OptionsManager opts;
    SmtPreimageComputer pre(t.h->model, opts);
    Term *ne = tm.make_not(tm.make_equal(x, p));
    Term *split = pre.conjoin({ne}, true);
    EXPECT_EQ(split, tm.make_and(tm.make_true(), tm.make_or(tm.make_not(tm.make_leq(x, p)),
                                                            tm.make_not(tm.make_leq(p, x)))));
    EXPECT_EQ(pre.conjoin({ne}, false), tm.make_and(tm.make_true(), ne));
}


// Mode 0 of the handle on theory models is the concrete prover: the same
// verdicts through the handle, witnesses re-checked, and its statistics
// carry the preimage entries the abstraction prover does not have.
TEST(Ic3Smt, ModeZeroOfTheHandleRunsTheConcreteProver)
{
    for (const Ic3Case &c : systems) {
        SCOPED_TRACE(c.name);
        run_case(c, 0);
        Handle t;
        ASSERT_EQ(qsol_ic3_read_model_string(t.h, c.script), 0) << qsol_ic3_last_error(t.h);
        ASSERT_EQ(qsol_ic3_init(t.h, 0), 0) << qsol_ic3_last_error(t.h);
        ASSERT_GE(qsol_ic3_prove(t.h, 0), 0) << qsol_ic3_last_error(t.h);
        char **stats = qsol_ic3_get_stats(t.h);
        ASSERT_NE(stats, nullptr);
        bool preimages = false;
        for (std::size_t k = 0; stats[k]; k += 2) {
            preimages = preimages || std::string(stats[k]) == "num_smt_preimages";
            std::free(stats[k]);
            std::free(stats[k + 1]);
        }
        std::free(stats);
        EXPECT_TRUE(preimages);
    }
}

} // namespace
