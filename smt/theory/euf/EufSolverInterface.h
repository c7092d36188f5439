#pragma once
// qsol::EufSolverInterface: the theory solver of equality with
// uninterpreted functions, over one e-graph. Assumed literals are queued
// and asserted in one pass at the next check; conflicts, implied literals
// and their explanations are read off the e-graph on demand.
#include "smt/control/Configuration.h"
#include "smt/theory/TheorySolver.h"
#include "smt/theory/euf/EGraph.h"

#include <deque>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace qsol {

namespace euf {
class Interpolator;
}

class EufSolverInterface : public TheorySolver {
public:
    EufSolverInterface(EufConfig *options, TermManager *tm);
    ~EufSolverInterface() override;

    euf::Solver &egraph() { return *egraph_; }
    // Picks a model term for every class of the e-graph: its first
    // interface term, else a constant member, else an if-then-else member,
    // else its representative. The classes without an interface term are
    // kept, so that the model of all theories can give them values.
    void build_model(const std::unordered_set<Term *> &interface_terms);
    // The same over no interface terms, then a value of its own for every
    // class whose model term is not a numeral or a Boolean constant;
    // model_value reads them.
    void build_model();
    // Forgets the model built last: model_value answers nothing.
    void clear_model()
    {
        model_.clear();
        valueless_.clear();
    }
    // The members of a class without interface terms, by its model term
    // (when that is also the class's representative), or null.
    const std::vector<Term *> *class_members(Term *t) const;
    bool is_own_atom(Term *atom) const;
    // Congruences of this interpreted operator also become Ackermann lemmas.
    void add_dyn_ack_tag(SymbolTag tag) { dyn_ack_tags_.insert(tag); }
    // Counts the congruences of the conflict just explained and queues the
    // pairs that reached the threshold.
    void count_congruences();
    // Counts the chains of two asserted equalities that the explanation just
    // made walked, and queues a transitivity lemma for each chain that
    // reached the threshold.
    void count_chains();
    // Without dynamic Ackermann lemmas: counts the congruences of the
    // conflict just explained whose differing arguments are constants of
    // uninterpreted sorts, and queues the Ackermann lemma of each one that a
    // second conflict uses (its argument equalities are new atoms, which
    // chains of equalities through a function need to be learnt over).
    void count_constant_congruences();
    // The Ackermann clause of a pair of applications of one symbol.
    std::uint32_t generate_lemma(std::pair<Term *, Term *> pair, std::vector<TheoryLit> &out);
    std::uint32_t next_lemma_id() { return next_lemma_id_++; }
    // The literals that make two terms equal in the graph, equalities that
    // other theories derived replaced by their reasons; false (out
    // untouched) when the graph does not hold them equal.
    bool explain_equality(Term *a, Term *b, std::vector<TheoryLit> &out);
    // The theory proof of an equality the graph holds: the refutation of
    // its negation (one reference for the caller).
    proof::Proof *equality_proof(Term *a, Term *b);

    std::string name() const override { return "euf"; }
    bool is_euf() const override { return true; }
    void set_logger(LogStream *l) override;
    void set_eq_listener(EqPropagationHub *hub) override;
    TellAtomResult tell_atom(Term *atom) override;
    // The key is the atom's index in the graph plus one; the variable is
    // the tag of the atom there.
    TellAtomResult tell_engine_atom(Term *atom, int var) override;
    void retract_atom(Term *atom) override;
    void new_level() override;
    void cancel_until(unsigned level) override;
    void push_backtrack_point() override { ++depth_; }
    void pop_backtrack_point() override { --depth_; }
    bool assume_literal(TheoryLit lit) override;
    bool assume_keyed(TheoryLit lit, std::uint64_t key) override;
    bool assume_equality(const TheoryEq &eq) override;
    bool check(bool partial) override;
    void get_conflict(std::vector<TheoryLit> &out) override;
    proof::Proof *conflict_proof() override;
    TheoryLit next_implied() override;
    TheoryLit next_implied_var(int &var) override;
    bool names_implied_vars() const override { return true; }
    bool explain(TheoryLit lit, bool required, std::vector<TheoryLit> &out) override;
    proof::Proof *explanation_proof(TheoryLit lit) override;
    // The e-graph's explanations follow paths of its proof forest, which
    // later merges do not change; equalities another theory handed over are
    // explained by that theory, which may not allow it.
    bool explains_any_time() const override { return interface_eqs_.empty(); }
    bool has_pending() override
    {
        return !pending_pairs_.empty() || !second_lemma_.empty() || !pending_chains_.empty();
    }
    LemmaDescriptor get_lemmas(std::vector<TheoryLit> &out) override;
    proof::Proof *lemma_proof(std::int32_t handle) override;
    void retract_lemma(std::int32_t handle) override;
    Term *model_value(Term *t) override;
    void build_abstract_model() override {}
    bool model_equal(Term *a, Term *b) override;
    bool detect_alien(Term *t) override;
    StatPairList statistics() override;
    Term *interpolate(itp::TermClassifier &classifier, proof::Proof *p) override;
    std::pair<proof::Proof *, proof::Proof *> split_proof(itp::TermClassifier &classifier, proof::Proof *p,
                                                          EqSubstMap &map) override;
    ProofNode *export_proof(ProofManager &pm, proof::Proof *p) override;

private:
    void write_lit(LogStream &log, TheoryLit l);
    // Replaces each equality that another theory derived by its reasons.
    void expand_interface_eqs(const std::vector<euf::Lit> &lits, std::vector<TheoryLit> &out);

