#pragma once
// Compression of a DPLL refutation by pivot recycling. The resolution
// chains are first unfolded into binary resolutions; removable-literal sets
// then travel from the root towards the leaves, each node receiving the
// intersection over its parents of what the parent's path resolves away
// again further down; a resolution whose pivot literal is in that set is
// redundant and loses the premise that brings the literal in. When anything
// was cut, the proof is rebuilt bottom-up from the leaves, replacing every
// resolution whose pivot no longer occurs in a premise by that premise.
// Leaves (clause hypotheses, theory lemmas) are reused unchanged; the
// result holds only the engine's own node kinds.
#include "smt/proof/LiteralSet.h"
#include "smt/proof/Proof.h"
#include "smt/utils/Exception.h"

#include <memory>
#include <ostream>
#include <unordered_map>
#include <vector>

namespace qsol::proof {

class ProofSimplifier {
public:
    // One binary resolution: `left` holds the negation of `pivot` (a
    // positive literal), `right` holds `pivot`. Lives only inside one
    // simplification, which owns its memory; its edges hold references on
    // the other nodes that the simplifier gives back itself.
    class BinRes : public Proof {
    public:
        BinRes(Proof *left, int pivot, Proof *right);
        ~BinRes() override;
        int pivot;
        Proof *left;
        Proof *right;
        unsigned parents = 0;
        // phase 2: how many parents passed their sets; phase 3: subtree size
        unsigned count = 0;
        int state = 0;
        LiteralSet removable;
    };

    ProofSimplifier() = default;
    ProofSimplifier(const ProofSimplifier &) = delete;
    ProofSimplifier &operator=(const ProofSimplifier &) = delete;
    ~ProofSimplifier();

    // The simplified proof with one reference for the caller (the root
    // itself with one more reference when nothing was redundant). Throws
    // qsol::Exception "unknown proof node" for a leaf that is neither a
    // clause hypothesis nor a theory lemma.
    Proof *simplify(Proof *root);

    // Statistics of the last run, for tests and logs.
    unsigned removed() const { return removed_; }

private:
    Proof *to_binary(Proof *root);
    bool recycle_pivots(Proof *b);
    void propagate_removable(BinRes *child, const LiteralSet &s, int l);
    Proof *rebuild(Proof *b);
    void drop_edge(Proof *child);
    void clear();

    std::vector<std::unique_ptr<BinRes>> binres_;
    std::vector<Proof *> created_;
    unsigned removed_ = 0;
};

// The literals of a leaf's clause (a clause hypothesis, else a theory
// lemma); throws "unknown proof node" for anything else.
LiteralSet leaf_clause(Proof *leaf);

// Debug print of a resolution proof (binary nodes, chains and leaves with
// their signed literals) to standard output.
void dump_resolution_proof(Proof *root);
void dump_resolution_proof(Proof *root, std::ostream &out);

} // namespace qsol::proof
