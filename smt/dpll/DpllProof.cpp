// Destruction of the DPLL proof nodes: each releases what it holds.
#include "smt/dpll/DpllProof.h"

namespace qsol::dpll::proof {

ClauseHyp::~ClauseHyp() { release_clause(clause_); }
AssumptionHyp::~AssumptionHyp() = default;

BooleanResolutionChain::~BooleanResolutionChain()
{
    qsol::proof::release(first_);
    for (auto &s : steps_) {
        qsol::proof::release(s.second);
    }
}

TheoryProof::~TheoryProof() { qsol::proof::release(proof_); }

TheoryLemma::~TheoryLemma()
{
    release_clause(clause_);
    qsol::proof::release(proof_);
}

} // namespace qsol::dpll::proof

namespace qsol::proof {
AllSatNewClause::~AllSatNewClause() = default;
}
