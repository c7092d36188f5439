// Rationals tied to the integers through chains of equalities: a rational
// fixed by a constant or by an if-then-else of constants, another one whose
// equality sums it with earlier rationals to an integer term, so that it is
// an integer (or off the integers) only through several equalities at once;
// mixed with bounds between rationals and integers, integrality tests,
// floors and remainders by constants (drawn by
// tests/support/RandomTieChainScript.h, which the driver tie_chains runs
// over wider seed ranges beside z3). The integers range over a small box,
// so enumerating the box gives every answer without the solver. Each drawn
// script runs under the defaults, with proofs, and with interpolation (its
// assertions split between two groups at random); every interpolant is
// checked from outside: A and not I unsatisfiable, I and B unsatisfiable,
// I over the shared symbols only. A search that stops on its step budget
// answers unknown and fails (also under the defaults in the open draws,
// where the integers are unbounded and a branch and bound that misses an
// integer equality the rows imply walks off without end): the faults of
// this class were such searches along the ties.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "smt/tests/script_run.h"
#include "smt/theory/la/RationalHelpers.h"
#include "smt/utils/Number.h"
#include "tests/support/RandomTieChainScript.h"

using namespace qsol;
using namespace test_support::tie_chains;

namespace {

std::string solve(const char *option, const char *value, const std::string &script, long steps = 200000)
{
    return qsol::testing::run_script_with(option, value, script, steps);
}

bool definite(const std::string &answers)
{
    std::istringstream lines(answers);
    bool any = false;
    for (std::string a; std::getline(lines, a); any = true) {
        if (a != "sat" && a != "unsat") {
            return false;
        }
    }
    return any;
}

// The interpolant of an unsat grouped draw: A implies it, it refutes B, and
// it names shared symbols only. Inside the box the defaults decide both
// checks, so an undecided check would let a wrong interpolant pass; over
// free rationals a check the defaults leave undecided is no finding.
void expect_interpolant_checks(const TieChainDraw &d, const std::string &itp, bool open)
{
    const std::string a_not_i = solve("", "", d.decls + "(assert " + d.fa + ")(assert (not " + itp + "))(check-sat)");
    const std::string i_and_b = solve("", "", d.decls + "(assert " + d.fb + ")(assert " + itp + ")(check-sat)");
    if (open) {
        EXPECT_NE(a_not_i, "sat\n") << "A does not imply " << itp;
        EXPECT_NE(i_and_b, "sat\n") << itp << " is consistent with B";
    } else {
        EXPECT_EQ(a_not_i, "unsat\n") << "A does not imply " << itp;
        EXPECT_EQ(i_and_b, "unsat\n") << itp << " is consistent with B";
    }
    const std::string over_shared =
        solve("", "", "(set-logic QF_LIRA)" + declarations(d.shared) + "(assert " + itp + ")(check-sat)");
    EXPECT_TRUE(over_shared == "sat\n" || over_shared == "unsat\n") << itp << " names a symbol not shared";
}

TEST(LaZTieChains, DrawnScriptsAnswerAsTheBoxSaysAndInterpolantsCheckFromOutside)
{
    // Seeds 1 to 200 (the driver tie_chains runs wider ranges beside z3),
    // and open draws of a wider run where proofs walked a branch and bound
    // along a strip that free rationals leave to the integers (found cases
    // of the class).
    std::vector<unsigned> seeds;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        seeds.push_back(seed);
    }
    seeds.insert(seeds.end(), {536, 686, 716, 1356});
    int unsat_interpolated = 0;
    for (unsigned seed : seeds) {
        const TieChainDraw d(seed);
        const bool open = d.open;
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + d.script);
        // the box's answers, or for an open draw those of the defaults,
        // where they give them (the other configurations must then give
        // them too)
        std::string expected;
        if (open) {
            expected = solve("", "", d.script, 20000);
            if (!definite(expected)) {
                ADD_FAILURE() << "no answer under the defaults";
                continue;
            }
        } else {
            expected = d.box_answers();
            EXPECT_EQ(solve("", "", d.script), expected) << "under the defaults";
        }
        EXPECT_EQ(solve("proof_generation", "true", d.script), expected) << "with proofs";

