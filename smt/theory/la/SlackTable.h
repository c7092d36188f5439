#pragma once
// The road of constraints to the simplex: a constraint whose left side is one
// variable with coefficient +1 or -1 bounds that variable; any other left side
// gets a slack variable defined by a tableau row (shared by equal left sides,
// and mirrored for a negated one), and the constraint bounds the slack.
//
// A slack lives as long as some constraint index uses it: an atom and its
// negation, an interface equality over the same terms and a constraint the
// integer solver derived may all share one, and they may be forgotten in any
// order. Slack ids come from the owner's variable counter and go back to it
// when their last user is forgotten.
#include "smt/theory/la/Constraint.h"
#include "smt/theory/la/Solver.h"

#include <set>
#include <unordered_map>
#include <vector>

namespace qsol::la {

// The source of LA variable ids. Ids are handed out in increasing order;
// an id given back is reused once every newer id is given back too (an id
// given back below a live one stays a hole until then).
class VariableCounter {
public:
    virtual ~VariableCounter() = default;
    virtual int new_var() = 0;
    void give_back(int var);
    // The newest id handed out, 0 when none.
    int last_id() const { return newest(); }

protected:
    // The newest id handed out (0 when none) and dropping it.
    virtual int newest() const = 0;
    virtual void drop_newest() = 0;
    // Ids at or above var are gone already: forget them as holes, then
    // reclaim the holes that became the newest ids.
    void forget_holes_from(int var);

private:
    void reclaim_holes();
    std::set<int> holes_;
};

// A plain counter for owners that map no terms.
class SimpleVariableCounter : public VariableCounter {
public:
    explicit SimpleVariableCounter(int last_used = 0) : last_(last_used) {}
    int new_var() override { return ++last_; }
    int last() const { return last_; }

protected:
    int newest() const override { return last_; }
    void drop_newest() override { --last_; }

private:
    int last_;
};

class SlackTable {
public:
    explicit SlackTable(VariableCounter &mapper) : mapper_(mapper) {}
    SlackTable(const SlackTable &) = delete;
    SlackTable &operator=(const SlackTable &) = delete;

    void set_separate_eq_slacks(bool b) { separate_eq_slacks_ = b; }
    // The variables of every left side told (sorted); a variable stays
    // listed until truncate drops it.
    const std::vector<int> &used_vars() const { return used_vars_; }
    // The slack of a constraint's left side (negative when the constraint
    // bounds the mirror of an existing slack, 0 when it bounds a variable);
    // the index becomes one of the slack's users.
    int slack_of(int index, const Constraint &c);
    // Installs the constraint in the simplex (and its slack's row when new);
    // false when the index is installed already.
    bool tell(Solver &solver, int index, const Constraint &c, bool integer);
    // Removes the constraint from the simplex (when given), and the slack's
    // row with its last user.
    void forget(int index, Solver *solver);
    // Drops the variables numbered var and up from the used variables; every
    // slack from var up must be forgotten already.
    void truncate(int var);
    // Number of live slacks.
    int defined_variable_count() const { return static_cast<int>(definition_of_slack_.size()); }
    bool has_slack(int var) const { return definition_of_slack_.count(var) != 0; }
    const LinearCombination &slack_definition(int slack) const { return definition_of_slack_.at(slack); }
    int slack_row(int slack) const { return row_of_slack_.at(slack); }
    // The live slacks, oldest first.
    std::vector<int> slacks() const;
    // The source of the slack variables' ids.
    VariableCounter &counter() const { return mapper_; }

private:
    struct Hash {
        std::size_t operator()(const LinearCombination &lc) const { return lc.hash(); }
    };
    struct Eq {
        bool operator()(const LinearCombination &a, const LinearCombination &b) const { return a.equals(b); }
    };
    void drop_slack(int s, Solver *solver);

    VariableCounter &mapper_;
    std::unordered_map<int, int> row_of_slack_;
    // The slack of every index that uses one (negative for the mirror).
    std::unordered_map<int, int> slack_of_index_;
    std::unordered_map<int, int> users_of_slack_;
    std::unordered_map<int, LinearCombination> definition_of_slack_;
    std::unordered_map<LinearCombination, int, Hash, Eq> slack_of_definition_;
    std::vector<int> slack_order_;
    // Row ids given back out of order, reused before new ones.
    std::set<int> free_rows_;
    int next_row_ = -1;
    bool separate_eq_slacks_ = false;
    std::vector<int> used_vars_;
};

} // namespace qsol::la
