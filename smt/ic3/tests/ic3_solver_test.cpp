// The IC3 solver over the DPLL engine (literals, cores, tracked clauses,
// base levels, decision budgets, theory atoms and models), the solver
// factories, and the clause encoders of graph formulas: single rail and
// dual rail agree with the formula's truth table, the SMT encoder gives
// atoms the solver's own variables.
#include "smt/dpll/DpllSolver.h"
#include "smt/ic3/CnfManager.h"
#include "smt/ic3/Ic3Handle.h"
#include "smt/ic3/tests/ic3_test_support.h"

#include <gtest/gtest.h>
#include <random>

namespace
{

using namespace qsol;
using namespace qsol::ic3;
using qsol::ic3::test::Handle;

struct Fixture {
    Handle t;
    SmtModelManager &m;
    TermManager &tm;
    OptionsManager &opts;
    Fixture() : m(t.h->model), tm(t.h->tm), opts(t.h->options) {}
    Term *boolean(const char *name) { return tm.make_constant(tm.make_fresh_symbol(name, tm.get_bool_type())); }
    Term *integer(const char *name) { return tm.make_constant(tm.make_fresh_symbol(name, tm.get_int_type())); }
};

std::unique_ptr<IC3SmtSolver> boolean_solver(Fixture &f)
{
    return get_solver_factory("quorin")->new_solver(f.m, f.opts, false);
}

TEST(IC3SolverFactory, NamesAndKinds)
{
    for (const char *name : {"quorin", "quorin-smt", "quorin-smt-model"}) {
        EXPECT_NE(get_solver_factory(name), nullptr) << name;
    }
    EXPECT_NE(get_solver_factory("quorin"), get_solver_factory("quorin-smt"));
    EXPECT_EQ(get_solver_factory("lumisat"), nullptr);
    EXPECT_EQ(get_solver_factory(""), nullptr);
    Fixture f;
    auto *sat = dynamic_cast<IC3QsolSolver *>(get_solver_factory("quorin")->new_solver(f.m, f.opts, false).get());
    ASSERT_NE(sat, nullptr);
    EXPECT_TRUE(sat->is_boolean());
    auto smt = get_solver_factory("quorin-smt")->new_solver(f.m, f.opts, false);
    EXPECT_FALSE(static_cast<IC3QsolSolver &>(*smt).is_boolean());
    EXPECT_TRUE(dynamic_cast<SmtCnfManager *>(get_solver_factory("quorin-smt")->new_cnf_manager(f.m, *smt, false).get()));
    EXPECT_FALSE(dynamic_cast<SmtCnfManager *>(get_solver_factory("quorin-smt")->new_cnf_manager(f.m, *smt, true).get()));
    // the model-generating factory's solvers give theory models
    auto with_model = get_solver_factory("quorin-smt-model")->new_solver(f.m, f.opts, false);
    Term *x = f.integer("x");
    const int a = with_model->var_of_term(f.tm.make_leq(f.tm.make_number(Number(3L)), x), true);
    ASSERT_GT(a, 0);
    ASSERT_TRUE(with_model->solve({a}));
    ASSERT_TRUE(with_model->build_model());
    Term *v = with_model->model_value_term(x);
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(f.tm.term_is_number(v->get_decl()));
}

TEST(IC3Solver, LiteralsModelsCoresAndEnumeration)
{
    Fixture f;
    auto s = boolean_solver(f);
    EXPECT_EQ(s->first_var(), 0);
    const int a = s->new_var(), b = s->new_var(), c = s->new_var();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c, 3);
    s->add_binary(-a, b);
    s->add_binary(-b, c);
    ASSERT_TRUE(s->solve({a}));
    EXPECT_EQ(s->model_value(c), l_True);
    EXPECT_EQ(s->model_value(-c), l_False);
    std::vector<int> model;
    s->get_model(model);
    EXPECT_EQ(model, (std::vector<int>{1, 2, 3}));
    ASSERT_FALSE(s->solve({a, -c}));
    std::unordered_set<int> core;
    s->get_unsat_core(core);
    EXPECT_TRUE(core.count(-a) && core.count(c));
    EXPECT_EQ(s->var_of_term(f.boolean("p"), true), 0); // Boolean solver
    EXPECT_EQ(s->term_of_var(a), nullptr);
    std::vector<int> seen;
    for (int v = s->first_var(); v; v = s->next_var(v)) {
        seen.push_back(v);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    // without a budget the approximate check is the exact one
    EXPECT_EQ(s->solve_approx({a, -c}, 0), l_False);
    EXPECT_EQ(s->solve_approx({a}, 0), l_True);
}

TEST(IC3Solver, TrackedClausesLeaveAtCompact)
{
    Fixture f;
    auto s = boolean_solver(f);
    const int a = s->new_var(), b = s->new_var();
    const int h = s->add_binary(a, b);
    ASSERT_NE(h, 0);
    EXPECT_EQ(s->compact(), 0); // nothing dropped
    EXPECT_EQ(s->add_tracked_clause(h, nullptr, true), h);
    EXPECT_EQ(s->add_tracked_clause(0, nullptr, false), 0);
    EXPECT_FALSE(s->solve({-a, -b}));
    s->add_tracked_clause(h, nullptr, false);
    EXPECT_FALSE(s->solve({-a, -b})); // dropped only at the compact
    EXPECT_EQ(s->compact(), 0);
    EXPECT_TRUE(s->solve({-a, -b}));
}

TEST(IC3Solver, BacktrackPointsAndBaseLevels)
{
    Fixture f;
    auto s = get_solver_factory("quorin-smt")->new_solver(f.m, f.opts, false);
    const int a = s->new_var();
    s->enter_base_level();
    s->leave_base_level();
    s->add_unit(a);
    EXPECT_FALSE(s->solve({-a})); // the unit was added at base level
    s->push();
    const int b = s->new_var();
    s->add_binary(-a, -b);
    EXPECT_FALSE(s->solve({b}));
    s->pop();
    EXPECT_TRUE(s->solve({}));
    // an atom asked for at base level inside a point closes it: what the
    // point held is lost, an empty point stands in its place
    s->push();
    const int c = s->new_var();
    s->add_unit(-c);
    Term *x = f.integer("x");
    Term *atom = f.tm.make_leq(x, f.tm.make_number(Number(0L)));
    const int v = s->var_of_term(atom, true);
    ASSERT_GT(v, 0);
    EXPECT_EQ(s->term_of_var(v), atom);
    EXPECT_EQ(s->var_of_term(atom, true), v);
    EXPECT_EQ(static_cast<IC3QsolSolver &>(*s).engine().num_btpoints(), 1);
    EXPECT_TRUE(s->solve({v}));
    Term *other = f.tm.make_leq(f.tm.make_number(Number(1L)), x);
    const int w = s->var_of_term(other, true);
    EXPECT_FALSE(s->solve({v, w})); // x <= 0 and 1 <= x: the theory refutes
    s->enter_base_level();
    EXPECT_EQ(static_cast<IC3QsolSolver &>(*s).engine().num_btpoints(), 0);
    s->leave_base_level();
    EXPECT_EQ(static_cast<IC3QsolSolver &>(*s).engine().num_btpoints(), 1);
}

TEST(IC3Solver, DecisionBudget)
{
    // pigeons 7 into holes 6: no model, found only after many decisions
    Fixture f;
    auto s = boolean_solver(f);
    const int P = 7, H = 6;
    std::vector<std::vector<int>> x(P, std::vector<int>(H));
    for (auto &row : x) {
        for (int &v : row) {
            v = s->new_var();
        }
    }
    for (auto &row : x) {
        s->add_clause(row);
    }
    for (int h = 0; h < H; ++h) {
        for (int p = 0; p < P; ++p) {
            for (int q = p + 1; q < P; ++q) {
                s->add_binary(-x[p][h], -x[q][h]);
            }
        }
    }
    EXPECT_EQ(s->solve_approx({}, 2), l_Undef);
    EXPECT_EQ(s->solve_approx({}, 0), l_False);
}

// Random formulas over three variables: the encodings agree with the
// formula under every assignment (dual rail: with every input determined,
// exactly the rail of the formula's value is set).
TEST(CnfManager, EncodingsAgreeWithTheTruthTable)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        Fixture f;
        Term *v[3] = {f.boolean("a"), f.boolean("b"), f.boolean("c")};
        std::vector<Term *> pool(v, v + 3);
        for (int k = 0; k < 6; ++k) {
            Term *x = pool[rng() % pool.size()], *y = pool[rng() % pool.size()];
            switch (rng() % 4) {
            case 0:
                pool.push_back(f.tm.make_and(x, f.tm.make_not(y)));
                break;
            case 1:
                pool.push_back(f.tm.make_or(x, y));
                break;
            case 2:
                pool.push_back(f.tm.make_iff(x, y));
                break;
            default:
                pool.push_back(f.tm.make_not(f.tm.make_and(x, y)));
            }
        }
        Term *phi = pool.back();
        for (bool dual : {false, true}) {
            SCOPED_TRACE(std::to_string(round) + (dual ? " dual" : " single"));
            auto s = boolean_solver(f);
            CnfManager cnf(f.m, *s, dual);
            const int root = cnf.lit(phi), neg_root = cnf.lit(f.tm.make_not(phi));
            for (int bits = 0; bits < 8; ++bits) {
                std::vector<int> assume;
                TermMap values;
                for (int i = 0; i < 3; ++i) {
                    const bool on = (bits >> i) & 1;
                    values[v[i]] = on ? f.tm.make_true() : f.tm.make_false();
                    const int l = cnf.lit(on ? v[i] : f.tm.make_not(v[i]));
                    if (l) {
                        assume.push_back(l);
                    }
                }
                const bool expected = f.tm.substitute(phi, values, false, false) == f.tm.make_true();
                ASSERT_TRUE(s->solve(assume));
                EXPECT_EQ(s->model_value(root), expected ? l_True : l_False);
                if (dual) {
                    EXPECT_EQ(s->model_value(neg_root), expected ? l_False : l_True);
                }
            }
        }
    }
}