        std::string expected_grouped = expected.substr(0, expected.find('\n') + 1);
        if (open) {
            // the same script under the defaults
            expected_grouped = solve("", "", d.grouped_check(), 20000);
            if (!definite(expected_grouped)) {
                ADD_FAILURE() << "no answer under the defaults\n" << d.grouped;
                continue;
            }
        }
        // (open draws: the budget of the defaults, as an unknown there is
        // not held against the search)
        const std::string out = solve("interpolation", "true", d.grouped, open ? 20000 : 200000);
        std::istringstream lines(out);
        std::string answer, itp;
        std::getline(lines, answer);
        std::getline(lines, itp);
        // Left: over free rationals and unbounded integers, an interpolating
        // search may still branch along a free rational without end where
        // no equality ties the row: an unknown there is not held against
        // it; a wrong answer is.
        if (!(open && answer == "unknown")) {
            EXPECT_EQ(answer + "\n", expected_grouped) << "with interpolation\n" << d.grouped;
        }
        if (answer != "unsat") {
            continue;
        }
        ASSERT_NE(itp.find("(error"), 0u) << d.grouped;
        ++unsat_interpolated;
        expect_interpolant_checks(d, itp, open);
    }
    // the draws reach refutations split between the sides
    EXPECT_GT(unsat_interpolated, 20);
}

// Open draws whose strip mixes symbols that no single atom holds, though one
// interpolation group's vocabulary does: the interpolating search splits it
// as the defaults do and answers (found cases of a wider run of the driver,
// where it ran past 10 s).
TEST(LaZTieChains, StripsOverOneGroupsSymbolsAreSplitUnderInterpolation)
{
    for (unsigned seed : {186u, 550u, 716u, 1466u, 1482u, 1544u}) {
        const TieChainDraw d(seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + d.grouped);
        const std::string expected = solve("", "", d.grouped_check(), 20000);
        ASSERT_TRUE(definite(expected)) << "no answer under the defaults";
        const std::string out = solve("interpolation", "true", d.grouped);
        std::istringstream lines(out);
        std::string answer, itp;
        std::getline(lines, answer);
        std::getline(lines, itp);
        EXPECT_EQ(answer + "\n", expected);
        if (answer == "unsat") {
            ASSERT_NE(itp.find("(error"), 0u);
            expect_interpolant_checks(d, itp, d.open);
        }
    }
}

// A row bounded on both sides over rationals that equalities tie to the
// integers: once the ties take the rationals out, its integer part has a
// range of a few values, none of which the integer equalities leave (a
// residue). With proofs and with interpolation the rationals cannot count
// as integers, and a branch and bound on single variables walks off along
// the ties without end; the splits at the integer part's bounds hold
// without premises and bring it to the elimination of equalities. Two
// drawn scripts of the campaign (seeds found by a wider run of the driver)
// and a small one: 3 * q = n - 0.5 with q - 0.5 an integer leaves n = 2
// modulo 3, where 2 * q is always an integer; its twin asks q off the
// integers instead.
TEST(LaZTieChains, BoundedRowsOverTiedRationalsAnswerWithProofsAndInterpolation)
{
    for (unsigned seed : {4598u, 4790u}) {
        const TieChainDraw d(seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + d.script);
        const std::string expected = solve("", "", d.script, 20000);
        ASSERT_TRUE(definite(expected)) << "no answer under the defaults";
        EXPECT_EQ(solve("proof_generation", "true", d.script, 20000), expected) << "with proofs";
        const std::string expected_grouped = solve("", "", d.grouped_check(), 20000);
        ASSERT_TRUE(definite(expected_grouped)) << "no answer under the defaults\n" << d.grouped;
        const std::string out = solve("interpolation", "true", d.grouped);
        std::istringstream lines(out);
        std::string answer, itp;
        std::getline(lines, answer);
        std::getline(lines, itp);
        EXPECT_EQ(answer + "\n", expected_grouped) << "with interpolation\n" << d.grouped;
        if (answer == "unsat") {
            ASSERT_NE(itp.find("(error"), 0u) << d.grouped;
            expect_interpolant_checks(d, itp, d.open);
        }
    }
    const std::string decls = "(set-logic QF_LIRA)(declare-fun i () Int)(declare-fun j () Int)"
                              "(declare-fun q () Real)";
    const std::string tie = "(= (+ (* 3.0 q) 0.5) (to_real (+ i j)))";
    const struct {
        const char *rest, *answer;
    } cases[] = {
        {"(not (is_int (* 2.0 q)))", "unsat"},
        {"(not (is_int q))", "sat"},
    };
    for (const auto &c : cases) {
        const std::string script =
            decls + "(assert " + tie + ")(assert (is_int (- q 0.5)))(assert " + c.rest + ")(check-sat)";
        for (const char *option : {"", "proof_generation"}) {
            EXPECT_EQ(solve(option, *option ? "true" : "", script, 20000), std::string(c.answer) + "\n")
                << option << "\n"
                << script;
        }
        // the tie on one side, the integrality tests on the other
        const std::string grouped = decls + "(assert (! " + tie +
                                    " :interpolation-group ga))(assert (! (and (is_int (- "
                                    "q 0.5)) " +
                                    c.rest + ") :interpolation-group gb))(check-sat)(get-interpolant (ga))";
        const std::string out = solve("interpolation", "true", grouped, 20000);
        std::istringstream lines(out);
        std::string answer, itp;
        std::getline(lines, answer);
        std::getline(lines, itp);
        EXPECT_EQ(answer, c.answer) << grouped;
        if (answer == "unsat") {
            const std::string a_not_i =
                solve("", "", decls + "(assert " + tie + ")(assert (not " + itp + "))(check-sat)");
            const std::string i_and_b = solve(
                "", "", decls + "(assert (is_int (- q 0.5)))(assert " + c.rest + ")(assert " + itp + ")(check-sat)");
            EXPECT_EQ(a_not_i, "unsat\n") << "A does not imply " << itp;
            EXPECT_EQ(i_and_b, "unsat\n") << itp << " is consistent with B";
        }
    }
}

