// Replacement of leaves by the terms positive equalities make them equal to.
#include "smt/theory/fp/FpLeafSubstitution.h"

#include "smt/theory/fp/FpTermPredicates.h"
#include "smt/theory/fp/acdcl/FpValueDomain.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace qsol::fp {

namespace {

class Substitution {
public:
    explicit Substitution(TermManager &tm) : tm_(tm) {}

    bool replaceable(Term *t) const
    {
        return is_fp_leaf(tm_, t, true) && tm_.is_fp_type(t->get_type());
    }
    bool is_ite(Term *t) const { return t->get_arity() > 0 && tm_.get_decl_tag(t->get_decl()) == ITE; }
    bool is_constant(Term *t) const { return t->get_arity() == 0 && tm_.term_is_number(t->get_decl()); }

    // t with every replaced leaf substituted; `why` receives the equalities
    // used (each once).
    Term *apply(Term *t, std::vector<TheoryLit> &why)
    {
        const Entry &e = entry(t);
        for (TheoryLit l : e.why) {
            if (std::find(why.begin(), why.end(), l) == why.end()) {
                why.push_back(l);
            }
        }
        return e.term;
    }

    void add(Term *v, Term *by, std::vector<TheoryLit> why)
    {
        replaced_[v] = {by, std::move(why)};
        memo_.clear();
    }
    // the replaced terms, in no particular order
    std::vector<Term *> replaced_terms() const
    {
        std::vector<Term *> r;
        for (const auto &[t, e] : replaced_) {
            r.push_back(t);
        }
        return r;
    }

private:
    struct Entry {
        Term *term;
        std::vector<TheoryLit> why;
    };

    const Entry &entry(Term *t)
    {
        auto found = memo_.find(t);
        if (found != memo_.end()) {
            return found->second;
        }
        Entry e{t, {}};
        auto r = replaced_.find(t);
        if (r != replaced_.end()) {
            std::vector<TheoryLit> why = r->second.why;
            e.term = apply(r->second.term, why);
            e.why = std::move(why);
        } else if (t->get_arity() > 0 && !is_fp_leaf(tm_, t, false)) {
            TermList args;
            bool changed = false;
            for (unsigned i = 0; i < t->get_arity(); ++i) {
                Term *a = t->get_arg(i);
                Term *b = apply(a, e.why);
                changed = changed || a != b;
                args.push_back(b);
            }
            if (changed) {
                e.term = tm_.make_raw_term(t->get_decl(), args);
                // the rebuilt term may be one that is replaced itself
                if (replaced_.count(e.term)) {
                    e.term = apply(e.term, e.why);
                }
            }
        }
        return memo_.emplace(t, std::move(e)).first->second;
    }

    TermManager &tm_;
    std::unordered_map<Term *, Entry> replaced_;
    std::unordered_map<Term *, Entry> memo_;
};

// The preference of a leaf to be replaced: if-then-else leaves first, then
// other leaves; a constant is never replaced.
int replace_rank(const Substitution &s, Term *t)
{
    if (!s.replaceable(t)) {
        return 0;
    }
    return s.is_ite(t) ? 2 : 1;
}

// The atom with its negations moved: an atom over -u and v (u, v not
// negations) is the same relation over u and -v, and -u < v is -v < u; the
// negation goes onto the argument of smaller id, so that two atoms over
// the same pair compare the same terms. Over -u and -v it is an atom over
// v and u.
Term *move_negations(TermManager &tm, Term *atom)
{
    if (atom->get_arity() != 2) {
        return atom;
    }
    SymbolTag tag = tm.get_decl_tag(atom->get_decl());
    if (tag != EQ && tag != FP_EQ && tag != FP_LT && tag != FP_LE) {
        return atom;
    }
    auto negated = [&](Term *t) { return t->get_arity() == 1 && tm.get_decl_tag(t->get_decl()) == FP_NEG; };
    Term *a = atom->get_arg(0), *b = atom->get_arg(1);
    if (!tm.is_fp_type(a->get_type()) || negated(a) == negated(b)) {
        if (negated(a) && negated(b)) {
            // -u R -v: u R v for the symmetric ones, v R u for the orderings
            Term *u = a->get_arg(0), *v = b->get_arg(0);
            bool ordered = tag == FP_LT || tag == FP_LE;
            TermList args{ordered ? v : u, ordered ? u : v};
            return tm.make_raw_term(atom->get_decl(), args);
        }
        return atom;
    }
    bool first = negated(a);
    Term *u = first ? a->get_arg(0) : b->get_arg(0), *v = first ? b : a;
    if (negated(v) || u->get_id() < v->get_id()) {
        return atom;
    }
    Term *nv = tm.make_fp_neg(v);
    TermList args;
    if (tag == EQ || tag == FP_EQ) {
        args = {u, nv};
    } else if (first) {
        args = {nv, u}; // -u < v is -v < u
    } else {
        args = {u, nv}; // v < -u is u < -v
    }
    return tm.make_raw_term(atom->get_decl(), args);
}

// Whether t is a numeral that only itself equals in IEEE terms: a number
// other than a zero (fp.eq x c then makes x the term c).
bool nonzero_number(TermManager &tm, Term *t)
{
    Number bits;
    unsigned e = 0, s = 0;
    if (t->get_arity() != 0 || !tm.is_fp_type(t->get_type(), &e, &s) || !tm.term_is_number(t->get_decl(), &bits)) {
        return false;
    }
    IEEEFloat v = IEEEFloat::from_bits(bits, e, s);
    return !v.is_nan() && !v.is_zero();
}

} // namespace

