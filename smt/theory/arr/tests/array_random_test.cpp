// Random small array problems against an independent decision: arrays over
// 2-bit indices (or indices of two values: 1-bit words, Booleans), with
// 2-bit or Boolean elements, are also written out as one element per index
// value (a write is an if-then-else per index, a read a choice over the
// index, an array equality element equalities) and decided without arrays.
// Problems mix write chains of depth two over two or three arrays and a
// constant array, reads at three indices, array equalities and
// disequalities (extensionality). With two index values, three indices and
// two writes cover the index sort: constant arrays under such writes need
// not agree. With choices on, arrays are also if-then-else terms over an
// index equality, and the problems run in the interpolating configuration
// too (no top-level propagation, the choices kept as terms). Wrong answers
// found beyond the seeds that CI runs stay as rows of a regression table.
#include <gtest/gtest.h>

#include "smt/tests/model_check.h"
#include "smt/tests/script_run.h"

#include <cstdlib>
#include <random>
#include <span>

namespace {

using namespace qsol;

// An array expression in both forms: its SMT-LIB text, and the texts of
// its elements, one per index value.
struct ArrayExpr {
    std::string text;
    std::vector<std::string> element;
};

const char *const index_names[] = {"i", "j", "k"};

// The index sort: its name and its values.
struct IndexSort {
    const char *sort;
    std::vector<const char *> values;
};
const IndexSort two_bits{"(_ BitVec 2)", {"#b00", "#b01", "#b10", "#b11"}};
const IndexSort one_bit{"(_ BitVec 1)", {"#b0", "#b1"}};
const IndexSort boolean_index{"Bool", {"true", "false"}};

// The element sort: its name, and two variables and two constants of it.
struct ElementSort {
    const char *sort;
    const char *values[4];
};
const ElementSort words{"(_ BitVec 2)", {"x", "y", "#b01", "#b10"}};
const ElementSort booleans{"Bool", {"p", "q", "true", "false"}};

struct Generator {
    std::mt19937 rng;
    unsigned arrays;
    const ElementSort &element;
    const IndexSort &index;
    const std::size_t size;
    std::string array_sort;
    bool choices = false;
    Generator(unsigned seed, const ElementSort &e, const IndexSort &ix = two_bits, bool with_choices = false)
        : rng(seed), arrays(2 + seed % 2), element(e), index(ix), size(ix.values.size()),
          array_sort(std::string("(Array ") + ix.sort + " " + e.sort + ")"), choices(with_choices)
    {
    }
    const char *value() { return element.values[pick(4)]; }
    unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }

