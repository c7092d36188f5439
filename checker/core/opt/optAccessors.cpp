// Typed accessors of the standard options: one small function per option and
// operation, each a thin call of the options handler. Every accessor comes in
// two forms, taking the environment or the options handler.
#include "checker/core/opt/opt.h"

#include "checker/core/cinit/PellumEnv.h"

// text options: get (stored text), set, reset
const char *get_pp_m4_path(PellumEnv *env) {
  return OptsHandler_get_string_option_value(opt_handler(env), OPT_PP_M4_PATH);
}
const char *get_pp_m4_path(OptsHandler *opts) {
  return OptsHandler_get_string_option_value(opts, OPT_PP_M4_PATH);
}
bool set_pp_m4_path(PellumEnv *env, const char *value) {
  return OptsHandler_set_option_value(opt_handler(env), OPT_PP_M4_PATH, value);
}
bool set_pp_m4_path(OptsHandler *opts, const char *value) {
  return OptsHandler_set_option_value(opts, OPT_PP_M4_PATH, value);
}
bool reset_pp_m4_path(PellumEnv *env) {
  return OptsHandler_reset_option_value(opt_handler(env), OPT_PP_M4_PATH);
}
bool reset_pp_m4_path(OptsHandler *opts) {
  return OptsHandler_reset_option_value(opts, OPT_PP_M4_PATH);
}
const char *get_pp_cpp_path(PellumEnv *env) {
  return OptsHandler_get_string_option_value(opt_handler(env), OPT_PP_CPP_PATH);
}
const char *get_pp_cpp_path(OptsHandler *opts) {
  return OptsHandler_get_string_option_value(opts, OPT_PP_CPP_PATH);
}
bool set_pp_cpp_path(PellumEnv *env, const char *value) {
  return OptsHandler_set_option_value(opt_handler(env), OPT_PP_CPP_PATH, value);
}
bool set_pp_cpp_path(OptsHandler *opts, const char *value) {
  return OptsHandler_set_option_value(opts, OPT_PP_CPP_PATH, value);
}
bool reset_pp_cpp_path(PellumEnv *env) {
  return OptsHandler_reset_option_value(opt_handler(env), OPT_PP_CPP_PATH);
}
bool reset_pp_cpp_path(OptsHandler *opts) {
  return OptsHandler_reset_option_value(opts, OPT_PP_CPP_PATH);
}
const char *get_output_boolean_model_file(PellumEnv *env) {
  return OptsHandler_get_string_option_value(opt_handler(env), OPT_OUTPUT_BOOLEAN_MODEL_FILE);
}
const char *get_output_boolean_model_file(OptsHandler *opts) {
  return OptsHandler_get_string_option_value(opts, OPT_OUTPUT_BOOLEAN_MODEL_FILE);
}
bool set_output_boolean_model_file(PellumEnv *env, const char *value) {
  return OptsHandler_set_option_value(opt_handler(env), OPT_OUTPUT_BOOLEAN_MODEL_FILE, value);
}
bool set_output_boolean_model_file(OptsHandler *opts, const char *value) {
  return OptsHandler_set_option_value(opts, OPT_OUTPUT_BOOLEAN_MODEL_FILE, value);
}
bool reset_output_boolean_model_file(PellumEnv *env) {
  return OptsHandler_reset_option_value(opt_handler(env), OPT_OUTPUT_BOOLEAN_MODEL_FILE);
}
bool reset_output_boolean_model_file(OptsHandler *opts) {
  return OptsHandler_reset_option_value(opts, OPT_OUTPUT_BOOLEAN_MODEL_FILE);
}
const char *get_output_flatten_model_file(PellumEnv *env) {
  return OptsHandler_get_string_option_value(opt_handler(env), OPT_OUTPUT_FLATTEN_MODEL_FILE);
}
const char *get_output_flatten_model_file(OptsHandler *opts) {
  return OptsHandler_get_string_option_value(opts, OPT_OUTPUT_FLATTEN_MODEL_FILE);
}
bool set_output_flatten_model_file(PellumEnv *env, const char *value) {
  return OptsHandler_set_option_value(opt_handler(env), OPT_OUTPUT_FLATTEN_MODEL_FILE, value);
}
bool set_output_flatten_model_file(OptsHandler *opts, const char *value) {
  return OptsHandler_set_option_value(opts, OPT_OUTPUT_FLATTEN_MODEL_FILE, value);
}
bool reset_output_flatten_model_file(PellumEnv *env) {
  return OptsHandler_reset_option_value(opt_handler(env), OPT_OUTPUT_FLATTEN_MODEL_FILE);
}
bool reset_output_flatten_model_file(OptsHandler *opts) {
  return OptsHandler_reset_option_value(opts, OPT_OUTPUT_FLATTEN_MODEL_FILE);
}
const char *get_trans_order_file(PellumEnv *env) {
  return OptsHandler_get_string_option_value(opt_handler(env), OPT_TRANS_ORDER_FILE);
}
const char *get_trans_order_file(OptsHandler *opts) {
  return OptsHandler_get_string_option_value(opts, OPT_TRANS_ORDER_FILE);
}
bool set_trans_order_file(PellumEnv *env, const char *value) {
  return OptsHandler_set_option_value(opt_handler(env), OPT_TRANS_ORDER_FILE, value);
}
bool set_trans_order_file(OptsHandler *opts, const char *value) {
  return OptsHandler_set_option_value(opts, OPT_TRANS_ORDER_FILE, value);
}
bool reset_trans_order_file(PellumEnv *env) {
  return OptsHandler_reset_option_value(opt_handler(env), OPT_TRANS_ORDER_FILE);
}
bool reset_trans_order_file(OptsHandler *opts) {
  return OptsHandler_reset_option_value(opts, OPT_TRANS_ORDER_FILE);
}
const char *get_output_order_file(PellumEnv *env) {
  return OptsHandler_get_string_option_value(opt_handler(env), OPT_OUTPUT_ORDER_FILE);
}
const char *get_output_order_file(OptsHandler *opts) {
  return OptsHandler_get_string_option_value(opts, OPT_OUTPUT_ORDER_FILE);
}
bool set_output_order_file(PellumEnv *env, const char *value) {
  return OptsHandler_set_option_value(opt_handler(env), OPT_OUTPUT_ORDER_FILE, value);
}
bool set_output_order_file(OptsHandler *opts, const char *value) {
  return OptsHandler_set_option_value(opts, OPT_OUTPUT_ORDER_FILE, value);
}
bool reset_output_order_file(PellumEnv *env) {
  return OptsHandler_reset_option_value(opt_handler(env), OPT_OUTPUT_ORDER_FILE);
}
bool reset_output_order_file(OptsHandler *opts) {
  return OptsHandler_reset_option_value(opts, OPT_OUTPUT_ORDER_FILE);
}
const char *get_input_order_file(PellumEnv *env) {
  return OptsHandler_get_string_option_value(opt_handler(env), OPT_INPUT_ORDER_FILE);
}
const char *get_input_order_file(OptsHandler *opts) {
  return OptsHandler_get_string_option_value(opts, OPT_INPUT_ORDER_FILE);
}
bool set_input_order_file(PellumEnv *env, const char *value) {
  return OptsHandler_set_option_value(opt_handler(env), OPT_INPUT_ORDER_FILE, value);
}
bool set_input_order_file(OptsHandler *opts, const char *value) {
  return OptsHandler_set_option_value(opts, OPT_INPUT_ORDER_FILE, value);
}
bool reset_input_order_file(PellumEnv *env) {
  return OptsHandler_reset_option_value(opt_handler(env), OPT_INPUT_ORDER_FILE);
}
bool reset_input_order_file(OptsHandler *opts) {
  return OptsHandler_reset_option_value(opts, OPT_INPUT_ORDER_FILE);
}
const char *get_input_file(PellumEnv *env) {
  return OptsHandler_get_string_option_value(opt_handler(env), OPT_INPUT_FILE);
}
const char *get_input_file(OptsHandler *opts) {
  return OptsHandler_get_string_option_value(opts, OPT_INPUT_FILE);
}
bool set_input_file(PellumEnv *env, const char *value) {
  return OptsHandler_set_option_value(opt_handler(env), OPT_INPUT_FILE, value);
}
bool set_input_file(OptsHandler *opts, const char *value) {
  return OptsHandler_set_option_value(opts, OPT_INPUT_FILE, value);
}
bool reset_input_file(PellumEnv *env) {
  return OptsHandler_reset_option_value(opt_handler(env), OPT_INPUT_FILE);
}
bool reset_input_file(OptsHandler *opts) {
  return OptsHandler_reset_option_value(opts, OPT_INPUT_FILE);
}
const char *get_program_path(PellumEnv *env) {
  return OptsHandler_get_string_option_value(opt_handler(env), OPT_PROGRAM_PATH);
}
const char *get_program_path(OptsHandler *opts) {
  return OptsHandler_get_string_option_value(opts, OPT_PROGRAM_PATH);
}
bool set_program_path(PellumEnv *env, const char *value) {
  return OptsHandler_set_option_value(opt_handler(env), OPT_PROGRAM_PATH, value);
}
bool set_program_path(OptsHandler *opts, const char *value) {
  return OptsHandler_set_option_value(opts, OPT_PROGRAM_PATH, value);
}
bool reset_program_path(PellumEnv *env) {
  return OptsHandler_reset_option_value(opt_handler(env), OPT_PROGRAM_PATH);
}
bool reset_program_path(OptsHandler *opts) {
  return OptsHandler_reset_option_value(opts, OPT_PROGRAM_PATH);
}
const char *get_script_file(PellumEnv *env) {
  return OptsHandler_get_string_option_value(opt_handler(env), OPT_SCRIPT_FILE);
}
const char *get_script_file(OptsHandler *opts) {
  return OptsHandler_get_string_option_value(opts, OPT_SCRIPT_FILE);
}
bool set_script_file(PellumEnv *env, const char *value) {
  return OptsHandler_set_option_value(opt_handler(env), OPT_SCRIPT_FILE, value);
}
bool set_script_file(OptsHandler *opts, const char *value) {
  return OptsHandler_set_option_value(opts, OPT_SCRIPT_FILE, value);
}
bool reset_script_file(PellumEnv *env) {
  return OptsHandler_reset_option_value(opt_handler(env), OPT_SCRIPT_FILE);
}
bool reset_script_file(OptsHandler *opts) {
  return OptsHandler_reset_option_value(opts, OPT_SCRIPT_FILE);
}
const char *get_program_name(PellumEnv *env) {
  return OptsHandler_get_string_option_value(opt_handler(env), OPT_PROGRAM_NAME);
}
const char *get_program_name(OptsHandler *opts) {
  return OptsHandler_get_string_option_value(opts, OPT_PROGRAM_NAME);
}
bool set_program_name(PellumEnv *env, const char *value) {
  return OptsHandler_set_option_value(opt_handler(env), OPT_PROGRAM_NAME, value);
}
bool set_program_name(OptsHandler *opts, const char *value) {
  return OptsHandler_set_option_value(opts, OPT_PROGRAM_NAME, value);
}
bool reset_program_name(PellumEnv *env) {
  return OptsHandler_reset_option_value(opt_handler(env), OPT_PROGRAM_NAME);
}
bool reset_program_name(OptsHandler *opts) {
  return OptsHandler_reset_option_value(opts, OPT_PROGRAM_NAME);
}

