// The liveness-to-safety monitor of IC3 with implicit predicate abstraction
// ("tavrin.l2s"): "eventually always f" fails exactly on the paths that
// reach a lasso on which f is false somewhere. The monitor guesses a state of
// the loop by saving a copy of every predicate once (the saved copies never
// change); "seen" holds after the abstract state equalled the saved one,
// "violated" once f was false at or after that point, and "closed" when the
// abstract state returns to the saved one after a violation: closed is the
// bad state. The monitor speaks of predicates, so every refinement that adds
// predicates extends it: new saved copies join the equalities, and a fresh
// set of seen/violated/closed variables (with a fresh bad-state activation)
// takes over from the old one, which stays in the solver unused.
//
// An abstract counterexample goes to the refiner as a lasso: the monitor's
// literals are cut out of its cubes, and the loop starts at the step before
// the first one where "seen" holds.
#include "smt/ic3/IC3SmtAbs.h"

#include "smt/env/Environment.h"

#include <algorithm>

namespace qsol::ic3
{

bool IC3SmtAbs::uses_l2s(int prop_idx) const
{
    return !exact_ && m_.property(prop_idx).kind == 1 && opts_.get_bool("tavrin", "l2s");
}

Term *IC3SmtAbs::add_monitor_predicate(const std::string &base)
{
    Term *cur = fresh_bool(base);
    Term *next = fresh_bool(base + ".next");
    monitor_vars_.insert(cur);
    next_pred_[cur] = next;
    cur_label_[cur] = cur;
    next_label_[cur] = next;
    preds_.push_back(cur);
    return cur;
}

void IC3SmtAbs::encode_l2s(const std::vector<Term *> &preds)
{
    TermManager &tm = m_.tm();
    if (!eq_cur_) {
        eq_cur_ = tm.make_true();
    }
    if (!eq_next_) {
        eq_next_ = tm.make_true();
    }
    std::vector<Term *> fresh_saved;
    if (!monitor_created_) {
        seen_ = add_monitor_predicate(".l2s.seen");
        violated_ = add_monitor_predicate(".l2s.violated");
        closed_ = add_monitor_predicate(".l2s.closed");
        for (Term *p : preds) {
            while (p->get_decl() == tm.get_not_decl()) {
                p = p->get_arg(0);
            }
            // Only predicates of the solver (constants are none) get a copy.
            if (saved_.find(p) != saved_.end() || next_pred_.find(p) == next_pred_.end()) {
                continue;
            }
            Term *s = add_monitor_predicate(".l2s.saved");
            saved_[p] = s;
            fresh_saved.push_back(p);
            eq_cur_ = tm.make_and(eq_cur_, tm.make_iff(p, s));
            eq_next_ = tm.make_and(eq_next_, tm.make_iff(next_pred_[p], s));
        }
        monitor_created_ = true;
    }
    auto under = [&](Term *act, Term *f) { env_->assert_formula(tm.make_or(tm.make_not(act), f)); };
    // The saved copies never change.
    for (Term *p : fresh_saved) {
        Term *s = saved_[p];
        under(act_trans_, tm.make_iff(next_pred_[s], s));
    }
    under(act_init_, tm.make_and(tm.make_not(seen_), tm.make_and(tm.make_not(violated_), tm.make_not(closed_))));
    Term *seen_next = next_pred_[seen_];
    Term *violated_next = next_pred_[violated_];
    Term *closed_next = next_pred_[closed_];
    Term *at_or_after = tm.make_or(seen_, eq_cur_);
    under(act_trans_, tm.make_iff(seen_next, at_or_after));
    under(act_trans_,
          tm.make_iff(violated_next, tm.make_or(violated_, tm.make_and(tm.make_not(property_), at_or_after))));
    under(act_trans_, tm.make_iff(closed_next, tm.make_or(closed_, tm.make_and(eq_next_, violated_next))));
    // The bad states are now the closed loops of this monitor.
    env_->assert_formula(tm.make_not(act_bad_));
    act_bad_ = fresh_bool(".ic3.bad");
    under(act_bad_, closed_);
}

int IC3SmtAbs::refine_l2s_trace(const Witness &trace)
{
    TermManager &tm = m_.tm();
    // The lasso ends where the loop first closed (a chain may go on in
    // closed states when the bad states changed after its frames were
    // cleared); that step is the saved state again.
    int n = static_cast<int>(trace.size());
    for (int i = 0; i < n; ++i) {
        if (std::find(trace[i].begin(), trace[i].end(), closed_) != trace[i].end()) {
            n = i + 1;
            break;
        }
    }
    // The loop starts at the step before the first one that has seen the
    // saved state.
    int u = n - 2;
    for (int i = 0; i < n; ++i) {
        if (std::find(trace[i].begin(), trace[i].end(), seen_) != trace[i].end()) {
            u = i - 1;
            break;
        }
    }
    if (n < 2 || u < 0 || u > n - 2) {
        throw Prover::error("refinement failure: an abstract lasso without a loop", -5);
    }
    Witness lasso;
    for (int i = 0; i + 1 < n; ++i) {
        Cube c;
        for (Term *l : trace[i]) {
            Term *atom = l->get_decl() == tm.get_not_decl() ? l->get_arg(0) : l;
            if (monitor_vars_.find(atom) == monitor_vars_.end()) {
                c.push_back(l);
            }
        }
        lasso.push_back(std::move(c));
    }
    return refiner_->refine_lasso(lasso, u, kLassoUnrollings);
}

} // namespace qsol::ic3