    ArrayExpr base()
    {
        ArrayExpr e;
        if (pick(5) == 0) {
            std::string v = value();
            e.text = "((as const " + array_sort + ") " + v + ")";
            e.element.assign(size, v);
            return e;
        }
        std::string name(1, static_cast<char>('a' + pick(arrays)));
        e.text = name;
        for (std::size_t k = 0; k < size; ++k) {
            e.element.push_back(name + std::to_string(k));
        }
        return e;
    }
    // A choice between two arrays under an index equality.
    ArrayExpr choice()
    {
        ArrayExpr a = array(1, false), b = array(1, false);
        std::string c = std::string("(= ") + index_names[pick(3)] + " " + index_names[pick(3)] + ")";
        ArrayExpr e{"(ite " + c + " " + a.text + " " + b.text + ")", {}};
        for (std::size_t k = 0; k < size; ++k) {
            e.element.push_back("(ite " + c + " " + a.element[k] + " " + b.element[k] + ")");
        }
        return e;
    }
    ArrayExpr array(unsigned depth, bool may_choose = true)
    {
        ArrayExpr e = choices && may_choose && pick(4) == 0 ? choice() : base();
        for (unsigned d = pick(depth + 1); d > 0; --d) {
            std::string i = index_names[pick(3)], v = value();
            e.text = "(store " + e.text + " " + i + " " + v + ")";
            for (std::size_t k = 0; k < size; ++k) {
                e.element[k] = "(ite (= " + i + " " + index.values[k] + ") " + v + " " + e.element[k] + ")";
            }
        }
        return e;
    }
    // A read in both forms.
    std::pair<std::string, std::string> read()
    {
        ArrayExpr a = array(1);
        std::string i = index_names[pick(3)];
        std::string flat = a.element[size - 1];
        for (std::size_t k = size - 1; k-- > 0;) {
            flat = "(ite (= " + i + " " + index.values[k] + ") " + a.element[k] + " " + flat + ")";
        }
        return {"(select " + a.text + " " + i + ")", flat};
    }
    // An atom in both forms.
    std::pair<std::string, std::string> atom()
    {
        switch (pick(3)) {
        case 0: {
            ArrayExpr a = array(2), b = array(2);
            std::string flat = "(and";
            for (std::size_t k = 0; k < size; ++k) {
                flat += " (= " + a.element[k] + " " + b.element[k] + ")";
            }
            return {"(= " + a.text + " " + b.text + ")", flat + ")"};
        }
        case 1: {
            auto [r, f] = read();
            std::string v = value();
            return {"(= " + r + " " + v + ")", "(= " + f + " " + v + ")"};
        }
        default: {
            auto [r1, f1] = read();
            auto [r2, f2] = read();
            return {"(= " + r1 + " " + r2 + ")", "(= " + f1 + " " + f2 + ")"};
        }
        }
    }
    // The problem with arrays and its flattened twin.
    std::pair<std::string, std::string> problem()
    {
        std::string arr = "(set-logic QF_ABV)", flat = "(set-logic QF_BV)";
        const std::string sort = element.sort;
        for (unsigned n = 0; n < arrays; ++n) {
            std::string name(1, static_cast<char>('a' + n));
            arr += "(declare-fun " + name + " () " + array_sort + ")";
            for (std::size_t k = 0; k < size; ++k) {
                flat += "(declare-fun " + name + std::to_string(k) + " () " + sort + ")";
            }
        }
        for (const char *v : index_names) {
            std::string d = std::string("(declare-fun ") + v + " () " + index.sort + ")";
            arr += d;
            flat += d;
        }
        for (int k = 0; k < 2; ++k) {
            std::string d = std::string("(declare-fun ") + element.values[k] + " () " + sort + ")";
            arr += d;
            flat += d;
        }
        for (unsigned c = 2 + pick(3); c > 0; --c) {
            auto [a, f] = atom();
            if (pick(2) == 0) {
                a = "(not " + a + ")";
                f = "(not " + f + ")";
            }
            arr += "(assert " + a + ")";
            flat += "(assert " + f + ")";
        }
        return {arr + "(check-sat)", flat + "(check-sat)"};
    }
};

std::string solve(const std::string &script, int mode, bool lazy, bool check_model, bool interpolation = false)
{
    Configuration config;
    config.interpolation = interpolation;
    config.model_generation = check_model;
    config.theory.arr.mode = mode;
    config.theory.arr.lazy_lemmas = lazy;
    Environment env(config);
    env.get_term_manager().set_no_bool_arguments(false);
    try {
        std::string out = qsol::testing::run_script(env, script);
        if (check_model && out == "sat\n") {
            EXPECT_EQ(qsol::testing::first_false_assertion(env), "");
        }
        return out;
    } catch (const Exception &e) {
        ADD_FAILURE() << e.message();
        return "error\n";
    }
}

// The seeds to run: 1-200, or VANTOR_ARRAY_SEEDS="FIRST-LAST" for a longer
// run by hand.
std::pair<unsigned, unsigned> seed_range()
{
    unsigned first = 1, last = 200;
    if (const char *s = std::getenv("VANTOR_ARRAY_SEEDS")) {
        char *end = nullptr;
        first = static_cast<unsigned>(std::strtoul(s, &end, 10));
        last = *end == '-' ? static_cast<unsigned>(std::strtoul(end + 1, nullptr, 10)) : first;
    }
    return {first, last};
}

struct Setting {
    int mode;
    bool lazy;
    bool interpolation = false;
};
const Setting settings[] = {{0, true}, {0, false}, {1, true}, {1, false}};
const Setting interpolating[] = {{0, true}, {0, false}, {1, true}, {1, false}, {0, true, true}, {0, false, true}};

