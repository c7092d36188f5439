#pragma once
// The walk every reader of a DPLL refutation makes: post-order with an
// explicit stack (the depth of a proof never bears on the call stack), a
// resolution chain's antecedents (the first, then those of the steps in
// order) before the chain, and each node once.
#include "smt/dpll/DpllProof.h"

#include <unordered_set>
#include <vector>

namespace qsol::proof {

// Visits the nodes below root for which done(node) is false, children
// first; visit(node) must make done(node) true. Null antecedents are
// visited like any node.
template <class Done, class Visit> void walk_post_order(Proof *root, Done done, Visit visit)
{
    std::vector<Proof *> stack{root};
    while (!stack.empty()) {
        Proof *p = stack.back();
        if (done(p)) {
            stack.pop_back();
            continue;
        }
        bool pushed = false;
        if (auto *chain = dynamic_cast<dpll::proof::BooleanResolutionChain *>(p)) {
            if (!done(chain->get_first())) {
                stack.push_back(chain->get_first());
                pushed = true;
            }
            for (auto &s : chain->get_steps()) {
                if (!done(s.second)) {
                    stack.push_back(s.second);
                    pushed = true;
                }
            }
        }
        if (pushed) {
            continue;
        }
        stack.pop_back();
        visit(p);
    }
}

// Visits every node below root once, children first.
template <class Visit> void for_each_node(Proof *root, Visit visit)
{
    std::unordered_set<Proof *> seen;
    walk_post_order(
        root, [&](Proof *p) { return seen.count(p) != 0; },
        [&](Proof *p) {
            seen.insert(p);
            visit(p);
        });
}

} // namespace qsol::proof
