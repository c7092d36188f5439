// The standard options of the base layer: their names, the package init and
// quit that register them, the code/text conversions of the enumerative ones,
// and the typed accessors every package reads its settings through
// (get_batch, opt_verbose_level_above, ...).
//
// Each accessor exists twice: taking the environment (the options handler is
// fetched from it) or taking the options handler itself.
#pragma once

#include <cstdio>

#include "checker/core/opt/OptsHandler.h"

// ---------------------------------------------------------------------------
// Names of the standard options, in registration order.
inline constexpr char OPT_OPEN_PATH[] = "open_path";
inline constexpr char OPT_PROGRAM_NAME[] = "program_name";
inline constexpr char OPT_PROGRAM_PATH[] = "program_path";
inline constexpr char OPT_INPUT_FILE[] = "input_file";
inline constexpr char OPT_PP_CPP_PATH[] = "pp_cpp_path";
inline constexpr char OPT_PP_M4_PATH[] = "pp_m4_path";
inline constexpr char OPT_SCRIPT_FILE[] = "script_file";
inline constexpr char OPT_QUIET_MODE[] = "quiet_mode";
inline constexpr char OPT_INPUT_ORDER_FILE[] = "input_order_file";
inline constexpr char OPT_OUTPUT_ORDER_FILE[] = "output_order_file";
inline constexpr char OPT_TRANS_ORDER_FILE[] = "trans_order_file";
inline constexpr char OPT_OUTPUT_FLATTEN_MODEL_FILE[] = "output_flatten_model_file";
inline constexpr char OPT_OUTPUT_BOOLEAN_MODEL_FILE[] = "output_boolean_model_file";
inline constexpr char OPT_OUTPUT_WORD_FORMAT[] = "output_word_format";
inline constexpr char OPT_BACKWARD_COMPATIBILITY[] = "backward_compatibility";
inline constexpr char OPT_TYPE_CHECKING_WARNING_ON[] = "type_checking_warning_on";
inline constexpr char OPT_VERBOSE_LEVEL[] = "verbose_level";
inline constexpr char OPT_DEFAULT_TRACE_PLUGIN[] = "default_trace_plugin";
inline constexpr char OPT_RUN_CPP[] = "run_cpp";
inline constexpr char OPT_PP_LIST[] = "pp_list";
inline constexpr char OPT_SHOWN_STATES[] = "shown_states";
inline constexpr char OPT_CHECK_FSM[] = "check_fsm";
inline constexpr char OPT_IGNORE_SPEC[] = "ignore_spec";
inline constexpr char OPT_IGNORE_COMPUTE[] = "ignore_compute";
inline constexpr char OPT_IGNORE_LTLSPEC[] = "ignore_ltlspec";
inline constexpr char OPT_IGNORE_PSLSPEC[] = "ignore_pslspec";
inline constexpr char OPT_IGNORE_INVAR[] = "ignore_invar";
inline constexpr char OPT_FORWARD_SEARCH[] = "forward_search";
inline constexpr char OPT_LTL_TABLEAU_FORWARD_SEARCH[] = "ltl_tableau_forward_search";
inline constexpr char OPT_USE_REACHABLE_STATES[] = "use_reachable_states";
inline constexpr char OPT_PRINT_REACHABLE[] = "print_reachable";
inline constexpr char OPT_ENABLE_REORDER[] = "enable_reorder";
inline constexpr char OPT_REORDER_METHOD[] = "reorder_method";
inline constexpr char OPT_DYNAMIC_REORDER[] = "dynamic_reorder";
inline constexpr char OPT_ENABLE_SEXP2BDD_CACHING[] = "enable_sexp2bdd_caching";
inline constexpr char OPT_BATCH[] = "batch";
inline constexpr char OPT_PARTITION_METHOD[] = "partition_method";
inline constexpr char OPT_CONJ_PART_THRESHOLD[] = "conj_part_threshold";
inline constexpr char OPT_IMAGE_CLUSTER_SIZE[] = "image_cluster_size";
inline constexpr char OPT_IWLS95PREORDER[] = "iwls95preorder";
inline constexpr char OPT_AFFINITY[] = "affinity";
inline constexpr char OPT_APPEND_CLUSTERS[] = "append_clusters";
inline constexpr char OPT_IGNORE_INIT_FILE[] = "ignore_init_file";
inline constexpr char OPT_AG_ONLY_SEARCH[] = "ag_only_search";
inline constexpr char OPT_CONE_OF_INFLUENCE[] = "cone_of_influence";
inline constexpr char OPT_LIST_PROPERTIES[] = "list_properties";
inline constexpr char OPT_PROP_PRINT_METHOD[] = "prop_print_method";
inline constexpr char OPT_PROP_NO[] = "prop_no";
inline constexpr char OPT_USE_FAIR_STATES[] = "use_fair_states";
inline constexpr char OPT_COUNTER_EXAMPLES[] = "counter_examples";
inline constexpr char OPT_TRACES_HIDING_PREFIX[] = "traces_hiding_prefix";
inline constexpr char OPT_BDD_ENCODE_WORD_BITS[] = "bdd_encode_word_bits";
inline constexpr char OPT_TRACES_REGEXP[] = "traces_regexp";
inline constexpr char OPT_ON_FAILURE_SCRIPT_QUITS[] = "on_failure_script_quits";
inline constexpr char OPT_WRITE_ORDER_DUMPS_BITS[] = "write_order_dumps_bits";
inline constexpr char OPT_USE_ANSI_C_DIV_OP[] = "use_ansi_c_div_op";
inline constexpr char OPT_VARS_ORDER_TYPE[] = "vars_order_type";
inline constexpr char OPT_BDD_STATIC_ORDER_HEURISTICS[] = "bdd_static_order_heuristics";
inline constexpr char OPT_SEXP_INLINING[] = "sexp_inlining";
inline constexpr char OPT_RBC_RBC2CNF_ALGORITHM[] = "rbc_rbc2cnf_algorithm";
inline constexpr char OPT_RBC_INLINING[] = "rbc_inlining";
inline constexpr char OPT_RBC_INLINING_LAZY[] = "rbc_inlining_lazy";
inline constexpr char OPT_SAT_SOLVER[] = "sat_solver";
inline constexpr char OPT_TRACES_SHOW_DEFINES[] = "traces_show_defines";
inline constexpr char OPT_TRACES_SHOW_DEFINES_WITH_NEXT[] = "traces_show_defines_with_next";
inline constexpr char OPT_CHECK_INVAR_STRATEGY[] = "check_invar_strategy";
inline constexpr char OPT_CHECK_INVAR_FORWARD_BACKWARD_HEURISTIC[] =
    "check_invar_forward_backward_heuristic";
