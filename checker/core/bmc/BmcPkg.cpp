// The BMC options: registration with the checks that keep `bmc_length` and
// `bmc_loopback` consistent and the canonical readers of the algorithm
// names, and the typed accessors. The package's quit is one of the set-up
// services (BmcSetup.cpp).
#include "checker/core/bmc/BmcPkg.h"

#include <cstdlib>
#include <cstring>

#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// The guard is itself a boolean option, so the "already registered" state lives in each options
// handler and not in a static variable: a second environment with its own handler still gets its
// options.
constexpr char kBmcOptGuard[] = "__bmc_opt_initialized__";
constexpr char kLength[] = "bmc_length";
constexpr char kLoopback[] = "bmc_loopback";
constexpr char kInvarAlg[] = "bmc_invar_alg";
constexpr char kIncInvarAlg[] = "bmc_inc_invar_alg";
// Marks a text that is no integer, and an algorithm name outside the tables. It is negative, so it
// never collides with a bound of zero or more.
constexpr int kBadValue = -9999;

// The getters hand out pointers to these literals, which live as long as the program, so a caller
// may keep an algorithm name after the option has changed.
constexpr const char* kInvarAlgs[] = {"classic", "een-sorensson"};
constexpr const char* kIncInvarAlgs[] = {"zigzag", "falsification", "dual"};

// The order matters: the value is asked for only once the option is known to exist.
bool already_registered(OptsHandler* opts) {
  return OptsHandler_is_option_registered(opts, kBmcOptGuard) &&
         OptsHandler_get_bool_option_value(opts, kBmcOptGuard);
}

// `arg` is the last argument of the registration calls in Bmc_init_opt. It must be the PellumEnv,
// since the cast is unchecked.
StreamMgr* streams(void* arg) {
  return PellumEnv_get<StreamMgr>(static_cast<PellumEnv*>(arg), ENV_STREAM_MANAGER);
}

// The bound of a text: a decimal integer (sign allowed), kBadValue when
// anything follows the number, 0 for an empty text.
int parse_length(const char* text) {
  // Null is treated like the empty text, and strtol never sees it. "12" gives 12, "-3" gives -3
  // and "12x" gives kBadValue, because `end` stops at the 'x'. With no digits at all, as in "abc",
  // `end` stays at the start and the same test refuses it.
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0') return kBadValue;
  return static_cast<int>(value);
}

// Whether bound k and loop text are compatible (the loop made absolute).
bool compatible(int k, const char* loop_text) {
  // Starting from failure means that a loop text counts as refused unless the converter reports
  // success.
  int outcome = BMC_OUTCOME_FAILURE;
  int l = Bmc_Utils_ConvertLoopFromString(loop_text, &outcome);
  if (outcome != BMC_OUTCOME_SUCCESS) return false;
  // A relative loop has a meaning only for a given k, so it is made absolute before the pair is
  // checked. The same loop text can therefore pass with one bound and fail with another.
  l = Bmc_Utils_RelLoopToAbsLoop(l, k);
  return Bmc_Utils_check_k_l(k, l) == BMC_OUTCOME_SUCCESS;
}

// Tests a new length against the loopback stored at that moment. When both options change, a
// length refused now may be accepted once the loopback has been changed first. The kBadValue test
// comes first so that the marker is never taken for a bound.
bool check_length(OptsHandler* opts, const char* value, void* arg) {
  const int k = parse_length(value);
  const char* loop = OptsHandler_get_string_option_value(opts, kLoopback);
  if (k != kBadValue && compatible(k, loop)) return true;
  StreamMgr_print_error(streams(arg), "Given value is not compatible with current ");
  StreamMgr_print_error(streams(arg), "loopback value set to %s.\n", loop);
  // The loop is not to blame for a length that is no length at all.
  if (k == kBadValue)
    StreamMgr_print_error(streams(arg), "(the length \"%s\" is not an integer)\n", value);
  else if (k < 0)
    StreamMgr_print_error(streams(arg), "(the length must not be negative)\n");
  return false;
}