// text options: get, set
const char *get_traces_regexp(PellumEnv *env) {
  return OptsHandler_get_string_option_value(opt_handler(env), OPT_TRACES_REGEXP);
}
const char *get_traces_regexp(OptsHandler *opts) {
  return OptsHandler_get_string_option_value(opts, OPT_TRACES_REGEXP);
}
bool set_traces_regexp(PellumEnv *env, const char *value) {
  return OptsHandler_set_option_value(opt_handler(env), OPT_TRACES_REGEXP, value);
}
bool set_traces_regexp(OptsHandler *opts, const char *value) {
  return OptsHandler_set_option_value(opts, OPT_TRACES_REGEXP, value);
}
const char *get_traces_hiding_prefix(PellumEnv *env) {
  return OptsHandler_get_string_option_value(opt_handler(env), OPT_TRACES_HIDING_PREFIX);
}
const char *get_traces_hiding_prefix(OptsHandler *opts) {
  return OptsHandler_get_string_option_value(opts, OPT_TRACES_HIDING_PREFIX);
}
bool set_traces_hiding_prefix(PellumEnv *env, const char *value) {
  return OptsHandler_set_option_value(opt_handler(env), OPT_TRACES_HIDING_PREFIX, value);
}
bool set_traces_hiding_prefix(OptsHandler *opts, const char *value) {
  return OptsHandler_set_option_value(opts, OPT_TRACES_HIDING_PREFIX, value);
}
const char *get_sat_solver(PellumEnv *env) {
  return OptsHandler_get_string_option_value(opt_handler(env), OPT_SAT_SOLVER);
}
const char *get_sat_solver(OptsHandler *opts) {
  return OptsHandler_get_string_option_value(opts, OPT_SAT_SOLVER);
}
bool set_sat_solver(PellumEnv *env, const char *value) {
  return OptsHandler_set_option_value(opt_handler(env), OPT_SAT_SOLVER, value);
}
bool set_sat_solver(OptsHandler *opts, const char *value) {
  return OptsHandler_set_option_value(opts, OPT_SAT_SOLVER, value);
}
const char *get_pp_list(PellumEnv *env) {
  return OptsHandler_get_string_option_value(opt_handler(env), OPT_PP_LIST);
}
const char *get_pp_list(OptsHandler *opts) {
  return OptsHandler_get_string_option_value(opts, OPT_PP_LIST);
}

