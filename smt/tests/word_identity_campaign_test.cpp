// A campaign over polynomial identities of words (the generator of
// tests/support/RandomWordIdentity.h): an expression of sums, differences,
// products, negations, complements and shifts by numerals against its
// expansion written back in another order and grouping, and the false twin
// with one monomial added. At small widths every script's answer is held
// against a search of all assignments; at 8 to 64 bits the identities must
// be answered within a budget of steps (before any search of the bits) and
// the model of each false twin must make its two sides differ, as the
// generator's own evaluation computes them. Every script runs in the
// default configuration, with the lazy bit-vector solver and with
// interpolation.
#include "smt/tests/script_run.h"
#include "tests/support/RandomWordIdentity.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace qsol;
using test_support::RandomWordIdentity;

namespace {

// The values of the variables in the reply to (get-value (a b ...)), in
// the form (_ bvN w); empty when the reply has no such value.
std::vector<std::uint64_t> model_values(const std::string &reply, int vars)
{
    std::vector<std::uint64_t> values;
    for (int v = 0; v < vars; ++v) {
        const std::string key = "(" + std::string(RandomWordIdentity::name(v)) + " (_ bv";
        const std::size_t at = reply.find(key);
        if (at == std::string::npos) {
            return {};
        }
        values.push_back(std::stoull(reply.substr(at + key.size())));
    }
    return values;
}

// What the script printed with models on, in a fresh environment whose
// option has the value.
std::string run_with_models(const char *option, const char *value, const std::string &script)
{
    Configuration config;
    qsol::testing::configure(config, {{option, value}, {"model_generation", "true"}});
    Environment env(config);
    return qsol::testing::run_script(env, script);
}

std::string get_value_command(int vars)
{
    std::string s = "(get-value (";
    for (int v = 0; v < vars; ++v) {
        s += std::string(v ? " " : "") + RandomWordIdentity::name(v);
    }
    return s + "))";
}

TEST(WordIdentityCampaign, SmallWidthsAgreeWithEveryAssignment)
{
    struct Shape {
        unsigned width;
        int vars;
    } shapes[] = {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {3, 4}, {5, 2}};
    for (const Shape &shape : shapes) {
        for (std::uint64_t seed = 1; seed <= 25; ++seed) {
            const RandomWordIdentity draw(seed * 7919 + shape.width, shape.width, shape.vars);
            for (bool identity : {true, false}) {
                const bool differs = draw.differs_somewhere(identity);
                // the generator's own promise: the identity holds, the twin fails
                ASSERT_EQ(differs, !identity) << "generator, width " << shape.width << ": " << draw.script(identity);
                const std::string expected = differs ? "sat\n" : "unsat\n";
                for (const auto &[option, value] : qsol::testing::word_configurations) {
                    EXPECT_EQ(expected, qsol::testing::run_script_with(option, value, draw.script(identity), 200000))
                        << "[" << option << "] " << draw.script(identity);
                }
                if (HasFailure()) {
                    return;
                }
            }
        }
    }
}

TEST(WordIdentityCampaign, WideIdentitiesAnswerAtOnceAndTwinsHaveModels)
{
    for (unsigned width : {8u, 16u, 32u, 64u}) {
        for (std::uint64_t seed = 1; seed <= 6; ++seed) {
            const int vars = 2 + static_cast<int>(seed % 3);
            const RandomWordIdentity draw(seed * 104729 + width, width, vars);
            for (const auto &[option, value] : qsol::testing::word_configurations) {
                long steps = 0;
                EXPECT_EQ("unsat\n", qsol::testing::run_script_with(option, value, draw.script(true), 2000, &steps))
                    << "[" << option << "] " << steps << " steps: " << draw.script(true);
                const std::string reply = run_with_models(option, value, draw.script(false) + get_value_command(vars));
                ASSERT_EQ(reply.substr(0, 4), "sat\n") << "[" << option << "] " << draw.script(false);
                const std::vector<std::uint64_t> at = model_values(reply, vars);
                ASSERT_EQ(at.size(), static_cast<std::size_t>(vars)) << reply;
                EXPECT_TRUE(draw.differs(false, at)) << "[" << option << "] model " << reply << draw.script(false);
            }
            if (HasFailure()) {
                return;
            }
        }
    }
}

} // namespace
