// Free-input propagation: the occurrence analysis, the work-list fixpoint
// that marks replaceable applications, the rewrite that puts fresh
// variables in their place, restoring and backtracking.
#include "smt/preprocess/FreeCoder.h"

#include "smt/terms/Signature.h"

#include <string>

namespace qsol {

FreeCoder::test_fun::~test_fun() = default;

// The definition is looked up on each call because it does not exist yet when mark_replaceable
// adds the step; rewrite records it later. Until then the variable stands for itself.
Term *FreeCoder::FreeCodeRewriteStep::get_replacement()
{
    auto it = owner_->definitions_.find(var_);
    return it == owner_->definitions_.end() ? var_ : it->second;
}

FreeCoder::FreeCoder() = default;

// A null trail is allowed: mark_replaceable then records no rewrite step. The coder logs to its
// own stream until set_logger names another.
FreeCoder::FreeCoder(TermManager *manager, RewriteTrail *trail)
    : manager_(manager), own_logger_(std::make_unique<LogStream>()), logger_(own_logger_.get()),
      rewrite_trail_(trail)
{
    tests_.push_back(std::make_unique<BVFreeCoderTest>(manager, this));
    tests_.push_back(std::make_unique<BoolFreeCoderTest>(manager, this));
    tests_.push_back(std::make_unique<ArrayFreeCoderTest>(manager, this));
}

FreeCoder::~FreeCoder() = default;

// The coder's own stream is destroyed here, so logger_ must be redirected at once. The new logger
// has to outlive its use by the coder.
void FreeCoder::set_logger(LogStream *logger)
{
    own_logger_.reset();
    logger_ = logger;
}

bool FreeCoder::log_on()
{
    logger_->set_section("FREECODER").set_level(2);
    return logger_->admitted();
}

LogStream &FreeCoder::log()
{
    return logger_->set_section("FREECODER").set_level(2) << "FREECODER - ";
}

// Starts a pass: with formulas_done_ at 0, the next free_code call is the one that rewrites by
// earlier replacements and restores reoccurring inputs. Replacements, definitions and seen
// variables are kept from pass to pass.
void FreeCoder::reset()
{
    formulas_done_ = 0;
    restored_constraints_ = manager_->make_true();
}

// ---- queries

bool FreeCoder::is_free_input(Term *t)
{
    // Only a free child of a replacement still deciding its value may be
    // chosen: an input whose replacement was restored, or that a popped
    // replacement once relied on, is constrained by the solver.
    auto it = free_child_owner_.find(t);
    return it != free_child_owner_.end() && !restored_.contains(t) && !restored_.contains(it->second);
}

// A variable is free until it counts as seen; an application is free once it has been marked
// replaceable. This lets replacement climb from variables through applications.
bool FreeCoder::is_free(Term *t) const
{
    return is_var(t) ? !seen_vars_.contains(t) : replaceable_.contains(t);
}

// Success with a null parent means there is no active occurrence at all, so callers that need a
// parent must test it too.
bool FreeCoder::unique_active_parent(Term *t, Term *&parent)
{
    Occurrences &o = occurrences(t);
    parent = nullptr;
    if (o.active > 1) {
        return false;
    }
    for (auto &[p, active] : o.parents) {
        if (active) {
            parent = p;
        }
    }
    return true;
}

// Free and with exactly one active parent: a second active occurrence would constrain the value
// from elsewhere. The answer can change while propagate_free switches links off.
bool FreeCoder::is_free_child(Term *t)
{
    if (!is_free(t)) {
        return false;
    }
    Term *p = nullptr;
    if (!unique_active_parent(t, p) || !p) {
        return false;
    }
    // The variable becomes its own definition, which restore_constraint recognizes as having no
    // equation to give back.
    if (is_var(t) && !definitions_.contains(t)) {
        definitions_[t] = t;
    }
    return true;
}

// For a variable this is just is_free_child. Since propagate_free asks only about terms that are
// not free, a variable is never marked replaceable there.
bool FreeCoder::is_replaceable(Term *t)
{
    if (is_var(t)) {
        return is_free_child(t);
    }
    for (auto &test : tests_) {
        if (test->accepts(t)) {
            return true;
        }
    }
    return false;
}

// Switches off the link from parent to child and tells whether it was still on. For f(x, x) there
// is one link, so the second call returns false and the count drops only once.
bool FreeCoder::deactivate(Term *child, Term *parent)
{
    Occurrences &o = occurrences(child);
    for (auto &[p, active] : o.parents) {
        if (p == parent) {
            if (!active) {
                return false;
            }
            active = false;
            --o.active;
            return true;
        }
    }
    return false;
}

// ---- the analysis

void FreeCoder::enqueue(Term *t)
{
    // Nothing is checked here: callers consult queued_ first, which keeps a term from standing in
    // the queue twice.
    queue_.push_back(t);
    queued_.insert(t);
}

// The queue must not be empty. Leaving queued_ as well lets the term be queued again when its
// occurrences change later.
Term *FreeCoder::dequeue()
{
    Term *t = queue_.front();
    queue_.pop_front();
    queued_.erase(t);
    return t;
}

// The name depends on the term's identifier, and a matching constant is reused. So the same term
// gets the same variable again in a later run, which rewrite needs for replacements of earlier
// scopes.
Term *FreeCoder::make_fresh_var(Term *t)
{
    Type *type = t->get_type();
    std::string base = std::string(".free_").append(std::to_string(t->get_id())).append("_");
    std::string name = base;
    // A declaration of the name with another type (a term identifier reused
    // after garbage collection) must not be taken: the next name is tried.
    for (unsigned k = 1;; ++k) {
        Decl *d = manager_->get_signature().find_symbol(name.c_str());
        if (!d) {
            return manager_->make_constant(manager_->make_symbol(name, type));
        }
        if (decl_result_type(d) == type && d->arity == 0) {
            return manager_->make_constant(d);
        }
        // The counter is appended to the unchanged base: term 12 tries .free_12_, then .free_12_1,
        // then .free_12_2.
        name = std::string(base).append(std::to_string(k));
    }
}

// Records for each term below root the distinct applications that use it, all links active. The
// root gets no entry of its own, since nothing above it is visited.
void FreeCoder::build_occurrences(Term *root)
{
    visits_ = 0;
    TermSet visited;
    std::vector<Term *> stack{root};
    visited.insert(root);
    while (!stack.empty()) {
        Term *p = stack.back();
        stack.pop_back();
        visits_ += 2;
        for (Term *c : *p) {
            Occurrences &o = occurrences(c);
            // Repeated arguments of one application give one link.
            if (o.parents.empty() || o.parents.back().first != p) {
                // Looking at the last link is enough to find duplicates: each p is expanded once,
                // so its links to c are added one right after the other.
                o.parents.emplace_back(p, true);
                ++o.active;
            }
            if (visited.insert(c).inserted) {
                stack.push_back(c);
            }
        }
    }
}

// Handles one formula of a pass: apply old replacements, count occurrences, restore what the
// formula constrains again, then propagate from parents of new free variables. The result holds
// fresh variables in place of the replaced applications.
Term *FreeCoder::free_code(Term *formula)
{
    // These four describe a single run only; what must outlive it is in definitions_,
    // replaced_term_ and free_child_owner_.
    parents_.clear();
    replaced_in_run_.clear();
    free_children_.clear();
    fresh_in_run_.clear();
    // Applications replaced for earlier formulas become their fresh variables before occurrences
    // are counted, so that a reoccurring one is noticed as a variable below.
    if (formulas_done_ == 0 && !free_child_owner_.empty()) {
        formula = rewrite(formula);
    }
    build_occurrences(formula);

    std::vector<Term *> vars;
    for (auto &entry : parents_) {
        if (is_var(entry.first)) {
            vars.push_back(entry.first);
        }
    }
    // A formula that is a single variable counts as an occurrence of it.
    if (is_var(formula) && !parents_.contains(formula)) {
        vars.push_back(formula);
    }
    std::vector<Term *> candidates, reoccurring;
    for (Term *x : vars) {
        if (!seen_vars_.contains(x)) {
            // Only noted here; finish makes the variables seen. Marking them now would make
            // is_free reject them for the rest of the pass.
            new_vars_.insert(x);
            Term *p = nullptr;
            if (x != formula && unique_active_parent(x, p) && p && is_free_child(x)) {
                candidates.push_back(p);
            }
        }
        // This variable was a free child of an earlier replacement, so its new occurrence may
        // constrain a value that was taken to be open.
        if (free_child_owner_.contains(x)) {
            reoccurring.push_back(x);
        }
    }
    // Restoring has to empty the queue before the candidates go in: both phases share queue_, and
    // restore_pending would treat a candidate parent as a variable to restore.
    if (formulas_done_ == 0) {
        for (Term *x : reoccurring) {
            if (!queued_.contains(x) && !restored_.contains(x)) {
                enqueue(x);
            }
        }
        restored_constraints_ = restore_pending();
    }
    for (Term *p : candidates) {
        if (!queued_.contains(p)) {
            enqueue(p);
        }
    }
    Term *result = propagate_free(formula);
    if (log_on()) {
        log() << "We can replace " << replaced_in_run_.size() << " / " << visits_ << " ..";
        logger_->endl();
        log() << "We can replace: ";
        logger_->endl();
        for (Term *v : fresh_in_run_) {
            log() << term_repr(v) << " <== " << term_repr_short(definitions_.find(v)->second);
            logger_->endl();
        }
    }
    ++formulas_done_;
    return result;
}

// Runs until no term's state changes. Say x occurs only in s = f(x, y) and s only in p: if a test
// accepts s, s is marked, y loses that occurrence, and p is queued because s is now its free
// child.
Term *FreeCoder::propagate_free(Term *root)
{
    while (!queue_.empty()) {
        Term *s = dequeue();
        if (!is_free(s) && is_replaceable(s)) {
            mark_replaceable(s);
            for (Term *c : *s) {
                // A free child keeps its link to s, as is_free_child needs that one active parent
                // and mark_replaceable has recorded the child as a reason for the replacement.
                if (is_free_child(c)) {
                    continue;
                }
                // With one active link left c may have become a free child; with none it is dead
                // and passes that on to its own children. With two or more nothing changes for it.
                if (deactivate(c, s) && occurrences(c).active <= 1 && !queued_.contains(c)) {
                    enqueue(c);
                }
            }
        } else if (s != root && occurrences(s).active == 0) {
            // Every occurrence of s lies inside replaced terms.
            for (Term *c : *s) {
                if (deactivate(c, s) && !queued_.contains(c)) {
                    enqueue(c);
                }
            }
        }
        Term *p = nullptr;
        // A free term with a single active parent is a new reason to test that parent, which is
        // how replacement moves upwards.
        if (is_free_child(s) && unique_active_parent(s, p) && p && !is_free(p) && !queued_.contains(p)) {
            enqueue(p);
        }
    }
    return rewrite(root);
}

void FreeCoder::mark_replaceable(Term *t)
{
    if (log_on()) {
        log() << term_repr_short(t) << " (" << t->get_id() << ") is replaceable ";
        logger_->endl();
    }
    replaceable_.insert(t);
    Term *v = make_fresh_var(t);
    replaced_in_run_[t] = v;
    replaced_term_[v] = t;
    // The responsible children are collected now, because links switched off later could change
    // the answers of is_free_child. rewrite turns the list into free_child_owner_ entries.
    std::vector<Term *> &children = free_children_[t];
    children.clear();
    for (Term *c : *t) {
        if (is_free_child(c)) {
            if (log_on()) {
                log() << term_repr_short(c) << " is a free child responsible for this ..";
                logger_->endl();
            }
            children.push_back(c);
        }
    }
    fresh_in_run_.push_back(v);
    if (rewrite_trail_) {
        rewrite_trail_->add_step(new FreeCodeRewriteStep(this, v));
    }
    // The fresh variable joins the pass's new variables, so finish marks it seen and a later
    // formula cannot take it for a new input.
    new_vars_.insert(v);
    // This entry lets pop_backtrack_point undo the replacement.
    trail_.emplace_back(Entry::replaced, v);
}

// Rebuilds the formula bottom-up with an explicit stack, so depth is not bounded by the call
// stack. It also descends into replaced applications: their inner replacements need definitions
// and owners too.
Term *FreeCoder::rewrite(Term *root)
{
    TermMap memo;
    std::vector<std::pair<Term *, bool>> stack{{root, false}};
    while (!stack.empty()) {
        auto [t, expanded] = stack.back();
        // A shared subterm can be pushed several times before it is finished; the later copies are
        // dropped here.
        if (memo.contains(t)) {
            stack.pop_back();
            continue;
        }
        if (!expanded) {
            // The flag is set before the children are pushed, because growing the vector may move
            // the entry.
            stack.back().second = true;
            for (Term *a : *t) {
                if (!memo.contains(a)) {
                    stack.emplace_back(a, false);
                }
            }
            continue;
        }
        stack.pop_back();
        Term *f = t;
        if (t->get_arity() > 0) {
            rebuild_args_.clear();
            bool changed = false;
            for (Term *a : *t) {
                Term *r = memo.find(a)->second;
                changed = changed || r != a;
                rebuild_args_.push_back(r);
            }
            if (changed) {
                f = manager_->make_term(t->get_decl(), rebuild_args_);
            }
        }
        if (!is_var(t) && is_free(t)) {
            auto made = replaced_in_run_.find(t);
            // A term replaced in an earlier scope is not in replaced_in_run_; make_fresh_var then
            // finds its variable again by name.
            Term *v = made != replaced_in_run_.end() ? made->second : make_fresh_var(t);
            memo[t] = v;
            // a replacement made in an earlier scope keeps its definition
            // (its trail entry is that scope's)
            if (!definitions_.contains(v)) {
                // f already has its arguments rewritten: if f(x) became v1, the definition of the
                // variable for g(f(x)) is g(v1).
                definitions_[v] = f;
            }
            auto kids = free_children_.find(t);
            if (kids != free_children_.end()) {
                for (Term *x : kids->second) {
                    // The key is the rewritten child. For g(f(x)) with variables v1 and v2, x is
                    // owned by v1 and v1 by v2, the chain that restore_pending climbs.
                    free_child_owner_[memo.find(x)->second] = v;
                }
            }
        } else {
            memo[t] = f;
        }
    }
    return memo.find(root)->second;
}

// ---- restoring

void FreeCoder::collect_variables(Term *t, std::vector<Term *> &out)
{
    TermSet seen;
    std::vector<Term *> stack{t};
    while (!stack.empty()) {
        Term *u = stack.back();
        stack.pop_back();
        if (!seen.insert(u).inserted) {
            continue;
        }
        if (is_var(u)) {
            out.push_back(u);
        }
        for (Term *a : *u) {
            stack.push_back(a);
        }
    }
}

// Empties the queue, giving back each queued variable and whatever depends on it. If x is queued
// with x owned by v1 and v1 by v2, the result conjoins f(x) = v1 and g(v1) = v2. Every dequeued
// term enters restored_, which keeps it from being queued again.
Term *FreeCoder::restore_pending()
{
    Term *c = manager_->make_true();
    std::vector<Term *> vars;
    while (!queue_.empty()) {
        Term *p = dequeue();
        restore_constraint(p, c);
        // A replacement loses its justification with any of its free children.
        auto owner = free_child_owner_.find(p);
        if (owner != free_child_owner_.end()) {
            Term *u = owner->second;
            if (!queued_.contains(u) && !restored_.contains(u)) {
                enqueue(u);
            }
        }
        // The restored constraint is a new occurrence of its variables.
        auto def = definitions_.find(p);
        if (def == definitions_.end()) {
            continue;
        }
        vars.clear();
        collect_variables(def->second, vars);
        for (Term *y : vars) {
            auto it = free_child_owner_.find(y);
            // Variables owned by p itself are skipped: the constraint just restored is the very
            // application they were free in. Those owned by another replacement now occur outside
            // it, so that one must be given back too.
            if (it != free_child_owner_.end() && it->second != p && !queued_.contains(y) && !restored_.contains(y)) {
                enqueue(y);
            }
        }
    }
    return c;
}

void FreeCoder::restore_constraint(Term *t, Term *&conjunction)
{
    restored_.insert(t);
    auto it = definitions_.find(t);
    Term *d = it == definitions_.end() ? t : it->second;
    // A variable without a definition, or defined as itself, is marked restored but contributes no
    // equation.
    if (d != t) {
        Term *k = t->get_type() == manager_->get_bool_type() ? manager_->make_iff(d, t) : manager_->make_equal(d, t);
        if (log_on()) {
            log() << "restoring the constraint for " << term_repr(t) << " <== " << term_repr_short(k);
            logger_->endl();
        }
        conjunction = manager_->make_and(conjunction, k);
        restored_log_.emplace_back(t, k);
    }
    // The trail entry comes with or without an equation, as restored_ changed in both cases and
    // must be undone on a pop.
    trail_.emplace_back(Entry::restored, t);
}

std::vector<std::pair<Term *, Term *>> FreeCoder::take_restored()
{
    std::vector<std::pair<Term *, Term *>> out;
    out.swap(restored_log_);
    return out;
}

// The reverse of rewrite: a fresh variable is answered by the result for the term it replaced, and
// other terms are rebuilt only if an argument changed.
Term *FreeCoder::put_back(Term *t)
{
    // bottom-up; a variable's replaced term is put back in turn (it may hold
    // fresh variables of replacements made before it)
    TermMap memo;
    std::vector<std::pair<Term *, bool>> stack{{t, false}};
    while (!stack.empty()) {
        auto [u, expanded] = stack.back();
        if (memo.contains(u)) {
            stack.pop_back();
            continue;
        }
        auto replaced = is_var(u) ? replaced_term_.find(u) : replaced_term_.end();
        if (!expanded) {
            stack.back().second = true;
            // The variable stays on the stack below its replaced term and takes over that term's
            // result once it is in the memo.
            if (replaced != replaced_term_.end()) {
                stack.emplace_back(replaced->second, false);
            } else {
                for (Term *a : *u) {
                    stack.emplace_back(a, false);
                }
            }
            continue;
        }
        stack.pop_back();
        if (replaced != replaced_term_.end()) {
            Term *back = memo.find(replaced->second)->second;
            memo[u] = back;
            continue;
        }
        Term *f = u;
        if (u->get_arity() > 0) {
            rebuild_args_.clear();
            bool changed = false;
            for (Term *a : *u) {
                Term *r = memo.find(a)->second;
                changed = changed || r != a;
                rebuild_args_.push_back(r);
            }
            if (changed) {
                f = manager_->make_term(u->get_decl(), rebuild_args_);
            }
        }
        memo[u] = f;
    }
    return memo.find(t)->second;
}

void FreeCoder::finish(Term *&out)
{
    // The stored conjunction is null when finish was already called and no reset followed; the
    // result is then simply true.
    out = restored_constraints_ ? restored_constraints_ : manager_->make_true();
    if (log_on()) {
        log() << "Restoring the following constraints: " << term_repr_short(out) << " ..";
        logger_->endl();
    }
    restored_constraints_ = nullptr;
    for (auto &entry : new_vars_) {
        // Only a variable that was not seen before gets a trail entry. Otherwise a pop would
        // forget one that an outer scope had already seen.
        if (seen_vars_.insert(entry.first).inserted) {
            trail_.emplace_back(Entry::seen, entry.first);
        }
    }
    new_vars_.clear();
}

// Unlike restore_reoccurring, this also marks the variables seen, with trail entries, so later
// runs will not pick them as free inputs until the scope is popped.
Term *FreeCoder::protect(Term *t)
{
    std::vector<Term *> vars;
    collect_variables(t, vars);
    for (Term *x : vars) {
        if (seen_vars_.insert(x).inserted) {
            trail_.emplace_back(Entry::seen, x);
        }
        if (free_child_owner_.contains(x) && !queued_.contains(x) && !restored_.contains(x)) {
            enqueue(x);
        }
    }
    return restore_pending();
}

Term *FreeCoder::restore_reoccurring(Term *t)
{
    // With no owned children nothing can be restored, so the walk over t is avoided.
    if (free_child_owner_.empty()) {
        return manager_->make_true();
    }
    std::vector<Term *> vars;
    collect_variables(t, vars);
    for (Term *x : vars) {
        if (free_child_owner_.contains(x) && !queued_.contains(x) && !restored_.contains(x)) {
            enqueue(x);
        }
    }
    return restore_pending();
}

// ---- backtracking

void FreeCoder::push_backtrack_point()
{
    if (log_on()) {
        log() << "pushing bt point ";
        logger_->endl();
    }
    trail_.emplace_back(Entry::marker, nullptr);
}

// Undoes entries from the newest back to the latest marker, which is removed as well. With no
// marker left, the whole trail is undone.
void FreeCoder::pop_backtrack_point()
{
    if (log_on()) {
        log() << "poping bt point ";
        logger_->endl();
    }
    while (!trail_.empty()) {
        auto [kind, t] = trail_.back();
        trail_.pop_back();
        switch (kind) {
        case Entry::marker:
            return;
        case Entry::replaced: {
            // The replaced term must be looked up before its entry is erased, since it is the key
            // to remove from replaceable_.
            auto it = replaced_term_.find(t);
            if (it != replaced_term_.end()) {
                replaceable_.erase(it->second);
                replaced_term_.erase(it);
            }
            definitions_.erase(t);
            free_child_owner_.erase(t);
            if (log_on()) {
                log() << "The term proxied by " << term_repr(t) << " is no longer replacable ..";
                logger_->endl();
            }
            break;
        }
        case Entry::restored:
            // The equation is no longer in force after the pop, so a later occurrence can restore
            // the variable again.
            restored_.erase(t);
            if (log_on()) {
                log() << "The constraints corresponding to " << term_repr(t) << " are no longer restored ..";
                logger_->endl();
            }
            break;
        case Entry::seen:
            seen_vars_.erase(t);
            // Ownership goes together with the seen mark: once the variable counts as new again,
            // an old owner must not make it look like a reoccurring input.
            free_child_owner_.erase(t);
            if (log_on()) {
                log() << term_repr(t) << " will be considered a fresh var again ..";
                logger_->endl();
            }
            break;
        }
    }
}

} // namespace qsol
