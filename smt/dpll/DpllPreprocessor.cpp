// The DPLL preprocessor: its steps and lifecycle, clause bookkeeping, the
// candidate heap and the preprocessing pass. Subsumption, elimination, model
// extension and backtrack points live in files of their own beside it.
#include "smt/dpll/DpllPreprocessor.h"

#include "smt/dpll/DpllPreprocessorInternal.h"
#include "smt/dpll/DpllSolver.h"
#include "smt/utils/ProcStats.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace qsol {

using namespace preprocess_internal;

// --- steps

DpllPreprocessor::RewriteStep::~RewriteStep() = default;

// Drops the references that add_resolvents() and re-elimination took for this step.
DpllPreprocessor::VariableEliminationStep::~VariableEliminationStep() { release_all(resolvents); }

// Checks only the shorter stored list. With 1 negative and 3 positive clauses, the variable
// becomes true if the negative one is satisfied by other literals, which also satisfies the
// positive three. Otherwise it becomes false, and the positive ones must be satisfied by their
// other literals, since their resolvents with the failing clause hold. An empty list gives the
// default at once.
void DpllPreprocessor::VariableEliminationStep::assign_value()
{
    DpllSolver *s = owner->solver_;
    std::vector<DpllClause *> &pos = owner->stored_pos_[var];
    std::vector<DpllClause *> &neg = owner->stored_neg_[var];
    const bool use_neg = neg.size() < pos.size();
    const std::vector<DpllClause *> &list = use_neg ? neg : pos;
    const lbool fix = use_neg ? l_False : l_True;
    const lbool dflt = use_neg ? l_True : l_False;
    // A literal is true when its variable's value equals the literal's low bit, 0 for 2v and 1 for
    // 2v+1; an undefined variable satisfies nothing.
    auto true_in_model = [s](int l) {
        lbool v = s->model_[lit_var(l)];
        return !lbool_undef(v) && v == static_cast<lbool>(l & 1);
    };
    for (DpllClause *c : list) {
        bool sat = std::any_of(c->begin(), c->end(), true_in_model);
        if (s->logger_->verbosity >= 3) {
            s->log(3) << "Checking: " << print_clause(c) << " satisfied:" << (sat ? 1 : 0) << " ..";
            s->logger_->endl();
        }
        if (!sat) {
            s->model_[var] = fix;
            return;
        }
    }
    s->model_[var] = dflt;
}

// --- lifecycle

DpllPreprocessor::DpllPreprocessor(SatPreprocessorConfig *config, DpllSolver *solver)
    : config_(config), solver_(solver), set_aside_(1),
      grow_limit_(static_cast<std::uint32_t>(config->elimination_grow_limit)),
      clause_size_limit_(static_cast<std::uint32_t>(config->clause_size_limit)),
      subsumption_size_limit_(static_cast<std::uint32_t>(config->subsumption_size_limit))
{
}

DpllPreprocessor::~DpllPreprocessor()
{
    release_all(subsumer_queue_);
    release_all(root_units_);
    release_all(deep_units_);
    for (auto &l : occurrences_) {
        release_all(l);
    }
    for (auto *lists : {&stored_pos_, &stored_neg_, &set_aside_}) {
        for (auto &l : *lists) {
            release_all(l);
        }
    }
    // Steps are deleted through rewrite_trail_ alone; steps_ points to the same objects.
    for (RewriteStep *s : rewrite_trail_) {
        delete s;
    }
}

void DpllPreprocessor::log_line(int level, const std::string &text)
{
    if (solver_->logger_->verbosity >= level) {
        solver_->log(level) << text;
        solver_->logger_->endl();
    }
}

int DpllPreprocessor::num_eliminated() const
{
    return static_cast<int>(std::count_if(step_of_var_.begin(), step_of_var_.end(), [](int s) { return s != -1; }));
}

