// The standard options of the base layer: one declaration table (name, kind,
// default, visibility, values or check, trigger) from which Opt_Pkg_init
// registers every option, plus the check functions of the options with
// functions of their own, the triggers that keep related options (and the
// BDD package) in step, and the code/text conversions of enumerative values.
#include "checker/core/opt/opt.h"

#include <regex.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cinit/Preprocessors.h"
#include "checker/core/cinit/ToolIdentity.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/sat/sat.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/utils/utils.h"

namespace {

constexpr char kSource[] = "core/opt/opt";

// The environment comes untyped because checks and triggers receive it as their registration
// argument. register_option hands the same PellumEnv pointer to both, so the cast holds as long as
// nothing else is registered as that argument.
StreamMgr *streams_of(void *env) {
  return PellumEnv_get<StreamMgr>(static_cast<PellumEnv *>(env), ENV_STREAM_MANAGER);
}

// --- value tables of the enumerative options (registration order) ------------

constexpr Opts_EnumRec kReorderMethods[] = {
    {"random", 2},
    {"random_pivot", 3},
    {"sift", 4},
    {"group_sift", 14},
    {"sift_converge", 5},
    {"symmetry_sift", 6},
    {"symmetry_sift_converge", 7},
    {"window2", 8},
    {"window3", 9},
    {"window4", 10},
    {"window2_converge", 11},
    {"window3_converge", 12},
    {"window4_converge", 13},
    {"group_sift_converge", 15},
    {"annealing", 16},
    {"genetic", 17},
    {"exact", 21},
    {"linear", 18},
    {"linear_converge", 19},
    {"same", 0},
};
// The code is what callers work with and the text is what the option stores. The texts are also
// what the defaults in the declaration table are spelled with, so renaming one here means changing
// the default there, such as "Threshold".
constexpr Opts_EnumRec kPartitionMethods[] = {{"Monolithic", 0}, {"Threshold", 1}, {"Iwls95CP", 2}};
// Codes are independent of position: "name" stands first but has code 3, and "formula" stands last
// with 0. Reordering rows changes the listing order of the possible values, not their meaning.
constexpr Opts_EnumRec kPropPrintMethods[] = {
    {"name", 3}, {"index", 2}, {"truncated", 1}, {"formula", 0}};
// Each "_bi" variant has the code of its plain form plus 3: inputs_before is 0 and
// inputs_before_bi is 3, topological is 2 and topological_bi is 5.
constexpr Opts_EnumRec kVarsOrderTypes[] = {{"inputs_before", 0},   {"inputs_after", 1},
                                            {"topological", 2},     {"inputs_before_bi", 3},
                                            {"inputs_after_bi", 4}, {"topological_bi", 5}};
constexpr Opts_EnumRec kStaticOrderHeuristics[] = {{"basic", 1}, {"none", 0}};
// No row has code 0, so converting 0 back to text ends in the invalid-code stop and not in some
// default name.
constexpr Opts_EnumRec kRbc2CnfAlgorithms[] = {{"sheridan", 2}, {"tseitin", 1}};
constexpr Opts_EnumRec kCheckInvarStrategies[] = {
    {"forward", 0}, {"backward", 1}, {"forward-backward", 2}, {"bdd-bmc", 3}};
constexpr Opts_EnumRec kCheckInvarFbHeuristics[] = {{"zigzag", 0}, {"smallest", 1}};
constexpr Opts_EnumRec kCheckInvarBddBmcHeuristics[] = {{"steps", 0}, {"size", 1}};
constexpr Opts_EnumRec kElAlgorithms[] = {{"EL_bwd", 0}, {"EL_fwd", 1}};

// Turns a code back into its text by a linear search that takes the first row with that code; for
// kCheckInvarStrategies, code 2 gives "forward-backward". Taking the array by reference lets N be
// deduced, so the loop covers the whole table without a separate count. The result points into the
// constant table and must not be freed.
template <std::size_t N>
const char *code_to_text(const Opts_EnumRec (&table)[N], int code, int line, const char *fn) {
  for (const Opts_EnumRec &r : table) {
    if (r.e == code)
      return r.v;
  }
  // This call does not come back, which is why no return follows the loop. A code outside the
  // table is a programming error, not a user error.
  Utils_stop_invalid_code(kSource, line, fn);
}

// A macro because __LINE__ and __func__ must expand in the conversion function that uses it;
// inside code_to_text they would name the helper and hide which conversion got the bad code.
#define OPT_CODE_TO_TEXT(table, code) code_to_text(table, code, __LINE__, __func__)

// --- check and get functions of the options with functions of their own ------

bool read_whole_int(const char *text, long *out) {
  // strtol would accept an empty text: it converts nothing, leaves end on the terminator and
  // returns 0, so "" would pass as the number 0 without this test.
  if (text == nullptr || *text == '\0')
    return false;
  char *end = nullptr;
  // Base 10 is fixed, so "010" is ten, and "0x10" stops at the x and is refused below. Leading
  // blanks and a sign are taken by strtol, while anything left after the digits is refused: " 7"
  // gives 7, "7 " fails.
  const long v = std::strtol(text, &end, 10);
  if (*end != '\0')
    return false;
  *out = v;
  return true;
}

// Getter of the two integer options with checks of their own, output_word_format and shown_states.
// Those checks bound the number to at most 16 and 65535, so narrowing it to int loses nothing.
// Text that is no whole number gives OPT_INVALID_INT, the package's mark for "no value".
void *get_whole_int(OptsHandler *, const char *value, void *) {
  long v = 0;
  if (!read_whole_int(value, &v))
    return OptsHandler_int_to_ptr(OPT_INVALID_INT);
  return OptsHandler_int_to_ptr(static_cast<int>(v));
}

// These options have no list of possible values, so the last argument is the environment given at
// registration. A text that is no number is refused silently here; the message is kept for numbers
// outside the accepted four, such as 12.
bool check_output_word_format(OptsHandler *, const char *value, void *env) {
  long v = 0;
  if (!read_whole_int(value, &v))
    return false;
  if (v == 2 || v == 8 || v == 10 || v == 16)
    return true;
  StreamMgr_print_error(streams_of(env), "Valid values are 2, 8, 10 and 16.\n");
  return false;
}

// Largest accepted value, itself included; the error message prints the same constant, so changing
// it keeps check and message in agreement.
constexpr int kMaxShownStates = 65535;

bool check_shown_states(OptsHandler *, const char *value, void *env) {
  long v = 0;
  if (!read_whole_int(value, &v))
    return false;
  // Both ends are accepted: 1 and 65535 pass, 0 and 65536 are refused with the message.
  if (v >= 1 && v <= kMaxShownStates)
    return true;
  StreamMgr_print_error(streams_of(env), "Number must be 1 <= n <= %d\n", kMaxShownStates);
  return false;
}

// SAT solver names are the SAT package's: the option keeps the canonical
// spelling of a known name.
bool check_sat_solver(OptsHandler *, const char *value, void *env) {
  // The normalizer gives null for a name it does not know, so acceptance and the getter below rest
  // on the same lookup. A refused name makes the SAT package list the available solvers on the
  // error stream.
  if (Sat_normalize_solver_name(value) != nullptr)
    return true;
  Sat_print_available_solvers(StreamMgr_get_error_stream(streams_of(env)));
  return false;
}

// Runs the stored text through the lookup that accepted it, so a reader gets the SAT package's
// spelling even when the user typed another one. The const_cast is there only because getters
// return void *; callers must treat the text as constant.
void *get_sat_solver_name(OptsHandler *, const char *value, void *) {
  return const_cast<char *>(Sat_normalize_solver_name(value));
}

// --- triggers ------------------------------------------------------------------

bool is_set(Trigger_Action a) { return a == ACTION_SET; }
// Triggers are told of reads too, so those that act on changes filter with this or is_set first.
// Without the filter their side effects would run again whenever the option is read.
bool is_set_or_reset(Trigger_Action a) { return a == ACTION_SET || a == ACTION_RESET; }

// pp_cpp_path, pp_m4_path: a new path must name an existing file.
bool trigger_pp_path(OptsHandler *opts, const char *, const char *value, Trigger_Action action,
                     void *env) {
  auto *penv = static_cast<PellumEnv *>(env);
  if (is_set(action) && value != nullptr && !Utils_file_exists(value)) {
    ErrorMgr *errmgr = PellumEnv_get<ErrorMgr>(penv, ENV_ERROR_MANAGER);
    ErrorMgr_error_preprocessor_file_missing(errmgr, value, false);
  }
  // The notice appears only when verbosity is above 0. The text can be null here, and "NULL"
  // stands in for it because printing a null pointer with %s is undefined.
  if (action == ACTION_RESET && opt_verbose_level_above(opts, 0)) {
    StreamMgr_print_error(streams_of(env), "User specified %s preprocessor removed.\n",
                          value ? value : "NULL");
  }
  return true;
}

// script_file: any access turns batch mode off.
bool trigger_script_file(OptsHandler *opts, const char *, const char *, Trigger_Action, void *) {
  // The batch option has no trigger of its own in the table, so this nested set does not lead back
  // here.
  OptsHandler_set_bool_option_value(opts, OPT_BATCH, false);
  return true;
}

// trans_order_file: affinity clustering only without an order file.
bool trigger_trans_order_file(OptsHandler *opts, const char *, const char *value,
                              Trigger_Action action, void *) {
  // Overwrites whatever affinity held before: setting an order file such as "my.ord" turns it to
  // 0, and a null value turns it to 1. Reads leave it alone, so the user can still change affinity
  // afterwards.
  if (is_set_or_reset(action))
    OptsHandler_set_bool_option_value(opts, OPT_AFFINITY, value == nullptr);
  return true;
}

// default_trace_plugin: the number must name a plug-in; the trace manager
// (when it exists) decides and takes the new default.
bool trigger_default_trace_plugin(OptsHandler *, const char *, const char *value,
                                  Trigger_Action action, void *env) {
  if (!is_set(action))
    return true;
  long v = 0;
  // Text that is no number becomes OPT_INVALID_INT, which is -9999, so the negative test further
  // down catches bad text and negative numbers alike.
  const int plugin = read_whole_int(value, &v) ? static_cast<int>(v) : OPT_INVALID_INT;
  // With a trace manager present its answer becomes the trigger's answer, so a plug-in it refuses
  // vetoes the set. Without one the number can't be compared with real plug-ins, and only negative
  // ones are refused.
  if (auto *mgr = PellumEnv_get<TraceMgr>(static_cast<PellumEnv *>(env), ENV_TRACE_MGR))
    return Trace_set_default_plugin(mgr, plugin);
  if (plugin < 0) {
    StreamMgr_print_error(streams_of(env), "Error: Not a proper plugin to show a trace \n");
    return false;
  }
  return true;
}

// run_cpp: no longer supported.
bool trigger_run_cpp(OptsHandler *, const char *, const char *, Trigger_Action action, void *env) {
  // Sets and resets are both vetoed, so the option stays at its registered default "", while reads
  // pass. The default itself gets in because register_option attaches the trigger only after
  // registering the option.
  if (!is_set_or_reset(action))
    return true;
  StreamMgr *streams = streams_of(env);
  // The first part has no newline: the two calls together print one line that points the user to
  // pp_list.
  StreamMgr_print_error(streams, "Error: the \"%s\" option is no longer supported", OPT_RUN_CPP);
  StreamMgr_print_error(streams, " - use \"%s cpp\" instead.\n", OPT_PP_LIST);
  return false;
}

// pp_list: every word must name an available preprocessor.
bool trigger_pp_list(OptsHandler *, const char *, const char *value, Trigger_Action action,
                     void *env) {
  if (!is_set_or_reset(action))
    return true;
  const char *text = value != nullptr ? value : "";
  // The filter returns fresh text, which the CString owner frees on every way out of the function.
  const CString filtered(opt_filter_pp_list(static_cast<PellumEnv *>(env), text));
  // The value must already be in the filter's own form, words parted by single blanks. An
  // unavailable word makes the texts differ, but so do extra blanks: "cpp  m4" filters to "cpp m4"
  // and is vetoed. set_pp_list avoids this by filtering before it sets.
  const bool same = std::strcmp(filtered.get(), text) == 0;
  if (same)
    return true;
  StreamMgr_print_error(streams_of(env), "Some of the specified preprocessors does not exist\n");
  return false;
}

// forward_search, print_reachable: keep the search options in step.
bool trigger_search(OptsHandler *opts, const char *name, const char *value, Trigger_Action action,
                    void *) {
  if (!is_set_or_reset(action))
    return true;
  // Only the text "1" counts as true; null and other texts turn the related options off.
  const bool v = value != nullptr && std::strcmp(value, "1") == 0;
  OptsHandler_set_bool_option_value(opts, OPT_USE_REACHABLE_STATES, v);
  // Setting forward_search fires this same trigger, so it must not set it again from its own call.
  // For print_reachable set to "1", use_reachable_states becomes 1, then forward_search becomes 1,
  // and the nested call sets use_reachable_states to 1 once more and stops there.
  if (std::strcmp(name, OPT_FORWARD_SEARCH) != 0)
    OptsHandler_set_bool_option_value(opts, OPT_FORWARD_SEARCH, v);
  return true;
}

// enable_reorder, dynamic_reorder: "1" enables dynamic reordering of the DD
// manager with the method of reorder_method; "0" and a reset disable it.
bool trigger_dynamic_reorder(OptsHandler *opts, const char *, const char *value,
                             Trigger_Action action, void *env) {
  // Before the DD package exists there is nothing to switch, so the change is accepted and lives
  // only in the option's value.
  DDMgr *dd = PellumEnv_get<DDMgr>(static_cast<PellumEnv *>(env), ENV_DD_MGR);
  if (dd == nullptr)
    return true;
  // The method is read from reorder_method at this moment. Any set to something other than "1"
  // goes to the disable branch, as does a reset whatever its value, while a read matches neither
  // branch and leaves the manager untouched.
  if (action == ACTION_SET && value != nullptr && std::strcmp(value, "1") == 0) {
    dd_autodyn_enable(dd, OptsHandler_get_enum_option_value(opts, OPT_REORDER_METHOD));
  } else if (is_set_or_reset(action)) {
    dd_autodyn_disable(dd);
  }
  return true;
}

// reorder_method: the new method becomes the DD manager's; reordering stays
// off unless dynamic_reorder is set.
bool trigger_reorder_method(OptsHandler *opts, const char *, const char *value,
                            Trigger_Action action, void *env) {
  DDMgr *dd = PellumEnv_get<DDMgr>(static_cast<PellumEnv *>(env), ENV_DD_MGR);
  if (dd == nullptr || !is_set(action) || value == nullptr)
    return true;
  // Enabling is the way to hand the method to the manager, so it is done even when reordering is
  // meant to stay off; the next step then switches it off again. The order matters: disabling
  // first would leave reordering running.
  dd_autodyn_enable(dd, Dd_string_to_reorder_method(value));
  if (!OptsHandler_get_bool_option_value(opts, OPT_DYNAMIC_REORDER))
    dd_autodyn_disable(dd);
  return true;
}

// traces_regexp: must be a valid POSIX basic regular expression.
bool trigger_traces_regexp(OptsHandler *, const char *, const char *value, Trigger_Action action,
                           void *env) {
  if (!is_set(action) || value == nullptr)
    return true;
  regex_t re;
  // Compiled only to validate the text, with REG_NOSUB since no match positions are wanted.
  // Without REG_EXTENDED, parentheses are plain characters: "(a" is accepted, while the unclosed
  // bracket in "[a" is refused.
  const int rc = regcomp(&re, value, REG_NOSUB);
  if (rc == 0) {
    // The compiled pattern is not kept, so its memory is released at once; whoever uses the option
    // has to compile the text again.
    regfree(&re);
    return true;
  }
  char msg[256];
  regerror(rc, &re, msg, sizeof msg);
  regfree(&re);
  StreamMgr_print_error(streams_of(env), "Error: could not parse '%s' (%s)\n", value, msg);
  return false;
}

// rbc_inlining_lazy: may not be changed.
bool trigger_rbc_inlining_lazy(OptsHandler *, const char *, const char *, Trigger_Action action,
                               void *env) {
  // Only a set is refused; resets and reads pass through.
  if (!is_set(action))
    return true;
  StreamMgr_print_error(streams_of(env),
                        "Warning: setting of variable rbc_inlining_lazyis not currently allowed\n");
  return false;
}

// --- the declaration table ------------------------------------------------------

enum class Kind { Gen, Int, Enum, Bool, Own };

// One row of the declaration table, filled by position. Fields left out at the end take the
// defaults below, so a plain option needs four values, but a row with a trigger must also write
// out the five fields between is_public and trigger. A new field is best added at the end,
// otherwise existing rows shift.
struct StdOption {
  const char *name;
  Kind kind;
  // Must not be null for Int and Bool rows, since register_option passes it to atoi or strcmp. Gen
  // rows use null for an option that starts without a value.
  const char *def; // text default (Gen, Own), "0"/"1" (Bool) or the number (Int)
  bool is_public;
  const Opts_EnumRec *values = nullptr; // Enum
  int num_values = 0;
  Opts_CheckFnType check = nullptr; // Own
  Opts_ReturnFnType get = nullptr;  // Own
  // Read only for Own rows; the other kinds get their OptionKind from the registration function
  // that is called.
  OptionKind own_kind = OptionKind::Generic;
  // Null for none; otherwise called with the environment as its argument.
  Opts_TriggerFnType trigger = nullptr;
};

// Fills two neighbouring fields, values and num_values, with one word. The argument must be the
// array itself: with a pointer the division would give a wrong count. For kElAlgorithms it yields
// 2.
#define VALUES(t) t, static_cast<int>(sizeof(t) / sizeof((t)[0]))

// Everything after "pp_m4_path" (the preprocessors table is built in between).
const StdOption kOptionsAfterPreprocessors[] = {
    {OPT_SCRIPT_FILE, Kind::Gen, nullptr, false, nullptr, 0, nullptr, nullptr, OptionKind::Generic,
     trigger_script_file},
    {OPT_QUIET_MODE, Kind::Bool, "0", false},
    {OPT_INPUT_ORDER_FILE, Kind::Gen, nullptr, true},
    {OPT_OUTPUT_ORDER_FILE, Kind::Gen, OPT_DEFAULT_OUTPUT_ORDER_FILE, true},
    {OPT_TRANS_ORDER_FILE, Kind::Gen, nullptr, true, nullptr, 0, nullptr, nullptr,
     OptionKind::Generic, trigger_trans_order_file},
    {OPT_OUTPUT_FLATTEN_MODEL_FILE, Kind::Gen, nullptr, true},
    {OPT_OUTPUT_BOOLEAN_MODEL_FILE, Kind::Gen, nullptr, true},
    {OPT_OUTPUT_WORD_FORMAT, Kind::Own, "10", true, nullptr, 0, check_output_word_format,
     get_whole_int, OptionKind::Integer},
    {OPT_BACKWARD_COMPATIBILITY, Kind::Bool, "0", true},
    {OPT_TYPE_CHECKING_WARNING_ON, Kind::Bool, "1", true},
    {OPT_VERBOSE_LEVEL, Kind::Int, "0", true},
    {OPT_DEFAULT_TRACE_PLUGIN, Kind::Int, "0", true, nullptr, 0, nullptr, nullptr,
     OptionKind::Generic, trigger_default_trace_plugin},
    {OPT_RUN_CPP, Kind::Gen, "", false, nullptr, 0, nullptr, nullptr, OptionKind::Generic,
     trigger_run_cpp},
    {OPT_PP_LIST, Kind::Gen, "", true, nullptr, 0, nullptr, nullptr, OptionKind::Generic,
     trigger_pp_list},
    {OPT_SHOWN_STATES, Kind::Own, "25", true, nullptr, 0, check_shown_states, get_whole_int,
     OptionKind::Integer},
    {OPT_CHECK_FSM, Kind::Bool, "0", true},
    {OPT_IGNORE_SPEC, Kind::Bool, "0", false},
    {OPT_IGNORE_COMPUTE, Kind::Bool, "0", false},
    {OPT_IGNORE_LTLSPEC, Kind::Bool, "0", false},
    {OPT_IGNORE_PSLSPEC, Kind::Bool, "0", false},
    {OPT_IGNORE_INVAR, Kind::Bool, "0", false},
    {OPT_FORWARD_SEARCH, Kind::Bool, "1", true, nullptr, 0, nullptr, nullptr, OptionKind::Generic,
     trigger_search},
    {OPT_LTL_TABLEAU_FORWARD_SEARCH, Kind::Bool, "0", true},
    {OPT_USE_REACHABLE_STATES, Kind::Bool, "1", false},
    {OPT_PRINT_REACHABLE, Kind::Bool, "0", false, nullptr, 0, nullptr, nullptr, OptionKind::Generic,
     trigger_search},
    {OPT_ENABLE_REORDER, Kind::Bool, "0", false, nullptr, 0, nullptr, nullptr, OptionKind::Generic,
     trigger_dynamic_reorder},
    {OPT_REORDER_METHOD, Kind::Enum, "sift", true, VALUES(kReorderMethods), nullptr, nullptr,
     OptionKind::Generic, trigger_reorder_method},
    {OPT_DYNAMIC_REORDER, Kind::Bool, "0", true, nullptr, 0, nullptr, nullptr, OptionKind::Generic,
     trigger_dynamic_reorder},
    {OPT_ENABLE_SEXP2BDD_CACHING, Kind::Bool, "1", true},
    {OPT_BATCH, Kind::Bool, "1", false},
    {OPT_PARTITION_METHOD, Kind::Enum, "Threshold", true, VALUES(kPartitionMethods)},
    {OPT_CONJ_PART_THRESHOLD, Kind::Int, "1000", true},
    {OPT_IMAGE_CLUSTER_SIZE, Kind::Int, "1000", true},
    {OPT_IWLS95PREORDER, Kind::Bool, "0", true},
    {OPT_AFFINITY, Kind::Bool, "1", true},
    {OPT_APPEND_CLUSTERS, Kind::Bool, "1", false},
    {OPT_IGNORE_INIT_FILE, Kind::Bool, "0", true},
    {OPT_AG_ONLY_SEARCH, Kind::Bool, "0", true},
    {OPT_CONE_OF_INFLUENCE, Kind::Bool, "0", true},
    {OPT_LIST_PROPERTIES, Kind::Bool, "0", false},
    {OPT_PROP_PRINT_METHOD, Kind::Enum, "formula", true, VALUES(kPropPrintMethods)},
    {OPT_PROP_NO, Kind::Int, "-1", false},
    {OPT_USE_FAIR_STATES, Kind::Bool, "1", false},
    {OPT_COUNTER_EXAMPLES, Kind::Bool, "1", true},
    {OPT_TRACES_HIDING_PREFIX, Kind::Gen, "__", true},
    {OPT_BDD_ENCODE_WORD_BITS, Kind::Bool, "1", false},
    {OPT_TRACES_REGEXP, Kind::Gen, nullptr, true, nullptr, 0, nullptr, nullptr, OptionKind::Generic,
     trigger_traces_regexp},
    {OPT_ON_FAILURE_SCRIPT_QUITS, Kind::Bool, "0", true},
    {OPT_WRITE_ORDER_DUMPS_BITS, Kind::Bool, "1", true},
    {OPT_USE_ANSI_C_DIV_OP, Kind::Bool, "1", false},
    {OPT_VARS_ORDER_TYPE, Kind::Enum, "inputs_before_bi", true, VALUES(kVarsOrderTypes)},
    {OPT_BDD_STATIC_ORDER_HEURISTICS, Kind::Enum, "basic", true, VALUES(kStaticOrderHeuristics)},
    {OPT_SEXP_INLINING, Kind::Bool, "0", true},
    {OPT_RBC_RBC2CNF_ALGORITHM, Kind::Enum, "sheridan", true, VALUES(kRbc2CnfAlgorithms)},
    {OPT_RBC_INLINING, Kind::Bool, "1", true},
    {OPT_RBC_INLINING_LAZY, Kind::Bool, "0", false, nullptr, 0, nullptr, nullptr,
     OptionKind::Generic, trigger_rbc_inlining_lazy},
    {OPT_SAT_SOLVER, Kind::Own, "LumiSat", true, nullptr, 0, check_sat_solver, get_sat_solver_name,
     OptionKind::Generic},
    {OPT_TRACES_SHOW_DEFINES, Kind::Bool, "1", true},
    {OPT_TRACES_SHOW_DEFINES_WITH_NEXT, Kind::Bool, "1", true},
    {OPT_CHECK_INVAR_STRATEGY, Kind::Enum, "forward", true, VALUES(kCheckInvarStrategies)},
    {OPT_CHECK_INVAR_FORWARD_BACKWARD_HEURISTIC, Kind::Enum, "zigzag", true,
     VALUES(kCheckInvarFbHeuristics)},
    {OPT_CHECK_INVAR_BDDBMC_HEURISTIC, Kind::Enum, "steps", true,
     VALUES(kCheckInvarBddBmcHeuristics)},
    {OPT_CHECK_INVAR_BDDBMC_THRESHOLD, Kind::Int, "10", true},
    {OPT_DAGGIFIER_ENABLED, Kind::Bool, "1", true},
    {OPT_DAGGIFIER_COUNTER_THRESHOLD, Kind::Int, "3", true},
    {OPT_DAGGIFIER_DEPTH_THRESHOLD, Kind::Int, "2", true},
    {OPT_DAGGIFIER_STATISTICS, Kind::Bool, "0", true},
    {OPT_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM, Kind::Enum, "EL_bwd", true, VALUES(kElAlgorithms)},
    {OPT_USE_COI_SIZE_SORTING, Kind::Bool, "1", true},
    {OPT_DISABLE_SYNTACTIC_CHECKS, Kind::Bool, "0", true},
    {OPT_KEEP_SINGLE_VALUE_VARS, Kind::Bool, "0", true},
    {OPT_DEFAULT_SIMULATION_STEPS, Kind::Int, "10", true},
    {OPT_LTL2SMV_SINGLE_JUSTICE, Kind::Bool, "0", true},
    {OPT_BOOLEAN_CONVERSION_USES_PREDICATE_NORMALIZATION, Kind::Bool, "0", true},
};

// Maps a row to the matching registration function and then attaches its trigger. The environment
// serves as argument for both the Own functions and the trigger, which is what lets them reach the
// error stream and the managers.
void register_option(OptsHandler *opts, PellumEnv *env, const StdOption &o) {
  bool ok = false;
  switch (o.kind) {
  case Kind::Gen:
    ok = OptsHandler_register_generic_option(opts, o.name, o.def, o.is_public);
    break;
  case Kind::Int:
    ok = OptsHandler_register_int_option(opts, o.name, std::atoi(o.def), o.is_public);
    break;
  case Kind::Enum:
    ok = OptsHandler_register_enum_option(opts, o.name, o.def, o.values, o.num_values, o.is_public);
    break;
  case Kind::Bool:
    ok = OptsHandler_register_bool_option(opts, o.name, std::strcmp(o.def, "1") == 0, o.is_public);
    break;
  case Kind::Own:
    ok = OptsHandler_register_option_with_functions(opts, o.name, o.def, o.check, o.get,
                                                    o.is_public, o.own_kind, env);
    break;
  }
  // Registration fails when the name is already taken, so a name listed twice in the tables ends
  // here and does not silently lose its second declaration.
  if (!ok)
    PELLUM_INVALID_CODE(kSource);
  // Attached after registration, so the trigger does not see the default being put in place. A
  // default therefore has to agree with its related options by itself, as trans_order_file without
  // a value does with affinity at "1".
  if (o.trigger != nullptr)
    OptsHandler_add_option_trigger(opts, o.name, o.trigger, env);
}

// Whether program names an existing file or is found along open_path or PATH.
bool program_available(OptsHandler *opts, const char *program) {
  if (Utils_file_exists(program))
    return true;
  // Searched before PATH, so a program in the user's own directories is found first. The option
  // may have no value, and then the search goes straight on to PATH; both lists may be split by
  // colons or semicolons.
  const char *open_path = OptsHandler_get_string_option_value(opts, OPT_OPEN_PATH);
  if (open_path != nullptr && Utils_find_file_in_paths(program, open_path, ":;"))
    return true;
  const char *path = std::getenv("PATH");
  return path != nullptr && Utils_find_file_in_paths(program, path, ":;");
}

} // namespace

