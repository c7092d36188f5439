// The SMT encoder: one solver environment, timed variable declarations per
// committed layer, solving, backtrack points and model values. The
// conversions between expressions and terms are in QsolEncExpr.cpp and
// QsolEncDecode.cpp.
#include "engines/core/quorin/enc/QsolEnc.h"

#include <cassert>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "engines/core/qsolbmc/QsolBmc.h"
#include "engines/core/quorin/enc/QsolEncInt.h"
#include "engines/core/quorin/enc/qsol_compat.h"
#include "engines/core/quorin/quorinOpt.h"

using namespace qsol_enc;

// Keeps one solver environment in step with the symbol layers of the model. Committing a layer
// turns its variables into solver constants, one per time frame, and records them in tables that
// lead from a timed variable to its term and back; later frames are declared on demand. Callers
// then assert expressions, solve, and read model values back as terms or as TRUE and FALSE.
// Backtrack points nest and are counted here, so a pop without a matching push is refused. One
// encoder is stored in the environment for shared use, and others are created and destroyed by
// their users.
std::string qsol_enc::to_string(PellumEnv* env, Node* expr) {
  const CString text(MasterPrinter_node_to_string(printer(env), expr));
  return text != nullptr ? text.get() : "";
}

namespace {

constexpr char kDetLayerNumKey[] = "env_qsol_enc_det_layer_num";

// Answers true for a Boolean bit variable whose owner is a word variable. The owner has to be
// looked up because the bit itself is Boolean and does not show where it comes from.
bool is_word_bit(QsolEnc* self, Node* var) {
  if (!BoolEnc_is_var_bit(var)) return false;
  Node* owner = BoolEnc_get_scalar_var_from_bit(self->bool_enc(), var);
  SymbTable* st = self->symb_table();
  return owner != nullptr && SymbTable_is_symbol_var(st, owner) && SymbType_is_word(SymbTable_get_var_type(st, owner));
}

void append_unique(NodeSeq* seq, Node* elem) {
  if (!NodeSeq_belongs_to(seq, elem)) NodeSeq_append(seq, elem);
}

// BoolEnc hands over a list that this function must destroy; only its elements are kept, each at
// most once.
void append_bits(QsolEnc* self, NodeSeq* result, Node* var) {
  NodeSeq* bits = BoolEnc_get_var_bits(self->bool_enc(), var);
  NodeSeq_concat_unique(result, bits);
  NodeSeq_destroy(bits);
}

NodeSeq* layer_vars(QsolEnc* self, const char* layer_name) {
  SymbLayer* layer = SymbTable_get_layer(self->symb_table(), layer_name);
  // An unknown layer gives an empty list instead of null, so callers can walk and destroy the
  // result without a test.
  if (layer == nullptr) return NodeSeq_create();
  SymbLayerIter iter;
  SymbLayer_gen_iter(layer, &iter, STT_VAR);
  return SymbLayer_iter_to_list(layer, iter);
}

}  // namespace

bool Qsol_solver_decides_words() { return true; }

bool Qsol_solver_decides_arrays() { return true; }

// Prints what is unsupported, with the expression if there is one, and leaves through the error
// manager, so a caller that wants to go on needs ErrorMgr_catch around the call.
void QsolEnc_refuse(QsolEnc* self, const char* what, Node* expr) {
  PellumEnv* env = penv(self);
  if (expr != nullptr) {
    StreamMgr_nprint_error(streams(env), printer(env), "%s are not supported by the SMT solver yet: %N\n", what, expr);
  } else {
    StreamMgr_print_error(streams(env), "%s are not supported by the SMT solver yet\n", what);
  }
  ErrorMgr_exit(errors(env), 1);
}

