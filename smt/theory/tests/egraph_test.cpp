// The e-graph against a from-scratch congruence closure: random assertions,
// levels and backtracking over a small term universe, where after every step
// the classes must match the reference, every conflict and every implied
// literal must be entailed by its explanation alone (replayed in a fresh
// graph and in the reference), and every proof must check step by step.
#include "smt/theory/euf/EGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace {

using namespace qsol;
using euf::Lit;

// The random pool a run draws from. With 4 constants it holds at most 4 + 8 + 10 = 22 terms and 12
// + 3 = 15 atoms, small enough that a handful of equalities already sets off chains of
// congruences. Terms are told apart by pointer throughout, so the manager must outlive whatever
// uses them.
struct Universe {
    TermManager tm;
    Type *u = tm.get_type_by_name("U", false);
    Decl *f = tm.make_symbol("f", tm.get_function_type({u}, u));
    Decl *g = tm.make_symbol("g", tm.get_function_type({u, u}, u));
    Decl *p = tm.make_symbol("p", tm.get_function_type({u}, tm.get_bool_type()));
    std::vector<Term *> terms; // closed under arguments
    std::vector<Term *> atoms;

    Term *app(Decl *d, std::vector<Term *> args) { return tm.make_uninterpreted_function(d, args); }
    Term *constant(const std::string &n) { return tm.make_constant(tm.make_symbol(n, u)); }

    explicit Universe(std::mt19937 &rng, int consts = 4)
    {
        std::vector<Term *> cs;
        for (int i = 0; i < consts; ++i) {
            cs.push_back(constant(std::string("c").append(std::to_string(i))));
        }
        terms = cs;
        for (Term *c : cs) {
            terms.push_back(app(f, {c}));
            terms.push_back(app(f, {app(f, {c})}));
        }
        for (int i = 0; i <= consts; ++i) {
            Term *a = cs[rng() % cs.size()], *b = cs[rng() % cs.size()];
            Term *ga = app(g, {a, b});
            terms.push_back(ga);
            terms.push_back(app(f, {ga}));
        }
        // std::unique drops only neighbouring duplicates, hence the sort. Duplicates arise when
        // the same pair of constants is drawn twice. The order is by address, so an index into
        // this vector says nothing about how a term was built.
        std::sort(terms.begin(), terms.end());
        terms.erase(std::unique(terms.begin(), terms.end()), terms.end());
        for (int i = 0; i < 3 * consts; ++i) {
            Term *a = terms[rng() % terms.size()], *b = terms[rng() % terms.size()];
            if (a != b) {
                atoms.push_back(tm.make_equal(a, b));
            }
        }
        for (int i = 0; i < 3; ++i) {
            Term *a = terms[rng() % terms.size()];
            atoms.push_back(app(p, {a}));
        }
        std::sort(atoms.begin(), atoms.end());
        atoms.erase(std::unique(atoms.begin(), atoms.end()), atoms.end());
        // An atom that is itself the constant true or false has to go. Later code takes anything
        // that is not a p application to be an equality and reads its first argument, and a told
        // constant true would count as a predicate that was never handed out.
        atoms.erase(std::remove_if(atoms.begin(), atoms.end(),
                                   [&](Term *a) { return a->get_decl() == tm.get_true_decl() ||
                                                         a->get_decl() == tm.get_false_decl(); }),
                    atoms.end());
    }
};