namespace {
// The replacements that the positive equalities among the literals make.
void collect_equalities(TermManager &tm, Substitution &s, const std::vector<TheoryLit> &literals);
// Appends the copies of the literals that the substitution changes.
bool copy_literals(TermManager &tm, Substitution &s, const std::vector<TheoryLit> &literals,
                   std::vector<FpDerivedLiteral> &out, std::vector<TheoryLit> &conflict);
} // namespace

bool substitute_equal_leaves(TermManager &tm, const std::vector<TheoryLit> &literals,
                             std::vector<FpDerivedLiteral> &out, std::vector<TheoryLit> &conflict)
{
    Substitution s(tm);
    collect_equalities(tm, s, literals);
    return copy_literals(tm, s, literals, out, conflict);
}

namespace {

void collect_equalities(TermManager &tm, Substitution &s, const std::vector<TheoryLit> &literals)
{
    for (TheoryLit l : literals) {
        Term *atom = theory_lit_atom(l);
        if (theory_lit_negated(l) || atom->get_arity() != 2 || !tm.is_fp_type(atom->get_arg(0)->get_type())) {
            continue;
        }
        SymbolTag tag = tm.get_decl_tag(atom->get_decl());
        if (tag != EQ && (tag != FP_EQ || !(nonzero_number(tm, atom->get_arg(0)) ||
                                            nonzero_number(tm, atom->get_arg(1))))) {
            continue;
        }
        std::vector<TheoryLit> why{l};
        Term *a = s.apply(atom->get_arg(0), why);
        Term *b = s.apply(atom->get_arg(1), why);
        if (a == b) {
            continue;
        }
        // replace the leaf of higher rank; between equal ranks, a leaf by a
        // constant, else the first side
        int ra = replace_rank(s, a), rb = replace_rank(s, b);
        if (rb > ra || (rb == ra && s.is_constant(a))) {
            std::swap(a, b);
            std::swap(ra, rb);
        }
        if (ra == 0 || occurs(a, b)) {
            if (rb == 0 || occurs(b, a)) {
                continue;
            }
            std::swap(a, b);
        }
        s.add(a, b, std::move(why));
    }
}

} // namespace

void substitute_ieee_equal_arguments(TermManager &tm, const std::vector<TheoryLit> &literals,
                                     std::vector<FpDerivedLiteral> &out)
{
    auto leaf = [&](Term *t) { return is_fp_leaf(tm, t, true) && tm.is_fp_type(t->get_type()); };
    // each leaf with the compound terms that IEEE equalities make equal to it
    std::unordered_map<Term *, std::vector<std::pair<Term *, TheoryLit>>> equal;
    for (TheoryLit l : literals) {
        Term *atom = theory_lit_atom(l);
        if (theory_lit_negated(l) || atom->get_arity() != 2 || tm.get_decl_tag(atom->get_decl()) != FP_EQ) {
            continue;
        }
        Term *a = atom->get_arg(0), *b = atom->get_arg(1);
        for (auto [x, e] : {std::pair{a, b}, std::pair{b, a}}) {
            if (leaf(x) && e->get_arity() > 0 && !leaf(e) && !occurs(x, e)) {
                equal[x].emplace_back(e, l);
            }
        }
    }
    if (equal.empty()) {
        return;
    }
    for (TheoryLit l : literals) {
        Term *atom = theory_lit_atom(l);
        SymbolTag tag = tm.get_decl_tag(atom->get_decl());
        if (atom->get_arity() != 2 || (tag != FP_LT && tag != FP_LE && tag != FP_EQ)) {
            continue;
        }
        for (unsigned i = 0; i < 2; ++i) {
            auto it = equal.find(atom->get_arg(i));
            if (it == equal.end()) {
                continue;
            }
            for (auto &[e, equality] : it->second) {
                if (equality == l) {
                    continue;
                }
                TermList args{atom->get_arg(0), atom->get_arg(1)};
                args[i] = e;
                Term *copy = tm.make_raw_term(atom->get_decl(), args);
                out.push_back({make_theory_lit(copy, theory_lit_negated(l)), {l, equality}});
            }
        }
    }
}

