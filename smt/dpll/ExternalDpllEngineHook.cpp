// The external DPLL engine hook: the engine's operations forwarded to an
// outside SAT engine, and the entry points through which that engine reports
// its search and asks the theories for conflicts, lemmas, implied literals
// and explanations.
#include "smt/dpll/ExternalDpllEngineHook.h"

#include <sstream>

namespace qsol {

namespace dpll {
ExternalDpllInterface::~ExternalDpllInterface() = default;
void ExternalDpllInterface::notify_backtrack() {}
} // namespace dpll

namespace {

Exception proofs_refused() { return Exception("proof generation is not compatible with external SAT solvers"); }

} // namespace

ExternalDpllEngineHook::ExternalDpllEngineHook(DpllConfig *config, TermManager *tm)
    : DpllSolver(config, tm), engine_handle_(nullptr)
{
    // The check comes before the handle is allocated, because the destructor does not run for an
    // object whose constructor throws.
    if (owner_config_ && owner_config_->proof_generation) {
        throw proofs_refused();
    }
    engine_handle_ = new Handle{this};
}

ExternalDpllEngineHook::~ExternalDpllEngineHook() { delete engine_handle_; }

// iface must not be null, and it has to be set before variables, clauses or solves are requested,
// since those calls go straight through engine_. The hook does not delete it; the handle passed
// here dies with the hook, so no callback may use it after that.
void ExternalDpllEngineHook::set_external_interface(dpll::ExternalDpllInterface *iface)
{
    engine_ = iface;
    engine_->set_callback(engine_handle_);
}

std::string ExternalDpllEngineHook::lit_text(int lit) const
{
    std::string s = lit_sign(lit) ? "~" : "";
    return s.append(std::to_string(lit_var(lit)));
}

void ExternalDpllEngineHook::write_clause(const DpllClause *c, std::vector<int> &out) const
{
    // Appends without clearing out and without the closing 0, which the callers add themselves.
    for (int l : *c) {
        out.push_back(to_signed(l));
    }
}

// --- the engine's operations

DpllClause *ExternalDpllEngineHook::add_clause(std::vector<int> &lits, bool, bool track)
{
    if (logger_->verbosity >= 4) {
        LogStream &out = log(4);
        out << "adding clause:";
        for (int l : lits) {
            out << " " << lit_text(l);
        }
        logger_->endl();
    }
    // The clause is tied to the innermost backtrack point by that point's negated selector: with
    // selector s, (a, b) becomes (a, b, ~s). The solve calls assume the selectors, which makes the
    // clause bind, and popping the point removes it. The caller's vector is changed.
    if (!btpoint_lits_.empty()) {
        lits.push_back(lit_neg(btpoint_lits_.back()));
    }
    if (lits.size() >= 2) {
        sort_watch_order(lits.data(), lits.size());
    }
    std::vector<int> signed_lits;
    // An empty clause stays conflicting, since no literal contradicts the initial value.
    bool conflicting = true;
    for (int l : lits) {
        signed_lits.push_back(to_signed(l));
        conflicting = conflicting && value_of_lit(l) == l_False;
    }
    signed_lits.push_back(0);
    // Looking for the unassigned literal only at index 0 relies on the sort above.
    bool unit = !lits.empty() && lbool_undef(value_of_lit(lits[0]));
    for (std::size_t i = 1; unit && i < lits.size(); ++i) {
        unit = value_of_lit(lits[i]) == l_False;
    }
    // Inside a callback the engine is told to backtrack first if the clause disturbs the present
    // assignment: it is false, it is a single literal, or it became unit below the current level.
    // At level 5, a clause whose second literal is false at level 3 triggers this; one at level 5
    // does not.
    if (in_callback_ && (conflicting || lits.size() == 1 ||
                         (unit && lits.size() > 1 && decision_level() != level_of(lit_var(lits[1]))))) {
        engine_->notify_backtrack();
    }
    engine_->add_clause(signed_lits, track, in_callback_);
    return nullptr;
}

bool ExternalDpllEngineHook::solve_plain()
{
    std::vector<int> assumptions;
    // The selectors of the open backtrack points are the only assumptions, closed by a 0. On
    // failure conflict_ stays empty, unlike in solve.
    for (int l : btpoint_lits_) {
        assumptions.push_back(to_signed(l));
    }
    assumptions.push_back(0);
    model_.clear();
    conflict_.clear();
    ++stats_.checks;
    bool r = engine_->solve(assumptions, answer_);
    if (r) {
        store_model();
    }
    return r;
}

bool ExternalDpllEngineHook::solve(const std::vector<int> &assumptions)
{
    std::vector<int> list;
    for (int l : btpoint_lits_) {
        list.push_back(to_signed(l));
    }
    for (int l : assumptions) {
        list.push_back(to_signed(l));
    }
    list.push_back(0);
    std::vector<bool> was_frozen;
    for (int l : assumptions) {
        // Assumption variables are frozen for the length of the solve and their earlier flags put
        // back afterwards. For a variable still frozen since new_var, set_frozen sends nothing to
        // the engine.
        was_frozen.push_back(frozen_[lit_var(l)]);
        set_frozen(lit_var(l), true);
    }
    model_.clear();
    conflict_.clear();
    ++stats_.checks;
    bool r = engine_->solve(list, answer_);
    for (std::size_t i = 0; i < assumptions.size(); ++i) {
        set_frozen(lit_var(assumptions[i]), was_frozen[i]);
    }
    if (r) {
        store_model();
    } else {
        // The outside engine's conflict: literals over the assumptions.
        for (int a : answer_) {
            if (a != 0) {
                conflict_.push_back(from_signed(a));
            }
        }
    }
    return r;
}

lbool ExternalDpllEngineHook::solve_limited(const std::vector<int> &assumptions, std::uint64_t, std::uint64_t,
                                            std::uint64_t)
{
    // The three limits are ignored, so the answer is never l_Undef.
    return solve(assumptions) ? l_True : l_False;
}

int ExternalDpllEngineHook::push_backtrack_point()
{
    if (theory_manager_) {
        theory_manager_->prepare_backtrack_point();
    }
    // The selector's index marks the boundary of the point: variables created later have higher
    // indices, and pop_backtrack_point relies on this to find what to forget.
    int v = new_var();
    btpoint_lits_.push_back(mk_lit(v, false));
    btpoint_vars_.insert(v);
    btpoint_clause_ids_.push_back(next_clause_id_);
    if (occurrences_) {
        occurrences_->push();
    }
    if (theory_manager_) {
        theory_manager_->push_backtrack_point();
    }
    return v;
}

int ExternalDpllEngineHook::pop_backtrack_point()
{
    // At least one point must be open. The engine leaves its current assignment before the clauses
    // carrying the selector are removed.
    engine_->notify_backtrack();
    int v = lit_var(btpoint_lits_.back());
    if (theory_manager_) {
        theory_manager_->drop_untold_atoms(v);
    }
    remove_clauses_with_var(v);
    // With selector 10 and 14 variables, the terms of 13, 12, 11 and 10 are forgotten, newest
    // first. The variables themselves are not popped here.
    for (int i = num_vars() - 1; i >= v; --i) {
        if (theory_manager_ && var_term(i)) {
            theory_manager_->forget_atom(var_term(i), i);
        }
        forget_var_term(i);
    }
    btpoint_lits_.pop_back();
    btpoint_vars_.erase(v);
    btpoint_clause_ids_.pop_back();
    if (theory_manager_) {
        theory_manager_->pop_backtrack_point();
    }
    if (occurrences_) {
        occurrences_->pop();
    }
    return v;
}

void ExternalDpllEngineHook::store_model()
{
    model_.assign(static_cast<std::size_t>(num_vars()), l_Undef);
    for (int i = 0; i < num_vars(); ++i) {
        // The engine numbers variables from 1, because 0 ends its literal lists. Any value other
        // than 1 or -1 is stored as unassigned.
        int r = engine_->model_value(i + 1);
        model_[i] = r == 1 ? l_True : r == -1 ? l_False : l_Undef;
    }
}

void ExternalDpllEngineHook::set_frozen(int var, bool frozen)
{
    if (frozen_[var] == frozen) {
        return;
    }
    frozen_[var] = frozen;
    engine_->set_frozen(var + 1, frozen);
}

int ExternalDpllEngineHook::new_var()
{
    int v = DpllSolver::new_var();
    // Each local variable gets exactly one engine variable, in the same order; the fixed offset of
    // 1 used throughout depends on it. frozen_ starts as true to agree with the call that follows.
    engine_->new_var(true, true);
    engine_->set_frozen(v + 1, true);
    frozen_.push_back(true);
    if (in_callback_) {
        // Makes model_found send the engine back to searching, as its model was found without this
        // variable.
        var_created_in_callback_ = true;
    }
    return v;
}

int ExternalDpllEngineHook::pop_var()
{
    frozen_.pop_back();
    return DpllSolver::pop_var();
}

bool ExternalDpllEngineHook::theory_propagate()
{
    // (the hook runs no search of the engine's: solve, solve_plain and
    // solve_limited are the outside engine's; it is asked in its callbacks)
    if (!theory_may_imply() || decision_level() < num_btpoints()) {
        return false;
    }
    bool any = false;
    for (int l = theory_manager_->next_implied(); l != lit_Undef; l = theory_manager_->next_implied()) {
        explain_literal(l, false);
        if (logger_->verbosity >= 4) {
            log(4) << "Passing down assigment l:" << lit_text(l) << " ==> " << to_signed(l) << " ..";
            logger_->endl();
        }
        // The literal goes to the engine, not onto the local trail; the trail grows through
        // notify_assignment.
        engine_->enqueue_assignment(to_signed(l));
        ++stats_.theory_propagations;
        any = true;
    }
    return any;
}

lbool ExternalDpllEngineHook::add_theory_lemmas()
{
    if (!theory_manager_ && !allsat_hook_) {
        return l_Undef;
    }
    bool any = false;
    std::vector<int> lits;
    while (has_pending_external_clause()) {
        bool track = false, permanent = false;
        fetch_external_clause(lits, track, permanent);
        if (!btpoint_lits_.empty()) {
            int m = -1;
            for (int l : lits) {
                m = std::max(m, lit_var(l));
            }
            // Selectors are ordinary variables with rising indices, so the walk from the innermost
            // finds the latest one older than the lemma's newest variable. With selectors 5 and 9
            // and a highest lemma variable of 7, the negation of 5 is appended.
            for (auto it = btpoint_lits_.rbegin(); it != btpoint_lits_.rend(); ++it) {
                if (lit_var(*it) < m) {
                    lits.push_back(lit_neg(*it));
                    break;
                }
            }
        }
        add_clause(lits, true, true);
        any = true;
    }
    return any ? l_True : l_Undef;
}

void ExternalDpllEngineHook::backtrack(int level)
{
    if (logger_->verbosity >= 4) {
        log(4) << "canceling until " << level << " ..";
        logger_->endl();
    }
    const int dl = decision_level();
    if (theory_manager_) {
        // Each level dropped restores the theory head saved when it was opened: going from 5 to 2
        // pops three entries, and the head ends at the one saved for level 3.
        for (int i = dl; i > level; --i) {
            theory_head_ = theory_head_lim_.back();
            theory_head_lim_.pop_back();
        }
        theory_manager_->cancel_until(level);
    }
    if (level < dl) {
        // trail_lim_[level] is the trail length at which the next level began. With limits 4, 9,
        // 15 and level 1, entries from index 9 on are unassigned and one limit remains.
        const int start = trail_lim_[level];
        for (int i = static_cast<int>(trail_.size()) - 1; i >= start; --i) {
            int v = lit_var(trail_[i]);
            clear_assignment(v);
        }
        trail_.resize(start);
        qhead_ = start;
        trail_lim_.resize(level);
    }
}

void ExternalDpllEngineHook::remove_clauses_with_var(int var)
{
    if (logger_->verbosity >= 4) {
        log(4) << "removing clauses containing: " << var << " ==> " << (var + 1);
        logger_->endl();
    }
    engine_->remove_clauses_containing(var + 1);
}

// --- entry points

void ExternalDpllEngineHook::assign(int lit)
{
    if (logger_->verbosity >= 4) {
        log(4) << "Assigning " << lit_text(lit) << " ..";
        logger_->endl();
    }
    // No reason clause is stored; the outside engine asks for reasons through explain_literal_for.
    enqueue(lit, nullptr);
}

void ExternalDpllEngineHook::notify_assignment(int signed_lit)
{
    int lit = from_signed(signed_lit);
    if (logger_->verbosity >= 4) {
        log(4) << "hook being told about assignment " << signed_lit << " ==> " << lit_text(lit);
        logger_->endl();
    }
    // While a backtrack is pending the trail still holds levels about to go, so a new assignment
    // waits until end_callback has cut it.
    if (pending_cancel_level_ == -1) {
        assign(lit);
    } else {
        pending_assignments_.push_back(lit);
    }
}

void ExternalDpllEngineHook::safe_cancel_unit(int level)
{
    if (logger_->verbosity >= 3) {
        log(3) << "Recieved a safe_cancel_unit request to: " << level
               << " level_to_go_back_to_:" << pending_cancel_level_ << " d:" << decision_level() << " ..";
        logger_->endl();
    }
    // Backtracking in the middle of a callback would pull the trail from under the theories, so
    // only the lowest level asked for is noted. Of requests for 4, 6 and 2, the 4 is noted, the 6
    // ignored, and the 2 replaces the 4 and drops the assignments queued so far.
    if (in_callback_) {
        if (pending_cancel_level_ == -1 || level < pending_cancel_level_) {
            pending_assignments_.clear();
            pending_cancel_level_ = level;
        }
        return;
    }
    backtrack(level);
}

void ExternalDpllEngineHook::end_callback()
{
    in_callback_ = false;
    // The postponed backtrack has to come before the queued assignments, which would otherwise be
    // undone with the old levels.
    if (pending_cancel_level_ >= 0) {
        backtrack(pending_cancel_level_);
        for (int lit : pending_assignments_) {
            assign(lit);
        }
    }
    pending_assignments_.clear();
    pending_cancel_level_ = -1;
    var_created_in_callback_ = false;
}

int ExternalDpllEngineHook::bcp_done(std::vector<int> &out)
{
    if (logger_->verbosity >= 4) {
        log(4) << "BCP sucessfull ..";
        logger_->endl();
    }
    // Returns 0 with a conflict clause in out, 1 when the engine should carry on because something
    // changed, and 2 when the theories had nothing to add. Each path closes the callback through
    // end_callback.
    in_callback_ = true;
    notify_theories(true);
    // A pending backtrack outranks a theory conflict, since the assignment just checked is about
    // to be cut.
    if (pending_cancel_level_ != -1) {
        end_callback();
        return 1;
    }
    if (theory_manager_ && theory_manager_->has_conflict()) {
        return report_conflict(out);
    }
    return hand_over(false);
}

int ExternalDpllEngineHook::report_conflict(std::vector<int> &out)
{
    DpllClause *c = theory_conflict_clause();
    // The clause is written out before end_callback can change the assignment.
    // theory_conflict_clause returned it with a reference for the caller, released below.
    write_clause(c, out);
    out.push_back(0);
    end_callback();
    release_clause(c);
    return 0;
}

int ExternalDpllEngineHook::hand_over(bool log_model)
{
    lbool r = add_theory_lemmas();
    // Implied literals are passed on only if no lemma was added; 2 needs both to come up empty.
    if (lbool_undef(r) && !theory_propagate()) {
        if (log_model) {
            log_boolean_model();
        }
        end_callback();
        return 2;
    }
    end_callback();
    return 1;
}

int ExternalDpllEngineHook::model_found(std::vector<int> &out)
{
    if (logger_->verbosity >= 3) {
        log(3) << "Worker finds model ..";
        logger_->endl();
    }
    in_callback_ = true;
    notify_theories(false);
    if (pending_cancel_level_ != -1) {
        end_callback();
        return 1;
    }
    if (theory_manager_) {
        if (theory_manager_->has_conflict()) {
            return report_conflict(out);
        }
        // Combining the theories may raise new work or variables; any of these signs means the
        // model cannot be accepted yet.
        if (theory_manager_->wants_new_assignment() || theory_manager_->combine_theories() >= 0 ||
            var_created_in_callback_) {
            end_callback();
            return 1;
        }
        // Combination may have left the theories with more to check, so they get a second complete
        // round before the model stands.
        notify_theories(false);
        if (theory_manager_->has_conflict()) {
            return report_conflict(out);
        }
    }
    return hand_over(true);
}

bool ExternalDpllEngineHook::explain_literal_for(int signed_lit, std::vector<int> &out)
{
    int lit = from_signed(signed_lit);
    if (logger_->verbosity >= 3) {
        log(3) << "Asking for the reaons for " << lit_text(lit) << " <== " << signed_lit << " ..";
        logger_->endl();
    }
    // If no explanation is available, out receives just the closing 0, and the result is still
    // true.
    if (DpllClause *c = explain_literal(lit, true)) {
        write_clause(c, out);
    }
    out.push_back(0);
    return true;
}

namespace {
// The cast is valid only for the Handle that set_external_interface gave to the engine.
ExternalDpllEngineHook &hook_of(void *handle) { return *static_cast<ExternalDpllEngineHook::Handle *>(handle)->hook; }
} // namespace

void external_hook_safe_cancel_unit(void *handle, int level) { hook_of(handle).safe_cancel_unit(level); }
void external_hook_new_level(void *handle) { hook_of(handle).new_decision_level(); }
void external_hook_assign(void *handle, int signed_lit) { hook_of(handle).notify_assignment(signed_lit); }
int external_hook_bcp_done(void *handle, std::vector<int> &out) { return hook_of(handle).bcp_done(out); }
void external_hook_explain(void *handle, int signed_lit, std::vector<int> &out)
{
    hook_of(handle).explain_literal_for(signed_lit, out);
}
int external_hook_model_found(void *handle, std::vector<int> &out) { return hook_of(handle).model_found(out); }

} // namespace qsol