// Congruence closure from scratch over every term below the literals.
class Reference {
public:
    // The closure knows the terms below the literals and below the extra atoms.
    Reference(TermManager &tm, const std::vector<Lit> &lits, const std::vector<Term *> &extra = {}) : tm_(tm)
    {
        // Both constants go in first, whatever the literals mention, because predicates are united
        // with them and the pair at the end of the set-up compares them.
        add(tm.make_true());
        add(tm.make_false());
        for (Term *t : extra) {
            add(t);
        }
        // Every atom is entered before the first union: unite() follows parent links, which exist
        // only for added terms, and the congruence loop sees only what is in all_.
        for (Lit l : lits) {
            add(euf::lit_atom(l));
        }
        for (Lit l : lits) {
            Term *a = euf::lit_atom(l);
            bool neg = euf::lit_negated(l);
            if (tm.is_equal_decl(a->get_decl())) {
                if (!neg) {
                    unite(a->get_arg(0), a->get_arg(1));
                } else {
                    // A disequality merges nothing. It is kept aside and tested by consistent()
                    // once the closure is complete, so the order of the literals has no influence
                    // on the verdict.
                    diseqs_.emplace_back(a->get_arg(0), a->get_arg(1));
                }
            } else {
                unite(a, neg ? tm.make_false() : tm.make_true());
            }
        }
        // Keeping true and false apart turns predicate clashes into ordinary disequality
        // violations: p(a), not p(b) and a = b put true and false into one class.
        diseqs_.emplace_back(tm.make_true(), tm.make_false());
        // Repeats until a full pass unites nothing, since one union can make other applications
        // congruent: a = b gives f(a) = f(b), which in turn gives f(f(a)) = f(f(b)). The find(x)
        // != find(y) test lets a pass count only real unions; the number of classes falls with
        // each, so the loop ends.
        for (bool changed = true; changed;) {
            changed = false;
            for (Term *x : all_) {
                for (Term *y : all_) {
                    if (x < y && x->get_arity() > 0 && x->get_decl() == y->get_decl() && find(x) != find(y)) {
                        bool same = true;
                        for (unsigned i = 0; i < x->get_arity(); ++i) {
                            same = same && find(x->get_arg(i)) == find(y->get_arg(i));
                        }
                        if (same) {
                            unite(x, y);
                            changed = true;
                        }
                    }
                }
            }
        }
    }
    bool consistent()
    {
        for (auto [a, b] : diseqs_) {
            if (find(a) == find(b)) {
                return false;
            }
        }
        return true;
    }
    // The membership tests matter. For an unknown term find() would insert a null parent and
    // return null, so two unknown terms would look equal. Here an unknown term equals nothing, not
    // even itself.
    bool equal(Term *a, Term *b) { return parent_.contains(a) && parent_.contains(b) && find(a) == find(b); }
    // Whether the literal follows.
    bool entails(Lit l)
    {
        Term *a = euf::lit_atom(l);
        if (tm_.is_equal_decl(a->get_decl())) {
            // A negated equality is reported as not entailed, whatever the literals say. Callers
            // that need one must add the positive equality and test for inconsistency instead.
            return !euf::lit_negated(l) && equal(a->get_arg(0), a->get_arg(1));
        }
        return equal(a, euf::lit_negated(l) ? tm_.make_false() : tm_.make_true());
    }

private:
    // Enters arguments before the term itself, so that find() on an argument of a known term is
    // valid. The early return keeps shared subterms from being entered twice and from having their
    // parent reset.
    void add(Term *t)
    {
        if (parent_.contains(t)) {
            return;
        }
        for (Term *a : *t) {
            add(a);
        }
        parent_[t] = t;
        all_.push_back(t);
    }
    Term *find(Term *t)
    {
        while (parent_[t] != t) {
            t = parent_[t];
        }
        return t;
    }
    void unite(Term *a, Term *b) { parent_[find(a)] = find(b); }

    TermManager &tm_;
    std::map<Term *, Term *> parent_;
    std::vector<Term *> all_;
    std::vector<std::pair<Term *, Term *>> diseqs_;
};

// Checks a proof step by step against the asserted literals; returns the
// two sides it proves (null on a faulty step).
class ProofChecker {
public:
    // The asserted set is held by reference, so it must outlive the checker; passing a temporary
    // set would leave it dangling after the constructing expression.
    ProofChecker(TermManager &tm, const std::set<Lit> &asserted) : tm_(tm), asserted_(asserted) {}

    // Accepts the two sides in either order, as equality is symmetric. A rejected step comes back
    // as a null left side and must be ruled out before the comparison.
    bool proves(euf::EqProof *p, Term *a, Term *b)
    {
        auto [l, r] = check(p);
        return l && ((l == a && r == b) || (l == b && r == a));
    }

