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

class PellumEnv;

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
// Typed accessors

// text options: get (stored text), set, reset
const char *get_pp_m4_path(PellumEnv *env);
const char *get_pp_m4_path(OptsHandler *opts);
bool set_pp_m4_path(PellumEnv *env, const char *value);
bool set_pp_m4_path(OptsHandler *opts, const char *value);
bool reset_pp_m4_path(PellumEnv *env);
bool reset_pp_m4_path(OptsHandler *opts);
const char *get_pp_cpp_path(PellumEnv *env);
const char *get_pp_cpp_path(OptsHandler *opts);
bool set_pp_cpp_path(PellumEnv *env, const char *value);
bool set_pp_cpp_path(OptsHandler *opts, const char *value);
bool reset_pp_cpp_path(PellumEnv *env);
bool reset_pp_cpp_path(OptsHandler *opts);
const char *get_output_boolean_model_file(PellumEnv *env);
const char *get_output_boolean_model_file(OptsHandler *opts);
bool set_output_boolean_model_file(PellumEnv *env, const char *value);
bool set_output_boolean_model_file(OptsHandler *opts, const char *value);
bool reset_output_boolean_model_file(PellumEnv *env);
bool reset_output_boolean_model_file(OptsHandler *opts);
const char *get_output_flatten_model_file(PellumEnv *env);
const char *get_output_flatten_model_file(OptsHandler *opts);
bool set_output_flatten_model_file(PellumEnv *env, const char *value);
bool set_output_flatten_model_file(OptsHandler *opts, const char *value);
bool reset_output_flatten_model_file(PellumEnv *env);
bool reset_output_flatten_model_file(OptsHandler *opts);
const char *get_trans_order_file(PellumEnv *env);
const char *get_trans_order_file(OptsHandler *opts);
bool set_trans_order_file(PellumEnv *env, const char *value);
bool set_trans_order_file(OptsHandler *opts, const char *value);
bool reset_trans_order_file(PellumEnv *env);
bool reset_trans_order_file(OptsHandler *opts);
const char *get_output_order_file(PellumEnv *env);
const char *get_output_order_file(OptsHandler *opts);
bool set_output_order_file(PellumEnv *env, const char *value);
bool set_output_order_file(OptsHandler *opts, const char *value);
bool reset_output_order_file(PellumEnv *env);
bool reset_output_order_file(OptsHandler *opts);
const char *get_input_order_file(PellumEnv *env);
const char *get_input_order_file(OptsHandler *opts);
bool set_input_order_file(PellumEnv *env, const char *value);
bool set_input_order_file(OptsHandler *opts, const char *value);
bool reset_input_order_file(PellumEnv *env);
bool reset_input_order_file(OptsHandler *opts);
const char *get_input_file(PellumEnv *env);
const char *get_input_file(OptsHandler *opts);
bool set_input_file(PellumEnv *env, const char *value);
bool set_input_file(OptsHandler *opts, const char *value);
bool reset_input_file(PellumEnv *env);
bool reset_input_file(OptsHandler *opts);
const char *get_program_path(PellumEnv *env);
const char *get_program_path(OptsHandler *opts);
bool set_program_path(PellumEnv *env, const char *value);
bool set_program_path(OptsHandler *opts, const char *value);
bool reset_program_path(PellumEnv *env);
bool reset_program_path(OptsHandler *opts);
const char *get_script_file(PellumEnv *env);
const char *get_script_file(OptsHandler *opts);
bool set_script_file(PellumEnv *env, const char *value);
bool set_script_file(OptsHandler *opts, const char *value);
bool reset_script_file(PellumEnv *env);
bool reset_script_file(OptsHandler *opts);
const char *get_program_name(PellumEnv *env);
const char *get_program_name(OptsHandler *opts);
bool set_program_name(PellumEnv *env, const char *value);
bool set_program_name(OptsHandler *opts, const char *value);
bool reset_program_name(PellumEnv *env);
bool reset_program_name(OptsHandler *opts);

