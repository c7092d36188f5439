#pragma once
// The road of constraints to the simplex: a constraint whose left side is one
// variable with coefficient +1 or -1 bounds that variable; any other left side
// gets a slack variable defined by a tableau row (shared by equal left sides,
// and mirrored for a negated one), and the constraint bounds the slack.
#include "smt/theory/la/Constraint.h"
#include "smt/theory/la/Solver.h"

#include <unordered_map>
#include <vector>

namespace qsol::la {

// The source of LA variable ids (stack discipline: pop_vars(v) gives back v
// and every id made after it).
class VariableCounter {
public:
    virtual ~VariableCounter() = default;
    virtual int new_var() = 0;
    virtual void pop_vars(int from) = 0;
};

// A plain counter for owners that map no terms.
class SimpleVariableCounter : public VariableCounter {
public:
    explicit SimpleVariableCounter(int last_used = 0) : last_(last_used) {}
    int new_var() override { return ++last_; }
    void pop_vars(int from) override
    {
        if (from <= last_) {
            last_ = from - 1;
        }
    }
    int last() const { return last_; }

private:
    int last_;
};

class SlackTable {
public:
    explicit SlackTable(VariableCounter &mapper) : mapper_(mapper) {}
    SlackTable(const SlackTable &) = delete;
    SlackTable &operator=(const SlackTable &) = delete;

    void set_separate_eq_slacks(bool b) { separate_eq_slacks_ = b; }
    const std::vector<int> &used_vars() const { return used_vars_; }
    int slack_of(int index, const Constraint &c);
    bool tell(Solver &solver, int index, const Constraint &c, bool integer);
    void retract(int index, Solver *solver);
    bool has_slack(int var) const { return definition_of_slack_.count(var) != 0; }
    const LinearCombination &slack_definition(int slack) const { return definition_of_slack_.at(slack); }
    int slack_row(int slack) const { return row_of_slack_.at(slack); }
    std::vector<int> slacks() const;
    void truncate_used_vars(int var);
    // The source of the slack variables' ids.
    VariableCounter &counter() const { return mapper_; }

private:
    struct Hash {
        std::size_t operator()(const LinearCombination &lc) const { return lc.hash(); }
    };
    struct Eq {
        bool operator()(const LinearCombination &a, const LinearCombination &b) const { return a.equals(b); }
    };

    VariableCounter &mapper_;
    std::unordered_map<int, int> row_of_slack_;
    std::unordered_map<int, int> slack_of_index_;
    std::unordered_map<int, LinearCombination> definition_of_slack_;
    std::unordered_map<LinearCombination, int, Hash, Eq> slack_of_definition_;
    std::vector<int> slack_order_;
    int next_row_ = -1;
    bool separate_eq_slacks_ = false;
    std::vector<int> used_vars_;
};

} // namespace qsol::la
