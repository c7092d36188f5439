// The eager bit-blasting floating-point solver.
#include "smt/theory/fp/FpBvEagerSolver.h"

#include "smt/theory/InterfaceEq.h"
#include "smt/theory/bv/BvValueComputer.h"
#include "smt/theory/fp/FpBlasting.h"
#include "smt/theory/fp/FpLazyBvInterpolator.h"
#include "smt/theory/fp/FpTermPredicates.h"

#include <algorithm>

namespace qsol::fp {

using bv::BitLit;
using bv::BitVec;

// Bit values from the main engine, for reading model values back.
class FpBvEagerSolver::Values : public bv::BitValues {
public:
    Values(bv::eager::EagerClauseSink &sink, bool from_model) : sink_(sink), from_model_(from_model) {}
    int literal_value(BitLit l) override
    {
        int v = sink_.variable_value((l < 0 ? -l : l) - 2, from_model_);
        return v < 0 ? v : l < 0 ? 1 - v : v;
    }
    int atom_value(Term *) override { return -1; }

private:
    bv::eager::EagerClauseSink &sink_;
    bool from_model_;
};

FpBvEagerSolver::FpBvEagerSolver(FpConfig *options, TermManager *tm, DpllSolver *dpll)
    : TheorySolver(tm), options_(options), dpll_(dpll), simplifier_(bv_terms_), encoder_(*tm, bv_terms_),
      blaster_(bv::make_word_clausifier(&bv_terms_, options->bv.bit_blast_mode)), sink_(dpll)
{
    bv_terms_.set_hook(&simplifier_);
    bv_terms_.set_hook_enabled(true);
    sink_.set_map_atoms(false);
    encoder_.set_peer(this);
}

FpBvEagerSolver::~FpBvEagerSolver()
{
    for (auto &e : implied_eq_objects_) {
        e.second->dispose();
    }
    drop_conflict();
}

void FpBvEagerSolver::set_logger(LogStream *l)
{
    TheorySolver::set_logger(l);
    if (l) {
        blaster_->set_logger(l);
        encoder_.set_logger(l);
    }
}

void FpBvEagerSolver::set_termination_test(TerminationTest *test)
{
    TheorySolver::set_termination_test(test);
    blaster_->set_termination_test(test);
}

void FpBvEagerSolver::drop_conflict()
{
    if (conflict_eq_) {
        conflict_eq_->dispose();
        conflict_eq_ = nullptr;
    }
    conflict_literal_ = 0;
}

Term *FpBvEagerSolver::encode(Term *t)
{
    std::vector<Term *> side;
    Term *q = encoder_.encode(t, side);
    blast_encoding_parts(encoder_, side, *blaster_, sink_);
    std::vector<Term *> fresh;
    if (combination_ && encoder_.take_new_bv_terms(fresh)) {
        for (Term *b : fresh) {
            combination_->tell_interface_term(b);
            link(b, encoder_.get_encoding(b));
        }
    }
    return q;
}

// Ties the bits of an interface term's encoding to the shared bit variables.
void FpBvEagerSolver::link(Term *main, Term *p)
{
    if (!combination_ || !p) {
        return;
    }
    blaster_->ensure_clausified(p, sink_);
    BitVec bits;
    blaster_->copy_bits(p, bits, sink_);
    std::vector<Term *> atoms;
    combination_->get_bit_atoms(main, atoms);
    for (std::size_t i = 0; i < atoms.size() && i < bits.size(); ++i) {
        int var = dpll_->find_var_of_term(atoms[i]);
        if (var < 0) {
            continue;
        }
        BitLit x = var + 2;
        sink_.add_clause2(-x, bits[i]);
        sink_.add_clause2(x, -bits[i]);
    }
}

void FpBvEagerSolver::set_combination(FpBvCombination *c)
{
    combination_ = c;
    // beside the eager bit-vector solver the word atoms are in the main
    // engine already
    take_words_ = c && options_->owner && !options_->owner->bv.eager;
    encoder_.set_copy_words(take_words_);
}

void FpBvEagerSolver::tie_atom(Term *atom)
{
    int v = -1;
    dpll_->var_of_term(atom, v);
    BitLit a = v + 2;
    const bool encoded = encoder_.get_encoding(atom) != nullptr;
    Term *q = encode(atom);
    if (!encoded) {
        own_encoding_.insert(atom);
    }
    if (!blaster_->has_bits(q)) {
        own_bits_.insert(atom);
    }
    BitLit m = blaster_->clausify(q, sink_);
    sink_.add_clause2(-a, m);
    sink_.add_clause2(a, -m);
}

void FpBvEagerSolver::tie_word_atom(Term *atom)
{
    linked_words_.insert(atom);
    linked_order_.push_back(atom);
    tie_atom(atom);
}

void FpBvEagerSolver::link_word_atoms()
{
    // each encoding may bring new words, through which more atoms reach
    while (take_words_ && linked_at_ != encoder_.trail_size()) {
        linked_at_ = encoder_.trail_size();
        for (std::size_t i = 0; i < word_atoms_.size(); ++i) {
            Term *t = word_atoms_[i];
            if (!linked_words_.count(t) && encoder_.reaches_encodings(t)) {
                tie_word_atom(t);
            }
        }
    }
}

void FpBvEagerSolver::unlink_lost_word_atoms()
{
    std::erase_if(linked_order_, [this](Term *t) {
        if (encoder_.get_encoding(t)) {
            return false;
        }
        linked_words_.erase(t);
        own_encoding_.erase(t);
        own_bits_.erase(t);
        return true;
    });
    linked_at_ = static_cast<std::size_t>(-1);
}

TellAtomResult FpBvEagerSolver::tell_atom(Term *atom)
{
    if (take_words_ && !is_fp_atom(*term_manager, atom) &&
        bv::eager::EagerBVSolverInterface::takes_atom(*term_manager, atom)) {
        if (word_atom_set_.insert(atom).second) {
            word_atoms_.push_back(atom);
            // the others were scanned over the encodings as they are now
            if (linked_at_ == encoder_.trail_size() && encoder_.reaches_encodings(atom)) {
                tie_word_atom(atom);
            }
            link_word_atoms();
        }
        return {true, true};
    }
    if (!is_fp_atom(*term_manager, atom)) {
        return {false, false};
    }
    last_atom_ = atom;
    tie_atom(atom);
    link_word_atoms();
    return {true, true};
}

void FpBvEagerSolver::retract_atom(Term *atom)
{
    const bool word_atom = word_atom_set_.erase(atom) > 0;
    if (word_atom) {
        word_atoms_.erase(std::find(word_atoms_.begin(), word_atoms_.end(), atom));
        if (!linked_words_.erase(atom)) {
            return;
        }
        linked_order_.erase(std::find(linked_order_.begin(), linked_order_.end(), atom));
    }
    Term *q = encoder_.get_encoding(atom);
    const bool own_encoding = own_encoding_.erase(atom) > 0, own_bits = own_bits_.erase(atom) > 0;
    if (!q) {
        return;
    }
    // An atom whose encoding another atom's circuit shares (an infinity
    // test inside a product, say) leaves it alone: taking it back forgot
    // the bits of that circuit, and its model values with them.
    if (own_bits && blaster_->has_bits(q)) {
        blaster_->retract_to(q);
    }
    if (!word_atom) {
        last_atom_ = nullptr;
    }
    if (atom == interface_anchor_) {
        interface_seen_ = false;
        interface_anchor_ = nullptr;
    }
    if (own_encoding) {
        encoder_.backtrack_to(atom);
    }
    // the word atoms tied after this one lost their circuits with it
    if (take_words_) {
        unlink_lost_word_atoms();
    }
}

void FpBvEagerSolver::cancel_until(unsigned level)
{
    assignment_values_ = false;
    if (level < level_) {
        for (TheoryLit g : implied_queue_) {
            auto it = implied_eq_objects_.find(theory_lit_atom(g));
            if (it != implied_eq_objects_.end()) {
                it->second->dispose();
                implied_eq_objects_.erase(it);
            }
        }
        implied_queue_.clear();
        drop_conflict();
    }
    level_ = level;
}

void FpBvEagerSolver::push_backtrack_point()
{
    encoding_marks_.push_back(encoder_.trail_size());
    linked_marks_.push_back(linked_order_.size());
    blaster_->push_scope();
    if (combination_) {
        combination_->push();
    }
}

void FpBvEagerSolver::pop_backtrack_point()
{
    if (combination_) {
        combination_->pop();
    }
    blaster_->pop_scope();
    // The encodings made inside the scope go with it, whatever made them
    // (an atom, an interface equality, an interface term of the bit-vector
    // solver): their fresh words' ties to the shared bits went with the
    // combination's scope, and an encoding kept would be found again
    // without them (its words then free on this side).
    if (!encoding_marks_.empty()) {
        encoder_.backtrack_to_size(encoding_marks_.back());
        encoding_marks_.pop_back();
        std::erase_if(own_encoding_, [this](Term *t) { return !encoder_.get_encoding(t); });
        std::erase_if(own_bits_, [this](Term *t) { return !encoder_.get_encoding(t); });
        if (interface_anchor_ && !encoder_.get_encoding(interface_anchor_)) {
            interface_seen_ = false;
            interface_anchor_ = nullptr;
        }
        if (last_atom_ && !encoder_.get_encoding(last_atom_)) {
            last_atom_ = nullptr;
        }
        if (take_words_) {
            unlink_lost_word_atoms();
        }
    }
    // the word atoms tied inside the scope lost their clauses with it
    if (!linked_marks_.empty()) {
        if (linked_order_.size() > linked_marks_.back()) {
            linked_at_ = static_cast<std::size_t>(-1);
        }
        while (linked_order_.size() > linked_marks_.back()) {
            linked_words_.erase(linked_order_.back());
            own_bits_.erase(linked_order_.back());
            linked_order_.pop_back();
        }
        linked_marks_.pop_back();
    }
}

bool FpBvEagerSolver::assume_equality(const TheoryEq &eq)
{
    TermManager &tm = *term_manager;
    Type *type = eq.lhs()->get_type();
    // an equality of words that the circuits read on both sides (from
    // congruence of uninterpreted functions, say) is theirs too, beside the
    // lazy bit-vector solver (the eager one has it in the main engine)
    const bool words = take_words_ && tm.is_bv_type(type) && encoder_.get_encoding(eq.lhs()) &&
                       encoder_.get_encoding(eq.rhs());
    if (!interface_seen_ || !(tm.is_fp_type(type) || type == tm.get_fprounding_type() || words)) {
        return true;
    }
    if (!check(false)) {
        return false;
    }
    Term *q = make_equal_with_hook(tm, eq.lhs(), eq.rhs());
    if (q == tm.make_true()) {
        return true;
    }
    if (q == tm.make_false()) {
        drop_conflict();
        conflict_eq_ = eq.clone();
        return false;
    }
    Term *&f = eq_atoms_[q];
    if (!f) {
        f = tm.make_constant(tm.make_fresh_symbol(".fpteq" + std::to_string(q->get_id()), tm.get_bool_type()));
    }
    if (dpll_->find_var_of_term(f) < 0) {
        int v = -1;
        dpll_->var_of_term(f, v);
        dpll_->set_frozen(v, true);
        Term *p = encode(q);
        if (p == bv_terms_.make_false()) {
            drop_conflict();
            conflict_eq_ = eq.clone();
            return false;
        }
        BitLit m = blaster_->clausify(p, sink_);
        sink_.add_clause2(-(v + 2), m);
        sink_.add_clause2(v + 2, -m);
        dpll_->set_decision_var(v, false);
    }
    auto old = implied_eq_objects_.find(f);
    if (old != implied_eq_objects_.end()) {
        old->second->dispose();
        implied_eq_objects_.erase(old);
    }
    lbool value = dpll_->value_of_var(dpll_->find_var_of_term(f));
    if (lbool_undef(value)) {
        implied_eq_objects_[f] = eq.clone();
        implied_queue_.push_back(make_theory_lit(f, false));
    } else if (value == l_False) {
        drop_conflict();
        conflict_eq_ = eq.clone();
        conflict_literal_ = make_theory_lit(f, false);
    }
    return true;
}

TheoryLit FpBvEagerSolver::next_implied()
{
    while (!implied_queue_.empty()) {
        TheoryLit g = implied_queue_.front();
        implied_queue_.pop_front();
        auto it = implied_eq_objects_.find(theory_lit_atom(g));
        if (it == implied_eq_objects_.end()) {
            continue;
        }
        TheoryEq *eq = it->second;
        implied_eq_objects_.erase(it);
        std::vector<TheoryLit> &expl = explanations_[g];
        expl.clear();
        int var = dpll_->find_var_of_term(theory_lit_atom(g));
        if (var >= 0 && dpll_->value_of_var(var) == l_False) {
            if (!conflict_eq_) {
                conflict_eq_ = eq;
                conflict_literal_ = g;
            } else {
                eq->dispose();
            }
            return 0;
        }
        eq->explain(expl);
        eq->dispose();
        return g;
    }
    return 0;
}

bool FpBvEagerSolver::explain(TheoryLit lit, bool required, std::vector<TheoryLit> &out)
{
    if (!required && options_->bv.delay_propagated_eqs) {
        return false;
    }
    auto it = explanations_.find(lit);
    if (it == explanations_.end()) {
        return false;
    }
    out = std::move(it->second);
    explanations_.erase(it);
    last_explanation_ = {lit, out};
    return true;
}

proof::Proof *FpBvEagerSolver::explanation_proof(TheoryLit lit)
{
    if (last_explanation_.first != lit) {
        return TheorySolver::explanation_proof(lit);
    }
    std::vector<TheoryLit> lits = last_explanation_.second;
    lits.push_back(lit ^ 1);
    return new FpBvProof(std::move(lits));
}

proof::Proof *FpBvEagerSolver::conflict_proof() { return new FpBvProof(last_conflict_); }

ProofNode *FpBvEagerSolver::export_proof(ProofManager &pm, proof::Proof *p)
{
    auto *conflict = dynamic_cast<FpBvProof *>(p);
    return conflict ? conflict->export_node(pm, *term_manager) : nullptr;
}

bool FpBvEagerSolver::check(bool partial)
{
    assignment_values_ = false;
    // words encoded since (interface equalities, the bit-vector solver's
    // interface terms) may bring more word atoms to the circuits
    if (!partial) {
        link_word_atoms();
    }
    if (!conflict_eq_) {
        return true;
    }
    if (conflict_literal_ == 0) {
        return false;
    }
    int var = dpll_->find_var_of_term(theory_lit_atom(conflict_literal_));
    if (var >= 0 && dpll_->value_of_var(var) == l_False) {
        return false;
    }
    drop_conflict();
    return true;
}

void FpBvEagerSolver::get_conflict(std::vector<TheoryLit> &out)
{
    out.clear();
    if (conflict_eq_) {
        conflict_eq_->explain(out);
    }
    if (conflict_literal_ != 0) {
        out.push_back(conflict_literal_ ^ 1);
    }
    last_conflict_ = out;
    drop_conflict();
}

Term *FpBvEagerSolver::value_of(Term *t, bool from_model)
{
    Term *p = encoder_.get_encoding(t);
    if (!p) {
        return nullptr;
    }
    Values values(sink_, from_model);
    bv::BvValueComputer computer(&bv_terms_, blaster_.get(), &values, &simplifier_);
    Term *v = computer.compute_value(p, true);
    return v && bv_terms_.term_is_number(v->get_decl()) ? v : nullptr;
}

// A term without an encoding of its own (one that only an uninterpreted
// function reads, say) takes the value its operands' values give: the
// combination compares it with the other interface terms, and an equality it
// then makes brings the term into the encoding.
Term *FpBvEagerSolver::model_value(Term *t)
{
    return model_value_of_words(*term_manager, bv_terms_, [&](Term *s) { return value_of(s, !assignment_values_); }, t);
}

bool FpBvEagerSolver::model_equal(Term *a, Term *b)
{
    Term *va = value_of(a, false);
    return va && va == value_of(b, false);
}

bool FpBvEagerSolver::detect_alien(Term *t) { return is_fp_alien_term(*term_manager, t); }

void FpBvEagerSolver::add_interface_term(Term *t)
{
    if (Term *p = encoder_.get_encoding(t)) {
        blaster_->ensure_clausified(p, sink_);
    }
    if (!interface_seen_) {
        interface_seen_ = true;
        interface_anchor_ = last_atom_;
    }
}

void FpBvEagerSolver::new_interface_term(Term *t) { link(t, encode(t)); }

void FpBvEagerSolver::get_bit_values(Term *t, std::vector<int> &out)
{
    out.clear();
    if (combination_) {
        combination_->get_bit_values(t, out);
    }
}

} // namespace qsol::fp
