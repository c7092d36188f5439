// Life cycle of the Abstraction package.
// It owns the option abstraction_use_expression_as_predicate_name; the abstraction
// manager comes with the engines.
#include "engines/core/abstraction/AbstractionPkg.h"

#include "checker/core/opt/opt.h"
#include "engines/core/PkgLog.h"

void Abstraction_Pkg_init(PellumEnv* env) {
  OptsHandler_register_bool_option(opt_handler(env),
                                   "abstraction_use_expression_as_predicate_name", false, true);
  PkgLog_verbose(env, "Initializing the Abstraction package...\n");
}

void Abstraction_Pkg_quit(PellumEnv* env) {
  PkgLog_verbose(env, "Quitting the Abstraction package...\n");
  OptsHandler_remove_option(opt_handler(env), "abstraction_use_expression_as_predicate_name");
}
