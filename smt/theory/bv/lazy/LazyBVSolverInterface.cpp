// The lazy bit-vector solver: an inner engine solved under the assumed
// literals, interface equalities and shared bits at complete checks.
#include "smt/theory/bv/lazy/LazyBVSolverInterface.h"

#include "smt/dpll/DpllProof.h"
#include "smt/theory/InterfaceEq.h"
#include "smt/theory/ProofManager.h"
#include "smt/theory/TheoryCombinationChain.h"
#include "smt/theory/bv/eager/EagerBVSolverInterface.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>
#include <iostream>
#include <unordered_set>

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
    // every check solves under the main engine's trail, which changes at
    // its end between two checks: the leading assumptions stay propagated
    inner_->set_keep_assumption_levels(true);
}

LazyBVSolverInterface::~LazyBVSolverInterface()
{
    release_conflict_proof();
    if (pending_eq_conflict_) {
        pending_eq_conflict_->dispose();
    }
    for (TheoryEq *eq : assumed_eqs_) {
        eq->dispose();
    }
}

void LazyBVSolverInterface::set_logger(LogStream *l)
{
    TheorySolver::set_logger(l);
    if (l) {
        inner_->set_logger(l, log_name_, "");
        clausifier_->set_logger(l);
    }
}

void LazyBVSolverInterface::set_logger_with_section(LogStream *l, const std::string &section)
{
    log_name_ = section;
    set_logger(l);
}

void LazyBVSolverInterface::set_termination_test(TerminationTest *test)
{
    TheorySolver::set_termination_test(test);
    clausifier_->set_termination_test(test);
    inner_->set_termination_test(test);
}

bool LazyBVSolverInterface::takes_atom(Term *atom) const
{
    SymbolTag tag = term_manager->get_decl_tag(atom->get_decl());
    if (bool_connectives_ && (tag == AND || tag == OR || tag == NOT || tag == IFF)) {
        return true;
    }
    return eager::EagerBVSolverInterface::takes_atom(*term_manager, atom);
}

BitLit LazyBVSolverInterface::atom_code(Term *atom) const { return cmap_.code_of(atom); }

BitLit LazyBVSolverInterface::register_atom(Term *atom)
{
    if (BitLit known = atom_code(atom)) {
        return known;
    }
    BitLit b = clausifier_->clausify(atom, sink_);
    if (logging(4)) {
        log(4) << "   is represented by " << PrintBitLit{b} << ": " << ((b < 0 ? -b : b) - 2);
        logger->endl();
    }
    if (b != LIT_TRUE && b != LIT_FALSE && cmap_.atom_of((b < 0 ? -b : b) - 2)) {
        // every inner variable stands for one atom at most
        BitLit c = sink_.new_var();
        sink_.add_clause2(-c, b);
        sink_.add_clause2(c, -b);
        b = c;
    }
    cmap_.add_atom(atom, b, std::cerr);
    if (combination_) {
        take_fp_variables();
    }
    return b;
}

TellAtomResult LazyBVSolverInterface::tell_atom(Term *atom)
{
    if (logging(4)) {
        log(4) << "tell_atom: " << term_manager->term_to_string(atom);
        logger->endl();
    }
    if (!takes_atom(atom)) {
        if (logging(4)) {
            log(4) << "don't have to handle this!: " << type_repr(atom->get_type());
            logger->endl();
        }
        return {false, false};
    }
    last_told_atom_ = atom;
    if (atom_code(atom)) {
        retold_atoms_.push_back(atom);
    } else {
        register_atom(atom);
    }
    return {true, true};
}

void LazyBVSolverInterface::retract_atom(Term *atom)
{
    if (logging(4)) {
        log(4) << "retract_atom: " << term_manager->term_to_string(atom);
        logger->endl();
    }
    if (!atom_code(atom)) {
        return;
    }
    if (!retold_atoms_.empty() && retold_atoms_.back() == atom) {
        retold_atoms_.pop_back();
    } else {
        cmap_.remove_atom(atom);
        if (clausifier_->has_bits(atom)) {
            clausifier_->retract_to(atom);
        }
    }
    last_told_atom_ = nullptr;
    if (atom == interface_flag_atom_) {
        interface_flag_ = false;
        interface_flag_atom_ = nullptr;
    }
}

