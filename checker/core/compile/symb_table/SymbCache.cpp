// The symbol cache. Records are carved from blocks of 1024 and recycled
// through a free list (the last released is reused first). The declaration
// order is a slot array that doubles when full and halves when more than
// three quarters of an array larger than 128 slots are empty. A removed
// symbol maps to a marker record, so that declaring it again runs the
// redeclare triggers.
//
// Beside each slot the cache keeps the category of the record made with the
// slot while that record is the symbol's live one (a redeclaration as frozen
// updates it); once the record is replaced by a second declaration of its
// name, the slot says "look the name up"; a slot emptied by a removal says
// "none". So the table's walks read the categories in declaration order
// instead of probing the table per symbol.
//
// A record names its symbol, and a record naming a symbol is that symbol's
// live record (a released record names nothing; one replaced by a second
// declaration of its name forgets the name). So a slot that keeps the record
// its symbol got reads the symbol's category straight from it while the
// record still names the symbol, and looks the name up only when not: the
// walks over a layer's symbols (see SymbLayer.cpp) read records in
// declaration order instead of probing the table once per symbol.
#include "checker/core/compile/symb_table/SymbCache.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symbTableInt.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/HugePageAllocator.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeAddressTable.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"

namespace {

constexpr const char* kSource = "core/compile/symb_table/SymbCache";
constexpr unsigned kInitialCapacity = 128;
constexpr unsigned kBlockSize = 1024;

struct Record {
  const Node* name;  // null once released or replaced
  void* first;       // of a released record: the next free record
  void* second;
  Node* memo;
  unsigned category;
  unsigned slot;
};

// A slot's category when its symbol's category must be looked up.
constexpr std::uint16_t kLookUp = 0xFFFF;
static_assert(STT_ALL < kLookUp);

struct FreeArg {
  void operator()(void* p) const { std::free(p); }
};

struct Deferred {
  std::unique_ptr<SymbDeferredDefines> defines;
  SymbLayer* layer;
  Node* context;
  unsigned cache_first;  // the slot of the run's first in declaration order
  unsigned layer_first;
  unsigned count;
  unsigned made = 0;
  bool last_first;
  std::vector<bool> made_at;  // by position (a made define may be removed since)
  // The offset from the first slots of the define at `position`.
  unsigned offset(unsigned position) const { return last_first ? count - 1 - position : position; }
};

struct Trigger {
  SymbCacheTrigger fn;
  void* arg;
  std::unique_ptr<void, FreeArg> owned;  // arg, when the cache is to free it
};

Record removed_marker{};

}  // namespace

class SymbCache {
 public:
  PellumEnv* env;
  OptsHandler* opts;
  NodeMgr* nodes;
  MasterPrinter* printer;
  Logger* logger;
  SymbTable* table;
  // A removed symbol's is the removed marker. Kept up to three quarters
  // full: a model's 180k symbols take 4 MB instead of 8.
  NodeAddressTable<Record*, 3> records;
  Record* free_list = nullptr;
  std::vector<std::unique_ptr<Record[]>> blocks;
  std::vector<Node*, HugePageAllocator<Node*>> symbols;  // size() == capacity; walked whole
  std::vector<std::uint16_t> categories;                 // beside symbols (see the top)
  unsigned used = 0;
  int holes = 0;
  int counts[9] = {};
  const Record* last_declared = nullptr;  // the record of the symbol declared last
  std::vector<Trigger> triggers[3];
  // The run of defines waiting for its records (null: none); made by the
  // look-ups, which the cache answers as if every record were there.
  mutable std::unique_ptr<Deferred> deferred;
  unsigned deferred_made_total = 0;  // records of runs made late, over the cache's life

  Record* live(const Node* name) const {
    Record* const* r = records.find(name);
    if (r == nullptr) return deferred != nullptr ? const_cast<SymbCache*>(this)->make_deferred_named(name) : nullptr;
    if (*r == &removed_marker) return nullptr;
    return *r;
  }
  Record* make_deferred_named(const Node* name);
  Record* make_deferred_at(unsigned position);
  void make_all_deferred();
};

