// The symbol table: layers in lookup order, layer classes, kind tests and
// data getters answered by the shared cache, fresh and determinization
// names, table iterators, triggers and the handled memo hashes.
#include "checker/core/compile/symb_table/SymbTable.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/symbTableInt.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/error_stops.h"

namespace {
constexpr const char* kSource = "core/compile/symb_table/SymbTable";
// Fresh names are numbered by one counter for the whole process.
int fresh_symbol_counter = 0;
// Every state of every table gets its own stamp from this counter.
unsigned long long state_stamp_counter = 0;
}  // namespace

// Central object of the symbol table. It owns the layers, the layer classes, the cache, the type
// checker and the memo hashes. Questions about a symbol's kind and data go to the cache, while
// questions about which layer holds it walk the layer list. Changes to layers and classes renew
// state_stamp, which tells SymbTable_shared_copy whether an earlier copy can still be handed out.
// Instances are made by SymbTable_create and end in finalize, which deletes the object itself.
class SymbTable : public EnvObject {
 public:
  explicit SymbTable(PellumEnv* env) : EnvObject(env) {}
  void finalize(void* arg) override;

  // These six service pointers are borrowed from the environment: finalize releases none of them,
  // so they have to outlive the table.
  OptsHandler* opts = nullptr;
  StreamMgr* streams = nullptr;
  NodeMgr* nodes = nullptr;
  MasterPrinter* printer = nullptr;
  UStringMgr* strings = nullptr;
  Logger* logger = nullptr;
  // Owned. Each layer is created with a pointer to this cache, so one cache answers for the
  // symbols of all layers.
  SymbCache* cache = nullptr;
  // Memo of symbol categories. Reach it through symb_table_get_category_memo, which empties it
  // first when it is stale; reading the field directly would skip that step.
  hash_ptr categories = nullptr;
  // Set when a removal or a change of kind made the category memo stale.
  bool categories_stale = false;
  // Set when a category memoised since the memo was last emptied read a
  // name that was not declared: a declaration makes the memo stale.
  bool categories_read_undeclared = false;
  // Numbers the layers created without a name. It belongs to this table, unlike the process-wide
  // counter for fresh symbols.
  int temp_layer_counter = 0;
  // Kept in lookup order: first_layer_holding returns the first match, so a position in this
  // vector decides which layer wins. SymbTable_create_layer finds the position for each new layer.
  std::vector<SymbLayer*> layers;
  // Layer names grouped by class. Both the vectors and the strdup'ed strings in them are owned
  // here and freed in finalize. The lists hold names, not layer pointers, so removing or renaming
  // a layer has to update them too.
  std::map<std::string, SymbTableClassNames*> classes;
  // The keys of classes in order of creation, which the sorted map does not preserve.
  // SymbTable_get_class_of_layer searches in this order. Every name here must have an entry in
  // classes, since the loops over it dereference the list without a null test.
  std::vector<std::string> class_names;
  // Tells whether a default class is set; the content of default_class is not consulted for that.
  bool has_default_class = false;
  std::string default_class;
  // Index from name to layer, to be kept in step with layers whenever a layer is created, removed
  // or renamed.
  std::map<std::string, SymbLayer*> layers_by_name;
  unsigned det_counter = 0;
  TypeChecker* checker = nullptr;
  // The single lookup object that SymbTable_resolve_symbol reuses for each call.
  SymbLookup* lookup = nullptr;
  // Memo hashes registered by name through SymbTable_get_handled_hash; the table owns them and
  // frees them in finalize.
  std::map<std::string, hash_ptr> handled_hashes;
  // How each handled hash releases its entries (null: nothing to release).
  std::map<std::string, ASSOC_FOREACH_FN> handled_free_fns;
  // The stamp of the current layers, classes and symbols.
  unsigned long long state_stamp = ++state_stamp_counter;
  // The copy handed out for the state stamped copy_stamp, while someone holds it.
  std::weak_ptr<SymbTable> shared_copy;
  // Stamps are handed out from 1 upwards, so the initial 0 matches no state and the first request
  // for a shared copy makes one.
  unsigned long long copy_stamp = 0;

  bool verbose(int n) const { return opt_verbose_level_above(opts, n); }
  // Maps a null class name to the default class, or to null when there is none. The pointer for
  // the default points into default_class, so it does not survive a change of the default.
  const char* class_or_default(const char* class_name) const {
    if (class_name != nullptr) return class_name;
    return has_default_class ? default_class.c_str() : nullptr;
  }
};