void LazyBVSolverInterface::new_level()
{
    if (logging(2)) {
        log(2) << "creating new level: " << level_marks_.size() + 1;
        logger->endl();
    }
    level_marks_.push_back(trail_.size());
}

void LazyBVSolverInterface::cancel_until(unsigned level)
{
    if (logging(2)) {
        log(2) << "canceling until: " << level;
        logger->endl();
    }
    if (level >= level_marks_.size()) {
        return;
    }
    const std::size_t keep = level_marks_[level];
    while (trail_.size() > keep) {
        const TheoryLit l = trail_.back();
        trail_.pop_back();
        if (l != 0) {
            assigned_.erase(theory_lit_atom(l));
            continue;
        }
        TheoryEq *eq = assumed_eqs_.back();
        assumed_eqs_.pop_back();
        auto it = eq_table_.find(make_theory_lit(equality_of(*eq), false));
        if (it != eq_table_.end() && it->second == eq) {
            eq_table_.erase(it);
        }
        eq->dispose();
    }
    level_marks_.resize(level);
    partial_checked_ = std::min(partial_checked_, trail_.size());
}

void LazyBVSolverInterface::push_backtrack_point()
{
    cmap_.push_level();
    clausifier_->push_scope();
    inner_->push_backtrack_point();
    interface_marks_.push_back(interface_order_.size());
}

// The interface terms bound inside the scope go with it: their bits are
// variables of the inner scope, whose numbers later bits reuse (a stale
// entry would force those to the old term's shared values).
void LazyBVSolverInterface::pop_backtrack_point()
{
    inner_->pop_backtrack_point();
    clausifier_->pop_scope();
    cmap_.pop_level();
    if (interface_marks_.empty()) {
        return;
    }
    while (interface_order_.size() > interface_marks_.back()) {
        auto it = interface_bits_.find(interface_order_.back());
        if (it != interface_bits_.end()) {
            for (BitLit b : it->second) {
                auto owner = bit_owner_.find((b < 0 ? -b : b) - 2);
                if (owner != bit_owner_.end() && owner->second == it->first) {
                    bit_owner_.erase(owner);
                }
            }
            interface_bits_.erase(it);
        }
        interface_order_.pop_back();
    }
    interface_marks_.pop_back();
}

bool LazyBVSolverInterface::assume_literal(TheoryLit lit)
{
    if (logging(2)) {
        log(2) << "Assumming: (" << theory_lit_atom(lit)->get_id() << ") ";
        logger->write_literal(*term_manager, lit);
        logger->endl();
    }
    trail_.push_back(lit);
    assigned_[theory_lit_atom(lit)] = !theory_lit_negated(lit);
    return true;
}

Term *LazyBVSolverInterface::equality_of(const TheoryEq &eq)
{
    return make_equal_with_hook(*term_manager, eq.lhs(), eq.rhs());
}

void LazyBVSolverInterface::set_pending_eq_conflict(const TheoryEq &eq)
{
    if (pending_eq_conflict_) {
        pending_eq_conflict_->dispose();
    }
    pending_eq_conflict_ = eq.clone();
}

