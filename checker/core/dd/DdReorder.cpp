// The control side of the DD manager: dynamic reordering (on, off, forced),
// the names of the reordering methods, fixed variable blocks, the package
// parameters taken from the "BDD." options, and the statistics printer.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/dd/DdInt.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"

using namespace ddint;

namespace {

// Each reordering entry point turns an integer method code into the package's enum and calls the
// manager that pkg() returns, while two constant tables map codes to names and back.
// Dd_dynamic_var_ordering sits on top of these calls and keeps the option flags and the printed
// messages in step with the manager. Dd_set_bdd_parameters copies the matching options, looks each
// label up in a rule table, parses the text by the rule's type and lets the rule's setter change
// the manager. Two methods are remembered across one such run, so an enabling option and its
// method option work in either order. Block creation and release are thin wrappers that log at
// high verbosity.
constexpr char kSource[] = "core/dd/dd";

// One row of a code-to-name table, used for both methods and actions. The lookups scan the rows in
// order and return the first match.
struct MethodName {
  int code;
  const char* name;
};

// Code 20 (lazy sifting) has no name.
constexpr MethodName kMethodNames[] = {
    {0, "same"},
    {1, ""},
    {2, "random"},
    {3, "random_pivot"},
    {4, "sift"},
    {5, "sift_converge"},
    {6, "symmetry_sift"},
    {7, "symmetry_sift_converge"},
    {8, "window2"},
    {9, "window3"},
    {10, "window4"},
    {11, "window2_converge"},
    {12, "window3_converge"},
    {13, "window4_converge"},
    {14, "group_sift"},
    {15, "group_sift_converge"},
    {16, "annealing"},
    {17, "genetic"},
    {18, "linear"},
    {19, "linear_converge"},
    {21, "exact"},
};

constexpr MethodName kActionNames[] = {
    {DD_DYN_VAR_ORDER_DISABLE, "disable_dyn_var_order"},
    {DD_DYN_VAR_ORDER_ENABLE, "enable_dyn_var_order"},
    {DD_DYN_VAR_ORDER_FORCE, "force_dyn_var_order"},
};

// Codes the package knows (lazy sifting included).
bool is_package_method(int method) {
  // A plain range test, so 20 passes here although is_named_method refuses it: lazy sifting can be
  // enabled or run, but not printed or chosen through the "Default BDD reordering method" option.
  return method >= static_cast<int>(dd::ReorderMethod::Same) &&
         method <= static_cast<int>(dd::ReorderMethod::Exact);
}

// Codes with a name (the ones the shell can print).
bool is_named_method(long long method) {
  // The long long parameter lets a parsed option value be compared before it is narrowed to int.
  for (const MethodName& m : kMethodNames)
    if (m.code == method) return true;
  return false;
}

// A manager without an options handler counts as not verbose, so the callers skip their log line.
bool verbose_above(DDMgr* dd, int level) {
  OptsHandler* o = opts(dd);
  return o != nullptr && opt_verbose_level_above(o, level);
}

}  // namespace

// ---------------------------------------------------------------------------
// Dynamic reordering

void dd_autodyn_enable(DDMgr* dd, int method) {
  // An out-of-range code returns silently and leaves the current reordering state as it was;
  // dd_reorder, by contrast, reports such a code through fail().
  if (!is_package_method(method)) return;  // nothing to enable with
  pkg(dd).autodyn_enable(static_cast<dd::ReorderMethod>(method));
}

void dd_autodyn_disable(DDMgr* dd) { pkg(dd).autodyn_disable(); }

// Returns 1 when reordering is on and 0 when it is off; method may be null if only the state
// matters. VarsHandler saves both results before it disables reordering to build a block, then
// enables it again with the saved method.
int dd_reordering_status(DDMgr* dd, int* method) {
  dd::ReorderMethod m = dd::ReorderMethod::Same;
  const bool on = pkg(dd).reordering_status(&m);
  if (method != nullptr) *method = static_cast<int>(m);
  return on ? 1 : 0;
}

int dd_get_reorder_method(DDMgr* dd) { return static_cast<int>(pkg(dd).reorder_method()); }

