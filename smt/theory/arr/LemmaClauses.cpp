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

std::vector<std::vector<TheoryLit>> lemma_clauses(TermManager &tm, const std::vector<LemmaPart> &parts)
{
    using Clause = std::vector<TheoryLit>;
    Decl *tt = tm.get_true_decl(), *ff = tm.get_false_decl();
    std::vector<Clause> clauses{Clause{}};
    for (const LemmaPart &p : parts) {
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
                for (auto [t, neg] : conj) {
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
