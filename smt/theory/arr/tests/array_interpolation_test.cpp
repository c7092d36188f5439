// Interpolation of problems whose arrays sit on one side or on both: drawn array
// formulas (reads over writes, write permutations, constant arrays written
// and compared, array equalities and disequalities) over arrays of that
// side and shared arrays and words, against word constraints of the other
// side over the shared words. Every interpolant is checked from outside: A
// and not I unsatisfiable, I and B unsatisfiable, I over the shared symbols
// (it reads back where only those are declared). Refutations through write,
// read-over-write, constant-array and extensionality lemmas of one side get
// interpolants; they used to be refused ("arr: interpolation not
// supported"), the extensionality lemmas for the fresh index they name.
#include <gtest/gtest.h>

#include "smt/tests/script_run.h"

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qsol;

// Draws over the shared words s0, s1, s2 and the shared array n, and over
// one side's own word and array (x and m unless told otherwise).
struct Draw {
    std::mt19937 rng;
    std::string x = "x", m = "m";
    explicit Draw(unsigned seed) : rng(seed) {}
    unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }
    std::string byte() { return "(_ bv" + std::to_string(pick(4)) + " 8)"; }
    std::string index() { return one_of({"s0", "s1", x, "(bvadd s0 (_ bv1 8))", byte()}); }
    std::string element() { return one_of({"s2", x, byte(), "(select n s1)"}); }
    std::string array() { return one_of({m, "n", "(store " + m + " " + index() + " " + element() + ")"}); }
    std::string one_of(std::vector<std::string> options)
    {
        return options[pick(static_cast<unsigned>(options.size()))];
    }

    std::string array_formula()
    {
        const std::string konst = "((as const (Array (_ BitVec 8) (_ BitVec 8))) " + byte() + ")";
        switch (pick(7)) {
        case 0:
            return "(= (select (store " + array() + " " + index() + " " + element() + ") " + index() + ") " +
                   element() + ")";
        case 1: {
            const std::string a = array(), i = index(), j = index(), e = element(), f = element();
            return "(" + one_of({"=", "distinct"}) + " (store (store " + a + " " + i + " " + e + ") " + j + " " + f +
                   ") (store (store " + a + " " + j + " " + f + ") " + i + " " + e + "))";
        }
        case 2:
            return "(not (= (select " + array() + " " + index() + ") (select " + array() + " " + index() + ")))";
        case 3:
            return "(= (store " + konst + " " + index() + " " + element() + ") " + konst + ")";
        case 4:
            return "(= " + array() + " (store " + array() + " " + index() + " " + element() + "))";
        case 5:
            return "(not (= " + array() + " " + array() + "))";
        default:
            return "(bvult (select " + array() + " " + index() + ") " + element() + ")";
        }
    }
    std::string word_formula()
    {
        const std::string w = one_of({"s0", "s1", "s2"}), v = one_of({"s0", "s1", "s2", byte()});
        switch (pick(3)) {
        case 0:
            return "(= " + w + " " + v + ")";
        case 1:
            return "(not (= " + w + " " + v + "))";
        default:
            return "(bvult " + w + " " + v + ")";
        }
    }
};

const std::string shared_decls = "(declare-fun s0 () (_ BitVec 8))(declare-fun s1 () (_ BitVec 8))"
                                 "(declare-fun s2 () (_ BitVec 8))"
                                 "(declare-fun n () (Array (_ BitVec 8) (_ BitVec 8)))";
const std::string local_decls = "(declare-fun x () (_ BitVec 8))"
                                "(declare-fun m () (Array (_ BitVec 8) (_ BitVec 8)))"
                                "(declare-fun y () (_ BitVec 8))"
                                "(declare-fun p () (Array (_ BitVec 8) (_ BitVec 8)))";

std::string conjunction(const std::vector<std::string> &fs)
{
    std::string s = "(and true";
    for (const std::string &f : fs) {
        s += " " + f;
    }
    return s + ")";
}

std::string solve(const std::string &script, bool interpolation)
{
    auto env = qsol::testing::configured_environment({{"interpolation", interpolation ? "true" : "false"}});
    qsol::testing::StepBudget budget(200000);
    env->set_termination_test(&budget);
    return qsol::testing::run_script(*env, script);
}

// The interpolant the script prints for A (ga) against B (gb), checked from
// outside; an empty text when the answer is not unsat, the error when the
// interpolation was refused.
std::string checked_interpolant(const std::string &a, const std::string &b)
{
    const std::string decls = "(set-logic QF_ABV)" + shared_decls + local_decls;
    const std::string script = decls + "(assert (! " + a + " :interpolation-group ga))(assert (! " + b +
                               " :interpolation-group gb))(check-sat)(get-interpolant (ga))";
    SCOPED_TRACE(script);
    const std::string out = solve(script, true);
    std::istringstream lines(out);
    std::string answer, itp;
    std::getline(lines, answer);
    std::getline(lines, itp);
    if (answer != "unsat" || itp.find("(error") == 0) {
        return answer != "unsat" ? "" : itp;
    }
    EXPECT_EQ(solve(decls + "(assert " + a + ")(assert (not " + itp + "))(check-sat)", false), "unsat\n")
        << "A does not imply " << itp;
    EXPECT_EQ(solve(decls + "(assert " + b + ")(assert " + itp + ")(check-sat)", false), "unsat\n")
        << itp << " is consistent with B";
    const std::string over_shared =
        solve("(set-logic QF_ABV)" + shared_decls + "(assert " + itp + ")(check-sat)", false);
    EXPECT_TRUE(over_shared == "sat\n" || over_shared == "unsat\n") << itp << " names a symbol not shared";
    return itp;
}