// text options: get, set
const char *get_traces_regexp(PellumEnv *env);
const char *get_traces_regexp(OptsHandler *opts);
bool set_traces_regexp(PellumEnv *env, const char *value);
bool set_traces_regexp(OptsHandler *opts, const char *value);
const char *get_traces_hiding_prefix(PellumEnv *env);
const char *get_traces_hiding_prefix(OptsHandler *opts);
bool set_traces_hiding_prefix(PellumEnv *env, const char *value);
bool set_traces_hiding_prefix(OptsHandler *opts, const char *value);
const char *get_sat_solver(PellumEnv *env);
const char *get_sat_solver(OptsHandler *opts);
bool set_sat_solver(PellumEnv *env, const char *value);
bool set_sat_solver(OptsHandler *opts, const char *value);
const char *get_pp_list(PellumEnv *env);
const char *get_pp_list(OptsHandler *opts);

// boolean options
bool get_boolean_conversion_uses_predicate_normalization(PellumEnv *env);
bool get_boolean_conversion_uses_predicate_normalization(OptsHandler *opts);
bool set_boolean_conversion_uses_predicate_normalization(PellumEnv *env);
bool set_boolean_conversion_uses_predicate_normalization(OptsHandler *opts);
bool reset_boolean_conversion_uses_predicate_normalization(PellumEnv *env);
bool reset_boolean_conversion_uses_predicate_normalization(OptsHandler *opts);
bool get_ltl2smv_single_justice(PellumEnv *env);
bool get_ltl2smv_single_justice(OptsHandler *opts);
bool set_ltl2smv_single_justice(PellumEnv *env);
bool set_ltl2smv_single_justice(OptsHandler *opts);
bool reset_ltl2smv_single_justice(PellumEnv *env);
bool reset_ltl2smv_single_justice(OptsHandler *opts);
bool get_bdd_encode_word_bits(PellumEnv *env);
bool get_bdd_encode_word_bits(OptsHandler *opts);
bool set_bdd_encode_word_bits(PellumEnv *env);
bool set_bdd_encode_word_bits(OptsHandler *opts);
bool unset_bdd_encode_word_bits(PellumEnv *env);
bool unset_bdd_encode_word_bits(OptsHandler *opts);
bool reset_bdd_encode_word_bits(PellumEnv *env);
bool reset_bdd_encode_word_bits(OptsHandler *opts);
bool get_use_ansi_c_div_op(PellumEnv *env);
bool get_use_ansi_c_div_op(OptsHandler *opts);
bool unset_use_ansi_c_div_op(PellumEnv *env);
bool unset_use_ansi_c_div_op(OptsHandler *opts);
bool get_append_clusters(PellumEnv *env);
bool get_append_clusters(OptsHandler *opts);
bool set_append_clusters(PellumEnv *env);
bool set_append_clusters(OptsHandler *opts);
bool get_quiet_mode(PellumEnv *env);
bool get_quiet_mode(OptsHandler *opts);
bool set_quiet_mode(PellumEnv *env);
bool set_quiet_mode(OptsHandler *opts);
bool unset_quiet_mode(PellumEnv *env);
bool unset_quiet_mode(OptsHandler *opts);
bool get_keep_single_value_vars(PellumEnv *env);
bool get_keep_single_value_vars(OptsHandler *opts);
bool set_keep_single_value_vars(PellumEnv *env);
bool set_keep_single_value_vars(OptsHandler *opts);
bool unset_keep_single_value_vars(PellumEnv *env);
bool unset_keep_single_value_vars(OptsHandler *opts);
bool get_disable_syntactic_checks(PellumEnv *env);
bool get_disable_syntactic_checks(OptsHandler *opts);
bool set_disable_syntactic_checks(PellumEnv *env);
bool set_disable_syntactic_checks(OptsHandler *opts);
bool unset_disable_syntactic_checks(PellumEnv *env);
bool unset_disable_syntactic_checks(OptsHandler *opts);
bool get_use_coi_size_sorting(PellumEnv *env);
bool get_use_coi_size_sorting(OptsHandler *opts);
bool set_use_coi_size_sorting(PellumEnv *env);
bool set_use_coi_size_sorting(OptsHandler *opts);
bool unset_use_coi_size_sorting(PellumEnv *env);
bool unset_use_coi_size_sorting(OptsHandler *opts);
bool get_daggifier_statistics(PellumEnv *env);
bool get_daggifier_statistics(OptsHandler *opts);
bool set_daggifier_statistics(PellumEnv *env);
bool set_daggifier_statistics(OptsHandler *opts);
bool unset_daggifier_statistics(PellumEnv *env);
bool unset_daggifier_statistics(OptsHandler *opts);
bool get_daggifier_enabled(PellumEnv *env);
bool get_daggifier_enabled(OptsHandler *opts);
bool set_daggifier_enabled(PellumEnv *env);
bool set_daggifier_enabled(OptsHandler *opts);
bool unset_daggifier_enabled(PellumEnv *env);
bool unset_daggifier_enabled(OptsHandler *opts);
bool get_traces_show_defines_with_next(PellumEnv *env);
bool get_traces_show_defines_with_next(OptsHandler *opts);
bool set_traces_show_defines_with_next(PellumEnv *env);
bool set_traces_show_defines_with_next(OptsHandler *opts);
bool unset_traces_show_defines_with_next(PellumEnv *env);
bool unset_traces_show_defines_with_next(OptsHandler *opts);
bool get_traces_show_defines(PellumEnv *env);
bool get_traces_show_defines(OptsHandler *opts);
bool set_traces_show_defines(PellumEnv *env);
bool set_traces_show_defines(OptsHandler *opts);
bool unset_traces_show_defines(PellumEnv *env);
bool unset_traces_show_defines(OptsHandler *opts);
bool get_rbc_inlining_lazy(PellumEnv *env);
bool get_rbc_inlining_lazy(OptsHandler *opts);
bool set_rbc_inlining_lazy(PellumEnv *env);
bool set_rbc_inlining_lazy(OptsHandler *opts);
bool unset_rbc_inlining_lazy(PellumEnv *env);
bool unset_rbc_inlining_lazy(OptsHandler *opts);
bool get_rbc_inlining(PellumEnv *env);
bool get_rbc_inlining(OptsHandler *opts);
bool set_rbc_inlining(PellumEnv *env);
bool set_rbc_inlining(OptsHandler *opts);
bool unset_rbc_inlining(PellumEnv *env);
bool unset_rbc_inlining(OptsHandler *opts);
bool get_sexp_inlining(PellumEnv *env);
bool get_sexp_inlining(OptsHandler *opts);
bool set_sexp_inlining(PellumEnv *env);
bool set_sexp_inlining(OptsHandler *opts);
bool unset_sexp_inlining(PellumEnv *env);
bool unset_sexp_inlining(OptsHandler *opts);
bool get_use_reachable_states(PellumEnv *env);
bool get_use_reachable_states(OptsHandler *opts);
bool set_use_reachable_states(PellumEnv *env);
bool set_use_reachable_states(OptsHandler *opts);
bool unset_use_reachable_states(PellumEnv *env);
bool unset_use_reachable_states(OptsHandler *opts);
bool get_use_fair_states(PellumEnv *env);
bool get_use_fair_states(OptsHandler *opts);
bool set_use_fair_states(PellumEnv *env);
bool set_use_fair_states(OptsHandler *opts);
bool unset_use_fair_states(PellumEnv *env);
bool unset_use_fair_states(OptsHandler *opts);
bool get_write_order_dumps_bits(PellumEnv *env);
bool get_write_order_dumps_bits(OptsHandler *opts);
bool set_write_order_dumps_bits(PellumEnv *env);
bool set_write_order_dumps_bits(OptsHandler *opts);
bool unset_write_order_dumps_bits(PellumEnv *env);
bool unset_write_order_dumps_bits(OptsHandler *opts);
bool get_on_failure_script_quits(PellumEnv *env);
bool get_on_failure_script_quits(OptsHandler *opts);
bool set_on_failure_script_quits(PellumEnv *env);
bool set_on_failure_script_quits(OptsHandler *opts);
bool unset_on_failure_script_quits(PellumEnv *env);
bool unset_on_failure_script_quits(OptsHandler *opts);
bool get_counter_examples(PellumEnv *env);
bool get_counter_examples(OptsHandler *opts);
bool set_counter_examples(PellumEnv *env);
bool set_counter_examples(OptsHandler *opts);
bool unset_counter_examples(PellumEnv *env);
bool unset_counter_examples(OptsHandler *opts);
bool get_affinity(PellumEnv *env);
bool get_affinity(OptsHandler *opts);
bool set_affinity(PellumEnv *env);
bool set_affinity(OptsHandler *opts);
bool unset_affinity(PellumEnv *env);
bool unset_affinity(OptsHandler *opts);
bool get_iwls95preorder(PellumEnv *env);
bool get_iwls95preorder(OptsHandler *opts);
bool set_iwls95preorder(PellumEnv *env);
bool set_iwls95preorder(OptsHandler *opts);
bool unset_iwls95preorder(PellumEnv *env);
bool unset_iwls95preorder(OptsHandler *opts);
bool get_list_properties(PellumEnv *env);
bool get_list_properties(OptsHandler *opts);
bool set_list_properties(PellumEnv *env);
bool set_list_properties(OptsHandler *opts);
bool unset_list_properties(PellumEnv *env);
bool unset_list_properties(OptsHandler *opts);
bool get_cone_of_influence(PellumEnv *env);
bool get_cone_of_influence(OptsHandler *opts);
bool set_cone_of_influence(PellumEnv *env);
bool set_cone_of_influence(OptsHandler *opts);
bool unset_cone_of_influence(PellumEnv *env);
bool unset_cone_of_influence(OptsHandler *opts);
bool get_ag_only_search(PellumEnv *env);
bool get_ag_only_search(OptsHandler *opts);
bool set_ag_only_search(PellumEnv *env);
bool set_ag_only_search(OptsHandler *opts);
bool unset_ag_only_search(PellumEnv *env);
bool unset_ag_only_search(OptsHandler *opts);
bool get_ignore_init_file(PellumEnv *env);
bool get_ignore_init_file(OptsHandler *opts);
bool set_ignore_init_file(PellumEnv *env);
bool set_ignore_init_file(OptsHandler *opts);
bool unset_ignore_init_file(PellumEnv *env);
bool unset_ignore_init_file(OptsHandler *opts);
bool get_batch(PellumEnv *env);
bool get_batch(OptsHandler *opts);
bool set_batch(PellumEnv *env);
bool set_batch(OptsHandler *opts);
bool unset_batch(PellumEnv *env);
bool unset_batch(OptsHandler *opts);
bool get_enable_sexp2bdd_caching(PellumEnv *env);
bool get_enable_sexp2bdd_caching(OptsHandler *opts);
bool set_enable_sexp2bdd_caching(PellumEnv *env);
bool set_enable_sexp2bdd_caching(OptsHandler *opts);
bool unset_enable_sexp2bdd_caching(PellumEnv *env);
bool unset_enable_sexp2bdd_caching(OptsHandler *opts);
bool get_dynamic_reorder(PellumEnv *env);
bool get_dynamic_reorder(OptsHandler *opts);
bool set_dynamic_reorder(PellumEnv *env);
bool set_dynamic_reorder(OptsHandler *opts);
bool unset_dynamic_reorder(PellumEnv *env);
bool unset_dynamic_reorder(OptsHandler *opts);
bool get_enable_reorder(PellumEnv *env);
bool get_enable_reorder(OptsHandler *opts);
bool set_enable_reorder(PellumEnv *env);
bool set_enable_reorder(OptsHandler *opts);
bool unset_enable_reorder(PellumEnv *env);
bool unset_enable_reorder(OptsHandler *opts);
bool get_print_reachable(PellumEnv *env);
bool get_print_reachable(OptsHandler *opts);
bool set_print_reachable(PellumEnv *env);
bool set_print_reachable(OptsHandler *opts);
bool unset_print_reachable(PellumEnv *env);
bool unset_print_reachable(OptsHandler *opts);
bool get_ltl_tableau_forward_search(PellumEnv *env);
bool get_ltl_tableau_forward_search(OptsHandler *opts);
bool set_ltl_tableau_forward_search(PellumEnv *env);
bool set_ltl_tableau_forward_search(OptsHandler *opts);
bool unset_ltl_tableau_forward_search(PellumEnv *env);
bool unset_ltl_tableau_forward_search(OptsHandler *opts);
bool get_forward_search(PellumEnv *env);
bool get_forward_search(OptsHandler *opts);
bool set_forward_search(PellumEnv *env);
bool set_forward_search(OptsHandler *opts);
bool unset_forward_search(PellumEnv *env);
bool unset_forward_search(OptsHandler *opts);
bool get_check_fsm(PellumEnv *env);
bool get_check_fsm(OptsHandler *opts);
bool set_check_fsm(PellumEnv *env);
bool set_check_fsm(OptsHandler *opts);
bool unset_check_fsm(PellumEnv *env);
bool unset_check_fsm(OptsHandler *opts);
bool get_ignore_invar(PellumEnv *env);
bool get_ignore_invar(OptsHandler *opts);
bool set_ignore_invar(PellumEnv *env);
bool set_ignore_invar(OptsHandler *opts);
bool unset_ignore_invar(PellumEnv *env);
bool unset_ignore_invar(OptsHandler *opts);
bool get_ignore_pslspec(PellumEnv *env);
bool get_ignore_pslspec(OptsHandler *opts);
bool set_ignore_pslspec(PellumEnv *env);
bool set_ignore_pslspec(OptsHandler *opts);
bool unset_ignore_pslspec(PellumEnv *env);
bool unset_ignore_pslspec(OptsHandler *opts);
bool get_ignore_ltlspec(PellumEnv *env);
bool get_ignore_ltlspec(OptsHandler *opts);
bool set_ignore_ltlspec(PellumEnv *env);
bool set_ignore_ltlspec(OptsHandler *opts);
bool unset_ignore_ltlspec(PellumEnv *env);
bool unset_ignore_ltlspec(OptsHandler *opts);
bool get_ignore_compute(PellumEnv *env);
bool get_ignore_compute(OptsHandler *opts);
bool set_ignore_compute(PellumEnv *env);
bool set_ignore_compute(OptsHandler *opts);
bool unset_ignore_compute(PellumEnv *env);
bool unset_ignore_compute(OptsHandler *opts);
bool get_ignore_spec(PellumEnv *env);
bool get_ignore_spec(OptsHandler *opts);
bool set_ignore_spec(PellumEnv *env);
bool set_ignore_spec(OptsHandler *opts);
bool unset_ignore_spec(PellumEnv *env);
bool unset_ignore_spec(OptsHandler *opts);
bool get_type_checking_warning_on(PellumEnv *env);
bool get_type_checking_warning_on(OptsHandler *opts);
bool set_type_checking_warning_on(PellumEnv *env);
bool set_type_checking_warning_on(OptsHandler *opts);
bool unset_type_checking_warning_on(PellumEnv *env);
bool unset_type_checking_warning_on(OptsHandler *opts);
bool get_backward_compatibility(PellumEnv *env);
bool get_backward_compatibility(OptsHandler *opts);
bool set_backward_compatibility(PellumEnv *env);
bool set_backward_compatibility(OptsHandler *opts);
bool unset_backward_compatibility(PellumEnv *env);
bool unset_backward_compatibility(OptsHandler *opts);