void DpllPreprocessor::new_var()
{
    // The engine must already count the new variable. Arrays indexed by variable grow by one and
    // those indexed by literal by two, and the candidate update comes last because it reads them.
    int v = solver_->num_vars() - 1;
    frozen_.push_back(false);
    blocked_.push_back(false);
    changed_.push_back(false);
    occurrences_.emplace_back();
    occurrences_.emplace_back();
    stale_.push_back(0);
    stale_.push_back(0);
    occurrence_count_.push_back(0);
    occurrence_count_.push_back(0);
    stored_pos_.emplace_back();
    stored_neg_.emplace_back();
    step_of_var_.push_back(-1);
    candidate_pos_.push_back(-1);
    seen_stamp_.push_back(0);
    lit_stamp_.push_back(0);
    lit_stamp_.push_back(0);
    update_candidate(v);
}

void DpllPreprocessor::pop_var()
{
    // Must run while the engine still counts the variable, which is the highest one; each array
    // then loses its last entry or entries.
    int v = solver_->num_vars() - 1;
    occurrence_count_.pop_back();
    occurrence_count_.pop_back();
    for (int k = 0; k < 2; ++k) {
        clean_stale_lists();
        release_all(occurrences_.back());
        occurrences_.pop_back();
        stale_.pop_back();
    }
    changed_.pop_back();
    frozen_.pop_back();
    blocked_.pop_back();
    // Done before candidate_pos_ shrinks, because the removal looks up v's heap position there.
    remove_candidate(v);
    candidate_pos_.pop_back();
    seen_stamp_.pop_back();
    lit_stamp_.pop_back();
    lit_stamp_.pop_back();
    int s = step_of_var_.back();
    step_of_var_.pop_back();
    release_all(stored_neg_.back());
    stored_neg_.pop_back();
    release_all(stored_pos_.back());
    stored_pos_.pop_back();
    recent_start_ = v;
    if (s != -1) {
        // The step is only switched off; compact_trail() deletes it later.
        steps_[s]->active = false;
    }
}

void DpllPreprocessor::set_state(DpllClause *c, ClauseState st)
{
    // Replaces the state bits and keeps whatever else pp_state() carries.
    c->pp_state() = (c->pp_state() & ~STATE_MASK) | st;
}

void DpllPreprocessor::set_frozen(int var, bool flag)
{
    frozen_[var] = flag;
    // Freezing an eliminated variable counts as a reappearance, so the next re-elimination brings
    // it back.
    if (flag && step_of_var_[var] != -1) {
        note_reappeared(var);
    }
}

// Keeps the variables with the lowest and the highest elimination step, which bound the walk in
// reeliminate_reappeared(). Reports for steps 4, 2 and 7 leave 2 as first and 7 as last. v must be
// eliminated, so that its step is not -1.
void DpllPreprocessor::note_reappeared(int v)
{
    int s = step_of_var_[v];
    if (first_reappeared_ == -1 || s < step_of_var_[first_reappeared_]) {
        first_reappeared_ = v;
    }
    if (last_reappeared_ == -1 || s > step_of_var_[last_reappeared_]) {
        last_reappeared_ = v;
    }
}

// --- clause bookkeeping

int DpllPreprocessor::scope_level(DpllClause *c) const
{
    // A clause without a scope variable, or whose scope variable no longer exists, counts as level
    // 0.
    int s = c->scope_var_or_none();
    if (s < 0 || s >= solver_->num_vars()) {
        return 0;
    }
    return std::max(solver_->levels_[s], 0);
}

// Sorts a clause by how it stands under the assignment: 0 is not satisfied, 3 is satisfied and
// locked, 2 is satisfied only from a level above its own scope, and 4 can be dropped. If the
// lowest true literal is at level 2, a clause of scope level 1 gives 2, because backtracking to
// level 1 would need it again; one of scope level 2 gives 4.
int DpllPreprocessor::classify(DpllClause *c, int &level, int &unit)
{
    ++stamp_;
    int n_true = 0, n_undef = 0;
    // One above the highest possible level, so the first true literal always lowers it.
    int lowest = solver_->decision_level() + 1;
    int undef_lit = lit_Undef;
    for (int l : *c) {
        int v = lit_var(l);
        if (seen_stamp_[v] == stamp_) {
            level = lowest;
            unit = lit_Undef;
            return 4;
        }
        seen_stamp_[v] = stamp_;
        lbool val = solver_->value_of_lit(l);
        if (val == l_True) {
            ++n_true;
            lowest = std::min(lowest, solver_->levels_[v]);
        } else if (lbool_undef(val)) {
            ++n_undef;
            undef_lit = l;
        }
    }
    level = lowest;
    // A unit literal is reported only when nothing is true and exactly one literal is open.
    unit = (n_true == 0 && n_undef == 1) ? undef_lit : lit_Undef;
    if (n_true == 0) {
        return 0;
    }
    // Asked before the scopes are compared, so that a locked clause is never reported as one to
    // drop or detach.
    if (is_locked(c)) {
        return 3;
    }
    if (scope_level(c) < level) {
        return 2;
    }
    return 4;
}

