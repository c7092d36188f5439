// The DPLL preprocessor: clause bookkeeping, the preprocessing pass,
// subsumption and strengthening, variable elimination, re-elimination of
// reappearing variables, model extension, and the set-aside clauses of
// backtrack points.
#include "smt/dpll/DpllPreprocessor.h"

#include "smt/dpll/DpllSolver.h"
#include "smt/utils/ProcStats.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace qsol {

namespace {

std::uint32_t abstraction_of(const DpllClause *c)
{
    std::uint32_t a = 0;
    for (int l : *c) {
        a |= 1u << (lit_var(l) & 31);
    }
    return a;
}

void set_abstraction(DpllClause *c) { c->set_abstraction(abstraction_of(c)); }

void release_all(std::vector<DpllClause *> &list)
{
    for (DpllClause *c : list) {
        release_clause(c);
    }
    list.clear();
}

// Keeps the entries for which keep() holds, in order; the others lose the
// list's reference.
template <typename Keep> void filter_list(std::vector<DpllClause *> &list, Keep keep)
{
    std::size_t j = 0;
    for (DpllClause *c : list) {
        if (keep(c)) {
            list[j++] = c;
        } else {
            release_clause(c);
        }
    }
    list.resize(j);
}

void push_unit(std::vector<DpllClause *> &list, DpllClause *c)
{
    c->ref();
    list.push_back(c);
}

} // namespace

// --- steps

DpllPreprocessor::RewriteStep::~RewriteStep() = default;

DpllPreprocessor::VariableEliminationStep::~VariableEliminationStep() { release_all(resolvents); }

void DpllPreprocessor::VariableEliminationStep::assign_value()
{
    DpllSolver *s = owner->solver_;
    std::vector<DpllClause *> &pos = owner->stored_pos_[var];
    std::vector<DpllClause *> &neg = owner->stored_neg_[var];
    const bool use_neg = neg.size() < pos.size();
    const std::vector<DpllClause *> &list = use_neg ? neg : pos;
    const lbool fix = use_neg ? l_False : l_True;
    const lbool dflt = use_neg ? l_True : l_False;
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
        steps_[s]->active = false;
    }
}

void DpllPreprocessor::set_state(DpllClause *c, ClauseState st)
{
    c->pp_state() = (c->pp_state() & ~STATE_MASK) | st;
}

void DpllPreprocessor::set_frozen(int var, bool flag)
{
    frozen_[var] = flag;
    if (flag && step_of_var_[var] != -1) {
        note_reappeared(var);
    }
}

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
    int s = c->scope_var_or_none();
    if (s < 0 || s >= solver_->num_vars()) {
        return 0;
    }
    return std::max(solver_->levels_[s], 0);
}

inline bool DpllPreprocessor::is_locked(DpllClause *c) const
{
    const unsigned n = c->size();
    if (n == 0) {
        return false;
    }
    const DpllSolver &s = *solver_;
    const int l0 = (*c)[0];
    if (s.reasons_[lit_var(l0)] == c && (s.value_of_lit(l0) == l_True || s.proofs_on_)) {
        return true;
    }
    if (n != 2) {
        return false;
    }
    const int l1 = (*c)[1];
    return s.reasons_[lit_var(l1)] == c && (s.value_of_lit(l1) == l_True || s.proofs_on_);
}

int DpllPreprocessor::classify(DpllClause *c, int &level, int &unit)
{
    ++stamp_;
    int n_true = 0, n_undef = 0;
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
    unit = (n_true == 0 && n_undef == 1) ? undef_lit : lit_Undef;
    if (n_true == 0) {
        return 0;
    }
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
    if (!c->extended() || state_of(c) != ACTIVE) {
        return;
    }
    set_state(c, DELETED);
    detach_occurrences(c);
}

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
    if (!stale_[lit]) {
        stale_[lit] = 1;
        stale_literals_.push_back(lit);
    }
}