// Uses the same parser as check_length, so the value read is the one that was checked. The integer
// travels inside the pointer; nothing is allocated.
void* get_length(OptsHandler*, const char* value, void*) {
  return OptsHandler_int_to_ptr(parse_length(value));
}

// The mirror of check_length: the new loop text is tested against the current length.
bool check_loopback(OptsHandler* opts, const char* value, void* arg) {
  const int k = OptsHandler_get_int_option_value(opts, kLength);
  if (compatible(k, value)) return true;
  StreamMgr_print_error(streams(arg), "Invalid value for the bmc_loopback variable.\n");
  return false;
}

// Passes the stored text through without a copy. The cast only fits the getter's signature;
// text_option makes the result const again.
void* get_text(OptsHandler*, const char* value, void*) { return const_cast<char*>(value); }

// Returns the table's own pointer, not `value`, or null when nothing matches or `value` is null.
// The match is exact, including case. Taking the array by reference lets N follow each table's
// size.
template <size_t N>
const char* canonical(const char* const (&names)[N], const char* value) {
  for (const char* name : names) {
    if (value != nullptr && std::strcmp(name, value) == 0) return name;
  }
  return nullptr;
}

bool check_invar_alg(OptsHandler*, const char* value, void* arg) {
  if (canonical(kInvarAlgs, value) != nullptr) return true;
  StreamMgr_print_error(streams(arg), "The available INVAR solving (non-incremental) algorithms are:\n");
  StreamMgr_print_error(streams(arg), "%s %s\n", "classic", "een-sorensson");
  return false;
}

// Relies on check_invar_alg refusing unknown names: for those the result is an integer in pointer
// form, which text_option would hand out as a string and which must not be dereferenced.
void* get_invar_alg(OptsHandler*, const char* value, void*) {
  const char* name = canonical(kInvarAlgs, value);
  return name != nullptr ? const_cast<char*>(name) : OptsHandler_int_to_ptr(kBadValue);
}

bool check_inc_invar_alg(OptsHandler*, const char* value, void* arg) {
  if (canonical(kIncInvarAlgs, value) != nullptr) return true;
  StreamMgr_print_error(streams(arg), "The available INVAR solving (incremental) algorithms are:\n");
  StreamMgr_print_error(streams(arg), "%s %s\n", "dual", "zigzag");
  return false;
}

// Same contract as get_invar_alg, with check_inc_invar_alg as the check.
void* get_inc_invar_alg(OptsHandler*, const char* value, void*) {
  const char* name = canonical(kIncInvarAlgs, value);
  return name != nullptr ? const_cast<char*>(name) : OptsHandler_int_to_ptr(kBadValue);
}

const char* text_option(OptsHandler* opts, const char* name) {
  return static_cast<const char*>(OptsHandler_get_value_through_getter(opts, name));
}

}  // namespace

void Bmc_init_opt(PellumEnv* env) {
  OptsHandler* opts = opt_handler(env);
  // A repeated call returns here, so values set since the first call are kept.
  if (already_registered(opts)) return;

  OptsHandler_register_bool_option(opts, "bmc_mode", false, false);
  OptsHandler_register_generic_option(opts, "bmc_dimacs_filename", "@f_k@k_l@l_n@n", true);
  OptsHandler_register_generic_option(opts, "bmc_invar_dimacs_filename", "@f_invar_n@n", true);
  // `env` comes back as `arg` in the check and get functions, where streams() casts it.
  OptsHandler_register_option_with_functions(opts, kLength, "10", check_length, get_length, true,
                                             OptionKind::Integer, env);
  OptsHandler_register_option_with_functions(opts, kLoopback, "*", check_loopback, get_text, true,
                                             OptionKind::Generic, env);
  OptsHandler_register_option_with_functions(opts, kInvarAlg, "classic", check_invar_alg, get_invar_alg,
                                             true, OptionKind::Generic, env);
  OptsHandler_register_option_with_functions(opts, kIncInvarAlg, "dual", check_inc_invar_alg,
                                             get_inc_invar_alg, true, OptionKind::Generic, env);
  OptsHandler_register_bool_option(opts, "bmc_optimized_tableau", true, true);
  OptsHandler_register_bool_option(opts, "bmc_force_pltl_tableau", false, true);
  OptsHandler_register_bool_option(opts, "bmc_sbmc_il_opt", true, false);
  OptsHandler_register_bool_option(opts, "bmc_sbmc_gf_fg_opt", true, true);
  OptsHandler_register_bool_option(opts, "bmc_sbmc_cache_opt", true, false);
  // Registered last and with the value true, so already_registered answers true only after the
  // registrations above have been made.
  OptsHandler_register_bool_option(opts, kBmcOptGuard, true, false);
}