void DpllPreprocessor::add_clause(DpllClause *c)
{
    if (c->learnt() || !c->extended()) {
        return;
    }
    if (!solver_->btpoint_lits_.empty()) {
        // The scope is the innermost backtrack point whose selector the
        // clause is conditioned on.
        for (int l : *c) {
            // The highest negated selector wins: with selector variables 3 and 8 in the clause,
            // the scope is 8.
            if (lit_sign(l) && lit_var(l) > c->scope_var() &&
                solver_->btpoint_vars_.find(lit_var(l)) != solver_->btpoint_vars_.end()) {
                c->scope_var() = lit_var(l);
            }
        }
    }
    set_state(c, ACTIVE);
    attach_occurrences(c);
}

void DpllPreprocessor::clause_removed(DpllClause *c)
{
    // A clause in any other state has left the occurrence counts already; detaching it again would
    // count it down twice.
    if (!c->extended() || state_of(c) != ACTIVE) {
        return;
    }
    set_state(c, DELETED);
    detach_occurrences(c);
}

// Takes one reference for each literal's list. It also queues the clause for subsumption, marks
// its variables as changed, reports eliminated ones as reappeared and refreshes the candidates,
// since the counts their cost depends on have moved.
void DpllPreprocessor::attach_occurrences(DpllClause *c)
{
    queue_for_subsumption(c);
    for (int l : *c) {
        int v = lit_var(l);
        c->ref();
        std::vector<DpllClause *> &occ = occurrences_[l];
        if (occ.capacity() == 0) {
            occ.reserve(4);
        }
        occ.push_back(c);
        ++occurrence_count_[l];
        changed_[v] = true;
        if (step_of_var_[v] != -1) {
            note_reappeared(v);
        }
        update_candidate(v);
    }
}

void DpllPreprocessor::mark_stale(int lit)
{
    // The flag keeps a literal from being listed again while its occurrence list is still waiting
    // to be cleaned.
    if (!stale_[lit]) {
        stale_[lit] = 1;
        stale_literals_.push_back(lit);
    }
}

// Lowers the counts at once but leaves the clause in the lists, which are only marked stale.
// Callers must set the clause's state to something other than ACTIVE first, because clean_list()
// keeps the active ones.
void DpllPreprocessor::detach_occurrences(DpllClause *c)
{
    ++stats_.clauses_removed;
    for (int l : *c) {
        int v = lit_var(l);
        --occurrence_count_[l];
        update_candidate(v);
        mark_stale(l);
        // With one clause fewer, elimination may now fit the limits, so the variable may be tried
        // again.
        blocked_[v] = false;
    }
}

void DpllPreprocessor::clean_list(int lit)
{
    if (!stale_[lit]) {
        return;
    }
    filter_list(occurrences_[lit], [](DpllClause *c) { return state_of(c) == ACTIVE; });
    stale_[lit] = 0;
}

void DpllPreprocessor::clean_stale_lists()
{
    for (int l : stale_literals_) {
        // pop_var() can remove literals that are still noted here, so indexes past the end are
        // skipped.
        if (static_cast<std::size_t>(l) < stale_.size()) {
            clean_list(l);
        }
    }
    stale_literals_.clear();
}

void DpllPreprocessor::queue_for_subsumption(DpllClause *c)
{
    // With clause_size_limit_ at 0, clauses of every size are queued. The queue holds a reference
    // of its own, so a clause can lose its other owners while it waits.
    if (clause_size_limit_ != 0 && c->size() >= subsumption_size_limit_) {
        return;
    }
    c->ref();
    subsumer_queue_.push_back(c);
}

// --- candidate heap (cheapest variable first)

