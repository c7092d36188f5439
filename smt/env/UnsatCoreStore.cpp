// Reading an unsat core off the engine's resolution proof.
#include "smt/env/UnsatCoreStore.h"

#include <algorithm>

namespace qsol {

std::vector<Term *> UnsatCoreStore::compute_core()
{
    std::vector<Term *> core;
    if (false_formula_) {
        core.push_back(false_formula_);
        return core;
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
