// Life cycle of the Aig package: the option smv2aig_new_encoding, the
// converter of the model read from AIGER ("_aig2smv_"), and the export core.
#include "engines/core/aig/AigPkg.h"

#include <memory>

#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/opt/opt.h"
#include "engines/core/aig/Aig2Smv.h"
#include "engines/core/aig/Smv2Aig.h"

// Ties the package's option and any stored AIGER reader to the environment's life, and runs each
// export through a converter that lasts for one call.
void Aig_Pkg_init(PellumEnv* env) {
  OptsHandler_register_bool_option(opt_handler(env), "smv2aig_new_encoding", false, true);
}

void Aig_Pkg_quit(PellumEnv* env) {
  OptsHandler_remove_option(opt_handler(env), "smv2aig_new_encoding");
  // The key is set only if a reader was stored; it leaves the environment before Aig2Smv_destroy
  // runs.
  if (PellumEnv_has_value(env, AIG2SMV_ENV_KEY))
    PellumCore_release(env, static_cast<Aig2Smv*>(PellumEnv_remove_value(env, AIG2SMV_ENV_KEY)), Aig2Smv_destroy);
}

std::vector<std::string> Aig_write_aiger_model(PellumEnv* env, bool binary, const char* name, const char* dir,
                                               const char* prefix, const std::vector<Prop*>& props) {
  // Destruction also removes the symbol layer that Smv2Aig_create adds to the shared symbol table.
  const std::unique_ptr<Smv2Aig, void (*)(Smv2Aig*)> converter(
      Smv2Aig_create(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER), PellumEnv_get<BoolSexpFsm>(env, ENV_BOOL_FSM)),
      Smv2Aig_destroy);
  // With a name, props is ignored; without one, this converter only lends its encoder and model,
  // and each property gets its own.
  return Smv2Aig_write_props_to_files(converter.get(), binary, name, dir, prefix, props);
}
