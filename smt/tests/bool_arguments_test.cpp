// Uninterpreted functions over Boolean arguments: the answers of small
// problems whose arguments are constants, predicates, connectives,
// arithmetic atoms and if-then-else conditions, the models of the
// satisfiable ones checked against every assertion, and the definitions of
// the argument names asserted again after a pop.
#include "smt/parser/SmtLib2Script.h"
#include "smt/theory/BoolArguments.h"

#include <gtest/gtest.h>

#include "smt/tests/model_check.h"
#include "smt/tests/script_run.h"

#include <functional>
#include <memory>
#include <sstream>
#include <string>

using namespace qsol;

namespace {

// An environment that builds models, with the engine's clause-level
// preprocessing in the given mode.
std::unique_ptr<Environment> with_models(int preprocessing = 0)
{
    Configuration config;
    config.model_generation = true;
    config.dpll.preprocessor.mode = preprocessing;
    return std::make_unique<Environment>(config);
}

// The answers of a script run in env, whose functions may take Booleans.
std::string run_in(Environment &env, const std::string &script)
{
    env.get_term_manager().set_no_bool_arguments(false);
    return qsol::testing::run_script(env, script);
}

TEST(BoolArguments, AnswersAndModels)
{
    const char *decls = "(set-logic QF_UFLIA)(declare-sort U 0)"
                        "(declare-fun f (Bool) Bool)(declare-fun g (Bool) U)(declare-fun h (Bool Int) Int)"
                        "(declare-fun P (Bool Bool) Bool)"
                        "(declare-fun a () Bool)(declare-fun b () Bool)(declare-fun c () Bool)"
                        "(declare-fun x () Int)(declare-fun m () (Array Bool Bool))(declare-fun n () (Array Bool Bool))";
    struct Case {
        const char *name;
        const char *script;
        const char *answer;
    } cases[] = {
        {"constants only as arguments", "(assert (or (f a) (f b) (f c)))(assert (not (f false)))(assert (not (f true)))",
         "unsat"},
        {"connectives of equal value", "(assert (or a b))(assert c)(assert (not (= (f (or a b)) (f (and c true)))))",
         "unsat"},
        {"connectives of different values", "(assert (f (and a b)))(assert (not (f a)))", "sat"},
        {"nested predicates", "(assert (P (P true (P false false)) (P false true)))", "sat"},
        {"three arguments, two values", "(assert (distinct (g a) (g b) (g c)))", "unsat"},
        {"two arguments, two values", "(assert (distinct (g a) (g b)))(assert (distinct (g b) (g (not a))))",
         "unsat"},
        {"negated argument", "(assert (distinct (g a) (g (not b))))", "sat"},
        {"if-then-else argument", "(assert (not (f true)))(assert (f (ite (f true) true (f false))))", "unsat"},
        {"arithmetic atom argument", "(assert (= a (> x 0)))(assert (> (h a x) (h (> x 0) x)))", "unsat"},
        {"arithmetic atom argument, sat", "(assert (> (h a x) (h (> x 0) x)))(assert (> x 3))", "sat"},
        // (f a) is read in one polarity by the formula, in both by its
        // argument name: the model needs its value
        {"predicate argument of one polarity", "(assert (= (h a 0) (h (f a) 1)))(assert (ite a (f a) b))", "sat"},
        {"predicate of an equality argument",
         "(assert (= (h a 0) (h (f a) 1)))(assert (f (= a b)))(assert (ite a (f a) (ite (= b c) (= x x) a)))", "sat"},
        {"array of Booleans read at both values",
         "(assert (not (= (select m (= m n)) (select m (not (= m n))))))(assert (= (select m true) (select m false)))",
         "unsat"},
    };
    // The clause-level preprocessing of the engine (off, before the search,
    // during it) never eliminates a name whose value the equality solver
    // reads.
    for (int mode : {0, 1, 2}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", preprocessing mode " + std::to_string(mode));
            std::unique_ptr<Environment> env = with_models(mode);
            std::string out = run_in(*env, std::string(decls) + c.script + "(check-sat)");
            EXPECT_EQ(out, std::string(c.answer) + "\n");
            if (out == "sat\n") {
                EXPECT_NO_THROW(env->model_begin()); // the model store checks its own model
                EXPECT_EQ(qsol::testing::first_false_assertion(*env), "");
            }
        }
    }
}

