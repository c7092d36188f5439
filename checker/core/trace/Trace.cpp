// The trace record: language, sections, steps, values, iterators, loopbacks.
//
// The language is split into sections by symbol category; each section has a
// symbol array and, per step (or per trace for frozen variables), a value
// array of the same length ended by the terminator node "EOS". Two hash
// tables give the section and position of a symbol, so a value is located in
// constant time. Define arrays are allocated only when first written.
#include "checker/core/trace/TracePrivate.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NextDifference.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

constexpr const char* kSource = "core/trace/Trace";
constexpr const char* kPrivateSource = "core/trace/Trace_private";
// Layer class whose symbols set_language keeps out of a trace's language. When the symbol table
// has no such class, is_artifact_symbol answers false at once and never looks up a layer.
constexpr const char* kArtifactsClass = "Artifacts Class";

bool verbose_at_least(PellumEnv* env, int level) {
  return opt_verbose_level_at_least(trace_opts(env), level);
}

// A printed symbol (for messages); the caller frees it.
char* print_node(PellumEnv* env, Node* node) {
  // A failed print still gives a heap copy, of "<?>", so a caller can free the result in the same
  // way whatever happened here.
  char* text = MasterPrinter_node_to_string(printer_of(env), node);
  return text != nullptr ? text : strdup("<?>");
}

// The same as a string, for messages raised as errors (which unwind).
std::string printed(PellumEnv* env, Node* node) {
  const CString text(print_node(env, node));
  std::string result = text.get();
  return result;
}

// Being [[noreturn]], this lets callers test for a null step on one line and dereference the step
// afterwards without an else branch.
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
  // (a variable's type is its declared one; the checker would resolve it)
  if (SymbTable_is_symbol_var(st, symbol)) return SymbType_is_array(SymbTable_get_var_type(st, symbol));
  // A type the checker cannot give (null) counts as not an array, so set_language does not drop
  // the symbol on this ground.
  SymbType* type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), symbol, nullptr);
  return type != nullptr && SymbType_is_array(type);
}

// A define whose body combines, by propositional operators alone and with no
// next value, variables, constants and other such defines (every gate of a
// circuit) is a truth value or a word, never an array: variables are never
// arrays (an array of variables is a name of its own), so no type check is
// needed to tell (it would walk the define's whole cone).
bool is_plain_current_define(SymbTable* st, Node* symbol) {
  if (!SymbTable_is_define_plain(st, symbol)) return false;
  // The category test keeps out defines that mention a next value even when their body is
  // otherwise plain. Those go through the full type check in is_array_typed.
  const int category = SymbTable_get_symbol_category(st, symbol);
  return category == SYMBOL_STATE_DEFINE || category == SYMBOL_INPUT_DEFINE || category == SYMBOL_STATE_INPUT_DEFINE ||
         category == SYMBOL_CONSTANT;
}

// Walks the table's symbols of one category mask, keeping the language's.
NodeSeq* language_symbols_of_kind(const TraceLanguage& lang, unsigned mask) {
  // The result follows the iteration order of the symbol table, not the order of lang.symbols. An
  // index into one of these lists is therefore not the index of the symbol in its section.
  NodeSeq* result = NodeSeq_create();
  SymbTableIter iter;
  for (SymbTable_gen_iter(lang.st, &iter, mask); !SymbTable_iter_is_end(lang.st, &iter);
       SymbTable_iter_next(lang.st, &iter)) {
    Node* symbol = SymbTable_iter_get_symbol(lang.st, &iter);
    if (NodeSeq_belongs_to(lang.symbols.get(), symbol)) NodeSeq_append(result, symbol);
  }
  return result;
}

