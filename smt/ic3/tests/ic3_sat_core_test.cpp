// The Boolean IC3 prover over the model's graph: its verdicts against the
// abstraction prover with the state variables as predicates and against
// explicit exploration, on hand-made systems and a table of random Boolean
// systems; every counterexample and invariant is re-checked by a fresh
// solver, and the prover factory's choice of engine.
#include "smt/ic3/IC3SatCore.h"
#include "smt/ic3/Ic3Handle.h"
#include "smt/ic3/ProverFactory.h"
#include "smt/ic3/tests/ic3_test_support.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <typeinfo>
#include <string>

namespace
{

using namespace qsol;
using namespace qsol::ic3;
using qsol::ic3::test::Handle;

const char *const header = R"(
(declare-fun a () Bool) (declare-fun a.next () Bool)
(declare-fun b () Bool) (declare-fun b.next () Bool)
(declare-fun c () Bool) (declare-fun c.next () Bool)
(declare-fun i () Bool)
(define-fun sa () Bool (! a :next a.next))
(define-fun sb () Bool (! b :next b.next))
(define-fun sc () Bool (! c :next c.next))
)";

std::string random_boolean_system(std::mt19937 &rng)
{
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const char *vars[] = {"a", "b", "c", "i"};
    std::function<std::string(int, int)> formula = [&](int depth, int nvars) -> std::string {
        if (depth == 0 || below(3) == 0) {
            std::string v = vars[below(nvars)];
            return below(2) ? v : "(not " + v + ")";
        }
        const char *ops[] = {"and", "or", "=", "xor"};
        return std::string("(") + ops[below(4)] + " " + formula(depth - 1, nvars) + " " + formula(depth - 1, nvars) +
               ")";
    };
    std::string init = "(and";
    for (const char *v : {"a", "b", "c"}) {
        const int k = below(3);
        init += k == 0 ? std::string(" (not ") + v + ")" : k == 1 ? std::string(" ") + v : std::string(" true");
    }
    init += ")";
    std::string trans = "(and";
    for (const char *v : {"a", "b", "c"}) {
        const std::string eq = std::string("(= ") + v + ".next " + formula(2, 4) + ")";
        // now and then a relation rather than a function
        trans += below(4) == 0 ? " (or " + eq + " (= " + v + ".next " + formula(1, 3) + "))" : " " + eq;
    }
    trans += ")";
    return std::string(header) + "(define-fun init () Bool (! " + init + " :init true))\n" +
           "(define-fun trans () Bool (! " + trans + " :trans true))\n" + "(define-fun p () Bool (! (or " +
           formula(2, 3) + " " + formula(2, 3) + ") :invar-property 0))\n";
}

struct Run {
    Tribool verdict;
    Witness witness;
};

// Proves property 0 with the engine, keeping its witness; the witness is
// checked against the declared system by a fresh solver.
template <class Engine> Run prove_with(SmtModelManager &m, const OptionsManager &opts)
{
    Engine e(m, opts);
    Run r{e.prove(0), {}};
    WitnessChecker check(m, opts);
    Term *p = m.user_property(0) ? m.user_property(0) : m.property(0).formula;
    if (r.verdict == Tribool::True) {
        EXPECT_TRUE(e.get_witness(r.witness));
        m.build_witness(0, true, r.witness);
        EXPECT_TRUE(check.check_invariant(r.witness, p)) << typeid(Engine).name();
    } else if (r.verdict == Tribool::False) {
        EXPECT_TRUE(e.get_counterexample(r.witness));
        m.build_witness(0, false, r.witness);
        EXPECT_TRUE(check.check_counterexample(r.witness, p)) << typeid(Engine).name();
    }
    return r;
}

// Whether the explicit states reach a violation, and the fewest steps to it.
int shortest_violation(SmtModelManager &m)
{
    const test::ExplicitStates s = test::explore(m, {});
    for (std::size_t k = 0; k < s.states.size(); ++k) {
        if (!test::holds_in(m, m.property(0).formula, s.states[k])) {
            return s.depth[k] + 1;
        }
    }
    return 0;
}

