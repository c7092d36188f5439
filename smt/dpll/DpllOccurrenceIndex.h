#pragma once
// The occurrence index of the DPLL engine: for each literal, the recorded
// (tracked) clauses that contain it. Ghost filtering skips decision
// variables whose recorded clauses are all satisfied, and model
// minimisation drops model values that no recorded clause needs. The index
// follows the engine's backtrack points through an undo log.
#include "smt/dpll/DpllClause.h"
#include "smt/utils/HashMap.h"

#include <cstdint>
#include <vector>

namespace qsol {

class DpllSolver;

class DpllOccurrenceIndex {
public:
    explicit DpllOccurrenceIndex(DpllSolver *engine) : engine_(engine) {}
    DpllOccurrenceIndex(const DpllOccurrenceIndex &) = delete;
    DpllOccurrenceIndex &operator=(const DpllOccurrenceIndex &) = delete;
    ~DpllOccurrenceIndex();

    const std::vector<DpllClause *> *occurrences(int lit) const
    {
        return lit >= 0 && static_cast<std::size_t>(lit) < lists_.size() ? &lists_[lit] : nullptr;
    }
    void add_clause(DpllClause *c);
    void remove_clause(DpllClause *c);
    void protect_var(int v);
    void push() { undo_.push_back(1); }
    void pop();
    bool is_ghost_var(int v) const;
    bool is_ghost_lit(int lit, bool use_protections) const;

private:
    DpllSolver *engine_;
    std::vector<std::vector<DpllClause *>> lists_;
    HashSet<int> protected_;
    HashSet<DpllClause *> removed_;
    std::vector<std::uintptr_t> undo_;
};

} // namespace qsol