// The symbols' types are asked of `live`, the table the language is taken
// from: its state is the copy's, and its type memo is warm from the commands
// before, where the copy's is empty. Categories are asked of the language's
// own table, whose define expansions the trace's evaluation reuses.
void set_language(PellumEnv* env, TraceLanguage& lang, NodeSeq* symbols, SymbTable* live) {
  lang.symbols.reset(NodeSeq_create());
  const bool chatty = verbose_at_least(env, 6);
  if (symbols != nullptr) {
    for (NodeSeqIter it = NodeSeq_get_first_iter(symbols); !NodeSeqIter_is_end(it);
         it = NodeSeqIter_get_next(it)) {
      Node* symbol = NodeSeq_get_elem_at(symbols, it);
      // The list is recorded as it was given, before any filtering, because same_given compares
      // new requests with it and Trace_create_like builds again from it. Recording only accepted
      // symbols would make equal requests look different.
      lang.given.push_back(symbol);
      // Printing a symbol is paid for only at verbose level 6 and up; below that the holder stays
      // null and is not read.
      const CString name(chatty ? print_node(env, symbol) : nullptr);
      if (chatty)
        Logger_log(logger_of(env), "%s:%d:%s: considering symbol '%s' for inclusion in language\n", kPrivateSource,
                   __LINE__, __func__, name.get());
      // Without allow_bits a BIT node is dropped silently. The flag also skips the category check
      // below, so such a node raises no invalid-symbol error.
      const bool skip_bit = node_get_type(symbol) == BIT && !lang.allow_bits;
      if (!skip_bit && SymbTable_get_symbol_category(lang.st, symbol) == SYMBOL_INVALID) {
        const std::string text = printed(env, symbol);
        ErrorMgr_internal_error(trace_errmgr(env), "%s:%d:%s: Invalid symbol detected (%s)",
                                kPrivateSource, __LINE__, __func__, text.c_str());
      }
      // The order of the tests matters for cost: the plain-define test comes first and
      // short-circuits the type check, which could walk the whole body of a define. Arrays and
      // artifact symbols are left out without a message.
      if (!skip_bit && (is_plain_current_define(lang.st, symbol) || !is_array_typed(live, symbol)) &&
          !is_artifact_symbol(lang.st, symbol)) {
        if (chatty)
          Logger_log(logger_of(env), "%s:%d:%s: adding symbol '%s' to language\n", kPrivateSource, __LINE__, __func__,
                     name.get());
        NodeSeq_append(lang.symbols.get(), symbol);
      }
    }
  }
  if (verbose_at_least(env, 4) && NodeSeq_is_empty(lang.symbols.get()))
    StreamMgr_print_error(streams_of(env), "Warning: Trace has empty language.\n");
  // These three lists are filtered against lang.symbols, so they can only be built once the loop
  // above has filled it. The second one joins state and frozen variables; frozen variables have no
  // list of their own here.
  lang.state_vars.reset(language_symbols_of_kind(lang, STT_STATE_VAR));
  lang.state_frozen_vars.reset(language_symbols_of_kind(lang, STT_STATE_VAR | STT_FROZEN_VAR));
  lang.input_vars.reset(language_symbols_of_kind(lang, STT_INPUT_VAR));
}

// Indexed by section number, so the order must match the TRACE_SECTION_ values. Entry 0 is null
// because 0 is not a real section, and the printing loop starts at the frozen variables.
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
  const TraceLanguage& lang = *self->lang;
  Logger* logger = logger_of(env);
  Logger_log(logger, "\n\n=======================\n");
  Logger_log(logger, "Trace allocation stats:\n");
  Logger_log(logger, "=======================\n\n");
  for (int s = TRACE_SECTION_FROZEN_VAR; s < TRACE_SECTION_END; ++s) {
    Logger_log(logger, kStatHeaders[s], lang.section_count[s]);
    for (int i = 0; i < lang.section_count[s]; ++i)
      StreamMgr_nprint_error(streams_of(env), printer_of(env), "%N ", lang.section_symbols[s][i]);
    Logger_log(logger, "\n");
  }
  Logger_log(logger, "\n");
}

// Fills the sections and the places of their symbols from the language.
void build_sections(TraceLanguage& lang) {
  // Two passes: the first counts the symbols per section so that each array can be allocated at
  // its exact size, the second hands out the indexes. The pairs in placed save asking for each
  // category twice.
  int count[TRACE_SECTION_END] = {};
  std::vector<std::pair<Node*, int>> placed;
  for (NodeSeqIter it = NodeSeq_get_first_iter(lang.symbols.get()); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    Node* symbol = NodeSeq_get_elem_at(lang.symbols.get(), it);
    const int category = SymbTable_get_symbol_category(lang.st, symbol);
    // Functions hold no value in a trace. They stay in lang.symbols but get no place, so
    // Trace_symbol_in_language answers false for them.
    if (category == SYMBOL_FUNCTION) continue;
    const int section = trace_category_to_section(category);
    placed.emplace_back(symbol, section);
    ++count[section];
  }
  for (int s = TRACE_SECTION_FROZEN_VAR; s < TRACE_SECTION_END; ++s) {
    lang.section_count[s] = count[s];
    // An empty section keeps a null symbol array, which is why the iterators test the array for
    // null before they read its first entry.
    if (count[s] == 0) continue;
    // One slot more than the symbols, for the end marker: three state variables give four slots,
    // with lang.eos at index 3. Value arrays have the same shape, so one index serves both.
    lang.section_symbols[s] = std::make_unique<Node*[]>(static_cast<std::size_t>(count[s]) + 1);
    lang.section_symbols[s][static_cast<std::size_t>(count[s])] = lang.eos;
  }
  int next_free[TRACE_SECTION_END] = {};
  lang.places.reserve(placed.size());
  for (const auto& [symbol, section] : placed) {
    // Indexes run separately in each section and follow the language's order. For state variable
    // a, input variable i and state variable b, the places are section 2 index 0, section 3 index
    // 0 and section 2 index 1.
    const int index = next_free[section]++;
    const bool boolean_var =
        SymbTable_is_symbol_var(lang.st, symbol) && SymbType_is_boolean(SymbTable_get_var_type(lang.st, symbol));
    // Whether the symbol is a Boolean variable is worked out once here, so that
    // Trace_step_put_value can accept a truth value without building and checking an expression.
    lang.places[symbol] = TraceLanguage::Place{section, index, boolean_var};
    lang.section_symbols[section][static_cast<std::size_t>(index)] = symbol;
  }
}

