// Open-addressing hash table after the classic dictionary algorithm (Python's
// dictobject): perturbed probing i = 5i + 1 + perturb, perturb >>= 5; dummies
// for removed entries; resize when fill reaches two thirds of the table, to a
// power of two above 4 x used (2 x used from 50001 entries on). The first
// table of 8 entries lives inside the record.
#include "checker/core/utils/OAHash.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "checker/core/utils/error_stops.h"

namespace {
// Routes insertion, look-up and removal through one probe walk, driven by the caller's hash and
// compare functions. used counts live entries, while fill also counts dummies, because both
// lengthen the walks; only insertion checks fill and rebuilds the table, which drops the dummies.
// table points either at the array inside the record or at a heap array, and code that copies,
// replaces or frees it must tell the two apart.
const char* const kSource = "core/utils/OAHash";
// Marks a removed entry, as null marks a free one, so neither value can serve as a key.
void* const kDummy = reinterpret_cast<void*>(~static_cast<std::uintptr_t>(0));

bool is_free(const OAHashEntry& e) { return e.key == nullptr; }
bool is_dummy(const OAHashEntry& e) { return e.key == kDummy; }
bool is_live(const OAHashEntry& e) { return !is_free(e) && !is_dummy(e); }

// The slot holding key, or the slot where it would be inserted (the first
// dummy met, else the free slot that ended the walk).
OAHashEntry* lookup_slot(const OAHash* self, const void* key, std::uint32_t h) {
  std::uint32_t i = h;
  std::uint32_t perturb = h;
  OAHashEntry* dummy = nullptr;
  // Ends because resizing keeps some slots free and, once perturb has shrunk to 0, the step 5i + 1
  // reaches every slot of a power-of-two table. With mask 7 and h = 9 the walk visits slot 1, then
  // 55 & 7 = 7, then 276 & 7 = 4.
  for (;;) {
    OAHashEntry* e = &self->table[i & self->mask];
    if (is_free(*e)) return dummy != nullptr ? dummy : e;
    if (e->key == key) return e;
    if (is_dummy(*e)) {
      // The walk goes on past a dummy, since the key may have been placed further along before
      // that entry was removed.
      if (dummy == nullptr) dummy = e;
    } else if (e->hash == h && self->compare(e->key, key, self->compare_arg)) {
      return e;
    }
    i = 5 * i + 1 + perturb;
    perturb >>= 5;
  }
}

// The first free slot of the probe sequence of h (no dummies, no compare).
OAHashEntry* free_slot(OAHashEntry* table, unsigned mask, std::uint32_t h) {
  // Used only while rebuilding, where the keys are known to differ and the target holds no
  // dummies.
  std::uint32_t i = h;
  std::uint32_t perturb = h;
  while (!is_free(table[i & mask])) {
    i = 5 * i + 1 + perturb;
    perturb >>= 5;
  }
  return &table[i & mask];
}

void resize(OAHash* self) {
  // The size follows the live entries, so a table full of dummies can shrink. With used = 6, n is
  // 24 and the size becomes 32; with used = 1, n is 4 and the inline 8 entries do.
  const unsigned n = self->used < 50001 ? self->used * 4 : self->used * 2;
  unsigned size = OA_HASH_INLINE_SIZE;
  if (n > 7) {
    size = 16;
    while (size <= n) size <<= 1;
  }
  const bool to_inline = size == OA_HASH_INLINE_SIZE;
  if (to_inline && self->table == self->small_table && self->fill == self->used) return;

  OAHashEntry* old = self->table;
  const unsigned old_size = self->mask + 1;
  OAHashEntry saved_small[OA_HASH_INLINE_SIZE];
  if (old == self->small_table) {
    // The inline array may be source and target at once, so its entries are set aside before it is
    // cleared.
    std::memcpy(saved_small, self->small_table, sizeof(saved_small));
    old = saved_small;
  }
  OAHashEntry* table = to_inline ? self->small_table : new OAHashEntry[size]();
  // Also needed when coming back from the heap, as the inline array still holds entries from
  // before the table moved out.
  if (to_inline) std::memset(self->small_table, 0, sizeof(self->small_table));
  for (unsigned k = 0; k < old_size; ++k) {
    // Dummies stay behind, and the stored hash spares a call to the hash function.
    if (!is_live(old[k])) continue;
    *free_slot(table, size - 1, old[k].hash) = old[k];
  }
  // self->table still names the old array here, so this must come before the new one is assigned.
  if (self->table != self->small_table) delete[] self->table;
  self->table = table;
  self->mask = size - 1;
  self->fill = self->used;
}

void release_all(OAHash* self) {
  if (self->free_fun == nullptr) return;
  for (unsigned k = 0; k <= self->mask; ++k) {
    OAHashEntry& e = self->table[k];
    if (is_live(e)) self->free_fun(e.key, e.value, self->free_arg);
  }
}
}  // namespace

void OAHash_init(OAHash* self, OAHashKeyEqFun compare, OAHashKeyHashFun hash,
                 OAHashFreeFun free_fun, void* arg) {
  self->fill = 0;
  self->used = 0;
  self->mask = OA_HASH_INLINE_SIZE - 1;
  std::memset(self->small_table, 0, sizeof(self->small_table));
  self->table = self->small_table;
  self->compare_arg = arg;
  self->free_arg = arg;
  self->compare = compare;
  self->hash = hash;
  self->free_fun = free_fun;
}

OAHash* OAHash_create(OAHashKeyEqFun compare, OAHashKeyHashFun hash, OAHashFreeFun free_fun,
                      void* arg) {
  OAHash* self = new OAHash;
  OAHash_init(self, compare, hash, free_fun, arg);
  return self;
}

