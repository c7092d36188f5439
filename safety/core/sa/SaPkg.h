// Life cycle and options of the safety-analysis ("sa") package, the first
// core package of the safety layer, and the preparation step every analysis
// runs before it computes.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstddef>

class OptsHandler;

// Registers the safety-analysis options (once per options handler).
void Sa_Pkg_init(PellumEnv* env);
// Frees the task data loaded for the analyses.
void Sa_Pkg_quit(PellumEnv* env);

// Registers the options and, with them, their command-line flags; a second
// call on the same options handler does nothing. False when the registration
// guard could not be registered.
bool Sa_init_opt(PellumEnv* env);
// Registers the sa package's command-line flags.
void Sa_add_cmdline_options();

// 0 when the mode options agree; else the message on the error stream and 1.
int Sa_check_mode_options(PellumEnv* env);

// Option accessors.
const char* Sa_opt_get_tressel_task_file(OptsHandler* opts);
const char* Sa_opt_get_ferlan_task_file(OptsHandler* opts);
const char* Sa_opt_get_fm_file(OptsHandler* opts);
bool Sa_opt_set_tressel_task_file(OptsHandler* opts, const char* text);
bool Sa_opt_set_ferlan_task_file(OptsHandler* opts, const char* text);
bool Sa_opt_set_fm_file(OptsHandler* opts, const char* text);
bool Sa_opt_reset_tressel_task_file(OptsHandler* opts);
bool Sa_opt_reset_ferlan_task_file(OptsHandler* opts);
bool Sa_opt_reset_fm_file(OptsHandler* opts);
bool Sa_opt_get_tressel(OptsHandler* opts);
bool Sa_opt_get_ferlan(OptsHandler* opts);
bool Sa_opt_get_fmea_compact(OptsHandler* opts);
bool Sa_opt_get_ft_dcoi(OptsHandler* opts);
bool Sa_opt_get_ft_layering(OptsHandler* opts);
bool Sa_opt_set_tressel(OptsHandler* opts);
bool Sa_opt_set_ferlan(OptsHandler* opts);
bool Sa_opt_set_fmea_compact(OptsHandler* opts);
bool Sa_opt_set_ft_dcoi(OptsHandler* opts);
bool Sa_opt_set_ft_layering(OptsHandler* opts);
bool Sa_opt_unset_tressel(OptsHandler* opts);
bool Sa_opt_unset_ferlan(OptsHandler* opts);
bool Sa_opt_unset_fmea_compact(OptsHandler* opts);
bool Sa_opt_unset_ft_dcoi(OptsHandler* opts);
bool Sa_opt_unset_ft_layering(OptsHandler* opts);
bool Sa_opt_is_tressel_mode(OptsHandler* opts);

// Engine kinds of the preparation.
enum SaEngineKind { SA_ENGINE_BDD = 0, SA_ENGINE_BMC = 1, SA_ENGINE_SMT = 2, SA_ENGINE_NONE = 3 };

// Checks the model for the engine kind, loads the task file of the active
// mode and installs it for the analyses; 0 when the analysis may run.
int Sa_prepare_analysis(PellumEnv* env, int kind, bool forced, bool history, bool future, bool guess);
// What a command prints when its analysis unwound to its catch point: the
// command's internal-error text, unless an interrupt ended the analysis
// (the interrupt has said so itself).
void sa_report_unwind(PellumEnv* env, const char* internal_error);

// The package's small integer sort and its comparators.
using SaIntCompare = long (*)(long a, long b, void* arg);
void sa_sort_ints(long* array, std::size_t n, SaIntCompare cmp, void* arg);
long sa_compare_abs(long a, long b, void* arg);
struct SaLiteralArray {
  long* items;
  unsigned long count;
};
int sa_compare_literal_arrays(const SaLiteralArray* a, const SaLiteralArray* b);