// integer options
int get_default_simulation_steps(PellumEnv *env);
int get_default_simulation_steps(OptsHandler *opts);
bool set_default_simulation_steps(PellumEnv *env, int value);
bool set_default_simulation_steps(OptsHandler *opts, int value);
bool reset_default_simulation_steps(PellumEnv *env);
bool reset_default_simulation_steps(OptsHandler *opts);
int get_image_cluster_size(PellumEnv *env);
int get_image_cluster_size(OptsHandler *opts);
bool set_image_cluster_size(PellumEnv *env, int value);
bool set_image_cluster_size(OptsHandler *opts, int value);
bool reset_image_cluster_size(PellumEnv *env);
bool reset_image_cluster_size(OptsHandler *opts);
int get_conj_part_threshold(PellumEnv *env);
int get_conj_part_threshold(OptsHandler *opts);
bool set_conj_part_threshold(PellumEnv *env, int value);
bool set_conj_part_threshold(OptsHandler *opts, int value);
bool reset_conj_part_threshold(PellumEnv *env);
bool reset_conj_part_threshold(OptsHandler *opts);
int get_daggifier_depth_threshold(PellumEnv *env);
int get_daggifier_depth_threshold(OptsHandler *opts);
bool set_daggifier_depth_threshold(PellumEnv *env, int value);
bool set_daggifier_depth_threshold(OptsHandler *opts, int value);
int get_daggifier_counter_threshold(PellumEnv *env);
int get_daggifier_counter_threshold(OptsHandler *opts);
bool set_daggifier_counter_threshold(PellumEnv *env, int value);
bool set_daggifier_counter_threshold(OptsHandler *opts, int value);
int get_check_invar_bddbmc_threshold(PellumEnv *env);
int get_check_invar_bddbmc_threshold(OptsHandler *opts);
bool set_check_invar_bddbmc_threshold(PellumEnv *env, int value);
bool set_check_invar_bddbmc_threshold(OptsHandler *opts, int value);
int get_default_trace_plugin(PellumEnv *env);
int get_default_trace_plugin(OptsHandler *opts);
bool set_default_trace_plugin(PellumEnv *env, int value);
bool set_default_trace_plugin(OptsHandler *opts, int value);
int get_prop_no(PellumEnv *env);
int get_prop_no(OptsHandler *opts);
bool set_prop_no(PellumEnv *env, int value);
bool set_prop_no(OptsHandler *opts, int value);
int get_shown_states(PellumEnv *env);
int get_shown_states(OptsHandler *opts);
bool set_shown_states(PellumEnv *env, int value);
bool set_shown_states(OptsHandler *opts, int value);
int get_verbose_level(PellumEnv *env);
int get_verbose_level(OptsHandler *opts);
bool set_verbose_level(PellumEnv *env, int value);
bool set_verbose_level(OptsHandler *opts, int value);
int get_output_word_format(PellumEnv *env);
int get_output_word_format(OptsHandler *opts);
bool set_output_word_format(PellumEnv *env, int value);
bool set_output_word_format(OptsHandler *opts, int value);

