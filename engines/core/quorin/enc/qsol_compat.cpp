// Term builders and conversions between the model checker and the solver's
// flat function interface (see qsol_compat.h).
#include "engines/core/quorin/enc/qsol_compat.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/Node.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/WordNumberMgr.h"

namespace {

// Reduces the missing operators to the ones the solver has (<=, not, or, and, iff, plus, times),
// so the builders nest: minus goes through negate, which goes through minus_one. Numerals and
// bit-vector values cross the border as text that is cut and parsed here, and printed text is
// freed once it has been copied. The only state is the process-wide trace file name, kept as a
// string and a flag behind a setter and a getter.
std::string trace_file_slot;
// Tells an empty name that was set from no name at all, which the string alone could not do.
bool trace_file_set = false;

qsol_term minus_one(qsol_env env) { return qsol_make_number(env, "-1"); }

// The text of a numeral as the library prints it, or empty.
std::string numeral_text(qsol_term t) {
  // The printed text has to be given back to the solver, so it is copied into a string before it
  // is freed.
  char* text = qsol_term_repr(t);
  if (text == nullptr) return {};
  std::string result(text);
  qsol_free(text);
  return result;
}

}  // namespace

qsol_term qsol_compat_make_geq(qsol_env env, qsol_term a, qsol_term b) { return qsol_make_leq(env, b, a); }

qsol_term qsol_compat_make_gt(qsol_env env, qsol_term a, qsol_term b) {
  // a > b is the negation of a <= b; for a = 3 and b = 3 the inner term holds, so the result is
  // false.
  return qsol_make_not(env, qsol_make_leq(env, a, b));
}

qsol_term qsol_compat_make_lt(qsol_env env, qsol_term a, qsol_term b) {
  return qsol_make_not(env, qsol_make_leq(env, b, a));
}

qsol_term qsol_compat_make_negate(qsol_env env, qsol_term a) { return qsol_make_times(env, minus_one(env), a); }

qsol_term qsol_compat_make_minus(qsol_env env, qsol_term a, qsol_term b) {
  return qsol_make_plus(env, a, qsol_compat_make_negate(env, b));
}

qsol_term qsol_compat_make_divide_by_number(qsol_env env, qsol_term a, qsol_term c) {
  if (QSOL_ERROR_TERM(c) || !qsol_term_is_number(env, c)) return qsol_term{nullptr};
  std::string text = numeral_text(c);
  // The sign is taken off first so that it ends up in front of the reciprocal: "-2/3" splits into
  // "-", 2 and 3 and gives "-3/2", while "4" has no slash and gives "1/4".
  std::string sign;
  if (!text.empty() && text[0] == '-') {
    sign = "-";
    text.erase(0, 1);
  }
  const size_t slash = text.find('/');
  const std::string reciprocal = slash == std::string::npos
                                     ? sign + "1/" + text
                                     : sign + text.substr(slash + 1) + "/" + text.substr(0, slash);
  return qsol_make_times(env, a, qsol_make_number(env, reciprocal.c_str()));
}

qsol_term qsol_compat_make_implies(qsol_env env, qsol_term a, qsol_term b) {
  return qsol_make_or(env, qsol_make_not(env, a), b);
}

qsol_term qsol_compat_make_xor(qsol_env env, qsol_term a, qsol_term b) {
  return qsol_make_not(env, qsol_make_iff(env, a, b));
}

qsol_term qsol_compat_make_ite(qsol_env env, qsol_term c, qsol_term t, qsol_term e) {
  // The type of the then branch alone picks the form, so both branches have to agree in type. With
  // c true the conjunction below reduces to t, with c false to e.
  if (!QSOL_ERROR_TERM(t) && qsol_is_bool_type(env, qsol_term_get_type(t))) {
    return qsol_make_and(env, qsol_make_or(env, c, e), qsol_make_or(env, qsol_make_not(env, c), t));
  }
  return qsol_make_term_ite(env, c, t, e);
}

