// Symbol layers. A layer keeps its symbols in declaration order in a slot
// array (8 slots at first, doubled when full, halved when more than three
// quarters of a larger array are empty), an index from symbol to slot + 1,
// and per-kind counts; the symbols' records live in the table's cache. Beside
// each slot the layer keeps the cache record its symbol had when added, so
// that its walks read categories from the records (see SymbCache.cpp).
//
// A run of deferred defines (see SymbCache.h) takes its slots here too,
// empty until the cache makes their records; a walk over the layer's
// defines has the cache make them first.
//
// The index is made from the slots when it is first asked (a membership
// test or a removal) and kept from then on: a model's layer of hundreds of
// thousands of symbols that is only declared and walked never needs it.
#include "checker/core/compile/symb_table/SymbLayer.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symbTableInt.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/HugePageAllocator.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeAddressTable.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"

namespace {
constexpr const char* kSource = "core/compile/symb_table/SymbLayer";
// A model's slot arrays are walked whole: big ones sit on huge pages.
template <class T>
using SlotArray = std::vector<T, HugePageAllocator<T>>;
// The array stays at this size or larger: remove_from_slots never halves at 8 slots, and doubling
// from 8 keeps each later capacity a power of two times 8.
constexpr unsigned kInitialCapacity = 8;
// Positions in SymbLayer::counts, not the STT_ bits of the cache. C_NUM sizes that array, so a new
// kind goes before it.
enum CountIndex { C_CONST, C_STATE, C_INPUT, C_FROZEN, C_DEFINE, C_FUNCTION, C_ARRAY_DEFINE,
                  C_VAR_ARRAY, C_PARAM, C_NUM };
}  // namespace

// One layer's view of the shared cache. Slots below used hold a symbol or null; null marks a
// removed symbol, or a deferred define whose record is not made yet. symbols and records must keep
// the same size, since a slot number is used in both.
class SymbLayer {
 public:
  // The handlers are taken from the cache's environment at creation and not released with the
  // layer.
  OptsHandler* opts;
  StreamMgr* streams;
  MasterPrinter* printer;
  ErrorMgr* errors;
  Logger* logger;
  // Tells a layer without a name from one whose name is the empty string, which the string alone
  // could not.
  bool has_name = false;
  std::string name;
  // Kept as given, so it may be the default value; comparisons go through
  // SymbLayer_get_insert_policy, which resolves it.
  int policy;
  int committed = 0;
  bool boolean_defines = false;
  SlotArray<Node*> symbols;        // size() == capacity
  SlotArray<const void*> records;  // beside symbols: the cache record each slot's symbol had
  // One past the last slot taken. It counts holes and the waiting slots of a deferred run too, so
  // it can exceed the number of symbols.
  unsigned used = 0;
  // Slots emptied by removals or given up by a deferred run. The empty slots of a run still
  // waiting are not counted.
  int holes = 0;
  // slot + 1 (the last slot of a constant declared twice); 0 once removed.
  // Only while indexed: use slot_index().
  mutable NodeAddressTable<unsigned> index;
  mutable bool indexed = false;
  SymbCache* cache;
  // Deferred defines are counted as soon as their run is declared, before their records exist.
  int counts[C_NUM] = {};
  int bool_counts[3] = {};  // state, input, frozen

  // Mutable state lets a const query build the index. Walking upwards makes the later slot win for
  // a constant declared twice: in slots 2 and 5, it is indexed as 6. Null slots are skipped; a
  // deferred define placed afterwards enters the index through symb_layer_place_deferred.
  NodeAddressTable<unsigned>& slot_index() const {
    if (!indexed) {
      index.reserve(used);
      for (unsigned i = 0; i < used; ++i)
        if (symbols[i] != nullptr) index[symbols[i]] = i + 1;
      indexed = true;
    }
    return index;
  }
  // The pointer is into the layer's own string, so it lasts only until the layer is renamed or
  // freed.
  const char* name_or_null() const { return has_name ? name.c_str() : nullptr; }
  // The format must take the layer's name first and the symbol second. The level is tested first,
  // so quiet runs do not pay for printing the node.
  void log(const char* fmt, Node* symbol) const {
    if (!opt_verbose_level_above(opts, 3)) return;
    Logger_nlog(logger, printer, fmt, name_or_null(), symbol);
  }
};

