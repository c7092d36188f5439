// The array rewrite rules of preprocessing.
#include "smt/preprocess/ArrayRules.h"

#include "smt/preprocess/TermDagVisitor.h"

namespace qsol {

// Simplifies array terms in two ways: equalities, if-then-elses and user function applications
// have overwritten writes stripped from their chains, and reads are resolved against the writes
// they look through. Each apply leaves out untouched and returns false when the rewrite would give
// back the same term. normalize_write_chain and expand_read both use indices_ as scratch space, so
// one must finish before the other starts on the same rule object.
Term *RewriteRule_array::normalize_write_chain(TermManager &tm, Term *w)
{
    indices_.clear();
    kept_.clear();
    indices_.push_back(w->get_arg(1));
    Term *x = w->get_arg(0);
    Term *tt = tm.make_true();
    while (is_write(tm, x)) {
        Term *index = x->get_arg(1);
        bool overwritten = false;
        for (Term *u : indices_) {
            // An inner write is dropped only when make_equal folds to true, so an index that
            // merely might coincide stays. For store(store(store(a,1,x),2,y),1,z) the walk keeps
            // index 2, drops the inner 1 and gives store(store(a,2,y),1,z).
            if (tm.make_equal(u, index) == tt) {
                overwritten = true;
                break;
            }
        }
        if (!overwritten) {
            kept_.push_back(x);
            indices_.push_back(index);
        }
        x = x->get_arg(0);
    }
    // Rebuilt from the innermost kept write outwards, without simplification.
    Term *r = x;
    TermList args(3);
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
        args[0] = r;
        args[1] = (*it)->get_arg(1);
        args[2] = (*it)->get_arg(2);
        r = tm.make_raw_term((*it)->get_decl(), args);
    }
    return tm.make_array_write(r, w->get_arg(1), w->get_arg(2));
}

bool RewriteRule_array_write_eq::apply(TermManager &tm, Term *t, Term *&out)
{
    Term *x = t->get_arg(0), *y = t->get_arg(1);
    if (is_write(tm, x) && is_write(tm, y) && x->get_arg(0) == y->get_arg(0) && x->get_arg(1) == y->get_arg(1)) {
        out = tm.make_equal(x->get_arg(2), y->get_arg(2));
        return true;
    }
    Term *x2 = normalized(tm, x);
    Term *y2 = normalized(tm, y);
    if (y2 != y) {
        out = tm.make_equal(x2, y2);
    } else if (x2 != x) {
        out = tm.make_equal(x2, y);
    } else {
        return false;
    }
    return true;
}

bool RewriteRule_array_write_ite::apply(TermManager &tm, Term *t, Term *&out)
{
    Term *x = t->get_arg(1), *y = t->get_arg(2);
    Term *x2 = normalized(tm, x);
    Term *y2 = normalized(tm, y);
    // Pointer comparison is enough, since normalized hands back its argument itself when no write
    // was dropped.
    if (x2 == x && y2 == y) {
        return false;
    }
    out = tm.make_term_ite(t->get_arg(0), x2, y2);
    return true;
}

bool RewriteRule_array_write_uf::apply(TermManager &tm, Term *t, Term *&out)
{
    if (!tm.is_uf_decl(t->get_decl()) || t->get_arity() == 0) {
        return false;
    }
    // Applications without a write among their arguments leave here, before the argument list is
    // rebuilt.
    bool has_write = false;
    for (Term *a : *t) {
        has_write = has_write || is_write(tm, a);
    }
    if (!has_write) {
        return false;
    }
    args_.clear();
    bool changed = false;
    for (Term *a : *t) {
        Term *a2 = normalized(tm, a);
        changed = changed || a2 != a;
        args_.push_back(a2);
    }
    if (!changed) {
        return false;
    }
    out = tm.make_raw_term(t->get_decl(), args_);
    return true;
}

// Each successful rewrite of apply leaves through here, so none can miss the trail when there is
// one.
bool RewriteRule_array_read::record(Term *t, Term *result, Term *&out)
{
    if (trail_) {
        trail_->add_step(new ArrayReadRewrite(t, result));
    }
    out = result;
    return true;
}

