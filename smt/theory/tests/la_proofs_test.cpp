// Proofs of the arithmetic solver: the proof of each kind of conflict and
// lemma, its node in the proof graph and its interpolant (checked by the
// solver itself), and no proofs at all while proof generation is off.
#include "smt/dpll/DpllProof.h"
#include "smt/itp/TermClassifier.h"
#include "smt/theory/InterfaceEq.h"
#include "smt/theory/ProofManager.h"
#include "smt/theory/TheoryCombinationChain.h"
#include "smt/theory/la/LaProof.h"
#include "smt/theory/la/LaSolverInterface.h"
#include "smt/theory/la/laz/LaZProof.h"
#include "smt/theory/tests/itp_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

using namespace qsol;

namespace {

// Each test gets its own term manager, solver and classifier. The solver holds pointers into
// config and tm, so both are declared before la and outlive it. A test tells atoms, opens a level,
// assumes literals and calls check, then takes the conflict or lemma and its proof. It exports and
// interpolates that proof as often as it likes before releasing it.
struct LaProofs : ::testing::Test {
    Configuration config;
    Configuration host_config;
    Environment host{host_config}; // terms the checks can solve with
    TermManager &tm = host.get_term_manager();
    // Built through tm, so these have to stay below it in the declaration order.
    Term *x = var("x"), *y = var("y");
    std::unique_ptr<LaSolverInterface> la;
    itp::TermClassifier classifier{tm};

    LaProofs()
    {
        // Set before the solver is built. Tests that change the configuration later build a new
        // solver to go with it.
        config.proof_generation = true;
        la = std::make_unique<LaSolverInterface>(&config.theory.la, &tm);
    }
    Term *var(const char *n) { return tm.make_constant(tm.make_symbol(n, tm.get_int_type())); }
    Term *num(long v) { return tm.make_int_number(v); }
    // Fails on a null term, a term that is no numeral and a fraction, so a model value can be
    // passed in unchecked. Read out only when the result is true.
    bool integer_value(Term *t, long &out)
    {
        Number n;
        return t && tm.term_is_number(t->get_decl(), &n) && n.is_integer() && n.get_int(out);
    }
    // The formula a literal stands for: the atom itself, or its negation when the sign bit is set.
    Term *literal_term(TheoryLit l) { return theory_lit_negated(l) ? tm.make_not(theory_lit_atom(l)) : theory_lit_atom(l); }
    // Name of the root node of the exported proof, or "none" without a node. The name is copied
    // into the result before the local manager that built the node goes away.
    std::string rule(proof::Proof *p)
    {
        ProofManager pm(&tm, nullptr, nullptr, nullptr);
        ProofNode *n = la->export_proof(pm, p);
        return n ? n->name() : "none";
    }
};

TEST_F(LaProofs, ALiteralItsNumbersRefuteIsRefutedByItsNegationsUnitLemma)
{
    // 2x = 2y + 1 has no integer solution (built as written)
    const bool hook = tm.get_hook_enabled();
    // The hook is off only while the equation is built, and its old setting is back before any
    // other term is made.
    tm.set_hook_enabled(false);
    Term *atom = tm.make_equal(tm.make_plus(x, x), tm.make_plus(tm.make_times(num(2), y), num(1)));
    tm.set_hook_enabled(hook);
    la->tell_atom(atom);
    la->new_level();
    const TheoryLit lit = make_theory_lit(atom, false);
    // The left side is even and the right side odd, so the literal is refused as soon as it is
    // assumed, with no call to check.
    ASSERT_FALSE(la->assume_literal(lit));
    std::vector<TheoryLit> conflict;
    la->get_conflict(conflict);
    EXPECT_EQ(conflict, std::vector<TheoryLit>{lit});
    proof::Proof *p = la->conflict_proof();
    auto *unit = dynamic_cast<la::LaUnitLemma *>(p);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->atom(), atom);
    // The lemma states the negation of the assumed literal, so the conflict is that one literal
    // and the lemma's sign is the opposite of its sign.
    EXPECT_TRUE(unit->negated());
    {
        ProofManager pm(&tm, nullptr, nullptr, nullptr);
        ProofNode *n = la->export_proof(pm, p);
        ASSERT_NE(n, nullptr);
        EXPECT_STREQ(n->name(), "la-unit");
        ASSERT_EQ(n->arity(), 1u);
        // Terms are compared by address throughout these tests: building the same term again in tm
        // has to give the same pointer.
        EXPECT_EQ(n->child(0)->term(), tm.make_not(atom));
    }
    // the refuted literal alone: false when it is A's, true when B's
    classifier.set_class(atom, itp::A_LOCAL);
    // An interpolant follows from A and contradicts B. If A alone is contradictory, false does; if
    // B alone is, true does.
    EXPECT_EQ(la->interpolate(classifier, p), tm.make_false());
    classifier.set_class(atom, itp::B_LOCAL);
    EXPECT_EQ(la->interpolate(classifier, p), tm.make_true());
    // The caller owns the proof it was given, and interpolating it twice did not use it up.
    p->release();
}