// --- package ----------------------------------------------------------------------

OptsHandler *opt_handler(PellumEnv *env) {
  OptsHandler *opts = PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER);
  // A missing handler means the call came before Opt_Pkg_init or after Opt_Pkg_quit. It stops
  // here, so callers use the result without a null test.
  if (opts == nullptr)
    PELLUM_INVALID_CODE(kSource);
  return opts;
}

void Opt_Pkg_init(PellumEnv *env) {
  OptsHandler *opts = OptsHandler_create();
  // The handler goes into the environment before anything is registered, so that code reached
  // through the environment during the rest of this function, opt_handler included, can find it.
  PellumEnv_set_value(env, ENV_OPTS_HANDLER, opts);

  const CString library(PellumCore_get_library_path());
  // Gives ".:" followed by the library path, or just ".:" when there is none. The string must
  // outlive the loop over head, whose first row points into it; this is also why head is a local
  // array and not a constant table.
  const std::string open_path = std::string(".:") + (library != nullptr ? library.get() : "");

  const StdOption head[] = {
      {OPT_OPEN_PATH, Kind::Gen, open_path.c_str(), true},
      {OPT_PROGRAM_NAME, Kind::Gen, "Pellum", false},
      {OPT_PROGRAM_PATH, Kind::Gen, nullptr, false},
      {OPT_INPUT_FILE, Kind::Gen, nullptr, true},
      {OPT_PP_CPP_PATH, Kind::Gen, nullptr, true, nullptr, 0, nullptr, nullptr, OptionKind::Generic,
       trigger_pp_path},
      {OPT_PP_M4_PATH, Kind::Gen, nullptr, true, nullptr, 0, nullptr, nullptr, OptionKind::Generic,
       trigger_pp_path},
  };
  for (const StdOption &o : head)
    register_option(opts, env, o);
  PellumCore_init_preprocessors_list(env);
  for (const StdOption &o : kOptionsAfterPreprocessors)
    register_option(opts, env, o);
}