namespace {

int count_index(unsigned category) {
  switch (category) {
    case STT_CONSTANT: return 0;
    case STT_STATE_VAR: return 1;
    case STT_INPUT_VAR: return 2;
    case STT_FROZEN_VAR: return 3;
    case STT_DEFINE: return 4;
    case STT_FUNCTION: return 5;
    case STT_ARRAY_DEFINE: return 6;
    case STT_VARIABLE_ARRAY: return 7;
    case STT_PARAMETER: return 8;
    default: return -1;
  }
}

Record* take_record(SymbCache* self) {
  if (self->free_list == nullptr) {
    auto block = std::make_unique_for_overwrite<Record[]>(kBlockSize);
    for (unsigned i = 0; i < kBlockSize; ++i)
      block[i] = Record{nullptr, i + 1 < kBlockSize ? &block[i + 1] : nullptr, nullptr, nullptr, 0, 0};
    self->free_list = &block[0];
    self->blocks.push_back(std::move(block));
  }
  Record* r = self->free_list;
  self->free_list = static_cast<Record*>(r->first);
  r->first = nullptr;
  return r;
}

void release_record(SymbCache* self, Record* r) {
  *r = Record{};
  r->first = self->free_list;
  self->free_list = r;
}

void resize_slots(SymbCache* self, std::size_t capacity) {
  self->symbols.resize(capacity, nullptr);
  self->categories.resize(capacity, kLookUp);
}

void run_triggers(SymbCache* self, int action, Node* name, const char* what) {
  const std::vector<Trigger>& list = self->triggers[action];
  if (list.empty()) return;
  if (opt_verbose_level_above(self->opts, 4)) {
    Logger_nlog(self->logger, self->printer, "SymbCache: Calling %s symbol triggers for symbol '%N'\n",
                what, name);
  }
  // Triggers must not change the list they are run from.
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Trigger& t = list[i];
    t.fn(self->table, name, action, t.arg);
  }
}

// Declares name as a new record in entry, its slot in the table.
void fill_entry(SymbCache* self, Record*& entry, Node* name, unsigned category, void* first, void* second) {
  const int idx = count_index(category);
  if (idx < 0) PELLUM_INVALID_CODE(kSource);
  symb_table_note_declaration(self->table);
  Record* r = take_record(self);
  self->last_declared = r;
  r->name = name;
  r->category = category;
  r->first = first;
  r->second = second;
  const bool was_removed = entry == &removed_marker;
  if (entry != nullptr && !was_removed) {  // replaced: no longer the name's record
    entry->name = nullptr;
    self->categories[entry->slot] = kLookUp;
  }
  entry = r;
  if (self->used == self->symbols.size()) resize_slots(self, self->symbols.size() * 2);
  self->symbols[self->used] = name;
  self->categories[self->used] = static_cast<std::uint16_t>(category);
  r->slot = self->used;
  ++self->used;
  ++self->counts[idx];
  run_triggers(self, ST_TRIGGER_SYMBOL_ADD, name, "add");
  if (was_removed) run_triggers(self, ST_TRIGGER_SYMBOL_REDECLARE, name, "redeclare");
}

}  // namespace

Record* SymbCache::make_deferred_at(unsigned position) {
  Deferred& d = *deferred;
  const unsigned offset = d.offset(position);
  const unsigned slot = d.cache_first + offset;
  assert(!d.made_at[position] && symbols[slot] == nullptr && "make_deferred_at: a record is made once");
  d.made_at[position] = true;
  Node* name = d.defines->name_at(position);
  Node* body = d.defines->body_at(position);
  Record* r = take_record(this);
  *r = Record{name, d.context, body, nullptr, STT_DEFINE, slot};
  Record*& entry = records[name];
  assert(entry == nullptr && "make_deferred_at: a deferred name is declared nowhere else");
  entry = r;
  symbols[slot] = name;
  categories[slot] = STT_DEFINE;
  symb_layer_place_deferred(d.layer, d.layer_first + offset, name, r);
  ++deferred_made_total;
  if (++d.made == d.count) deferred.reset();
  run_triggers(this, ST_TRIGGER_SYMBOL_ADD, name, "add");
  return r;
}

Record* SymbCache::make_deferred_named(const Node* name) {
  const unsigned position = deferred->defines->position_of(name);
  if (position >= deferred->count || deferred->made_at[position]) return nullptr;
  return make_deferred_at(position);
}

