// Problems that mix uninterpreted functions with linear arithmetic over the
// reals and the integers: each answer as expected, every model satisfying
// every assertion, and the equality theory's values of function
// applications agreeing with the arithmetic values of their arguments
// (applications of one function to equal values have equal values).
#include "smt/parser/SmtLib2Script.h"
#include "smt/tests/script_run.h"
#include "smt/theory/combination/StdTheoryManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <unordered_set>

using namespace qsol;

namespace {

struct Case {
    const char *name;
    const char *declarations;
    std::vector<const char *> assertions;
    const char *answer;
};

// Every application of an uninterpreted function the theories gave a value:
// applications of one function to arguments of equal value have one value.
void expect_functional_model(Environment &env)
{
    TermManager &tm = env.get_term_manager();
    TheoryManager *theory = env.get_theory_manager();
    std::vector<Term *> roots;
    env.get_asserted_formulas(roots);
    std::vector<Term *> stack(roots.begin(), roots.end());
    std::unordered_set<Term *> seen;
    std::map<std::pair<Decl *, std::vector<Term *>>, std::pair<Term *, Term *>> values;
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second) {
            continue;
        }
        for (Term *a : *t) {
            stack.push_back(a);
        }
        if (t->get_arity() == 0 || !tm.is_uf_decl(t->get_decl())) {
            continue;
        }
        Term *v = theory->model_value(t);
        if (!v || v == t) {
            continue;
        }
        std::vector<Term *> args;
        for (Term *a : *t) {
            args.push_back(env.get_model_value(a));
        }
        auto [it, fresh] = values.try_emplace({t->get_decl(), args}, t, v);
        EXPECT_TRUE(fresh || it->second.second == v)
            << tm.term_to_string(t) << " = " << tm.term_to_string(v) << " but " << tm.term_to_string(it->second.first)
            << " = " << tm.term_to_string(it->second.second);
    }
}

// One environment that runs script texts; run answers the output of one text.
struct Session {
    Configuration config;
    std::unique_ptr<Environment> env;
    std::ostringstream out;
    std::unique_ptr<SmtLib2Script> runner;

    explicit Session(int policy = 2, bool models = true, bool eq_propagation = true)
    {
        config.model_generation = models;
        config.theory.eq_propagation = eq_propagation;
        config.theory.interface_eq_policy = policy;
        env = std::make_unique<Environment>(config);
        runner = std::make_unique<SmtLib2Script>(*env, out);
    }
    std::string run(const std::string &text)
    {
        out.str("");
        std::istringstream in(text);
        runner->run(in);
        return out.str();
    }
};

// After a sat answer: every assertion is true in the model, and the
// theories' values of applications are functional.
void expect_model_satisfies(Session &s, const std::vector<std::string> &assertions)
{
    std::string values = "(get-value (";
    for (const auto &a : assertions) {
        values += " " + a;
    }
    std::string got = s.run(values + "))");
    for (const auto &a : assertions) {
        EXPECT_NE(got.find(a + " true)"), std::string::npos) << got;
    }
    EXPECT_EQ(got.find(" false)"), std::string::npos) << got;
    EXPECT_EQ(got.find("(error"), std::string::npos) << got;
    expect_functional_model(*s.env);
}

void run_case(const Case &c, int policy)
{
    SCOPED_TRACE(c.name);
    SCOPED_TRACE("interface equality policy " + std::to_string(policy));
    std::string script = c.declarations;
    for (const char *a : c.assertions) {
        script += std::string("(assert ") + a + ")";
    }
    Session s(policy);
    ASSERT_EQ(s.run(script + "(check-sat)"), std::string(c.answer) + "\n");
    if (std::string(c.answer) == "sat") {
        expect_model_satisfies(s, std::vector<std::string>(c.assertions.begin(), c.assertions.end()));
    }
}