// Empties the memo lazily: marking it stale only sets a flag, so a thousand removals in a row cost
// one assoc_clear at the next read. Both flags are reset together, because an empty memo holds no
// category that was computed from an undeclared name.
hash_ptr symb_table_get_category_memo(SymbTable* self) {
  if (self->categories_stale) {
    assoc_clear(self->categories);
    self->categories_stale = false;
    self->categories_read_undeclared = false;
  }
  return self->categories;
}

void symb_table_forget_categories(SymbTable* self) {
  if (self != nullptr) self->categories_stale = true;
}

// To be called while a category is being computed, when a name it reads turns out to be
// undeclared. Without this mark a later declaration of that name would leave the memoised category
// in place.
void symb_table_note_undeclared_in_category(SymbTable* self) { self->categories_read_undeclared = true; }

// A declaration can only alter categories that depended on a name being undeclared. If none was
// recorded, the memo survives, so declaring many symbols in sequence does not throw it away each
// time.
void symb_table_note_declaration(SymbTable* self) {
  if (self != nullptr && self->categories_read_undeclared) self->categories_stale = true;
}

// Takes a new stamp from the process-wide counter instead of adding one to the table's own, so two
// tables never carry the same stamp. Any change that a copy should reflect must come through here,
// or SymbTable_shared_copy will keep handing out the older copy.
void symb_table_note_change(SymbTable* self) {
  if (self != nullptr) self->state_stamp = ++state_stamp_counter;
}

// Tears the table down in an order that respects the links between the parts: the type checker,
// which was created from this table, goes first, and the layers go before the cache they were
// given. The triggers registered in the cache hold pointers to the handled hashes, so these are
// freed after it. Nothing may touch a member after the final delete.
void SymbTable::finalize(void* /*arg*/) {
  TypeChecker_destroy(checker);
  for (auto& [name, names] : classes) {
    for (char* s : *names) std::free(s);
    delete names;
  }
  for (SymbLayer* l : layers) symb_layer_free(l);
  SymbCache_destroy(cache);
  assoc_free(categories);
  SymbLookup_destroy(lookup);
  for (auto& [name, hash] : handled_hashes) {
    // The entries a memo owns go with it, as a remove trigger would drop them.
    auto fn = handled_free_fns.find(name);
    // assoc_free is given only the hash, so entries that own memory have to be released through
    // the function registered with the hash beforehand.
    if (fn != handled_free_fns.end() && fn->second != nullptr) assoc_foreach(hash, fn->second, nullptr);
    assoc_free(hash);
  }
  delete this;
}

// The services are fetched before the cache and the type checker are built, since both receive
// this table and may use it. The type checker comes last, when the cache, the memo and the lookup
// object are in place.
SymbTable* SymbTable_create(PellumEnv* env) {
  auto* self = new SymbTable(env);
  self->opts = PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER);
  self->streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  self->nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  self->printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  self->strings = PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER);
  self->logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  self->cache = SymbCache_create(self, env);
  self->categories = new_assoc();
  self->lookup = SymbLookup_create();
  self->checker = TypeChecker_create(self);
  return self;
}

void SymbTable_destroy(SymbTable* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}

// Returns a copy that several holders can share as long as the table does not change. The table
// keeps only a weak reference, so the copy dies with its last holder and the next request builds
// another. For example, two calls at stamp 12 give the same copy if the first is still held; after
// a change to stamp 13 the next call makes a new one, while earlier holders keep theirs.
std::shared_ptr<SymbTable> SymbTable_shared_copy(SymbTable* self) {
  std::shared_ptr<SymbTable> copy = self->copy_stamp == self->state_stamp ? self->shared_copy.lock() : nullptr;
  if (copy == nullptr) {
    // SymbTable_destroy is the deleter because a table has to end through finalize, which releases
    // what it owns.
    copy = std::shared_ptr<SymbTable>(SymbTable_copy(self, nullptr), SymbTable_destroy);
    self->shared_copy = copy;
    self->copy_stamp = self->state_stamp;
  }
  return copy;
}

PellumEnv* SymbTable_get_environment(const SymbTable* self) { return self->environment(); }

// ---------------------------------------------------------------------------
// Layers

