// Proofs of the LA solver's conflicts, implications and lemmas, their
// interpolants and their nodes in the proof graph.
//
// A conflict's proof is the simplex's or the integer solver's refutation of
// the conflict's constraints; a literal that its constants alone make false
// is refuted by the unit lemma of its negation. An implied literal's proof
// is the simplex's refutation of its negation with its reasons. A split
// lemma a = b or not a <= b or not b <= a carries the three atoms.
//
// A proof that uses interface equalities another theory derived (their
// constraints are hypotheses like any other) is the head of a
// theory-combination chain whose steps are those equalities with that
// theory's proofs of them. In the head's output and interpolant such a
// hypothesis stands for the equality's atom.
#include "smt/dpll/DpllProof.h"
#include "smt/itp/AtomClassifier.h"
#include "smt/itp/SymbolClass.h"
#include "smt/theory/InterfaceEq.h"
#include "smt/theory/ProofManager.h"
#include "smt/theory/TheoryCombinationChain.h"
#include "smt/theory/la/LaSolverInterface.h"
#include "smt/theory/la/itp/Interpolator.h"
#include "smt/theory/la/itp/LaItpMapper.h"
#include "smt/theory/la/itp/ProofExport.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace qsol {

bool LaSolverInterface::proofs_wanted(const LaConfig *config)
{
    // unsat cores turn proof generation on but read no theory proofs, and
    // the integer solver gives up its cuts while it writes proofs
    const Configuration *root = config && config->owner ? config->owner->owner : nullptr;
    return root && (root->interpolation || (root->proof_generation && root->unsat_core_generation == 0));
}

bool LaSolverInterface::interpolating(const LaConfig *config)
{
    const Configuration *root = config && config->owner ? config->owner->owner : nullptr;
    return root && root->interpolation;
}

namespace {

// The declared symbols (not the built-in operators) of a term.
std::unordered_set<Decl *> user_symbols(const TermManager &tm, Term *t)
{
    std::unordered_set<Decl *> out;
    std::unordered_set<Term *> seen;
    std::vector<Term *> stack{t};
    while (!stack.empty()) {
        Term *u = stack.back();
        stack.pop_back();
        if (!seen.insert(u).second) {
            continue;
        }
        if (!tm.is_internal_decl(u->get_decl())) {
            out.insert(u->get_decl());
        }
        for (Term *a : *u) {
            stack.push_back(a);
        }
    }
    return out;
}

} // namespace

bool LaSolverInterface::symbols_on_one_side(const la::LinearCombination &t) const
{
    std::unordered_set<Decl *> wanted;
    for (const auto &e : t.entries()) {
        Term *v = mapper_.term_of_var(e.var);
        if (!v) {
            return false;
        }
        const auto s = user_symbols(*term_manager, v);
        wanted.insert(s.begin(), s.end());
    }
    // A group is on one side of every partition: its vocabulary is.
    for (int g = 0; groups_ && g < groups_->num_groups(); ++g) {
        const auto &held = groups_->group(g).symbols;
        if (std::all_of(wanted.begin(), wanted.end(), [&](Decl *d) {
                const auto it = held.find(d);
                return it != held.end() && it->second > 0;
            })) {
            return true;
        }
    }
    std::unordered_set<Term *> tried;
    for (const auto &entry : simplex_.constraint_stack_) {
        const la::Literal l = mapper_.literal_of_index(entry.index);
        if (l == 0 || !tried.insert(la::literal_atom(l)).second) {
            continue;
        }
        const auto held = user_symbols(*term_manager, la::literal_atom(l));
        if (std::all_of(wanted.begin(), wanted.end(), [&](Decl *d) { return held.count(d) != 0; })) {
            return true;
        }
    }
    return false;
}

void LaSolverInterface::drop_steps(ChainSteps &steps)
{
    for (auto &[eq, p] : steps) {
        eq->dispose();
        proof::release(p);
    }
    steps.clear();
}

proof::Proof *LaSolverInterface::chained(proof::Proof *head, ChainSteps &steps)
{
    if (steps.empty()) {
        return head;
    }
    auto *chain = new proof::TheoryCombinationChain(new dpll::proof::TheoryProof(this, head));
    for (auto &[eq, p] : steps) {
        chain->add_step(eq, p);
    }
    steps.clear();
    return chain;
}

Term *LaSolverInterface::interface_eq_atom(int index) const
{
    auto it = eq_of_index_.find(index);
    if (it == eq_of_index_.end() || !it->second || mapper_.literal_of_index(index) != 0) {
        return nullptr;
    }
    return make_equal_with_hook(*term_manager, it->second->lhs(), it->second->rhs());
}

la::LaItpMapper &LaSolverInterface::itp_mapper()
{
    if (!itp_mapper_) {
        itp_mapper_ = std::make_unique<la::LaItpMapper>(*term_manager, mapper_);
        itp_mapper_->set_index_names([this](int index) { return interface_eq_atom(index); });
    }
    return *itp_mapper_;
}