// boolean options
bool get_boolean_conversion_uses_predicate_normalization(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env),
                                           OPT_BOOLEAN_CONVERSION_USES_PREDICATE_NORMALIZATION);
}
bool get_boolean_conversion_uses_predicate_normalization(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts,
                                           OPT_BOOLEAN_CONVERSION_USES_PREDICATE_NORMALIZATION);
}
bool set_boolean_conversion_uses_predicate_normalization(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(
      opt_handler(env), OPT_BOOLEAN_CONVERSION_USES_PREDICATE_NORMALIZATION, true);
}
bool set_boolean_conversion_uses_predicate_normalization(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(
      opts, OPT_BOOLEAN_CONVERSION_USES_PREDICATE_NORMALIZATION, true);
}
bool reset_boolean_conversion_uses_predicate_normalization(PellumEnv *env) {
  return OptsHandler_reset_option_value(opt_handler(env),
                                        OPT_BOOLEAN_CONVERSION_USES_PREDICATE_NORMALIZATION);
}
bool reset_boolean_conversion_uses_predicate_normalization(OptsHandler *opts) {
  return OptsHandler_reset_option_value(opts, OPT_BOOLEAN_CONVERSION_USES_PREDICATE_NORMALIZATION);
}
bool get_ltl2smv_single_justice(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_LTL2SMV_SINGLE_JUSTICE);
}
bool get_ltl2smv_single_justice(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_LTL2SMV_SINGLE_JUSTICE);
}
bool set_ltl2smv_single_justice(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_LTL2SMV_SINGLE_JUSTICE, true);
}
bool set_ltl2smv_single_justice(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_LTL2SMV_SINGLE_JUSTICE, true);
}
bool reset_ltl2smv_single_justice(PellumEnv *env) {
  return OptsHandler_reset_option_value(opt_handler(env), OPT_LTL2SMV_SINGLE_JUSTICE);
}
bool reset_ltl2smv_single_justice(OptsHandler *opts) {
  return OptsHandler_reset_option_value(opts, OPT_LTL2SMV_SINGLE_JUSTICE);
}
bool get_bdd_encode_word_bits(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_BDD_ENCODE_WORD_BITS);
}
bool get_bdd_encode_word_bits(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_BDD_ENCODE_WORD_BITS);
}
bool set_bdd_encode_word_bits(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_BDD_ENCODE_WORD_BITS, true);
}
bool set_bdd_encode_word_bits(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_BDD_ENCODE_WORD_BITS, true);
}
bool unset_bdd_encode_word_bits(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_BDD_ENCODE_WORD_BITS, false);
}
bool unset_bdd_encode_word_bits(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_BDD_ENCODE_WORD_BITS, false);
}
bool reset_bdd_encode_word_bits(PellumEnv *env) {
  return OptsHandler_reset_option_value(opt_handler(env), OPT_BDD_ENCODE_WORD_BITS);
}
bool reset_bdd_encode_word_bits(OptsHandler *opts) {
  return OptsHandler_reset_option_value(opts, OPT_BDD_ENCODE_WORD_BITS);
}
bool get_use_ansi_c_div_op(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_USE_ANSI_C_DIV_OP);
}
bool get_use_ansi_c_div_op(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_USE_ANSI_C_DIV_OP);
}
bool unset_use_ansi_c_div_op(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_USE_ANSI_C_DIV_OP, false);
}
bool unset_use_ansi_c_div_op(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_USE_ANSI_C_DIV_OP, false);
}
bool get_append_clusters(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_APPEND_CLUSTERS);
}
bool get_append_clusters(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_APPEND_CLUSTERS);
}
bool set_append_clusters(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_APPEND_CLUSTERS, true);
}
bool set_append_clusters(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_APPEND_CLUSTERS, true);
}
bool get_quiet_mode(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_QUIET_MODE);
}
bool get_quiet_mode(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_QUIET_MODE);
}
bool set_quiet_mode(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_QUIET_MODE, true);
}
bool set_quiet_mode(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_QUIET_MODE, true);
}
bool unset_quiet_mode(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_QUIET_MODE, false);
}
bool unset_quiet_mode(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_QUIET_MODE, false);
}
bool get_keep_single_value_vars(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_KEEP_SINGLE_VALUE_VARS);
}
bool get_keep_single_value_vars(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_KEEP_SINGLE_VALUE_VARS);
}
bool set_keep_single_value_vars(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_KEEP_SINGLE_VALUE_VARS, true);
}
bool set_keep_single_value_vars(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_KEEP_SINGLE_VALUE_VARS, true);
}
bool unset_keep_single_value_vars(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_KEEP_SINGLE_VALUE_VARS, false);
}
bool unset_keep_single_value_vars(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_KEEP_SINGLE_VALUE_VARS, false);
}
bool get_disable_syntactic_checks(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_DISABLE_SYNTACTIC_CHECKS);
}
bool get_disable_syntactic_checks(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_DISABLE_SYNTACTIC_CHECKS);
}
bool set_disable_syntactic_checks(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_DISABLE_SYNTACTIC_CHECKS, true);
}
bool set_disable_syntactic_checks(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_DISABLE_SYNTACTIC_CHECKS, true);
}
bool unset_disable_syntactic_checks(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_DISABLE_SYNTACTIC_CHECKS, false);
}
bool unset_disable_syntactic_checks(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_DISABLE_SYNTACTIC_CHECKS, false);
}
bool get_use_coi_size_sorting(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_USE_COI_SIZE_SORTING);
}
bool get_use_coi_size_sorting(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_USE_COI_SIZE_SORTING);
}
bool set_use_coi_size_sorting(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_USE_COI_SIZE_SORTING, true);
}
bool set_use_coi_size_sorting(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_USE_COI_SIZE_SORTING, true);
}
bool unset_use_coi_size_sorting(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_USE_COI_SIZE_SORTING, false);
}
bool unset_use_coi_size_sorting(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_USE_COI_SIZE_SORTING, false);
}
bool get_daggifier_statistics(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_DAGGIFIER_STATISTICS);
}
bool get_daggifier_statistics(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_DAGGIFIER_STATISTICS);
}
bool set_daggifier_statistics(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_DAGGIFIER_STATISTICS, true);
}
bool set_daggifier_statistics(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_DAGGIFIER_STATISTICS, true);
}
bool unset_daggifier_statistics(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_DAGGIFIER_STATISTICS, false);
}
bool unset_daggifier_statistics(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_DAGGIFIER_STATISTICS, false);
}
bool get_daggifier_enabled(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_DAGGIFIER_ENABLED);
}
bool get_daggifier_enabled(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_DAGGIFIER_ENABLED);
}
bool set_daggifier_enabled(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_DAGGIFIER_ENABLED, true);
}
bool set_daggifier_enabled(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_DAGGIFIER_ENABLED, true);
}
bool unset_daggifier_enabled(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_DAGGIFIER_ENABLED, false);
}
bool unset_daggifier_enabled(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_DAGGIFIER_ENABLED, false);
}
bool get_traces_show_defines_with_next(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_TRACES_SHOW_DEFINES_WITH_NEXT);
}
bool get_traces_show_defines_with_next(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_TRACES_SHOW_DEFINES_WITH_NEXT);
}
bool set_traces_show_defines_with_next(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_TRACES_SHOW_DEFINES_WITH_NEXT,
                                           true);
}
bool set_traces_show_defines_with_next(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_TRACES_SHOW_DEFINES_WITH_NEXT, true);
}
bool unset_traces_show_defines_with_next(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_TRACES_SHOW_DEFINES_WITH_NEXT,
                                           false);
}
bool unset_traces_show_defines_with_next(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_TRACES_SHOW_DEFINES_WITH_NEXT, false);
}
bool get_traces_show_defines(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_TRACES_SHOW_DEFINES);
}
bool get_traces_show_defines(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_TRACES_SHOW_DEFINES);
}
bool set_traces_show_defines(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_TRACES_SHOW_DEFINES, true);
}
bool set_traces_show_defines(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_TRACES_SHOW_DEFINES, true);
}
bool unset_traces_show_defines(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_TRACES_SHOW_DEFINES, false);
}
bool unset_traces_show_defines(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_TRACES_SHOW_DEFINES, false);
}
bool get_rbc_inlining_lazy(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_RBC_INLINING_LAZY);
}
bool get_rbc_inlining_lazy(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_RBC_INLINING_LAZY);
}
bool set_rbc_inlining_lazy(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_RBC_INLINING_LAZY, true);
}
bool set_rbc_inlining_lazy(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_RBC_INLINING_LAZY, true);
}
bool unset_rbc_inlining_lazy(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_RBC_INLINING_LAZY, false);
}
bool unset_rbc_inlining_lazy(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_RBC_INLINING_LAZY, false);
}
bool get_rbc_inlining(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_RBC_INLINING);
}
bool get_rbc_inlining(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_RBC_INLINING);
}
bool set_rbc_inlining(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_RBC_INLINING, true);
}
bool set_rbc_inlining(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_RBC_INLINING, true);
}
bool unset_rbc_inlining(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_RBC_INLINING, false);
}
bool unset_rbc_inlining(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_RBC_INLINING, false);
}
bool get_sexp_inlining(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_SEXP_INLINING);
}
bool get_sexp_inlining(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_SEXP_INLINING);
}
bool set_sexp_inlining(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_SEXP_INLINING, true);
}
bool set_sexp_inlining(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_SEXP_INLINING, true);
}
bool unset_sexp_inlining(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_SEXP_INLINING, false);
}
bool unset_sexp_inlining(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_SEXP_INLINING, false);
}
bool get_use_reachable_states(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_USE_REACHABLE_STATES);
}
bool get_use_reachable_states(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_USE_REACHABLE_STATES);
}
bool set_use_reachable_states(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_USE_REACHABLE_STATES, true);
}
bool set_use_reachable_states(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_USE_REACHABLE_STATES, true);
}
bool unset_use_reachable_states(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_USE_REACHABLE_STATES, false);
}
bool unset_use_reachable_states(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_USE_REACHABLE_STATES, false);
}
bool get_use_fair_states(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_USE_FAIR_STATES);
}
bool get_use_fair_states(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_USE_FAIR_STATES);
}
bool set_use_fair_states(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_USE_FAIR_STATES, true);
}
bool set_use_fair_states(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_USE_FAIR_STATES, true);
}
bool unset_use_fair_states(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_USE_FAIR_STATES, false);
}
bool unset_use_fair_states(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_USE_FAIR_STATES, false);
}
bool get_write_order_dumps_bits(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_WRITE_ORDER_DUMPS_BITS);
}
bool get_write_order_dumps_bits(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_WRITE_ORDER_DUMPS_BITS);
}
bool set_write_order_dumps_bits(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_WRITE_ORDER_DUMPS_BITS, true);
}
bool set_write_order_dumps_bits(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_WRITE_ORDER_DUMPS_BITS, true);
}
bool unset_write_order_dumps_bits(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_WRITE_ORDER_DUMPS_BITS, false);
}
bool unset_write_order_dumps_bits(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_WRITE_ORDER_DUMPS_BITS, false);
}
bool get_on_failure_script_quits(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_ON_FAILURE_SCRIPT_QUITS);
}
bool get_on_failure_script_quits(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_ON_FAILURE_SCRIPT_QUITS);
}
bool set_on_failure_script_quits(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_ON_FAILURE_SCRIPT_QUITS, true);
}
bool set_on_failure_script_quits(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_ON_FAILURE_SCRIPT_QUITS, true);
}
bool unset_on_failure_script_quits(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_ON_FAILURE_SCRIPT_QUITS, false);
}
bool unset_on_failure_script_quits(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_ON_FAILURE_SCRIPT_QUITS, false);
}
bool get_counter_examples(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_COUNTER_EXAMPLES);
}
bool get_counter_examples(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_COUNTER_EXAMPLES);
}
bool set_counter_examples(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_COUNTER_EXAMPLES, true);
}
bool set_counter_examples(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_COUNTER_EXAMPLES, true);
}
bool unset_counter_examples(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_COUNTER_EXAMPLES, false);
}
bool unset_counter_examples(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_COUNTER_EXAMPLES, false);
}
bool get_affinity(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_AFFINITY);
}
bool get_affinity(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_AFFINITY);
}
bool set_affinity(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_AFFINITY, true);
}
bool set_affinity(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_AFFINITY, true);
}
bool unset_affinity(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_AFFINITY, false);
}
bool unset_affinity(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_AFFINITY, false);
}
bool get_iwls95preorder(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_IWLS95PREORDER);
}
bool get_iwls95preorder(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_IWLS95PREORDER);
}
bool set_iwls95preorder(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_IWLS95PREORDER, true);
}
bool set_iwls95preorder(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_IWLS95PREORDER, true);
}
bool unset_iwls95preorder(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_IWLS95PREORDER, false);
}
bool unset_iwls95preorder(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_IWLS95PREORDER, false);
}
bool get_list_properties(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_LIST_PROPERTIES);
}
bool get_list_properties(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_LIST_PROPERTIES);
}
bool set_list_properties(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_LIST_PROPERTIES, true);
}
bool set_list_properties(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_LIST_PROPERTIES, true);
}
bool unset_list_properties(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_LIST_PROPERTIES, false);
}
bool unset_list_properties(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_LIST_PROPERTIES, false);
}
bool get_cone_of_influence(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_CONE_OF_INFLUENCE);
}
bool get_cone_of_influence(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_CONE_OF_INFLUENCE);
}
bool set_cone_of_influence(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_CONE_OF_INFLUENCE, true);
}
bool set_cone_of_influence(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_CONE_OF_INFLUENCE, true);
}
bool unset_cone_of_influence(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_CONE_OF_INFLUENCE, false);
}
bool unset_cone_of_influence(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_CONE_OF_INFLUENCE, false);
}
bool get_ag_only_search(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_AG_ONLY_SEARCH);
}
bool get_ag_only_search(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_AG_ONLY_SEARCH);
}
bool set_ag_only_search(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_AG_ONLY_SEARCH, true);
}
bool set_ag_only_search(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_AG_ONLY_SEARCH, true);
}
bool unset_ag_only_search(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_AG_ONLY_SEARCH, false);
}
bool unset_ag_only_search(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_AG_ONLY_SEARCH, false);
}
bool get_ignore_init_file(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_IGNORE_INIT_FILE);
}
bool get_ignore_init_file(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_IGNORE_INIT_FILE);
}
bool set_ignore_init_file(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_IGNORE_INIT_FILE, true);
}
bool set_ignore_init_file(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_IGNORE_INIT_FILE, true);
}
bool unset_ignore_init_file(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_IGNORE_INIT_FILE, false);
}
bool unset_ignore_init_file(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_IGNORE_INIT_FILE, false);
}
bool get_batch(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_BATCH);
}
bool get_batch(OptsHandler *opts) { return OptsHandler_get_bool_option_value(opts, OPT_BATCH); }
bool set_batch(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_BATCH, true);
}
bool set_batch(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_BATCH, true);
}
bool unset_batch(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_BATCH, false);
}
bool unset_batch(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_BATCH, false);
}
bool get_enable_sexp2bdd_caching(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_ENABLE_SEXP2BDD_CACHING);
}
bool get_enable_sexp2bdd_caching(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_ENABLE_SEXP2BDD_CACHING);
}
bool set_enable_sexp2bdd_caching(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_ENABLE_SEXP2BDD_CACHING, true);
}
bool set_enable_sexp2bdd_caching(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_ENABLE_SEXP2BDD_CACHING, true);
}
bool unset_enable_sexp2bdd_caching(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_ENABLE_SEXP2BDD_CACHING, false);
}
bool unset_enable_sexp2bdd_caching(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_ENABLE_SEXP2BDD_CACHING, false);
}
bool get_dynamic_reorder(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_DYNAMIC_REORDER);
}
bool get_dynamic_reorder(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_DYNAMIC_REORDER);
}
bool set_dynamic_reorder(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_DYNAMIC_REORDER, true);
}
bool set_dynamic_reorder(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_DYNAMIC_REORDER, true);
}
bool unset_dynamic_reorder(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_DYNAMIC_REORDER, false);
}
bool unset_dynamic_reorder(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_DYNAMIC_REORDER, false);
}
bool get_enable_reorder(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_ENABLE_REORDER);
}
bool get_enable_reorder(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_ENABLE_REORDER);
}
bool set_enable_reorder(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_ENABLE_REORDER, true);
}
bool set_enable_reorder(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_ENABLE_REORDER, true);
}
bool unset_enable_reorder(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_ENABLE_REORDER, false);
}
bool unset_enable_reorder(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_ENABLE_REORDER, false);
}
bool get_print_reachable(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_PRINT_REACHABLE);
}
bool get_print_reachable(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_PRINT_REACHABLE);
}
bool set_print_reachable(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_PRINT_REACHABLE, true);
}
bool set_print_reachable(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_PRINT_REACHABLE, true);
}
bool unset_print_reachable(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_PRINT_REACHABLE, false);
}
bool unset_print_reachable(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_PRINT_REACHABLE, false);
}
bool get_ltl_tableau_forward_search(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_LTL_TABLEAU_FORWARD_SEARCH);
}
bool get_ltl_tableau_forward_search(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_LTL_TABLEAU_FORWARD_SEARCH);
}
bool set_ltl_tableau_forward_search(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_LTL_TABLEAU_FORWARD_SEARCH, true);
}
bool set_ltl_tableau_forward_search(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_LTL_TABLEAU_FORWARD_SEARCH, true);
}
bool unset_ltl_tableau_forward_search(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_LTL_TABLEAU_FORWARD_SEARCH, false);
}
bool unset_ltl_tableau_forward_search(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_LTL_TABLEAU_FORWARD_SEARCH, false);
}
bool get_forward_search(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_FORWARD_SEARCH);
}
bool get_forward_search(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_FORWARD_SEARCH);
}
bool set_forward_search(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_FORWARD_SEARCH, true);
}
bool set_forward_search(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_FORWARD_SEARCH, true);
}
bool unset_forward_search(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_FORWARD_SEARCH, false);
}
bool unset_forward_search(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_FORWARD_SEARCH, false);
}
bool get_check_fsm(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_CHECK_FSM);
}
bool get_check_fsm(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_CHECK_FSM);
}
bool set_check_fsm(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_CHECK_FSM, true);
}
bool set_check_fsm(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_CHECK_FSM, true);
}
bool unset_check_fsm(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_CHECK_FSM, false);
}
bool unset_check_fsm(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_CHECK_FSM, false);
}
bool get_ignore_invar(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_IGNORE_INVAR);
}
bool get_ignore_invar(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_IGNORE_INVAR);
}
bool set_ignore_invar(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_IGNORE_INVAR, true);
}
bool set_ignore_invar(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_IGNORE_INVAR, true);
}
bool unset_ignore_invar(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_IGNORE_INVAR, false);
}
bool unset_ignore_invar(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_IGNORE_INVAR, false);
}
bool get_ignore_pslspec(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_IGNORE_PSLSPEC);
}
bool get_ignore_pslspec(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_IGNORE_PSLSPEC);
}
bool set_ignore_pslspec(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_IGNORE_PSLSPEC, true);
}
bool set_ignore_pslspec(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_IGNORE_PSLSPEC, true);
}
bool unset_ignore_pslspec(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_IGNORE_PSLSPEC, false);
}
bool unset_ignore_pslspec(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_IGNORE_PSLSPEC, false);
}
bool get_ignore_ltlspec(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_IGNORE_LTLSPEC);
}
bool get_ignore_ltlspec(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_IGNORE_LTLSPEC);
}
bool set_ignore_ltlspec(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_IGNORE_LTLSPEC, true);
}
bool set_ignore_ltlspec(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_IGNORE_LTLSPEC, true);
}
bool unset_ignore_ltlspec(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_IGNORE_LTLSPEC, false);
}
bool unset_ignore_ltlspec(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_IGNORE_LTLSPEC, false);
}
bool get_ignore_compute(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_IGNORE_COMPUTE);
}
bool get_ignore_compute(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_IGNORE_COMPUTE);
}
bool set_ignore_compute(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_IGNORE_COMPUTE, true);
}
bool set_ignore_compute(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_IGNORE_COMPUTE, true);
}
bool unset_ignore_compute(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_IGNORE_COMPUTE, false);
}
bool unset_ignore_compute(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_IGNORE_COMPUTE, false);
}
bool get_ignore_spec(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_IGNORE_SPEC);
}
bool get_ignore_spec(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_IGNORE_SPEC);
}
bool set_ignore_spec(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_IGNORE_SPEC, true);
}
bool set_ignore_spec(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_IGNORE_SPEC, true);
}
bool unset_ignore_spec(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_IGNORE_SPEC, false);
}
bool unset_ignore_spec(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_IGNORE_SPEC, false);
}
bool get_type_checking_warning_on(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_TYPE_CHECKING_WARNING_ON);
}
bool get_type_checking_warning_on(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_TYPE_CHECKING_WARNING_ON);
}
bool set_type_checking_warning_on(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_TYPE_CHECKING_WARNING_ON, true);
}
bool set_type_checking_warning_on(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_TYPE_CHECKING_WARNING_ON, true);
}
bool unset_type_checking_warning_on(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_TYPE_CHECKING_WARNING_ON, false);
}
bool unset_type_checking_warning_on(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_TYPE_CHECKING_WARNING_ON, false);
}
bool get_backward_compatibility(PellumEnv *env) {
  return OptsHandler_get_bool_option_value(opt_handler(env), OPT_BACKWARD_COMPATIBILITY);
}
bool get_backward_compatibility(OptsHandler *opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_BACKWARD_COMPATIBILITY);
}
bool set_backward_compatibility(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_BACKWARD_COMPATIBILITY, true);
}
bool set_backward_compatibility(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_BACKWARD_COMPATIBILITY, true);
}
bool unset_backward_compatibility(PellumEnv *env) {
  return OptsHandler_set_bool_option_value(opt_handler(env), OPT_BACKWARD_COMPATIBILITY, false);
}
bool unset_backward_compatibility(OptsHandler *opts) {
  return OptsHandler_set_bool_option_value(opts, OPT_BACKWARD_COMPATIBILITY, false);
}

