// The lazy bit-blasting floating-point solver.
#include "smt/theory/fp/FpBvLazySolver.h"
#include "smt/theory/fp/FpGuardLemma.h"
#include "smt/theory/fp/FpMiddleTerm.h"

#include "smt/dpll/DpllProof.h"
#include "smt/dpll/DpllSolver.h"
#include "smt/itp/EqSubstMap.h"
#include "smt/theory/InterfaceEq.h"
#include "smt/theory/ProofManager.h"
#include "smt/theory/TheoryCombinationChain.h"
#include "smt/theory/bv/eager/EagerBVSolverInterface.h"
#include "smt/theory/fp/FpTermPredicates.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>

namespace qsol::fp {

namespace {

// The inner engine's conflicts for a conjunction met for the first time;
// for each turn that gathers the guiding values, and for all of them.
constexpr std::uint64_t check_conflicts = 2000;
constexpr std::uint64_t guide_conflicts = 500;
constexpr std::uint64_t guide_total_conflicts = 5000;

} // namespace

Term *FpBvLazySolver::FpBvEncCombination::main_term(Term *t) const
{
    auto it = owner_.bv_to_main_.find(t);
    return it == owner_.bv_to_main_.end() ? nullptr : it->second.main;
}

void FpBvLazySolver::FpBvEncCombination::get_bit_values(Term *t, std::vector<int> &out)
{
    out.clear();
    Term *m = main_term(t);
    if (m && owner_.combination_) {
        owner_.combination_->get_bit_values(m, out);
    }
}

void FpBvLazySolver::FpBvEncCombination::get_bit_atoms(Term *t, std::vector<Term *> &out)
{
    out.clear();
    Term *m = main_term(t);
    if (m && owner_.combination_) {
        owner_.combination_->get_bit_atoms(m, out);
    }
}

Term *FpBvLazySolver::FpBvEncCombination::get_bit_atom(Term *t, unsigned i)
{
    Term *m = main_term(t);
    return m && owner_.combination_ ? owner_.combination_->get_bit_atom(m, i) : nullptr;
}

FpBvLazySolver::FpBvLazySolver(FpConfig *options, TermManager *tm)
    : TheorySolver(tm), options_(options), simplifier_(bv_terms_), encoder_(*tm, bv_terms_)
{
    bv_terms_.set_hook(&simplifier_);
    bv_terms_.set_hook_enabled(true);
    inner_ = std::make_unique<bv::lazy::LazyBVSolverInterface>(&options->bv, &bv_terms_);
    inner_->set_embedded(true);
    encoder_.set_peer(this);
}

FpBvLazySolver::~FpBvLazySolver()
{
    interpolator_.reset();
    proof::release(conflict_proof_);
    if (conflict_eq_) {
        conflict_eq_->dispose();
    }
    inner_.reset();
    for (TheoryEq *e : eq_objects_) {
        e->dispose();
    }
}

LogStream &FpBvLazySolver::log()
{
    logger->set_section("FP").set_level(4);
    *logger << "FP:BV - ";
    return *logger;
}

void FpBvLazySolver::set_logger(LogStream *l)
{
    TheorySolver::set_logger(l);
    if (l) {
        inner_->set_logger_with_section(l, "FP");
        encoder_.set_logger(l);
    }
}

void FpBvLazySolver::set_termination_test(TerminationTest *test)
{
    TheorySolver::set_termination_test(test);
    inner_->set_termination_test(test);
}

void FpBvLazySolver::take_new_words()
{
    std::vector<Term *> words;
    if (encoder_.take_new_leaf_words(words)) {
        // their bits get inner variables, which the models are read from
        for (Term *w : words) {
            inner_->new_interface_term(w);
        }
    }
    if (!combination_ || !encoder_.take_new_bv_terms(words)) {
        return;
    }
    for (Term *b : words) {
        combination_->tell_interface_term(b);
        Term *e = encoder_.get_encoding(b);
        if (!e) {
            continue;
        }
        bv_to_main_[e] = {b, nullptr};
        bv_keys_.push_back(e);
        inner_->new_interface_term(e);
    }
}

Term *FpBvLazySolver::encode_term(Term *t)
{
    side_scratch_.clear();
    Term *p = encoder_.encode(t, side_scratch_);
    Term *c = nullptr;
    if (!side_scratch_.empty()) {
        c = bv_terms_.make_true();
        for (Term *x : side_scratch_) {
            c = bv_terms_.make_and(c, x);
        }
        inner_->add_permanent_constraint(c);
    }
    bv_to_main_[p] = {t, c};
    bv_keys_.push_back(p);
    return p;
}

void FpBvLazySolver::encode_atom(Term *t)
{
    const bool encoded = encoder_.get_encoding(t) != nullptr;
    side_scratch_.clear();
    Term *q = encoder_.encode(t, side_scratch_);
    if (!encoded) {
        own_encoding_.insert(t);
    }
    Term *v = bv_terms_.make_constant(
        bv_terms_.make_fresh_symbol(".fp.atom" + std::to_string(proxies_++), bv_terms_.get_bv_type(1)));
    Term *proxy = bv_terms_.make_equal(v, bv_terms_.make_bv_number(Number(1L), 1));
    if (!inner_->takes_atom(proxy)) {
        throw error("fp: the inner solver refuses the atom of " + term_repr(t));
    }
    inner_->tell_atom(proxy);
    // the side constraints and the atom's definition hold for good
    Term *c = bv_terms_.make_iff(proxy, q);
    for (Term *x : side_scratch_) {
        c = bv_terms_.make_and(x, c);
    }
    inner_->add_permanent_constraint(c);
    bv_to_main_[proxy] = {t, c};
    bv_keys_.push_back(proxy);
    proxy_of_[t] = proxy;
    proxied_.push_back(t);
    take_new_words();
}

void FpBvLazySolver::encode_pending()
{
    while (!pending_.empty()) {
        Term *t = pending_.front();
        pending_.pop_front();
        if (!proxy_of_.count(t)) {
            encode_atom(t);
        }
    }
    link_word_atoms();
}

void FpBvLazySolver::link_word_atoms()
{
    // each encoding may bring new words, through which more atoms reach
    while (linked_at_ != encoder_.trail_size()) {
        linked_at_ = encoder_.trail_size();
        for (std::size_t i = 0; i < word_atoms_.size(); ++i) {
            Term *t = word_atoms_[i];
            if (!proxy_of_.count(t) && encoder_.reaches_encodings(t)) {
                encode_atom(t);
            }
        }
    }
}

TellAtomResult FpBvLazySolver::tell_atom(Term *atom)
{
    if (logging()) {
        log() << "tell_atom: " << term_manager->term_to_string(atom);
        logger->endl();
    }
    if (combination_ && !is_fp_atom(*term_manager, atom) &&
        bv::eager::EagerBVSolverInterface::takes_atom(*term_manager, atom)) {
        if (word_atom_set_.insert(atom).second) {
            word_atoms_.push_back(atom);
            linked_at_ = static_cast<std::size_t>(-1);
        }
        return {true, true};
    }
    if (!is_fp_atom(*term_manager, atom)) {
        if (logging()) {
            log() << "don't have to handle this!: " << type_repr(atom->get_type());
            logger->endl();
        }
        return {false, false};
    }
    last_atom_ = atom;
    pending_.push_back(atom);
    return {true, true};
}

void FpBvLazySolver::retract_atom(Term *atom)
{
    if (logging()) {
        log() << "retract_atom: " << term_manager->term_to_string(atom);
        logger->endl();
    }
    auto proxy = proxy_of_.find(atom);
    if (proxy != proxy_of_.end()) {
        auto it = bv_to_main_.find(proxy->second);
        if (it != bv_to_main_.end()) {
            if (it->second.constraint) {
                inner_->retract_atom(it->second.constraint);
            }
            bv_to_main_.erase(it);
        }
        inner_->retract_atom(proxy->second);
        proxy_of_.erase(proxy);
        if (own_encoding_.count(atom)) {
            encoder_.backtrack_to(atom);
        }
    }
    own_encoding_.erase(atom);
    if (word_atom_set_.erase(atom)) {
        word_atoms_.erase(std::find(word_atoms_.begin(), word_atoms_.end(), atom));
        return;
    }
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
    if (logging()) {
        log() << "creating new level";
        logger->endl();
    }
    trail_marks_.push_back(trail_.size());
    eq_marks_.push_back(eq_objects_.size());
}

void FpBvLazySolver::cancel_until(unsigned level)
{
    if (logging()) {
        log() << "canceling until: " << level;
        logger->endl();
    }
    asks_new_assignment_ = false;
    if (level >= trail_marks_.size()) {
        return;
    }
    while (trail_.size() > trail_marks_[level]) {
        trail_atoms_.erase(theory_lit_atom(trail_.back()));
        trail_.pop_back();
    }
    while (eq_objects_.size() > eq_marks_[level]) {
        TheoryEq *e = eq_objects_.back();
        eq_objects_.pop_back();
        auto it = eq_by_term_.find(make_equal_with_hook(*term_manager, e->lhs(), e->rhs()));
        if (it != eq_by_term_.end() && it->second == e) {
            eq_by_term_.erase(it);
        } else {
            for (auto i = eq_by_term_.begin(); i != eq_by_term_.end(); ++i) {
                if (i->second == e) {
                    eq_by_term_.erase(i);
                    break;
                }
            }
        }
        e->dispose();
    }
    trail_marks_.resize(level);
    eq_marks_.resize(level);
}

void FpBvLazySolver::push_backtrack_point()
{
    encode_pending();
    inner_->push_backtrack_point();
    scope_marks_.push_back({encoder_.trail_size(), bv_keys_.size(), proxied_.size()});
    if (combination_) {
        combination_->push();
    }
}

// The combination forgets the interface terms of the scope with it: their
// shared bit variables go with the main engine's scope. The encodings made
// in the scope go too: their circuits and side constraints were asserted
// in the inner scope, so a term met again is encoded afresh.
void FpBvLazySolver::pop_backtrack_point()
{
    if (combination_) {
        combination_->pop();
    }
    inner_->pop_backtrack_point();
    if (scope_marks_.empty()) {
        return;
    }
    const ScopeMark mark = scope_marks_.back();
    scope_marks_.pop_back();
    encoder_.backtrack_to_size(mark.encodings);
    for (std::size_t i = bv_keys_.size(); i-- > mark.bv_keys;) {
        bv_to_main_.erase(bv_keys_[i]);
    }
    bv_keys_.resize(mark.bv_keys);
    for (std::size_t i = proxied_.size(); i-- > mark.proxies;) {
        proxy_of_.erase(proxied_[i]);
        own_encoding_.erase(proxied_[i]);
    }
    proxied_.resize(mark.proxies);
    linked_at_ = static_cast<std::size_t>(-1);
}

bool FpBvLazySolver::assume_literal(TheoryLit lit)
{
    if (logging()) {
        log() << "Assumming: (" << theory_lit_atom(lit)->get_id() << ") ";
        logger->write_literal(*term_manager, lit);
        logger->endl();
    }
    trail_.push_back(lit);
    trail_atoms_.insert(theory_lit_atom(lit));
    return true;
}

bool FpBvLazySolver::assume_equality(const TheoryEq &eq)
{
    TermManager &tm = *term_manager;
    if (!interface_seen_) {
        return true;
    }
    Type *type = eq.lhs()->get_type();
    if (!(tm.is_fp_type(type) || type == tm.get_fprounding_type() || shares_words(eq))) {
        if (logging()) {
            log() << "not my problem ..";
            logger->endl();
        }
        return true;
    }
    if (logging()) {
        log() << "Asserting theory eq: " << eq.lhs()->get_id() << " = " << eq.rhs()->get_id();
        logger->endl();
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
    trail_.push_back(make_theory_lit(q, false));
    trail_atoms_.insert(q);
    TheoryEq *copy = eq.clone();
    eq_objects_.push_back(copy);
    eq_by_term_[q] = copy;
    return true;
}

// An equality of words that the circuits read on both sides (from
// congruence of uninterpreted functions, say) constrains the circuits as
// much as the bit-vector solver's atoms do.
bool FpBvLazySolver::shares_words(const TheoryEq &eq)
{
    if (!combination_ || !term_manager->is_bv_type(eq.lhs()->get_type())) {
        return false;
    }
    // the atoms told since the last check are not encoded yet
    encode_pending();
    return encoder_.get_encoding(eq.lhs()) && encoder_.get_encoding(eq.rhs());
}

bool FpBvLazySolver::check(bool partial)
{
    if (logging()) {
        log() << "Checking theory, approximation:" << (partial ? "true" : "false");
        logger->endl();
    }
    if (conflict_eq_) {
        return false;
    }
    if (partial) {
        return true;
    }
    ++calls_;
    asks_new_assignment_ = false;
    encode_pending();
    for (TheoryLit l : trail_) {
        // an equality encoded in a backtrack point that has gone since
        Term *atom = theory_lit_atom(l);
        if (!proxy_of_.count(atom) && !word_atom_set_.count(atom)) {
            encode_atom(atom);
        }
    }
    link_word_atoms();
    // a conjunction met for the first time is checked within a number of
    // conflicts (see ask_new_assignment)
    std::vector<TheoryLit> key(trail_);
    std::sort(key.begin(), key.end());
    const bool first_meeting = !asked_for_.count(key);
    assume_in_inner(trail_);
    inner_->set_check_budget(first_meeting ? check_conflicts : 0);
    ScopeExit unlimited([this] { inner_->set_check_budget(0); });
    bool result = inner_->check(false);
    if (inner_->undecided()) {
        inner_->cancel_until(0);
        if (ask_new_assignment(std::move(key))) {
            return true;
        }
        // the inner engine satisfied every literal in turn (without the
        // main engine's values of the shared bits): the check again, from
        // that model's phases
        assume_in_inner(trail_);
        inner_->set_check_budget(check_conflicts);
        result = inner_->check(false);
        if (inner_->undecided()) {
            inner_->cancel_until(0);
            asks_new_assignment_ = true;
            return true;
        }
    }
    // A refutation under the main engine's values of the shared bits: the
    // literals alone may be refuted too (a conflict without the bits), or
    // else the inner engine's own model says which values to try next.
    if (!result && combination_ && inner_->conflict_reads_shared_bits() && inner_->solve_without_shared_bits()) {
        if (!inner_->undecided()) {
            suggest_shared_values();
        }
    } else if (result && combination_) {
        suggest_shared_values();
    }
    inner_->cancel_until(0);
    return result;
}

void FpBvLazySolver::assume_in_inner(const std::vector<TheoryLit> &literals)
{
    inner_->new_level();
    for (TheoryLit l : literals) {
        // a word atom that reaches no circuit is the bit-vector solver's alone
        auto proxy = proxy_of_.find(theory_lit_atom(l));
        if (proxy != proxy_of_.end()) {
            inner_->assume_literal(make_theory_lit(proxy->second, theory_lit_negated(l)));
        }
    }
}

int FpBvLazySolver::check_inner(const std::vector<TheoryLit> &literals, std::uint64_t conflicts)
{
    assume_in_inner(literals);
    inner_->set_check_budget(conflicts);
    inner_->set_shared_bits_forced(false);
    const bool sat = inner_->check(false);
    inner_->set_shared_bits_forced(true);
    inner_->set_check_budget(0);
    const int answer = inner_->undecided() ? -1 : sat ? 1 : 0;
    inner_->cancel_until(0);
    return answer;
}

// A conjunction that the inner engine does not decide within its first
// conflicts may be hard for the bit level (a refutation that needs the
// monotony of a rounded product or quotient, say) where the formula has
// other assignments that are easy: the engine chose this one literal by
// literal, where the bit-level encoding of the whole formula would have
// decided the leaves' bits first. So, once per conjunction, the check
// leaves it undecided and asks the engine for another assignment. The
// inner engine takes the literals in turn (the rounding-mode equalities,
// then the others in the engine's order), keeping each that it satisfies
// with the ones kept before it within a few conflicts; the values of the
// last model steer the engine's decisions (atom_value_now), and the first
// literal it could not keep with the ones before it makes a guard lemma:
// not g or the negation of one of them, for a fresh g that the engine
// decides true before anything else. As g occurs nowhere else, the lemma
// keeps every model of the formula (with g false) and every refutation
// (which must then refute g first). Met again, a conjunction is checked
// without a limit. True when asked; false when every literal was kept.
bool FpBvLazySolver::ask_new_assignment(std::vector<TheoryLit> key)
{
    asked_for_.insert(std::move(key));
    std::vector<TheoryLit> failed;
    if (guide_by_inner_model(failed)) {
        return false;
    }
    if (dpll_) {
        pending_guard_ = std::move(failed);
    }
    asks_new_assignment_ = true;
    return true;
}

bool FpBvLazySolver::guide_by_inner_model(std::vector<TheoryLit> &first_failed)
{
    TermManager &tm = *term_manager;
    auto rounding = [&](TheoryLit l) {
        Term *a = theory_lit_atom(l);
        return tm.get_decl_tag(a->get_decl()) == EQ && a->get_arg(0)->get_type() == tm.get_fprounding_type();
    };
    std::vector<TheoryLit> order, kept;
    for (TheoryLit l : trail_) {
        if (rounding(l) && proxy_of_.count(theory_lit_atom(l))) {
            order.push_back(l);
        }
    }
    for (TheoryLit l : trail_) {
        if (!rounding(l) && proxy_of_.count(theory_lit_atom(l))) {
            order.push_back(l);
        }
    }
    first_failed.clear();
    // whether the inner engine's model is that of the literals kept, and
    // the conflicts left to the turns
    bool model_of_kept = false;
    std::uint64_t left = guide_total_conflicts;
    const std::size_t literals = order.size();
    for (std::size_t i = 0; i < order.size(); ++i) {
        const TheoryLit l = order[i];
        kept.push_back(l);
        if (model_of_kept && inner_value(theory_lit_atom(l)) == (theory_lit_negated(l) ? 0 : 1)) {
            continue;
        }
        if (left == 0) {
            // the rest untried: the guard ends with the first of them
            if (first_failed.empty()) {
                first_failed = kept;
            }
            kept.pop_back();
            break;
        }
        const std::uint64_t before = inner_->inner_conflicts();
        const int answer = check_inner(kept, std::min(left, guide_conflicts));
        left -= std::min(left, inner_->inner_conflicts() - before);
        if (answer == 1) {
            model_of_kept = true;
            continue;
        }
        model_of_kept = false;
        kept.pop_back();
        if (kept.empty()) {
            // one literal alone is no hard conjunction (its turn may fail
            // for want of conflicts only): it is tried again last
            if (i < literals) {
                order.push_back(l);
            }
            continue;
        }
        if (first_failed.empty()) {
            first_failed = kept;
            first_failed.push_back(l);
        }
    }
    guide_values_.clear();
    if (model_of_kept || check_inner(kept, guide_conflicts) == 1) {
        for (const auto &[atom, proxy] : proxy_of_) {
            if (const int v = inner_value(atom); v >= 0) {
                guide_values_[atom] = v;
            }
        }
    }
    // the interface equalities are the combination's: the guard names the
    // engine's own literals only
    first_failed.erase(std::remove_if(first_failed.begin(), first_failed.end(),
                                      [&](TheoryLit l) { return eq_by_term_.count(theory_lit_atom(l)) != 0; }),
                       first_failed.end());
    return kept.size() == literals;
}

// The value of an encoded atom in the inner engine's last model (1 true,
// 0 false, -1 none).
int FpBvLazySolver::inner_value(Term *atom)
{
    auto proxy = proxy_of_.find(atom);
    if (proxy == proxy_of_.end()) {
        return -1;
    }
    // the proxy is the equality of a one-bit word with 1
    Term *bit = proxy->second->get_arg(0);
    if (bv_terms_.term_is_number(bit->get_decl())) {
        bit = proxy->second->get_arg(1);
    }
    Term *v = inner_->model_value(bit);
    return !v ? -1 : v == bv_terms_.make_bv_number(Number(1L), 1) ? 1 : 0;
}

int FpBvLazySolver::atom_value_now(Term *atom)
{
    auto it = guide_values_.find(atom);
    return it == guide_values_.end() ? -1 : it->second;
}

LemmaDescriptor FpBvLazySolver::get_lemmas(std::vector<TheoryLit> &out)
{
    return guard_lemma(*term_manager, *dpll_, pending_guard_, out);
}

void FpBvLazySolver::suggest_shared_values()
{
    TermManager &tm = *term_manager;
    std::vector<int> values;
    combination_->forget_suggestions();
    for (Term *e : bv_keys_) {
        auto it = bv_to_main_.find(e);
        if (it == bv_to_main_.end()) {
            continue;
        }
        Term *m = it->second.main;
        if (!tm.is_bv_type(m->get_type()) && !tm.is_fp_type(m->get_type())) {
            continue;
        }
        inner_->get_bit_values(e, values);
        combination_->suggest_bit_values(m, values);
    }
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
    // the inner conflict, over the atoms standing for main atoms and over
    // the main engine's atoms of shared bits
    inner_->get_conflict(conflict_scratch_);
    proof::release(inner_->conflict_proof());
    FpBvProof *head = proofs ? new FpBvProof : nullptr;
    proof::TheoryCombinationChain *chain = nullptr;
    for (TheoryLit x : conflict_scratch_) {
        auto main = bv_to_main_.find(theory_lit_atom(x));
        const TheoryLit l =
            main == bv_to_main_.end() ? x : make_theory_lit(main->second.main, theory_lit_negated(x));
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

// A conflict that refutes an equality of a term of each side is split in
// two through a middle term both share (split_at_middle_term). Otherwise
// each equality the split map divides is replaced by its two halves through
// the middle term (a = c and c = b for a = b); the conflict over the halves
// is the first part, and there is no second one.
std::pair<proof::Proof *, proof::Proof *> FpBvLazySolver::split_proof(itp::TermClassifier &classifier,
                                                                      proof::Proof *p, EqSubstMap &map)
{
    auto *conflict = dynamic_cast<FpBvProof *>(p);
    if (!conflict) {
        throw error("FpBvLazySolver::split_mixed_proof unimplemented");
    }
    if (auto parts = split_at_middle_term(*term_manager, classifier, conflict->literals, map); parts.first) {
        return parts;
    }
    SplitHalves halves = replace_split_equalities(*term_manager, conflict->literals, map);
    if (halves.negated) {
        throw error("FpBvLazySolver::split_mixed_proof unimplemented");
    }
    return {new FpBvProof(std::move(halves.literals)), nullptr};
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
    return p ? inner_->model_value(p) : nullptr;
}

// A term without an encoding of its own (one that only an uninterpreted
// function reads, say) takes the value its operands' values give: the
// combination compares it with the other interface terms, and an equality it
// then makes brings the term into the encoding.
Term *FpBvLazySolver::model_value(Term *t)
{
    return model_value_of_words(*term_manager, bv_terms_, [&](Term *s) { return value_of(s); }, t);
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
        inner_->add_interface_term(p);
    }
    // words shared with the circuits bring equalities of words (shares_words)
    Type *type = t->get_type();
    if ((term_manager->is_fp_type(type) || (combination_ && term_manager->is_bv_type(type))) && !interface_seen_) {
        interface_seen_ = true;
        interface_anchor_ = last_atom_;
    }
}

StatPairList FpBvLazySolver::statistics()
{
    StatPairList out = inner_->statistics();
    for (auto &entry : out) {
        entry.first = "fpbv " + entry.first;
    }
    out.emplace_back("fpbv calls", std::to_string(calls_));
    return out;
}

void FpBvLazySolver::set_combination(FpBvCombination *c)
{
    combination_ = c;
    encoder_.set_copy_words(c != nullptr);
    inner_->set_combination(&enc_combination_);
}

void FpBvLazySolver::new_interface_term(Term *t)
{
    Term *p = encode_term(t);
    inner_->new_interface_term(p);
    take_new_words();
}

void FpBvLazySolver::get_bit_values(Term *t, std::vector<int> &out)
{
    out.clear();
    if (Term *p = encoder_.get_encoding(t)) {
        inner_->get_bit_values(p, out);
    }
}

} // namespace qsol::fp
