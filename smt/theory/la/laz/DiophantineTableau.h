#pragma once
// Integer solvability of a system of linear equations. One variable is
// eliminated per step, always through the smallest absolute coefficient;
// when that coefficient is not +-1 a fresh integer variable splits the
// equation into a definition and an equation with smaller coefficients.
// An equation whose coefficient gcd does not divide its constant has no
// integer solution. Every input equation carries a tag entry on variable
// -id, so the tags of any derived equation give its multipliers over the
// inputs, and with them the conflict.
#include "smt/theory/la/LinearCombination.h"
#include "smt/theory/la/TerminationTest.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace qsol::laz {

// Source of fresh integer variable ids; released ids are reused last in,
// first out.
class FreshVarProvider {
public:
    virtual ~FreshVarProvider() = default;
    virtual int fresh_var() = 0;
    virtual void release_var(int v) = 0;
};

// Fresh ids counting up from a base.
class CounterFreshVarProvider : public FreshVarProvider {
public:
    explicit CounterFreshVarProvider(int base) : next_(base) {}
    int fresh_var() override
    {
        if (!released_.empty()) {
            int v = released_.back();
            released_.pop_back();
            return v;
        }
        return next_++;
    }
    void release_var(int v) override { released_.push_back(v); }

private:
    int next_;
    std::vector<int> released_;
};

class DiophantineTableau {
public:
    explicit DiophantineTableau(FreshVarProvider &provider) : provider_(provider) {}
    ~DiophantineTableau() { reset(); }
    DiophantineTableau(const DiophantineTableau &) = delete;
    DiophantineTableau &operator=(const DiophantineTableau &) = delete;

    void set_termination_test(TerminationTest *t) { termination_test_ = t; }
    // eq: sum(coeff * x) + constant = 0 with integer coefficients and
    // constant; id > 0.
    void add_equation(int id, const la::LinearCombination &eq);
    // False when the equations have no integer solution; conflict() then
    // names the input ids whose combination proves it.
    bool solve();
    const std::vector<int> &conflict() const { return conflict_; }
    const std::vector<Number> &conflict_multipliers() const { return multipliers_; }
    // Forgets every equation and gives the fresh variables back.
    void reset();
    // The value of a variable under the solved form when the free variables
    // take the values given by `free_value` (0 for unknown ones).
    Number expand_definition(int var, const std::vector<std::pair<int, Number>> &free_values) const;
    bool has_definition(int var) const { return def_index_.count(var) != 0; }
    bool is_substituted(int var) const { return has_definition(var); }
    // A variable the solved form introduced.
    bool is_fresh(int var) const;
    // Whether the solved form introduced a variable at or above `var`.
    bool has_fresh_from(int var) const
    {
        return std::any_of(fresh_.begin(), fresh_.end(), [var](int f) { return f >= var; });
    }
    // Replaces every defined variable of `in` by its definition. `out` holds
    // no defined variable; `ids` gets the input equations the result depends
    // on with their multipliers: out = in + sum(multiplier * equation), over
    // the fresh variables. False (out = in) when in has no defined variable.
    bool rewrite(const la::LinearCombination &in, la::LinearCombination &out, std::vector<int> &ids,
                 std::vector<Number> &multipliers) const;
    bool empty() const { return defs_.empty(); }

private:
    void substitute_everywhere(int var, const la::LinearCombination &row);
    bool fail_with(const la::LinearCombination &eq);

    FreshVarProvider &provider_;
    TerminationTest *termination_test_ = nullptr;
    std::vector<la::LinearCombination> eqs_;
    std::vector<std::pair<int, la::LinearCombination>> defs_;
    std::unordered_map<int, std::size_t> def_index_;
    std::vector<int> fresh_;
    std::vector<int> conflict_;
    std::vector<Number> multipliers_;
};

} // namespace qsol::laz
