#pragma once
// The unsat-core store: it remembers which committed formula each clause
// record came from, and after an unsatisfiable answer reads the formulas
// of the clause hypotheses of the engine's refutation. Definition clauses
// shared by several formulas count for the formula that first made them,
// so a core is unsatisfiable though not necessarily minimal. A formula that
// preprocessed to false is a core by itself.
#include "smt/dpll/DpllSolver.h"

#include <vector>

namespace qsol {

class UnsatCoreStore {
public:
    explicit UnsatCoreStore(DpllSolver *dpll) : dpll_(dpll) {}

    void add_formula(Term *f) { current_ = f; }
    void clause_added(DpllClause *c)
    {
        if (c && current_) {
            owner_[c->id()] = current_;
        }
    }
    void became_false(Term *f)
    {
        if (!false_formula_) {
            false_formula_ = f;
            false_level_ = static_cast<int>(levels_);
        }
    }
    void push() { ++levels_; }
    void pop()
    {
        --levels_;
        if (false_formula_ && false_level_ > static_cast<int>(levels_)) {
            false_formula_ = nullptr;
            false_level_ = -1;
        }
    }
    // The core of the last unsatisfiable answer, in increasing identifier.
    std::vector<Term *> compute_core();
    // The formula a clause record came from, or null.
    Term *formula_of_clause(int id) const
    {
        auto it = owner_.find(id);
        return it == owner_.end() ? nullptr : it->second;
    }

private:
    DpllSolver *dpll_;
    Term *current_ = nullptr;
    Term *false_formula_ = nullptr;
    int false_level_ = -1;
    unsigned levels_ = 0;
    HashMap<int, Term *> owner_;
};

} // namespace qsol