// A language built afresh (and its table's copy when not volatile).
std::shared_ptr<const TraceLanguage> build_language(PellumEnv* env, SymbTable* st, std::shared_ptr<SymbTable> owned_st,
                                                    NodeSeq* symbols, bool is_volatile, bool allow_bits) {
  auto lang = std::make_shared<TraceLanguage>();
  lang->is_volatile = is_volatile;
  lang->allow_bits = allow_bits;
  lang->owned_st = std::move(owned_st);
  // A volatile language only borrows the caller's table, which must outlive it. Otherwise the
  // table is the copy that owned_st keeps alive, so owned_st has to be set before this line.
  lang->st = is_volatile ? st : lang->owned_st.get();
  // The end marker is a node of type FAILURE, and loops over values stop at the first such node. A
  // FAILURE node must therefore never be stored as a value: it would cut the array short for them.
  lang->eos = ErrorMgr_make_failure(trace_errmgr(env), "EOS", 3, -1);
  set_language(env, *lang, symbols, st);
  build_sections(*lang);
  return lang;
}

// Compares the lists element by element, by node address and in order. A null list equals an empty
// one. The final test catches a shorter list: for given (a, b) and symbols (a), i ends at 1 while
// the size is 2, so the answer is false.
bool same_given(const TraceLanguage& lang, NodeSeq* symbols) {
  std::size_t i = 0;
  if (symbols != nullptr) {
    for (NodeSeqIter it = NodeSeq_get_first_iter(symbols); !NodeSeqIter_is_end(it);
         it = NodeSeqIter_get_next(it), ++i) {
      if (i >= lang.given.size() || lang.given[i] != NodeSeq_get_elem_at(symbols, it)) return false;
    }
  }
  return i == lang.given.size();
}

// The language of a new trace. A non-volatile one is built over the
// table's shared copy, which stays the same while the table is unchanged:
// the language last built over that copy from the same list is shared
// (its build prints nothing below verbose level 4, so it is built afresh
// from there on).
std::shared_ptr<const TraceLanguage> language_for(PellumEnv* env, SymbTable* st, NodeSeq* symbols, bool is_volatile,
                                                  bool allow_bits) {
  // A volatile language is never put in the cache, since it reads the live table, which may change
  // under it.
  if (is_volatile) return build_language(env, st, nullptr, symbols, true, allow_bits);
  std::shared_ptr<SymbTable> copy = SymbTable_shared_copy(st);
  std::weak_ptr<const TraceLanguage>* cache = verbose_at_least(env, 4) ? nullptr : trace_language_cache(env);
  if (cache != nullptr) {
    // The cache holds a weak reference to a single language, so it does not keep one alive: once
    // the last trace or other holder lets go, lock gives null and the language is built again.
    std::shared_ptr<const TraceLanguage> last = cache->lock();
    // Comparing the address of the table copy is enough to notice a changed table, because an
    // unchanged table hands out the same copy. allow_bits must match too, as it decides which
    // symbols were kept.
    if (last != nullptr && last->owned_st == copy && last->allow_bits == allow_bits && same_given(*last, symbols)) {
      return last;
    }
  }
  std::shared_ptr<const TraceLanguage> lang = build_language(env, st, std::move(copy), symbols, false, allow_bits);
  if (cache != nullptr) *cache = lang;
  return lang;
}

// Whether two state arrays of a trace hold the same values: the places of
// the section told apart a block at a time (no value is the end marker
// that closes each array).
bool same_states(const Trace* self, Node** a, Node** b) {
  // A missing array equals only another missing one. Otherwise the node addresses are compared,
  // and next_difference reaching count means that no place differs.
  if (a == nullptr || b == nullptr) return a == b;
  const auto count = static_cast<std::size_t>(self->lang->section_count[TRACE_SECTION_STATE_VAR]);
  assert(a[count] == self->lang->eos && b[count] == self->lang->eos && "same_states: arrays of the trace's language");
  return next_difference(a, b, 0, count) == count;
}

bool has_assigned_value(Node** values) {
  if (values == nullptr) return false;
  // Null entries are unassigned and are stepped over; the null test must come first so that
  // node_get_type is not asked about them. With values (null, null, EOS) the loop stops at index 2
  // and the answer is false.
  for (int i = 0; values[i] == nullptr || node_get_type(values[i]) != FAILURE; ++i)
    if (values[i] != nullptr) return true;
  return false;
}

// The lowest section of the mask at or after `from`, 11 when none.
int next_section_of_mask(unsigned mask, int from) {
  // Bit s of the mask stands for section s. With mask 12 (bits 2 and 3), a search from 1 gives 2,
  // a search from 3 gives 3, and a search from 4 gives the end value.
  for (int s = from; s < TRACE_SECTION_END; ++s)
    if ((mask & (1u << s)) != 0) return s;
  return TRACE_SECTION_END;
}

