// Scripts that pop scopes over integer arithmetic with arrays and
// uninterpreted functions, run through the script front end: the answers
// must be those of a fresh solver on the live assertions, and the simplex
// must never report a broken tableau.
#include "smt/env/Environment.h"
#include "smt/tests/script_run.h"

#include <gtest/gtest.h>
#include <string>

using namespace qsol;

namespace {

// Scripts whose integer checks after a pop go through the internal branch
// and bound with solved equalities: its private slacks are numbered above
// every variable it is told, the substituted ones too, so no slack shares an
// id with a variable of another row (the simplex would find a basic variable
// inside a row). The answers are those of a fresh solver on the live
// assertions.
TEST(LaZ, InternalSearchAfterPopKeepsItsSlacksApart)
{
    const std::string decls = "(set-logic QF_AUFLIA)"
                              "(declare-fun i () Int)(declare-fun j () Int)(declare-fun k () Int)"
                              "(declare-fun n () Int)(declare-fun a () (Array Int Int))"
                              "(declare-fun b () (Array Int Int))(declare-fun c () (Array Int Int))"
                              "(declare-fun f (Int) Int)(declare-fun p (Int) Bool)";
    const struct {
        const char *script;
        const char *answers;
    } cases[] = {
        {"(assert (not (= (store (ite (<= i j) (store b j j) b) k (- j (+ k n))) c)))"
         "(assert (< j (ite (<= i n) (select (ite (= n j) b a) (ite (= k i) n j)) (- (* (- 1) k) k))))"
         "(assert (= (f (ite (<= (+ n n) (- n j)) (+ (- 1) j) 1))"
         "           (select (ite (<= (select a j) 3) (ite (= c a) c b) (store c j j)) (f (+ 0 j)))))"
         "(push 1)"
         "(assert (p (- (ite (<= (f j) j) (+ i k) n) j)))(assert (= i j))(assert (< i 0))"
         "(check-sat)"
         "(pop 1)"
         "(assert (= (ite (<= (- (- 3 i) (select b k)) k) (store (ite (= i i) a a) (+ k j) (* (- 2) n)) b) a))"
         "(check-sat)",
         "sat\nsat\n"},
        {"(assert (= b (ite (p k) (store b 1 0) (ite (= c a) c c))))"
         "(assert (= (* (- 2) (- j 2)) (ite (= n k) (+ k j) (* 3 k))))"
         "(assert (p (ite (p n) i (f i))))"
         "(push 1)"
         "(assert (< (ite (p i) (- i 3) k) (* (- 1) (f i))))(assert (p j))"
         "(check-sat)"
         "(pop 1)"
         "(assert (p (ite (< k i) (* 2 j) (+ k k))))"
         "(check-sat)"
         "(push 1)"
         "(assert (= 2 (f (ite (= i j) j k))))(assert (p (- (ite (< n 3) k i) (f n))))"
         "(check-sat)"
         "(pop 1)"
         "(assert (= b (ite (p i) (ite (= a a) b c) (store c i j))))"
         "(check-sat)",
         "sat\nsat\nsat\nsat\n"},
    };
    for (const auto &t : cases) {
        Configuration config;
        Environment env(config);
        ::testing::internal::CaptureStderr();
        const std::string out = qsol::testing::run_script(env, decls + t.script);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, t.answers) << t.script;
        EXPECT_EQ(err.find("IS BASIC"), std::string::npos) << t.script << "\n" << err.substr(0, 400);
    }
}

} // namespace