// Undoes Opt_Pkg_init in reverse: the preprocessors list goes while the handler can still be
// found, then the handler is taken out of the environment, and only then destroyed, so the
// environment never holds a dangling pointer to it.
void Opt_Pkg_quit(PellumEnv *env) {
  PellumCore_free_preprocessors_list(env);
  auto *opts = static_cast<OptsHandler *>(PellumEnv_remove_value(env, ENV_OPTS_HANDLER));
  OptsHandler_destroy(opts);
}

// --- conversions ------------------------------------------------------------------

const char *opt_check_invar_strategy_to_string(int code) {
  // Like the conversions below, this returns constant text from its table and stops the program on
  // an unknown code, so it suits codes read from the option and not unchecked input.
  return OPT_CODE_TO_TEXT(kCheckInvarStrategies, code);
}
const char *opt_check_invar_fb_heuristic_to_string(int code) {
  return OPT_CODE_TO_TEXT(kCheckInvarFbHeuristics, code);
}
const char *opt_check_invar_bddbmc_heuristic_to_string(int code) {
  return OPT_CODE_TO_TEXT(kCheckInvarBddBmcHeuristics, code);
}
// The codes have gaps: 0 to 21 are covered except 1 and 20, which have no text and lead to the
// stop.
const char *opt_reorder_method_to_string(int code) {
  return OPT_CODE_TO_TEXT(kReorderMethods, code);
}
const char *opt_el_algorithm_to_string(int code) { return OPT_CODE_TO_TEXT(kElAlgorithms, code); }
const char *opt_rbc2cnf_algorithm_to_string(int code) {
  return OPT_CODE_TO_TEXT(kRbc2CnfAlgorithms, code);
}
const char *opt_partition_method_to_string(int code) {
  return OPT_CODE_TO_TEXT(kPartitionMethods, code);
}
const char *opt_bdd_static_order_heuristics_to_string(int code) {
  return OPT_CODE_TO_TEXT(kStaticOrderHeuristics, code);
}
const char *opt_vars_order_type_to_string(int code) {
  return OPT_CODE_TO_TEXT(kVarsOrderTypes, code);
}

