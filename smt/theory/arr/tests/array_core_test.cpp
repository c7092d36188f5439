// The array solver's engines driven directly: the core's answers about
// terms the e-graph does not know, the pairs its extensionality search
// offers, and the lemma-on-demand generator's registrations across
// retractions and pops.
#include <gtest/gtest.h>

#include <algorithm>

#include "smt/control/Configuration.h"
#include "smt/theory/arr/LemmaClauses.h"
#include "smt/theory/arr/LemmaGenerator.h"
#include "smt/theory/arr/Solver.h"

namespace {

using namespace qsol;

struct Terms {
    Configuration config;
    TermManager tm;
    Type *int_t = tm.get_int_type();
    Type *ii = tm.get_array_type(int_t, int_t);
    Type *ir = tm.get_array_type(int_t, tm.get_real_type());
    Term *var(const char *name, Type *t) { return tm.make_constant(tm.make_symbol(name, t)); }
    Term *a = var("a", ii), *b = var("b", ii), *c = var("c", ir), *d = var("d", ir);
    Term *i = var("i", int_t), *x = var("x", int_t);
};

// A model computer that only says a model exists (so that pairs of arrays
// of different weak groups are considered too).
struct NoValues : arr::ModelComputer {
    bool prepare_model() override { return true; }
    Term *term_value(Term *) override { return nullptr; }
    void add_index_term(Term *) override {}
    int read_level(Term *) override { return -1; }
    Term *default_array(Type *) override { return nullptr; }
};

TEST(ArrayCore, ModelEqualityNeedsKnownTerms)
{
    Terms s;
    euf::Solver graph(s.tm);
    arr::Solver core(&s.config.theory.arr, &s.tm, &graph);
    // neither term has a class: they are not equal in the model
    EXPECT_FALSE(core.model_equal(s.a, s.b));
    graph.add_term(s.a);
    EXPECT_TRUE(core.model_equal(s.a, s.a));
    EXPECT_FALSE(core.model_equal(s.a, s.b));
}

// Pairs of arrays are offered only within one sort, whatever the filters.
// Over word indices the search offers the pairs of different weak groups
// itself; over integer indices (elements the model builder can vary) it
// leaves them to the model builder, which makes their values differ.
TEST(ArrayCore, ExtensionalityPairsShareASort)
{
    for (bool words : {true, false}) {
        SCOPED_TRACE(words ? "word indices" : "integer indices");
        Terms s;
        s.config.theory.arr.enable_ext_arg = false;
        euf::Solver graph(s.tm);
        arr::Solver core(&s.config.theory.arr, &s.tm, &graph);
        NoValues mc;
        core.set_model_computer(&mc);
        Type *index = words ? s.tm.get_bv_type(4) : s.int_t;
        Type *ints = s.tm.get_array_type(index, s.int_t), *reals = s.tm.get_array_type(index, s.tm.get_real_type());
        Term *i = s.var("i4", index);
        std::vector<Term *> atoms;
        for (const char *name : {"a4", "b4"}) {
            atoms.push_back(s.tm.make_equal(s.tm.make_array_read(s.var(name, ints), i), s.x));
        }
        for (const char *name : {"c4", "d4"}) {
            atoms.push_back(s.tm.make_equal(s.tm.make_array_read(s.var(name, reals), i), s.tm.make_number(Number(1L))));
        }
        for (Term *t : atoms) {
            graph.add_atom(t);
            core.tell_atom(t);
        }
        std::vector<arr::ExtCandidate> out;
        std::vector<std::pair<Term *, Term *>> pairs;
        while (core.find_ext_instances(out)) {
            for (const arr::ExtCandidate &e : out) {
                EXPECT_EQ(e.a->get_type(), e.b->get_type()) << term_repr(e.a) << " " << term_repr(e.b);
                pairs.emplace_back(e.a, e.b);
            }
        }
        // the two pairs of one sort each, over words
        EXPECT_EQ(pairs.size(), words ? 2u : 0u);
    }
}

// A read over a chain of writes gets the read-over-write instances of
// every write of the chain in one search, down to the write at its own
// index (whose value the write instance gives).
TEST(ArrayCore, ReadOverWriteChainInOneSearch)
{
    struct Case {
        const char *name;
        int read_at; // -1: an index of its own, else the index of that write
        std::vector<int> expected; // the writes with an instance at the read's index
    } const cases[] = {
        {"an index no write names: the whole chain", -1, {2, 1, 0}},
        {"the middle write's index: down to that write", 1, {2}},
    };
    for (const Case &tc : cases) {
        Terms s;
        euf::Solver graph(s.tm);
        arr::Solver core(&s.config.theory.arr, &s.tm, &graph);
        std::vector<Term *> at{s.var("k0", s.int_t), s.var("k1", s.int_t), s.var("k2", s.int_t)};
        std::vector<Term *> writes;
        Term *w = s.a;
        for (Term *k : at) {
            w = s.tm.make_array_write(w, k, s.x);
            writes.push_back(w);
        }
        Term *j = tc.read_at < 0 ? s.i : at[static_cast<std::size_t>(tc.read_at)];
        Term *atom = s.tm.make_equal(s.tm.make_array_read(writes.back(), j), s.x);
        graph.add_atom(atom);
        core.tell_atom(atom);
        std::vector<arr::TermPair> out;
        ASSERT_TRUE(core.find_row_instances(out)) << tc.name;
        std::vector<int> found;
        for (const arr::TermPair &p : out) {
            if (p.second == graph.find_root_term(j)) {
                found.push_back(static_cast<int>(std::find(writes.begin(), writes.end(), p.first) - writes.begin()));
            }
        }
        EXPECT_EQ(found, tc.expected) << tc.name;
        // handed out once
        core.find_row_instances(out);
        for (const arr::TermPair &p : out) {
            EXPECT_NE(p.second, graph.find_root_term(j)) << tc.name;
        }
    }
}

// A long chain read at an index of its own gets the instances of all of
// its writes in one search, as a short one does.
TEST(ArrayCore, LongReadOverWriteChainInOneSearch)
{
    Terms s;
    euf::Solver graph(s.tm);
    arr::Solver core(&s.config.theory.arr, &s.tm, &graph);
    const int length = 1000;
    Term *w = s.a;
    for (int n = 0; n < length; ++n) {
        w = s.tm.make_array_write(w, s.var(("k" + std::to_string(n)).c_str(), s.int_t), s.x);
    }
    Term *atom = s.tm.make_equal(s.tm.make_array_read(w, s.i), s.x);
    graph.add_atom(atom);
    core.tell_atom(atom);
    std::vector<arr::TermPair> out;
    ASSERT_TRUE(core.find_row_instances(out));
    const auto at_i = std::count_if(out.begin(), out.end(),
                                    [&](const arr::TermPair &p) { return p.second == graph.find_root_term(s.i); });
    EXPECT_EQ(at_i, length);
}

// A write that two atoms hold stays registered while either is told: its
// pending lemma survives the retraction of the atom that brought it in and
// the pop after it.
TEST(ArrayGenerator, WriteSharedByTwoAtoms)
{
    Terms s;
    s.config.theory.arr.mode = 1;
    s.config.theory.euf.enabled = false;
    arr::LemmaGenerator gen(&s.config.theory.arr, &s.tm, nullptr);
    Term *w = s.tm.make_array_write(s.a, s.i, s.x);
    Term *first = s.tm.make_equal(w, s.b);
    Term *second = s.tm.make_equal(s.tm.make_array_read(w, s.x), s.i);
    auto is_write_lemma = [&](const std::vector<TheoryLit> &clause) {
        if (clause.size() != 1) {
            return false;
        }
        for (Term *side : *theory_lit_atom(clause[0])) {
            if (s.tm.is_array_read_decl(side->get_decl()) && side->get_arg(0) == w) {
                return true;
            }
        }
        return false;
    };
    gen.push_backtrack_point();
    gen.tell_atom(first);
    gen.tell_atom(second);
    gen.retract_atom(first);
    gen.pop_backtrack_point();
    std::vector<TheoryLit> clause;
    bool write_lemma = false;
    while (gen.has_pending()) {
        gen.get_lemmas(clause);
        write_lemma = write_lemma || is_write_lemma(clause);
    }
    EXPECT_TRUE(write_lemma);
    // once the engine drops it, it comes back while the write is held
    gen.retract_lemma(1);
    ASSERT_TRUE(gen.has_pending());
    gen.get_lemmas(clause);
    EXPECT_TRUE(is_write_lemma(clause));
}

// Lemmas as clauses: an equality of Booleans is spelled out as an
// equivalence, constants fold, and a clause true anyway is dropped.
TEST(ArrayLemmaClauses, BooleanEqualitiesAndConstants)
{
    Terms s;
    TermManager &tm = s.tm;
    Type *b = tm.get_bool_type();
    Term *p = s.var("p", b), *q = s.var("q", b), *tt = tm.make_true(), *ff = tm.make_false();
    Term *eq = tm.make_equal(s.i, s.x);
    using Clauses = std::vector<std::vector<TheoryLit>>;
    auto lit = [](Term *t, bool neg) { return make_theory_lit(t, neg); };
    struct Case {
        const char *name;
        std::vector<arr::LemmaPart> parts;
        Clauses expected;
    } const cases[] = {
        {"an equality of integers is one literal", {arr::equality_part(tm, s.i, s.x, false)}, {{lit(eq, false)}}},
        {"an equality of Booleans takes two clauses",
         {arr::equality_part(tm, p, q, false)},
         {{lit(p, true), lit(q, false)}, {lit(p, false), lit(q, true)}}},
        {"a difference of Booleans too",
         {arr::equality_part(tm, p, q, true)},
         {{lit(p, false), lit(q, false)}, {lit(p, true), lit(q, true)}}},
        {"an equality with true is the literal", {arr::equality_part(tm, p, tt, false)}, {{lit(p, false)}}},
        {"a true part makes no clause", {arr::equality_part(tm, ff, ff, false), arr::literal_part(lit(eq, false))}, {}},
        {"false parts leave the others", {arr::equality_part(tm, tt, ff, false), arr::literal_part(lit(eq, true))},
         {{lit(eq, true)}}},
        {"a false lemma names the negated true constant", {arr::equality_part(tm, tt, ff, false)}, {{lit(tt, true)}}},
        {"a negation is no atom: its argument is", {arr::literal_part(lit(tm.make_not(p), false))},
         {{lit(p, true)}}},
        {"an equivalence term is spelled out",
         {arr::literal_part(lit(tm.make_iff(p, q), true))},
         {{lit(p, false), lit(q, false)}, {lit(p, true), lit(q, true)}}},
        {"a clause with both signs of a literal is dropped",
         {arr::equality_part(tm, p, q, false), arr::literal_part(lit(p, false))},
         {{lit(p, false), lit(q, true)}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(arr::lemma_clauses(tm, c.parts), c.expected);
    }
}

} // namespace