namespace {

// The name goes to the error stream first because the internal error carries only the fixed text.
void refuse(SymbLayer* self, const char* what, Node* name, const char* internal) {
  StreamMgr_nprint_error(self->streams, self->printer, what, name);
  ErrorMgr_internal_error(self->errors, "%s", internal);
}

// Call it right after the cache has declared the name and before any other declaration: the record
// stored beside the symbol is the cache's latest one.
void add_to_slots(SymbLayer* self, Node* name) {
  // While there is no index nothing is recorded, as slot_index() will read this slot when it
  // builds one. The value is slot + 1 because 0 means removed.
  if (self->indexed) self->index[name] = self->used + 1;
  // With all 8 slots taken, the ninth symbol makes both arrays 16 long and goes into slot 8.
  if (self->used == self->symbols.size()) {
    self->symbols.resize(self->symbols.size() * 2);
    self->records.resize(self->symbols.size());
  }
  self->symbols[self->used] = name;
  self->records[self->used] = symb_cache_last_declared(self->cache);  // the cache just declared it
  ++self->used;
}

// Empties the symbol's slot and, when the array is sparse enough, packs the remaining symbols into
// one of half the size, keeping their order. Packing changes slot numbers, so an iterator held
// across a removal may no longer point at its symbol. A name without a live slot is ignored.
void remove_from_slots(SymbLayer* self, Node* name) {
  unsigned* slot = self->slot_index().find(name);
  if (slot == nullptr || *slot == 0) return;
  // The index entry stays with the value 0 instead of being erased, which is why look-ups test for
  // 0 as well as for a missing entry.
  self->symbols[*slot - 1] = nullptr;
  *slot = 0;
  ++self->holes;
  const unsigned capacity = static_cast<unsigned>(self->symbols.size());
  if (capacity <= kInitialCapacity) return;
  // The cache was given the run's first slot when the run was declared. Packing would drop its
  // empty slots and shift the others, and records made later would land in the wrong places.
  if (symb_cache_defers_in(self->cache, self)) return;  // (a waiting run keeps its slots)
  // With 16 slots, 12 holes give exactly 0.75 and nothing happens; the 13th gives 0.8125 and the
  // array shrinks to 8. At most 3 slots are then in use, so the symbols left always fit in the
  // half.
  if (static_cast<double>(self->holes) / capacity <= 0.75) return;
  SlotArray<Node*> fresh(capacity / 2, nullptr);
  SlotArray<const void*> fresh_records(capacity / 2, nullptr);
  unsigned j = 0;
  for (unsigned i = 0; i < self->used; ++i) {
    Node* s = self->symbols[i];
    if (s == nullptr) continue;
    fresh[j] = s;
    // The record moves with its symbol, since walks read the category through the record in the
    // same slot.
    fresh_records[j] = self->records[i];
    // The index exists here, because the look-up above built it, so each moved symbol needs its
    // new number. Going upwards again leaves the later slot for a constant held twice.
    self->index[s] = j + 1;
    ++j;
  }
  self->symbols.swap(fresh);
  self->records.swap(fresh_records);
  self->used = j;
  self->holes = 0;
}

// A variable with a null type is counted under its kind but not as boolean. The removal path
// applies the same test, which keeps the two counts in step.
void raise_var_counts(SymbLayer* self, int kind, int bool_kind, SymbType* type, int delta) {
  self->counts[kind] += delta;
  if (type != nullptr && SymbType_is_boolean(type)) self->bool_counts[bool_kind] += delta;
}

}  // namespace

