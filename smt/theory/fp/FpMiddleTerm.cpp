// Splitting conflicts that refute an equality of a term of each side
// through a middle term both sides share (see FpMiddleTerm.h).
#include "smt/theory/fp/FpMiddleTerm.h"

#include "smt/control/SubSolver.h"
#include "smt/theory/InterfaceEq.h"
#include "smt/theory/fp/acdcl/FpIntervalProof.h"

#include <algorithm>
#include <unordered_set>

namespace qsol::fp {

namespace {

// Decisions a confirming search may take (a lemma's literals are few; a
// search that runs longer leaves the candidate unconfirmed).
constexpr std::uint64_t search_limit = 100000;

Term *literal_term(TermManager &tm, TheoryLit l)
{
    return theory_lit_negated(l) ? tm.make_not(theory_lit_atom(l)) : theory_lit_atom(l);
}

// Whether the literals imply x = m (a refutation of the literals and x != m).
bool implies_equal(TermManager &tm, const std::vector<TheoryLit> &lits, Term *x, Term *m)
{
    Configuration config;
    auto env = make_sub_solver(config, &tm);
    for (TheoryLit l : lits) {
        env->assert_formula(literal_term(tm, l));
    }
    env->assert_formula(tm.make_not(make_equal_with_hook(tm, x, m)));
    return env->solve_with_assumptions_limited({}, search_limit) == 0;
}

// The values that a model of the literals gives the terms (null where it
// has none), or nothing when the literals have no model.
std::vector<Term *> values_of(TermManager &tm, const std::vector<TheoryLit> &lits, const std::vector<Term *> &terms)
{
    Configuration config;
    config.model_generation = true;
    auto env = make_sub_solver(config, &tm);
    for (TheoryLit l : lits) {
        env->assert_formula(literal_term(tm, l));
    }
    if (env->solve() != 1) {
        return {};
    }
    std::vector<Term *> out;
    for (Term *t : terms) {
        out.push_back(env->get_model_value(t));
    }
    return out;
}

} // namespace

std::pair<FpBvProof *, FpBvProof *> split_at_middle_term(TermManager &tm, itp::TermClassifier &classifier,
                                                         const std::vector<TheoryLit> &conflict, EqSubstMap &map)
{
    itp::AtomClassifier *atoms = classifier.atom_classifier();
    if (!atoms) {
        return {nullptr, nullptr};
    }
    auto mixed = [&](Term *atom) { return !atoms->is_a_expressible(atom) && !atoms->is_b_expressible(atom); };
    Term *target = nullptr;
    for (TheoryLit l : conflict) {
        Term *atom = theory_lit_atom(l);
        if (theory_lit_negated(l) && mixed(atom) && tm.is_equal_decl(atom->get_decl()) && atom->get_arity() == 2) {
            if (target) {
                throw FpLazyBvInterpolator::error("two equalities of both sides in one conflict");
            }
            target = atom;
        }
    }
    if (!target) {
        return {nullptr, nullptr};
    }
    std::vector<TheoryLit> a_lits, b_lits;
    for (TheoryLit l : conflict) {
        Term *atom = theory_lit_atom(l);
        if (atom == target) {
            continue;
        }
        const bool in_a = atoms->is_a_expressible(atom), in_b = atoms->is_b_expressible(atom);
        if (in_a || in_b) {
            if (in_a) {
                a_lits.push_back(l);
            }
            if (in_b) {
                b_lits.push_back(l);
            }
            continue;
        }
        if (!theory_lit_negated(l)) {
            // an equality split by another lemma: its halves, each on its side
            if (const EqSubstMap::Entry *e = map.lookup(atom)) {
                a_lits.push_back(make_theory_lit(make_equal_with_hook(tm, e->a, e->c), false));
                b_lits.push_back(make_theory_lit(make_equal_with_hook(tm, e->b, e->c), false));
                continue;
            }
        }
        throw FpLazyBvInterpolator::error("a literal of the conflict mixes both sides");
    }
    Term *a = target->get_arg(0), *b = target->get_arg(1);
    if (!atoms->is_a_expressible(a)) {
        std::swap(a, b);
    }
    if (!atoms->is_a_expressible(a) || !atoms->is_b_expressible(b)) {
        throw FpLazyBvInterpolator::error("an equality of the conflict has no side for its terms");
    }
    // candidates: a middle term recorded already, the value the literals
    // give a, the shared terms of a's sort the literals read
    std::vector<Term *> candidates;
    if (const EqSubstMap::Entry *e = map.lookup(target)) {
        candidates.push_back(e->c);
    }
    std::vector<TheoryLit> both = a_lits;
    both.insert(both.end(), b_lits.begin(), b_lits.end());
    if (std::vector<Term *> v = values_of(tm, both, {a}); !v.empty() && v[0]) {
        candidates.push_back(v[0]);
    }
    std::unordered_set<Term *> seen;
    std::vector<Term *> stack;
    for (TheoryLit l : both) {
        stack.push_back(theory_lit_atom(l));
    }
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second) {
            continue;
        }
        if (t->get_type() == a->get_type() && atoms->is_a_expressible(t) && atoms->is_b_expressible(t)) {
            candidates.push_back(t);
        }
        for (Term *c : *t) {
            stack.push_back(c);
        }
    }
    // and a side's own term with its local floats replaced by the shared
    // terms that side equates them with (x = s in A: fp.neg x becomes
    // fp.neg s); then also by those it says are numerically equal (fp.eq x
    // s: x * x becomes s * s, which the zeros' signs do not change)
    auto shared_form = [&](Term *t, const std::vector<TheoryLit> &lits, bool a_side, bool numeric) -> Term * {
        TermList from, to;
        for (TheoryLit l : lits) {
            Term *atom = theory_lit_atom(l);
            const bool equality = tm.is_equal_decl(atom->get_decl()) ||
                                  (numeric && tm.is_fp_equal_decl(atom->get_decl()));
            if (theory_lit_negated(l) || !equality || atom->get_arity() != 2 ||
                !tm.is_fp_type(atom->get_arg(0)->get_type())) {
                continue;
            }
            for (unsigned i = 0; i < 2; ++i) {
                Term *u = atom->get_arg(i), *v = atom->get_arg(1 - i);
                const bool v_shared = atoms->is_a_expressible(v) && atoms->is_b_expressible(v);
                const bool u_local = a_side ? !atoms->is_b_expressible(u) : !atoms->is_a_expressible(u);
                if (u_local && v_shared && std::find(from.begin(), from.end(), u) == from.end()) {
                    from.push_back(u);
                    to.push_back(v);
                }
            }
        }
        if (from.empty()) {
            return nullptr;
        }
        Term *r = tm.substitute_one(t, from, to);
        return atoms->is_a_expressible(r) && atoms->is_b_expressible(r) ? r : nullptr;
    };
    for (bool numeric : {false, true}) {
        if (Term *m = shared_form(a, a_lits, true, numeric)) {
            candidates.push_back(m);
        }
        if (Term *m = shared_form(b, b_lits, false, numeric)) {
            candidates.push_back(m);
        }
    }
    // and a side's term with its local float variables replaced by the
    // values a model of that side's literals gives them: the value a side
    // pins a variable to by comparisons alone (x < -65504: x is -oo, so
    // |x| * t becomes +oo * t); the confirming refutations reject a value
    // the side does not force
    auto pinned_form = [&](Term *t, const std::vector<TheoryLit> &lits, bool a_side) -> Term * {
        TermList from;
        std::unordered_set<Term *> visited;
        std::vector<Term *> todo{t};
        while (!todo.empty()) {
            Term *u = todo.back();
            todo.pop_back();
            if (!visited.insert(u).second) {
                continue;
            }
            const bool local = a_side ? !atoms->is_b_expressible(u) : !atoms->is_a_expressible(u);
            if (u->get_arity() == 0 && local && tm.is_fp_type(u->get_type()) && !tm.term_is_number(u->get_decl())) {
                from.push_back(u);
            }
            for (Term *c : *u) {
                todo.push_back(c);
            }
        }
        if (from.empty()) {
            return nullptr;
        }
        const std::vector<Term *> values = values_of(tm, lits, from);
        if (values.size() != from.size() || std::find(values.begin(), values.end(), nullptr) != values.end()) {
            return nullptr;
        }
        Term *r = tm.substitute_one(t, from, TermList(values.begin(), values.end()));
        return atoms->is_a_expressible(r) && atoms->is_b_expressible(r) ? r : nullptr;
    };
    if (Term *m = pinned_form(a, a_lits, true)) {
        candidates.push_back(m);
    }
    if (Term *m = pinned_form(b, b_lits, false)) {
        candidates.push_back(m);
    }
    // first with each side's own literals (a shared literal of B does not
    // serve A's half), then with every literal either side can express;
    // last, one half may read the other side's literals too, when only they
    // pin down what the term of its side equals (B's -y < t: t is no NaN,
    // so A's fp.max (-x) t is t). A half is a lemma like any other: the
    // other side's literals in it count on their side, and its interpolant
    // says what they must give.
    auto own = [&](const std::vector<TheoryLit> &lits, itp::TermClass other) {
        std::vector<TheoryLit> out;
        for (TheoryLit l : lits) {
            if (classifier.classify(theory_lit_atom(l)) != other) {
                out.push_back(l);
            }
        }
        return out;
    };
    std::vector<TheoryLit> every;
    {
        std::unordered_set<TheoryLit> kept;
        for (TheoryLit l : both) {
            if (kept.insert(l).second) {
                every.push_back(l);
            }
        }
    }
    const std::vector<TheoryLit> a_own = own(a_lits, itp::B_LOCAL), b_own = own(b_lits, itp::A_LOCAL);
    const bool narrower = a_own.size() < a_lits.size() || b_own.size() < b_lits.size();
    const std::pair<const std::vector<TheoryLit> *, const std::vector<TheoryLit> *> passes[] = {
        {&a_own, &b_own}, {&a_lits, &b_lits}, {&every, &b_lits}, {&a_lits, &every}};
    for (std::size_t pass = narrower ? 0 : 1; pass < std::size(passes); ++pass) {
        std::vector<TheoryLit> a_part = *passes[pass].first, b_part = *passes[pass].second;
        std::unordered_set<Term *> tried;
        for (Term *m : candidates) {
            if (!tried.insert(m).second || m == a || m == b) {
                continue;
            }
            if (!implies_equal(tm, a_part, a, m) || !implies_equal(tm, b_part, b, m)) {
                continue;
            }
            map.set(target, {a, b, m});
            a_part.push_back(make_theory_lit(make_equal_with_hook(tm, a, m), true));
            b_part.push_back(make_theory_lit(make_equal_with_hook(tm, b, m), true));
            return {new FpBvProof(std::move(a_part)), new FpBvProof(std::move(b_part))};
        }
    }
    throw FpLazyBvInterpolator::error("no middle term for an equality of both sides");
}

