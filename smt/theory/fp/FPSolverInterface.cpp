// The floating-point front: the choice of the back end.
#include "smt/theory/fp/FPSolverInterface.h"

#include "smt/theory/fp/FpAcdclSolver.h"
#include "smt/theory/fp/FpBvEagerSolver.h"
#include "smt/theory/fp/FpBvLazySolver.h"

namespace qsol {

FPSolverInterface::FPSolverInterface(FpConfig *options, TermManager *tm, DpllSolver *main_dpll) : TheorySolver(tm)
{
    // The eager solver's bit clauses belong to no side of an interpolation
    // problem: when interpolating, the lazy solver stands in for it.
    const bool interpolating = options->owner && options->owner->owner && options->owner->owner->interpolation;
    switch (options->mode == 1 && interpolating ? 0 : options->mode) {
    case 0: {
        auto lazy = std::make_unique<fp::FpBvLazySolver>(options, tm);
        listener_ = lazy.get();
        backend_ = std::move(lazy);
        break;
    }
    case 1: {
        auto eager = std::make_unique<fp::FpBvEagerSolver>(options, tm, main_dpll);
        listener_ = eager.get();
        backend_ = std::move(eager);
        break;
    }
    case 2: {
        // the interval search takes no part in the combination with the
        // bit-vector solver: its notifications are dropped here
        backend_ = std::make_unique<fp::FpAcdclSolver>(options, tm);
        break;
    }
    default:
        throw error("theory.fp.mode " + std::to_string(options->mode) + ": no such floating-point solver");
    }
}

FPSolverInterface::~FPSolverInterface() = default;

} // namespace qsol
