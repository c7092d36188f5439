// The translation of a DPLL refutation into numbered nodes, children first,
// with an explicit stack.
#include "smt/theory/ProofManager.h"
#include "smt/dpll/DpllProof.h"
#include "smt/dpll/TheoryManager.h"

#include <cstdlib>
#include <new>

namespace qsol {

// Translates a DPLL proof into a graph of ProofNode objects. get_root walks the proof with a stack
// and builds a chain only when its antecedents are recorded; clause_rule, literal_leaf and
// step_atom supply the leaves. Nodes come from make_rule and make_term, both through allocate,
// which numbers them and puts them into all_nodes_, their sole owner. proof_nodes_, term_nodes_
// and foreign_ hold plain pointers to those nodes for reuse.
void ProofManager::Free::operator()(ProofNode *n) const { std::free(n); }

ProofManager::ProofManager(TermManager *tm, DpllSolver *dpll, TheoryManager *theory, proof::Proof *root)
    : tm_(tm), dpll_(dpll), theory_(theory), root_(root)
{
    if (root_) {
        root_->ref();
    }
}

ProofManager::~ProofManager()
{
    proof::release(root_);
    for (auto &kv : proof_nodes_) {
        kv.first->release();
    }
}

ProofNode *ProofManager::allocate(std::uintptr_t tagged, std::size_t children)
{
    // Header and child pointers share one block, so a rule with three children takes
    // sizeof(ProofNode) plus three pointers. The slots stay unset until make_rule fills them.
    void *mem = std::malloc(sizeof(ProofNode) + children * sizeof(ProofNode *));
    if (!mem) {
        throw std::bad_alloc();
    }
    auto *n = new (mem) ProofNode(next_id_++, tagged);
    all_nodes_.emplace_back(n);
    return n;
}

ProofNode *ProofManager::make_rule(const char *name, std::size_t n, ProofNode *const *children)
{
    // The shift keeps bit 0 clear, which marks a rule: three children are stored as 6 and arity()
    // reads back 3. A leaf sets that bit in its term's address, so terms must lie at even
    // addresses.
    ProofNode *node = allocate(static_cast<std::uintptr_t>(n) << 1, n);
    node->name_ = name;
    for (std::size_t i = 0; i < n; ++i) {
        node->children_[i] = children[i];
    }
    return node;
}

ProofNode *ProofManager::make_term(Term *t)
{
    auto it = term_nodes_.find(t);
    if (it != term_nodes_.end()) {
        return it->second;
    }
    ProofNode *leaf = allocate(reinterpret_cast<std::uintptr_t>(t) | 1, 0);
    term_nodes_.emplace(t, leaf);
    return leaf;
}

ProofNode *ProofManager::make_preprocessing_refutation(const std::vector<Term *> &premises,
                                                       const std::vector<Term *> &forms)
{
    std::vector<ProofNode *> hyps;
    for (Term *p : premises) {
        ProofNode *leaf = make_term(p);
        hyps.push_back(make_rule("clause-hyp", 1, &leaf));
    }
    std::vector<ProofNode *> children;
    for (Term *f : forms) {
        children.push_back(make_term(f));
    }
    ProofNode *steps = make_rule("preprocessing", children);
    children.clear();
    for (Term *p : premises) {
        children.push_back(make_term(tm_->make_not(p)));
    }
    children.push_back(steps);
    // For premises p and q the chain is the lemma over not p, not q and the preprocessing node,
    // then p, hypothesis of p, q, hypothesis of q. Each pair resolves one negated premise away
    // until the clause is empty.
    std::vector<ProofNode *> chain{make_rule("theory-lemma", children)};
    for (std::size_t i = 0; i < premises.size(); ++i) {
        chain.push_back(make_term(premises[i]));
        chain.push_back(hyps[i]);
    }
    return make_rule("res-chain", chain);
}

ProofNode *ProofManager::find(proof::Proof *p) const
{
    auto it = proof_nodes_.find(p);
    return it == proof_nodes_.end() ? nullptr : it->second;
}

void ProofManager::record(proof::Proof *p, ProofNode *node)
{
    // The first translation wins, and only it takes a reference, matching the single release per
    // entry in the destructor. The reference also keeps the address from being reused by another
    // proof while it serves as a key.
    if (proof_nodes_.emplace(p, node).second) {
        p->ref();
    }
}

ProofNode *ProofManager::find(const void *key) const
{
    auto it = foreign_.find(key);
    return it == foreign_.end() ? nullptr : it->second.first;
}

void ProofManager::record(const void *key, ProofNode *node, std::shared_ptr<const void> keep)
{
    // Unlike the overload for proofs, this one replaces an earlier entry. Holding keep prevents
    // the key's address from being reused for another object.
    foreign_[key] = {node, std::move(keep)};
}

ProofNode *ProofManager::literal_leaf(int lit)
{
    Term *t = step_atom(lit_var(lit));
    if (!t) {
        return nullptr;
    }
    return make_term(lit_sign(lit) ? tm_->make_not(t) : t);
}

Term *ProofManager::step_atom(int var)
{
    // The order of the tests matters: a variable with a term uses it, a selector gives null, and
    // only what remains becomes a gate, so variable 12 turns into .gate_12.
    if (Term *t = dpll_->var_term(var)) {
        return t;
    }
    if (dpll_->is_btpoint_var(var)) {
        return nullptr;
    }
    // a gate of a circuit that a solver clausified into the engine: a
    // constant named after the variable, so that the steps on it stay
    return tm_->make_constant(tm_->make_symbol(".gate_" + std::to_string(var), tm_->get_bool_type()));
}

ProofNode *ProofManager::clause_rule(const char *name, const DpllClause *c, ProofNode *extra)
{
    std::vector<ProofNode *> children;
    if (c) {
        for (int l : *c) {
            if (ProofNode *leaf = literal_leaf(l)) {
                children.push_back(leaf);
            }
        }
    }
    // The justification is the last child, after the literal leaves, so a reader can tell it from
    // them by position.
    if (extra) {
        children.push_back(extra);
    }
    return make_rule(name, children);
}

ProofNode *ProofManager::get_root()
{
    if (!root_) {
        return nullptr;
    }
    std::vector<proof::Proof *> stack{root_};
    std::vector<ProofNode *> children;
    while (!stack.empty()) {
        proof::Proof *p = stack.back();
        // A proof shared by several parents may be stacked more than once; later copies are
        // dropped here.
        if (find(p)) {
            stack.pop_back();
            continue;
        }
        if (auto *hyp = dynamic_cast<dpll::proof::ClauseHyp *>(p)) {
            stack.pop_back();
            record(p, clause_rule("clause-hyp", hyp->get_clause(), nullptr));
        } else if (auto *chain = dynamic_cast<dpll::proof::BooleanResolutionChain *>(p)) {
            bool pushed = false;
            auto push = [&](proof::Proof *q) {
                if (!find(q)) {
                    stack.push_back(q);
                    pushed = true;
                }
            };
            push(chain->get_first());
            for (const auto &step : chain->get_steps()) {
                push(step.second);
            }
            // The chain stays on the stack below its missing antecedents and is taken up again
            // once they are recorded, so the find calls below do not give null.
            if (pushed) {
                continue;
            }
            stack.pop_back();
            children.assign({find(chain->get_first())});
            for (const auto &[pivot, antecedent] : chain->get_steps()) {
                Term *atom = step_atom(lit_var(pivot));
                if (!atom) {
                    // A step on an activation variable has no leaf: in the
                    // exported clauses (which leave such literals out) it is
                    // a union. When what the chain has derived so far is an
                    // empty hypothesis (the unit of a backtrack point's
                    // selector), the antecedent takes its place, so that the
                    // clauses asserted under the backtrack point stay in the
                    // export.
                    ProofNode *first = children[0];
                    if (children.size() == 1 && first->arity() == 0 && !first->is_term()) {
                        children[0] = find(antecedent);
                    }
                    continue;
                }
                // Atom and antecedent are added as a pair, so a chain with two steps, one of them
                // on a selector, ends with three children: the first antecedent, the atom and its
                // antecedent.
                children.push_back(make_term(atom));
                children.push_back(find(antecedent));
            }
            record(p, make_rule("res-chain", children));
        } else if (auto *lemma = dynamic_cast<dpll::proof::TheoryLemma *>(p)) {
            stack.pop_back();
            // The theory's nodes are made before the lemma's node and so get smaller ids, as the
            // topological order requires. Without a theory manager or a theory proof the lemma has
            // only its literal leaves.
            ProofNode *justification =
                theory_ && lemma->get_proof() ? theory_->export_theory_proof(*this, lemma->get_proof()) : nullptr;
            record(p, clause_rule("theory-lemma", lemma->get_clause(), justification));
        } else {
            throw Exception("proof export: a node of no DPLL proof kind");
        }
    }
    // On a later call the root is already recorded, so the loop just pops it and the same node is
    // returned.
    return find(root_);
}

} // namespace qsol