TEST_F(LaProofs, AnEqualitySplitCarriesItsThreeAtomsOnce)
{
    Term *e = tm.make_equal(x, y);
    la->tell_atom(e);
    la->new_level();
    // the split comes when the model violates the disequality
    ASSERT_TRUE(la->assume_literal(make_theory_lit(e, true)));
    // A true result with a lemma pending is not a final answer: the bounds are consistent, but the
    // disequality still has to be split on.
    ASSERT_TRUE(la->check(false));
    ASSERT_TRUE(la->has_pending());
    std::vector<TheoryLit> clause;
    LemmaDescriptor d = la->get_lemmas(clause);
    // The clause reads: x = y, or the first bound fails, or the second fails. It is valid because
    // the two bounds together force x = y.
    ASSERT_EQ(clause.size(), 3u);
    proof::Proof *p = la->lemma_proof(d.handle);
    // A lemma's proof is handed out once. The first call passes it to the caller, and the same
    // handle then gives null.
    EXPECT_EQ(la->lemma_proof(d.handle), nullptr);
    auto *split = dynamic_cast<la::LaEqSplitLemma *>(p);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->equality, e);
    EXPECT_EQ(clause[1], make_theory_lit(split->first, true));
    EXPECT_EQ(clause[2], make_theory_lit(split->second, true));
    EXPECT_EQ(rule(p), "la-spliteq");

    // x and y on both sides; the equality's negation in B, the two bounds
    // in A: the interpolant is the conjunction of the bounds
    classifier.add_formula_to_a(tm.make_and(split->first, split->second));
    classifier.add_formula_to_b(tm.make_not(e));
    // Each atom of the lemma needs a side, because the interpolant depends on where the literals
    // belong and not on the proof alone.
    classifier.set_class(e, itp::B_LOCAL);
    classifier.set_class(split->first, itp::A_LOCAL);
    classifier.set_class(split->second, itp::A_LOCAL);
    Term *itp = la->interpolate(classifier, p);
    testing_itp::expect_interpolant(tm, {split->first, split->second}, {tm.make_not(e)}, itp);
    // everything in A: false; everything in B: true
    classifier.set_class(e, itp::A_LOCAL);
    EXPECT_EQ(la->interpolate(classifier, p), tm.make_false());
    for (Term *t : {e, split->first, split->second}) {
        classifier.set_class(t, itp::B_LOCAL);
    }
    EXPECT_EQ(la->interpolate(classifier, p), tm.make_true());
    p->release();
}

TEST_F(LaProofs, ASimplexConflictIsInterpolatedOverItsSides)
{
    // Together these give 2 <= x <= y <= 1, so the conflict needs all three atoms.
    Term *a1 = tm.make_leq(x, y), *a2 = tm.make_leq(y, num(1)), *b1 = tm.make_leq(num(2), x);
    for (Term *t : {a1, a2, b1}) {
        la->tell_atom(t);
    }
    la->new_level();
    // The clash may show while a bound is assumed or only in check. The chain accepts either and
    // stops at the first failure, so the conflict is read right after it arises.
    bool consistent = la->assume_literal(make_theory_lit(a1, false)) &&
                      la->assume_literal(make_theory_lit(a2, false)) &&
                      la->assume_literal(make_theory_lit(b1, false)) && la->check(false);
    ASSERT_FALSE(consistent);
    std::vector<TheoryLit> conflict;
    la->get_conflict(conflict);
    proof::Proof *p = la->conflict_proof();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(rule(p), "la-comb");
    classifier.add_formula_to_a(tm.make_and(a1, a2));
    classifier.add_formula_to_b(b1);
    classifier.set_class(a1, itp::A_LOCAL);
    classifier.set_class(a2, itp::A_LOCAL);
    classifier.set_class(b1, itp::B_LOCAL);
    // Only x occurs on both sides, so y must not appear in the result. A formula such as x <= 1
    // fits: it follows from x <= y <= 1 and contradicts 2 <= x.
    testing_itp::expect_interpolant(tm, {a1, a2}, {b1}, la->interpolate(classifier, p));
    p->release();
}