// Takes the environment from the cache, so the cache must exist first, and it must outlive the
// layer, which keeps using it. A null name makes an unnamed layer.
SymbLayer* SymbLayer_create(const char* name, int policy, SymbCache* cache) {
  PellumEnv* env = SymbCache_get_environment(cache);
  auto* self = new SymbLayer();
  self->opts = PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER);
  self->streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  self->printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  self->errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  self->logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  self->has_name = name != nullptr;
  if (name != nullptr) self->name = name;
  self->policy = policy;
  // Filled rather than reserved, because the vector's size serves as the capacity.
  self->symbols.assign(kInitialCapacity, nullptr);
  self->records.assign(kInitialCapacity, nullptr);
  self->cache = cache;
  return self;
}

void SymbLayer_destroy(SymbLayer* self) {
  if (self == nullptr) return;
  // Dropped before the removal below, because a removal has the cache make every record of a
  // waiting run, here only to delete them again.
  symb_cache_drop_deferred(self->cache, self);
  // Passing used rather than the capacity covers every slot ever taken; the cache skips the null
  // ones.
  SymbCache_remove_symbols(self->cache, self->symbols.data(), self->used);
  delete self;
}

// Frees the layer alone and leaves its symbols' records in the cache, unlike SymbLayer_destroy.
void symb_layer_free(SymbLayer* self) { delete self; }

const char* SymbLayer_get_name(const SymbLayer* self) { return self->name_or_null(); }

void SymbLayer_set_name(SymbLayer* self, const char* name) {
  self->has_name = name != nullptr;
  self->name = name != nullptr ? name : "";
}

// The default policy is reported as bottom, so callers never see the default value.
int SymbLayer_get_insert_policy(const SymbLayer* self) {
  return self->policy == SYMB_LAYER_POS_DEFAULT ? SYMB_LAYER_POS_BOTTOM : self->policy;
}

// Decides from the two resolved policies whether this layer goes ahead of the other. Between
// equals, a top layer goes before another top layer, while a bottom layer goes after another
// bottom layer and ahead of a forced-bottom one only.
bool SymbLayer_must_insert_before(const SymbLayer* self, const SymbLayer* other) {
  const int other_policy = SymbLayer_get_insert_policy(other);
  switch (SymbLayer_get_insert_policy(self)) {
    case SYMB_LAYER_POS_FORCE_TOP: return true;
    case SYMB_LAYER_POS_TOP: return other_policy != SYMB_LAYER_POS_FORCE_TOP;
    case SYMB_LAYER_POS_BOTTOM: return other_policy == SYMB_LAYER_POS_FORCE_BOTTOM;
    default: ErrorMgr_internal_error(self->errors, "Unexpected layer insertion policy");
  }
}

PellumEnv* SymbLayer_get_environment(const SymbLayer* self) {
  return SymbCache_get_environment(self->cache);
}

// Counts one more encoding that uses the layer; SymbLayer_removed_from_encoding takes it back, so
// the calls must come in pairs.
void SymbLayer_committed_to_encoding(SymbLayer* self) {
  ++self->committed;
  if (opt_verbose_level_above(self->opts, 4)) {
    Logger_log(self->logger, "SymbLayer '%s': committed to %d encodings\n", self->name.c_str(),
               self->committed);
  }
}

void SymbLayer_removed_from_encoding(SymbLayer* self) {
  --self->committed;
  if (opt_verbose_level_above(self->opts, 4)) {
    Logger_log(self->logger, "SymbLayer '%s': removed from encoding (%d remaining)\n",
               self->name.c_str(), self->committed);
  }
}

int SymbLayer_get_committed_encodings_num(const SymbLayer* self) { return self->committed; }

void SymbLayer_set_boolean_defines(SymbLayer* self) { self->boolean_defines = true; }
bool SymbLayer_has_boolean_defines(const SymbLayer* self) { return self->boolean_defines; }

// ---------------------------------------------------------------------------
// Declarations

static bool name_is_free(const SymbLayer* self, const Node* name) {
  // The question is put to the whole table's cache, so a name held by another layer is not free
  // either. The look-up also finds names in a waiting run of deferred defines and makes their
  // record.
  return !SymbCache_is_symbol_declared(self->cache, name);
}