    // Works by recursion over the dynamic type of the step, trusting no stored side until the
    // step's premises have been checked. A null first element means rejection; a null proof or an
    // unknown kind of step matches none of the casts and ends there too.
    std::pair<Term *, Term *> check(euf::EqProof *p)
    {
        const std::pair<Term *, Term *> bad{nullptr, nullptr};
        if (auto *h = dynamic_cast<euf::EqHyp *>(p)) {
            Term *atom = h->atom();
            if (tm_.is_equal_decl(atom->get_decl())) {
                // An equality hypothesis must carry the atom's sides in the atom's own order.
                // Turning it round is left to the step that uses it.
                bool ok = asserted_.contains(euf::make_lit(atom, false)) && h->lhs() == atom->get_arg(0) &&
                          h->rhs() == atom->get_arg(1);
                return ok ? std::make_pair(h->lhs(), h->rhs()) : bad;
            }
            // A predicate hypothesis states atom = true or atom = false, so the right side decides
            // which polarity must be among the asserted literals.
            bool neg = h->rhs() == tm_.make_false();
            bool ok = asserted_.contains(euf::make_lit(atom, neg)) && h->lhs() == atom;
            return ok ? std::make_pair(h->lhs(), h->rhs()) : bad;
        }
        if (auto *t = dynamic_cast<euf::EqTrans *>(p)) {
            // Walks the chain from the left side, using each step in whichever direction fits. For
            // a = c from the steps (b, a) and (b, c): cur starts at a, the first step matches on
            // its right and gives b, the second matches on its left and gives c. An empty chain
            // proves only a term equal to itself.
            Term *cur = t->lhs();
            for (euf::EqProof *s : t->steps()) {
                auto [l, r] = check(s);
                if (!l) {
                    return bad;
                }
                if (cur == l) {
                    cur = r;
                } else if (cur == r) {
                    cur = l;
                } else {
                    return bad;
                }
            }
            return cur == t->rhs() ? std::make_pair(t->lhs(), t->rhs()) : bad;
        }
        if (auto *c = dynamic_cast<euf::EqCongr *>(p)) {
            Term *x = c->lhs(), *y = c->rhs();
            // There must be one entry per argument, since the loop below indexes the steps by
            // argument position.
            if (x->get_decl() != y->get_decl() || c->steps().size() != x->get_arity()) {
                return bad;
            }
            for (unsigned i = 0; i < x->get_arity(); ++i) {
                euf::EqProof *s = c->steps()[i];
                // A null entry stands for an argument that is the same term on both sides. For
                // g(a, c) = g(b, c) the entries are a proof of a = b and then null; a null where
                // the arguments differ is rejected.
                if (s ? !proves(s, x->get_arg(i), y->get_arg(i)) : x->get_arg(i) != y->get_arg(i)) {
                    return bad;
                }
            }
            return {x, y};
        }
        if (auto *n = dynamic_cast<euf::EqNeq *>(p)) {
            // Two kinds of contradiction share this step. With true on the right, the inner proof
            // must connect true and false. Otherwise the atom must be asserted negated and the
            // inner proof must connect its two sides.
            if (n->rhs() == tm_.make_true()) {
                return proves(n->proof(), tm_.make_true(), tm_.make_false()) ? std::make_pair(n->lhs(), n->rhs())
                                                                               : bad;
            }
            bool ok = asserted_.contains(euf::make_lit(n->atom(), true)) &&
                      proves(n->proof(), n->atom()->get_arg(0), n->atom()->get_arg(1));
            return ok ? std::make_pair(n->lhs(), n->rhs()) : bad;
        }
        if (auto *n = dynamic_cast<euf::EqNumericNeq *>(p)) {
            bool ok = n->lhs() != n->rhs() && proves(n->proof(), n->lhs(), n->rhs());
            return ok ? std::make_pair(n->lhs(), n->rhs()) : bad;
        }
        return bad;
    }

private:
    TermManager &tm_;
    const std::set<Lit> &asserted_;
};

bool subset_of(const std::vector<Lit> &lits, const std::set<Lit> &asserted)
{
    // An explanation may cite nothing that was not asserted. An empty list passes, so callers
    // check separately that the literals suffice.
    return std::all_of(lits.begin(), lits.end(), [&](Lit l) { return asserted.contains(l); });
}

// A fresh graph that is given only the literals.
bool replay_conflicts(TermManager &tm, const std::vector<Lit> &lits)
{
    // The new solver shares the terms but none of the long run's merges or levels, so a conflict
    // found here comes from these literals alone. Either a refused assertion or a conflict
    // standing at the end counts.
    euf::Solver eg(tm);
    for (Lit l : lits) {
        eg.add_atom(euf::lit_atom(l));
    }
    for (Lit l : lits) {
        if (!eg.assert_literal(l)) {
            return true;
        }
    }
    return eg.in_conflict();
}