// A name's definition belongs to the formulas that use it: after the scope
// that first used it is popped, a later formula brings it back.
TEST(BoolArguments, DefinitionsAfterPop)
{
    EXPECT_EQ(run_in(*with_models(), "(declare-fun f (Bool) Bool)(declare-fun a () Bool)(declare-fun b () Bool)"
                          "(push 1)(assert (f (or a b)))(check-sat)(pop 1)"
                          "(assert (f (or a b)))(assert (not (f true)))(check-sat)"
                          "(assert (or a b))(check-sat)"),
              "sat\nsat\nunsat\n");
}

// Formulas are walked only once some user function takes a Boolean: until
// then they come back as they are, and a function declared later is found.
TEST(BoolArguments, NamingWaitsForABooleanParameter)
{
    TermManager tm;
    tm.set_no_bool_arguments(false);
    Type *u = tm.get_type_by_name("U", false);
    Type *b = tm.get_bool_type();
    Term *c = tm.make_constant(tm.make_symbol("c", u));
    Term *p = tm.make_constant(tm.make_symbol("p", b));
    Term *q = tm.make_constant(tm.make_symbol("q", b));
    Decl *g = tm.make_symbol("g", tm.get_function_type({u}, u));
    Decl *h = tm.make_symbol("h", tm.get_function_type({u, u}, b));
    auto app = [&](Decl *d, TermList args) { return tm.make_uninterpreted_function(d, args); };
    BoolArgumentNamer namer(tm);
    std::vector<Term *> defs;
    Term *plain = tm.make_and(tm.make_or(p, q), app(h, {app(g, {c}), c}));
    EXPECT_FALSE(namer.has_bool_parameters());
    EXPECT_EQ(namer.name_arguments(plain, defs), plain);
    EXPECT_TRUE(defs.empty());

    Decl *f = tm.make_symbol("f", tm.get_function_type({u, b}, u));
    Term *with_arg = tm.make_equal(app(f, {c, tm.make_or(p, q)}), c);
    EXPECT_TRUE(namer.has_bool_parameters());
    Term *named = namer.name_arguments(with_arg, defs);
    ASSERT_EQ(defs.size(), 1u);
    EXPECT_NE(named, with_arg);
    EXPECT_EQ(namer.restore_arguments(named), with_arg);
    // a function over Booleans declared between two checks still has its
    // arguments named
    EXPECT_EQ(run_in(*with_models(), "(declare-sort U 0)(declare-fun a () Bool)(declare-fun b () Bool)"
                                     "(assert (or a b))(check-sat)"
                                     "(declare-fun k (Bool) U)(assert (distinct (k a) (k b) (k (not a))))(check-sat)"),
              "sat\nunsat\n");
}

// Each declaration is looked at once, as it enters: one removed before the
// look does not count, one brought back does, and after declarations were
// deleted (garbage collection) all those left are looked at again.
TEST(BoolArguments, DeclarationsAreLookedAtAsTheyEnter)
{
    struct Step {
        const char *what;
        std::function<void(TermManager &)> act;
        bool expected;
    };
    auto declare = [](const char *name, bool boolean_parameter) {
        return [name, boolean_parameter](TermManager &tm) {
            Type *u = tm.get_type_by_name("U", false);
            tm.make_symbol(name, tm.get_function_type({boolean_parameter ? tm.get_bool_type() : u}, u));
        };
    };
    auto remove = [](const char *name) {
        return [name](TermManager &tm) { tm.remove_decl(tm.get_signature().find_symbol(name)); };
    };
    const std::vector<std::vector<Step>> runs = {
        {{"plain", declare("g", false), false}, {"over Booleans", declare("f", true), true}},
        {{"over Booleans, removed",
          [&](TermManager &tm) {
              declare("f", true)(tm);
              remove("f")(tm);
          },
          false},
         {"plain", declare("g", false), false},
         {"brought back", declare("f", true), true}},
        {{"plain", declare("g", false), false},
         {"over Booleans, removed",
          [&](TermManager &tm) {
              declare("f", true)(tm);
              remove("f")(tm);
          },
          false},
         {"collected",
          [](TermManager &tm) {
              Type *u = tm.get_type_by_name("U", false);
              tm.collect_garbage({}, {tm.get_signature().find_symbol("g")}, {u});
          },
          false},
         {"over Booleans after the collection", declare("h", true), true}},
    };
    for (std::size_t r = 0; r < runs.size(); ++r) {
        TermManager tm;
        tm.set_no_bool_arguments(false);
        BoolArgumentNamer namer(tm);
        for (const Step &step : runs[r]) {
            step.act(tm);
            EXPECT_EQ(namer.has_bool_parameters(), step.expected) << "run " << r << ": " << step.what;
        }
    }
}

} // namespace
