// Core initialisation: the fixed order in which the base packages come up
// and go down, the layer packages handed over by the program, and reset.
//
// Init: base packages, then layer inits first to last. Quit: layer quits
// last to first, then base packages in their own quit order, then the tool
// identity. Reset keeps the long-lived base packages (streams, logger, unique
// strings, options, error manager, commands, timers) and restarts the rest.
#include "checker/core/cinit/CoreInit.h"

#include <cstdint>
#include <vector>

#include "checker/core/cinit/ToolIdentity.h"
#include "checker/core/cinit/cinitEnv.h"
#include "checker/core/bmc/BmcPkg.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/CompilePkg.h"
#include "checker/core/dd/DdPkg.h"
#include "checker/core/enc/EncPkg.h"
#include "checker/core/hrc/HrcPkg.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/parser/ParserPkg.h"
#include "checker/core/prop/PropPkg.h"
#include "checker/core/set/set.h"
#include "checker/core/simulate/SimulatePkg.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/EnvTimers.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/WffPkg.h"

namespace {

// None of these keys begins with '+', so the two values land in the hashed table of the
// environment and not in a fixed slot. The last three name flags, which live in a table of their
// own.
constexpr char kInitFunsKey[] = "_pellum_core_init_funs_";
constexpr char kInitFunsNumKey[] = "_pellum_core_init_funs_num_";
constexpr char kCoreInitFlag[] = "_pellum_core_init_";
constexpr char kExitingFlag[] = "_pellum_core_exiting_";
constexpr char kFinalQuitFlag[] = "_pellum_core_final_quit_";

using PairTable = std::vector<PellumCoreInitPair>;

// Null when PellumCore_init was given no pairs, or once PellumCore_quit has removed the table; the
// two loops below then do nothing.
const PairTable* layer_pairs(PellumEnv* env) {
  return static_cast<const PairTable*>(PellumEnv_get_value(env, kInitFunsKey));
}

// A pair may leave either function null, and that half is skipped. For a table A, B, C the inits
// run A, B, C and quit_layer_packages runs C, B, A, so a package quits while those listed before
// it are still up.
void init_layer_packages(PellumEnv* env) {
  if (const PairTable* pairs = layer_pairs(env)) {
    for (const PellumCoreInitPair& p : *pairs) {
      if (p.init != nullptr) p.init(env);
    }
  }
}

void quit_layer_packages(PellumEnv* env) {
  if (const PairTable* pairs = layer_pairs(env)) {
    for (auto it = pairs->rbegin(); it != pairs->rend(); ++it) {
      if (it->quit != nullptr) it->quit(env);
    }
  }
}

// Reads the option handler, so it is usable only between Opt_Pkg_init and Opt_Pkg_quit. Code that
// wants the level later in a shutdown must ask beforehand and keep the answer.
bool verbose_above(PellumEnv* env, int level) {
  return opt_verbose_level_above(cinit::options(env), level);
}

// Logs a fixed line (printed as a format: it must hold no '%').
void log_above(PellumEnv* env, int level, const char* text) {
  if (verbose_above(env, level)) Logger_log(cinit::logger(env), text);
}

}  // namespace

void Empty_core_pkg_init(PellumEnv* /*env*/) {}
void Empty_core_pkg_quit(PellumEnv* /*env*/) {}

void PellumCore_init(PellumEnv* env, const PellumCoreInitPair* pairs, int count) {
  if (count > 0 && pairs != nullptr) {
    // The environment holds this heap copy, so the caller's array need not outlive the call. It
    // stays in place across resets, which replay the same pairs, until PellumCore_quit deletes it.
    auto* table = new PairTable(pairs, pairs + count);
    PellumEnv_set_value(env, kInitFunsKey, table);
    PellumEnv_set_value(env, kInitFunsNumKey,
                        reinterpret_cast<void*>(static_cast<std::intptr_t>(count)));
  }
  PellumCore_init_base_packages(env);
  init_layer_packages(env);
  // Set last, so on a first start-up the package inits still see the flag unset.
  PellumEnv_set_flag(env, kCoreInitFlag, true);
}

