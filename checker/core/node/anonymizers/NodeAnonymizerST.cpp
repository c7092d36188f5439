// The symbol-table anonymizer: identifiers are resolved in a symbol table and
// the fully qualified name is anonymised; unknown identifiers stay as they
// are. Without an explicit prefix the anonymous name tells the symbol's
// category and type, each category numbered by its own counter: state,
// frozen and input variables "s", "f", "i" followed by the type part
// ("w<width>_", "b_", "s_", "i_", "wa_", "ia_"), constants "c_", variable
// arrays "a", defines "d" + the type letter of their body, array defines "m",
// functions "f_".
#include <cstdio>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/anonymizers/NodeAnonymizerBase.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"

namespace {

constexpr const char* kSource = "core/node/anonymizers/NodeAnonymizerST";
constexpr int kNameSize = 32;  // names are at most 31 characters

bool is_integer_like(const SymbType* type) {
  return SymbType_is_integer(type) || SymbType_is_real(type) || SymbType_is_continuous(type);
}

// Formats a name into a bounded buffer; too long a name stops the process.
template <class... Args> std::string bounded(const char* format, Args... args) {
  char buffer[kNameSize];
  const int written = std::snprintf(buffer, sizeof buffer, format, args...);
  PELLUM_CHECK_SNPRINTF(written, sizeof buffer, kSource);
  return buffer;
}

}  // namespace

NodeAnonymizerST::NodeAnonymizerST(PellumEnv* env, const char* default_prefix, unsigned threshold,
                                   SymbTable* st)
    : NodeAnonymizerDot(env, default_prefix, threshold), st_(st) {}

Node* NodeAnonymizerST::translate(Node* id, const char* prefix) {
  SymbLookup* lookup = SymbTable_resolve_symbol(st_, id, nullptr);
  if (!SymbLookup_is_defined(lookup)) return id;
  Node* name = SymbLookup_get_resolved_name(lookup);
  Node* known = this->lookup(name);
  if (known != nullptr) return known;
  return translate_fresh(name, prefix);
}

std::string NodeAnonymizerST::variable_name(Node* name) {
  const char* letter = SymbTable_is_symbol_input_var(st_, name)    ? "i"
                       : SymbTable_is_symbol_frozen_var(st_, name) ? "f"
                                                                   : "s";
  const SymbType* type = SymbTable_get_var_type(st_, name);
  if (SymbType_is_word(type)) {
    return bounded("%sw%d_%d", letter, SymbType_get_word_width(type), word_vars_++);
  }
  if (SymbType_is_boolean(type)) return bounded("%sb_%d", letter, bool_vars_++);
  if (SymbType_is_enum(type)) return bounded("%ss_%d", letter, enum_vars_++);
  if (is_integer_like(type)) return bounded("%si_%d", letter, int_vars_++);
  if (SymbType_is_wordarray(type)) return bounded("%swa_%d", letter, wordarray_vars_++);
  if (SymbType_is_intarray(type)) return bounded("%sia_%d", letter, intarray_vars_++);
  ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(environment(), ENV_ERROR_MANAGER),
                        "Unknown type for obfuscation.");
}

std::string NodeAnonymizerST::define_name(Node* name) {
  TypeChecker* checker = SymbTable_get_type_checker(st_);
  const SymbType* type = TypeChecker_get_expression_type(
      checker, SymbTable_get_define_body(st_, name), SymbTable_get_define_context(st_, name));
  if (SymbType_is_word(type)) {
    return bounded("d%s%d_%d", "w", SymbType_get_word_width(type), defines_++);
  }
  const char* letter = "u";
  if (SymbType_is_boolean(type)) letter = "b";
  else if (SymbType_is_enum(type)) letter = "s";
  else if (is_integer_like(type)) letter = "i";
  else if (SymbType_is_wordarray(type)) letter = "wa";
  else if (SymbType_is_array(type)) letter = "a";
  else if (SymbType_is_intarray(type)) letter = "ia";
  return bounded("d%s_%d", letter, defines_++);
}

std::string NodeAnonymizerST::build_anonymous(Node* name, const char* prefix) {
  if (prefix != nullptr && *prefix != '\0') return NodeAnonymizerDot::build_anonymous(name, prefix);
  if (SymbTable_is_symbol_var(st_, name)) return variable_name(name);
  if (SymbTable_is_symbol_constant(st_, name)) return bounded("c_%d", constants_++);
  if (SymbTable_is_symbol_variable_array(st_, name)) return bounded("a%d", var_arrays_++);
  if (SymbTable_is_symbol_define(st_, name)) return define_name(name);
  if (SymbTable_is_symbol_array_define(st_, name)) return bounded("m%d", array_defines_++);
  if (SymbTable_is_symbol_function(st_, name)) return bounded("f_%d", functions_++);
  StreamMgr_print_output(PellumEnv_get<StreamMgr>(environment(), ENV_STREAM_MANAGER),
                         "Unsupported symbol category");
  Utils_stop_invalid_code(kSource, __LINE__, "node_anonymizer_st_build_anonymous");
}

NodeAnonymizerST* NodeAnonymizerST_create(PellumEnv* env, const char* default_prefix,
                                          unsigned threshold, SymbTable* st) {
  if (st == nullptr) Utils_stop_invalid_code(kSource, __LINE__, "NodeAnonymizerST_create");
  return new NodeAnonymizerST(env, default_prefix, threshold, st);
}

void NodeAnonymizerST_destroy(NodeAnonymizerST* self) { NodeAnonymizerBase_destroy(self); }