// enumerative options
int get_reorder_method(PellumEnv *env);
int get_reorder_method(OptsHandler *opts);
bool set_reorder_method(PellumEnv *env, int code);
bool set_reorder_method(OptsHandler *opts, int code);
int get_oreg_justice_emptiness_bdd_algorithm(PellumEnv *env);
int get_oreg_justice_emptiness_bdd_algorithm(OptsHandler *opts);
bool set_oreg_justice_emptiness_bdd_algorithm(PellumEnv *env, int code);
bool set_oreg_justice_emptiness_bdd_algorithm(OptsHandler *opts, int code);
bool reset_oreg_justice_emptiness_bdd_algorithm(PellumEnv *env);
bool reset_oreg_justice_emptiness_bdd_algorithm(OptsHandler *opts);
int get_rbc_rbc2cnf_algorithm(PellumEnv *env);
int get_rbc_rbc2cnf_algorithm(OptsHandler *opts);
bool set_rbc2cnf_algorithm(PellumEnv *env, int code);
bool set_rbc2cnf_algorithm(OptsHandler *opts, int code);
bool reset_rbc_rbc2cnf_algorithm(PellumEnv *env);
bool reset_rbc_rbc2cnf_algorithm(OptsHandler *opts);
int get_prop_print_method(PellumEnv *env);
int get_prop_print_method(OptsHandler *opts);
bool set_prop_print_method(PellumEnv *env, const char *value);
bool set_prop_print_method(OptsHandler *opts, const char *value);
bool reset_prop_print_method(PellumEnv *env);
bool reset_prop_print_method(OptsHandler *opts);
int get_partition_method(PellumEnv *env);
int get_partition_method(OptsHandler *opts);
bool set_partition_method(PellumEnv *env, int code);
bool set_partition_method(OptsHandler *opts, int code);
bool set_iwls95cp_partition_method(PellumEnv *env);
bool set_iwls95cp_partition_method(OptsHandler *opts);
bool set_threshold_partition_method(PellumEnv *env);
bool set_threshold_partition_method(OptsHandler *opts);
bool set_monolithic_partition_method(PellumEnv *env);
bool set_monolithic_partition_method(OptsHandler *opts);
bool is_iwls95cp_partition_method(PellumEnv *env);
bool is_iwls95cp_partition_method(OptsHandler *opts);
bool is_threshold_partition_method(PellumEnv *env);
bool is_threshold_partition_method(OptsHandler *opts);
bool is_monolithic_partition_method(PellumEnv *env);
bool is_monolithic_partition_method(OptsHandler *opts);
bool reset_partition_method(PellumEnv *env);
bool reset_partition_method(OptsHandler *opts);
int get_check_invar_strategy(PellumEnv *env);
int get_check_invar_strategy(OptsHandler *opts);
const char *get_check_invar_strategy_as_string(PellumEnv *env);
const char *get_check_invar_strategy_as_string(OptsHandler *opts);
bool set_check_invar_strategy(PellumEnv *env, int code);
bool set_check_invar_strategy(OptsHandler *opts, int code);
int get_check_invar_forward_backward_heuristic(PellumEnv *env);
int get_check_invar_forward_backward_heuristic(OptsHandler *opts);
const char *get_check_invar_forward_backward_heuristic_as_string(PellumEnv *env);
const char *get_check_invar_forward_backward_heuristic_as_string(OptsHandler *opts);
bool set_check_invar_forward_backward_heuristic(PellumEnv *env, int code);
bool set_check_invar_forward_backward_heuristic(OptsHandler *opts, int code);
int get_check_invar_bddbmc_heuristic(PellumEnv *env);
int get_check_invar_bddbmc_heuristic(OptsHandler *opts);
const char *get_check_invar_bddbmc_heuristic_as_string(PellumEnv *env);
const char *get_check_invar_bddbmc_heuristic_as_string(OptsHandler *opts);
bool set_check_invar_bddbmc_heuristic(PellumEnv *env, int code);
bool set_check_invar_bddbmc_heuristic(OptsHandler *opts, int code);
int get_bdd_static_order_heuristics(PellumEnv *env);
int get_bdd_static_order_heuristics(OptsHandler *opts);
bool set_bdd_static_order_heuristics(PellumEnv *env, int code);
bool set_bdd_static_order_heuristics(OptsHandler *opts, int code);
int get_vars_order_type(PellumEnv *env);
int get_vars_order_type(OptsHandler *opts);
bool set_vars_order_type(PellumEnv *env, int code);
bool set_vars_order_type(OptsHandler *opts, int code);

// verbosity tests on verbose_level
bool opt_verbose_level_above(PellumEnv *env, int n);
bool opt_verbose_level_above(OptsHandler *opts, int n);
bool opt_verbose_level_at_least(PellumEnv *env, int n);
bool opt_verbose_level_at_least(OptsHandler *opts, int n);
bool opt_verbose_level_below(PellumEnv *env, int n);
bool opt_verbose_level_below(OptsHandler *opts, int n);
bool opt_verbose_level_at_most(PellumEnv *env, int n);
bool opt_verbose_level_at_most(OptsHandler *opts, int n);
bool opt_verbose_level_equals(PellumEnv *env, int n);
bool opt_verbose_level_equals(OptsHandler *opts, int n);

// further tests
bool has_trans_order_file(PellumEnv *env);
bool has_trans_order_file(OptsHandler *opts);
bool is_default_order_file(PellumEnv *env);
bool is_default_order_file(OptsHandler *opts);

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