QsolEnc::QsolEnc(BoolEncClient* base, bool interpolation, bool frozen_at_zero_flag, const QsolOption* options)
    : BoolEncClient(BaseEnc_get_symb_table(base), BoolEncClient_get_bool_enc(base)),
      base_enc(base),
      state_vars(NodeSeq_create()),
      frozen_at_zero(frozen_at_zero_flag) {
  PellumEnv* penv_ = base->environment();
  // The solver environment is created from this configuration, so the options have to be set
  // before qsol_create_env.
  config = qsol_create_config();
  qsol_set_option(config, "theory.bv.enabled", "true");
  qsol_set_option(config, "model_generation", "true");
  if (const char* trace = qsol_compat_get_trace_file()) {
    qsol_set_option(config, "debug.api_call_trace", "1");
    qsol_set_option(config, "debug.api_call_trace_filename", trace);
    // The trace file name is used up by the first encoder that finds it; otherwise the next
    // encoder would direct its trace to the same file.
    qsol_compat_set_trace_file(nullptr);
  }
  qsol_set_option(config, "theory.la.pure_equality_filtering", "true");
  qsol_set_option(config, "preprocessor.simplification", "1");
  if (interpolation) qsol_set_option(config, "interpolation", "true");
  // Walks the caller's options up to the entry with a null key, so an array without that end mark
  // would be read past its end. They are applied after the settings above.
  for (const QsolOption* o = options; o != nullptr && o->key != nullptr; ++o) qsol_set_option(config, o->key, o->value);
  env = qsol_create_env(config);
  // QsolEnc_reset repeats these three calls, so a change here has to be made there as well.
  qsol_compat_enable_theory(env, 0);
  qsol_compat_enable_theory(env, 5);
  qsol_compat_enable_theory(env, 3);
  native_words = get_qsol_native_word_support(penv_);
  if (verbose_at_least(penv_, 5)) {
    Logger_log(logger(penv_), "Native word support is %s\n", native_words ? "enabled" : "disabled");
  }
}

QsolEnc::~QsolEnc() {
  SymbTable* st = symb_table();
  // Layers go from the newest to the oldest. Each leaves this encoder and the Boolean encoder
  // before the symbol table drops it, since its name and variables are still needed for the first
  // two steps.
  while (!det_layers.empty()) {
    SymbLayer* layer = det_layers.back();
    det_layers.pop_back();
    const char* name = SymbLayer_get_name(layer);
    if (BaseEnc_layer_occurs(this, name)) BaseEnc_remove_layer(this, name);
    if (BaseEnc_layer_occurs(bool_enc(), name)) BaseEnc_remove_layer(bool_enc(), name);
    SymbTable_remove_layer(st, layer);
  }
  if (det_layer != nullptr) {
    SymbTable_remove_layer(st, det_layer);
    det_layer = nullptr;
  }
  // remove_layer edits this list, so it has to outlive the loop above.
  NodeSeq_destroy(state_vars);
  // The search was created on the solver environment and the environment from the configuration,
  // so they are destroyed in the reverse order.
  if (search != nullptr) qsol_bool_search_destroy(search);
  qsol_destroy_env(env);
  qsol_destroy_config(config);
}

// The object deletes itself, so it must come from new, as it does in QsolEnc_create, and must not
// be touched afterwards.
void QsolEnc::finalize(void* /*arg*/) { delete this; }

void QsolEnc::commit_layer(const char* layer_name) {
  PellumEnv* e = environment();
  if (verbose_at_least(e, 5)) Logger_log(logger(e), "QsolEnc committing layer '%s'\n", layer_name);
  BaseEnc::commit_layer(layer_name);
  NodeSeq* vars = layer_vars(this, layer_name);
  NodeSeq* expanded = QsolEnc_expand_vars(this, vars);
  NodeSeq_destroy(vars);
  if (verbose_at_least(e, 5)) {
    Logger_log(logger(e), "QsolEnc Encodable vars: ");
    for (NodeSeqIter it = NodeSeq_get_first_iter(expanded); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
      Logger_nlog(logger(e), printer(e), "%N ", NodeSeq_get_elem_at(expanded, it));
    }
    Logger_log(logger(e), "\n");
  }
  // At least frames 0 and 1 are declared, because current and next state are read through them. A
  // layer committed when max_time is already 5 gets frames 0 to 5 at once and so catches up with
  // the earlier layers.
  if (max_time < 1) max_time = 1;
  for (int t = 0; t <= max_time; ++t) {
    for (NodeSeqIter it = NodeSeq_get_first_iter(expanded); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
      QsolEnc_declare_var_at_time(this, NodeSeq_get_elem_at(expanded, it), t);
    }
  }
  // From here on QsolEnc_declare_vars_up_to_time covers these variables too. Merging without
  // duplicates keeps a variable from being listed twice.
  NodeSeq_concat_unique(state_vars, expanded);
  NodeSeq_destroy(expanded);
  SymbLayer* layer = SymbTable_get_layer(symb_table(), layer_name);
  if (layer == nullptr) return;
  SymbLayerIter iter;
  // Functions are declared once and not per frame, since their meaning does not change with time.
  for (SymbLayer_gen_iter(layer, &iter, STT_FUNCTION); !SymbLayer_iter_is_end(layer, &iter);
       SymbLayer_iter_next(layer, &iter)) {
    declare_function(SymbLayer_iter_get_symbol(layer, &iter));
  }
}

