// Rounding-mode variables on every float solver: half-precision operations
// rounded by one to three RoundingMode variables, tied by equalities among
// themselves and with the five constants, read by the arithmetic operators,
// by casts from single precision and from words, by the conversions to
// words and by if-then-else terms choosing a mode (the generator of
// tests/support/RandomRoundingModeScript.h). Each drawn script must be
// answered without an error, with the same answer under the float modes 0,
// 1 and 2 (the last within a budget of search steps), and a sat answer's
// model must satisfy every assertion. A numeric literal converted with a
// mode that is not a constant is refused with the term manager's message,
// and the script goes on.
#include "smt/parser/SmtLib2Script.h"
#include "smt/tests/script_run.h"
#include "tests/support/RandomRoundingModeScript.h"

#include <gtest/gtest.h>

#include <string>

namespace qsol {
namespace {

using ScriptRun = testing::CheckedRun;

ScriptRun run(const std::string &script, int mode, long budget)
{
    Configuration config;
    config.model_generation = true;
    config.theory.fp.mode = mode;
    return testing::run_checked(config, script, budget);
}

TEST(FpRoundingModes, DrawnScriptsAgreeOnEverySolverAndTheirModelsHold)
{
    int sat = 0;
    int unsat = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        const std::string script = test_support::RandomRoundingModeScript(seed).problem();
        const ScriptRun reference = run(script, 1, 0);
        ASSERT_TRUE(reference.answer == "sat\n" || reference.answer == "unsat\n")
            << "seed " << seed << ": " << reference.answer << script;
        EXPECT_EQ(reference.false_assertion, "") << "seed " << seed << ": " << script;
        (reference.answer == "sat\n" ? sat : unsat)++;
        for (int mode : {0, 2}) {
            const ScriptRun r = run(script, mode, mode == 2 ? 20000 : 0);
            if (mode == 2 && (r.answer == "unknown\n" || r.answer.find("step budget spent") != std::string::npos)) {
                continue; // (a time-out is no answer)
            }
            EXPECT_EQ(r.answer, reference.answer) << "seed " << seed << ", mode " << mode << ": " << script;
            EXPECT_EQ(r.false_assertion, "") << "seed " << seed << ", mode " << mode << ": " << script;
        }
    }
    // the draws reach both answers
    EXPECT_GT(sat, 0);
    EXPECT_GT(unsat, 0);
}

// The conversion of a numeric literal rounds by a constant mode only: with
// a variable it is refused with the term manager's message, the assertion
// is not made, and the later commands answer.
TEST(FpRoundingModes, ALiteralConvertedByAVariableModeIsRefusedAndTheScriptGoesOn)
{
    const std::string script = "(set-logic QF_FP)(declare-fun r () RoundingMode)"
                               "(declare-fun x () (_ FloatingPoint 5 11))(assert (= r RNA))"
                               "(assert (fp.eq x ((_ to_fp 5 11) r 1.3)))"
                               "(assert (fp.eq x (fp.add r ((_ to_fp 5 11) RNE 1.0) ((_ to_fp 5 11) RNE 0.3))))"
                               "(check-sat)(get-value (r))";
    for (int mode : {0, 1, 2}) {
        const ScriptRun r = run(script, mode, 0);
        EXPECT_EQ(r.answer, "(error \"unsupported rounding mode: r (line: 1)\")\nsat\n((r RNA))\n") << "mode " << mode;
    }
}

} // namespace
} // namespace qsol
