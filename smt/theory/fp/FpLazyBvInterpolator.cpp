// Interpolants of the lazy floating-point solver's conflicts: equality
// substitution, else a refutation by the interval search.
#include "smt/theory/fp/FpLazyBvInterpolator.h"

#include "smt/env/Configuration.h"
#include "smt/itp/EqSubstInterpolator.h"
#include "smt/proof/ProofManager.h"
#include "smt/theory/fp/FpAcdclSolver.h"

namespace qsol::fp {

FpBvProof::~FpBvProof() = default;

ProofNode *FpBvProof::export_node(ProofManager &pm, TermManager &tm)
{
    if (ProofNode *n = pm.find(this)) {
        return n;
    }
    std::vector<ProofNode *> leaves;
    for (TheoryLit l : literals) {
        Term *atom = theory_lit_atom(l);
        leaves.push_back(pm.make_term(theory_lit_negated(l) ? tm.make_not(atom) : atom));
    }
    ProofNode *n = pm.make_rule("fp-conflict", leaves);
    pm.record(this, n);
    return n;
}
FpLazyBvInterpolator::error::~error() = default;

FpLazyBvInterpolator::FpLazyBvInterpolator(TermManager &tm, bool eq_inlining, int algorithm)
    : term_manager_(tm), eq_inlining_(eq_inlining), algorithm_(algorithm)
{
}

FpLazyBvInterpolator *FpLazyBvInterpolator::from_option(TermManager &tm, int mode)
{
    // 0..5: (inlining, McMillan), (McMillan), (inlining, symmetric), ...;
    // any other value, read as unsigned: McMillan, inlining on even values
    const auto m = static_cast<unsigned>(mode);
    if (m <= 5) {
        return new FpLazyBvInterpolator(tm, m % 2 == 0, static_cast<int>(m / 2));
    }
    return new FpLazyBvInterpolator(tm, (m & 1) == 0, 0);
}

Term *FpLazyBvInterpolator::interpolate(itp::TermClassifier &classifier, proof::Proof *p)
{
    classifier_ = &classifier;
    auto *conflict = dynamic_cast<FpBvProof *>(p);
    if (!conflict) {
        throw error("not a proof of the lazy floating-point solver");
    }
    if (eq_inlining_) {
        if (Term *t = eq_subst_interpolant(conflict->literals)) {
            return t;
        }
    }
    return interval_interpolant(conflict->literals);
}

Term *FpLazyBvInterpolator::eq_subst_interpolant(const std::vector<TheoryLit> &conflict)
{
    std::vector<TheoryLit> a, b;
    for (TheoryLit l : conflict) {
        switch (classifier_->classify(theory_lit_atom(l))) {
        case itp::A_LOCAL:
            a.push_back(l);
            break;
        case itp::B_LOCAL:
        case itp::AB_COMMON:
            b.push_back(l);
            break;
        default:
            throw error("bad status hyp");
        }
    }
    itp::EqSubstInterpolator substitution(term_manager_, *classifier_);
    return substitution.interpolate(a, b);
}

Term *FpLazyBvInterpolator::interval_interpolant(const std::vector<TheoryLit> &conflict)
{
    Configuration config;
    config.proof_generation = true;
    config.interpolation = true;
    FpConfig &fp = config.theory.fp;
    fp.mode = 2;
    fp.interpolation_mode = 2 * (algorithm_ >= 0 && algorithm_ <= 2 ? algorithm_ : 0);
    fp.acdcl_single_propagation_limit = 100;
    FpAcdclSolver solver(&fp, &term_manager_);
    for (TheoryLit l : conflict) {
        // a literal the interval search does not take (a bit shared with
        // the bit-vector solver) cannot take part in its refutation
        if (solver.tell_atom(theory_lit_atom(l)).owned) {
            solver.assume_literal(l);
        }
    }
    if (solver.check(false)) {
        throw error("Impossible to get an unsat proof with ACDCL");
    }
    proof::ProofPtr proof(solver.conflict_proof());
    if (proof) {
        if (Term *t = solver.interpolate(*classifier_, proof.get())) {
            return t;
        }
    }
    throw error("Impossible to get an interpolant with ACDCL");
}

} // namespace qsol::fp