void QsolEnc::declare_function(Node* name) {
  PellumEnv* e = environment();
  FunctionType* sig = SymbTable_get_function_signature(symb_table(), name);
  if (!FunctionType_is_uninterpreted(sig)) {
    StreamMgr_print_error(streams(e), "Interpreted functions not supported yet\n");
    return;
  }
  SymbType* rep = FunctionType_get_representative_type(sig);
  const bool wordish = rep != nullptr && SymbType_is_word(rep);
  const std::string text = to_string(e, name);
  qsol_type result = QsolEnc_type_to_solver_type(this, FunctionType_get_return_type(sig));
  std::vector<qsol_type> args;
  NodeSeq* arg_types = FunctionType_get_args(sig);
  for (NodeSeqIter it = NodeSeq_get_first_iter(arg_types); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    SymbType* t = node_to_ptr<SymbType>(NodeSeq_get_elem_at(arg_types, it));
    if (SymbType_is_boolean(t)) {
      // A Boolean argument is not passed as a solver Boolean: it becomes a bit vector when the
      // representative type of the signature is a word, and an integer otherwise. Code that builds
      // a call must convert its arguments in the same way.
      args.push_back(wordish ? qsol_get_bv_type(env, 2) : qsol_get_integer_type(env));
      if (wordish && !Qsol_solver_decides_words()) QsolEnc_refuse(this, "Word arguments of functions", name);
    } else {
      args.push_back(QsolEnc_type_to_solver_type(this, t));
    }
  }
  if (verbose_at_least(e, 5)) Logger_log(logger(e), "QsolEnc: declaring NFunction '%s'\n", text.c_str());
  qsol_type ftype = qsol_get_function_type(env, args.data(), args.size(), result);
  qsol_decl decl{nullptr};
  if (!QSOL_ERROR_TYPE(ftype)) decl = qsol_declare_function(env, text.c_str(), ftype);
  functions[name] = decl;
}

void QsolEnc::remove_layer(const char* layer_name) {
  NodeSeq* vars = layer_vars(this, layer_name);
  // The layer is expanded just as at commit time to find the same entries. This needs the layer
  // still in the symbol table and native_words unchanged since the commit; otherwise words would
  // expand to bits in one case and stay whole in the other.
  NodeSeq* expanded = QsolEnc_expand_vars(this, vars);
  for (NodeSeqIter it = NodeSeq_get_first_iter(expanded); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(expanded, it);
    NodeSeqIter at = NodeSeq_find(state_vars, [](Node* a, Node* b) { return a == b; }, v);
    // Only the list of variables for future frames shrinks. The terms already declared stay in the
    // tables, so committing the same variable again reuses them.
    if (!NodeSeqIter_is_end(at)) NodeSeq_remove_elem_at(state_vars, at);
  }
  NodeSeq_destroy(expanded);
  NodeSeq_destroy(vars);
  BaseEnc::remove_layer(layer_name);
}

QsolEnc* QsolEnc_create(BoolEncClient* base_enc, bool interpolation, bool frozen_at_zero, const QsolOption* options) {
  return new QsolEnc(base_enc, interpolation, frozen_at_zero, options);
}

QsolEnc* QsolEnc_create_default(BoolEncClient* base_enc, bool frozen_at_zero) {
  return QsolEnc_create(base_enc, false, frozen_at_zero, nullptr);
}

// The Boolean search is tied to this encoder's solver environment, and the destructor releases it.
// Native words are switched off before a layer can be committed, so words are encoded through
// their bits.
QsolEnc* QsolEnc_create_with_search(BoolEncClient* base_enc, bool /*flag*/) {
  QsolEnc* enc = QsolEnc_create(base_enc, false, true, nullptr);
  enc->search = qsol_bool_search_create(enc->env);
  enc->native_words = false;
  return enc;
}

qsol_bool_search QsolEnc_get_search(const QsolEnc* self) { return self->search; }

void QsolEnc_destroy(QsolEnc* self) { Object_destroy(self, nullptr); }

// Null means that no global encoder exists; this lookup does not create one.
QsolEnc* QsolEnc_get_global(PellumEnv* env) {
  return PellumEnv_has_value(env, ENV_QSOL_ENCODER) ? PellumEnv_get<QsolEnc>(env, ENV_QSOL_ENCODER) : nullptr;
}