void DpllPreprocessor::heap_up(int pos)
{
    // Moves v towards the root by shifting dearer parents down and writes v only once, at its
    // final place. The parent of positions 5 and 6 is 2.
    int v = candidates_[pos];
    std::int64_t cv = cost(v);
    while (pos > 0) {
        int parent = (pos - 1) / 2;
        int pv = candidates_[parent];
        // Strictly cheaper only, so equal costs leave the order as it is.
        if (!(cv < cost(pv))) {
            break;
        }
        candidates_[pos] = pv;
        candidate_pos_[pv] = pos;
        pos = parent;
    }
    candidates_[pos] = v;
    candidate_pos_[v] = pos;
}

void DpllPreprocessor::heap_down(int pos)
{
    int v = candidates_[pos];
    std::int64_t cv = cost(v);
    int n = static_cast<int>(candidates_.size());
    for (;;) {
        int child = 2 * pos + 1;
        if (child >= n) {
            break;
        }
        // The cheaper child must move up, or it would end below a dearer sibling.
        if (child + 1 < n && cost(candidates_[child + 1]) < cost(candidates_[child])) {
            ++child;
        }
        if (!(cost(candidates_[child]) < cv)) {
            break;
        }
        candidates_[pos] = candidates_[child];
        candidate_pos_[candidates_[pos]] = pos;
        pos = child;
    }
    candidates_[pos] = v;
    candidate_pos_[v] = pos;
}

// The heap must not be empty. The last entry fills the root and sinks to its place; when v was the
// only entry, nothing is left to move.
int DpllPreprocessor::heap_pop()
{
    int v = candidates_[0];
    int last = candidates_.back();
    candidates_.pop_back();
    candidate_pos_[v] = -1;
    if (!candidates_.empty()) {
        candidates_[0] = last;
        candidate_pos_[last] = 0;
        heap_down(0);
    }
    return v;
}

// To be called whenever a variable's cost or standing changes. A variable in the heap is only
// moved, never taken out, even if it has since been frozen or assigned; eliminate() therefore
// tests it again after the pop.
void DpllPreprocessor::update_candidate(int v)
{
    const int pos = candidate_pos_[v];
    if (pos >= 0) {
        // Up, then down; each sift is entered only when its first
        // comparison would move the variable (most updates move nothing).
        const std::int64_t cv = cost(v);
        if (pos > 0 && cv < cost(candidates_[(pos - 1) / 2])) {
            heap_up(pos);
            heap_down(candidate_pos_[v]);
            return;
        }
        const int child = 2 * pos + 1, n = static_cast<int>(candidates_.size());
        if (child < n) {
            const int smaller =
                child + 1 < n && cost(candidates_[child + 1]) < cost(candidates_[child]) ? child + 1 : child;
            if (cost(candidates_[smaller]) < cv) {
                heap_down(pos);
            }
        }
        return;
    }
    // Only an unfrozen, unassigned, unblocked variable that is not eliminated may enter.
    if (frozen_[v] || step_of_var_[v] != -1 || !lbool_undef(solver_->assigns_[v]) || blocked_[v]) {
        return;
    }
    candidate_pos_[v] = static_cast<int>(candidates_.size());
    candidates_.push_back(v);
    heap_up(candidate_pos_[v]);
}

// --- removal variants (the set-aside list takes over a reference that the
// caller's list gave up: the occurrence list being swept, or the problem
// clause list, which the purge leaves without dropping one)

void DpllPreprocessor::remove_clause(DpllClause *c, bool release)
{
    // Only clauses of two or more literals were attached to the watches; the same test guards the
    // variants below.
    if (c->size() > 1) {
        solver_->detach_clause(c);
    }
    // The state changes before the detach, so that a later cleaning of the lists drops the clause.
    // release tells whether the caller also gives up the reference of a list it is emptying.
    set_state(c, DELETED);
    detach_occurrences(c);
    if (release) {
        release_clause(c);
    }
}

void DpllPreprocessor::store_eliminated(DpllClause *c, bool release)
{
    if (c->size() > 1) {
        solver_->detach_clause(c);
    }
    // ELIMINATED rather than DELETED, so that the purge takes the clause off the problem list
    // without releasing a reference.
    set_state(c, ELIMINATED);
    detach_occurrences(c);
    if (release) {
        release_clause(c);
    }
}

