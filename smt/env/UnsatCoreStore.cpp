// Reading an unsat core off the engine's resolution proof, or asking an
// outside Boolean core extractor over the input clauses.
#include "smt/env/UnsatCoreStore.h"

#include <algorithm>

namespace qsol {

BooleanUnsatCoreExtractor::~BooleanUnsatCoreExtractor() = default;

std::vector<Term *> UnsatCoreStore::extracted_core()
{
    // The input clauses, then the open backtrack points' selectors as units
    // (the clauses of a point carry its negated selector).
    std::vector<std::vector<int>> clauses;
    std::vector<Term *> owners;
    auto dimacs = [](int lit) { return lit_sign(lit) ? -(lit_var(lit) + 1) : lit_var(lit) + 1; };
    for (const auto &[lits, owner] : inputs_) {
        std::vector<int> c;
        for (int l : lits) {
            c.push_back(dimacs(l));
        }
        clauses.push_back(std::move(c));
        owners.push_back(owner);
    }
    std::vector<int> selectors;
    dpll_->btpoint_vars(selectors);
    for (int s : selectors) {
        clauses.push_back({s + 1});
        owners.push_back(nullptr);
    }
    std::vector<int> labels(clauses.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        labels[i] = static_cast<int>(i);
    }
    std::vector<int> core;
    if (!extractor_->extract(clauses, labels, core)) {
        throw Exception("the unsat core extractor failed");
    }
    std::vector<Term *> out;
    TermSet seen;
    for (int label : core) {
        if (label < 0 || static_cast<std::size_t>(label) >= owners.size()) {
            throw Exception("the unsat core extractor returned an unknown label");
        }
        Term *f = owners[label];
        if (f && seen.insert(f).inserted) {
            out.push_back(f);
        }
    }
    std::sort(out.begin(), out.end(), [](Term *a, Term *b) { return a->id < b->id; });
    return out;
}

std::vector<Term *> UnsatCoreStore::compute_core()
{
    std::vector<Term *> core;
    if (false_formula_) {
        core.push_back(false_formula_);
        return core;
    }
    if (extractor_) {
        return extracted_core();
    }
    qsol::proof::Proof *root = dpll_->get_proof();
    if (!root) {
        return core;
    }
    TermSet in_core;
    HashSet<qsol::proof::Proof *> seen;
    std::vector<qsol::proof::Proof *> stack{root};
    while (!stack.empty()) {
        qsol::proof::Proof *p = stack.back();
        stack.pop_back();
        if (!p || !seen.insert(p).inserted) {
            continue;
        }
        if (auto *chain = dynamic_cast<dpll::proof::BooleanResolutionChain *>(p)) {
            stack.push_back(chain->get_first());
            for (auto &step : chain->get_steps()) {
                stack.push_back(step.second);
            }
        } else if (dynamic_cast<dpll::proof::AssumptionHyp *>(p) || dynamic_cast<qsol::proof::AllSatNewClause *>(p)) {
            continue;
        } else if (auto *hyp = dynamic_cast<dpll::proof::ClauseHyp *>(p)) {
            auto it = owner_.find(hyp->get_clause()->id());
            if (it != owner_.end() && in_core.insert(it->second).inserted) {
                core.push_back(it->second);
            }
        }
    }
    std::sort(core.begin(), core.end(), [](Term *a, Term *b) { return a->id < b->id; });
    return core;
}

} // namespace qsol