bool SymbLayer_can_declare_var(const SymbLayer* self, const Node* name) { return name_is_free(self, name); }
bool SymbLayer_can_declare_define(const SymbLayer* self, const Node* name) { return name_is_free(self, name); }
bool SymbLayer_can_declare_array_define(const SymbLayer* self, const Node* name) {
  return name_is_free(self, name);
}
bool SymbLayer_can_declare_parameter(const SymbLayer* self, const Node* name) {
  return name_is_free(self, name);
}
bool SymbLayer_can_declare_variable_array(const SymbLayer* self, const Node* name) {
  return name_is_free(self, name);
}
bool SymbLayer_can_declare_function(const SymbLayer* self, const Node* name) {
  return name_is_free(self, name);
}

// Makes room in the slots, in the cache and, if it exists, in the index. With 5 slots used and 20
// more to come, the count is 25 and a capacity of 8 goes through 16 to 32. No slot is taken yet.
void SymbLayer_reserve(SymbLayer* self, unsigned more) {
  // Added as size_t so that the sum does not wrap at the range of unsigned.
  const std::size_t count = std::size_t{self->used} + more;
  if (self->indexed) self->index.reserve(count);
  self->symbols.resize(SymbCache_doubled_capacity(self->symbols.size(), count), nullptr);
  self->records.resize(self->symbols.size(), nullptr);
  SymbCache_reserve(self->cache, more);
}

void SymbLayer_declare_state_var(SymbLayer* self, Node* name, SymbType* type) {
  // The cache checks the name and makes the record in one step. The slot and the counts follow
  // only afterwards, so they describe a symbol the cache already holds. The other declarations
  // keep this order.
  if (!symb_cache_declare_fresh(self->cache, name, STT_STATE_VAR, type, nullptr)) {
    refuse(self, "Error: Cannot declare state variable '%N'\n", name, "Symbol already declared");
  }
  add_to_slots(self, name);
  raise_var_counts(self, C_STATE, 0, type, 1);
  self->log("SymbLayer '%s': declared new state variable '%N'\n", name);
}

void SymbLayer_declare_frozen_var(SymbLayer* self, Node* name, SymbType* type) {
  if (!symb_cache_declare_fresh(self->cache, name, STT_FROZEN_VAR, type, nullptr)) {
    refuse(self, "Error: Cannot declare frozen variable '%N'\n", name, "Symbol already declared");
  }
  add_to_slots(self, name);
  raise_var_counts(self, C_FROZEN, 2, type, 1);
  self->log("SymbLayer '%s': declared new frozen variable '%N'\n", name);
}

void SymbLayer_declare_input_var(SymbLayer* self, Node* name, SymbType* type) {
  if (!symb_cache_declare_fresh(self->cache, name, STT_INPUT_VAR, type, nullptr)) {
    refuse(self, "Error: Cannot declare input variable '%N'\n", name, "Symbol already declared");
  }
  add_to_slots(self, name);
  raise_var_counts(self, C_INPUT, 1, type, 1);
  self->log("SymbLayer '%s': declared new input variable '%N'\n", name);
}

void SymbLayer_declare_variable_array(SymbLayer* self, Node* name, SymbType* type) {
  if (!symb_cache_declare_fresh(self->cache, name, STT_VARIABLE_ARRAY, type, nullptr)) {
    refuse(self, "Error: Cannot declare variable array '%N'\n", name, "Symbol already declared");
  }
  add_to_slots(self, name);
  ++self->counts[C_VAR_ARRAY];
  self->log("SymbLayer '%s': declared new variable_array '%N'\n", name);
}

// The verbosity is passed in so that a batch of defines tests it once rather than for each name.
static void declare_one_define(SymbLayer* self, Node* name, Node* context, Node* body, bool verbose) {
  if (!symb_cache_declare_fresh(self->cache, name, STT_DEFINE, context, body)) {
    refuse(self, "Error: Cannot declare DEFINE '%N'\n", name,
           "SymbLayer_declare_define: name already declared\n");
  }
  add_to_slots(self, name);
  ++self->counts[C_DEFINE];
  if (verbose)
    Logger_nlog(self->logger, self->printer, "SymbLayer '%s': declared new DEFINE '%N'\n", self->name_or_null(), name);
}

