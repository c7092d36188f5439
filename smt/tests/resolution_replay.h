#pragma once
// Replays a DPLL refutation at the Boolean level: every chain step must
// resolve a clause holding the complement of its literal with an
// antecedent holding the literal. Answers the clause the root derives
// (null when a step is wrong) and counts the resolution steps.
#include "smt/dpll/DpllProof.h"
#include "smt/proof/ProofSimplifier.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace qsol::testing_proof {

struct Replay {
    std::map<proof::Proof *, std::set<int>> clauses;
    long steps = 0;
    std::set<proof::Proof *> leaves;

    // The clause of the root, or nothing when some step does not resolve.
    std::optional<std::set<int>> run(proof::Proof *root)
    {
        std::vector<proof::Proof *> stack{root};
        while (!stack.empty()) {
            proof::Proof *p = stack.back();
            if (!p) {
                return std::nullopt;
            }
            if (clauses.count(p)) {
                stack.pop_back();
                continue;
            }
            auto *chain = dynamic_cast<dpll::proof::BooleanResolutionChain *>(p);
            if (!chain) {
                stack.pop_back();
                proof::LiteralSet s = proof::leaf_clause(p);
                clauses[p] = std::set<int>(s.begin(), s.end());
                leaves.insert(p);
                continue;
            }
            bool pushed = false;
            if (!clauses.count(chain->get_first())) {
                stack.push_back(chain->get_first());
                pushed = true;
            }
            for (auto &st : chain->get_steps()) {
                if (!clauses.count(st.second)) {
                    stack.push_back(st.second);
                    pushed = true;
                }
            }
            if (pushed) {
                continue;
            }
            stack.pop_back();
            std::set<int> cur = clauses.at(chain->get_first());
            for (auto &[l, q] : chain->get_steps()) {
                const std::set<int> &other = clauses.at(q);
                if (!other.count(l) || !cur.count(l ^ 1)) {
                    return std::nullopt;
                }
                cur.erase(l ^ 1);
                for (int x : other) {
                    if (x != l) {
                        cur.insert(x);
                    }
                }
                ++steps;
            }
            clauses[p] = cur;
        }
        return clauses.at(root);
    }
};

} // namespace qsol::testing_proof
