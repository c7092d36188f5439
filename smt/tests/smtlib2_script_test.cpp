// Running SMT-LIB 2 scripts against the solver environment: answers, models,
// push and pop, error responses that let the script go on, and every corpus
// problem the environment can decide, answered as expected.
#include "smt/parser/SmtLib2Scanner.h"
#include "smt/parser/SmtLib2Script.h"
#include "smt/theory/bv/bitblast/ClauseSink.h"

#include <gtest/gtest.h>

#include "smt/env/ConfigurationSetter.h"
#include "smt/tests/model_check.h"
#include "smt/tests/random_script.h"
#include "smt/tests/script_run.h"
#include "tests/support/SmtlibCorpus.h"

#include <pthread.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <regex>
#include <set>
#include <sstream>

using namespace qsol;

namespace {

std::string run(const std::string &script)
{
    Configuration config;
    config.model_generation = true;
    Environment env(config);
    return qsol::testing::run_script(env, script);
}

TEST(SmtLib2Script, AnswersAndErrors)
{
    struct Case {
        const char *name;
        const char *script;
        const char *output;
    } cases[] = {
        {"sat with values",
         "(declare-fun p () Bool)(declare-fun q () Bool)(assert (and p (not q)))(check-sat)(get-value (p q))",
         "sat\n((p true)\n (q false))\n"},
        {"push and pop", "(declare-fun p () Bool)(assert p)(push 1)(assert (not p))(check-sat)(pop 1)(check-sat)",
         "unsat\nsat\n"},
        {"model", "(declare-fun |a b| () Bool)(assert |a b|)(check-sat)(get-model)",
         "sat\n(\n  (define-fun |a b| () Bool true)\n)\n"},
        {"errors go on", "(assert zz)\n(declare-fun p () Bool)\n(assert (and p\n(check-sat)",
         "(error \"unknown symbol: zz (line: 1)\")\n(error \"syntax error, unexpected check-sat (line: 4)\")\n"},
        {"an error ends only its command",
         "(declare-fun p () Bool)(declare-fun q () Bool)(assert (not p q))\n(get-info :name)",
         "(error \"ERROR: not takes exactly 1 arguments (2 given) (line: 1)\")\n(:name \"Quorin\")\n"},
        {"a let binds in parallel",
         "(set-logic QF_UF)(declare-sort U 0)(declare-fun x () U)(declare-fun y () U)(assert (distinct x y))"
         "(assert (let ((x y) (y x)) (= x y)))(check-sat)",
         "unsat\n"},
        {"functions over numbers", "(declare-fun a () Int)(declare-fun f (Int) Int)(assert (< (f a) 0))(check-sat)",
         "sat\n"},
        {"theory atoms without a theory solver",
         "(declare-fun a () Int)(declare-fun f (Int) Int)(assert (< (f a) (* a a)))(check-sat)", "unknown\n"},
        {"linear arithmetic",
         "(declare-fun a () Int)(declare-fun x () Real)(assert (< a 1))(assert (> (* 2 a) (- 1)))(check-sat)"
         "(get-value (a))(assert (and (< x 1.5) (>= (+ x x) 3.0)))(check-sat)",
         "sat\n((a 0))\nunsat\n"},
        {"integer parity", "(declare-fun a () Int)(declare-fun b () Int)(assert (= (* 2 a) (+ (* 2 b) 1)))(check-sat)",
         "unsat\n"},
        {"value without a model", "(declare-fun p () Bool)(get-value (p))",
         "(error \"no model available (line: 1)\")\n"},
        {"pop too far", "(pop 1)", "(error \"pop of more levels than were pushed (line: 1)\")\n"},
        {"assertion of a term that is not a formula",
         "(declare-fun x () (_ BitVec 8))(assert x)(assert (ite (bvult x #x7f) #xff x))(assert (= x x))(check-sat)",
         "(error \"the asserted term is not Boolean (line: 1)\")\n"
         "(error \"the asserted term is not Boolean (line: 1)\")\nsat\n"},
        {"exit", "(exit)(check-sat)", ""},
        {"unbalanced close", ")(check-sat)", "sat\n"},
        {"unsat assumptions and proofs",
         "(declare-fun p () Bool)(declare-fun q () Bool)(declare-fun r () Bool)(assert (=> p (not q)))"
         "(check-sat-assuming (p q r))(get-unsat-assumptions)(get-proof)(check-sat)(get-unsat-assumptions)",
         "unsat\n(q p)\n(error \"proof generation is not enabled (line: 1)\")\nsat\n"
         "(error \"no unsat assumptions available: the last answer was not unsat under assumptions (line: 1)\")\n"},
        {"negated unsat assumptions are printed as given",
         "(declare-fun p () Bool)(declare-fun q () Bool)(assert (or p q))"
         "(check-sat-assuming ((not p) (not q)))(get-unsat-assumptions)",
         "unsat\n((not q) (not p))\n"},
        {"an assumption an earlier check eliminated keeps its encoded meaning",
         "(declare-fun p () Bool)(declare-fun q () Bool)(declare-fun a () Int)(declare-fun b () Int)"
         "(assert (xor p (<= 0 (ite (= a b) 2 0))))(check-sat-assuming (q))(check-sat-assuming (p))"
         "(get-unsat-assumptions)",
         "sat\nunsat\n(p)\n"},
        {"integer part of a real",
         "(declare-fun r () Real)(assert (= (to_int r) 2))(push 1)(assert (< r 2.5))(check-sat)(pop 1)"
         "(assert (> r 3.0))(check-sat)",
         "sat\nunsat\n"},
        {"an array of floats keeps the writes its equalities need in the model",
         "(declare-fun x () (_ BitVec 8))(declare-fun f () (_ FloatingPoint 5 11))"
         "(declare-fun a () (Array (_ BitVec 8) (_ FloatingPoint 5 11)))(assert (= (store a x f) a))"
         "(assert (fp.isNormal f))(check-sat)(get-value ((= (select a x) f)))",
         "sat\n(((= (select a x) f) true))\n"},
        {"qualified constant arrays in get-value",
         "(declare-fun a () (Array (_ BitVec 4) (_ BitVec 4)))(assert (= (select a #x1) #x2))(check-sat)"
         "(get-value ((select (store ((as const (Array (_ BitVec 4) (_ BitVec 4))) #x5) #x1 #x7) #x3)))",
         "sat\n(((select (store ((as const (Array (_ BitVec 4) (_ BitVec 4))) #x5) #x1 #x7) #x3) (_ bv5 4)))\n"},
        {"word literals in get-value",
         "(declare-fun x () (_ BitVec 4))(assert (= x #x3))(check-sat)(get-value ((bvadd x #x1) #b1))",
         "sat\n(((bvadd x #x1) (_ bv4 4))\n (#b1 (_ bv1 1)))\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.script), c.output);
    }
}

// Integer division and remainder by constants: the quotient rounds so that
// the remainder lies in [0, |n|) whatever the signs; abs; divisors that are
// not constants refused.
TEST(SmtLib2Script, IntegerDivisionByConstants)
{
    struct Case {
        const char *m, *n, *div, *mod, *abs;
    } cases[] = {
        {"7", "3", "2", "1", "7"},         {"(- 7)", "3", "(- 3)", "2", "7"}, {"7", "(- 3)", "(- 2)", "1", "7"},
        {"(- 7)", "(- 3)", "3", "2", "7"}, {"(- 1)", "2", "(- 1)", "1", "1"}, {"0", "(- 4)", "0", "0", "0"},
        {"6", "(- 1)", "(- 6)", "0", "6"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.m) + " by " + c.n);
        const std::string n = c.n;
        EXPECT_EQ(run(std::string("(set-logic QF_LIA)(declare-fun x () Int)(assert (= x ") + c.m +
                      "))(check-sat)(get-value ((div x " + n + ") (mod x " + n + ") (abs x)))"),
                  "sat\n(((div x " + n + ") " + c.div + ")\n ((mod x " + n + ") " + c.mod + ")\n ((abs x) " +
                      c.abs + "))\n");
        // the same on constants
        EXPECT_EQ(run(std::string("(assert (not (and (= (div ") + c.m + " " + n + ") " + c.div + ") (= (mod " + c.m +
                      " " + n + ") " + c.mod + ") (= (abs " + c.m + ") " + c.abs + "))))(check-sat)"),
                  "unsat\n");
    }
    EXPECT_EQ(run("(declare-fun x () Int)(assert (= (mod x 2) (mod (+ x 1) 2)))(check-sat)"), "unsat\n");
    EXPECT_EQ(run("(declare-fun x () Int)(assert (and (= (div x (- 4)) 2) (> (abs x) 8)))(check-sat)"), "unsat\n");
    EXPECT_EQ(run("(declare-fun x () Int)(declare-fun y () Int)(assert (= (mod x y) 1))\n(assert (= (div x 0) 1))"),
              "(error \"mod by a term that is not an integer constant unsupported (line: 1)\")\n"
              "(error \"div by zero (line: 2)\")\n");
}

// Sizes the theories do not define, or that no solver could hold, are
// refused with an error (indices beyond 32 bits arrive clamped).
TEST(SmtLib2Script, RefusedSizes)
{
    struct Case {
        const char *declaration;
        const char *message;
    } cases[] = {
        {"(declare-const y (_ BitVec 0))", "the width of (_ BitVec ...) must be between 1 and 16777216 (0 given)"},
        {"(declare-const y (_ BitVec 4294967296))",
         "the width of (_ BitVec ...) must be between 1 and 16777216 (2147483647 given)"},
        {"(declare-const y (_ FloatingPoint 1 1))", "(_ FloatingPoint ...) needs 2 to 60 exponent bits"},
        {"(declare-const y (_ FloatingPoint 1 3))", "(_ FloatingPoint ...) needs 2 to 60 exponent bits"},
        {"(declare-const y (_ FloatingPoint 3 9223372036854775808))", "(3 and 2147483647 given)"},
        {"(assert (= ((_ repeat 0) x) x))", "repeat needs a count of at least 1 (0 given)"},
        {"(assert (= ((_ zero_extend 16777213) x) ((_ zero_extend 16777213) x)))", "(16777217 given)"},
        {"(assert (fp.isNaN ((_ to_fp 1 3) RNE 1.0)))", "to_fp needs 2 to 60 exponent bits"},
        {"(assert (fp.isNaN (_ NaN 2 1)))", "NaN needs 2 to 60 exponent bits"},
        {"(assert (= ((_ fp.to_ubv 0) RNE (_ NaN 3 5)) ((_ fp.to_ubv 0) RNE (_ NaN 3 5))))",
         "the width of fp.to_ubv must be between 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.declaration);
        std::string out = run(std::string("(declare-const x (_ BitVec 4))") + c.declaration + "(check-sat)");
        EXPECT_NE(out.find("(error \"ERROR: "), std::string::npos) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_TRUE(out.ends_with(")\nsat\n")) << out; // the refused part is left out
    }
    // the smallest formats and words are taken
    EXPECT_EQ(run("(declare-const y (_ FloatingPoint 2 2))(declare-const z (_ BitVec 1))"
                  "(assert (fp.isNaN y))(assert (= ((_ repeat 1) z) #b1))(check-sat)"),
              "sat\n");
}

// The arguments of an unknown command are skipped in time linear in their
// nesting (building their text was quadratic).
// The branch and bound over the integer part of the problem numbers its own
// slacks: reading back the integer part of s (a variable it does not hold)
// must not give a slack's value (here -3/4, which stopped the check).
TEST(SmtLib2Script, IntegerPartsReadBackAfterBranchAndBound)
{
    const std::string script =
        "(declare-fun a () Int)"
        "(declare-fun b () Int)"
        "(declare-fun r () Real)"
        "(declare-fun c () Int)"
        "(declare-fun d () Int)"
        "(declare-fun s () Real)"
        "(define-fun .8 () Int a)"
        "(define-fun .9 () Int b)"
        "(define-fun .10 () Real r)"
        "(define-fun .16 () Int 0)"
        "(define-fun .22 () Int (+ .8 .9))"
        "(define-fun .23 () Bool (= .22 .16))"
        "(define-fun .24 () Bool (not .23))"
        "(define-fun .25 () Int (- 2))"
        "(define-fun .26 () Int (to_int .10))"
        "(define-fun .27 () Bool (= .26 .25))"
        "(define-fun .28 () Bool (or .24 .27))"
        "(check-sat)"
        "(define-fun .11 () Int c)"
        "(define-fun .12 () Int d)"
        "(define-fun .13 () Real s)"
        "(define-fun .33 () Int (- 1))"
        "(define-fun .45 () Int (* .33 .12))"
        "(define-fun .46 () Int (+ .8 .45))"
        "(define-fun .47 () Int (- 6))"
        "(define-fun .48 () Bool (= .46 .47))"
        "(define-fun .49 () Bool (= .11 .25))"
        "(define-fun .52 () Int (- 4))"
        "(define-fun .53 () Real (* .52 .13))"
        "(define-fun .54 () Int 9)"
        "(define-fun .55 () Real (* .54 .10))"
        "(define-fun .56 () Real (+ .55 .53))"
        "(define-fun .57 () Bool (= .56 .16))"
        "(define-fun .58 () Bool (and .49 .57))"
        "(define-fun .59 () Bool (and .48 .58))"
        "(assert .59)"
        "(define-fun .60 () Int (+ .11 .12))"
        "(define-fun .61 () Bool (= .60 .16))"
        "(define-fun .62 () Bool (not .61))"
        "(define-fun .63 () Int (to_int .13))"
        "(define-fun .64 () Bool (= .63 .25))"
        "(define-fun .65 () Bool (or .62 .64))"
        "(define-fun .66 () Bool (not .65))"
        "(assert .28)"
        "(define-fun .79 () Bool (= .9 .12))"
        "(define-fun .80 () Bool (not .79))"
        "(define-fun .81 () Bool (= .8 .11))"
        "(define-fun .82 () Bool (not .81))"
        "(define-fun .83 () Bool (= .10 .13))"
        "(define-fun .84 () Bool (not .83))"
        "(define-fun .85 () Bool (or .82 .84))"
        "(define-fun .86 () Bool (or .80 .85))"
        "(assert .86)"
        "(assert .66)"
        "(check-sat)"
        "(get-value ((to_int s)))";
    const std::string out = run(script);
    EXPECT_EQ(out.rfind("sat\nsat\n(((to_int s) ", 0), 0U) << out;
    EXPECT_EQ(out.find("error"), std::string::npos) << out;
}

TEST(SmtLib2Script, DeeplyNestedUnknownCommand)
{
    const std::size_t depth = 100000;
    std::string script = std::string("(foo ").append(depth, '(').append("x").append(depth, ')').append(")\n(check-sat)");
    EXPECT_EQ(run(script), "(error \"unsupported command: foo (line: 1)\")\nsat\n");
}

// A let binds all its names at once, and may rebind a declared name: the
// inner b is the outer a, so the xor holds when p and q differ.
TEST(SmtLib2Script, ParallelLetModel)
{
    Configuration config;
    config.model_generation = true;
    Environment env(config);
    const std::string out = qsol::testing::run_script(
        env, "(declare-fun p () Bool)(declare-fun q () Bool)(declare-fun a () Bool)"
             "(assert (let ((a p)) (let ((a q) (b a)) (xor a b))))(check-sat)(get-value (p q))");
    EXPECT_EQ(out.rfind("sat\n", 0), 0u) << out;
    EXPECT_EQ(qsol::testing::first_false_assertion(env), "");
}

// A refused command gets its error and leaves the state as it was: the
// answers after it are those of the script without it (sat, then unsat once
// (< x 0) joins), whatever the refusal (a term, a declaration, a definition,
// a sort, an unknown command, a scope), and a :named annotation read before
// the error defines no name.
TEST(SmtLib2Script, RefusedCommandsLeaveTheStateAsItWas)
{
    const char *decls = "(set-logic QF_LIA)(declare-fun x () Int)(declare-fun p () Bool)(assert (> x 0))";
    const char *rest = "(check-sat)(assert (< x 0))(check-sat)";
    struct Case {
        const char *refused;
        const char *error;
    } cases[] = {
        {"(assert (< x zz))", "unknown symbol: zz"},
        {"(assert (not p (< x 0)))", "ERROR: not takes exactly 1 arguments (2 given)"},
        {"(assert (< (div x x) (- 1)))", "div by a term that is not an integer constant unsupported"},
        {"(assert (< (mod x 0) 0))", "mod by zero"},
        {"(declare-fun y () V)", "unknown sort in the declaration of y (line: 1)"},
        {"(define-fun y () Int (* zz x))", "unknown symbol: zz"},
        {"(declare-fun f (V) Int)", "unknown sort in the declaration of f (line: 1)"},
        {"(declare-sort V 4294967296)", "the arity of sort V is above 1024 (line: 1)"},
        {"(assert (< x 0.5))", "the decimal 0.5 is not a term of the logic QF_LIA (line: 1)"},
        {"(foo)", "unsupported command: foo"},
        {"(assertions)", "unsupported command: assertions"},
        {"()", "syntax error, unexpected ')'"},
        {"(pop 1)", "pop of more levels than were pushed"},
        {"(set-logic QF_LRA)", "set-logic is invalid at this point"},
        {"(assert (and (! p :named n) zz))", "unknown symbol: zz"},
    };
    const std::string expected = run(std::string(decls) + rest);
    ASSERT_EQ(expected, "sat\nunsat\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refused);
        const std::string out = run(std::string(decls) + c.refused + rest);
        EXPECT_EQ(out.rfind("(error \"" + std::string(c.error), 0), 0u) << out;
        EXPECT_TRUE(out.ends_with(")\n" + expected)) << out;
    }
    // the name of the refused assertion was not made
    EXPECT_EQ(run(std::string(decls) + "(assert (and (! p :named n) zz))(define-fun n () Bool true)(assert n)" + rest),
              "(error \"unknown symbol: zz (line: 1)\")\n" + expected);
    EXPECT_EQ(run("(set-logic QF_LRA)(declare-fun x () Real)(assert (> x 0.0))(assert (< x (/ 5 0)))"
                  "(assert (< x 0.0))(check-sat)"),
              "(error \"division by zero (line: 1)\")\nunsat\n");
    // a refused query changes nothing
    EXPECT_EQ(run(std::string(decls) + "(get-model)(assert (< x 0))(check-sat)"),
              "(error \"no model available (line: 1)\")\nunsat\n");
}

// An unsat core names the assertions in force: a formula named again inside
// a push takes the newer name there, and the pop gives the older one back
// (the same formula under its first name, or no name at all).
TEST(SmtLib2Script, CoreNamesFollowPushAndPop)
{
    Configuration config;
    config.unsat_core_generation = 1;
    config.proof_generation = true;
    config.preprocessor.toplevel_propagation = false;
    Environment env(config);
    const std::string out = qsol::testing::run_script(
        env, "(declare-fun p () Bool)(declare-fun q () Bool)(declare-fun r () Bool)(assert (! p :named a))(assert (! (=> p q) :named d))"
             "(push 1)(assert (! p :named b))(assert (! (=> q p) :named e))(check-sat-assuming ((not q)))(get-unsat-core)"
             "(pop 1)(check-sat-assuming ((not q)))(get-unsat-core)"
             "(push 1)(assert (! (=> q r) :named f))(pop 1)(assert (=> q r))(check-sat-assuming ((not r)))(get-unsat-core)");
    EXPECT_EQ(out, "unsat\n(b d)\nunsat\n(a d)\nunsat\n(a d)\n");
}

// The script that checks a printed model: the model's definitions stand for
// the declarations, every value of the sort U is a distinct constant, and
// the assertions must be satisfiable, which they are exactly when they hold
// (nothing is left open but which of the distinct values is which).
std::string model_check_script(const qsol::testing::RandomScript &script, const std::string &model)
{
    std::string s = script.logic;
    if (script.declarations.find("declare-sort U") != std::string::npos) {
        s += "(declare-sort U 0)";
        std::set<std::string> values;
        const std::regex value("@U_[0-9]+");
        for (auto it = std::sregex_iterator(model.begin(), model.end(), value); it != std::sregex_iterator(); ++it) {
            values.insert(it->str());
        }
        for (const std::string &v : values) {
            s += "(declare-fun " + v + " () U)";
        }
        if (values.size() > 1) {
            s += "(assert (distinct";
            for (const std::string &v : values) {
                s += " " + v;
            }
            s += "))";
        }
    }
    // the model without its outer parentheses: one define-fun a line
    std::istringstream lines(model);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  (define-fun ", 0) == 0) {
            s += line;
        }
    }
    return s + script.assertions + "(check-sat)";
}

// Models satisfy every assertion, also where a constant does not matter or
// an if-then-else's condition is left to the model (a solver that completes
// the if-then-else before its condition gives z a value of its own), in the
// integer, real and uninterpreted logics alike. With c = b asserted as
// well, neither matters; a model that left b without a value failed its own
// check ("invalid model") after get-model had printed its opening
// parenthesis.
TEST(SmtLib2Script, ModelsOfIfThenElse)
{
    for (const char *sort : {"Int", "Real", "U"}) {
        for (const char *more : {"", "(assert (= c b))"}) {
            SCOPED_TRACE(std::string(sort) + more);
            Configuration config;
            config.model_generation = true;
            Environment env(config);
            const std::string out = qsol::testing::run_script(
                env, std::string("(declare-sort U 0)(declare-fun b () Bool)(declare-fun c () Bool)") +
                         "(declare-fun x () " + sort + ")(declare-fun y () " + sort + ")(declare-fun z () " + sort +
                         ")(assert (= (ite b x y) z))" + more + "(check-sat)(get-model)(get-value (c z (ite b x y)))");
            EXPECT_EQ(out.rfind("sat\n(\n", 0), 0u) << out;
            EXPECT_EQ(out.find("(error"), std::string::npos) << out;
            EXPECT_EQ(qsol::testing::first_false_assertion(env), "");
        }
    }
}

// A variable set aside as unconstrained comes back into the simplex when a
// later equation reads it; its value there is computed from values the last
// check moved but did not commit (it failed). The next successful check must
// commit that variable with them: before, its committed value kept the old
// reading, and the model after the pop broke a + x = 0 (a = 8, x = -5) while
// the sum's own atom held, so the model store's check passed with top-level
// propagation off and failed ("invalid model") with it on.
TEST(SmtLib2Script, ModelAfterAPopOfAFailedLevel)
{
    const std::string script =
        "(declare-fun x () Int)(declare-fun y () Int)(declare-fun z () Int)"
        "(declare-fun a () Int)(declare-fun b () Int)(declare-fun c () Int)"
        "(assert (and (= (+ a x) 0) (or (= x 3) (= (+ b y) 0))))"
        "(push 1)(assert (and (= y 2) (and (= a b) (not (<= b (- 1))))))(check-sat)(pop 1)"
        "(assert (and (= (+ c z) 0) (or (and (= (+ a (* (- 2) b)) (- 5)) (and (= x z) (= b c)))"
        " (and (or (not (<= (- 5) (+ a (* (- 1) b)))) (not (<= a (- 1))))"
        " (and (= z 2) (= (+ a (+ (* (- 1) b) c)) (- 6)))))))"
        "(check-sat)(get-value (a x))";
    for (bool toplevel : {false, true}) {
        SCOPED_TRACE(toplevel ? "top-level propagation" : "no top-level propagation");
        Configuration config;
        config.model_generation = true;
        config.preprocessor.toplevel_propagation = toplevel;
        Environment env(config);
        const std::string out = qsol::testing::run_script(env, script);
        EXPECT_EQ(out.rfind("unsat\nsat\n", 0), 0u) << out;
        EXPECT_EQ(out.find("(error"), std::string::npos) << out;
        EXPECT_EQ(qsol::testing::first_false_assertion(env), "");
    }
}

// get-model lists the functions too (a table over the arguments the model
// holds), Real values as decimals and the values of a declared sort by one
// kind of name; get-value names them alike.
TEST(SmtLib2Script, ModelText)
{
    Configuration config;
    config.model_generation = true;
    Environment env(config);
    env.get_term_manager().set_no_bool_arguments(false);
    const std::string out = qsol::testing::run_script(
        env, "(declare-sort U 0)(declare-fun a () U)(declare-fun b () U)(declare-fun f (U Bool) U)"
            "(declare-fun g (Real) Int)(declare-fun x () Real)(declare-fun y () Real)(declare-fun w () Real)"
            "(assert (distinct a b (f a true)))(assert (= (f b false) a))(assert (= x (/ 1 3)))(assert (= y (- 3)))"
            "(assert (= w 2.125))(assert (= (g 0.5) 7))(check-sat)(get-model)(get-value (a (f a true) y))");
    EXPECT_EQ(out, "sat\n(\n"
                   "  (define-fun a () U @U_0)\n"
                   "  (define-fun b () U @U_1)\n"
                   "  (define-fun f ((_arg0 U) (_arg1 Bool)) U (ite (and (= _arg0 @U_0) (= _arg1 true)) @U_2 @U_0))\n"
                   "  (define-fun g ((_arg0 Real)) Int 7)\n"
                   "  (define-fun x () Real (/ 1.0 3.0))\n"
                   "  (define-fun y () Real (- 3.0))\n"
                   "  (define-fun w () Real 2.125)\n"
                   ")\n"
                   "((a @U_0)\n ((f a true) @U_2)\n (y (- 3.0)))\n");
}

// A function that the model holds no application of still answers a value
// of its result sort: a float or a rounding mode, never an element named like
// one of an uninterpreted sort (which no reader takes back).
TEST(SmtLib2Script, ModelTextOfFunctionsWithoutApplications)
{
    Configuration config;
    config.model_generation = true;
    Environment env(config);
    env.get_term_manager().set_no_bool_arguments(false);
    const std::string out = qsol::testing::run_script(
        env, "(declare-fun f ((_ BitVec 4)) (_ FloatingPoint 3 4))(declare-fun m (Bool) RoundingMode)"
             "(declare-fun g (Int) (Array Int (Array Int Bool)))"
             "(declare-fun p () Bool)(assert p)(check-sat)(get-model)");
    // an array is a constant array of its element's default, not a name
    // the model never declares
    EXPECT_EQ(out, "sat\n(\n"
                   "  (define-fun f ((_arg0 (_ BitVec 4))) (_ FloatingPoint 3 4) ((_ to_fp 3 4) (_ bv0 7)))\n"
                   "  (define-fun m ((_arg0 Bool)) RoundingMode RNE)\n"
                   "  (define-fun g ((_arg0 Int)) (Array Int (Array Int Bool)) "
                   "((as const (Array Int (Array Int Bool))) ((as const (Array Int Bool)) false)))\n"
                   "  (define-fun p () Bool true)\n"
                   ")\n");
}

// Random scripts over the built logics: every sat answer comes with a
// model that holds in the environment and whose printed text, read back as
// definitions, satisfies the assertions.
TEST(SmtLib2Script, RandomModelsSatisfyTheirScripts)
{
    std::mt19937 rng(1);
    int sat = 0;
    for (int round = 0; round < 500; ++round) {
        const qsol::testing::RandomScript script = qsol::testing::random_script(rng);
        SCOPED_TRACE(script.text());
        Configuration config;
        config.model_generation = true;
        Environment env(config);
        const std::string out = qsol::testing::run_script(env, script.text());
        if (out.rfind("sat\n", 0) != 0) {
            EXPECT_EQ(out.rfind("unsat\n", 0), 0u) << out;
            continue;
        }
        ++sat;
        ASSERT_EQ(out.find("(error"), std::string::npos) << out;
        EXPECT_EQ(qsol::testing::first_false_assertion(env), "");
        EXPECT_EQ(run(model_check_script(script, out)), "sat\n") << out;
    }
    EXPECT_GT(sat, 100);
}

// A model names the script's own sorts as the script declared them.
TEST(SmtLib2Script, ModelOfADeclaredSort)
{
    std::string out = run("(declare-sort U 0)(declare-fun x () U)(declare-fun y () U)(assert (not (= x y)))"
                          "(check-sat)(get-model)");
    EXPECT_EQ(out.rfind("sat\n(\n  (define-fun x () U ", 0), 0u) << out;
    EXPECT_NE(out.find("\n  (define-fun y () U "), std::string::npos) << out;
}

// Array values over declared sorts: the array sort names its components,
// and the values of those sorts inside an array are named as elsewhere in
// the model, so that the model text read back satisfies the script.
TEST(SmtLib2Script, ModelOfArraysOverDeclaredSorts)
{
    const std::string decls = "(declare-sort I 0)(declare-sort E 0)(declare-fun a () (Array I E))"
                              "(declare-fun b () (Array I E))(declare-fun i () I)(declare-fun j () I)"
                              "(declare-fun e () E)";
    const std::string assertions = "(assert (= b (store a i e)))(assert (not (= (select a j) e)))"
                                   "(assert (not (= (select b j) (select a i))))";
    const std::string out = run(decls + assertions + "(check-sat)(get-model)");
    ASSERT_EQ(out.rfind("sat\n", 0), 0u) << out;
    EXPECT_NE(out.find("(define-fun a () (Array I E) "), std::string::npos) << out;
    std::string back = "(declare-sort I 0)(declare-sort E 0)";
    for (const char *sort : {"I", "E"}) {
        std::set<std::string> values;
        const std::regex value(std::string("@") + sort + "_[0-9]+");
        for (auto it = std::sregex_iterator(out.begin(), out.end(), value); it != std::sregex_iterator(); ++it) {
            values.insert(it->str());
        }
        std::string distinct;
        for (const std::string &v : values) {
            back += "(declare-fun " + v + " () " + sort + ")";
            distinct += " " + v;
        }
        if (values.size() > 1) {
            back += "(assert (distinct" + distinct + "))";
        }
    }
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  (define-fun ", 0) == 0) {
            back += line;
        }
    }
    EXPECT_EQ(run(back + assertions + "(check-sat)"), "sat\n") << out;
}

