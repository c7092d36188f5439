// Random small array problems against an independent decision: arrays over
// 2-bit indices, with 2-bit or Boolean elements, are also written out as
// four elements each (a write is an if-then-else per index, a read a choice
// over the index, an array equality four element equalities) and decided
// without arrays. Problems mix write chains of depth two over two or three
// arrays and a constant array, reads at three indices, array equalities and
// disequalities (extensionality).
#include <gtest/gtest.h>

#include "smt/tests/model_check.h"
#include "smt/tests/script_run.h"

#include <random>

namespace {

using namespace qsol;

// An array expression in both forms: its SMT-LIB text, and the texts of
// its four elements.
struct ArrayExpr {
    std::string text;
    std::string element[4];
};

const char *const index_names[] = {"i", "j", "k"};
const char *const bits[] = {"#b00", "#b01", "#b10", "#b11"};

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
    std::string array_sort;
    Generator(unsigned seed, const ElementSort &e)
        : rng(seed), arrays(2 + seed % 2), element(e),
          array_sort(std::string("(Array (_ BitVec 2) ") + e.sort + ")")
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
            for (auto &el : e.element) {
                el = v;
            }
            return e;
        }
        std::string name(1, static_cast<char>('a' + pick(arrays)));
        e.text = name;
        for (int k = 0; k < 4; ++k) {
            e.element[k] = name + std::to_string(k);
        }
        return e;
    }
    ArrayExpr array(unsigned depth)
    {
        ArrayExpr e = base();
        for (unsigned d = pick(depth + 1); d > 0; --d) {
            std::string i = index_names[pick(3)], v = value();
            e.text = "(store " + e.text + " " + i + " " + v + ")";
            for (int k = 0; k < 4; ++k) {
                e.element[k] = "(ite (= " + i + " " + bits[k] + ") " + v + " " + e.element[k] + ")";
            }
        }
        return e;
    }
    // A read in both forms.
    std::pair<std::string, std::string> read()
    {
        ArrayExpr a = array(1);
        std::string i = index_names[pick(3)];
        std::string flat = a.element[3];
        for (int k = 2; k >= 0; --k) {
            flat = "(ite (= " + i + " " + bits[k] + ") " + a.element[k] + " " + flat + ")";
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
            for (int k = 0; k < 4; ++k) {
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
            for (int k = 0; k < 4; ++k) {
                flat += "(declare-fun " + name + std::to_string(k) + " () " + sort + ")";
            }
        }
        for (const char *v : {"i", "j", "k"}) {
            std::string d = std::string("(declare-fun ") + v + " () (_ BitVec 2))";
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

std::string solve(const std::string &script, int mode, bool lazy, bool check_model)
{
    Configuration config;
    config.model_generation = check_model;
    config.theory.arr.mode = mode;
    config.theory.arr.lazy_lemmas = lazy;
    Environment env(config);
    env.get_term_manager().set_no_bool_arguments(false);
    std::string out = qsol::testing::run_script(env, script);
    if (check_model && out == "sat\n") {
        EXPECT_EQ(qsol::testing::first_false_assertion(env), "");
    }
    return out;
}

// Every problem in every engine setting: the same answer as the twin's,
// and a sat model that satisfies the assertions.
TEST(ArrayRandom, AgreesWithFlattenedTwins)
{
    struct Setting {
        int mode;
        bool lazy;
    } const settings[] = {{0, true}, {0, false}, {1, true}, {1, false}};
    int sat = 0, unsat = 0;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        // words mostly; every fourth problem over Booleans
        Generator g(seed, seed % 4 == 0 ? booleans : words);
        auto [arr, flat] = g.problem();
        SCOPED_TRACE(arr);
        std::string expected = solve(flat, 0, true, false);
        ASSERT_TRUE(expected == "sat\n" || expected == "unsat\n") << expected;
        (expected == "sat\n" ? sat : unsat)++;
        for (const Setting &s : settings) {
            SCOPED_TRACE("mode " + std::to_string(s.mode) + (s.lazy ? " lazy" : " eager"));
            EXPECT_EQ(solve(arr, s.mode, s.lazy, true), expected);
        }
    }
    // the generator makes both kinds of problem
    EXPECT_GT(sat, 10);
    EXPECT_GT(unsat, 10);
}

} // namespace