TEST(TheoryCombination, FunctionsOverReals)
{
    const char *decls = "(declare-fun x () Real)(declare-fun y () Real)(declare-fun z () Real)"
                        "(declare-fun f (Real) Real)(declare-fun g (Real Real) Real)(declare-fun p () Bool)";
    const Case cases[] = {
        {"congruence against arithmetic", decls, {"(= x y)", "(< (f x) (f y))"}, "unsat"},
        {"arithmetic equality feeds congruence", decls, {"(<= x y)", "(<= y x)", "(not (= (f x) (f y)))"}, "unsat"},
        {"offset application", decls, {"(<= x y)", "(<= y x)", "(= (f x) (+ (f y) 1))"}, "unsat"},
        {"arguments kept apart", decls, {"(<= x y)", "(not (= (f x) (f y)))"}, "sat"},
        {"sum as an argument", decls, {"(= y (+ x 1))", "(not (= (f y) (f (+ x 1))))"}, "unsat"},
        {"sum as an argument, other offset", decls, {"(= y (+ x 2))", "(not (= (f y) (f (+ x 1))))"}, "sat"},
        {"fixed point", decls, {"(= (f x) x)", "(= (f (f x)) (+ x 1))"}, "unsat"},
        {"two arguments", decls, {"(= (+ x y) 2)", "(= x 1)", "(not (= (g x y) (g y x)))"}, "unsat"},
        {"two arguments, free", decls, {"(= (+ x y) 2)", "(not (= (g x y) (g y x)))"}, "sat"},
        {"interval of reals", decls, {"(<= 0 x 1)", "(<= 0 y 1)", "(<= 0 z 1)", "(distinct (f x) (f y) (f z))"},
         "sat"},
        {"if-then-else argument", decls, {"(= z (ite p x y))", "(= x y)", "(not (= (f z) (f x)))"}, "unsat"},
        {"values of applications", decls, {"(= (f x) 3)", "(= (f y) 4)", "(< x y)", "(< y z)", "(= (f z) (f x))"},
         "sat"},
        {"numeral argument", decls, {"(= x 2)", "(not (= (f x) (f 2)))"}, "unsat"},
        {"numeral argument through a sum", decls, {"(= (+ x y) 4)", "(= x y)", "(not (= (f x) (f 2)))"}, "unsat"},
    };
    // lazy, eager and heuristic creation of interface equalities
    for (int policy : {0, 1, 2}) {
        for (const Case &c : cases) {
            run_case(c, policy);
        }
    }
}

// The cardinality checker runs with model generation, the equality hub with
// equality propagation; answers and models stay right either way.
TEST(TheoryCombination, CardinalityCheckerAndEqualityHubFollowTheOptions)
{
    const std::vector<std::string> sat{"(<= x y)", "(not (= (f x) (f y)))", "(= (f z) (+ x 1))"};
    for (bool models : {false, true}) {
        for (bool hub : {false, true}) {
            SCOPED_TRACE(std::string(models ? "models" : "no models") + (hub ? ", hub" : ", no hub"));
            Session s(2, models, hub);
            std::string script = "(declare-fun x () Real)(declare-fun y () Real)(declare-fun z () Real)"
                                 "(declare-fun f (Real) Real)";
            for (const auto &a : sat) {
                script += "(assert " + a + ")";
            }
            ASSERT_EQ(s.run(script + "(check-sat)"), "sat\n");
            auto *m = dynamic_cast<StdTheoryManager *>(s.env->get_theory_manager());
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->cardinality_checker() != nullptr, models);
            EXPECT_EQ(m->eq_hub() != nullptr, hub);
            if (models) {
                expect_model_satisfies(s, sat);
            }
            EXPECT_EQ(s.run("(assert (= x y))(check-sat)"), "unsat\n");
        }
    }
}

TEST(TheoryCombination, FunctionsOverIntegers)
{
    const char *decls = "(declare-fun a () Int)(declare-fun b () Int)(declare-fun c () Int)"
                        "(declare-fun f (Int) Int)(declare-sort U 0)(declare-fun h (Int) U)";
    const Case cases[] = {
        {"only integer between", decls, {"(< 0 a)", "(< a 2)", "(not (= (f a) (f 1)))"}, "unsat"},
        {"pigeonhole over two values", decls,
         {"(<= 0 a 1)", "(<= 0 b 1)", "(<= 0 c 1)", "(distinct (f a) (f b) (f c))"}, "unsat"},
        {"three values", decls, {"(<= 0 a 2)", "(<= 0 b 2)", "(<= 0 c 2)", "(distinct (f a) (f b) (f c))"}, "sat"},
        {"uninterpreted result", decls, {"(<= a b)", "(<= b a)", "(not (= (h a) (h b)))"}, "unsat"},
        {"uninterpreted result, apart", decls, {"(< a b)", "(not (= (h a) (h b)))", "(= (h a) (h c))"}, "sat"},
        {"parity through a function", decls, {"(= (* 2 (f a)) (+ (* 2 (f b)) 1))"}, "unsat"},
        {"chain of applications", decls, {"(= (f a) b)", "(= (f b) a)", "(= a 1)", "(not (= (f (f a)) 1))"},
         "unsat"},
        {"increasing values", decls, {"(> (f a) (f b))", "(> (f b) (f c))", "(<= (- a c) 0)", "(>= (- a c) 0)"},
         "unsat"},
        {"increasing values, sat", decls, {"(> (f a) (f b))", "(> (f b) (f c))", "(< a c)"}, "sat"},
    };
    // lazy, eager and heuristic creation of interface equalities
    for (int policy : {0, 1, 2}) {
        for (const Case &c : cases) {
            run_case(c, policy);
        }
    }
}

