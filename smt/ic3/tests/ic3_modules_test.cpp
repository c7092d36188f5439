// The Boolean parts of the IC3 search over the and-inverter graph: the
// solvers' set-up, model extraction, lifting (three-valued and by cores),
// counterexample building, the absorbing K-liveness counter and the
// debugging services, on a small Boolean system.
#include "smt/ic3/IC3Modules.h"
#include "smt/ic3/Ic3Handle.h"
#include "smt/ic3/Unroller.h"
#include "smt/ic3/tests/ic3_test_support.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{

using namespace qsol;
using namespace qsol::ic3;
using qsol::ic3::test::Handle;

// b toggles; c latches once b and the input i meet; the property !c fails
// in three states.
const char *const latch = R"(
(declare-fun b () Bool) (declare-fun b.next () Bool)
(declare-fun c () Bool) (declare-fun c.next () Bool)
(declare-fun i () Bool)
(define-fun sb () Bool (! b :next b.next))
(define-fun sc () Bool (! c :next c.next))
(define-fun init () Bool (! (and (not b) (not c)) :init true))
(define-fun trans () Bool (! (and (= b.next (not b)) (= c.next (or c (and b i)))) :trans true))
(define-fun p () Bool (! (not c) :invar-property 0))
)";

struct Search {
    Handle t;
    SmtModelManager &m;
    IC3SolverFactory *factory = get_solver_factory("quorin");
    std::unique_ptr<IC3CoreData> core;
    IC3SatInitializer init{factory};
    AigEdge b = 0, c = 0, i = 0, bn = 0, cn = 0;
    explicit Search(bool functional = false) : m(t.h->model)
    {
        EXPECT_EQ(qsol_ic3_read_model_string(t.h, latch), 0) << qsol_ic3_last_error(t.h);
        EXPECT_EQ(qsol_ic3_init(t.h, 4), 0) << qsol_ic3_last_error(t.h);
        for (Term *v : m.state_vars()) {
            const std::string name = v->get_decl()->name;
            (name == "b" ? b : c) = m.to_aig(v);
            (name == "b" ? bn : cn) = m.to_aig(m.next_var(v));
        }
        i = m.to_aig(m.inputs().at(0));
        if (functional) {
            m.make_functional();
        }
        core = std::make_unique<IC3CoreData>(m, t.h->options);
        core->prop = 0;
        init.set_core(core.get());
        EXPECT_TRUE(init.initialize());
    }
};

