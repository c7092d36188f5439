// Export of LA proofs to the proof DAG: the rule of every kind of node with
// its children, shared sub-proofs exported once, unexportable nodes, and
// real conflicts of the simplex and of the integer branch and bound whose
// exported leaves are exactly literals of the conflict (or branch atoms).
#include "smt/theory/la/SlackTable.h"
#include "smt/theory/la/Solver.h"
#include "smt/theory/la/itp/ProofExport.h"
#include "smt/theory/la/laz/LaZProof.h"
#include "smt/theory/la/laz/Solver.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>

using namespace qsol;
using namespace qsol::la;

namespace {

// Fixture whose member order matters, since members are initialised in the order declared: mapper
// and exporter take tm, slacks takes mapper, exporter also takes mapper and slacks, and x and y
// call var(), which already uses tm.
struct Env {
    TermManager tm;
    LinearTermMapper mapper{tm};
    Solver simplex{true, 0};
    SlackTable slacks{mapper};
    ProofManager pm{&tm, nullptr, nullptr, nullptr};
    LaProofExporter exporter{tm, mapper, &slacks};
    Term *x = var("x");
    Term *y = var("y");
    // Both x and y get the integer type, so every atom the tests build is over integer terms.
    Term *var(const char *name) { return tm.make_constant(tm.make_symbol(name, tm.get_int_type())); }
    Term *num(long v) { return tm.make_int_number(v); }
    // Maps the atom's literal, tells and asserts it; its constraint index.
    int assert_literal(Term *atom, bool negated, bool push = true)
    {
        Constraint c;
        // The call fills c as well as returning the index, and the same index then names the
        // constraint to the slack table, the simplex and the proof objects.
        const int index = mapper.map_literal(atom, negated, &c, true);
        slacks.tell(simplex, index, c, true);
        // With push false the simplex is told of the constraint but does not assert it. That is
        // enough for proofs built by hand, which need only a valid index, and it lets
        // contradictory atoms be registered side by side.
        if (push) {
            simplex.push_constraint(index);
        }
        return index;
    }
    // Renders a node as nested text so that one string comparison checks rule names, child order
    // and coefficients together. A node carrying a term prints as that term alone, and a null node
    // prints as "null", which is how the tables express a refused export.
    std::string text(ProofManager::Node *n)
    {
        if (!n) {
            return "null";
        }
        if (n->term()) {
            return tm.term_to_string(n->term());
        }
        std::string s = std::string(n->name()) + "(";
        for (std::size_t i = 0; i < n->arity(); ++i) {
            s += (i ? ", " : "") + text(n->child(i));
        }
        return s + ")";
    }
};

// Every leaf that is not a numeral.
void atoms_of(ProofManager::Node *n, TermManager &tm, std::set<Term *> &out)
{
    if (n->term()) {
        Number v;
        // Coefficients and directions are leaves too, such as the 2 in la-comb(1, ..., 2, ...), so
        // they are dropped here. A shared sub-proof is walked once per parent, but the set keeps
        // each term once.
        if (!tm.term_is_number(n->term()->get_decl(), &v)) {
            out.insert(n->term());
        }
        return;
    }
    for (auto *c : *n) {
        atoms_of(c, tm, out);
    }
}

TEST(LaProofExport, RulesOfEveryNode)
{
    Env e;
    Term *a = e.tm.make_leq(e.x, e.num(3));
    Term *b = e.tm.make_leq(e.num(5), e.x);
    Term *q = e.tm.make_equal(e.x, e.y);
    // The four indices are only registered: x <= 3 and 5 <= x contradict each other, and ib and nb
    // are the two signs of one atom.
    const int ia = e.assert_literal(a, false, false);
    const int ib = e.assert_literal(b, false, false);
    const int nb = e.assert_literal(b, true, false);
    const int iq = e.assert_literal(q, false, false);
    // Expected strings are assembled with the term manager's own printer, so the cases check the
    // structure of the export and not how terms are spelled.
    const std::string A = e.tm.term_to_string(a), B = e.tm.term_to_string(b), Q = e.tm.term_to_string(q);
    const std::string notB = e.tm.term_to_string(e.tm.make_not(b));
    const std::string notQ = e.tm.term_to_string(e.tm.make_not(q));
    const std::string notA = e.tm.term_to_string(e.tm.make_not(a));
    struct Case {
        const char *name;
        std::function<LaProof *()> make;
        std::string expected;
    };
    // A null coefficient is expected to print as 1. An implied literal is expected as its opposite
    // hypothesis: direction 1 on Q becomes -1 on not Q, and the index of not B becomes B. One leaf
    // that cannot be exported, such as index 999, makes the whole result null.
    const std::vector<Case> cases = {
        {"hypothesis", [&] { return new LaHyp(ia, 0); }, "la-hyp(" + A + ")"},
        {"negated hypothesis", [&] { return new LaHyp(nb, 0); }, "la-hyp(" + notB + ")"},
        {"equality direction", [&] { return new LaHyp(iq, -1); }, "la-hyp-eq(-1, " + Q + ")"},
        {"combination with implicit coefficients",
         [&] { return new LaComb(nullptr, new LaHyp(ia, 0), new Number(2L), new LaHyp(ib, 0)); },
         "la-comb(1, la-hyp(" + A + "), 2, la-hyp(" + B + "))"},
        {"implied equality direction", [&] { return new LaCombImp(iq, 1, new LaHyp(ia, 0)); },
         "la-comb(1, la-hyp-eq(-1, " + notQ + "), 1, la-hyp(" + A + "))"},
        {"implied negated literal", [&] { return new LaCombImp(nb, 0, new LaHyp(ia, 0)); },
         "la-comb(1, la-hyp(" + B + "), 1, la-hyp(" + A + "))"},
        {"disequality split", [&] { return new LaNeq(iq, new LaHyp(ia, 0), new LaHyp(ib, 0)); },
         "la-neq(" + Q + ", la-hyp(" + A + "), la-hyp(" + B + "))"},
        {"interpolator hypothesis", [&] { return new LaFakeHyp(ia, 0, nullptr); }, "null"},
        {"integer equalities",
         [&] {
             // Each entry is index, second index, coefficient, and is printed coefficient first. A
             // second index of 0 adds no child, while {ib, ia, -1} yields -1, B, A.
             return new laz::LaZEqSubProof({{iq, 0, Number(2L)}, {ib, ia, Number(-1L)}});
         },
         "la-dioph(2, " + Q + ", -1, " + B + ", " + A + ")"},
        {"tightened constraint",
         [&] {
             // The last argument, 3, comes first in the output, followed by the main constraint
             // with its coefficient 2 and then the equality with -1.
             return new laz::LaZTighteningProof(ia, Number(2L), {{iq, 0, Number(-1L)}}, Number(3L));
         },
         "la-tight(3, 2, " + A + ", -1, " + Q + ")"},
        {"branch lemma", [&] { return new laz::LaZBBLemma(make_literal(a, false), make_literal(b, true)); },
         "la-branch-and-bound-lemma(" + A + ", " + notB + ")"},
        {"branch lemma of three literals",
         [&] { return new laz::LaZBBLemma(make_literal(a, false), make_literal(b, false), make_literal(q, true)); },
         "la-branch-and-bound-lemma(" + A + ", " + B + ", " + notQ + ")"},
        {"branch lemma over a row tied by an equality and by two bounds",
         [&] {
             // The literals of the ties follow the two branch literals in order: the equality tie
             // adds one, not Q, and the tie by two bounds adds both not A and not B.
             return new laz::LaZBBLemma(make_literal(a, false), make_literal(b, false),
                                        {{make_literal(q, true), nullptr, Number(0L)},
                                         {make_literal(a, true), nullptr, Number(0L), make_literal(b, true)}});
         },
         "la-branch-and-bound-lemma(" + A + ", " + B + ", " + notQ + ", " + notA + ", " + notB + ")"},
        {"branch lemma without its second literal", [&] { return new laz::LaZBBLemma(make_literal(a, false), 0); },
         "null"},
        {"equality split lemma", [&] { return new LaEqSplitLemma(q, a, b); },
         "la-spliteq(" + Q + ", " + A + ", " + B + ")"},
        {"index without a literal", [&] { return new LaComb(nullptr, new LaHyp(ia, 0), nullptr, new LaHyp(999, 0)); },
         "null"},
    };
    for (const Case &c : cases) {
        LaProof *p = c.make();
        // Each case gets a manager with no nodes recorded by earlier cases, while the exporter and
        // the registered atoms are shared by all of them.
        ProofManager pm(&e.tm, nullptr, nullptr, nullptr);
        EXPECT_EQ(e.text(e.exporter.export_proof(pm, p)), c.expected) << c.name;
        p->release();
    }
}

TEST(LaProofExport, SharedSubProofsOnce)
{
    Env e;
    const int ia = e.assert_literal(e.tm.make_leq(e.x, e.num(3)), false, false);
    auto *h = new LaHyp(ia, 0);
    // A combination takes over one reference per child, and h fills two places, so it needs a
    // second reference beside the one from its creation.
    h->add_ref();
    auto *root = new LaComb(nullptr, h, new Number(3L), h);
    ProofManager::Node *n = e.exporter.export_proof(e.pm, root);
    ASSERT_NE(n, nullptr);
    // Children alternate between coefficient and sub-proof: 1, h, 3, h. Positions 1 and 3 must
    // therefore be the very same node, not two equal ones.
    EXPECT_EQ(n->child(1), n->child(3));
    const int made = e.pm.num_nodes();
    EXPECT_EQ(e.exporter.export_proof(e.pm, root), n) << "a second request finds the recorded node";
    EXPECT_EQ(e.pm.num_nodes(), made);
    root->release(); // the manager keeps what it recorded alive
    EXPECT_EQ(e.text(n->child(1)), "la-hyp(" + e.tm.term_to_string(e.tm.make_leq(e.x, e.num(3))) + ")");
}

TEST(LaProofExport, SimplexConflict)
{
    Env e;
    // x + y <= 2, x >= 2, y >= 1: contradictory.
    Term *s = e.tm.make_leq(e.tm.make_plus(e.x, e.y), e.num(2));
    Term *lx = e.tm.make_leq(e.num(2), e.x);
    Term *ly = e.tm.make_leq(e.num(1), e.y);
    e.assert_literal(s, false);
    e.assert_literal(lx, false);
    e.assert_literal(ly, false);
    // The two lower bounds give x + y >= 3 against the upper bound 2, so the check has to fail
    // before there is a conflict proof to export.
    ASSERT_FALSE(e.simplex.check(false));
    ASSERT_NE(e.simplex.conflict_proof_, nullptr);
    ProofManager::Node *n = e.exporter.export_proof(e.pm, e.simplex.conflict_proof_);
    ASSERT_NE(n, nullptr);
    std::set<Term *> leaves, expected;
    atoms_of(n, e.tm, leaves);
    for (int i : e.simplex.conflict_) {
        const Literal l = e.mapper.literal_of_index(i);
        // A literal is the atom's address with the sign kept in the lowest bit, so clearing that
        // bit gives back the term.
        Term *atom = reinterpret_cast<Term *>(l & ~static_cast<Literal>(1));
        expected.insert(literal_negated(l) ? e.tm.make_not(atom) : atom);
    }
    // Comparing the sets for equality works both ways: no leaf may come from outside the conflict,
    // and no conflict literal may be missing from the proof.
    EXPECT_EQ(leaves, expected) << e.text(n);
}

TEST(LaProofExport, IntegerBranchAndBound)
{
    Env e;
    laz::Solver z(e.simplex, e.slacks, true, 3);
    // Integrality has to be declared for both variables, since over the rationals x = 1/2, y = 0
    // satisfies all the constraints asserted below.
    z.set_integer_var(e.mapper.var_of_term(e.x, false));
    z.set_integer_var(e.mapper.var_of_term(e.y, false));
    // 2x - 2y = 1 has no integer solution; with 0 <= x <= 3 branching refutes it.
    std::vector<int> told;
    told.push_back(e.assert_literal(
        e.tm.make_equal(e.tm.make_plus(e.tm.make_times(e.num(2), e.x), e.tm.make_times(e.num(-2), e.y)), e.num(1)),
        false));
    told.push_back(e.assert_literal(e.tm.make_leq(e.num(0), e.x), false));
    told.push_back(e.assert_literal(e.tm.make_leq(e.x, e.num(3)), false));
    // The left side of the equality is even and the right side is 1, so reasoning on the equality
    // alone could refute it. Turning elimination off before the check leaves the work to
    // branching: x = 0, 1, 2, 3 would need y = -1/2, 1/2, 3/2, 5/2.
    z.set_equality_elimination(false);
    ASSERT_EQ(z.check(0), laz::Solver::UNSAT);
    // Taking the proof hands its reference to the test, hence the release at the end.
    LaProof *p = z.take_conflict_proof();
    ASSERT_NE(p, nullptr);
    ProofManager::Node *n = e.exporter.export_proof(e.pm, p);
    ASSERT_NE(n, nullptr) << "every branch hypothesis finds its branch atom";
    const std::string text = e.text(n);
    // The opening parenthesis is part of the search, so a la-branch-and-bound-lemma node does not
    // satisfy it.
    EXPECT_NE(text.find("la-branch-and-bound("), std::string::npos) << text;
    std::set<Term *> leaves, allowed;
    atoms_of(n, e.tm, leaves);
    for (int i : z.conflict()) {
        const Literal l = e.mapper.literal_of_index(i);
        allowed.insert(reinterpret_cast<Term *>(l & ~static_cast<Literal>(1)));
    }
    for (Term *t : leaves) {
        // Branch atoms arise during the search and need not be in the conflict. They are
        // recognised by "<=" in their text, so a leaf without it, such as an equality, must be an
        // atom of the conflict.
        const bool branch_atom = e.tm.term_to_string(t).find("<=") != std::string::npos;
        EXPECT_TRUE(allowed.count(t) != 0 || branch_atom) << e.tm.term_to_string(t);
    }
    p->release();
}

} // namespace