// Assertions under a backtrack point take their interface terms with them.
TEST(TheoryCombination, PushAndPop)
{
    Session s;
    EXPECT_EQ(s.run("(declare-fun x () Real)(declare-fun y () Real)(declare-fun f (Real) Real)"
                    "(assert (<= x y))(push 1)(assert (<= y x))(assert (not (= (f x) (f y))))(check-sat)"
                    "(pop 1)(assert (not (= (f x) (f y))))(check-sat)(push 1)(assert (= (f x) (f y)))"
                    "(assert (< (f x) (f (+ y 0))))(check-sat)(pop 1)(check-sat)"),
              "unsat\nsat\nunsat\nsat\n");
    expect_functional_model(*s.env);
}

// Random small problems over functions, sums, if-then-else terms and
// numerals, with their declarations.
struct RandomProblems {
    std::mt19937 rng;
    std::string sort;

    RandomProblems(unsigned seed, const char *sort) : rng(seed), sort(sort) {}
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    std::string term(int depth)
    {
        switch (pick(depth > 0 ? 6 : 2)) {
        case 0:
            return std::string(1, "xyz"[pick(3)]);
        case 1: {
            int n = pick(6) - 2;
            return n >= 0 ? std::to_string(n) : "(- " + std::to_string(-n) + ")";
        }
        case 2:
            return "(f " + term(depth - 1) + ")";
        case 3:
            return "(g " + term(depth - 1) + " " + term(depth - 1) + ")";
        case 4:
            return "(+ " + term(depth - 1) + " " + term(depth - 1) + ")";
        default:
            return "(ite p " + term(depth - 1) + " " + term(depth - 1) + ")";
        }
    }
    std::string literal()
    {
        const char *rel[] = {"=", "<=", "<"};
        std::string a = std::string("(") + rel[pick(3)] + " " + term(2) + " " + term(2) + ")";
        return pick(5) < 3 ? a : "(not " + a + ")";
    }
    std::string declarations() const
    {
        return "(declare-fun x () " + sort + ")(declare-fun y () " + sort + ")(declare-fun z () " + sort +
               ")(declare-fun f (" + sort + ") " + sort + ")(declare-fun g (" + sort + " " + sort + ") " + sort +
               ")(declare-fun p () Bool)";
    }
    // The assertions of one problem and the script that asserts them.
    std::vector<std::string> assertions()
    {
        std::vector<std::string> texts;
        for (int n = 2 + pick(5); n > 0; --n) {
            texts.push_back(pick(10) < 3 ? "(or " + literal() + " " + literal() + ")" : literal());
        }
        return texts;
    }
    std::string script(const std::vector<std::string> &texts) const
    {
        std::string out = declarations();
        for (const auto &t : texts) {
            out += "(assert " + t + ")";
        }
        return out;
    }
};

// Runs rounds of random problems, each extended by `extra` when given:
// every answer is sat or unsat, and every sat answer has a model that
// satisfies each assertion and keeps the functions functional. Returns the
// number of sat answers.
int check_random_problems(RandomProblems &gen, int rounds,
                          const std::function<void(std::vector<std::string> &)> &extra = {})
{
    int sat = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::string> texts = gen.assertions();
        if (extra) {
            extra(texts);
        }
        std::string script = gen.script(texts);
        SCOPED_TRACE(script);
        Session s;
        std::string answer = s.run(script + "(check-sat)");
        if (answer != "sat\n") {
            EXPECT_EQ(answer, "unsat\n");
            continue;
        }
        ++sat;
        expect_model_satisfies(s, texts);
    }
    return sat;
}