// Sat answers over functions and integers come with models that satisfy
// every assertion, also where a variable occurs only inside a function's
// argument (x in (f (+ x (- 1)))) while another argument's value could
// coincide with that argument's.
// A function applied in get-value at arguments the model holds no point
// for takes the value its printed definition gives there, before or after
// get-model, with or without other points.
TEST(SmtLib2Script, ValuesOfFunctionsAtNewPointsAgreeWithTheModel)
{
    struct Case {
        const char *decls, *assertions, *term;
        bool model_first;
    } cases[] = {
        {"(declare-fun p ((_ BitVec 8)) Bool)(declare-fun x () (_ BitVec 8))",
         "(assert (p #x80))(assert (p #x00))(assert (not (p x)))", "(p #xff)", false},
        {"(declare-fun p ((_ BitVec 8)) Bool)(declare-fun x () (_ BitVec 8))",
         "(assert (p #x80))(assert (p #x00))(assert (not (p x)))", "(p #xff)", true},
        {"(declare-fun f (Int) Int)(declare-fun x () Int)", "(assert (= (f x) 3))(assert (= (f (+ x 1)) 5))",
         "(f 100)", false},
        {"(declare-fun g (Int Int) Real)(declare-fun x () Int)", "(assert (> x 2))", "(g 7 x)", false},
        {"(declare-fun h ((_ BitVec 4)) (_ BitVec 4))(declare-fun x () (_ BitVec 4))",
         "(assert (= (h x) #x3))(assert (= (h (h x)) #x9))", "(bvadd (h #xe) (h x))", true},
        // an if-then-else over such an application takes the branch its value chooses
        {"(declare-fun p ((_ BitVec 8)) Bool)(declare-fun x () (_ BitVec 8))(declare-fun y () (_ BitVec 16))"
         "(declare-fun z () (_ BitVec 16))",
         "(assert (= y #x0000))(assert (= z #xffff))", "(bvxnor y (ite (p x) y z))", false},
        {"(declare-fun p ((_ BitVec 8)) Bool)(declare-fun x () (_ BitVec 8))(declare-fun y () (_ BitVec 16))"
         "(declare-fun z () (_ BitVec 16))",
         "(assert (= y #x0000))(assert (= z #xffff))(assert (p #x01))", "(bvxnor y (ite (p x) y z))", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.assertions) + " " + c.term);
        const std::string value_query = std::string("(get-value (") + c.term + "))";
        const std::string out =
            run(std::string(c.decls) + c.assertions + "(check-sat)" +
                (c.model_first ? "(get-model)" + value_query : value_query + "(get-model)"));
        ASSERT_EQ(out.rfind("sat\n", 0), 0u) << out;
        // the value, and the model's definitions without their brackets
        const std::string head = std::string("((") + c.term + " ";
        const std::size_t at = out.find(head);
        ASSERT_NE(at, std::string::npos) << out;
        const std::size_t end = out.find("))\n", at);
        const std::string value = out.substr(at + head.size(), end - at - head.size());
        const std::size_t open = out.find("(\n");
        const std::size_t close = out.find("\n)\n", open);
        ASSERT_NE(close, std::string::npos) << out;
        const std::string model = out.substr(open + 2, close - open - 2);
        EXPECT_EQ(run(model + "(assert (not (= " + c.term + " " + value + ")))(check-sat)"), "unsat\n")
            << out;
    }
}