void DpllPreprocessor::set_aside_detached(DpllClause *c, int level, bool release)
{
    if (c->size() > 1) {
        solver_->detach_clause(c);
    }
    set_state(c, INACTIVE);
    // No new reference is taken. level must be a valid index of set_aside_; the callers cap it at
    // the last list.
    set_aside_[level].push_back(c);
    detach_occurrences(c);
    if (release) {
        release_clause(c);
    }
}

void DpllPreprocessor::set_aside_locked(DpllClause *c, int level, bool release)
{
    // Unlike the variant above, the clause stays on its watches, because it is locked.
    set_state(c, LOCKED);
    set_aside_[level].push_back(c);
    detach_occurrences(c);
    if (release) {
        release_clause(c);
    }
}

// --- the pass

bool DpllPreprocessor::preprocess()
{
    // Runs only when each open decision level belongs to a backtrack point, that is, with no
    // search decision open. True here means only that no contradiction was found.
    if (solver_->decision_level() != solver_->num_btpoints()) {
        return true;
    }
    if (solver_->logger_->verbosity >= 2) {
        std::ostringstream msg;
        msg << "Starting preprocessing with: " << candidates_.size() << " candidates ..";
        log_line(2, msg.str());
    }
    double start = get_cpu_time();
    bool ok = eliminate();
    // Removed clauses stay in the engine's list during the pass and are swept out together here.
    purge_removed_clauses();
    remove_obsolete_learnts();
    double seconds = get_cpu_time() - start;
    // The lower bound of 1 keeps the modulus below from dividing by zero.
    const std::uint64_t phase = static_cast<std::uint64_t>(std::max(config_->elimination_phase, 1));
    if ((stats_.eliminated_vars || stats_.subsumptions || stats_.provisional_subsumptions ||
         stats_.strengthened_lits || stats_.clauses_removed) &&
        solver_->stats_.checks % phase == 0) {
        print_statistics(seconds, !ok);
    }
    // Variables made after this pass have numbers from here on, and these are the recent ones that
    // eliminate() can be limited to.
    recent_start_ = solver_->num_vars();
    return ok;
}

bool DpllPreprocessor::in_root_units(int v) const
{
    return std::any_of(root_units_.begin(), root_units_.end(),
                       [v](DpllClause *u) { return u->size() > 0 && lit_var((*u)[0]) == v; });
}

bool DpllPreprocessor::eliminate()
{
    DpllSolver &s = *solver_;
    if (s.theory_manager_ && s.theory_manager_->has_pending_lemma()) {
        return true;
    }
    if (s.allsat_hook_ && s.allsat_hook_->has_new_clause()) {
        return true;
    }
    // Waiting units come first, so that subsumption and elimination work with the current
    // assignment.
    if (!flush_units()) {
        return false;
    }
    clean_stale_lists();
    stats_.strengthened_lits = stats_.reeliminated = stats_.subsumptions = stats_.provisional_subsumptions = 0;
    stats_.full_checks = stats_.half_checks = stats_.eliminated_vars = stats_.clauses_added = 0;
    stats_.clauses_removed = stats_.resolvents_removed = stats_.elim_calls = 0;
    // Subsumption and re-elimination happen in each pass that gets this far, while new
    // eliminations wait for the phase: with a phase of 3 they run at checks 0, 3, 6 and so on.
    if (!run_subsumption() || !reeliminate_reappeared()) {
        return false;
    }
    const std::uint64_t phase = static_cast<std::uint64_t>(std::max(config_->elimination_phase, 1));
    if (s.stats_.checks % phase != 0) {
        return true;
    }
    // Repeats until nothing changes. Eliminations and subsumption can unblock or cheapen other
    // variables, and the loop ends once the heap is empty and the changed variables yield no more
    // clauses to check.
    for (;;) {
        if (!run_subsumption()) {
            return false;
        }
        while (!candidates_.empty()) {
            if (!run_subsumption()) {
                return false;
            }
            if (candidates_.empty()) {
                break;
            }
            int v = heap_pop();
            // Heap entries can be out of date, so every condition for elimination is tested again
            // at the pop.
            if (v >= s.num_vars() || step_of_var_[v] != -1 || !lbool_undef(s.assigns_[v]) || frozen_[v] ||
                blocked_[v] || in_root_units(v) || (config_->elimination_recent_vars_only && v < recent_start_)) {
                continue;
            }
            if (!eliminate_variable(v)) {
                return false;
            }
        }
        if (subsumer_queue_.empty()) {
            collect_changed_clauses();
        }
        if (subsumer_queue_.empty()) {
            break;
        }
    }
    // Units that the last eliminations produced are asserted before search.
    if (!flush_units()) {
        return false;
    }
    s.rebuild_order_heap();
    return true;
}

