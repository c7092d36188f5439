// The trace record: language, sections, steps, values, iterators, loopbacks.
//
// The language is split into sections by symbol category; each section has a
// symbol array and, per step (or per trace for frozen variables), a value
// array of the same length ended by the terminator node "EOS". Two hash
// tables give the section and position of a symbol, so a value is located in
// constant time. Define arrays are allocated only when first written.
#include "checker/core/trace/TracePrivate.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

constexpr const char* kSource = "core/trace/Trace";
constexpr const char* kPrivateSource = "core/trace/Trace_private";
constexpr const char* kArtifactsClass = "Artifacts Class";

Logger* logger_of(PellumEnv* env) { return PellumEnv_get<Logger>(env, ENV_LOGGER); }
MasterPrinter* wff_printer(PellumEnv* env) {
  return PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
}
StreamMgr* streams_of(PellumEnv* env) {
  return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
}

bool verbose_at_least(PellumEnv* env, int level) {
  return opt_verbose_level_at_least(trace_opts(env), level);
}

// A printed symbol (for messages); the caller frees it.
char* print_node(PellumEnv* env, Node* node) {
  char* text = MasterPrinter_node_to_string(wff_printer(env), node);
  return text != nullptr ? text : strdup("<?>");
}

// The same as a string, for messages raised as errors (which unwind).
std::string printed(PellumEnv* env, Node* node) {
  const CString text(print_node(env, node));
  std::string result = text.get();
  return result;
}

[[noreturn]] void invalid_iterator(PellumEnv* env, int line, const char* function) {
  ErrorMgr_internal_error(trace_errmgr(env), "%s:%d:%s: invalid iterator.", kSource, line,
                          function);
}

bool is_artifact_symbol(SymbTable* st, Node* symbol) {
  if (!SymbTable_layer_class_exists(st, kArtifactsClass)) return false;
  SymbLayer* layer = SymbTable_get_symbol_layer(st, symbol);
  return layer != nullptr &&
         SymbTable_class_contains_layer(st, SymbLayer_get_name(layer), kArtifactsClass);
}

bool is_array_typed(SymbTable* st, Node* symbol) {
  SymbType* type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), symbol, nullptr);
  return type != nullptr && SymbType_is_array(type);
}

// Walks the table's symbols of one category mask, keeping the language's.
NodeSeq* language_symbols_of_kind(Trace* self, unsigned mask) {
  NodeSeq* result = NodeSeq_create();
  SymbTableIter iter;
  for (SymbTable_gen_iter(self->st, &iter, mask); !SymbTable_iter_is_end(self->st, &iter);
       SymbTable_iter_next(self->st, &iter)) {
    Node* symbol = SymbTable_iter_get_symbol(self->st, &iter);
    if (NodeSeq_belongs_to(self->symbols, symbol)) NodeSeq_append(result, symbol);
  }
  return result;
}

void set_language(Trace* self, SymbTable* st, NodeSeq* symbols, bool is_volatile, bool allow_bits) {
  PellumEnv* env = self->environment();
  self->is_volatile = is_volatile;
  self->allow_bits = allow_bits;
  if (!is_volatile) self->owned_st = SymbTable_shared_copy(st);
  self->st = is_volatile ? st : self->owned_st.get();
  self->symbols = NodeSeq_create();
  const bool chatty = verbose_at_least(env, 6);
  if (symbols != nullptr) {
    for (NodeSeqIter it = NodeSeq_get_first_iter(symbols); !NodeSeqIter_is_end(it);
         it = NodeSeqIter_get_next(it)) {
      Node* symbol = NodeSeq_get_elem_at(symbols, it);
      const CString name(chatty ? print_node(env, symbol) : nullptr);
      if (chatty)
        Logger_log(logger_of(env), "%s:%d:%s: considering symbol '%s' for inclusion in language\n", kPrivateSource,
                   __LINE__, __func__, name.get());
      const bool skip_bit = node_get_type(symbol) == BIT && !allow_bits;
      if (!skip_bit && SymbTable_get_symbol_category(self->st, symbol) == SYMBOL_INVALID) {
        const std::string text = printed(env, symbol);
        ErrorMgr_internal_error(trace_errmgr(env), "%s:%d:%s: Invalid symbol detected (%s)",
                                kPrivateSource, __LINE__, __func__, text.c_str());
      }
      if (!skip_bit && !is_array_typed(self->st, symbol) && !is_artifact_symbol(self->st, symbol)) {
        if (chatty)
          Logger_log(logger_of(env), "%s:%d:%s: adding symbol '%s' to language\n", kPrivateSource, __LINE__, __func__,
                     name.get());
        NodeSeq_append(self->symbols, symbol);
      }
    }
  }
  if (verbose_at_least(env, 4) && NodeSeq_is_empty(self->symbols))
    StreamMgr_print_error(streams_of(env), "Warning: Trace has empty language.\n");
  self->state_vars = language_symbols_of_kind(self, STT_STATE_VAR);
  self->state_frozen_vars = language_symbols_of_kind(self, STT_STATE_VAR | STT_FROZEN_VAR);
  self->input_vars = language_symbols_of_kind(self, STT_INPUT_VAR);
}