// The graph prover's verdict (Undef when the model could not be read).
Tribool expect_agreement(const std::string &script, const char *key, const char *value, bool functional)
{
    Handle t;
    if (qsol_ic3_read_model_string(t.h, script.c_str()) != 0 || (key && qsol_ic3_set_option(t.h, key, value) != 0) ||
        qsol_ic3_init(t.h, 1) != 0) {
        ADD_FAILURE() << qsol_ic3_last_error(t.h);
        return Tribool::Undef;
    }
    SmtModelManager &m = t.h->model;
    const int violation = shortest_violation(m);
    if (functional) {
        m.make_functional();
    }
    const Run graph = prove_with<IC3Sat>(m, t.h->options);
    const Run abs = prove_with<IC3SatAbs>(m, t.h->options);
    EXPECT_EQ(graph.verdict, abs.verdict) << script;
    EXPECT_EQ(graph.verdict, violation ? Tribool::False : Tribool::True) << script;
    if (graph.verdict == Tribool::False) {
        EXPECT_GE(static_cast<int>(graph.witness.size()), violation);
        // every step is a full state (and its inputs)
        for (const Cube &step : graph.witness) {
            EXPECT_GE(step.size(), 3u);
        }
    }
    return graph.verdict;
}

struct Setting {
    const char *key, *value;
    bool functional;
};

class Ic3SatRandom : public ::testing::TestWithParam<Setting>
{
};

TEST_P(Ic3SatRandom, VerdictsAgreeAndWitnessesCheck)
{
    std::mt19937 rng(20261219);
    int safe = 0, unsafe = 0;
    for (int n = 0; n < 60; ++n) {
        const Tribool v =
            expect_agreement(random_boolean_system(rng), GetParam().key, GetParam().value, GetParam().functional);
        safe += v == Tribool::True;
        unsafe += v == Tribool::False;
    }
    // the table mixes both verdicts
    EXPECT_GT(safe, 5);
    EXPECT_GT(unsafe, 5);
}

INSTANTIATE_TEST_SUITE_P(Lifting, Ic3SatRandom,
                         ::testing::Values(Setting{nullptr, nullptr, false},
                                           Setting{"ic3core.genmodel_dr", "true", false},
                                           Setting{nullptr, nullptr, true},
                                           Setting{"ic3core.genmodel_maxiter", "0", true}));

// Hand-made systems: a bad initial state, a property that needs a
// strengthening to become inductive, a deep counterexample, a trivially
// true property.
TEST(Ic3SatCases, VerdictsAgreeAndWitnessesCheck)
{
    const std::string cases[] = {
        // a, b free initially: a bad state at once
        std::string(header) + R"(
(define-fun init () Bool (! true :init true))
(define-fun trans () Bool (! (and (= a.next a) (= b.next b) (= c.next c)) :trans true))
(define-fun p () Bool (! (or a b) :invar-property 0))
)",
        // a two-bit counter a b that skips 11; c latches 11 and never rises
        std::string(header) + R"(
(define-fun init () Bool (! (and (not a) (not b) (not c)) :init true))
(define-fun trans () Bool (! (and (= a.next (and (not a) b)) (= b.next (and (not a) (not b)))
                                  (= c.next (or c (and a b)))) :trans true))
(define-fun p () Bool (! (not c) :invar-property 0))
)",
        // a three-bit counter counting when i is set reaches 111
        std::string(header) + R"(
(define-fun init () Bool (! (and (not a) (not b) (not c)) :init true))
(define-fun trans () Bool (! (and (= a.next (xor a i)) (= b.next (xor b (and a i))) (= c.next (xor c (and a b i))))
                             :trans true))
(define-fun p () Bool (! (not (and a b c)) :invar-property 0))
)",
        std::string(header) + R"(
(define-fun init () Bool (! (not a) :init true))
(define-fun trans () Bool (! (= a.next (and a i)) :trans true))
(define-fun p () Bool (! (or a (not a)) :invar-property 0))
)",
    };
    for (const std::string &s : cases) {
        expect_agreement(s, nullptr, nullptr, false);
        expect_agreement(s, nullptr, nullptr, true);
    }
}

