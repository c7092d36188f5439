// The top of the engine: the solve operations, the restart loop (geometric,
// Luby, Luby with an agility-adjusted unit, and restarts driven by a queue of
// recent learnt clauses' block distances), one search run step by step (pending clauses,
// propagation, selectors, theory checks and lemmas, maintenance,
// assumptions, decisions, the final theory check), the decision heuristic
// (VSIDS with random decisions and phase caching) and popping a backtrack
// point through its selector.
#include "smt/dpll/DpllSolver.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <iomanip>

namespace qsol {

namespace {
const std::string equals_line(77, '=');
}

double DpllSolver::luby(int i) const
{
    for (;;) {
        int k = 1;
        while (k < 32 && (1LL << k) - 1 < i) {
            ++k;
        }
        if ((1LL << k) - 1 == i) {
            return static_cast<double>(1LL << (k - 1));
        }
        i = i - static_cast<int>(1LL << (k - 1)) + 1;
    }
}

bool DpllSolver::solve_plain()
{
    budgets_on_ = false;
    conflict_budget_ = decision_budget_ = propagation_budget_ = 0;
    return run_search() == l_True;
}

bool DpllSolver::solve(const std::vector<int> &assumptions)
{
    budgets_on_ = false;
    conflict_budget_ = decision_budget_ = propagation_budget_ = 0;
    assumptions_ = assumptions;
    lbool r = run_search();
    assumptions_.clear();
    return r == l_True;
}

lbool DpllSolver::solve_limited(const std::vector<int> &assumptions, std::uint64_t conflict_budget,
                                std::uint64_t decision_budget, std::uint64_t propagation_budget)
{
    conflict_budget_ = conflict_budget;
    decision_budget_ = decision_budget;
    propagation_budget_ = propagation_budget;
    budgets_on_ = conflict_budget || decision_budget || propagation_budget;
    assumptions_ = assumptions;
    lbool r = run_search();
    assumptions_.clear();
    return r;
}

bool DpllSolver::budget_reached() const
{
    return budgets_on_ && ((conflict_budget_ && solve_conflicts_ >= conflict_budget_) ||
                           (decision_budget_ && solve_decisions_ >= decision_budget_) ||
                           (propagation_budget_ && solve_propagations_ >= propagation_budget_));
}

void DpllSolver::set_keep_assumption_levels(bool on)
{
    assert((!on || (!theory_manager_ && !preprocessor_ && !proofs_on_)) &&
           "kept assumption levels are for a plain engine");
    if (!on) {
        drop_kept_levels();
    }
    keep_assumption_levels_ = on;
}

void DpllSolver::set_keep_model_trail(bool on)
{
    if (!on) {
        drop_kept_levels();
    }
    keep_model_trail_ = on;
}

void DpllSolver::drop_model_trail()
{
    if (model_trail_kept_) {
        model_trail_kept_ = false;
        model_trail_assumptions_.clear();
        backtrack(std::min(decision_level(), num_btpoints()));
    }
}

void DpllSolver::drop_kept_levels()
{
    drop_model_trail();
    if (kept_assumptions_.empty()) {
        return;
    }
    kept_assumptions_.clear();
    backtrack(num_btpoints());
}

// The levels kept from the last search whose assumptions lead the new list
// stay open; the rest close.
void DpllSolver::reuse_kept_levels()
{
    std::size_t same = 0;
    const std::size_t n = std::min(kept_assumptions_.size(), assumptions_.size());
    while (same < n && kept_assumptions_[same] == assumptions_[same]) {
        ++same;
    }
    kept_assumptions_.clear();
    const int keep = num_btpoints() + static_cast<int>(same);
    if (decision_level() > keep) {
        backtrack(keep);
    }
}

// The kept trail of the last satisfiable search stays whole under the same
// assumptions; under others the levels of the assumptions the two lists
// share stay, the rest close.
void DpllSolver::reuse_model_trail()
{
    model_trail_kept_ = false;
    std::size_t same = 0;
    const std::size_t n = std::min(model_trail_assumptions_.size(), assumptions_.size());
    while (same < n && model_trail_assumptions_[same] == assumptions_[same]) {
        ++same;
    }
    const bool whole = same == model_trail_assumptions_.size() && same == assumptions_.size();
    model_trail_assumptions_.clear();
    const int keep = num_btpoints() + static_cast<int>(same);
    if (!whole && decision_level() > keep) {
        backtrack(keep);
    }
    chronological_floor_ = whole && chronological_ ? keep : -1;
}

// After a search that may keep its assumption levels: those open stay, the
// decisions above them close.
void DpllSolver::keep_assumption_levels_open()
{
    const int base = num_btpoints();
    const std::size_t open =
        std::min(static_cast<std::size_t>(std::max(decision_level() - base, 0)), assumptions_.size());
    backtrack(base + static_cast<int>(open));
    kept_assumptions_.assign(assumptions_.begin(), assumptions_.begin() + static_cast<std::ptrdiff_t>(open));
}

namespace {
std::atomic<std::uint64_t> process_decisions{0};
} // namespace

std::uint64_t DpllSolver::decisions_of_process() { return process_decisions.load(std::memory_order_relaxed); }

lbool DpllSolver::run_search()
{
    chronological_floor_ = -1;
    if (!kept_assumptions_.empty()) {
        reuse_kept_levels();
    }
    if (model_trail_kept_) {
        reuse_model_trail();
    }
    if (inconsistent_level_ >= 0) {
        drop_kept_levels();
        return l_False;
    }
    ++stats_.checks;
    preprocessed_in_solve_ = false;
    search_dirty_ = true;
    model_.clear();
    conflict_.clear();
    if (proof_) {
        proof_->release();
        proof_ = nullptr;
        proof_simplified_ = false;
    }
    const bool talk = logger_->verbosity >= 2;
    if (talk) {
        log(2) << equals_line;
        logger_->endl();
    }
    logger_->progress_tick();
    solve_conflicts_ = solve_decisions_ = solve_propagations_ = 0;
    std::uint32_t m = static_cast<std::uint32_t>(clauses_.size());
    if (talk) {
        log(2) << "searching (vars: " << order_size() << ", clauses: " << m << ")";
        logger_->endl();
    }
    reduce_interval_ = std::max<std::uint32_t>(m, 3000);
    max_learnts_ = m / 3 < 1000 ? 50000 : (m / 3) * 50;
    reduce_interval_inc_ = std::max<std::uint32_t>(m / 10, 500);
    const int initial = config_->restart_initial;
    switch (restart_strategy_) {
    case 1:
    case 2:
        luby_index_ = 1;
        luby_unit_ = initial;
        restart_limit_ = initial;
        break;
    case 3:
        restart_limit_ = 0;
        lbd_queue_.values.assign(100, 0);
        lbd_queue_.clear();
        break;
    default:
        restart_limit_ = initial;
        break;
    }
    lbool result;
    do {
        if (talk) {
            log(2) << "restarting (after " << solve_conflicts_ << " conflicts";
            if (restart_strategy_ == 2) {
                *logger_ << ", with agility " << std::setprecision(3) << agility_ << " and luby unit " << luby_unit_;
            }
            *logger_ << ")";
            logger_->endl();
        }
        result = static_cast<lbool>(search());
        switch (restart_strategy_) {
        case 2:
            if (agility_ >= config_->agility_limit) {
                luby_unit_ *= 2;
            } else if (agility_ <= config_->agility_limit_low) {
                luby_unit_ = std::max(luby_unit_ / 2, initial);
            }
            [[fallthrough]];
        case 1:
            ++luby_index_;
            restart_limit_ = static_cast<double>(luby_unit_) * luby(luby_index_);
            break;
        case 3:
            lbd_queue_.clear();
            break;
        default:
            restart_limit_ *= config_->restart_geometric_factor;
            break;
        }
        if (budget_reached()) {
            break;
        }
    } while (lbool_undef(result));
    if (talk) {
        log(2) << equals_line;
        logger_->endl();
    }
    if (result == l_True) {
        store_model();
        if (config_->minimize_model) {
            minimize_model();
        }
    }
    process_decisions.fetch_add(solve_decisions_, std::memory_order_relaxed);
    if (keep_assumption_levels_ && inconsistent_level_ < 0 && pending_lemmas_.empty()) {
        keep_assumption_levels_open();
    } else if (result == l_True && keep_model_trail_ && inconsistent_level_ < 0 && pending_lemmas_.empty() &&
               !preprocessor_ && !proofs_on_ && !allsat_mode_ && !allsat_hook_ && !config_->minimize_model) {
        model_trail_kept_ = true;
        model_trail_assumptions_ = assumptions_;
    } else {
        backtrack(num_btpoints());
    }
    return lbool_undef(result) ? l_Undef : result;
}

bool DpllSolver::learn_logged(DpllClause *confl, const char *what)
{
    if (logger_->verbosity >= 3) {
        log(3) << what << print_clause(confl);
        logger_->endl();
    }
    return learn_from_conflict(confl);
}

void DpllSolver::poll_termination()
{
    if (termination_test_) {
        termination_test_->test();
    }
    if (process_stop_requested()) {
        throw TerminationTest::terminated("interrupted");
    }
}

int DpllSolver::search()
{
    ++stats_.restarts;
    std::uint64_t c = 0;
    const int base = num_btpoints();
    for (;;) {
        check_point(c);
        if (inconsistent_level_ >= 0) {
            // a clause that a theory added at the base level (the bit-vector
            // definitions of an interface equality) met a conflict there
            return l_False;
        }
        if (budget_reached()) {
            // (kept assumption levels close at the end of the search)
            if (!keep_assumption_levels_) {
                backtrack(base);
            }
            return l_Undef;
        }
        bool restart;
        if (restart_strategy_ == 3) {
            restart = false;
            if (lbd_queue_.count == lbd_queue_.values.size() && solve_conflicts_ != 0) {
                std::uint64_t a = lbd_queue_.count ? lbd_queue_.sum / lbd_queue_.count : 0;
                restart = static_cast<double>(a) * 0.7 > restart_limit_ / static_cast<double>(solve_conflicts_);
            }
        } else {
            restart = static_cast<double>(c) >= restart_limit_;
        }
        if (restart) {
            backtrack(base);
            return l_Undef;
        }
        if (!pending_lemmas_.empty() && !flush_pending_clauses()) {
            return l_False;
        }
        if (preprocessor_ && preprocessor_->first_reappeared() != -1 && !handle_reappeared_vars()) {
            return l_False;
        }
        if (DpllClause *confl = propagate()) {
            if (!learn_logged(confl, "boolean conflict: ")) {
                return l_False;
            }
            ++c;
            continue;
        }
        // (every selector level is open once the search is above them)
        lbool sel = decision_level() < num_btpoints() ? assert_selectors() : l_Undef;
        if (sel == l_False) {
            return l_False;
        }
        if (sel == l_True) {
            continue;
        }
        notify_theories(true);
        if (theory_manager_ && theory_manager_->has_conflict()) {
            if (!learn_logged(theory_conflict_clause(), "theory conflict: ")) {
                return l_False;
            }
            ++c;
            continue;
        }
        // (without a pending lemma there is nothing to add)
        lbool l = has_pending_external_clause() ? add_theory_lemmas() : l_Undef;
        if (l == l_False) {
            return l_False;
        }
        if ((theory_may_imply() && theory_propagate()) || l == l_True) {
            continue;
        }
        if (decision_level() == base && preprocessor_ && !run_preprocessor()) {
            return l_False;
        }
        if (decision_level() <= base) {
            const long swept_at = simp_db_assigns_;
            if (!simplify()) {
                return l_False;
            }
            if (simp_db_assigns_ != swept_at) {
                collect_arena_garbage(false);
            }
        }
        if (reduction_round_due()) {
            if (learnts_over_limit()) {
                max_learnts_ = static_cast<std::uint32_t>(max_learnts_ * max_learnts_growth_);
            } else {
                reduce_round_ = static_cast<std::uint32_t>(solve_conflicts_ / reduce_interval_ + 1);
                reduce_interval_ += reduce_interval_inc_;
            }
            reduce_learnts();
            collect_arena_garbage(arena_always_compact_);
        } else if (learnts_over_limit()) {
            max_learnts_ = static_cast<std::uint32_t>(max_learnts_ * max_learnts_growth_);
            reduce_learnts();
            collect_arena_garbage(arena_always_compact_);
        }
        int next = lit_Undef;
        for (;;) {
            std::size_t i = static_cast<std::size_t>(decision_level() - base);
            if (i >= assumptions_.size()) {
                break;
            }
            int p = assumptions_[i];
            lbool v = value_of_lit(p);
            if (v == l_True) {
                new_decision_level();
            } else if (v == l_False) {
                analyze_final(lit_neg(p), conflict_);
                refute_literal(p);
                return l_False;
            } else {
                next = p;
                break;
            }
        }
        if (next != lit_Undef) {
            decide(next);
            continue;
        }
        count_decision();
        next = pick_branch_literal();
        if (next != lit_Undef) {
            decide(next);
            const Stretch run = quiet_stretch(c);
            if (run == Stretch::unsat) {
                return l_False;
            }
            if (run == Stretch::resume) {
                continue;
            }
        }
        // complete assignment
        if (theory_manager_) {
            notify_theories(false);
            if (theory_manager_->has_conflict()) {
                if (!learn_logged(theory_conflict_clause(), "theory complete conflict: ")) {
                    return l_False;
                }
                continue;
            }
            if (theory_manager_->wants_new_assignment()) {
                backtrack(base);
                continue;
            }
            lbool r = add_theory_lemmas();
            if (r == l_False) {
                return l_False;
            }
            if (r == l_True || theory_propagate()) {
                continue;
            }
            const std::size_t assigned = trail_.size();
            int k = theory_manager_->combine_theories();
            if (k >= 0) {
                backtrack(k);
                continue;
            }
            if (trail_.size() != assigned) {
                // the clauses of new interface equalities assigned them:
                // the theories hear of it before the search goes on
                continue;
            }
            next = pick_branch_literal();
            if (next != lit_Undef) {
                decide(next);
                continue;
            }
            if (!pending_lemmas_.empty()) {
                continue;
            }
        } else if (allsat_hook_) {
            lbool r = add_theory_lemmas();
            if (r == l_False) {
                return l_False;
            }
            if (r == l_True || !pending_lemmas_.empty()) {
                continue;
            }
        }
        if (inconsistent_level_ >= 0) {
            return l_False;
        }
        if (!allsat_mode_) {
            log_boolean_model();
            if (theory_manager_ && owner_config_ && owner_config_->model_generation) {
                theory_manager_->build_model();
            }
            return l_True;
        }
        if (!block_model()) {
            return l_False;
        }
    }
}

DpllSolver::Stretch DpllSolver::quiet_stretch(std::uint64_t &c)
{
    const int base = num_btpoints();
    // Every selector and assumption level is open below the decision (the
    // loop asked for no assumption), no clause or lemma waits, and what the
    // loop's top reads (conflicts, limits, learnt clauses) stays as it was
    // while no conflict comes: its checks would not act.
    if ((theory_manager_ && !theory_manager_->answers_alone()) || preprocessor_ || allsat_hook_ ||
        !pending_lemmas_.empty() || inconsistent_level_ >= 0 || reduction_due() ||
        static_cast<std::size_t>(decision_level() - base) <= assumptions_.size()) {
        return Stretch::resume;
    }
    std::size_t levels = 0, checks = 0;
    // c changes only as the stretch ends
    const bool poll = c % 100 == 0;
    auto hand_over = [&] {
        if (theory_manager_ && (levels != 0 || checks != 0)) {
            theory_manager_->take_quiet_steps(levels, checks);
        }
        levels = checks = 0;
    };
    for (;;) {
        if (budget_reached()) {
            hand_over();
            return Stretch::resume;
        }
        // (check_point(c), the quiet steps handed over should it stop the
        // search)
        if (poll) {
            try {
                poll_termination();
            } catch (...) {
                try {
                    hand_over();
                } catch (...) {
                }
                throw;
            }
        }
        // (the theories, which answer alone, are not asked for implied
        // literals)
        if (DpllClause *confl = propagate()) {
            hand_over();
            if (!learn_logged(confl, "boolean conflict: ")) {
                return Stretch::unsat;
            }
            ++c;
            return Stretch::resume;
        }
        // the partial check after the hand-over of the trail (nothing is
        // asserted while the theories hold nothing) only counts
        if (theory_manager_) {
            theory_head_ = trail_.size();
            ++checks;
        }
        count_decision();
        const int next = pick_branch_literal();
        if (next == lit_Undef) {
            hand_over();
            return Stretch::complete;
        }
        // decide(next), the theories' new level counted
        if (theory_manager_) {
            ++levels;
        }
        open_level(false);
        enqueue(next, nullptr);
    }
}

lbool DpllSolver::assert_selectors()
{
    for (int level = decision_level(); level < num_btpoints(); ++level) {
        int s = btpoint_lits_[level];
        lbool v = value_of_lit(s);
        if (v == l_True) {
            new_decision_level();
            continue;
        }
        if (v == l_False) {
            analyze_final(lit_neg(s), conflict_);
            refute_literal(s);
            inconsistent_level_ = decision_level() + 1;
            return l_False;
        }
        new_decision_level();
        enqueue(s, nullptr);
        return l_True;
    }
    return l_Undef;
}

bool DpllSolver::run_preprocessor()
{
    if (config_->preprocessor.mode != 2 && preprocessed_in_solve_) {
        return true;
    }
    preprocessed_in_solve_ = true;
    if (!preprocessor_->preprocess()) {
        inconsistent_level_ = num_btpoints();
        return false;
    }
    return true;
}

bool DpllSolver::handle_reappeared_vars()
{
    if (!pending_lemmas_.empty() && !flush_pending_clauses()) {
        return false;
    }
    backtrack(std::min(decision_level(), num_btpoints()));
    if (!preprocessor_->reopen_selectors()) {
        inconsistent_level_ = num_btpoints();
        return false;
    }
    preprocessor_->sweep_satisfied();
    preprocessor_->clean_stale_lists();
    bool ok = preprocessor_->reeliminate_reappeared();
    preprocessor_->purge_removed_clauses();
    if (!ok) {
        inconsistent_level_ = num_btpoints();
    }
    return ok;
}

int DpllSolver::pick_branch_literal()
{
    auto sign_of = [this](int v, bool random_polarity) -> int {
        if (!lbool_undef(user_polarity_[v])) {
            return user_polarity_[v] == l_True ? 0 : 1;
        }
        if (random_polarity) {
            return static_cast<int>(next32() & 1u);
        }
        // A theory atom takes the value the theories' current assignment
        // gives it: the decision then asks nothing of the theory (no bound
        // is violated, nothing moves), where a cached phase may contradict
        // an assignment that has changed since.
        if (is_theory_atom_var(v)) {
            if (const int value = theory_manager_->atom_value_now(v); value >= 0) {
                return value == 1 ? 0 : 1;
            }
        }
        std::uint8_t ph = phase_[v];
        return (ph == 1 || (ph & 2)) ? 1 : 0;
    };
    // Variables the preprocessor eliminated get their values from its model
    // extension, never from a decision.
    auto eliminated = [this](int v) { return preprocessor_ && preprocessor_->is_eliminated(v); };
    // The scan resumes at the first preferred variable that may be free:
    // the ones before it stay assigned until the next unassignment.
    const std::size_t num_preferred = preferred_vars_.size();
    std::size_t i = preferred_head_;
    while (i < num_preferred && preferred_vars_[i] < num_vars() && !lbool_undef(assigns_[preferred_vars_[i]])) {
        ++i;
    }
    preferred_head_ = i;
    for (; i < num_preferred; ++i) {
        const int v = preferred_vars_[i];
        if (v < num_vars() && lbool_undef(assigns_[v]) && !eliminated(v)) {
            return mk_lit(v, sign_of(v, false) != 0);
        }
    }
    int cand = -1;
    bool random_polarity = false;
    double r = static_cast<double>(next32() % 2147483647u) / 2147483647.0;
    if (config_->branching_random_frequency > r && !order_empty()) {
        int v = order_sample(next32());
        if (v < num_vars() && lbool_undef(assigns_[v]) && decision_[v] && !eliminated(v)) {
            cand = v;
            ++stats_.random_decisions;
            random_polarity = config_->branching_random_ignore_polarity;
            if (config_->branching_random_invalidate_phase_cache) {
                phase_[v] = 4;
            }
        }
    }
    // Every variable assigned (the trail holds each assigned variable once),
    // or no member of the order free to be decided (the variables left
    // unassigned are eliminated or no decision variables): the loop below
    // would only take the order's members out one by one until none is
    // left, so the order is emptied at once. It ends the same, empty,
    // without the heap's moves, which a satisfiable answer otherwise pays
    // over all its variables. (The look for a member free to be decided
    // stops at the first one, mostly the heap's top.)
    if (trail_.size() == assigns_.size() || !order_has_free_member()) {
        order_clear();
        return lit_Undef;
    }
    for (;;) {
        if (cand >= 0 && cand < num_vars() && lbool_undef(assigns_[cand]) && decision_[cand] && !eliminated(cand)) {
            if (!(config_->ghost_filtering && occurrences_ && !is_theory_atom_var(cand) &&
                  occurrences_->is_ghost_var(cand))) {
                break;
            }
            ghost_skipped_.push_back(cand);
        }
        if (order_empty()) {
            return lit_Undef;
        }
        cand = order_remove_top();
    }
    int lit = mk_lit(cand, sign_of(cand, random_polarity) != 0);
    if (logger_->verbosity >= 3) {
        log(3) << "branching on: " << (lit_sign(lit) ? "~" : "") << cand;
        if (Term *t = var_term(cand); t && term_manager_) {
            *logger_ << " (" << term_manager_->term_to_string(t) << ")";
        }
        logger_->endl();
    }
    return lit;
}

bool DpllSolver::order_has_free_member() const
{
    auto free = [this](int v) {
        return v < num_vars() && lbool_undef(assigns_[v]) && decision_[v] &&
               !(preprocessor_ && preprocessor_->is_eliminated(v));
    };
    for (const HeapEntry &e : heap_) {
        if (free(e.var)) {
            return true;
        }
    }
    for (const HeldMove &m : held_) {
        if (!m.bump && free(m.var)) {
            return true;
        }
    }
    if (cold_count_ == 0) {
        return false;
    }
    for (std::size_t s = cold_hint_; s < cold_sum_.size(); ++s) {
        for (std::uint64_t words = cold_sum_[s]; words != 0; words &= words - 1) {
            const std::size_t w = s * 64 + static_cast<std::size_t>(std::countr_zero(words));
            for (std::uint64_t bits = cold_bits_[w]; bits != 0; bits &= bits - 1) {
                if (free(static_cast<int>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits))))) {
                    return true;
                }
            }
        }
    }
    return false;
}