constexpr const char* kStatHeaders[TRACE_SECTION_END] = {
    nullptr,
    "frozen variables [ %d ] : ",
    "state variables: [ %d ] : ",
    "input variables: [ %d ] : ",
    "state defines:  [ %d ] : ",
    "input defines: [ %d ] : ",
    "state-input defines: [ %d ] : ",
    "next defines: [ %d ] : ",
    "state-next defines: [ %d ] : ",
    "input-next defines: [ %d ] : ",
    "state-input-next defines: [ %d ] : ",
};

void print_allocation_stats(Trace* self) {
  PellumEnv* env = self->environment();
  Logger* logger = logger_of(env);
  Logger_log(logger, "\n\n=======================\n");
  Logger_log(logger, "Trace allocation stats:\n");
  Logger_log(logger, "=======================\n\n");
  for (int s = TRACE_SECTION_FROZEN_VAR; s < TRACE_SECTION_END; ++s) {
    Logger_log(logger, kStatHeaders[s], self->section_count[s]);
    for (int i = 0; i < self->section_count[s]; ++i)
      StreamMgr_nprint_error(streams_of(env), wff_printer(env), "%N ", self->section_symbols[s][i]);
    Logger_log(logger, "\n");
  }
  Logger_log(logger, "\n");
}

// Fills the sections and their hashes from the language.
void build_sections(Trace* self) {
  int count[TRACE_SECTION_END] = {};
  std::vector<std::pair<Node*, int>> placed;
  for (NodeSeqIter it = NodeSeq_get_first_iter(self->symbols); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    Node* symbol = NodeSeq_get_elem_at(self->symbols, it);
    const int category = SymbTable_get_symbol_category(self->st, symbol);
    if (category == SYMBOL_FUNCTION) continue;
    const int section = trace_category_to_section(category);
    placed.emplace_back(symbol, section);
    ++count[section];
  }
  for (int s = TRACE_SECTION_FROZEN_VAR; s < TRACE_SECTION_END; ++s) {
    self->section_count[s] = count[s];
    self->section_symbols[s] = count[s] > 0 ? trace_alloc_values(self, count[s]) : nullptr;
  }
  int next_free[TRACE_SECTION_END] = {};
  for (const auto& [symbol, section] : placed) {
    const int index = next_free[section]++;
    self->symbol_section[symbol] = section;
    self->symbol_index[symbol] = index;
    SymbLayer* layer = SymbTable_get_symbol_layer(self->st, symbol);
    self->symbol_layer[symbol] = layer != nullptr ? SymbLayer_get_name(layer) : nullptr;
    self->section_symbols[section][index] = symbol;
  }
}

bool same_values(Node** a, Node** b) {
  if (a == nullptr || b == nullptr) return a == b;
  for (int i = 0;; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] != nullptr && node_get_type(a[i]) == FAILURE) return true;
  }
}

bool has_assigned_value(Node** values) {
  if (values == nullptr) return false;
  for (int i = 0; values[i] == nullptr || node_get_type(values[i]) != FAILURE; ++i)
    if (values[i] != nullptr) return true;
  return false;
}

// The lowest section of the mask at or after `from`, 11 when none.
int next_section_of_mask(unsigned mask, int from) {
  for (int s = from; s < TRACE_SECTION_END; ++s)
    if ((mask & (1u << s)) != 0) return s;
  return TRACE_SECTION_END;
}

// The step iterator's array of a section, without allocating.
Node** step_iter_values(const TraceStepIter* iter, int section) {
  return trace_step_section_values(const_cast<Trace*>(iter->trace), iter->step, section, false);
}

