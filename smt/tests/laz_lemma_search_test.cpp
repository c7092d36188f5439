// Branch-and-bound lemmas in whole searches: with the internal branch and
// bound off, a point off the integers goes back to the search as a lemma,
// so integer scripts log the lemma lines (section "LAZ", level 4) and count
// the lemmas in the statistics, plain or from cuts after the option, and
// answer as with the internal search on.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "smt/env/ConfigurationSetter.h"
#include "smt/env/Environment.h"
#include "smt/tests/script_run.h"
#include "smt/tests/step_budget.h"

using namespace qsol;

namespace {

struct Outcome {
    std::string answer, log;
    long normal = 0, extended = 0;
};

Outcome solve(const std::string &script, bool internal_bb, int cuts_mode)
{
    Configuration config;
    config.verbosity = 4;
    config.log_sections = {"LAZ"};
    config.theory.la.laz_internal_branch_and_bound = internal_bb;
    config.theory.la.laz_cuts_from_proofs_mode = cuts_mode;
    Environment env(config);
    std::ostringstream log;
    env.get_logger().set_output(log);
    Outcome r;
    r.answer = qsol::testing::run_script(env, script);
    r.log = log.str();
    for (const auto &[name, value] : env.get_search_stats()) {
        if (name.find("num-normal-branch-and-bound-lemmas") != std::string::npos) {
            r.normal = std::stol(value);
        }
        if (name.find("num-extended-branch-and-bound-lemmas") != std::string::npos) {
            r.extended = std::stol(value);
        }
    }
    return r;
}

TEST(LaZLemmaSearch, LemmasReachTheSearchWithoutTheInternalBranchAndBound)
{
    const char *header = "(set-logic QF_LIA)(declare-fun x () Int)(declare-fun y () Int)(declare-fun z () Int)";
    struct Case {
        const char *body, *answer;
    } cases[] = {
        // 2x = 3y + 1 with bounds: the relaxation's first point is rational.
        {"(assert (= (* 2 x) (+ (* 3 y) 1)))(assert (<= 0 x 40))(assert (<= 0 y))(assert (<= 0 z))"
         "(assert (= (+ x y z) 17))(check-sat)",
         "sat\n"},
        // 2x + 3y = 1 and x - y >= 1 with 5x <= 12: x = 2, y = -1.
        {"(assert (>= (+ (* 2 x) (* 3 y)) 1))(assert (<= (+ (* 2 x) (* 3 y)) 1))(assert (>= (- x y) 1))"
         "(assert (<= (* 5 x) 12))(check-sat)",
         "sat\n"},
        // 3x + 5y in [1, 2] over non-negative x and y: no integer point.
        {"(assert (<= 1 (+ (* 3 x) (* 5 y))))(assert (<= (+ (* 3 x) (* 5 y)) 2))(assert (<= 0 x))(assert (<= 0 y))"
         "(assert (<= x 10))(check-sat)",
         "unsat\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        const std::string script = std::string(header) + c.body;
        ASSERT_EQ(c.answer, solve(script, true, 0).answer);
        const Outcome plain = solve(script, false, 0);
        EXPECT_EQ(c.answer, plain.answer);
        const Outcome cuts = solve(script, false, 2);
        EXPECT_EQ(c.answer, cuts.answer);
        // The first point has a fraction: at least one lemma, of the kind
        // the option asks for (plain lemmas only without cuts), each logged.
        EXPECT_LE(1, plain.normal) << plain.log;
        EXPECT_EQ(0, plain.extended);
        EXPECT_LE(1, cuts.normal + cuts.extended) << cuts.log;
        for (const Outcome *o : {&plain, &cuts}) {
            EXPECT_NE(std::string::npos,
                      o->log.find("LAZ - non-integral solution found, determining constraints for B&B\n"))
                << o->log;
            EXPECT_NE(std::string::npos, o->log.find("LAZ - B&B clause is: ")) << o->log;
        }
        EXPECT_NE(std::string::npos,
                  plain.log.find("LAZ - building B&B clause from violated int var\nLAZ - found violated var: "))
            << plain.log;
    }
}

// Integer searches that branching on single variables never closes: rows
// that their bounds hold within a few values (remainders and quotients by
// constants, a thin strip with large coefficients) are split into their
// values and solved as equalities; a rational variable that an equality
// ties to integers counts as one, and rational equalities take the
// rational variables out of constraints that then hold over integers. Each script answers within a small step
// budget under each configuration (with interpolation, proofs of the
// branches are kept).
TEST(LaZLemmaSearch, BoundedRowsAndIntegralRationalsDecide)
{
    struct Case {
        const char *name, *script, *answer;
        bool with_proofs;
    } cases[] = {
        {"remainders of equal numbers",
         "(declare-fun a () Int)(declare-fun b () Int)(declare-fun y () Int)"
         "(assert (= a b))(assert (> y (mod a 2)))(assert (<= y (mod b 2)))",
         "unsat\n", true},
        {"a quotient in a strip of large coefficients",
         "(declare-fun i0 () Int)(declare-fun i2 () Int)"
         "(assert (and (< i2 0) (= (* 2 (div (- i2) 3)) (+ (* 65536 i0) (* 65535 i2) 1))))",
         "sat\n", true},
        {"an integral rational under a disjunction",
         "(declare-fun i0 () Int)(declare-fun i2 () Int)(declare-fun r0 () Real)(declare-fun r2 () Real)"
         "(assert (or (is_int r2) (< r2 r0)))(assert (= (to_real i2) (- r2)))"
         "(assert (< (+ r0 (to_real i0)) 3.5))(assert (> r2 (- 7.25)))",
         "sat\n", true},
        {"a difference of rationals that an equality makes an integer",
         "(declare-fun i1 () Int)(declare-fun q2 () Real)(declare-fun q3 () Real)"
         "(assert (= q3 (+ q2 (to_real i1))))(assert (or (not (is_int (- q2 q3))) (< q2 (- 10.0))))"
         "(assert (> q2 0.5))",
         "unsat\n", true},
        // under x > 10 the remainder would be 2.5: its integer part n - k q
        // is pinned off the integers, and splitting it refutes the branch
        // (branching on n and q alone walks off along the line)
        {"a remainder by a large constant that a rational pins",
         "(declare-fun x () Real)(declare-fun n () Int)"
         "(assert (= (ite (<= x 10.0) x 2.5) (to_real (mod n 10007))))",
         "sat\n", true},
        {"a remainder by a small constant that a rational pins",
         "(declare-fun x () Real)(declare-fun n () Int)"
         "(assert (= (ite (<= x 10.0) x 2.5) (to_real (mod n 23))))",
         "sat\n", true},
        {"a remainder past 2^40 that rationals pin off the integers",
         "(declare-fun x () Real)(declare-fun n () Int)"
         "(assert (= (+ x 0.5) (to_real (mod n 1000000000039))))(assert (is_int (* 2.0 x)))(assert (is_int x))",
         "unsat\n", true},
    };
    const std::vector<std::vector<std::pair<const char *, const char *>>> configurations = {
        {}, {{"theory.la.deduction_enabled", "false"}}, {{"interpolation", "true"}}};
    for (const Case &c : cases) {
        for (const auto &options : configurations) {
            const bool proofs = !options.empty() && std::string(options[0].first) == "interpolation";
            if (proofs && !c.with_proofs) {
                continue;
            }
            SCOPED_TRACE(std::string(c.name) + (options.empty() ? "" : std::string(", ") + options[0].first));
            ConfigurationSetter setter;
            setter.add_options();
            setter.set_option("model_generation", "true", ConfigurationSetter::ORIGIN_BY_NAME);
            for (const auto &[name, value] : options) {
                setter.set_option(name, value, ConfigurationSetter::ORIGIN_BY_NAME);
            }
            Configuration config;
            setter.apply_to(config);
            Environment env(config);
            qsol::testing::StepBudget budget(20000);
            env.set_termination_test(&budget);
            const std::string script = std::string("(set-logic QF_LIRA)") + c.script + "(check-sat)";
            EXPECT_EQ(c.answer, qsol::testing::run_script(env, script)) << budget.asked << " steps";
        }
    }
}

} // namespace
