// The cardinality checker over an e-graph holding more classes of a
// bit-vector type than the type has values: merges with the values another
// theory proposes (kept apart from the graph until the model is built), and
// cardinality lemmas, each checked against every assignment of values.
#include "smt/theory/combination/CardinalityChecker.h"

#include "smt/itp/TermClassifier.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using namespace qsol;

// A theory that gives fixed model values.
class ValueSolver : public TheorySolver {
public:
    explicit ValueSolver(TermManager *tm) : TheorySolver(tm) {}
    Term *model_value(Term *t) override
    {
        auto it = values.find(t);
        return it == values.end() ? nullptr : it->second;
    }
    // Filled by each test; while it is empty, the solver answers null for every term.
    std::map<Term *, Term *> values;
};

// Three constants of a one-bit type, which has only two values, so at least two of them must be
// equal in any model. The members are declared in order of dependence: the graph, the solvers and
// the terms need tm, and cc needs g.
struct Fixture {
    TermManager tm;
    euf::Solver g{tm};
    ValueSolver none{&tm}, vals{&tm};
    CardinalityChecker cc{&g};
    Type *bv1 = tm.get_bv_type(1);
    Term *a = constant("a"), *b = constant("b"), *c = constant("c");
    Term *zero = tm.make_bv_number(Number(0L), 1), *one = tm.make_bv_number(Number(1L), 1);

    Fixture()
    {
        // The solver without values comes first, so the checker finds the values only if it goes
        // on to the next solver after a null.
        cc.add_solver(&none);
        cc.add_solver(&vals);
        // The numerals stay out of the graph here, and the first test checks that the checker does
        // not add them either.
        for (Term *t : {a, b, c}) {
            g.add_term(t);
        }
    }
    Term *constant(const char *n) { return tm.make_constant(tm.make_symbol(n, bv1)); }
    void assert_lit(Term *atom, bool negated)
    {
        // The atom must be in the graph before its literal is asserted. A failed ASSERT leaves
        // only this helper, and the calling test goes on.
        g.add_atom(atom);
        ASSERT_TRUE(g.assert_literal(euf::make_lit(atom, negated)));
    }
    std::vector<Term *> reps()
    {
        std::vector<Term *> r;
        g.class_representatives(r);
        return r;
    }
    // Whether a clause of equality atoms holds under a value of every
    // constant (numerals stand for themselves).
    static bool holds(const std::vector<TheoryLit> &clause, const std::map<Term *, long> &val,
                      const std::function<long(Term *)> &numeral)
    {
        auto v = [&](Term *t) {
            auto it = val.find(t);
            return it == val.end() ? numeral(t) : it->second;
        };
        for (TheoryLit l : clause) {
            Term *e = theory_lit_atom(l);
            // A negated literal is passed over, so a clause has to hold through its positive
            // equalities alone.
            if (!theory_lit_negated(l) && v(e->get_arg(0)) == v(e->get_arg(1))) {
                return true;
            }
        }
        return false;
    }
    // Every lemma holds under every assignment of 0/1 to a, b and c.
    void check_lemmas_valid(std::vector<std::vector<TheoryLit>> &lemmas)
    {
        auto numeral = [&](Term *t) -> long {
            // A lemma may speak only of a, b, c and the two numerals; another term fails the test
            // here.
            EXPECT_TRUE(t == zero || t == one);
            return t == one ? 1 : 0;
        };
        for (auto &clause : lemmas) {
            for (int m = 0; m < 8; ++m) {
                // The bits of m are the values of a, b and c: m = 5 stands for a = 1, b = 0, c =
                // 1.
                std::map<Term *, long> val{{a, m & 1}, {b, (m >> 1) & 1}, {c, (m >> 2) & 1}};
                EXPECT_TRUE(holds(clause, val, numeral)) << "assignment " << m;
            }
        }
    }
    // Empties the queue, so a later has_lemmas() tells only of lemmas made since then.
    std::vector<std::vector<TheoryLit>> drain()
    {
        std::vector<std::vector<TheoryLit>> out;
        while (cc.has_lemmas()) {
            out.emplace_back();
            LemmaDescriptor d = cc.next_lemma(out.back());
            EXPECT_EQ(d.handle, 0);
            EXPECT_EQ(d.flags, 0x03u);
            EXPECT_EQ(d.related_term, nullptr);
        }
        return out;
    }
};

TEST(Cardinality, ConsistentValuesMergeOnlyWhileTheModelIsBuilt)
{
    Fixture f;
    // The values put a and c together and keep b apart, which fits a type of two values. No lemma
    // is needed, and the merges are only noted as pending.
    f.vals.values = {{f.a, f.zero}, {f.b, f.one}, {f.c, f.zero}};
    auto before = f.reps();
    EXPECT_FALSE(f.cc.check());
    EXPECT_FALSE(f.cc.has_lemmas());
    EXPECT_TRUE(f.cc.equalities_asserted());
    // One for each constant that has a proposed value.
    EXPECT_EQ(f.cc.pending_equalities().size(), 3u);
    // the graph is as it was: no level, no new terms, no merges
    EXPECT_EQ(f.g.level(), 0u);
    EXPECT_EQ(f.reps(), before);
    EXPECT_FALSE(f.g.has_term(f.zero));

    f.cc.prepare_model();
    EXPECT_TRUE(f.g.are_equal(f.a, f.c));
    EXPECT_TRUE(f.g.are_equal(f.a, f.zero));
    EXPECT_FALSE(f.g.are_equal(f.a, f.b));
    // Undoes prepare_model(): the merges, their level and the numerals must be gone, and the
    // classes the same as before.
    f.cc.restore_model();
    EXPECT_FALSE(f.cc.equalities_asserted());
    EXPECT_FALSE(f.g.are_equal(f.a, f.c));
    EXPECT_EQ(f.g.level(), 0u);
    EXPECT_EQ(f.reps(), before);
    EXPECT_TRUE(f.g.readd_mode());
}