int next_section_with_values(const TraceStepIter* iter, int from) {
  for (int s = next_section_of_mask(iter->mask, from); s < TRACE_SECTION_END;
       s = next_section_of_mask(iter->mask, s + 1)) {
    if (step_iter_values(iter, s) != nullptr) return s;
  }
  return TRACE_SECTION_END;
}

}  // namespace

// ---------------------------------------------------------------------------
// Package helpers

ErrorMgr* trace_errmgr(PellumEnv* env) { return PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER); }
OptsHandler* trace_opts(PellumEnv* env) { return opt_handler(env); }

Node** trace_alloc_values(const Trace* self, int count) {
  Node** values = new Node*[count + 1]();
  values[count] = self->eos;
  return values;
}

TraceStepRecord* trace_new_step(const Trace* self) {
  auto* step = new TraceStepRecord();
  step->state_values = trace_alloc_values(self, self->section_count[TRACE_SECTION_STATE_VAR]);
  step->input_values = trace_alloc_values(self, self->section_count[TRACE_SECTION_INPUT_VAR]);
  step->own_defines = new TraceDefineValues();
  return step;
}

void trace_free_defines(TraceDefineValues* defines) {
  if (defines == nullptr) return;
  for (Node** slot : defines->slots) delete[] slot;
  delete defines;
}

void trace_free_step(TraceStepRecord* step, bool with_own_defines) {
  if (with_own_defines) trace_free_defines(step->own_defines);
  delete[] step->state_values;
  delete[] step->input_values;
  delete step;
}

void trace_free_language(Trace* self) {
  NodeSeq_destroy(self->symbols);
  NodeSeq_destroy(self->state_vars);
  NodeSeq_destroy(self->state_frozen_vars);
  NodeSeq_destroy(self->input_vars);
  self->symbols = self->state_vars = self->state_frozen_vars = self->input_vars = nullptr;
  self->symbol_section.clear();
  self->symbol_index.clear();
  self->symbol_layer.clear();
  self->owned_st.reset();
  self->st = nullptr;
}

Trace* trace_alloc(SymbTable* st, const char* desc, int type, NodeSeq* symbols, bool is_volatile,
                   bool allow_bits) {
  PellumEnv* env = SymbTable_get_environment(st);
  auto* self = new Trace(env);
  self->eos = ErrorMgr_make_failure(trace_errmgr(env), "EOS", 3, -1);
  set_language(self, st, symbols, is_volatile, allow_bits);
  self->frozen = false;
  self->type = type;
  self->desc.reset(desc != nullptr ? strdup(desc) : nullptr);
  Trace_unregister(self);
  self->length = 0;
  build_sections(self);
  if (verbose_at_least(env, 4)) print_allocation_stats(self);
  self->frozen_values = trace_alloc_values(self, self->section_count[TRACE_SECTION_FROZEN_VAR]);
  self->first_step = self->last_step = trace_new_step(self);
  return self;
}

Node** trace_step_section_values(Trace* self, TraceStep step, int section, bool allocate) {
  switch (section) {
    case TRACE_SECTION_FROZEN_VAR:
      return self->frozen_values;
    case TRACE_SECTION_STATE_VAR:
      return step->state_values;
    case TRACE_SECTION_INPUT_VAR:
      return step->input_values;
    case TRACE_SECTION_STATE_DEFINE:
    case TRACE_SECTION_INPUT_DEFINE:
    case TRACE_SECTION_STATE_INPUT_DEFINE:
    case TRACE_SECTION_NEXT_DEFINE:
    case TRACE_SECTION_STATE_NEXT_DEFINE:
    case TRACE_SECTION_INPUT_NEXT_DEFINE:
    case TRACE_SECTION_STATE_INPUT_NEXT_DEFINE: {
      const bool own = section == TRACE_SECTION_STATE_DEFINE;
      TraceDefineValues* record = own ? step->own_defines : step->incoming_defines;
      if (record == nullptr) return nullptr;
      Node**& slot = record->slots[own ? 0 : section - TRACE_SECTION_STATE_DEFINE];
      if (slot == nullptr && allocate) slot = trace_alloc_values(self, self->section_count[section]);
      return slot;
    }
    default:
      ErrorMgr_internal_error(trace_errmgr(self->environment()), "%s:%d:%s: invalid section (%d)",
                              kPrivateSource, __LINE__, "trace_iter_get_section_base", section);
  }
}

