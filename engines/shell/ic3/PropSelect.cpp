// Property selection and readiness checks of the engines' command handlers.
#include "engines/shell/ic3/PropSelect.h"

#include <initializer_list>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/quorin/Qsol.h"
#include "engines/core/quorin/quorinOpt.h"

// Turns the -n, -p or -P option of a command into a property of the database, and tells whether
// the model is ready for an engine. A handler fills a PropSelection while it parses its options,
// then resolves it to one property, or collects the properties by type when nothing was selected.
// The readiness checks return 0 for ready and may first build what is missing, so calling them can
// change the environment.
bool PropSelection::take(int letter, const char* arg) {
  if (any()) return false;
  // The selection keeps the pointer, not a copy of the text, so the argument must outlive it. Any
  // letter other than n and p lands in the name.
  if (letter == 'n') index = arg;
  else if (letter == 'p') formula = arg;
  else name = arg;
  return true;
}

// One lookup runs, tried in the order index, name, formula. An empty selection leaves the index at
// -1 and yields null without a message from here, so test any() first.
Prop* PropSelect_resolve(PellumEnv* env, const PropSelection& sel, PropType type, PropType formula_type) {
  PropDb* db = propdb_of(env);
  int index = -1;
  if (sel.index != nullptr) {
    index = PropDb_get_prop_index_from_string(db, sel.index);
  } else if (sel.name != nullptr) {
    index = PropDb_prop_parse_name(db, sel.name);
    if (index == -1) StreamMgr_print_error(streams_of(env), "No property named \"%s\"\n", sel.name);
  } else if (sel.formula != nullptr) {
    index = PropDb_prop_parse_and_add(db, PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE), sel.formula,
                                      formula_type, nullptr);
  }
  if (index == -1) return nullptr;
  Prop* prop = PropDb_get_prop_at_index(db, index);
  if (type != Prop_NoType) {
    if (Prop_check_type(prop, type) != 0) return nullptr;
  } else if (Prop_get_type(prop) != Prop_Invar && Prop_get_type(prop) != Prop_Ltl) {
    StreamMgr_print_error(streams_of(env), "Given property is not Invar nor LTL\n");
    return nullptr;
  }
  return prop;
}

std::vector<Prop*> PropSelect_all_of_types(PellumEnv* env, std::initializer_list<PropType> types) {
  std::vector<Prop*> out;
  PropDb* db = propdb_of(env);
  for (int i = 0; i < PropDb_get_size(db); ++i) {
    Prop* p = PropDb_get_prop_at_index(db, i);
    // A property is added once per matching entry, so a type listed twice would return its
    // properties twice.
    for (PropType t : types)
      if (Prop_get_type(p) == t) out.push_back(p);
  }
  return out;
}

int PropSelect_check_bool_model(PellumEnv* env, bool forced) {
  if (Compile_check_bool_model_built(env, nullptr, forced) == 0) return 0;
  // A built encoding (after "go", say) is enough: the boolean model is built here.
  if (CompileStatus_get_encode_variables(env) != 0) {
    // Stays false both when the build returns nonzero and when it raises an error. Either way
    // control falls through to the last check, which gets the error stream.
    bool ok = false;
    ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] { ok = Compile_create_bool_fsm(env) == 0; });
    if (ok) return 0;
  }
  return Compile_check_bool_model_built(env, StreamMgr_get_error_stream(streams_of(env)), forced);
}

bool PropSelect_model_is_infinite(PellumEnv* env) {
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  if (st == nullptr) return false;
  // Layers whose variables are all boolean hold no infinite one: when every
  // variable is in such a layer, no symbol needs to be read.
  int boolean_vars = 0;
  for (const SymbLayer* layer : SymbTable_get_layers(st)) {
    boolean_vars += SymbLayer_get_bool_state_vars_num(layer) + SymbLayer_get_bool_input_vars_num(layer) +
                    SymbLayer_get_bool_frozen_vars_num(layer);
  }
  // With 3 boolean state variables and 1 boolean input among 4 variables the answer is found here.
  // A fifth variable of another type makes it 4 against 5, and the scan below decides. An empty
  // table compares 0 with 0 and is finite.
  if (boolean_vars == SymbTable_get_vars_num(st)) return false;
  SymbTableIter iter;
  SymbTable_gen_iter(st, &iter, STT_VAR);
  for (; !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
    if (SymbType_is_infinite_precision(SymbTable_get_var_type(st, SymbTable_iter_get_symbol(st, &iter))))
      return true;
  }
  return false;
}

void PropSelect_print_usage_lines(PellumEnv* env, const char* kind) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "  -n idx\tChecks the %s property with index \"idx\" in the properties database.\n",
                        kind);
  StreamMgr_print_error(s, "  -p \"formula\"\tChecks the given %s formula.\n", kind);
  StreamMgr_print_error(s, "  -P \"name\"\tChecks the %s property with the given name.\n", kind);
  StreamMgr_print_error(s, "\t\tWithout a property, every %s property is checked.\n", kind);
}

int PropSelect_ensure_smt_model(PellumEnv* env) {
  if (Qsol_check_model_built(env, nullptr) == 0) return 0;
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  int r = 1;
  // A raised error returns 1 here; otherwise r holds the result of the build.
  if (!ErrorMgr_catch(errors, [&] { r = Qsol_go(env, false); })) return 1;
  return r;
}