void SymbCache::make_all_deferred() {
  if (deferred == nullptr) return;
  // (in slot order, as the table's walks meet them)
  const unsigned count = deferred->count;
  const bool last_first = deferred->last_first;
  records.reserve(used);
  deferred->defines->before_making(count - deferred->made);
  for (unsigned k = 0; k < count && deferred != nullptr; ++k) {
    const unsigned position = last_first ? count - 1 - k : k;
    if (!deferred->made_at[position]) make_deferred_at(position);
  }
}

namespace {

void new_symbol(SymbCache* self, Node* name, unsigned category, void* first, void* second) {
  symb_table_note_change(self->table);
  if (self->deferred != nullptr) (void)self->live(name);  // (a deferred name is declared)
  if (category == STT_CONSTANT) {
    Record* existing = self->live(name);
    if (existing != nullptr) {
      // A name live as another kind keeps its record untouched.
      self->last_declared = existing;
      if (existing->category != STT_CONSTANT) return;
      existing->first = node_from_int(node_to_int(static_cast<Node*>(existing->first)) + 1);
      return;
    }
    first = node_from_int(1);
  }
  fill_entry(self, self->records[name], name, category, first, second);
}

// Steps 1-3 of a removal (a constant with other references stays declared).
void remove_one(SymbCache* self, Node* name) {
  symb_table_note_change(self->table);
  symb_table_forget_categories(self->table);
  run_triggers(self, ST_TRIGGER_SYMBOL_REMOVE, name, "remove");
  Record* r = self->live(name);
  if (r == nullptr) return;
  switch (r->category) {
    case STT_CONSTANT: {
      const int refs = node_to_int(static_cast<Node*>(r->first)) - 1;
      r->first = node_from_int(refs);
      if (refs > 0) return;
      --self->counts[0];
      break;
    }
    case STT_STATE_VAR:
    case STT_INPUT_VAR:
    case STT_FROZEN_VAR:
    case STT_VARIABLE_ARRAY:
      --self->counts[count_index(r->category)];
      SymbType_destroy(static_cast<SymbType*>(r->first));
      break;
    case STT_FUNCTION:
      --self->counts[count_index(r->category)];
      SymbType_destroy(static_cast<SymbType*>(r->second));
      break;
    case STT_DEFINE:
    case STT_ARRAY_DEFINE:
    case STT_PARAMETER:
      --self->counts[count_index(r->category)];
      break;
    default:
      PELLUM_INVALID_CODE(kSource);
  }
  self->records[name] = &removed_marker;
  self->symbols[r->slot] = nullptr;
  self->categories[r->slot] = STT_NONE;
  ++self->holes;
  release_record(self, r);
}

void compact(SymbCache* self) {
  if (self->deferred != nullptr) return;  // (a waiting run keeps its slots)
  const unsigned capacity = static_cast<unsigned>(self->symbols.size());
  if (capacity <= kInitialCapacity) return;
  if (static_cast<double>(self->holes) / capacity <= 0.75) return;
  std::vector<Node*, HugePageAllocator<Node*>> fresh(capacity / 2, nullptr);
  std::vector<std::uint16_t> fresh_categories(capacity / 2, kLookUp);
  unsigned j = 0;
  for (unsigned i = 0; i < self->used; ++i) {
    Node* s = self->symbols[i];
    if (s == nullptr) continue;
    fresh[j] = s;
    fresh_categories[j] = self->categories[i];
    // (a slot whose record was replaced keeps the name of a record that is
    // not its own, or of none once that one is removed)
    if (Record* r = self->live(s); r != nullptr && r->slot == i) r->slot = j;
    ++j;
  }
  self->symbols.swap(fresh);
  self->categories.swap(fresh_categories);
  self->used = j;
  self->holes = 0;
}

void check_action(SymbCache* self, int action) {
  if (action >= 0 && action <= 2) return;
  StreamMgr_print_output(PellumEnv_get<StreamMgr>(self->env, ENV_STREAM_MANAGER),
                         "Invalid trigger action");
  PELLUM_INVALID_CODE(kSource);
}

}  // namespace

SymbCache* SymbCache_create(SymbTable* table, PellumEnv* env) {
  auto* self = new SymbCache();
  self->env = env;
  self->opts = PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER);
  self->nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  self->printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  self->logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  self->table = table;
  resize_slots(self, kInitialCapacity);
  return self;
}

