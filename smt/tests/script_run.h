#pragma once
// Runs an SMT-LIB 2 script in an environment, through a fresh script
// runner, and returns what the script printed.
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "smt/env/ConfigurationSetter.h"
#include "smt/env/Environment.h"
#include "smt/parser/SmtLib2Script.h"
#include "smt/tests/model_check.h"
#include "smt/tests/step_budget.h"

namespace qsol::testing {

inline std::string run_script(Environment &env, const std::string &script)
{
    std::ostringstream out;
    SmtLib2Script runner(env, out);
    std::istringstream in(script);
    runner.run(in);
    return out.str();
}

// Sets the options (names and values, set by name over the defaults; an
// empty name sets nothing) in config.
inline void configure(Configuration &config, std::initializer_list<std::pair<const char *, const char *>> settings)
{
    ConfigurationSetter setter;
    setter.add_options();
    for (auto [name, value] : settings) {
        if (*name) {
            setter.set_option(name, value, ConfigurationSetter::ORIGIN_BY_NAME);
        }
    }
    setter.apply_to(config);
}

// An environment configured as the command-line runner configures one, with
// the settings.
inline std::unique_ptr<Environment>
configured_environment(std::initializer_list<std::pair<const char *, const char *>> settings)
{
    Configuration config;
    configure(config, settings);
    auto env = std::make_unique<Environment>(config);
    env->get_term_manager().set_no_bool_arguments(false);
    return env;
}

// The configurations the word campaigns run each script under: the
// defaults, the lazy bit-vector solver, and interpolation.
inline const std::pair<const char *, const char *> word_configurations[] = {
    {"", ""}, {"theory.bv.eager", "false"}, {"interpolation", "true"}};

// What the script printed in a fresh environment whose option (set by name;
// an empty name keeps the defaults) has the value, the search stopped after
// `steps` termination tests; `asked`, when given, receives how many the
// search asked.
inline std::string run_script_with(const char *option, const char *value, const std::string &script, long steps,
                                   long *asked = nullptr)
{
    Configuration config;
    configure(config, {{option, value}});
    Environment env(config);
    StepBudget budget(steps);
    env.set_termination_test(&budget);
    std::string out = run_script(env, script);
    if (asked) {
        *asked = budget.asked;
    }
    return out;
}

// What a script printed in a fresh environment of the configuration, the
// search stopped after `steps` termination tests (0: never), and, where it
// printed sat in an environment that makes models, the text of the first
// assertion false in the model (or the error met reading the model).
struct CheckedRun {
    std::string answer;
    std::string false_assertion;
};

inline CheckedRun run_checked(const Configuration &config, const std::string &script, long steps)
{
    Environment env(config);
    StepBudget budget(steps);
    if (steps > 0) {
        env.set_termination_test(&budget);
    }
    CheckedRun r{run_script(env, script), ""};
    if (r.answer == "sat\n" && config.model_generation) {
        try {
            env.model_begin();
            r.false_assertion = first_false_assertion(env);
        } catch (const Exception &e) {
            r.false_assertion = e.what();
        }
    }
    return r;
}

} // namespace qsol::testing
