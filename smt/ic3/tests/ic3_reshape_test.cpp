// The model manager's reshapings (initial reset, property as a state
// variable, functional form) with the witness builders that map witnesses
// back, its term-level queries, and the "tavrin" options that reshape the
// model of the implicit-abstraction prover: every combination keeps the
// verdict and a witness of the declared system, and changes the search.
#include "smt/ic3/Ic3Handle.h"
#include "smt/ic3/tests/ic3_test_models.h"
#include "smt/ic3/tests/ic3_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{

namespace fixture = qsol::ic3::test::fixture;

using namespace qsol;
using namespace qsol::ic3;
using qsol::ic3::test::Expect;
using qsol::ic3::test::Handle;
using qsol::ic3::test::Ic3Case;

const char *const two_counters = R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun b () Bool) (declare-fun b.next () Bool)
(declare-fun go () Bool)
(define-fun sx () Int (! x :next x.next))
(define-fun sb () Bool (! b :next b.next))
(define-fun init () Bool (! (and (= x 0) (not b)) :init true))
(define-fun trans () Bool (! (and (= x.next (ite go (+ x 1) x)) (= b.next (not b))) :trans true))
(define-fun p () Bool (! (< x 3) :invar-property 0))
(define-fun q () Bool (! b :invar-property 1))
)";

struct Model {
    Handle t;
    SmtModelManager &m;
    TermManager &tm;
    Term *x, *b, *go;
    explicit Model(const char *script = two_counters) : m(t.h->model), tm(t.h->tm)
    {
        EXPECT_EQ(qsol_ic3_read_model_string(t.h, script), 0) << qsol_ic3_last_error(t.h);
        EXPECT_EQ(qsol_ic3_init(t.h, 4), 0) << qsol_ic3_last_error(t.h);
        x = var("x");
        b = var("b");
        go = var("go");
    }
    Term *var(const char *name)
    {
        Decl *d = tm.get_signature().find_symbol(name);
        return d ? tm.make_constant(d) : nullptr;
    }
    Term *num(long v) { return tm.make_number(Number(v)); }
};

TEST(ModelQueries, StateInputAndNextTerms)
{
    Model s;
    SmtModelManager &m = s.m;
    Term *xn = m.next_of(s.x);
    ASSERT_NE(xn, nullptr);
    EXPECT_TRUE(m.is_statevar_term(s.x));
    EXPECT_FALSE(m.is_statevar_term(xn));
    EXPECT_TRUE(m.is_next_term(xn));
    EXPECT_EQ(m.cur_of(xn), s.x);
    EXPECT_EQ(m.cur_of(s.x), nullptr);
    EXPECT_TRUE(m.is_input_term(s.go));
    Term *mixed = s.tm.make_and(s.b, s.go);
    // whichever question comes first, the cached answers stay apart
    EXPECT_TRUE(m.is_state_formula(mixed, true));
    EXPECT_FALSE(m.is_state_formula(mixed, false));
    EXPECT_TRUE(m.is_state_formula(mixed, true));
    EXPECT_FALSE(m.is_state_formula(s.tm.make_and(s.b, xn == nullptr ? s.b : s.tm.make_leq(xn, s.x)), false));
    EXPECT_TRUE(m.is_input_formula(s.go));
    EXPECT_TRUE(m.is_input_formula(s.tm.make_not(s.go)));
    EXPECT_FALSE(m.is_input_formula(mixed));
    Term *f = s.tm.make_leq(s.x, s.num(2));
    EXPECT_EQ(m.cur(m.next(f)), f);
    // the graph view: the same formula maps to one edge and back
    AigEdge e = m.to_aig(mixed);
    EXPECT_EQ(m.to_aig(mixed), e);
    EXPECT_EQ(m.to_aig(m.to_term(e)), e);
}