bool substitute_pinned_terms(TermManager &tm, const std::vector<TheoryLit> &literals,
                             const std::vector<FpDerivedLiteral> &pinned, std::vector<FpDerivedLiteral> &out,
                             std::vector<TheoryLit> &conflict)
{
    Substitution s(tm);
    collect_equalities(tm, s, literals);
    std::vector<Term *> leaves = s.replaced_terms();
    for (const FpDerivedLiteral &p : pinned) {
        Term *atom = theory_lit_atom(p.literal);
        Term *t = atom->get_arg(0), *c = atom->get_arg(1);
        if (s.is_constant(t)) {
            std::swap(t, c);
        }
        s.add(t, c, p.why);
    }
    if (!copy_literals(tm, s, literals, out, conflict)) {
        return false;
    }
    // a leaf replaced by a term that is pinned to a number: the leaf equals it
    for (Term *leaf : leaves) {
        std::vector<TheoryLit> why;
        Term *v = s.apply(leaf, why);
        if (v != leaf && s.is_constant(v)) {
            out.push_back({make_theory_lit(tm.make_equal(leaf, v), false), std::move(why)});
        }
    }
    return true;
}

namespace {

bool copy_literals(TermManager &tm, Substitution &s, const std::vector<TheoryLit> &literals,
                   std::vector<FpDerivedLiteral> &out, std::vector<TheoryLit> &conflict)
{
    for (TheoryLit l : literals) {
        Term *atom = theory_lit_atom(l);
        std::vector<TheoryLit> why{l};
        Term *copy = move_negations(tm, s.apply(atom, why));
        if (copy == atom) {
            continue;
        }
        SymbolTag tag = tm.get_decl_tag(copy->get_decl());
        if (!theory_lit_negated(l) && tag == EQ && copy->get_arg(0) == copy->get_arg(1)) {
            continue; // an equality that the replacement made trivial
        }
        // a copy over constants alone holds or is a conflict
        if (Term *value = evaluate_fp_term(tm, [](Term *) -> Term * { return nullptr; }, copy)) {
            if ((value == tm.make_true() || value == tm.make_false()) &&
                (value == tm.make_true()) == theory_lit_negated(l)) {
                conflict = std::move(why);
                return false;
            }
            if (value == tm.make_true() || value == tm.make_false()) {
                continue;
            }
        }
        out.push_back({make_theory_lit(copy, theory_lit_negated(l)), std::move(why)});
    }
    return true;
}

} // namespace

namespace {

class SameValue {
public:
    explicit SameValue(TermManager &tm) : tm_(tm) {}

    Term *of(Term *root)
    {
        std::vector<std::pair<Term *, bool>> stack{{root, false}};
        while (!stack.empty()) {
            auto [t, expanded] = stack.back();
            stack.pop_back();
            if (done_.count(t)) {
                continue;
            }
            if (t->get_arity() == 0) {
                done_[t] = t;
                continue;
            }
            if (!expanded) {
                stack.push_back({t, true});
                for (unsigned i = 0; i < t->get_arity(); ++i) {
                    stack.push_back({t->get_arg(i), false});
                }
                continue;
            }
            TermList args;
            bool changed = false;
            for (unsigned i = 0; i < t->get_arity(); ++i) {
                args.push_back(done_.at(t->get_arg(i)));
                changed = changed || args.back() != t->get_arg(i);
            }
            Term *r = simplified(changed ? tm_.make_term(t->get_decl(), args) : t, t);
            if (r != t && r->get_arity() > 0 && is_fp_leaf(tm_, r, true) && !done_.count(r)) {
                r = t; // a new leaf would be a variable of its own for the search
            }
            done_[t] = r;
        }
        return done_.at(root);
    }

private:
    bool is_number(Term *t) const { return t->get_arity() == 0 && tm_.term_is_number(t->get_decl()); }