void LaSolverInterface::keep_conflict_proof(la::LaProof *p)
{
    conflict_proof_.reset(proofs_ && p ? chained(p->ref(), conflict_steps_) : nullptr);
    drop_steps(conflict_steps_);
}

void LaSolverInterface::keep_unit_conflict(TheoryLit lit)
{
    drop_steps(conflict_steps_);
    // the literal is false by its numbers: its negation is a unit lemma
    conflict_proof_.reset(proofs_ ? new la::LaUnitLemma(lit ^ 1) : nullptr);
}

void LaSolverInterface::keep_false_eq_conflict(const TheoryEq &eq, proof::Proof *eq_proof)
{
    // the equality's negation holds by its numbers, and the other theory
    // proves the equality
    Term *atom = make_equal_with_hook(*term_manager, eq.lhs(), eq.rhs());
    ChainSteps steps{{eq.clone(), eq_proof}};
    conflict_proof_.reset(chained(new la::LaUnitLemma(make_theory_lit(atom, true)), steps));
}

void LaSolverInterface::chain_explanation(int index, ChainSteps &steps)
{
    auto it = explanation_proofs_.find(index);
    if (it == explanation_proofs_.end()) {
        drop_steps(steps);
        return;
    }
    // an explanation given before left its chain: rebuild it over the
    // simplex's proof
    proof::Proof *head = it->second.get();
    if (auto *c = dynamic_cast<proof::TheoryCombinationChain *>(head)) {
        head = static_cast<dpll::proof::TheoryProof *>(c->head())->get_proof();
    }
    it->second.reset(chained(head->ref(), steps));
}

void LaSolverInterface::keep_explanation_proof(int index)
{
    if (!proofs_) {
        return;
    }
    for (const auto &[k, p] : simplex_.implied_proofs_) {
        if (k == index) {
            explanation_proofs_[index].reset(p->ref());
            return;
        }
    }
    explanation_proofs_.erase(index);
}

void LaSolverInterface::keep_split_proof(Term *eq, Term *first, Term *second)
{
    lemma_proof_.reset(proofs_ ? new la::LaEqSplitLemma(eq, first, second) : nullptr);
}

void LaSolverInterface::keep_bound_def_proof(Term *eq, Term *bound)
{
    lemma_proof_.reset(proofs_ ? new la::LaEqBoundLemma(eq, bound) : nullptr);
}

void LaSolverInterface::keep_unit_lemma_proof(TheoryLit lit)
{
    lemma_proof_.reset(proofs_ ? new la::LaUnitLemma(lit) : nullptr);
}

void LaSolverInterface::keep_branch_proof(const std::vector<TheoryLit> &clause)
{
    if (!proofs_ || clause.size() < 2) {
        lemma_proof_.reset();
        return;
    }
    if (!branch_ties_.empty()) {
        lemma_proof_.reset(new laz::LaZBBLemma(clause[0], clause[1], branch_ties_));
        return;
    }
    lemma_proof_.reset(new laz::LaZBBLemma(clause[0], clause[1], clause.size() == 3 ? clause[2] : 0));
}

proof::Proof *LaSolverInterface::conflict_proof()
{
    return conflict_proof_ ? conflict_proof_->ref() : nullptr;
}

proof::Proof *LaSolverInterface::explanation_proof(TheoryLit lit)
{
    const int k = mapper_.index_of_bound_literal(static_cast<la::Literal>(lit));
    auto it = explanation_proofs_.find(k);
    return it == explanation_proofs_.end() ? nullptr : it->second->ref();
}

proof::Proof *LaSolverInterface::lemma_proof(std::int32_t)
{
    return lemma_proof_.release();
}

// --- interpolation

namespace {

Term *literal_term(TermManager &tm, TheoryLit l)
{
    Term *atom = theory_lit_atom(l);
    return theory_lit_negated(l) ? tm.make_not(atom) : atom;
}

// A literal of a refuted set that belongs to A: its atom was classified A.
bool atom_in_a(const itp::TermClassifier &c, Term *atom)
{
    return c.classify(atom) == itp::A_LOCAL;
}

bool over_shared_symbols(itp::TermClassifier &c, Term *t) { return itp::symbol_class(c, t) == itp::AB_COMMON; }

// The interpolant of a refuted set of literals that hold together in no
// model of the theory, where every literal of A shares all its symbols with
// B when both sides have some: the conjunction of the A literals.
Term *literal_set_interpolant(itp::TermClassifier &c, const std::vector<TheoryLit> &refuted)
{
    TermManager &tm = c.term_manager();
    std::vector<Term *> a;
    bool any_b = false;
    for (TheoryLit l : refuted) {
        if (atom_in_a(c, theory_lit_atom(l))) {
            a.push_back(literal_term(tm, l));
        } else {
            any_b = true;
        }
    }
    if (!any_b) {
        return tm.make_false();
    }
    Term *itp = tm.make_true();
    for (Term *t : a) {
        if (!over_shared_symbols(c, t)) {
            throw TheorySolver::error("la: AB-mixed term in a lemma to interpolate");
        }
        itp = tm.make_and(itp, t);
    }
    return itp;
}

} // namespace