// integer options
int get_default_simulation_steps(PellumEnv *env) {
  return OptsHandler_get_int_option_value(opt_handler(env), OPT_DEFAULT_SIMULATION_STEPS);
}
int get_default_simulation_steps(OptsHandler *opts) {
  return OptsHandler_get_int_option_value(opts, OPT_DEFAULT_SIMULATION_STEPS);
}
bool set_default_simulation_steps(PellumEnv *env, int value) {
  return OptsHandler_set_int_option_value(opt_handler(env), OPT_DEFAULT_SIMULATION_STEPS, value);
}
bool set_default_simulation_steps(OptsHandler *opts, int value) {
  return OptsHandler_set_int_option_value(opts, OPT_DEFAULT_SIMULATION_STEPS, value);
}
bool reset_default_simulation_steps(PellumEnv *env) {
  return OptsHandler_reset_option_value(opt_handler(env), OPT_DEFAULT_SIMULATION_STEPS);
}
bool reset_default_simulation_steps(OptsHandler *opts) {
  return OptsHandler_reset_option_value(opts, OPT_DEFAULT_SIMULATION_STEPS);
}
int get_image_cluster_size(PellumEnv *env) {
  return OptsHandler_get_int_option_value(opt_handler(env), OPT_IMAGE_CLUSTER_SIZE);
}
int get_image_cluster_size(OptsHandler *opts) {
  return OptsHandler_get_int_option_value(opts, OPT_IMAGE_CLUSTER_SIZE);
}
bool set_image_cluster_size(PellumEnv *env, int value) {
  return OptsHandler_set_int_option_value(opt_handler(env), OPT_IMAGE_CLUSTER_SIZE, value);
}
bool set_image_cluster_size(OptsHandler *opts, int value) {
  return OptsHandler_set_int_option_value(opts, OPT_IMAGE_CLUSTER_SIZE, value);
}
bool reset_image_cluster_size(PellumEnv *env) {
  return OptsHandler_reset_option_value(opt_handler(env), OPT_IMAGE_CLUSTER_SIZE);
}
bool reset_image_cluster_size(OptsHandler *opts) {
  return OptsHandler_reset_option_value(opts, OPT_IMAGE_CLUSTER_SIZE);
}
int get_conj_part_threshold(PellumEnv *env) {
  return OptsHandler_get_int_option_value(opt_handler(env), OPT_CONJ_PART_THRESHOLD);
}
int get_conj_part_threshold(OptsHandler *opts) {
  return OptsHandler_get_int_option_value(opts, OPT_CONJ_PART_THRESHOLD);
}
bool set_conj_part_threshold(PellumEnv *env, int value) {
  return OptsHandler_set_int_option_value(opt_handler(env), OPT_CONJ_PART_THRESHOLD, value);
}
bool set_conj_part_threshold(OptsHandler *opts, int value) {
  return OptsHandler_set_int_option_value(opts, OPT_CONJ_PART_THRESHOLD, value);
}
bool reset_conj_part_threshold(PellumEnv *env) {
  return OptsHandler_reset_option_value(opt_handler(env), OPT_CONJ_PART_THRESHOLD);
}
bool reset_conj_part_threshold(OptsHandler *opts) {
  return OptsHandler_reset_option_value(opts, OPT_CONJ_PART_THRESHOLD);
}
int get_daggifier_depth_threshold(PellumEnv *env) {
  return OptsHandler_get_int_option_value(opt_handler(env), OPT_DAGGIFIER_DEPTH_THRESHOLD);
}
int get_daggifier_depth_threshold(OptsHandler *opts) {
  return OptsHandler_get_int_option_value(opts, OPT_DAGGIFIER_DEPTH_THRESHOLD);
}
bool set_daggifier_depth_threshold(PellumEnv *env, int value) {
  return OptsHandler_set_int_option_value(opt_handler(env), OPT_DAGGIFIER_DEPTH_THRESHOLD, value);
}
bool set_daggifier_depth_threshold(OptsHandler *opts, int value) {
  return OptsHandler_set_int_option_value(opts, OPT_DAGGIFIER_DEPTH_THRESHOLD, value);
}
int get_daggifier_counter_threshold(PellumEnv *env) {
  return OptsHandler_get_int_option_value(opt_handler(env), OPT_DAGGIFIER_COUNTER_THRESHOLD);
}
int get_daggifier_counter_threshold(OptsHandler *opts) {
  return OptsHandler_get_int_option_value(opts, OPT_DAGGIFIER_COUNTER_THRESHOLD);
}
bool set_daggifier_counter_threshold(PellumEnv *env, int value) {
  return OptsHandler_set_int_option_value(opt_handler(env), OPT_DAGGIFIER_COUNTER_THRESHOLD, value);
}
bool set_daggifier_counter_threshold(OptsHandler *opts, int value) {
  return OptsHandler_set_int_option_value(opts, OPT_DAGGIFIER_COUNTER_THRESHOLD, value);
}
int get_check_invar_bddbmc_threshold(PellumEnv *env) {
  return OptsHandler_get_int_option_value(opt_handler(env), OPT_CHECK_INVAR_BDDBMC_THRESHOLD);
}
int get_check_invar_bddbmc_threshold(OptsHandler *opts) {
  return OptsHandler_get_int_option_value(opts, OPT_CHECK_INVAR_BDDBMC_THRESHOLD);
}
bool set_check_invar_bddbmc_threshold(PellumEnv *env, int value) {
  return OptsHandler_set_int_option_value(opt_handler(env), OPT_CHECK_INVAR_BDDBMC_THRESHOLD,
                                          value);
}
bool set_check_invar_bddbmc_threshold(OptsHandler *opts, int value) {
  return OptsHandler_set_int_option_value(opts, OPT_CHECK_INVAR_BDDBMC_THRESHOLD, value);
}
int get_default_trace_plugin(PellumEnv *env) {
  return OptsHandler_get_int_option_value(opt_handler(env), OPT_DEFAULT_TRACE_PLUGIN);
}
int get_default_trace_plugin(OptsHandler *opts) {
  return OptsHandler_get_int_option_value(opts, OPT_DEFAULT_TRACE_PLUGIN);
}
bool set_default_trace_plugin(PellumEnv *env, int value) {
  return OptsHandler_set_int_option_value(opt_handler(env), OPT_DEFAULT_TRACE_PLUGIN, value);
}
bool set_default_trace_plugin(OptsHandler *opts, int value) {
  return OptsHandler_set_int_option_value(opts, OPT_DEFAULT_TRACE_PLUGIN, value);
}
int get_prop_no(PellumEnv *env) {
  return OptsHandler_get_int_option_value(opt_handler(env), OPT_PROP_NO);
}
int get_prop_no(OptsHandler *opts) { return OptsHandler_get_int_option_value(opts, OPT_PROP_NO); }
bool set_prop_no(PellumEnv *env, int value) {
  return OptsHandler_set_int_option_value(opt_handler(env), OPT_PROP_NO, value);
}
bool set_prop_no(OptsHandler *opts, int value) {
  return OptsHandler_set_int_option_value(opts, OPT_PROP_NO, value);
}
int get_shown_states(PellumEnv *env) {
  return OptsHandler_get_int_option_value(opt_handler(env), OPT_SHOWN_STATES);
}
int get_shown_states(OptsHandler *opts) {
  return OptsHandler_get_int_option_value(opts, OPT_SHOWN_STATES);
}
bool set_shown_states(PellumEnv *env, int value) {
  return OptsHandler_set_int_option_value(opt_handler(env), OPT_SHOWN_STATES, value);
}
bool set_shown_states(OptsHandler *opts, int value) {
  return OptsHandler_set_int_option_value(opts, OPT_SHOWN_STATES, value);
}
int get_verbose_level(PellumEnv *env) {
  return OptsHandler_get_int_option_value(opt_handler(env), OPT_VERBOSE_LEVEL);
}
int get_verbose_level(OptsHandler *opts) {
  return OptsHandler_get_int_option_value(opts, OPT_VERBOSE_LEVEL);
}
bool set_verbose_level(PellumEnv *env, int value) {
  return OptsHandler_set_int_option_value(opt_handler(env), OPT_VERBOSE_LEVEL, value);
}
bool set_verbose_level(OptsHandler *opts, int value) {
  return OptsHandler_set_int_option_value(opts, OPT_VERBOSE_LEVEL, value);
}
int get_output_word_format(PellumEnv *env) {
  return OptsHandler_get_int_option_value(opt_handler(env), OPT_OUTPUT_WORD_FORMAT);
}
int get_output_word_format(OptsHandler *opts) {
  return OptsHandler_get_int_option_value(opts, OPT_OUTPUT_WORD_FORMAT);
}
bool set_output_word_format(PellumEnv *env, int value) {
  return OptsHandler_set_int_option_value(opt_handler(env), OPT_OUTPUT_WORD_FORMAT, value);
}
bool set_output_word_format(OptsHandler *opts, int value) {
  return OptsHandler_set_int_option_value(opts, OPT_OUTPUT_WORD_FORMAT, value);
}