int dd_reorder(DDMgr* dd, int method, int min_size) {
  // The range test comes first, so an unknown code never reaches the cast or reduce_heap. A bad
  // code and a failed reordering end in the same error message.
  const bool ok =
      is_package_method(method) && pkg(dd).reduce_heap(static_cast<dd::ReorderMethod>(method), min_size);
  if (!ok) fail(dd, "dd_reorder: reordering of ADD/BDD fails.");
  return 1;
}

// Returns a pointer into the constant table, which the caller must not free. A code without a
// name, such as 20, ends the process, so callers must pass a named code.
const char* Dd_reorder_method_to_string(int method) {
  for (const MethodName& m : kMethodNames)
    if (m.code == method) return m.name;
  std::fprintf(stderr, "Fatal error: file %s, line %d\n%s\n", kSource, __LINE__,
               "unrecognized method");
  std::fflush(stderr);
  std::abort();
}

// The inverse lookup, exact and case-sensitive: "sift" gives 4. The REORDER_NONE row is passed
// over, so that result is left to mean null or unknown text.
int Dd_string_to_reorder_method(const char* text) {
  if (text == nullptr) return REORDER_NONE;
  for (const MethodName& m : kMethodNames)
    if (m.code != REORDER_NONE && std::strcmp(m.name, text) == 0) return m.code;
  return REORDER_NONE;
}

// Unlike the method lookup, an unknown action gives null rather than aborting.
const char* dyn_var_order_action_to_string(int action) {
  for (const MethodName& a : kActionNames)
    if (a.code == action) return a.name;
  return nullptr;
}

// Returns -1 for null or unknown text.
int string_to_dyn_var_order_action(const char* text) {
  if (text == nullptr) return -1;
  for (const MethodName& a : kActionNames)
    if (std::strcmp(a.name, text) == 0) return a.code;
  return -1;
}

// The method is used only when enabling or forcing, and must then have a name because the message
// prints it. Disabling ignores it.
int Dd_dynamic_var_ordering(PellumEnv* env, DDMgr* dd, int method, int action) {
  StreamMgr* s = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  OptsHandler* o = PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER);
  switch (action) {
    case DD_DYN_VAR_ORDER_DISABLE:
      // When reordering is already off, only the message is printed and the option flag is left
      // untouched.
      if (dd_reordering_status(dd, nullptr) == 0) {
        StreamMgr_print_output(s, "Dynamic variable ordering is already disabled.\n");
        return 0;
      }
      StreamMgr_print_output(s, "Dynamic variable ordering is disabled.\n");
      dd_autodyn_disable(dd);
      unset_dynamic_reorder(o);
      return 0;
    case DD_DYN_VAR_ORDER_ENABLE:
      dd_autodyn_enable(dd, method);
      // The options record the method and the flag along with the manager's own state, so code
      // that reads the options sees the same setting.
      set_reorder_method(o, method);
      set_dynamic_reorder(o);
      StreamMgr_print_output(s, "Dynamic variable ordering is enabled ");
      StreamMgr_print_output(s, "with method \"%s\".\n", Dd_reorder_method_to_string(method));
      return 0;
    case DD_DYN_VAR_ORDER_FORCE:
      StreamMgr_print_output(s, "Dynamic variable ordering forced ");
      StreamMgr_print_output(s, "with method %s....\n", Dd_reorder_method_to_string(method));
      dd_reorder(dd, method, 10);
      return 0;
    default:
      Utils_stop_invalid_code(kSource, __LINE__, "Dd_dynamic_var_ordering");
  }
}

// ---------------------------------------------------------------------------
// Variable blocks

dd_block* dd_new_var_block(DDMgr* dd, int index, int size) {
  // The leaf index belongs to no variable, so it yields null without raising an error.
  if (index == static_cast<int>(dd::kLeafIndex)) return nullptr;
  dd::Manager& m = pkg(dd);
  dd::VarGroup* group = nullptr;
  // Negative arguments must not reach the casts, where -1 would become 4294967295. They leave
  // group null and take the failure path below.
  if (index >= 0 && size >= 0) {
    group = m.make_group(static_cast<unsigned>(index), static_cast<unsigned>(size), true);
  }
  if (group == nullptr) fail(dd, "dd_new_var_block: group = NULL");
  if (verbose_above(dd, 5)) {
    Logger_log(logger(dd), "dd_new_var_block: low=%d, idx=%d, size=%d\n",
               m.group_low_level(group), index, size);
  }
  return group;
}

