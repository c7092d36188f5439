#pragma once
// The sparse tableau of the simplex: every basic variable has a row that
// expresses it as a combination of non-basic variables (a LinearCombination
// with that head, coefficient -1 on it), every non-basic variable a column
// listing the rows it occurs in. Column words are 2*row plus a dead bit,
// sorted by row; removal only marks a word dead and a column is compacted
// when fewer than a quarter of its words are live.
#include "smt/theory/la/LinearCombination.h"

#include <list>
#include <string>
#include <vector>

namespace qsol::la {

class Tableau {
public:
    struct Column {
        std::vector<int> occurrences;
        int live = 0;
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
    void pivot(int leaving, int entering);
    void remove_variable(int v);

    bool is_basic(int v) const { return v >= 0 && v < static_cast<int>(rows_.size()) && is_basic_[v]; }
    LinearCombination *row(int v) const { return rows_[v]; }
    const Column &column(int v) const;
    int num_rows() const { return num_rows_; }
    bool is_active() const { return active_; }

    std::vector<int> variables() const;
    int num_variables() const;
    std::string to_string() const;

private:
    void slot(int v);
    Column &column_for(int v);
    void mark_dead(Column &col, int row);
    void erase_if_empty(int v);
    void eliminate_column(LinearCombination *prow, int e);
    int choose_row(int v);

    std::vector<LinearCombination *> rows_;
    std::vector<char> is_basic_;
    int num_rows_ = 0;
    std::vector<Column> columns_; // indexed by variable
    std::list<LinearCombination> row_storage_;
    bool active_ = false;
    std::vector<int> cancelled_;
    LinearCombination::Entries scratch_;
    Column empty_column_;
};

} // namespace qsol::la