TEST_F(LaProofs, AnIntegerBranchTheSolverLeavesToTheSearchIsALemmaWithItsProof)
{
    // 1 <= 3x - 2y <= 2 and 1 <= 2x + 3y <= 5 hold for no integers near
    // the rational vertices: without an internal search of its own (which
    // would find x = y = 1) the solver hands its branch to the search
    config.theory.la.laz_internal_branch_and_bound = false;
    // Replaces the fixture's solver by one built after the option was changed.
    la = std::make_unique<LaSolverInterface>(&config.theory.la, &tm);
    la->set_branch_limit(1);
    Term *f = tm.make_plus(tm.make_times(num(3), x), tm.make_times(num(-2), y));
    Term *g = tm.make_plus(tm.make_times(num(2), x), tm.make_times(num(3), y));
    std::vector<Term *> atoms{tm.make_leq(num(1), f), tm.make_leq(f, num(2)), tm.make_leq(num(1), g),
                              tm.make_leq(g, num(5))};
    for (Term *a : atoms) {
        la->tell_atom(a);
    }
    la->new_level();
    for (Term *a : atoms) {
        ASSERT_TRUE(la->assume_literal(make_theory_lit(a, false)));
    }
    // The rational relaxation is feasible, so check succeeds and leaves the integer question to
    // the pending branch.
    ASSERT_TRUE(la->check(false));
    ASSERT_TRUE(la->has_pending());
    std::vector<TheoryLit> clause;
    LemmaDescriptor d = la->get_lemmas(clause);
    EXPECT_EQ(d.flags, LEMMA_GHOST | LEMMA_INTERNAL_ATOMS | LEMMA_ITP_GROUPS);
    EXPECT_EQ(d.related_term, nullptr);
    EXPECT_FALSE(la->has_pending());
    EXPECT_EQ(la->num_branch_lemmas(), 1);
    ASSERT_EQ(clause.size(), 2u);
    Term *low = theory_lit_atom(clause[0]), *high = theory_lit_atom(clause[1]);
    EXPECT_FALSE(theory_lit_negated(clause[0]));
    EXPECT_FALSE(theory_lit_negated(clause[1]));
    // t <= k or k + 1 <= t over the same term: no integer falls between
    ASSERT_EQ(low->get_arity(), 2u);
    ASSERT_EQ(high->get_arity(), 2u);
    EXPECT_EQ(low->get_arg(0), high->get_arg(1));
    Term *gap = tm.make_and(tm.make_not(low), tm.make_not(high));
    // A result of 0 means that the formulas have no model, which makes the clause valid over the
    // integers.
    EXPECT_EQ(testing_itp::solve_alone(tm, {gap}), 0);

    proof::Proof *p = la->lemma_proof(d.handle);
    EXPECT_EQ(la->lemma_proof(d.handle), nullptr);
    auto *bb = dynamic_cast<laz::LaZBBLemma *>(p);
    ASSERT_NE(bb, nullptr);
    EXPECT_EQ(bb->l1, clause[0]);
    EXPECT_EQ(bb->l2, clause[1]);
    // A branch has two sides, so the third literal stays 0, the value that also ends the list of
    // implied literals.
    EXPECT_EQ(bb->l3, 0u);
    {
        ProofManager pm(&tm, nullptr, nullptr, nullptr);
        ProofNode *n = la->export_proof(pm, p);
        ASSERT_NE(n, nullptr);
        EXPECT_STREQ(n->name(), "la-branch-and-bound-lemma");
        ASSERT_EQ(n->arity(), 2u);
        EXPECT_EQ(n->child(0)->term(), low);
        EXPECT_EQ(n->child(1)->term(), high);
    }
    // the refuted gap split between the sides
    classifier.add_formula_to_a(tm.make_not(low));
    classifier.add_formula_to_b(tm.make_not(high));
    classifier.set_class(low, itp::A_LOCAL);
    classifier.set_class(high, itp::B_LOCAL);
    testing_itp::expect_interpolant(tm, {tm.make_not(low)}, {tm.make_not(high)}, la->interpolate(classifier, p));
    // With both literals on A's side, A is contradictory by itself.
    classifier.set_class(high, itp::A_LOCAL);
    EXPECT_EQ(la->interpolate(classifier, p), tm.make_false());
    p->release();

    // the search takes the lemma: its atoms are told; with both false the
    // integers refute the level, with the upper one true a model is found
    la->tell_atom(low);
    la->tell_atom(high);
    la->new_level();
    EXPECT_FALSE(la->assume_literal(make_theory_lit(low, true)) && la->assume_literal(make_theory_lit(high, true)) &&
                 la->check(false));
    // Drops the refuted level 2 and keeps level 1, which holds the four bounds of the problem.
    la->cancel_until(1);
    la->new_level();
    ASSERT_TRUE(la->assume_literal(make_theory_lit(high, false)));
    // further branches: upper side first, the lower one where it fails
    std::function<bool(int)> search = [&](int level) {
        if (!la->check(false)) {
            return false;
        }
        if (!la->has_pending()) {
            return true;
        }
        std::vector<TheoryLit> next;
        la->get_lemmas(next);
        // Literal 1 of a branch is its upper side, as seen in the first lemma, so it is tried
        // first.
        Term *sides[2] = {theory_lit_atom(next[1]), theory_lit_atom(next[0])};
        for (Term *side : sides) {
            la->tell_atom(side);
        }
        for (Term *side : sides) {
            la->new_level();
            if (la->assume_literal(make_theory_lit(side, false)) && search(level + 1)) {
                return true;
            }
            // Removes the failed side whether it was refused at once or refuted deeper down, so
            // the other side starts from the same state.
            la->cancel_until(level);
        }
        return false;
    };
    ASSERT_TRUE(search(2));
    // x = y = 1 is the only integer solution
    la->compute_model();
    for (Term *v : {x, y}) {
        Term *value = la->model_value(v);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value, num(1));
    }
}