// Refutations through write, read-over-write, constant-array and
// extensionality lemmas of one side's arrays.
TEST(ArrayInterpolation, LemmasOfOneSideGetInterpolants)
{
    const std::string konst = "((as const (Array (_ BitVec 8) (_ BitVec 8))) (_ bv254 8))";
    const std::pair<std::string, std::string> cases[] = {
        {"(= (store " + konst + " s0 (_ bv255 8)) " + konst + ")", "(bvult s1 s2)"},
        {"(= (select (store m s0 s1) s0) s2)", "(not (= s1 s2))"},
        {"(= s1 s2)", "(not (= (select (store m s0 s1) s0) s2))"},
        {"(and (= (select m s0) x) (= (select (store m s1 s2) s0) (bvadd x (_ bv1 8))))", "(not (= s0 s1))"},
        {"(= s0 s1)",
         "(and (= (select m s0) x) (not (= (select (store m (_ bv3 8) s2) s1) x)) (distinct s0 (_ bv3 8)))"},
        // array disequalities, refuted through the index where the arrays
        // differ: a fresh witness of the side that holds them
        {"(bvult s0 s1)", "(distinct (store (store m s1 s2) s0 x) (store (store m s0 x) s1 s2))"},
        {"(distinct (store (store m s1 s2) s0 x) (store (store m s0 x) s1 s2))", "(bvult s0 s1)"},
        {"(and (= (select m s0) s1) (distinct (store m s0 s1) m))", "true"},
    };
    for (const auto &[a, b] : cases) {
        const std::string itp = checked_interpolant(a, b);
        EXPECT_FALSE(itp.empty()) << a << " against " << b << " is not refuted";
        EXPECT_NE(itp.find("(error"), 0u) << a << " against " << b << ": " << itp;
    }
}

// An array disequality of one side, refuted through the index where the
// arrays differ, while a write of the other side's own array is read at
// that index: the witness stays on its equality's side and the lemmas over
// it on the other side's arrays go through shared terms.
TEST(ArrayInterpolation, WitnessesReadThroughTheOtherSidesWrites)
{
    const std::pair<std::string, std::string> cases[] = {
        {"(= n (store m s0 s1))", "(and (= p (store n s0 s1)) (distinct p n))"},
        {"(and (= m (store n s0 s1)) (distinct m n))", "(and (= n (store p s0 y)) (= y s1))"},
        {"(and (= m (store n s0 s1)) (distinct m n))", "(and (= n (store p s0 s1)) (distinct p (store n s1 s0)))"},
        {"(and (= n (store m s0 s1)) (distinct (store m s0 s2) n))", "(and (= p (store n s0 s2)) (= s1 s2))"},
    };
    for (const auto &[a, b] : cases) {
        const std::string itp = checked_interpolant(a, b);
        EXPECT_FALSE(itp.empty()) << a << " against " << b << " is not refuted";
        EXPECT_NE(itp.find("(error"), 0u) << a << " against " << b << ": " << itp;
    }
}

TEST(ArrayInterpolation, ArraysOfOneSideGetCheckedInterpolants)
{
    int interpolated = 0;
    for (unsigned seed = 1; seed <= 150; ++seed) {
        Draw d(seed);
        std::vector<std::string> arrays, words;
        for (unsigned k = 0, n = 2 + d.pick(4); k < n; ++k) {
            arrays.push_back(d.array_formula());
        }
        for (unsigned k = 0, n = 1 + d.pick(3); k < n; ++k) {
            words.push_back(d.word_formula());
        }
        // the arrays on A's side for odd seeds, on B's for even ones
        const bool arrays_in_a = seed % 2 == 1;
        const std::string a = conjunction(arrays_in_a ? arrays : words), b = conjunction(arrays_in_a ? words : arrays);
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string itp = checked_interpolant(a, b);
        EXPECT_NE(itp.find("(error"), 0u) << a << " against " << b << ": " << itp;
        interpolated += !itp.empty() && itp.find("(error") != 0;
    }
    // the draws reach refutations with array lemmas on both sides
    EXPECT_GT(interpolated, 20);
}

// Arrays on both sides: A's own word and array (x, m) and B's (y, p), both
// over the shared words and array, with array disequalities on either side.
// Refutations go through lemmas over both sides' arrays joined by shared
// terms and through extensionality lemmas of either side; every one gets
// an interpolant, checked from outside.
TEST(ArrayInterpolation, ArraysOfBothSidesGetCheckedInterpolants)
{
    int interpolated = 0;
    for (unsigned seed = 1; seed <= 600; ++seed) {
        Draw d(seed);
        std::vector<std::string> as, bs;
        for (unsigned k = 0, n = 2 + d.pick(4); k < n; ++k) {
            as.push_back(d.array_formula());
        }
        d.x = "y";
        d.m = "p";
        for (unsigned k = 0, n = 2 + d.pick(4); k < n; ++k) {
            bs.push_back(d.array_formula());
        }
        as.push_back(d.word_formula());
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string itp = checked_interpolant(conjunction(as), conjunction(bs));
        EXPECT_NE(itp.find("(error"), 0u) << itp;
        interpolated += !itp.empty() && itp.find("(error") != 0;
    }
    // the draws reach refutations through both sides' arrays
    EXPECT_GT(interpolated, 100);
}

} // namespace
