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

// An outside Boolean core extractor: given the input clauses (literals as
// variable + 1, negative when negated) and one label per clause, it moves
// the labels of an unsatisfiable subset to the front of `core` and cuts it
// there; false when it could not.
class BooleanUnsatCoreExtractor {
public:
    virtual ~BooleanUnsatCoreExtractor();
    virtual bool extract(const std::vector<std::vector<int>> &clauses, const std::vector<int> &labels,
                         std::vector<int> &core) = 0;
};

class UnsatCoreStore {
public:
    explicit UnsatCoreStore(DpllSolver *dpll) : dpll_(dpll) {}

    void add_formula(Term *f) { current_ = f; }
    // A clause of the current formula as the engine took it (selector
    // literals included); c is the engine's record, or null.
    void clause_added(DpllClause *c, const std::vector<int> &lits)
    {
        if (c && current_) {
            owner_[c->id()] = current_;
        }
        inputs_.emplace_back(lits, current_);
    }
    void set_extractor(BooleanUnsatCoreExtractor *e) { extractor_ = e; }
    void became_false(Term *f)
    {
        if (!false_formula_) {
            false_formula_ = f;
            false_level_ = static_cast<int>(levels_);
        }
    }
    void push()
    {
        ++levels_;
        input_marks_.push_back(inputs_.size());
    }
    void pop()
    {
        --levels_;
        if (!input_marks_.empty()) {
            inputs_.resize(input_marks_.back());
            input_marks_.pop_back();
        }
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
    std::vector<Term *> extracted_core();

    DpllSolver *dpll_;
    BooleanUnsatCoreExtractor *extractor_ = nullptr;
    std::vector<std::pair<std::vector<int>, Term *>> inputs_;
    std::vector<std::size_t> input_marks_;
    Term *current_ = nullptr;
    Term *false_formula_ = nullptr;
    int false_level_ = -1;
    unsigned levels_ = 0;
    HashMap<int, Term *> owner_;
};

} // namespace qsol