// Returns 0 when the manager dissolved the group and 1 when it did not. The log line reads the
// group's fields, so it has to come before dissolve_group.
int dd_free_var_block(DDMgr* dd, dd_block* group) {
  assert(group != nullptr && "dd_free_var_block: group is null");
  dd::Manager& m = pkg(dd);
  if (verbose_above(dd, 5)) {
    Logger_log(logger(dd), "dd_free_var_block: low=%d, idx=%u, size=%u\n",
               m.group_low_level(group), group->first_index, group->size);
  }
  return m.dissolve_group(group) ? 0 : 1;
}

// A scope guard: dd_free_var_block calls made while it lives fall between begin_dissolving and
// end_dissolving. VarsHandler::dissolve_all opens such a scope to free many blocks in one pass,
// and the destructor closes it on every way out of the scope.
DdBlocksFreedTogether::DdBlocksFreedTogether(DDMgr* dd) : dd_(dd) { pkg(dd_).begin_dissolving(); }

DdBlocksFreedTogether::~DdBlocksFreedTogether() { pkg(dd_).end_dissolving(); }

// ---------------------------------------------------------------------------
// Package parameters

namespace {

// Selects how the text is parsed, which ParamValue field is filled and what the warning says was
// expected.
enum class ParamType { Unsigned, Integer, Real, YesNo };

const char* type_text(ParamType t) {
  switch (t) {
    case ParamType::Unsigned: return "unsigned integer";
    case ParamType::Integer: return "integer";
    case ParamType::Real: return "real";
    case ParamType::YesNo: return "(yes,no)";
  }
  return "";
}

// The parsed value of one parameter.
struct ParamValue {
  // Only the field that matches the rule's type is filled; the others keep their defaults, so a
  // setter must read the field of its own type.
  long long integer = 0;
  double real = 0;
  bool yes = false;
};

// Accepts decimal text that is consumed to its end: "12" gives 12, while "12x" and "1.5" are
// refused. On refusal *out is left unchanged.
bool parse_integer(const char* text, bool allow_negative, long long* out) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  // strtoll accepts a minus sign, and the unsigned case in parse_value checks only the upper
  // bound, so the sign has to be caught here.
  if (!allow_negative && *p == '-') return false;
  // strtoll sets errno on overflow but does not clear it on success; a leftover value would make a
  // good number look bad.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0') return false;
  *out = v;
  return true;
}

bool parse_value(const char* text, ParamType type, ParamValue* out) {
  switch (type) {
    case ParamType::Unsigned:
      // 4294967295 is accepted and 4294967296 refused, where unsigned int has 32 bits.
      return parse_integer(text, false, &out->integer) && out->integer <= UINT_MAX;
    case ParamType::Integer:
      // Holding the value within int keeps the setters' later casts to int exact.
      return parse_integer(text, true, &out->integer) && out->integer >= INT_MIN &&
             out->integer <= INT_MAX;
    case ParamType::Real: {
      char* end = nullptr;
      errno = 0;
      out->real = std::strtod(text, &end);
      // The end != text test refuses text with no number in it, and the last test refuses trailing
      // characters, as in "1.2x".
      return errno == 0 && end != text && *end == '\0';
    }
    case ParamType::YesNo:
      // Only these two lower-case words count; "Yes" or "1" is refused.
      if (std::strcmp(text, "yes") == 0) {
        out->yes = true;
        return true;
      }
      if (std::strcmp(text, "no") == 0) {
        out->yes = false;
        return true;
      }
      return false;
  }
  return false;
}

// One pass of Dd_set_bdd_parameters: the methods remembered so far.
struct ParamPass {
  dd::Manager* m;
  // Both methods start at 0 on each call of Dd_set_bdd_parameters, so nothing is remembered from
  // an earlier call.
  int bdd_method = 0;
  int zdd_method = 0;
};

using Setter = bool (*)(ParamPass& pass, const ParamValue& v);  // false: value refused

// For limits that are parsed as unsigned but stored as int: 3000000000 becomes 2147483647 instead
// of wrapping to a negative number. There is no lower clamp, so callers pass non-negative values.
int clamp_int(long long v) { return v > INT_MAX ? INT_MAX : static_cast<int>(v); }

