// The interpolation groups of the atom classifier: growth, undo on pop,
// partitions and the vocabulary questions; and the propositional
// interpolation systems on small hand-made refutations, whose answers are
// known.
#include "smt/itp/Interpolator.h"
#include "smt/itp/tests/classifier_fixture.h"

#include <gtest/gtest.h>

namespace qsol {
namespace {

using dpll::proof::AssumptionHyp;
using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;

using Fixture = testing_itp::ClassifierFixture;

TEST(AtomClassifier, GroupsGrowAndHoldAtoms)
{
    Fixture f;
    Term *x = f.real("x"), *y = f.real("y");
    const int v = f.var(f.tm.make_leq(x, y));
    const int w = f.var(f.tm.make_and(f.boolean("p"), f.boolean("q")));
    // with no groups nothing is covered, held or non-local
    EXPECT_TRUE(f.c.groups_covering(f.tm.make_leq(x, y), false).empty());
    DpllClause *k = f.clause({2 * v});
    EXPECT_FALSE(f.c.is_clause_in_b(k));
    EXPECT_FALSE(f.c.is_nonlocal_atom(f.tm.make_leq(x, y)));
    EXPECT_THROW(f.c.add_atom(v, -1), itp::AtomClassifier::error);
    EXPECT_EQ(f.c.num_groups(), 0);
    // a group index past the end creates the groups before it
    f.c.new_group();
    f.c.new_group();
    f.c.add_atom(v, 5);
    EXPECT_EQ(f.c.num_groups(), 6);
    EXPECT_TRUE(f.c.is_var_in_group(v, 5));
    EXPECT_FALSE(f.c.group(5).symbols.empty());
    // a Boolean connective's variable is held without symbols
    f.c.add_atom(w, 3);
    EXPECT_TRUE(f.c.is_var_in_group(w, 3));
    EXPECT_TRUE(f.c.group(3).symbols.empty());
    release_clause(k);
}

TEST(AtomClassifier, PopUndoesTheScope)
{
    Fixture f;
    Term *x = f.real("x"), *y = f.real("y");
    const int v = f.var(f.tm.make_leq(x, y));
    const int w = f.var(f.tm.make_leq(y, f.real("z")));
    const int g0 = f.c.new_group();
    f.c.add_atom(v, g0);
    const auto counts = f.c.group(g0).symbols;
    DpllClause *k = f.clause({2 * w});
    f.c.push_scope();
    const int g1 = f.c.new_group();
    f.c.add_atom(v, g1);
    f.c.add_atom(w, g0);
    f.c.add_clause(k, g0);
    f.c.add_clause(k, g0);
    EXPECT_EQ(k->refcount(), 3u);
    EXPECT_TRUE(f.c.is_clause_in_a(k) || f.c.is_clause_in_b(k));
    f.c.pop_scope();
    EXPECT_EQ(f.c.num_groups(), 2);
    EXPECT_TRUE(f.c.group(g1).vars.empty());
    EXPECT_FALSE(f.c.is_var_in_group(w, g0));
    EXPECT_TRUE(f.c.is_var_in_group(v, g0));
    EXPECT_EQ(f.c.group(g0).symbols, counts);
    EXPECT_EQ(k->refcount(), 1u) << "each add inside the scope is given back";
    release_clause(k);
}

TEST(AtomClassifier, PartitionAndVocabulary)
{
    Fixture f;
    Term *x = f.real("x"), *y = f.real("y"), *z = f.real("z");
    Term *xy = f.tm.make_leq(x, y), *yz = f.tm.make_leq(y, z), *xz = f.tm.make_leq(x, z);
    const int vxy = f.var(xy), vyz = f.var(yz), vxz = f.var(xz);
    for (int i = 0; i < 3; ++i) {
        f.c.new_group();
    }
    f.c.add_atom(vxy, 0);
    f.c.add_atom(vyz, 1);
    f.c.add_atom(vyz, 2);
    // indices outside the groups are dropped: all is B
    f.c.set_a_groups({-1, 7});
    EXPECT_FALSE(f.c.is_var_in_a(vxy));
    EXPECT_TRUE(f.c.is_var_in_b(vxy));
    f.c.set_a_groups({1});
    // held by groups of both sides
    EXPECT_TRUE(f.c.is_var_in_a(vyz));
    EXPECT_TRUE(f.c.is_var_in_b(vyz));
    EXPECT_FALSE(f.c.is_var_in_a(vxy));
    // y is in both vocabularies: B-expressible comes first
    EXPECT_EQ(f.c.side_of_term(f.tm.make_leq(y, y)), 1);
    EXPECT_EQ(f.c.side_of_term(f.tm.make_leq(z, z)), 1);
    EXPECT_TRUE(f.c.is_a_expressible(yz));
    EXPECT_FALSE(f.c.is_a_expressible(xz));
    // x ≤ z: no group owns it, group 0 lacks z, groups 1 and 2 lack x
    EXPECT_TRUE(f.c.is_nonlocal_atom(xz));
    EXPECT_FALSE(f.c.is_var_in_any_group(vxz));
    EXPECT_EQ(f.c.groups_covering(yz, false), (std::vector<int>{1, 2}));
    EXPECT_FALSE(f.c.is_nonlocal_atom(xy)) << "a group holds it";
}

// Hand-made refutations over p (shared: held by both groups) and s (a
// backtrack-point variable).
struct ItpFixture : Fixture {
    Term *p = boolean("p"), *a = boolean("a");
    int vp = var(p), va = var(a), vs;
    int ga, gb;
    ItpFixture()
    {
        Term *s = boolean(".btlabel1");
        vs = var(s);
        ga = c.new_group();
        gb = c.new_group();
        c.add_atom(vp, ga);
        c.add_atom(vp, gb);
        c.add_atom(va, ga);
        c.add_scope_var(vs);
    }
    Term *interpolant(proof::Proof *root, int system)
    {
        c.set_a_groups({ga});
        itp::Interpolator i(dpll, nullptr, c, nullptr);
        return i.get_interpolant(root, system);
    }
};

TEST(Interpolator, SingleHypothesis)
{
    for (int system : {0, 1, 2}) {
        ItpFixture f;
        proof::Proof *in_a = f.hyp(f.ga, {});
        EXPECT_EQ(f.interpolant(in_a, system), f.tm.make_false()) << system;
        proof::Proof *in_b = f.hyp(f.gb, {});
        EXPECT_EQ(f.interpolant(in_b, system), f.tm.make_true()) << system;
        in_a->release();
        in_b->release();
    }
}

TEST(Interpolator, SharedUnitsUnderEverySystem)
{
    for (int system : {0, 1, 2}) {
        ItpFixture f;
        // (p) from A, (not p) from B
        auto *root = new BooleanResolutionChain(f.hyp(f.ga, {2 * f.vp}));
        root->add_step(2 * f.vp + 1, f.hyp(f.gb, {2 * f.vp + 1}));
        EXPECT_EQ(f.interpolant(root, system), f.p) << system;
        root->release();
    }
}

TEST(Interpolator, BacktrackPointsNeverShow)
{
    for (int system : {0, 1, 2}) {
        ItpFixture f;
        // A: (a or not s), (not a or p); B: (not p), assumption s
        auto *as = new BooleanResolutionChain(f.hyp(f.ga, {2 * f.va, 2 * f.vs + 1}));
        as->add_step(2 * f.vs, new AssumptionHyp(f.clause({2 * f.vs})));
        auto *root = new BooleanResolutionChain(as);
        root->add_step(2 * f.va + 1, f.hyp(f.ga, {2 * f.va + 1, 2 * f.vp}));
        root->add_step(2 * f.vp + 1, f.hyp(f.gb, {2 * f.vp + 1}));
        Term *i = f.interpolant(root, system);
        EXPECT_EQ(i, f.p) << system << ": " << f.tm.term_to_string(i);
        root->release();
    }
}

TEST(Interpolator, SharedAssumptionUnderTheSymmetricSystem)
{
    for (int system : {0, 1, 2}) {
        ItpFixture f;
        auto *root = new BooleanResolutionChain(new AssumptionHyp(f.clause({2 * f.vp})));
        root->add_step(2 * f.vp + 1, f.hyp(f.gb, {2 * f.vp + 1}));
        if (system == 1) {
            EXPECT_THROW(f.interpolant(root, system), itp::Interpolator::error);
        } else {
            EXPECT_NO_THROW(f.interpolant(root, system)) << system;
        }
        root->release();
    }
}

} // namespace
} // namespace qsol