void Trace::finalize(void*) {
  TraceStepRecord* step = last_step;
  while (step != nullptr) {
    TraceStepRecord* prev = step->prev;
    trace_free_step(step, true);
    step = prev;
  }
  delete[] frozen_values;
  trace_free_language(this);
  for (Node**& symbols_of_section : section_symbols) {
    delete[] symbols_of_section;
    symbols_of_section = nullptr;
  }
  delete this;
}

Object* Trace::copy() const { return Trace_copy(this, nullptr, is_volatile); }

// ---------------------------------------------------------------------------
// Creation and destruction

Trace* Trace_create(SymbTable* st, const char* desc, int type, NodeSeq* symbols, bool is_volatile) {
  return trace_alloc(st, desc, type, symbols, is_volatile, false);
}

Trace* Trace_create_allow_bits(SymbTable* st, const char* desc, int type, NodeSeq* symbols,
                               bool is_volatile) {
  return trace_alloc(st, desc, type, symbols, is_volatile, true);
}

void Trace_destroy(Trace* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}

void trace_swap_contents(Trace* a, Trace* b) {
  std::swap(a->type, b->type);
  std::swap(a->desc, b->desc);
  std::swap(a->length, b->length);
  std::swap(a->frozen, b->frozen);
  std::swap(a->is_volatile, b->is_volatile);
  std::swap(a->allow_bits, b->allow_bits);
  std::swap(a->st, b->st);
  std::swap(a->owned_st, b->owned_st);
  std::swap(a->symbols, b->symbols);
  std::swap(a->state_vars, b->state_vars);
  std::swap(a->state_frozen_vars, b->state_frozen_vars);
  std::swap(a->input_vars, b->input_vars);
  std::swap(a->first_step, b->first_step);
  std::swap(a->last_step, b->last_step);
  std::swap(a->frozen_values, b->frozen_values);
  std::swap(a->section_count, b->section_count);
  std::swap(a->section_symbols, b->section_symbols);
  a->symbol_section.swap(b->symbol_section);
  a->symbol_index.swap(b->symbol_index);
  a->symbol_layer.swap(b->symbol_layer);
  std::swap(a->eos, b->eos);
}

// ---------------------------------------------------------------------------
// Attributes

PellumEnv* Trace_get_environment(const Trace* self) { return self->environment(); }
int Trace_get_length(const Trace* self) { return self->length; }
int Trace_get_type(const Trace* self) { return self->type; }
void Trace_set_type(Trace* self, int type) { self->type = type; }
const char* Trace_get_desc(const Trace* self) { return self->desc != nullptr ? self->desc.get() : "<generic trace>"; }
void Trace_set_desc(Trace* self, const char* desc) { self->desc.reset(desc != nullptr ? strdup(desc) : nullptr); }
int Trace_get_id(const Trace* self) { return self->id; }
bool Trace_is_registered(const Trace* self) { return self->id != -1; }

void Trace_register(Trace* self, int id) {
  self->id = id;
  Logger_log_verbose(logger_of(self->environment()), trace_opts(self->environment()), 4,
                     "trace is now registered (id = %d)\n", id);
}

void Trace_unregister(Trace* self) {
  self->id = -1;
  Logger_log_verbose(logger_of(self->environment()), trace_opts(self->environment()), 4,
                     "trace is now unregistered\n");
}

SymbTable* Trace_get_symb_table(const Trace* self) { return self->st; }
NodeSeq* Trace_get_symbols(const Trace* self) { return self->symbols; }
NodeSeq* Trace_get_state_vars(const Trace* self) { return self->state_vars; }
NodeSeq* Trace_get_state_frozen_vars(const Trace* self) { return self->state_frozen_vars; }
NodeSeq* Trace_get_input_vars(const Trace* self) { return self->input_vars; }

bool Trace_symbol_in_language(const Trace* self, Node* symbol) {
  return self->symbol_section.count(symbol) != 0;
}

bool Trace_covers_language(const Trace* self, NodeSeq* symbols) {
  for (NodeSeqIter it = NodeSeq_get_first_iter(symbols); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    if (!Trace_symbol_in_language(self, NodeSeq_get_elem_at(symbols, it))) return false;
  }
  return true;
}