// The factory gives Boolean models the graph prover; through the handle its
// verdicts and witnesses are the module's.
TEST(Ic3SatCases, FactoryAndHandle)
{
    const std::string latch = std::string(header) + R"(
(define-fun init () Bool (! (and (not a) (not b)) :init true))
(define-fun trans () Bool (! (and (= a.next (not a)) (= b.next (or b (and a i))) (= c.next c)) :trans true))
(define-fun p () Bool (! (not b) :invar-property 0))
)";
    for (int mode : {0, 1, 5}) {
        Handle t;
        ASSERT_EQ(qsol_ic3_read_model_string(t.h, latch.c_str()), 0) << qsol_ic3_last_error(t.h);
        ASSERT_EQ(qsol_ic3_init(t.h, mode), 0) << qsol_ic3_last_error(t.h);
        EXPECT_NE(dynamic_cast<IC3Sat *>(t.h->prover.get()), nullptr) << mode;
        ASSERT_EQ(qsol_ic3_prove(t.h, 0), 1) << qsol_ic3_last_error(t.h);
        qsol_term *w = qsol_ic3_get_witness(t.h);
        ASSERT_NE(w, nullptr);
        auto groups = test::groups_of(w);
        qsol_free(w);
        EXPECT_GE(groups.size(), 3u); // b rises at the second step at the earliest
        EXPECT_TRUE(test::witness_checks(t.h, 0, false, groups));
    }
}

// The graph search implements the core loop with the default generalisation
// and blocking settings; any other setting of those options runs the
// abstraction prover, so the option keeps its effect, with the same verdict.
TEST(Ic3SatCases, CoreOptionsOutsideTheGraphSearch)
{
    // a counter reaching 111 (violated) and one that skips 11 (holds)
    const std::pair<std::string, int> systems[] = {
        {std::string(header) + R"(
(define-fun init () Bool (! (and (not a) (not b) (not c)) :init true))
(define-fun trans () Bool (! (and (= a.next (xor a i)) (= b.next (xor b (and a i))) (= c.next (xor c (and a b i))))
                             :trans true))
(define-fun p () Bool (! (not (and a b c)) :invar-property 0))
)",
         1},
        {std::string(header) + R"(
(define-fun init () Bool (! (and (not a) (not b) (not c)) :init true))
(define-fun trans () Bool (! (and (= a.next (and (not a) b)) (= b.next (and (not a) (not b)))
                                  (= c.next (or c (and a b)))) :trans true))
(define-fun p () Bool (! (not c) :invar-property 0))
)",
         0},
    };
    const std::pair<const char *, const char *> settings[] = {
        {nullptr, nullptr},
        {"ic3core.use_relind", "false"},
        {"ic3core.try_norelind", "true"},
        {"ic3core.short_cex", "true"},
        {"ic3core.use_ctg", "true"},
        {"ic3core.solve_approx_limit", "5"},
        {"ic3core.indgen_maxiter", "1"},
        {"ic3core.indgen_down_maxfail", "1"},
    };
    for (const auto &[system, verdict] : systems) {
        for (const auto &[key, value] : settings) {
            Handle t;
            ASSERT_EQ(qsol_ic3_read_model_string(t.h, system.c_str()), 0) << qsol_ic3_last_error(t.h);
            if (key) {
                ASSERT_EQ(qsol_ic3_set_option(t.h, key, value), 0) << key;
            }
            ASSERT_EQ(qsol_ic3_init(t.h, 0), 0) << qsol_ic3_last_error(t.h);
            auto *prover = dynamic_cast<IC3Sat *>(t.h->prover.get());
            ASSERT_NE(prover, nullptr);
            EXPECT_EQ(qsol_ic3_prove(t.h, 0), verdict) << (key ? key : "defaults");
            EXPECT_EQ(prover->used_abstraction_prover(), key != nullptr) << (key ? key : "defaults");
        }
    }
}

} // namespace