void PellumCore_quit(PellumEnv* env) {
  // Raised before the first quit runs, so that every package can tell this from a reset through
  // PellumCore_is_final_quit.
  PellumEnv_set_flag(env, kFinalQuitFlag, true);
  quit_layer_packages(env);
  // The table can go only now, because quit_layer_packages walks it. When no pairs were stored the
  // removal yields null and the delete does nothing.
  delete static_cast<PairTable*>(PellumEnv_remove_value(env, kInitFunsKey));
  PellumEnv_remove_value(env, kInitFunsNumKey);
  PellumCore_quit_base_packages(env);
  PellumCore_free_identity();
  // Flags can still be changed with the base packages gone, since the environment itself keeps
  // them.
  PellumEnv_set_flag(env, kCoreInitFlag, false);
  PellumEnv_remove_flag(env, kFinalQuitFlag);
}

void PellumCore_quit_at_exit(PellumEnv* env) {
  // Worked out before PellumCore_quit, which takes the options down. One of the three conditions
  // is enough to keep full freeing; if none holds, the exiting flag turns PellumCore_release into
  // a no-op.
  const bool keep = PELLUM_BUILD_CHECKS_LEAKS || PellumEnv_get_flag(env, CMD_FLAG_QUIT_FREES) || verbose_above(env, 0);
  if (!keep) PellumEnv_set_flag(env, kExitingFlag, true);
  PellumCore_quit(env);
}

bool PellumCore_is_exiting(PellumEnv* env) { return PellumEnv_get_flag(env, kExitingFlag); }

bool PellumCore_is_final_quit(PellumEnv* env) { return PellumEnv_get_flag(env, kFinalQuitFlag); }

void PellumCore_reset(PellumEnv* env) {
  // Neither the deinit nor the reinit sequence touches the logger package, so this pointer stays
  // valid to the end of the reset.
  Logger* logger = cinit::logger(env);
  if (verbose_above(env, 1)) {
    Logger_log(logger, "Shutting down the system...\n");
    Logger_inc_indent_size(logger);
  }
  // The pair table is left in the environment here, unlike in PellumCore_quit, so
  // init_layer_packages below restarts the same packages. The "_pellum_core_init_" flag also stays
  // as it was.
  quit_layer_packages(env);
  PellumCore_deinit_base_packages(env);
  log_above(env, 1, "Shutdown completed, rebooting the system...\n");
  PellumCore_reinit_base_packages(env);
  init_layer_packages(env);
  if (verbose_above(env, 1)) {
    Logger_log(logger, "The system is now up and ready\n");
    Logger_dec_indent_size(logger);
  }
}

// A package added here needs its place in PellumCore_quit_base_packages too, and in the deinit and
// reinit sequences if a reset is to restart it.
void PellumCore_init_base_packages(PellumEnv* env) {
  Utils_install_oom_handler();
  Cmd_set_history_file(nullptr);
  StreamMgr_Pkg_init(env);
  Logger_Pkg_init(env);
  UStringMgr_Pkg_init(env);
  Opt_Pkg_init(env);
  ErrorMgr_Pkg_init(env);
  node_pkg_init(env);
  Set_Pkg_init(env);
  WordNumber_init(env);
  Cmd_Pkg_init(env);
  Prop_Pkg_init(env);
  Parser_Pkg_init(env);
  Hrc_Pkg_init(env);
  Wff_Pkg_init(env);
  Compile_pkg_init(env);
  Dd_Pkg_init(env);
  Enc_init_encodings(env);
  Empty_core_pkg_init(env);
  Bmc_init_opt(env);
  Trace_pkg_init(env);
  EnvTimers_Pkg_init(env);
  Simulate_Pkg_init(env);
}

