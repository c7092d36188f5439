// Substitution of terms in a term: an iterative post-order walk in which the
// substitution map doubles as the memo. Keys are replaced without looking
// inside them and values are never walked.
#include "smt/terms/TermManager.h"
#include "smt/utils/ScopeExit.h"

namespace qsol {

// Rebuilds a term bottom-up with some subterms replaced, using an explicit stack so that deep
// terms do not exhaust the call stack. The pair forms fill a map and hand it to substitute, which
// adds the image of each subterm it rebuilds. Results go through make_term, so an enabled hook may
// simplify them on the way.
Term *TermManager::substitute_pairs(Term *t, const TermList &from, const TermList &to, TermMap &map, bool shared)
{
    if (from.size() != to.size()) {
        throw error("Incompatible arguments to substitute");
    }
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (type_checking_ && !universe_->is_subtype(to[i]->get_type(), from[i]->get_type())) {
            throw error("substitution between terms of incompatible types");
        }
        // When a term occurs twice in from, the later pair wins.
        map[from[i]] = to[i];
    }
    return substitute(t, map, shared, false);
}

Term *TermManager::substitute_one(Term *t, const TermList &from, const TermList &to)
{
    TermMap map;
    return substitute_pairs(t, from, to, map, false);
}

Term *TermManager::substitute(Term *t, TermMap &map, bool shared, bool check)
{
    if (check) {
        for (auto &n : map) {
            if (!universe_->is_subtype(n.second->get_type(), n.first->get_type())) {
                throw error("substitution between terms of incompatible types");
            }
        }
    }
    std::vector<Term *> visited;
    TermMarks marks(shared ? &term_marks_ : nullptr);
    // Runs on a throw as well: the shared marks belong to the manager, and a mark left set would
    // make a later walk skip that term.
    ScopeExit restore([this, saved = type_checking_, shared, &marks, &visited] {
        type_checking_ = saved;
        if (shared) {
            for (Term *x : visited) {
                marks.set_done(x, false);
                marks.set_busy(x, false);
            }
        }
    });
    type_checking_ = check;

    std::vector<Term *> stack{t};
    TermList args;
    while (!stack.empty()) {
        Term *x = stack.back();
        // A subterm pushed by two parents is on the stack twice; the second copy is dropped here.
        if (marks.done(x)) {
            stack.pop_back();
            continue;
        }
        if (!marks.busy(x)) {
            marks.set_busy(x, true);
            visited.push_back(x);
            if (!map.contains(x)) {
                bool pushed = false;
                for (unsigned i = 0; i < x->decl->arity; ++i) {
                    if (!marks.done(x->args[i])) {
                        stack.push_back(x->args[i]);
                        pushed = true;
                    }
                }
                if (pushed) {
                    continue;
                }
            }
        }
        stack.pop_back();
        // For f(a, b) with a mapped to c, b is rebuilt as itself, a is left alone, and f(a, b)
        // then becomes f(c, b).
        if (!map.contains(x)) {
            args.clear();
            for (unsigned i = 0; i < x->decl->arity; ++i) {
                args.push_back(map.find(x->args[i])->second);
            }
            Term *r = make_term(x->decl, args);
            map[x] = r;
        }
        marks.set_done(x, true);
    }
    return map.find(t)->second;
}

} // namespace qsol
