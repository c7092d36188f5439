#pragma once
// Export of a refutation as a plain numbered graph. Every node is a named
// proof rule with ordered children or a leaf holding a term; ids count from
// 1 in creation order and children are made before their parents, so the
// ids are a topological order. The DPLL part is translated here: a clause
// hypothesis becomes "clause-hyp" over the leaves of its literals, a
// resolution chain "res-chain" over its first antecedent followed, per
// step, by the leaf of the pivot's atom and the step's antecedent, and a
// theory lemma "theory-lemma" over its literals' leaves and what the theory
// solver that made it exports for its justification (through the theory
// manager). Theory solvers build their nodes with the same four operations
// (find, record, make_rule, make_term). Literals of the open backtrack
// points' selectors have no leaf: they, and resolution steps on them, are
// left out. Other variables without a term (gates of circuits that a solver
// clausified into the engine) get a Boolean constant ".gate_N" each, or
// their steps would vanish and the chains stop resolving. A proof node reached along several paths is
// translated once, and each term has one leaf.
//
// The manager owns every node; node pointers stay valid until it is
// destroyed. It holds one reference on the root and one on every proof
// node it recorded.
#include "smt/dpll/DpllSolver.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qsol {

// One exported node: the id, then a tagged word (a leaf's term with bit 0
// set, or a rule node's child count shifted left by one); rule nodes go on
// with the rule name (static text) and the children.
class ProofNode {
public:
    std::intptr_t id() const { return id_; }
    bool is_term() const { return (tagged_ & 1) != 0; }
    Term *term() const { return is_term() ? reinterpret_cast<Term *>(tagged_ & ~std::uintptr_t(1)) : nullptr; }
    const char *name() const { return is_term() ? nullptr : name_; }
    std::size_t arity() const { return is_term() ? 0 : tagged_ >> 1; }
    ProofNode *child(std::size_t i) const { return i < arity() ? children_[i] : nullptr; }
    // The children as a range (empty for a leaf).
    ProofNode *const *begin() const { return children_; }
    ProofNode *const *end() const { return children_ + arity(); }

private:
    friend class ProofManager;
    ProofNode(std::intptr_t id, std::uintptr_t tagged) : id_(id), tagged_(tagged), name_(nullptr) {}

    std::intptr_t id_;
    std::uintptr_t tagged_;
    const char *name_;
    ProofNode *children_[];
};

class ProofManager {
public:
    using Node = ProofNode;

    // Takes one reference on the root.
    ProofManager(TermManager *tm, DpllSolver *dpll, TheoryManager *theory, proof::Proof *root);
    ProofManager(const ProofManager &) = delete;
    ProofManager &operator=(const ProofManager &) = delete;
    ~ProofManager();

    // The node of the root proof, translated on the first call.
    ProofNode *get_root();

    // The node recorded for a proof node, or null.
    ProofNode *find(proof::Proof *p) const;
    // Records the translation of a proof node (once per node; one reference
    // taken on it).
    void record(proof::Proof *p, ProofNode *node);
    // A new rule node over n children (name: text of static lifetime); the
    // caller records it for the proof node it translates, if any.
    ProofNode *make_rule(const char *name, std::size_t n, ProofNode *const *children);
    ProofNode *make_rule(const char *name, const std::vector<ProofNode *> &children)
    {
        return make_rule(name, children.size(), children.data());
    }
    // The leaf of a term (one per term).
    ProofNode *make_term(Term *t);

    // The refutation of formulas that the preprocessing reduced to false,
    // where no search ran: a "clause-hyp" over each premise (a unit clause),
    // a "theory-lemma" over the premises' negations justified by a
    // "preprocessing" node over the forms the reduced formula took (its
    // input first, false last), and the "res-chain" of the lemma with every
    // hypothesis, which derives the empty clause. Answers that chain.
    ProofNode *make_preprocessing_refutation(const std::vector<Term *> &premises, const std::vector<Term *> &forms);

    // For theory objects translated through a copy that the manager must
    // keep alive: the node recorded under an address, and its recording.
    ProofNode *find(const void *key) const;
    void record(const void *key, ProofNode *node, std::shared_ptr<const void> keep);

    std::size_t num_nodes() const { return all_nodes_.size(); }

private:
    struct Free {
        void operator()(ProofNode *n) const;
    };
    ProofNode *allocate(std::uintptr_t tagged, std::size_t children);
    // The leaf of a DPLL literal; null for a backtrack point's selector.
    ProofNode *literal_leaf(int lit);
    // The atom of a variable: its term, or for a variable without one that
    // is no selector (a gate of a clausified circuit) a Boolean constant
    // ".gate_N" named after it; null for a selector.
    Term *step_atom(int var);
    ProofNode *clause_rule(const char *name, const DpllClause *c, ProofNode *extra);

    TermManager *tm_;
    DpllSolver *dpll_;
    TheoryManager *theory_;
    proof::Proof *root_;
    std::intptr_t next_id_ = 1;
    std::unordered_map<proof::Proof *, ProofNode *> proof_nodes_;
    std::unordered_map<Term *, ProofNode *> term_nodes_;
    std::vector<std::unique_ptr<ProofNode, Free>> all_nodes_;
    std::unordered_map<const void *, std::pair<ProofNode *, std::shared_ptr<const void>>> foreign_;
};

} // namespace qsol