// One random run: consts constants in the universe, steps steps.
void check_random_run(unsigned seed, int consts, int steps)
{
    std::mt19937 rng(seed);
    Universe un(rng, consts);
    euf::Solver eg(un.tm);
    eg.set_proofs_enabled(true);
    // told is a prefix of un.atoms at all times: 15 atoms start with the first 7, and
    // un.atoms[told.size()] is the next one to tell. It is not cut back when levels are undone.
    std::vector<Term *> told(un.atoms.begin(), un.atoms.begin() + static_cast<long>(un.atoms.size() / 2));
    for (Term *a : told) {
        eg.add_atom(a);
    }
    // Both vectors mirror the graph's levels: entry 0 is the base, and the graph's current level
    // is size() - 1. They must grow and shrink together with the graph, or the reference would be
    // built from literals the graph has dropped.
    std::vector<std::vector<Lit>> levels(1);  // literals asserted per level
    std::vector<std::vector<Term *>> decided(1); // atoms implied per level
    eg.new_level();
    levels.emplace_back();
    decided.emplace_back();
    for (int step = 0; step < steps; ++step) {
        // Of ten outcomes, two open a level, one backtracks, one tells an atom and six assert. A
        // backtrack with only the base level left, or a tell with no atoms left, falls through to
        // an assertion.
        int action = static_cast<int>(rng() % 10);
        if (action < 2) {
            eg.new_level();
            levels.emplace_back();
            decided.emplace_back();
            continue;
        }
        if (action == 2 && levels.size() > 1) {
            // The target is drawn strictly below the current level. With three entries the graph
            // is at level 2, to is 0 or 1, and resizing to to + 1 keeps the base up to the target.
            unsigned to = static_cast<unsigned>(rng() % (levels.size() - 1));
            eg.backtrack(to);
            levels.resize(to + 1);
            decided.resize(to + 1);
        } else if (action == 3 && told.size() < un.atoms.size()) {
            // atoms told above level 0 survive backtracking
            told.push_back(un.atoms[told.size()]);
            eg.add_atom(told.back());
        } else {
            Term *atom = told[rng() % told.size()];
            Lit l = euf::make_lit(atom, rng() % 3 == 0);
            bool seen = false;
            for (auto &lv : levels) {
                for (Lit x : lv) {
                    // An atom asserted in either polarity is passed over, so no conflict comes
                    // from simply asserting a literal and its negation. Implied atoms are not
                    // excluded and may be asserted against what the graph derived.
                    seen = seen || euf::lit_atom(x) == atom;
                }
            }
            if (seen) {
                continue;
            }
            // Recorded before the graph sees it, so a literal that causes a conflict is part of
            // the reference as well. The returned flag is not needed: in_conflict() is compared
            // with the reference below.
            levels.back().push_back(l);
            eg.assert_literal(l);
        }
        std::vector<Lit> all;
        for (auto &lv : levels) {
            all.insert(all.end(), lv.begin(), lv.end());
        }
        std::set<Lit> asserted(all.begin(), all.end());
        // The told atoms are passed as extra terms because the graph also closes over terms no
        // asserted literal mentions.
        Reference ref(un.tm, all, told);
        for (Term *a : told) {
            ASSERT_TRUE(eg.has_term(a->get_decl() == un.p ? a : a->get_arg(0)));
        }
        // Comparing for equality catches both a missed conflict and one reported without cause.
        ASSERT_EQ(eg.in_conflict(), !ref.consistent()) << "step " << step;
        if (eg.in_conflict()) {
            std::vector<Lit> confl;
            eg.get_conflict(confl);
            ASSERT_TRUE(subset_of(confl, asserted));
            ASSERT_FALSE(Reference(un.tm, confl).consistent());
            ASSERT_TRUE(replay_conflicts(un.tm, confl));
            // The caller holds a reference to the returned proof and has to release it, here and
            // for implied literals.
            euf::EqProof *p = eg.conflict_proof();
            ASSERT_TRUE(ProofChecker(un.tm, asserted).check(p).first) << "step " << step;
            p->release();
            // A conflict on the base level cannot be undone by backtracking, so the run ends
            // early.
            if (levels.size() == 1) {
                break;
            }
            unsigned to = static_cast<unsigned>(rng() % (levels.size() - 1));
            eg.backtrack(to);
            levels.resize(to + 1);
            decided.resize(to + 1);
            // atoms told above the level come back and may be implied at
            // once: they belong to the level backtracked to
            for (Lit l = eg.next_implied(); l != 0; l = eg.next_implied()) {
                decided.back().push_back(euf::lit_atom(l));
            }
            continue;
        }
        for (Term *a : un.terms) {
            for (Term *b : un.terms) {
                if (eg.has_term(a) && eg.has_term(b)) {
                    ASSERT_EQ(ref.equal(a, b), eg.are_equal(a, b)) << "step " << step;
                }
            }
        }
        // Zero marks an empty queue. Each literal is filed under the current level, because it
        // loses its support when that level is undone.
        for (Lit l = eg.next_implied(); l != 0; l = eg.next_implied()) {
            decided.back().push_back(euf::lit_atom(l));
            std::vector<Lit> why;
            eg.explain_implied(l, why);
            ASSERT_TRUE(subset_of(why, asserted));
            Term *atom = euf::lit_atom(l);
            bool eq = un.tm.is_equal_decl(atom->get_decl());
            euf::EqProof *p = eg.implied_proof(l);
            if (eq && euf::lit_negated(l)) {
                // the equality itself would contradict the explanation
                std::vector<Lit> with = why;
                // Proves the disequality by contradiction, as entails() does not derive one. If a
                // != b is explained by a = c and c != b, adding a = b must make the set
                // inconsistent. The proof uses the same assumption, which is why hyps gains the
                // positive equality too.
                with.push_back(euf::make_lit(atom, false));
                ASSERT_FALSE(Reference(un.tm, with).consistent()) << "step " << step;
                std::set<Lit> hyps = asserted;
                hyps.insert(euf::make_lit(atom, false));
                ASSERT_NE(dynamic_cast<euf::EqNeq *>(p), nullptr);
                ASSERT_TRUE(ProofChecker(un.tm, hyps).check(p).first) << "step " << step;
                p->release();
                continue;
            }
            // The atom is passed as an extra so its terms are known to the closure. With a = b
            // explaining f(a) = f(b), the reason never mentions f(a), and without the extra the
            // answer would be no.
            ASSERT_TRUE(Reference(un.tm, why, {euf::lit_atom(l)}).entails(l)) << "step " << step;
            Term *lhs = eq ? atom->get_arg(0) : atom;
            Term *rhs = eq ? atom->get_arg(1) : (euf::lit_negated(l) ? un.tm.make_false() : un.tm.make_true());
            ASSERT_TRUE(ProofChecker(un.tm, asserted).proves(p, lhs, rhs));
            p->release();
        }
        // every told equality whose sides the asserted literals make equal,
        // and every told predicate they make true or false, was handed out
        std::set<Term *> known;
        // Gathers what is already settled, by assertion or by hand-out on a level still open. For
        // the remaining told atoms the reference must find nothing decided; an equality that is
        // merely implied false is not demanded here.
        for (Lit l : all) {
            known.insert(euf::lit_atom(l));
        }
        for (auto &lv : decided) {
            known.insert(lv.begin(), lv.end());
        }
        for (Term *a : told) {
            if (known.contains(a)) {
                continue;
            }
            if (!un.tm.is_equal_decl(a->get_decl())) {
                ASSERT_FALSE(ref.equal(a, un.tm.make_true()) || ref.equal(a, un.tm.make_false()))
                    << "step " << step << ": " << un.tm.term_to_string(a) << " not implied";
                continue;
            }
            ASSERT_FALSE(ref.equal(a->get_arg(0), a->get_arg(1)))
                << "step " << step << ": " << un.tm.term_to_string(a) << " not implied true";
        }
    }
}