TEST(SmtLib2Script, ModelsOfFunctionsOverIntegers)
{
    const char *decls = "(set-option :produce-models true)(set-logic QF_UFLIA)"
                        "(declare-fun x () Int)(declare-fun y () Int)(declare-fun z () Int)"
                        "(declare-fun f (Int) Int)(declare-fun g (Int Int) Int)";
    const char *problems[] = {
        "(assert (not (<= 1 (f (g (- 2) 3)))))(assert (= (- 2) y))(assert (< 2 (f (+ 3 z))))"
        "(assert (not (= (- 2) (f 3))))(assert (not (< (f (+ x (- 1))) (+ (+ (- 2) z) 0))))",
        "(assert (< 2 (f (+ 3 z))))(assert (<= z (f (+ x (- 1)))))(assert (= (f (g x z)) (+ y 1)))",
    };
    for (const char *problem : problems) {
        SCOPED_TRACE(problem);
        Configuration config;
        config.model_generation = true;
        Environment env(config);
        const std::string out = qsol::testing::run_script(
            env, std::string(decls) + problem + "(check-sat)(get-value (x z (f (+ 3 z)) (f (+ x (- 1)))))(get-model)");
        EXPECT_EQ(out.rfind("sat\n", 0), 0u) << out;
        EXPECT_EQ(out.find("(error"), std::string::npos) << out;
        EXPECT_EQ(qsol::testing::first_false_assertion(env), "");
    }
}