SymbLayer* SymbTable_create_layer(SymbTable* self, const char* name, int policy) {
  // The prefix has 12 characters and an int prints as at most 11, so 50 bytes hold any generated
  // name with its terminator.
  char buffer[50];
  if (name == nullptr) {
    const int n = std::snprintf(buffer, sizeof buffer, "__TempLayer_%d", self->temp_layer_counter);
    PELLUM_CHECK_SNPRINTF(n, sizeof buffer, kSource);
    ++self->temp_layer_counter;
    name = buffer;
  }
  SymbLayer* layer = SymbLayer_create(name, policy, self->cache);
  // The new layer goes in front of the first layer that SymbLayer_must_insert_before says it has
  // to precede, or at the end if there is none. Layers already present keep their relative order.
  auto pos = self->layers.begin();
  for (; pos != self->layers.end(); ++pos) {
    if (SymbLayer_must_insert_before(layer, *pos)) break;
  }
  self->layers.insert(pos, layer);
  self->layers_by_name[name] = layer;
  symb_table_note_change(self);
  if (self->verbose(3)) Logger_log(self->logger, "SymbTable: created new layer '%s'\n", name);
  return layer;
}

// Frees and erases the first match only. That is enough because SymbTable_add_layer_to_class does
// not add a name that the class already lists.
static void remove_name_from_class(SymbTableClassNames* names, const char* layer_name) {
  for (auto it = names->begin(); it != names->end(); ++it) {
    if (std::strcmp(*it, layer_name) != 0) continue;
    std::free(*it);
    names->erase(it);
    return;
  }
}

void SymbTable_remove_layer(SymbTable* self, SymbLayer* layer) {
  const char* name = SymbLayer_get_name(layer);
  symb_table_note_change(self);
  if (self->verbose(3)) {
    Logger_log(self->logger, "SymbTable: destroying layer '%s'\n", name != nullptr ? name : "");
  }
  // The classes are updated first, while the layer and its name still exist; a name left in a
  // class would refer to no layer.
  if (name != nullptr) {
    for (const std::string& c : self->class_names) remove_name_from_class(self->classes[c], name);
  }
  auto it = std::find(self->layers.begin(), self->layers.end(), layer);
  // A layer that is not in this table is not destroyed here.
  if (it == self->layers.end()) return;
  self->layers.erase(it);
  if (name != nullptr) {
    auto entry = self->layers_by_name.find(name);
    // The index entry is dropped only if it refers to this very layer. Creating a second layer
    // under the same name redirects the entry to the newer one, which must stay reachable when the
    // older is removed.
    if (entry != self->layers_by_name.end() && entry->second == layer) {
      self->layers_by_name.erase(entry);
    }
  }
  // Last on purpose: name was obtained from the layer and is used up to this point.
  SymbLayer_destroy(layer);
}

// Replaces the name in the classes, in the layer and in the index. The position in layers is
// unchanged, so lookup order stays as it was. An unknown old name leaves everything untouched.
void SymbTable_rename_layer(SymbTable* self, const char* old_name, const char* new_name) {
  SymbLayer* layer = SymbTable_get_layer(self, old_name);
  if (layer == nullptr) return;
  symb_table_note_change(self);
  // The caller's pointer may refer to a string that this function releases, such as one taken from
  // a class list, so the old name is copied before any of them is freed.
  const std::string old_copy = old_name;
  for (const std::string& c : self->class_names) {
    for (char*& s : *self->classes[c]) {
      if (std::strcmp(s, old_copy.c_str()) != 0) continue;
      std::free(s);
      s = strdup(new_name);
      break;
    }
  }
  SymbLayer_set_name(layer, new_name);
  self->layers_by_name.erase(old_copy);
  self->layers_by_name[new_name] = layer;
  if (self->verbose(3)) {
    Logger_log(self->logger, "SymbTable: renamed layer '%s' to '%s'\n", old_copy.c_str(), new_name);
  }
}

SymbLayer* SymbTable_get_layer(const SymbTable* self, const char* name) {
  if (name == nullptr) return nullptr;
  auto it = self->layers_by_name.find(name);
  return it == self->layers_by_name.end() ? nullptr : it->second;
}

bool SymbTable_has_layer(const SymbTable* self, const char* name) {
  return SymbTable_get_layer(self, name) != nullptr;
}

const std::vector<SymbLayer*>& SymbTable_get_layers(const SymbTable* self) { return self->layers; }

// ---------------------------------------------------------------------------
// Classes