bool LazyBVSolverInterface::assume_equality(const TheoryEq &eq)
{
    if (!interface_flag_) {
        return true;
    }
    if (!term_manager->is_bv_type(eq.lhs()->get_type())) {
        if (logging(2)) {
            log(2) << "not my problem ..";
            logger->endl();
        }
        return true;
    }
    if (logging(2)) {
        log(2) << "Asserting theory eq: " << eq.lhs()->get_id() << " = " << eq.rhs()->get_id();
        logger->endl();
    }
    Term *e = equality_of(eq);
    if (e == term_manager->make_true()) {
        return true;
    }
    if (e == term_manager->make_false()) {
        set_pending_eq_conflict(eq);
        return false;
    }
    const BitLit d = register_atom(e);
    if (d == LIT_TRUE) {
        return true;
    }
    if (d == LIT_FALSE) {
        set_pending_eq_conflict(eq);
        return false;
    }
    assumed_eqs_.push_back(eq.clone());
    trail_.push_back(0);
    if (options_->delay_propagated_eqs) {
        return true;
    }
    eq_table_[make_theory_lit(e, false)] = assumed_eqs_.back();
    if (logging(2)) {
        log(2) << "Assuming the following tlit:";
        logger->endl();
        log(2) << "\tTheoryLit: " << term_manager->term_to_string(e);
        logger->endl();
        log(2) << "\tSatlit: " << ((d < 0 ? -d : d) - 2);
        logger->endl();
    }
    return true;
}

void LazyBVSolverInterface::force_interface_bits(bool with_log)
{
    std::vector<int> values;
    std::vector<Term *> atoms;
    for (Term *t : interface_order_) {
        const BitVec &bits = interface_bits_[t];
        combination_->get_bit_values(t, values);
        combination_->get_bit_atoms(t, atoms);
        for (std::size_t i = 0; i < bits.size() && i < values.size() && i < atoms.size(); ++i) {
            // a bit without a shared atom could not be named in a conflict
            if (values[i] < 0 || !atoms[i]) {
                continue;
            }
            const int var = (bits[i] < 0 ? -bits[i] : bits[i]) - 2;
            assumptions_.push_back(2 * var + (values[i] ? 0 : 1));
            forced_bits_.insert(assumptions_.back());
            if (with_log && logging(2)) {
                log(2) << "forcing bit " << i << " of term " << term_manager->term_to_string(t) << " to value "
                       << (values[i] ? "" : "~") << var;
                logger->endl();
            }
        }
    }
}

TheoryLit LazyBVSolverInterface::assumed_literal_of(int inner_lit)
{
    const int var = inner_lit >> 1;
    const bool negative = (inner_lit & 1) != 0;
    TheoryLit l = 0;
    auto owner = combination_ ? bit_owner_.find(var) : bit_owner_.end();
    if (owner != bit_owner_.end()) {
        const BitVec &bits = interface_bits_[owner->second];
        for (std::size_t i = 0; i < bits.size(); ++i) {
            if ((bits[i] < 0 ? -bits[i] : bits[i]) - 2 == var) {
                if (Term *a = combination_->get_bit_atom(owner->second, static_cast<unsigned>(i))) {
                    l = make_theory_lit(a, negative);
                }
                break;
            }
        }
    }
    if (l == 0) {
        Term *a = cmap_.atom_of(var);
        if (!a) {
            throw error("bv: a failed assumption of no atom");
        }
        l = make_theory_lit(a, negative != (atom_code(a) < 0));
    }
    return l ^ TheoryLit(1);
}