// The answer lines (sat, unsat, unknown) of a script's output.
std::vector<std::string> answer_lines(const std::string &output)
{
    std::vector<std::string> answers;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line == "sat" || line == "unsat" || line == "unknown") {
            answers.push_back(line);
        }
    }
    return answers;
}

// Small scripts under the search options that are off by default: each
// gets its answer within a budget of search steps, and a sat answer a model
// that satisfies every assertion. The budget turns a search that goes round
// in circles into a failure instead of a hang.
TEST(SmtLib2Script, SearchOptionsKeepAnswersAndModels)
{
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, std::string>> options;
        const char *script;
        const char *answers;
    };
    // in-processing at every base-level simplification removed the array
    // lemmas that held there (retracting them), and the array solver made
    // the same ones again at its next check, for ever
    const char *nested_bool_arrays = "(set-logic QF_AX)(declare-const x (Array Bool Bool))"
                                     "(declare-const y (Array Bool (Array Bool Bool)))(declare-const b Bool)"
                                     "(assert (select (select (store y b x) true) false))";
    const char *word_arrays = "(set-logic QF_ABV)(declare-const a (Array (_ BitVec 64) (_ BitVec 64)))"
                              "(declare-const b (_ BitVec 64))"
                              "(assert (= (store a (select a b) (select a b))"
                              " (store (store a b b) (bvmul #x1111111111111111 b) (bvneg b))))";
    const std::vector<std::pair<std::string, std::string>> inprocessing{{"dpll.preprocessor.mode", "2"}};
    const Case cases[] = {
        {"in-processing, arrays of arrays", inprocessing, nested_bool_arrays, "sat\n"},
        {"in-processing, word arrays", inprocessing, word_arrays, "sat\n"},
        {"preprocessing, word arrays", {{"dpll.preprocessor.mode", "1"}}, word_arrays, "sat\n"},
    };
    for (const Case &c : cases) {
        for (bool scoped : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (scoped ? ", inside a backtrack point" : ""));
            ConfigurationSetter setter;
            setter.add_options();
            setter.set_option("model_generation", "true", ConfigurationSetter::ORIGIN_BY_NAME);
            for (const auto &[name, value] : c.options) {
                setter.set_option(name, value, ConfigurationSetter::ORIGIN_BY_NAME);
            }
            Configuration config;
            setter.apply_to(config);
            Environment env(config);
            env.get_term_manager().set_no_bool_arguments(false);
            struct Budget : TerminationTest {
                long left = 200000;
                void test() override
                {
                    if (--left < 0) {
                        throw terminated("step budget spent");
                    }
                }
            } budget;
            env.set_termination_test(&budget);
            // inside a backtrack point the lemmas hold above the base level
            const std::string body = scoped ? std::string("(push 1)") + c.script : std::string(c.script);
            const std::string out = qsol::testing::run_script(env, body + "(check-sat)");
            EXPECT_EQ(out, c.answers);
            if (out == "sat\n") {
                EXPECT_EQ(qsol::testing::first_false_assertion(env), "");
            }
        }
    }
}