void SymbCache_destroy(SymbCache* self) {
  if (self == nullptr) return;
  self->records.for_each([](const Node* /*name*/, Record* r) {
    if (r == &removed_marker) return;
    switch (r->category) {
      case STT_STATE_VAR:
      case STT_INPUT_VAR:
      case STT_FROZEN_VAR:
      case STT_VARIABLE_ARRAY:
        SymbType_destroy(static_cast<SymbType*>(r->first));
        break;
      case STT_FUNCTION:
        SymbType_destroy(static_cast<SymbType*>(r->second));
        break;
      default:
        break;
    }
  });
  delete self;
}

PellumEnv* SymbCache_get_environment(const SymbCache* self) { return self->env; }

void SymbCache_add_trigger(SymbCache* self, SymbCacheTrigger trigger, int action, void* arg,
                           bool must_free_arg) {
  check_action(self, action);
  self->triggers[action].push_back(
      Trigger{trigger, arg, std::unique_ptr<void, FreeArg>(must_free_arg ? arg : nullptr)});
}

void SymbCache_remove_trigger(SymbCache* self, SymbCacheTrigger trigger, int action) {
  check_action(self, action);
  std::vector<Trigger>& list = self->triggers[action];
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->fn != trigger) continue;
    list.erase(it);
    break;
  }
}

void SymbCache_new_state_var(SymbCache* self, Node* name, SymbType* type) {
  new_symbol(self, name, STT_STATE_VAR, type, nullptr);
}
void SymbCache_new_input_var(SymbCache* self, Node* name, SymbType* type) {
  new_symbol(self, name, STT_INPUT_VAR, type, nullptr);
}
void SymbCache_new_frozen_var(SymbCache* self, Node* name, SymbType* type) {
  new_symbol(self, name, STT_FROZEN_VAR, type, nullptr);
}
void SymbCache_new_variable_array(SymbCache* self, Node* name, SymbType* type) {
  new_symbol(self, name, STT_VARIABLE_ARRAY, type, nullptr);
}
void SymbCache_reserve(SymbCache* self, unsigned more) {
  const std::size_t count = std::size_t{self->used} + more;
  self->records.reserve(count);
  resize_slots(self, SymbCache_doubled_capacity(self->symbols.size(), count));
}
void SymbCache_new_define(SymbCache* self, Node* name, Node* context, Node* body) {
  new_symbol(self, name, STT_DEFINE, context, body);
}
void SymbCache_new_array_define(SymbCache* self, Node* name, Node* context, Node* body) {
  new_symbol(self, name, STT_ARRAY_DEFINE, context, body);
}
void SymbCache_new_parameter(SymbCache* self, Node* name, Node* context, Node* actual) {
  new_symbol(self, name, STT_PARAMETER, context, actual);
}
void SymbCache_new_function(SymbCache* self, Node* name, Node* context, SymbType* type) {
  new_symbol(self, name, STT_FUNCTION, context, type);
}
void SymbCache_new_constant(SymbCache* self, Node* name) {
  new_symbol(self, name, STT_CONSTANT, nullptr, nullptr);
}

void SymbCache_remove_var(SymbCache* self, Node* name) {
  remove_one(self, name);
  compact(self);
}
void SymbCache_remove_define(SymbCache* self, Node* name) {
  remove_one(self, name);
  compact(self);
}
void SymbCache_remove_function(SymbCache* self, Node* name) {
  remove_one(self, name);
  compact(self);
}
void SymbCache_remove_variable_array(SymbCache* self, Node* name) {
  remove_one(self, name);
  compact(self);
}
void SymbCache_remove_symbols(SymbCache* self, Node* const* symbols, unsigned size) {
  for (unsigned i = 0; i < size; ++i) {
    if (symbols[i] != nullptr) remove_one(self, symbols[i]);
  }
  compact(self);
}

void SymbCache_redeclare_state_as_frozen_var(SymbCache* self, Node* name) {
  Record* r = self->live(name);
  if (r == nullptr || r->category != STT_STATE_VAR) return;
  symb_table_note_change(self->table);
  symb_table_forget_categories(self->table);
  r->category = STT_FROZEN_VAR;
  if (self->categories[r->slot] != kLookUp) self->categories[r->slot] = STT_FROZEN_VAR;
  ++self->counts[3];
  --self->counts[1];
}