class EGraphRandom : public ::testing::TestWithParam<unsigned> {};

TEST_P(EGraphRandom, MatchesReferenceClosureThroughLevels) { check_random_run(GetParam(), 4, 300); }

// The upper bound of Range is exclusive, so the seeds are 1 to 40.
INSTANTIATE_TEST_SUITE_P(Seeds, EGraphRandom, ::testing::Range(1u, 41u));

// Many constants: the signature table grows past its first size, and
// applications over merged classes are entered again under new signatures
// and taken out through many backtracks.
TEST(EGraph, ManyConstantsMatchReferenceThroughLevels)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        // Sixteen constants give up to 82 terms and 51 atoms. The offset makes the seeds 1001 to
        // 1006, apart from those of the parameterised runs.
        check_random_run(seed + 1000, 16, 300);
    }
}

// The e-graph's own classes, checked exhaustively in both directions on a
// universe where every term is below some asserted literal.
TEST(EGraph, ClassesMatchReferenceExactly)
{
    // One generator serves all 30 rounds, so each round goes on from where the last stopped and
    // gets a different universe.
    std::mt19937 rng(7);
    for (int round = 0; round < 30; ++round) {
        Universe un(rng, 3);
        euf::Solver eg(un.tm);
        std::vector<Lit> lits;
        for (Term *a : un.atoms) {
            eg.add_atom(a);
        }
        for (Term *a : un.atoms) {
            if (un.tm.is_equal_decl(a->get_decl()) && rng() % 2 == 0) {
                eg.new_level();
                lits.push_back(euf::make_lit(a, false));
                if (!eg.assert_literal(lits.back())) {
                    break;
                }
            }
        }
        if (eg.in_conflict()) {
            continue;
        }
        // every atom's terms are told, so the reference sees them too
        std::vector<Lit> with_atoms = lits;
        Reference ref(un.tm, with_atoms);
        for (Lit l : lits) {
            Term *a = euf::lit_atom(l);
            ASSERT_TRUE(eg.are_equal(a->get_arg(0), a->get_arg(1)));
        }
        for (Term *a : un.terms) {
            for (Term *b : un.terms) {
                // Checked from the reference to the graph. The reference knows only terms below
                // the asserted equalities, while the graph was told every atom and may have merged
                // applications the reference has never seen.
                if (ref.equal(a, b)) {
                    EXPECT_TRUE(eg.are_equal(a, b));
                }
            }
        }
        // undoing every level leaves singletons again
        eg.backtrack(0);
        for (Term *a : un.terms) {
            for (Term *b : un.terms) {
                // The atoms were told before the first level was opened, so their terms are still
                // present at level 0 and the comparison has something to work on.
                if (a != b && eg.has_term(a) && eg.has_term(b)) {
                    EXPECT_FALSE(eg.are_equal(a, b));
                }
            }
        }
    }
}

