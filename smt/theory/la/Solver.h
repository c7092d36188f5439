#pragma once
// The simplex solver over exact rationals extended by an infinitesimal: the
// general simplex that keeps every constraint as a bound on one variable.
// Every linear left side has a slack variable defined by a tableau row;
// asserted constraints become lower, upper, equal or disequal bounds. Bound
// assertions are pushed and popped in stack order (a trail), a check pivots
// until every basic variable is within its bounds (greedy choices first,
// Bland's rule after a threshold) or a row proves a conflict, whose
// explanation is the row's violated bound and the bounds that block it.
//
// Rows whose basic variable has no bound and no disequality need not be
// feasible, and most rows of dense problems are such rows while their atoms
// are unassigned: pivots leave the long ones (and value updates their
// values) as they are, and theory propagation reads them as they are. Such
// a variable lags; it catches up (row and value) when a bound or a
// disequality comes, and every lagging variable does before a model is
// built; its value alone is summed from its row when asked. With proofs on,
// no variable lags.
//
// Usage:
//   la::Solver s(false, 0);
//   s.tell_equation(-1, row);            // row: x3 = x1 + x2 (head x3)
//   s.add_lower_constraint(1, 3, BoundValue::make(Number(2L), 0L));
//   s.push_constraint(1);
//   if (!s.check(false)) { use s.conflict_; }
//   s.pop_constraint();
#include "smt/theory/la/BoundValue.h"
#include "smt/theory/la/LaProof.h"
#include "smt/theory/la/LinearCombination.h"
#include "smt/theory/la/Tableau.h"
#include "smt/theory/la/TerminationTest.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <stdexcept>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qsol::la {

enum BoundKind { LOWER = 1, EQUAL = 2, UPPER = 3, DISEQ = 4 };

struct BoundConstraint {
    static constexpr uint8_t KIND_MASK = 0x0f;
    static constexpr uint8_t INACTIVE = 0x10;
    static constexpr uint8_t INTERFACE_EQ = 0x20;
    static constexpr uint8_t IMPLIED = 0x40;
    int var = 0;
    BoundValue bound;
    uint8_t flags = 0;
    int kind() const { return flags & KIND_MASK; }
};

// Values by index: a flat array for the indices the atom mapper hands out
// (small and dense), a hash map for the rest (the integer solver numbers its
// own constraints from far above, equations have negative indices).
template <class T> class IdTable {
public:
    static constexpr int kDenseLimit = 1 << 22;
    T *find(int index)
    {
        if (is_dense(index)) {
            const auto i = static_cast<std::size_t>(index);
            return i < present_.size() && present_[i] ? &dense_[i] : nullptr;
        }
        auto it = sparse_.find(index);
        return it == sparse_.end() ? nullptr : &it->second;
    }
    const T *find(int index) const { return const_cast<IdTable *>(this)->find(index); }
    bool count(int index) const { return find(index) != nullptr; }
    void set(int index, const T &v)
    {
        if (!is_dense(index)) {
            sparse_[index] = v;
            return;
        }
        const auto i = static_cast<std::size_t>(index);
        if (i >= present_.size()) {
            const std::size_t n = std::max<std::size_t>(present_.size() * 2, i + 1);
            present_.resize(n, 0);
            dense_.resize(n);
        }
        present_[i] = 1;
        dense_[i] = v;
    }
    // Adds index with v unless it is there (then keeps its value): whether it was added.
    bool insert(int index, const T &v = T())
    {
        if (count(index)) {
            return false;
        }
        set(index, v);
        return true;
    }
    void erase(int index)
    {
        if (!is_dense(index)) {
            sparse_.erase(index);
            return;
        }
        const auto i = static_cast<std::size_t>(index);
        if (i < present_.size()) {
            present_[i] = 0;
        }
    }

private:
    static bool is_dense(int index) { return index >= 0 && index < kDenseLimit; }
    std::vector<T> dense_;
    std::vector<char> present_;
    std::unordered_map<int, T> sparse_;
};

// The registered constraints by index.
class ConstraintTable : public IdTable<BoundConstraint> {
public:
    BoundConstraint &at(int index)
    {
        BoundConstraint *c = find(index);
        if (!c) {
            throw std::out_of_range("LA: unknown constraint " + std::to_string(index));
        }
        return *c;
    }
    const BoundConstraint &at(int index) const { return const_cast<ConstraintTable *>(this)->at(index); }
};

