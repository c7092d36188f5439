// The safety-analysis options and their command-line flags.
//
// The options are registered once per options handler, guarded by the
// private boolean "__sa_options_initialized__". Turning Tressel or Ferlan mode
// on also makes the XML dumper the default trace plug-in.
#include "safety/core/sa/SaPkg.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "checker/core/bmc/BmcSetup.h"
#include "checker/core/cinit/Cmdline.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/fault_ext/task/FerlanTask.h"
#include "safety/core/fault_ext/task/TaskMonitors.h"
#include "safety/core/fault_ext/task/TresselTask.h"
#include "safety/core/sa/SaTaskAdapters.h"
#include "safety/core/sa/saEventOrder.h"

#include <cstdlib>
#include <utility>

namespace {

constexpr char kSaGuard[] = "__sa_options_initialized__";

bool already_registered(OptsHandler* opts) {
  return OptsHandler_is_option_registered(opts, kSaGuard) &&
         OptsHandler_get_bool_option_value(opts, kSaGuard);
}

// Environment key of the XML dumper's plug-in number plus one, stored by the
// trace package.
constexpr char kXmlDumperKey[] = "env_trace_xml_dumper";

// sa_tressel and sa_ferlan: switching the mode on (set or reset to "1")
// selects the XML dumper as the default trace plug-in; the change is accepted
// when that selection is. Every other change is accepted as it is.
bool sa_mode_trigger(OptsHandler* opts, const char* /*name*/, const char* value,
                     Trigger_Action action, void* arg) {
  const bool set_or_reset = action == ACTION_SET || action == ACTION_RESET;
  if (!set_or_reset || value == nullptr || std::strcmp(value, "1") != 0) return true;
  auto* env = static_cast<PellumEnv*>(arg);
  const auto stored = reinterpret_cast<std::intptr_t>(PellumEnv_get_value(env, kXmlDumperKey));
  return OptsHandler_set_int_option_value(opts, OPT_DEFAULT_TRACE_PLUGIN, static_cast<int>(stored) - 1);
}

void sa_flag(const char* flag, const char* arg, const char* option, const char* help) {
  PellumCore_add_cmdline_option(flag, help, arg, option, true, false, nullptr, nullptr);
}

}  // namespace

void Sa_Pkg_init(PellumEnv* env) {
  Sa_init_opt(env);
  static CompileOrderStep order_step = sa_order_variables_before_model;
  Compile_set_order_step(env, &order_step);
}

void Sa_Pkg_quit(PellumEnv* env) {
  Compile_set_order_step(env, nullptr);
  sa_forget_event_order(env);
  Sa_uninstall_task(env);
  Tressel_reset_monitors();
  Tressel_free_task();
  Ferlan_reset_monitors();
  Ferlan_free_task();
}

bool Sa_init_opt(PellumEnv* env) {
  OptsHandler* opts = opt_handler(env);
  if (already_registered(opts)) return true;

  OptsHandler_register_bool_option(opts, "sa_ft_layering", false, true);
  OptsHandler_register_bool_option(opts, "sa_ft_dcoi", false, true);
  OptsHandler_register_bool_option(opts, "sa_fmea_compact", false, true);
  OptsHandler_register_generic_option(opts, "sa_fm_file", "", true);
  OptsHandler_register_bool_option(opts, "sa_tressel", false, true);
  OptsHandler_add_option_trigger(opts, "sa_tressel", sa_mode_trigger, env);
  OptsHandler_register_generic_option(opts, "sa_tressel_task_file", nullptr, true);
  OptsHandler_register_bool_option(opts, "sa_ferlan", false, true);
  OptsHandler_add_option_trigger(opts, "sa_ferlan", sa_mode_trigger, env);
  OptsHandler_register_generic_option(opts, "sa_ferlan_task_file", nullptr, true);
  Sa_add_cmdline_options();
  return OptsHandler_register_bool_option(opts, kSaGuard, true, false);
}

void Sa_add_cmdline_options() {
  sa_flag("-vars_order", "t", OPT_VARS_ORDER_TYPE,
          "sets the default static variable order to type \"t\" (sa package only)");
  sa_flag("-sa_ft_layering", nullptr, "sa_ft_layering",
          "enables use of layered fault tree computation (sa package)");
  sa_flag("-sa_ft_dcoi", nullptr, "sa_ft_dcoi", "enables use of DCOI fault tree computation (sa package)");
  sa_flag("-sa_fmea_compact", nullptr, "sa_fmea_compact",
          "enables generation of non-redundant fmea tables (sa package)");
  sa_flag("-sa_fm_file", "f", "sa_fm_file", "sets failure mode file to \"f\" (sa package)");
  sa_flag("-sa_tressel", nullptr, "sa_tressel", "enables TRESSEL toolset compatibility (sa package)");
  sa_flag("-sa_tressel_task", "f", "sa_tressel_task_file",
          "reads TRESSEL task information from file \"f\" (sa package)");
  sa_flag("-sa_ferlan", nullptr, "sa_ferlan", "enables FERLAN toolset compatibility (sa package)");
  sa_flag("-sa_ferlan_task", "f", "sa_ferlan_task_file",
          "reads FERLAN task information from file \"f\" (sa package)");
}

