// The EUF theory solver: atoms, levels, queued assumptions and checks,
// conflicts, implied literals and their explanations, and the model of the
// e-graph's classes.
#include "smt/theory/euf/EufSolverInterface.h"

#include "smt/dpll/DpllProof.h"
#include "smt/theory/EqPropagationHub.h"
#include "smt/theory/InterfaceEq.h"
#include "smt/theory/ProofManager.h"
#include "smt/theory/euf/Interpolator.h"
#include "smt/theory/euf/Symmetry.h"

#include <algorithm>
#include <string>

namespace qsol {

// The root configuration sits two owners above the options, and either link may be null. Without a
// root, proofs stay off and chains are recorded; without options, no congruences are recorded, and
// the code that reads options_ later tests it for null or is reached only when it is set.
EufSolverInterface::EufSolverInterface(EufConfig *options, TermManager *tm)
    : TheorySolver(tm), options_(options), egraph_(std::make_unique<euf::Solver>(*tm))
{
    const Configuration *root = options && options->owner ? options->owner->owner : nullptr;
    egraph_->set_proofs_enabled(root && root->proof_generation);
    // a transitivity lemma may join terms of both interpolation sides, and
    // proofs have no step for it
    chains_on_ = !(root && (root->proof_generation || root->interpolation));
    egraph_->set_record_chains(chains_on_);
    // the congruences of conflicts over chains of constants become lemmas too
    egraph_->set_record_congruences((options && options->dyn_ack > 0) || (chains_on_ && options));
    egraph_->set_logger(logger);
}

namespace {

// An equality the graph derived, explained by the graph as it is when asked.
class EufEq : public TheoryEq {
public:
    // Keeps just the two terms and the solver, no reasons. The explanation is computed when
    // explain() is called, so it fails once backtracking has separated the terms again.
    EufEq(Term *a, Term *b, EufSolverInterface *owner) : TheoryEq(a, b), owner_(owner) {}
    bool explain(std::vector<TheoryLit> &out, proof::Proof **proof) const override
    {
        // Collected in a local vector so that out is untouched on failure. On success the swap
        // replaces whatever out held, whereas explain_equality appends.
        std::vector<TheoryLit> why;
        if (!owner_->explain_equality(lhs(), rhs(), why)) {
            return false;
        }
        out.swap(why);
        if (proof) {
            *proof = owner_->equality_proof(lhs(), rhs());
        }
        return true;
    }
    TheoryEq *clone() const override { return new EufEq(lhs(), rhs(), owner_); }

private:
    EufSolverInterface *owner_;
};

// Hands the graph's congruences to the other theories through the hub.
class EufEqPropagator : public euf::EqPropagator {
public:
    // Passes the solver along as the source of each equality. The hub's answer goes straight back
    // to the graph as the result of on_equality.
    EufEqPropagator(EufSolverInterface *owner, EqPropagationHub *hub) : owner_(owner), hub_(hub) {}
    bool on_equality(Term *a, Term *b, std::uint32_t) override
    {
        return hub_->propagate(owner_, EufEq(a, b, owner_));
    }

private:
    EufSolverInterface *owner_;
    EqPropagationHub *hub_;
};

} // namespace

// The graph holds a plain pointer to the propagator, so it is detached before the old one is
// destroyed and attached again only when a new hub is given. A null hub leaves the graph without a
// propagator.
void EufSolverInterface::set_eq_listener(EqPropagationHub *hub)
{
    TheorySolver::set_eq_listener(hub);
    egraph_->set_propagator(nullptr);
    propagator_.reset();
    if (hub) {
        propagator_ = std::make_unique<EufEqPropagator>(this, hub);
        egraph_->set_propagator(propagator_.get());
    }
}

// Appends the reasons for a = b to out, or returns false and leaves out alone when a term is
// unknown to the graph or the two are in different classes. The equality test comes first because
// only a merge that holds now can be explained.
bool EufSolverInterface::explain_equality(Term *a, Term *b, std::vector<TheoryLit> &out)
{
    if (!egraph_->has_term(a) || !egraph_->has_term(b) || !egraph_->are_equal(a, b)) {
        return false;
    }
    std::vector<euf::Lit> lits;
    egraph_->explain_equal(a, b, lits);
    // A separate vector is needed because expand_interface_eqs clears its output, which would lose
    // what the caller already has in out.
    std::vector<TheoryLit> expanded;
    expand_interface_eqs(lits, expanded);
    out.insert(out.end(), expanded.begin(), expanded.end());
    return true;
}

proof::Proof *EufSolverInterface::equality_proof(Term *a, Term *b)
{
    // the refutation of the equality's negation, as the proofs of implied
    // equalities are
    Term *eq = make_equal_with_hook(*term_manager, a, b);
    return new dpll::proof::TheoryProof(this, new euf::EqNeq(eq, egraph_->prove_equal(a, b), nullptr));
}

// The propagator is detached first so that the graph holds no pointer to it while the members are
// destroyed. The equalities in interface_eqs_ are clones this object owns through raw pointers, so
// they are disposed by hand.
EufSolverInterface::~EufSolverInterface()
{
    egraph_->set_propagator(nullptr);
    for (auto &[t, eq] : interface_eqs_) {
        eq->dispose();
    }
}

void EufSolverInterface::set_logger(LogStream *l)
{
    TheorySolver::set_logger(l);
    egraph_->set_logger(l);
}

void EufSolverInterface::write_lit(LogStream &log, TheoryLit l) { log.write_literal(*term_manager, l); }

// Decides ownership by the top symbol. An equality is owned only when one of its direct arguments
// is an application of a non-internal function: f(x) = y is owned, x = y between plain constants
// is not. Other internal symbols, array reads apart, are never owned.
bool EufSolverInterface::is_own_atom(Term *atom) const
{
    Decl *d = atom->get_decl();
    // user predicates, and reads of arrays of Booleans, are applications
    if (!term_manager->is_internal_decl(d) || term_manager->is_array_read_decl(d)) {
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

// Equalities are registered even when they are not owned, because the graph has to see their
// assignments to merge classes. For constants x and y, the atom x = y gives owned false but
// wants_assignments true.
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

// Does what tell_atom does and also ties the atom to the engine's variable. The tag is what
// next_implied_var reports later, and the key lets assume_keyed skip the lookup by term.
TellAtomResult EufSolverInterface::tell_engine_atom(Term *atom, int var)
{
    TellAtomResult r = tell_atom(atom);
    if (r.wants_assignments) {
        const std::uint32_t i = egraph_->index_of_atom(atom);
        if (i != euf::Solver::NONE) {
            egraph_->set_atom_tag(i, static_cast<std::uint32_t>(var));
            // Shifted by one so that key 0 can mean "no index": the atom at index 0 gets key 1,
            // and assume_keyed subtracts the one again.
            r.key = i + 1;
        }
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

// level_ is raised in step with the graph's own level; cancel_until relies on the pair to know how
// far to undo.
void EufSolverInterface::new_level()
{
    if (logger->verbosity >= 3) {
        log_line(3, "EUF") << "new decision level: ";
        logger->endl();
    }
    egraph_->new_level();
    ++level_;
}

// Queued literals that check() has not reached are dropped whatever the level, even when nothing
// is backtracked. A level above the current one undoes nothing.
void EufSolverInterface::cancel_until(unsigned level)
{
    if (logger->verbosity >= 3) {
        log_line(3, "EUF") << "canceling until: " << level;
        logger->endl();
    }
    if (level <= level_) {
        // The graph may be at a lower level than level_, and it must not be asked to backtrack
        // upwards. With level_ 5, the graph at 3 and a call for 4, level_ becomes 3 and no
        // backtrack follows; a call for 2 goes on to undo one level.
        if (egraph_->level() < level_) {
            level_ = egraph_->level();
        }
        if (level < level_) {
            egraph_->backtrack(level);
            level_ = level;
        }
    }
    pending_.clear();
    pending_head_ = 0;
}

bool EufSolverInterface::assume_literal(TheoryLit lit) { return assume_keyed(lit, 0); }

// Only queues the literal and always returns true; the graph sees it, and a conflict can show, in
// check().
bool EufSolverInterface::assume_keyed(TheoryLit lit, std::uint64_t key)
{
    if (logger->verbosity >= 4) {
        write_lit(log_line(4, "EUF") << "assume lit: ", lit);
        logger->endl();
    }
    // key - 1 is the atom's index (key 0, no index: NONE)
    pending_.emplace_back(lit, static_cast<std::uint32_t>(key - 1));
    if (interface_eqs_.empty()) {
        return true;
    }
    // A positive literal has bit 0 clear and so equals its atom's pointer, while a negated one
    // matches no key. Once the search itself asserts the equality, the stored derivation is
    // dropped, and explanations then name the literal instead of another theory's reasons.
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
    // The atom has to be added before its index can be read for the queue entry below.
    egraph_->add_atom(q);
    auto [it, inserted] = interface_eqs_.try_emplace(q, nullptr);
    if (!inserted) {
        it->second->dispose();
    }
    // The map owns this copy, since the caller's object is only borrowed. It is stored before
    // check() can assert the literal, so a conflict over q finds the reasons to expand.
    it->second = eq.clone();
    pending_.emplace_back(make_theory_lit(q, false), egraph_->index_of_atom(q));
    return true;
}

// Feeds the queued literals to the graph in order until one conflicts or none is left. If the
// graph is already in conflict nothing is asserted. The partial flag changes only the log line, so
// both kinds of check do the same work.
bool EufSolverInterface::check(bool partial)
{
    if (pending_head_ < pending_.size() && termination_test) {
        termination_test->test();
    }
    bool consistent = !egraph_->in_conflict();
    // a literal told while the list is walked joins its end
    while (consistent && pending_head_ < pending_.size()) {
        // Copied rather than bound by reference: asserting can queue further literals, and the
        // growing vector may move its elements.
        const auto [l, known] = pending_[pending_head_];
        std::uint32_t i = known;
        if (i == euf::Solver::NONE) {
            // watching an atom gives it its index
            Term *t = theory_lit_atom(l);
            i = egraph_->index_of_atom(t);
            if (i == euf::Solver::NONE) {
                egraph_->add_atom(t);
                i = egraph_->index_of_atom(t);
            }
        }
        if (egraph_->is_equality_atom_at(i)) {
            ++(theory_lit_negated(l) ? asserted_neqs_ : asserted_eqs_);
        }
        consistent = egraph_->assert_atom(i, l);
        // Advanced for a conflicting literal too. The literals behind it stay queued until
        // cancel_until clears them.
        ++pending_head_;
    }
    // The queue is emptied only when it was walked to the end; both the list and the head must be
    // reset together, or new entries would be skipped.
    if (pending_head_ == pending_.size()) {
        pending_.clear();
        pending_head_ = 0;
    }
    if (logger->verbosity >= 4) {
        log_line(4, "EUF") << "check(" << (partial ? 1 : 0) << "): " << (consistent ? 1 : 0);
        logger->endl();
    }
    return consistent;
}

// Replaces out with the conflict in terms of search literals, then updates the counts that lead to
// lemmas. The counting reads the congruences and chains the graph used, so it comes after the
// graph has produced the conflict.
void EufSolverInterface::get_conflict(std::vector<TheoryLit> &out)
{
    std::vector<euf::Lit> lits;
    egraph_->get_conflict(lits);
    expand_interface_eqs(lits, out);
    if (logger->verbosity >= 4) {
        log_line(4, "EUF") << "conflict: ";
        logger->write_literals(*term_manager, out);
        logger->endl();
    }
    // The two ways of counting congruences exclude each other: a nonzero dyn_ack uses
    // count_congruences, zero uses count_constant_congruences. They can therefore share
    // congruence_counts_ and pending_pairs_ without mixing their thresholds.
    if (options_ && options_->dyn_ack != 0) {
        count_congruences();
    }
    if (chains_on_) {
        count_chains();
        if (options_ && options_->dyn_ack == 0) {
            count_constant_congruences();
        }
    }
}

// Replaces out, so it must not be the vector passed as lits. If a = b came from another theory
// with reasons r1 and r2, the input {a = b, f(a) != f(b)} becomes {r1, r2, f(a) != f(b)}. Negated
// literals are copied as they are, and repeated reasons are kept.
void EufSolverInterface::expand_interface_eqs(const std::vector<euf::Lit> &lits, std::vector<TheoryLit> &out)
{
    out.clear();
    for (euf::Lit l : lits) {
        // an equality another theory derived stands for that theory's reasons
        auto it = theory_lit_negated(l) ? interface_eqs_.end() : interface_eqs_.find(theory_lit_atom(l));
        if (it != interface_eqs_.end()) {
            std::vector<TheoryLit> why;
            if (!it->second->explain(why)) {
                // a reason missing from a clause would make it wrong
                throw error("an equality no longer derived was asked to explain itself");
            }
            out.insert(out.end(), why.begin(), why.end());
        } else {
            out.push_back(l);
        }
    }
}

proof::Proof *EufSolverInterface::conflict_proof() { return egraph_->conflict_proof(); }

TheoryLit EufSolverInterface::next_implied() { return egraph_->next_implied(); }

// Sets var to the engine variable given to tell_engine_atom, or to -1 when the graph reports no
// tag, as for an atom registered without one.
TheoryLit EufSolverInterface::next_implied_var(int &var)
{
    std::uint32_t tag = euf::Solver::NONE;
    const TheoryLit l = egraph_->next_implied(tag);
    var = tag == euf::Solver::NONE ? -1 : static_cast<int>(tag);
    return l;
}

// Returning false when the reasons are not required leaves out untouched. Otherwise the chains of
// the explanation are counted as those of conflicts are, so propagation alone can also bring a
// chain to its lemma.
bool EufSolverInterface::explain(TheoryLit lit, bool required, std::vector<TheoryLit> &out)
{
    // reasons are read off the graph only when an analysis needs them
    if (!required) {
        return false;
    }
    std::vector<euf::Lit> lits;
    egraph_->explain_implied(lit, lits);
    expand_interface_eqs(lits, out);
    if (chains_on_) {
        count_chains();
    }
    return true;
}

// A null proof or one that already ends in a disequality is returned unchanged; the other proofs
// are wrapped below.
proof::Proof *EufSolverInterface::explanation_proof(TheoryLit lit)
{
    // the proof of an implied literal refutes its negation together with
    // the explanation: an implied equality shown, a predicate shown to have
    // the other value
    euf::EqProof *p = egraph_->implied_proof(lit);
    if (!p || dynamic_cast<euf::EqNeq *>(p)) {
        return p;
    }
    Term *atom = theory_lit_atom(lit);
    if (term_manager->is_equal_decl(atom->get_decl())) {
        return new euf::EqNeq(atom, p, nullptr);
    }
    Term *t = term_manager->make_true(), *f = term_manager->make_false();
    bool negated = theory_lit_negated(lit);
    // the negation of the literal as a hypothesis, then the proof of the
    // value the literal has
    auto *chain = negated ? new euf::EqTrans(t, f) : new euf::EqTrans(f, t);
    chain->push_back(new euf::EqHyp(atom, negated ? t : f, atom));
    chain->push_back(p);
    return new euf::EqNeq(f, chain, t);
}

// Picks one model term per class. A member from interface_terms wins over all others; failing that
// a constant is preferred, then an if-then-else term, then the representative. Classes without an
// interface term are also kept in valueless_ so that values can be given to them later.
void EufSolverInterface::build_model(const std::unordered_set<Term *> &interface_terms)
{
    model_.clear();
    valueless_.clear();
    std::vector<Term *> reps;
    egraph_->class_representatives(reps);
    bool logging = logger->verbosity >= 2;
    if (logging) {
        log_line(2, "EUF") << "build_model - CONGRUENCE CLASSES:";
        logger->endl();
    }
    for (Term *r : reps) {
        std::vector<Term *> members;
        egraph_->class_members(r, members);
        Term *m = r;
        bool has_interface = false;
        for (Term *t : members) {
            if (!interface_terms.empty() && interface_terms.count(t)) {
                m = t;
                has_interface = true;
                break;
            }
            // A constant is kept once found, but the scan goes on because a later member may be an
            // interface term. In a class f(x), ite, c with f(x) as representative, the choice
            // moves from f(x) to the ite and then to c.
            if (m->get_arity() == 0) {
                continue;
            }
            if (t->get_arity() == 0) {
                m = t;
            } else if (term_manager->is_term_ite_decl(t->get_decl()) && !term_manager->is_term_ite_decl(m->get_decl())) {
                m = t;
            }
        }
        for (Term *t : members) {
            model_[t] = m;
        }
        if (logging) {
            LogStream &log = log_line(2, "EUF") << "---";
            log.write_term(*term_manager, r) << "---\n";
            for (Term *t : members) {
                log.write_term(*term_manager, t) << " ";
            }
            log << "\n-------------------------";
            logger->endl();
        }
        if (!has_interface) {
            // Moves the member list out, so this has to follow the loops that fill model_ and
            // write the log.
            valueless_[r] = std::move(members);
        }
    }
}

// Answers only for the representative of a class that had no interface term; another member of the
// same class gives null. The pointer lasts until the model is rebuilt.
const std::vector<Term *> *EufSolverInterface::class_members(Term *t) const
{
    auto it = valueless_.find(t);
    return it == valueless_.end() ? nullptr : &it->second;
}

// With no interface terms every class lands in valueless_, so the loop below gives each one a
// value and model_ ends up mapping terms to values instead of to chosen members.
void EufSolverInterface::build_model()
{
    build_model(std::unordered_set<Term *>{});
    std::unordered_map<Type *, unsigned> counters;
    // numerals and Boolean constants are their class's value; arithmetic
    // classes without one get distinct integers above every numeral
    Number next(0L);
    // Every class member is a key of model_, so this sees all numerals in the graph. With 3 and 7,
    // next ends at 8 in either order; negative numerals leave it at 0.
    for (auto &[t, m] : model_) {
        Number v;
        if (term_manager->term_is_number(t->get_decl(), &v) && !(v < next)) {
            next = v;
            next += 1L;
        }
    }
    auto is_value = [&](Term *m) {
        return term_manager->term_is_number(m->get_decl()) || m == term_manager->make_true() ||
               m == term_manager->make_false();
    };
    std::unordered_map<Term *, Term *> value_of; // by model term
    for (auto &[r, members] : valueless_) {
        Term *m = model_.at(r);
        // a class with a numeral or a Boolean constant has it as model term
        for (Term *t : members) {
            if (is_value(t)) {
                m = t;
            }
        }
        Term *value = m;
        if (!is_value(m)) {
            Type *type = r->get_type();
            if (type == term_manager->get_bool_type()) {
                // a Boolean class that met neither constant: any value will do
                value = term_manager->make_false();
            } else if (type == term_manager->get_int_type() || type == term_manager->get_real_type()) {
                value = term_manager->make_number(next);
                next += 1L;
            } else {
                // Numbered per type, so two classes of one type get different names and stay
                // distinct in the model: a type printed as U yields @U!0, then @U!1.
                unsigned k = counters[type]++;
                std::string name(1, '@');
                name.append(type_repr(type)).append(1, '!').append(std::to_string(k));
                value = term_manager->make_constant(term_manager->make_symbol(name, type));
            }
        }
        for (Term *t : members) {
            model_[t] = value;
        }
    }
}

// Null for a term that was in no class when the model was built.
Term *EufSolverInterface::model_value(Term *t)
{
    auto it = model_.find(t);
    return it == model_.end() ? nullptr : it->second;
}

// Asks the graph as it is now, not the stored model. A term the graph does not know is equal to
// nothing here, not even to itself.
bool EufSolverInterface::model_equal(Term *a, Term *b)
{
    return egraph_->has_term(a) && egraph_->has_term(b) && egraph_->are_equal(a, b);
}

// An equality is alien if either side is. Constants and if-then-else terms depend on whether their
// type has a finite cardinality, other internal symbols are always alien, and an application of a
// user function never is, even with a finite result type.
bool EufSolverInterface::detect_alien(Term *t)
{
    Decl *d = t->get_decl();
    auto finite = [&](Type *type) { return term_manager->get_type_cardinality(type, nullptr); };
    if (term_manager->is_equal_decl(d)) {
        return detect_alien(t->get_arg(0)) || detect_alien(t->get_arg(1));
    }
    if (term_manager->is_term_ite_decl(d)) {
        return finite(decl_result_type(d));
    }
    if (term_manager->is_internal_decl(d)) {
        return true;
    }
    if (t->get_arity() > 0) {
        return false;
    }
    return finite(decl_result_type(d));
}

// lemmas_generated_ is printed under one of two names, chosen by dyn_ack in the same way as the
// counting in get_conflict.
StatPairList EufSolverInterface::statistics()
{
    StatPairList out{{"egraph nodes created", std::to_string(egraph_->num_nodes_created())},
                     {"egraph nodes deleted", std::to_string(egraph_->num_nodes_deleted())},
                     {"num asserted equalities", std::to_string(asserted_eqs_)},
                     {"num asserted inequalities", std::to_string(asserted_neqs_)},
                     {"num merges", std::to_string(egraph_->num_merges())},
                     {"num merges undone", std::to_string(egraph_->num_merges_undone())},
                     {"num atoms retold", std::to_string(egraph_->num_atoms_retold())}};
    if (chains_on_) {
        out.emplace_back("transitivity lemmas generated", std::to_string(chain_lemmas_));
        if (options_ && options_->dyn_ack == 0) {
            out.emplace_back("congruence lemmas generated", std::to_string(lemmas_generated_));
        }
    }
    if (options_ && options_->dyn_ack != 0) {
        out.emplace_back("dynamic ackermann lemmas generated", std::to_string(lemmas_generated_));
        out.emplace_back("dynamic ackermann lemmas deleted", std::to_string(lemmas_deleted_));
    }
    return out;
}

// --- dynamic Ackermann lemmas

bool EufSolverInterface::interpolation_on() const
{
    const Configuration *root = options_ && options_->owner ? options_->owner->owner : nullptr;
    return root && root->interpolation;
}

void EufSolverInterface::count_congruences()
{
    // an Ackermann lemma may join terms of both interpolation sides, which
    // no interpolant could then be read from
    if (interpolation_on()) {
        return;
    }
    std::uint32_t limit = options_->dyn_ack_limit;
    if (limit != 0 && live_lemma_count_ >= limit) {
        return;
    }
    const auto &used = egraph_->used_congruences();
    // With dyn_ack at 1 at most one congruence is counted, the first, and only when the graph
    // reports a top-level one; other nonzero settings count all of them. The minimum below covers
    // a report that comes with an empty list.
    std::size_t n = options_->dyn_ack == 1 ? (egraph_->top_level_congruence() ? 1 : 0) : used.size();
    n = std::min(n, used.size());
    for (std::size_t i = 0; i < n; ++i) {
        CongruenceCount &entry = congruence_counts_[used[i]];
        if (entry.done) {
            continue;
        }
        // Tested for equality, not for reaching: with a threshold of 3 the third conflict queues
        // the pair and the fourth does not queue it again. Retracting the lemma erases the entry,
        // and counting starts over.
        if (++entry.count != options_->dyn_ack_threshold) {
            continue;
        }
        Term *s = used[i].first, *t = used[i].second;
        Decl *d = s->get_decl();
        bool qualifies = term_manager->is_uf_decl(d) ||
                         (!dyn_ack_tags_.empty() && dyn_ack_tags_.count(term_manager->get_decl_tag(d)) != 0);
        // arguments the term manager finds different (distinct numerals)
        // would make the lemma a tautology
        for (unsigned j = 0; qualifies && j < s->get_arity(); ++j) {
            qualifies = term_manager->make_equal(s->get_arg(j), t->get_arg(j)) != term_manager->make_false();
        }
        if (qualifies) {
            pending_pairs_.push_back(used[i]);
        }
    }
}

namespace {
// Conflicts that walk one chain before it becomes a lemma, and the most
// transitivity lemmas alive at once.
constexpr std::uint32_t CHAIN_THRESHOLD = 2;
constexpr std::uint32_t CHAIN_LIMIT = 20000;
} // namespace

bool EufSolverInterface::uninterpreted_sort(Type *type) const { return euf::is_uninterpreted_sort(*term_manager, type); }

// Runs only with options set, which get_conflict has checked. It looks for congruences whose
// differing arguments are all plain constants, and queues a pair the second time it is used.
void EufSolverInterface::count_constant_congruences()
{
    if (live_lemma_count_ >= options_->dyn_ack_limit) {
        return;
    }
    // f(a) = f(c) from a chain a = b = c: the conflict names the chain's
    // links, and no atom a = c exists for the search to learn over unless
    // a lemma brings one in (as the transitivity lemmas do for a = c)
    for (const auto &pair : egraph_->used_congruences()) {
        auto [s, t] = pair;
        // new atoms of other theories' sorts would reach those theories
        Type *result = s->get_type();
        if (!term_manager->is_uf_decl(s->get_decl()) ||
            !(result == term_manager->get_bool_type() || uninterpreted_sort(result))) {
            continue;
        }
        bool constants = true;
        for (unsigned j = 0; constants && j < s->get_arity(); ++j) {
            Term *a = s->get_arg(j), *b = t->get_arg(j);
            // Each argument pair must be the same term or two constants of an uninterpreted sort.
            // f(a, g(x)) and f(c, g(x)) pass; f(g(a)) and f(g(c)) do not.
            constants = a == b || (a->get_arity() == 0 && b->get_arity() == 0 && uninterpreted_sort(a->get_type()));
        }
        if (!constants) {
            continue;
        }
        CongruenceCount &entry = congruence_counts_[pair];
        if (!entry.done && ++entry.count == CHAIN_THRESHOLD) {
            pending_pairs_.push_back(pair);
        }
    }
}

// Counts pairs of adjacent equality links, a = b and b = c, and queues a transitivity lemma at the
// second use. The limit covers waiting chains as well as live ones and is tested once per call.
void EufSolverInterface::count_chains()
{
    if (live_chains_.size() + pending_chains_.size() >= CHAIN_LIMIT) {
        return;
    }
    Term *f = term_manager->make_false();
    for (const euf::Solver::Chain &c : egraph_->used_chains()) {
        CongruenceCount &entry = chain_counts_[{c.first, c.second}];
        if (entry.done || ++entry.count != CHAIN_THRESHOLD) {
            continue;
        }
        // Set before the filters below, so a chain they reject is not looked at again.
        entry.done = true;
        // links that other theories derived are no atoms of the search;
        // only equalities of uninterpreted sorts are chained, so that no
        // other theory receives new atoms
        if (!interface_eqs_.empty() &&
            (interface_eqs_.count(euf::lit_atom(c.first)) != 0 || interface_eqs_.count(euf::lit_atom(c.second)) != 0)) {
            continue;
        }
        if (!uninterpreted_sort(c.a->get_type())) {
            continue;
        }
        // The term manager may simplify the equality of the ends. False is kept, since the two
        // links then contradict each other and the clause needs no third literal; any other result
        // that is not an equality is dropped.
        Term *ends = term_manager->make_equal(c.a, c.c);
        if (ends != f && !term_manager->is_equal_decl(ends->get_decl())) {
            continue;
        }
        pending_chains_.push_back({c.first, c.second, ends});
    }
}

// Builds the clause "the arguments differ somewhere or the applications are equal". For f(a, c)
// and f(b, c) it is not a = b, or f(a, c) = f(b, c); the pair c, c simplifies to true and is left
// out. It appends, so out must arrive empty.
std::uint32_t EufSolverInterface::generate_lemma(std::pair<Term *, Term *> pair, std::vector<TheoryLit> &out)
{
    auto [p, q] = pair;
    std::uint32_t id = next_lemma_id();
    congruence_counts_[pair].done = true;
    live_lemmas_[id] = pair;
    for (unsigned i = 0; i < p->get_arity(); ++i) {
        Term *e = term_manager->make_equal(p->get_arg(i), q->get_arg(i));
        if (e->get_decl() != term_manager->get_true_decl()) {
            out.push_back(make_theory_lit(e, true));
        }
    }
    if (decl_result_type(p->get_decl()) != term_manager->get_bool_type()) {
        out.push_back(make_theory_lit(term_manager->make_equal(p, q), false));
        return id;
    }
    // For predicates the equality of p and q takes two clauses, one per direction. The argument
    // literals are copied here, before the conclusions are added: out goes on with not p or q, the
    // stored clause with not q or p. The next get_lemmas call hands the stored one out.
    second_lemma_ = out;
    second_lemma_id_ = next_lemma_id();
    out.push_back(make_theory_lit(p, true));
    out.push_back(make_theory_lit(q, false));
    second_lemma_.push_back(make_theory_lit(q, true));
    second_lemma_.push_back(make_theory_lit(p, false));
    // The reverse direction is entered under the swapped pair with its own id, so each clause can
    // be retracted by itself.
    CongruenceCount &entry = congruence_counts_[{q, p}];
    entry.done = true;
    entry.count = congruence_counts_[pair].count;
    live_lemmas_[second_lemma_id_] = {q, p};
    return id;
}

// Hands out one lemma per call. A stored second clause goes first, then a waiting pair, and a
// chain only when neither is left. Calling it with nothing waiting throws.
LemmaDescriptor EufSolverInterface::get_lemmas(std::vector<TheoryLit> &out)
{
    std::uint32_t id;
    if (second_lemma_.empty() && pending_pairs_.empty() && !pending_chains_.empty()) {
        ChainLemma c = pending_chains_.front();
        pending_chains_.pop_front();
        id = next_lemma_id();
        live_chains_[id] = c;
        ++chain_lemmas_;
        // Setting bit 0 negates the links, so the clause reads not a = b, or not b = c, or a = c.
        out.push_back(c.first | 1);
        out.push_back(c.second | 1);
        if (c.ends != term_manager->make_false()) {
            out.push_back(make_theory_lit(c.ends, false));
        }
        if (logger->verbosity >= 4) {
            log_line(4, "EUF") << "transitivity lemma: ";
            logger->write_literals(*term_manager, out);
            logger->endl();
        }
        return {static_cast<std::int32_t>(id), LEMMA_INTERNAL_ATOMS, nullptr};
    }
    if (second_lemma_.empty()) {
        if (pending_pairs_.empty()) {
            throw error("no pending lemma");
        }
        auto pair = pending_pairs_.front();
        pending_pairs_.pop_front();
        id = generate_lemma(pair, out);
    } else {
        out.swap(second_lemma_);
        second_lemma_.clear();
        id = second_lemma_id_;
        second_lemma_id_ = 0;
    }
    ++lemmas_generated_;
    ++live_lemma_count_;
    // At the limit the waiting pairs are dropped, but a stored second clause is kept and still
    // comes out on the next call.
    if (live_lemma_count_ >= options_->dyn_ack_limit) {
        pending_pairs_.clear();
    }
    if (logger->verbosity >= 4) {
        log_line(4, "EUF") << "dynamic ackermann lemma: ";
        logger->write_literals(*term_manager, out);
        logger->endl();
    }
    return {static_cast<std::int32_t>(id), LEMMA_INTERNAL_ATOMS, nullptr};
}

// Chain and congruence lemmas draw their ids from the same next_lemma_id, so a handle is found in
// at most one of the two maps. One found in neither throws, whereas retract_lemma ignores it.
proof::Proof *EufSolverInterface::lemma_proof(std::int32_t handle)
{
    if (auto c = live_chains_.find(static_cast<std::uint32_t>(handle)); c != live_chains_.end()) {
        // the negation of the clause replayed in the graph
        std::vector<Term *> links{euf::lit_atom(c->second.first), euf::lit_atom(c->second.second)};
        if (c->second.ends == term_manager->make_false()) {
            return new euf::EqConflict(egraph_.get(), links);
        }
        return new euf::EqConflict(egraph_.get(), c->second.ends, links);
    }
    auto it = live_lemmas_.find(static_cast<std::uint32_t>(handle));
    if (it == live_lemmas_.end()) {
        throw error("no live lemma " + std::to_string(handle));
    }
    return new euf::EqDynAck(it->second.first, it->second.second);
}

// Forgets the lemma along with its count, so the same pair or chain has to reach its threshold
// again. Chains are not part of live_lemma_count_ or lemmas_deleted_, and so return early.
void EufSolverInterface::retract_lemma(std::int32_t handle)
{
    if (auto c = live_chains_.find(static_cast<std::uint32_t>(handle)); c != live_chains_.end()) {
        // the chain may come back as a lemma
        chain_counts_.erase({c->second.first, c->second.second});
        live_chains_.erase(c);
        return;
    }
    auto it = live_lemmas_.find(static_cast<std::uint32_t>(handle));
    if (it == live_lemmas_.end()) {
        return;
    }
    // Must come before the erase below, as the key is read from that entry.
    congruence_counts_.erase(it->second);
    live_lemmas_.erase(it);
    --live_lemma_count_;
    ++lemmas_deleted_;
}

// --- interpolation and proof export

euf::Interpolator &EufSolverInterface::interpolator()
{
    if (!interpolator_) {
        interpolator_ = std::make_unique<euf::Interpolator>(term_manager, egraph_.get());
    }
    return *interpolator_;
}

Term *EufSolverInterface::interpolate(itp::TermClassifier &classifier, proof::Proof *p)
{
    return interpolator().get_interpolant(&classifier, dynamic_cast<euf::EqProof *>(p));
}

std::pair<proof::Proof *, proof::Proof *> EufSolverInterface::split_proof(itp::TermClassifier &classifier,
                                                                          proof::Proof *p, EqSubstMap &map)
{
    return interpolator().split_proof(&classifier, dynamic_cast<euf::EqProof *>(p), map);
}

// Walks the proof with an explicit stack, so its depth does not use up the call stack. A step
// stays on the stack until its children have nodes: a transitivity over p1 and p2 first pushes
// both, and is built when it comes to the top again. A step that cannot be exported ends the walk
// before the root is recorded.
ProofNode *EufSolverInterface::export_proof(ProofManager &pm, proof::Proof *root)
{
    std::vector<proof::Proof *> stack{root};
    while (!stack.empty()) {
        proof::Proof *x = stack.back();
        if (pm.find(x)) {
            // A subproof shared by several steps can be pushed more than once; later copies are
            // dropped because the node already exists.
            stack.pop_back();
            continue;
        }
        // the children's nodes, pushing those not made yet
        auto gather = [&](const auto &subs, std::vector<ProofNode *> &nodes) {
            // When a child is still missing, the nodes gathered so far are incomplete. The caller
            // continues, and the list is built anew on the next visit. A null child stands for
            // true.
            bool pushed = false;
            for (proof::Proof *s : subs) {
                if (!s) {
                    nodes.push_back(pm.make_term(term_manager->make_true()));
                } else if (ProofNode *n = pm.find(s)) {
                    nodes.push_back(n);
                } else {
                    stack.push_back(s);
                    pushed = true;
                }
            }
            return !pushed;
        };
        std::vector<ProofNode *> nodes;
        ProofNode *made = nullptr;
        if (auto *h = dynamic_cast<euf::EqHyp *>(x)) {
            made = pm.make_rule("euf-hyp", {pm.make_term(h->atom())});
        } else if (auto *t = dynamic_cast<euf::EqTrans *>(x)) {
            // Checked before gathering, which would otherwise turn the null step into a node for
            // true and export a chain with a gap in it.
            if (std::find(t->steps().begin(), t->steps().end(), nullptr) != t->steps().end()) {
                break;
            }
            if (!gather(t->steps(), nodes)) {
                continue;
            }
            made = pm.make_rule("euf-trans", nodes);
        } else if (auto *c = dynamic_cast<euf::EqCongr *>(x)) {
            if (!gather(c->steps(), nodes)) {
                continue;
            }
            made = pm.make_rule("euf-congr", nodes);
        } else if (auto *n = dynamic_cast<euf::EqNeq *>(x)) {
            if (!n->proof()) {
                break;
            }
            if (!gather(std::vector<proof::Proof *>{n->proof()}, nodes)) {
                continue;
            }
            made = pm.make_rule("euf-neq", {pm.make_term(n->atom()), nodes[0]});
        } else if (auto *nn = dynamic_cast<euf::EqNumericNeq *>(x)) {
            if (!nn->proof()) {
                break;
            }
            if (!gather(std::vector<proof::Proof *>{nn->proof()}, nodes)) {
                continue;
            }
            made = pm.make_rule("euf-numneq", {pm.make_term(nn->lhs()), pm.make_term(nn->rhs()), nodes[0]});
        } else {
            break; // a step without an export rule
        }
        // x is still on top here, because gather pushes nothing when it succeeds.
        stack.pop_back();
        pm.record(x, made);
    }
    return pm.find(root);
}

} // namespace qsol
