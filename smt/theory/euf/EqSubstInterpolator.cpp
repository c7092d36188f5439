// Projection of a literal list onto the shared vocabulary by congruence
// closure and substitution of class representatives.
#include "smt/theory/euf/EqSubstInterpolator.h"
#include "smt/preprocess/ToplevelPropagator.h"
#include "smt/theory/euf/EGraph.h"

#include <unordered_set>
#include <utility>

namespace qsol::itp {

namespace {

// Steers the e-graph's representatives towards shared terms: numerals
// first, then terms both sides share, else the larger class.
class EqSubstItpRootSelector : public euf::EqRootSelector {
public:
    EqSubstItpRootSelector(TermManager &tm, TermClassifier &classifier) : tm_(tm), classifier_(classifier) {}
    ~EqSubstItpRootSelector() override = default;

    void choose_root(euf::RootNode &first, euf::RootNode &second) override { select(first, second); }

    // Leaves the representative to keep in f and the one merged into it in g. The tests run in
    // order of priority, and a tie leaves the pair as it came: sizes 2 and 5 swap, 3 and 3 do not.
    void select(euf::RootNode &f, euf::RootNode &g)
    {
        auto larger_first = [&]() {
            if (g.class_size > f.class_size) {
                std::swap(f, g);
            }
        };
        // The tests below read both terms, so a pair lacking one is settled by class size alone.
        if (f.internal || !f.term || !g.term) {
            larger_first();
            return;
        }
        if (tm_.term_is_number(f.term->get_decl())) {
            return;
        }
        if (tm_.term_is_number(g.term->get_decl())) {
            std::swap(f, g);
            return;
        }
        const bool fs = classifier_.classify_deep(f.term, false) == AB_COMMON;
        const bool gs = classifier_.classify_deep(g.term, false) == AB_COMMON;
        if (fs != gs) {
            if (gs) {
                std::swap(f, g);
            }
            return;
        }
        larger_first();
    }

private:
    TermManager &tm_;
    TermClassifier &classifier_;
};

bool is_plain_equality(TermManager &tm, Term *t) { return tm.is_equal_decl(t->get_decl()); }

} // namespace

// The class an interpolation fixes for an atom says on which side the atom
// was assumed; what the projection may keep is judged by what it speaks of,
// so an atom of the theory's own symbols over shared terms is shared.
bool EqSubstInterpolator::shared(Term *t) const
{
    if (classifier_.classify_deep(t, false) == AB_COMMON) {
        return true;
    }
    // An atom classified otherwise still counts as shared when its symbol is internal and its
    // arguments are shared in turn, as x = y over shared x and y. Leaves and terms not of Boolean
    // type get no such second chance.
    if (t->get_arity() == 0 || t->get_type() != tm_.get_bool_type() || !tm_.is_internal_decl(t->get_decl())) {
        return false;
    }
    for (Term *a : *t) {
        if (!shared(a)) {
            return false;
        }
    }
    return true;
}

bool EqSubstInterpolator::is_substitutable(Term *t) const
{
    Decl *d = t->get_decl();
    return tm_.is_constant_decl(d) || (tm_.is_term_ite_decl(d) && (word_ites_ || !tm_.is_bv_type(t->get_type())));
}

Term *EqSubstInterpolator::interpolate(const std::vector<TheoryLit> &a, const std::vector<TheoryLit> &b)
{
    // The projection of a follows from a and can serve directly. That of b follows from b, so its
    // negation contradicts b; if b alone is inconsistent, the projection is false and its negation
    // is returned.
    if (Term *i = project(a)) {
        return i;
    }
    if (Term *i = project(b)) {
        return tm_.make_not(i);
    }
    return nullptr;
}

// Returns a conjunction over shared terms that the literals entail, or null when some literal
// cannot be expressed that way. Each pass closes the known equalities under congruence, replaces
// unshared terms by shared representatives and, if that yields new equalities, starts over with
// them.
Term *EqSubstInterpolator::project(const std::vector<TheoryLit> &lits)
{
    EqSubstItpRootSelector selector(tm_, classifier_);
    euf::Solver egraph(tm_);
    // With re-adding on, the backtrack to level 0 would tell the graph its old terms again, and a
    // pass would not start empty.
    egraph.set_readd_mode(false);
    egraph.set_root_selector(&selector);
    ToplevelPropagator propagator(&tm_, nullptr, false);

    std::vector<Term *> equalities;
    std::unordered_set<Term *> in_s;
    for (TheoryLit l : lits) {
        Term *atom = theory_lit_atom(l);
        if (!theory_lit_negated(l) && is_plain_equality(tm_, atom) && in_s.insert(atom).second) {
            equalities.push_back(atom);
        }
    }

    Type *boolean = tm_.get_bool_type();
    std::vector<Term *> reps, members;
    egraph.new_level();
    for (;;) {
        // every pass starts from an empty graph
        egraph.backtrack(0);
        egraph.new_level();
        for (Term *eq : equalities) {
            egraph.add_atom(eq);
            // The positive equalities already contradict each other through congruence, so false
            // is the projection.
            if (!egraph.assert_literal(euf::make_lit(eq, false))) {
                return tm_.make_false();
            }
        }
        if (egraph.in_conflict()) {
            return tm_.make_false();
        }
        TermList from, to;
        Term *result = tm_.make_true();
        egraph.class_representatives(reps);
        for (Term *root : reps) {
            // An unshared representative can neither appear in the result nor serve as a
            // replacement.
            if (root->get_type() == boolean || !shared(root)) {
                continue;
            }
            egraph.get_class_terms(root, members);
            for (Term *j : members) {
                if (j == root) {
                    continue;
                }
                // With class {s, t, x}, root s, t shared and x an unshared constant, the result
                // gains s = t and x is mapped to s. The occurs check rejects replacing a term by
                // one that contains it.
                if (shared(j)) {
                    result = tm_.make_and(result, tm_.make_equal(root, j));
                } else if (is_substitutable(j) && !propagator.occurs_in(j, root)) {
                    from.push_back(j);
                    to.push_back(root);
                }
            }
        }
        bool grown = false;
        for (TheoryLit l : lits) {
            Term *h = theory_lit_atom(l);
            if (theory_lit_negated(l)) {
                h = tm_.make_not(h);
            }
            if (shared(h)) {
                result = result ? tm_.make_and(result, h) : nullptr;
                continue;
            }
            Term *z = from.empty() ? h : tm_.substitute_one(h, from, to);
            // Rewriting can build terms the graph has not seen. From x = s and f(x) = u, with only
            // s and f shared, the first pass produces f(s) = u; asserted in the next pass, it
            // gives u the shared representative f(s).
            if (z != h && is_plain_equality(tm_, z) && in_s.insert(z).second) {
                equalities.push_back(z);
                grown = true;
            }
            if (shared(z)) {
                result = result ? tm_.make_and(result, z) : nullptr;
            } else {
                // A null result stays null for the rest of the pass, but the loop goes on because
                // later literals may still contribute new equalities.
                result = nullptr;
            }
        }
        if (result) {
            return result;
        }
        // Without a new equality the next pass would repeat this one, so the projection gives up.
        if (!grown) {
            return nullptr;
        }
    }
}

} // namespace qsol::itp
