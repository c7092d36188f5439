// The array theory solver end to end: small scripts over a few arrays and
// indices whose answers were worked out by hand, in every engine
// configuration (the default instance searches and lemmas on demand, lazy
// lemmas on and off), with every sat model checked against the assertions
// by substitution.
#include <gtest/gtest.h>

#include "smt/tests/model_check.h"
#include "smt/tests/script_run.h"

namespace {

using namespace qsol;

// One solver configuration under test. The name serves only the failure trace; run copies the
// other two fields into the array theory's settings, so a new setting needs a field here and a
// line there.
struct Engine {
    const char *name;
    int mode;
    bool lazy;
};
// Both modes crossed with lazy lemmas on and off. Each test below loops over this table, so a row
// added here runs against all the scripts of the file, and the expected answers may not depend on
// the row.
const Engine engines[] = {{"mode 0 lazy", 0, true}, {"mode 0 eager", 0, false}, {"mode 1 lazy", 1, true},
                          {"mode 1 eager", 1, false}};

// Runs the script; a sat answer's model must satisfy every assertion.
std::string run(const Engine &e, const std::string &script)
{
    // A new configuration and environment for each call, so no declaration or assertion passes
    // from one case to the next. That is why OtherSorts can declare a with a different sort from
    // case to case.
    Configuration config;
    // On for unsat cases too: the answer is not known before the run, and a sat answer needs a
    // model for the check below.
    config.model_generation = true;
    config.theory.arr.mode = e.mode;
    config.theory.arr.lazy_lemmas = e.lazy;
    // The environment is built from the configuration, so the settings are complete before this
    // line.
    Environment env(config);
    // Comes before the script runs, because the run builds the terms. Some scripts use formulas as
    // arguments: (= a b) and (not p) stand as array indices, and p as the element of a constant
    // array.
    env.get_term_manager().set_no_bool_arguments(false);
    // The output holds one line for each check-sat, in script order. Nothing here catches an
    // exception, so one thrown by the run leaves the calling test before its remaining cases.
    std::string out = qsol::testing::run_script(env, script);
    // Matches only when the whole output is a single sat. A script with several check-sat commands
    // gives a longer string and gets no model check. The check needs env alive, since it reads the
    // state the run left there.
    if (out == "sat\n") {
        // An EXPECT rather than an ASSERT, since a fatal gtest assertion cannot be used in a
        // function that returns a value. A failure is reported under the caller's trace, and the
        // answer is still returned for comparison.
        EXPECT_EQ(qsol::testing::first_false_assertion(env), "");
    }
    return out;
}

// Put in front of each IntegerArrays body. It already sets the logic, so those bodies must not;
// they may still declare more symbols, as the cases with f and g do.
const char *int_decls = "(set-logic QF_AUFLIA)"
                        "(declare-fun a () (Array Int Int)) (declare-fun b () (Array Int Int))"
                        "(declare-fun c () (Array Int Int))"
                        "(declare-fun i () Int) (declare-fun j () Int) (declare-fun k () Int)"
                        "(declare-fun x () Int) (declare-fun y () Int)";

struct Case {
    const char *name;
    // Ends before the check-sat, which the loops append. In IntegerArrays it follows int_decls; in
    // OtherSorts it starts with its own set-logic and declarations.
    const char *body;
    // The answer word without its newline; the loops add that to match the script output.
    const char *answer;
};

TEST(ArraySolver, IntegerArrays)
{
    // Two answers traced. Constant array 2 equals a with 1 written at j, then x at k: index j
    // would read 1 unless k covers it, so k = j and x = 2, a is 2 elsewhere and a[j] stays free,
    // hence sat. With f and g: f x and f y differ, so x and y differ; b can differ from a only at
    // x, and also only at y, so a = b, against g a and g b being distinct, hence unsat.
    const Case cases[] = {
        {"read over write, other index", "(assert (distinct i j)) (assert (distinct (select (store a i 5) j) (select a j)))", "unsat"},
        {"read over write, same index", "(assert (distinct (select (store a i x) i) x))", "unsat"},
        {"read over write, indices may meet", "(assert (distinct (select (store a i 5) j) (select a j)))", "sat"},
        {"read over write, equal indices by arithmetic",
         "(assert (= j (+ i 1))) (assert (distinct (select (store a (+ i 1) x) j) x))", "unsat"},
        {"equal writes of different values", "(assert (= (store a i x) (store a i y))) (assert (distinct x y))", "unsat"},
        {"equal writes over one array", "(assert (= (store a 0 0) (store a 0 x))) (assert (> x 3))", "unsat"},
        {"writing back a read", "(assert (distinct (store a i (select a i)) a))", "unsat"},
        {"writes commute at distinct indices",
         "(assert (distinct i j)) (assert (distinct (store (store a i x) j y) (store (store a j y) i x)))", "unsat"},
        {"writes at one index do not commute",
         "(assert (distinct (store (store a i x) j y) (store (store a j y) i x)))", "sat"},
        {"distinct arrays agreeing at the named indices",
         "(assert (distinct a b)) (assert (= (select a i) (select b i))) (assert (= (select a j) (select b j)))", "sat"},
        {"extensionality through a write chain",
         "(assert (= b (store (store a i x) j y))) (assert (= c (store (store a j y) i x))) (assert (distinct i j))"
         " (assert (distinct b c))",
         "unsat"},
        {"three pairwise distinct arrays", "(assert (distinct a b c)) (assert (= (select a i) (select b i) (select c i)))", "sat"},
        {"constant array read", "(assert (= (select ((as const (Array Int Int)) 0) i) 1))", "unsat"},
        {"constant array equal to an array",
         "(assert (= a ((as const (Array Int Int)) 7))) (assert (distinct (select a i) 7))", "unsat"},
        {"constant arrays of different values differ somewhere unnamed",
         "(assert (= (store ((as const (Array Int Int)) 0) i 1) (store ((as const (Array Int Int)) 1) j 0)))", "unsat"},
        {"a write over a constant array equals another one",
         "(assert (= (store ((as const (Array Int Int)) 0) i 1) (store ((as const (Array Int Int)) 0) j 1)))", "sat"},
        {"a function over arrays sees extensional equality",
         "(declare-fun g ((Array Int Int)) Int) (declare-fun f (Int) Int)"
         "(assert (and (= (store a x i) b) (= (store a y j) b) (distinct (f x) (f y)) (distinct (g a) (g b))))",
         "unsat"},
        {"arithmetic over reads", "(assert (= (select a i) (+ (select a j) 1))) (assert (= i j))", "unsat"},
        {"a swap", "(assert (= b (store (store a i (select a j)) j (select a i)))) (assert (distinct (select b i) (select a j)))",
         "unsat"},
        {"arrays that must differ", "(assert (distinct a b)) (assert (= c a))", "sat"},
        {"a constant array equal to a write over a write",
         "(assert (= ((as const (Array Int Int)) 2) (store (store a j 1) k x))) (assert (distinct (select a j) (select b j)))",
         "sat"},
        {"a read only a substitution names", "(assert (= x (select a k))) (assert (distinct (select a i) (select a j)))",
         "sat"},
        {"arrays a function tells apart",
         "(declare-fun g ((Array Int Int)) Int) (assert (distinct (g a) (g b))) (assert (= (select a i) (select b i)))",
         "sat"},
    };
    for (const Engine &e : engines) {
        for (const Case &c : cases) {
            // Lives until the end of the iteration, so it also labels a model failure reported
            // inside run.
            SCOPED_TRACE(std::string(e.name) + ": " + c.name);
            // The conversion to std::string comes first because two C strings cannot be joined
            // with +. A mismatch does not stop the remaining cases.
            EXPECT_EQ(run(e, std::string(int_decls) + c.body + "(check-sat)"), std::string(c.answer) + "\n");
        }
    }
}

// Arrays over uninterpreted sorts, Booleans, words and arrays.
TEST(ArraySolver, OtherSorts)
{
    // The write over an if-then-else, traced: at #x0d the right side reads #xdf, so c is false, m0
    // is #x80 outside #x0d and #x59, and x2 is #x80. In the second equality the right side reads
    // x0 at both #x5f and #x80. The left side writes #x00 at one index only, so at least one of
    // them still reads #x80 and x0 is #x80. Its square wraps to #x00, where the left side now
    // reads #x00 and the right side #x80: unsat.
    const Case cases[] = {
        {"uninterpreted indices",
         "(set-logic QF_AX) (declare-sort I 0) (declare-sort E 0) (declare-fun a () (Array I E))"
         "(declare-fun i () I) (declare-fun j () I) (declare-fun e () E)"
         "(assert (distinct (select (store a i e) j) (select a j))) (assert (distinct i j))",
         "unsat"},
        {"uninterpreted indices and elements, sat (values over abstract values)",
         "(set-logic QF_AX) (declare-sort I 0) (declare-sort E 0) (declare-fun a () (Array I E))"
         "(declare-fun b () (Array I E)) (declare-fun i () I) (declare-fun j () I)"
         "(assert (distinct a b)) (assert (= (select a i) (select b i))) (assert (= (store a j (select b j)) b))",
         "sat"},
        {"Boolean index: two indices only",
         "(set-logic QF_AX) (declare-fun a () (Array Bool Int)) (declare-fun b () (Array Bool Int))"
         "(assert (= (select a true) (select b true))) (assert (= (select a false) (select b false)))"
         "(assert (distinct a b))",
         "unsat"},
        {"Boolean index: reads at a formula and its negation",
         "(set-logic QF_AX) (declare-fun a () (Array Bool Bool)) (declare-fun b () (Array Bool Bool))"
         "(assert (not (= (select a (= a b)) (select a (not (= a b)))))) (assert (= (select a true) (select a false)))",
         "unsat"},
        {"Boolean index: a write leaves the other index",
         "(set-logic QF_AX) (declare-fun a () (Array Bool Bool)) (declare-fun p () Bool)"
         "(assert (select a p)) (assert (not (select a (not p)))) (assert (select (store a p false) (not p)))",
         "unsat"},
        {"Boolean index: a read past a write at the other value",
         "(set-logic QF_AX) (declare-fun a () (Array Bool Bool)) (declare-fun p () Bool)"
         "(assert (select a p)) (assert (not (select (store a (not p) true) p)))",
         "unsat"},
        {"Boolean index: a write at the other index, sat",
         "(set-logic QF_AX) (declare-fun a () (Array Bool Bool)) (declare-fun p () Bool)"
         "(assert (select a p)) (assert (not (select (store a p false) (not p))))",
         "sat"},
        {"constant arrays of Booleans are equal when their elements are",
         "(set-logic QF_AX) (declare-fun p () Bool) (declare-fun q () Bool)"
         "(assert (= ((as const (Array Int Bool)) p) ((as const (Array Int Bool)) q))) (assert (xor p q))",
         "unsat"},
        {"Boolean elements",
         "(set-logic QF_AX) (declare-fun a () (Array Int Bool)) (declare-fun i () Int) (declare-fun p () Bool)"
         "(assert (select (store a i p) i)) (assert (not p))",
         "unsat"},
        {"Boolean elements, sat",
         "(set-logic QF_AX) (declare-fun a () (Array Int Bool)) (declare-fun i () Int) (declare-fun j () Int)"
         "(assert (select (store a i false) j)) (assert (not (select a i)))",
         "sat"},
        {"word indices: equal by arithmetic",
         "(set-logic QF_ABV) (declare-fun a () (Array (_ BitVec 4) (_ BitVec 4))) (declare-fun y () (_ BitVec 4))"
         "(assert (= y #x1)) (assert (= (select a #x1) #x2)) (assert (= (select a y) #x3))",
         "unsat"},
        {"word indices: all four values named",
         "(set-logic QF_ABV) (declare-fun a () (Array (_ BitVec 2) (_ BitVec 2)))"
         "(declare-fun b () (Array (_ BitVec 2) (_ BitVec 2)))"
         "(assert (= (select a #b00) (select b #b00))) (assert (= (select a #b01) (select b #b01)))"
         "(assert (= (select a #b10) (select b #b10))) (assert (= (select a #b11) (select b #b11)))"
         "(assert (distinct a b))",
         "unsat"},
        // the disequality of the written array and the if-then-else holds
        // only positively, so it gets no lemma; the other pair still does
        // (they were given one value)
        {"two disequalities and an if-then-else, word indices",
         "(set-logic QF_ABV) (declare-fun a () (Array (_ BitVec 4) (_ BitVec 4)))"
         "(declare-fun b () (Array (_ BitVec 4) (_ BitVec 4))) (declare-fun c () (Array (_ BitVec 4) (_ BitVec 4)))"
         "(declare-fun p () Bool) (declare-fun j () (_ BitVec 4))"
         "(assert (not (= a c))) (assert (not (= (ite p (store b j j) b) (store c #x0 #x5))))",
         "sat"},
        {"two disequalities and an if-then-else, integer indices",
         "(set-logic QF_ALIA) (declare-fun a () (Array Int Int)) (declare-fun b () (Array Int Int))"
         "(declare-fun c () (Array Int Int)) (declare-fun p () Bool) (declare-fun j () Int)"
         "(assert (not (= a c))) (assert (not (= (ite p (store b j j) b) (store c 0 5))))",
         "sat"},
        // the write over the if-then-else must pass the reads of the
        // branch it chose up to the other side of the equality
        {"a write over an if-then-else of arrays",
         "(set-logic QF_ABV) (declare-fun x0 () (_ BitVec 8)) (declare-fun x2 () (_ BitVec 8))"
         "(declare-fun c () Bool) (declare-fun m0 () (Array (_ BitVec 8) (_ BitVec 8)))"
         "(assert (= (store (ite c ((as const (Array (_ BitVec 8) (_ BitVec 8))) #x80) m0) #x59 x2)"
         " (store ((as const (Array (_ BitVec 8) (_ BitVec 8))) #x80) #x0d #xdf)))"
         "(assert (= (store m0 (bvmul x0 x0) #x00) (store (store m0 #x5f x0) x2 x0)))",
         "unsat"},
        {"arrays of arrays",
         "(set-logic QF_AX) (declare-fun m () (Array Int (Array Int Int))) (declare-fun i () Int)"
         "(declare-fun j () Int) (assert (distinct (select (select (store m i (store (select m i) j 3)) i) j) 3))",
         "unsat"},
        {"arrays of arrays, sat",
         "(set-logic QF_AX) (declare-fun m () (Array Int (Array Int Int))) (declare-fun i () Int)"
         "(declare-fun j () Int) (assert (= (select (select m i) j) 4)) (assert (= (select (select m j) i) 5))",
         "sat"},
    };
    for (const Engine &e : engines) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(e.name) + ": " + c.name);
            // No int_decls here, since each body sets its own logic.
            EXPECT_EQ(run(e, std::string(c.body) + "(check-sat)"), std::string(c.answer) + "\n");
        }
    }
}

// Instances made inside a backtrack point come back for the formulas
// asserted after it is popped.
TEST(ArraySolver, InstancesAfterPop)
{
    // The first and third checks assert inside a push and are popped. The assertions before the
    // second check are made outside any push, so they stay in force for the later checks. The
    // write to b at k is first used inside the third check's push and then asserted again after
    // the pop.
    std::string script = std::string(int_decls) +
                         "(push 1) (assert (distinct (select (store a i 5) i) 5)) (check-sat) (pop 1)"
                         "(assert (distinct i j)) (assert (distinct (select (store a i 5) j) (select a j))) (check-sat)"
                         "(push 1) (assert (distinct (select (store b k 1) k) 1)) (check-sat) (pop 1)"
                         "(assert (distinct (select (store b k 1) k) 1)) (check-sat)";
    for (const Engine &e : engines) {
        SCOPED_TRACE(e.name);
        // The script goes through a single run call, so all four checks share one environment;
        // separate calls would leave nothing to come back after a pop.
        EXPECT_EQ(run(e, script), "unsat\nunsat\nunsat\nunsat\n");
    }
}

} // namespace