inline constexpr char OPT_CHECK_INVAR_BDDBMC_HEURISTIC[] = "check_invar_bddbmc_heuristic";
inline constexpr char OPT_CHECK_INVAR_BDDBMC_THRESHOLD[] = "check_invar_bddbmc_threshold";
inline constexpr char OPT_DAGGIFIER_ENABLED[] = "daggifier_enabled";
inline constexpr char OPT_DAGGIFIER_COUNTER_THRESHOLD[] = "daggifier_counter_threshold";
inline constexpr char OPT_DAGGIFIER_DEPTH_THRESHOLD[] = "daggifier_depth_threshold";
inline constexpr char OPT_DAGGIFIER_STATISTICS[] = "daggifier_statistics";
inline constexpr char OPT_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM[] =
    "oreg_justice_emptiness_bdd_algorithm";
inline constexpr char OPT_USE_COI_SIZE_SORTING[] = "use_coi_size_sorting";
inline constexpr char OPT_DISABLE_SYNTACTIC_CHECKS[] = "disable_syntactic_checks";
inline constexpr char OPT_KEEP_SINGLE_VALUE_VARS[] = "keep_single_value_vars";
inline constexpr char OPT_DEFAULT_SIMULATION_STEPS[] = "default_simulation_steps";
inline constexpr char OPT_LTL2SMV_SINGLE_JUSTICE[] = "ltl2smv_single_justice";
inline constexpr char OPT_BOOLEAN_CONVERSION_USES_PREDICATE_NORMALIZATION[] =
    "boolean_conversion_uses_predicate_normalization";
// Names of options other packages or the user create, read by the shell.
inline constexpr char OPT_SHELL_CHAR[] = "shell_char";
inline constexpr char OPT_HISTORY_CHAR[] = "history_char";
inline constexpr char OPT_AUTOEXEC[] = "autoexec";

// Default of output_order_file.
inline constexpr char OPT_DEFAULT_OUTPUT_ORDER_FILE[] = "temp.ord";

// ---------------------------------------------------------------------------
// Package
// Creates the options handler, stores it in the environment and registers
// the standard options (and builds the input preprocessors table).
void Opt_Pkg_init(PellumEnv *env);
// Frees the preprocessors table, removes the handler and destroys it.
void Opt_Pkg_quit(PellumEnv *env);

// The options handler of the environment.
OptsHandler *opt_handler(PellumEnv *env);

// ---------------------------------------------------------------------------
// Code/text conversions. An unknown code is an internal error (exit 4).
const char *opt_check_invar_strategy_to_string(int code);
const char *opt_check_invar_fb_heuristic_to_string(int code);
const char *opt_check_invar_bddbmc_heuristic_to_string(int code);
const char *opt_reorder_method_to_string(int code);
const char *opt_el_algorithm_to_string(int code);
const char *opt_rbc2cnf_algorithm_to_string(int code);
const char *opt_partition_method_to_string(int code);
const char *opt_bdd_static_order_heuristics_to_string(int code);
const char *opt_vars_order_type_to_string(int code);