// The step iterator's array of a section, without allocating.
Node** step_iter_values(const TraceStepIter* iter, int section) {
  return trace_step_section_values(const_cast<Trace*>(iter->trace), iter->step, section, false);
}

int next_section_with_values(const TraceStepIter* iter, int from) {
  // Skips sections that have no array at this step: define sections not yet written, and the
  // transition defines of the first step, which has no incoming record.
  for (int s = next_section_of_mask(iter->mask, from); s < TRACE_SECTION_END;
       s = next_section_of_mask(iter->mask, s + 1)) {
    if (step_iter_values(iter, s) != nullptr) return s;
  }
  return TRACE_SECTION_END;
}

// Moves the iterator to the start of the section (an array of a section
// never moves once made).
void enter_section(TraceStepIter* iter, int section) {
  iter->section = section;
  iter->index = 0;
  const bool inside = section < TRACE_SECTION_END;
  // Both pointers are cached so that TraceStepIter_next does not look the arrays up for each
  // symbol. Past the last section they are null.
  iter->values = inside ? step_iter_values(iter, section) : nullptr;
  iter->symbols = inside ? iter->trace->lang->section_symbols[section].get() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Package helpers

ErrorMgr* trace_errmgr(PellumEnv* env) { return PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER); }
OptsHandler* trace_opts(PellumEnv* env) { return opt_handler(env); }

namespace {

// Value arrays freed, kept by their size for the next ones: the
// counterexamples of a run make and free arrays of a few sizes one trace
// after the other, and the heap would otherwise keep growing under them (a
// fresh page for most arrays). An array holds its size in a slot before
// its first one.
class ValueArrayPool {
 public:
  // The whole array (the size slot first) of count + 1 values, as it was
  // left.
  Node** take(int count) {
    // A linear search is enough, as at most kSizes sizes are kept. The array comes back with its
    // old contents, so the caller must clear it; only the size slot is still right.
    for (auto& kept : kept_) {
      if (kept.first != count || kept.second.empty()) continue;
      Node** base = kept.second.back().release();
      kept.second.pop_back();
      return base;
    }
    // Two slots more than the values: the size in front and the end marker behind. For count 3 the
    // layout is size, v0, v1, v2, end marker, five slots in all.
    auto base = std::make_unique<Node*[]>(static_cast<std::size_t>(count) + 2);
    // The size is an integer stored in a pointer slot and must never be followed as a node. It is
    // written once and survives reuse, because callers are given the address of the slot after it.
    base[0] = reinterpret_cast<Node*>(static_cast<std::uintptr_t>(count));
    return base.release();
  }
  void give(Node** array) {
    // Ownership is taken back at once, so an array that finds no room in the pool below is freed
    // when this method returns.
    std::unique_ptr<Node*[]> base(array);
    const auto count = static_cast<int>(reinterpret_cast<std::uintptr_t>(base[0]));
    for (auto& kept : kept_) {
      if (kept.first != count) continue;
      if (kept.second.size() < kKeptPerSize) kept.second.push_back(std::move(base));
      return;
    }
    // The first sixteen sizes given back on a thread keep their entries for good, even when they
    // hold no array at the moment. Arrays of a further size go straight back to the heap.
    if (kept_.size() < kSizes) {
      kept_.emplace_back(
          count, std::vector<std::unique_ptr<Node* []>> {});
      kept_.back().second.push_back(std::move(base));
    }
  }

 private:
  // Together the two limits bound the pool to 16 times 16, that is 256 idle arrays for each
  // thread.
  static constexpr std::size_t kKeptPerSize = 16;
  static constexpr std::size_t kSizes = 16;
  std::vector<std::pair<int, std::vector<std::unique_ptr<Node*[]>>>> kept_;
};

ValueArrayPool& value_arrays() {
  // One pool per thread, so no lock is needed. An array may be given back on another thread than
  // the one that took it; it then joins that thread's pool, as the memory comes from the common
  // heap.
  thread_local ValueArrayPool pool;
  return pool;
}

}  // namespace

Node** trace_alloc_values(const Trace* self, int count) {
  // Stepping over the size slot means the pointer handed out is not the start of the allocation.
  // It must be released through trace_free_values, never with delete.
  Node** values = value_arrays().take(count) + 1;
  // A reused array may still hold the values and end marker of another trace, so both are written
  // afresh. With count 0 the result is still a real array, holding just the end marker.
  std::fill_n(values, count, nullptr);
  values[count] = self->lang->eos;
  return values;
}

// Steps back to the size slot, undoing the offset added by trace_alloc_values. Null is accepted,
// which lets define slots that were never written be passed in as they are.
void trace_free_values(Node** values) {
  if (values != nullptr) value_arrays().give(values - 1);
}