TEST(Cardinality, RefusedMergeGivesValueClausesOncePerTerm)
{
    Fixture f;
    f.assert_lit(f.tm.make_equal(f.a, f.c), true); // a != c
    f.g.add_term(f.zero);                           // a numeral class gets no clause
    // The values make a and c both zero against the asserted a != c, so the merges cannot all be
    // made and lemmas are needed instead.
    f.vals.values = {{f.a, f.zero}, {f.b, f.one}, {f.c, f.zero}};
    auto before = f.reps();
    EXPECT_TRUE(f.cc.check());
    EXPECT_FALSE(f.cc.equalities_asserted());
    EXPECT_EQ(f.g.level(), 0u);
    EXPECT_EQ(f.reps(), before);
    // The refused merge must be taken back completely, with no conflict left behind in the graph.
    EXPECT_FALSE(f.g.in_conflict());
    auto lemmas = f.drain();
    // One clause for each of a, b and c, saying that it is 0 or 1, hence two literals each. The
    // class of zero would otherwise give a fourth.
    ASSERT_EQ(lemmas.size(), 3u);
    for (auto &clause : lemmas) {
        EXPECT_EQ(clause.size(), 2u);
    }
    f.check_lemmas_valid(lemmas);
    // every term got its clause already
    EXPECT_FALSE(f.cc.check());
    EXPECT_FALSE(f.cc.has_lemmas());
}

TEST(Cardinality, LargeTypeGetsOnePairwiseClause)
{
    Fixture f;
    // Under this limit the one-bit type is not handled value by value. One clause says instead
    // that some two of the three classes are equal: a = b, a = c or b = c.
    f.cc.set_small_type_limit(2);
    f.assert_lit(f.tm.make_equal(f.a, f.b), true);
    // Both values are one although a != b is asserted; c has no value at all.
    f.vals.values = {{f.a, f.one}, {f.b, f.one}};
    EXPECT_TRUE(f.cc.check());
    auto lemmas = f.drain();
    ASSERT_EQ(lemmas.size(), 1u);
    EXPECT_EQ(lemmas[0].size(), 3u);
    f.check_lemmas_valid(lemmas);
}

TEST(Cardinality, FewClassesOrInfiniteTypesAreLeftAlone)
{
    TermManager tm;
    euf::Solver g{tm};
    CardinalityChecker cc{&g};
    Type *u = tm.get_type_by_name("U", false);
    for (const char *n : {"p", "q", "r"}) {
        g.add_term(tm.make_constant(tm.make_symbol(n, u)));
        g.add_term(tm.make_constant(tm.make_symbol(std::string(n) + "i", tm.get_int_type())));
    }
    // Two classes fit into the four values of this type, so nothing forces them together.
    Type *bv2 = tm.get_bv_type(2);
    g.add_term(tm.make_constant(tm.make_symbol("x", bv2)));
    g.add_term(tm.make_constant(tm.make_symbol("y", bv2)));
    EXPECT_FALSE(cc.check());
    EXPECT_FALSE(cc.has_lemmas());
    EXPECT_TRUE(cc.pending_equalities().empty());
}

TEST(Cardinality, ProofsAndInterpolation)
{
    Fixture f;
    // The caller gets a reference of its own and has to release it.
    proof::Proof *p = f.cc.lemma_proof();
    ASSERT_NE(p, nullptr);
    p->release();
    itp::TermClassifier classifier(f.tm);
    try {
        f.cc.interpolate(classifier, nullptr);
        // Reached only if interpolate() returns normally.
        FAIL() << "no exception";
    } catch (const CardinalityChecker::error &e) {
        EXPECT_STREQ(e.what(), "interpolation not supported for cardinality constraints");
    }
}

TEST(Cardinality, TermsLeaveTheGraphWithTheirLevelWhenNotReadded)
{
    TermManager tm;
    euf::Solver g{tm};
    Type *u = tm.get_type_by_name("U", false);
    Term *x = tm.make_constant(tm.make_symbol("x", u)), *y = tm.make_constant(tm.make_symbol("y", u));
    Term *e = tm.make_equal(x, y);
    g.add_term(x);
    // With re-adding off, a term goes away with the level it was added in. x was added at level 0
    // and stays; y enters only through the atom at level 1.
    g.set_readd_mode(false);
    g.new_level();
    g.add_atom(e);
    EXPECT_TRUE(g.assert_literal(euf::make_lit(e, false)));
    EXPECT_TRUE(g.are_equal(x, y));
    g.backtrack(0);
    // Switched on again only after the backtrack, which had to happen with re-adding off.
    g.set_readd_mode(true);
    EXPECT_TRUE(g.has_term(x));
    EXPECT_FALSE(g.has_term(y));
    // the atom comes back whole when it is added again
    g.add_atom(e);
    EXPECT_TRUE(g.has_term(y));
    EXPECT_TRUE(g.assert_literal(euf::make_lit(e, false)));
    EXPECT_TRUE(g.are_equal(x, y));
}

} // namespace
