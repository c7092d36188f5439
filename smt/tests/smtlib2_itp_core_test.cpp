// get-interpolant and get-unsat-core in SMT-LIB 2 scripts: the answers are
// checked from outside, by running new scripts over the printed texts (A
// and not I unsat, I and B unsat; the named assertions of a core unsat on
// their own), and the commands' errors are told.
#include "smt/tests/script_run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace qsol {
namespace {

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

std::string solve_plain(const std::string &script)
{
    Configuration config;
    Environment env(config);
    env.get_term_manager().set_no_bool_arguments(false);
    return testing::run_script(env, script);
}

struct Problem {
    const char *name;
    std::string decls;
    std::vector<std::string> a, b; // assertion bodies
};

std::string asserts(const std::vector<std::string> &fs)
{
    std::string s;
    for (const std::string &f : fs) {
        s += "(assert " + f + ")\n";
    }
    return s;
}

class ScriptInterpolants : public ::testing::TestWithParam<int> {};

TEST_P(ScriptInterpolants, CheckedFromOutside)
{
    const std::vector<Problem> problems = {
        {"congruence",
         "(declare-sort U 0)(declare-fun a () U)(declare-fun b () U)(declare-fun c () U)(declare-fun f (U) U)",
         {"(= a b)", "(= (f a) c)"},
         {"(not (= (f b) c))"}},
        {"bounds",
         "(declare-fun x () Real)(declare-fun y () Real)(declare-fun z () Real)",
         {"(<= x y)", "(<= y z)"},
         {"(< z x)"}},
        // x = k beside another bound on x takes the bound form x <= k and
        // k <= x as lemmas of its own, also while proofs are kept
        {"equalities beside bounds",
         "(declare-fun x () Real)(declare-fun y () Real)",
         {"(or (= x 2) (= x 3))", "(<= y x)", "(< 1 x)"},
         {"(or (< 4 y) (= y 10))"}},
        {"a shared equality beside a bound",
         "(declare-fun x () Real)(declare-fun y () Real)",
         {"(= x 2)", "(<= y (+ x 1))"},
         {"(< 3 x)", "(<= x 7)"}},
        {"integer parity", "(declare-fun x () Int)(declare-fun y () Int)", {"(= y (* 2 x))"}, {"(= y (+ (* 2 x) 1))"}},
        {"Boolean",
         "(declare-fun p () Bool)(declare-fun q () Bool)(declare-fun r () Bool)",
         {"(or p q)", "(not q)", "(=> p r)"},
         {"(not r)", "(or r (not p))"}},
        // a float minimum inside a function's argument, whose interpolant
        // spells the minimum out as comparisons: the spelled-out argument
        // must be the same value, NaN and signed zeros included
        {"float minimum under a function",
         "(declare-fun x () (_ BitVec 8))(declare-fun f () (_ FloatingPoint 5 11))"
         "(declare-fun g () (_ FloatingPoint 5 11))(declare-fun pk ((_ BitVec 8) (_ FloatingPoint 5 11)) Bool)",
         {"(pk x (fp.min (fp #b1 #b01110 #b1101011001) f))", "(pk (bvneg x) (fp.max f (_ -zero 5 11)))"},
         {"(or (not (pk x (fp.min (fp #b1 #b01110 #b1101011001) f))) (not (pk (bvneg x) (fp.max f (_ -zero 5 11)))))"}},
        {"float minimum of two variables under a function",
         "(declare-fun f () (_ FloatingPoint 5 11))(declare-fun g () (_ FloatingPoint 5 11))"
         "(declare-fun k ((_ FloatingPoint 5 11)) (_ FloatingPoint 5 11))",
         {"(= (k (fp.min f g)) f)", "(not (fp.isZero f))"},
         {"(not (= (k (fp.min f g)) f))"}},
    };
    for (const Problem &p : problems) {
        SCOPED_TRACE(p.name);
        std::string script = p.decls + "\n";
        for (const std::string &f : p.a) {
            script += "(assert (! " + f + " :interpolation-group ga))\n";
        }
        for (const std::string &f : p.b) {
            script += "(assert (! " + f + " :interpolation-group gb))\n";
        }
        script += "(check-sat)\n(get-interpolant (ga))\n";
        Configuration config;
        config.interpolation = true;
        config.dpll.interpolation_mode = GetParam();
        Environment env(config);
        env.get_term_manager().set_no_bool_arguments(false);
        const std::vector<std::string> out = lines_of(testing::run_script(env, script));
        ASSERT_EQ(out.size(), 2u);
        ASSERT_EQ(out[0], "unsat");
        const std::string &itp = out[1];
        EXPECT_EQ(solve_plain(p.decls + asserts(p.a) + "(assert (not " + itp + "))\n(check-sat)\n"), "unsat\n")
            << "A does not imply " << itp;
        EXPECT_EQ(solve_plain(p.decls + asserts(p.b) + "(assert " + itp + ")\n(check-sat)\n"), "unsat\n")
            << itp << " is consistent with B";
    }
}

// A divisibility interpolant is printed with the one argument the SMT-LIB
// operator takes, ((_ divisible 4) (- s0 3)), and reads back.
TEST_P(ScriptInterpolants, DivisibilityReadsBack)
{
    const std::string decls = "(declare-fun x () Int)(declare-fun y () Int)(declare-fun s0 () Int)\n";
    Configuration config;
    config.interpolation = true;
    config.dpll.interpolation_mode = GetParam();
    Environment env(config);
    const std::vector<std::string> out = lines_of(testing::run_script(
        env, decls + "(assert (! (= s0 (+ (* 4 x) 3)) :interpolation-group ga))\n"
                     "(assert (! (= s0 (* 4 y)) :interpolation-group gb))\n(check-sat)\n(get-interpolant (ga))\n"));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NE(out[1].find("(_ divisible 4)"), std::string::npos) << out[1];
    EXPECT_EQ(solve_plain(decls + "(assert " + out[1] + ")\n").find("error"), std::string::npos) << out[1];
}

// Quotients of numbers that each side equates with a shared one, under a
// function of both sides: the equality of the two quotients has no middle
// term the problem holds. The answer is an interpolant that passes the
// checks and names neither side's own symbols, or an error; never a formula
// over a symbol of one side.
TEST_P(ScriptInterpolants, NoFormulaOverTheSymbolsOfOneSide)
{
    const std::string decls = "(declare-fun f (Int) Int)(declare-fun a () Int)(declare-fun b () Int)"
                              "(declare-fun c () Int)\n";
    const std::vector<std::string> a{"(<= a c)", "(<= c a)", "(= (f (div a 3)) 1)"};
    const std::vector<std::string> b{"(<= b c)", "(<= c b)", "(= (f (div b 3)) 0)"};
    std::string script = decls;
    for (const std::string &f : a) {
        script += "(assert (! " + f + " :interpolation-group ga))\n";
    }
    for (const std::string &f : b) {
        script += "(assert (! " + f + " :interpolation-group gb))\n";
    }
    Configuration config;
    config.interpolation = true;
    config.dpll.interpolation_mode = GetParam();
    Environment env(config);
    const std::vector<std::string> out =
        lines_of(testing::run_script(env, script + "(check-sat)\n(get-interpolant (ga))\n"));
    ASSERT_EQ(out.size(), 2u);
    ASSERT_EQ(out[0], "unsat");
    const std::string &itp = out[1];
    if (itp.rfind("(error ", 0) == 0) {
        return;
    }
    for (const char *own : {" a)", " a ", " b)", " b "}) {
        EXPECT_EQ(itp.find(own), std::string::npos) << itp;
    }
    EXPECT_EQ(solve_plain(decls + asserts(a) + "(assert (not " + itp + "))\n(check-sat)\n"), "unsat\n") << itp;
    EXPECT_EQ(solve_plain(decls + asserts(b) + "(assert " + itp + ")\n(check-sat)\n"), "unsat\n") << itp;
}

INSTANTIATE_TEST_SUITE_P(Systems, ScriptInterpolants, ::testing::Values(0, 1, 2));

TEST(ScriptUnsatCores, NamedAssertionsOfTheCoreAreUnsatAlone)
{
    struct CoreProblem {
        const char *name;
        std::string decls;
        std::vector<std::pair<std::string, std::string>> named;
        const char *unneeded; // a name the refutation never needs
    };
    const std::vector<CoreProblem> problems = {
        {"integers", "(declare-fun x () Int)(declare-fun y () Int)(declare-fun p () Bool)\n",
         {{"n1", "(<= x 3)"}, {"n2", "(or p (> y 5))"}, {"n3", "(< 4 x)"}, {"n4", "(= y (+ x 1))"}},
         "n2"},
        // an atom whose bits are constant becomes a lemma of the eager
        // bit-vector solver, which the core's proof takes as given
        {"word atom of constant bits", "(declare-fun x () (_ BitVec 4))(declare-fun y () (_ BitVec 4))(declare-fun p () Bool)\n",
         {{"n1", "(= ((_ extract 0 0) (bvshl x #x1)) #b1)"}, {"n2", "(= x y)"}},
         "n2"},
        // a formula reduced to false before any search is the core alone
        {"formula reduced to false", "(declare-fun x () Int)(declare-fun y () Int)(declare-fun p () Bool)\n",
         {{"n1", "(or p (> y 5))"}, {"n2", "(and (< x 3) (not (< x 3)))"}, {"n3", "(<= x 3)"}},
         "n1"},
    };
    for (const CoreProblem &pr : problems) {
        for (int mode : {1, 2}) {
            SCOPED_TRACE(std::string(pr.name) + ", mode " + std::to_string(mode));
            std::string script = pr.decls;
            for (const auto &[n, f] : pr.named) {
                script += "(assert (! " + f + " :named " + n + "))\n";
            }
            script += "(assert (or p (not p)))\n(check-sat)\n(get-unsat-core)\n";
            Configuration config;
            config.unsat_core_generation = mode;
            Environment env(config);
            const std::vector<std::string> out = lines_of(testing::run_script(env, script));
            ASSERT_EQ(out.size(), 2u);
            EXPECT_EQ(out[0], "unsat");
            std::istringstream names(out[1].substr(1, out[1].size() - 2));
            std::string core = pr.decls;
            for (std::string n; names >> n;) {
                for (const auto &[m, f] : pr.named) {
                    if (m == n) {
                        core += "(assert " + f + ")\n";
                    }
                }
            }
            EXPECT_EQ(solve_plain(core + "(check-sat)\n"), "unsat\n") << out[1];
            EXPECT_EQ(out[1].find(pr.unneeded), std::string::npos) << "an assertion the refutation never needed";
        }
    }
}

TEST(ScriptInterpolants, ErrorsOfTheCommands)
{
    const std::string decls = "(declare-fun p () Bool)\n";
    struct Case {
        const char *what;
        bool interpolation, cores;
        std::string script, expected;
    };
    const std::vector<Case> cases = {
        {"before any check-sat", true, true, decls + "(get-interpolant (g))\n(get-unsat-core)\n",
         "(error \"no interpolant available: the last answer was not unsat (line: 2)\")\n"
         "(error \"no unsat core available: the last answer was not unsat (line: 3)\")\n"},
        {"after sat", true, true,
         decls + "(assert (! p :interpolation-group g))\n(check-sat)\n(get-interpolant (g))\n",
         "sat\n(error \"no interpolant available: the last answer was not unsat (line: 4)\")\n"},
        {"unknown group", true, false,
         decls + "(assert (! p :interpolation-group g))\n(assert (not p))\n(check-sat)\n(get-interpolant (h))\n",
         "unsat\n(error \"unknown interpolation group: h (line: 5)\")\n"},
        {"interpolation off", false, false, decls + "(assert p)\n(assert (not p))\n(check-sat)\n(get-interpolant (g))\n",
         "unsat\n(error \"unknown interpolation group: g (line: 5)\")\n"},
        {"cores off", false, false, decls + "(assert p)\n(assert (not p))\n(check-sat)\n(get-unsat-core)\n",
         "unsat\n(error \"unsat core generation not enabled (line: 5)\")\n"},
        {"assertions without a group make one group", true, false,
         decls + "(assert (! p :interpolation-group g))\n(assert (not p))\n(check-sat)\n(get-interpolant (g))\n",
         "unsat\np\n"},
    };
    for (const Case &c : cases) {
        Configuration config;
        config.interpolation = c.interpolation;
        config.unsat_core_generation = c.cores ? 1 : 0;
        Environment env(config);
        EXPECT_EQ(testing::run_script(env, c.script), c.expected) << c.what;
    }
}

} // namespace
} // namespace qsol