// The names are written out by hand and no newline follows. A method added to kPartitionMethods
// has to be added here as well.
void print_partition_method(std::FILE *out) {
  std::fprintf(out, "Monolithic, Threshold, Iwls95CP");
}

// Compares text, so a user who sets the default file name explicitly is treated like one who never
// set it. An option without a value gives false.
bool opt_is_default_order_file(OptsHandler *opts) {
  const char *v = OptsHandler_get_string_option_value(opts, OPT_OUTPUT_ORDER_FILE);
  return v != nullptr && std::strcmp(v, OPT_DEFAULT_OUTPUT_ORDER_FILE) == 0;
}

// --- pp_list ------------------------------------------------------------------------

char *opt_filter_pp_list(PellumEnv *env, const char *value) {
  // Needed only for program_available, which looks up open_path in it.
  OptsHandler *opts = opt_handler(env);
  std::string kept;
  const char *seps = " \t\n\r";
  const std::string text = value != nullptr ? value : "";
  // Skips leading separators, so each turn of the loop starts on the first character of a word; a
  // text that is empty or all blanks never enters the loop and gives "".
  std::size_t pos = text.find_first_not_of(seps);
  while (pos != std::string::npos) {
    const std::size_t end = text.find_first_of(seps, pos);
    const std::string word =
        text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    // A word is kept when it names a known preprocessor and that preprocessor's program can be
    // found. With cpp and m4 available, " cpp  foo\tm4" becomes "cpp m4". Order and repeated words
    // are preserved.
    const char *program = PellumCore_get_preprocessor_program(env, word.c_str());
    if (program != nullptr && program_available(opts, program)) {
      if (!kept.empty())
        kept += ' ';
      kept += word;
    }
    // When the word ran to the end of the text, end is npos and closes the loop; otherwise the
    // search resumes at the separator after the word.
    pos = end == std::string::npos ? end : text.find_first_not_of(seps, end);
  }
  // Fresh text the caller must free, even when nothing was kept and it is empty.
  return Utils_str_dup(kept.c_str());
}

bool set_pp_list(PellumEnv *env, const char *value) {
  // Filtering first drops unavailable words without a message and puts the rest in the form
  // trigger_pp_list demands, where the raw text might be vetoed. The result tells whether the
  // handler took the filtered list, not whether words were dropped.
  const CString filtered(opt_filter_pp_list(env, value));
  const bool ok = OptsHandler_set_option_value(opt_handler(env), OPT_PP_LIST, filtered.get());
  return ok;
}
