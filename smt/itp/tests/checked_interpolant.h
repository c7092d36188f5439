#pragma once
// One interpolation query of the preprocessing campaigns, run and checked
// from outside: the groups' assertions (in the order given, each in group
// ga or gb) go to an interpolating environment under a step budget, which
// answers and prints the interpolant of ga against gb and of gb against
// ga; the answer is held against the default configuration's, and each
// interpolant I of X against Y against fresh default environments: X and
// not I unsatisfiable, I and Y unsatisfiable, and I read back where only
// the shared symbols are declared.
#include <gtest/gtest.h>

#include "smt/tests/script_run.h"

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qsol::itp_testing {

struct Query {
    std::string logic;
    std::string shared_decls; // the symbols both groups may read
    std::string local_decls;  // the symbols of one group only
    // the assertions in order: the group (true: ga) and the formula
    std::vector<std::pair<bool, std::string>> assertions;
    // options of every environment, and of the interpolating one alone
    // (beside interpolation=true)
    std::vector<std::pair<const char *, const char *>> options, itp_options;
};

using Options = std::vector<std::pair<const char *, const char *>>;

inline std::string run_with(const std::string &script, bool interpolation, long steps, const Options &options,
                            const Options &more = {})
{
    ConfigurationSetter setter;
    setter.add_options();
    setter.set_option("interpolation", interpolation ? "true" : "false", ConfigurationSetter::ORIGIN_BY_NAME);
    for (const Options *list : {&options, &more}) {
        for (auto [name, value] : *list) {
            setter.set_option(name, value, ConfigurationSetter::ORIGIN_BY_NAME);
        }
    }
    Configuration config;
    setter.apply_to(config);
    Environment env(config);
    env.get_term_manager().set_no_bool_arguments(false);
    qsol::testing::StepBudget budget(steps);
    env.set_termination_test(&budget);
    return qsol::testing::run_script(env, script);
}

inline std::string conjunction(const std::vector<std::pair<bool, std::string>> &assertions, bool group_a)
{
    std::string s = "(and true";
    for (const auto &[in_a, f] : assertions) {
        if (in_a == group_a) {
            s += " " + f;
        }
    }
    return s + ")";
}

// The interpolating run's answer ("sat", "unsat", or what it printed
// otherwise), its search stopped after `steps` termination tests (the
// default configuration's runs after ten times as many); every check is an
// expectation of the calling test.
inline std::string check_query(const Query &q, long steps)
{
    const long reference_steps = 10 * steps;
    const std::string decls = "(set-logic " + q.logic + ")" + q.shared_decls + q.local_decls;
    std::string script = decls;
    for (const auto &[in_a, f] : q.assertions) {
        script += "(assert (! " + f + (in_a ? " :interpolation-group ga))" : " :interpolation-group gb))");
    }
    const std::string plain = script + "(check-sat)";
    script += "(check-sat)(get-interpolant (ga))(get-interpolant (gb))";
    const std::string expected = run_with(plain, false, reference_steps, q.options);
    const std::string out = run_with(script, true, steps, q.options, q.itp_options);
    std::istringstream lines(out);
    std::string answer;
    std::getline(lines, answer);
    EXPECT_EQ(answer + "\n", expected) << "the interpolating configuration answers otherwise";
    if (answer != "unsat") {
        return answer;
    }
    const std::string a = conjunction(q.assertions, true), b = conjunction(q.assertions, false);
    for (const auto &[x, y] : {std::pair{a, b}, std::pair{b, a}}) {
        std::string itp;
        std::getline(lines, itp);
        EXPECT_FALSE(itp.empty() || itp.find("(error") == 0) << "no interpolant: " << itp;
        if (itp.empty() || itp.find("(error") == 0) {
            continue;
        }
        EXPECT_EQ(run_with(decls + "(assert " + x + ")(assert (not " + itp + "))(check-sat)", false, reference_steps,
                           q.options),
                  "unsat\n")
            << "its group does not imply " << itp;
        EXPECT_EQ(
            run_with(decls + "(assert " + y + ")(assert " + itp + ")(check-sat)", false, reference_steps, q.options),
            "unsat\n")
            << itp << " is consistent with the other group";
        const std::string shared =
            run_with("(set-logic " + q.logic + ")" + q.shared_decls + "(assert " + itp + ")(check-sat)", false,
                     reference_steps, q.options);
        EXPECT_TRUE(shared == "sat\n" || shared == "unsat\n") << itp << " names a symbol not shared: " << shared;
    }
    return answer;
}

} // namespace qsol::itp_testing