// Writes "Monolithic, Threshold, Iwls95CP".
void print_partition_method(std::FILE *out);

// output_order_file equals its default "temp.ord" (false when it has no value).
bool opt_is_default_order_file(OptsHandler *opts);

// pp_list: the filtered text is set (an empty text stays empty).
bool set_pp_list(PellumEnv *env, const char *value);
// The words of value that name an available preprocessor, joined by single
// blanks (a fresh malloc'd text).
char *opt_filter_pp_list(PellumEnv *env, const char *value);

// ---------------------------------------------------------------------------
// Typed accessors, listed in optAccessors.def; each exists taking the
// environment and taking the options handler.
#define OA_DECLARE(ret, fn, ...)                     \
  ret fn(PellumEnv *env __VA_OPT__(, ) __VA_ARGS__); \
  ret fn(OptsHandler *opts __VA_OPT__(, ) __VA_ARGS__);
#define OA_TEXT_GET(n, o) OA_DECLARE(const char *, get_##n)
#define OA_TEXT_SET(n, o) OA_DECLARE(bool, set_##n, const char *value)
#define OA_RESET(n, o) OA_DECLARE(bool, reset_##n)
#define OA_BOOL_GET(n, o) OA_DECLARE(bool, get_##n)
#define OA_BOOL_SET(n, o) OA_DECLARE(bool, set_##n)
#define OA_BOOL_UNSET(n, o) OA_DECLARE(bool, unset_##n)
#define OA_INT_GET(n, o) OA_DECLARE(int, get_##n)
#define OA_INT_SET(n, o) OA_DECLARE(bool, set_##n, int value)
#define OA_ENUM_GET(n, o) OA_DECLARE(int, get_##n)
#define OA_ENUM_SET(n, o, text) OA_DECLARE(bool, set_##n, int code)
#define OA_ENUM_SET_TEXT(n, o) OA_DECLARE(bool, set_##n, const char *value)
#define OA_ENUM_SET_VALUE(n, o, v) OA_DECLARE(bool, set_##n)
#define OA_ENUM_IS_VALUE(n, o, c) OA_DECLARE(bool, is_##n)
#define OA_ENUM_AS_TEXT(n, o, text) OA_DECLARE(const char *, get_##n##_as_string)
#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/opt/optAccessors.def"
#undef OA_TEXT_GET
#undef OA_TEXT_SET
#undef OA_RESET
#undef OA_BOOL_GET
#undef OA_BOOL_SET
#undef OA_BOOL_UNSET
#undef OA_INT_GET
#undef OA_INT_SET
#undef OA_ENUM_GET
#undef OA_ENUM_SET
#undef OA_ENUM_SET_TEXT
#undef OA_ENUM_SET_VALUE
#undef OA_ENUM_IS_VALUE
#undef OA_ENUM_AS_TEXT

// Tests on verbose_level: above (>), at_least (>=), below (<), at_most (<=),
// equals (==) n.
OA_DECLARE(bool, opt_verbose_level_above, int n)
OA_DECLARE(bool, opt_verbose_level_at_least, int n)
OA_DECLARE(bool, opt_verbose_level_below, int n)
OA_DECLARE(bool, opt_verbose_level_at_most, int n)
OA_DECLARE(bool, opt_verbose_level_equals, int n)

// trans_order_file has a value; output_order_file has its default.
OA_DECLARE(bool, has_trans_order_file)
OA_DECLARE(bool, is_default_order_file)
#undef OA_DECLARE

// Short spellings of the verbosity tests.
inline bool opt_verbose_level_gt(PellumEnv *env, int n) { return opt_verbose_level_above(env, n); }
inline bool opt_verbose_level_ge(PellumEnv *env, int n) {
  return opt_verbose_level_at_least(env, n);
}
inline bool opt_verbose_level_lt(PellumEnv *env, int n) { return opt_verbose_level_below(env, n); }
inline bool opt_verbose_level_le(PellumEnv *env, int n) {
  return opt_verbose_level_at_most(env, n);
}
inline bool opt_verbose_level_eq(PellumEnv *env, int n) { return opt_verbose_level_equals(env, n); }
inline bool opt_verbose_level_gt(OptsHandler *opts, int n) {
  return opt_verbose_level_above(opts, n);
}
inline bool opt_verbose_level_ge(OptsHandler *opts, int n) {
  return opt_verbose_level_at_least(opts, n);
}
inline bool opt_verbose_level_lt(OptsHandler *opts, int n) {
  return opt_verbose_level_below(opts, n);
}
inline bool opt_verbose_level_le(OptsHandler *opts, int n) {
  return opt_verbose_level_at_most(opts, n);
}
inline bool opt_verbose_level_eq(OptsHandler *opts, int n) {
  return opt_verbose_level_equals(opts, n);
}
