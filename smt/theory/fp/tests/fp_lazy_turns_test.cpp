// The lazy bit-blasting solver (theory.fp.mode 0) where the engine's
// assignment makes a conjunction that the inner bit-level engine does not
// decide within its first conflicts: one that only the monotony of a
// rounded operation refutes, say, where the formula has easy assignments
// elsewhere, which the eager encoding of the whole formula reaches at once.
// The check leaves such a conjunction undecided once and asks the engine for
// another assignment, steered by an inner model of as many of its literals
// as the inner engine satisfies in turn and by a guard lemma over the first
// ones it could not satisfy together. Drawn scripts of that class must be
// answered within a budget of search steps with the eager solver's answer,
// with and without interpolation (which takes the lazy solver for mode 1
// too), a sat model satisfying every assertion.
#include "smt/tests/script_run.h"
#include "smt/theory/fp/tests/monotony_script.h"

#include <gtest/gtest.h>

#include <string>

namespace qsol {
namespace {

testing::CheckedRun run(const std::string &script, int mode, bool interpolation, long budget)
{
    Configuration config;
    config.model_generation = !interpolation;
    config.interpolation = interpolation;
    config.theory.fp.mode = mode;
    return testing::run_checked(config, script, budget);
}

// The budget counts termination polls (the encodings poll as they grow, the
// engines every hundred conflicts): these scripts ask up to about 3,000;
// without the turns the inner engine runs past any budget on about a
// quarter of them.
TEST(FpLazyTurns, DrawnConjunctionsOnlyMonotonyRefutesGiveWayToEasyOnes)
{
    for (unsigned seed = 1; seed <= 32; ++seed) {
        const std::string script = testing::monotony_script(seed);
        const testing::CheckedRun reference = run(script, 1, false, 0);
        ASSERT_EQ(reference.answer, "sat\n") << script;
        for (bool interpolation : {false, true}) {
            const testing::CheckedRun r = run(script, 0, interpolation, 12000);
            EXPECT_EQ(r.answer, reference.answer) << script << (interpolation ? " with interpolation" : "");
            EXPECT_EQ(r.false_assertion, "") << script;
        }
    }
}

} // namespace
} // namespace qsol