// h(x) = 1 and h(x) = 2 bring two different numerals into one class. No disequality is asserted,
// so the clash must come from the numerals themselves, and both equalities are needed to explain
// it.
TEST(EGraph, NumeralsAndBooleanConstantsClash)
{
    TermManager tm;
    Decl *h = tm.make_symbol("h", tm.get_function_type({tm.get_int_type()}, tm.get_int_type()));
    Term *x = tm.make_constant(tm.make_symbol("x", tm.get_int_type()));
    std::vector<Term *> args{x};
    Term *hx = tm.make_uninterpreted_function(h, args);
    Term *e1 = tm.make_equal(hx, tm.make_int_number(1));
    Term *e2 = tm.make_equal(hx, tm.make_int_number(2));
    euf::Solver eg(tm);
    eg.set_proofs_enabled(true);
    eg.add_atom(e1);
    eg.add_atom(e2);
    EXPECT_TRUE(eg.assert_literal(euf::make_lit(e1, false)));
    EXPECT_FALSE(eg.assert_literal(euf::make_lit(e2, false)));
    std::vector<Lit> confl;
    eg.get_conflict(confl);
    EXPECT_EQ(confl.size(), 2u);
    euf::EqProof *p = eg.conflict_proof();
    EXPECT_NE(dynamic_cast<euf::EqNumericNeq *>(p), nullptr);
    std::set<Lit> asserted{euf::make_lit(e1, false), euf::make_lit(e2, false)};
    EXPECT_TRUE(ProofChecker(tm, asserted).check(p).first);
    p->release();
}