SymbTableClassNames* SymbTable_create_layer_class(SymbTable* self, const char* class_name) {
  // Null selects the default class. An existing class is returned as it is, so calling this again
  // is harmless and adds no second entry to class_names.
  class_name = self->class_or_default(class_name);
  if (class_name == nullptr) {
    // The lookup below needs a real name, so control must not come back from this call.
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(self->environment(), ENV_ERROR_MANAGER),
                            "SymbTable: no layer class given and no default class set");
  }
  auto it = self->classes.find(class_name);
  if (it != self->classes.end()) return it->second;
  symb_table_note_change(self);
  auto* names = new SymbTableClassNames();
  self->classes[class_name] = names;
  self->class_names.emplace_back(class_name);
  return names;
}

// Creates the class if needed and adds the name once; a repeated call changes neither the list nor
// the stamp. Whether a layer of that name exists is not tested, so a class may list a layer before
// it is created.
void SymbTable_add_layer_to_class(SymbTable* self, const char* layer_name, const char* class_name) {
  SymbTableClassNames* names = SymbTable_create_layer_class(self, class_name);
  for (const char* s : *names) {
    if (std::strcmp(s, layer_name) == 0) return;
  }
  symb_table_note_change(self);
  // The class keeps its own copy of the name. It is released with free when the name is removed or
  // replaced, or in finalize, so it has to come from malloc-style allocation.
  names->push_back(strdup(layer_name));
  if (self->verbose(3)) {
    Logger_log(self->logger, "SymbTable: Added layer '%s' to class ", layer_name);
    Logger_log(self->logger, "'%s'\n", self->class_or_default(class_name));
  }
}

void SymbTable_remove_layer_from_class(SymbTable* self, const char* layer_name,
                                       const char* class_name) {
  SymbTableClassNames* names = SymbTable_get_class_layer_names(self, class_name);
  symb_table_note_change(self);
  if (names != nullptr) remove_name_from_class(names, layer_name);
}

bool SymbTable_layer_class_exists(const SymbTable* self, const char* class_name) {
  class_name = self->class_or_default(class_name);
  return class_name != nullptr && self->classes.count(class_name) != 0;
}

// Hands out the live list, not a copy: it stays owned by the table, and changes made to it
// directly bypass the state stamp. Null means that the class does not exist or that no default is
// set.
SymbTableClassNames* SymbTable_get_class_layer_names(SymbTable* self, const char* class_name) {
  class_name = self->class_or_default(class_name);
  if (class_name == nullptr) return nullptr;
  auto it = self->classes.find(class_name);
  return it == self->classes.end() ? nullptr : it->second;
}

bool SymbTable_class_contains_layer(SymbTable* self, const char* layer_name,
                                    const char* class_name) {
  SymbTableClassNames* names = SymbTable_get_class_layer_names(self, class_name);
  if (names == nullptr) return false;
  for (const char* s : *names) {
    if (std::strcmp(s, layer_name) == 0) return true;
  }
  return false;
}

// A layer may be listed in several classes; the class created earliest is the one reported. The
// returned pointer belongs to the table.
const char* SymbTable_get_class_of_layer(const SymbTable* self, const char* layer_name) {
  for (const std::string& c : self->class_names) {
    for (const char* s : *self->classes.at(c)) {
      if (std::strcmp(s, layer_name) == 0) return c.c_str();
    }
  }
  return nullptr;
}

// Records the name only. The class itself comes into being at the first
// SymbTable_create_layer_class that uses it, so until then SymbTable_layer_class_exists answers
// false for it. Passing null removes the default.
void SymbTable_set_default_layers_class_name(SymbTable* self, const char* class_name) {
  symb_table_note_change(self);
  self->has_default_class = class_name != nullptr;
  self->default_class = class_name != nullptr ? class_name : "";
  if (class_name != nullptr && self->verbose(3)) {
    Logger_log(self->logger, "SymbTable: default layers class set to '%s'\n", class_name);
  }
}

const char* SymbTable_get_default_layers_class_name(const SymbTable* self) {
  return self->has_default_class ? self->default_class.c_str() : nullptr;
}

// ---------------------------------------------------------------------------
// Names

static Node* top_level_name(SymbTable* self, const char* text) {
  // Builds a name with an empty context: for the text x1 the result is a DOT node with null on the
  // left and the ATOM x1 on the right. Generated names need this shape to be compared with
  // declared ones.
  Node* atom = NodeMgr_find_node(self->nodes, ATOM,
                                 node_from_ptr(UStringMgr_find_string(self->strings, text)), nullptr);
  return NodeMgr_find_node(self->nodes, DOT, nullptr, atom);
}