// ---------------------------------------------------------------------------
// Kind tests

static bool has_category(const SymbCache* self, const Node* name, unsigned mask) {
  const Record* r = self->live(name);
  return r != nullptr && (r->category & mask) != 0;
}

bool SymbCache_is_symbol_declared(const SymbCache* self, const Node* name) {
  return self->live(name) != nullptr;
}
bool SymbCache_is_symbol_constant(const SymbCache* self, const Node* name) {
  return has_category(self, name, STT_CONSTANT);
}
bool SymbCache_is_symbol_state_var(const SymbCache* self, const Node* name) {
  return has_category(self, name, STT_STATE_VAR);
}
bool SymbCache_is_symbol_input_var(const SymbCache* self, const Node* name) {
  return has_category(self, name, STT_INPUT_VAR);
}
bool SymbCache_is_symbol_frozen_var(const SymbCache* self, const Node* name) {
  return has_category(self, name, STT_FROZEN_VAR);
}
bool SymbCache_is_symbol_var(const SymbCache* self, const Node* name) {
  return has_category(self, name, STT_VAR);
}
bool SymbCache_is_symbol_state_frozen_var(const SymbCache* self, const Node* name) {
  return has_category(self, name, STT_STATE_FROZEN_VAR);
}
bool SymbCache_is_symbol_define(const SymbCache* self, const Node* name) {
  return has_category(self, name, STT_DEFINE);
}
bool SymbCache_is_symbol_array_define(const SymbCache* self, const Node* name) {
  return has_category(self, name, STT_ARRAY_DEFINE);
}
bool SymbCache_is_symbol_parameter(const SymbCache* self, const Node* name) {
  return has_category(self, name, STT_PARAMETER);
}
bool SymbCache_is_symbol_function(const SymbCache* self, const Node* name) {
  return has_category(self, name, STT_FUNCTION);
}
bool SymbCache_is_symbol_variable_array(const SymbCache* self, const Node* name) {
  return has_category(self, name, STT_VARIABLE_ARRAY);
}
unsigned SymbCache_get_symbol_category(const SymbCache* self, const Node* name) {
  const Record* r = self->live(name);
  return r == nullptr ? STT_NONE : r->category;
}

const void* symb_cache_last_declared(const SymbCache* self) { return self->last_declared; }

unsigned symb_cache_category_through(const SymbCache* self, const Node* name, const void* record) {
  const auto* r = static_cast<const Record*>(record);
  // (no assert against the look-up: it would cost what the record saves in
  // the tested builds; the table tests hold the two against each other)
  if (r != nullptr && r->name == name) return r->category;
  return SymbCache_get_symbol_category(self, name);
}

unsigned symb_cache_first_in_mask(const SymbCache* self, Node* const* symbols, const void* const* records,
                                  unsigned from, unsigned to, unsigned mask) {
  for (unsigned i = from; i < to; ++i) {
    const Node* s = symbols[i];
    if (s == nullptr) continue;
    if ((symb_cache_category_through(self, s, records[i]) & mask) != 0) return i;
  }
  return to;
}

bool symb_cache_declare_fresh(SymbCache* self, Node* name, unsigned category, void* first, void* second) {
  assert(category != STT_CONSTANT);
  if (self->deferred != nullptr && self->live(name) != nullptr) return false;
  Record*& entry = self->records[name];
  if (entry != nullptr && entry != &removed_marker) return false;
  symb_table_note_change(self->table);
  fill_entry(self, entry, name, category, first, second);
  return true;
}

void symb_cache_prefetch(const SymbCache* self, const Node* name) { self->records.prefetch(name); }

