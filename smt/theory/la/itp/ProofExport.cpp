// Export of LA proofs to the proof DAG (see ProofExport.h): a depth-first
// walk with an explicit stack, premises before the node that uses them.
#include "smt/theory/la/itp/ProofExport.h"

#include "smt/theory/la/laz/LaZProof.h"

#include <algorithm>
#include <memory>

namespace qsol::la {

using Node = ProofManager::Node;

// Turns an LA proof into rule nodes of a proof manager, built from literal terms and the nodes of
// the premises. export_proof orders the work, and make_node chooses the rule and finds the
// premises in the manager by their address, so they must be recorded before it runs. literal_term
// resolves constraint indices and prefers the branch constraints in bb_terms_, which
// register_branch rewrites during the walk. A node that cannot be made ends the whole export with
// null.
Term *LaProofExporter::literal_term(int index, bool negate) const
{
    auto branch = bb_terms_.find(index);
    if (branch != bb_terms_.end()) {
        return negate ? tm_.make_not(branch->second) : branch->second;
    }
    const Literal lit = mapper_.literal_of_index(index);
    if (lit == 0) {
        Term *named = names_ ? names_(index) : nullptr;
        return named && negate ? tm_.make_not(named) : named;
    }
    Term *atom = literal_atom(lit);
    // A negated literal with negate set gives the plain atom, not a double negation.
    return literal_negated(lit) != negate ? tm_.make_not(atom) : atom;
}

// A slack defined as x - 2y gives 1*x + -2*y, with the coefficient written even when it is 1. The
// definition is followed for one level only, and an entry without a term makes the whole result
// null, since a partial sum would be a different statement.
Term *LaProofExporter::var_term(int var) const
{
    if (Term *t = mapper_.term_of_var(var)) {
        return t;
    }
    if (!slacks_ || !slacks_->has_slack(var)) {
        return nullptr;
    }
    Term *sum = nullptr;
    for (const auto &e : slacks_->slack_definition(var).entries()) {
        Term *w = mapper_.term_of_var(e.var);
        if (!w) {
            return nullptr;
        }
        Term *product = tm_.make_times(tm_.make_number(e.coeff), w);
        sum = sum ? tm_.make_plus(sum, product) : product;
    }
    return sum;
}

void LaProofExporter::register_branch(const laz::LaZInternalBBProof &b)
{
    // Sibling branches reuse indices: the latest visit wins, and every
    // node below is made before a sibling is visited.
    if (Term *x = var_term(b.var)) {
        // With low 3 and high 4 the two terms are x <= 3 and 4 <= x.
        bb_terms_[b.left_index] = tm_.make_leq(x, tm_.make_number(b.low));
        bb_terms_[b.right_index] = tm_.make_leq(tm_.make_number(b.high), x);
    }
}

namespace {

// The premises of a proof node, in export order.
std::vector<LaProof *> premises(LaProof *p)
{
    if (auto *c = dynamic_cast<LaComb *>(p)) {
        return {c->proof1, c->proof2};
    }
    if (auto *c = dynamic_cast<LaCombImp *>(p)) {
        return {c->proof};
    }
    if (auto *n = dynamic_cast<LaNeq *>(p)) {
        return {n->proof1, n->proof2};
    }
    if (auto *b = dynamic_cast<laz::LaZInternalBBProof *>(p)) {
        return {b->left, b->right};
    }
    // The remaining kinds are leaves and can be made on their first visit. A rule whose premises
    // make_node looks up with pm.find has to be listed above, or they would not be recorded in
    // time.
    return {};
}

} // namespace

Node *LaProofExporter::make_node(ProofManager &pm, LaProof *p)
{
    auto number = [&](const Number &n) { return pm.make_term(tm_.make_number(n)); };
    auto literal = [&](int index, bool negate) -> Node * {
        Term *t = literal_term(index, negate);
        return t ? pm.make_term(t) : nullptr;
    };
    std::vector<Node *> children;
    auto all = [&] { return std::all_of(children.begin(), children.end(), [](Node *c) { return c != nullptr; }); };
    if (auto *h = dynamic_cast<LaHyp *>(p)) {
        if (h->eq_dir != 0) {
            children.push_back(number(Number(static_cast<long>(h->eq_dir))));
        }
        children.push_back(literal(h->index, false));
        return all() ? pm.make_rule(h->eq_dir != 0 ? "la-hyp-eq" : "la-hyp", children) : nullptr;
    }
    if (auto *c = dynamic_cast<LaComb *>(p)) {
        children = {number(c->coeff1 ? *c->coeff1 : Number(1L)), pm.find(static_cast<const void *>(c->proof1)),
                    number(c->coeff2 ? *c->coeff2 : Number(1L)), pm.find(static_cast<const void *>(c->proof2))};
        return all() ? pm.make_rule("la-comb", children) : nullptr;
    }
    if (auto *c = dynamic_cast<LaCombImp *>(p)) {
        // Checked at once, because neg goes into the inner rule, before all() looks at the
        // children of the outer one.
        Node *neg = literal(c->index, true);
        if (!neg) {
            return nullptr;
        }
        // The negated literal runs in the opposite direction: an eq_dir of 1 is exported as -1.
        Node *hyp = c->eq_dir != 0 ? pm.make_rule("la-hyp-eq", {number(Number(static_cast<long>(-c->eq_dir))), neg})
                                   : pm.make_rule("la-hyp", {neg});
        children = {number(Number(1L)), hyp, number(Number(1L)), pm.find(static_cast<const void *>(c->proof))};
        return all() ? pm.make_rule("la-comb", children) : nullptr;
    }
    if (auto *n = dynamic_cast<LaNeq *>(p)) {
        children = {literal(n->index, false), pm.find(static_cast<const void *>(n->proof1)),
                    pm.find(static_cast<const void *>(n->proof2))};
        return all() ? pm.make_rule("la-neq", children) : nullptr;
    }
    if (auto *b = dynamic_cast<laz::LaZInternalBBProof *>(p)) {
        // Without a term for the variable, register_branch has stored nothing for this node, and
        // entries found under its indices could come from another branch.
        Term *x = var_term(b->var);
        if (!x) {
            return nullptr;
        }
        Term *left = literal_term(b->left_index, false);
        Term *right = literal_term(b->right_index, false);
        if (!left || !right) {
            return nullptr;
        }
        children = {pm.make_term(left), pm.find(static_cast<const void *>(b->left)), pm.make_term(right),
                    pm.find(static_cast<const void *>(b->right))};
        // A diseq_index of 0 means that no disequality was split, and the rule keeps four children
        // instead of five.
        if (b->diseq_index != 0) {
            children.push_back(literal(b->diseq_index, false));
        }
        return all() ? pm.make_rule("la-branch-and-bound", children) : nullptr;
    }
    // Appends to children: the coefficient 2 with index 5 and upper 6 adds the number 2, the
    // literal of 5 and the literal of 6.
    auto equations = [&](const std::vector<laz::LaZEqSubProof::Equation> &eqs) {
        for (const auto &e : eqs) {
            children.push_back(number(e.coeff));
            children.push_back(literal(e.index, false));
            if (e.upper != 0) {
                children.push_back(literal(e.upper, false));
            }
        }
    };
    if (auto *d = dynamic_cast<laz::LaZEqSubProof *>(p)) {
        equations(d->equations);
        return all() ? pm.make_rule("la-dioph", children) : nullptr;
    }
    if (auto *t = dynamic_cast<laz::LaZTighteningProof *>(p)) {
        // This assignment replaces the whole vector, so it has to come before equations() appends
        // to it.
        children = {number(t->factor), number(t->source_factor), literal(t->source, false)};
        equations(t->equations);
        return all() ? pm.make_rule("la-tight", children) : nullptr;
    }
    if (auto *l = dynamic_cast<laz::LaZBBLemma *>(p)) {
        if (l->l1 == 0 || l->l2 == 0) {
            return nullptr;
        }
        std::vector<std::uintptr_t> lits{l->l1, l->l2, l->l3};
        for (std::size_t i = 0; i < l->ties.size(); ++i) {
            // Only the second literal of the first tie is added. Two ties give l1, l2, l3, the
            // second of tie 0, then the literal and the second of tie 1; zeros are dropped in the
            // next loop.
            if (i != 0) {
                lits.push_back(l->ties[i].literal);
            }
            lits.push_back(l->ties[i].second);
        }
        for (std::uintptr_t lit : lits) {
            if (lit != 0) {
                Term *atom = literal_atom(lit);
                children.push_back(pm.make_term(literal_negated(lit) ? tm_.make_not(atom) : atom));
            }
        }
        return pm.make_rule("la-branch-and-bound-lemma", children);
    }
    if (auto *l = dynamic_cast<LaEqSplitLemma *>(p)) {
        return pm.make_rule("la-spliteq", {pm.make_term(l->equality), pm.make_term(l->first), pm.make_term(l->second)});
    }
    return nullptr; // e.g. the interpolator's own hypotheses
}

// A node with unrecorded premises stays on the stack beneath them and is looked at again
// afterwards. For an LaComb over two new hypotheses the second is made first, then the first, then
// the LaComb.
Node *LaProofExporter::export_proof(ProofManager &pm, LaProof *proof)
{
    if (!proof) {
        return nullptr;
    }
    std::vector<LaProof *> stack{proof};
    while (!stack.empty()) {
        LaProof *n = stack.back();
        // A proof can be on the stack twice, for instance as both premises of one LaComb, and the
        // later copy is dropped here. Proofs already recorded in the manager by an earlier export
        // are reused in the same way.
        if (pm.find(static_cast<const void *>(n))) {
            stack.pop_back();
            continue;
        }
        // Runs again when the branch comes back to the top after its premises. This puts its own
        // terms back if a nested branch has stored others under the same indices, just before
        // make_node reads them.
        if (auto *b = dynamic_cast<laz::LaZInternalBBProof *>(n)) {
            // the hypotheses below name the branch constraints by index
            register_branch(*b);
        }
        bool ready = true;
        for (LaProof *q : premises(n)) {
            if (!q) {
                return nullptr;
            }
            if (!pm.find(static_cast<const void *>(q))) {
                stack.push_back(q);
                ready = false;
            }
        }
        if (!ready) {
            continue;
        }
        stack.pop_back();
        Node *made = make_node(pm, n);
        if (!made) {
            return nullptr;
        }
        // The record is keyed by the address of the proof, so the proof has to live as long as the
        // record; otherwise a new proof at the same address would be taken for this one. The
        // deleter gives back the reference taken here.
        n->add_ref();
        pm.record(static_cast<const void *>(n), made, std::shared_ptr<const void>(n, [](const void *q) {
                      const_cast<LaProof *>(static_cast<const LaProof *>(q))->release();
                  }));
    }
    return pm.find(static_cast<const void *>(proof));
}

} // namespace qsol::la
