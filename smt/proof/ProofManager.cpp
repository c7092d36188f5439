// Proof translation with an explicit stack (children before parents).
#include "smt/proof/ProofManager.h"

namespace qsol {

ProofManager::ProofManager(TermManager *tm, DpllSolver *dpll, TheoryManager *theory, proof::Proof *unsat_proof)
    : tm_(tm), dpll_(dpll), theory_(theory), proof_(unsat_proof)
{
}

ProofManager::Node *ProofManager::make_node()
{
    // Nodes sit behind unique_ptr, so the raw pointers handed out stay valid while nodes_ grows.
    // The id is taken after the push, so ids start at 1.
    nodes_.push_back(std::make_unique<Node>());
    nodes_.back()->id = static_cast<int>(nodes_.size());
    return nodes_.back().get();
}

ProofManager::Node *ProofManager::make_rule(const std::string &name, const std::vector<Node *> &children)
{
    Node *n = make_node();
    n->name = name;
    n->children = children;
    return n;
}

ProofManager::Node *ProofManager::leaf(Term *t)
{
    auto it = leaves_.find(t);
    if (it != leaves_.end()) {
        return it->second;
    }
    Node *n = make_node();
    n->term = t;
    leaves_[t] = n;
    return n;
}

ProofManager::Node *ProofManager::clause_node(const char *rule, const DpllClause *c)
{
    Node *n = make_node();
    n->name = rule;
    // Each literal gives one child, in clause order. A literal without a term whose sign is set
    // becomes the leaf of the negated false term.
    for (int l : *c) {
        Term *t = dpll_->var_term(lit_var(l));
        if (!t) {
            t = tm_->make_false(); // a literal without a term (a selector)
        }
        n->children.push_back(leaf(lit_sign(l) ? tm_->make_not(t) : t));
    }
    return n;
}

ProofManager::Node *ProofManager::find(proof::Proof *p) const
{
    auto it = made_.find(p);
    return it == made_.end() ? nullptr : it->second;
}

ProofManager::Node *ProofManager::find(const void *key) const
{
    auto it = foreign_.find(key);
    return it == foreign_.end() ? nullptr : it->second.first;
}

// Holding keep stops the object's address from being reused by another proof while the entry
// exists, which would make find return the wrong node. Recording a key again replaces both the
// node and the holder.
void ProofManager::record(const void *key, Node *node, std::shared_ptr<const void> keep)
{
    foreign_[key] = {node, std::move(keep)};
}

ProofManager::Node *ProofManager::root()
{
    if (!root_ && proof_) {
        root_ = translate(proof_);
    }
    return root_;
}

ProofManager::Node *ProofManager::translate(proof::Proof *top)
{
    // The flag tells whether a chain's antecedents have already been pushed. The chain goes back
    // on the stack before them and so lies beneath them; it is popped again only when they have
    // been dealt with. Deep refutations thus use heap memory instead of call depth.
    std::vector<std::pair<proof::Proof *, bool>> stack{{top, false}};
    while (!stack.empty()) {
        auto [p, expanded] = stack.back();
        stack.pop_back();
        // A proof shared by several chains can be on the stack more than once; later pops find it
        // in made_ and drop it.
        if (!p || made_.count(p)) {
            continue;
        }
        auto *chain = dynamic_cast<dpll::proof::BooleanResolutionChain *>(p);
        if (chain && !expanded) {
            stack.emplace_back(p, true);
            stack.emplace_back(chain->get_first(), false);
            for (auto &step : chain->get_steps()) {
                stack.emplace_back(step.second, false);
            }
            continue;
        }
        Node *n = nullptr;
        // The antecedents are only looked up here, since the first visit had them translated. A
        // null antecedent has no node and is left out of the children.
        if (chain) {
            n = make_node();
            n->name = "res-chain";
            if (Node *f = find(chain->get_first())) {
                n->children.push_back(f);
            }
            for (auto &step : chain->get_steps()) {
                if (Node *c = find(step.second)) {
                    n->children.push_back(c);
                }
            }
        } else if (auto *lemma = dynamic_cast<dpll::proof::TheoryLemma *>(p)) {
            n = clause_node("theory-lemma", lemma->get_clause());
            if (theory_ && lemma->get_proof()) {
                // The theory builds its nodes through this same manager. A null result leaves the
                // lemma with its literals as its only children.
                if (Node *sub = theory_->export_theory_proof(*this, lemma->get_proof())) {
                    n->children.push_back(sub);
                }
            }
        } else if (auto *hyp = dynamic_cast<dpll::proof::ClauseHyp *>(p)) {
            n = clause_node("clause-hyp", hyp->get_clause());
        } else {
            n = make_node();
            n->name = "unknown";
        }
        made_[p] = n;
    }
    return find(top);
}

} // namespace qsol
