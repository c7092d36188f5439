// Cone of influence of a property in the IC3 module: which variables a
// property keeps, when the conjuncts outside are dropped (only when every
// state can still move on there and their initial states exist), and the
// liveness search that no longer waits for a counter outside the cone to
// repeat.
#include "smt/ic3/Cone.h"
#include "smt/ic3/Ic3Handle.h"
#include "smt/ic3/tests/ic3_test_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace
{

using namespace qsol;
using namespace qsol::ic3;
using qsol::ic3::test::groups_of;
using qsol::ic3::test::Handle;

// b toggles; x is declared as given by each case.
std::string system(const std::string &x_decls, const std::string &init, const std::string &x_trans)
{
    return R"(
(declare-fun b () Bool) (declare-fun b.next () Bool)
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun y () Real) (declare-fun y.next () Real)
(declare-fun i () Int)
(define-fun sb () Bool (! b :next b.next))
(define-fun sx () Int (! x :next x.next))
(define-fun sy () Real (! y :next y.next))
)" + x_decls + "(define-fun init () Bool (! (and (not b) " + init + ") :init true))\n" +
           "(define-fun trans () Bool (! (and (= b.next (not b)) " + x_trans + ") :trans true))\n" +
           "(define-fun p () Bool (! b :live-property 0))\n";
}

struct ConeCase {
    const char *name;
    const char *init;
    const char *trans;
    const char *cone; // state variable names in the cone, in order
};

const ConeCase cone_cases[] = {
    // counters beside the property: left out
    {"counter", "(= x 0)", "(and (= x.next (+ x 1)) (= y.next (+ (/ y 2.0) 1.0)))", "b"},
    {"scaled_real", "(= y 1.0)", "(and (= (* 3.0 y.next) (+ y 1.0)) (= x.next x))", "b"},
    {"choice_of_values", "(or (= x 0) (= x 1))", "(and (or (= x.next (- x 1)) (= x.next (+ x 2))) (= y.next y))", "b"},
    {"input_driven", "(= x 0)", "(and (= x.next (ite (> i 0) (+ x i) x)) (= y.next y))", "b"},
    // a constraint that can stop x: every path may end, so nothing is dropped
    {"deadlocking_invariant", "(= x 0)", "(and (= x.next (+ x 1)) (< x 5) (= y.next y))", "b x y"},
    // 2 x' = x has no integer solution for odd x
    {"no_integer_successor", "(= x 1)", "(and (= (* 2 x.next) x) (= y.next y))", "b x y"},
    // x' fixed twice
    {"two_definitions", "(= x 0)", "(and (= x.next (+ x 1)) (= x.next (+ y 1.0)) (= y.next y))", "b x y"},
    // no initial state for x
    {"empty_initial_states", "(and (= x 0) (= x 1))", "(and (= x.next x) (= y.next y))", "b x y"},
    // x follows b, which never reads x: outside, whether its step is an
    // if-then-else or a case split into guarded steps
    {"follows_the_cone", "(= x 0)", "(and (= x.next (ite b (+ x 1) x)) (= y.next y))", "b"},
    {"guarded_steps", "(= x 0)", "(and (or (not b) (= x.next (+ x 1))) (or b (= x.next x)) (= y.next y))", "b"},
    // guards that may both be false: some states of x have no successor
    {"overlapping_guards", "(= x 0)", "(and (or (> x 0) (= x.next (+ x 1))) (or (> x 1) (= x.next x)) (= y.next y))",
     "b x y"},
    // x is coupled to b by a constraint on the states: in the cone (y is not)
    {"coupled", "(= x 0)", "(and (= x.next (+ x 1)) (or b (>= x 0)) (= y.next y))", "b x"},
    // y reads x, which follows b: both outside
    {"chain", "(= x 0)", "(and (= x.next (ite b (+ x 1) x)) (= y.next (+ y 1.0)))", "b"},
};

class Cone : public ::testing::TestWithParam<ConeCase>
{
};