// Returns a name that is not declared at the time of the call, without declaring it. The counter
// advances on every attempt, so a later call does not repeat a name even if the first was never
// declared. With prefix v, the counter at 7 and v7 already declared, the result is v8 and the
// counter ends at 9.
Node* SymbTable_get_fresh_symbol(SymbTable* self, const char* prefix) {
  if (prefix == nullptr) prefix = "__fresh_var_";
  // An int takes at most 11 characters and the terminator one more, so 16 extra bytes suffice for
  // any prefix.
  const std::size_t size = std::strlen(prefix) + 16;
  std::string buffer(size, '\0');
  for (;;) {
    const int n = std::snprintf(buffer.data(), size, "%s%d", prefix, fresh_symbol_counter);
    PELLUM_CHECK_SNPRINTF(n, size, kSource);
    ++fresh_symbol_counter;
    Node* name = top_level_name(self, buffer.c_str());
    if (!SymbTable_is_symbol_declared(self, name)) return name;
  }
}

// Works like SymbTable_get_fresh_symbol, but counts per table: the sequence is __det_0, __det_1
// and so on, skipping declared names. Two tables can therefore hand out the same name.
Node* SymbTable_get_determinization_var_name(SymbTable* self) {
  char buffer[16];
  for (;;) {
    const int n = std::snprintf(buffer, sizeof buffer, "%s%u", "__det_", self->det_counter);
    ++self->det_counter;
    PELLUM_CHECK_SNPRINTF(n, sizeof buffer, kSource);
    Node* name = top_level_name(self, buffer);
    if (!SymbTable_is_symbol_declared(self, name)) return name;
  }
}

// The result is the table's own lookup object, which the next call uses again. Read what you need
// before resolving another name, and do not destroy it.
SymbLookup* SymbTable_resolve_symbol(SymbTable* self, Node* name, Node* context) {
  SymbLookup_resolve(self->lookup, self, name, context);
  return self->lookup;
}

// ---------------------------------------------------------------------------
// Kind tests, layers and data of a symbol

bool SymbTable_is_symbol_declared(const SymbTable* self, const Node* name) {
  return SymbCache_is_symbol_declared(self->cache, name);
}
bool SymbTable_is_symbol_constant(const SymbTable* self, const Node* name) {
  return SymbCache_is_symbol_constant(self->cache, name);
}
bool SymbTable_is_symbol_state_var(const SymbTable* self, const Node* name) {
  return SymbCache_is_symbol_state_var(self->cache, name);
}
bool SymbTable_is_symbol_frozen_var(const SymbTable* self, const Node* name) {
  return SymbCache_is_symbol_frozen_var(self->cache, name);
}
bool SymbTable_is_symbol_input_var(const SymbTable* self, const Node* name) {
  return SymbCache_is_symbol_input_var(self->cache, name);
}
bool SymbTable_is_symbol_state_frozen_var(const SymbTable* self, const Node* name) {
  return SymbCache_is_symbol_state_frozen_var(self->cache, name);
}
bool SymbTable_is_symbol_var(const SymbTable* self, const Node* name) {
  return SymbCache_is_symbol_var(self->cache, name);
}
bool SymbTable_is_symbol_define(const SymbTable* self, const Node* name) {
  return SymbCache_is_symbol_define(self->cache, name);
}
bool SymbTable_is_symbol_array_define(const SymbTable* self, const Node* name) {
  return SymbCache_is_symbol_array_define(self->cache, name);
}
bool SymbTable_is_symbol_variable_array(const SymbTable* self, const Node* name) {
  return SymbCache_is_symbol_variable_array(self->cache, name);
}
bool SymbTable_is_symbol_parameter(const SymbTable* self, const Node* name) {
  return SymbCache_is_symbol_parameter(self->cache, name);
}
bool SymbTable_is_symbol_function(const SymbTable* self, const Node* name) {
  return SymbCache_is_symbol_function(self->cache, name);
}

// Scans in lookup order and tests presence only, not the kind of symbol. The getters below check
// the kind in the cache first, so the scan is skipped for a symbol of the wrong kind; asking for
// the variable layer of a define gives null.
static SymbLayer* first_layer_holding(const SymbTable* self, const Node* name) {
  for (SymbLayer* l : self->layers) {
    if (SymbLayer_is_symbol_in_layer(l, name)) return l;
  }
  return nullptr;
}