// Every problem of the seeds in every engine setting: the same answer as
// the twin's, and a sat model that satisfies the assertions.
template <class MakeGenerator> void agree_with_twins(MakeGenerator make, std::span<const Setting> in = settings)
{
    int sat = 0, unsat = 0;
    const auto [first, last] = seed_range();
    for (unsigned seed = first; seed <= last; ++seed) {
        Generator g = make(seed);
        auto [arr, flat] = g.problem();
        SCOPED_TRACE(arr);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", flattened: " + flat);
        std::string expected = solve(flat, 0, true, false);
        ASSERT_TRUE(expected == "sat\n" || expected == "unsat\n") << expected;
        (expected == "sat\n" ? sat : unsat)++;
        for (const Setting &s : in) {
            SCOPED_TRACE("mode " + std::to_string(s.mode) + (s.lazy ? " lazy" : " eager") +
                         (s.interpolation ? " interpolating" : ""));
            EXPECT_EQ(solve(arr, s.mode, s.lazy, true, s.interpolation), expected);
        }
    }
    // the generator makes both kinds of problem
    if (last - first >= 100) {
        EXPECT_GT(sat, 10);
        EXPECT_GT(unsat, 10);
    }
}

TEST(ArrayRandom, AgreesWithFlattenedTwins)
{
    // words mostly; every fourth problem over Booleans
    agree_with_twins([](unsigned seed) { return Generator(seed, seed % 4 == 0 ? booleans : words); });
}

TEST(ArrayRandom, AgreesWithFlattenedTwinsOverTwoIndexValues)
{
    agree_with_twins([](unsigned seed) {
        return Generator(seed, seed % 4 == 0 ? booleans : words, seed % 2 ? one_bit : boolean_index);
    });
}

// Arrays chosen by if-then-else terms, also in the interpolating
// configuration, where the choices stay terms of the array classes: a class
// whose representative a walk from another class had reached (a write over
// a choice reaches the arrays it chooses) was taken as walked, so the reads
// below its own writes never went up to them.
TEST(ArrayRandom, AgreesWithFlattenedTwinsWithChoices)
{
    agree_with_twins([](unsigned seed) { return Generator(seed, seed % 4 == 0 ? booleans : words, two_bits, true); },
                     interpolating);
}

