// The BMC package's set-up services (see BmcSetup.h).
//
// The set-up commits the default-class layers to a fresh BE encoding, then
// (unless the cone of influence delays it) turns the boolean FSM into the
// BE FSM kept under "+8_be_fsm" and registers the SAT trace executors.
#include "checker/core/bmc/BmcSetup.h"

#include "checker/core/be/be.h"
#include "checker/core/bmc/bmcSimulate.h"
#include "checker/core/bmc/bmcTest.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/EncPkg.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/exec/SATTraceExecutor.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

constexpr char kInliningLayer[] = "inlining";
constexpr char kDetermLayer[] = "determ";

// Logs a fixed line (printed as a format: it must hold no '%').
void log_verbose(PellumEnv* env, const char* text) {
  if (opt_verbose_level_above(env, 0)) Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), text);
}

// The encoders are stored through their common base class.
BaseEnc* be_encoding(PellumEnv* env) { return static_cast<BaseEnc*>(PellumEnv_get_value(env, ENV_BE_ENCODER)); }

void commit_if_missing(BaseEnc* enc, const char* layer) {
  if (!BaseEnc_layer_occurs(enc, layer)) BaseEnc_commit_layer(enc, layer);
}

void destroy_be_fsm(PellumEnv* env) {
  if (!PellumEnv_has_value(env, ENV_BE_FSM)) return;
  BeFsm_destroy(static_cast<BeFsm*>(PellumEnv_remove_value(env, ENV_BE_FSM)));
}

void register_sat_executors(PellumEnv* env) {
  auto* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  auto* fsm = PellumEnv_get<BeFsm>(env, ENV_BE_FSM);
  auto* bdd_enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  if (traces == nullptr || fsm == nullptr || bdd_enc == nullptr) return;
  BeEnc* be_enc = BeFsm_get_be_encoding(fsm);
  TraceMgr_register_complete_trace_executor(traces, "sat", "SAT complete trace execution",
                                            SATCompleteTraceExecutor_create(fsm, be_enc, bdd_enc));
  TraceMgr_register_partial_trace_executor(traces, "sat", "SAT partial trace execution (no restart)",
                                           SATPartialTraceExecutor_create(fsm, be_enc, bdd_enc, false));
  TraceMgr_register_partial_trace_executor(traces, "sat_r", "SAT partial trace execution (restart)",
                                           SATPartialTraceExecutor_create(fsm, be_enc, bdd_enc, true));
}

}  // namespace

int Shell_check_bmc_setup(PellumEnv* env, std::FILE* err, bool forced) {
  const bool coi = get_cone_of_influence(env);
  if (CompileStatus_get_bmc_setup(env) != 0) return 0;
  if (CompileStatus_get_bmc_init(env) != 0 && coi && !forced) return 0;

  std::FILE* errors = StreamMgr_get_error_stream(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER));
  if (Compile_check_bool_model_built(env, errors, forced) != 0) return 1;
  if (err == nullptr) return 1;
  std::fputs("Bmc must be setup before. Use the command \"", err);
  std::fputs(forced && coi ? "bmc_setup -f\" as Cone Of Influence is enabled.\n" : "bmc_setup\".\n", err);
  return 1;
}

void Shell_bmc_init(PellumEnv* env) {
  if (CompileStatus_get_bmc_init(env) != 0) return;
  log_verbose(env, "Initializing the BMC package... \n");
  Be_pkg_init();

  // After a quit that kept the encodings, the BE encoding of the earlier
  // set-up is still there (and may be shared by the properties' FSMs): it
  // is kept, and only the layers it lacks are committed.
  Enc_ensure_be_encoding(env);
  Bmc_Simulate_reset(env);
  CompileStatus_set_bmc_init(env);
}

void Shell_bmc_build_be_fsm(PellumEnv* env) {
  log_verbose(env, "Building the BMC FSM... \n");
  BaseEnc* enc = be_encoding(env);
  auto* bool_fsm = PellumEnv_get<BoolSexpFsm>(env, ENV_BOOL_FSM);
  if (enc == nullptr || bool_fsm == nullptr) {
    ErrorMgr_internal_error(
        PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "Shell_bmc_build_be_fsm: %s",
        enc == nullptr ? "the BE encoding has not been created" : "the boolean model has not been built");
  }
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  if (SymbTable_has_layer(st, kInliningLayer)) {
    if (SymbTable_has_layer(st, kDetermLayer)) commit_if_missing(enc, kDetermLayer);
    commit_if_missing(enc, kInliningLayer);
  }
  BeFsm* fsm = BeFsm_create_from_sexp_fsm(static_cast<BeEnc*>(enc), bool_fsm);
  destroy_be_fsm(env);
  PellumEnv_set_value(env, ENV_BE_FSM, fsm);
  log_verbose(env, "Done \n");
}

int Shell_bmc_setup(PellumEnv* env, bool forced) {
  Shell_bmc_init(env);
  if (get_cone_of_influence(env) && !forced) {
    log_verbose(env, "Construction of BE model is delayed due to use of COI\n");
    return 0;
  }
  Shell_bmc_build_be_fsm(env);
  register_sat_executors(env);
  CompileStatus_set_bmc_setup(env);
  return 0;
}

void Shell_bmc_quit(PellumEnv* env) {
  log_verbose(env, "Quitting the BMC package... \n");
  destroy_be_fsm(env);
  Be_pkg_quit();
  Bmc_Simulate_reset(env);
  Bmc_Test_reset_counter();
  log_verbose(env, "Done \n");
  CompileStatus_reset_bmc_init(env);
}