void symb_cache_defer_defines(SymbCache* self, SymbLayer* layer, unsigned layer_first, Node* context,
                              std::unique_ptr<SymbDeferredDefines> defines, bool last_first) {
  self->make_all_deferred();
  const unsigned count = defines->size();
  if (count == 0) return;
  symb_table_note_change(self->table);
  symb_table_note_declaration(self->table);
  const std::size_t needed = std::size_t{self->used} + count;
  if (needed > self->symbols.size()) resize_slots(self, SymbCache_doubled_capacity(self->symbols.size(), needed));
  for (unsigned k = 0; k < count; ++k) {
    self->symbols[self->used + k] = nullptr;
    self->categories[self->used + k] = STT_NONE;
  }
  self->deferred = std::make_unique<Deferred>(Deferred{std::move(defines), layer, context, self->used, layer_first,
                                                       count, 0, last_first, std::vector<bool>(count, false)});
  self->used += count;
  self->counts[count_index(STT_DEFINE)] += static_cast<int>(count);
  self->last_declared = nullptr;
}

void symb_cache_drop_deferred(SymbCache* self, const SymbLayer* layer) {
  if (self->deferred == nullptr || self->deferred->layer != layer) return;
  const unsigned left = self->deferred->count - self->deferred->made;
  self->counts[count_index(STT_DEFINE)] -= static_cast<int>(left);
  // (the run's slots not made stay empty: holes of the declaration order)
  self->holes += static_cast<int>(left);
  symb_layer_forget_deferred(self->deferred->layer, left);
  self->deferred.reset();
}

bool symb_cache_defers_in(const SymbCache* self, const SymbLayer* layer) {
  return self->deferred != nullptr && self->deferred->layer == layer;
}

unsigned SymbCache_get_deferred_made_num(const SymbCache* self) { return self->deferred_made_total; }

void SymbCache_make_deferred(SymbCache* self) { self->make_all_deferred(); }

bool SymbCache_get_symbol_data(const SymbCache* self, const Node* name, unsigned* category, void** first,
                               void** second) {
  const Record* r = self->live(name);
  if (r == nullptr) return false;
  *category = r->category;
  *first = r->first;
  *second = r->second;
  return true;
}

static bool list_has(const SymbCache* self, const NodeSeq* list, bool (*test)(const SymbCache*, const Node*)) {
  for (NodeSeqIter it = NodeSeq_get_first_iter(list); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    if (test(self, NodeSeq_get_elem_at(list, it))) return true;
  }
  return false;
}

bool SymbCache_list_contains_input_var(const SymbCache* self, const NodeSeq* list) {
  return list_has(self, list, SymbCache_is_symbol_input_var);
}
bool SymbCache_list_contains_state_frozen_var(const SymbCache* self, const NodeSeq* list) {
  return list_has(self, list, SymbCache_is_symbol_state_frozen_var);
}
bool SymbCache_list_contains_undeclared_symbol(const SymbCache* self, const NodeSeq* list) {
  return list_has(self, list, [](const SymbCache* c, const Node* n) {
    return !SymbCache_is_symbol_declared(c, n);
  });
}

// ---------------------------------------------------------------------------
// Getters

static Record* record_of(const SymbCache* self, const Node* name) {
  Record* r = self->live(name);
  if (r == nullptr) PELLUM_INVALID_CODE(kSource);
  return r;
}

SymbType* SymbCache_get_var_type(const SymbCache* self, const Node* name) {
  return static_cast<SymbType*>(record_of(self, name)->first);
}
SymbType* SymbCache_get_variable_array_type(const SymbCache* self, const Node* name) {
  return static_cast<SymbType*>(record_of(self, name)->first);
}
Node* SymbCache_get_define_context(const SymbCache* self, const Node* name) {
  return static_cast<Node*>(record_of(self, name)->first);
}
Node* SymbCache_get_array_define_context(const SymbCache* self, const Node* name) {
  return static_cast<Node*>(record_of(self, name)->first);
}
Node* SymbCache_get_actual_parameter_context(const SymbCache* self, const Node* name) {
  return static_cast<Node*>(record_of(self, name)->first);
}
Node* SymbCache_get_function_context(const SymbCache* self, const Node* name) {
  return static_cast<Node*>(record_of(self, name)->first);
}
Node* SymbCache_get_define_body(const SymbCache* self, const Node* name) {
  return static_cast<Node*>(record_of(self, name)->second);
}
Node* SymbCache_get_array_define_body(const SymbCache* self, const Node* name) {
  return static_cast<Node*>(record_of(self, name)->second);
}
Node* SymbCache_get_actual_parameter(const SymbCache* self, const Node* name) {
  return static_cast<Node*>(record_of(self, name)->second);
}
SymbType* SymbCache_get_function_type(const SymbCache* self, const Node* name) {
  return static_cast<SymbType*>(record_of(self, name)->second);
}