SplitHalves replace_split_equalities(TermManager &tm, const std::vector<TheoryLit> &conflict, const EqSubstMap &map)
{
    SplitHalves r;
    for (TheoryLit l : conflict) {
        const EqSubstMap::Entry *e = map.lookup(theory_lit_atom(l));
        if (!e || theory_lit_negated(l)) {
            r.negated = r.negated || e;
            r.literals.push_back(l);
            continue;
        }
        r.divided = true;
        r.literals.push_back(make_theory_lit(make_equal_with_hook(tm, e->a, e->c), false));
        r.literals.push_back(make_theory_lit(make_equal_with_hook(tm, e->c, e->b), false));
    }
    return r;
}

std::vector<TheoryLit> interval_proof_literals(proof::Proof *p)
{
    std::vector<TheoryLit> out;
    std::unordered_set<TheoryLit> kept;
    std::unordered_set<proof::Proof *> seen;
    std::vector<proof::Proof *> stack{p};
    auto keep = [&](TheoryLit l) {
        if (kept.insert(l).second) {
            out.push_back(l);
        }
    };
    while (!stack.empty()) {
        proof::Proof *q = stack.back();
        stack.pop_back();
        if (!q || !seen.insert(q).second) {
            continue;
        }
        if (auto *h = dynamic_cast<FpIntervalHyp *>(q)) {
            keep(h->literal);
        } else if (auto *c = dynamic_cast<FpLiteralsProof *>(q)) {
            for (TheoryLit l : c->literals) {
                keep(l);
            }
        } else if (auto *res = dynamic_cast<FpIntervalRes *>(q)) {
            stack.push_back(res->premise);
            for (const ResolutionStep &s : res->steps) {
                stack.push_back(s.proof);
            }
        } else if (auto *s = dynamic_cast<FpIntervalSymbolicRounding *>(q)) {
            // the premise reads each rounding-mode variable as the mode its equality fixes
            for (Term *eq : s->terms) {
                keep(make_theory_lit(eq, false));
            }
            stack.push_back(s->premise);
        } else if (!dynamic_cast<FpIntervalLemma *>(q) && !dynamic_cast<FpRoundingLemma *>(q)) {
            throw FpLazyBvInterpolator::error("not a proof of the interval search");
        }
    }
    return out;
}

} // namespace qsol::fp