// ---------------------------------------------------------------------------
// Mode check and option accessors

int Sa_check_mode_options(PellumEnv* env) {
  OptsHandler* opts = opt_handler(env);
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  if (Sa_opt_get_tressel(opts) && Sa_opt_get_ferlan(opts)) {
    StreamMgr_print_error(streams, "Error: TRESSEL and FERLAN modes are mutually incompatible\n");
    return 1;
  }
  if (Sa_opt_get_ferlan(opts) && Sa_opt_get_ft_dcoi(opts)) {
    StreamMgr_print_error(streams, "Error: option \"sa_ft_dcoi\" not allowed in FERLAN mode\n");
    return 1;
  }
  return 0;
}

namespace {
const char* get_text(OptsHandler* opts, const char* name) {
  return OptsHandler_get_string_option_value(opts, name);
}
bool get_bool(OptsHandler* opts, const char* name) { return OptsHandler_get_bool_option_value(opts, name); }
bool set_bool(OptsHandler* opts, const char* name, bool v) {
  return OptsHandler_set_bool_option_value(opts, name, v);
}
}  // namespace

const char* Sa_opt_get_tressel_task_file(OptsHandler* opts) { return get_text(opts, "sa_tressel_task_file"); }
const char* Sa_opt_get_ferlan_task_file(OptsHandler* opts) { return get_text(opts, "sa_ferlan_task_file"); }
const char* Sa_opt_get_fm_file(OptsHandler* opts) { return get_text(opts, "sa_fm_file"); }
bool Sa_opt_set_tressel_task_file(OptsHandler* opts, const char* text) {
  return OptsHandler_set_option_value(opts, "sa_tressel_task_file", text);
}
bool Sa_opt_set_ferlan_task_file(OptsHandler* opts, const char* text) {
  return OptsHandler_set_option_value(opts, "sa_ferlan_task_file", text);
}
bool Sa_opt_set_fm_file(OptsHandler* opts, const char* text) {
  return OptsHandler_set_option_value(opts, "sa_fm_file", text);
}
bool Sa_opt_reset_tressel_task_file(OptsHandler* opts) {
  return OptsHandler_reset_option_value(opts, "sa_tressel_task_file");
}
bool Sa_opt_reset_ferlan_task_file(OptsHandler* opts) {
  return OptsHandler_reset_option_value(opts, "sa_ferlan_task_file");
}
bool Sa_opt_reset_fm_file(OptsHandler* opts) { return OptsHandler_reset_option_value(opts, "sa_fm_file"); }
bool Sa_opt_get_tressel(OptsHandler* opts) { return get_bool(opts, "sa_tressel"); }
bool Sa_opt_get_ferlan(OptsHandler* opts) { return get_bool(opts, "sa_ferlan"); }
bool Sa_opt_get_fmea_compact(OptsHandler* opts) { return get_bool(opts, "sa_fmea_compact"); }
bool Sa_opt_get_ft_dcoi(OptsHandler* opts) { return get_bool(opts, "sa_ft_dcoi"); }
bool Sa_opt_get_ft_layering(OptsHandler* opts) { return get_bool(opts, "sa_ft_layering"); }
bool Sa_opt_set_tressel(OptsHandler* opts) { return set_bool(opts, "sa_tressel", true); }
bool Sa_opt_set_ferlan(OptsHandler* opts) { return set_bool(opts, "sa_ferlan", true); }
bool Sa_opt_set_fmea_compact(OptsHandler* opts) { return set_bool(opts, "sa_fmea_compact", true); }
bool Sa_opt_set_ft_dcoi(OptsHandler* opts) { return set_bool(opts, "sa_ft_dcoi", true); }
bool Sa_opt_set_ft_layering(OptsHandler* opts) { return set_bool(opts, "sa_ft_layering", true); }
bool Sa_opt_unset_tressel(OptsHandler* opts) { return set_bool(opts, "sa_tressel", false); }
bool Sa_opt_unset_ferlan(OptsHandler* opts) { return set_bool(opts, "sa_ferlan", false); }
bool Sa_opt_unset_fmea_compact(OptsHandler* opts) { return set_bool(opts, "sa_fmea_compact", false); }
bool Sa_opt_unset_ft_dcoi(OptsHandler* opts) { return set_bool(opts, "sa_ft_dcoi", false); }
bool Sa_opt_unset_ft_layering(OptsHandler* opts) { return set_bool(opts, "sa_ft_layering", false); }
bool Sa_opt_is_tressel_mode(OptsHandler* opts) { return Sa_opt_get_tressel(opts) || !Sa_opt_get_ferlan(opts); }

// ---------------------------------------------------------------------------
// Preparation