// Every corpus problem runs, and no answer is wrong; the problems of the
// built logics that the environment can decide must get the expected answer
// (the others are answered unknown: their theories come with the theory
// solvers).
TEST(SmtLib2Script, CorpusAnswers)
{
    std::filesystem::path root = smtlib_corpus_root();
    if (!smtlib_corpus_present()) {
        GTEST_SKIP() << "no SMT-LIB corpus at " << root;
    }
    int answered = 0;
    int unknown = 0;
    int not_built = 0;
    for (const SmtlibCorpusRow &row : smtlib_corpus_rows()) {
        const std::string &file = row.file, &logic = row.logic, &status = row.status;
        SCOPED_TRACE(file);
        std::ifstream in(root / file);
        Configuration config;
        // models of the problems over functions and arrays are built and
        // checked against the assertions
        const bool combined = logic == "QF_UF" || logic == "QF_UFLRA" || logic == "QF_UFLIA" || logic.rfind("QF_A", 0) == 0;
        config.model_generation = combined;
        // array problems with huge unconstrained terms (1024-bit dividers
        // under a read nothing else constrains) are answered without
        // bit-blasting them
        config.preprocessor.free_input_propagation = logic.rfind("QF_A", 0) == 0;
        Environment env(config);
        env.get_term_manager().set_no_bool_arguments(false);
        std::ostringstream out;
        // a budget of search steps keeps the hard problems from running long
        struct Budget : TerminationTest {
            long left = 2000000;
            void test() override
            {
                if (--left < 0) {
                    throw terminated("step budget spent");
                }
            }
        } budget;
        env.set_termination_test(&budget);
        SmtLib2Script runner(env, out);
        runner.run(in);
        const std::string output = out.str();
        const std::vector<std::string> answers = answer_lines(output);
        for (const std::string &a : answers) {
            EXPECT_TRUE(a == status || a == "unknown") << output;
        }
        if (!smtlib_logic_built(logic)) {
            ++not_built;
            continue;
        }
        if (answers.size() != 1 || answers[0] == "unknown" || output.find("(error") != std::string::npos) {
            ++unknown;
            continue;
        }
        // the answer line, then what get-value commands print
        EXPECT_EQ(output.substr(0, output.find('\n') + 1), status + "\n");
        if (combined && answers[0] == "sat") {
            EXPECT_NO_THROW(env.model_begin());
            EXPECT_EQ(qsol::testing::first_false_assertion(env), "");
        }
        ++answered;
    }
    std::cout << "corpus: " << answered << " answered, " << unknown << " unknown or refused, " << not_built
              << " of logics not built yet not judged\n";
}

} // namespace

namespace {

// A random clause set over equalities between nested applications of two
// functions to a few constants, with a predicate; many are sat, many unsat.
std::string random_uf_problem(std::mt19937 &rng)
{
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int consts = 6 + pick(5);
    std::function<std::string(int)> term = [&](int depth) -> std::string {
        const int k = pick(100);
        if (depth < 2 && k < 25) {
            return "(f " + term(depth + 1) + " " + term(depth + 1) + ")";
        }
        if (depth < 2 && k < 45) {
            return "(g " + term(depth + 1) + ")";
        }
        return "c" + std::to_string(pick(consts));
    };
    std::string s = "(declare-sort U 0)";
    for (int i = 0; i < consts; ++i) {
        s += "(declare-fun c" + std::to_string(i) + " () U)";
    }
    s += "(declare-fun f (U U) U)(declare-fun g (U) U)(declare-fun p (U) Bool)";
    const int clauses = 100 + pick(121);
    for (int c = 0; c < clauses; ++c) {
        s += "(assert (or";
        for (int n = 2 + pick(3); n > 0; --n) {
            std::string atom = pick(100) < 15 ? "(p " + term(0) + ")" : "(= " + term(0) + " " + term(0) + ")";
            s += pick(2) ? " " + atom : " (not " + atom + ")";
        }
        s += "))";
    }
    return s + "(check-sat)";
}

} // namespace

// The answers of the search that minimises learnt clauses through the
// e-graph's explanations agree with those of the search that records proofs
// (which minimises through clauses only), and every sat answer has a model.
TEST(SmtLib2Script, RandomUfAnswersAgreeWithTheProofSearch)
{
    std::mt19937 rng(2053);
    int sat = 0, unsat = 0;
    for (int round = 0; round < 120; ++round) {
        std::string script = random_uf_problem(rng);
        SCOPED_TRACE(script);
        std::string answers[2];
        for (int proofs = 0; proofs < 2; ++proofs) {
            Configuration config;
            config.model_generation = proofs == 0;
            config.proof_generation = proofs == 1;
            Environment env(config);
            answers[proofs] = qsol::testing::run_script(env, script);
            if (proofs == 0 && answers[0] == "sat\n") {
                EXPECT_EQ(qsol::testing::first_false_assertion(env), "");
            }
        }
        ASSERT_EQ(answers[0], answers[1]);
        (answers[0] == "sat\n" ? sat : unsat) += 1;
    }
    // both answers occur, so both kinds of search are compared
    EXPECT_GT(sat, 0);
    EXPECT_GT(unsat, 0);
}