bool Trace_is_frozen(const Trace* self) { return self->frozen; }
bool Trace_is_thawed(const Trace* self) { return !self->frozen; }
bool Trace_is_volatile(const Trace* self) { return self->is_volatile; }

bool Trace_is_empty(const Trace* self) {
  if (self->length != 0) return false;
  const TraceStepRecord* step = self->first_step;
  return !has_assigned_value(self->frozen_values) && !has_assigned_value(step->state_values) &&
         !has_assigned_value(step->own_defines->slots[0]);
}

// ---------------------------------------------------------------------------
// Steps

TraceStep Trace_first_step(const Trace* self) { return self->first_step; }
TraceStep Trace_last_step(const Trace* self) { return self->last_step; }
TraceStep Trace_step_next(const Trace*, TraceStep step) { return step->next; }
TraceStep Trace_step_prev(const Trace*, TraceStep step) { return step->prev; }

TraceStep Trace_ith_step(const Trace* self, int i) {
  if (i < 1 || i > self->length + 1) return nullptr;
  if (i - 1 < self->length - i + 1) {
    TraceStep step = self->first_step;
    for (int k = 1; k < i; ++k) step = step->next;
    return step;
  }
  TraceStep step = self->last_step;
  for (int k = self->length + 1; k > i; --k) step = step->prev;
  return step;
}

TraceStep Trace_append_step(Trace* self) {
  TraceStepRecord* step = trace_new_step(self);
  step->prev = self->last_step;
  step->incoming_defines = self->last_step->own_defines;
  self->last_step->next = step;
  self->last_step = step;
  ++self->length;
  return step;
}

// ---------------------------------------------------------------------------
// Values

int trace_symbol_get_section(const Trace* self, Node* symbol) {
  auto it = self->symbol_section.find(symbol);
  return it == self->symbol_section.end() ? 0 : it->second;
}

Node* Trace_step_get_value(const Trace* self, TraceStep step, Node* symbol) {
  PellumEnv* env = self->environment();
  if (step == nullptr) invalid_iterator(env, __LINE__, __func__);
  const int section = trace_symbol_get_section(self, symbol);
  if (section == 0) {
    const std::string text = printed(env, symbol);
    ErrorMgr_internal_error(trace_errmgr(env), "%s:%d:%s:  symbol not in language (%s).", kSource,
                            __LINE__, __func__, text.c_str());
  }
  Node** values = trace_step_section_values(const_cast<Trace*>(self), step, section, false);
  return values != nullptr ? values[self->symbol_index.at(symbol)] : nullptr;
}

bool Trace_step_is_assigned(const Trace* self, TraceStep step, Node* symbol) {
  return Trace_step_get_value(self, step, symbol) != nullptr;
}

bool Trace_step_put_value(Trace* self, TraceStep step, Node* symbol, Node* value) {
  PellumEnv* env = self->environment();
  if (step == nullptr) invalid_iterator(env, __LINE__, __func__);
  const int section = trace_symbol_get_section(self, symbol);
  if (section == 0) return false;
  Node** values = trace_step_section_values(self, step, section, true);
  if (values == nullptr) return false;  // a transition define on the first step
  ExprMgr* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  Node* check = value != nullptr && node_get_type(value) == UNION
                    ? ExprMgr_setin(exprs, symbol, value, self->st)
                    : ExprMgr_equal(exprs, symbol, value, self->st);
  const bool ok =
      TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(self->st), check, nullptr);
  values[self->symbol_index.at(symbol)] = value;
  return ok;
}

TraceSectionIter Trace_section_iter(const Trace* self, unsigned mask) {
  return TraceSectionIter{self, mask, next_section_of_mask(mask, 1), 0};
}

bool TraceSectionIter_next(TraceSectionIter* iter, Node** symbol) {
  while (iter->section < TRACE_SECTION_END) {
    Node** symbols = iter->trace->section_symbols[iter->section];
    if (symbols != nullptr && node_get_type(symbols[iter->index]) != FAILURE) {
      *symbol = symbols[iter->index++];
      return true;
    }
    iter->section = next_section_of_mask(iter->mask, iter->section + 1);
    iter->index = 0;
  }
  return false;
}

TraceStepIter Trace_step_iter(const Trace* self, TraceStep step, unsigned mask) {
  if (step == nullptr) invalid_iterator(self->environment(), __LINE__, __func__);
  TraceStepIter iter{self, step, mask, TRACE_SECTION_END, 0};
  iter.section = next_section_with_values(&iter, 1);
  return iter;
}