    // t over arguments simplified already, rebuilt from `original`; an
    // if-then-else that stays one is the original term (the search knows
    // its value through the literals over that term alone)
    Term *simplified(Term *t, Term *original)
    {
        Decl *d = t->get_decl();
        Term *yes = tm_.make_true(), *no = tm_.make_false();
        if (d == tm_.get_not_decl()) {
            Term *a = t->get_arg(0);
            return a == yes ? no : a == no ? yes : t;
        }
        if (d == tm_.get_and_decl()) {
            std::unordered_map<Term *, Term *> number_of;
            for (unsigned i = 0; i < t->get_arity(); ++i) {
                Term *a = t->get_arg(i);
                if (a == no) {
                    return no;
                }
                if (tm_.get_decl_tag(a->get_decl()) != EQ || a->get_arity() != 2) {
                    continue;
                }
                Term *x = a->get_arg(0), *c = a->get_arg(1);
                if (is_number(x)) {
                    std::swap(x, c);
                }
                if (!is_number(c) || is_number(x)) {
                    continue;
                }
                auto [it, fresh] = number_of.try_emplace(x, c);
                if (!fresh && it->second != c) {
                    return no;
                }
            }
            return t;
        }
        const SymbolTag tag = tm_.get_decl_tag(d);
        if (tag == ITE && t->get_arity() == 3) {
            Term *c = t->get_arg(0);
            if (c == yes || t->get_arg(1) == t->get_arg(2)) {
                return t->get_arg(1);
            }
            return c == no ? t->get_arg(2) : original;
        }
        if ((tag == FP_LT || tag == FP_LE || tag == FP_EQ) && t->get_arity() == 2 && t->get_arg(0) == t->get_arg(1)) {
            return tag == FP_LT ? no : tm_.make_not(tm_.make_fp_isnan(t->get_arg(0)));
        }
        unsigned e1 = 0, s1 = 0, e2 = 0, s2 = 0;
        if (tag != FP_CAST || !tm_.is_fp_cast_decl(d, &e1, &s1, &e2, &s2)) {
            return t;
        }
        Term *x = t->get_arg(1);
        if (e1 == e2 && s1 == s2) {
            return x; // to its own format: every value stays
        }
        if (e2 >= e1 && s2 >= s1 && !is_number(x)) {
            // a widening is exact under every rounding mode
            Term *rne = tm_.make_round_nearest_even();
            return t->get_arg(0) == rne ? t : tm_.make_fp_cast(e2, s2, rne, x);
        }
        unsigned f1 = 0, g1 = 0, f2 = 0, g2 = 0;
        if (tm_.get_decl_tag(x->get_decl()) == FP_CAST && tm_.is_fp_cast_decl(x->get_decl(), &f1, &g1, &f2, &g2) &&
            f1 == e2 && g1 == s2 && f2 >= f1 && g2 >= g1) {
            return x->get_arg(1); // back from an exact widening: the value it widened
        }
        return t;
    }

    TermManager &tm_;
    std::unordered_map<Term *, Term *> done_;
};

} // namespace

bool same_value_copies(TermManager &tm, const std::vector<TheoryLit> &literals, std::vector<FpDerivedLiteral> &out,
                       std::vector<TheoryLit> &conflict)
{
    SameValue same(tm);
    for (TheoryLit l : literals) {
        Term *atom = theory_lit_atom(l);
        Term *copy = same.of(atom);
        if (copy == atom) {
            continue;
        }
        bool negated = theory_lit_negated(l);
        while (copy->get_decl() == tm.get_not_decl()) {
            copy = copy->get_arg(0);
            negated = !negated;
        }
        if (copy == tm.make_true() || copy == tm.make_false()) {
            if ((copy == tm.make_true()) == negated) {
                conflict = {l};
                return false;
            }
            continue;
        }
        if (is_fp_atom(tm, copy)) {
            out.push_back({make_theory_lit(copy, negated), {l}});
        }
    }
    return true;
}

} // namespace qsol::fp