void SymbLayer_declare_define(SymbLayer* self, Node* name, Node* context, Node* body) {
  declare_one_define(self, name, context, body, opt_verbose_level_above(self->opts, 3));
}

// Declares names[i] with bodies[i], all in the same context, from the first pair to the last or
// the other way round. The order matters because it becomes the slot order that walks follow.
void SymbLayer_declare_defines(SymbLayer* self, Node* context, std::span<Node* const> names,
                               std::span<Node* const> bodies, bool last_first) {
  assert(names.size() == bodies.size());
  const bool verbose = opt_verbose_level_above(self->opts, 3);
  const std::size_t n = names.size();
  // The names' places in the cache's table are far apart: each is asked for
  // a few declarations ahead.
  constexpr std::size_t kAhead = 8;
  // Maps the step to a position: for three names with last_first set, steps 0, 1, 2 give positions
  // 2, 1, 0.
  auto at = [&](std::size_t k) { return last_first ? n - 1 - k : k; };
  for (std::size_t k = 0; k < n; ++k) {
    // With 10 names, steps 0 and 1 ask for the names of steps 8 and 9; from step 2 on nothing is
    // left to ask for. The request goes through the same mapping, so it follows the reversed order
    // too.
    if (k + kAhead < n) symb_cache_prefetch(self->cache, names[at(k + kAhead)]);
    declare_one_define(self, names[at(k)], context, bodies[at(k)], verbose);
  }
}

// Takes a block of slots for the whole run and leaves them null. With 6 slots used and a run of
// 20, slots 6 to 25 are set aside, the capacity grows from 8 to 32 and used becomes 26. Symbols
// declared later go behind the block, so the run keeps its place in the declaration order.
void SymbLayer_declare_deferred_defines(SymbLayer* self, Node* context, std::unique_ptr<SymbDeferredDefines> defines,
                                        bool last_first) {
  // Read now, because the run is handed over to the cache two lines below.
  const unsigned count = defines->size();
  const unsigned first = self->used;
  symb_cache_defer_defines(self->cache, self, first, context, std::move(defines), last_first);
  const std::size_t needed = std::size_t{first} + count;
  if (needed > self->symbols.size()) {
    self->symbols.resize(SymbCache_doubled_capacity(self->symbols.size(), needed), nullptr);
    self->records.resize(self->symbols.size(), nullptr);
  }
  // Null is what symb_layer_place_deferred expects to find, and what makes walks pass over a
  // define not made yet.
  std::fill(self->symbols.begin() + first, self->symbols.begin() + needed, nullptr);
  self->used += count;
  self->counts[C_DEFINE] += static_cast<int>(count);
}

// Fills one slot of a waiting run once its record exists. The counts are left alone, as the run
// was counted in full when declared. Without an index nothing more is needed, since building one
// reads the slot.
void symb_layer_place_deferred(SymbLayer* self, unsigned slot, Node* name, const void* record) {
  assert(slot < self->used && self->symbols[slot] == nullptr);
  self->symbols[slot] = name;
  self->records[slot] = record;
  if (self->indexed) self->index[name] = slot + 1;
}

// Takes back defines of a run that will not be made. Their slots stay null and now count as holes,
// so a later removal may pack them away.
void symb_layer_forget_deferred(SymbLayer* self, unsigned count) {
  self->counts[C_DEFINE] -= static_cast<int>(count);
  self->holes += static_cast<int>(count);
}

void SymbLayer_declare_array_define(SymbLayer* self, Node* name, Node* context, Node* body) {
  if (!symb_cache_declare_fresh(self->cache, name, STT_ARRAY_DEFINE, context, body)) {
    refuse(self, "Error: Cannot declare define array '%N'\n", name,
           "SymbLayer_declare_define: name already declared\n");
  }
  add_to_slots(self, name);
  ++self->counts[C_ARRAY_DEFINE];
  self->log("SymbLayer '%s': declared new define array '%N'\n", name);
}

