// A bounded least-recently-used cache: an OAHash from key to entry plus a
// doubly linked recency list (oldest first). The hash's free function is
// lru_cache_free_entry_fun, whose handling of the leaving entry depends on
// the mode the cache set for the operation in progress.
#include "checker/core/utils/LRUCache.h"

#include "checker/core/utils/error_stops.h"

namespace {
// Keeps at most capacity entries by pairing a hash table with a list ordered by use. Each record
// is both the hash's value and the list node, so a hit finds its place in the list without a
// search. Removal from the hash runs the free callback, which reads the mode to decide the
// record's fate, so the mode has to be set before the hash is touched.
const char* const kSource = "core/utils/LRUCache";

// Settles who deals with the record next: the calling operation still needs it, the callback must
// take it out of the list and delete it, or the whole list is going and only the delete is left.
enum FreeMode { KEEP_RECORD = 0, UNLINK_AND_FREE = 1, FREE_RECORD = 2 };

struct LRUCacheEntry {
  LRUCacheEntry* next;  // towards newer
  LRUCacheEntry* prev;  // towards older
  void* key;
  void* value;
};
}  // namespace

class LRUCache {
 public:
  OAHash hash;  // first, so the cache is also a hash table
  LRUCacheEntry* oldest = nullptr;
  LRUCacheEntry* newest = nullptr;
  unsigned capacity = 0;
  int mode = KEEP_RECORD;
  OAHashFreeFun user_free = nullptr;
  void* user_arg = nullptr;

  void unlink(LRUCacheEntry* e) {
    if (e->prev != nullptr) e->prev->next = e->next; else oldest = e->next;
    if (e->next != nullptr) e->next->prev = e->prev; else newest = e->prev;
    e->next = e->prev = nullptr;
  }
  void append(LRUCacheEntry* e) {
    e->prev = newest;
    e->next = nullptr;
    if (newest != nullptr) newest->next = e; else oldest = e;
    newest = e;
  }
};

namespace {
void lru_cache_free_entry_fun(void* key, void* value, void* arg) {
  (void)key;
  auto* cache = static_cast<LRUCache*>(arg);
  auto* entry = static_cast<LRUCacheEntry*>(value);
  // Runs in every mode and ahead of the deletes below, because it reads key and value from the
  // record.
  if (cache->user_free != nullptr) cache->user_free(entry->key, entry->value, cache->user_arg);
  switch (cache->mode) {
  case KEEP_RECORD: return;
  case UNLINK_AND_FREE:
    cache->unlink(entry);
    delete entry;
    return;
  case FREE_RECORD: delete entry; return;
  default: Utils_stop_invalid_code(kSource, __LINE__, "lru_cache_free_entry_fun");
  }
}
}  // namespace

LRUCache* LRUCache_create(unsigned capacity, OAHashKeyEqFun compare, OAHashKeyHashFun hash,
                          OAHashFreeFun user_free, void* user_arg) {
  auto* self = new LRUCache;
  OAHash_init(&self->hash, compare, hash, lru_cache_free_entry_fun, nullptr);
  self->hash.compare_arg = nullptr;
  self->hash.free_arg = self;
  // With room for at least one entry, a full cache has an oldest record to evict.
  self->capacity = capacity == 0 ? 1 : capacity;
  self->user_free = user_free;
  self->user_arg = user_arg;
  return self;
}

void LRUCache_destroy(LRUCache* self) {
  if (self == nullptr) return;
  self->mode = FREE_RECORD;
  OAHash_deinit(&self->hash);
  delete self;
}

void* LRUCache_lookup(LRUCache* self, const void* key) {
  auto* entry = static_cast<LRUCacheEntry*>(OAHash_lookup(&self->hash, key));
  if (entry == nullptr) return nullptr;
  // Moves the record to the newest end. A stored null value looks the same to the caller as a
  // miss.
  self->unlink(entry);
  self->append(entry);
  return entry->value;
}

int LRUCache_insert(LRUCache* self, const void* key, const void* value) {
  int result = 0;
  auto* entry = static_cast<LRUCacheEntry*>(OAHash_lookup(&self->hash, key));
  if (entry != nullptr) {
    // The record must survive the removal, since it is unlinked and refilled below.
    self->mode = KEEP_RECORD;
    OAHash_remove(&self->hash, key);
    self->unlink(entry);
    result = 1;
  } else if (OAHash_get_size(&self->hash) < self->capacity) {
    entry = new LRUCacheEntry{nullptr, nullptr, nullptr, nullptr};
  } else {
    // With capacity 2 and A, then B inserted, a lookup of A leaves B oldest; inserting C then
    // drops B and reuses its record.
    entry = self->oldest;
    self->mode = KEEP_RECORD;
    OAHash_remove(&self->hash, entry->key);
    self->unlink(entry);
  }
  entry->key = const_cast<void*>(key);
  entry->value = const_cast<void*>(value);
  OAHash_insert(&self->hash, key, entry);
  self->append(entry);
  return result;
}

int LRUCache_remove(LRUCache* self, const void* key) {
  self->mode = UNLINK_AND_FREE;
  const int removed = OAHash_remove(&self->hash, key);
  self->mode = KEEP_RECORD;
  return removed;
}

void LRUCache_clear(LRUCache* self) {
  self->mode = FREE_RECORD;
  OAHash_clear(&self->hash);
  self->mode = KEEP_RECORD;
  // FREE_RECORD deletes records without unlinking them, so both ends would still point at deleted
  // ones.
  self->oldest = self->newest = nullptr;
}

unsigned LRUCache_get_size(const LRUCache* self) { return OAHash_get_size(&self->hash); }

const OAHash* LRUCache_get_hash(const LRUCache* self) { return &self->hash; }

void LRUCache_iter_get(const LRUCache* self, OAHashIter iter, void** key, void** value) {
  void* entry = nullptr;
  OAHash_iter_get(&self->hash, iter, key, &entry);
  // Reading through an iterator leaves the recency order as it was.
  if (value != nullptr) *value = static_cast<LRUCacheEntry*>(entry)->value;
}