TraceStepRecord* trace_new_step(const Trace* self) {
  auto* step = new TraceStepRecord();
  step->state_values = trace_alloc_values(self, self->lang->section_count[TRACE_SECTION_STATE_VAR]);
  step->input_values = trace_alloc_values(self, self->lang->section_count[TRACE_SECTION_INPUT_VAR]);
  // Only the record for defines is made here; its arrays wait for the first write.
  // incoming_defines is not set: the first step has no step before it, and Trace_append_step links
  // the others.
  step->own_defines = new TraceDefineValues();
  return step;
}

void trace_free_defines(TraceDefineValues* defines) {
  if (defines == nullptr) return;
  for (Node** slot : defines->slots) trace_free_values(slot);
  delete defines;
}

// incoming_defines is deliberately left alone, because it is the own_defines of the previous step
// and is freed with that one. Freeing it here too would free the record twice. With
// with_own_defines false, the caller stays responsible for the step's own record.
void trace_free_step(TraceStepRecord* step, bool with_own_defines) {
  if (with_own_defines) trace_free_defines(step->own_defines);
  trace_free_values(step->state_values);
  trace_free_values(step->input_values);
  delete step;
}

namespace {

// An empty trace over the language, with its frozen record and first step.
Trace* trace_alloc_in(PellumEnv* env, std::shared_ptr<const TraceLanguage> lang, const char* desc, int type) {
  auto* self = new Trace(env);
  // The language must be in place before the value arrays are made, since their sizes and end
  // marker are read from it.
  self->lang = std::move(lang);
  self->frozen = false;
  self->type = type;
  self->desc.reset(desc != nullptr ? strdup(desc) : nullptr);
  Trace_unregister(self);
  // The length counts transitions, not steps: a new trace has length 0 and one step, and a trace
  // of length n has n + 1 steps.
  self->length = 0;
  if (verbose_at_least(env, 4)) print_allocation_stats(self);
  self->frozen_values = trace_alloc_values(self, self->lang->section_count[TRACE_SECTION_FROZEN_VAR]);
  self->first_step = self->last_step = trace_new_step(self);
  return self;
}

}  // namespace

Trace* trace_alloc(SymbTable* st, const char* desc, int type, NodeSeq* symbols, bool is_volatile, bool allow_bits) {
  PellumEnv* env = SymbTable_get_environment(st);
  return trace_alloc_in(env, language_for(env, st, symbols, is_volatile, allow_bits), desc, type);
}

Node** trace_step_section_values(Trace* self, TraceStep step, int section, bool allocate) {
  switch (section) {
    // Frozen variables keep one value for the whole trace, so the step is ignored here and a write
    // through any step is seen from the others.
    case TRACE_SECTION_FROZEN_VAR: trace_unpacked(self); return self->frozen_values;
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
      // State defines belong to the step itself and use slot 0 of its own record. The other
      // defines depend on the transition into the step, so they live in the previous step's
      // record: a next define, section 7, is found in slot 7 - 4 = 3 of incoming_defines.
      const bool own = section == TRACE_SECTION_STATE_DEFINE;
      TraceDefineValues* record = own ? step->own_defines : step->incoming_defines;
      // The first step has no transition into it, so its transition defines have nowhere to go.
      // Null comes back even when allocate is set, and callers that write must check for it.
      if (record == nullptr) return nullptr;
      // The slot is taken by reference, so an array allocated below is stored in the shared record
      // and found by the next lookup.
      Node**& slot = record->slots[own ? 0 : section - TRACE_SECTION_STATE_DEFINE];
      if (slot == nullptr && allocate) slot = trace_alloc_values(self, self->lang->section_count[section]);
      return slot;
    }
    default:
      ErrorMgr_internal_error(trace_errmgr(self->environment()), "%s:%d:%s: invalid section (%d)",
                              kPrivateSource, __LINE__, "trace_iter_get_section_base", section);
  }
}

void Trace::finalize(void*) {
  // Walks backwards from the last step and frees each step with its own defines. The previous link
  // is read before the step is freed, as it lives inside the step.
  TraceStepRecord* step = last_step;
  while (step != nullptr) {
    TraceStepRecord* prev = step->prev;
    trace_free_step(step, true);
    step = prev;
  }
  trace_free_values(frozen_values);
  delete this;
}

Object* Trace::copy() const { return Trace_copy(this, nullptr, lang->is_volatile); }

// ---------------------------------------------------------------------------
// Creation and destruction

Trace* Trace_create(SymbTable* st, const char* desc, int type, NodeSeq* symbols, bool is_volatile) {
  return trace_alloc(st, desc, type, symbols, is_volatile, false);
}

Trace* Trace_create_allow_bits(SymbTable* st, const char* desc, int type, NodeSeq* symbols,
                               bool is_volatile) {
  return trace_alloc(st, desc, type, symbols, is_volatile, true);
}

TraceLanguageRef Trace_language(const Trace* self) { return self->lang; }