// Ties an option label to its parser and its setter. A new parameter needs only a new row,
// provided the setter reads the field that belongs to type.
struct ParamRule {
  const char* label;
  ParamType type;
  Setter set;
};

const ParamRule kParamRules[] = {
    {"Hard limit for cache size", ParamType::Unsigned,
     [](ParamPass& p, const ParamValue& v) {
       p.m->set_max_cache_hard(static_cast<size_t>(v.integer));
       return true;
     }},
    {"Cache hit threshold for resizing", ParamType::Unsigned,
     [](ParamPass& p, const ParamValue& v) {
       p.m->parameters().min_hit = static_cast<unsigned>(v.integer);
       return true;
     }},
    {"Garbage collection enabled", ParamType::YesNo,
     [](ParamPass& p, const ParamValue& v) {
       p.m->parameters().gc_enabled = v.yes;
       return true;
     }},
    {"Limit for fast unique table growth", ParamType::Unsigned,
     [](ParamPass& p, const ParamValue& v) {
       p.m->parameters().loose_up_to = static_cast<size_t>(v.integer);
       return true;
     }},
    {"Maximum number of variables sifted per reordering", ParamType::Unsigned,
     [](ParamPass& p, const ParamValue& v) {
       p.m->parameters().sift_max_var = clamp_int(v.integer);
       return true;
     }},
    {"Maximum number of variable swaps per reordering", ParamType::Unsigned,
     [](ParamPass& p, const ParamValue& v) {
       p.m->parameters().sift_max_swap = clamp_int(v.integer);
       return true;
     }},
    {"Maximum growth while sifting a variable", ParamType::Real,
     [](ParamPass& p, const ParamValue& v) {
       p.m->parameters().max_growth = v.real;
       return true;
     }},
    {"Dynamic reordering of BDDs enabled", ParamType::YesNo,
     [](ParamPass& p, const ParamValue& v) {
       if (v.yes) {
         // Uses the method seen so far, or 0 if none was. If the method option comes later, its
         // setter enables reordering again with the right code.
         p.m->autodyn_enable(static_cast<dd::ReorderMethod>(p.bdd_method));
       } else {
         p.m->autodyn_disable();
       }
       return true;
     }},
    {"Default BDD reordering method", ParamType::Integer,
     [](ParamPass& p, const ParamValue& v) {
       // A number that parses but has no name, such as 20 or 99, is refused here, and the user
       // gets the same warning as for malformed text.
       if (!is_named_method(v.integer)) return false;
       p.bdd_method = static_cast<int>(v.integer);
       // If reordering is already on, the new method takes effect at once; otherwise it is only
       // remembered for a later "enabled" option. With method 4 and "yes", both orders end in
       // autodyn_enable with 4.
       if (p.m->reordering_status(nullptr))
         p.m->autodyn_enable(static_cast<dd::ReorderMethod>(p.bdd_method));
       return true;
     }},
    {"Dynamic reordering of ZDDs enabled", ParamType::YesNo,
     [](ParamPass& p, const ParamValue& v) {
       p.m->parameters().zdd_autodyn = v.yes;
       // A remembered 0 means no method was given, so the manager keeps the one it has.
       if (v.yes && p.zdd_method != 0) p.m->parameters().zdd_method = p.zdd_method;
       return true;
     }},
    {"Default ZDD reordering method", ParamType::Integer,
     [](ParamPass& p, const ParamValue& v) {
       p.zdd_method = static_cast<int>(v.integer);
       // The mirror of the enabling rule: the method is stored at once only if ZDD reordering is
       // already on, and otherwise waits in the pass.
       if (p.m->parameters().zdd_autodyn && p.zdd_method != 0)
         p.m->parameters().zdd_method = p.zdd_method;
       return true;
     }},
    {"Realignment of ZDDs to BDDs enabled", ParamType::YesNo,
     [](ParamPass& p, const ParamValue& v) {
       p.m->parameters().realign_zdd = v.yes;
       return true;
     }},
    {"Realignment of BDDs to ZDDs enabled", ParamType::YesNo,
     [](ParamPass& p, const ParamValue& v) {
       p.m->parameters().realign_bdd = v.yes;
       return true;
     }},
    {"Dead nodes counted in triggering reordering", ParamType::YesNo,
     [](ParamPass& p, const ParamValue& v) {
       p.m->parameters().count_dead = v.yes;
       return true;
     }},
    {"Group checking criterion", ParamType::Integer,
     [](ParamPass& p, const ParamValue& v) {
       p.m->parameters().group_check = static_cast<int>(v.integer);
       return true;
     }},
    {"Recombination threshold", ParamType::Integer,
     [](ParamPass& p, const ParamValue& v) {
       p.m->parameters().recomb = static_cast<int>(v.integer);
       return true;
     }},
    {"Symmetry violation threshold", ParamType::Integer,
     [](ParamPass& p, const ParamValue& v) {
       p.m->parameters().symm_violation = static_cast<int>(v.integer);
       return true;
     }},
    {"Arc violation threshold", ParamType::Integer,
     [](ParamPass& p, const ParamValue& v) {
       p.m->parameters().arc_violation = static_cast<int>(v.integer);
       return true;
     }},
    {"GA population size", ParamType::Integer,
     [](ParamPass& p, const ParamValue& v) {
       p.m->parameters().population_size = static_cast<int>(v.integer);
       return true;
     }},
    {"Number of crossovers for GA", ParamType::Integer,
     [](ParamPass& p, const ParamValue& v) {
       p.m->parameters().number_xovers = static_cast<int>(v.integer);
       return true;
     }},
};