TEST(TheoryCombination, RandomProblemsHaveModels)
{
    for (const char *sort : {"Int", "Real"}) {
        RandomProblems gen(static_cast<unsigned>(sort[0]), sort);
        EXPECT_GT(check_random_problems(gen, 60), 0);
    }
}

// Random integer problems in which a variable may occur only inside the
// argument of an application (x in (f (+ x (- 1))): the arithmetic still
// gives such an argument a value, so the theories compare it with the other
// arguments and applications to equal values keep equal values.
TEST(TheoryCombination, RandomProblemsWithFreeArguments)
{
    RandomProblems gen(41u, "Int");
    auto free_argument = [&gen](std::vector<std::string> &texts) {
        texts.push_back("(<= " + gen.term(1) + " (f (+ " + std::string(1, "xyz"[gen.pick(3)]) + " " +
                        (gen.pick(2) ? "(- 1)" : "3") + ")))");
    };
    EXPECT_GT(check_random_problems(gen, 300, free_argument), 0);
}

// The same random problems with and without the equality hub: the answers
// agree, and every model satisfies every assertion. With the hub the
// congruences of the equality theory reach the arithmetic at once, so
// fewer interface equalities are needed.
TEST(TheoryCombination, EqualityHubKeepsAnswersAndModels)
{
    for (const char *sort : {"Int", "Real"}) {
        RandomProblems gen(static_cast<unsigned>(sort[0]) + 17, sort);
        int answers[2] = {0, 0};
        for (int round = 0; round < 50; ++round) {
            std::vector<std::string> texts = gen.assertions();
            std::string script = gen.script(texts);
            SCOPED_TRACE(script);
            std::string expected;
            for (bool hub : {false, true}) {
                Session s(2, true, hub);
                std::string answer = s.run(script + "(check-sat)");
                ASSERT_TRUE(answer == "sat\n" || answer == "unsat\n") << answer;
                if (!hub) {
                    expected = answer;
                    ++answers[answer == "sat\n" ? 0 : 1];
                } else {
                    EXPECT_EQ(answer, expected);
                }
                if (answer == "sat\n") {
                    expect_model_satisfies(s, texts);
                }
            }
        }
        EXPECT_GT(answers[0], 0);
        EXPECT_GT(answers[1], 0);
    }
    // a congruence that refutes an arithmetic bound needs no interface
    // equality once the hub passes it on
    const std::string text = "(declare-fun x () Real)(declare-fun y () Real)(declare-fun f (Real) Real)"
                             "(assert (<= x y))(assert (or (= x y) (= x (- y 1))))(assert (< (f x) (f y)))"
                             "(assert (not (= x (- y 1))))(check-sat)";
    std::string needed[2];
    for (bool hub : {false, true}) {
        Session s(2, false, hub);
        ASSERT_EQ(s.run(text), "unsat\n");
        auto sections = s.env->search_stats().theories;
        ASSERT_FALSE(sections.empty());
        ASSERT_FALSE(sections[0].second.empty());
        needed[hub ? 1 : 0] = sections[0].second[0].second;
    }
    EXPECT_NE(needed[0], "0");
    EXPECT_EQ(needed[1], "0");
}

// The equality theory hands its congruences to the arithmetic with proofs
// and interpolants too: the arithmetic's proofs then rest on them through
// chains of theories.
TEST(TheoryCombination, EqualityHubRunsUnderProofGeneration)
{
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode == 0 ? "no proofs" : mode == 1 ? "proofs" : "interpolation");
        Configuration config;
        config.proof_generation = mode == 1;
        config.interpolation = mode == 2;
        Environment env(config);
        const std::string out = qsol::testing::run_script(
            env, "(declare-fun x () Real)(declare-fun y () Real)(declare-fun f (Real) Real)"
                 "(assert (= x y))(assert (< (f x) (f y)))(check-sat)");
        if (mode != 2) { // interpolation asks for groups first
            EXPECT_EQ(out, "unsat\n");
        }
        auto *m = dynamic_cast<StdTheoryManager *>(env.get_theory_manager());
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->eq_hub(), nullptr);
        EXPECT_NE(m->euf_solver()->egraph().propagator(), nullptr);
    }
}

