// LRUCache: a bounded cache on top of OAHash that evicts the least recently
// used entry when a new key arrives at a full cache. A lookup hit makes the
// entry the most recently used. Entries leave through the user free function
// (key, value, argument) when one is given.
#pragma once

#include "checker/core/utils/OAHash.h"

class LRUCache;

// capacity must be at least 1.
LRUCache* LRUCache_create(unsigned capacity, OAHashKeyEqFun compare, OAHashKeyHashFun hash,
                          OAHashFreeFun user_free, void* user_arg);
void LRUCache_destroy(LRUCache* self);
void* LRUCache_lookup(LRUCache* self, const void* key);
// 1 when the key was present (old value leaves, entry becomes the newest), 0
// when added.
int LRUCache_insert(LRUCache* self, const void* key, const void* value);
int LRUCache_remove(LRUCache* self, const void* key);
void LRUCache_clear(LRUCache* self);
unsigned LRUCache_get_size(const LRUCache* self);
// The underlying table, for iteration with OAHash_iter_first/next/is_end.
const OAHash* LRUCache_get_hash(const LRUCache* self);
// Like OAHash_iter_get, giving the cached value.
void LRUCache_iter_get(const LRUCache* self, OAHashIter iter, void** key, void** value);
