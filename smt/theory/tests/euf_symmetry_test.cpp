// Interchangeable constants: which groups the swap test accepts (conjunct
// order, nested and/or and the sides of equalities do not matter; one
// assertion that names a constant apart does), and the shape of the
// least-number disequalities.
#include "smt/theory/euf/Symmetry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace qsol;

struct Terms {
    TermManager tm;
    Type *u = tm.get_type_by_name("U", false);
    Decl *g = tm.make_symbol("g", tm.get_function_type({u, u}, u));
    Decl *f = tm.make_symbol("f", tm.get_function_type({u}, u));
    std::vector<Term *> e;
    explicit Terms(int n)
    {
        for (int i = 0; i < n; ++i) {
            e.push_back(tm.make_constant(tm.make_symbol("e" + std::to_string(i), u)));
        }
    }
    Term *app(Decl *d, std::vector<Term *> args) { return tm.make_uninterpreted_function(d, args); }
    Term *neq(Term *a, Term *b) { return tm.make_not(tm.make_equal(a, b)); }
    // every pair of constants distinct, one assertion each
    std::vector<Term *> distinct()
    {
        std::vector<Term *> out;
        for (std::size_t i = 0; i < e.size(); ++i) {
            for (std::size_t j = i + 1; j < e.size(); ++j) {
                out.push_back(neq(e[i], e[j]));
            }
        }
        return out;
    }
    // g(x, x) is one of the constants, as a nested disjunction listed from
    // a given constant on
    Term *cell(Term *x, std::size_t from)
    {
        Term *d = tm.make_false();
        for (std::size_t k = 0; k < e.size(); ++k) {
            Term *c = e[(from + k) % e.size()];
            d = tm.make_or(d, k % 2 ? tm.make_equal(c, app(g, {x, x})) : tm.make_equal(app(g, {x, x}), c));
        }
        return d;
    }
};

TEST(EufSymmetry, SwapTestAndConstraints)
{
    struct Case {
        const char *name;
        int pinned; // -1: none; else f(e_k) = e_k is asserted for this k
        bool distinct_all;
        std::size_t group; // size of the group found (0: none)
    };
    const Case cases[] = {{"symmetric", -1, true, 4},
                          {"one constant named apart", 0, true, 0},
                          {"not all pairs distinct", -1, false, 0}};
    for (const Case &c : cases) {
        Terms t(4);
        std::vector<Term *> formulas = t.distinct();
        if (!c.distinct_all) {
            formulas.pop_back();
            formulas.pop_back();
            formulas.pop_back(); // e0 apart from the others, which may be equal
        }
        // the cells in a rotated order with mixed orientations, one
        // conjunction holding them all
        Term *cells = t.tm.make_true();
        for (std::size_t i = 0; i < t.e.size(); ++i) {
            cells = t.tm.make_and(t.cell(t.e[(i + 1) % t.e.size()], i), cells);
        }
        formulas.push_back(cells);
        if (c.pinned >= 0) {
            Term *k = t.e[static_cast<std::size_t>(c.pinned)];
            formulas.push_back(t.tm.make_equal(t.app(t.f, {k}), k));
        }
        euf::SymmetryBreaker breaker(t.tm);
        std::vector<Term *> constraints = breaker.constraints(formulas);
        std::size_t found = breaker.groups().empty() ? 0 : breaker.groups()[0].size();
        EXPECT_EQ(found, c.group) << c.name;
        if (c.group == 0) {
            EXPECT_TRUE(constraints.empty()) << c.name;
            continue;
        }
        // least-number: g(e0, e0) fixes e0 and picks e1 (2 disequalities),
        // g(e1, e1) picks e2 (1), then one constant is left: 3 disequalities,
        // each between a term of the formulas and a constant of the group,
        // never the same twice
        EXPECT_EQ(constraints.size(), 3u) << c.name;
        std::set<Term *> seen;
        for (Term *d : constraints) {
            ASSERT_EQ(d->get_decl(), t.tm.get_not_decl()) << c.name;
            Term *eq = d->get_arg(0);
            ASSERT_TRUE(t.tm.is_equal_decl(eq->get_decl())) << c.name;
            bool constant_side = false;
            for (Term *x : t.e) {
                constant_side = constant_side || eq->get_arg(0) == x || eq->get_arg(1) == x;
            }
            EXPECT_TRUE(constant_side) << c.name;
            EXPECT_TRUE(seen.insert(d).second) << c.name;
        }
    }
}

} // namespace

namespace {

// Two sorts, each with three interchangeable constants, and h from one to
// the other: the constraints of one group name constants of the other, so
// only one group is broken, the one with terms to constrain (V: the h(u)
// terms; U has none).
TEST(EufSymmetry, OneGroupAtATime)
{
    qsol::TermManager tm;
    qsol::Type *u = tm.get_type_by_name("U", false), *v = tm.get_type_by_name("V", false);
    qsol::Decl *h = tm.make_symbol("h", tm.get_function_type({u}, v));
    std::vector<qsol::Term *> us, vs, formulas;
    for (int i = 0; i < 3; ++i) {
        us.push_back(tm.make_constant(tm.make_symbol("u" + std::to_string(i), u)));
        vs.push_back(tm.make_constant(tm.make_symbol("v" + std::to_string(i), v)));
    }
    for (auto *group : {&us, &vs}) {
        for (std::size_t i = 0; i < 3; ++i) {
            for (std::size_t j = i + 1; j < 3; ++j) {
                formulas.push_back(tm.make_not(tm.make_equal((*group)[i], (*group)[j])));
            }
        }
    }
    // every h(u_i) is one of the v's: symmetric in both groups
    for (qsol::Term *x : us) {
        std::vector<qsol::Term *> args{x};
        qsol::Term *hx = tm.make_uninterpreted_function(h, args);
        formulas.push_back(tm.make_or(tm.make_equal(hx, vs[0]), tm.make_or(tm.make_equal(hx, vs[1]), tm.make_equal(hx, vs[2]))));
    }
    qsol::euf::SymmetryBreaker breaker(tm);
    std::vector<qsol::Term *> constraints = breaker.constraints(formulas);
    ASSERT_EQ(breaker.groups().size(), 1u);
    EXPECT_EQ(breaker.groups()[0], vs);
    EXPECT_FALSE(constraints.empty());
}

} // namespace