// Equality atoms made ahead of need at the end of a search reach the
// theories only when a later search needs them: checks after more
// assertions, and after taking them back, answer as without the deferral.
TEST(TheoryCombination, AtomsMadeAheadOfNeedServeLaterChecks)
{
    const std::string declarations = "(declare-fun n () Int)(declare-fun k () Int)(declare-fun p () Int)"
                                     "(declare-fun c (Int) Int)(declare-fun s (Int) Int)(declare-fun d (Int) Int)";
    const std::vector<std::string> base = {
        "(= 1 (c 5))", "(= 1 (c 4))", "(= (c 3) (c 2))", "(= 0 (s 3))", "(= 1 (c 0))",
        "(ite (= 1 p) true (= 0 (d 0)))", "(ite (= 0 p) (= 0 (c 1)) (= (c 0) (c 1)))", "(= 9 n)",
        "(= 0 (+ 1 (c (- k 2))))", "(> k 1)", "(< k (- n 1))"};
    struct Step {
        std::vector<std::string> added;
        const char *answer;
    };
    const Step steps[] = {
        {{"(= (c 3) (c (- k 2)))"}, "sat"},
        {{"(= (c 3) (c (- k 2)))", "(not (= k 5))"}, "sat"},
        {{"(not (= (d 0) 0))", "(not (= p 1))"}, "unsat"},
        {{"(= (c 1) 0)", "(= p 1)"}, "unsat"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.added.front());
        Session s;
        std::string script = declarations;
        for (const auto &a : base) {
            script += "(assert " + a + ")";
        }
        ASSERT_EQ(s.run(script + "(check-sat)"), "sat\n");
        auto sections = s.env->search_stats().theories;
        ASSERT_FALSE(sections.empty());
        ASSERT_EQ(sections[0].second[1].first, "extra interface equalities");
        EXPECT_NE(sections[0].second[1].second, "0");
        std::string more = "(push 1)";
        for (const auto &a : step.added) {
            more += "(assert " + a + ")";
        }
        ASSERT_EQ(s.run(more + "(check-sat)"), std::string(step.answer) + "\n");
        if (std::string(step.answer) == "sat") {
            std::vector<std::string> all = base;
            all.insert(all.end(), step.added.begin(), step.added.end());
            expect_model_satisfies(s, all);
        }
        ASSERT_EQ(s.run("(pop 1)(check-sat)"), "sat\n");
        expect_model_satisfies(s, base);
    }
}

// The manager's counters come first, in a section without a name, then
// one section per enabled theory with its call counters.
TEST(TheoryCombination, Statistics)
{
    Session s(2, false);
    ASSERT_EQ(s.run("(declare-fun x () Real)(declare-fun y () Real)(declare-fun f (Real) Real)"
                    "(assert (<= x y))(assert (<= y x))(assert (not (= (f x) (f y))))(check-sat)"),
              "unsat\n");
    auto sections = s.env->search_stats().theories;
    ASSERT_EQ(sections.size(), 6u);
    EXPECT_EQ(sections[0].first, "");
    ASSERT_EQ(sections[0].second.size(), 2u);
    EXPECT_EQ(sections[0].second[0].first, "necessary interface equalities");
    EXPECT_NE(sections[0].second[0].second, "0");
    EXPECT_EQ(sections[0].second[1].first, "extra interface equalities");
    EXPECT_EQ(sections[1].first, "euf");
    EXPECT_EQ(sections[2].first, "la");
    EXPECT_EQ(sections[3].first, "bv");
    EXPECT_EQ(sections[4].first, "fp");
    EXPECT_EQ(sections[5].first, "arr");
    for (std::size_t i = 1; i < 3; ++i) {
        const char *names[] = {"total calls", "complete calls", "conflicts", "implications", "explanations"};
        ASSERT_GE(sections[i].second.size(), 5u);
        for (std::size_t k = 0; k < 5; ++k) {
            EXPECT_EQ(sections[i].second[k].first, names[k]);
        }
        EXPECT_NE(sections[i].second[0].second, "0");
    }
}

} // namespace

