// Array problems decided through the axiom instances over the array and
// index terms in use: small scripts over two or three arrays and a few
// indices whose answers were worked out by hand.
#include <gtest/gtest.h>

#include "smt/tests/script_run.h"

namespace {

using namespace qsol;

// Decides small array scripts and compares the printed answers with ones known in advance. Each
// script runs in a fresh environment, so no case sees terms or instances left by another. The
// common declarations are put in front of each script, and the case adds its assertions and check
// commands.
std::string run(const std::string &script)
{
    Configuration config;
    config.model_generation = true;
    Environment env(config);
    return qsol::testing::run_script(env, script);
}

const char *decls = "(set-logic QF_AUFLIA)"
                    "(declare-fun a () (Array Int Int)) (declare-fun b () (Array Int Int))"
                    "(declare-fun c () (Array Int Int))"
                    "(declare-fun i () Int) (declare-fun j () Int) (declare-fun k () Int)"
                    "(declare-fun x () Int) (declare-fun y () Int)";

TEST(ArrayAxioms, SmallProblems)
{
    // Each answer can be checked by hand. In "equal writes over one array" reading both sides at 0
    // gives x = 0, against x > 3. Arrays that agree at i and j may still differ elsewhere, so that
    // case is sat. Two constant arrays changed at one place each still differ at some third index,
    // as the integers never run out.
    struct Case {
        const char *name;
        const char *body;
        const char *answer;
    } cases[] = {
        {"read over write, other index", "(assert (distinct i j)) (assert (distinct (select (store a i 5) j) (select a j)))", "unsat"},
        {"read over write, same index", "(assert (distinct (select (store a i x) i) x))", "unsat"},
        {"read over write, indices may meet", "(assert (distinct (select (store a i 5) j) (select a j)))", "sat"},
        {"equal writes of different values", "(assert (= (store a i x) (store a i y))) (assert (distinct x y))", "unsat"},
        {"equal writes over one array", "(assert (= (store a 0 0) (store a 0 x))) (assert (> x 3))", "unsat"},
        {"writing back a read", "(assert (distinct (store a i (select a i)) a))", "unsat"},
        {"writes commute at distinct indices",
         "(assert (distinct i j)) (assert (distinct (store (store a i x) j y) (store (store a j y) i x)))", "unsat"},
        {"writes at one index do not commute",
         "(assert (distinct (store (store a i x) j y) (store (store a j y) i x)))", "sat"},
        {"extensionality: distinct arrays agreeing at the named indices",
         "(assert (distinct a b)) (assert (= (select a i) (select b i))) (assert (= (select a j) (select b j)))", "sat"},
        {"extensionality through a write chain",
         "(assert (= b (store (store a i x) j y))) (assert (= c (store (store a j y) i x))) (assert (distinct i j))"
         " (assert (distinct b c))",
         "unsat"},
        {"three pairwise distinct arrays", "(assert (distinct a b c)) (assert (= (select a i) (select b i) (select c i)))", "sat"},
        {"constant array read", "(assert (= (select ((as const (Array Int Int)) 0) i) 1))", "unsat"},
        {"constant arrays of different values differ somewhere unnamed",
         "(assert (= (store ((as const (Array Int Int)) 0) i 1) (store ((as const (Array Int Int)) 1) j 0)))", "unsat"},
        {"a write over a constant array equals another one",
         "(assert (= (store ((as const (Array Int Int)) 0) i 1) (store ((as const (Array Int Int)) 0) j 1)))", "sat"},
        {"a function over arrays sees extensional equality",
         "(declare-fun g ((Array Int Int)) Int) (declare-fun f (Int) Int)"
         "(assert (and (= (store a x i) b) (= (store a y j) b) (distinct (f x) (f y)) (distinct (g a) (g b))))",
         "unsat"},
        {"arithmetic over reads", "(assert (= (select a i) (+ (select a j) 1))) (assert (= i j))", "unsat"},
    };
    for (const Case &c : cases) {
        // Names the case in a failure message, since all cases share the one expectation below.
        SCOPED_TRACE(c.name);
        // Each case asks a single check, so the whole output has to be one answer line; an error
        // message or an extra line would fail the comparison.
        EXPECT_EQ(run(std::string(decls) + c.body + "(check-sat)"), std::string(c.answer) + "\n");
    }
}

// Instances made inside a backtrack point are made again for the formulas
// asserted after it is popped.
TEST(ArrayAxioms, InstancesAfterPop)
{
    // The first point reads (store a i 5) at i, and after the pop the same written array is read
    // at j, so what was learned about it inside the point has to be available again. The second
    // half repeats this with (store b k 1) and asserts the very same formula inside the point and
    // after it.
    std::string script = std::string(decls) +
                         "(push 1) (assert (distinct (select (store a i 5) i) 5)) (check-sat) (pop 1)"
                         "(assert (distinct i j)) (assert (distinct (select (store a i 5) j) (select a j))) (check-sat)"
                         "(push 1) (assert (distinct (select (store b k 1) k) 1)) (check-sat) (pop 1)"
                         "(assert (distinct (select (store b k 1) k) 1)) (check-sat)";
    EXPECT_EQ(run(script), "unsat\nunsat\nunsat\nunsat\n");
}

} // namespace