// The label must match exactly, including case and spaces. Null means that no rule has it.
const ParamRule* find_rule(const std::string& label) {
  for (const ParamRule& r : kParamRules)
    if (label == r.label) return &r;
  return nullptr;
}

}  // namespace

// Applies the options in the order the iteration gave them. A bad one costs a warning and is
// skipped, while the rest still apply, and the result is 0 either way.
int Dd_set_bdd_parameters(PellumEnv* env, DDMgr* dd, bool show) {
  OptsHandler* o = PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER);
  StreamMgr* s = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  // Collect the "BDD." options first: applying them must not disturb the
  // iteration over the options.
  std::vector<std::pair<std::string, std::string>> params;
  Opts_Gen_init(o);
  const char* name = nullptr;
  const char* value = nullptr;
  while (Opts_Gen_next(o, &name, &value)) {
    // Skips the four characters of the prefix, so "BDD.Recombination threshold" is looked up as
    // "Recombination threshold". The strings are copied, so they do not depend on the iterator's
    // pointers after Opts_Gen_quit.
    if (name != nullptr && std::strncmp(name, "BDD.", 4) == 0)
      params.emplace_back(name + 4, value != nullptr ? value : "");
  }
  Opts_Gen_quit(o);

  ParamPass pass{&pkg(dd)};
  FILE* out = StreamMgr_get_output_stream(s);
  for (const auto& [label, text] : params) {
    const ParamRule* rule = find_rule(label);
    if (rule == nullptr) {
      std::fprintf(out, "Warning: Parameter %s not recognized.", label.c_str());
      std::fprintf(out, " Ignored.\n");
      continue;
    }
    ParamValue v;
    // The setter runs only when parsing succeeded, so it never sees a half-filled value. A parse
    // failure and a setter's refusal share the warning below.
    if (!parse_value(text.c_str(), rule->type, &v) || !rule->set(pass, v)) {
      std::fprintf(out, "Warning: In parameter \"%s\"\n", label.c_str());
      std::fprintf(out, "Illegal type detected. %s expected\n", type_text(rule->type));
    }
  }
  // Printed after the loop, so the figures reflect the parameters just applied.
  if (show) dd_print_stats(env, dd, out);
  return 0;
}

// The environment argument is unused; the output goes to the given stream, which must not be null.
int dd_print_stats(PellumEnv*, DDMgr* dd, FILE* stream) {
  assert(stream != nullptr && "dd_print_stats: stream is null");
  pkg(dd).print_info(stream);
  std::fprintf(stream, "\nMore detailed information about the semantics ");
  std::fprintf(stream, "and values of these parameters\n");
  std::fprintf(stream, "can be found in the documentation about the %s ", dd::kPackageName);
  std::fprintf(stream, "Decision Diagram Package.\n");
  return 0;
}