SymbLayer* SymbTable_get_symbol_layer(const SymbTable* self, const Node* name) {
  return SymbTable_is_symbol_declared(self, name) ? first_layer_holding(self, name) : nullptr;
}
SymbLayer* SymbTable_get_variable_layer(const SymbTable* self, const Node* name) {
  return SymbTable_is_symbol_var(self, name) ? first_layer_holding(self, name) : nullptr;
}
SymbLayer* SymbTable_get_define_layer(const SymbTable* self, const Node* name) {
  return SymbTable_is_symbol_define(self, name) ? first_layer_holding(self, name) : nullptr;
}
SymbLayer* SymbTable_get_function_layer(const SymbTable* self, const Node* name) {
  return SymbTable_is_symbol_function(self, name) ? first_layer_holding(self, name) : nullptr;
}

// Fetches category and data in one cache query. The two untyped pointers mean different things by
// category: for a variable the first is its type, for a define the first is the context and the
// second the body. The casts must therefore follow the category test. Other kinds get only the
// category, and an undeclared name yields the default-constructed entry.
SymbTableEntry SymbTable_get_entry(const SymbTable* self, const Node* name) {
  SymbTableEntry entry;
  unsigned category = STT_NONE;
  void* first = nullptr;
  void* second = nullptr;
  if (!SymbCache_get_symbol_data(self->cache, name, &category, &first, &second)) return entry;
  assert(category != STT_NONE && "SymbTable_get_entry: a declared symbol without a category");
  entry.category = category;
  if (entry.is_var()) entry.type = static_cast<SymbType*>(first);
  if (entry.is_define()) {
    entry.context = static_cast<Node*>(first);
    entry.body = static_cast<Node*>(second);
  }
  return entry;
}

SymbType* SymbTable_get_var_type(const SymbTable* self, const Node* name) {
  return SymbCache_get_var_type(self->cache, name);
}
SymbType* SymbTable_get_variable_array_type(const SymbTable* self, const Node* name) {
  return SymbCache_get_variable_array_type(self->cache, name);
}
Node* SymbTable_get_define_body(const SymbTable* self, const Node* name) {
  return SymbCache_get_define_body(self->cache, name);
}
Node* SymbTable_get_define_context(const SymbTable* self, const Node* name) {
  return SymbCache_get_define_context(self->cache, name);
}
Node* SymbTable_get_define_expanded_body(SymbTable* self, Node* name) {
  return SymbCache_get_define_expanded_body(self->cache, name);
}
Node* SymbTable_get_array_define_body(const SymbTable* self, const Node* name) {
  return SymbCache_get_array_define_body(self->cache, name);
}
Node* SymbTable_get_array_define_context(const SymbTable* self, const Node* name) {
  return SymbCache_get_array_define_context(self->cache, name);
}

// Rebuilds the nested array structure and flattens only its elements. CONS and ARRAY_DEF nodes are
// copied with both sides expanded, and null ends a list. For CONS(a, CONS(b, null)) the result has
// the same shape, with a and b each flattened in the given context.
static Node* expand_array_body(SymbTable* self, Node* body, Node* context) {
  if (body == nullptr) return nullptr;
  const int t = node_get_type(body);
  if (t == CONS || t == ARRAY_DEF) {
    return NodeMgr_find_node(self->nodes, t, expand_array_body(self, node_get_left(body), context),
                             expand_array_body(self, node_get_right(body), context));
  }
  return symb_table_flatten_expr(self, body, context, false);
}

// The expansion is done again on each call, as nothing here stores the result; hold on to it if it
// is needed repeatedly.
Node* SymbTable_get_array_define_expanded_body(SymbTable* self, Node* name) {
  return expand_array_body(self, SymbTable_get_array_define_body(self, name),
                           SymbTable_get_array_define_context(self, name));
}
Node* SymbTable_get_actual_parameter(const SymbTable* self, const Node* name) {
  return SymbCache_get_actual_parameter(self->cache, name);
}
Node* SymbTable_get_actual_parameter_context(const SymbTable* self, const Node* name) {
  return SymbCache_get_actual_parameter_context(self->cache, name);
}
Node* SymbTable_get_actual_parameter_in_context(SymbTable* self, Node* name) {
  return SymbCache_get_actual_parameter_in_context(self->cache, name);
}
Node* SymbTable_get_function_context(const SymbTable* self, const Node* name) {
  return SymbCache_get_function_context(self->cache, name);
}
SymbType* SymbTable_get_function_type(const SymbTable* self, const Node* name) {
  return SymbCache_get_function_type(self->cache, name);
}
FunctionType* SymbTable_get_function_signature(const SymbTable* self, const Node* name) {
  return SymbType_get_function_type(SymbTable_get_function_type(self, name));
}

