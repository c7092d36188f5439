// The base layer's command-line flags and the callbacks of the flags that do
// more than set one option.
#include <cstdlib>
#include <string>

#include "checker/core/cinit/Cmdline.h"
#include "checker/core/cinit/Preprocessors.h"
#include "checker/core/cinit/ToolIdentity.h"
#include "checker/core/cinit/cinitEnv.h"
#include "checker/core/cinit/cinitInt.h"
#include "checker/core/utils/Owned.h"

namespace {

// Puts the argument in front of the current preprocessor list, separated by one blank. With the
// list at "a", the argument "b" gives "b a", and the argument "b c" gives "b c a". A null argument
// fails and leaves the list as it was.
bool cinit_flag_pre(OptsHandler* opts, const char* arg, PellumEnv* /*env*/) {
  if (arg == nullptr) return false;
  const char* old = OptsHandler_get_string_option_value(opts, OPT_PP_LIST);
  // The new list is built in a string of its own, so the option is not being set from the text
  // that its old value still points to.
  std::string value = arg;
  // The blank is added just when there is an old list, so the first use stores the argument
  // unchanged.
  if (old != nullptr && old[0] != '\0') value += std::string(" ") + old;
  return OptsHandler_set_option_value(opts, OPT_PP_LIST, value.c_str());
}

// Takes no argument and puts the fixed name "cpp" in front of the list: "m4" becomes "cpp m4", and
// an unset or empty list becomes "cpp". Unlike -pre, it stores the result through the
// environment's setter, which is why it needs env.
bool cinit_flag_cpp(OptsHandler* opts, const char* /*arg*/, PellumEnv* env) {
  const char* old = OptsHandler_get_string_option_value(opts, OPT_PP_LIST);
  std::string value = "cpp";
  if (old != nullptr && old[0] != '\0') value += std::string(" ") + old;
  set_pp_list(env, value.c_str());
  return true;
}

// "on" and "off" (exactly) switch a boolean option; anything else fails.
bool set_on_off(OptsHandler* opts, const char* option, const char* arg) {
  // Must come before the std::string below, which cannot be built from a null pointer.
  if (arg == nullptr) return false;
  const std::string text = arg;
  // The comparison is exact, so "ON", "1" or "on " with a trailing blank match neither word and
  // the option keeps its value.
  if (text == "on") return OptsHandler_set_bool_option_value(opts, option, true);
  if (text == "off") return OptsHandler_set_bool_option_value(opts, option, false);
  return false;
}

bool cinit_flag_sin(OptsHandler* opts, const char* arg, PellumEnv* /*env*/) {
  return set_on_off(opts, OPT_SEXP_INLINING, arg);
}

bool cinit_flag_rin(OptsHandler* opts, const char* arg, PellumEnv* /*env*/) {
  return set_on_off(opts, OPT_RBC_INLINING, arg);
}

// Sets the partition method and the numeric option that goes with it; both
// are attempted even when the first is refused.
bool set_partitioning(OptsHandler* opts, const char* method, const char* option, const char* arg) {
  // Each result is stored in its own variable before the two are combined. Writing both calls in
  // one && expression would skip the second when the first fails.
  const bool method_ok = OptsHandler_set_enum_option_value(opts, OPT_PARTITION_METHOD, method);
  // The null test short-circuits, so a missing argument counts as a failure without reaching the
  // options handler, although the method has been set by then.
  const bool value_ok = arg != nullptr && OptsHandler_set_option_value(opts, option, arg);
  return method_ok && value_ok;
}

// Serves both -thresh and its deprecated twin -cp. An argument of "500" selects the "Threshold"
// method and stores "500" as the threshold of each partition.
bool cinit_flag_thresh(OptsHandler* opts, const char* arg, PellumEnv* /*env*/) {
  return set_partitioning(opts, "Threshold", OPT_CONJ_PART_THRESHOLD, arg);
}

// Same scheme as the threshold callback, but the number goes to the image cluster size, so the
// threshold option is left untouched.
bool cinit_flag_iwls95(OptsHandler* opts, const char* arg, PellumEnv* /*env*/) {
  return set_partitioning(opts, "Iwls95CP", OPT_IMAGE_CLUSTER_SIZE, arg);
}

// This method has no numeric option to go with it, so it sets the enum directly instead of going
// through set_partitioning.
bool cinit_flag_mono(OptsHandler* opts, const char* /*arg*/, PellumEnv* /*env*/) {
  return OptsHandler_set_enum_option_value(opts, OPT_PARTITION_METHOD, "Monolithic");
}

// Accepts the flag and changes nothing: forward search is described as the default, and -df is the
// flag that acts on that option.
bool cinit_flag_f(OptsHandler* /*opts*/, const char* /*arg*/, PellumEnv* /*env*/) { return true; }

// Recognised so that the user gets a specific message; returning false then reports the flag as
// failed.
bool cinit_flag_dp(OptsHandler* /*opts*/, const char* /*arg*/, PellumEnv* env) {
  StreamMgr_print_error(cinit::streams(env), "WARNING: Disjunctive partitioning is no longer supported.\n");
  return false;
}

// Shows the real paths in the help of -s. With a library path "/lib" and an rc name ".xrc" the
// text reads "/lib/master.xrc, ~/.xrc". A null rc name is replaced by an empty string, since
// std::string cannot be built from null.
std::string init_files_help() {
  const CString libdir(PellumCore_get_library_path());
  const char* rc = PellumCore_get_tool_rc_file_name();
  const std::string rc_name = rc != nullptr ? rc : "";
  return std::string("does not read any initialization file (") + libdir.get() + "/master" + rc_name + ", ~/" +
         rc_name + ") (default in batch mode)";
}

// Codes of the BDD-based language-emptiness algorithms.
constexpr int kElBackward = 0;
constexpr int kElForward = 1;

// Takes the algorithm names from the option code's own conversion, so the help prints the same
// spelling as that code. The codes above must stay in step with that conversion; changing the
// default means changing the first call here too.
std::string emptiness_algorithms_help() {
  return std::string(
             "sets the algorthim used for BDD-based language emptiness of Buchi fair transition "
             "systems (default is ") +
         opt_el_algorithm_to_string(kElBackward) + "). The available algorthims are: " +
         opt_el_algorithm_to_string(kElForward) + ", " + opt_el_algorithm_to_string(kElBackward);
}

// The text reflects the preprocessors known to env at the time of the call. One registered after
// the base flags would not appear in the help.
std::string preprocessors_help(PellumEnv* env) {
  std::string text =
      "defines a space-separated list of pre-processors to run (in the order given) on the input "
      "file. The list must be in double quotes if there is more than one pre-processor named.\n";
  // The names are asked for just when there is at least one; otherwise the help carries a warning
  // in their place.
  if (PellumCore_get_preprocessors_num(env) > 0) {
    const CString names(PellumCore_get_preprocessor_names(env));
    text += std::string("The available preprocessors are: ") + names.get();
  } else {
    text += "Warning: there are no available preprocessors";
  }
  return text;
}

// The names of the SAT solvers the BMC engines can use, each followed by a
// blank.
std::string sat_solvers_help() {
  return "sets the sat_solver variable, used by BMC. The available SAT solvers are: LumiSat ";
}

// Shorthands for the table below.
void opt_flag(const char* flag, const char* help, const char* arg, const char* option,
              bool deprecated = false, const char* required = nullptr,
              const char* incompatible = nullptr, bool is_public = true) {
  // The registry takes is_public before is_deprecated, while the shorthand has deprecated first
  // and is_public last, so that the common flags can leave both out. Two adjacent bools swapped
  // here would still compile.
  PellumCore_add_cmdline_option(flag, help, arg, option, is_public, deprecated, required, incompatible);
}

// There is no parameter for a required flag, so null is passed on. Its defaults are therefore one
// position shorter than those of opt_flag: the argument after deprecated is the incompatible list.
void cb_flag(const char* flag, const char* help, const char* arg, PellumCoreCmdlineCallback cb,
             bool deprecated = false, const char* incompatible = nullptr, bool is_public = true) {
  PellumCore_add_cmdline_callback_option(flag, help, arg, cb, is_public, deprecated, nullptr,
                                         incompatible);
}

}  // namespace