bool DpllPreprocessor::flush_units()
{
    DpllSolver &s = *solver_;
    if (root_units_.empty() && deep_units_.empty()) {
        return true;
    }
    // Queued units hold without any selector, so they are asserted at level 0; reopen_selectors()
    // then restores the levels given up here.
    s.backtrack(0);
    for (DpllClause *u : root_units_) {
        // A unit clause may have been removed or stored since it was queued.
        if (state_of(u) != ACTIVE) {
            continue;
        }
        bool has_true = false, all_false = true;
        for (int l : *u) {
            lbool v = s.value_of_lit(l);
            has_true = has_true || v == l_True;
            all_false = all_false && v == l_False;
        }
        if (has_true) {
            continue;
        }
        // An empty or fully false clause at level 0 means that the problem has no solution.
        if (u->size() == 0 || all_false) {
            return false;
        }
        // The clause itself is passed as the reason for its first literal.
        s.enqueue((*u)[0], u);
    }
    if (DpllClause *confl = s.propagate()) {
        release_clause(confl);
        return false;
    }
    if (!reopen_selectors()) {
        return false;
    }
    release_all(root_units_);
    // These were never enqueued: after the backtrack their second literal is open again, and the
    // ordinary watches handle them.
    release_all(deep_units_);
    return true;
}

bool DpllPreprocessor::assert_engine_units()
{
    DpllSolver &s = *solver_;
    if (s.pending_lemmas_.empty()) {
        return true;
    }
    if (!s.flush_pending_clauses()) {
        return false;
    }
    if (DpllClause *confl = s.propagate()) {
        release_clause(confl);
        return false;
    }
    // The pending clauses may have taken the engine below its selectors.
    return reopen_selectors();
}

// Opens one level for each missing backtrack point, with that point's selector as the decision,
// until the decision level matches the number of points as preprocess() requires. At level 1 with
// 3 points, the selectors with index 1 and 2 are decided. Returns false on a conflict or when a
// selector already has a value.
bool DpllPreprocessor::reopen_selectors()
{
    DpllSolver &s = *solver_;
    for (int i = s.decision_level(); i < s.num_btpoints(); ++i) {
        int sel = s.btpoint_lits_[i];
        if (!lbool_undef(s.value_of_lit(sel))) {
            return false;
        }
        s.new_decision_level();
        s.enqueue(sel, nullptr);
        if (DpllClause *confl = s.propagate()) {
            release_clause(confl);
            return false;
        }
    }
    return true;
}

void DpllPreprocessor::sweep_satisfied()
{
    DpllSolver &s = *solver_;
    // Starts where the last sweep stopped, so each trail literal is handled once unless sweep_pos_
    // is set back.
    for (std::size_t i = sweep_pos_; i < s.trail_.size(); ++i) {
        int l = s.trail_[i];
        std::vector<DpllClause *> list;
        // The list is taken out whole, because the loop may put clauses back under the same
        // literal. Each clause's list reference then goes to the helper called, or back into the
        // new list.
        list.swap(occurrences_[l]);
        stale_[l] = 0;
        for (DpllClause *c : list) {
            // The clause left earlier and only this list's reference remained to be dropped.
            if (state_of(c) != ACTIVE) {
                release_clause(c);
                continue;
            }
            int level = 0, unit = lit_Undef;
            switch (classify(c, level, unit)) {
            case 3:
                set_aside_locked(c, std::min<int>(level, static_cast<int>(set_aside_.size()) - 1), true);
                break;
            case 4:
                remove_clause(c, true);
                break;
            case 2:
                set_aside_detached(c, std::min<int>(level, static_cast<int>(set_aside_.size()) - 1), true);
                break;
            default:
                // Not satisfied (the literal's clause lost it): keep it listed.
                occurrences_[l].push_back(c);
                break;
            }
        }
        changed_[lit_var(l)] = true;
        sweep_pos_ = i + 1;
    }
}

