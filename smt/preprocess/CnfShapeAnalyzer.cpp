// Sharing counts and the clause-shape test (depth-first walks with a
// polarity stack; each distinct term is examined once).
#include "smt/preprocess/CnfShapeAnalyzer.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace qsol {

// The root gets no count of its own, and an atom is counted as an argument while its own arguments
// are not. Adding (and p (or p q)) raises p by 2, and q and the disjunction by 1 each.
void CnfShapeAnalyzer::update_sharing_counts(Term *formula, SharingCounts &counts, bool adding)
{
    const int step = adding ? 1 : -1;
    TermSet seen;
    std::vector<Term *> stack{formula};
    while (!stack.empty()) {
        Term *x = stack.back();
        stack.pop_back();
        if (!seen.insert(x).inserted || is_atom(x)) {
            continue;
        }
        for (Term *a : *x) {
            int &c = counts[a];
            c += step;
            // Entries that return to zero are dropped, so removing a formula that was added undoes
            // its entries; c must not be used after the erase.
            if (c == 0) {
                counts.erase(a);
            }
            stack.push_back(a);
        }
    }
}

// The result refers to the cache entry itself, so a caller that assigns to it changes the stored
// answer.
bool &CnfShapeAnalyzer::is_clause(Term *f, ClauseCache &cache)
{
    auto hit = cache.find(f);
    if (hit != cache.end()) {
        return hit->second;
    }
    // One outer negation is looked through, since not (iff a b) is the same as (iff a (not b)),
    // again an equivalence of two literals.
    Term *g = f->decl == tm_.get_not_decl() ? f->args[0] : f;
    if (g->decl == tm_.get_iff_decl()) {
        bool na = false, nb = false;
        bool r = is_atom(strip(g->args[0], na)) && is_atom(strip(g->args[1], nb));
        return cache[f] = r;
    }
    bool result = true;
    TermSet seen;
    std::vector<std::pair<Term *, bool>> stack{{f, false}}; // (term, negative polarity)
    while (result && !stack.empty()) {
        auto [x, negative] = stack.back();
        stack.pop_back();
        if (!seen.insert(x).inserted) {
            continue;
        }
        auto cached = cache.find(x);
        if (cached != cache.end() && x != f) {
            // A cached answer holds for the unnegated term: (or a b) is a clause, its negation a
            // conjunction. A cached true for an equivalence does not make it a disjunction, so it
            // cannot be nested in one.
            bool is_iff = x->decl == tm_.get_iff_decl() ||
                          (x->decl == tm_.get_not_decl() && x->args[0]->decl == tm_.get_iff_decl());
            result = cached->second && !negative && !is_iff;
            continue;
        }
        Decl *d = x->decl;
        // For not (and a b), a and b are pushed as negative, which reads as (or (not a) (not b)).
        if ((d == tm_.get_or_decl() && !negative) || (d == tm_.get_and_decl() && negative)) {
            for (unsigned i = x->get_arity(); i-- > 0;) {
                stack.emplace_back(x->args[i], negative);
            }
        } else if (d == tm_.get_not_decl()) {
            stack.emplace_back(x->args[0], !negative);
        } else if (!is_atom(x)) {
            result = false;
        }
    }
    return cache[f] = result;
}

bool CnfShapeAnalyzer::plain_clause(Term *f, Literals &literals, std::size_t limit) const
{
    literals.clear();
    Decl *or_decl = tm_.get_or_decl();
    if (f->decl != or_decl) {
        return false;
    }
    std::vector<Term *> stack{f};
    std::size_t walked = 0;
    while (!stack.empty()) {
        // Shared sub-terms are walked at each occurrence, so the limit also bounds the unfolding
        // of a DAG.
        if (++walked > limit) {
            return false;
        }
        Term *x = stack.back();
        stack.pop_back();
        if (x->decl == or_decl) {
            for (unsigned i = x->get_arity(); i-- > 0;) {
                stack.push_back(x->args[i]);
            }
            continue;
        }
        bool negated = false;
        Term *a = strip(x, negated);
        if (a->get_arity() != 0 || a->get_type() != tm_.get_bool_type() || !tm_.is_constant_decl(a->decl) ||
            a->decl == tm_.get_true_decl() || a->decl == tm_.get_false_decl()) {
            return false;
        }
        literals.emplace_back(a, negated);
    }
    // a constant met twice (the same literal, or both) takes the walk of
    // the general conversion, which keeps such a clause exact
    std::vector<Term *> atoms;
    atoms.reserve(literals.size());
    for (const auto &l : literals) {
        atoms.push_back(l.first);
    }
    // Sorting a copy brings equal atoms together and keeps literals in order; (or p (not p))
    // yields p twice and is refused.
    std::sort(atoms.begin(), atoms.end(), [](const Term *a, const Term *b) { return a->id < b->id; });
    return literals.size() >= 2 && std::adjacent_find(atoms.begin(), atoms.end()) == atoms.end();
}

} // namespace qsol