// Does nothing if a global encoder exists, so pointers to it stay valid across repeated calls.
void QsolEnc_init_global(PellumEnv* env) {
  if (QsolEnc_get_global(env) != nullptr) return;
  const bool log = opt_verbose_level_above(env, 1);
  if (log) Logger_log(logger(env), "\nInitializing global quorin encoding...\n");
  QsolEnc* enc = QsolBmc_create_enc(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER));
  PellumEnv_set_value(env, ENV_QSOL_ENCODER, enc);
  if (log) Logger_log(logger(env), "Global quorin encoding initialized.\n");
}

// Unlike QsolEnc_init_global, this replaces an existing global encoder, since options are fixed
// when the solver environment is created. Pointers to the old encoder are invalid afterwards.
void QsolEnc_init_global_with_proofs(PellumEnv* env) {
  QsolEnc_destroy_global(env);
  static const QsolOption options[] = {
      {"model_generation", "true"}, {"interpolation", "true"}, {"proof_generation", "true"}, {nullptr, nullptr}};
  QsolEnc* enc =
      QsolBmc_create_enc_with_options(PellumEnv_get<BoolEncClient>(env, ENV_BDD_ENCODER), true, options);
  PellumEnv_set_value(env, ENV_QSOL_ENCODER, enc);
}

void QsolEnc_destroy_global(PellumEnv* env) {
  if (!PellumEnv_has_value(env, ENV_QSOL_ENCODER)) return;
  // The entry is taken out of the environment first, so a lookup during the destruction finds no
  // half-destroyed encoder.
  QsolEnc_destroy(static_cast<QsolEnc*>(PellumEnv_remove_value(env, ENV_QSOL_ENCODER)));
}

void QsolEnc_reset_det_layer_num(PellumEnv* env) {
  // The old value is removed before the counter is set to 1 again, so the call works whether or
  // not a counter exists.
  if (PellumEnv_has_value(env, kDetLayerNumKey)) PellumEnv_remove_value(env, kDetLayerNumKey);
  PellumEnv_set_value(env, kDetLayerNumKey, node_from_int(1));
}

BoolEncClient* QsolEnc_get_base_enc(const QsolEnc* self) { return self->base_enc; }
qsol_env QsolEnc_get_qsol_env(const QsolEnc* self) { return self->env; }
int QsolEnc_get_max_time(const QsolEnc* self) { return self->max_time; }
int QsolEnc_get_backtrack_depth(const QsolEnc* self) { return self->backtrack_depth; }
bool QsolEnc_is_frozen_at_zero(const QsolEnc* self) { return self->frozen_at_zero; }
bool QsolEnc_has_native_word_support(const QsolEnc* self) { return self->native_words; }
// Set this before layers are committed: variables already expanded under the old setting are not
// expanded again.
void QsolEnc_set_native_word_support(QsolEnc* self, bool native) { self->native_words = native; }
PellumEnv* QsolEnc_get_environment(const QsolEnc* self) { return self->environment(); }

void QsolEnc_commit_layer(QsolEnc* self, const char* layer_name) { BaseEnc_commit_layer(self, layer_name); }
void QsolEnc_remove_layer(QsolEnc* self, const char* layer_name) { BaseEnc_remove_layer(self, layer_name); }

// Maps model variables to those the solver really declares, without duplicates. The caller owns
// the returned list.
NodeSeq* QsolEnc_expand_vars(QsolEnc* self, const NodeSeq* vars) {
  NodeSeq* result = NodeSeq_create();
  SymbTable* st = self->symb_table();
  BoolEnc* bool_enc = self->bool_enc();
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(vars, it);
    if (NodeSeq_belongs_to(result, v)) continue;
    SymbType* type = SymbTable_get_var_type(st, v);
    if (type == nullptr || SymbType_is_array(type)) continue;
    // With native words the whole word variable is declared, so its single bits would be second,
    // unconnected copies of the same value.
    if (self->native_words && is_word_bit(self, v)) continue;
    if (SymbType_is_word(type)) {
      if (self->native_words) {
        append_unique(result, v);
      } else {
        append_bits(self, result, v);
      }
    } else if (SymbType_is_infinite_precision(type) || SymbType_is_intarray(type) || SymbType_is_wordarray(type) ||
               !BoolEnc_var_has_bits(bool_enc, v)) {
      append_unique(result, v);
    } else {
      append_bits(self, result, v);
    }
  }
  return result;
}

