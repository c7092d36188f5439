// The EUF theory solver: atoms, levels, queued assumptions and checks,
// conflicts, implied literals and their explanations, and the model of the
// e-graph's classes.
#include "smt/theory/euf/EufSolverInterface.h"

#include "smt/theory/InterfaceEq.h"

#include <string>

namespace qsol {

EufSolverInterface::EufSolverInterface(EufConfig *options, TermManager *tm)
    : TheorySolver(tm), options_(options), egraph_(std::make_unique<euf::Solver>(*tm))
{
    const Configuration *root = options && options->owner ? options->owner->owner : nullptr;
    egraph_->set_proofs_enabled(root && root->proof_generation);
    egraph_->set_logger(logger);
}

EufSolverInterface::~EufSolverInterface()
{
    for (auto &[t, eq] : interface_eqs_) {
        eq->dispose();
    }
}

void EufSolverInterface::set_logger(LogStream *l)
{
    TheorySolver::set_logger(l);
    egraph_->set_logger(l);
}

void EufSolverInterface::write_lit(LogStream &log, TheoryLit l)
{
    if (theory_lit_negated(l)) {
        log << "!";
    }
    log.write_term(*term_manager, theory_lit_atom(l));
}

bool EufSolverInterface::is_own_atom(Term *atom) const
{
    Decl *d = atom->get_decl();
    if (!term_manager->is_internal_decl(d)) {
        return true;
    }
    if (!term_manager->is_equal_decl(d)) {
        return false;
    }
    for (Term *a : *atom) {
        if (a->get_arity() > 0 && !term_manager->is_internal_decl(a->get_decl())) {
            return true;
        }
    }
    return false;
}

TellAtomResult EufSolverInterface::tell_atom(Term *atom)
{
    TellAtomResult r;
    r.owned = is_own_atom(atom);
    r.wants_assignments = r.owned || term_manager->is_equal_decl(atom->get_decl());
    if (logger->verbosity >= 4) {
        write_lit(log_line(4, "EUF") << "tell_atom: ", make_theory_lit(atom, false));
        logger->endl();
    }
    if (r.wants_assignments) {
        egraph_->add_atom(atom);
    }
    return r;
}

void EufSolverInterface::retract_atom(Term *atom)
{
    if (!egraph_->is_atom(atom)) {
        return;
    }
    log_line(4, "EUF") << "retract_atom: ";
    logger->write_term(*term_manager, atom);
    logger->endl();
    egraph_->remove_atom(atom);
}

void EufSolverInterface::new_level()
{
    if (logger->verbosity >= 3) {
        log_line(3, "EUF") << "new decision level: ";
        logger->endl();
    }
    egraph_->new_level();
    ++level_;
}

void EufSolverInterface::cancel_until(unsigned level)
{
    if (logger->verbosity >= 3) {
        log_line(3, "EUF") << "canceling until: " << level;
        logger->endl();
    }
    if (level <= level_) {
        if (egraph_->level() < level_) {
            level_ = egraph_->level();
        }
        if (level < level_) {
            egraph_->backtrack(level);
            level_ = level;
        }
    }
    pending_.clear();
}

bool EufSolverInterface::assume_literal(TheoryLit lit)
{
    if (logger->verbosity >= 4) {
        write_lit(log_line(4, "EUF") << "assume lit: ", lit);
        logger->endl();
    }
    pending_.push_back(lit);
    auto it = interface_eqs_.find(reinterpret_cast<Term *>(lit));
    if (it != interface_eqs_.end()) {
        it->second->dispose();
        interface_eqs_.erase(it);
    }
    return true;
}

bool EufSolverInterface::assume_equality(const TheoryEq &eq)
{
    Term *q = make_equal_with_hook(*term_manager, eq.lhs(), eq.rhs());
    log_line(4, "EUF") << "assume eq: ";
    logger->write_term(*term_manager, q);
    logger->endl();
    if (egraph_->is_atom(q)) {
        return true;
    }
    egraph_->add_atom(q);
    auto [it, inserted] = interface_eqs_.try_emplace(q, nullptr);
    if (!inserted) {
        it->second->dispose();
    }
    it->second = eq.clone();
    pending_.push_back(make_theory_lit(q, false));
    return true;
}

bool EufSolverInterface::check(bool partial)
{
    if (!pending_.empty() && termination_test) {
        termination_test->test();
    }
    bool consistent = !egraph_->in_conflict();
    while (consistent && !pending_.empty()) {
        TheoryLit l = pending_.front();
        Term *t = theory_lit_atom(l);
        if (!egraph_->is_atom(t)) {
            egraph_->add_atom(t);
        }
        if (term_manager->is_equal_decl(t->get_decl())) {
            ++(theory_lit_negated(l) ? asserted_neqs_ : asserted_eqs_);
        }
        consistent = egraph_->assert_literal(l);
        pending_.pop_front();
    }
    if (logger->verbosity >= 4) {
        log_line(4, "EUF") << "check(" << (partial ? 1 : 0) << "): " << (consistent ? 1 : 0);
        logger->endl();
    }
    return consistent;
}

void EufSolverInterface::get_conflict(std::vector<TheoryLit> &out)
{
    std::vector<euf::Lit> lits;
    egraph_->get_conflict(lits);
    expand_interface_eqs(lits, out);
}

void EufSolverInterface::expand_interface_eqs(const std::vector<euf::Lit> &lits, std::vector<TheoryLit> &out)
{
    out.clear();
    for (euf::Lit l : lits) {
        // an equality another theory derived stands for that theory's reasons
        auto it = theory_lit_negated(l) ? interface_eqs_.end() : interface_eqs_.find(theory_lit_atom(l));
        if (it != interface_eqs_.end()) {
            it->second->explain(out);
        } else {
            out.push_back(l);
        }
    }
}

proof::Proof *EufSolverInterface::conflict_proof() { return egraph_->conflict_proof(); }

TheoryLit EufSolverInterface::next_implied() { return egraph_->next_implied(); }

bool EufSolverInterface::explain(TheoryLit lit, bool, std::vector<TheoryLit> &out)
{
    std::vector<euf::Lit> lits;
    egraph_->explain_implied(lit, lits);
    expand_interface_eqs(lits, out);
    return true;
}

proof::Proof *EufSolverInterface::explanation_proof(TheoryLit lit) { return egraph_->implied_proof(lit); }

void EufSolverInterface::build_model()
{
    model_.clear();
    std::vector<Term *> terms;
    egraph_->terms(terms);
    std::unordered_map<Term *, Term *> class_value;
    std::unordered_map<Type *, unsigned> counters;
    // numerals and Boolean constants are their class's value; arithmetic
    // classes without one get distinct integers above every numeral
    Number next(0L);
    for (Term *t : terms) {
        Number v;
        if (term_manager->term_is_number(t->get_decl(), &v) && !(v < next)) {
            next = v;
            next += 1L;
        }
    }
    for (Term *t : terms) {
        if (term_manager->term_is_number(t->get_decl()) || t == term_manager->make_true() ||
            t == term_manager->make_false()) {
            class_value[egraph_->find(t)] = t;
        }
    }
    for (Term *t : terms) {
        Term *r = egraph_->find(t);
        auto [it, fresh] = class_value.try_emplace(r, nullptr);
        if (fresh) {
            Type *type = t->get_type();
            if (type == term_manager->get_bool_type()) {
                // a Boolean class that met neither constant: any value will do
                it->second = term_manager->make_false();
            } else if (type == term_manager->get_int_type() || type == term_manager->get_real_type()) {
                it->second = term_manager->make_number(next);
                next += 1L;
            } else {
                unsigned k = counters[type]++;
                std::string name(1, '@');
                name.append(type_repr(type)).append(1, '!').append(std::to_string(k));
                it->second = term_manager->make_constant(term_manager->make_symbol(name, type));
            }
        }
        model_[t] = it->second;
    }
}

Term *EufSolverInterface::model_value(Term *t)
{
    auto it = model_.find(t);
    return it == model_.end() ? nullptr : it->second;
}

bool EufSolverInterface::model_equal(Term *a, Term *b) { return egraph_->are_equal(a, b); }

bool EufSolverInterface::detect_alien(Term *t)
{
    Decl *d = t->get_decl();
    return term_manager->is_internal_decl(d) && !term_manager->is_equal_decl(d) &&
           !term_manager->is_term_ite_decl(d) && !term_manager->term_is_number(d);
}

StatPairList EufSolverInterface::statistics()
{
    return {{"num asserted equalities", std::to_string(asserted_eqs_)},
            {"num asserted inequalities", std::to_string(asserted_neqs_)},
            {"num merges", std::to_string(egraph_->num_merges())},
            {"num congruences", std::to_string(egraph_->num_congruences())}};
}

} // namespace qsol
