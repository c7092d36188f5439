// Top-level propagation: candidate collection, ordering with cycle removal,
// one-pass substitution per iteration, and the bookkeeping that keeps later
// formulas, models and backtracking consistent.
#include "smt/preprocess/ToplevelPropagator.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>
#include <iostream>

namespace qsol {

namespace {

// Restores the term manager's type-checking switch on every way out.
class TypeCheckingGuard {
public:
    explicit TypeCheckingGuard(TermManager *tm) : tm_(tm), saved_(tm->get_type_checking())
    {
        tm->set_type_checking(false);
    }
    ~TypeCheckingGuard() { tm_->set_type_checking(saved_); }
    TypeCheckingGuard(const TypeCheckingGuard &) = delete;
    TypeCheckingGuard &operator=(const TypeCheckingGuard &) = delete;

private:
    TermManager *tm_;
    bool saved_;
};

} // namespace

ToplevelPropagator::subst_check_fun::~subst_check_fun() = default;

// A checker overrides either this or check_keep. One that overrides only this never asks for its
// equation to be kept, because the default check_keep clears the flag and forwards here.
bool ToplevelPropagator::subst_check_fun::check(ToplevelPropagator &, TermManager &, Term *, Term *&, Term *&)
{
    return false;
}

bool ToplevelPropagator::subst_check_fun::check_keep(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x,
                                                     Term *&r, bool &keep)
{
    keep = false;
    return check(tp, tm, t, x, r);
}

ToplevelPropagator::ToplevelPropagator(TermManager *tm, RewriteTrail *trail, bool model_generation)
    : tm_(tm), trail_(trail), model_generation_(model_generation), own_logger_(std::make_unique<LogStream>())
{
    logger_ = own_logger_.get();
}

ToplevelPropagator::~ToplevelPropagator() = default;

// The given stream is borrowed, not owned, and must outlive its use here.
void ToplevelPropagator::set_logger(LogStream *logger)
{
    own_logger_.reset();
    logger_ = logger;
}

// Checkers of one tag are tried in the order they were registered, and the first to succeed wins.
void ToplevelPropagator::register_checker(SymbolTag tag, subst_check_fun *checker)
{
    checkers_[static_cast<unsigned>(tag)].emplace_back(checker);
}

LogStream &ToplevelPropagator::log(int level)
{
    logger_->set_section("TOPLEVELPROP").set_level(level);
    if (logger_->admitted()) {
        logger_->clear_progress_line();
        *logger_ << "TOPLEVELPROP - ";
    }
    return *logger_;
}

Term *ToplevelPropagator::replacement_of(Term *t) const
{
    auto it = substitution_.find(t);
    return it == substitution_.end() ? nullptr : it->second;
}

// The replacement is looked up on request because the step is created in build_substitution,
// before propagate records the pair in substitution_.
Term *ToplevelpropRewriteStep::get_replacement()
{
    // A step whose iteration was interrupted before the substitution was
    // recorded stands for nothing: the variable keeps its own value.
    Term *r = tp_->replacement_of(var_);
    return r ? r : var_;
}

// A null entry on the trail marks where a scope began. Variables first noted since then are
// forgotten; the substitution is not touched here.
void ToplevelPropagator::pop_scope()
{
    while (!known_trail_.empty()) {
        Term *t = known_trail_.back();
        known_trail_.pop_back();
        if (!t) {
            break;
        }
        known_vars_.erase(t);
    }
}

// A recorded replacement may mention variables eliminated in later iterations: with x --> y + 1
// and then y --> 3, the fixpoint is needed to rid the result of y.
Term *ToplevelPropagator::get_substitution(Term *t)
{
    Term *r = replacement_of(t);
    if (!r) {
        return nullptr;
    }
    apply_cache_.clear();
    return apply_to_fixpoint(r, substitution_);
}

Term *ToplevelPropagator::substitute(Term *f)
{
    apply_cache_.clear();
    return apply_to_fixpoint(f, substitution_);
}

// Each iteration collects candidates, orders them into an acyclic substitution and applies it in
// one pass, until the formula stays the same or limit iterations are done; a limit below 1 means
// no bound. Variables eliminated by earlier calls are replaced first, so the iterations start from
// a formula without them.
Term *ToplevelPropagator::propagate(Term *f, int limit)
{
    TypeCheckingGuard guard(tm_);
    formula_vars_.clear();
    f = apply_to_fixpoint(f, substitution_);
    // Taken before the first iteration, so that variables eliminated below are still noted as
    // known at the end.
    collect_variables(f);
    first_iteration_ = true;
    candidates_.clear();
    dependencies_.clear();
    std::vector<Term *> readd;
    for (int i = 0;; ++i) {
        if (limit >= 1 && i >= limit) {
            break;
        }
        log(2) << "iter: " << i;
        logger_->endl();
        dependencies_.clear();
        apply_cache_.clear();
        collect_candidates(f);
        build_substitution();
        Term *g = apply_substitution(f, iteration_substitution_);
        // A kept pair leaves the map before its left side is rewritten; otherwise that side would
        // turn into its own replacement and the equation would say nothing. What remains of the
        // map can still rewrite terms inside the left side.
        for (auto it = kept_equations_.rbegin(); it != kept_equations_.rend(); ++it) {
            iteration_substitution_.erase(it->first);
            apply_cache_.clear();
            Term *t2 = apply_to_fixpoint(it->first, iteration_substitution_);
            g = tm_->make_and(g, tm_->make_equal(t2, it->second));
            freeze(t2);
        }
        kept_equations_.clear();
        first_iteration_ = false;
        for (auto &e : iteration_substitution_) {
            Term *k = e.first;
            // A known variable may occur in formulas returned earlier, which still need its value,
            // so its definition has to be asserted again.
            if (known_vars_.contains(k)) {
                readd.push_back(k);
            }
            if (substitution_.contains(k)) {
                log(2) << "BAD: " << tm_->term_to_string(k);
                logger_->endl();
                std::cout << "PREVIOUS SUBST:\n";
                for (auto &p : substitution_) {
                    std::cout << tm_->term_to_string(p.first) << " --> " << tm_->term_to_string(p.second) << std::endl;
                }
            }
            substitution_[k] = e.second;
        }
        // Unchanged terms keep their identity, so comparing pointers detects the end. The test
        // comes after the pairs are recorded, so those of the last iteration are not lost.
        if (g == f) {
            break;
        }
        f = g;
    }
    // These equations are added only after the loop, since another iteration could take them as
    // candidates and remove them again. If x was known and x = 5 is propagated now, the conjunct
    // is substituted away and x = 5 is put back here.
    for (Term *k : readd) {
        apply_cache_.clear();
        Term *s = apply_to_fixpoint(substitution_[k], substitution_);
        Term *e = k->get_type() == tm_->get_bool_type() ? tm_->make_iff(k, s) : tm_->make_equal(k, s);
        f = tm_->make_and(f, e);
    }
    iteration_substitution_.clear();
    for (auto &v : formula_vars_) {
        // Only newly inserted variables go on the trail, so pop_scope does not forget one that an
        // outer scope already knew.
        if (known_vars_.insert(v.first).inserted) {
            known_trail_.push_back(v.first);
        }
    }
    leaf_range_.clear();
    stack_.clear();
    visited_.clear();
    candidate_vars_.clear();
    order_.clear();
    formula_vars_.clear();
    return f;
}

// Marks t as already in use, so that a later propagate that eliminates it adds its equation back.
void ToplevelPropagator::note_known_constant(Term *t)
{
    assert(tm_->is_constant_decl(t->decl) && !substitution_.contains(t) &&
           "ToplevelPropagator::note_known_constant: an uneliminated constant only");
    if (known_vars_.insert(t).inserted) {
        known_trail_.push_back(t);
    }
}

void ToplevelPropagator::collect_variables(Term *f)
{
    TermDagVisitor v(
        [this](Term *t) {
            if (tm_->is_constant_decl(t->decl)) {
                formula_vars_.insert(t);
            }
            return int(TermDagVisitor::DESCEND);
        },
        [](Term *) { return 1; }, true, &tm_->term_marks());
    v.walk(f, true);
}

// Lists the candidate variables occurring in r, each once. The list may contain x itself, which
// build_substitution treats as a cycle.
void ToplevelPropagator::collect_dependencies(Term *x, Term *r)
{
    std::vector<Term *> &deps = dependencies_[x];
    TermDagVisitor v(
        [this, &deps](Term *t) {
            if (candidate_vars_.contains(t)) {
                deps.push_back(t);
            }
            return int(TermDagVisitor::DESCEND);
        },
        [](Term *) { return 1; }, true, &tm_->term_marks());
    v.walk(r, true);
}

bool ToplevelPropagator::find_substitution(Term *t, Term *&x, Term *&r, bool &keep)
{
    auto it = checkers_.find(static_cast<unsigned>(tm_->get_decl_tag(t->decl)));
    if (it == checkers_.end()) {
        return false;
    }
    for (auto &c : it->second) {
        // Some checkers take part only in the first iteration of a propagate call.
        if (!first_iteration_ && c->first_iteration_only()) {
            continue;
        }
        if (c->check_keep(*this, *tm_, t, x, r, keep)) {
            return true;
        }
    }
    return false;
}

void ToplevelPropagator::collect_candidates(Term *f)
{
    apply_cache_.clear();
    // While this flag is set, occurs_in answers false without a walk; cycles are left for
    // build_substitution to find.
    auto restore = assign_for_scope(collecting_, true);
    visited_.clear();
    candidate_vars_.clear();
    candidates_.clear();
    stack_.assign(1, f);
    Decl *and_decl = tm_->get_and_decl();
    while (!stack_.empty()) {
        Term *t = stack_.back();
        stack_.pop_back();
        if (!visited_.insert(t).inserted) {
            continue;
        }
        if (t->decl == and_decl) {
            // Pushed in reverse, so that conjuncts are popped first to last.
            for (unsigned i = t->get_arity(); i-- > 0;) {
                stack_.push_back(t->get_arg(i));
            }
            continue;
        }
        Term *x = nullptr, *r = nullptr;
        bool keep = false;
        // The first candidate for a variable wins. From x = 1 and x = 2 only x --> 1 is taken, and
        // the second conjunct becomes 1 = 2 under the substitution.
        if (find_substitution(t, x, r, keep) && candidate_vars_.insert(x).inserted) {
            candidates_.push_back({x, r, keep});
            log(2) << "candidate: " << tm_->term_to_string(x) << " --> " << tm_->term_to_string(r);
            logger_->endl();
        }
    }
    // Has to wait until candidate_vars_ is complete, or dependencies on candidates found later
    // would be missed.
    for (const Candidate &c : candidates_) {
        collect_dependencies(c.x, c.r);
    }
}

// Numbers the candidates depth first so that each surviving one comes after those its replacement
// uses. In order_, 0 marks a variable still open and a positive number a finished one. For x --> y
// + 1 and y --> z, y gets 1 and x gets 2, so y is resolved first and x becomes z + 1.
void ToplevelPropagator::build_substitution()
{
    order_.clear();
    visited_.clear(); // the erased set from here on
    stack_.clear();
    int n = 1;
    for (auto c = candidates_.rbegin(); c != candidates_.rend(); ++c) {
        if (order_.contains(c->x)) {
            continue;
        }
        stack_.push_back(c->x);
        while (!stack_.empty()) {
            Term *d = stack_.back();
            auto num = order_.find(d);
            if (num != order_.end() && num->second != 0) {
                stack_.pop_back();
                continue;
            }
            order_[d] = 0;
            bool pushed = false;
            for (Term *h : dependencies_[d]) {
                auto hn = order_.find(h);
                if (hn == order_.end()) {
                    stack_.push_back(h);
                    pushed = true;
                } else if (hn->second == 0) {
                    // Reaching an open variable closes a cycle, and dropping that variable breaks
                    // it. With x --> y + 1 and y --> x - 1 in this order, the search starts at y,
                    // finds it open again from x and erases it; only x --> y + 1 is left.
                    if (visited_.insert(h).inserted) {
                        log(2) << "erased: " << tm_->term_to_string(h);
                        logger_->endl();
                    }
                }
            }
            if (!pushed) {
                stack_.pop_back();
                order_[d] = n++;
            }
        }
    }
    iteration_substitution_.clear();
    std::stable_sort(candidates_.begin(), candidates_.end(),
                     [this](const Candidate &a, const Candidate &b) { return order_[a.x] < order_[b.x]; });
    // The cache can then be kept while the map grows: a term met here can only mention candidates
    // that are already in the map or were erased and will never enter it. Resolving in another
    // order would leave stale images behind.
    apply_cache_.clear();
    for (const Candidate &c : candidates_) {
        if (visited_.contains(c.x)) {
            continue;
        }
        Term *r = c.r;
        if (!dependencies_[c.x].empty()) {
            // One pass is enough, since the replacements already in the map are themselves
            // resolved.
            r = apply_substitution(r, iteration_substitution_);
        }
        iteration_substitution_[c.x] = r;
        log(2) << "subst: " << tm_->term_to_string(c.x) << " --> " << tm_->term_to_string(r);
        logger_->endl();
        // A kept variable is not eliminated, so it gets no trail step; propagate puts its equation
        // back instead.
        if (c.keep) {
            kept_equations_.emplace_back(c.x, r);
        } else if (trail_) {
            trail_->add_step(new ToplevelpropRewriteStep(this, c.x));
        }
    }
}

// Rewrites in a single pass: an inserted replacement is not searched for further keys. The images
// in apply_cache_ belong to one map, so a caller must clear the cache before using a different
// one. A term none of whose arguments changed is returned as the same object.
Term *ToplevelPropagator::apply_substitution(Term *t, const TermMap &m)
{
    if (m.empty()) {
        return t;
    }
    std::vector<Term *> work{t};
    TermList args;
    while (!work.empty()) {
        Term *u = work.back();
        if (apply_cache_.contains(u)) {
            work.pop_back();
            continue;
        }
        auto hit = m.find(u);
        if (hit != m.end()) {
            apply_cache_[u] = hit->second;
            work.pop_back();
            continue;
        }
        bool pending = false;
        for (Term *a : *u) {
            if (!apply_cache_.contains(a)) {
                work.push_back(a);
                pending = true;
            }
        }
        if (pending) {
            continue;
        }
        work.pop_back();
        check_termination();
        args.clear();
        bool changed = false;
        for (Term *a : *u) {
            Term *img = apply_cache_.find(a)->second;
            changed = changed || img != a;
            args.push_back(img);
        }
        apply_cache_[u] = changed ? tm_->make_term(u->decl, args) : u;
    }
    return apply_cache_.find(t)->second;
}

// The map must be acyclic: with x --> x + 1 each round would produce a new term and the loop would
// not end.
Term *ToplevelPropagator::apply_to_fixpoint(Term *t, const TermMap &m)
{
    for (;;) {
        apply_cache_.clear();
        Term *t2 = apply_substitution(t, m);
        if (t2 == t) {
            return t;
        }
        t = t2;
    }
}

bool ToplevelPropagator::occurs_in(Term *x, Term *t)
{
    // The id test relies on arguments having smaller ids than the terms built from them, so a
    // later x cannot occur in t.
    if (collecting_ || x->id > t->id) {
        return false;
    }
    bool found = false;
    const bool leaf = x->get_arity() == 0;
    TermDagVisitor v(
        [&](Term *u) {
            if (leaf) {
                auto r = leaf_range_.find(u);
                // Each range spans the smallest and largest leaf id below a term. A leaf with id 5
                // cannot lie under a term with range 8 to 20, so that part is skipped; an id
                // inside the range proves nothing, and the walk goes on.
                if (r != leaf_range_.end() && (x->id < r->second.first || x->id > r->second.second)) {
                    return int(TermDagVisitor::SKIP_ARGS);
                }
            }
            if (u == x) {
                found = true;
                return int(TermDagVisitor::STOP);
            }
            return int(TermDagVisitor::DESCEND);
        },
        [this](Term *u) {
            if (leaf_range_.contains(u)) {
                return 1;
            }
            if (u->get_arity() == 0) {
                leaf_range_[u] = {u->id, u->id};
                return 1;
            }
            // A term over leaves with ids 4 and 9 gets the range 4 to 9. Ranges stay cached for
            // later calls until propagate clears them.
            std::uint32_t lo = UINT32_MAX, hi = 0;
            for (Term *a : *u) {
                auto r = leaf_range_.find(a);
                if (r == leaf_range_.end()) {
                    return 1;
                }
                lo = std::min(lo, r->second.first);
                hi = std::max(hi, r->second.second);
            }
            leaf_range_[u] = {lo, hi};
            return 1;
        },
        true, &tm_->term_marks());
    v.walk(t, true);
    return found;
}

} // namespace qsol
