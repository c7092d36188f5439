// The sparse tableau (see Tableau.h). A pivot first widens the columns of the
// pivot row's variables by the rows of the entering column (a superset of
// the true occurrences), then eliminates the entering variable from those
// rows and marks dead only what the eliminations report as cancelled.
#include "smt/theory/la/Tableau.h"

#include <algorithm>
#include <cassert>

namespace qsol::la {

void Tableau::slot(int v)
{
    if (v >= static_cast<int>(rows_.size())) {
        std::size_t n = std::max<std::size_t>(rows_.size() * 2, static_cast<std::size_t>(v) + 1);
        rows_.resize(n, nullptr);
        is_basic_.resize(n, 0);
    }
    if (!is_basic_[v]) {
        is_basic_[v] = 1;
        ++num_rows_;
    }
}

const Tableau::Column &Tableau::column(int v) const
{
    if (v <= 0 || v >= static_cast<int>(columns_.size())) {
        return empty_column_;
    }
    return columns_[v];
}

Tableau::Column &Tableau::column_for(int v)
{
    if (v >= static_cast<int>(columns_.size())) {
        columns_.resize(std::max<std::size_t>(columns_.size() * 2, static_cast<std::size_t>(v) + 1));
    }
    return columns_[v];
}

namespace {
std::vector<int>::iterator find_word(std::vector<int> &occ, int r)
{
    return std::lower_bound(occ.begin(), occ.end(), 2 * r, [](int w, int key) { return (w & ~1) < key; });
}
} // namespace

void Tableau::attach_row(int v, LinearCombination *row)
{
    slot(v);
    rows_[v] = row;
    for (const auto &e : row->entries()) {
        if (e.var <= 0 || e.var == v) {
            continue;
        }
        Column &col = column_for(e.var);
        auto it = find_word(col.occurrences, v);
        if (it == col.occurrences.end() || (*it >> 1) != v) {
            col.occurrences.insert(it, 2 * v);
            ++col.live;
        } else if (*it & 1) {
            *it &= ~1;
            ++col.live;
        }
    }
}

void Tableau::mark_dead(Column &col, int r)
{
    auto it = find_word(col.occurrences, r);
    if (it == col.occurrences.end() || (*it >> 1) != r || (*it & 1)) {
        return;
    }
    *it |= 1;
    --col.live;
    if (col.live * 4 < static_cast<int>(col.occurrences.size())) {
        std::vector<int> live;
        live.reserve(col.live);
        for (int w : col.occurrences) {
            if (!(w & 1)) {
                live.push_back(w);
            }
        }
        col.occurrences.swap(live);
    }
}

void Tableau::erase_if_empty(int v)
{
    if (v <= 0 || v >= static_cast<int>(columns_.size())) {
        return;
    }
    Column &col = columns_[v];
    if (col.live == 0 && !col.occurrences.empty()) {
        col.occurrences.clear();
        col.occurrences.shrink_to_fit();
    }
}

LinearCombination *Tableau::detach_row(int v)
{
    LinearCombination *row = rows_[v];
    for (const auto &e : row->entries()) {
        if (e.var <= 0 || e.var == v || e.var >= static_cast<int>(columns_.size())) {
            continue;
        }
        mark_dead(columns_[e.var], v);
        erase_if_empty(e.var);
    }
    if (is_basic(v)) {
        rows_[v] = nullptr;
        is_basic_[v] = 0;
        --num_rows_;
    }
    return row;
}

void Tableau::eliminate_column(LinearCombination *prow, int e)
{
    if (e >= static_cast<int>(columns_.size()) || columns_[e].live == 0) {
        return;
    }
    std::vector<int> erows;
    erows.reserve(columns_[e].live);
    for (int w : columns_[e].occurrences) {
        if (!(w & 1)) {
            erows.push_back(w >> 1);
        }
    }
    for (const auto &en : prow->entries()) {
        int x = en.var;
        if (x <= 0 || x == e) {
            continue;
        }
        Column &col = column_for(x);
        std::vector<int> merged;
        merged.reserve(col.live + erows.size());
        auto i = col.occurrences.begin();
        auto j = erows.begin();
        while (i != col.occurrences.end() || j != erows.end()) {
            if (i != col.occurrences.end() && (*i & 1)) {
                ++i;
                continue;
            }
            if (j == erows.end() || (i != col.occurrences.end() && (*i >> 1) < *j)) {
                merged.push_back(*i++);
            } else if (i == col.occurrences.end() || *j < (*i >> 1)) {
                merged.push_back(2 * *j++);
            } else {
                merged.push_back(*i++);
                ++j;
            }
        }
        col.occurrences.swap(merged);
        col.live = static_cast<int>(col.occurrences.size());
    }
    for (int t : erows) {
        cancelled_.clear();
        rows_[t]->eliminate(e, *prow, &cancelled_, scratch_);
        scratch_.clear();
        for (int y : cancelled_) {
            if (y > 0 && y < static_cast<int>(columns_.size())) {
                mark_dead(columns_[y], t);
                erase_if_empty(y);
            }
        }
    }
    Column &ecol = columns_[e];
    ecol.occurrences.clear();
    ecol.live = 0;
}

void Tableau::pivot(int leaving, int entering)
{
    LinearCombination *row = detach_row(leaving);
    row->solve_for(entering);
    eliminate_column(row, entering);
    attach_row(entering, row);
}

void Tableau::add_equation(const LinearCombination &row, bool insert_now, std::vector<int> *restored)
{
    assert(row.head() > 0 && "tableau rows need a head");
    row_storage_.push_back(row);
    if (insert_now) {
        insert_row(&row_storage_.back(), restored);
    }
}

bool Tableau::activate()
{
    if (!active_) {
        rebuild();
        active_ = true;
    }
    return true;
}

void Tableau::rebuild()
{
    int max_head = 0;
    for (const auto &r : row_storage_) {
        max_head = std::max(max_head, r.head());
    }
    if (max_head >= static_cast<int>(rows_.size())) {
        rows_.resize(max_head + 1, nullptr);
        is_basic_.resize(max_head + 1, 0);
    }
    for (auto &r : row_storage_) {
        insert_row(&r, nullptr);
    }
}

void Tableau::insert_row(LinearCombination *row, std::vector<int> *restored)
{
    if (active_) {
        std::vector<int> eliminate, restore;
        for (const auto &e : row->entries()) {
            if (e.var >= 1 && e.var == row->head()) {
                continue;
            }
            if (is_basic(e.var)) {
                eliminate.push_back(e.var);
            } else if (is_saved(e.var)) {
                eliminate.push_back(e.var);
                restore.push_back(e.var);
            }
        }
        std::sort(restore.begin(), restore.end(),
                  [this](int a, int b) { return saved_index_.at(a) < saved_index_.at(b); });
        if (restored) {
            restored->insert(restored->end(), restore.begin(), restore.end());
        }
        for (int v : restore) {
            if (is_saved(v)) {
                restore_row(v, restored);
            }
        }
        for (int b : eliminate) {
            if (row->contains(b) && is_basic(b)) {
                row->eliminate(b, *rows_[b], nullptr);
            }
        }
    }
    attach_row(row->head(), row);
}

void Tableau::restore_row(int v, std::vector<int> *restored)
{
    LinearCombination *row = saved_row(v);
    saved_index_.erase(v);
    insert_row(row, restored);
}

void Tableau::remove_unconstrained(const std::vector<int> &vars)
{
    for (int b : vars) {
        if (!is_basic(b)) {
            const int r = choose_row(b);
            if (r < 0) {
                continue;
            }
            pivot(r, b);
        }
        saved_index_[b] = static_cast<int>(saved_rows_.size());
        LinearCombination *row = detach_row(b);
        saved_rows_.emplace_back(b, row);
        if (saved_rows_integral_) {
            for (const auto &e : row->entries()) {
                if (!e.coeff.is_integer()) {
                    saved_rows_integral_ = false;
                    break;
                }
            }
        }
    }
}

int Tableau::choose_row(int v)
{
    int best = -1;
    std::size_t best_len = 0;
    for (int w : column(v).occurrences) {
        if (w & 1) {
            continue;
        }
        int r = w >> 1;
        std::size_t len = rows_[r]->size();
        if (best < 0 || len < best_len) {
            best = r;
            best_len = len;
        }
    }
    return best;
}

int Tableau::remove_variable(int v)
{
    LinearCombination *row = nullptr;
    int left = 0;
    if (is_basic(v)) {
        row = detach_row(v);
    } else {
        int r = choose_row(v);
        if (r >= 1) {
            pivot(r, v);
            row = detach_row(v);
            left = r;
        }
    }
    if (!row) {
        return left;
    }
    for (auto it = row_storage_.begin(); it != row_storage_.end(); ++it) {
        if (&*it == row) {
            row_storage_.erase(it);
            break;
        }
    }
    return left;
}

std::vector<int> Tableau::variables() const
{
    std::vector<int> vars;
    for (int v = 0; v < static_cast<int>(rows_.size()); ++v) {
        if (is_basic_[v]) {
            vars.push_back(v);
        }
    }
    for (int v = 1; v < static_cast<int>(columns_.size()); ++v) {
        if (columns_[v].live > 0) {
            vars.push_back(v);
        }
    }
    return vars;
}

int Tableau::num_variables() const
{
    int n = num_rows_;
    for (const Column &c : columns_) {
        n += c.live > 0 ? 1 : 0;
    }
    return n;
}

std::string Tableau::to_string() const
{
    std::string s = "ROWS:\n";
    for (int v = 0; v < static_cast<int>(rows_.size()); ++v) {
        if (!is_basic_[v]) {
            continue;
        }
        s += "s: " + std::to_string(v) + " <--> ";
        s += rows_[v] ? rows_[v]->to_string(false) : " NULL! ";
        s += "\n";
    }
    return s + "\nCOLS:\n";
}

} // namespace qsol::la
