// Strict word orderings against successors and predecessors (see
// SuccessorOrderings.h).
#include "smt/preprocess/SuccessorOrderings.h"

#include "smt/preprocess/BvNumbers.h"
#include "smt/preprocess/TermSimplifiers.h"

#include <cstddef>
#include <vector>

namespace qsol {

namespace {

// s + k for a numeral k of the given value (1 or all ones), with the
// numeral on either side: s, or null.
Term *offset_operand(TermManager &tm, Term *t, const Number &k)
{
    if (!tm.is_bv_add_decl(t->decl) || t->decl->arity != 2) {
        return nullptr;
    }
    Number v;
    for (unsigned i = 0; i < 2; ++i) {
        if (termsimpl::is_numeral(tm, t->args[i], &v) && v.equals(k)) {
            return t->args[1 - i];
        }
    }
    return nullptr;
}

} // namespace

Term *successor_free_ordering(TermManager &tm, bool is_signed, Term *a, Term *b)
{
    unsigned w = 0;
    if (!tm.is_bv_type(a->get_type(), &w) || w < 2) {
        return nullptr;
    }
    auto less = [&](Term *x, Term *y) { return is_signed ? tm.make_bv_slt(x, y) : tm.make_bv_ult(x, y); };
    if (Term *s = offset_operand(tm, b, Number(1L))) {
        Term *top = tm.make_bv_number(is_signed ? number_all_ones(w - 1) : number_all_ones(w), w);
        return tm.make_and(tm.make_not(tm.make_equal(s, top)), tm.make_not(less(s, a)));
    }
    if (Term *s = offset_operand(tm, a, number_all_ones(w))) {
        Term *bottom = tm.make_bv_number(is_signed ? Number::power_of_two(w - 1) : Number(0L), w);
        return tm.make_and(tm.make_not(tm.make_equal(s, bottom)), tm.make_not(less(b, s)));
    }
    return nullptr;
}

namespace {

// Whether f is a disjunction of constants and their negations, which holds
// no ordering: the common asserted clause, a block of a model found, goes
// through without the walk's table.
bool is_clause_of_constants(TermManager &tm, Term *f)
{
    Term *pending[64];
    std::size_t n = 0;
    pending[n++] = f;
    while (n != 0) {
        Term *t = pending[--n];
        while (t->decl == tm.get_not_decl()) {
            t = t->args[0];
        }
        if (t->decl->arity == 0) {
            continue;
        }
        if (t->decl != tm.get_or_decl() || n + t->decl->arity > 64) {
            return false;
        }
        for (Term *a : *t) {
            pending[n++] = a;
        }
    }
    return true;
}

} // namespace

Term *rewrite_successor_orderings(TermManager &tm, Term *f)
{
    if (is_clause_of_constants(tm, f)) {
        return f;
    }
    // bottom-up over the formula's DAG; unchanged terms map to themselves
    TermMap done;
    std::vector<Term *> stack{f};
    TermList args;
    while (!stack.empty()) {
        Term *t = stack.back();
        if (done.contains(t)) {
            stack.pop_back();
            continue;
        }
        bool pushed = false;
        for (Term *a : *t) {
            if (!done.contains(a)) {
                stack.push_back(a);
                pushed = true;
            }
        }
        if (pushed) {
            continue;
        }
        stack.pop_back();
        args.clear();
        bool changed = false;
        for (Term *a : *t) {
            Term *r = done.find(a)->second;
            changed = changed || r != a;
            args.push_back(r);
        }
        Term *r = changed ? tm.make_term(t->decl, args) : t;
        const bool is_signed = tm.is_bv_slt_decl(r->decl);
        if (is_signed || tm.is_bv_ult_decl(r->decl)) {
            if (Term *s = successor_free_ordering(tm, is_signed, r->args[0], r->args[1])) {
                r = s;
            }
        }
        done[t] = r;
    }
    return done.find(f)->second;
}

} // namespace qsol