void SymbLayer_declare_parameter(SymbLayer* self, Node* name, Node* context, Node* actual) {
  if (!symb_cache_declare_fresh(self->cache, name, STT_PARAMETER, context, actual)) {
    refuse(self, "Error: Cannot declare parameter '%N'\n", name,
           "SymbLayer_declare_parameter: formal param already declared\n");
  }
  add_to_slots(self, name);
  ++self->counts[C_PARAM];
  self->log("SymbLayer '%s': declared new parameter '%N'\n", name);
}

// A constant may be declared again: each call takes another slot and raises the count, so one
// declared twice appears twice in a walk.
void SymbLayer_declare_constant(SymbLayer* self, Node* name) {
  SymbCache_new_constant(self->cache, name);
  add_to_slots(self, name);
  ++self->counts[C_CONST];
  self->log("SymbLayer '%s': declared new constant '%N'\n", name);
}

void SymbLayer_declare_function(SymbLayer* self, Node* name, Node* context, SymbType* type) {
  SymbCache_new_function(self->cache, name, context, type);
  add_to_slots(self, name);
  ++self->counts[C_FUNCTION];
  self->log("SymbLayer '%s': declared new function '%N'\n", name);
}

// ---------------------------------------------------------------------------
// Removals

void SymbLayer_remove_var(SymbLayer* self, Node* name) {
  const unsigned category = SymbCache_get_symbol_category(self->cache, name);
  // Only state, input and frozen variables may be removed here; any other name, undeclared ones
  // included, ends in the invalid-code error.
  if ((category & STT_VAR) == 0) PELLUM_INVALID_CODE(kSource);
  // Category and type are read before the cache removal below, which takes away the record that
  // holds them.
  SymbType* type = SymbCache_get_var_type(self->cache, name);
  const bool is_bool = type != nullptr && SymbType_is_boolean(type);
  const int kind = category == STT_STATE_VAR ? C_STATE : category == STT_INPUT_VAR ? C_INPUT : C_FROZEN;
  // Matches the order of bool_counts: state 0, input 1, frozen 2.
  const int bool_kind = kind == C_STATE ? 0 : kind == C_INPUT ? 1 : 2;
  --self->counts[kind];
  if (is_bool) --self->bool_counts[bool_kind];
  SymbCache_remove_var(self->cache, name);
  remove_from_slots(self, name);
  self->log("SymbLayer '%s': removed variable '%N'\n", name);
}

void SymbLayer_remove_define(SymbLayer* self, Node* name) {
  // The cache goes first: if the define belongs to a waiting run, the removal has the records made
  // and put in their slots, so that remove_from_slots finds the name. The other way round, its
  // slot would still be empty.
  SymbCache_remove_define(self->cache, name);
  remove_from_slots(self, name);
  --self->counts[C_DEFINE];
  self->log("SymbLayer '%s': removed define '%N'\n", name);
}

void SymbLayer_remove_function(SymbLayer* self, Node* name) {
  SymbCache_remove_function(self->cache, name);
  remove_from_slots(self, name);
  --self->counts[C_FUNCTION];
  self->log("SymbLayer '%s': removed function '%N'\n", name);
}

void SymbLayer_remove_variable_array(SymbLayer* self, Node* name) {
  SymbCache_remove_variable_array(self->cache, name);
  remove_from_slots(self, name);
  --self->counts[C_VAR_ARRAY];
  self->log("SymbLayer '%s': removed array '%N'\n", name);
}

// Picks the removal by the symbol's kind, so that the right count goes down.
void SymbLayer_remove_symbol(SymbLayer* self, Node* name) {
  const unsigned category = SymbCache_get_symbol_category(self->cache, name);
  if ((category & STT_VAR) != 0) {
    SymbLayer_remove_var(self, name);
  } else if (category == STT_DEFINE) {
    SymbLayer_remove_define(self, name);
  } else if (category == STT_FUNCTION) {
    SymbLayer_remove_function(self, name);
  } else if (category == STT_VARIABLE_ARRAY) {
    SymbLayer_remove_variable_array(self, name);
  }
}