bool LazyBVSolverInterface::check(bool partial)
{
    if (logging(2)) {
        log(2) << "Checking theory, approximation:" << (partial ? "true" : "false");
        logger->endl();
    }
    if (partial) {
        return partial_check();
    }
    undecided_ = false;
    if (pending_eq_conflict_) {
        // an equality refused at once is a conflict only while its theory
        // still derives it: one handed over after a backtrack may no longer
        // hold, and its own atom, which the engine may not know, is no
        // reason
        std::vector<TheoryLit> why;
        if (pending_eq_conflict_->explain(why)) {
            return false;
        }
        pending_eq_conflict_->dispose();
        pending_eq_conflict_ = nullptr;
    }
    // interface terms alone constrain the shared bits too
    if (cmap_.size() == 0 && interface_order_.empty()) {
        return true;
    }
    const bool delay = options_->delay_propagated_eqs;
    conflict_lits_.clear();
    assumptions_.clear();
    forced_bits_.clear();
    conflict_reads_bits_ = false;
    std::size_t next_eq = 0;
    bool refuted = false;
    for (TheoryLit l : trail_) {
        Term *atom = theory_lit_atom(l);
        if (l == 0) {
            TheoryEq *eq = assumed_eqs_[next_eq++];
            if (delay) {
                continue;
            }
            atom = equality_of(*eq);
            l = make_theory_lit(atom, false);
            eq_table_[l] = eq; // a live equality of that atom explains it
        }
        if (!assume_atom(l, atom)) {
            refuted = true;
            break;
        }
    }
    if (!refuted) {
        if (!delay && combination_ && forcing_) {
            force_interface_bits(true);
        }
        const lbool first_answer = solve_assumed();
        if (lbool_undef(first_answer)) {
            undecided_ = true;
            return true;
        }
        const bool sat = first_answer == l_True;
        if (sat && !delay) {
            return true;
        }
        if (sat) {
            const std::size_t first = assumptions_.size();
            if (combination_ && forcing_) {
                force_interface_bits(false);
            }
            next_eq = 0;
            for (TheoryLit l : trail_) {
                if (l != 0) {
                    continue;
                }
                TheoryEq *eq = assumed_eqs_[next_eq++];
                Term *e = equality_of(*eq);
                const TheoryLit el = make_theory_lit(e, false);
                eq_table_[el] = eq;
                if (!assume_atom(el, e)) {
                    refuted = true;
                    break;
                }
            }
            // nothing new to assume: the first answer stands
            const lbool second = refuted || assumptions_.size() == first ? l_True : solve_assumed();
            if (lbool_undef(second)) {
                undecided_ = true;
                return true;
            }
            if (!refuted && second == l_True) {
                return true;
            }
        }
    }
    if (logging(2)) {
        log(2) << "Found conflict";
        logger->endl();
    }
    if (conflict_lits_.empty()) {
        std::vector<int> failed;
        for (int c : inner_->get_conflict()) {
            failed.push_back(lit_neg(c));
        }
        drop_needless_bits(failed);
        for (int e : failed) {
            conflict_reads_bits_ = conflict_reads_bits_ || forced_bits_.count(e);
            conflict_lits_.push_back(assumed_literal_of(lit_neg(e)));
        }
    }
    return false;
}

lbool LazyBVSolverInterface::solve_assumed()
{
    if (check_budget_ == 0) {
        return inner_->solve(assumptions_) ? l_True : l_False;
    }
    return inner_->solve_limited(assumptions_, check_budget_, 0, 0);
}

// Adds the inner engine's literal of a trail literal's atom to the
// assumptions; false when the literal is false on its own (then it is the
// conflict).
bool LazyBVSolverInterface::assume_atom(TheoryLit l, Term *atom)
{
    BitLit d = atom_code(atom);
    if (d == LIT_NONE) {
        return true;
    }
    if (theory_lit_negated(l)) {
        d = -d;
    }
    if (d == LIT_FALSE) {
        conflict_lits_.push_back(l);
        return false;
    }
    if (d != LIT_TRUE) {
        assumptions_.push_back(engine_lit_of(d));
    }
    return true;
}

// A partial check propagates the assumed literals in the inner engine (one
// decision past them at most): a conflict among them comes back before the
// main engine decides the rest of its atoms. It runs once the trail has
// grown by an eighth since the last one, so building the assumptions costs a
// constant per literal assumed.
bool LazyBVSolverInterface::partial_check()
{
    if (pending_eq_conflict_ || cmap_.size() == 0 || trail_.size() < partial_checked_ + 8 + partial_checked_ / 8) {
        return true;
    }
    partial_checked_ = trail_.size();
    conflict_lits_.clear();
    assumptions_.clear();
    forced_bits_.clear();
    conflict_reads_bits_ = false;
    for (TheoryLit l : trail_) {
        if (l == 0) {
            continue;
        }
        if (!assume_atom(l, theory_lit_atom(l))) {
            return false;
        }
    }
    if (inner_->solve_limited(assumptions_, 0, 1, 0) != l_False) {
        return true;
    }
    for (int c : inner_->get_conflict()) {
        conflict_lits_.push_back(assumed_literal_of(c));
    }
    return false;
}