// ---------------------------------------------------------------------------
// Counts

int SymbTable_get_symbols_num(const SymbTable* self) { return SymbCache_get_symbols_num(self->cache); }
unsigned SymbTable_get_deferred_defines_made(const SymbTable* self) {
  return SymbCache_get_deferred_made_num(self->cache);
}
int SymbTable_get_constants_num(const SymbTable* self) { return SymbCache_get_constants_num(self->cache); }
int SymbTable_get_state_vars_num(const SymbTable* self) { return SymbCache_get_state_vars_num(self->cache); }
int SymbTable_get_frozen_vars_num(const SymbTable* self) { return SymbCache_get_frozen_vars_num(self->cache); }
int SymbTable_get_input_vars_num(const SymbTable* self) { return SymbCache_get_input_vars_num(self->cache); }
int SymbTable_get_vars_num(const SymbTable* self) {
  return SymbTable_get_state_vars_num(self) + SymbTable_get_input_vars_num(self) +
         SymbTable_get_frozen_vars_num(self);
}
int SymbTable_get_defines_num(const SymbTable* self) { return SymbCache_get_defines_num(self->cache); }
int SymbTable_get_array_defines_num(const SymbTable* self) {
  return SymbCache_get_array_defines_num(self->cache);
}
int SymbTable_get_parameters_num(const SymbTable* self) { return SymbCache_get_parameters_num(self->cache); }
int SymbTable_get_functions_num(const SymbTable* self) { return SymbCache_get_functions_num(self->cache); }
bool SymbTable_contains_variable_arrays(const SymbTable* self) {
  return SymbCache_get_variable_arrays_num(self->cache) > 0;
}

bool SymbTable_list_contains_input_var(const SymbTable* self, const NodeSeq* list) {
  return SymbCache_list_contains_input_var(self->cache, list);
}
bool SymbTable_list_contains_state_frozen_var(const SymbTable* self, const NodeSeq* list) {
  return SymbCache_list_contains_state_frozen_var(self->cache, list);
}
bool SymbTable_list_contains_undeclared_symbol(const SymbTable* self, const NodeSeq* list) {
  return SymbCache_list_contains_undeclared_symbol(self->cache, list);
}

// ---------------------------------------------------------------------------
// Iteration

void SymbTable_gen_iter(const SymbTable* self, SymbTableIter* iter, unsigned mask) {
  SymbCache_gen_iter(self->cache, iter, mask);
}
// The table itself is passed along with arg, so that the filter can query symbols while the cache
// runs it.
void SymbTable_iter_set_filter(SymbTable* self, SymbTableIter* iter, SymbTableIterFilterFun filter,
                               void* arg) {
  SymbCache_iter_set_filter(self->cache, iter, filter, self, arg);
}
bool SymbTable_iter_is_end(const SymbTable* self, const SymbTableIter* iter) {
  return SymbCache_iter_is_end(self->cache, iter);
}
void SymbTable_iter_next(const SymbTable* self, SymbTableIter* iter) {
  SymbCache_iter_next(self->cache, iter);
}
Node* SymbTable_iter_get_symbol(const SymbTable* self, const SymbTableIter* iter) {
  return SymbCache_iter_get_symbol(self->cache, iter);
}
// Takes the iterator by value: the caller's iterator does not move, and collection starts from its
// current position instead of from the first symbol. Any filter set on the iterator goes with the
// copy.
NodeSeq* SymbTable_iter_to_list(const SymbTable* self, SymbTableIter iter) {
  NodeSeq* res = NodeSeq_create();
  for (; !SymbTable_iter_is_end(self, &iter); SymbTable_iter_next(self, &iter)) {
    NodeSeq_append(res, SymbTable_iter_get_symbol(self, &iter));
  }
  return res;
}
Set* SymbTable_iter_to_set(const SymbTable* self, SymbTableIter iter) {
  Set_t res = Set_make_empty();
  for (; !SymbTable_iter_is_end(self, &iter); SymbTable_iter_next(self, &iter)) {
    // Set_add_member returns the resulting set, which has to replace the old value.
    res = Set_add_member(res, SymbTable_iter_get_symbol(self, &iter));
  }
  return res;
}
// Walks the remaining symbols on a copy, so the cost is linear and the caller can still iterate
// afterwards.
unsigned SymbTable_iter_count(const SymbTable* self, SymbTableIter iter) {
  unsigned n = 0;
  for (; !SymbTable_iter_is_end(self, &iter); SymbTable_iter_next(self, &iter)) ++n;
  return n;
}
// The iterator moves on only after fn returns, so fn runs while it still stands on the current
// symbol. Symbols are selected by mask alone, with no filter.
void SymbTable_foreach(SymbTable* self, unsigned mask, SymbTableForeachFun fn, void* arg) {
  SymbTableIter iter;
  for (SymbTable_gen_iter(self, &iter, mask); !SymbTable_iter_is_end(self, &iter);
       SymbTable_iter_next(self, &iter)) {
    fn(self, SymbTable_iter_get_symbol(self, &iter), arg);
  }
}