// Assumptions over variables that top-level propagation eliminated (in the
// same check or an earlier one) keep their meaning: the answers agree with
// and without the propagation, and with free-input propagation on top.
TEST(SmtLib2Script, AssumptionsOverEliminatedVariables)
{
    struct Case {
        const char *name;
        const char *script;
        const char *output;
    } cases[] = {
        {"a pinned integer", "(declare-fun x () Int)(assert (= x 3))(check-sat-assuming ((= x 0)))(check-sat)",
         "unsat\nsat\n"},
        {"a defined integer",
         "(declare-fun x () Int)(declare-fun y () Int)(assert (= x (+ y 1)))(check-sat-assuming ((= x y)))", "unsat\n"},
        {"a defined word",
         "(set-logic QF_BV)(declare-fun x () (_ BitVec 2))(declare-fun y () (_ BitVec 1))"
         "(assert (= x (concat y y)))(check-sat-assuming ((not (= ((_ extract 1 1) x) y))))"
         "(check-sat-assuming ((= ((_ extract 0 0) x) y)))(get-value (x y))",
         "unsat\nsat\n((x (_ bv0 2))\n (y (_ bv0 1)))\n"},
        {"values and failed assumptions",
         "(set-option :produce-unsat-assumptions true)(declare-fun x () Int)(declare-fun y () Int)"
         "(declare-fun p () Bool)(assert (= x (+ y 1)))(assert (= p (> y 2)))"
         "(check-sat-assuming ((= x 5) p))(get-value (x y p))(check-sat-assuming ((= x 2) p))"
         "(get-unsat-assumptions)",
         "sat\n((x 5)\n (y 4)\n (p true))\nunsat\n(p (= x 2))\n"},
        {"eliminated inside a backtrack point",
         "(declare-fun x () Int)(declare-fun y () Int)(push 1)(assert (= y 7))(assert (= x (+ y 1)))"
         "(check-sat-assuming ((= x 8)))(check-sat-assuming ((not (= x 8))))(pop 1)"
         "(check-sat-assuming ((= x 1) (= y 3)))(assert (= x (+ y 2)))(assert (= y 0))"
         "(check-sat-assuming ((= x 1)))(check-sat-assuming ((= x 2)))",
         "sat\nunsat\nsat\nunsat\nsat\n"},
        {"a model after an atom over a pinned word",
         "(set-logic QF_BV)(declare-fun y0 () (_ BitVec 16))(declare-fun y1 () (_ BitVec 16))"
         "(declare-fun x0 () (_ BitVec 8))(assert (= y1 #x8000))(assert (bvugt ((_ extract 7 0) y0) x0))"
         "(check-sat-assuming ((bvule y1 y0)))(get-value (y1 (bvule y1 y0)))",
         "sat\n((y1 (_ bv32768 16))\n ((bvule y1 y0) true))\n"},
        {"atoms over terms that only the encoding gives a meaning",
         "(set-logic QF_LIRA)(declare-fun i () Int)(declare-fun b () Bool)(assert (= i 6))(assert b)"
         "(check-sat-assuming ((= 0 (abs i))))(check-sat-assuming ((= 1 (div i 4))))"
         "(check-sat-assuming ((= 6 (ite b i 0))))(check-sat-assuming ((not (= 1 (to_int (/ (to_real i) 4.0))))))",
         "unsat\nsat\nsat\nunsat\n"},
        {"atoms that simplify to truth values",
         "(set-option :produce-unsat-assumptions true)(set-logic QF_BV)(declare-fun y0 () (_ BitVec 16))"
         "(declare-fun y1 () (_ BitVec 16))(check-sat-assuming ((not (bvult y1 (bvsub y0 y0)))))"
         "(check-sat-assuming ((= y0 y1) (bvult y1 (bvsub y0 y0))))(get-unsat-assumptions)",
         "sat\nunsat\n((bvult y1 (bvsub y0 y0)))\n"},
        {"an earlier check eliminated the variable",
         "(declare-fun x () Int)(declare-fun y () Int)(assert (= x (* 2 y)))(check-sat)"
         "(check-sat-assuming ((= x 3)))(check-sat-assuming ((= x 4)))(get-value (y))",
         "sat\nunsat\nsat\n((y 2))\n"},
    };
    for (const Case &c : cases) {
        for (const char *mode : {"default", "no propagation", "free inputs"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + mode);
            ConfigurationSetter setter;
            setter.add_options();
            setter.set_option("model_generation", "true", ConfigurationSetter::ORIGIN_BY_NAME);
            if (std::string(mode) == "no propagation") {
                setter.set_option("preprocessor.toplevel_propagation", "false", ConfigurationSetter::ORIGIN_BY_NAME);
            } else if (std::string(mode) == "free inputs") {
                setter.set_option("preprocessor.free_input_propagation", "true", ConfigurationSetter::ORIGIN_BY_NAME);
            }
            Configuration config;
            setter.apply_to(config);
            Environment env(config);
            EXPECT_EQ(qsol::testing::run_script(env, c.script), c.output);
        }
    }
}

// Assumed atoms over terms that only the constraint encoding gives a meaning
// (absolute values, integer division, integer parts, term-level
// if-then-else) where cores or interpolants are asked for: with cores the
// atom is a label whose definition no core names; with interpolation a
// label that implies the assumed literal, so both answer as the default.
TEST(SmtLib2Script, EncodedAssumptionsWithCoresAndInterpolants)
{
    const char *script =
        "(set-option :produce-unsat-assumptions true)(set-logic QF_LIRA)(declare-fun i () Int)(declare-fun b () Bool)"
        "(assert (! (= i 6) :named a1))(assert (! b :named a2))"
        "(check-sat-assuming ((= 0 (abs i))))(check-sat-assuming ((= 1 (div i 4))))"
        "(check-sat-assuming ((= 6 (ite b i 0))))(check-sat-assuming ((not (= 1 (to_int (/ (to_real i) 4.0))))))"
        "(check-sat-assuming ((= 0 (abs i)) (not b)))(get-unsat-assumptions)";
    struct Case {
        const char *option;
        const char *extra;
        const char *output;
    } cases[] = {
        {"unsat_core_generation", "(get-unsat-core)(assert (! (< (ite b i 0) 0) :named a3))(check-sat)(get-unsat-core)",
         "unsat\nsat\nsat\nunsat\nunsat\n((= 0 (abs i)))\n(a1)\nunsat\n(a1 a2 a3)\n"},
        {"interpolation", "", "unsat\nsat\nsat\nunsat\nunsat\n((= 0 (abs i)))\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        ConfigurationSetter setter;
        setter.add_options();
        setter.set_option(c.option, std::string(c.option) == "interpolation" ? "true" : "1",
                          ConfigurationSetter::ORIGIN_BY_NAME);
        Configuration config;
        setter.apply_to(config);
        Environment env(config);
        EXPECT_EQ(qsol::testing::run_script(env, std::string(script) + c.extra), c.output);
    }
}

// Amounts and sizes that once took the stack: a rotation by a huge amount
// (which counts modulo the width), and a model of a long chain of integer
// variables, built on a thread of a small stack.
TEST(SmtLib2Script, HugeAmountsAndLongChains)
{
    EXPECT_EQ(run("(set-logic QF_BV)(declare-fun x () (_ BitVec 4))"
                  "(assert (= ((_ rotate_left 100001) x) #b0010))(assert (= ((_ rotate_right 1000002) x) #b0100))"
                  "(check-sat)(get-value (x ((_ rotate_left 2147483647) x)))"),
              "sat\n((x (_ bv1 4))\n (((_ rotate_left 2147483647) x) (_ bv8 4)))\n");
    std::ostringstream chain;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        chain << "(declare-fun x" << i << " () Int)";
        if (i > 0) {
            chain << "(assert (<= x" << i - 1 << " x" << i << "))";
        }
    }
    chain << "(assert (< x0 x" << n - 1 << "))(assert (= x0 0))(assert (<= x" << n - 1 << " 1))(check-sat)(get-value (x"
          << n - 1 << "))";
    struct Job {
        std::string script, out;
    } job{chain.str(), ""};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, std::size_t(256) << 10);
    pthread_t thread;
    auto body = [](void *p) -> void * {
        auto *j = static_cast<Job *>(p);
        j->out = run(j->script);
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(job.out, "sat\n((x" + std::to_string(n - 1) + " 1))\n");
}