bool LazyBVSolverInterface::solve_without_shared_bits()
{
    std::vector<TheoryLit> forced_conflict = conflict_lits_;
    bool sat = false;
    {
        forcing_ = false;
        ScopeExit force_again([this] { forcing_ = true; });
        sat = check(false);
    }
    if (sat) {
        conflict_lits_.swap(forced_conflict);
        conflict_reads_bits_ = true;
    }
    return sat;
}

// A refutation under the main engine's values of the shared bits tends to
// name every bit of the words its circuits read; each such conflict then
// excludes one bit pattern, and the main search enumerates them. Each
// forced bit of the failed assumptions is left out in turn of a short
// search under the others (in the order they were assumed); when that
// search still fails, its failed assumptions become the conflict. So the
// conflict keeps the bits that matter. A bit that is needed makes its
// search satisfiable, and a search that ends with a model assigns every
// variable of the circuits: the short search also stops after a few
// decisions (the bit is kept), which halves the time of the checks that
// minimise such conflicts.
void LazyBVSolverInterface::drop_needless_bits(std::vector<int> &failed)
{
    constexpr std::uint64_t conflict_budget = 100;
    constexpr std::uint64_t decision_budget = 10;
    bool any_bit = false;
    for (int e : failed) {
        any_bit = any_bit || forced_bits_.count(e);
    }
    if (!any_bit) {
        return;
    }
    std::unordered_map<int, std::size_t> order;
    for (std::size_t i = 0; i < assumptions_.size(); ++i) {
        order.emplace(assumptions_[i], i);
    }
    auto by_order = [&](int x, int y) { return order[x] < order[y]; };
    std::sort(failed.begin(), failed.end(), by_order);
    std::unordered_set<int> needed;
    std::vector<int> rest;
    for (std::size_t i = failed.size(); i-- > 0;) {
        const int b = failed[i];
        if (!forced_bits_.count(b) || needed.count(b)) {
            continue;
        }
        rest.clear();
        for (int e : failed) {
            if (e != b) {
                rest.push_back(e);
            }
        }
        if (inner_->solve_limited(rest, conflict_budget, decision_budget, 0) != l_False) {
            needed.insert(b);
            continue;
        }
        failed.clear();
        for (int c : inner_->get_conflict()) {
            failed.push_back(lit_neg(c));
        }
        std::sort(failed.begin(), failed.end(), by_order);
        i = failed.size();
    }
}

bool LazyBVSolverInterface::proofs_on() const
{
    const Configuration *root = options_->owner ? options_->owner->owner : nullptr;
    return root && (root->proof_generation || root->interpolation);
}

void LazyBVSolverInterface::release_conflict_proof()
{
    proof::release(conflict_proof_obj_);
    conflict_proof_obj_ = nullptr;
}