// The symbol keeps its slot, and so its place in the order; only the counts move, and the total
// stays the same. A name that is not a state variable is left as it is.
void SymbLayer_redeclare_state_as_frozen_var(SymbLayer* self, Node* name) {
  if (!SymbCache_is_symbol_state_var(self->cache, name)) return;
  SymbType* type = SymbCache_get_var_type(self->cache, name);
  SymbCache_redeclare_state_as_frozen_var(self->cache, name);
  --self->counts[C_STATE];
  ++self->counts[C_FROZEN];
  if (type != nullptr && SymbType_is_boolean(type)) {
    --self->bool_counts[0];
    ++self->bool_counts[2];
  }
  self->log("SymbLayer '%s': redeclared state var '%N' as frozen var\n", name);
}

// ---------------------------------------------------------------------------
// Queries

bool SymbLayer_is_symbol_in_layer(const SymbLayer* self, const Node* name) {
  // (a look-up makes the record of a deferred define, which takes its slot)
  if (symb_cache_defers_in(self->cache, self)) (void)SymbCache_is_symbol_declared(self->cache, name);
  const unsigned* slot = self->slot_index().find(name);
  return slot != nullptr && *slot != 0;
}
bool SymbLayer_lacks_symbol(const SymbLayer* self, const Node* name) {
  return !SymbLayer_is_symbol_in_layer(self, name);
}
// The cache answers for the whole table, so membership in this layer has to be tested as well.
bool SymbLayer_is_variable_in_layer(const SymbLayer* self, const Node* name) {
  return SymbLayer_is_symbol_in_layer(self, name) && SymbCache_is_symbol_var(self->cache, name);
}
// Has the form of a walk filter, hence the unused argument. It does not test whether the variable
// is in this layer, and gives false for a symbol that is no variable.
bool SymbLayer_is_var_bool(SymbLayer* self, Node* name, void* /*arg*/) {
  if (!SymbCache_is_symbol_var(self->cache, name)) return false;
  SymbType* type = SymbCache_get_var_type(self->cache, name);
  return type != nullptr && SymbType_is_boolean(type);
}

int SymbLayer_get_constants_num(const SymbLayer* self) { return self->counts[C_CONST]; }
int SymbLayer_get_state_vars_num(const SymbLayer* self) { return self->counts[C_STATE]; }
int SymbLayer_get_input_vars_num(const SymbLayer* self) { return self->counts[C_INPUT]; }
int SymbLayer_get_frozen_vars_num(const SymbLayer* self) { return self->counts[C_FROZEN]; }
int SymbLayer_get_vars_num(const SymbLayer* self) {
  return self->counts[C_STATE] + self->counts[C_INPUT] + self->counts[C_FROZEN];
}
int SymbLayer_get_bool_state_vars_num(const SymbLayer* self) { return self->bool_counts[0]; }
int SymbLayer_get_bool_input_vars_num(const SymbLayer* self) { return self->bool_counts[1]; }
int SymbLayer_get_bool_frozen_vars_num(const SymbLayer* self) { return self->bool_counts[2]; }
int SymbLayer_get_defines_num(const SymbLayer* self) { return self->counts[C_DEFINE]; }
int SymbLayer_get_functions_num(const SymbLayer* self) { return self->counts[C_FUNCTION]; }
int SymbLayer_get_array_defines_num(const SymbLayer* self) { return self->counts[C_ARRAY_DEFINE]; }
int SymbLayer_get_variable_arrays_num(const SymbLayer* self) { return self->counts[C_VAR_ARRAY]; }
int SymbLayer_get_parameters_num(const SymbLayer* self) { return self->counts[C_PARAM]; }
// Adds up the kinds rather than using the number of slots, which includes holes. Defines of a
// waiting run are part of the sum.
int SymbLayer_get_symbols_num(const SymbLayer* self) {
  int sum = 0;
  for (int c : self->counts) sum += c;
  return sum;
}
unsigned SymbLayer_get_capacity(const SymbLayer* self) {
  return static_cast<unsigned>(self->symbols.size());
}

// ---------------------------------------------------------------------------
// Iteration

static bool slot_matches(const SymbLayer* self, unsigned slot, unsigned mask) {
  // Tests for null first: an empty slot has no symbol whose category could be asked.
  Node* s = self->symbols[slot];
  return s != nullptr && (symb_cache_category_through(self->cache, s, self->records[slot]) & mask) != 0;
}

