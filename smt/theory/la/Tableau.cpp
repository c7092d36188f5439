// The sparse tableau (see Tableau.h). A column is an unordered list of row
// words; every row entry keeps the position of its word. Removing an
// occurrence marks its word dead and links it into the column's free slots,
// which later occurrences reuse, so neither needs a search. A pivot touches
// only the columns whose occurrences really change.
#include "smt/theory/la/Tableau.h"

#include <algorithm>
#include <cassert>

namespace qsol::la {

// Makes v basic without giving it a row; attach_row stores the pointer right after. num_rows_
// moves only when the flag changes, so a second call for the same v counts nothing.
void Tableau::slot(int v)
{
    if (v >= static_cast<int>(rows_.size())) {
        // Both arrays grow together and at least double: with 8 slots, v = 8 gives 16 and v = 40
        // gives 41.
        std::size_t n = std::max<std::size_t>(rows_.size() * 2, static_cast<std::size_t>(v) + 1);
        rows_.resize(n, nullptr);
        is_basic_.resize(n, 0);
    }
    if (!is_basic_[v]) {
        is_basic_[v] = 1;
        ++num_rows_;
    }
}

// Growing may move every Column, so no reference into columns_ may be held across a call that can
// add an occurrence.
void Tableau::grow_columns(int v)
{
    columns_.resize(std::max<std::size_t>(columns_.size() * 2, static_cast<std::size_t>(v) + 1));
}

void Tableau::attach_row(int v, LinearCombination *row)
{
    slot(v);
    rows_[v] = row;
    for (auto &e : row->entries()) {
        // Ids of 0 and below, such as an infinitesimal's, have no column, and v is the row's own
        // basic variable. The stored position is what later lets remove_occurrence work without a
        // search.
        if (e.var <= 0 || e.var == v) {
            continue;
        }
        e.pos = add_occurrence(e.var, v);
    }
}

void Tableau::remove_occurrence(int v, int pos)
{
    Column &col = columns_[v];
    assert(pos < static_cast<int>(col.occurrences.size()) && !(col.occurrences[static_cast<std::size_t>(pos)] & 1) &&
           "column position out of range");
    // With the last live word gone the whole list is dropped, and the free chain with it, since
    // its links would point into an empty vector.
    if (--col.live == 0) {
        --live_columns_;
        col.occurrences.clear();
        col.free_slot = -1;
        return;
    }
    // A dead word links to the next free slot (stored plus one).
    col.occurrences[static_cast<std::size_t>(pos)] = 2 * (col.free_slot + 1) + 1;
    // Example: with no free slot, removing position 3 stores 1 there; removing position 5 next
    // stores 2 * (3 + 1) + 1 = 9. add_occurrence then reuses 5 and reads 9 back as (9 >> 1) - 1 =
    // 3, the next free slot.
    col.free_slot = pos;
}

// Takes v's row out of the columns and v out of the basis. The row itself stays alive in
// row_storage_, and its entries' positions mean nothing until attach_row sets them again.
LinearCombination *Tableau::detach_row(int v)
{
    // Cleared first, or num_stale_ would go on counting a row that has left and the next row
    // attached under v would pass for stale.
    set_stale(v, false);
    LinearCombination *row = rows_[v];
    for (const auto &e : row->entries()) {
        if (e.var <= 0 || e.var == v || e.var >= static_cast<int>(columns_.size())) {
            continue;
        }
        remove_occurrence(e.var, e.pos);
    }
    if (is_basic(v)) {
        rows_[v] = nullptr;
        is_basic_[v] = 0;
        --num_rows_;
    }
    return row;
}

// Row t += c * prow, where c is t's coefficient of e and prow is solved for e
// (coefficient -1), so e leaves t. Columns follow: variables brought into t
// get t appended to their column, cancelled ones lose it.
void Tableau::eliminate_in_row(int t, const LinearCombination &prow, int e, RowVisit visit, void *context)
{
    // The callbacks keep the columns in step with the merge but are not told of e itself, so each
    // caller has to take care of e's column: eliminate_column rebuilds it, substitute_basic
    // removes the word beforehand.
    rows_[t]->eliminate_with(
        e, prow, scratch_,
        [&](const Number &c) {
            if (visit) {
                visit(context, t, c);
            }
        },
        [&](LinearCombination::Entry &n) {
            if (n.var > 0) {
                n.pos = add_occurrence(n.var, t);
            }
        },
        [&](const LinearCombination::Entry &x) {
            // (the merge reads no column: the word goes at once)
            if (x.var > 0) {
                remove_occurrence(x.var, x.pos);
            }
        });
    scratch_.clear();
}

// The entry of var in a row (entries are sorted by variable).
static LinearCombination::Entry &entry_of(LinearCombination &row, int var)
{
    auto &entries = row.entries();
    auto it = std::lower_bound(entries.begin(), entries.end(), var,
                               [](const LinearCombination::Entry &e, int v) { return e.var < v; });
    assert(it != entries.end() && it->var == var && "the row holds the variable");
    return *it;
}

void Tableau::eliminate_column(LinearCombination *prow, int e, RowVisit visit, void *context, RowKeep keep)
{
    if (e >= static_cast<int>(columns_.size()) || columns_[e].live == 0) {
        return;
    }
    // The rows are collected before any of them changes, because an elimination can grow columns_
    // and so invalidate a walk over e's occurrences.
    erows_.clear();
    kept_.clear();
    for (int w : columns_[e].occurrences) {
        if (!(w & 1)) {
            const int t = w >> 1;
            (keep && keep(context, t) ? kept_ : erows_).push_back(t);
        }
    }
    for (int t : erows_) {
        eliminate_in_row(t, *prow, e, visit, context);
    }
    // Bound only after the eliminations, which may have moved the columns. Its live count is still
    // the one from before them.
    Column &ecol = columns_[e];
    ecol.occurrences.clear();
    ecol.free_slot = -1;
    if (kept_.empty()) {
        if (ecol.live > 0) {
            --live_columns_;
        }
        ecol.live = 0;
        return;
    }
    // The rows left as they are still hold e: its column lists them alone.
    ecol.live = static_cast<int>(kept_.size());
    // The list is rebuilt compactly, so the kept entries need new positions. Example: live rows 4,
    // 9 and 12 with only 9 kept leave the single word 18, and row 9's entry of e gets position 0.
    for (int t : kept_) {
        entry_of(*rows_[t], e).pos = static_cast<int>(ecol.occurrences.size());
        ecol.occurrences.push_back(2 * t);
        set_stale(t, true);
    }
}

void Tableau::set_stale(int v, bool stale)
{
    if (v >= static_cast<int>(stale_.size())) {
        if (!stale) {
            return;
        }
        stale_.resize(std::max<std::size_t>(stale_.size() * 2, static_cast<std::size_t>(v) + 1), 0);
    }
    char &flag = stale_[static_cast<std::size_t>(v)];
    // Counting only real changes keeps num_stale_ exact when a row is left stale by several pivots
    // in turn; num_variables relies on it.
    if (flag != static_cast<char>(stale)) {
        flag = static_cast<char>(stale);
        num_stale_ += stale ? 1 : -1;
    }
}

void Tableau::substitute_basic(int t, int z)
{
    // the merge drops z's entry without a word: its word goes first
    remove_occurrence(z, entry_of(*rows_[t], z).pos);
    // z's row must be up to date by now, otherwise t would take over basic variables from it.
    eliminate_in_row(t, *rows_[z], z, nullptr, nullptr);
}

// Walks depth first with an explicit stack: a row stays on it until the stale rows it reads are
// done, then is scanned again and substituted.
void Tableau::refresh(int v)
{
    if (!is_stale(v)) {
        return;
    }
    // A stale row reads variables that were non-basic when it was left, so
    // the stale rows it reads were left later: the walk ends.
    std::vector<int> stack{v};
    std::vector<int> basics;
    while (!stack.empty()) {
        const int t = stack.back();
        // A row read by two others can be on the stack twice; the second copy is simply dropped.
        if (!is_stale(t)) {
            stack.pop_back();
            continue;
        }
        basics.clear();
        bool ready = true;
        for (const auto &e : rows_[t]->entries()) {
            if (e.var > 0 && e.var != t && is_basic(e.var)) {
                basics.push_back(e.var);
                if (is_stale(e.var)) {
                    stack.push_back(e.var);
                    ready = false;
                }
            }
        }
        if (!ready) {
            continue;
        }
        // Every row substituted here is current and holds non-basic variables only, so one
        // substitution neither adds nor cancels another member of basics and the collected list
        // stays valid.
        for (int z : basics) {
            substitute_basic(t, z);
        }
        set_stale(t, false);
        stack.pop_back();
    }
}

void Tableau::pivot(int leaving, int entering, RowVisit visit, void *context, RowKeep keep)
{
    assert(!is_stale(leaving) && "a pivot row is up to date");
    // Detached before it is solved, while its positions still match the columns. This also keeps
    // the pivot row out of the entering column, so it is not eliminated with itself.
    LinearCombination *row = detach_row(leaving);
    // Example: -x3 + 2*x1 + x2 = 0 solved for x1 becomes -x1 + 1/2*x3 - 1/2*x2 = 0.
    row->solve_for(entering);
    eliminate_column(row, entering, visit, context, keep);
    attach_row(entering, row);
}

void Tableau::add_equation(const LinearCombination &row, bool insert_now, std::vector<int> *restored)
{
    assert(row.head() > 0 && "tableau rows need a head");
    // The list owns the rows and never moves them, so the pointers in rows_ and saved_rows_
    // survive later additions.
    row_storage_.push_back(row);
    if (insert_now) {
        insert_row(&row_storage_.back(), restored);
    }
}

bool Tableau::activate()
{
    if (!active_) {
        // Runs while active_ is still false, so insert_row attaches the stored rows as they are,
        // without substituting one into another.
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
        // Oldest first: a row set aside early may read a variable set aside later, and restoring
        // it brings that one back too. Hence the second is_saved test below.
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
            // A stale row would carry basic variables into the new one. The new row is in no
            // column yet, so its elimination needs no column updates.
            refresh(b);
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
    // Only the index entry goes; saved_rows_ keeps its length because the other indices are
    // positions in it.
    saved_index_.erase(v);
    insert_row(row, restored);
}

void Tableau::remove_unconstrained(const std::vector<int> &vars)
{
    for (int b : vars) {
        if (!is_basic(b)) {
            const int r = choose_row(b);
            // A variable that occurs in no row has nothing to set aside.
            if (r < 0) {
                continue;
            }
            pivot(r, b);
        }
        saved_index_[b] = static_cast<int>(saved_rows_.size());
        LinearCombination *row = detach_row(b);
        saved_rows_.emplace_back(b, row);
        // The flag only ever falls: one coefficient such as 1/2 clears it, and restoring that row
        // does not set it again.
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
        const int r = w >> 1;
        const std::size_t len = rows_[r]->size();
        // Ties go to the smaller row id, so the choice does not depend on the column's arbitrary
        // order: among rows 9 and 5 of length 4 and row 7 of length 6 it is 5.
        if (best < 0 || len < best_len || (len == best_len && r < best)) {
            best = r;
            best_len = len;
        }
    }
    return best;
}

// Makes v basic if need be, so that dropping its one row removes it. The result is 0 when v was
// basic already or occurs in no row.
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
        if (!active_) {
            // before the tableau is built its rows are only stored
            for (auto it = row_storage_.begin(); it != row_storage_.end(); ++it) {
                if (it->head() == v) {
                    row_storage_.erase(it);
                    break;
                }
            }
        }
        return left;
    }
    // Matched by address, since pivots change a row's head. Erasing destroys the row, so it must
    // have been detached before.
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
        // (a basic variable's column lists the stale rows that hold it)
        if (columns_[v].live > 0 && !is_basic(v)) {
            vars.push_back(v);
        }
    }
    return vars;
}

int Tableau::num_variables() const
{
    // Without stale rows no basic variable has a live column, and the two counters cover disjoint
    // sets. Example: 3 rows and 4 live columns make 7 variables, but only 6 if one of those
    // columns belongs to a basic variable.
    if (num_stale_ == 0) {
        return num_rows_ + live_columns_;
    }
    return static_cast<int>(variables().size());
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