void DpllPreprocessor::purge_removed_clauses()
{
    // Keeps active clauses and those that carry no preprocessor state. DELETED ones are released;
    // for the other states the reference was already passed on or released when the state was set,
    // so releasing it here would drop one too many.
    std::vector<DpllClause *> &list = solver_->clauses_;
    std::size_t j = 0;
    for (DpllClause *c : list) {
        if (!c->extended()) {
            list[j++] = c;
            continue;
        }
        ClauseState st = state_of(c);
        if (st == ACTIVE) {
            list[j++] = c;
        } else if (st == DELETED) {
            release_clause(c);
        }
    }
    list.resize(j);
}

void DpllPreprocessor::remove_obsolete_learnts()
{
    DpllSolver &s = *solver_;
    std::vector<DpllClause *> &learnts = s.learnts_;
    std::size_t j = 0;
    int removed = 0;
    // A clause satisfied by the assignment goes only when the assignment
    // has grown since the last pass: a theory lemma removed here is
    // retracted, and the theory makes it again at its next check, satisfied
    // by the same literals; with a pass at every base-level simplification
    // the same lemmas would go and come back for ever.
    const bool new_facts = s.trail_.size() != obsolete_trail_size_;
    // Updated even if nothing is removed, so the next pass compares with this one.
    obsolete_trail_size_ = s.trail_.size();
    for (DpllClause *c : learnts) {
        // A lemma still waiting in the pending list is referred to from
        // there; it goes only after the flush has asserted it.
        bool keep = c->lbd() == 1 || c->lbd() == 2 || is_locked(c) ||
                    std::find(s.pending_lemmas_.begin(), s.pending_lemmas_.end(), c) != s.pending_lemmas_.end();
        if (!keep) {
            // A learnt clause that mentions an eliminated variable is obsolete whatever the
            // assignment, since that variable is no longer part of the problem.
            bool obsolete = std::any_of(c->begin(), c->end(), [this, &s, new_facts](int l) {
                return (new_facts && s.value_of_lit(l) == l_True) || step_of_var_[lit_var(l)] != -1;
            });
            // The engine can refuse the removal, and then the clause stays in the list.
            if (obsolete && s.remove_clause(c, true)) {
                ++removed;
                continue;
            }
        }
        learnts[j++] = c;
    }
    learnts.resize(j);
    if (s.logger_->verbosity >= obsolete_log_level_) {
        std::ostringstream msg;
        msg << "We could remove " << removed << " learnt clauses that now have become obsolete ..";
        log_line(obsolete_log_level_, msg.str());
    }
}

void DpllPreprocessor::print_statistics(double seconds, bool unsat)
{
    DpllSolver &s = *solver_;
    if (s.logger_->verbosity < 2) {
        return;
    }
    std::ostringstream msg;
    auto line = [&msg](const char *label, std::uint64_t v) { msg << label << v << " ..\n"; };
    line("#nr of calls to the elimination method: ", stats_.elim_calls);
    line("#eliminated var: ", stats_.eliminated_vars);
    // Widened before adding, so that the sum cannot overflow a narrower counter type.
    line("#total subsumption calls: ", std::uint64_t(stats_.full_checks) + stats_.half_checks);
    line("#half: ", stats_.half_checks);
    line("#full: ", stats_.full_checks);
    line("#subsumbtions: ", stats_.subsumptions);
    line("#provisional subsumbtions: ", stats_.provisional_subsumptions);
    line("#strenhtend lits: ", stats_.strengthened_lits);
    line("#resolvants_removed: ", stats_.resolvents_removed);
    line("#clause_added: ", stats_.clauses_added);
    line("#clause_removed: ", stats_.clauses_removed);
    msg << "Elapsed Time (" << std::fixed << std::setprecision(3) << seconds << " s) ..\n";
    msg << "Result (vars: " << s.order_size() << ", clauses: " << s.clauses_.size() << ")";
    log_line(2, msg.str());
    if (unsat) {
        log_line(2, "Simplification resulted in UNSAT classification ..");
    }
}

} // namespace qsol