// Places the iterator on the first symbol of a kind in the mask, or at the end when there is none.
// It must run before a filter is set, as it clears the filter.
void SymbLayer_gen_iter(const SymbLayer* self, SymbLayerIter* iter, unsigned mask) {
  // Only a walk that wants defines pays for making a waiting run. Other walks just pass over its
  // null slots.
  if ((mask & STT_DEFINE) != 0 && symb_cache_defers_in(self->cache, self)) SymbCache_make_deferred(self->cache);
  *iter = SymbLayerIter{0, mask, nullptr, nullptr};
  iter->index = symb_cache_first_in_mask(self->cache, self->symbols.data(), self->records.data(), 0, self->used, mask);
}

// Moves the iterator on if the symbol it stands on is refused. For slots holding state a, define b
// and state c, a walk over state variables whose filter refuses a moves from slot 0 to slot 2.
void SymbLayer_iter_set_filter(const SymbLayer* self, SymbLayerIter* iter,
                               SymbLayerIterFilterFun filter, void* arg) {
  iter->filter = filter;
  iter->arg = arg;
  // The filter takes a non-const layer, although the walk itself changes nothing in it.
  auto* layer = const_cast<SymbLayer*>(self);
  while (iter->index < self->used) {
    if (slot_matches(self, iter->index, iter->mask) &&
        (filter == nullptr || filter(layer, self->symbols[iter->index], arg))) {
      return;
    }
    ++iter->index;
  }
}

bool SymbLayer_iter_is_end(const SymbLayer* self, const SymbLayerIter* iter) {
  return iter->index >= self->used;
}

void SymbLayer_iter_next(const SymbLayer* self, SymbLayerIter* iter) {
  // Without a filter the cache scans the slots in one call; with one, each symbol has to be looked
  // at here.
  if (iter->filter == nullptr) {
    iter->index = symb_cache_first_in_mask(self->cache, self->symbols.data(), self->records.data(), iter->index + 1,
                                           self->used, iter->mask);
    return;
  }
  auto* layer = const_cast<SymbLayer*>(self);
  for (++iter->index; iter->index < self->used; ++iter->index) {
    Node* s = self->symbols[iter->index];
    if (s == nullptr) continue;
    // The filter is asked before the kind is tested, so it may be handed symbols outside the mask
    // and has to cope with them, as SymbLayer_is_var_bool does.
    if (iter->filter != nullptr && !iter->filter(layer, s, iter->arg)) continue;
    if (slot_matches(self, iter->index, iter->mask)) return;
  }
}

// The iterator must not be at its end: the index is used without a check.
Node* SymbLayer_iter_get_symbol(const SymbLayer* self, const SymbLayerIter* iter) {
  return self->symbols[iter->index];
}

// The iterator is taken by value, so the caller's copy does not move, and the list starts at its
// current symbol, in slot order. The layer keeps no reference to the list.
NodeSeq* SymbLayer_iter_to_list(const SymbLayer* self, SymbLayerIter iter) {
  NodeSeq* res = NodeSeq_create();
  for (; !SymbLayer_iter_is_end(self, &iter); SymbLayer_iter_next(self, &iter)) {
    NodeSeq_append(res, SymbLayer_iter_get_symbol(self, &iter));
  }
  return res;
}

Set* SymbLayer_iter_to_set(const SymbLayer* self, SymbLayerIter iter) {
  Set_t res = Set_make_empty();
  for (; !SymbLayer_iter_is_end(self, &iter); SymbLayer_iter_next(self, &iter)) {
    // The result is assigned back because adding a member may return a different set.
    res = Set_add_member(res, SymbLayer_iter_get_symbol(self, &iter));
  }
  return res;
}

// Counts from the iterator's current symbol to the end by walking, since mask and filter rule out
// using the stored counts.
unsigned SymbLayer_iter_count(const SymbLayer* self, SymbLayerIter iter) {
  unsigned n = 0;
  for (; !SymbLayer_iter_is_end(self, &iter); SymbLayer_iter_next(self, &iter)) ++n;
  return n;
}