// A member of an IdTable that is a set of indices.
struct IdMember {};

struct BoundRecord {
    int index;
    int is_upper;
    BoundValue lower;
    BoundValue upper;
    // The trail heights at which the lower and the upper bound were set.
    int lower_height = -1;
    int upper_height = -1;
};

// A bound that an explanation names: the variable, its side, the
// coefficient it enters the combination with and the chosen constraint.
struct BlockingBound {
    int var;
    bool lower;
    Number coeff;
    int index;
    bool older = false; // the variable has an older bound on that side
};

struct TrailEntry {
    int index;
    int var;
};

// A constraint derived by theory propagation, with its premises and the trail
// height at which it was derived.
struct ImpliedConstraint {
    int index;
    std::vector<int> premises;
    int height;
};

class Solver {
public:
    Solver(bool proofs_enabled, int debug_level);
    ~Solver();
    Solver(const Solver &) = delete;
    Solver &operator=(const Solver &) = delete;

    // Registration.
    void add_constraint(int index, int var, const BoundValue &bound, BoundKind kind);
    void add_lower_constraint(int index, int var, const BoundValue &b) { add_constraint(index, var, b, LOWER); }
    void add_equal_constraint(int index, int var, const BoundValue &b) { add_constraint(index, var, b, EQUAL); }
    void add_upper_constraint(int index, int var, const BoundValue &b) { add_constraint(index, var, b, UPPER); }
    void add_diseq_constraint(int index, int var, const BoundValue &b) { add_constraint(index, var, b, DISEQ); }
    void tell_equation(int id, const LinearCombination &row);
    void remove_constraint(int index);
    bool has_constraint(int index) const;
    void remove_equation(int id, int var);
    void set_interface_eq(int index, bool flag);
    void set_termination_test(TerminationTest *t) { termination_test_ = t; }

    // Assertion and retraction.
    bool add_equation(int id);
    bool push_constraint(int index);
    bool push_lower_bound(int index, const BoundValue *value, bool no_trail);
    bool push_upper_bound(int index, const BoundValue *value, bool no_trail);
    bool push_equal_bound(int index);
    bool push_diseq_bound(int index);
    int pop_constraint();
    LaHyp *hyp_proof(int index, bool as_lower);

    // Check.
    bool check(bool partial);
    bool do_check();
    int select_leaving_var(int n);
    int select_entering_var(int basic, bool increase, int n);
    void update(int var, const BoundValue &value);
    void pivot_and_update(int leaving, int entering, const BoundValue &value);
    void explain_conflict(int basic, const BoundValue &value);
    BoundValue row_value(const LinearCombination &row, bool skip_head) const;
    BoundValue row_value_in(const LinearCombination &row, const std::vector<BoundValue> &values,
                            bool skip_head) const;
    bool has_delta_part(const LinearCombination &lc) const;

    // Disequalities.
    bool do_check_disequalities();
    void push_diseq_sides(std::vector<int> &pushed_vars, const BoundValue &offset);
    void adjust_model_for_disequalities(const std::vector<LinearCombination> &extra, std::vector<int> &pushed_vars);

    // Theory propagation.
    void try_trivial_implications(int index, int var, bool lower);
    bool try_range_implications(int basic);
    // Derives the constraints on the non-basic variables of a row that the
    // bounds of its other variables decide (no proofs).
    void propagate_row_bounds(int basic);

    // Models.
    void build_model(const std::vector<LinearCombination> &extra);
    // Moves the non-basic variables of abstract_vars_ that share their value
    // with another one of them to values of their own, where their bounds,
    // the rows they occur in, the disequalities and the integrality of the
    // variables that `counts_as_integer` names allow; the new assignment is
    // committed.
    void spread_values(const std::function<bool(int)> &counts_as_integer);

