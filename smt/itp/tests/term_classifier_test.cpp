// The term classifier: the term and symbol sets, the two kinds of
// classification (by the sets, by the parts), the atoms of engine
// variables by their side or vocabulary, the preparation of a lemma clause
// (mixed atoms' common parts, split equalities), the mirrored copy and a
// dump that reads back into the same sets.
#include "smt/itp/TermClassifier.h"
#include "smt/itp/tests/classifier_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace qsol {
namespace {

using itp::TermClassifier;

struct Vocabulary : testing_itp::ClassifierFixture {
    Type *real_type = tm.get_real_type();
    Decl *f_decl = tm.make_symbol("f", tm.get_function_type({real_type, real_type}, real_type));
    // s is shared by both groups
    Term *x = real("x"), *y = real("y"), *z = real("z"), *s = real("s");
    Term *one = tm.make_number(Number(1L));
    Term *f(Term *a, Term *b)
    {
        TermList args{a, b};
        return tm.make_term(f_decl, args);
    }
    // group 0 speaks of x and s, group 1 of y and s; group 0 is A
    void make_groups()
    {
        const int g0 = c.new_group(), g1 = c.new_group();
        c.add_atom(var(tm.make_leq(x, s)), g0);
        c.add_atom(var(tm.make_leq(y, s)), g1);
        c.set_a_groups({g0});
    }
};

TEST(TermClassifier, ClassesOfTheSetsAndOfTheParts)
{
    Vocabulary v;
    TermClassifier k(v.c);
    // the true term starts on both sides
    EXPECT_EQ(k.classify(v.tm.make_true()), itp::AB_COMMON);
    EXPECT_EQ(k.classify(v.x), itp::UNKNOWN);
    k.add_a(v.f(v.x, v.x));
    k.add_b(v.f(v.y, v.y));
    struct Case {
        Term *t;
        bool strict;
        itp::TermClass subterms, sets;
    } cases[] = {
        {v.f(v.x, v.x), false, itp::A_LOCAL, itp::A_LOCAL},
        {v.f(v.y, v.y), false, itp::B_LOCAL, itp::B_LOCAL},
        {v.f(v.x, v.y), false, itp::AB_MIXED, itp::UNKNOWN},
        {v.f(v.x, v.z), false, itp::UNKNOWN, itp::UNKNOWN},
        // numerals count only when strict
        {v.f(v.x, v.one), false, itp::A_LOCAL, itp::UNKNOWN},
        {v.f(v.x, v.one), true, itp::UNKNOWN, itp::UNKNOWN},
        // an if-then-else never added is unknown whatever its branches
        {v.f(v.tm.make_term_ite(v.boolean("p"), v.x, v.y), v.x), false, itp::UNKNOWN, itp::UNKNOWN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(term_repr(c.t));
        EXPECT_EQ(k.classify_subterms(c.t, c.strict), c.subterms);
        EXPECT_EQ(k.classify(c.t), c.sets);
    }
    EXPECT_EQ(k.classify_symbol(v.f_decl), itp::AB_COMMON);
    EXPECT_EQ(k.classify_symbol(v.x->get_decl()), itp::A_LOCAL);
    EXPECT_EQ(k.classify_symbol(v.z->get_decl()), itp::UNKNOWN);
    // an if-then-else that was added is a leaf of its side
    Term *ite = v.tm.make_term_ite(v.boolean("p"), v.z, v.one);
    k.add_b(ite);
    EXPECT_EQ(k.classify_subterms(v.f(ite, v.y), false), itp::B_LOCAL);
    EXPECT_EQ(k.classify_symbol(v.z->get_decl()), itp::UNKNOWN);

    EXPECT_STREQ(TermClassifier::class_name(7), "UNKNOWN");
    EXPECT_STREQ(TermClassifier::class_name(itp::AB_MIXED), "AB_MIXED");
    for (int cls : {3, 4, -1}) {
        EXPECT_FALSE(TermClassifier::is_in_a(cls));
        EXPECT_FALSE(TermClassifier::is_in_b(cls));
    }
}

TEST(TermClassifier, AddingATermMarksItsVariable)
{
    Vocabulary v;
    v.make_groups();
    Term *atom = v.tm.make_leq(v.z, v.one);
    const int w = v.var(atom);
    TermClassifier k(v.c);
    EXPECT_FALSE(v.c.is_var_in_b(w));
    k.add_b(atom);
    EXPECT_TRUE(v.c.is_var_in_b(w));
    EXPECT_FALSE(v.c.is_var_in_a(w));
}

TEST(TermClassifier, AtomsOfVariablesBySideAndVocabulary)
{
    Vocabulary v;
    v.make_groups();
    Term *a_atom = v.tm.make_leq(v.x, v.one);               // A vocabulary, no group
    Term *b_atom = v.tm.make_leq(v.y, v.one);               // B vocabulary
    Term *common = v.tm.make_leq(v.s, v.one);               // both
    Term *mixed = v.tm.make_leq(v.tm.make_plus(v.x, v.s), v.y); // neither
    TermClassifier k(v.c);
    for (Term *t : {a_atom, b_atom, common}) {
        k.add_atom_of_var(v.var(t));
    }
    EXPECT_EQ(k.classify(a_atom), itp::A_LOCAL);
    EXPECT_EQ(k.classify(b_atom), itp::B_LOCAL);
    EXPECT_EQ(k.classify(common), itp::B_LOCAL);
    // a group's atom goes to its group's side
    Term *held = v.tm.make_leq(v.x, v.s);
    k.add_atom_of_var(v.var(held));
    EXPECT_EQ(k.classify(held), itp::A_LOCAL);
    // a mixed atom enters no set; its parts are listed, the atom first
    std::vector<Term *> parts;
    k.add_atom_of_var(v.var(mixed));
    EXPECT_EQ(k.classify(mixed), itp::UNKNOWN);
    k.add_atom_of_var(v.var(mixed), &parts);
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(parts.front(), mixed);
    EXPECT_EQ(std::set<Term *>(parts.begin(), parts.end()).size(), parts.size());
    for (Term *t : {v.x, v.y, v.s}) {
        EXPECT_NE(std::find(parts.begin(), parts.end(), t), parts.end()) << term_repr(t);
    }
    // the atom classifier's marks are not touched
    EXPECT_FALSE(v.c.is_var_in_b(v.var(b_atom)));
}

TEST(TermClassifier, PreparingALemmaClause)
{
    Vocabulary v;
    v.make_groups();
    Term *mixed = v.tm.make_leq(v.tm.make_plus(v.x, v.s), v.y);
    Term *eq = v.tm.make_equal(v.x, v.y);
    ASSERT_TRUE(v.tm.is_equal_decl(eq->get_decl()));
    DpllClause *k_clause = v.clause({2 * v.var(mixed) + 1, 2 * v.var(eq)});
    {
        TermClassifier k(v.c);
        k.prepare_clause(*k_clause, false);
        // the common constant of the mixed atom becomes common; the local
        // ones stay unknown, and so does the unsplit equality
        EXPECT_EQ(k.classify(v.s), itp::AB_COMMON);
        EXPECT_EQ(k.classify(v.x), itp::UNKNOWN);
        EXPECT_EQ(k.classify(v.y), itp::UNKNOWN);
    }
    {
        TermClassifier k(v.c);
        k.prepare_clause(*k_clause, true);
        EXPECT_EQ(k.classify(v.x), itp::A_LOCAL);
        EXPECT_EQ(k.classify(v.y), itp::B_LOCAL);
        EXPECT_EQ(k.classify_subterms(eq, false), itp::AB_MIXED);
    }
    // splitting an equality: A-expressible side to A, again and again
    TermClassifier k(v.c);
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(k.split_equality(v.var(eq)));
        EXPECT_EQ(k.classify(v.x), itp::A_LOCAL);
        EXPECT_EQ(k.classify(v.y), itp::B_LOCAL);
    }
    // y = x + 1 is kept as (x + -1*y) = -1: its left side is not
    // A-expressible, so the right side goes to A and the left one to B
    Term *normalised = v.tm.make_equal(v.y, v.tm.make_plus(v.x, v.one));
    ASSERT_EQ(normalised->get_arity(), 2u);
    EXPECT_TRUE(k.split_equality(v.var(normalised)));
    EXPECT_EQ(k.classify(normalised->get_arg(0)), itp::B_LOCAL) << term_repr(normalised);
    EXPECT_TRUE(TermClassifier::is_in_a(k.classify(normalised->get_arg(1)))) << term_repr(normalised);
    // not split: an expressible equality, a group's atom
    EXPECT_FALSE(k.split_equality(v.var(v.tm.make_equal(v.x, v.s))));
    EXPECT_FALSE(k.split_equality(v.var(v.tm.make_leq(v.x, v.s))));
    release_clause(k_clause);
}

TEST(TermClassifier, MirroredCopyExchangesTheSides)
{
    Vocabulary v;
    TermClassifier k(v.c);
    k.add_a(v.f(v.x, v.x));
    k.add_b(v.y);
    auto m = k.mirrored();
    EXPECT_EQ(m->classify(v.f(v.x, v.x)), itp::B_LOCAL);
    EXPECT_EQ(m->classify(v.y), itp::A_LOCAL);
    EXPECT_EQ(m->classify_subterms(v.f(v.x, v.x), false), itp::B_LOCAL);
    EXPECT_EQ(m->classify(v.tm.make_true()), itp::AB_COMMON);
    EXPECT_EQ(k.classify(v.y), itp::B_LOCAL);
}

TEST(TermClassifier, DumpReadsBackIntoTheSets)
{
    Vocabulary v;
    TermClassifier k(v.c);
    k.add_a(v.f(v.x, v.one));
    k.add_b(v.tm.make_leq(v.y, v.x));
    std::ostringstream out;
    k.dump(out);
    std::istringstream in(out.str());
    std::string line;
    std::vector<std::string> headers;
    std::set<std::string> symbols[2];
    std::set<long> terms[2];
    int side = 0;
    bool in_terms = false;
    while (std::getline(in, line)) {
        if (line.rfind("  ", 0) != 0) {
            headers.push_back(line);
            if (line == "SYMBOLS OF B:") {
                side = 1;
            }
            in_terms = line.rfind("TERMS OF", 0) == 0;
            continue;
        }
        if (!in_terms) {
            symbols[side].insert(line.substr(2));
            continue;
        }
        // "  <id>  text"
        ASSERT_EQ(line[2], '<') << line;
        const std::size_t close = line.find('>');
        ASSERT_EQ(line.compare(close, 3, ">  "), 0) << line;
        terms[side].insert(std::stol(line.substr(3, close - 3)));
    }
    EXPECT_EQ(headers, (std::vector<std::string>{"BEGIN TCLASSIFIER DUMP", "SYMBOLS OF A:", "TERMS OF A:", "",
                                                  "SYMBOLS OF B:", "TERMS OF B:", "END TCLASSIFIER DUMP"}));
    const TermClassifier::SymbolSet *sym_sets[2] = {&k.a_symbols(), &k.b_symbols()};
    const TermClassifier::TermSet *term_sets[2] = {&k.a_terms(), &k.b_terms()};
    for (int s = 0; s < 2; ++s) {
        std::set<std::string> names;
        for (Decl *d : *sym_sets[s]) {
            names.insert(d->name);
        }
        std::set<long> ids;
        for (Term *t : *term_sets[s]) {
            ids.insert(static_cast<long>(t->get_id()));
        }
        EXPECT_EQ(symbols[s], names);
        EXPECT_EQ(terms[s], ids);
    }
    EXPECT_TRUE(terms[0].count(static_cast<long>(v.x->get_id())));
    EXPECT_TRUE(symbols[1].count("y"));
}

} // namespace
} // namespace qsol