// A solver takes part in the checks once it owns an atom or shares an
// interface term, and from then on: a solver that was never told anything
// gets no call, and one first told atoms inside a scope answers there and
// after the scope is left.
TEST(TheoryCombination, SolversTakePartOnceToldTheirTerms)
{
    struct Case {
        const char *name;
        std::string script;
        const char *answers;
        std::vector<const char *> called, idle;
    };
    const std::string reals = "(declare-fun x () Real)(declare-fun y () Real)"
                              "(assert (or (< x y) (< (+ y 1) x)))(assert (or (= x 1) (= x 2)))";
    const std::string words = "(declare-fun a () (_ BitVec 4))(declare-fun b () (_ BitVec 4))";
    const std::string word_facts = "(assert (or (bvult a b) (bvult b a)))(assert (or (= a #x1) (= a #x2)))"
                                   "(assert (= b (bvadd a #x1)))";
    const Case cases[] = {
        {"arithmetic alone", reals + "(assert (or (= y 1) (= y 2)))(check-sat)", "sat\n", {"euf", "la"},
         {"bv", "fp", "arr"}},
        {"bit-vectors alone", words + word_facts + "(assert (bvult b #x3))(check-sat)", "sat\n", {"bv"}, {"la", "arr"}},
        {"arrays over integers",
         "(declare-fun m () (Array Int Int))(declare-fun i () Int)(declare-fun j () Int)"
         "(assert (or (= i j) (= i (+ j 1))))(assert (= (select (store m i 5) j) 6))(check-sat)",
         "sat\n",
         {"euf", "la", "arr"},
         {"bv", "fp"}},
        {"floats alone",
         "(declare-fun r () (_ FloatingPoint 8 24))(declare-fun s () (_ FloatingPoint 8 24))"
         "(assert (or (fp.lt r s) (fp.lt s r)))(assert (fp.eq r s))(check-sat)",
         "unsat\n",
         {"fp"},
         {"la", "arr"}},
        {"bit-vectors first told inside a scope",
         reals + words + "(check-sat)(push 1)" + word_facts +
             "(assert (not (= b #x2)))(assert (not (= b #x3)))(check-sat)(pop 1)(check-sat)",
         "sat\nunsat\nsat\n",
         {"la", "bv"},
         {"arr"}},
        {"functions over words into integers",
         words + "(declare-fun f ((_ BitVec 4)) Int)(assert (or (= a b) (= a (bvadd b #x1))))"
                 "(assert (not (= (f a) (f b))))(assert (not (= (f a) (f (bvadd b #x1)))))(check-sat)",
         "unsat\n",
         {"euf", "bv"},
         {"arr"}},
        // The word solver sees no atom of its own: only the arguments of f,
        // and the answer needs its word arithmetic (~(-a) = a - 1).
        {"words reached only through the arguments of a function into integers",
         words + "(declare-fun f ((_ BitVec 4)) Int)(assert (> (f a) (f b)))(check-sat)(push 1)"
                 "(assert (> (f (bvnot (bvneg a))) (f (bvsub a #x1))))(check-sat)(pop 1)(check-sat)"
                 "(assert (< (f (bvsub a #x1)) (f (bvnot (bvneg a)))))(check-sat)",
         "sat\nunsat\nsat\nunsat\n",
         {"euf", "la", "bv"},
         {"arr"}},
        {"array equalities alone, inside a scope and after it",
         "(declare-fun m () (Array Int Int))(declare-fun n () (Array Int Int))(declare-fun i () Int)"
         "(declare-fun x () Int)(declare-fun y () Int)(assert (= m n))(check-sat)(push 1)"
         "(assert (= (store m i x) (store n i y)))(assert (not (= x y)))(check-sat)(pop 1)(check-sat)"
         "(assert (= (store n i x) (store m i y)))(assert (distinct x y))(check-sat)",
         "sat\nunsat\nsat\nunsat\n",
         {"euf", "arr"},
         {"bv", "fp"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        ASSERT_EQ(s.run(c.script), c.answers);
        std::map<std::string, std::string> calls;
        for (const auto &[name, section] : s.env->search_stats().theories) {
            if (!name.empty()) {
                ASSERT_EQ(section.at(0).first, "total calls");
                calls[name] = section.at(0).second;
            }
        }
        for (const char *name : c.called) {
            ASSERT_TRUE(calls.contains(name)) << name;
            EXPECT_NE(calls[name], "0") << name;
        }
        for (const char *name : c.idle) {
            ASSERT_TRUE(calls.contains(name)) << name;
            EXPECT_EQ(calls[name], "0") << name;
        }
    }
}