// The order is not the mirror of the init sequence: Prop_Pkg comes up before Parser_Pkg and also
// quits before it. Don't derive one list from the other.
void PellumCore_quit_base_packages(PellumEnv* env) {
  EnvTimers_Pkg_quit(env);
  Trace_pkg_quit(env);
  Prop_Pkg_quit(env);
  Shell_bmc_quit(env);
  Enc_quit_encodings(env);
  Wff_Pkg_quit(env);
  Parser_Pkg_quit(env);
  Compile_pkg_quit(env);
  Hrc_Pkg_quit(env);
  Simulate_Pkg_quit(env);
  Cmd_Pkg_quit(env);
  Dd_Pkg_quit(env);
  WordNumber_quit(env);
  Set_Pkg_quit(env);
  node_pkg_quit(env);

  // The options die with the next steps: decide about the farewell now.
  const bool say_goodbye = verbose_above(env, 0);
  ErrorMgr_Pkg_quit(env);
  Opt_Pkg_quit(env);
  UStringMgr_Pkg_quit(env);
  // Printed with the options already gone but the streams still up, which is why
  // StreamMgr_Pkg_quit comes last.
  if (say_goodbye) StreamMgr_print_error(cinit::streams(env), "\nSuccessful termination\n");
  Cmd_close_history_file();
  Logger_Pkg_quit(env);
  StreamMgr_Pkg_quit(env);
}

// This sequence has its own order as well: Compile quits before Wff here, after it in the final
// quit.
void PellumCore_deinit_base_packages(PellumEnv* env) {
  Trace_pkg_quit(env);
  Prop_Pkg_quit(env);
  Shell_bmc_quit(env);
  Simulate_Pkg_quit(env);
  Empty_core_pkg_quit(env);
  Enc_quit_encodings(env);
  Compile_pkg_quit(env);
  Wff_Pkg_quit(env);
  Hrc_Pkg_quit(env);
  Parser_Pkg_quit(env);
  // Kept in a variable so that the opening text and its closing "Done" are either both logged or
  // both left out.
  const bool verbose = verbose_above(env, 2);
  if (verbose) Logger_log(cinit::logger(env), "Clearing DD and node packages....");
  Dd_Pkg_quit(env);
  WordNumber_quit(env);
  Set_Pkg_quit(env);
  node_pkg_quit(env);
  if (verbose) Logger_log(cinit::logger(env), "Done\n");
}

// Nodes, sets and word numbers return first, as they were the last to go down. Prop_Pkg_init runs
// after the encodings here, whereas at start-up it runs before the parser.
void PellumCore_reinit_base_packages(PellumEnv* env) {
  node_pkg_init(env);
  Set_Pkg_init(env);
  WordNumber_init(env);
  log_above(env, 2, "Restarting the compiler....\n");
  Parser_Pkg_init(env);
  Hrc_Pkg_init(env);
  Wff_Pkg_init(env);
  Compile_pkg_init(env);
  log_above(env, 2, "Done\n");
  log_above(env, 2, "Restarting the DD manager....");
  Dd_Pkg_init(env);
  OptsHandler* opts = cinit::options(env);
  DDMgr* dd = PellumEnv_get<DDMgr>(env, ENV_DD_MGR);
  // The options survive a reset but the DD package has just been started anew, so the reordering
  // choice is applied to its manager again. Without a manager the step is skipped.
  if (dd != nullptr && OptsHandler_get_bool_option_value(opts, OPT_DYNAMIC_REORDER)) {
    dd_autodyn_enable(dd, OptsHandler_get_enum_option_value(opts, OPT_REORDER_METHOD));
  }
  Enc_init_encodings(env);
  Empty_core_pkg_init(env);
  Prop_Pkg_init(env);
  Trace_pkg_init(env);
  Simulate_Pkg_init(env);
  log_above(env, 2, "Done\n");
}