// Reading takes work linear in the script: a long script of declarations
// and one long symbol. Each command was once parsed behind as many blank
// lines as came before it, so that the scanner's line numbers were the
// file's (the characters scanned grew with the square of the lines), and
// the scanner read in pieces of 8 KiB, each of which made it scan a token
// that outgrew its buffer again from its start (as many reads as the
// symbol has pieces); both took minutes. The scanners' input is counted:
// the characters of the commands once, and a few reads per command.
TEST(SmtLib2Script, LongScriptsAndLongTokensReadInLinearWork)
{
    const int n = 100000;
    std::string script;
    for (int i = 0; i < n; ++i) {
        script += "(declare-fun x" + std::to_string(i) + " () Int)\n";
    }
    script += "(assert (< x0 x" + std::to_string(n - 1) + "))\n(check-sat)\n(assert zz)";
    const std::string name(std::size_t(8) << 20, 'a');
    const std::string token = "(declare-fun " + name + " () Bool)(assert " + name + ")(check-sat)";
    const struct {
        const std::string *text;
        unsigned long long commands;
        std::string output;
    } cases[] = {
        {&script, n + 3, "sat\n(error \"unknown symbol: zz (line: " + std::to_string(n + 3) + ")\")\n"},
        {&token, 3, "sat\n"},
    };
    for (const auto &c : cases) {
        const ScannerReads before = scanner_reads_of_process();
        EXPECT_EQ(run(*c.text), c.output);
        const ScannerReads after = scanner_reads_of_process();
        EXPECT_LE(after.characters - before.characters, c.text->size()) << c.commands << " commands";
        EXPECT_LE(after.reads - before.reads, 2 * c.commands + 40) << c.commands << " commands";
    }
}