Node* SymbCache_get_define_expanded_body(SymbCache* self, Node* name) {
  Record* r = record_of(self, name);
  if (r->memo != nullptr) return r->memo;
  // Records never move, and the expansion declares nothing.
  r->memo = symb_table_expand_define(self->table, name);
  return r->memo;
}

Node* SymbCache_get_actual_parameter_in_context(SymbCache* self, Node* name) {
  Record* r = record_of(self, name);
  if (r->memo == nullptr) {
    r->memo = NodeMgr_find_node(self->nodes, CONTEXT, static_cast<Node*>(r->first),
                                static_cast<Node*>(r->second));
  }
  return r->memo;
}

// ---------------------------------------------------------------------------
// Counts

int SymbCache_get_constants_num(const SymbCache* self) { return self->counts[0]; }
int SymbCache_get_state_vars_num(const SymbCache* self) { return self->counts[1]; }
int SymbCache_get_input_vars_num(const SymbCache* self) { return self->counts[2]; }
int SymbCache_get_frozen_vars_num(const SymbCache* self) { return self->counts[3]; }
int SymbCache_get_defines_num(const SymbCache* self) { return self->counts[4]; }
int SymbCache_get_functions_num(const SymbCache* self) { return self->counts[5]; }
int SymbCache_get_array_defines_num(const SymbCache* self) { return self->counts[6]; }
int SymbCache_get_variable_arrays_num(const SymbCache* self) { return self->counts[7]; }
int SymbCache_get_parameters_num(const SymbCache* self) { return self->counts[8]; }
int SymbCache_get_symbols_num(const SymbCache* self) {
  int sum = 0;
  for (int c : self->counts) sum += c;
  return sum;
}

// ---------------------------------------------------------------------------
// Iteration

// A slot below used that holds no symbol has the category STT_NONE, so a
// walk reads the symbol only where the category may match.
static bool slot_in_mask(const SymbCache* self, unsigned slot, unsigned mask) {
  // (no assert against the look-up: it would cost what the array saves in
  // the tested builds; the table tests hold the two against each other)
  const unsigned category = self->categories[slot];
  if ((category & mask) == 0) return false;
  if (category != kLookUp) return true;
  Node* s = self->symbols[slot];
  return s != nullptr && (SymbCache_get_symbol_category(self, s) & mask) != 0;
}

void SymbCache_gen_iter(const SymbCache* self, SymbTableIter* iter, unsigned mask) {
  if ((mask & STT_DEFINE) != 0 && self->deferred != nullptr) const_cast<SymbCache*>(self)->make_all_deferred();
  *iter = SymbTableIter{0, mask, nullptr, nullptr, nullptr};
  while (iter->index < self->used && !slot_in_mask(self, iter->index, mask)) ++iter->index;
}

void SymbCache_iter_set_filter(const SymbCache* self, SymbTableIter* iter,
                               SymbTableIterFilterFun filter, SymbTable* table, void* arg) {
  iter->filter = filter;
  iter->st = table;
  iter->arg = arg;
  while (iter->index < self->used) {
    if (slot_in_mask(self, iter->index, iter->mask) &&
        (filter == nullptr || filter(table, self->symbols[iter->index], arg))) {
      return;
    }
    ++iter->index;
  }
}

void SymbCache_iter_next(const SymbCache* self, SymbTableIter* iter) {
  if (iter->filter == nullptr) {
    for (++iter->index; iter->index < self->used; ++iter->index)
      if (slot_in_mask(self, iter->index, iter->mask)) return;
    return;
  }
  for (++iter->index; iter->index < self->used; ++iter->index) {
    Node* s = self->symbols[iter->index];
    if (s == nullptr) continue;
    if (iter->filter != nullptr && !iter->filter(iter->st, s, iter->arg)) continue;
    if (slot_in_mask(self, iter->index, iter->mask)) return;
  }
}

bool SymbCache_iter_is_end(const SymbCache* self, const SymbTableIter* iter) {
  return iter->index >= self->used;
}

Node* SymbCache_iter_get_symbol(const SymbCache* self, const SymbTableIter* iter) {
  return self->symbols[iter->index];
}