// Integer equalities that the rows imply only once their rational variables
// are taken out (through the equalities they sit in), also a row bounded on
// both sides that holds one integer value only: over unbounded integers a
// branch and bound that misses them walks off along the rationals; each
// with a satisfiable twin (answers checked outside with a reference solver).
TEST(LaZTieChains, ImpliedIntegerEqualitiesOverUnboundedIntegersAnswerAtOnce)
{
    const std::string decls = "(set-logic QF_LIRA)(declare-fun i () Int)(declare-fun j () Int)(declare-fun k () Int)"
                              "(declare-fun p () Bool)(declare-fun q () Real)(declare-fun r () Real)"
                              "(declare-fun s () Real)";
    const struct {
        const char *assertions, *answer;
    } cases[] = {
        // two rationals out of three equalities: 2k - 3j - 6i = -4.5
        {"(assert (= (+ q r) (to_real (+ i j))))(assert (= (* 3.0 r) (to_real k)))"
         "(assert (= (* 2.0 q) (+ (to_real j) 1.5)))(assert (< (to_real i) r))",
         "unsat"},
        {"(assert (= (+ q r) (to_real (+ i j))))(assert (= (* 3.0 r) (to_real k)))"
         "(assert (= (* 2.0 q) (+ (to_real j) 1.0)))(assert (< (to_real i) r))",
         "sat"},
        // the rational fixed by a choice of two constants, every choice off
        // the integers but the one the disequality leaves
        {"(assert (= q (ite p 3.0 2.5)))(assert (= (+ r (* (- 2.0) q) 1.5) (to_real i)))"
         "(assert (= (+ (* 3.0 s) (* (- 2.0) q) (- 1.0)) (to_real j)))"
         "(assert (and (not (= (+ (ite p (- 1.5) q) s) (to_real i))) (or (not p) (= (+ r s) (to_real (to_int (+ s "
         "r)))))))",
         "sat"},
        // an implication whose premise every model must deny
        {"(assert (= (- (* 2.0 q) 1.5) (to_real i)))(assert (= (* 3.0 r) (to_real j)))"
         "(assert (< (+ (* 2.0 q) 1.0) q))(assert (=> (<= i j) (= (+ (ite p 1.0 r) q) (to_real k))))"
         "(assert (<= (mod k 2) j))",
         "unsat"},
        {"(assert (= (- (* 2.0 q) 1.5) (to_real i)))(assert (= (* 3.0 r) (to_real j)))"
         "(assert (< (+ (* 2.0 q) 1.0) q))(assert (=> (<= i j) (= (+ (ite p 1.0 r) q) (to_real k))))"
         "(assert (<= (mod k 2) (+ j 9)))",
         "sat"},
        // the floor of a rational tied to the integers: one value between
        // its bounds
        {"(assert (= s 0.5))(assert (= (+ (* 3.0 r) (* (- 2.0) s) (- 1.0)) (- 3.0)))"
         "(assert (= (+ (* 2.0 q) s) (to_real (* (- 3) i))))"
         "(assert (and (=> (is_int (+ (ite (<= j i) (- 1.5) r) q)) (<= i (* (- 3) j))) (= (mod (to_int (+ (* 2.0 q) "
         "(- 0.5))) 3) 0)))",
         "unsat"},
        {"(assert (= s 0.5))(assert (= (+ (* 2.0 q) s) (to_real (* (- 3) i))))"
         "(assert (= (mod (to_int (- (* 2.0 q) 0.5)) 3) 2))",
         "sat"},
    };
    for (const auto &c : cases) {
        const std::string script = decls + c.assertions + "(check-sat)";
        EXPECT_EQ(solve("", "", script, 20000), std::string(c.answer) + "\n") << script;
    }
}

} // namespace

