#pragma once
// What a solve hands out beyond its verdict, walked in place: the failed
// assumptions of the last unsatisfiable answer under assumptions (read off
// the engine's final conflict) and the clauses of the engine's clause list.
#include "smt/dpll/DpllSolver.h"

#include <cstdint>
#include <vector>

namespace qsol {

class Environment;

// The assumptions that took part in the final conflict. The conflict holds
// the negation of each such assumption literal, so a value is the atom of
// the literal's variable with bit 0 set when the conflict literal is
// positive (the assumption was negated); null for a variable without an
// atom. What the environment assumes for itself (backtrack labels of
// shallow incrementality, the symmetry label) is skipped; without a final conflict of
// the last answer the range is empty.
class UnsatAssumptionIterator {
public:
    // The first assumption (the query is reported to an API-call tracer).
    static UnsatAssumptionIterator begin(Environment &env);
    static UnsatAssumptionIterator end(Environment &env);

    UnsatAssumptionIterator &operator++();
    std::uintptr_t operator*() const;
    bool operator==(const UnsatAssumptionIterator &o) const { return pos_ == o.pos_; }
    bool operator!=(const UnsatAssumptionIterator &o) const { return pos_ != o.pos_; }

private:
    UnsatAssumptionIterator(Environment &env, std::size_t pos);
    void skip_internal();

    Environment *env_;
    std::size_t pos_;
    mutable std::uintptr_t value_ = 0;
};

// The clauses of the engine's problem clause list.
class DpllClauseIterator {
public:
    static DpllClauseIterator begin(Environment &env);
    static DpllClauseIterator end(Environment &env);

    DpllClauseIterator &operator++()
    {
        ++pos_;
        return *this;
    }
    DpllClauseIterator operator++(int)
    {
        DpllClauseIterator copy = *this;
        ++pos_;
        return copy;
    }
    DpllClause *operator*() const { return (*list_)[pos_]; }
    bool operator==(const DpllClauseIterator &o) const { return pos_ == o.pos_; }
    bool operator!=(const DpllClauseIterator &o) const { return pos_ != o.pos_; }

private:
    DpllClauseIterator(const std::vector<DpllClause *> &list, std::size_t pos) : list_(&list), pos_(pos) {}

    const std::vector<DpllClause *> *list_;
    std::size_t pos_;
};

} // namespace qsol
