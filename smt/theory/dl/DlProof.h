#pragma once
// The proof of a difference-logic refutation: a set of literals over
// difference atoms that holds in no model (a conflict's literals, or an
// implied literal's reasons with the implied literal negated). Its
// constraints hold a cycle of negative weight, which the interpolation of
// the refutation finds again (see CycleRuns.h).
#include "smt/proof/Proof.h"
#include "smt/theory/TheorySolver.h"

#include <utility>
#include <vector>

namespace qsol::dl {

class DlRefutation : public proof::Proof {
public:
    explicit DlRefutation(std::vector<TheoryLit> lits) : literals(std::move(lits)) {}
    const std::vector<TheoryLit> literals;
};

} // namespace qsol::dl
