// Life cycle of the Aig package.
// It owns the option smv2aig_new_encoding (the converter to and from AIGER comes with
// the engines).
#include "engines/core/aig/AigPkg.h"

#include "checker/core/opt/opt.h"

void Aig_Pkg_init(PellumEnv* env) {
  OptsHandler_register_bool_option(opt_handler(env), "smv2aig_new_encoding", false, true);
}

void Aig_Pkg_quit(PellumEnv* env) {
  OptsHandler_remove_option(opt_handler(env), "smv2aig_new_encoding");
}