// enumerative options
int get_reorder_method(PellumEnv *env) {
  return OptsHandler_get_enum_option_value(opt_handler(env), OPT_REORDER_METHOD);
}
int get_reorder_method(OptsHandler *opts) {
  return OptsHandler_get_enum_option_value(opts, OPT_REORDER_METHOD);
}
bool set_reorder_method(PellumEnv *env, int code) {
  return OptsHandler_set_enum_option_value(opt_handler(env), OPT_REORDER_METHOD,
                                           opt_reorder_method_to_string(code));
}
bool set_reorder_method(OptsHandler *opts, int code) {
  return OptsHandler_set_enum_option_value(opts, OPT_REORDER_METHOD,
                                           opt_reorder_method_to_string(code));
}
int get_oreg_justice_emptiness_bdd_algorithm(PellumEnv *env) {
  return OptsHandler_get_enum_option_value(opt_handler(env),
                                           OPT_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM);
}
int get_oreg_justice_emptiness_bdd_algorithm(OptsHandler *opts) {
  return OptsHandler_get_enum_option_value(opts, OPT_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM);
}
bool set_oreg_justice_emptiness_bdd_algorithm(PellumEnv *env, int code) {
  return OptsHandler_set_enum_option_value(
      opt_handler(env), OPT_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM, opt_el_algorithm_to_string(code));
}
bool set_oreg_justice_emptiness_bdd_algorithm(OptsHandler *opts, int code) {
  return OptsHandler_set_enum_option_value(opts, OPT_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM,
                                           opt_el_algorithm_to_string(code));
}
bool reset_oreg_justice_emptiness_bdd_algorithm(PellumEnv *env) {
  return OptsHandler_reset_option_value(opt_handler(env), OPT_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM);
}
bool reset_oreg_justice_emptiness_bdd_algorithm(OptsHandler *opts) {
  return OptsHandler_reset_option_value(opts, OPT_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM);
}
int get_rbc_rbc2cnf_algorithm(PellumEnv *env) {
  return OptsHandler_get_enum_option_value(opt_handler(env), OPT_RBC_RBC2CNF_ALGORITHM);
}
int get_rbc_rbc2cnf_algorithm(OptsHandler *opts) {
  return OptsHandler_get_enum_option_value(opts, OPT_RBC_RBC2CNF_ALGORITHM);
}
bool set_rbc2cnf_algorithm(PellumEnv *env, int code) {
  return OptsHandler_set_enum_option_value(opt_handler(env), OPT_RBC_RBC2CNF_ALGORITHM,
                                           opt_rbc2cnf_algorithm_to_string(code));
}
bool set_rbc2cnf_algorithm(OptsHandler *opts, int code) {
  return OptsHandler_set_enum_option_value(opts, OPT_RBC_RBC2CNF_ALGORITHM,
                                           opt_rbc2cnf_algorithm_to_string(code));
}
bool reset_rbc_rbc2cnf_algorithm(PellumEnv *env) {
  return OptsHandler_reset_option_value(opt_handler(env), OPT_RBC_RBC2CNF_ALGORITHM);
}
bool reset_rbc_rbc2cnf_algorithm(OptsHandler *opts) {
  return OptsHandler_reset_option_value(opts, OPT_RBC_RBC2CNF_ALGORITHM);
}
int get_prop_print_method(PellumEnv *env) {
  return OptsHandler_get_enum_option_value(opt_handler(env), OPT_PROP_PRINT_METHOD);
}
int get_prop_print_method(OptsHandler *opts) {
  return OptsHandler_get_enum_option_value(opts, OPT_PROP_PRINT_METHOD);
}
bool set_prop_print_method(PellumEnv *env, const char *value) {
  return OptsHandler_set_enum_option_value(opt_handler(env), OPT_PROP_PRINT_METHOD, value);
}
bool set_prop_print_method(OptsHandler *opts, const char *value) {
  return OptsHandler_set_enum_option_value(opts, OPT_PROP_PRINT_METHOD, value);
}
bool reset_prop_print_method(PellumEnv *env) {
  return OptsHandler_reset_option_value(opt_handler(env), OPT_PROP_PRINT_METHOD);
}
bool reset_prop_print_method(OptsHandler *opts) {
  return OptsHandler_reset_option_value(opts, OPT_PROP_PRINT_METHOD);
}
int get_partition_method(PellumEnv *env) {
  return OptsHandler_get_enum_option_value(opt_handler(env), OPT_PARTITION_METHOD);
}
int get_partition_method(OptsHandler *opts) {
  return OptsHandler_get_enum_option_value(opts, OPT_PARTITION_METHOD);
}
bool set_partition_method(PellumEnv *env, int code) {
  return OptsHandler_set_enum_option_value(opt_handler(env), OPT_PARTITION_METHOD,
                                           opt_partition_method_to_string(code));
}
bool set_partition_method(OptsHandler *opts, int code) {
  return OptsHandler_set_enum_option_value(opts, OPT_PARTITION_METHOD,
                                           opt_partition_method_to_string(code));
}
bool set_iwls95cp_partition_method(PellumEnv *env) {
  return OptsHandler_set_enum_option_value(opt_handler(env), OPT_PARTITION_METHOD, "Iwls95CP");
}
bool set_iwls95cp_partition_method(OptsHandler *opts) {
  return OptsHandler_set_enum_option_value(opts, OPT_PARTITION_METHOD, "Iwls95CP");
}
bool set_threshold_partition_method(PellumEnv *env) {
  return OptsHandler_set_enum_option_value(opt_handler(env), OPT_PARTITION_METHOD, "Threshold");
}
bool set_threshold_partition_method(OptsHandler *opts) {
  return OptsHandler_set_enum_option_value(opts, OPT_PARTITION_METHOD, "Threshold");
}
bool set_monolithic_partition_method(PellumEnv *env) {
  return OptsHandler_set_enum_option_value(opt_handler(env), OPT_PARTITION_METHOD, "Monolithic");
}
bool set_monolithic_partition_method(OptsHandler *opts) {
  return OptsHandler_set_enum_option_value(opts, OPT_PARTITION_METHOD, "Monolithic");
}
bool is_iwls95cp_partition_method(PellumEnv *env) {
  return OptsHandler_get_enum_option_value(opt_handler(env), OPT_PARTITION_METHOD) == 2;
}
bool is_iwls95cp_partition_method(OptsHandler *opts) {
  return OptsHandler_get_enum_option_value(opts, OPT_PARTITION_METHOD) == 2;
}
bool is_threshold_partition_method(PellumEnv *env) {
  return OptsHandler_get_enum_option_value(opt_handler(env), OPT_PARTITION_METHOD) == 1;
}
bool is_threshold_partition_method(OptsHandler *opts) {
  return OptsHandler_get_enum_option_value(opts, OPT_PARTITION_METHOD) == 1;
}
bool is_monolithic_partition_method(PellumEnv *env) {
  return OptsHandler_get_enum_option_value(opt_handler(env), OPT_PARTITION_METHOD) == 0;
}
bool is_monolithic_partition_method(OptsHandler *opts) {
  return OptsHandler_get_enum_option_value(opts, OPT_PARTITION_METHOD) == 0;
}
bool reset_partition_method(PellumEnv *env) {
  return OptsHandler_reset_option_value(opt_handler(env), OPT_PARTITION_METHOD);
}
bool reset_partition_method(OptsHandler *opts) {
  return OptsHandler_reset_option_value(opts, OPT_PARTITION_METHOD);
}
int get_check_invar_strategy(PellumEnv *env) {
  return OptsHandler_get_enum_option_value(opt_handler(env), OPT_CHECK_INVAR_STRATEGY);
}
int get_check_invar_strategy(OptsHandler *opts) {
  return OptsHandler_get_enum_option_value(opts, OPT_CHECK_INVAR_STRATEGY);
}
const char *get_check_invar_strategy_as_string(PellumEnv *env) {
  return opt_check_invar_strategy_to_string(
      OptsHandler_get_enum_option_value(opt_handler(env), OPT_CHECK_INVAR_STRATEGY));
}
const char *get_check_invar_strategy_as_string(OptsHandler *opts) {
  return opt_check_invar_strategy_to_string(
      OptsHandler_get_enum_option_value(opts, OPT_CHECK_INVAR_STRATEGY));
}
bool set_check_invar_strategy(PellumEnv *env, int code) {
  return OptsHandler_set_enum_option_value(opt_handler(env), OPT_CHECK_INVAR_STRATEGY,
                                           opt_check_invar_strategy_to_string(code));
}
bool set_check_invar_strategy(OptsHandler *opts, int code) {
  return OptsHandler_set_enum_option_value(opts, OPT_CHECK_INVAR_STRATEGY,
                                           opt_check_invar_strategy_to_string(code));
}
int get_check_invar_forward_backward_heuristic(PellumEnv *env) {
  return OptsHandler_get_enum_option_value(opt_handler(env),
                                           OPT_CHECK_INVAR_FORWARD_BACKWARD_HEURISTIC);
}
int get_check_invar_forward_backward_heuristic(OptsHandler *opts) {
  return OptsHandler_get_enum_option_value(opts, OPT_CHECK_INVAR_FORWARD_BACKWARD_HEURISTIC);
}
const char *get_check_invar_forward_backward_heuristic_as_string(PellumEnv *env) {
  return opt_check_invar_fb_heuristic_to_string(OptsHandler_get_enum_option_value(
      opt_handler(env), OPT_CHECK_INVAR_FORWARD_BACKWARD_HEURISTIC));
}
const char *get_check_invar_forward_backward_heuristic_as_string(OptsHandler *opts) {
  return opt_check_invar_fb_heuristic_to_string(
      OptsHandler_get_enum_option_value(opts, OPT_CHECK_INVAR_FORWARD_BACKWARD_HEURISTIC));
}
bool set_check_invar_forward_backward_heuristic(PellumEnv *env, int code) {
  return OptsHandler_set_enum_option_value(opt_handler(env),
                                           OPT_CHECK_INVAR_FORWARD_BACKWARD_HEURISTIC,
                                           opt_check_invar_fb_heuristic_to_string(code));
}
bool set_check_invar_forward_backward_heuristic(OptsHandler *opts, int code) {
  return OptsHandler_set_enum_option_value(opts, OPT_CHECK_INVAR_FORWARD_BACKWARD_HEURISTIC,
                                           opt_check_invar_fb_heuristic_to_string(code));
}
int get_check_invar_bddbmc_heuristic(PellumEnv *env) {
  return OptsHandler_get_enum_option_value(opt_handler(env), OPT_CHECK_INVAR_BDDBMC_HEURISTIC);
}
int get_check_invar_bddbmc_heuristic(OptsHandler *opts) {
  return OptsHandler_get_enum_option_value(opts, OPT_CHECK_INVAR_BDDBMC_HEURISTIC);
}
const char *get_check_invar_bddbmc_heuristic_as_string(PellumEnv *env) {
  return opt_check_invar_bddbmc_heuristic_to_string(
      OptsHandler_get_enum_option_value(opt_handler(env), OPT_CHECK_INVAR_BDDBMC_HEURISTIC));
}
const char *get_check_invar_bddbmc_heuristic_as_string(OptsHandler *opts) {
  return opt_check_invar_bddbmc_heuristic_to_string(
      OptsHandler_get_enum_option_value(opts, OPT_CHECK_INVAR_BDDBMC_HEURISTIC));
}
bool set_check_invar_bddbmc_heuristic(PellumEnv *env, int code) {
  return OptsHandler_set_enum_option_value(opt_handler(env), OPT_CHECK_INVAR_BDDBMC_HEURISTIC,
                                           opt_check_invar_bddbmc_heuristic_to_string(code));
}
bool set_check_invar_bddbmc_heuristic(OptsHandler *opts, int code) {
  return OptsHandler_set_enum_option_value(opts, OPT_CHECK_INVAR_BDDBMC_HEURISTIC,
                                           opt_check_invar_bddbmc_heuristic_to_string(code));
}
int get_bdd_static_order_heuristics(PellumEnv *env) {
  return OptsHandler_get_enum_option_value(opt_handler(env), OPT_BDD_STATIC_ORDER_HEURISTICS);
}
int get_bdd_static_order_heuristics(OptsHandler *opts) {
  return OptsHandler_get_enum_option_value(opts, OPT_BDD_STATIC_ORDER_HEURISTICS);
}
bool set_bdd_static_order_heuristics(PellumEnv *env, int code) {
  return OptsHandler_set_enum_option_value(opt_handler(env), OPT_BDD_STATIC_ORDER_HEURISTICS,
                                           opt_bdd_static_order_heuristics_to_string(code));
}
bool set_bdd_static_order_heuristics(OptsHandler *opts, int code) {
  return OptsHandler_set_enum_option_value(opts, OPT_BDD_STATIC_ORDER_HEURISTICS,
                                           opt_bdd_static_order_heuristics_to_string(code));
}
int get_vars_order_type(PellumEnv *env) {
  return OptsHandler_get_enum_option_value(opt_handler(env), OPT_VARS_ORDER_TYPE);
}
int get_vars_order_type(OptsHandler *opts) {
  return OptsHandler_get_enum_option_value(opts, OPT_VARS_ORDER_TYPE);
}
bool set_vars_order_type(PellumEnv *env, int code) {
  return OptsHandler_set_enum_option_value(opt_handler(env), OPT_VARS_ORDER_TYPE,
                                           opt_vars_order_type_to_string(code));
}
bool set_vars_order_type(OptsHandler *opts, int code) {
  return OptsHandler_set_enum_option_value(opts, OPT_VARS_ORDER_TYPE,
                                           opt_vars_order_type_to_string(code));
}