    // Queries.
    void get_lower_bound(int var, BoundValue &out) const;
    void get_upper_bound(int var, BoundValue &out) const;
    bool get_value(int var, BoundValue &out) const;
    // Whether the current values satisfy registered constraint `index` (1)
    // or not (0); -1 for an unknown index.
    int constraint_value(int index) const;
    bool same_value(int a, int b) const;
    // clear() of a hash map wipes all its buckets, even when it is empty
    void clear_value_cache()
    {
        if (!value_cache_.empty()) {
            value_cache_.clear();
        }
    }
    bool get_floor(int var, Number &out) const;
    bool get_model_value(int var, Number &out) const;
    int lower_constraint(int var) const;
    int upper_constraint(int var) const;
    const BoundConstraint *find_constraint(int index) const;
    void print_statistics(std::ostream &os) const;
    void get_statistics(std::vector<std::pair<std::string, std::string>> &out) const;
    void print_debug_status(std::ostream &os) const;
    const Tableau &tableau() const { return tableau_; }
    const std::unordered_map<int, Number> &model_values() const { return model_values_; }
    int num_pivots() const { return num_pivots_; }

    // Public state read by the owner (names of the design).
    int debug_level_;
    bool saved_integral_ = true;
    bool inconsistent_ = false;
    int deduction_level_ = 0;
    int pivoting_threshold_ = 0;
    std::vector<int> conflict_;
    LaProof *conflict_proof_ = nullptr;
    std::vector<TrailEntry> constraint_stack_;
    int num_asserted_ = 0;
    std::vector<int> diseqs_;
    std::vector<ImpliedConstraint> implied_;
    int next_implied_ = 0;
    int num_implied_ = 0;
    std::vector<std::pair<int, LaProof *>> implied_proofs_;
    // Premise lists of popped derivations, kept for the next ones (no
    // allocation per derivation), and the premises being gathered.
    std::vector<std::vector<int>> spare_premises_;
    std::vector<int> premises_;
    // The rows a check walks for range implications, and the values it
    // restores after a failure (buffers kept between checks).
    std::vector<int> walked_rows_;
    std::vector<int> restored_vars_;
    bool eliminate_unconstrained_ = true;
    // The shortest rows that may lag: the range of a short row decides its
    // atoms often, and its updates cost little (on the corpus, lagging rows
    // of difference-like problems made their searches longer).
    int lag_row_length_ = 16;
    std::set<int> abstract_vars_;

private:
    friend struct SolverAccess;
    void setup();
    void ensure(int var);
    const BoundRecord &top(int var) const { return var_bounds_[var].back(); }
    // Inline: the value updates of every pivot test each row they move.
    bool below_lower(int var) const { return BoundValue::compare(cur_beta_[var], top(var).lower) < 0; }
    bool above_upper(int var) const { return BoundValue::compare(cur_beta_[var], top(var).upper) > 0; }
    bool out_of_bounds(int var) const { return below_lower(var) || above_upper(var); }
    void mark_violated(int var);
    // Whether basic var may lag: nothing needs it within bounds.
    bool may_lag(int var) const
    {
        return !proofs_enabled_ && lag_holds_ == 0 && static_cast<int>(tableau_.row(var)->size()) >= lag_row_length_ &&
               top(var).lower.is_infinite() && top(var).upper.is_infinite() &&
               diseq_count_[static_cast<std::size_t>(var)] == 0;
    }
    // Brings every lagging variable up to date and keeps every variable from
    // lagging while the returned guard lives (models read every value).
    auto hold_lagging()
    {
        catch_up_all();
        ++lag_holds_;
        return ScopeExit([this] { --lag_holds_; });
    }
    bool lagging(int var) const { return lagging_[static_cast<std::size_t>(var)] != 0; }
    // Files basic var as lagging (its row and value stay as they are).
    void start_lagging(int var);
    // Brings a lagging variable's row and value (current and committed) up
    // to date.
    void catch_up(int var);
    void catch_up_all();
    void unmark_violated(int var);
    // Adds var's row to the rows whose range implications the next check
    // tries (once; they are sorted then).
    void touch(int var);
    void clear_touched();
    // Gives the restored basic variables (then `last`, when not 0) the values
    // of their rows, current and committed.
    void value_restored(const std::vector<int> &restored, int last);
    // Moves the basic variables of the rows holding non-basic y by
    // coefficient * delta.
    void shift_rows_of(int y, const BoundValue &delta);
    // Moves basic variable b by coeff * delta and files it as violated or
    // not.
    void shift_row(int b, const BoundValue &delta, const Number &coeff);
    void pop_bound_entry(int var);
    void pop_bounds_to(int var, int index);
    int threshold() const;
    // True when a non-basic variable of x's row can move x up (increase) or
    // down.
    bool can_repair(int x, bool increase) const;
    int conflict_height(int x, bool low) const;
    int shortest_blocked_row();
    // Records constraint `index` as derived from the given premises (copied
    // into a list that a popped derivation gave back, when there is one).
    void add_implied(int index, const std::vector<int> &premises, LaProof *proof);
    void add_implied(int index, int premise, LaProof *proof);
    ImpliedConstraint &push_implied(int index, LaProof *proof);
    // True when var has a registered constraint that propagation may derive.
    // Whether var has a constraint that propagation may still derive: one
    // not asserted, not derived already and not an interface equality.
    bool has_candidates(int var) const { return candidates_[static_cast<std::size_t>(var)] > 0; }
    static bool is_candidate(uint8_t flags)
    {
        return (flags & BoundConstraint::INACTIVE) &&
               !(flags & (BoundConstraint::INTERFACE_EQ | BoundConstraint::IMPLIED));
    }
    // Every change of a registered constraint's flags goes through here, so
    // that candidates_ stays the count of has_candidates.
    void set_flags(BoundConstraint &rec, uint8_t flags)
    {
        candidates_[static_cast<std::size_t>(rec.var)] += static_cast<int>(is_candidate(flags)) -
                                                          static_cast<int>(is_candidate(rec.flags));
        rec.flags = flags;
    }
    // Fills row_sums_ for the row of basic x: the smallest and largest sums
    // of its terms other than x.
    void sum_row_rest(int x);
    bool sum_row_rest_inline(int x);
    void explain_row_rest(const LinearCombination &row, int y, bool largest, std::vector<int> &premises,
                          const BoundValue *slack = nullptr, bool strict = false);
    void weaken_bounds(BoundValue slack, bool strict);
    // True when var has an older bound on that side than its current one.
    bool has_older_bound(int var, bool lower) const;

