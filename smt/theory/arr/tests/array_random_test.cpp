// Random small array problems against an independent decision: arrays over
// 2-bit indices and 2-bit elements are also written out as four element
// words each (a write is an if-then-else per index, a read a choice over the
// index, an array equality four word equalities) and decided by the
// bit-vector theory alone. Problems mix write chains of depth two over two
// or three arrays and a constant array, reads at three indices, array
// equalities and disequalities.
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
const char *const value_names[] = {"x", "y", "#b01", "#b10"};
const char *const bits[] = {"#b00", "#b01", "#b10", "#b11"};

struct Generator {
    std::mt19937 rng;
    unsigned arrays;
    explicit Generator(unsigned seed) : rng(seed), arrays(2 + seed % 2) {}
    unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }

    ArrayExpr base()
    {
        ArrayExpr e;
        if (pick(5) == 0) {
            std::string v = value_names[pick(4)];
            e.text = "((as const (Array (_ BitVec 2) (_ BitVec 2))) " + v + ")";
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
            std::string i = index_names[pick(3)], v = value_names[pick(4)];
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
            std::string v = value_names[pick(4)];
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
        for (unsigned n = 0; n < arrays; ++n) {
            std::string name(1, static_cast<char>('a' + n));
            arr += "(declare-fun " + name + " () (Array (_ BitVec 2) (_ BitVec 2)))";
            for (int k = 0; k < 4; ++k) {
                flat += "(declare-fun " + name + std::to_string(k) + " () (_ BitVec 2))";
            }
        }
        for (const char *v : {"i", "j", "k", "x", "y"}) {
            std::string d = std::string("(declare-fun ") + v + " () (_ BitVec 2))";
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
    std::string out = qsol::testing::run_script(env, script);
    if (check_model && out == "sat\n") {
        EXPECT_EQ(qsol::testing::first_false_assertion(env), "");
    }
    return out;
}

TEST(ArrayRandom, AgreesWithFlattenedWords)
{
    struct Setting {
        int mode;
        bool lazy;
    } const settings[] = {{0, true}, {0, false}, {1, true}, {1, false}};
    int sat = 0, unsat = 0;
    for (unsigned seed = 1; seed <= 150; ++seed) {
        Generator g(seed);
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