TEST_P(Cone, KeepsWhatThePropertyDependsOnOrTheWholeSystem)
{
    const ConeCase &c = GetParam();
    Handle t;
    const std::string script = system("", c.init, c.trans);
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, script.c_str()), 0) << qsol_ic3_last_error(t.h);
    ASSERT_EQ(qsol_ic3_init(t.h, 1), 0) << qsol_ic3_last_error(t.h);
    ConeOfInfluence cone = property_cone(t.h->model, t.h->options, 0);
    std::string names;
    for (auto &[v, n] : cone.vars) {
        names += std::string(names.empty() ? "" : " ") + v->get_decl()->name;
    }
    EXPECT_EQ(names, c.cone);
    EXPECT_EQ(cone.reduced, std::string(c.cone) != "b x y");
    if (!cone.reduced) {
        EXPECT_EQ(cone.trans, t.h->model.trans());
        EXPECT_EQ(cone.init, t.h->model.init());
    }
}

INSTANTIATE_TEST_SUITE_P(Systems, Cone, ::testing::ValuesIn(cone_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// "Eventually always b" for a toggling b beside a counter that never
// repeats: the lasso search closes its loop on b alone and refutes at once,
// by K-liveness with the lasso search and by bounded model checking; with a
// constraint that ends every path of x the property holds (no infinite run).
TEST(ConeLiveness, AnUnboundedCounterBesideThePropertyDoesNotDelayTheLasso)
{
    struct Run {
        int mode;
        const char *key;
    };
    const std::string free_counter = system("", "(= x 0)", "(and (= x.next (+ x 1)) (= y.next y))");
    for (Run run : {Run{1, "klive.bmc"}, Run{0, "klive.bmc"}, Run{4, "bmc.max_k"}}) {
        SCOPED_TRACE(run.mode);
        Handle t;
        ASSERT_EQ(qsol_ic3_read_model_string(t.h, free_counter.c_str()), 0) << qsol_ic3_last_error(t.h);
        ASSERT_EQ(qsol_ic3_set_option(t.h, run.key, run.mode == 4 ? "20" : "true"), 0);
        ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.max_k", "20"), 0);
        ASSERT_EQ(qsol_ic3_init(t.h, run.mode), 0) << qsol_ic3_last_error(t.h);
        ASSERT_EQ(qsol_ic3_prove(t.h, 0), 1) << qsol_ic3_last_error(t.h);
        qsol_term *w = qsol_ic3_get_witness(t.h);
        ASSERT_NE(w, nullptr) << qsol_ic3_last_error(t.h);
        auto steps = groups_of(w);
        qsol_free(w);
        // a loop of b: false, true, false
        ASSERT_EQ(steps.size(), 3u);
        TermManager &tm = t.h->tm;
        Term *b = nullptr;
        for (Term *v : t.h->model.state_vars()) {
            if (std::string(v->get_decl()->name) == "b") {
                b = v;
            }
        }
        ASSERT_NE(b, nullptr);
        auto has = [&](const std::vector<qsol_term> &step, Term *l) {
            return std::any_of(step.begin(), step.end(), [&](qsol_term x) { return x.repr == l; });
        };
        EXPECT_TRUE(has(steps[0], tm.make_not(b)) || has(steps[0], tm.make_iff(b, tm.make_false())));
        EXPECT_TRUE(has(steps[2], tm.make_not(b)) || has(steps[2], tm.make_iff(b, tm.make_false())));
    }
    const std::string ending = system("", "(= x 0)", "(and (= x.next (+ x 1)) (< x 5) (= y.next y))");
    Handle t;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, ending.c_str()), 0) << qsol_ic3_last_error(t.h);
    ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.bmc", "true"), 0);
    ASSERT_EQ(qsol_ic3_set_option(t.h, "klive.max_k", "20"), 0);
    ASSERT_EQ(qsol_ic3_init(t.h, 1), 0) << qsol_ic3_last_error(t.h);
    EXPECT_EQ(qsol_ic3_prove(t.h, 0), 0) << qsol_ic3_last_error(t.h);
}

} // namespace