// The drawn assertions spread over nested scopes: each is asserted in a new
// scope or in the current one, scopes are popped at random, and every check
// (after an assertion and after a pop) must answer as a fresh solver on the
// live assertions would: the box's answer for box draws, the defaults' answer
// on a fresh script of the live assertions for open ones. Lemmas, cuts,
// derived equalities and bounds that a check leaves behind must neither
// outlive the scope of the assertions they rest on nor steer a later check
// into a search without end (the step budget stops such a search, which
// then answers unknown and fails).
TEST(LaZTieChains, ChecksInNestedScopesAnswerAsAFreshSolverOnTheLiveAssertions)
{
    const std::set<std::string> all = symbol_names();
    const std::string decls = "(set-logic QF_LIRA)" + declarations(all);
    for (unsigned seed = 1; seed <= 160; ++seed) {
        const bool open = seed % 2 == 0;
        Drawer d(seed, open);
        std::vector<T> definitions, assertions, assumptions;
        d.draw(definitions, assertions, assumptions);
        // the assumptions serve as further assertions here
        for (T &f : assumptions) {
            assertions.push_back(std::move(f));
        }
        std::mt19937 rng(seed * 7919u);
        std::string base = decls + (open ? "" : "(assert " + box_bounds(all) + ")");
        for (const T &f : definitions) {
            base += "(assert " + f.text + ")";
        }
        std::string script = base;
        // the live assertions by scope (the base scope first) and, per check,
        // the live assertions it sees
        std::vector<std::vector<const T *>> scopes(1);
        std::vector<std::vector<const T *>> checked;
        auto check = [&] {
            script += "(check-sat)";
            std::vector<const T *> live;
            for (const auto &s : scopes) {
                live.insert(live.end(), s.begin(), s.end());
            }
            checked.push_back(live);
        };
        for (const T &f : assertions) {
            if (rng() % 3 != 0) {
                script += "(push 1)";
                scopes.emplace_back();
            }
            script += "(assert " + f.text + ")";
            scopes.back().push_back(&f);
            check();
            if (scopes.size() > 1 && rng() % 2 == 0) {
                script += "(pop 1)";
                scopes.pop_back();
                check();
            }
        }
        while (scopes.size() > 1) {
            script += "(pop 1)";
            scopes.pop_back();
            check();
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + script);
        std::string expected;
        for (const auto &live : checked) {
            if (open) {
                std::string fresh = base;
                for (const T *f : live) {
                    fresh += "(assert " + f->text + ")";
                }
                // a fresh script the defaults leave undecided gives no
                // answer to hold the check to (such scripts are kept as
                // found cases of their own)
                const std::string answer = solve("", "", fresh + "(check-sat)", 20000);
                expected += definite(answer) ? answer : "?\n";
            } else {
                expected += box_satisfies(d.real_values, live) ? "sat\n" : "unsat\n";
            }
        }
        std::istringstream got(solve("", "", script, 20000 * static_cast<long>(checked.size())));
        std::istringstream want(expected);
        std::size_t n = 0;
        for (std::string g, w; std::getline(want, w); ++n) {
            if (!std::getline(got, g)) {
                g = "(nothing)";
            }
            if (w != "?") {
                EXPECT_EQ(g, w) << "check " << n + 1;
            } else {
                EXPECT_NE(g, "(nothing)") << "check " << n + 1;
            }
        }
    }
}

