#pragma once
// Runs an SMT-LIB 2 script in an environment, through a fresh script
// runner, and returns what the script printed.
#include <sstream>
#include <string>

#include "smt/env/Environment.h"
#include "smt/parser/SmtLib2Script.h"

namespace qsol::testing {

inline std::string run_script(Environment &env, const std::string &script)
{
    std::ostringstream out;
    SmtLib2Script runner(env, out);
    std::istringstream in(script);
    runner.run(in);
    return out.str();
}

} // namespace qsol::testing