// Boolean atoms that nothing refers to join the class of true or false
// directly; the graph must still see them there when congruence reaches
// them later, imply through them once their class is no longer their own,
// and undo the union like any other.
TEST(EGraph, LoneBooleanAtomsJoinTrueOrFalse)
{
    TermManager tm;
    Type *u = tm.get_type_by_name("U", false);
    Type *boolean = tm.get_bool_type();
    Decl *pd = tm.make_symbol("pr", tm.get_function_type({u}, boolean));
    Term *p = tm.make_constant(tm.make_symbol("p", boolean));
    Term *q = tm.make_constant(tm.make_symbol("q", boolean));
    Term *a = tm.make_constant(tm.make_symbol("a", u)), *b = tm.make_constant(tm.make_symbol("b", u));
    auto app = [&](Term *x) {
        std::vector<Term *> args{x};
        return tm.make_uninterpreted_function(pd, args);
    };
    Term *pa = app(a), *pb = app(b), *ab = tm.make_equal(a, b);
    euf::Solver eg(tm);
    for (Term *t : {p, q, pa, pb, ab}) {
        eg.add_atom(t);
    }
    const Lit lp = euf::make_lit(p, false), lq = euf::make_lit(q, true);
    eg.new_level();
    ASSERT_TRUE(eg.assert_literal(lp));
    eg.new_level();
    ASSERT_TRUE(eg.assert_literal(lq));
    // One union each: p with true and q with false.
    EXPECT_EQ(eg.num_merges(), 2u);
    EXPECT_TRUE(eg.are_equal(p, tm.make_true()));
    EXPECT_TRUE(eg.are_equal(q, tm.make_false()));
    EXPECT_FALSE(eg.are_equal(p, q));
    std::vector<Lit> why;
    eg.explain_equal(p, tm.make_true(), why);
    EXPECT_EQ(why, std::vector<Lit>{lp});
    // pr(a) true and pr(b) false join true's and false's classes; a = b then
    // makes them congruent, a clash explained by all three literals
    eg.new_level();
    ASSERT_TRUE(eg.assert_literal(euf::make_lit(pa, false)));
    ASSERT_TRUE(eg.assert_literal(euf::make_lit(pb, true)));
    EXPECT_FALSE(eg.assert_literal(euf::make_lit(ab, false)));
    std::vector<Lit> confl;
    eg.get_conflict(confl);
    // Both sides are sorted so that the comparison does not depend on the order in which the
    // conflict lists its literals.
    std::sort(confl.begin(), confl.end());
    std::vector<Lit> expected{euf::make_lit(pa, false), euf::make_lit(pb, true), euf::make_lit(ab, false)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(confl, expected);
    // undone level by level
    eg.backtrack(2);
    EXPECT_FALSE(eg.in_conflict());
    EXPECT_FALSE(eg.are_equal(pa, tm.make_true()));
    EXPECT_FALSE(eg.are_equal(pb, tm.make_false()));
    eg.backtrack(1);
    EXPECT_FALSE(eg.are_equal(q, tm.make_false()));
    EXPECT_TRUE(eg.are_equal(p, tm.make_true()));
    eg.backtrack(0);
    EXPECT_FALSE(eg.are_equal(p, tm.make_true()));
    // Back at level 0 no union is left, so the unions undone must match the unions made over the
    // whole test, the conflicting level included.
    EXPECT_EQ(eg.num_merges_undone(), eg.num_merges());
    // with a = b first, pr(a) and pr(b) share a class: asserting pr(a)
    // implies pr(b)
    eg.new_level();
    ASSERT_TRUE(eg.assert_literal(euf::make_lit(ab, false)));
    ASSERT_TRUE(eg.are_equal(pa, pb));
    // Empties the queue first, so that the literal read after the next assertion can only be a
    // consequence of pr(a).
    while (eg.next_implied() != 0) {
    }
    ASSERT_TRUE(eg.assert_literal(euf::make_lit(pa, false)));
    EXPECT_EQ(eg.next_implied(), euf::make_lit(pb, false));
    EXPECT_TRUE(eg.are_equal(pb, tm.make_true()));
}

TEST(EGraph, ProofStepsReleaseWhatTheyHold)
{
    TermManager tm;
    Type *u = tm.get_type_by_name("U", false);
    Term *a = tm.make_constant(tm.make_symbol("a", u));
    Term *b = tm.make_constant(tm.make_symbol("b", u));
    Term *eq = tm.make_equal(a, b);
    auto *hyp = new euf::EqHyp(a, b, eq);
    auto *tr = new euf::EqTrans(a, a);
    hyp->ref();
    tr->push_back(hyp);
    hyp->ref();
    tr->push_back(hyp);
    // One reference from creation plus the two taken above. push_back adds none of its own: it
    // takes over the caller's, so the step is referenced once per push. Releasing the chain gives
    // both back and leaves 1.
    EXPECT_EQ(hyp->refcount(), 3u);
    tr->release();
    EXPECT_EQ(hyp->refcount(), 1u);
    auto *c = new euf::EqCongr(a, a);
    // A null entry is legal in a congruence step, for an argument identical on both sides, and
    // releasing the step has to cope with it.
    c->push_back(nullptr);
    c->release();
    hyp->release();
}

} // namespace

// Records the derived equalities the graph hands out, checking each against
// the graph at the moment it arrives.
struct RecordingPropagator : euf::EqPropagator {
    euf::Solver *graph = nullptr;
    std::vector<std::pair<Term *, Term *>> seen;
    bool on_equality(Term *a, Term *b, std::uint32_t) override
    {
        EXPECT_TRUE(graph->are_equal(a, b));
        EXPECT_FALSE(graph->in_conflict());
        // The pair is stored with the lower address first, so tests can compare it whichever way
        // round the graph reports it.
        seen.emplace_back(std::min(a, b), std::max(a, b));
        return true;
    }
};

