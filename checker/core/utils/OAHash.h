// OAHash: open-addressing hash table with caller-defined keys.
//
// The probe sequence and growth policy are those of the classic dictionary
// algorithm (Python's dict): slot i = h & mask, then i = 5i + 1 + perturb,
// perturb >>= 5; removed entries become dummies; the table is rebuilt when
// two thirds are filled (x4 while below 50001 entries, x2 after). The first 8
// entries live inside the record, so small tables never allocate. Lookups of
// an identical key pointer never call compare, a stored hash is compared
// before compare is called, and rehashing never calls compare.
//
// Keys can be neither null nor (void*)-1. Keys and values are not owned:
// they leave the table through the free function, when one is given.
#pragma once

#include <cstdint>

// compare (stored key, searched key, argument) -> non-zero when equal.
typedef int (*OAHashKeyEqFun)(const void* k1, const void* k2, void* arg);
// hash (key, argument) -> 32-bit hash.
typedef std::uint32_t (*OAHashKeyHashFun)(const void* key, void* arg);
// free (key, value, argument): called when an entry leaves the table.
typedef void (*OAHashFreeFun)(void* key, void* value, void* arg);

struct OAHashEntry {
  std::uint32_t hash;
  void* key;
  void* value;
};

inline constexpr unsigned OA_HASH_INLINE_SIZE = 8;

class OAHash {
 public:
  unsigned fill = 0;  // live + dummy entries
  unsigned used = 0;  // live entries
  unsigned mask = OA_HASH_INLINE_SIZE - 1;
  OAHashEntry* table = nullptr;
  OAHashEntry small_table[OA_HASH_INLINE_SIZE] = {};
  void* compare_arg = nullptr;
  void* free_arg = nullptr;
  OAHashKeyEqFun compare = nullptr;
  OAHashKeyHashFun hash = nullptr;
  OAHashFreeFun free_fun = nullptr;
};

typedef unsigned OAHashIter;

// arg is passed to compare, hash and free.
OAHash* OAHash_create(OAHashKeyEqFun compare, OAHashKeyHashFun hash, OAHashFreeFun free_fun,
                      void* arg);
void OAHash_init(OAHash* self, OAHashKeyEqFun compare, OAHashKeyHashFun hash,
                 OAHashFreeFun free_fun, void* arg);
// Releases the entries (free function) and an allocated table, not the record.
void OAHash_deinit(OAHash* self);
OAHash* OAHash_copy(const OAHash* self);
void OAHash_destroy(OAHash* self);

// 1 when the key was present (key pointer and value replaced, free called on
// the old pair), 0 when added.
int OAHash_insert(OAHash* self, const void* key, const void* value);
void* OAHash_lookup(const OAHash* self, const void* key);
bool OAHash_has_key(const OAHash* self, const void* key);
// 1 when removed (free called on the pair), 0 when absent.
int OAHash_remove(OAHash* self, const void* key);
unsigned OAHash_get_size(const OAHash* self);
// Releases every entry, back to the empty inline table.
void OAHash_clear(OAHash* self);

// Iteration over live entries in table order:
//   for (OAHashIter it = OAHash_iter_first(h); !OAHash_iter_is_end(h, it);
//        it = OAHash_iter_next(h, it)) OAHash_iter_get(h, it, &k, &v);
OAHashIter OAHash_iter_first(const OAHash* self);
OAHashIter OAHash_iter_next(const OAHash* self, OAHashIter iter);
bool OAHash_iter_is_end(const OAHash* self, OAHashIter iter);
void OAHash_iter_get(const OAHash* self, OAHashIter iter, void** key, void** value);

// Key functions for zero-terminated text keys (one-at-a-time hash).
std::uint32_t OAHash_string_hash(const void* key, void* arg);
int OAHash_string_equal(const void* k1, const void* k2, void* arg);
// Key functions for identity keys.
std::uint32_t OAHash_pointer_hash(const void* key, void* arg);
int OAHash_pointer_equal(const void* k1, const void* k2, void* arg);