void LazyBVSolverInterface::get_conflict(std::vector<TheoryLit> &out)
{
    release_conflict_proof();
    const bool proofs = proofs_on();
    if (pending_eq_conflict_) {
        proof::Proof *eq_proof = nullptr;
        out.clear();
        if (!pending_eq_conflict_->explain(out, proofs ? &eq_proof : nullptr)) {
            // the equality no longer explains itself: it stands for itself
            out.assign({make_theory_lit(equality_of(*pending_eq_conflict_), false)});
        }
        conflict_proof_obj_ = eq_proof;
        pending_eq_conflict_->dispose();
        pending_eq_conflict_ = nullptr;
        return;
    }
    out.clear();
    if (proofs) {
        conflict_proof_obj_ = new BvProof(conflict_lits_);
    }
    proof::TheoryCombinationChain *chain = nullptr;
    std::vector<TheoryLit> scratch;
    for (TheoryLit l : conflict_lits_) {
        auto it = eq_table_.find(l);
        proof::Proof *eq_proof = nullptr;
        if (it == eq_table_.end() || !it->second->explain(scratch, proofs ? &eq_proof : nullptr)) {
            out.push_back(l);
            continue;
        }
        out.insert(out.end(), scratch.begin(), scratch.end());
        if (proofs) {
            if (!chain) {
                chain = new proof::TheoryCombinationChain(new dpll::proof::TheoryProof(this, conflict_proof_obj_));
                conflict_proof_obj_ = chain;
            }
            chain->add_step(it->second->clone(), eq_proof);
        }
    }
    if (options_->delay_propagated_eqs) {
        eq_table_.clear();
    }
}

proof::Proof *LazyBVSolverInterface::conflict_proof()
{
    proof::Proof *p = conflict_proof_obj_;
    conflict_proof_obj_ = nullptr;
    return p;
}

ProofNode *LazyBVSolverInterface::export_proof(ProofManager &pm, proof::Proof *p)
{
    auto *bp = dynamic_cast<BvProof *>(p);
    if (!bp) {
        return nullptr;
    }
    if (ProofNode *n = pm.find(p)) {
        return n;
    }
    std::vector<ProofNode *> leaves;
    for (TheoryLit l : bp->literals()) {
        Term *a = theory_lit_atom(l);
        leaves.push_back(pm.make_term(theory_lit_negated(l) ? term_manager->make_not(a) : a));
    }
    ProofNode *n = pm.make_rule("bv-conflict", leaves);
    pm.record(p, n);
    return n;
}

Interpolator &LazyBVSolverInterface::interpolator()
{
    if (!itp_) {
        itp_ = std::make_unique<Interpolator>(*term_manager, &cmap_, options_->interpolation_mode,
                                              options_->proof_simplification);
    }
    return *itp_;
}

// A shared bit atom of the combination stands for a bit of a word: the
// interpolators read the conflict over that bit, ((_ extract i i) t) = #b1,
// which takes the atom's side (or, when the atom has none yet, the side of
// its word). Null when the conflict names no bit atom.
proof::Proof *LazyBVSolverInterface::with_bit_meanings(itp::TermClassifier &classifier, proof::Proof *p)
{
    auto *bp = dynamic_cast<BvProof *>(p);
    if (!bp || !combination_) {
        return nullptr;
    }
    std::vector<TheoryLit> lits;
    bool any = false;
    for (TheoryLit l : bp->literals()) {
        Term *atom = theory_lit_atom(l);
        Term *meaning = combination_->bit_meaning(atom);
        if (!meaning) {
            lits.push_back(l);
            continue;
        }
        any = true;
        if (classifier.classify(meaning) == itp::UNKNOWN) {
            itp::TermClass k = classifier.classify(atom);
            if (k == itp::UNKNOWN || k == itp::AB_MIXED) {
                k = classifier.classify_deep(meaning);
            }
            classifier.set_class(meaning, k);
        }
        lits.push_back(make_theory_lit(meaning, theory_lit_negated(l)));
    }
    return any ? new BvProof(std::move(lits)) : nullptr;
}

// A shared bit of a constant part of a word (bit 8 of (concat #x3d c)) means
// true or false: a literal that its meaning falsifies refutes the conflict
// alone, on the side its atom was given (false from A, true from B), which
// the constant's own class (common to both) would lose.
Term *LazyBVSolverInterface::interpolate(itp::TermClassifier &classifier, proof::Proof *p)
{
    auto *bp = dynamic_cast<BvProof *>(p);
    if (bp && combination_) {
        for (TheoryLit l : bp->literals()) {
            Term *atom = theory_lit_atom(l);
            Term *meaning = combination_->bit_meaning(atom);
            const bool negated = theory_lit_negated(l);
            if (meaning && (meaning == term_manager->make_true() ? negated : meaning == term_manager->make_false() && !negated)) {
                return classifier.classify(atom) == itp::A_LOCAL ? term_manager->make_false() : term_manager->make_true();
            }
        }
    }
    proof::ProofPtr bits(with_bit_meanings(classifier, p));
    return interpolator().interpolate(classifier, bits ? bits.get() : p);
}