// Node lookup returns the same node for the same variable and time, so the result can serve as a
// map key that is compared by address.
Node* QsolEnc_make_timed_node(QsolEnc* self, Node* var, int time) {
  NodeMgr* nm = nodes(penv(self));
  return NodeMgr_find_node(nm, ATTIME, var, NodeMgr_find_node(nm, NUMBER, node_from_int(time), nullptr));
}

qsol_type QsolEnc_type_to_solver_type(QsolEnc* self, SymbType* type) {
  qsol_env env = self->env;
  switch (SymbType_get_tag(type)) {
    case SYMB_TYPE_BOOLEAN: return qsol_get_bool_type(env);
    case SYMB_TYPE_INTEGER: return qsol_get_integer_type(env);
    case SYMB_TYPE_REAL:
    case SYMB_TYPE_CONTINUOUS: return qsol_get_rational_type(env);
    case SYMB_TYPE_SIGNED_WORD:
    case SYMB_TYPE_UNSIGNED_WORD:
      if (!Qsol_solver_decides_words()) QsolEnc_refuse(self, "Word variables", nullptr);
      // The solver type has the width of the word, so a word[8] becomes a bit vector of 8 bits
      // whether it is signed or unsigned; the sign has to be handled by the operations.
      return qsol_get_bv_type(env, static_cast<size_t>(SymbType_get_word_width(type)));
    case SYMB_TYPE_WORDARRAY:
    case SYMB_TYPE_INTARRAY: {
      if (!Qsol_solver_decides_arrays()) QsolEnc_refuse(self, "Array variables", nullptr);
      const bool words = SymbType_get_tag(type) == SYMB_TYPE_WORDARRAY;
      qsol_type index = words ? qsol_get_bv_type(env, static_cast<size_t>(SymbType_get_wordarray_awidth(type)))
                              : qsol_get_integer_type(env);
      // The element type is found by recursion, so an array of arrays is translated level by
      // level.
      qsol_type elem = QsolEnc_type_to_solver_type(
          self, words ? SymbType_get_wordarray_subtype(type) : SymbType_get_intarray_subtype(type));
      if (qsol_is_bool_type(env, elem)) {
        StreamMgr_print_error(streams(penv(self)),
                              "Boolean as element type for an array is not support, use word[1] instead\n");
      }
      return qsol_get_array_type(env, index, elem);
    }
    default: break;
  }
  ErrorMgr_internal_error(errors(penv(self)), "Wrong type, or not supported type");
}

std::string qsol_enc_timed_name(PellumEnv* env, Node* var, int time) {
  std::string name = to_string(env, var);
  for (char& c : name) {
    // The name may be wrapped in double quotes below, so a quote inside it would end it too early.
    if (c == '"') c = ':';
  }
  bool quote = false;
  for (char c : name) {
    const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == ':';
    if (!plain) quote = true;
  }
  // For an untimed name, everything from the first __AT on is cut off: x__AT3 becomes x. With a
  // time of 0 or more the suffix is added instead.
  if (time < 0) {
    const size_t at = name.find("__AT");
    if (at != std::string::npos) name.erase(at);
  }
  std::string result;
  if (time == TIME_NEXT) result += "next(";
  // Quotes go around the name and its suffix but inside next(). At time 2, x gives x__AT2, while
  // a[1] has brackets and gives "a[1]__AT2" with the quotes as part of the name.
  if (quote) result += '"';
  result += name;
  if (time >= 0) result += "__AT" + std::to_string(time);
  if (quote) result += '"';
  if (time == TIME_NEXT) result += ")";
  return result;
}

char* qsol_enc_get_var_name_at_time(QsolEnc* self, Node* var, int time) {
  // The copy comes from strdup, so the caller has to free it.
  return strdup(qsol_enc_timed_name(penv(self), var, time).c_str());
}