// Over unbounded integers and a free rational (satisfiable): on the branch
// where q0 = -1.5 and q2 = i2 - q0, the floor of 2 * q2 - 0.5 less 2 * i2
// lies strictly between 1.5 and 2 (a row bounded both ways, left with no
// integer value once the equalities take the rationals out), which a
// branch and bound walks along without end under the defaults; the
// elimination refutes it at once. The step budget turns a walk into an
// unknown.
TEST(LaZTieChains, FreeRationalBesideIfThenElseTiesAnswersAtOnce)
{
    const std::string script =
        "(set-logic QF_LIRA)(declare-fun i0 () Int)(declare-fun i1 () Int)(declare-fun i2 () Int)"
        "(declare-fun p0 () Bool)(declare-fun p1 () Bool)(declare-fun q0 () Real)(declare-fun q1 () Real)"
        "(declare-fun q2 () Real)"
        "(assert (= q0 (ite (<= (* (- 3) i0) (+ 0 i2)) 2.5 (- 1.5))))"
        "(assert (= (+ (* (- 1.0) q1) (* (- 2.0) q0) 1.5) (to_real i1)))"
        "(assert (=> (or (= (+ (* 2.0 q2) (- 1.0)) (to_real (to_int (+ (* 2.0 q2) (- 0.5))))) (< (+ (ite (<= (mod i1 "
        "2) i0) (- 1.0) q2) q2) (to_real (* 2 i1)))) (< (+ (ite (<= (div i1 3) i0) (- 2.0) q2) q1) (+ (ite p0 2.0 q2) "
        "q1))))"
        "(assert (or (=> (is_int (+ (ite p1 1.0 q0) q1)) (= (+ (ite (<= 2 i2) (- 1.0) q2) q0) (to_real i2))) (=> (< q2 "
        "(+ (ite p1 (- 2.0) q1) q1)) (= (+ (ite p1 (- 1.0) q1) q0) (to_real 1)))))"
        "(check-sat)";
    EXPECT_EQ(solve("", "", script, 20000), "sat\n");
}

// Strips that free rationals leave to the integers, split on their integer
// combination (a branch and bound on single variables walks along them
// without end, a rational absorbing each step). First, with proofs and with
// interpolation (no integer elimination through rational equalities, no
// refutation from the internal search): q0 is off the integers by the
// integrality assumption, and the bounds through the free rational q1 hold
// i2 + 2 * floor(1.5 - q0) strictly between 4.5 and 5; the twin leaves the
// value 4. Then, under every configuration, a disjunction over floors of
// free rationals (an interpolant found by the campaign; satisfiable at
// q1 = q2 = 0).
TEST(LaZTieChains, StripsLeftByFreeRationalsAreSplit)
{
    const std::string decls = "(set-logic QF_LIRA)(declare-fun i0 () Int)(declare-fun i1 () Int)"
                              "(declare-fun i2 () Int)(declare-fun q0 () Real)(declare-fun q1 () Real)"
                              "(declare-fun q2 () Real)";
    const std::string rest =
        "(assert (and (or (is_int (+ (* 2.0 q1) 1.0)) (< (+ q1 (- 1.5)) (+ (ite (<= i1 i2) (- 0.5) q0) q0))) "
        "(not (< (+ q1 0.5) (to_real i2)))))"
        "(check-sat-assuming ((is_int (+ (* (- 1.0) q0) 1.5)) (not (is_int (+ (* 2.0 q1) 1.0))) (> i1 i2)))";
    const struct {
        std::string assertions;
        const char *answer;
    } cases[] = {
        {"(assert (< (+ (* 2.0 q0) 1.5) (to_real i2)))" + rest, "unsat"},
        {"(assert (< (+ (* 2.0 q0) 0.5) (to_real i2)))" + rest, "sat"},
        {"(assert (let ((a (+ (* 2 q1) (* (- 1) (to_int (* (- 1) q2))))) (b (to_int (+ (/ 1 2) q1))) "
         "(c (to_int (+ q2 (/ 3 2))))) (or (<= (/ 1 2) (+ q1 (* (- 1) b))) "
         "(<= (+ i0 (+ (* (- 1) q0) (+ (* (- 3) q2) (* 3 c)))) (/ 7 2)) (<= 0 a) (<= a (- 1)) "
         "(<= (+ q2 (* (- 1) c)) (- (/ 5 3))) (<= (/ 2 3) (+ q2 (* 2 b))))))(check-sat)",
         "sat"},
    };
    for (const auto &c : cases) {
        const std::string script = decls + c.assertions;
        for (const char *option : {"", "proof_generation", "interpolation"}) {
            EXPECT_EQ(solve(option, *option ? "true" : "", script, 20000), std::string(c.answer) + "\n")
                << option << "\n"
                << script;
        }
    }
}

