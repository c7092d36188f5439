#pragma once
// EqPropagationHub: passes the equalities that one theory solver derives
// on to every other solver the theory manager registered. While the manager
// backtracks, reported equalities wait and are handed over, in the order
// reported, once the solvers have backtracked.
#include "smt/theory/TheorySolver.h"

#include <utility>
#include <vector>

namespace qsol {

class EqPropagationHub {
public:
    EqPropagationHub() = default;
    EqPropagationHub(const EqPropagationHub &) = delete;
    EqPropagationHub &operator=(const EqPropagationHub &) = delete;
    ~EqPropagationHub();

    void add_solver(TheorySolver *solver) { solvers_.push_back(solver); }
    // Assumes e in every registered solver but source (queued while busy or
    // while others wait); false when a solver refused it.
    bool propagate(TheorySolver *source, const TheoryEq &e);
    void set_busy() { busy_ = true; }
    // Hands over the waiting equalities; false when a solver refused one.
    bool flush();

    bool busy() const { return busy_; }
    std::size_t num_pending() const { return pending_.size(); }

private:
    std::vector<TheorySolver *> solvers_;
    std::vector<std::pair<TheorySolver *, TheoryEq *>> pending_;
    bool busy_ = false;
};

} // namespace qsol
