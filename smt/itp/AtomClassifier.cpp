// Interpolation groups with undo: every record made inside a backtrack
// point goes on a trail (a scope marker, then the scope variables, created
// groups, atoms and clauses added), and a pop replays the trail backwards.
// The partition of a query is cached per variable as a side byte.
#include "smt/itp/AtomClassifier.h"

#include <unordered_set>

#include <algorithm>
#include <ostream>

namespace qsol::itp {

// Records which numbered group a variable or clause was added to, and splits the groups into an A
// and a B side to tell where variables, clauses and terms belong. Additions made while a scope is
// open also go on the trail that pop_scope replays. Adding to or clearing a group drops
// partition_valid_, and variable queries then scan the groups instead of the cached sides. Queries
// such as side_of_term read vocabularies that compute_partition fills from the groups, so choose
// the A groups after the last addition. Set the engine before adding atoms, or their symbols go
// uncounted.
AtomClassifier::error::~error() = default;

AtomClassifier::~AtomClassifier()
{
    for (Group &g : groups_) {
        for (DpllClause *c : g.clauses) {
            release_clause(c);
        }
    }
}

// With 2 groups, grow_to(4) creates empty groups 2, 3 and 4. The index must not be negative, and a
// later growth may move the groups, so the returned reference is short-lived.
AtomClassifier::Group &AtomClassifier::grow_to(int g)
{
    if (g >= num_groups()) {
        groups_.resize(static_cast<std::size_t>(g) + 1);
    }
    return groups_[static_cast<std::size_t>(g)];
}

int AtomClassifier::new_group()
{
    groups_.emplace_back();
    const int g = num_groups() - 1;
    // pop_scope reads value -1 with a real group number as the creation of that group, so -1
    // cannot serve as a tracked variable.
    trail(-1, g, true);
    partition_valid_ = false;
    return g;
}

void AtomClassifier::clear_group(int g)
{
    Group &grp = grow_to(g);
    for (DpllClause *c : grp.clauses) {
        release_clause(c);
    }
    // The slot is emptied but kept, because removing it would shift the numbers of all later
    // groups.
    grp = Group();
    partition_valid_ = false;
}

void AtomClassifier::add_atom(int var, int g, bool untracked)
{
    if (g < 0) {
        g = current_group_;
    }
    if (g < 0) {
        throw error("No interpolation group for atom: " + std::to_string(var));
    }
    Group &grp = grow_to(g);
    grp.vars.insert(var);
    // This runs even when the variable was already in the group, so adding an atom twice counts
    // its symbols twice.
    update_symbol_counts(g, var, true);
    partition_valid_ = false;
    // An untracked atom leaves no trail entry, so it outlives the scope unless its group was
    // created there.
    if (!untracked) {
        trail(var, g, true);
    }
}

void AtomClassifier::add_atom_to_groups_of(int x, int v)
{
    for (int g = 0; g < num_groups(); ++g) {
        if (groups_[static_cast<std::size_t>(g)].vars.count(v)) {
            add_atom(x, g);
        }
    }
    partition_valid_ = false;
}

void AtomClassifier::add_clause(DpllClause *c, int g)
{
    if (g < 0) {
        g = current_group_;
    }
    if (g < 0) {
        throw error("No interpolation group for clause: " + print_clause(c));
    }
    Group &grp = grow_to(g);
    // a clause met again outside any scope keeps its single reference
    if (grp.clauses.insert(c).second || !trail_.empty()) {
        c->ref();
    }
    partition_valid_ = false;
    // The pointer travels as an integer; the false flag tells pop_scope to cast it back to a
    // clause.
    trail(reinterpret_cast<std::intptr_t>(c), g, false);
}

// Adding and removing share the same filter, so atoms headed by a connective or a truth constant
// are skipped both ways. Removal looks the term up again, so the engine must still map the
// variable to the term it had when added.
void AtomClassifier::update_symbol_counts(int g, int var, bool add)
{
    Term *atom = dpll_ ? dpll_->var_term(var) : nullptr;
    if (!atom) {
        return;
    }
    TermManager &tm = *dpll_->get_term_manager();
    Decl *d = atom->decl;
    if (atom->get_type() != tm.get_bool_type() || d == tm.get_true_decl() || d == tm.get_false_decl() ||
        d == tm.get_and_decl() || d == tm.get_or_decl() || d == tm.get_not_decl() || d == tm.get_iff_decl()) {
        return;
    }
    auto &symbols = groups_[static_cast<std::size_t>(g)].symbols;
    // The symbols come as a set, so one atom adds 1 per declaration however often it occurs:
    // f(f(a)) = a adds 1 each for =, f and a.
    for (Decl *s : collect_symbols(atom)) {
        if (add) {
            ++symbols[s];
        } else {
            auto it = symbols.find(s);
            // A count that reaches zero is erased because the coverage tests look only at whether
            // the key is present.
            if (it != symbols.end() && --it->second <= 0) {
                symbols.erase(it);
            }
        }
    }
}

// Walks the term with an explicit stack and enters a shared subterm once. The result is the member
// scratch_, which add_atom also overwrites through update_symbol_counts.
const std::unordered_set<Decl *> &AtomClassifier::collect_symbols(Term *t)
{
    scratch_.clear();
    std::unordered_set<Term *> seen;
    std::vector<Term *> stack{t};
    while (!stack.empty()) {
        Term *u = stack.back();
        stack.pop_back();
        if (!seen.insert(u).second) {
            continue;
        }
        scratch_.insert(u->decl);
        for (Term *a : *u) {
            stack.push_back(a);
        }
    }
    return scratch_;
}

// Pushes directly, since trail() ignores entries while the trail is empty; this marker is what
// turns recording on.
void AtomClassifier::push_scope() { trail_.push_back({-1, -1, true}); }

void AtomClassifier::add_scope_var(int x)
{
    scope_vars_.insert(x);
    trail(x, -1, true);
}

// Works in two passes because the backward replay meets a group's atoms before its creation entry.
// After push_scope, new_group() giving 3, add_atom(7, 3) and add_atom(8, 1), the first pass finds
// and clears group 3; the replay then removes 8 from group 1, skips 7 and stops at the marker.
// With no open scope only the partition is invalidated.
void AtomClassifier::pop_scope()
{
    std::set<int> created;
    for (auto it = trail_.rbegin(); it != trail_.rend(); ++it) {
        if (it->value == -1 && it->group == -1) {
            break;
        }
        if (it->is_var && it->value == -1) {
            created.insert(it->group);
        }
    }
    for (int g : created) {
        clear_group(g);
    }
    while (!trail_.empty()) {
        TrailEntry e = trail_.back();
        trail_.pop_back();
        // The marker must be tested before the scope variables, since both carry group -1.
        if (e.is_var && e.value == -1 && e.group == -1) {
            break;
        }
        if (e.is_var && e.group == -1) {
            scope_vars_.erase(static_cast<int>(e.value));
            continue;
        }
        if (e.is_var && e.value == -1) {
            continue;
        }
        if (e.is_var) {
            if (!created.count(e.group)) {
                groups_[static_cast<std::size_t>(e.group)].vars.erase(static_cast<int>(e.value));
                update_symbol_counts(e.group, static_cast<int>(e.value), false);
            }
            continue;
        }
        auto *c = reinterpret_cast<DpllClause *>(e.value);
        // clear_group has already released the clauses of created groups, so their entries are
        // skipped here.
        if (!created.count(e.group)) {
            groups_[static_cast<std::size_t>(e.group)].clauses.erase(c);
            release_clause(c);
        }
    }
    partition_valid_ = false;
}

void AtomClassifier::set_a_groups(const std::vector<int> &groups)
{
    a_groups_.clear();
    for (int g : groups) {
        // Numbers outside the existing groups are dropped silently, whereas set_a_prefix creates
        // the groups it names.
        if (g >= 0 && g < num_groups()) {
            a_groups_.insert(g);
        }
    }
    compute_partition();
}

void AtomClassifier::set_a_prefix(int last)
{
    a_groups_.clear();
    for (int g = 0; g <= last; ++g) {
        a_groups_.insert(g);
    }
    // Needs last to be at least 0. A value of 2 makes groups 0, 1 and 2 the A side, creating them
    // empty if absent.
    grow_to(last);
    compute_partition();
}

void AtomClassifier::compute_partition()
{
    a_vocabulary_.clear();
    b_vocabulary_.clear();
    var_sides_.assign(dpll_ ? static_cast<std::size_t>(dpll_->num_vars()) : 0, 0);
    for (int g = 0; g < num_groups(); ++g) {
        const Group &grp = groups_[static_cast<std::size_t>(g)];
        const bool in_a = a_groups_.count(g) != 0;
        for (auto &s : grp.symbols) {
            (in_a ? a_vocabulary_ : b_vocabulary_).insert(s.first);
        }
        for (int v : grp.vars) {
            // A group may hold a variable beyond the engine's count, or there may be no engine, so
            // the table grows to fit.
            if (v >= 0 && static_cast<std::size_t>(v) >= var_sides_.size()) {
                var_sides_.resize(static_cast<std::size_t>(v) + 1, 0);
            }
            if (v >= 0) {
                // Bit 1 is A and bit 2 is B; a variable in groups of both sides gets 1 | 2 = 3.
                var_sides_[static_cast<std::size_t>(v)] |= in_a ? 1 : 2;
            }
        }
    }
    // Variables marked as added last for one partition, so mark_a_added and mark_b_added must come
    // after this call.
    clear_added_vars();
    partition_valid_ = true;
}

bool AtomClassifier::is_var_in_a(int v) const
{
    // Added variables are in no group on that account, so they are checked before the cache and
    // the scan.
    if (a_added_vars_.count(v)) {
        return true;
    }
    if (partition_valid_) {
        return v >= 0 && static_cast<std::size_t>(v) < var_sides_.size() && (var_sides_[static_cast<std::size_t>(v)] & 1);
    }
    for (int g : a_groups_) {
        if (g < num_groups() && groups_[static_cast<std::size_t>(g)].vars.count(v)) {
            return true;
        }
    }
    return false;
}

bool AtomClassifier::is_var_in_b(int v) const
{
    if (b_added_vars_.count(v)) {
        return true;
    }
    if (partition_valid_) {
        return v >= 0 && static_cast<std::size_t>(v) < var_sides_.size() && (var_sides_[static_cast<std::size_t>(v)] & 2);
    }
    for (int g = 0; g < num_groups(); ++g) {
        // Every group not chosen as A counts as B, so with no A groups every grouped variable is
        // on the B side.
        if (!a_groups_.count(g) && groups_[static_cast<std::size_t>(g)].vars.count(v)) {
            return true;
        }
    }
    return false;
}

bool AtomClassifier::is_var_in_group(int v, int g) const
{
    return v != -1 && g >= 0 && g < num_groups() && groups_[static_cast<std::size_t>(g)].vars.count(v) != 0;
}

bool AtomClassifier::is_var_in_any_group(int v) const
{
    if (v == -1) {
        return false;
    }
    return std::any_of(groups_.begin(), groups_.end(), [v](const Group &g) { return g.vars.count(v) != 0; });
}

bool AtomClassifier::is_term_in_any_group(Term *t) const
{
    return is_var_in_any_group(dpll_ ? dpll_->find_var_of_term(t) : -1);
}

// Scans the groups directly, so the answer does not depend on partition_valid_. A clause held by
// groups of both sides is in A and in B.
bool AtomClassifier::is_clause_in_a(DpllClause *c) const
{
    for (int g : a_groups_) {
        if (g < num_groups() && groups_[static_cast<std::size_t>(g)].clauses.count(c)) {
            return true;
        }
    }
    return false;
}

bool AtomClassifier::is_clause_in_b(DpllClause *c) const
{
    for (int g = 0; g < num_groups(); ++g) {
        if (!a_groups_.count(g) && groups_[static_cast<std::size_t>(g)].clauses.count(c)) {
            return true;
        }
    }
    return false;
}

namespace {

template <class Has>
bool covered(Term *t, bool strict, const TermManager &tm, const std::unordered_map<Term *, Term *> &stand_ins, Has has)
{
    std::vector<Term *> stack{t};
    while (!stack.empty()) {
        Term *u = stack.back();
        stack.pop_back();
        if (auto s = stand_ins.find(u); s != stand_ins.end()) {
            stack.push_back(s->second);
            continue;
        }
        // Without strict an internal declaration passes unlisted, but its arguments are still
        // examined; with strict it must be listed too.
        if (!(!strict && tm.is_internal_decl(u->decl)) && !has(u->decl)) {
            return false;
        }
        for (Term *a : *u) {
            stack.push_back(a);
        }
    }
    return true;
}

} // namespace

bool AtomClassifier::covered_by(Term *t, const std::unordered_set<Decl *> &decls, bool strict) const
{
    return covered(t, strict, *dpll_->get_term_manager(), stand_ins_, [&](Decl *d) { return decls.count(d) != 0; });
}

bool AtomClassifier::covered_by_group(Term *t, int g, bool strict) const
{
    // Reads the group's live counts, not the vocabularies, so no partition is needed; g must be an
    // existing group.
    const auto &symbols = groups_[static_cast<std::size_t>(g)].symbols;
    return covered(t, strict, *dpll_->get_term_manager(), stand_ins_,
                   [&](Decl *d) { return symbols.count(d) != 0; });
}

bool AtomClassifier::names_local_symbol(Term *t) const
{
    std::unordered_set<Term *> seen;
    std::vector<Term *> stack{t};
    while (!stack.empty()) {
        Term *u = stack.back();
        stack.pop_back();
        if (!seen.insert(u).second) {
            continue;
        }
        if (auto s = stand_ins_.find(u); s != stand_ins_.end()) {
            stack.push_back(s->second);
            continue;
        }
        // A symbol in both vocabularies or in neither is not local. With x only in A and c in
        // both, x + c is local and c is not; an unknown symbol does not count here, though it
        // fails covered_by.
        if (!dpll_->get_term_manager()->is_internal_decl(u->decl) &&
            (a_vocabulary_.count(u->decl) != 0) != (b_vocabulary_.count(u->decl) != 0)) {
            return true;
        }
        for (Term *a : *u) {
            stack.push_back(a);
        }
    }
    return false;
}

int AtomClassifier::side_of_term(Term *t) const
{
    // B is tested first, so a term both sides can express gets 1.
    if (is_b_expressible(t)) {
        return 1;
    }
    return is_a_expressible(t) ? 0 : 2;
}

bool AtomClassifier::is_common_symbol(Decl *d, bool strict) const
{
    if (!strict && dpll_->get_term_manager()->is_internal_decl(d)) {
        return true;
    }
    return a_vocabulary_.count(d) && b_vocabulary_.count(d);
}

std::vector<int> AtomClassifier::groups_covering(Term *t, bool strict) const
{
    std::vector<int> out;
    for (int g = 0; g < num_groups(); ++g) {
        if (covered_by_group(t, g, strict)) {
            out.push_back(g);
        }
    }
    return out;
}

bool AtomClassifier::is_nonlocal_atom(Term *t) const
{
    const int v = dpll_->find_var_of_term(t);
    if (v >= 0 && is_var_in_any_group(v)) {
        return false;
    }
    int failing = 0;
    for (int g = 0; g < num_groups(); ++g) {
        // Stops at the second failure. If x is only in group 0 and y only in group 1, x = y fails
        // both and is non-local; an atom that just one group cannot express is local.
        if (!covered_by_group(t, g, false) && ++failing == 2) {
            return true;
        }
    }
    return false;
}

void AtomClassifier::reset(bool drop)
{
    partition_valid_ = false;
    a_vocabulary_.clear();
    b_vocabulary_.clear();
    var_sides_.clear();
    if (!drop) {
        return;
    }
    for (Group &g : groups_) {
        for (auto it = g.clauses.begin(); it != g.clauses.end();) {
            // A count of 1 means this group holds the last reference; clauses used elsewhere stay
            // in the group.
            if ((*it)->refcount() == 1) {
                release_clause(*it);
                it = g.clauses.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void AtomClassifier::dump(std::ostream &out) const
{
    out << "BEGIN CLASSIFIER DUMP\nA INDICES: ";
    for (int g : a_groups_) {
        out << g << ' ';
    }
    out << "\nGROUPS:\n";
    for (int g = 0; g < num_groups(); ++g) {
        std::vector<int> vars(groups_[static_cast<std::size_t>(g)].vars.begin(),
                              groups_[static_cast<std::size_t>(g)].vars.end());
        // The set has no fixed order, so sorting keeps dumps comparable.
        std::sort(vars.begin(), vars.end());
        out << '#' << g << ": ";
        for (int v : vars) {
            out << v << ' ';
        }
        out << '\n';
    }
    out << "END CLASSIFIER DUMP\n";
    out.flush();
}

void AtomClassifierSink::note_atom(int v, bool created)
{
    const int g = classifier_.current_group();
    if (g < 0) {
        return;
    }
    // A variable already in the group is skipped, which keeps its symbols from being counted
    // again.
    if (created || !classifier_.is_var_in_group(v, g)) {
        classifier_.add_atom(v, g);
    }
}

void AtomClassifierSink::note_clause(DpllClause *c)
{
    // Checking the current group first avoids the exception add_clause throws when there is none.
    if (c && classifier_.current_group() >= 0) {
        classifier_.add_clause(c, -1);
    }
}

} // namespace qsol::itp
