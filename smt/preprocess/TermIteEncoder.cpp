// The term-level if-then-else encoder: the two defining clauses of each
// if-then-else, and the preprocessing that may come first (minimisation of
// nested if-then-else under assumed conditions, pruning of redundant nested
// conditions, and atoms over if-then-else trees of constants turned into
// formulas over the conditions).
#include "smt/preprocess/ConstraintEncoder.h"

namespace qsol {

// Gives an if-then-else term its two defining clauses and can shrink the formula beforehand. The
// optional minimisation drops tests already assumed on the way down; the optional simplification
// rebuilds the term bottom-up, merges nested tests on one condition and lifts atoms over trees of
// constants. Lifting pushes the atom through the branches of both sides and joins the outcomes
// with Boolean connectives. The minimisation tables are reset on each preprocess call, whereas the
// simplification, lifting and distribution tables carry over to the next.
TermIteEncoder::TermIteEncoder(TermManager &tm, bool minimize, unsigned call_limit, bool simplify)
    : tm_(tm), minimize_(minimize), call_limit_(call_limit), simplify_(simplify)
{
}

// The term u serves as the name of its own value: for u = ite(c, 5, 7) the clauses are (not c or u
// = 5) and (c or u = 7).
bool TermIteEncoder::encode(TermManager &tm, Term *u, TermList &constraints)
{
    Term *c = u->get_arg(0);
    constraints.push_back(tm.make_or(tm.make_not(c), tm.make_equal(u, u->get_arg(1))));
    constraints.push_back(tm.make_or(c, tm.make_equal(u, u->get_arg(2))));
    return true;
}

Term *TermIteEncoder::preprocess(Term *t)
{
    if (minimize_) {
        assumed_.clear();
        ite_free_.clear();
        calls_ = 0;
        bool changed = false;
        t = minimize(t, changed);
    }
    if (!simplify_) {
        return t;
    }
    if (!tm_.get_hook_enabled()) {
        throw ConstraintEncoder::error(
            "can't perform Term-ITE simplifications because they are not enabled in the TermManager");
    }
    return simplify(t);
}

// The flag tells the caller whether an if-then-else is left in the result, not whether the result
// differs from t: ite(c, a, b) under an assumed c becomes a and reports false if a holds none.
// Once the call limit is spent, terms come back as they are with the flag untouched; a limit of 0
// means no limit.
Term *TermIteEncoder::minimize(Term *t, bool &changed)
{
    if (call_limit_ != 0 && calls_++ >= call_limit_) {
        return t;
    }
    // A term without if-then-else does not depend on the assumed conditions, so its entry holds
    // under any set of them.
    if (ite_free_.contains(t)) {
        changed = false;
        return t;
    }
    if (!is_ite(t)) {
        TermList args;
        bool any = false;
        for (Term *a : *t) {
            bool ch = false;
            args.push_back(minimize(a, ch));
            any = any || ch;
        }
        Term *t2 = t->get_arity() == 0 ? t : tm_.make_raw_term(t->decl, args);
        changed = any;
        if (!any) {
            ite_free_.insert(t2);
        }
        return t2;
    }
    Term *c = t->get_arg(0);
    Term *c2 = c;
    if (!assumed_.contains(c)) {
        bool dropped = false;
        c2 = minimize(c, dropped);
    }
    if (!assumed_.contains(c2)) {
        // For ite(c, ite(c, a, b), d), c is assumed while the then branch is minimised, so the
        // inner term shrinks to a and the result is ite(c, a, d). The assumption must be erased
        // afterwards, since c need not hold elsewhere. The else branch is passed on unvisited.
        assumed_.insert(c2);
        bool ch = false;
        Term *a = minimize(t->get_arg(1), ch);
        assumed_.erase(c2);
        changed = true;
        return tm_.make_term_ite(c2, a, t->get_arg(2));
    }
    Term *r = minimize(t->get_arg(1), changed);
    if (!changed) {
        ite_free_.insert(r);
    }
    return r;
}

bool TermIteEncoder::is_bool_builtin(Decl *d) const
{
    return d == tm_.get_true_decl() || d == tm_.get_false_decl() || d == tm_.get_and_decl() ||
           d == tm_.get_or_decl() || d == tm_.get_not_decl() || d == tm_.get_iff_decl();
}

Term *TermIteEncoder::simplify(Term *t)
{
    TermList args;
    TermDagVisitor v([](Term *) { return 2; },
                     [&](Term *u) {
                         check_termination();
                         Term *u2 = u;
                         if (u->get_arity() > 0) {
                             args.clear();
                             for (Term *a : *u) {
                                 args.push_back(simplified_.find(a)->second);
                             }
                             u2 = tm_.make_term(u->decl, args);
                         }
                         Term *image;
                         // Different terms can become the same one once their arguments are
                         // replaced, so the rebuilt term is looked up too.
                         auto hit = simplified_.find(u2);
                         if (hit != simplified_.end()) {
                             image = hit->second;
                         } else if (is_ite(u2)) {
                             image = simplify_ite(u2);
                             simplified_[u2] = image;
                         } else if (u2->get_type() == tm_.get_bool_type() && !is_bool_builtin(u2->decl)) {
                             image = lift_atom(u2);
                         } else {
                             image = u2;
                         }
                         simplified_[u] = image;
                         return 2;
                     },
                     true, &tm_.term_marks());
    v.walk(t, true);
    return simplified_.find(t)->second;
}

// Under c, a then branch ite(c, p, q) is p and ite(not c, p, q) is q; in the else branch the
// choices are swapped. Only one level is examined on each side, the arguments having been
// simplified before.
Term *TermIteEncoder::simplify_ite(Term *u)
{
    Term *c = u->get_arg(0), *x = u->get_arg(1), *y = u->get_arg(2);
    Term *n = tm_.make_not(c);
    Term *r = u;
    Term *x2 = x;
    if (is_ite(x) && (x->get_arg(0) == c || x->get_arg(0) == n)) {
        r = tm_.make_term_ite(c, x->get_arg(0) == c ? x->get_arg(1) : x->get_arg(2), y);
        // The constructor may return something other than an if-then-else on c; the else-branch
        // rules below would then not apply.
        if (!is_ite(r) || r->get_arg(0) != c) {
            return r;
        }
        x2 = r->get_arg(1);
    }
    if (is_ite(y)) {
        if (y->get_arg(0) == n) {
            return tm_.make_term_ite(c, x2, y->get_arg(1));
        }
        if (y->get_arg(0) == c) {
            return tm_.make_term_ite(c, x2, y->get_arg(2));
        }
    }
    return r;
}

// Lifts only when the branches on both sides end in true, false or numerals, so that each
// combination compares two constants. With ite(c, 1, 2) = 1 the cases are 1 = 1 and 2 = 1; folded
// to true and false, they leave just c. The conditions themselves are not examined.
Term *TermIteEncoder::lift_atom(Term *u)
{
    if (u->get_arity() != 2) {
        return u;
    }
    std::vector<Term *> stack{u->get_arg(0), u->get_arg(1)};
    TermSet seen;
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).inserted) {
            continue;
        }
        if (is_ite(t)) {
            stack.push_back(t->get_arg(1));
            stack.push_back(t->get_arg(2));
            continue;
        }
        if (t->get_arity() != 0 ||
            (t != tm_.make_true() && t != tm_.make_false() && !tm_.term_is_number(t->decl))) {
            return u;
        }
    }
    TermList args;
    // This walk runs inside the post-visit of simplify, which is using the manager's marks, so it
    // needs the visitor's own set.
    TermDagVisitor v(
        [&](Term *w) {
            if (lifted_.contains(w)) {
                return 1;
            }
            if (is_lift_candidate(w)) {
                lifted_[w] = distribute(w);
                return 1;
            }
            return 2;
        },
        [&](Term *w) {
            // The post-visit also runs for terms whose arguments were skipped; their entry from
            // the pre-visit must stand.
            if (lifted_.contains(w)) {
                return 1;
            }
            check_termination();
            if (w->get_arity() == 0) {
                lifted_[w] = w;
                return 2;
            }
            args.clear();
            for (Term *a : *w) {
                args.push_back(lifted_.find(a)->second);
            }
            lifted_[w] = tm_.make_term(w->decl, args);
            return 2;
        },
        true);
    v.walk(u, false);
    return lifted_.find(u)->second;
}

