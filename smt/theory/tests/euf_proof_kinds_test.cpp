// The EUF proof steps of numeric relations and of conflicts kept as their
// literals: what they conclude, what they release, the order of a kept
// conflict's literals and the proof its replay gives; the interpolator
// declines a numeric relation and the proof export has no rule for either.
#include "smt/itp/TermClassifier.h"
#include "smt/theory/ProofManager.h"
#include "smt/theory/euf/EGraph.h"
#include "smt/theory/euf/EqProof.h"
#include "smt/theory/euf/EufSolverInterface.h"
#include "smt/theory/euf/Interpolator.h"

#include <gtest/gtest.h>

using namespace qsol;
using namespace qsol::euf;

namespace {

struct Fixture : ::testing::Test {
    TermManager tm;
    Type *u = tm.get_type_by_name("U", false);
    Term *a = var("a"), *b = var("b"), *c = var("c");
    Term *x = tm.make_constant(tm.make_symbol("x", tm.get_int_type()));
    Term *y = tm.make_constant(tm.make_symbol("y", tm.get_int_type()));
    Term *var(const char *n) { return tm.make_constant(tm.make_symbol(n, u)); }
};

using EufProofKinds = Fixture;

TEST_F(EufProofKinds, NumericRelationConcludesItsNumeralsAndReleasesItsProofs)
{
    Term *one = tm.make_int_number(1), *two = tm.make_int_number(2);
    Term *atom = tm.make_leq(x, y);
    auto *p1 = new EqHyp(x, one, tm.make_equal(x, one));
    auto *p2 = new EqHyp(y, two, tm.make_equal(y, two));
    p1->ref();
    auto *rel = new EqNumericRel(one, two, atom, p1, p2);
    EXPECT_EQ(rel->lhs(), one);
    EXPECT_EQ(rel->rhs(), two);
    EXPECT_EQ(rel->atom(), atom);
    EXPECT_EQ(p1->refcount(), 2u);
    rel->release();
    EXPECT_EQ(p1->refcount(), 1u);
    p1->release();
    // both sides already numerals: no proofs at all
    (new EqNumericRel(one, two, tm.make_leq(one, two), nullptr, nullptr))->release();
}

TEST_F(EufProofKinds, KeptConflictOrdersItsLiterals)
{
    Solver graph(tm);
    Term *l1 = tm.make_equal(a, b), *l2 = tm.make_equal(b, c), *l3 = tm.make_not(tm.make_equal(a, c));
    EqConflict first_last(&graph, {l1, l2, l3});
    EXPECT_EQ(first_last.literals(), (std::vector<Term *>{l3, l2, l1}));
    EqConflict with_atom(&graph, tm.make_equal(a, c), {l1});
    EXPECT_EQ(with_atom.literals(), (std::vector<Term *>{l1, tm.make_not(tm.make_equal(a, c))}));
    EXPECT_EQ(first_last.lhs(), nullptr);
    EXPECT_EQ(first_last.rhs(), nullptr);
}

TEST_F(EufProofKinds, KeptConflictReplaysIntoAProofAndLeavesTheGraphAsItWas)
{
    Solver graph(tm);
    graph.set_proofs_enabled(true);
    Term *ab = tm.make_equal(a, b), *bc = tm.make_equal(b, c), *ac = tm.make_equal(a, c);
    graph.add_atom(ab);
    graph.new_level();
    const unsigned level = graph.level();
    EqConflict conflict(&graph, {ab, bc, tm.make_not(ac)});
    EqProof *p = conflict.get_proof();
    ASSERT_NE(p, nullptr);
    auto *neq = dynamic_cast<EqNeq *>(p);
    ASSERT_NE(neq, nullptr);
    EXPECT_EQ(neq->atom(), ac);
    p->release();
    EXPECT_EQ(graph.level(), level);
    EXPECT_FALSE(graph.in_conflict());
    EXPECT_FALSE(graph.are_equal(a, c));
    // consistent literals have no proof
    EqConflict consistent(&graph, {ab, bc});
    testing::internal::CaptureStdout();
    EXPECT_THROW(conflict.get_proof() && consistent.get_proof(), Exception);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("CONFLICT SET:"), std::string::npos);
    EXPECT_EQ(graph.level(), level);
}

TEST_F(EufProofKinds, InterpolatorAndExportDeclineANumericRelation)
{
    Term *one = tm.make_int_number(1), *two = tm.make_int_number(2);
    auto *rel = new EqNumericRel(one, two, tm.make_leq(x, y), new EqHyp(x, one, tm.make_equal(x, one)), nullptr);
    itp::TermClassifier classifier(tm);
    Solver creator(tm);
    Interpolator itp(&tm, &creator);
    try {
        itp.get_interpolant(&classifier, rel);
        ADD_FAILURE() << "no error";
    } catch (const Interpolator::error &e) {
        EXPECT_STREQ(e.what(), "EqNumericRel unsupported");
    }
    EufSolverInterface euf(nullptr, &tm);
    ProofManager pm(&tm, nullptr, nullptr, nullptr);
    EXPECT_EQ(euf.export_proof(pm, rel), nullptr);
    Solver graph(tm);
    auto *kept = new EqConflict(&graph, {tm.make_equal(a, b)});
    EXPECT_EQ(euf.export_proof(pm, kept), nullptr);
    kept->release();
    rel->release();
}

} // namespace
