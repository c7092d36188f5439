#pragma once
// Sparse linear forms sum(coeff * x_var) + constant over LA variables, the one
// representation of rows, constraint left sides, Diophantine equations, cuts
// and interpolant pieces. Entries are sorted by variable (signed order), each
// variable at most once. A combination either has a constant or a head (the
// variable it is solved for, with coefficient exactly -1), never both. As a
// row or an equation it stands for "= 0", which is also how it prints.
#include "smt/utils/Number.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace qsol::la {

class LinearCombination {
public:
    struct Entry {
        Entry() = default;
        Entry(int v, const Number &c) : var(v), coeff(c) {}
        int var = 0;
        // Where the tableau keeps this entry's row in the variable's column
        // (meaningful only for rows attached to a tableau).
        int pos = 0;
        Number coeff;
    };
    using Entries = std::vector<Entry>;

    LinearCombination() = default;
    LinearCombination(const LinearCombination &o);
    LinearCombination &operator=(const LinearCombination &o);
    LinearCombination(LinearCombination &&o) noexcept = default;
    LinearCombination &operator=(LinearCombination &&o) noexcept = default;
    ~LinearCombination() = default;

    LinearCombination *clone() const { return new LinearCombination(*this); }

    int head() const { return head_; }
    bool has_constant() const { return constant_ != nullptr; }
    // The constant, or zero when there is none.
    const Number &constant() const;
    const Entries &entries() const { return entries_; }
    Entries &entries() { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // The coefficient of var (the shared zero when var does not occur).
    const Number &coeff(int var) const;
    bool contains(int var) const;

    bool is_unit_variable() const;
    bool equals(const LinearCombination &o) const;
    uint32_t hash() const;

    void add(const Number &coeff, int var);
    void add_constant(const Number &k);
    void clear_constant() { constant_.reset(); }
    void scale(const Number &k);
    void add_multiple(const LinearCombination &other, const Number &k);
    void combine(const Number &k1, const LinearCombination &other, const Number &k2);
    void solve_for(int v);
    void eliminate(int v, const LinearCombination &row, std::vector<int> *cancelled);
    void eliminate(int v, const LinearCombination &row, std::vector<int> *cancelled, Entries &scratch);
    // The merge behind eliminate: on_factor sees v's coefficient in this
    // form before the merge (once, zero when v does not occur), on_added
    // each entry brought in from row (already scaled), on_cancelled each
    // entry whose coefficient became zero (before it is dropped). Entries of
    // v itself are dropped silently.
    template <class Factor, class Added, class Cancelled>
    void eliminate_with(int v, const LinearCombination &row, Entries &scratch, Factor &&on_factor, Added &&on_added,
                        Cancelled &&on_cancelled);
    void substitute(int v, const LinearCombination &def);
    void clear_head() { head_ = -1; }

    std::string to_string(bool show_head) const;

private:
    Entries::const_iterator find(int var) const;
    Entries::iterator find(int var);

    Entries entries_;
    std::unique_ptr<Number> constant_;
    int head_ = -1;
};

std::ostream &operator<<(std::ostream &os, const LinearCombination &lc);

template <class Factor, class Added, class Cancelled>
void LinearCombination::eliminate_with(int v, const LinearCombination &row, Entries &scratch, Factor &&on_factor,
                                       Added &&on_added, Cancelled &&on_cancelled)
{
    // Rows are short: a scan from the front finds v sooner than a search.
    const Entry *vi = entries_.data();
    const Entry *const vend = vi + entries_.size();
    while (vi != vend && vi->var < v) {
        ++vi;
    }
    const Number c = vi != vend && vi->var == v ? vi->coeff : Number();
    on_factor(c);
    long unit = 0;
    const int mode = c.inline_integer(unit) && (unit == 1 || unit == -1) ? static_cast<int>(unit) : 0;
    scratch.clear();
    scratch.reserve(entries_.size() + row.entries_.size());
    // The merge for a factor of 1, of -1 (negated rather than multiplied)
    // or any other, decided once per row.
    auto merge = [&](auto kind) {
        constexpr int M = decltype(kind)::value;
        Entry *i = entries_.data();
        Entry *const ie = i + entries_.size();
        const Entry *j = row.entries_.data();
        const Entry *const je = j + row.entries_.size();
        // An entry of the other row for a variable this row lacks: its
        // coefficient times c.
        auto bring_in = [&](const Entry &from) {
            if constexpr (M == 1) {
                on_added(scratch.emplace_back(from.var, from.coeff));
            } else {
                Entry &n = scratch.emplace_back();
                n.var = from.var;
                if constexpr (M == -1) {
                    n.coeff -= from.coeff;
                } else {
                    n.coeff = from.coeff;
                    n.coeff *= c;
                }
                on_added(n);
            }
        };
        // Both lists are sorted: walk them together while both have entries,
        // then move or copy what is left of either.
        while (i != ie && j != je) {
            if (i->var < j->var) {
                scratch.push_back(std::move(*i));
                ++i;
            } else if (j->var < i->var) {
                bring_in(*j);
                ++j;
            } else {
                if (i->var != v) {
                    if constexpr (M == 1) {
                        i->coeff += j->coeff;
                    } else if constexpr (M == -1) {
                        i->coeff -= j->coeff;
                    } else {
                        Number t = j->coeff;
                        t *= c;
                        i->coeff += t;
                    }
                    if (i->coeff.is_zero()) {
                        on_cancelled(*i);
                    } else {
                        scratch.push_back(std::move(*i));
                    }
                }
                ++i;
                ++j;
            }
        }
        for (; i != ie; ++i) {
            scratch.push_back(std::move(*i));
        }
        for (; j != je; ++j) {
            bring_in(*j);
        }
    };
    if (mode == 1) {
        merge(std::integral_constant<int, 1>());
    } else if (mode == -1) {
        merge(std::integral_constant<int, -1>());
    } else {
        merge(std::integral_constant<int, 0>());
    }
    entries_.swap(scratch);
}

} // namespace qsol::la