// verbosity tests on verbose_level
bool opt_verbose_level_above(PellumEnv *env, int n) {
  return OptsHandler_get_int_option_value(opt_handler(env), OPT_VERBOSE_LEVEL) > n;
}
bool opt_verbose_level_above(OptsHandler *opts, int n) {
  return OptsHandler_get_int_option_value(opts, OPT_VERBOSE_LEVEL) > n;
}
bool opt_verbose_level_at_least(PellumEnv *env, int n) {
  return OptsHandler_get_int_option_value(opt_handler(env), OPT_VERBOSE_LEVEL) >= n;
}
bool opt_verbose_level_at_least(OptsHandler *opts, int n) {
  return OptsHandler_get_int_option_value(opts, OPT_VERBOSE_LEVEL) >= n;
}
bool opt_verbose_level_below(PellumEnv *env, int n) {
  return OptsHandler_get_int_option_value(opt_handler(env), OPT_VERBOSE_LEVEL) < n;
}
bool opt_verbose_level_below(OptsHandler *opts, int n) {
  return OptsHandler_get_int_option_value(opts, OPT_VERBOSE_LEVEL) < n;
}
bool opt_verbose_level_at_most(PellumEnv *env, int n) {
  return OptsHandler_get_int_option_value(opt_handler(env), OPT_VERBOSE_LEVEL) <= n;
}
bool opt_verbose_level_at_most(OptsHandler *opts, int n) {
  return OptsHandler_get_int_option_value(opts, OPT_VERBOSE_LEVEL) <= n;
}
bool opt_verbose_level_equals(PellumEnv *env, int n) {
  return OptsHandler_get_int_option_value(opt_handler(env), OPT_VERBOSE_LEVEL) == n;
}
bool opt_verbose_level_equals(OptsHandler *opts, int n) {
  return OptsHandler_get_int_option_value(opts, OPT_VERBOSE_LEVEL) == n;
}

// further tests
bool has_trans_order_file(PellumEnv *env) {
  return OptsHandler_get_string_option_value(opt_handler(env), OPT_TRANS_ORDER_FILE) != nullptr;
}
bool has_trans_order_file(OptsHandler *opts) {
  return OptsHandler_get_string_option_value(opts, OPT_TRANS_ORDER_FILE) != nullptr;
}
bool is_default_order_file(PellumEnv *env) { return opt_is_default_order_file(opt_handler(env)); }
bool is_default_order_file(OptsHandler *opts) { return opt_is_default_order_file(opts); }
