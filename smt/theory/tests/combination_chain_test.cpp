// Chains of theories combined through interface equalities: their export
// into the proof graph, their split into an A part and a B part, their
// interpolants, and what a chain owns. The theories are stand-ins whose
// proofs carry the interpolant and the split they should give.
#include "smt/env/Environment.h"
#include "smt/itp/TermClassifier.h"
#include "smt/theory/InterfaceEq.h"
#include "smt/theory/ProofManager.h"
#include "smt/theory/TheoryCombinationChain.h"
#include "smt/theory/combination/StdTheoryManager.h"

#include <gtest/gtest.h>

#include <string>

using namespace qsol;
using dpll::proof::TheoryProof;
using proof::TheoryCombinationChain;

namespace {

// Builds chains by hand from a head proof and steps, each an equality with its proof, and checks
// what the theory manager makes of them. A chain is wrapped in a TheoryProof like any other proof;
// the manager takes it apart and asks StandInSolver about the parts, whose answers are stored in
// StandInProof. What the tests see is therefore how the chain joins the answers. The two counters
// are shared by all tests and reset by the fixture; once a test has released its proofs,
// live_proofs must be zero.
int live_proofs = 0;

// A theory proof that says what its theory makes of it.
struct StandInProof : proof::Proof {
    explicit StandInProof(Term *itp, bool exportable = true) : itp(itp), exportable(exportable) { ++live_proofs; }
    ~StandInProof() override { --live_proofs; }
    // Handed back unchanged by interpolate(). For a proof that splits, it belongs to the A part
    // and itp_b to the B part.
    Term *itp;
    // When false, export_proof() gives null for this proof.
    bool exportable;
    // set for a proof of a mixed equality a = b that splits at s
    Term *a = nullptr, *b = nullptr, *s = nullptr;
    Term *itp_b = nullptr;
};

class StandInSolver : public TheorySolver {
public:
    explicit StandInSolver(TermManager *tm) : TheorySolver(tm) {}
    std::string name() const override { return "stand-in"; }
    // The cast is unchecked. Chains are wrapped with this same solver, so the manager must take
    // them apart before it calls here.
    Term *interpolate(itp::TermClassifier &, proof::Proof *p) override { return static_cast<StandInProof *>(p)->itp; }
    std::pair<proof::Proof *, proof::Proof *> split_proof(itp::TermClassifier &, proof::Proof *p,
                                                          EqSubstMap &map) override
    {
        auto *sp = static_cast<StandInProof *>(p);
        // Without a middle term the proof stays whole: the first part is the same proof with one
        // more reference, the second is null, and the map is not touched.
        if (!sp->s) {
            return {p->ref(), nullptr};
        }
        // Records how a = b falls apart at s. The two new proofs belong to the caller and have no
        // middle term of their own, so they would not split again.
        map.set(make_equal_with_hook(*term_manager, sp->a, sp->b), {sp->a, sp->b, sp->s});
        return {new StandInProof(sp->itp), new StandInProof(sp->itp_b)};
    }
    ProofNode *export_proof(ProofManager &pm, proof::Proof *p) override
    {
        return static_cast<StandInProof *>(p)->exportable ? pm.make_rule("stand-in", {}) : nullptr;
    }
};

int disposed = 0;

struct CountingEq : TheoryEq {
    CountingEq(Term *a, Term *b) : TheoryEq(a, b) {}
    // A clone counts separately when it is disposed of, so the tests that split chains do not
    // compare the counter.
    TheoryEq *clone() const override { return new CountingEq(lhs(), rhs()); }
    // The object deletes itself, so it must come from new and must not be used afterwards.
    void dispose() override
    {
        ++disposed;
        delete this;
    }
};

struct Fixture : ::testing::Test {
    Configuration config;
    Environment env{config};
    TermManager &tm = env.get_term_manager();
    // The tests call members of StdTheoryManager, so this is the manager the environment has to
    // create.
    StdTheoryManager &theories = *dynamic_cast<StdTheoryManager *>(env.get_theory_manager());
    StandInSolver solver{&tm};
    itp::TermClassifier classifier{tm};
    // a1, a2 only in A; b1, b2 only in B; s1, s2 in both
    Term *a1 = var("a1"), *a2 = var("a2"), *b1 = var("b1"), *b2 = var("b2"), *s1 = var("s1"), *s2 = var("s2");
    // These occur in neither formula; they only mark which partial interpolant went where.
    Term *p = bvar("p"), *q = bvar("q"), *r = bvar("r");

