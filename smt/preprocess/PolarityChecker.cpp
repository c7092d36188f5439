// Polarity recording with an iterative worklist: a term's arguments are
// pushed only when its code changes, which happens at most twice per term
// between pops, so shared subterms cost little.
#include "smt/preprocess/PolarityChecker.h"

namespace qsol {

// Walks a formula from its root and records a polarity code for each subterm it reaches, flipping
// the code below a negation and widening it to 3 below an equivalence. Codes grow only in merge,
// which logs the old state on the trail in the same step; pop_backtrack_point reads that log
// backwards. Outside a pop a code goes from 0 towards 3 and never back, which is what ends the
// walk on shared subterms.
PolarityChecker::error::~error() = default;

namespace {
int negate(int code) { return code == 1 ? 2 : (code == 2 ? 1 : code); }
} // namespace

int PolarityChecker::code_of(Term *t) const
{
    auto it = table_.find(t);
    return it == table_.end() ? 0 : it->second;
}

bool PolarityChecker::merge(Term *t, int code)
{
    int q = code_of(t);
    if (q == 0) {
        table_[t] = code;
        trail_.emplace_back(ADDED, t);
        return true;
    }
    if (q == 2 && (code == 1 || code == 3)) {
        table_[t] = 3;
        trail_.emplace_back(WAS_POSITIVE, t);
        return true;
    }
    if (q == 1 && (code == 2 || code == 3)) {
        table_[t] = 3;
        trail_.emplace_back(WAS_NEGATIVE, t);
        return true;
    }
    return false;
}

void PolarityChecker::add_formula(Term *formula)
{
    worklist_.clear();
    worklist_.emplace_back(formula, 2);
    while (!worklist_.empty()) {
        auto [u, p] = worklist_.back();
        worklist_.pop_back();
        int q = code_of(u);
        if (q == 3 || q == p) {
            continue;
        }
        merge(u, p);
        // The merged code goes down, not p: a term seen as 1 and now reached with 2 passes 3 to
        // its arguments.
        int r = code_of(u);
        if (u->get_type() != tm_.get_bool_type()) {
            continue;
        }
        Decl *d = u->decl;
        if (d == tm_.get_and_decl() || d == tm_.get_or_decl()) {
            worklist_.emplace_back(u->args[0], r);
            worklist_.emplace_back(u->args[1], r);
        } else if (d == tm_.get_not_decl()) {
            worklist_.emplace_back(u->args[0], negate(r));
        } else if (d == tm_.get_iff_decl()) {
            worklist_.emplace_back(u->args[0], 3);
            worklist_.emplace_back(u->args[1], 3);
        }
    }
}

void PolarityChecker::set_polarity(Term *t, bool negated) { merge(t, negated ? 1 : 2); }

int PolarityChecker::get_polarity(Term *t) const
{
    if (t->get_type() != tm_.get_bool_type()) {
        throw error("polarity information is meaningful only for terms of type Bool");
    }
    return code_of(t);
}

void PolarityChecker::push_backtrack_point() { trail_.emplace_back(MARKER, nullptr); }

void PolarityChecker::pop_backtrack_point()
{
    // Newest first matters: a term that went from 0 to 2 to 3 is set back to 2 and then erased.
    // With no marker left, the whole trail is undone.
    while (!trail_.empty()) {
        auto [kind, t] = trail_.back();
        trail_.pop_back();
        switch (kind) {
        case MARKER:
            return;
        case ADDED:
            table_.erase(t);
            break;
        case WAS_POSITIVE:
            table_[t] = 2;
            break;
        default:
            table_[t] = 1;
            break;
        }
    }
}

} // namespace qsol