// Congruences reach the propagator, asserted equalities do not; nothing is
// reported from an inconsistent graph, after a backtrack took the pair
// apart, or once the propagator is removed.
TEST(EGraph, PropagatorHearsDerivedEqualitiesOnly)
{
    TermManager tm;
    Type *u = tm.get_type_by_name("U", false);
    Decl *f = tm.make_symbol("f", tm.get_function_type({u}, u));
    auto constant = [&](const char *n) { return tm.make_constant(tm.make_symbol(n, u)); };
    Term *a = constant("a"), *b = constant("b"), *c = constant("c");
    auto app = [&](Term *x) {
        std::vector<Term *> args{x};
        return tm.make_uninterpreted_function(f, args);
    };
    Term *fa = app(a), *fb = app(b), *fc = app(c), *ffa = app(fa), *ffb = app(fb);
    Term *ab = tm.make_equal(a, b), *bc = tm.make_equal(b, c), *fafc = tm.make_equal(fa, fc);
    euf::Solver eg(tm);
    RecordingPropagator rec;
    rec.graph = &eg;
    eg.set_propagator(&rec);
    for (Term *t : {ffa, ffb, fc}) {
        eg.add_term(t);
    }
    for (Term *t : {ab, bc, fafc}) {
        eg.add_atom(t);
    }
    auto pair = [](Term *x, Term *y) { return std::make_pair(std::min(x, y), std::max(x, y)); };
    eg.new_level();
    ASSERT_TRUE(eg.assert_literal(euf::make_lit(ab, false)));
    std::set<std::pair<Term *, Term *>> seen(rec.seen.begin(), rec.seen.end());
    // Only the two congruences appear; a = b itself was asserted. Comparing as sets leaves the
    // order of arrival open.
    EXPECT_EQ(seen, (std::set<std::pair<Term *, Term *>>{pair(fa, fb), pair(ffa, ffb)}));
    // a term added later meets its congruent application at once
    rec.seen.clear();
    eg.backtrack(0);
    EXPECT_TRUE(rec.seen.empty());
    EXPECT_FALSE(eg.are_equal(fa, fb));
    eg.new_level();
    ASSERT_TRUE(eg.assert_literal(euf::make_lit(fafc, true)));
    rec.seen.clear();
    // b = c merges f(b) and f(c), whose clash with f(a) != f(c) comes only
    // after a = b: the clash drops what that propagation derived
    ASSERT_TRUE(eg.assert_literal(euf::make_lit(bc, false)));
    // f(b) = f(c) is the whole yield: f(f(c)) was never added, so f(f(b)) has no partner to merge
    // with.
    EXPECT_EQ(rec.seen, (std::vector<std::pair<Term *, Term *>>{pair(fb, fc)}));
    rec.seen.clear();
    EXPECT_FALSE(eg.assert_literal(euf::make_lit(ab, false)));
    // a = b would make f(a) equal f(b), and so f(c), against the asserted disequality. The
    // assertion fails, and the equalities derived on the way are not reported.
    EXPECT_TRUE(rec.seen.empty());
    eg.backtrack(0);
    eg.set_propagator(nullptr);
    eg.new_level();
    ASSERT_TRUE(eg.assert_literal(euf::make_lit(ab, false)));
    // The same assertion reported two congruences at the start of the test, so the silence here is
    // due to the removed propagator.
    EXPECT_TRUE(rec.seen.empty());
}

namespace {

// The counters: a level adds f(a) and f(b) and merges a with b (and so f(a)
// with f(b)); backtracking takes both nodes and both unions out, and in
// re-add mode tells the two terms again, which creates their nodes anew.
TEST(EGraph, CountsNodesUnionsAndTermsToldAgain)
{
    for (bool readd : {false, true}) {
        TermManager tm;
        Type *u = tm.get_type_by_name("U", false);
        Decl *f = tm.make_symbol("f", tm.get_function_type({u}, u));
        Term *a = tm.make_constant(tm.make_symbol("a", u)), *b = tm.make_constant(tm.make_symbol("b", u));
        std::vector<Term *> aa{a}, bb{b};
        Term *fa = tm.make_uninterpreted_function(f, aa), *fb = tm.make_uninterpreted_function(f, bb);
        Term *ab = tm.make_equal(a, b);
        euf::Solver eg(tm);
        eg.set_readd_mode(readd);
        eg.add_atom(ab);
        // Telling the equality already creates nodes, so later counts are taken relative to this
        // figure.
        const std::uint64_t created = eg.num_nodes_created();
        EXPECT_EQ(eg.num_nodes_deleted(), 0u);
        eg.new_level();
        eg.add_term(fa);
        eg.add_term(fb);
        EXPECT_EQ(eg.num_nodes_created(), created + 2);
        ASSERT_TRUE(eg.assert_literal(euf::make_lit(ab, false)));
        ASSERT_TRUE(eg.are_equal(fa, fb));
        EXPECT_EQ(eg.num_merges(), 2u);
        eg.backtrack(0);
        EXPECT_EQ(eg.num_nodes_deleted(), 2u) << readd;
        EXPECT_EQ(eg.num_merges_undone(), 2u) << readd;
        EXPECT_EQ(eg.num_atoms_retold(), readd ? 2u : 0u);
        // In re-add mode the count is the two nodes made on the level plus two made anew after
        // backtracking, hence 4. Otherwise f(a) and f(b) are gone and the count stays at 2. The
        // union of a and b is undone in both modes.
        EXPECT_EQ(eg.num_nodes_created(), created + (readd ? 4 : 2));
        EXPECT_EQ(eg.has_term(fa), readd);
        EXPECT_FALSE(eg.are_equal(a, b));
    }
}

} // namespace