// Makes an empty trace over the language of an existing one. While the symbol table still hands
// out the copy that the language was built on, the language is shared and no symbol is looked at
// again.
Trace* Trace_create_like(SymbTable* st, const TraceLanguageRef& lang, const char* desc, int type) {
  assert(lang != nullptr && !lang->is_volatile && "Trace_create_like: the language of a trace that is not volatile");
  PellumEnv* env = SymbTable_get_environment(st);
  // From verbose level 4 a language is built afresh (its build prints), as
  // Trace_create builds it.
  if (!verbose_at_least(env, 4) && SymbTable_shared_copy(st) == lang->owned_st) {
    return trace_alloc_in(env, lang, desc, type);
  }
  // The table has changed, or messages are wanted, so the list as first given is filtered again.
  // Using lang->symbols instead would lose symbols that were refused before but might be accepted
  // now.
  OwnedNodeSeq symbols(NodeSeq_create());
  for (Node* symbol : lang->given) NodeSeq_append(symbols.get(), symbol);
  return trace_alloc(st, desc, type, symbols.get(), false, lang->allow_bits);
}

void Trace_destroy(Trace* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}

// The id stays with each object, so a registered trace keeps its number while its contents change.
// Language, steps and frozen values must move together: array lengths, symbol places and the end
// marker belong to the language.
void trace_swap_contents(Trace* a, Trace* b) {
  std::swap(a->type, b->type);
  std::swap(a->desc, b->desc);
  std::swap(a->length, b->length);
  std::swap(a->frozen, b->frozen);
  std::swap(a->lang, b->lang);
  std::swap(a->first_step, b->first_step);
  std::swap(a->last_step, b->last_step);
  std::swap(a->frozen_values, b->frozen_values);
  std::swap(a->packed, b->packed);
}

// ---------------------------------------------------------------------------
// Attributes

PellumEnv* Trace_get_environment(const Trace* self) { return self->environment(); }
int Trace_section_size(const Trace* self, int section) {
  assert(section > 0 && section < TRACE_SECTION_END && "Trace_section_size: a section");
  return self->lang->section_count[section];
}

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

SymbTable* Trace_get_symb_table(const Trace* self) { return self->lang->st; }
NodeSeq* Trace_get_symbols(const Trace* self) { return self->lang->symbols.get(); }
NodeSeq* Trace_get_state_vars(const Trace* self) { return self->lang->state_vars.get(); }
NodeSeq* Trace_get_state_frozen_vars(const Trace* self) { return self->lang->state_frozen_vars.get(); }
NodeSeq* Trace_get_input_vars(const Trace* self) { return self->lang->input_vars.get(); }

bool Trace_symbol_in_language(const Trace* self, Node* symbol) { return self->lang->places.count(symbol) != 0; }

bool Trace_covers_language(const Trace* self, NodeSeq* symbols) {
  // Stops at the first symbol outside the language; an empty list counts as covered.
  for (NodeSeqIter it = NodeSeq_get_first_iter(symbols); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    if (!Trace_symbol_in_language(self, NodeSeq_get_elem_at(symbols, it))) return false;
  }
  return true;
}

bool Trace_is_frozen(const Trace* self) { return self->frozen; }
bool Trace_is_thawed(const Trace* self) { return !self->frozen; }
bool Trace_is_volatile(const Trace* self) { return self->lang->is_volatile; }

bool Trace_is_empty(const Trace* self) {
  // A trace with a transition is never empty, whatever its values. For a single step the state
  // defines may have no array yet, which has_assigned_value takes as nothing assigned.
  if (self->length != 0) return false;
  trace_unpacked(self);
  const TraceStepRecord* step = self->first_step;
  return !has_assigned_value(self->frozen_values) && !has_assigned_value(step->state_values) &&
         !has_assigned_value(step->own_defines->slots[0]);
}

// ---------------------------------------------------------------------------
// Steps

TraceStep Trace_first_step(const Trace* self) {
  trace_unpacked(self);
  return self->first_step;
}
TraceStep Trace_last_step(const Trace* self) {
  trace_unpacked(self);
  return self->last_step;
}
TraceStep Trace_step_next(const Trace*, TraceStep step) { return step->next; }
TraceStep Trace_step_prev(const Trace*, TraceStep step) { return step->prev; }

TraceStep Trace_ith_step(const Trace* self, int i) {
  // Steps are numbered from 1 to length + 1; any other number gives null rather than an error.
  if (i < 1 || i > self->length + 1) return nullptr;
  trace_unpacked(self);
  // Starts from the nearer end. With length 9, that is ten steps, step 3 is reached by two moves
  // forward (2 < 7), and step 8 by two moves back from step 10 (7 < 2 is false).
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
  trace_unpacked(self);
  TraceStepRecord* step = trace_new_step(self);
  step->prev = self->last_step;
  // Both steps now point to one record: transition defines written at the new step are stored in
  // the record the previous step owns. This must happen before last_step is moved on, or the step
  // would be linked to its own record.
  step->incoming_defines = self->last_step->own_defines;
  self->last_step->next = step;
  self->last_step = step;
  ++self->length;
  return step;
}