qsol_term QsolEnc_declare_var_at_time(QsolEnc* self, Node* var, int time) {
  // The untimed current and next state are read through frames 0 and 1:
  // a symbolic time here would declare a constant no frame reads.
  assert(time >= 0 && "QsolEnc_declare_var_at_time: variables are declared at frames 0, 1, ...");
  PellumEnv* e = penv(self);
  // With frozen_at_zero a frozen variable has one term for all frames: asking for frame 7 returns
  // the term of frame 0. Lookup applies the same mapping, so both agree.
  if (self->frozen_at_zero && SymbTable_is_symbol_frozen_var(self->symb_table(), var)) time = 0;
  Node* key = QsolEnc_make_timed_node(self, var, time);
  // Declaring the same variable and frame again returns the existing term, which is what lets
  // layers and frames be declared repeatedly.
  auto found = self->timed_var_index.find(key);
  if (found != self->timed_var_index.end()) {
    qsol_term t = self->terms[static_cast<size_t>(found->second - 1)];
    if (verbose_at_least(e, 5)) {
      Logger_nlog(logger(e), printer(e), "QsolEnc: reusing variable '%N' quorin id=%d\n", key, qsol_term_id(t));
    }
    return t;
  }
  const CString name(qsol_enc_get_var_name_at_time(self, var, time));
  qsol_type type = QsolEnc_type_to_solver_type(self, SymbTable_get_var_type(self->symb_table(), var));
  qsol_decl decl = qsol_declare_function(self->env, name.get(), type);
  qsol_term term = qsol_make_constant(self->env, decl);
  if (QSOL_ERROR_TERM(term)) {
    StreamMgr_print_error(streams(e), "QsolEnc: cannot declare the variable '%s'\n", name.get());
    Qsol_print_error(err_file(e), self->env);
    ErrorMgr_exit(errors(e), 1);
  }
  if (verbose_at_least(e, 5)) {
    Logger_log(logger(e), "QsolEnc: declaring variable '%s' (id = %d)\n", name.get(), qsol_term_id(term));
  }
  const int index = static_cast<int>(self->terms.size());
  assert(self->timed_vars.size() == self->terms.size() && "QsolEnc: every declared term has its timed variable");
  self->terms.push_back(term);
  self->timed_vars.push_back(key);
  // Both maps store the position plus one: the first term sits at position 0 and is stored as 1,
  // and readers subtract 1 again. The two vectors must grow together, because one index serves
  // both.
  self->timed_var_index[key] = index + 1;
  self->term_index[qsol_term_id(term)] = index + 1;
  if (verbose_at_least(e, 5)) {
    Logger_nlog(logger(e), printer(e), "QsolEnc: added variable '%N' quorin id=%d\n", key, qsol_term_id(term));
  }
  return term;
}

void QsolEnc_declare_vars_up_to_time(QsolEnc* self, int time) {
  // Only new frames are declared: with max_time 1 and a request for 3, the loop covers frames 2
  // and 3. A request at or below max_time changes nothing.
  for (int t = self->max_time + 1; t <= time; ++t) {
    for (NodeSeqIter it = NodeSeq_get_first_iter(self->state_vars); !NodeSeqIter_is_end(it);
         it = NodeSeqIter_get_next(it)) {
      QsolEnc_declare_var_at_time(self, NodeSeq_get_elem_at(self->state_vars, it), t);
    }
  }
  if (time > self->max_time) self->max_time = time;
}

qsol_term QsolEnc_find_var_term_at_time(QsolEnc* self, Node* var, int time) {
  if (self->frozen_at_zero && SymbTable_is_symbol_frozen_var(self->symb_table(), var)) time = 0;
  auto found = self->timed_var_index.find(QsolEnc_make_timed_node(self, var, time));
  // A lookup declares nothing; a frame not yet declared gives a null term, which the caller has to
  // test for.
  if (found == self->timed_var_index.end()) return qsol_term{nullptr};
  return self->terms[static_cast<size_t>(found->second - 1)];
}

void QsolEnc_term_to_var_time(QsolEnc* self, qsol_term term, Node** var, int* time) {
  *var = nullptr;
  *time = -1;
  // Terms that are not declared variables, such as compound ones, leave the outputs at null and
  // -1. A frozen variable kept at frame 0 is reported with time 0.
  auto found = self->term_index.find(qsol_term_id(term));
  if (found == self->term_index.end()) return;
  assert(found->second >= 1 && static_cast<size_t>(found->second) <= self->timed_vars.size() &&
         "QsolEnc_term_to_var_time: the term index points at a declared timed variable");
  Node* key = self->timed_vars[static_cast<size_t>(found->second - 1)];
  *var = node_get_left(key);
  *time = node_get_int(node_get_right(key));
}

// The position in the result is the time, from 0 to max_time. Missing frames hold a null term, and
// a frozen variable kept at frame 0 repeats its one term.
std::vector<qsol_term> QsolEnc_get_var_terms_by_time(QsolEnc* self, Node* var) {
  std::vector<qsol_term> result;
  for (int t = 0; t <= self->max_time; ++t) result.push_back(QsolEnc_find_var_term_at_time(self, var, t));
  return result;
}