bool TraceStepIter_next(TraceStepIter* iter, Node** symbol, Node** value) {
  if (iter == nullptr || iter->trace == nullptr) return false;
  while (iter->section < TRACE_SECTION_END) {
    Node** values = step_iter_values(iter, iter->section);
    Node** symbols = iter->trace->section_symbols[iter->section];
    while (values != nullptr && symbols != nullptr &&
           (values[iter->index] == nullptr || node_get_type(values[iter->index]) != FAILURE)) {
      const int i = iter->index++;
      if (values[i] == nullptr) continue;
      *symbol = symbols[i];
      *value = values[i];
      return true;
    }
    iter->section = next_section_with_values(iter, iter->section + 1);
    iter->index = 0;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Loopbacks and freezing

bool Trace_step_is_loopback(const Trace* self, TraceStep step) {
  if (step == nullptr) return false;
  if (self->type == TRACE_TYPE_SIMULATION) return false;
  if (step == self->last_step) return false;
  if (self->frozen) return step->loopback;
  return same_values(step->state_values, self->last_step->state_values);
}

void Trace_step_force_loopback(Trace* self, TraceStep step) {
  if (!same_values(step->state_values, self->last_step->state_values))
    StreamMgr_print_error(streams_of(self->environment()), "WARNING: state not a loopback state\n");
  step->loopback = true;
}

void Trace_freeze(Trace* self) {
  if (!self->frozen) {
    for (TraceStep step = self->first_step; step != nullptr; step = step->next)
      step->loopback = false;
  }
  Logger_log_verbose(logger_of(self->environment()), trace_opts(self->environment()), 4,
                     "trace (id = %d) is now frozen\n", self->id);
  self->frozen = true;
}

void Trace_thaw(Trace* self) {
  Logger_log_verbose(logger_of(self->environment()), trace_opts(self->environment()), 4,
                     "trace (id = %d) is now thawed\n", self->id);
  self->frozen = false;
}

// ---------------------------------------------------------------------------
// Categories

const char* trace_symb_category_to_string(int category) {
  switch (category) {
    case 1: return "constant";
    case 2: return "frozen variable";
    case 3: return "state variable";
    case 4: return "input variable";
    case 5: return "state define";
    case 6: return "input define";
    case 7: return "state-input define";
    case 8: return "next define";
    case 9: return "state-next define";
    case 10: return "input-next define";
    case 11: return "state-input-next define";
    default: PELLUM_INVALID_CODE(kPrivateSource);
  }
}

int trace_category_to_section(int category) {
  switch (category) {
    case 1: return TRACE_SECTION_STATE_DEFINE;
    case 2: return TRACE_SECTION_FROZEN_VAR;
    case 3: return TRACE_SECTION_STATE_VAR;
    case 4: return TRACE_SECTION_INPUT_VAR;
    case 5: case 6: case 7: case 8: case 9: case 10: case 11: return category - 1;
    default: PELLUM_INVALID_CODE(kPrivateSource);
  }
}

int trace_section_to_category(int section) {
  switch (section) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    case 4: case 5: case 6: case 7: case 8: case 9: case 10: return section + 1;
    default: PELLUM_INVALID_CODE(kPrivateSource);
  }
}

int trace_symbol_get_category(const Trace* self, Node* symbol) {
  const int section = trace_symbol_get_section(self, symbol);
  if (section == 0) {
    const std::string text = printed(self->environment(), symbol);
    ErrorMgr_internal_error(trace_errmgr(self->environment()), "%s:%d:%s: Symbol not found (%s)",
                            kPrivateSource, __LINE__, __func__, text.c_str());
  }
  return trace_section_to_category(section);
}

const char* TraceType_to_string(PellumEnv* env, int type) {
  switch (type) {
    case TRACE_TYPE_UNSPECIFIED: return "Unspecified";
    case TRACE_TYPE_CNTEXAMPLE: return "Counterexample";
    case TRACE_TYPE_SIMULATION: return "Simulation";
    case TRACE_TYPE_EXECUTION: return "Execution";
    default:
      ErrorMgr_internal_error(trace_errmgr(env), "%s:%d:%s: unexpected trace type. (%d)", kSource,
                              __LINE__, __func__, type);
  }
}