// ---------------------------------------------------------------------------
// Values

namespace {

// The place of a symbol of the language, null for another symbol.
const TraceLanguage::Place* place_of(const Trace* self, Node* symbol) {
  auto it = self->lang->places.find(symbol);
  return it == self->lang->places.end() ? nullptr : &it->second;
}

}  // namespace

int trace_symbol_get_section(const Trace* self, Node* symbol) {
  const TraceLanguage::Place* place = place_of(self, symbol);
  // Section 0 is no real section and tells the caller that the symbol has no place in the trace.
  return place == nullptr ? 0 : place->section;
}

Node* Trace_step_get_value(const Trace* self, TraceStep step, Node* symbol) {
  PellumEnv* env = self->environment();
  if (step == nullptr) invalid_iterator(env, __LINE__, __func__);
  const TraceLanguage::Place* place = place_of(self, symbol);
  // Asking for a symbol outside the language is an error here, while a symbol that merely has no
  // value gives null. Callers who are unsure should ask Trace_symbol_in_language first.
  if (place == nullptr) {
    const std::string text = printed(env, symbol);
    ErrorMgr_internal_error(trace_errmgr(env), "%s:%d:%s:  symbol not in language (%s).", kSource,
                            __LINE__, __func__, text.c_str());
  }
  Node** values = trace_step_section_values(const_cast<Trace*>(self), step, place->section, false);
  return values != nullptr ? values[place->index] : nullptr;
}

TracePlace Trace_symbol_place(const Trace* self, Node* symbol) {
  const TraceLanguage::Place* place = place_of(self, symbol);
  if (place == nullptr) return TracePlace{};
  return TracePlace{place->section, place->index, place->boolean_var};
}

// Saves the hash lookup when one symbol is read at many steps. The place must come from the same
// language as the trace; the check is an assert, so in a build without asserts a wrong place reads
// another symbol's value or goes out of bounds.
Node* Trace_step_get_value_at(const Trace* self, TraceStep step, TracePlace place) {
  assert(place.section != TRACE_SECTION_INVALID && place.index >= 0 &&
         place.index < self->lang->section_count[place.section] && "Trace_step_get_value_at: a place of the language");
  Node** values = trace_step_section_values(const_cast<Trace*>(self), step, place.section, false);
  return values != nullptr ? values[place.index] : nullptr;
}

void Trace_step_put_truth_at(Trace* self, TraceStep step, TracePlace place, Node* value) {
  assert(place.boolean_var && place.index >= 0 && place.index < self->lang->section_count[place.section] &&
         "Trace_step_put_truth_at: a boolean variable's place of the language");
  assert((node_get_type(value) == TRUEEXP || node_get_type(value) == FALSEEXP) &&
         "Trace_step_put_truth_at: a truth value");
  Node** values = trace_step_section_values(self, step, place.section, true);
  if (values != nullptr) values[place.index] = value;
}

// Gives direct access to the array, past the type check of Trace_step_put_value. The caller may
// write only the first section_count entries, since the one after them is the end marker that the
// loops rely on.
Node** Trace_step_var_values(Trace* self, TraceStep step, int section) {
  assert((section == TRACE_SECTION_FROZEN_VAR || section == TRACE_SECTION_STATE_VAR ||
          section == TRACE_SECTION_INPUT_VAR) &&
         "Trace_step_var_values: a section of variables");
  return trace_step_section_values(self, step, section, true);
}

bool Trace_step_is_assigned(const Trace* self, TraceStep step, Node* symbol) {
  return Trace_step_get_value(self, step, symbol) != nullptr;
}

bool Trace_step_put_value(Trace* self, TraceStep step, Node* symbol, Node* value) {
  PellumEnv* env = self->environment();
  if (step == nullptr) invalid_iterator(env, __LINE__, __func__);
  const TraceLanguage::Place* place = place_of(self, symbol);
  // Nothing is stored for a symbol outside the language; unlike the reading method, this one
  // reports it by returning false.
  if (place == nullptr) return false;
  Node** values = trace_step_section_values(self, step, place->section, true);
  if (values == nullptr) return false;  // a transition define on the first step
  // A truth value of a Boolean variable needs no check.
  const int kind = value != nullptr ? node_get_type(value) : 0;
  if (place->boolean_var && (kind == TRUEEXP || kind == FALSEEXP)) {
    values[place->index] = value;
    return true;
  }
  ExprMgr* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  SymbTable* st = self->lang->st;
  // A UNION is a set of possible values, so the check asks whether the symbol's membership in it
  // is well formed. Any other value is checked as an equality with the symbol.
  Node* check = kind == UNION ? ExprMgr_setin(exprs, symbol, value, st) : ExprMgr_equal(exprs, symbol, value, st);
  const bool ok = TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(st), check, nullptr);
  // The value is stored whatever the check said. A false result from here means the types do not
  // fit, not that the step was left unchanged.
  values[place->index] = value;
  return ok;
}