// Drawn mixed rows: integers in a small box, two rationals (free, or bounded
// on one side), equalities, strict and non-strict bounds both ways over
// rows of integers and rationals with fractional coefficients and
// constants. Every draw's answer under the defaults, with proofs and with
// interpolation is held against the box: each integer point substituted
// leaves a problem over the rationals alone, which the rational simplex
// decides without any of the integer reasoning.
TEST(LaZTieChains, DrawnMixedRowsAnswerAsTheBoxSays)
{
    const int ints = 2, box = 2;
    const auto rational = [](int num, int den) {
        const std::string abs = "(/ " + std::to_string(num < 0 ? -num : num) + ".0 " + std::to_string(den) + ".0)";
        return num < 0 ? "(- " + abs + ")" : abs;
    };
    int sat = 0, unsat = 0;
    for (unsigned seed = 1; seed <= 150; ++seed) {
        std::mt19937 rng(seed * 104729u);
        const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        // a constraint: integer coefficients, rational ones over halves,
        // an operator and a constant over halves or thirds
        struct Row {
            int a[ints];
            int b[2];
            int bden;
            const char *op;
            int num, den;
        };
        std::vector<Row> rows(static_cast<std::size_t>(pick(2, 4)));
        static const char *const ops[] = {"<", "<=", "=", ">=", ">", "="};
        for (Row &r : rows) {
            for (int &a : r.a) {
                a = pick(0, 2) == 0 ? 0 : pick(-3, 3);
            }
            r.b[0] = pick(-2, 2);
            r.b[1] = pick(0, 1) == 0 ? 0 : pick(-2, 2);
            r.bden = pick(1, 2);
            r.op = ops[pick(0, 5)];
            r.num = pick(-6, 6);
            r.den = pick(1, 3);
        }
        const bool bounded_r1 = pick(0, 1) == 1;
        const int r1_bound = pick(-2, 2);
        // the text over integer names (to_real) or over the values of a point
        const auto text = [&](const int *point) {
            std::string s;
            for (const Row &r : rows) {
                std::string sum = "(+ 0.0 0.0";
                for (int i = 0; i < ints; ++i) {
                    if (r.a[i] != 0) {
                        const std::string x = point ? rational(point[i], 1) : "(to_real x" + std::to_string(i) + ")";
                        sum += " (* " + rational(r.a[i], 1) + " " + x + ")";
                    }
                }
                for (int j = 0; j < 2; ++j) {
                    if (r.b[j] != 0) {
                        sum += " (* " + rational(r.b[j], r.bden) + " r" + std::to_string(j) + ")";
                    }
                }
                s += "(assert (" + std::string(r.op) + " " + sum + ") " + rational(r.num, r.den) + "))";
            }
            if (bounded_r1) {
                s += "(assert (<= r1 " + rational(r1_bound, 1) + "))";
            }
            return s;
        };
        std::string decls = "(set-logic QF_LIRA)";
        std::string in_box;
        for (int i = 0; i < ints; ++i) {
            const std::string x = "x" + std::to_string(i);
            decls += "(declare-fun " + x + " () Int)";
            in_box += "(assert (<= (- " + std::to_string(box) + ") " + x + " " + std::to_string(box) + "))";
        }
        decls += "(declare-fun r0 () Real)(declare-fun r1 () Real)";
        const std::string script = decls + in_box + text(nullptr) + "(check-sat)";
        // the box: a point whose rational problem is satisfiable
        bool any = false;
        int point[ints];
        for (int n = 0; !any && n < (2 * box + 1) * (2 * box + 1); ++n) {
            point[0] = n % (2 * box + 1) - box;
            point[1] = n / (2 * box + 1) - box;
            const std::string lra =
                "(set-logic QF_LRA)(declare-fun r0 () Real)(declare-fun r1 () Real)" + text(point) + "(check-sat)";
            const std::string a = solve("", "", lra);
            ASSERT_TRUE(a == "sat\n" || a == "unsat\n") << lra;
            any = a == "sat\n";
        }
        const std::string expected = any ? "sat\n" : "unsat\n";
        ++(any ? sat : unsat);
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + script);
        for (const char *option : {"", "proof_generation", "interpolation"}) {
            EXPECT_EQ(solve(option, *option ? "true" : "", script), expected) << option;
        }
    }
    // both answers are drawn
    EXPECT_GT(sat, 5);
    EXPECT_GT(unsat, 5);
}

