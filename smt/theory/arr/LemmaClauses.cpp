// Array lemmas as clauses (see LemmaClauses.h).
#include "smt/theory/arr/LemmaClauses.h"

#include <utility>

namespace qsol::arr {

LemmaPart equality_part(TermManager &tm, Term *x, Term *y, bool neg)
{
    if (x->get_type() == tm.get_bool_type()) {
        return {x, y, neg};
    }
    return {tm.make_equal(x, y), nullptr, neg};
}

namespace {

// A literal over an atom: negations are taken off the term (a negation is
// no atom: the engine would take it for a fresh one).
std::pair<Term *, bool> atom_literal(TermManager &tm, Term *t, bool neg)
{
    while (tm.get_decl_tag(t->get_decl()) == NOT) {
        t = t->get_arg(0);
        neg = !neg;
    }
    return {t, neg};
}

// The part with its literal term taken apart: an equivalence (what an
// equality of Booleans folds to) becomes an equivalence part.
LemmaPart normal_part(TermManager &tm, LemmaPart p)
{
    if (p.y) {
        return p;
    }
    auto [x, neg] = atom_literal(tm, p.x, p.neg);
    if (tm.get_decl_tag(x->get_decl()) == IFF && x->get_arity() == 2) {
        return {x->get_arg(0), x->get_arg(1), neg};
    }
    return {x, nullptr, neg};
}

} // namespace

std::vector<std::vector<TheoryLit>> lemma_clauses(TermManager &tm, const std::vector<LemmaPart> &parts)
{
    using Clause = std::vector<TheoryLit>;
    Decl *tt = tm.get_true_decl(), *ff = tm.get_false_decl();
    std::vector<Clause> clauses{Clause{}};
    for (const LemmaPart &given : parts) {
        const LemmaPart p = normal_part(tm, given);
        // the part as a conjunction of disjunctions of (term, negated)
        std::vector<std::vector<std::pair<Term *, bool>>> cnf;
        if (!p.y) {
            cnf.push_back({{p.x, p.neg}});
        } else if (!p.neg) {
            cnf.push_back({{p.x, true}, {p.y, false}});
            cnf.push_back({{p.x, false}, {p.y, true}});
        } else {
            cnf.push_back({{p.x, false}, {p.y, false}});
            cnf.push_back({{p.x, true}, {p.y, true}});
        }
        std::vector<Clause> next;
        for (const Clause &c : clauses) {
            for (const auto &conj : cnf) {
                Clause d = c;
                bool satisfied = false;
                for (auto [term, negated] : conj) {
                    auto [t, neg] = atom_literal(tm, term, negated);
                    Decl *decl = t->get_decl();
                    if (decl == tt || decl == ff) {
                        satisfied = satisfied || (decl == tt) != neg;
                        continue;
                    }
                    TheoryLit l = make_theory_lit(t, neg);
                    bool repeated = false;
                    for (TheoryLit k : d) {
                        satisfied = satisfied || k == (l ^ 1);
                        repeated = repeated || k == l;
                    }
                    if (!repeated) {
                        d.push_back(l);
                    }
                }
                if (!satisfied) {
                    next.push_back(std::move(d));
                }
            }
        }
        clauses.swap(next);
    }
    for (Clause &c : clauses) {
        if (c.empty()) {
            c.push_back(make_theory_lit(tm.make_true(), true));
        }
    }
    return clauses;
}

} // namespace qsol::arr