qsol_term qsol_compat_number_exp_to_term(qsol_env env, PellumEnv* /*penv*/, Node* number) {
  // The node holds the interned text of the constant, e.g. "15e-1".
  const char* text = UString_get_text(node_to_ptr<UString>(node_get_left(number)));
  std::string all(text == nullptr ? "" : text);
  const size_t e = all.find_first_of("eE");
  if (e == std::string::npos) return qsol_make_number(env, all.c_str());
  const std::string mantissa = all.substr(0, e);
  const long exponent = std::strtol(all.c_str() + e + 1, nullptr, 10);
  // The power of ten is written as digits, one zero per unit of the exponent, so the value stays
  // an exact fraction: "15e-1" becomes 15 times 1/10, and "25e2" becomes 25 times 100.
  std::string power = "1";
  power.append(static_cast<size_t>(exponent < 0 ? -exponent : exponent), '0');
  if (exponent < 0) power = "1/" + power;
  return qsol_make_times(env, qsol_make_number(env, mantissa.c_str()), qsol_make_number(env, power.c_str()));
}

qsol_type qsol_compat_type_from_code(qsol_env env, int code) {
  if (code == 0) return qsol_get_bool_type(env);
  if (code == 2) return qsol_get_integer_type(env);
  if (code == 3) return qsol_get_rational_type(env);
  // Code 13 stands for width 8 and code 6 for width 1, the smallest. qsol_compat_type_to_code adds
  // the same 5 back, so the two functions must change together.
  if (code >= 6) return qsol_get_bv_type(env, static_cast<size_t>(code - 5));
  return qsol_type{nullptr};
}

int qsol_compat_type_to_code(qsol_env env, qsol_type type) {
  size_t width = 0;
  if (qsol_is_bool_type(env, type)) return 0;
  if (qsol_is_integer_type(env, type)) return 2;
  if (qsol_is_rational_type(env, type)) return 3;
  if (qsol_is_bv_type(env, type, &width)) return static_cast<int>(width) + 5;
  return 1;
}

qsol_decl qsol_compat_declare_function(qsol_env env, const char* name, qsol_type result, int argc, qsol_type* args) {
  qsol_type ftype = qsol_get_function_type(env, args, static_cast<size_t>(argc), result);
  if (QSOL_ERROR_TYPE(ftype)) return qsol_decl{nullptr};
  return qsol_declare_function(env, name, ftype);
}

int qsol_compat_enable_theory(qsol_env /*env*/, int /*theory*/) { return 0; }

int qsol_compat_get_dpll_clauses(qsol_env env, qsol_term** clauses) {
  size_t n = 0;
  *clauses = qsol_get_dpll_clauses(env, &n);
  // Only a null array counts as failure; an array with no clauses gives 0.
  if (*clauses == nullptr) return -1;
  return static_cast<int>(n);
}

qsol_term qsol_compat_unsat_core_conjunction(qsol_env env) {
  size_t n = 0;
  qsol_term* core = qsol_get_unsat_core(env, &n);
  if (core == nullptr) return qsol_term{nullptr};
  // Starting from true makes an empty core yield true, which differs from the error term returned
  // when there is no core.
  qsol_term result = qsol_make_true(env);
  for (size_t i = 0; i < n; ++i) result = qsol_make_and(env, result, core[i]);
  // Only the array is released; its terms live on inside the result.
  qsol_free(core);
  return result;
}

void qsol_compat_set_trace_file(const char* name) {
  trace_file_set = name != nullptr;
  trace_file_slot = name == nullptr ? "" : name;
}

// The pointer leads into the slot's own string, so it holds only until the next call of the
// setter.
const char* qsol_compat_get_trace_file() { return trace_file_set ? trace_file_slot.c_str() : nullptr; }

WordNumber* qsol_term_repr_bv(PellumEnv* penv, const char* text) {
  if (text == nullptr) return nullptr;
  const char* sep = std::strchr(text, '_');
  if (sep == nullptr || sep == text) return nullptr;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  // The digits must run exactly up to the underscore: "5_8" gives the value 5 of width 8, while
  // "5x_8" stops at the x and is turned down.
  if (end != sep) return nullptr;
  const long width = std::strtol(sep + 1, &end, 10);
  // A missing width, as in "5_", parses as 0 and fails the width test; characters after the width
  // fail the end test.
  if (*end != '\0' || width <= 0 || width > WordNumberMgr_max_width()) return nullptr;
  return WordNumberMgr_integer_to_word_number(PellumEnv_get<WordNumberMgr>(penv, ENV_WORD_NUMBER_MGR), value,
                                              static_cast<int>(width));
}

int Qsol_print_error(std::FILE* stream, qsol_env env) {
  const char* message = qsol_last_error_message(env);
  return std::fprintf(stream, "Quorin error: %s\n", message == nullptr ? "" : message);
}
