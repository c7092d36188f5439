// The lazy bit-vector solver: an inner engine solved under the assumed
// literals at complete checks.
#include "smt/theory/bv/lazy/LazyBVSolverInterface.h"

#include "smt/theory/bv/eager/EagerBVSolverInterface.h"

#include <iostream>

namespace qsol::bv::lazy {

void LazyClauseSink::add_clause()
{
    if (take_buffer(scratch_)) {
        engine_->add_clause(scratch_, false, true);
        ++num_clauses_;
    }
    scratch_.clear();
}

// Bit values from the inner engine's last model; conditions from the
// literals the main engine assumed.
class LazyBVSolverInterface::Values : public BitValues {
public:
    explicit Values(LazyBVSolverInterface &owner) : owner_(owner) {}
    int literal_value(BitLit l) override
    {
        lbool v = owner_.inner_->model_value((l < 0 ? -l : l) - 2);
        if (lbool_undef(v)) {
            return -1;
        }
        bool truth = (v == l_True) != (l < 0);
        return truth ? 1 : 0;
    }
    int atom_value(Term *t) override
    {
        auto it = owner_.assigned_.find(t);
        return it == owner_.assigned_.end() ? -1 : it->second ? 1 : 0;
    }

private:
    LazyBVSolverInterface &owner_;
};

LazyBVSolverInterface::LazyBVSolverInterface(BvConfig *options, TermManager *tm)
    : TheorySolver(tm), options_(options), inner_config_(options->lazydpll),
      inner_(std::make_unique<DpllSolver>(&inner_config_, tm)),
      clausifier_(make_word_clausifier(tm, options->bit_blast_mode)), sink_(inner_.get()), folder_(*tm)
{
}

LazyBVSolverInterface::~LazyBVSolverInterface() = default;

void LazyBVSolverInterface::set_logger(LogStream *l)
{
    TheorySolver::set_logger(l);
    if (l) {
        clausifier_->set_logger(l);
    }
}

void LazyBVSolverInterface::set_termination_test(TerminationTest *test)
{
    TheorySolver::set_termination_test(test);
    clausifier_->set_termination_test(test);
    inner_->set_termination_test(test);
}

TellAtomResult LazyBVSolverInterface::tell_atom(Term *atom)
{
    if (!eager::EagerBVSolverInterface::takes_atom(*term_manager, atom)) {
        return {false, false};
    }
    if (!atom_bits_.count(atom)) {
        BitLit b = clausifier_->clausify(atom, sink_);
        atom_bits_[atom] = b;
        if (b != LIT_TRUE && b != LIT_FALSE) {
            cmap_.add_atom(atom, b, std::cerr);
        }
        if (b == LIT_FALSE) {
            lemma_queue_.push_back(make_theory_lit(atom, true));
        } else if (b == LIT_TRUE) {
            lemma_queue_.push_back(make_theory_lit(atom, false));
        }
    }
    return {true, true};
}

void LazyBVSolverInterface::retract_atom(Term *atom)
{
    atom_bits_.erase(atom);
    cmap_.remove_atom(atom);
    if (clausifier_->has_bits(atom)) {
        clausifier_->retract_to(atom);
    }
}

void LazyBVSolverInterface::new_level() { levels_.push_back(trail_.size()); }

void LazyBVSolverInterface::cancel_until(unsigned level)
{
    if (level >= levels_.size()) {
        return;
    }
    std::size_t keep = levels_[level];
    while (trail_.size() > keep) {
        assigned_.erase(theory_lit_atom(trail_.back()));
        trail_.pop_back();
    }
    levels_.resize(level);
}

void LazyBVSolverInterface::push_backtrack_point()
{
    inner_->push_backtrack_point();
    clausifier_->push_scope();
    cmap_.push_level();
}

void LazyBVSolverInterface::pop_backtrack_point()
{
    inner_->pop_backtrack_point();
    clausifier_->pop_scope();
    cmap_.pop_level();
}

bool LazyBVSolverInterface::assume_literal(TheoryLit lit)
{
    trail_.push_back(lit);
    assigned_[theory_lit_atom(lit)] = !theory_lit_negated(lit);
    return true;
}

bool LazyBVSolverInterface::check(bool partial)
{
    if (partial) {
        return true;
    }
    ++checks_;
    std::vector<int> assumptions;
    std::unordered_map<int, TheoryLit> by_engine_lit;
    for (TheoryLit l : trail_) {
        auto it = atom_bits_.find(theory_lit_atom(l));
        if (it == atom_bits_.end()) {
            continue;
        }
        BitLit b = theory_lit_negated(l) ? -it->second : it->second;
        if (b == LIT_TRUE) {
            continue;
        }
        if (b == LIT_FALSE) {
            conflict_.assign({l});
            ++conflicts_;
            return false;
        }
        int e = engine_lit_of(b);
        assumptions.push_back(e);
        by_engine_lit.emplace(e, l);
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
    ++conflicts_;
    return false;
}

void LazyBVSolverInterface::get_conflict(std::vector<TheoryLit> &out) { out = conflict_; }

LemmaDescriptor LazyBVSolverInterface::get_lemmas(std::vector<TheoryLit> &out)
{
    out.clear();
    if (lemma_queue_.empty()) {
        throw error("no pending lemma");
    }
    out.push_back(lemma_queue_.front());
    lemma_queue_.pop_front();
    LemmaDescriptor d;
    d.flags = LEMMA_GHOST;
    d.handle = static_cast<std::int32_t>(lemma_lits_.size());
    lemma_lits_.push_back(out.back());
    return d;
}

proof::Proof *LazyBVSolverInterface::lemma_proof(std::int32_t handle)
{
    if (handle < 0 || static_cast<std::size_t>(handle) >= lemma_lits_.size()) {
        throw error("unknown lemma");
    }
    return new BvProof({lemma_lits_[static_cast<std::size_t>(handle)] ^ TheoryLit(1)});
}

Interpolator &LazyBVSolverInterface::interpolator()
{
    if (!itp_) {
        itp_ = std::make_unique<Interpolator>(*term_manager, &cmap_, options_->interpolation_mode,
                                              options_->proof_simplification);
    }
    return *itp_;
}

Term *LazyBVSolverInterface::interpolate(itp::TermClassifier &classifier, proof::Proof *p)
{
    return interpolator().interpolate(classifier, p);
}

std::pair<proof::Proof *, proof::Proof *> LazyBVSolverInterface::split_proof(itp::TermClassifier &classifier,
                                                                             proof::Proof *p, EqSubstMap &map)
{
    return {interpolator().split_proof(classifier, p, map), nullptr};
}

Term *LazyBVSolverInterface::value_of(Term *t)
{
    Values values(*this);
    BvValueComputer computer(term_manager, clausifier_.get(), &values, &folder_);
    return computer.compute_value(t, true);
}

Term *LazyBVSolverInterface::model_value(Term *t)
{
    Term *v = value_of(t);
    return v && term_manager->term_is_number(v->get_decl()) ? v : nullptr;
}

bool LazyBVSolverInterface::model_equal(Term *a, Term *b)
{
    Term *va = model_value(a);
    return va && va == model_value(b);
}

bool LazyBVSolverInterface::detect_alien(Term *t)
{
    TermManager &tm = *term_manager;
    SymbolTag tag = tm.get_decl_tag(t->get_decl());
    if (tag == EQ) {
        return detect_alien(t->get_arg(0)) || detect_alien(t->get_arg(1));
    }
    if (tag >= BV_CONCAT && tag <= BV_SEXT) {
        return false;
    }
    return !(tm.is_bv_type(t->get_type()) && (tm.is_constant_decl(t->get_decl()) ||
                                              tm.is_term_ite_decl(t->get_decl()) ||
                                              tm.term_is_number(t->get_decl())));
}

void LazyBVSolverInterface::add_interface_term(Term *t)
{
    if (!term_manager->is_bv_type(t->get_type())) {
        return;
    }
    // literals for every bit, so the inner model gives the term its value
    clausifier_->ensure_clausified(t, sink_);
    BitVec copies;
    clausifier_->copy_bits(t, copies, sink_);
}

StatPairList LazyBVSolverInterface::statistics()
{
    return {{"num checks", std::to_string(checks_)},
            {"num conflicts", std::to_string(conflicts_)},
            {"num sat clauses", std::to_string(sink_.num_clauses())}};
}

} // namespace qsol::bv::lazy