void DpllPreprocessor::detach_occurrences(DpllClause *c)
{
    ++stats_.clauses_removed;
    for (int l : *c) {
        int v = lit_var(l);
        --occurrence_count_[l];
        update_candidate(v);
        mark_stale(l);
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
        if (static_cast<std::size_t>(l) < stale_.size()) {
            clean_list(l);
        }
    }
    stale_literals_.clear();
}

void DpllPreprocessor::queue_for_subsumption(DpllClause *c)
{
    if (clause_size_limit_ != 0 && c->size() >= subsumption_size_limit_) {
        return;
    }
    c->ref();
    subsumer_queue_.push_back(c);
}

// --- candidate heap (cheapest variable first)

void DpllPreprocessor::heap_up(int pos)
{
    int v = candidates_[pos];
    std::int64_t cv = cost(v);
    while (pos > 0) {
        int parent = (pos - 1) / 2;
        int pv = candidates_[parent];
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
    if (c->size() > 1) {
        solver_->detach_clause(c);
    }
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
    set_aside_[level].push_back(c);
    detach_occurrences(c);
    if (release) {
        release_clause(c);
    }
}

void DpllPreprocessor::set_aside_locked(DpllClause *c, int level, bool release)
{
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
    purge_removed_clauses();
    remove_obsolete_learnts();
    double seconds = get_cpu_time() - start;
    const std::uint64_t phase = static_cast<std::uint64_t>(std::max(config_->elimination_phase, 1));
    if ((stats_.eliminated_vars || stats_.subsumptions || stats_.provisional_subsumptions ||
         stats_.strengthened_lits || stats_.clauses_removed) &&
        solver_->stats_.checks % phase == 0) {
        print_statistics(seconds, !ok);
    }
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
    if (!flush_units()) {
        return false;
    }
    clean_stale_lists();
    stats_.strengthened_lits = stats_.reeliminated = stats_.subsumptions = stats_.provisional_subsumptions = 0;
    stats_.full_checks = stats_.half_checks = stats_.eliminated_vars = stats_.clauses_added = 0;
    stats_.clauses_removed = stats_.resolvents_removed = stats_.elim_calls = 0;
    if (!run_subsumption() || !reeliminate_reappeared()) {
        return false;
    }
    const std::uint64_t phase = static_cast<std::uint64_t>(std::max(config_->elimination_phase, 1));
    if (s.stats_.checks % phase != 0) {
        return true;
    }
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
    s.backtrack(0);
    for (DpllClause *u : root_units_) {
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
        if (u->size() == 0 || all_false) {
            return false;
        }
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
    for (std::size_t i = sweep_pos_; i < s.trail_.size(); ++i) {
        int l = s.trail_[i];
        std::vector<DpllClause *> list;
        list.swap(occurrences_[l]);
        stale_[l] = 0;
        for (DpllClause *c : list) {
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
    obsolete_trail_size_ = s.trail_.size();
    for (DpllClause *c : learnts) {
        // A lemma still waiting in the pending list is referred to from
        // there; it goes only after the flush has asserted it.
        bool keep = c->lbd() == 1 || c->lbd() == 2 || is_locked(c) ||
                    std::find(s.pending_lemmas_.begin(), s.pending_lemmas_.end(), c) != s.pending_lemmas_.end();
        if (!keep) {
            bool obsolete = std::any_of(c->begin(), c->end(), [this, &s, new_facts](int l) {
                return (new_facts && s.value_of_lit(l) == l_True) || step_of_var_[lit_var(l)] != -1;
            });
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

// --- subsumption and strengthening

void DpllPreprocessor::collect_changed_clauses()
{
    const int n = solver_->num_vars();
    for (int v = 0; v < n; ++v) {
        if (!changed_[v] || step_of_var_[v] != -1) {
            continue;
        }
        for (int l : {2 * v, 2 * v + 1}) {
            for (DpllClause *c : occurrences_[l]) {
                if (state_of(c) == ACTIVE && !(c->pp_state() & QUEUED_BIT)) {
                    std::size_t before = subsumer_queue_.size();
                    queue_for_subsumption(c);
                    if (subsumer_queue_.size() != before) {
                        c->pp_state() |= QUEUED_BIT;
                    }
                }
            }
        }
        changed_[v] = false;
    }
    for (DpllClause *c : subsumer_queue_) {
        c->pp_state() &= ~QUEUED_BIT;
    }
}

int DpllPreprocessor::subsumption_test(DpllClause *c, DpllClause *d)
{
    DpllSolver &s = *solver_;
    const int sc = c->scope_var_or_none(), sd = d->scope_var_or_none();
    const int lc = scope_level(c);
    int flip = lit_Undef;
    const unsigned nd = d->size();
    for (int x : *c) {
        int v = lit_var(x);
        if (v == sc) {
            continue;
        }
        if (s.value_of_lit(x) == l_False && s.levels_[v] <= lc) {
            continue;
        }
        if (nd == 0) {
            return lit_Error;
        }
        if (x == (*d)[0]) {
            continue;
        }
        if (flip == lit_Undef && sd >= sc) {
            bool found = false;
            for (unsigned i = 0; i < nd; ++i) {
                if ((*d)[i] == lit_neg(x)) {
                    flip = x;
                    found = true;
                    break;
                }
                if ((*d)[i] == x) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                return lit_Error;
            }
        } else {
            bool found = false;
            for (unsigned i = 1; i < nd; ++i) {
                if ((*d)[i] == x) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                return lit_Error;
            }
        }
    }
    if (sd < sc) {
        return mk_lit(sc, false);
    }
    return flip;
}

bool DpllPreprocessor::run_subsumption()
{
    for (std::size_t qi = 0; qi < subsumer_queue_.size(); ++qi) {
        DpllClause *c = subsumer_queue_[qi];
        subsumer_queue_[qi] = nullptr;
        bool alive = c->refcount() > 1;
        release_clause(c);
        if (!alive || state_of(c) != ACTIVE || c->size() == 0) {
            continue;
        }
        int b = lit_var((*c)[0]);
        for (int l : *c) {
            int v = lit_var(l);
            if (occurrence_count_[2 * v] + occurrence_count_[2 * v + 1] <
                occurrence_count_[2 * b] + occurrence_count_[2 * b + 1]) {
                b = v;
            }
        }
        // Occurrence lists of the literals of b, the one c does not contain first.
        int lit_b = 2 * b;
        for (int l : *c) {
            if (lit_var(l) == b) {
                lit_b = l;
            }
        }
        const int lists[2] = {lit_neg(lit_b), lit_b};
        clean_list(lists[0]);
        clean_list(lists[1]);
        // Problem clauses keep their abstraction in the clause record; the
        // strengthening below brings it up to date.
        const std::uint32_t ca = c->abstraction();
        const int sc = c->scope_var_or_none();
        for (int which = 0; which < 2; ++which) {
            std::vector<DpllClause *> &occ = occurrences_[lists[which]];
            for (std::size_t i = 0; i < occ.size(); ++i) {
                DpllClause *d = occ[i];
                if ((clause_size_limit_ != 0 && d->size() >= subsumption_size_limit_) ||
                    state_of(d) != ACTIVE || d == c || is_locked(d)) {
                    continue;
                }
                if (d->size() < c->size() || d->size() > subsumption_size_limit_ || d->size() == 1 ||
                    (ca & ~d->abstraction()) != 0) {
                    ++stats_.half_checks;
                    continue;
                }
                ++stats_.full_checks;
                int h = subsumption_test(c, d);
                if (h == lit_Error) {
                    continue;
                }
                if (h == lit_Undef) {
                    ++stats_.subsumptions;
                    remove_clause(d, false);
                } else if (sc >= 0 && h == mk_lit(sc, false)) {
                    ++stats_.provisional_subsumptions;
                    set_aside_detached(d, solver_->decision_level(), false);
                } else {
                    ++stats_.strengthened_lits;
                    d->ref();
                    bool ok = remove_literal(d, lit_neg(h));
                    if (!ok) {
                        release_clause(d);
                        for (std::size_t k = qi + 1; k < subsumer_queue_.size(); ++k) {
                            release_clause(subsumer_queue_[k]);
                        }
                        subsumer_queue_.clear();
                        return false;
                    }
                    bool left = i >= occ.size() || occ[i] != d;
                    release_clause(d);
                    if (left) {
                        --i;
                    }
                }
            }
        }
    }
    subsumer_queue_.clear();
    bool ok = flush_units();
    if (ok) {
        sweep_satisfied();
    }
    return ok;
}

bool DpllPreprocessor::unit_under_assignment(DpllClause *c) const
{
    if (c->size() == 0 || !lbool_undef(solver_->value_of_lit((*c)[0]))) {
        return false;
    }
    for (unsigned i = 1; i < c->size(); ++i) {
        if (solver_->value_of_lit((*c)[i]) != l_False) {
            return false;
        }
    }
    return true;
}

bool DpllPreprocessor::remove_literal(DpllClause *d, int lit)
{
    DpllSolver &s = *solver_;
    if (is_locked(d) && s.reasons_[lit_var(lit)] == d) {
        return false;
    }
    queue_for_subsumption(d);
    if (d->size() > 1) {
        s.detach_clause(d);
    }
    const unsigned n = d->size();
    unsigned pos = 0;
    while (pos < n && (*d)[pos] != lit) {
        ++pos;
    }
    // Literals and the trailing words move down by one.
    const unsigned trailer = d->extended() ? 5 : 3;
    for (unsigned k = pos; k + 1 < n + trailer; ++k) {
        d->w[k] = d->w[k + 1];
    }
    d->header = (d->header & 0xFF000000u) | (n - 1);
    set_abstraction(d);
    std::vector<DpllClause *> &occ = occurrences_[lit];
    auto it = std::find(occ.begin(), occ.end(), d);
    if (it != occ.end()) {
        occ.erase(it);
        release_clause(d);
    }
    --occurrence_count_[lit];
    update_candidate(lit_var(lit));
    blocked_[lit_var(lit)] = false;
    if (d->size() == 1) {
        int u = (*d)[0];
        if (s.decision_level() == 0) {
            lbool v = s.value_of_lit(u);
            if (lbool_undef(v)) {
                s.enqueue(u, nullptr);
                DpllClause *confl = s.propagate();
                if (confl) {
                    release_clause(confl);
                    return false;
                }
                return true;
            }
            return v == l_True;
        }
        if (s.btpoint_vars_.find(lit_var(u)) != s.btpoint_vars_.end()) {
            return false;
        }
        push_unit(root_units_, d);
        return true;
    }
    s.sort_watch_order(d->begin(), d->size());
    s.attach_clause(d);
    if (unit_under_assignment(d)) {
        int l1 = s.levels_[lit_var((*d)[1])];
        if (l1 == s.decision_level()) {
            s.enqueue((*d)[0], d);
            DpllClause *confl = s.propagate();
            if (confl) {
                release_clause(confl);
                return false;
            }
            return true;
        }
        if (l1 == 0) {
            push_unit(root_units_, d);
        } else {
            push_unit(deep_units_, d);
        }
    }
    return true;
}

// --- elimination

void DpllPreprocessor::stamp_literals(const DpllClause *c)
{
    ++stamp_;
    for (int l : *c) {
        lit_stamp_[l] = stamp_;
    }
}

int DpllPreprocessor::resolvent_size(DpllClause *p, DpllClause *n, int v, bool &tautology)
{
    DpllClause *longer = p->size() >= n->size() ? p : n;
    DpllClause *shorter = longer == p ? n : p;
    stamp_literals(longer);
    int size = static_cast<int>(longer->size()) - 1;
    tautology = false;
    for (int l : *shorter) {
        if (lit_var(l) == v) {
            continue;
        }
        if (lit_stamp_[lit_neg(l)] == stamp_) {
            tautology = true;
            return size;
        }
        if (lit_stamp_[l] != stamp_) {
            ++size;
        }
    }
    return size;
}

bool DpllPreprocessor::build_resolvent(DpllClause *p, DpllClause *n, int v, std::vector<int> &out)
{
    DpllClause *shorter = n->size() <= p->size() ? n : p;
    DpllClause *other = shorter == n ? p : n;
    out.clear();
    stamp_literals(other);
    for (int l : *shorter) {
        if (lit_var(l) == v) {
            continue;
        }
        if (lit_stamp_[lit_neg(l)] == stamp_) {
            return false;
        }
        if (lit_stamp_[l] != stamp_) {
            out.push_back(l);
        }
    }
    for (int l : *other) {
        if (lit_var(l) != v) {
            out.push_back(l);
        }
    }
    return true;
}

DpllClause *DpllPreprocessor::make_resolvent(DpllClause *p, DpllClause *n, const std::vector<int> &lits,
                                             bool &failed)
{
    DpllSolver &s = *solver_;
    // Carved from the engine's record blocks like every problem clause, so
    // that watchers name it without a slot.
    DpllClause *r = s.records_.make(true, s.next_clause_id_++, lits.data(), lits.size(), false, false);
    r->scope_var() = std::max(p->scope_var_or_none(), n->scope_var_or_none());
    set_abstraction(r);
    bool any_true = false, all_false = true;
    for (int l : lits) {
        lbool val = s.value_of_lit(l);
        any_true = any_true || val == l_True;
        all_false = all_false && val == l_False;
    }
    set_state(r, any_true ? INACTIVE : ACTIVE);
    failed = failed || lits.empty() || all_false;
    return r;
}

void DpllPreprocessor::add_resolvent(DpllClause *r)
{
    ClauseState st = state_of(r);
    if (r->size() == 1 && st == ACTIVE) {
        // A unit resolvent waits for the next flush at level 0; it stays a
        // problem clause so that its variable keeps an occurrence.
        push_unit(root_units_, r);
        solver_->clauses_.push_back(r);
        ++stats_.clauses_added;
        attach_occurrences(r);
        return;
    }
    if (st == INACTIVE) {
        set_aside_.back().push_back(r);
        return;
    }
    if (st != ACTIVE) {
        release_clause(r);
        return;
    }
    attach_new_clause(r);
    attach_occurrences(r);
}

void DpllPreprocessor::attach_new_clause(DpllClause *c)
{
    DpllSolver &s = *solver_;
    s.sort_watch_order(c->begin(), c->size());
    if (unit_under_assignment(c)) {
        if (c->size() > 1 && s.levels_[lit_var((*c)[1])] != 0) {
            push_unit(deep_units_, c);
        } else {
            push_unit(root_units_, c);
        }
    }
    ++stats_.clauses_added;
    if (c->size() > 1) {
        s.attach_clause(c);
    }
    s.clauses_.push_back(c);
}

bool DpllPreprocessor::eliminate_variable(int v)
{
    ++stats_.elim_calls;
    const int pos_lit = 2 * v, neg_lit = 2 * v + 1;
    if (occurrence_count_[neg_lit] > 10 && occurrence_count_[pos_lit] > 10) {
        blocked_[v] = true;
        return true;
    }
    clean_list(pos_lit);
    clean_list(neg_lit);
    // Read in place: resolvents never contain v, and no variable is made
    // meanwhile, so neither list changes until they are stored.
    const std::vector<DpllClause *> &pos_list = occurrences_[pos_lit], &neg_list = occurrences_[neg_lit];
    const PairLists pairs = {{&pos_list, &neg_list}};
    const std::uint64_t total =
        static_cast<std::uint64_t>(occurrence_count_[pos_lit]) + static_cast<std::uint64_t>(occurrence_count_[neg_lit]);
    if (!resolvents_fit(pairs, v, 0, total)) {
        blocked_[v] = true;
        return true;
    }
    ++stats_.eliminated_vars;
    auto *step = new VariableEliminationStep(this, v);
    steps_.push_back(step);
    rewrite_trail_.push_back(step);
    bool failed = add_resolvents(step, pairs);
    store_occurrences(v, neg_list, pos_list);
    step_of_var_[v] = static_cast<int>(steps_.size()) - 1;
    remove_candidate(v); // eliminated variables never stay candidates
    return !failed;
}

bool DpllPreprocessor::resolvents_fit(const PairLists &pairs, int v, std::uint64_t k, std::uint64_t total)
{
    for (const auto &[first, second] : pairs) {
        for (DpllClause *a : *first) {
            for (DpllClause *b : *second) {
                bool taut = false;
                int size = resolvent_size(a, b, v, taut);
                if (taut) {
                    continue;
                }
                ++k;
                if (k > total + grow_limit_ ||
                    (clause_size_limit_ != 0 && static_cast<std::uint32_t>(size) > clause_size_limit_)) {
                    return false;
                }
            }
        }
    }
    return true;
}

bool DpllPreprocessor::add_resolvents(VariableEliminationStep *step, const PairLists &pairs)
{
    const int pos_lit = 2 * step->var;
    bool failed = false;
    std::vector<int> &lits = resolvent_lits_;
    for (const auto &[first, second] : pairs) {
        for (DpllClause *a : *first) {
            for (DpllClause *b : *second) {
                DpllClause *p = std::find(a->begin(), a->end(), pos_lit) != a->end() ? a : b;
                DpllClause *n = p == a ? b : a;
                if (!build_resolvent(p, n, step->var, lits)) {
                    continue;
                }
                DpllClause *r = make_resolvent(p, n, lits, failed);
                r->ref();
                step->resolvents.push_back(r);
                add_resolvent(r);
            }
        }
    }
    return failed;
}

void DpllPreprocessor::store_occurrences(int v, const std::vector<DpllClause *> &neg,
                                         const std::vector<DpllClause *> &pos)
{
    // The occurrence lists' references pass to the stored lists (room made
    // at once for a first elimination).
    if (stored_neg_[v].empty()) {
        stored_neg_[v].reserve(neg.size());
    }
    if (stored_pos_[v].empty()) {
        stored_pos_[v].reserve(pos.size());
    }
    for (DpllClause *n : neg) {
        store_eliminated(n, true);
        stored_neg_[v].push_back(n);
    }
    for (DpllClause *p : pos) {
        store_eliminated(p, true);
        stored_pos_[v].push_back(p);
    }
    occurrences_[2 * v].clear();
    occurrences_[2 * v + 1].clear();
}

void DpllPreprocessor::remove_candidate(int v)
{
    if (candidate_pos_[v] < 0) {
        return;
    }
    int pos = candidate_pos_[v];
    int last = candidates_.back();
    candidates_.pop_back();
    candidate_pos_[v] = -1;
    if (last != v) {
        candidates_[pos] = last;
        candidate_pos_[last] = pos;
        heap_up(pos);
        heap_down(candidate_pos_[last]);
    }
}

// --- re-elimination and model extension

void DpllPreprocessor::complete_model()
{
    for (auto it = rewrite_trail_.rbegin(); it != rewrite_trail_.rend(); ++it) {
        if ((*it)->active) {
            (*it)->assign_value();
        }
    }
}

bool DpllPreprocessor::reeliminate_reappeared()
{
    DpllSolver &s = *solver_;
    if (first_reappeared_ == -1) {
        return true;
    }
    bool ok = assert_engine_units();
    stats_.reelim_calls = stats_.not_reappeared = stats_.reeliminated = stats_.not_reeliminated = 0;
    std::size_t i = static_cast<std::size_t>(step_of_var_[first_reappeared_]);
    if (s.logger_->verbosity >= 2) {
        std::ostringstream msg;
        msg << "Starting an elimination at step " << i << " ..";
        log_line(2, msg.str());
    }
    bool unsat = !ok;
    for (; ok && i < steps_.size(); ++i) {
        VariableEliminationStep *step = steps_[i];
        if (!step->active) {
            continue;
        }
        int v = step->var;
        bool force =
            !lbool_undef(s.assigns_[v]) || in_root_units(v) || frozen_[v] || !config_->try_reelimination;
        bool conflict = false;
        if (!reeliminate(step, force, conflict) && conflict) {
            unsat = true;
        }
        if (v == last_reappeared_) {
            break;
        }
    }
    if (s.logger_->verbosity >= 2) {
        std::ostringstream m1, m2, m3, m4, m5, m6, m7;
        m1 << "Stopped @ elimination step " << i << " / " << steps_.size() << " ..";
        m2 << "#Rewrite Trail Size: " << steps_.size();
        m3 << "#of reliminate calls made: " << stats_.reelim_calls;
        m4 << "#nr that did not reappear: " << stats_.not_reappeared;
        m5 << "#reeliminated: " << stats_.reeliminated << " ..";
        m6 << "#not_reeliminated: " << stats_.not_reeliminated;
        m7 << "#UNSAT: " << (unsat ? 1 : 0) << " ..";
        for (auto *m : {&m1, &m2, &m3, &m4, &m5, &m6, &m7}) {
            log_line(2, m->str());
        }
    }
    first_reappeared_ = -1;
    last_reappeared_ = -1;
    if (!flush_units() || unsat) {
        return false;
    }
    if (DpllClause *confl = s.propagate()) {
        release_clause(confl);
        return false;
    }
    return run_subsumption();
}

bool DpllPreprocessor::reeliminate(VariableEliminationStep *step, bool force, bool &conflict)
{
    const int v = step->var;
    const int pos_lit = 2 * v, neg_lit = 2 * v + 1;
    if (occurrence_count_[pos_lit] + occurrence_count_[neg_lit] == 0 && !force) {
        ++stats_.not_reappeared;
        return true;
    }
    ++stats_.reelim_calls;
    clean_list(pos_lit);
    clean_list(neg_lit);
    const std::vector<DpllClause *> new_pos = occurrences_[pos_lit], new_neg = occurrences_[neg_lit];
    std::vector<DpllClause *> &old_pos = stored_pos_[v], &old_neg = stored_neg_[v];
    // The new pairs: (P', N'), (N, P'), (P, N').
    const PairLists pairs = {{&new_pos, &new_neg}, {&old_neg, &new_pos}, {&old_pos, &new_neg}};
    const std::uint64_t total = new_pos.size() + new_neg.size() + old_pos.size() + old_neg.size();
    if (force || !resolvents_fit(pairs, v, step->resolvents.size(), total)) {
        return bring_back(step, conflict);
    }
    bool failed = add_resolvents(step, pairs);
    ++stats_.reeliminated;
    // The new clauses join the stored ones.
    store_occurrences(v, {}, new_pos);
    store_occurrences(v, new_neg, {});
    conflict = conflict || failed || !assert_engine_units();
    return !conflict;
}

bool DpllPreprocessor::bring_back(VariableEliminationStep *step, bool &conflict)
{
    DpllSolver &s = *solver_;
    const int v = step->var;
    step_of_var_[v] = -1;
    conflict = restore_stored(v) || conflict;
    step->active = false;
    if (!s.heap_contains(v) && s.decision_[v]) {
        s.heap_insert(v);
    }
    for (DpllClause *r : step->resolvents) {
        if (state_of(r) == ACTIVE && !is_locked(r)) {
            remove_clause(r, false);
        }
    }
    release_all(step->resolvents);
    blocked_[v] = true;
    update_candidate(v);
    ++stats_.not_reeliminated;
    return false;
}

bool DpllPreprocessor::restore_stored(int v)
{
    bool falsified = false;
    for (auto *list : {&stored_neg_[v], &stored_pos_[v]}) {
        for (DpllClause *c : *list) {
            int level = 0, unit = lit_Undef;
            switch (classify(c, level, unit)) {
            case 2:
            case 3:
                set_state(c, INACTIVE);
                set_aside_[std::min<int>(level, static_cast<int>(set_aside_.size()) - 1)].push_back(c);
                break;
            case 4:
                set_state(c, DELETED);
                release_clause(c);
                break;
            default: {
                set_state(c, ACTIVE);
                bool all_false = std::all_of(c->begin(), c->end(),
                                             [this](int l) { return solver_->value_of_lit(l) == l_False; });
                attach_new_clause(c);
                attach_occurrences(c);
                falsified = falsified || all_false;
                break;
            }
            }
        }
        list->clear();
    }
    return falsified;
}

void DpllPreprocessor::compact_trail()
{
    std::size_t j = 0;
    for (VariableEliminationStep *s : steps_) {
        if (s->active) {
            step_of_var_[s->var] = static_cast<int>(j);
            steps_[j++] = s;
        }
    }
    steps_.resize(j);
    std::size_t k = 0;
    for (RewriteStep *s : rewrite_trail_) {
        if (s->active) {
            rewrite_trail_[k++] = s;
        } else {
            delete s;
        }
    }
    rewrite_trail_.resize(k);
}

// --- backtrack points

void DpllPreprocessor::push() { set_aside_.emplace_back(); }

void DpllPreprocessor::pop()
{
    DpllSolver &s = *solver_;
    const int a = lit_var(s.btpoint_lits_.back());
    obsolete_trail_size_ = SIZE_MAX;
    auto of_scope = [a](DpllClause *c) { return c->scope_var_or_none() == a; };
    filter_list(deep_units_, [&](DpllClause *c) { return !of_scope(c); });
    filter_list(root_units_, [&](DpllClause *c) { return !of_scope(c); });
    filter_list(subsumer_queue_, [&](DpllClause *c) { return !of_scope(c); });
    const int n = static_cast<int>(occurrences_.size() / 2);
    for (int v = 0; v < n; ++v) {
        for (int l : {2 * v + 1, 2 * v}) {
            filter_list(occurrences_[l], [&](DpllClause *c) { return state_of(c) == ACTIVE && !of_scope(c); });
            stale_[l] = 0;
        }
    }
    stale_literals_.clear();
    for (VariableEliminationStep *step : steps_) {
        filter_list(step->resolvents, [&](DpllClause *c) { return !of_scope(c); });
    }
    for (auto *lists : {&stored_neg_, &stored_pos_}) {
        for (auto &list : *lists) {
            filter_list(list, [&](DpllClause *c) { return !of_scope(c); });
        }
    }
    // The newest set-aside list.
    std::vector<DpllClause *> newest;
    newest.swap(set_aside_.back());
    set_aside_.pop_back();
    if (set_aside_.empty()) {
        set_aside_.emplace_back();
    }
    std::vector<DpllClause *> kept;
    for (DpllClause *c : newest) {
        ClauseState st = state_of(c);
        if (of_scope(c)) {
            if (st == LOCKED && c->size() > 1) {
                s.detach_clause(c);
            }
            set_state(c, DELETED);
            release_clause(c);
            continue;
        }
        int level = 0, unit = lit_Undef;
        int cls = classify(c, level, unit);
        if (st == INACTIVE) {
            if (cls == 2) {
                kept.push_back(c);
            } else if (cls == 3) {
                kept.push_back(c);
            } else if (cls == 4) {
                set_state(c, DELETED);
                release_clause(c);
            } else {
                set_state(c, ACTIVE);
                attach_new_clause(c);
                attach_occurrences(c);
            }
            continue;
        }
        // locked
        if (cls == 0 && unit == lit_Undef) {
            set_state(c, ACTIVE);
            s.clauses_.push_back(c);
            attach_occurrences(c);
        } else if (cls == 0) {
            s.resort_clause(c);
            s.enqueue(unit, c);
            kept.push_back(c);
        } else {
            kept.push_back(c);
        }
    }
    std::vector<DpllClause *> &target = set_aside_.back();
    target.insert(target.end(), kept.begin(), kept.end());
    sweep_pos_ = 0;
}

} // namespace qsol