TEST(CnfManager, ConstantsRepeatsAndDualRailInputs)
{
    Fixture f;
    auto s = boolean_solver(f);
    auto &engine = static_cast<IC3QsolSolver &>(*s).engine();
    CnfManager single(f.m, *s, false);
    const AigEdge t = f.m.aig().true_node();
    const int v = single.lit_of(t);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(single.lit_of(aig_not(t)), -v);
    Term *a = f.boolean("a"), *b = f.boolean("b");
    EXPECT_EQ(single.lit_of(f.m.to_aig(a)), 0);
    const int input = single.lit(a);
    EXPECT_NE(input, 0);
    Term *g = f.tm.make_and(a, b);
    const int l = single.lit(g);
    const std::size_t clauses = engine.clauses().size();
    EXPECT_EQ(single.lit(g), l);
    EXPECT_EQ(engine.clauses().size(), clauses);

    auto s2 = boolean_solver(f);
    auto &engine2 = static_cast<IC3QsolSolver &>(*s2).engine();
    CnfManager dual(f.m, *s2, true);
    const int t2 = dual.lit_of(t);
    EXPECT_EQ(dual.lit_of(aig_not(t)), t2 + 1);
    const std::size_t before = engine2.clauses().size();
    const int vars = engine2.num_vars();
    const int ra = dual.lit(a);
    EXPECT_EQ(engine2.num_vars(), vars + 2);
    EXPECT_EQ(engine2.clauses().size(), before + 1); // the two rails exclude each other
    EXPECT_EQ(dual.lit(f.tm.make_not(a)), ra + 1);
    // an input left open makes the AND undetermined, not false
    const int rg = dual.lit(g), rng = dual.lit(f.tm.make_not(g));
    const int rb = dual.lit(b);
    ASSERT_TRUE(s2->solve({ra, -rb, -(rb + 1), -rg, -rng}));
    ASSERT_FALSE(s2->solve({ra, rb, -rg}));
}

TEST(SmtCnfManager, AtomsGetTheSolversVariables)
{
    Fixture f;
    auto s = get_solver_factory("quorin-smt")->new_solver(f.m, f.opts, false);
    SmtCnfManager cnf(f.m, *s);
    Term *x = f.integer("x");
    Term *low = f.tm.make_leq(x, f.tm.make_number(Number(3L)));
    Term *high = f.tm.make_leq(f.tm.make_number(Number(5L)), x);
    const int l = cnf.lit(low);
    EXPECT_EQ(l, s->var_of_term(low, true));
    EXPECT_EQ(s->term_of_var(l), low);
    const int both = cnf.lit(f.tm.make_and(low, high));
    EXPECT_FALSE(s->solve({both}));
    EXPECT_TRUE(s->solve({cnf.lit(f.tm.make_or(low, high))}));
    // a new atom while a point is open: the point is closed and reopened empty
    s->push();
    const int c = s->new_var();
    s->add_unit(c);
    Term *mid = f.tm.make_leq(x, f.tm.make_number(Number(4L)));
    EXPECT_GT(cnf.lit(mid), 0);
    EXPECT_EQ(static_cast<IC3QsolSolver &>(*s).engine().num_btpoints(), 1);
}

} // namespace