bool RewriteRule_array_read::apply(TermManager &tm, Term *t, Term *&out)
{
    Term *a = t->get_arg(0), *j = t->get_arg(1);
    if (is_write(tm, a)) {
        Term *r = normalize_write_chain(tm, a);
        // Reading index 1 of store(store(a,1,x),2,y) skips the write at 2, since 2 = 1 folds to
        // false, and then hits the write at 1 and gives x. An undecided index ends the walk,
        // because the writes below it may be hidden.
        while (is_write(tm, r)) {
            if (tm.make_equal(r->get_arg(1), j) == tm.make_true()) {
                return record(t, r->get_arg(2), out);
            }
            if (tm.make_equal(r->get_arg(1), j) != tm.make_false()) {
                break;
            }
            r = r->get_arg(0);
        }
        // Dropped or skipped writes already make the read of r a different term, so this counts as
        // a rewrite even if expand_read gets no further.
        if (r != a) {
            return record(t, expand_read(tm, r, j), out);
        }
    }
    Term *result = expand_read(tm, a, j);
    if (result == t) {
        return false;
    }
    return record(t, result, out);
}

bool RewriteRule_array_read::eligible(TermManager &tm, Term *x)
{
    bool ok = true;
    TermDagVisitor walk(
        [&](Term *u) {
            // Terms of other types are not entered, so writes inside an if-then-else condition or
            // a non-array element do not count.
            if (!tm.is_array_type(u->get_type())) {
                return static_cast<int>(TermDagVisitor::SKIP_ARGS);
            }
            if (is_write(tm, u) && !tm.term_is_number(u->get_arg(1)->get_decl())) {
                ok = false;
                return static_cast<int>(TermDagVisitor::STOP);
            }
            return static_cast<int>(TermDagVisitor::DESCEND);
        },
        [](Term *) { return 1; }, true, &tm.term_marks());
    walk.walk(x, true);
    return ok;
}

// Works bottom-up on an explicit stack, with memo_ mapping the read of each finished array to its
// expansion. With c neither a write nor an if-then-else, read(store(c,5,v),j) becomes ite(j = 5,
// v, read(c,j)).
Term *RewriteRule_array_read::expand_read(TermManager &tm, Term *a, Term *j)
{
    memo_.clear();
    std::vector<Term *> &stack = indices_;
    stack.clear();
    stack.push_back(a);
    auto known = [&](Term *array) -> Term * {
        auto it = memo_.find(tm.make_array_read(array, j));
        return it == memo_.end() ? nullptr : it->second;
    };
    while (!stack.empty()) {
        Term *x = stack.back();
        stack.pop_back();
        Term *rd = tm.make_array_read(x, j);
        // An array shared by several parents can be pushed more than once; the later copies end
        // here.
        if (memo_.contains(rd)) {
            continue;
        }
        if (!eligible(tm, x)) {
            memo_[rd] = rd;
        } else if (is_write(tm, x)) {
            Term *e = tm.make_equal(j, x->get_arg(1));
            if (Term *inner = known(x->get_arg(0))) {
                memo_[rd] = tm.make_term_ite(e, x->get_arg(2), inner);
            } else {
                // x goes back beneath its inner array, so it is popped again once that array's
                // expansion is known.
                stack.push_back(x);
                stack.push_back(x->get_arg(0));
            }
        } else if (tm.is_term_ite_decl(x->get_decl())) {
            Term *r1 = known(x->get_arg(1));
            Term *r2 = known(x->get_arg(2));
            if (r1 && r2) {
                memo_[rd] = tm.make_term_ite(x->get_arg(0), r1, r2);
            } else {
                stack.push_back(x);
                if (!r1) {
                    stack.push_back(x->get_arg(1));
                }
                if (!r2) {
                    stack.push_back(x->get_arg(2));
                }
            }
        } else {
            memo_[rd] = rd;
        }
    }
    Term *result = known(a);
    memo_.clear();
    stack.clear();
    return result;
}

} // namespace qsol