// lo <= a x + b y <= hi
struct Band {
    // Both bounds are inclusive. A zero coefficient gives a box side, so {1, 0, 0, 6} is 0 <= x <=
    // 6, and equal bounds give an equation, so {2, 2, 1, 1} is 2x + 2y = 1, which has no integer
    // solution by parity.
    long a, b, lo, hi;
};

// Small integer problems decided by a search that takes every branch lemma
// the solver hands out: the answers agree with enumeration, every model
// satisfies the problem, and every lemma holds over the integers.
TEST_F(LaProofs, ASearchOnBranchLemmasDecidesSmallIntegerProblems)
{
    // No expected answer is stored here. It is computed by enumeration, so a new case needs only
    // its bands, but its integer points must lie in the enumerated window.
    struct Case {
        const char *name;
        std::vector<Band> bands;
    } cases[] = {
        {"one solution", {{3, -2, 1, 2}, {2, 3, 1, 5}}},
        {"narrow strips", {{5, -3, 2, 3}, {3, 4, 7, 9}, {1, 0, 0, 6}, {0, 1, 0, 6}}},
        {"strips crossing between points", {{4, -3, 1, 2}, {2, 5, 4, 5}, {1, 0, 0, 6}, {0, 1, 0, 6}}},
        {"steep strips", {{7, -5, 3, 4}, {3, 2, 10, 11}, {1, 0, 0, 6}, {0, 1, 0, 6}}},
        {"no point in a thin box", {{2, 2, 1, 1}, {1, 0, 0, 6}, {0, 1, 0, 6}}},
        {"a point five branches away", {{-6, 5, -2, 0}, {7, -6, 1, 2}, {1, 0, -8, 8}, {0, 1, -8, 8}}},
        {"crossing strips without a point", {{6, 7, 3, 4}, {-7, -6, 8, 10}, {1, 0, -8, 8}, {0, 1, -8, 8}}},
        {"parallel-ish strips without a point", {{-3, 5, 4, 6}, {-6, 5, 6, 8}, {1, 0, -8, 8}, {0, 1, -8, 8}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new solver for each case keeps atoms and levels apart and starts the count of branch
        // lemmas afresh.
        la = std::make_unique<LaSolverInterface>(&config.theory.la, &tm);
        la->set_branch_limit(1);
        auto holds = [&](const Band &b, long vx, long vy) {
            const long v = b.a * vx + b.b * vy;
            return b.lo <= v && v <= b.hi;
        };
        bool expected = false;
        // The window covers each problem. The boxes reach at most 8 from zero, and the first case,
        // which has no box, keeps x between 5/13 and 16/13 and y between -1/13 and 1 by its two
        // bands.
        for (long vx = -20; vx <= 20; ++vx) {
            for (long vy = -20; vy <= 20; ++vy) {
                bool all = true;
                for (const Band &b : c.bands) {
                    all = all && holds(b, vx, vy);
                }
                expected = expected || all;
            }
        }
        std::vector<Term *> atoms;
        for (const Band &b : c.bands) {
            Term *f = tm.make_plus(tm.make_times(num(b.a), x), tm.make_times(num(b.b), y));
            atoms.push_back(tm.make_leq(num(b.lo), f));
            atoms.push_back(tm.make_leq(f, num(b.hi)));
        }
        for (Term *a : atoms) {
            la->tell_atom(a);
        }
        la->new_level();
        bool consistent = true;
        for (Term *a : atoms) {
            // After the first refusal no further literal is assumed, and the search below is not
            // started either.
            consistent = consistent && la->assume_literal(make_theory_lit(a, false));
        }
        int lemmas = 0;
        // The depth is also the number of open levels: it starts at 1 for the level holding the
        // bands and grows by one with each assumed side. That is why it can be passed to
        // cancel_until.
        std::function<bool(unsigned)> search = [&](unsigned depth) {
            if (!la->check(false)) {
                return false;
            }
            if (!la->has_pending()) {
                la->compute_model();
                long vx = 0, vy = 0;
                // No lemma is pending, so this is a final answer: both values must be integers and
                // must satisfy the bands themselves, not only the bounds the solver tracked.
                EXPECT_TRUE(integer_value(la->model_value(x), vx));
                EXPECT_TRUE(integer_value(la->model_value(y), vy));
                for (const Band &b : c.bands) {
                    EXPECT_TRUE(holds(b, vx, vy)) << vx << ", " << vy;
                }
                return true;
            }
            EXPECT_LT(depth, 60u) << "the branches do not end";
            // The expectation above records a failure but does not leave the lambda, so the return
            // is what ends a runaway recursion.
            if (depth >= 60) {
                return false;
            }
            std::vector<TheoryLit> clause;
            la->get_lemmas(clause);
            ++lemmas;
            std::vector<Term *> negated;
            for (TheoryLit l : clause) {
                la->tell_atom(theory_lit_atom(l));
                negated.push_back(tm.make_not(literal_term(l)));
            }
            // The clause is valid exactly when its negated literals have no common model. This is
            // asked of solve_alone and not of the solver that made the lemma.
            EXPECT_EQ(testing_itp::solve_alone(tm, {tm.make_and(negated[0], negated[1])}), 0);
            // Every integer point satisfies one of the literals, so when both sides fail the
            // current level has no solution.
            for (TheoryLit l : clause) {
                la->new_level();
                if (la->assume_literal(l) && search(depth + 1)) {
                    return true;
                }
                la->cancel_until(depth);
            }
            return false;
        };
        EXPECT_EQ(consistent && search(1), expected);
        // Each lemma the solver counted was taken by the search, and none was counted twice.
        EXPECT_EQ(la->num_branch_lemmas(), lemmas);
    }
}

TEST_F(LaProofs, AtomsTheirNumbersDecideAreHandedOutOnceAsUnitLemmas)
{
    const bool hook = tm.get_hook_enabled();
    tm.set_hook_enabled(false); // the atoms as written
    // The last field is the truth value of the atom, and so decides the sign of its unit lemma.
    struct Case {
        const char *name;
        Term *atom;
        bool holds;
    } cases[] = {
        {"3 <= 5", tm.make_leq(num(3), num(5)), true},
        {"5 <= 3", tm.make_leq(num(5), num(3)), false},
        {"2 = 2", tm.make_equal(num(2), tm.make_plus(num(1), num(1))), true},
        {"2x = 2y + 1 over the integers",
         tm.make_equal(tm.make_plus(x, x), tm.make_plus(tm.make_times(num(2), y), num(1))), false},
    };
    tm.set_hook_enabled(hook);
    Term *plain = tm.make_leq(x, y); // has variables: no lemma
    // A lemma on this atom would match no case in the loop below and fail there.
    la->tell_atom(plain);
    for (const Case &c : cases) {
        la->tell_atom(c.atom);
        la->tell_atom(c.atom); // told again: still one lemma
    }
    // a lemma dropped with its atom (both tellings), and made again when the
    // atom comes back
    la->retract_atom(cases[1].atom);
    la->retract_atom(cases[1].atom);
    la->tell_atom(cases[1].atom);
    std::vector<Term *> order;
    // No level is opened and check is not called: telling an atom is enough to make its lemma
    // pending.
    while (la->has_pending()) {
        std::vector<TheoryLit> clause;
        LemmaDescriptor d = la->get_lemmas(clause);
        ASSERT_EQ(clause.size(), 1u);
        EXPECT_EQ(d.flags, 0u);
        Term *atom = theory_lit_atom(clause[0]);
        order.push_back(atom);
        const Case *c = nullptr;
        for (const Case &k : cases) {
            c = k.atom == atom ? &k : c;
        }
        ASSERT_NE(c, nullptr) << "a lemma on " << tm.term_to_string(atom);
        SCOPED_TRACE(c->name);
        // A true atom is stated as it is, a false one negated: 5 <= 3 gives the lemma not (5 <=
        // 3).
        EXPECT_EQ(theory_lit_negated(clause[0]), !c->holds);
        // the lemma is valid: its negation has no model
        Term *lemma = literal_term(clause[0]);
        EXPECT_EQ(testing_itp::solve_alone(tm, {tm.make_not(lemma)}), 0);
        proof::Proof *p = la->lemma_proof(d.handle);
        auto *unit = dynamic_cast<la::LaUnitLemma *>(p);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->literal, clause[0]);
        EXPECT_EQ(rule(p), "la-unit");
        // the lemma's negation refuted alone: false in A, true in B
        classifier.set_class(atom, itp::A_LOCAL);
        EXPECT_EQ(la->interpolate(classifier, p), tm.make_false());
        classifier.set_class(atom, itp::B_LOCAL);
        EXPECT_EQ(la->interpolate(classifier, p), tm.make_true());
        p->release();
    }
    // newest first
    EXPECT_EQ(order, (std::vector<Term *>{cases[1].atom, cases[3].atom, cases[2].atom, cases[0].atom}));
}

TEST_F(LaProofs, NoProofsWhileProofGenerationIsOff)
{
    config.proof_generation = false;
    la = std::make_unique<LaSolverInterface>(&config.theory.la, &tm);
    Term *a = tm.make_leq(x, num(1)), *b = tm.make_leq(num(2), x);
    la->tell_atom(a);
    la->tell_atom(b);
    la->new_level();
    // The bounds x <= 1 and 2 <= x clash, either at the second literal or in check.
    EXPECT_FALSE(la->assume_literal(make_theory_lit(a, false)) && la->assume_literal(make_theory_lit(b, false)) &&
                 la->check(false));
    std::vector<TheoryLit> conflict;
    la->get_conflict(conflict);
    // The conflict itself is still reported. Only its proof is null, so there is nothing to
    // release.
    EXPECT_EQ(la->conflict_proof(), nullptr);
}

// The proof another theory gives of an equality it derived; counts the
// live ones.
int live_tokens = 0;
struct Token : proof::Proof {
    Token() { ++live_tokens; }
    ~Token() override { --live_tokens; }
};

// An equality another theory derived from one literal, with a proof.
class ProvenEq : public TheoryEq {
public:
    ProvenEq(Term *a, Term *b, TheoryLit why) : TheoryEq(a, b), why_(why) {}
    // Replaces the content of out instead of adding to it. The proof is optional: a null pointer
    // asks for the literals alone, and otherwise each call makes a new token that the caller has
    // to release.
    bool explain(std::vector<TheoryLit> &out, proof::Proof **proof) const override
    {
        out.assign(1, why_);
        if (proof) {
            *proof = new Token;
        }
        return true;
    }
    // The test hands in temporaries that end with their statement, so a solver that explains the
    // equality later needs a copy of its own. The caller owns the clone.
    TheoryEq *clone() const override { return new ProvenEq(*this); }

private:
    TheoryLit why_;
};

// The chain a proof of the solver is, or fails the test.
proof::TheoryCombinationChain *chain_of(proof::Proof *p)
{
    auto *c = dynamic_cast<proof::TheoryCombinationChain *>(p);
    EXPECT_NE(c, nullptr) << "not a chain of theories";
    return c;
}

// The Boolean leaves of an exported proof.
std::set<Term *> leaves(ProofNode *n)
{
    std::set<Term *> out;
    std::vector<ProofNode *> stack{n};
    while (!stack.empty()) {
        ProofNode *x = stack.back();
        stack.pop_back();
        if (x->term()) {
            out.insert(x->term());
        }
        stack.insert(stack.end(), x->begin(), x->end());
    }
    return out;
}

TEST_F(LaProofs, ProofsOverAnEqualityAnotherTheoryHandedAreChainsOverItsProof)
{
    live_tokens = 0;
    Type *int_type = tm.get_int_type();
    Decl *f = tm.make_symbol("f", tm.get_function_type({int_type}, int_type));
    TermList args{x};
    Term *fx = tm.make_term(f, args);
    // This atom is never told to the solver. It only has to come back unchanged as the reason for
    // the equality.
    Term *reason = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    Term *f_low = tm.make_leq(fx, num(0)), *y_high = tm.make_leq(num(1), y);
    Term *near = tm.make_leq(fx, tm.make_plus(y, num(1))); // f(x) <= y + 1
    // Built with the same helper as the equalities compared with it below, so that equal sides
    // give the same pointer.
    Term *eq = make_equal_with_hook(tm, fx, y);
    for (Term *t : {f_low, y_high, near}) {
        la->tell_atom(t);
    }
    la->push_backtrack_point();
    la->new_level();
    ASSERT_TRUE(la->assume_literal(make_theory_lit(f_low, false)));
    // No assumed literal links f(x) with y, so whatever the solver concludes across the two rests
    // on this equality.
    ASSERT_TRUE(la->assume_equality(ProvenEq(fx, y, make_theory_lit(reason, false))));
    ASSERT_TRUE(la->check(true));

    // f(x) <= y + 1 follows from f(x) = y: explained by the equality's
    // reason, proved over the equality's proof
    TheoryLit implied = 0;
    // Reads the queue until 0, which marks its end, and passes over other implied literals.
    for (TheoryLit l = la->next_implied(); l != 0; l = la->next_implied()) {
        if (l == make_theory_lit(near, false)) {
            implied = l;
        }
    }
    ASSERT_NE(implied, 0u) << "f(x) <= y + 1 was not implied";
    std::vector<TheoryLit> why;
    ASSERT_TRUE(la->explain(implied, true, why));
    // The bound f(x) <= 0 was assumed too but plays no part: f(x) = y alone gives f(x) <= y + 1.
    EXPECT_EQ(why, std::vector<TheoryLit>{make_theory_lit(reason, false)});
    proof::Proof *ep = la->explanation_proof(implied);
    if (auto *c = chain_of(ep)) {
        // One step for the one equality used, pairing it with the proof its own theory gave.
        ASSERT_EQ(c->steps().size(), 1u);
        EXPECT_NE(dynamic_cast<Token *>(c->steps()[0].second), nullptr);
        EXPECT_EQ(make_equal_with_hook(tm, c->steps()[0].first->lhs(), c->steps()[0].first->rhs()), eq);
    }
    // explained again: the same chain shape, not a chain of chains
    ASSERT_TRUE(la->explain(implied, true, why));
    proof::Proof *again = la->explanation_proof(implied);
    if (auto *c = chain_of(again)) {
        // The head has to be the arithmetic proof itself, wrapped for its theory. A chain here
        // would mean that the second explanation was built on top of the first.
        auto *head = dynamic_cast<dpll::proof::TheoryProof *>(c->head());
        ASSERT_NE(head, nullptr);
        EXPECT_NE(dynamic_cast<la::LaProof *>(head->get_proof()), nullptr);
    }
    // Each explanation gave a proof of its own, so each is released.
    again->release();
    ep->release();

    // a conflict through the equality: its head names the equality's atom
    la->new_level();
    // Now f(x) <= 0, f(x) = y and 1 <= y give 1 <= y <= 0. The literal is still accepted, and the
    // conflict comes only from check.
    ASSERT_TRUE(la->assume_literal(make_theory_lit(y_high, false)));
    ASSERT_FALSE(la->check(true));
    std::vector<TheoryLit> conflict;
    la->get_conflict(conflict);
    // The order of literals in a conflict is not part of what is tested, so both lists are sorted.
    std::sort(conflict.begin(), conflict.end());
    std::vector<TheoryLit> expected{make_theory_lit(f_low, false), make_theory_lit(reason, false),
                                    make_theory_lit(y_high, false)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(conflict, expected);
    proof::Proof *cp = la->conflict_proof();
    if (auto *c = chain_of(cp)) {
        ASSERT_EQ(c->steps().size(), 1u);
        auto *head = dynamic_cast<dpll::proof::TheoryProof *>(c->head());
        ASSERT_NE(head, nullptr);
        // The head records which solver made it, and that solver is the one that can export and
        // interpolate the proof inside.
        EXPECT_EQ(head->get_solver(), la.get());
        ProofManager pm(&tm, nullptr, nullptr, nullptr);
        ProofNode *n = la->export_proof(pm, head->get_proof());
        ASSERT_NE(n, nullptr);
        EXPECT_TRUE(leaves(n).count(eq)) << "the head does not name the equality";
        // the head's interpolant, with the equality on A's side
        classifier.add_formula_to_a(tm.make_and(f_low, eq));
        classifier.add_formula_to_b(y_high);
        classifier.set_class(f_low, itp::A_LOCAL);
        classifier.set_class(eq, itp::A_LOCAL);
        classifier.set_class(y_high, itp::B_LOCAL);
        // Only y is shared, since f(x) occurs in A alone. A formula such as y <= 0 fits: it
        // follows from f(x) <= 0 and f(x) = y and contradicts 1 <= y.
        testing_itp::expect_interpolant(tm, {f_low, eq}, {y_high}, la->interpolate(classifier, head->get_proof()));
    }
    cp->release();

    // an equality false by its numbers: the unit lemma of its negation over
    // the equality's proof
    la->cancel_until(0);
    la->new_level();
    const bool hook = tm.get_hook_enabled();
    tm.set_hook_enabled(false);
    Term *twice = tm.make_plus(x, x), *odd = tm.make_plus(tm.make_times(num(2), y), num(1));
    tm.set_hook_enabled(hook);
    EXPECT_FALSE(la->assume_equality(ProvenEq(twice, odd, make_theory_lit(reason, false))));
    // The refusal stands: check keeps failing until the level is cancelled.
    EXPECT_FALSE(la->check(true));
    la->get_conflict(conflict);
    EXPECT_EQ(conflict, std::vector<TheoryLit>{make_theory_lit(reason, false)});
    cp = la->conflict_proof();
    if (auto *c = chain_of(cp)) {
        ASSERT_EQ(c->steps().size(), 1u);
        // The head proves that 2x = 2y + 1 is false, and the step proves the equality from the
        // reason. Together they refute the reason, which is the whole conflict.
        auto *unit = dynamic_cast<la::LaUnitLemma *>(static_cast<dpll::proof::TheoryProof *>(c->head())->get_proof());
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->atom(), make_equal_with_hook(tm, twice, odd));
        EXPECT_TRUE(unit->negated());
    }
    cp->release();
    // The solver may still hold equalities and proofs of its own, so it is destroyed before the
    // tokens are counted.
    la.reset();
    EXPECT_EQ(live_tokens, 0) << "a proof of a handed equality was lost or kept";
}

} // namespace