int Bmc_opt_get_length(OptsHandler* opts) { return OptsHandler_get_int_option_value(opts, kLength); }
bool Bmc_opt_set_length(OptsHandler* opts, int k) { return OptsHandler_set_int_option_value(opts, kLength, k); }
const char* Bmc_opt_get_loopback(OptsHandler* opts) { return text_option(opts, kLoopback); }
bool Bmc_opt_set_loopback(OptsHandler* opts, const char* loop) {
  return OptsHandler_set_option_value(opts, kLoopback, loop);
}
const char* Bmc_opt_get_invar_alg(OptsHandler* opts) { return text_option(opts, kInvarAlg); }
bool Bmc_opt_set_invar_alg(OptsHandler* opts, const char* alg) {
  return OptsHandler_set_option_value(opts, kInvarAlg, alg);
}
const char* Bmc_opt_get_inc_invar_alg(OptsHandler* opts) { return text_option(opts, kIncInvarAlg); }
bool Bmc_opt_set_inc_invar_alg(OptsHandler* opts, const char* alg) {
  return OptsHandler_set_option_value(opts, kIncInvarAlg, alg);
}
const char* Bmc_opt_get_dimacs_filename(OptsHandler* opts) {
  return OptsHandler_get_string_option_value(opts, "bmc_dimacs_filename");
}
bool Bmc_opt_set_dimacs_filename(OptsHandler* opts, const char* name) {
  return OptsHandler_set_option_value(opts, "bmc_dimacs_filename", name);
}
const char* Bmc_opt_get_invar_dimacs_filename(OptsHandler* opts) {
  return OptsHandler_get_string_option_value(opts, "bmc_invar_dimacs_filename");
}
bool Bmc_opt_set_invar_dimacs_filename(OptsHandler* opts, const char* name) {
  return OptsHandler_set_option_value(opts, "bmc_invar_dimacs_filename", name);
}

// Generates a getter, a setter that writes true and an unsetter that writes false. Suffix forms
// the function names and `name` is the option's text; they are separate because they can differ,
// as sbmc_cache and "bmc_sbmc_cache_opt" do.
#define BMC_BOOL_OPTION(Suffix, name)                                                                \
  bool Bmc_opt_get_##Suffix(OptsHandler* opts) { return OptsHandler_get_bool_option_value(opts, name); } \
  bool Bmc_opt_set_##Suffix(OptsHandler* opts) { return OptsHandler_set_bool_option_value(opts, name, true); } \
  bool Bmc_opt_unset_##Suffix(OptsHandler* opts) { return OptsHandler_set_bool_option_value(opts, name, false); }

BMC_BOOL_OPTION(bmc_mode, "bmc_mode")
BMC_BOOL_OPTION(optimized_tableau, "bmc_optimized_tableau")
BMC_BOOL_OPTION(force_pltl_tableau, "bmc_force_pltl_tableau")
BMC_BOOL_OPTION(sbmc_il_opt, "bmc_sbmc_il_opt")
BMC_BOOL_OPTION(sbmc_gf_fg_opt, "bmc_sbmc_gf_fg_opt")
BMC_BOOL_OPTION(sbmc_cache, "bmc_sbmc_cache_opt")
#undef BMC_BOOL_OPTION