// ---------------------------------------------------------------------------
// Triggers and handled hashes

void SymbTable_add_trigger(SymbTable* self, SymbTableTriggerFun trigger, int action, void* arg,
                           bool must_free_arg) {
  SymbCache_add_trigger(self->cache, trigger, action, arg, must_free_arg);
}

void SymbTable_remove_trigger(SymbTable* self, SymbTableTriggerFun trigger, int action) {
  SymbCache_remove_trigger(self->cache, trigger, action);
}

// Returns the memo hash registered under name, creating it on first use and tying it to symbol
// changes through the given triggers. Later calls with the same name return the existing hash and
// ignore all other arguments, so users of one name must agree on them. The hash remains owned by
// the table.
hash_ptr SymbTable_get_handled_hash(SymbTable* self, const char* name, ASSOC_COMPARE_FN compare,
                                    ASSOC_HASH_FN hash, ASSOC_FOREACH_FN free_fn,
                                    SymbTableTriggerFun add_trigger,
                                    SymbTableTriggerFun remove_trigger,
                                    SymbTableTriggerFun redeclare_trigger) {
  auto it = self->handled_hashes.find(name);
  if (it != self->handled_hashes.end()) return it->second;
  hash_ptr table = compare != nullptr || hash != nullptr ? new_assoc_with_params(compare, hash)
                                                          : new_assoc();
  self->handled_hashes[name] = table;
  self->handled_free_fns[name] = free_fn;
  if (add_trigger != nullptr) {
    // The trigger receives the bare hash as its argument, with must_free_arg false, because
    // handled_hashes already owns it.
    SymbTable_add_trigger(self, add_trigger, ST_TRIGGER_SYMBOL_ADD, table, false);
  }
  if (remove_trigger != nullptr) {
    // A remove trigger also needs the release function, so it receives a pair instead of the bare
    // hash. A function written for one of the other two actions would misread this argument. The
    // pair is handed over with must_free_arg true; the hash it points to is not part of that.
    auto* pair = static_cast<SymbTableHandledHash*>(std::malloc(sizeof(SymbTableHandledHash)));
    pair->hash = table;
    pair->free_fn = free_fn;
    SymbTable_add_trigger(self, remove_trigger, ST_TRIGGER_SYMBOL_REMOVE, pair, true);
  }
  if (redeclare_trigger != nullptr) {
    SymbTable_add_trigger(self, redeclare_trigger, ST_TRIGGER_SYMBOL_REDECLARE, table, false);
  }
  return table;
}

// Ready-made remove trigger that drops the whole memo, whichever symbol was removed, since any
// entry may depend on it. It expects the pair built by SymbTable_get_handled_hash, so it does not
// fit the add or redeclare actions.
void SymbTable_clear_handled_hash(SymbTable* /*self*/, Node* /*symbol*/, int /*action*/, void* arg) {
  auto* pair = static_cast<SymbTableHandledHash*>(arg);
  if (assoc_get_size(pair->hash) == 0) return;
  if (pair->free_fn != nullptr) {
    // No assoc_clear follows on this path: taking the entries out of the hash is left to free_fn,
    // as assoc_foreach applies it to them.
    assoc_foreach(pair->hash, pair->free_fn, nullptr);
  } else {
    assoc_clear(pair->hash);
  }
}

// The checker remains owned by the table and is destroyed with it.
TypeChecker* SymbTable_get_type_checker(const SymbTable* self) { return self->checker; }
