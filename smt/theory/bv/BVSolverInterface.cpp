// The bit-vector front: the choice between the eager and the lazy solver.
#include "smt/theory/bv/BVSolverInterface.h"

#include "smt/theory/bv/eager/EagerBVSolverInterface.h"
#include "smt/theory/bv/lazy/LazyBVSolverInterface.h"

namespace qsol {

BVSolverInterface::BVSolverInterface(BvConfig *options, TermManager *tm, DpllSolver *main_dpll) : TheorySolver(tm)
{
    // Interpolants of bit-vector conflicts come from the lazy solver's
    // conflicts (the eager one leaves bit clauses in no interpolation group).
    const bool interpolating = options->owner && options->owner->owner && options->owner->owner->interpolation;
    if (options->eager && !interpolating) {
        auto eager = std::make_unique<bv::eager::EagerBVSolverInterface>(options, tm, main_dpll);
        listener_ = eager.get();
        inner_ = std::move(eager);
    } else {
        auto lazy = std::make_unique<bv::lazy::LazyBVSolverInterface>(options, tm);
        listener_ = lazy.get();
        inner_ = std::move(lazy);
    }
}

BVSolverInterface::~BVSolverInterface() = default;

} // namespace qsol