namespace {

// Every layer of the model class that the boolean encoding holds and the
// BDD encoding does not, committed to the BDD encoding (names copied first:
// committing may rebuild the lists).
void commit_model_layers_to_bdd(PellumEnv* env) {
  if (!PellumEnv_has_value(env, ENV_BDD_ENCODER)) return;
  auto* bdd_enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  BaseEnc* bool_enc = BoolEncClient_get_bool_enc(bdd_enc);
  if (bdd_enc == nullptr || bool_enc == nullptr) return;
  SymbTable* st = BaseEnc_get_symb_table(bdd_enc);
  std::vector<std::string> names;
  if (SymbTableClassNames* layers = SymbTable_get_class_layer_names(st, nullptr); layers != nullptr) {
    for (const char* name : *layers) {
      if (BaseEnc_layer_occurs(bool_enc, name) && !BaseEnc_layer_occurs(bdd_enc, name)) names.emplace_back(name);
    }
  }
  for (const std::string& name : names) BaseEnc_commit_layer(bdd_enc, name.c_str());
}

}  // namespace

int Sa_prepare_analysis(PellumEnv* env, int kind, bool forced, bool history, bool future, bool guess) {
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  std::FILE* err = StreamMgr_get_error_stream(streams);
  switch (kind) {
    case SA_ENGINE_BDD:
      if (Compile_check_model_built(env, err, forced) != 0) return 1;
      if (!forced && (Compile_check_flat_model_built(env, err, true) != 0 ||
                      Compile_check_encoding_built(env, err) != 0)) {
        return 1;
      }
      break;
    case SA_ENGINE_BMC:
      if (Shell_check_bmc_setup(env, err, forced) != 0) return 1;
      break;
    case SA_ENGINE_SMT:
      if (!PellumEnv_get_flag(env, "env_qsol_is_built")) {
        StreamMgr_print_error(streams, "SMT model not built. Use the 'go_qsol' command.\n");
        return 1;
      }
      break;
    default: break;
  }
  // The bounded engines read their cut sets off the BDD encoding; a model
  // built by go_bmc may have its variables in the boolean encoding only.
  if (kind == SA_ENGINE_BMC || kind == SA_ENGINE_SMT) commit_model_layers_to_bdd(env);
  OptsHandler* opts = opt_handler(env);
  if (Sa_opt_is_tressel_mode(opts)) {
    if (Tressel_load_task(env) != 0) {
      StreamMgr_print_error(streams, "Error: the TRESSEL task file could not be read\n");
      return 1;
    }
    if (Sa_check_task_probabilities(env) != 0) return 1;
    // The future variables serve the backward cone-of-influence search of
    // the task's own engines; the cone-of-influence engine here searches
    // forward on the history variables, so only those and the guess
    // variables are added.
    (void)future;
    const bool added = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
      if (kind != SA_ENGINE_NONE && history && !Tressel_history_vars_added(kind)) Tressel_add_history_vars(env, kind);
      if (kind != SA_ENGINE_NONE && guess && !Tressel_guess_vars_added(kind)) Tressel_add_guess_vars(env, kind);
    });
    if (!added) return 1;
  }
  if (Sa_opt_get_ferlan(opts)) {
    if (Ferlan_load_task(env) != 0) {
      StreamMgr_print_error(streams, "Error: the FERLAN task file could not be read\n");
      return 1;
    }
    const bool added = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
      if (kind != SA_ENGINE_NONE && history && !Ferlan_history_vars_added(kind)) Ferlan_add_history_vars(env, kind);
    });
    if (!added) return 1;
  }
  Sa_install_loaded_task(env);
  return 0;
}

void sa_report_unwind(PellumEnv* env, const char* internal_error) {
  if (Cmd_interrupt_pending()) return;
  StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "%s", internal_error);
}

// ---------------------------------------------------------------------------
// Integer sort

void sa_sort_ints(long* array, std::size_t n, SaIntCompare cmp, void* arg) {
  while (n > 15) {
    const long p = array[n / 2];
    std::size_t i = 0, j = n - 1;
    while (true) {
      while (cmp(array[i], p, arg) < 0) ++i;
      while (cmp(p, array[j], arg) < 0) --j;
      if (j > i) {
        std::swap(array[i], array[j]);
        ++i;
        continue;
      }
      break;
    }
    sa_sort_ints(array, i, cmp, arg);
    array += i;
    n -= i;
  }
  for (std::size_t a = 0; a + 1 < n; ++a) {
    std::size_t m = a;
    for (std::size_t b = a + 1; b < n; ++b) {
      if (cmp(array[b], array[m], arg) < 0) m = b;
    }
    std::swap(array[a], array[m]);
  }
}

long sa_compare_abs(long a, long b, void* /*arg*/) { return std::labs(a) - std::labs(b); }

int sa_compare_literal_arrays(const SaLiteralArray* a, const SaLiteralArray* b) {
  if (a->count != b->count) return a->count < b->count ? -1 : 1;
  for (unsigned long i = 0; i < a->count; ++i) {
    const long d = std::labs(a->items[i]) - std::labs(b->items[i]);
    if (d != 0) return d < 0 ? -1 : 1;
  }
  return 0;
}