// Problems that random runs beyond CI's seeds answered wrongly, each in
// every engine setting.
TEST(ArrayRandom, RegressionCases)
{
    const std::string word_arrays = "(declare-fun a () (Array (_ BitVec 2) (_ BitVec 2)))"
                                    "(declare-fun b () (Array (_ BitVec 2) (_ BitVec 2)))"
                                    "(declare-fun c () (Array (_ BitVec 2) (_ BitVec 2)))"
                                    "(declare-fun i () (_ BitVec 2))(declare-fun j () (_ BitVec 2))"
                                    "(declare-fun k () (_ BitVec 2))(declare-fun x () (_ BitVec 2))"
                                    "(declare-fun y () (_ BitVec 2))";
    const std::string k = "((as const (Array (_ BitVec 2) (_ BitVec 2)))";
    struct Case {
        const char *why;
        std::string script;
        const char *answer;
        const char *logic = "QF_ABV";
    } const cases[] = {
        // a value that reads an array (x := a[k]) stopped the walk that
        // finds the arrays under a class of several writes: the read of
        // the inner write at i never crossed the outer write
        {"written value reads an array",
         word_arrays + "(assert (= (store (store b i x) k x) (store (store a i #b01) k x)))"
                       "(assert (= (select c k) #b10))(assert (= (select (store b j x) j) (select a k)))",
         "sat"},
        {"written value reads an array, constant array",
         word_arrays + "(assert (not (= (store a j #b01) (store b k y))))(assert (= (select " + k + " y) j) x))" +
             "(assert (= (select a i) x))(assert (= (store (store a i #b01) j y) " + k + " y)))",
         "sat"},
        // two constant arrays tied through writes and equalities over
        // another array agree where no write reaches
        {"constant arrays tied through a",
         word_arrays + "(assert (= c a))(assert (= (store (store " + k +
             " x) j y) j y) (store (store a j #b01) k #b10)))" + "(assert (= " + k +
             " y) (store (store a k #b10) k #b01)))(assert (not (= (select b i) #b10)))",
         "unsat"},
        {"constant arrays tied through b",
         word_arrays + "(assert (= (store (store b j #b10) j #b01) " + k + " #b01)))" +
             "(assert (= (select (store b i #b01) j) y))" + "(assert (= (store b i x) (store (store " + k +
             " x) j #b01) j x)))" + "(assert (not (= (store " + k + " x) j #b01) (store (store " + k +
             " #b01) k x) k x))))",
         "unsat"},
        // a class that equates a write chain with an array variable sends
        // the reads below the chain up to the variable (x = 01 when k != j)
        {"write chain equal to its own base",
         word_arrays + "(assert (= (store (store " + k + " #b01) j #b01) j y) (store a j y)))" +
             "(assert (= (select a i) #b01))(assert (= (store (store b j #b01) j y) a))" +
             "(assert (= (store (store a k x) i #b10) b))",
         "sat"},
        // a conflict met by clauses that theory combination adds at the
        // base level (lazy lemmas) ended nothing: the search answered sat
        {"conflict of clauses added at the base level",
         word_arrays + "(assert (not (= " + k + " x) (store (store a i #b01) j #b01))))" +
             "(assert (not (= (select c i) (select (store a j y) k))))(assert (= (select (store a j y) k) x))" +
             "(assert (= (store (store a k x) j #b01) " + k + " x)))",
         "unsat"},
        // a conflicting lemma that a later unit lemma of the same check
        // backtracked over was still taken for the conflict (a crash in
        // conflict analysis with lazy lemmas off)
        {"conflicting lemma undone by a later one",
         "(declare-fun a () (Array Bool Bool))(declare-fun b () (Array Bool Bool))(declare-fun i () Bool)"
         "(declare-fun j () Bool)(declare-fun k () Bool)(declare-fun p () Bool)(declare-fun q () Bool)"
         "(assert (not (= (select (store b i false) k) (select ((as const (Array Bool Bool)) false) j))))"
         "(assert (not (= a (store (store a j true) i q))))"
         "(assert (not (= (store (store a k true) k false) (store a i p))))",
         "sat"},
        // the class of the outer write and the constant array had for its
        // representative a constant array that the walk from the choice's
        // class had reached: it was taken as walked, and the read of the
        // inner write at i never went up to the constant array
        {"class representative reached from another class",
         "(declare-fun a () (Array (_ BitVec 2) Bool))(declare-fun b () (Array (_ BitVec 2) Bool))"
         "(declare-fun i () (_ BitVec 2))(declare-fun j () (_ BitVec 2))(declare-fun k () (_ BitVec 2))"
         "(declare-fun p () Bool)"
         "(assert (= (store (store (ite (= i k) (store a j true) (store ((as const (Array (_ BitVec 2) Bool)) true) "
         "j false)) j p) i false) ((as const (Array (_ BitVec 2) Bool)) p)))"
         "(assert (not (= b (store a i false))))",
         "sat"},
        // writes at both values of a two-valued index sort cover it: the
        // constant arrays beneath need not agree
        {"Boolean index covered by numerals",
         "(assert (= (store (store ((as const (Array Bool (_ BitVec 2))) #b00) true #b01) false #b01) "
         "((as const (Array Bool (_ BitVec 2))) #b01)))",
         "sat"},
        {"1-bit index covered by two indices",
         "(declare-fun i () (_ BitVec 1))(declare-fun j () (_ BitVec 1))"
         "(assert (= (store (store ((as const (Array (_ BitVec 1) (_ BitVec 2))) #b00) i #b01) j #b01) "
         "((as const (Array (_ BitVec 1) (_ BitVec 2))) #b01)))",
         "sat"},
        {"1-bit index covered only when the indices differ",
         "(declare-fun i () (_ BitVec 1))(declare-fun j () (_ BitVec 1))(assert (= i j))"
         "(assert (= (store (store ((as const (Array (_ BitVec 1) (_ BitVec 2))) #b00) i #b01) j #b01) "
         "((as const (Array (_ BitVec 1) (_ BitVec 2))) #b01)))",
         "unsat"},
        // over integers the writes never cover the index sort
        {"integer index, two writes",
         "(declare-fun i () Int)(declare-fun j () Int)"
         "(assert (= (store (store ((as const (Array Int Int)) 0) i 5) j 6) "
         "(store (store ((as const (Array Int Int)) 1) i 5) j 6)))",
         "unsat", "QF_ALIA"},
        {"Boolean index, two writes",
         "(declare-fun i () Bool)(declare-fun j () Bool)"
         "(assert (= (store (store ((as const (Array Bool Int)) 0) i 5) j 6) "
         "(store (store ((as const (Array Bool Int)) 1) i 5) j 6)))",
         "sat", "QF_ALIA"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const std::string script = std::string("(set-logic ") + c.logic + ")" + c.script + "(check-sat)";
        for (const Setting &s : settings) {
            SCOPED_TRACE("mode " + std::to_string(s.mode) + (s.lazy ? " lazy" : " eager"));
            EXPECT_EQ(solve(script, s.mode, s.lazy, true), std::string(c.answer) + "\n");
        }
    }
}

} // namespace
