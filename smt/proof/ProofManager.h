#pragma once
// Translation of a DPLL refutation into a DAG of named nodes for output:
// clause hypotheses become "clause-hyp" nodes over the terms of their
// literals, resolution chains "res-chain" nodes over their antecedents in
// order, theory lemmas "theory-lemma" nodes over their literals. A node is a
// term leaf or an inner node with a rule name and children; the manager
// owns every node and shares a node among all its parents.
#include "smt/dpll/DpllSolver.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qsol {

struct ProofGraphNode {
    int id;
    Term *term = nullptr; // a leaf
    std::string name;     // an inner node
    std::vector<ProofGraphNode *> children;
};

class ProofManager {
public:
    using Node = ProofGraphNode;

    ProofManager(TermManager *tm, DpllSolver *dpll, TheoryManager *theory, proof::Proof *unsat_proof);
    ProofManager(const ProofManager &) = delete;
    ProofManager &operator=(const ProofManager &) = delete;

    // The translated root (translated on first use).
    Node *root();
    // The node already made for a proof, or null.
    Node *find(proof::Proof *p) const;
    // What the theories build their proofs' nodes with: the leaf of a term
    // (one per term), a new inner node, and the node recorded for a proof.
    Node *make_term(Term *t) { return leaf(t); }
    Node *make_rule(const std::string &name, const std::vector<Node *> &children);
    void record(proof::Proof *p, Node *n) { made_[p] = n; }

    // For theories that export proofs of their own kinds: the node made for
    // a proof object of theirs, keyed by its address, which `keep` holds
    // alive as long as the manager.
    Node *find(const void *key) const;
    void record(const void *key, Node *node, std::shared_ptr<const void> keep);
    int num_nodes() const { return static_cast<int>(nodes_.size()); }

private:
    Node *make_node();
    Node *leaf(Term *t);
    Node *clause_node(const char *rule, const DpllClause *c);
    Node *translate(proof::Proof *p);

    TermManager *tm_;
    DpllSolver *dpll_;
    TheoryManager *theory_;
    proof::Proof *proof_;
    std::vector<std::unique_ptr<Node>> nodes_;
    std::map<proof::Proof *, Node *> made_;
    std::map<Term *, Node *> leaves_;
    std::map<const void *, std::pair<Node *, std::shared_ptr<const void>>> foreign_;
    Node *root_ = nullptr;
};

} // namespace qsol