Term *LaSolverInterface::interpolate(itp::TermClassifier &classifier, proof::Proof *p)
{
    TermManager &tm = *term_manager;
    if (auto *u = dynamic_cast<la::LaUnitLemma *>(p)) {
        return literal_set_interpolant(classifier, {u->literal ^ 1});
    }
    if (auto *s = dynamic_cast<la::LaEqSplitLemma *>(p)) {
        return literal_set_interpolant(
            classifier,
            {make_theory_lit(s->equality, true), make_theory_lit(s->first, false), make_theory_lit(s->second, false)});
    }
    if (auto *d = dynamic_cast<la::LaEqBoundLemma *>(p)) {
        return literal_set_interpolant(classifier, {make_theory_lit(d->equality, false), make_theory_lit(d->bound, true)});
    }
    if (auto *b = dynamic_cast<laz::LaZBBLemma *>(p)) {
        try {
            return la::Interpolator::itp_bb_lemma(tm, classifier, *b);
        } catch (const la::Interpolator::error &e) {
            throw error(std::string("la: ") + e.what());
        }
    }
    auto *lp = dynamic_cast<la::LaProof *>(p);
    if (!lp) {
        throw error("la: interpolation of a proof of another theory");
    }
    la::LaItpMapper &names = itp_mapper();
    // the halves of a split equality are judged by their symbols
    auto is_a = [&](int index) {
        const la::Literal l = names.literal_of_index(index);
        if (l == 0) {
            return false;
        }
        Term *atom = la::literal_atom(l);
        const itp::TermClass k = classifier.classify(atom);
        return (k == itp::UNKNOWN ? classifier.classify_deep(atom) : k) == itp::A_LOCAL;
    };
    auto var_class = [&](int var) {
        Term *t = names.term_of_var(var);
        return t ? classifier.classify_deep(t, false) : itp::AB_COMMON;
    };
    la::SimplexItpContext context(simplex_, slacks_, is_a, var_class);
    la::Interpolator interpolator(config_->interpolation_laz_use_floor, config_->interpolation_mode);
    Term *itp;
    try {
        itp = names.to_term(interpolator.get_interpolant(context, lp));
    } catch (const la::Interpolator::error &e) {
        throw error(std::string("la: ") + e.what());
    }
    // a partial interpolant speaks of the symbols both sides share only
    if (!over_shared_symbols(classifier, itp)) {
        throw error("la: AB-mixed term in the interpolant");
    }
    return itp;
}

std::pair<proof::Proof *, proof::Proof *> LaSolverInterface::split_proof(itp::TermClassifier &classifier,
                                                                         proof::Proof *p, EqSubstMap &map)
{
    auto *lp = dynamic_cast<la::LaProof *>(p);
    // a refutation over literals of one side each needs no split; one over
    // an interface equality that was split into two halves (the only
    // entries of the map) sums the halves instead
    if (!lp || map.empty() || dynamic_cast<la::LaUnitLemma *>(p) || dynamic_cast<la::LaEqSplitLemma *>(p) ||
        dynamic_cast<la::LaEqBoundLemma *>(p)) {
        return {p ? p->ref() : nullptr, nullptr};
    }
    la::LaItpMapper &names = itp_mapper();
    la::ClassifierItpContext context(simplex_, slacks_, names, classifier);
    la::Interpolator interpolator(config_->interpolation_laz_use_floor, config_->interpolation_mode);
    try {
        auto [a, b] = interpolator.split_proof(context, names, classifier, lp, map);
        return {a, b};
    } catch (const la::Interpolator::error &e) {
        throw error(std::string("la: ") + e.what());
    }
}

// --- proof output

ProofNode *LaSolverInterface::export_proof(ProofManager &pm, proof::Proof *p)
{
    if (!p) {
        return nullptr;
    }
    if (ProofNode *n = pm.find(p)) {
        return n;
    }
    TermManager &tm = *term_manager;
    ProofNode *n = nullptr;
    if (auto *u = dynamic_cast<la::LaUnitLemma *>(p)) {
        n = pm.make_rule("la-unit", {pm.make_term(literal_term(tm, u->literal))});
    } else if (auto *lp = dynamic_cast<la::LaProof *>(p)) {
        la::LaProofExporter exporter(tm, mapper_, &slacks_);
        exporter.set_index_names([this](int index) { return interface_eq_atom(index); });
        n = exporter.export_proof(pm, lp);
    }
    if (n) {
        pm.record(p, n);
    }
    return n;
}

} // namespace qsol