// Bits can form patterns that stand for no value: three values in two bits leave one of four
// patterns over. The masks joined to the expression rule such patterns out.
Node* QsolEnc_add_var_masks(QsolEnc* self, Node* expr) {
  PellumEnv* e = penv(self);
  ExprMgr* em = exprs(e);
  SymbTable* st = self->symb_table();
  Set_t deps = Compile_get_expr_dependencies(st, expr, nullptr, VFT_CNIF, true);
  Node* result = expr;
  for (Set_Iterator_t it = Set_first_iter(deps); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* dep = Set_get_member(deps, it);
    const int type = node_get_type(dep);
    // The mask belongs to the plain variable, so a time or next around it is taken off here and
    // put around the mask below; next(x) thus adds the mask of x in the next state.
    Node* var = type == ATTIME || type == NEXT ? node_get_left(dep) : dep;
    if (!SymbTable_is_symbol_var(st, var) || !BoolEnc_var_has_bits(self->bool_enc(), var)) continue;
    Node* mask = BoolEnc_get_var_mask(self->bool_enc(), var);
    if (type == ATTIME) mask = ExprMgr_attime(em, mask, ExprMgr_attime_get_time(em, dep), st);
    if (type == NEXT) mask = ExprMgr_next(em, mask, st);
    result = ExprMgr_and(em, result, mask);
  }
  Set_release(deps);
  return result;
}

Node* QsolEnc_untime_expr(QsolEnc* self, Node* expr) {
  return ExprMgr_untime(exprs(penv(self)), self->symb_table(), expr);
}

Node* QsolEnc_untime_expr_at(QsolEnc* self, Node* expr, int time) {
  return ExprMgr_timed_to_untimed(exprs(penv(self)), self->symb_table(), expr, time);
}

// Returns the solver's status code unchanged; a rejected assertion is not reported here, so
// callers have to check it.
int QsolEnc_assert_expr(QsolEnc* self, Node* expr) {
  qsol_term term = QsolEnc_expr_to_term(self, expr);
  PellumEnv* e = penv(self);
  if (verbose_at_least(e, 6)) {
    char* text = qsol_term_repr(term);
    Logger_log(logger(e), "Asserted term:\n%s\n\n", text == nullptr ? "" : text);
    qsol_free(text);
  }
  return qsol_assert_formula(self->env, term);
}

qsol_result QsolEnc_solve(QsolEnc* self) {
  const qsol_result result = qsol_solve(self->env);
  // Callers can rely on getting SAT or UNSAT. Other answers leave through the error manager after
  // the solver's message is printed.
  if (result != QSOL_SAT && result != QSOL_UNSAT) {
    PellumEnv* e = penv(self);
    Cmd_check_interrupt(e);  // a search stopped by an interrupt answers nothing
    Qsol_print_error(err_file(e), self->env);
    ErrorMgr_internal_error(errors(e), "%s:%d:%s: Solver replied UNKNOWN", kSource, __LINE__, "QsolEnc_solve");
  }
  return result;
}

qsol_result QsolEnc_solve_under(QsolEnc* self, std::vector<qsol_term>& assumptions) {
  const qsol_result result = qsol_solve_with_assumptions(self->env, assumptions.data(), assumptions.size());
  if (result != QSOL_SAT && result != QSOL_UNSAT) {
    PellumEnv* e = penv(self);
    // The interrupt is checked before the solver's error is printed, so a search the user stopped
    // is not reported as an internal error.
    Cmd_check_interrupt(e);
    Qsol_print_error(err_file(e), self->env);
    ErrorMgr_internal_error(errors(e), "%s:%d:%s: Solver replied UNKNOWN", kSource, __LINE__, "QsolEnc_solve_under");
  }
  return result;
}

int QsolEnc_push_backtrack_point(QsolEnc* self) {
  PellumEnv* e = penv(self);
  if (verbose_at_least(e, 5)) {
    // The depth is logged before it grows and, in the pop, after it shrinks, so a matching pair
    // shows the same number: the first push logs 0 and raises the depth to 1, and its pop logs 0
    // again.
    Logger_log(logger(e), "QsolEnc: saving backtrack point (depth = %d)\n", self->backtrack_depth);
  }
  const int result = qsol_push_backtrack_point(self->env);
  ++self->backtrack_depth;
  return result;
}