void DpllSolver::drop_trail_vars_from(int first_var)
{
    // Facts on variables that are about to disappear leave the trail; the
    // level boundaries move down with them.
    std::size_t j = 0;
    std::size_t level = 0;
    std::vector<int> new_lim(trail_lim_.size());
    for (std::size_t i = 0; i < trail_.size(); ++i) {
        while (level < trail_lim_.size() && static_cast<std::size_t>(trail_lim_[level]) == i) {
            new_lim[level++] = static_cast<int>(j);
        }
        int l = trail_[i];
        int u = lit_var(l);
        if (u >= first_var) {
            clear_assignment(u);
            continue;
        }
        trail_pos_[u] = static_cast<int>(j);
        trail_[j++] = l;
    }
    while (level < trail_lim_.size()) {
        new_lim[level++] = static_cast<int>(j);
    }
    trail_.resize(j);
    trail_lim_ = new_lim;
    qhead_ = std::min(qhead_, static_cast<int>(j));
}

int DpllSolver::pop_backtrack_point()
{
    drop_kept_levels();
    int k = num_btpoints();
    int s = btpoint_lits_.back();
    int v = lit_var(s);
    if (theory_manager_) {
        theory_manager_->drop_untold_atoms(v);
    }
    backtrack(k - 1);
    bool root_fact = false;
    if (value_of_lit(s) == l_False) {
        if (levels_[v] <= 0) {
            backtrack(0);
            root_fact = true;
        } else {
            backtrack(levels_[v] - 1);
        }
    }
    if (preprocessor_) {
        preprocessor_->pop();
    }
    if (root_fact) {
        // Undo the level-0 literals from the selector's fact upwards. Their
        // reasons are looked at now, while every clause of the point is still
        // alive: a reason over a variable of the point goes with the point,
        // and its literal with it.
        pop_saved_.clear();
        while (!trail_.empty()) {
            int l = trail_.back();
            trail_.pop_back();
            int u = lit_var(l);
            DpllClause *r = reasons_[u];
            clear_assignment(u);
            if (u == v) {
                break;
            }
            if (u >= v || (r && r != placeholder_clause_ &&
                           std::any_of(r->begin(), r->end(), [v](int q) { return lit_var(q) >= v; }))) {
                continue;
            }
            pop_saved_.emplace_back(l, r);
        }
        qhead_ = static_cast<int>(trail_.size());
    }
    remove_clauses_with_var(v);
    if (root_fact) {
        // Put back the facts whose reasons still stand.
        for (auto it = pop_saved_.rbegin(); it != pop_saved_.rend(); ++it) {
            int l = it->first;
            DpllClause *r = it->second;
            if (!r || r->size() <= 1) {
                enqueue(l, r);
                continue;
            }
            DpllClause &cl = *r;
            if (cl.size() == 2 && lit_var(cl[0]) != lit_var(l)) {
                std::swap(cl[0], cl[1]);
            }
            bool stands = cl[0] == l;
            for (unsigned i = 1; stands && i < cl.size(); ++i) {
                stands = value_of_lit(cl[i]) == l_False;
            }
            if (stands) {
                enqueue(l, r);
            }
        }
        for (int u = 0; u < num_vars(); ++u) {
            if (lbool_undef(assigns_[u])) {
                insert_var_order(u);
            }
        }
    }
    drop_trail_vars_from(v);
    while (num_vars() > v + 1) {
        int last = num_vars() - 1;
        pop_var();
        if (theory_manager_ && var_term(last)) {
            theory_manager_->forget_atom(var_term(last), last);
        }
        forget_var_term(last);
    }
    pop_var();
    forget_var_term(v);
    if (config_->pop_btpoint_reset_var_order) {
        reset_var_order();
    }
    if (preprocessor_) {
        preprocessor_->compact_trail();
    }
    // each popped variable left the preferred list as it went
    assert(std::none_of(preferred_vars_.begin(), preferred_vars_.end(), [this](int u) { return u >= num_vars(); }) &&
           "no preferred variable outlives its pop");
    if (preferred_mark_.size() > static_cast<std::size_t>(num_vars())) {
        preferred_mark_.resize(static_cast<std::size_t>(num_vars()));
    }
    if (!root_fact) {
        qhead_ = static_cast<int>(trail_.size());
    }
    if (config_->store_tlemmas) {
        std::size_t b = tlemmas_lim_.back();
        tlemmas_lim_.pop_back();
        std::size_t j = b;
        for (std::size_t i = b; i < tlemmas_.size(); ++i) {
            DpllClause *c = tlemmas_[i];
            // Gone with the point: a lemma guarded by its selector, and one
            // over an atom of the point (explanations carry no guard).
            if (std::find(c->begin(), c->end(), lit_neg(s)) != c->end() ||
                std::any_of(c->begin(), c->end(), [v](int q) { return lit_var(q) >= v; })) {
                release_clause(c);
            } else {
                tlemmas_[j++] = c;
            }
        }
        tlemmas_.resize(j);
    }
    btpoint_vars_.erase(v);
    btpoint_lits_.pop_back();
    btpoint_clause_ids_.pop_back();
    if (inconsistent_level_ >= 0 && inconsistent_level_ > num_btpoints()) {
        inconsistent_level_ = -1;
    }
    while (!derived_log_.empty()) {
        auto [parent, child] = derived_log_.back();
        derived_log_.pop_back();
        if (parent == -1) {
            break;
        }
        auto it = derived_vars_.find(parent);
        if (it != derived_vars_.end()) {
            it->second.erase(child);
            if (it->second.empty()) {
                derived_vars_.erase(it);
            }
        }
    }
    if (theory_manager_) {
        theory_manager_->pop_backtrack_point();
    }
    if (inconsistent_level_ == -1) {
        if (preprocessor_) {
            // The preprocessor needs every level's implications on it.
            if (!preprocessor_->reopen_selectors()) {
                inconsistent_level_ = num_btpoints();
            }
        } else {
            for (int i = decision_level(); i < num_btpoints(); ++i) {
                new_decision_level();
                enqueue(btpoint_lits_[i], nullptr);
            }
        }
    }
    if (occurrences_) {
        occurrences_->pop();
    }
    search_dirty_ = false;
    // The learnt clauses of the point are dead now.
    collect_arena_garbage(false);
    return v;
}

} // namespace qsol
