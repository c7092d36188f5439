#pragma once
// The hand-over of the interval search: a conjunction of floating-point
// literals decided by the bit-level encoding instead (a solver environment
// of its own over the same terms, floats bit-blasted eagerly). The interval
// search hands a check over once its work passes its bound: its steps over
// boxes cannot express some refutations (sums whose rounding errors cancel,
// step sizes) and cannot reach some models within any small number of
// splits, where the encoding of the operations as circuits decides them
// like any other. Each literal is assumed through a Boolean label of its
// own, so that an unsatisfiable answer names the literals it needed and one
// copy serves every check of a solver.
#include "smt/control/SubSolver.h"
#include "smt/terms/TermManager.h"
#include "smt/theory/TheorySolver.h"
#include "smt/utils/IEEEFloat.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qsol::fp {

class LeafCopy;

class FpBitLevelCheck {
public:
    // `termination`, when given, is polled by the copy's search and may
    // raise.
    FpBitLevelCheck(TermManager &tm, TerminationTest *termination);
    ~FpBitLevelCheck();
    FpBitLevelCheck(const FpBitLevelCheck &) = delete;
    FpBitLevelCheck &operator=(const FpBitLevelCheck &) = delete;

    // Decides the conjunction of the literals (floating-point atoms and
    // rounding-mode equalities): 1 satisfiable, 0 unsatisfiable, -1
    // undecided within the decisions. A literal met for the first time is
    // added to the copy behind its label; the copy, its encodings and what
    // its search learnt stay for later calls.
    int solve(const std::vector<TheoryLit> &literals, std::uint64_t decision_limit);
    // After 0: the literals of the last call the refutation needed.
    std::vector<TheoryLit> conflict();
    // After 1: a value of every float leaf of the last call's literals that
    // the model gives one.
    std::unordered_map<Term *, IEEEFloat> values();

private:
    struct Labelled {
        Term *label;
        // (float leaf or declared variable of the literal, the term of the
        // copy it is)
        std::vector<std::pair<Term *, Term *>> leaves;
    };
    const Labelled &labelled(TheoryLit lit);

    TermManager &tm_;
    std::unique_ptr<SubSolver> env_;
    std::unique_ptr<LeafCopy> copy_;
    std::unordered_map<TheoryLit, Labelled> labelled_;
    std::unordered_map<Term *, TheoryLit> literal_of_;
    std::vector<TheoryLit> last_;
};

} // namespace qsol::fp