void QsolEnc_pop_backtrack_point(QsolEnc* self) {
  PellumEnv* e = penv(self);
  if (self->backtrack_depth <= 0) {
    // Refused before any change: the depth stays at 0 and the solver untouched.
    ErrorMgr_internal_error(errors(e), "%s:%d:%s: no backtrack point to restore", kSource, __LINE__,
                            "QsolEnc_pop_backtrack_point");
  }
  --self->backtrack_depth;
  qsol_pop_backtrack_point(self->env);
  if (verbose_at_least(e, 5)) {
    Logger_log(logger(e), "QsolEnc: restoring backtrack point (depth = %d)\n", self->backtrack_depth);
  }
}

// Sets the solver environment back and enables the same theories as the constructor. The depth
// returns to 0, so pops for earlier pushes are refused; the variable tables and max_time are left
// as they are.
void QsolEnc_reset(QsolEnc* self) {
  qsol_reset_env(self->env);
  qsol_compat_enable_theory(self->env, 0);
  qsol_compat_enable_theory(self->env, 5);
  qsol_compat_enable_theory(self->env, 3);
  self->backtrack_depth = 0;
}

// Reads from the solver's current model, so a solve that answered SAT has to come first. On
// failure the solver's message is printed and the error term itself is returned for the caller to
// test.
qsol_term QsolEnc_get_model_value(QsolEnc* self, Node* expr) {
  qsol_term term = QsolEnc_expr_to_term(self, expr);
  qsol_term value = qsol_get_model_value(self->env, term);
  if (QSOL_ERROR_TERM(value)) Qsol_print_error(err_file(penv(self)), self->env);
  return value;
}

qsol_term QsolEnc_get_var_value_at_time(QsolEnc* self, Node* var, int time) {
  return QsolEnc_get_model_value(self, QsolEnc_make_timed_node(self, var, time));
}

namespace {

// A model value of a Boolean term (or 0/1) as TRUE or FALSE; an error
// term reads as FALSE.
Node* truth_value_as_expr(QsolEnc* self, qsol_term value) {
  PellumEnv* e = penv(self);
  ExprMgr* em = exprs(e);
  if (QSOL_ERROR_TERM(value) || qsol_term_is_false(self->env, value)) return ExprMgr_false(em);
  if (qsol_term_is_true(self->env, value)) return ExprMgr_true(em);
  char* text = qsol_term_repr(value);
  char* end = nullptr;
  const long v = text == nullptr ? 0 : std::strtol(text, &end, 10);
  // The number must fill the whole text: 1 reads as TRUE and 0 as FALSE, while 1/2 stops at the
  // slash and is an error. The test comes before the text is freed because end points into it.
  const bool ok = text != nullptr && end != text && *end == '\0';
  qsol_free(text);
  if (!ok) ErrorMgr_internal_error(errors(e), "Unexpected error in model conversion");
  return v != 0 ? ExprMgr_true(em) : ExprMgr_false(em);
}

}  // namespace

// Meant for Boolean variables or 0/1 values: other whole numbers collapse to TRUE, so 5 would not
// come back as 5.
Node* QsolEnc_get_var_value_as_expr(QsolEnc* self, Node* var, int time) {
  return truth_value_as_expr(self, QsolEnc_get_var_value_at_time(self, var, time));
}

Node* QsolEnc_get_term_value_as_expr(QsolEnc* self, qsol_term term) {
  qsol_term value = qsol_get_model_value(self->env, term);
  if (QSOL_ERROR_TERM(value)) Qsol_print_error(err_file(penv(self)), self->env);
  return truth_value_as_expr(self, value);
}

int QsolEnc_write_smtlib2_named(QsolEnc* self, int count, Node** exprs_in, char** names, std::FILE* out) {
  std::vector<qsol_term> terms;
  // Terms and names are matched by position, so both input arrays need at least count entries in
  // the same order.
  for (int i = 0; i < count; ++i) terms.push_back(QsolEnc_expr_to_term(self, exprs_in[i]));
  return qsol_named_list_to_smtlib2_file(self->env, static_cast<size_t>(count), names, terms.data(), out);
}

int QsolEnc_write_smtlib1_commented(QsolEnc* self, Node* expr, const char* comment, std::FILE* out) {
  // The expression is converted before anything is written, so a conversion error leaves no lone
  // comment line in the output.
  qsol_term term = QsolEnc_expr_to_term(self, expr);
  if (comment != nullptr) std::fprintf(out, ";; %s\n", comment);
  return qsol_to_smtlib1_file(self->env, term, out);
}

int QsolEnc_write_smtlib1(QsolEnc* self, Node* expr, std::FILE* out) {
  return QsolEnc_write_smtlib1_commented(self, expr, nullptr, out);
}