TEST(IC3SatModules, InitializerAndExtractor)
{
    Search s;
    IC3CoreData &c = *s.core;
    // the initial states are not bad, and no step from them sets c
    EXPECT_FALSE(c.solve({c.lit_init, c.lit_bad}, false));
    EXPECT_FALSE(c.solve({c.lit_init, c.lit_trans, c.cnf->lit(s.cn)}, false));
    ASSERT_TRUE(c.solve({c.lit_init, c.lit_trans, c.cnf->lit(s.bn)}, false));
    IC3SatModelExtractor x;
    x.set_core(&c);
    AigCube cube, inputs;
    x.extract(0, cube, inputs);
    AigCube expected{aig_not(s.b), aig_not(s.c)};
    std::sort(cube.begin(), cube.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(cube, expected);
    EXPECT_EQ(inputs.size(), 1u);
}

TEST(IC3SatModules, ThreeValuedLifting)
{
    Search s;
    IC3SatModelGeneralizer g;
    g.set_core(s.core.get());
    EXPECT_TRUE(g.use_dual_rail());
    // into the target c': b with the input decides it, c does not matter
    AigCube out;
    const AigCube target{s.cn};
    g.generalize(1, {s.b, aig_not(s.c)}, {s.i}, &target, out);
    EXPECT_EQ(out, (AigCube{s.b}));
    // a bad state: only c matters
    g.generalize(1, {aig_not(s.b), s.c}, {}, nullptr, out);
    EXPECT_EQ(out, (AigCube{s.c}));
    // a state that cannot reach the target keeps every literal
    g.generalize(1, {aig_not(s.b), aig_not(s.c)}, {s.i}, &target, out);
    EXPECT_EQ(out, (AigCube{aig_not(s.b), aig_not(s.c)}));
}

TEST(IC3SatModules, LiftingByCores)
{
    for (const char *iter : {"0", "32"}) {
        SCOPED_TRACE(iter);
        Search s(true);
        ASSERT_EQ(qsol_ic3_set_option(s.t.h, "ic3core.genmodel_maxiter", iter), 0);
        s.t.h->options.apply(s.m.features());
        IC3SatModelGeneralizer g;
        g.set_core(s.core.get());
        EXPECT_FALSE(g.use_dual_rail());
        // in functional form the step takes c' from its input copy: given
        // that input, no literal of the state is needed
        const AigCube target{s.cn};
        AigCube inputs;
        for (Term *in : s.m.inputs()) {
            if (std::string(in->get_decl()->name).rfind("c.input", 0) == 0) {
                inputs.push_back(s.m.to_aig(in));
            }
        }
        ASSERT_EQ(inputs.size(), 1u);
        AigCube out;
        g.generalize(1, {s.c, s.b}, inputs, &target, out);
        AigCube sorted{s.c, s.b};
        std::sort(sorted.begin(), sorted.end(), [](AigEdge x, AigEdge y) { return (x >> 1) < (y >> 1); });
        if (std::string(iter) == "0") {
            EXPECT_EQ(out, sorted); // no attempt: sorted, unchanged
        } else {
            EXPECT_TRUE(out.empty());
        }
    }
}

TEST(IC3SatModules, CounterexampleSteps)
{
    Search s;
    IC3SatCexHandler h(s.factory);
    h.set_core(s.core.get());
    std::vector<AigCube> out;
    EXPECT_FALSE(h.get_counterexample(out));
    s.core->cex = {{aig_not(s.b), aig_not(s.c)}, {s.b, aig_not(s.c)}, {s.c}};
    ASSERT_TRUE(h.get_counterexample(out));
    ASSERT_EQ(out.size(), 3u);
    // each step is its cube and the inputs' values; the latch needs i at
    // the second step
    EXPECT_NE(std::find(out[1].begin(), out[1].end(), s.i), out[1].end());
    EXPECT_EQ(out[0].front(), aig_not(s.b));
    // one step: the whole state
    s.core->cex = {{aig_not(s.c)}};
    out.clear();
    ASSERT_TRUE(h.get_counterexample(out));
    ASSERT_EQ(out.size(), 1u);
    AigCube state = out[0];
    std::sort(state.begin(), state.end());
    AigCube expected{aig_not(s.b), aig_not(s.c)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(state, expected);
}

// The binary counter gains a bit (and an overflow bit) whenever K outgrows
// its range: K = 1 needs one bit, 2 and 3 two, 4 three.
TEST(IC3SatModules, BinaryCounter)
{
    Search s;
    IC3CoreData &c = *s.core;
    IC3SatKLiveHandler k;
    k.set_core(&c);
    const std::size_t vars = s.m.state_vars().size();
    const std::size_t expected[] = {2, 4, 4, 6};
    for (int K = 1; K <= 4; ++K) {
        EXPECT_EQ(k.extend(), K);
        EXPECT_EQ(k.num_counter_vars(), expected[K - 1]);
    }
    EXPECT_EQ(s.m.state_vars().size(), vars + 6);
    // the count starts at 0: no initial state is bad
    EXPECT_FALSE(c.solve({c.lit_init, c.lit_bad}, false));
}

TEST(IC3SatModules, AbsorbingCounterAndDebugger)
{
    Search s;
    ASSERT_EQ(qsol_ic3_set_option(s.t.h, "klive.use_counter", "false"), 0);
    IC3CoreData &c = *s.core;
    IC3SatKLiveHandler k;
    k.set_core(&c);
    EXPECT_FALSE(k.has_lasso(5));
    const std::size_t vars = s.m.state_vars().size();
    Term *init = s.m.init();
    EXPECT_EQ(k.extend(), 1);
    EXPECT_EQ(s.m.state_vars().size(), vars + 1);
    Term *z = s.m.state_vars().back();
    EXPECT_EQ(s.m.init(), s.m.tm().make_and(init, s.m.equality(z, s.m.tm().make_true())));
    EXPECT_EQ(k.extend(), 2);
    // the bad states: the signal false now and both counter bits spent;
    // none is initial
    EXPECT_FALSE(c.solve({c.lit_init, c.lit_bad}, false));

    IC3SatDebugger d(s.factory);
    d.set_core(&c);
    EXPECT_EQ(d.debug_init(), s.m.to_aig(s.m.init()));
    EXPECT_EQ(d.debug_trans(), s.m.to_aig(s.m.trans()));
    Term *timed = d.debug_timed(s.b, 2);
    EXPECT_NE(std::string(timed->get_decl()->name).find(".at2"), std::string::npos);
    auto solver = d.debug_solver();
    auto cnf = d.debug_cnf_manager(*solver);
    EXPECT_NE(cnf->lit(s.b), 0);
}

} // namespace