    Fixture()
    {
        // The counters outlive a fixture, and a failed test could leave them at other values.
        live_proofs = 0;
        disposed = 0;
        // The equalities serve only to show the classifier which symbols occur on each side; s1
        // and s2 are shared because both formulas contain s1 = s2.
        classifier.add_formula_to_a(tm.make_and(tm.make_equal(a1, a2), tm.make_equal(s1, s2)));
        classifier.add_formula_to_b(tm.make_and(tm.make_equal(b1, b2), tm.make_equal(s1, s2)));
    }
    Term *var(const char *n) { return tm.make_constant(tm.make_symbol(n, tm.get_type_by_name("U", false))); }
    Term *bvar(const char *n) { return tm.make_constant(tm.make_symbol(n, tm.get_bool_type())); }
    // The wrapper takes over the reference to p, so releasing the wrapper is enough.
    TheoryProof *theory_proof(proof::Proof *p) { return new TheoryProof(&solver, p); }
    TheoryProof *leaf(Term *itp, bool exportable = true) { return theory_proof(new StandInProof(itp, exportable)); }
    // A proof of a = b that splits at s into parts with interpolants itp
    // and itp_b.
    TheoryProof *splitting(Term *itp, Term *a, Term *b, Term *s, Term *itp_b)
    {
        auto *p = new StandInProof(itp);
        p->a = a;
        p->b = b;
        p->s = s;
        p->itp_b = itp_b;
        return theory_proof(p);
    }
};

using CombinationChain = Fixture;

TEST_F(CombinationChain, ExportMakesOneNelsonOppenNodeOverHeadEqualitiesAndProofs)
{
    auto *c = new TheoryCombinationChain(leaf(p));
    // The sides are the other way round than in the term expected below, so the exported equality
    // must not depend on their order.
    c->add_step(new CountingEq(s2, s1), leaf(q));
    c->add_step(new CountingEq(a1, s1), leaf(r));
    proof::Proof *top = theory_proof(c);
    {
        ProofManager pm(&tm, nullptr, nullptr, nullptr);
        ProofNode *n = theories.export_theory_proof(pm, top);
        ASSERT_NE(n, nullptr);
        EXPECT_STREQ(n->name(), "nelson-oppen");
        // The head proof, then an equality and its proof for each step: 1 + 2 * 2.
        ASSERT_EQ(n->arity(), 5u);
        EXPECT_STREQ(n->child(0)->name(), "stand-in");
        EXPECT_EQ(n->child(1)->term(), make_equal_with_hook(tm, s1, s2));
        EXPECT_STREQ(n->child(2)->name(), "stand-in");
        EXPECT_EQ(n->child(3)->term(), make_equal_with_hook(tm, a1, s1));
        EXPECT_STREQ(n->child(4)->name(), "stand-in");
        // exported once
        EXPECT_EQ(theories.export_theory_proof(pm, top), n);
    }
    top->release();
    EXPECT_EQ(live_proofs, 0);
    EXPECT_EQ(disposed, 2);
}

TEST_F(CombinationChain, ExportOfAChainWithAnUnexportablePartIsNull)
{
    // In round 0 the head cannot be exported, in round 1 the proof of the step. Either one must
    // make the whole result null, not a node with a gap.
    for (int missing = 0; missing < 2; ++missing) {
        auto *c = new TheoryCombinationChain(leaf(p, missing != 0));
        c->add_step(new CountingEq(s1, s2), leaf(q, missing == 0));
        proof::Proof *top = theory_proof(c);
        ProofManager pm(&tm, nullptr, nullptr, nullptr);
        EXPECT_EQ(theories.export_theory_proof(pm, top), nullptr);
        top->release();
    }
    EXPECT_EQ(live_proofs, 0);
}

TEST_F(CombinationChain, InterpolantJoinsStepsBySideInOrder)
{
    struct Case {
        const char *name;
        std::vector<std::pair<Term *, Term *>> steps; // equality sides
        std::vector<Term *> itps;
        Term *expected;
    };
    Term *t = tm.make_true();
    // The result starts with the head's p and takes in one step after another. A step with an
    // A-local side is joined by "or", the others by "and", so a1 = a2 followed by s1 = s2 gives (p
    // or q) and r.
    const std::vector<Case> cases = {
        {"no steps", {}, {}, p},
        {"shared equality: conjoined", {{s1, s2}}, {q}, tm.make_and(p, q)},
        {"B-local equality: conjoined", {{b1, b2}}, {q}, tm.make_and(p, q)},
        {"A-local equality: disjoined", {{a1, a2}}, {q}, tm.make_or(p, q)},
        {"in step order", {{a1, a2}, {s1, s2}}, {q, r}, tm.make_and(tm.make_or(p, q), r)},
        {"in step order, the other way", {{b1, s1}, {a2, s2}}, {q, r}, tm.make_or(tm.make_and(p, q), r)},
        {"a true step", {{s1, b1}}, {t}, p},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        auto *c = new TheoryCombinationChain(leaf(p));
        for (std::size_t i = 0; i < k.steps.size(); ++i) {
            c->add_step(new CountingEq(k.steps[i].first, k.steps[i].second), leaf(k.itps[i]));
        }
        proof::Proof *top = theory_proof(c);
        // Terms are compared by address, which works because the term manager gives the same
        // object for the same formula.
        EXPECT_EQ(theories.interpolate_theory_proof(classifier, top), k.expected);
        top->release();
        EXPECT_EQ(live_proofs, 0);
    }
}

TEST_F(CombinationChain, MixedEqualitiesAreSplitAtTheirMiddleTerm)
{
    // a1 = b1 is proved by a proof that splits at s1: a1 = s1 on the A
    // side (disjoined) and b1 = s1 on the B side (conjoined)
    auto *c = new TheoryCombinationChain(leaf(p));
    c->add_step(new CountingEq(a1, b1), splitting(q, a1, b1, s1, r));
    proof::Proof *top = theory_proof(c);
    // The A half is joined before the B half; the other order would give (p and r) or q.
    EXPECT_EQ(theories.interpolate_theory_proof(classifier, top), tm.make_and(tm.make_or(p, q), r));

    EqSubstMap map(tm);
    auto [a, b] = theories.split_theory_proof(classifier, top, map);
    ASSERT_NE(a, nullptr);
    auto *ac = dynamic_cast<TheoryCombinationChain *>(static_cast<TheoryProof *>(a)->get_proof());
    ASSERT_NE(ac, nullptr);
    // The one mixed step has become two, one for each half of the split.
    ASSERT_EQ(ac->steps().size(), 2u);
    // Compared as equality terms, so the test does not care which side of the step comes first.
    EXPECT_EQ(make_equal_with_hook(tm, ac->steps()[0].first->lhs(), ac->steps()[0].first->rhs()),
              make_equal_with_hook(tm, a1, s1));
    EXPECT_EQ(make_equal_with_hook(tm, ac->steps()[1].first->lhs(), ac->steps()[1].first->rhs()),
              make_equal_with_hook(tm, b1, s1));
    EXPECT_EQ(b, nullptr); // the head needed no split
    a->release();
    top->release();
    EXPECT_EQ(live_proofs, 0);
}

TEST_F(CombinationChain, SplitOfLocalStepsKeepsTheirNumberOnBothSides)
{
    // the head splits too, so both parts are chains
    auto *c = new TheoryCombinationChain(splitting(p, a2, b2, s2, q));
    c->add_step(new CountingEq(s1, s2), leaf(q));
    c->add_step(new CountingEq(b1, b2), leaf(r));
    proof::Proof *top = theory_proof(c);
    EqSubstMap map(tm);
    auto [a, b] = theories.split_theory_proof(classifier, top, map);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (proof::Proof *part : {a, b}) {
        auto *pc = dynamic_cast<TheoryCombinationChain *>(static_cast<TheoryProof *>(part)->get_proof());
        ASSERT_NE(pc, nullptr);
        // Neither step is mixed, so nothing is added and both parts carry the same two steps.
        ASSERT_EQ(pc->steps().size(), 2u);
        EXPECT_EQ(pc->steps()[0].first->lhs(), c->steps()[0].first->lhs());
        EXPECT_EQ(pc->steps()[1].first->rhs(), c->steps()[1].first->rhs());
    }
    // Both parts and the original chain have their own references, and all three must be released
    // before the count can reach zero.
    a->release();
    b->release();
    top->release();
    EXPECT_EQ(live_proofs, 0);
}

TEST_F(CombinationChain, AnUnsplitMixedEqualityIsRefused)
{
    auto *c = new TheoryCombinationChain(leaf(p));
    // This leaf has no middle term, so the solver returns it whole and a1 = b1 stays mixed, which
    // no interpolant can be joined for.
    c->add_step(new CountingEq(a1, b1), leaf(q));
    proof::Proof *top = theory_proof(c);
    try {
        theories.interpolate_theory_proof(classifier, top);
        ADD_FAILURE() << "no error";
    } catch (const StdTheoryManager::error &e) {
        EXPECT_STREQ(e.what(), "AB-mixed TheoryEq has not been split");
    }
    top->release();
    // References taken before the exception must have been dropped on the way out as well.
    EXPECT_EQ(live_proofs, 0);
}

TEST_F(CombinationChain, DeletingAChainDisposesItsEqualitiesAndReleasesItsProofs)
{
    proof::Proof *shared = leaf(q);
    auto *c = new TheoryCombinationChain(leaf(p));
    // ref() makes the reference that the chain takes over, next to the one the test keeps, hence
    // the count of two.
    c->add_step(new CountingEq(s1, s2), shared->ref());
    c->add_step(new CountingEq(a1, a2), leaf(r));
    EXPECT_EQ(shared->refcount(), 2u);
    // Frees the chain with its head and last proof; the shared proof only goes back to a count of
    // one.
    c->release();
    EXPECT_EQ(disposed, 2);
    EXPECT_EQ(shared->refcount(), 1u);
    shared->release();
    EXPECT_EQ(live_proofs, 0);
}

} // namespace