TEST(ModelQueries, NewStateVariablesAndDefinitions)
{
    Model s;
    SmtModelManager &m = s.m;
    Term *v1 = m.new_statevar();
    Term *v2 = m.new_statevar();
    ASSERT_TRUE(m.is_state_var(v1) && m.is_state_var(v2));
    EXPECT_EQ(v1->get_type(), s.tm.get_bool_type());
    EXPECT_EQ(m.cur_of(m.next_of(v2)), v2);
    // every variable made advances the name counter, a state variable twice
    const std::string n1 = v1->get_decl()->name, n2 = v2->get_decl()->name;
    EXPECT_NE(n1.find(".{sv}"), std::string::npos) << n1;
    EXPECT_NE(n1, n2);
    // the first name carries the counter's first value; each variable made
    // (a state variable and its next copy) advances it
    EXPECT_EQ(n1, ".{sv}1");
    EXPECT_EQ(n2, ".{sv}3");
    EXPECT_EQ(std::string(m.next_of(v1)->get_decl()->name), ".{sv}1.next");
    // a copy takes the exact name and is registered nowhere
    Term *copy = m.make_copy_var(s.x, false, ".shadow");
    EXPECT_EQ(copy->get_type(), s.x->get_type());
    EXPECT_EQ(std::string(copy->get_decl()->name), "x.shadow");
    EXPECT_FALSE(m.is_input(copy));
    EXPECT_FALSE(m.is_state_var(copy));
    EXPECT_EQ(m.make_copy_var(s.x, false, ".shadow"), copy);
    // the same state variable made twice: one term, listed twice
    const std::size_t before = m.state_vars().size();
    Term *w = m.make_var(s.tm.get_int_type(), ".w", true);
    EXPECT_EQ(m.make_var(s.tm.get_int_type(), ".w", true), w);
    EXPECT_EQ(m.state_vars().size(), before + 2);
    EXPECT_EQ(std::string(m.next_of(w)->get_decl()->name), ".w.next");
    // a name taken by another type is refused
    EXPECT_THROW(m.make_var(s.tm.get_bool_type(), ".w", true), Exception);
    Term *init = m.init(), *trans = m.trans();
    m.define_statevar(v1, s.tm.make_true(), s.tm.make_not(v1));
    EXPECT_EQ(m.init(), s.tm.make_and(init, m.equality(v1, s.tm.make_true())));
    EXPECT_EQ(m.trans(), s.tm.make_and(trans, m.equality(m.next_of(v1), s.tm.make_not(v1))));
    EXPECT_EQ(m.functional_definition(v1).first, nullptr); // not in functional form
    EXPECT_THROW(m.define_statevar(s.go, s.tm.make_true(), s.go), Exception);
}

TEST(ModelQueries, WriteModel)
{
    Model s;
    char path[] = "/tmp/ic3_model_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(s.m.write_model(path));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path);
    for (const char *key : {":init true", ":trans true", ":invar-property 0", ":next x.next", ":next b.next"}) {
        EXPECT_NE(text.str().find(key), std::string::npos) << key << "\n" << text.str();
    }
    // the text reads back as the same system
    Handle back;
    EXPECT_EQ(qsol_ic3_read_model_string(back.h, text.str().c_str()), 0) << qsol_ic3_last_error(back.h);
    EXPECT_FALSE(s.m.write_model("/nonexistent-dir/model.smt2"));
}

TEST(Reshape, InitialResetForm)
{
    Model s;
    SmtModelManager &m = s.m;
    Term *p = m.property(0).formula;
    EXPECT_EQ(m.reset_var(), nullptr);
    m.add_initial_reset();
    Term *r = m.reset_var();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(m.is_state_var(r));
    EXPECT_EQ(m.init(), r);
    EXPECT_EQ(m.property(0).formula, s.tm.make_or(r, p));
    // once per model
    m.add_initial_reset();
    EXPECT_EQ(m.reset_var(), r);
    EXPECT_EQ(m.user_property(0), p);
    // after a reset the property test sees the property without it
    std::size_t vars = m.state_vars().size();
    m.make_property_statevar(1); // b: a state variable already
    EXPECT_EQ(m.state_vars().size(), vars);
    EXPECT_EQ(m.property(1).formula, s.tm.make_or(r, s.b));
}

TEST(Reshape, ResetWitnessBuilder)
{
    Model s;
    SmtModelManager &m = s.m;
    TermManager &tm = s.tm;
    m.add_initial_reset();
    Term *r = m.reset_var();
    Term *x0 = tm.make_equal(s.x, s.num(0)), *x1 = tm.make_equal(s.x, s.num(1));
    // a counterexample loses its reset state and the reset literals
    Witness cex{{r, tm.make_not(s.b)}, {tm.make_not(r), x0, s.go}, {tm.make_not(r), x1}};
    m.build_witness(0, false, cex);
    ASSERT_EQ(cex.size(), 2u);
    EXPECT_EQ(cex[0], (Cube{x0, s.go}));
    EXPECT_EQ(cex[1], (Cube{x1}));
    Witness one{{r, x0}};
    m.build_witness(0, false, one);
    EXPECT_TRUE(one.empty());
    // an invariant loses the clauses with NOT reset and the reset literals
    Witness inv{{tm.make_not(r), x0}, {r, x1}, {tm.make_not(s.b)}};
    m.build_witness(0, true, inv);
    EXPECT_EQ(inv, (Witness{{x1}, {tm.make_not(s.b)}}));
}

