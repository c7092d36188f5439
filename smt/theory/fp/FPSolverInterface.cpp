// The floating-point front: the choice of the back end.
#include "smt/theory/fp/FPSolverInterface.h"

#include "smt/theory/fp/FpAcdclSolver.h"
#include "smt/theory/fp/FpBvEagerSolver.h"
#include "smt/theory/fp/FpBvLazySolver.h"

namespace qsol {

FPSolverInterface::FPSolverInterface(FpConfig *options, TermManager *tm, DpllSolver *main_dpll) : TheorySolver(tm)
{
    // The eager solver's bit clauses belong to no side of an interpolation
    // problem, and their bits have no terms: a refutation through them
    // prints as resolution steps that do not resolve. With proofs on (and so
    // when interpolating) the lazy solver stands in for it: its conflicts
    // are theory lemmas over floating-point atoms.
    const Configuration *owner = options->owner ? options->owner->owner : nullptr;
    const bool proofs = owner && (owner->interpolation || owner->proof_generation);
    switch (options->mode == 1 && proofs ? 0 : options->mode) {
    case 0: {
        auto lazy = std::make_unique<fp::FpBvLazySolver>(options, tm);
        lazy->set_engine(main_dpll);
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
        auto interval = std::make_unique<fp::FpAcdclSolver>(options, tm);
        interval->set_engine(main_dpll);
        backend_ = std::move(interval);
        break;
    }
    default:
        throw error("theory.fp.mode " + std::to_string(options->mode) + ": no such floating-point solver");
    }
}

FPSolverInterface::~FPSolverInterface() = default;

} // namespace qsol