// Fills the flag table in the tool identity. Flags without an argument set a boolean option to the
// opposite of its default, so the same call form serves flags that enable something and flags that
// disable it. Registering a name again replaces the earlier record, so the order matters if
// another layer redefines one of these flags.
void PellumCore_register_base_cmdline_options(PellumEnv* env) {
  // The computed help texts are held in locals because the registration calls take plain C
  // strings; make_flag turns them into strings of its own.
  const std::string s_help = init_files_help();
  const std::string pre_help = preprocessors_help(env);
  const std::string sat_help = sat_solvers_help();
  const std::string ojeba_help = emptiness_algorithms_help();

  // The help describes the effect of the flag, not the option's default: the flag flips the
  // option, so initialization files are read unless -s is given.
  opt_flag("-s", s_help.c_str(), nullptr, OPT_IGNORE_INIT_FILE);
  opt_flag("-old_div_op",
           "enables the old semantics of \"/\" and \"mod\" operations instead of ANSI C semantics",
           nullptr, OPT_USE_ANSI_C_DIV_OP);
  opt_flag("-m", "sets the variable ordering method to \"method\". Reordering will be activated",
           "method", OPT_REORDER_METHOD);
  opt_flag("-ojeba", ojeba_help.c_str(), "str", OPT_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM);
  // Must stay before the line that marks the flag repeatable, since registration stores a whole
  // new record and would overwrite a mark set earlier.
  cb_flag("-pre", pre_help.c_str(), "pp_list", cinit_flag_pre);
  // Each -pre puts its preprocessors in front of the earlier ones.
  cinit::tool_identity().flags["-pre"].repeatable = true;
  opt_flag("-sat_solver", sat_help.c_str(), "str", OPT_SAT_SOLVER);
  cb_flag("-sin", "enables (on) or disables sexp inlining (default is off)", "on|off",
          cinit_flag_sin);
  cb_flag("-rin", "enables (on) or disables rbc inlining (default is on)", "on|off",
          cinit_flag_rin);
  // The four partitioning flags -mono, -iwls95, -thresh and -cp write the same method option, so
  // each lists the other three as incompatible. A new partitioning flag has to be added to all
  // four lists.
  cb_flag("-mono", "enables monolithic transition relation", nullptr, cinit_flag_mono, false,
          "-thresh -iwls95 -cp");
  cb_flag("-iwls95", "enables Iwls95 conjunctive partitioning and sets", "cp_t",
          cinit_flag_iwls95, false, "-thresh -mono -cp");
  cb_flag("-thresh",
          "conjunctive partitioning with threshold of each partition set to \"cp_t\" (DEFAULT, "
          "with cp_t=1000)",
          "cp_t", cinit_flag_thresh, false, "-iwls95 -mono -cp");
  // Deprecated spelling of -thresh with the same callback. They exclude each other because both
  // would set the same threshold.
  cb_flag("-cp",
          "conjunctive partitioning with threshold of each partition set to \"cp_t\" (DEFAULT, "
          "with cp_t=1000). Use -thresh instead of this.",
          "cp_t", cinit_flag_thresh, true, "-iwls95 -mono -thresh");
  cb_flag("-cpp",
          "runs preprocessor on SMV files before any specified with -pre. Environment variable "
          "'CPP' can be used to specify a different preprocessor. ",
          nullptr, cinit_flag_cpp, true);
  opt_flag("-r", "enables printing of reachable states", nullptr, OPT_PRINT_REACHABLE);
  // The callback has no effect of its own, but the flag still takes part in the check against -df,
  // which asks for the opposite.
  cb_flag("-f", "computes the reachable states (forward search) (default)", nullptr,
          cinit_flag_f, true, "-df");
  // The null is the required flag, which stands before the incompatible one in opt_flag.
  opt_flag("-df", "disables the computation of reachable states", nullptr, OPT_FORWARD_SEARCH,
           false, nullptr, "-f");
  // Marked deprecated, with no incompatible flags, and not public.
  cb_flag("-dp", "UNSUPPORTED", nullptr, cinit_flag_dp, true, nullptr, false);
  opt_flag("-old", "keeps backward compatibility with older versions of Pellum", nullptr,
           OPT_BACKWARD_COMPATIBILITY);
  opt_flag("-ctt", "enables checking for the totality of the transition relation", nullptr,
           OPT_CHECK_FSM);
  opt_flag("-lp", "lists all properties in SMV model", nullptr, OPT_LIST_PROPERTIES);
  opt_flag("-n", "specifies which property of SMV model should be checked", "idx", OPT_PROP_NO);
  opt_flag("-is", "does not check SPEC", nullptr, OPT_IGNORE_SPEC);
  opt_flag("-ic", "does not check COMPUTE", nullptr, OPT_IGNORE_COMPUTE);
  opt_flag("-ils", "does not check LTLSPEC", nullptr, OPT_IGNORE_LTLSPEC);
  opt_flag("-ips", "does not check PSLSPEC", nullptr, OPT_IGNORE_PSLSPEC);
  opt_flag("-ii", "does not check INVARSPEC", nullptr, OPT_IGNORE_INVAR);
  opt_flag("-flt", "computes the reachable states also for the LTL Tableau", nullptr,
           OPT_LTL_TABLEAU_FORWARD_SEARCH);
  opt_flag("-i", "reads order of variables from file \"iv_file\"", "iv_file",
           OPT_INPUT_ORDER_FILE);
  opt_flag("-o", "prints order of variablesto file \"ov_file\"", "ov_file",
           OPT_OUTPUT_ORDER_FILE);
  opt_flag("-t", "reads order of vars for clustering from file \"tv_file\"", "tv_file",
           OPT_TRANS_ORDER_FILE);
  opt_flag("-AG", "enables AG only search", nullptr, OPT_AG_ONLY_SEARCH);
  opt_flag("-reorder", "enables reordering of variables before exiting", nullptr,
           OPT_ENABLE_REORDER);
  opt_flag("-dynamic", "enables dynamic reordering of variables", nullptr, OPT_DYNAMIC_REORDER);
  opt_flag("-disable_sexp2bdd_caching", "disables caching of expressionsevaluation to BDD",
           nullptr, OPT_ENABLE_SEXP2BDD_CACHING);
  opt_flag("-bdd_soh", "sets the static variable ordering heuristics to \"heuristics\"",
           "heuristics", OPT_BDD_STATIC_ORDER_HEURISTICS);
  opt_flag("-coi", "enables cone of influence reduction", nullptr, OPT_CONE_OF_INFLUENCE);
  // Depends on affinity clustering being on by default, as the flag flips that option. The same
  // holds for -dcx and counter-examples and for -disable_daggifier and the daggifier.
  opt_flag("-noaffinity", "disables affinity clustering", nullptr, OPT_AFFINITY);
  opt_flag("-iwl95preorder", "enables iwls95 preordering", nullptr, OPT_IWLS95PREORDER);
  opt_flag("-ofm", "prints flattened model to file \"fn_file\"", "fn_file",
           OPT_OUTPUT_FLATTEN_MODEL_FILE);
  opt_flag("-disable_daggifier", "disables the SMV model dumper daggifier", nullptr,
           OPT_DAGGIFIER_ENABLED);
  opt_flag("-obm", "prints boolean model to file \"bn_file\"", "bn_file",
           OPT_OUTPUT_BOOLEAN_MODEL_FILE);
  // Has -bmc as its required flag. That name is stored as text, so -bmc may be registered after
  // this line.
  opt_flag("-bmc_length", "sets bmc_length variable, used by BMC", "k", "bmc_length", false,
           "-bmc");
  opt_flag("-bmc", "enables BMC instead of BDD model checking", nullptr, "bmc_mode");
  // Interactive mode is the batch option flipped, so there is no separate option for it.
  opt_flag("-int", "enables interactive mode", nullptr, OPT_BATCH);
  opt_flag("-dcx", "disables computation of counter-examples", nullptr, OPT_COUNTER_EXAMPLES);
  // Deprecated spelling of -source. Both store the script name in one option, so they are mutually
  // incompatible; otherwise the later one would replace the file given by the other.
  opt_flag("-load", "executes Pellum commands from file", "sc_file", OPT_SCRIPT_FILE, true,
           nullptr, "-source");
  opt_flag("-source", "executes Pellum commands from file", "sc_file", OPT_SCRIPT_FILE, false,
           nullptr, "-load");
  // The last argument keeps the flag out of the public ones; the two nulls before it stand for no
  // required and no incompatible flag.
  opt_flag("-quiet", "Quiet mode", nullptr, OPT_QUIET_MODE, false, nullptr, nullptr, false);
  opt_flag("-v", "sets verbose level to \"vl\"", "vl", OPT_VERBOSE_LEVEL);
  opt_flag("-disable_syntactic_checks",
           "Skips some correctness checks over the input model. Warning: when using this option, "
           "the input model MUST be correct, otherwise the tool may crash",
           nullptr, OPT_DISABLE_SYNTACTIC_CHECKS);
  opt_flag("-keep_single_value_vars",
           "Does not convert variables that have only one single possible value into constant "
           "DEFINEs",
           nullptr, OPT_KEEP_SINGLE_VALUE_VARS);
}