TEST(Reshape, PropertyStateVariable)
{
    Model s;
    SmtModelManager &m = s.m;
    TermManager &tm = s.tm;
    Term *p = m.property(0).formula;
    Term *init = m.init();
    m.make_property_statevar(0);
    Term *sv = m.property(0).formula;
    ASSERT_TRUE(m.is_state_var(sv));
    EXPECT_EQ(m.init(), tm.make_and(init, tm.make_iff(sv, p)));
    // a counterexample loses the variable's literals, an invariant reads it
    // as the property
    Witness cex{{sv, s.b}, {tm.make_not(sv)}};
    m.build_witness(0, false, cex);
    EXPECT_EQ(cex, (Witness{{s.b}, {}}));
    Witness inv{{sv}, {tm.make_not(sv), s.b}};
    m.build_witness(0, true, inv);
    EXPECT_EQ(inv, (Witness{{p}, {tm.make_not(p), s.b}}));
}

TEST(Reshape, FunctionalForm)
{
    Model s;
    SmtModelManager &m = s.m;
    TermManager &tm = s.tm;
    const TermList states = m.state_vars();
    const std::size_t inputs = m.inputs().size();
    m.make_functional();
    EXPECT_TRUE(m.is_functional());
    EXPECT_NE(m.features() & FEATURE_FUNCTIONAL, 0u);
    ASSERT_EQ(m.inputs().size(), inputs + states.size());
    for (std::size_t i = 1; i < m.inputs().size(); ++i) {
        EXPECT_LT(m.inputs()[i - 1]->id, m.inputs()[i]->id);
    }
    for (Term *v : states) {
        std::string name = std::string(v->get_decl()->name) + ".input";
        bool found = false;
        for (Term *in : m.inputs()) {
            found = found || std::string(in->get_decl()->name).rfind(name, 0) == 0;
        }
        EXPECT_TRUE(found) << name;
    }
    const std::size_t vars = m.state_vars().size();
    m.make_functional();
    EXPECT_EQ(m.state_vars().size(), vars);
    EXPECT_EQ(m.inputs().size(), inputs + states.size());
    // state variables defined now keep their definitions
    Term *v = m.new_statevar();
    m.define_statevar(v, tm.make_false(), s.b);
    EXPECT_EQ(m.functional_definition(v).second, s.b);
    // the validity variable leaves the witnesses; the reset variable leaves
    // counterexamples, and invariants are read where it is false
    Term *valid = nullptr, *reset = nullptr;
    for (Term *t : m.state_vars()) {
        std::string n = t->get_decl()->name;
        if (n.rfind(".valid", 0) == 0) {
            valid = t;
        } else if (n.rfind(".reset", 0) == 0) {
            reset = t;
        }
    }
    ASSERT_NE(valid, nullptr);
    ASSERT_NE(reset, nullptr);
    Witness cex{{reset, tm.make_not(valid)}, {tm.make_not(reset), valid, s.b}};
    m.build_witness(0, false, cex);
    EXPECT_EQ(cex, (Witness{{s.b}}));
    Witness inv{{valid, s.b}, {tm.make_not(valid), s.b}, {reset, tm.make_not(s.b)}, {tm.make_not(reset), s.b}};
    m.build_witness(0, true, inv);
    EXPECT_EQ(inv, (Witness{{s.b}, {tm.make_not(s.b)}}));
}

// Infinite-state systems: every combination of the reshaping options keeps
// the verdict and gives a witness of the declared system (the invariant is
// checked by a fresh solver, the counterexample replayed), at least as long
// as the shortest counterexample.
const Ic3Case systems[] = {
    {"counter_safe", fixture::wrapping_counter_safe, Expect::Safe, 0},
    {"counter_unsafe", fixture::wrapping_counter_unsafe, Expect::Unsafe, 8},
    {"relational_real", fixture::relational_real, Expect::Safe, 0},
    {"input_driven_unsafe", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(declare-fun y () Int) (declare-fun y.next () Int)
(declare-fun go () Bool)
(define-fun sx () Int (! x :next x.next))
(define-fun sy () Int (! y :next y.next))
(define-fun init () Bool (! (and (= x 0) (= y 6)) :init true))
(define-fun trans () Bool (! (and (= x.next (ite go (+ x 1) x)) (= y.next (ite go (- y 1) y))) :trans true))
(define-fun p () Bool (! (not (= x y)) :invar-property 0))
)",
     Expect::Unsafe, 4},
    {"violated_at_once", R"(
(declare-fun x () Int) (declare-fun x.next () Int)
(define-fun sv () Int (! x :next x.next))
(define-fun init () Bool (! (>= x 0) :init true))
(define-fun trans () Bool (! (= x.next (+ x 1)) :trans true))
(define-fun p () Bool (! (> x 0) :invar-property 0))
)",
     Expect::Unsafe, 1},
};

struct Combination {
    const char *name;
    bool reset, simple;
    const char *init_preds;
    const char *approx = "0";
};
const Combination combinations[] = {
    {"none", false, false, "0"},
    {"reset", true, false, "0"},
    {"simple", false, true, "0"},
    {"reset_simple", true, true, "0"},
    {"init_preds_1", false, false, "1"},
    {"reset_simple_approx", true, true, "0", "1"},
    {"approx_init_preds_1", false, false, "1", "2"},
};