void OAHash_deinit(OAHash* self) {
  release_all(self);
  if (self->table != self->small_table) delete[] self->table;
  // The counts, mask and inline entries are left as they were, so the record needs OAHash_init
  // before it is used again.
  self->table = self->small_table;
}

OAHash* OAHash_copy(const OAHash* self) {
  // The member-wise copy still points at the source's table and is redirected below to storage of
  // its own. Keys and values are copied as pointers, so both tables refer to the same objects.
  OAHash* copy = new OAHash(*self);
  if (self->table == self->small_table) {
    copy->table = copy->small_table;
  } else {
    copy->table = new OAHashEntry[self->mask + 1];
    std::memcpy(copy->table, self->table, sizeof(OAHashEntry) * (self->mask + 1));
  }
  return copy;
}

void OAHash_destroy(OAHash* self) {
  if (self == nullptr) return;
  OAHash_deinit(self);
  delete self;
}

int OAHash_insert(OAHash* self, const void* key, const void* value) {
  if (key == kDummy) {
    std::printf("Inserting key that conflicts with dummy value");
    Utils_stop_invalid_code(kSource, __LINE__, "oa_hash_insert");
  }
  const std::uint32_t h = self->hash(key, self->compare_arg);
  OAHashEntry* e = lookup_slot(self, key, h);
  // The new key replaces the old one as well as the value, so free_fun receives the whole old
  // pair, after the slot has been updated. The answer 1 means replaced, 0 means added.
  if (is_live(*e)) {
    void* old_key = e->key;
    void* old_value = e->value;
    e->hash = h;
    e->key = const_cast<void*>(key);
    e->value = const_cast<void*>(value);
    if (self->free_fun != nullptr) self->free_fun(old_key, old_value, self->free_arg);
    return 1;
  }
  // A reused dummy is already included in fill.
  if (is_free(*e)) ++self->fill;
  e->hash = h;
  e->key = const_cast<void*>(key);
  e->value = const_cast<void*>(value);
  ++self->used;
  // In the table of 8 the sixth filled slot triggers this, as 18 >= 16. Checking after each
  // addition leaves free slots for the next walk to end on.
  if (self->fill * 3 >= (self->mask + 1) * 2) resize(self);
  return 0;
}

void* OAHash_lookup(const OAHash* self, const void* key) {
  const OAHashEntry* e = lookup_slot(self, key, self->hash(key, self->compare_arg));
  return is_live(*e) ? e->value : nullptr;
}

bool OAHash_has_key(const OAHash* self, const void* key) {
  return is_live(*lookup_slot(self, key, self->hash(key, self->compare_arg)));
}

int OAHash_remove(OAHash* self, const void* key) {
  OAHashEntry* e = lookup_slot(self, key, self->hash(key, self->compare_arg));
  if (!is_live(*e)) return 0;
  void* old_key = e->key;
  void* old_value = e->value;
  // Marking the slot free would cut short the walks of other keys that passed over it. fill
  // therefore stays the same.
  e->key = kDummy;
  e->value = nullptr;
  e->hash = 0;
  --self->used;
  if (self->free_fun != nullptr) self->free_fun(old_key, old_value, self->free_arg);
  return 1;
}

unsigned OAHash_get_size(const OAHash* self) { return self->used; }

void OAHash_clear(OAHash* self) {
  // OAHash_init sets both arguments from one value, so the one for free_fun is kept aside and put
  // back.
  void* const free_arg = self->free_arg;
  OAHash_deinit(self);
  OAHash_init(self, self->compare, self->hash, self->free_fun, self->compare_arg);
  self->free_arg = free_arg;
}

OAHashIter OAHash_iter_first(const OAHash* self) {
  // An iterator is a slot index, and mask + 1 is the end, reached at once in an empty table.
  // Removal moves no entries, but an insertion may resize and make the index meaningless.
  OAHashIter i = 0;
  while (i <= self->mask && !is_live(self->table[i])) ++i;
  return i;
}

OAHashIter OAHash_iter_next(const OAHash* self, OAHashIter iter) {
  OAHashIter i = iter + 1;
  while (i <= self->mask && !is_live(self->table[i])) ++i;
  return i;
}

bool OAHash_iter_is_end(const OAHash* self, OAHashIter iter) { return iter > self->mask; }

void OAHash_iter_get(const OAHash* self, OAHashIter iter, void** key, void** value) {
  // iter must not be the end. Either output may be null when the caller does not want it.
  const OAHashEntry& e = self->table[iter];
  if (key != nullptr) *key = e.key;
  if (value != nullptr) *value = e.value;
}

std::uint32_t OAHash_string_hash(const void* key, void*) {
  std::uint32_t a = 0;
  for (const char* p = static_cast<const char*>(key); *p != '\0'; ++p) {
    // Going through signed char gives the same hash for bytes above 127 whether or not plain char
    // is signed.
    const std::int32_t c = static_cast<signed char>(*p);
    a = (a + static_cast<std::uint32_t>(c)) * 1025u;
    a ^= a >> 6;
  }
  a *= 9u;
  a ^= a >> 11;
  a *= 32769u;
  return a;
}

int OAHash_string_equal(const void* k1, const void* k2, void*) {
  return k1 == k2 || std::strcmp(static_cast<const char*>(k1), static_cast<const char*>(k2)) == 0;
}

std::uint32_t OAHash_pointer_hash(const void* key, void*) {
  // Only the low 32 bits count; addresses that agree in them are told apart by the compare
  // function.
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key));
}

int OAHash_pointer_equal(const void* k1, const void* k2, void*) { return k1 == k2; }