    EufConfig *options_;
    std::unique_ptr<euf::Solver> egraph_;
    unsigned level_ = 0;
    unsigned depth_ = 0;
    // literals told and not yet asserted to the graph: those from pending_head_ on
    // (the list keeps its room; it is emptied once every literal is asserted)
    // (each with its atom's index in the graph when known, else NONE)
    std::vector<std::pair<TheoryLit, std::uint32_t>> pending_;
    std::size_t pending_head_ = 0;
    std::unordered_map<Term *, TheoryEq *> interface_eqs_;
    std::unordered_map<Term *, Term *> model_;
    std::unordered_map<Term *, std::vector<Term *>> valueless_;
    std::uint64_t asserted_eqs_ = 0, asserted_neqs_ = 0;

    struct PairHash {
        std::size_t operator()(const std::pair<Term *, Term *> &p) const
        {
            return std::size_t(p.first->get_id()) * 1000003u ^ p.second->get_id();
        }
    };
    struct CongruenceCount {
        bool done = false;
        std::uint32_t count = 0;
    };
    bool interpolation_on() const;
    // Not Boolean, arithmetic, bit-vector, floating-point or array: a sort no
    // other theory reads, whose new equality atoms stay with this solver.
    bool uninterpreted_sort(Type *type) const;
    euf::Interpolator &interpolator();

    std::uint32_t next_lemma_id_ = 1;
    std::unordered_map<std::pair<Term *, Term *>, CongruenceCount, PairHash> congruence_counts_;
    std::unordered_map<std::uint32_t, std::pair<Term *, Term *>> live_lemmas_;
    std::deque<std::pair<Term *, Term *>> pending_pairs_;
    std::uint32_t live_lemma_count_ = 0;
    std::vector<TheoryLit> second_lemma_;
    std::uint32_t second_lemma_id_ = 0;
    std::uint32_t lemmas_generated_ = 0, lemmas_deleted_ = 0;
    std::set<SymbolTag> dyn_ack_tags_;

    // Transitivity lemmas: a = b and b = c imply a = c, with a = c a new
    // atom. On chains of equalities that conflicts keep walking (diamonds of
    // equalities) they let the search learn clauses over the chain's ends
    // instead of one clause per combination of the chain's links.
    struct ChainHash {
        std::size_t operator()(const std::pair<euf::Lit, euf::Lit> &p) const
        {
            return std::hash<euf::Lit>()(p.first) * 1000003u ^ std::hash<euf::Lit>()(p.second);
        }
    };
    struct ChainLemma {
        euf::Lit first, second;
        Term *ends; // the equality of the chain's ends, or false
    };
    bool chains_on_ = false;
    std::unordered_map<std::pair<euf::Lit, euf::Lit>, CongruenceCount, ChainHash> chain_counts_;
    std::deque<ChainLemma> pending_chains_;
    std::unordered_map<std::uint32_t, ChainLemma> live_chains_;
    std::uint32_t chain_lemmas_ = 0;
    std::unique_ptr<euf::Interpolator> interpolator_;
    std::unique_ptr<euf::EqPropagator> propagator_;
};

} // namespace qsol