void Trace_step_for_each_unassigned(Trace* self, TraceStep step, unsigned mask, const std::function<void(Node*)>& fn) {
  if (step == nullptr) invalid_iterator(self->environment(), __LINE__, __func__);
  // Starts at 1 because section 0 is not a real one.
  for (int s = next_section_of_mask(mask, 1); s < TRACE_SECTION_END; s = next_section_of_mask(mask, s + 1)) {
    Node* const* symbols = self->lang->section_symbols[s].get();
    const int count = self->lang->section_count[s];
    for (int i = 0; symbols != nullptr && i < count; ++i) {
      // Read again for each symbol: fn may have made the section's values.
      Node** values = trace_step_section_values(self, step, s, false);
      // A section without an array has no value at all, so fn is called for each of its symbols.
      // If fn assigns a symbol further on in the walk, that symbol is skipped when its turn comes.
      if (values == nullptr || values[i] == nullptr) fn(symbols[i]);
    }
  }
}

TraceSectionIter Trace_section_iter(const Trace* self, unsigned mask) {
  return TraceSectionIter{self, mask, next_section_of_mask(mask, 1), 0};
}

bool TraceSectionIter_next(TraceSectionIter* iter, Node** symbol) {
  while (iter->section < TRACE_SECTION_END) {
    Node** symbols = iter->trace->lang->section_symbols[iter->section].get();
    // The end marker that closes the symbol array stops the walk through a section, so no count is
    // needed. Empty sections have a null array and are passed over.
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
  // Entering the first section that has values leaves the iterator ready; when there is none it
  // starts at the end, and the first call to TraceStepIter_next returns false.
  enter_section(&iter, next_section_with_values(&iter, 1));
  return iter;
}

bool TraceStepIter_next(TraceStepIter* iter, Node** symbol, Node** value) {
  if (iter == nullptr || iter->trace == nullptr) return false;
  while (iter->section < TRACE_SECTION_END) {
    Node** values = iter->values;
    Node* const* symbols = iter->symbols;
    while (values != nullptr && symbols != nullptr &&
           (values[iter->index] == nullptr || node_get_type(values[iter->index]) != FAILURE)) {
      // The index moves on before the value is looked at, so the next call resumes after it.
      // Values (v0, null, v2, EOS) give v0, then v2, and then the iterator leaves the section.
      const int i = iter->index++;
      if (values[i] == nullptr) continue;
      *symbol = symbols[i];
      *value = values[i];
      return true;
    }
    // The next section is looked up only now, so a define array made during the walk in a later
    // section is still visited.
    enter_section(iter, next_section_with_values(iter, iter->section + 1));
  }
  return false;
}

// ---------------------------------------------------------------------------
// Loopbacks and freezing

bool Trace_step_is_loopback(const Trace* self, TraceStep step) {
  if (step == nullptr) return false;
  if (self->type == TRACE_TYPE_SIMULATION) return false;
  // The last step would trivially equal itself, so it is not reported as a loopback.
  if (step == self->last_step) return false;
  // A frozen trace answers from the stored flags, a thawed one by comparing the state variables
  // with those of the last step. Appending to a thawed trace can therefore change the answer for
  // earlier steps.
  if (self->frozen) return step->loopback;
  return same_states(self, step->state_values, self->last_step->state_values);
}

void Trace_step_force_loopback(Trace* self, TraceStep step) {
  if (!same_states(self, step->state_values, self->last_step->state_values))
    StreamMgr_print_error(streams_of(self->environment()), "WARNING: state not a loopback state\n");
  // The flag is set even after the warning. It is read only while the trace is frozen, so on a
  // thawed trace it changes nothing that Trace_step_is_loopback reports.
  step->loopback = true;
}

void Trace_freeze(Trace* self) {
  trace_unpacked(self);
  // Freezing a thawed trace clears the flags, so loopbacks must be forced after this call; those
  // forced before it are lost. Freezing a trace that is already frozen keeps them.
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
  // The loopback flags stay as they are but are no longer read, and the next freeze clears them.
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
    // Constants share the section of the state defines, as their value depends on no transition.
    case 1: return TRACE_SECTION_STATE_DEFINE;
    case 2: return TRACE_SECTION_FROZEN_VAR;
    case 3: return TRACE_SECTION_STATE_VAR;
    case 4: return TRACE_SECTION_INPUT_VAR;
    // Define categories sit one above their sections: a next define, category 8, goes to section
    // 7. trace_section_to_category adds the one back.
    case 5: case 6: case 7: case 8: case 9: case 10: case 11: return category - 1;
    default: PELLUM_INVALID_CODE(kPrivateSource);
  }
}

int trace_section_to_category(int section) {
  switch (section) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    // Section 4 always gives 5, a state define, although constants are kept there too. For a
    // constant the way from category to section and back thus turns 1 into 5.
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
  // The category is worked out from the section and not asked of the symbol table, so a constant
  // of the language is reported as a state define.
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