// Draws where proofs went round without end while the defaults answer at
// once (found over seeds 1 to 5000 of the driver): a bounded row that a
// constraint derived by theory propagation had fixed was split again and
// again (the simplex keeps such a constraint off the row's bounds, so the
// split looked new each time: 2253, 4995), and models that the defaults
// find by taking tied rationals for integers, which the proof-producing
// steps may not (2688, 4002, 926: a branch and bound walking off along the
// rows instead). Each answers with proofs within a small step budget, as
// the box (or the defaults) say.
TEST(LaZTieChains, ProofsAnswerWhereTheDefaultsAnswerAtOnce)
{
    for (unsigned seed : {926u, 2253u, 2688u, 4002u, 4995u}) {
        const TieChainDraw d(seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + d.script);
        const std::string expected = d.open ? solve("", "", d.script, 20000) : d.box_answers();
        ASSERT_TRUE(definite(expected)) << "no answer under the defaults";
        EXPECT_EQ(solve("proof_generation", "true", d.script, 20000), expected);
    }
}

// Draws where the branch and bound on the simplex dove a thousand levels
// deep along rows its branches left unbounded, with proofs, where the
// search's own branching answers at once (found over seeds 1 to 5000 of
// the driver, at 1 to 3 s each).
TEST(LaZTieChains, ProofsGiveUpDeepDivesOfTheBranchAndBound)
{
    for (unsigned seed : {1672u, 2042u, 4094u}) {
        const TieChainDraw d(seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + d.script);
        const std::string expected = solve("", "", d.script, 20000);
        ASSERT_TRUE(definite(expected)) << "no answer under the defaults";
        EXPECT_EQ(solve("proof_generation", "true", d.script, 20000), expected);
    }
}

// Draws where the branch and bound on the simplex, with proofs, pivoted on
// rows of ever larger rationals through a hundred thousand pivots while its
// branches stayed shallow (under interpolation at 1.5 to 1.9 s each; found
// over seeds 1 to 5000 of the driver): past a budget of pivots it gives up
// and the search branches on the lemma read at the vertex, whose proof is
// ordinary. Each answers as the defaults within a small step budget, with
// proofs and with interpolation, and every interpolant checks.
TEST(LaZTieChains, ProofsGiveUpLongPivotingRunsOfTheBranchAndBound)
{
    for (unsigned seed : {2042u, 2206u, 3092u, 3580u}) {
        const TieChainDraw d(seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + d.grouped);
        const std::string expected = solve("", "", d.script, 20000);
        ASSERT_TRUE(definite(expected)) << "no answer under the defaults";
        EXPECT_EQ(solve("proof_generation", "true", d.script, 20000), expected);
        const std::string expected_grouped = solve("", "", d.grouped_check(), 20000);
        ASSERT_TRUE(definite(expected_grouped)) << "no answer under the defaults";
        const std::string out = solve("interpolation", "true", d.grouped, 20000);
        std::istringstream lines(out);
        std::string answer, itp;
        std::getline(lines, answer);
        std::getline(lines, itp);
        EXPECT_EQ(answer + "\n", expected_grouped);
        if (answer == "unsat") {
            ASSERT_NE(itp.find("(error"), 0u);
            expect_interpolant_checks(d, itp, d.open);
        }
    }
}