bool TermIteEncoder::is_lift_candidate(Term *v) const
{
    return v->get_type() == tm_.get_bool_type() && !is_bool_builtin(v->decl) && v->get_arity() == 2 &&
           tm_.is_internal_decl(v->decl);
}

Term *TermIteEncoder::distribute(Term *v)
{
    if (v->get_arity() != 2) {
        return v;
    }
    auto hit = lifted_.find(v);
    if (hit != lifted_.end()) {
        return hit->second;
    }
    return distribution(v->decl, v->get_arg(0), v->get_arg(1));
}

// Opens the tree on the left side completely before the one on the right. The table keyed by
// predicate and both sides keeps shared subtrees from being expanded again for each path to them.
Term *TermIteEncoder::distribution(Decl *p, Term *a, Term *b)
{
    auto key = std::make_tuple(p, a, b);
    auto hit = distributed_.find(key);
    if (hit != distributed_.end()) {
        return hit->second;
    }
    check_termination();
    Term *r;
    if (is_ite(a)) {
        // C++ leaves the order of argument evaluation open; computing the then case in its own
        // statement fixes the order in which terms are made.
        Term *then_case = distribution(p, a->get_arg(1), b);
        r = make_bool_ite(a->get_arg(0), then_case, distribution(p, a->get_arg(2), b));
    } else if (is_ite(b)) {
        Term *then_case = distribution(p, a, b->get_arg(1));
        r = make_bool_ite(b->get_arg(0), then_case, distribution(p, a, b->get_arg(2)));
    } else {
        TermList args{a, b};
        r = tm_.make_term(p, args);
    }
    distributed_[key] = r;
    return r;
}

Term *TermIteEncoder::make_bool_ite(Term *c, Term *x, Term *y)
{
    if (x == y) {
        return x;
    }
    if (x == tm_.make_true() && y == tm_.make_false()) {
        return c;
    }
    Term *n = tm_.make_not(c);
    if (x == tm_.make_false() && y == tm_.make_true()) {
        return n;
    }
    // If y is not x, the value is x under c and not x otherwise, which is c iff x; the mirrored
    // case below gives the negation of c iff y.
    if (y == tm_.make_not(x)) {
        return tm_.make_iff(c, x);
    }
    if (x == tm_.make_not(y)) {
        return tm_.make_not(tm_.make_iff(c, y));
    }
    return tm_.make_or(tm_.make_and(c, x), tm_.make_and(n, y));
}

} // namespace qsol