// The assertions in force, an empty assumption list, and the commands and
// operator forms that are refused with a message of their own.
TEST(SmtLib2Script, AssertionsEmptyAssumptionsAndRefusedForms)
{
    struct Case {
        const char *name;
        const char *script;
        const char *output;
    } cases[] = {
        {"assertions follow push and pop",
         "(set-option :produce-assertions true)(declare-fun p () Bool)(declare-fun x () Int)(get-assertions)"
         "(assert p)(push 1)(assert (< x 2))(get-assertions)(pop 1)(get-assertions)",
         "()\n(p\n (not (<= 2 x)))\n(p)\n"},
        {"no assumptions",
         "(declare-fun p () Bool)(assert p)(check-sat-assuming ())(assert (not p))(check-sat-assuming ())",
         "sat\nunsat\n"},
        {"fp.leq takes two arguments or more",
         "(declare-fun a () Float32)(declare-fun b () Float32)(declare-fun c () Float32)(assert (fp.leq a))",
         "(error \"ERROR: fp.leq takes exactly 2 arguments (1 given) (line: 1)\")\n"},
        {"overflow predicates take words of one width",
         "(declare-fun a () (_ BitVec 3))(declare-fun b () (_ BitVec 4))(assert (bvuaddo a b))",
         "(error \"type error. bvuaddo takes words of one width (line: 1)\")\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.script), c.output);
    }
}

// The overflow predicates on every pair of 3-bit words, against the
// integer results of the operations.
TEST(SmtLib2Script, OverflowPredicatesOnAllSmallWords)
{
    const int w = 3, lo = -(1 << (w - 1)), hi = (1 << (w - 1)) - 1, top = (1 << w) - 1;
    auto sgn = [&](int v) { return v > hi ? v - (1 << w) : v; };
    struct Op {
        const char *name;
        std::function<bool(int, int)> overflows;
    } ops[] = {
        {"bvnego", [&](int a, int) { return -sgn(a) > hi; }},
        {"bvuaddo", [&](int a, int b) { return a + b > top; }},
        {"bvsaddo", [&](int a, int b) { return sgn(a) + sgn(b) > hi || sgn(a) + sgn(b) < lo; }},
        {"bvumulo", [&](int a, int b) { return a * b > top; }},
        {"bvsmulo", [&](int a, int b) { return sgn(a) * sgn(b) > hi || sgn(a) * sgn(b) < lo; }},
        {"bvusubo", [&](int a, int b) { return a - b < 0; }},
        {"bvssubo", [&](int a, int b) { return sgn(a) - sgn(b) > hi || sgn(a) - sgn(b) < lo; }},
        {"bvsdivo", [&](int a, int b) { return sgn(a) == lo && sgn(b) == -1; }},
    };
    auto word = [&](int v) { return "(_ bv" + std::to_string(v) + " " + std::to_string(w) + ")"; };
    for (const Op &op : ops) {
        SCOPED_TRACE(op.name);
        const bool unary = std::string(op.name) == "bvnego";
        std::string script = "(declare-fun x () (_ BitVec 3))(declare-fun y () (_ BitVec 3))(declare-fun p () Bool)"
                             "(assert (= p (" +
                             std::string(op.name) + (unary ? " x" : " x y") + ")))";
        std::string expected;
        for (int a = 0; a <= top; ++a) {
            for (int b = 0; b <= (unary ? 0 : top); ++b) {
                script += "(push 1)(assert (= x " + word(a) + "))(assert (= y " + word(b) +
                          "))(check-sat-assuming (p))(pop 1)";
                expected += op.overflows(a, b) ? "sat\n" : "unsat\n";
            }
        }
        EXPECT_EQ(run(script), expected);
    }
}

// The eager clausification of floating-point operations (a dozen Float64
// divisions here) consults the termination test as it goes: a test that
// stops the 100th time it is asked ends the check at once, after some
// 3,000 clauses, not after the seconds that clausifying alone takes (two
// million clauses). The work is counted in the clauses the bit-blasters
// give their sinks.
TEST(SmtLib2Script, FloatClausificationStopsWhenTheTestSays)
{
    Configuration config;
    config.model_generation = true;
    Environment env(config);
    struct Stop : TerminationTest {
        long calls = 0;
        void test() override
        {
            if (++calls >= 100) {
                throw terminated("stop");
            }
        }
    } stop;
    env.set_termination_test(&stop);
    const unsigned long long clauses = bv::clauses_of_process();
    const std::string out = qsol::testing::run_script(
        env,
        "(set-logic QF_FP)(declare-fun a () Float64)(declare-fun b () Float64)(declare-fun c () Float64)"
        "(declare-fun d () Float64)(declare-fun e () Float64)"
        "(assert (fp.eq (fp.div RNE (fp.div RNE a b) (fp.div RNE c d)) (fp.div RNE (fp.div RNE d c) (fp.div RNE b e))))"
        "(assert (fp.eq (fp.div RNE (fp.div RNE e b) (fp.div RNE a d)) (fp.div RNE (fp.div RNE c e) (fp.div RNE d a))))"
        "(check-sat)");
    const unsigned long long made = bv::clauses_of_process() - clauses;
    EXPECT_EQ(out, "unknown\n");
    EXPECT_EQ(stop.calls, 100);
    EXPECT_LT(made, 100000u);
}

// Declarations, definitions (also by :named) and sorts made after a push go
// with their scope: a popped name is undeclared and may be declared again,
// also with another sort; the answers and models speak of the names in
// force, under the names the script gave (also names the term manager keeps
// for itself, and the spelling a fresh declaration took).
TEST(SmtLib2Script, DeclarationsGoWithTheirScope)
{
    struct Case {
        const char *name;
        const char *script;
        const char *output;
    } cases[] = {
        {"a popped declaration is undeclared", "(push 1)(declare-fun y () Int)(pop 1)(assert (> y 0))(check-sat)",
         "(error \"unknown symbol: y (line: 1)\")\nsat\n"},
        {"declared again with another sort",
         "(push 1)(declare-fun y () Int)(declare-fun f (Int) Int)(assert (> (f y) 0))(check-sat)(pop 1)"
         "(declare-fun y () Real)(declare-fun f (Real) Bool)(assert (and (f y) (= y 0.5)))(check-sat)"
         "(get-value (y (f y)))(assert (not (f 0.5)))(check-sat)",
         "sat\nsat\n((y 0.5)\n ((f y) true))\nunsat\n"},
        {"a popped definition",
         "(push 1)(define-fun z () Int 3)(define-fun g ((a Int)) Int a)(pop 1)(assert (= (g 1) 1))"
         "(define-fun z () Bool true)(define-fun g ((a Bool)) Bool a)(assert (not (g z)))(check-sat)",
         "(error \"unknown symbol: g (line: 1)\")\nunsat\n"},
        {"a popped name", "(declare-fun p () Bool)(push 1)(assert (! p :named n))(pop 1)(assert (not n))(check-sat)",
         "(error \"unknown symbol: n (line: 1)\")\nsat\n"},
        {"popped sorts",
         "(push 1)(declare-sort S 0)(define-sort I () Int)(define-sort P (X) (Array X X))(pop 1)"
         "(declare-fun s () S)(declare-fun i () I)(declare-fun a () (P Int))(declare-sort P 0)"
         "(declare-fun q () P)(declare-fun r () P)(assert (distinct q r))(check-sat)",
         "(error \"unknown sort in the declaration of s (line: 1)\")\n"
         "(error \"unknown sort in the declaration of i (line: 1)\")\n"
         "(error \"sort P is not parametric (line: 1)\")\nsat\n"},
        {"a sort declared before the push stays",
         "(declare-sort S 0)(push 1)(declare-fun s () S)(pop 1)(declare-fun t () S)(check-sat)", "sat\n"},
        {"global declarations",
         "(set-option :global-declarations true)(push 1)(declare-fun y () Int)(define-fun d () Int 2)"
         "(declare-sort S 0)(pop 1)(declare-fun s () S)(assert (> y d))(check-sat)(get-option :global-declarations)",
         "sat\ntrue\n"},
        {"a model lists the declarations in force",
         "(declare-fun x () Int)(push 1)(declare-fun y () Int)(pop 1)(declare-fun y () Bool)"
         "(assert (and y (= x 1)))(check-sat)(get-model)",
         "sat\n(\n  (define-fun x () Int 1)\n  (define-fun y () Bool true)\n)\n"},
        {"the spelling a fresh declaration took stays the script's",
         "(push 1)(declare-fun y () Int)(pop 1)(declare-fun y () Bool)(declare-fun y_0 () Int)"
         "(assert (and y (> y_0 2) (< y_0 4)))(check-sat)(get-model)(get-assertions)",
         "sat\n(\n  (define-fun y () Bool true)\n  (define-fun y_0 () Int 3)\n)\n"
         "((and (not (<= 4 y_0)) (and y (not (<= y_0 2)))))\n"},
        {"names the term manager keeps for itself",
         "(declare-fun || () Int)(declare-fun |`a| () Int)(assert (and (> || |`a|) (> |`a| 5) (< || 8)))"
         "(check-sat)(get-value (|| |`a|))(get-model)",
         "sat\n((|| 7)\n (|`a| 6))\n(\n  (define-fun || () Int 7)\n  (define-fun |`a| () Int 6)\n)\n"},
        {"reset-assertions pops the declarations of the pushes",
         "(declare-fun x () Int)(push 1)(declare-fun y () Int)(reset-assertions)(assert (> x y))"
         "(assert (> x 0))(check-sat)",
         "(error \"unknown symbol: y (line: 1)\")\nsat\n"},
        {"reset forgets everything",
         "(set-logic QF_LIA)(declare-fun x () Int)(assert (> x 0))(set-option :random-seed 3)(reset)"
         "(get-option :random-seed)(set-logic QF_UF)(declare-fun x () Bool)(assert (not x))(check-sat)(get-model)",
         "0\nsat\n(\n  (define-fun x () Bool false)\n)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.script), c.output);
    }
}

// An interpolant over a declaration made again after a pop names it as the
// script does.
TEST(SmtLib2Script, InterpolantOfADeclarationMadeAgain)
{
    Configuration config;
    config.interpolation = true;
    Environment env(config);
    const std::string out = qsol::testing::run_script(
        env, "(push 1)(declare-fun y () Int)(assert (> y 0))(check-sat)(pop 1)(declare-fun y () Bool)"
             "(declare-fun p () Bool)(assert (! (and y p) :interpolation-group a))"
             "(assert (! (not y) :interpolation-group b))(check-sat)(get-interpolant (a))");
    EXPECT_EQ(out, "sat\nunsat\ny\n");
}

// Standard forms beyond the two-argument operators of the term builder:
// chainable float comparisons, left-associative divisions, `fp` over words
// that are not numerals; echo, get-option; and a numeral outside its width
// is an error naming the literal.
TEST(SmtLib2Script, StandardFormsOfTheFrontEnd)
{
    const std::string floats =
        "(declare-fun a () Float32)(declare-fun b () Float32)(declare-fun c () Float32)(declare-fun d () Float32)";
    struct Case {
        std::string name;
        std::string script;
        std::string output;
    } cases[] = {
        {"fp.lt chains", floats + "(assert (fp.lt a b c d))(check-sat)(assert (fp.lt d b))(check-sat)", "sat\nunsat\n"},
        {"fp.leq chains", floats + "(assert (fp.leq a b c))(assert (fp.lt c a))(check-sat)", "unsat\n"},
        {"fp.gt chains", floats + "(assert (fp.gt a b c))(assert (fp.geq c a))(check-sat)", "unsat\n"},
        {"fp.geq chains", floats + "(assert (fp.geq a b c))(assert (not (fp.geq a c)))(check-sat)", "unsat\n"},
        {"fp.eq chains", floats + "(assert (fp.eq a b c))(assert (not (fp.eq a c)))(check-sat)", "unsat\n"},
        {"/ is left-associative", "(declare-fun r () Real)(assert (= (/ r 1 2 3) 1.0))(check-sat)(get-value (r))",
         "sat\n((r 6.0))\n"},
        {"div is left-associative",
         "(declare-fun x () Int)(assert (= (div x 2 3) 1))(assert (or (< x 6) (> x 11)))(check-sat)", "unsat\n"},
        {"fp over words",
         "(declare-fun s () (_ BitVec 1))(declare-fun e () (_ BitVec 8))(declare-fun m () (_ BitVec 23))"
         "(assert (fp.eq (fp s e m) ((_ to_fp 8 24) RNE (- 2.0))))(check-sat)(get-value (s e m))",
         "sat\n((s (_ bv1 1))\n (e (_ bv128 8))\n (m (_ bv0 23)))\n"},
        {"fp takes a one-bit sign",
         "(declare-fun s () (_ BitVec 2))(declare-fun e () (_ BitVec 8))(declare-fun m () (_ BitVec 23))"
         "(assert (fp.isNaN (fp s e m)))",
         "(error \"ERROR: fp argument 1 must have width 1 (line: 1)\")\n"},
        {"echo", "(echo \"a \"\"b\"\" c\")(echo \"\")", "\"a \"\"b\"\" c\"\n\"\"\n"},
        {"echo takes a string", "(echo a)", "(error \"echo takes one string (line: 1)\")\n"},
        {"get-option",
         "(get-option :produce-models)(set-option :random-seed 7)(get-option :random-seed)"
         "(set-option :regular-output-channel \"stdout\")(get-option :regular-output-channel)(get-option "
         ":print-success)"
         "(get-option :no-such-option)",
         "true\n7\n\"stdout\"\nfalse\nunsupported\n"},
        {"a numeral outside its width", "(assert (= (_ bv64 5) (_ bv64 5)))(check-sat)",
         "(error \"(_ bv64 5) is not a literal of its width: the number 64 doesn't fit in 5 bits (line: 1)\")\n"
         "sat\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.script), c.output);
    }
}

// Assumptions whose atoms need auxiliary terms (integer division, absolute
// value, if-then-else, integer parts, words, defined symbols) are answered
// with interpolation on as without it, and both answers are right: a sat
// model holds the assumption, an unsat one names it. Each negated form too.
TEST(SmtLib2Script, AssumptionsWithAuxiliaryTermsUnderInterpolation)
{
    const std::string decls = "(declare-fun x () Int)(declare-fun r () Real)(declare-fun w () (_ BitVec 8))"
                              "(define-fun p ((a Int)) Bool (> a 5))(assert (! (> x 7) :interpolation-group g))";
    struct Case {
        const char *assumption;
        bool sat;
    } cases[] = {
        {"(> (mod x 3) 0)", true},
        {"(< (mod x 3) 0)", false},
        {"(< (abs x) 0)", false},
        {"(not (< (abs x) 0))", true},
        {"(< (ite (> x 2) x 3) 0)", false},
        {"(not (> (ite (> x 2) x 3) 0))", false},
        {"(> (ite (> x 2) x 0) 1)", true},
        {"(> (div x 4) 1)", true},
        {"(< (div x 4) 1)", false},
        {"(is_int r)", true},
        {"(not (is_int (to_real x)))", false},
        {"(> (to_int r) 2)", true},
        {"(bvult (bvadd w #x01) w)", true},
        {"(= (bvmul w #x02) #x01)", false},
        {"(not (bvule w (bvor w #x10)))", false},
        {"(p x)", true},
        {"(not (p x))", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.assumption);
        const std::string script =
            decls + "(check-sat-assuming (" + c.assumption + "))" +
            (c.sat ? "(get-value (" + std::string(c.assumption) + "))" : "(get-unsat-assumptions)");
        const std::string expected = c.sat ? "sat\n((" + std::string(c.assumption) + " true))\n"
                                           : "unsat\n(" + std::string(c.assumption) + ")\n";
        for (const bool interpolation : {false, true}) {
            Configuration config;
            config.model_generation = true;
            config.interpolation = interpolation;
            Environment env(config);
            EXPECT_EQ(qsol::testing::run_script(env, script), expected) << "interpolation " << interpolation;
        }
    }
}
