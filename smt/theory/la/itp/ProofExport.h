#pragma once
// LA and LA(Z) proofs as nodes of the proof manager's DAG. Each proof node
// becomes one named rule over its premises' nodes and the literal terms of
// the constraints it uses:
//   hypothesis            "la-hyp"(lit) or "la-hyp-eq"(dir, lit) for one
//                         direction of an equality
//   linear combination    "la-comb"(c1, p1, c2, p2), a missing coefficient 1
//   implied literal       "la-comb"(1, "la-hyp"(not lit), 1, p)
//   disequality split     "la-neq"(lit, p1, p2)
//   integer branch        "la-branch-and-bound"(x <= low, p1, x >= high, p2
//                         [, the split disequality's literal])
//   integer equalities    "la-dioph"(c1, eq1, c2, eq2, ...), an equality read
//                         from two bounds naming both of them after its c
//   tightened constraint  "la-tight"(factor, f, source, c1, eq1, ...): f times
//                         the source plus the equalities, divided by factor
//   branch lemma          "la-branch-and-bound-lemma"(l1, l2 [, l3]); over a
//                         row tied by several equalities, l1, l2 and the
//                         literals of every tie (both bounds of a tie of two)
//   equality split lemma  "la-spliteq"(a = b, p, q)
// A sub-proof shared by several premises is exported once.
//
// Usage:
//   la::LaProofExporter ex(tm, mapper, &slacks);
//   ProofManager::Node *n = ex.export_proof(pm, proof); // null: not exportable
#include "smt/terms/TermManager.h"
#include "smt/theory/ProofManager.h"
#include "smt/theory/la/LaProof.h"
#include "smt/theory/la/LinearTermMapper.h"
#include "smt/theory/la/SlackTable.h"

#include <functional>
#include <unordered_map>
#include <utility>

namespace qsol::laz {
class LaZInternalBBProof;
}

namespace qsol::la {

class LaProofExporter {
public:
    LaProofExporter(TermManager &tm, const LinearTermMapper &mapper, const SlackTable *slacks)
        : tm_(tm), mapper_(mapper), slacks_(slacks)
    {
    }

    // The DAG node of `proof`, or null when some node has no export (an
    // unknown rule, a constraint without a literal, a variable without a
    // term); the nodes made up to then stay in the manager.
    ProofManager::Node *export_proof(ProofManager &pm, LaProof *proof);
    // Names the constraints that have no literal of their own (null: no
    // name), such as those of equalities between interface terms.
    void set_index_names(std::function<Term *(int)> names) { names_ = std::move(names); }

private:
    // The literal of a constraint index as a term (null when it has none);
    // `negate` gives its negation.
    Term *literal_term(int index, bool negate) const;
    // The term of an LA variable, through its slack definition when it has
    // one; null when a variable has no term.
    Term *var_term(int var) const;
    // The branch constraints of an integer branch as terms, for the
    // hypotheses below it.
    void register_branch(const laz::LaZInternalBBProof &b);
    // Null when some child is missing.
    ProofManager::Node *make_node(ProofManager &pm, LaProof *p);

    TermManager &tm_;
    const LinearTermMapper &mapper_;
    const SlackTable *slacks_;
    std::unordered_map<int, Term *> bb_terms_;
    std::function<Term *(int)> names_;
};

} // namespace qsol::la
