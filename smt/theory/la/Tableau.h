#pragma once
// The sparse tableau of the simplex: every basic variable has a row that
// expresses it as a combination of non-basic variables (a LinearCombination
// with that head, coefficient -1 on it), every non-basic variable a column
// listing the rows it occurs in. Column words are 2*row plus a dead bit, in
// no particular order; `live` counts the words without the dead bit, and
// readers skip dead words. Each entry of an attached row holds the position
// of its row's word in the variable's column.
//
// A pivot may leave rows as they are (the caller says which: rows whose
// basic variable nothing needs to keep within bounds). Such a row is stale:
// still a true equation, but over variables some of which are basic now; it
// stays in the columns of its variables (a basic variable's column then
// lists the stale rows that hold it) and is brought up to date by
// `refresh`, which substitutes the current rows of its basic variables.
#include "smt/theory/la/LinearCombination.h"

#include <list>
#include <unordered_map>
#include <utility>
#include <string>
#include <vector>

namespace qsol::la {

class Tableau {
public:
    struct Column {
        std::vector<int> occurrences;
        int live = 0;
        int free_slot = -1; // first dead word to reuse, -1 when none
    };

    Tableau() = default;
    Tableau(const Tableau &) = delete;
    Tableau &operator=(const Tableau &) = delete;

    void add_equation(const LinearCombination &row, bool insert_now, std::vector<int> *restored);
    bool activate();
    void rebuild();
    void insert_row(LinearCombination *row, std::vector<int> *restored);
    void attach_row(int v, LinearCombination *row);
    LinearCombination *detach_row(int v);
    // Called by a pivot for every row that the entering variable leaves,
    // with the variable's coefficient in that row before the row changes
    // (in the column's order; the leaving variable's row is not among them).
    using RowVisit = void (*)(void *context, int row, const Number &coeff);
    // Whether a pivot may leave a row of the entering variable's column as
    // it is (the row then is stale, and not visited).
    using RowKeep = bool (*)(void *context, int row);
    void pivot(int leaving, int entering, RowVisit visit = nullptr, void *context = nullptr, RowKeep keep = nullptr);
    bool is_stale(int v) const { return v >= 0 && v < static_cast<int>(stale_.size()) && stale_[v]; }
    // Brings v's row up to date (first the stale rows it reads): afterwards
    // it holds non-basic variables only.
    void refresh(int v);
    // Returns the basic variable that left the basis to make v basic, or 0.
    int remove_variable(int v);
    // Sets aside the rows of the given variables (unconstrained ones): each
    // is made basic through its shortest row, which leaves the tableau.
    void remove_unconstrained(const std::vector<int> &vars);
    void restore_row(int v, std::vector<int> *restored);
    bool is_saved(int v) const { return saved_index_.count(v) != 0; }
    LinearCombination *saved_row(int v) const { return saved_rows_[saved_index_.at(v)].second; }
    // The set-aside rows, oldest first (restored ones stay listed).
    const std::vector<std::pair<int, LinearCombination *>> &saved_rows() const { return saved_rows_; }
    bool saved_rows_integral() const { return saved_rows_integral_; }

    bool is_basic(int v) const { return v >= 0 && v < static_cast<int>(rows_.size()) && is_basic_[v]; }
    LinearCombination *row(int v) const { return rows_[v]; }
    const Column &column(int v) const
    {
        return v <= 0 || v >= static_cast<int>(columns_.size()) ? empty_column_ : columns_[v];
    }
    int num_rows() const { return num_rows_; }
    bool is_active() const { return active_; }

    std::vector<int> variables() const;
    int num_variables() const;
    std::string to_string() const;

private:
    void slot(int v);
    Column &column_for(int v)
    {
        if (v >= static_cast<int>(columns_.size())) {
            grow_columns(v);
        }
        return columns_[v];
    }
    void grow_columns(int v);
    // Appends row to v's column (into a free slot when there is one) and
    // returns the position of its word.
    int add_occurrence(int v, int row)
    {
        Column &col = column_for(v);
        if (col.live++ == 0) {
            ++live_columns_;
        }
        if (col.free_slot >= 0) {
            const int pos = col.free_slot;
            auto &word = col.occurrences[static_cast<std::size_t>(pos)];
            col.free_slot = (word >> 1) - 1;
            word = 2 * row;
            return pos;
        }
        col.occurrences.push_back(2 * row);
        return static_cast<int>(col.occurrences.size()) - 1;
    }
    void remove_occurrence(int v, int pos);
    void eliminate_in_row(int t, const LinearCombination &prow, int e, RowVisit visit, void *context);
    void eliminate_column(LinearCombination *prow, int e, RowVisit visit = nullptr, void *context = nullptr,
                          RowKeep keep = nullptr);
    // Substitutes the row of basic z into row t (t's word leaves z's column).
    void substitute_basic(int t, int z);
    void set_stale(int v, bool stale);
    int choose_row(int v);

    std::vector<LinearCombination *> rows_;
    std::vector<char> is_basic_;
    int num_rows_ = 0;
    std::vector<Column> columns_; // indexed by variable
    int live_columns_ = 0;        // columns with a live word
    std::list<LinearCombination> row_storage_;
    std::vector<std::pair<int, LinearCombination *>> saved_rows_;
    std::unordered_map<int, int> saved_index_;
    bool saved_rows_integral_ = true;
    bool active_ = false;
    std::vector<int> erows_;
    std::vector<int> kept_;   // the rows a pivot left stale
    std::vector<char> stale_; // by variable: its row is stale
    int num_stale_ = 0;
    LinearCombination::Entries scratch_;
    Column empty_column_;
};

} // namespace qsol::la