    std::vector<std::vector<BoundRecord>> var_bounds_;
    std::vector<BoundValue> saved_beta_;
    std::vector<BoundValue> cur_beta_;
    std::vector<int> dirty_vars_;
    Tableau tableau_;
    bool initialized_ = false;
    int auto_threshold_ = 20;
    IdTable<IdMember> told_equations_; // the equations' ids (every popped trail entry asks)
    ConstraintTable constraints_;
    std::vector<std::vector<int>> var_constraints_;
    std::vector<int> touched_rows_;
    std::vector<char> touched_mark_; // by variable: in touched_rows_
    std::vector<int> candidates_;     // by variable: its constraints that is_candidate
    std::unordered_map<int, Number> model_values_;
    int num_pivots_ = 0;
    std::vector<char> lagging_;     // by variable: its row and value may be out of date
    std::vector<int> lagging_vars_; // the lagging variables (and some caught up)
    std::vector<char> lag_listed_;  // by variable: in lagging_vars_
    std::vector<int> diseq_count_;  // by variable: its asserted disequalities
    int lag_holds_ = 0;             // the live guards of hold_lagging
    std::vector<int> violated_;
    std::vector<char> in_violated_; // per variable: a member of violated_
    bool proofs_enabled_;
    std::unordered_map<int, LaHyp *> hyp_cache_;
    TerminationTest *termination_test_ = nullptr;
    std::vector<int> satisfied_scratch_;
    // How often each variable left the basis in the current check (only the
    // variables of left_basis_ are non-zero).
    static constexpr int kRepeatLimit = 4;
    std::vector<int> leave_count_;
    std::vector<int> left_basis_;
    std::vector<int> temp_bound_vars_;
    mutable std::unordered_map<int, BoundValue> value_cache_;
    int failed_push_height_ = -1;
    std::vector<BlockingBound> blocking_;
    // The bound sums of the rest of one row (row 0: none): the finite parts
    // and the number of infinite terms (with the last variable that gave
    // one), shared by the range implications and the row bounds of a check.
    struct RowSums {
        int row = 0;
        BoundValue low, high;
        int low_inf = 0, high_inf = 0, low_inf_var = 0, high_inf_var = 0;
    };
    RowSums row_sums_;
    std::vector<std::pair<int, int>> order_;
};

} // namespace qsol::la