std::string stats_of(qsol_ic3 h, const char *only = nullptr)
{
    std::string out;
    char **stats = qsol_ic3_get_stats(h);
    for (std::size_t k = 0; stats && stats[k]; k += 2) {
        std::string name = stats[k];
        if (name.find("time") == std::string::npos && name != "mem_used_mb" && (!only || name == only)) {
            out += name + "=" + stats[k + 1] + " ";
        }
        std::free(stats[k]);
        std::free(stats[k + 1]);
    }
    std::free(stats);
    return out;
}

class ReshapeOptions : public ::testing::TestWithParam<std::tuple<Ic3Case, int>>
{
};

TEST_P(ReshapeOptions, SameVerdictWitnessOfTheDeclaredSystem)
{
    const auto &[c, mode] = GetParam();
    std::string baseline;
    for (const Combination &k : combinations) {
        if (mode == 5 && k.simple) {
            continue; // CTIGAR reshapes by the reset option only
        }
        SCOPED_TRACE(k.name);
        Handle t;
        ASSERT_EQ(qsol_ic3_read_model_string(t.h, c.script), 0);
        ASSERT_EQ(qsol_ic3_set_option(t.h, "tavrin.add_initial_reset", k.reset ? "true" : "false"), 0);
        ASSERT_EQ(qsol_ic3_set_option(t.h, "tavrin.make_simple_property", k.simple ? "true" : "false"), 0);
        ASSERT_EQ(qsol_ic3_set_option(t.h, "tavrin.max_init_preds", k.init_preds), 0);
        ASSERT_EQ(qsol_ic3_set_option(t.h, "ic3core.solve_approx_limit", k.approx), 0);
        ASSERT_EQ(qsol_ic3_set_option(t.h, "ic3core.debug_check_witness", "true"), 0);
        ASSERT_EQ(qsol_ic3_init(t.h, mode), 0) << qsol_ic3_last_error(t.h);
        const int r = qsol_ic3_prove(t.h, 0);
        ASSERT_EQ(r, c.expect == Expect::Safe ? 0 : 1) << qsol_ic3_last_error(t.h);
        qsol_term *w = qsol_ic3_get_witness(t.h);
        ASSERT_NE(w, nullptr) << qsol_ic3_last_error(t.h);
        auto groups = qsol::ic3::test::groups_of(w);
        qsol_free(w);
        if (c.expect == Expect::Unsafe) {
            EXPECT_GE(static_cast<int>(groups.size()), std::max(c.cex_length, 1));
        }
        EXPECT_TRUE(qsol::ic3::test::witness_checks(t.h, 0, c.expect == Expect::Safe, groups));
        // the reshaped model is another search: the predicates (mode 1)
        // or the queries differ from the plain run's
        const std::string st = stats_of(t.h);
        if (baseline.empty()) {
            baseline = st;
        } else if (k.reset || k.simple) {
            EXPECT_NE(st, baseline);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReshapeOptions, ::testing::Combine(::testing::ValuesIn(systems), ::testing::Values(1, 5)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_mode" +
                                    std::to_string(std::get<1>(info.param));
                         });

// "ic3core.solve_approx_limit": generalisation's queries give up after so
// many decisions and keep the literal; the verdicts stay, and the undecided
// queries are counted (none without a limit).
TEST(ApproximateQueries, UndecidedQueriesKeepLiteralsNotVerdicts)
{
    long undecided = 0;
    for (const Ic3Case &c : systems) {
        SCOPED_TRACE(c.name);
        for (const char *limit : {"0", "1"}) {
            Handle t;
            ASSERT_EQ(qsol_ic3_read_model_string(t.h, c.script), 0);
            ASSERT_EQ(qsol_ic3_set_option(t.h, "ic3core.solve_approx_limit", limit), 0);
            ASSERT_EQ(qsol_ic3_set_option(t.h, "ic3core.debug_check_witness", "true"), 0);
            ASSERT_EQ(qsol_ic3_init(t.h, 1), 0);
            ASSERT_EQ(qsol_ic3_prove(t.h, 0), c.expect == Expect::Safe ? 0 : 1);
            qsol_term *w = qsol_ic3_get_witness(t.h);
            EXPECT_NE(w, nullptr) << qsol_ic3_last_error(t.h);
            qsol_free(w);
            const std::string st = stats_of(t.h, "num_approx_undefined");
            ASSERT_EQ(st.rfind("num_approx_undefined=", 0), 0u) << st;
            const long n = std::stol(st.substr(st.find('=') + 1));
            if (std::string(limit) == "0") {
                EXPECT_EQ(n, 0);
            }
            undecided += n;
        }
    }
    EXPECT_GT(undecided, 0);
}

} // namespace
