// The lazy bit-blasting floating-point solver.
#include "smt/theory/fp/FpBvLazySolver.h"

#include "smt/dpll/DpllProof.h"
#include "smt/itp/EqSubstMap.h"
#include "smt/proof/ProofManager.h"
#include "smt/proof/TheoryCombinationChain.h"
#include "smt/theory/InterfaceEq.h"
#include "smt/theory/bv/BvValueComputer.h"
#include "smt/theory/fp/FpBlasting.h"
#include "smt/theory/fp/FpTermPredicates.h"

#include <algorithm>

namespace qsol::fp {

using bv::BitLit;
using bv::BitVec;

// Bit values from the inner engine's last model.
class FpBvLazySolver::Values : public bv::BitValues {
public:
    explicit Values(FpBvLazySolver &owner) : owner_(owner) {}
    int literal_value(BitLit l) override
    {
        lbool v = owner_.inner_->model_value((l < 0 ? -l : l) - 2);
        if (lbool_undef(v)) {
            return -1;
        }
        return ((v == l_True) != (l < 0)) ? 1 : 0;
    }
    int atom_value(Term *) override { return -1; }

private:
    FpBvLazySolver &owner_;
};

FpBvLazySolver::FpBvLazySolver(FpConfig *options, TermManager *tm)
    : TheorySolver(tm), options_(options), simplifier_(bv_terms_), encoder_(*tm, bv_terms_),
      inner_config_(options->bv.lazydpll), inner_(std::make_unique<DpllSolver>(&inner_config_, &bv_terms_)),
      blaster_(bv::make_word_clausifier(&bv_terms_, options->bv.bit_blast_mode)), sink_(inner_.get())
{
    bv_terms_.set_hook(&simplifier_);
    bv_terms_.set_hook_enabled(true);
    encoder_.set_peer(this);
}

FpBvLazySolver::~FpBvLazySolver()
{
    proof::release(conflict_proof_);
    for (TheoryEq *e : eq_objects_) {
        e->dispose();
    }
    if (conflict_eq_) {
        conflict_eq_->dispose();
    }
}

void FpBvLazySolver::set_logger(LogStream *l)
{
    TheorySolver::set_logger(l);
    if (l) {
        blaster_->set_logger(l);
        encoder_.set_logger(l);
    }
}

void FpBvLazySolver::set_termination_test(TerminationTest *test)
{
    TheorySolver::set_termination_test(test);
    blaster_->set_termination_test(test);
    inner_->set_termination_test(test);
}

BitLit FpBvLazySolver::encode(Term *t, bool *fresh_bits)
{
    std::vector<Term *> side;
    Term *q = encoder_.encode(t, side);
    if (fresh_bits) {
        *fresh_bits = !blaster_->has_bits(q);
    }
    blast_encoding_parts(encoder_, side, *blaster_, sink_);
    BitLit b = bv_terms_.get_bool_type() == q->get_type() ? blaster_->clausify(q, sink_) : bv::LIT_NONE;
    std::vector<Term *> fresh;
    if (combination_ && encoder_.take_new_bv_terms(fresh)) {
        for (Term *v : fresh) {
            combination_->tell_interface_term(v);
            new_interface_term(v);
        }
    }
    return b;
}

void FpBvLazySolver::encode_pending()
{
    while (!pending_.empty()) {
        Term *t = pending_.front();
        pending_.pop_front();
        if (!atom_lits_.count(t)) {
            const bool encoded = encoder_.get_encoding(t) != nullptr;
            bool fresh_bits = false;
            atom_lits_[t] = encode(t, &fresh_bits);
            if (!encoded) {
                own_encoding_.insert(t);
            }
            if (fresh_bits) {
                own_bits_.insert(t);
            }
        }
    }
}

TellAtomResult FpBvLazySolver::tell_atom(Term *atom)
{
    if (!is_fp_atom(*term_manager, atom)) {
        return {false, false};
    }
    last_atom_ = atom;
    pending_.push_back(atom);
    return {true, true};
}

void FpBvLazySolver::retract_atom(Term *atom)
{
    atom_lits_.erase(atom);
    // An atom whose encoding another atom's circuit shares (an infinity
    // test inside a product, say) leaves it alone: taking it back forgot
    // the bits of that circuit, and its model values with them.
    if (Term *q = encoder_.get_encoding(atom)) {
        if (own_bits_.count(atom) && blaster_->has_bits(q)) {
            blaster_->retract_to(q);
        }
        if (own_encoding_.count(atom)) {
            encoder_.backtrack_to(atom);
        }
    }
    own_bits_.erase(atom);
    own_encoding_.erase(atom);
    last_atom_ = nullptr;
    if (atom == interface_anchor_) {
        interface_seen_ = false;
        interface_anchor_ = nullptr;
    }
    auto it = std::find(pending_.begin(), pending_.end(), atom);
    if (it != pending_.end()) {
        pending_.erase(it, pending_.end());
    }
}

void FpBvLazySolver::new_level()
{
    levels_.push_back(trail_.size());
    eq_marks_.push_back(eq_objects_.size());
}

void FpBvLazySolver::cancel_until(unsigned level)
{
    if (level >= levels_.size()) {
        return;
    }
    while (trail_.size() > levels_[level]) {
        assigned_.erase(theory_lit_atom(trail_.back()));
        trail_.pop_back();
    }
    while (eq_objects_.size() > eq_marks_[level]) {
        TheoryEq *e = eq_objects_.back();
        eq_objects_.pop_back();
        for (auto it = eq_by_term_.begin(); it != eq_by_term_.end(); ++it) {
            if (it->second == e) {
                eq_by_term_.erase(it);
                break;
            }
        }
        e->dispose();
    }
    levels_.resize(level);
    eq_marks_.resize(level);
}

void FpBvLazySolver::push_backtrack_point()
{
    encode_pending();
    inner_->push_backtrack_point();
    blaster_->push_scope();
    link_marks_.push_back(links_.size());
    if (combination_) {
        combination_->push();
    }
}

// The combination forgets the interface terms of the scope with it: their
// shared bit variables go with the main engine's scope. The links made in
// the scope go too: their inner bits are variables of the inner scope, whose
// numbers the next encoding reuses for other bits (a stale link pinned
// those to the word's current values).
void FpBvLazySolver::pop_backtrack_point()
{
    if (combination_) {
        combination_->pop();
    }
    inner_->pop_backtrack_point();
    blaster_->pop_scope();
    if (!link_marks_.empty()) {
        links_.resize(link_marks_.back());
        link_marks_.pop_back();
    }
}

bool FpBvLazySolver::assume_literal(TheoryLit lit)
{
    trail_.push_back(lit);
    assigned_[theory_lit_atom(lit)] = !theory_lit_negated(lit);
    return true;
}

bool FpBvLazySolver::assume_equality(const TheoryEq &eq)
{
    TermManager &tm = *term_manager;
    Type *type = eq.lhs()->get_type();
    if (!interface_seen_ || !(tm.is_fp_type(type) || type == tm.get_fprounding_type())) {
        return true;
    }
    Term *q = make_equal_with_hook(tm, eq.lhs(), eq.rhs());
    if (q == tm.make_true()) {
        return true;
    }
    if (q == tm.make_false()) {
        if (conflict_eq_) {
            conflict_eq_->dispose();
        }
        conflict_eq_ = eq.clone();
        return false;
    }
    pending_.push_back(q);
    assume_literal(make_theory_lit(q, false));
    TheoryEq *copy = eq.clone();
    eq_objects_.push_back(copy);
    eq_by_term_[q] = copy;
    return true;
}

bool FpBvLazySolver::check(bool partial)
{
    if (conflict_eq_) {
        return false;
    }
    if (partial) {
        return true;
    }
    ++calls_;
    encode_pending();
    std::vector<int> assumptions;
    std::unordered_map<int, TheoryLit> by_engine_lit;
    auto assume = [&](BitLit b, TheoryLit l) {
        if (b == bv::LIT_TRUE || b == bv::LIT_NONE) {
            return true;
        }
        if (b == bv::LIT_FALSE) {
            conflict_.assign({l});
            return false;
        }
        int e = bv::engine_lit_of(b);
        assumptions.push_back(e);
        by_engine_lit.emplace(e, l);
        return true;
    };
    for (TheoryLit l : trail_) {
        auto it = atom_lits_.find(theory_lit_atom(l));
        if (it != atom_lits_.end() && !assume(theory_lit_negated(l) ? -it->second : it->second, l)) {
            return false;
        }
    }
    // the bits shared with the bit-vector solver, as the main engine has them
    std::vector<Term *> atoms;
    std::vector<int> values;
    for (auto &[main, bits] : links_) {
        combination_->get_bit_atoms(main, atoms);
        combination_->get_bit_values(main, values);
        for (std::size_t i = 0; i < atoms.size() && i < bits.size() && i < values.size(); ++i) {
            if (values[i] < 0 || !atoms[i]) {
                continue;
            }
            BitLit b = values[i] ? bits[i] : -bits[i];
            if (!assume(b, make_theory_lit(atoms[i], values[i] == 0))) {
                return false;
            }
        }
    }
    if (inner_->solve(assumptions)) {
        return true;
    }
    conflict_.clear();
    for (int c : inner_->get_conflict()) {
        auto it = by_engine_lit.find(lit_neg(c));
        if (it != by_engine_lit.end()) {
            conflict_.push_back(it->second);
        }
    }
    return false;
}

bool FpBvLazySolver::proofs_on() const
{
    return options_->owner && options_->owner->owner && options_->owner->owner->proof_generation;
}

void FpBvLazySolver::set_conflict_proof(proof::Proof *p)
{
    proof::release(conflict_proof_);
    conflict_proof_ = p;
}

// An equality the combination asserted stands in the conflict for the
// literals that explain it; with proofs on, the conflict's proof becomes the
// head of a chain whose steps prove those equalities.
void FpBvLazySolver::get_conflict(std::vector<TheoryLit> &out)
{
    set_conflict_proof(nullptr);
    out.clear();
    const bool proofs = proofs_on();
    if (conflict_eq_) {
        proof::Proof *eq_proof = nullptr;
        conflict_eq_->explain(out, proofs ? &eq_proof : nullptr);
        if (proofs) {
            // the equality's negation holds by the floating-point semantics
            auto *head = new FpBvProof;
            Term *q = make_equal_with_hook(*term_manager, conflict_eq_->lhs(), conflict_eq_->rhs());
            head->literals.push_back(make_theory_lit(q, false));
            auto *chain = new proof::TheoryCombinationChain(new dpll::proof::TheoryProof(this, head));
            chain->add_step(conflict_eq_->clone(), eq_proof);
            set_conflict_proof(chain);
        }
        conflict_eq_->dispose();
        conflict_eq_ = nullptr;
        return;
    }
    FpBvProof *head = proofs ? new FpBvProof : nullptr;
    proof::TheoryCombinationChain *chain = nullptr;
    for (TheoryLit l : conflict_) {
        if (head) {
            head->literals.push_back(l);
        }
        auto eq = eq_by_term_.find(theory_lit_atom(l));
        std::vector<TheoryLit> expl;
        proof::Proof *eq_proof = nullptr;
        if (!theory_lit_negated(l) && eq != eq_by_term_.end() && eq->second->explain(expl, head ? &eq_proof : nullptr)) {
            out.insert(out.end(), expl.begin(), expl.end());
            if (head) {
                if (!chain) {
                    chain = new proof::TheoryCombinationChain(new dpll::proof::TheoryProof(this, head));
                }
                chain->add_step(eq->second->clone(), eq_proof);
            }
        } else {
            out.push_back(l);
        }
    }
    if (head) {
        set_conflict_proof(chain ? static_cast<proof::Proof *>(chain) : head);
    }
}

proof::Proof *FpBvLazySolver::conflict_proof()
{
    proof::Proof *p = conflict_proof_;
    conflict_proof_ = nullptr;
    return p;
}

Term *FpBvLazySolver::interpolate(itp::TermClassifier &classifier, proof::Proof *p)
{
    if (!interpolator_) {
        interpolator_.reset(FpLazyBvInterpolator::from_option(*term_manager, options_->interpolation_mode));
    }
    return interpolator_->interpolate(classifier, p);
}

// A conflict is split by dividing each equality the split map divides into
// its two halves through the middle term (a = c and c = b for a = b); the
// conflict over the halves is the first part, and there is no second one.
// A divided equality among the negated literals is not split.
std::pair<proof::Proof *, proof::Proof *> FpBvLazySolver::split_proof(itp::TermClassifier &, proof::Proof *p,
                                                                      EqSubstMap &map)
{
    auto *conflict = dynamic_cast<FpBvProof *>(p);
    if (!conflict) {
        throw error("FpBvLazySolver::split_mixed_proof unimplemented");
    }
    auto *halves = new FpBvProof;
    for (TheoryLit l : conflict->literals) {
        const EqSubstMap::Entry *e = map.lookup(theory_lit_atom(l));
        if (!e) {
            halves->literals.push_back(l);
            continue;
        }
        if (theory_lit_negated(l)) {
            halves->release();
            throw error("FpBvLazySolver::split_mixed_proof unimplemented");
        }
        halves->literals.push_back(make_theory_lit(make_equal_with_hook(*term_manager, e->a, e->c), false));
        halves->literals.push_back(make_theory_lit(make_equal_with_hook(*term_manager, e->c, e->b), false));
    }
    return {halves, nullptr};
}

ProofNode *FpBvLazySolver::export_proof(ProofManager &pm, proof::Proof *p)
{
    if (ProofNode *n = pm.find(p)) {
        return n;
    }
    auto *conflict = dynamic_cast<FpBvProof *>(p);
    return conflict ? conflict->export_node(pm, *term_manager) : nullptr;
}

Term *FpBvLazySolver::value_of(Term *t)
{
    Term *p = encoder_.get_encoding(t);
    if (!p) {
        return nullptr;
    }
    Values values(*this);
    bv::BvValueComputer computer(&bv_terms_, blaster_.get(), &values, &simplifier_);
    Term *v = computer.compute_value(p, true);
    return v && bv_terms_.term_is_number(v->get_decl()) ? v : nullptr;
}

Term *FpBvLazySolver::model_value(Term *t)
{
    Term *v = value_of(t);
    Number word;
    return v && bv_terms_.term_is_number(v->get_decl(), &word) ? constant_of_word(*term_manager, t, word) : nullptr;
}

bool FpBvLazySolver::model_equal(Term *a, Term *b)
{
    Term *va = value_of(a);
    return va && va == value_of(b);
}

bool FpBvLazySolver::detect_alien(Term *t) { return is_fp_alien_term(*term_manager, t); }

void FpBvLazySolver::add_interface_term(Term *t)
{
    if (Term *p = encoder_.get_encoding(t)) {
        blaster_->ensure_clausified(p, sink_);
        BitVec copies;
        blaster_->copy_bits(p, copies, sink_);
    }
    if (term_manager->is_fp_type(t->get_type()) && !interface_seen_) {
        interface_seen_ = true;
        interface_anchor_ = last_atom_;
    }
}

StatPairList FpBvLazySolver::statistics()
{
    return {{"fpbv num sat clauses", std::to_string(sink_.num_clauses())}, {"fpbv calls", std::to_string(calls_)}};
}

void FpBvLazySolver::new_interface_term(Term *t)
{
    encode(t);
    Term *p = encoder_.get_encoding(t);
    blaster_->ensure_clausified(p, sink_);
    BitVec bits;
    blaster_->copy_bits(p, bits, sink_);
    links_.emplace_back(t, std::move(bits));
}

void FpBvLazySolver::get_bit_values(Term *t, std::vector<int> &out)
{
    out.clear();
    for (auto &[main, bits] : links_) {
        if (main != t) {
            continue;
        }
        for (BitLit b : bits) {
            lbool v = inner_->model_value((b < 0 ? -b : b) - 2);
            out.push_back(lbool_undef(v) ? -1 : ((v == l_True) != (b < 0)) ? 1 : 0);
        }
    }
}

} // namespace qsol::fp
