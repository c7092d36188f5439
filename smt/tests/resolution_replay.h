#pragma once
// Replays a DPLL refutation at the Boolean level: every chain step must
// resolve a clause holding the complement of its literal with an
// antecedent holding the literal. Answers the clause the root derives
// (null when a step is wrong) and counts the resolution steps.
#include "smt/dpll/DpllProof.h"
#include "smt/dpll/ProofSimplifier.h"
#include "smt/dpll/ProofWalk.h"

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
        bool valid = true;
        proof::walk_post_order(root, [&](proof::Proof *p) { return clauses.count(p) != 0; }, [&](proof::Proof *p) {
            auto *chain = dynamic_cast<dpll::proof::BooleanResolutionChain *>(p);
            if (!chain) {
                if (!p) {
                    valid = false;
                    clauses[p] = {};
                    return;
                }
                proof::LiteralSet s = proof::leaf_clause(p);
                clauses[p] = std::set<int>(s.begin(), s.end());
                leaves.insert(p);
                return;
            }
            std::set<int> cur = clauses.at(chain->get_first());
            for (auto &[l, q] : chain->get_steps()) {
                const std::set<int> &other = clauses.at(q);
                valid = valid && other.count(l) && cur.count(l ^ 1);
                cur.erase(l ^ 1);
                for (int x : other) {
                    if (x != l) {
                        cur.insert(x);
                    }
                }
                ++steps;
            }
            clauses[p] = cur;
        });
        if (!valid) {
            return std::nullopt;
        }
        return clauses.at(root);
    }
};

} // namespace qsol::testing_proof
