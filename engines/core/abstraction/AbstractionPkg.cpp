// Life cycle of the Abstraction package.
// It owns the option abstraction_use_expression_as_predicate_name and the
// engines' CPU timers; the abstraction manager comes with the engines.
#include "engines/core/abstraction/AbstractionPkg.h"

#include "checker/core/opt/opt.h"
#include "engines/core/PkgLog.h"
#include "engines/core/abstraction/AbstractionTimers.h"

void Abstraction_Pkg_init(PellumEnv* env) {
  OptsHandler_register_bool_option(opt_handler(env),
                                   "abstraction_use_expression_as_predicate_name", false, true);
  Abstraction_init_timers(env);
  PkgLog_verbose(env, "Initializing the Abstraction package...\n");
}

void Abstraction_Pkg_quit(PellumEnv* env) {
  PkgLog_verbose(env, "Quitting the Abstraction package...\n");
  Abstraction_quit_timers(env);
  OptsHandler_remove_option(opt_handler(env), "abstraction_use_expression_as_predicate_name");
}