std::pair<proof::Proof *, proof::Proof *> LazyBVSolverInterface::split_proof(itp::TermClassifier &classifier,
                                                                             proof::Proof *p, EqSubstMap &map)
{
    proof::ProofPtr bits(with_bit_meanings(classifier, p));
    return {interpolator().split_proof(classifier, bits ? bits.get() : p, map), nullptr};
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
    if (tag == AND || tag == OR || tag == NOT || tag == IFF) {
        return !bool_connectives_;
    }
    if (tag == EQ) {
        return detect_alien(t->get_arg(0)) || detect_alien(t->get_arg(1));
    }
    if ((tag >= BV_CONCAT && tag <= BV_SEXT) || tag == FP_TO_BV || tag == FP_AS_IEEEBV || tag == INT_TO_BV) {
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
    clausifier_->ensure_clausified(t, sink_);
    if (!interface_flag_) {
        interface_flag_ = true;
        interface_flag_atom_ = last_told_atom_;
    }
}

void LazyBVSolverInterface::add_permanent_constraint(TheoryLit lit)
{
    Term *atom = theory_lit_atom(lit);
    register_atom(atom);
    const BitLit b = atom_code(atom);
    sink_.buffer().assign({theory_lit_negated(lit) ? -b : b});
    sink_.add_clause();
}

void LazyBVSolverInterface::add_permanent_constraint(Term *t) { add_permanent_constraint(make_theory_lit(t, false)); }

StatPairList LazyBVSolverInterface::statistics()
{
    const DpllStatistics st = inner_->statistics();
    return {{"num sat vars", std::to_string(inner_->num_vars())},
            {"num sat clauses", std::to_string(sink_.num_clauses())},
            {"dpll restarts", std::to_string(st.restarts)},
            {"dpll decisions", std::to_string(st.decisions)},
            {"dpll propagations", std::to_string(st.propagations)},
            {"dpll conflicts", std::to_string(st.conflicts)}};
}

void LazyBVSolverInterface::set_combination(FpBvCombination *c)
{
    combination_ = c;
    clausifier_->set_fp_mode(true);
}

void LazyBVSolverInterface::bind_interface_term(Term *t)
{
    BitVec &bits = interface_bits_[t];
    if (bits.empty()) {
        interface_order_.push_back(t);
    }
    clausifier_->copy_bits(t, bits, sink_);
    for (BitLit b : bits) {
        bit_owner_[(b < 0 ? -b : b) - 2] = t;
    }
}

void LazyBVSolverInterface::take_fp_variables()
{
    std::vector<Term *> fresh;
    if (!clausifier_->take_fp_variables(fresh)) {
        return;
    }
    for (Term *u : fresh) {
        combination_->tell_interface_term(u);
        bind_interface_term(u);
    }
}

void LazyBVSolverInterface::new_interface_term(Term *t)
{
    clausifier_->ensure_clausified(t, sink_);
    bind_interface_term(t);
    if (combination_) {
        take_fp_variables();
    }
}

void LazyBVSolverInterface::get_bit_values(Term *t, std::vector<int> &out)
{
    out.clear();
    auto it = interface_bits_.find(t);
    if (it == interface_bits_.end()) {
        return;
    }
    for (BitLit b : it->second) {
        lbool v = inner_->model_value((b < 0 ? -b : b) - 2);
        out.push_back(lbool_undef(v) ? -1 : ((v == l_True) != (b < 0)) ? 1 : 0);
    }
}

} // namespace qsol::bv::lazy
