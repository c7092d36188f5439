// Association tables: chained hash tables in the manner of the BDD package's
// "st" library. Each bin is a singly linked chain; new entries go to the head
// of their chain. When an insert brings the average chain length to the
// maximum density (5), the bins are multiplied by the growth factor (2), plus
// one to keep the count odd, and every entry is moved to its new bin.
// Lookups walk one chain and never allocate.
#include "checker/core/utils/assoc.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "checker/core/utils/error_stops.h"

namespace {
constexpr int kDefaultBins = 127;
constexpr int kMaxDensity = 5;
constexpr int kGrowFactor = 2;
const char* const kSource = "core/utils/assoc";

int pointer_compare(const void* k1, const void* k2) { return k1 != k2; }

int pointer_hash(const void* key, int bins) {
  return static_cast<int>(reinterpret_cast<std::uintptr_t>(key) % static_cast<unsigned>(bins));
}

int string_compare(const void* k1, const void* k2) {
  if (k1 == k2) return 0;
  return std::strcmp(static_cast<const char*>(k1), static_cast<const char*>(k2));
}

int string_hash(const void* key, int bins) {
  return static_cast<int>(assoc_string_hash_value(static_cast<const char*>(key)) %
                          static_cast<unsigned>(bins));
}
}  // namespace

struct AssocEntry {
  void* key;
  void* value;
  AssocEntry* next;
};

// Entries come from chunks owned by the table (8 entries at first, doubling
// up to 512); removed entries go to a free list and are reused, so a table
// that settles in size stops allocating.
constexpr int kFirstChunk = 8;
constexpr int kLargestChunk = 512;
struct AssocChunk {
  AssocChunk* next;
  AssocEntry* entries;
};

struct AssocTable {
  ASSOC_COMPARE_FN compare;
  ASSOC_HASH_FN hash;
  int num_bins;
  int num_entries;
  AssocEntry** bins;
  AssocChunk* chunks = nullptr;
  AssocEntry* free_entries = nullptr;
  int next_chunk = kFirstChunk;

  AssocEntry** find_link(const void* key, int bin);
  void grow();
  AssocEntry* new_entry(void* key, void* value, AssocEntry* next);
  void free_entry(AssocEntry* e) {
    e->next = free_entries;
    free_entries = e;
  }
  void free_chunks();
};

AssocEntry* AssocTable::new_entry(void* key, void* value, AssocEntry* next) {
  if (free_entries == nullptr) {
    auto* chunk = new AssocChunk{chunks, new AssocEntry[next_chunk]};
    chunks = chunk;
    for (int i = next_chunk - 1; i >= 0; --i) free_entry(&chunk->entries[i]);
    if (next_chunk < kLargestChunk) next_chunk *= 2;
  }
  AssocEntry* e = free_entries;
  free_entries = e->next;
  *e = AssocEntry{key, value, next};
  return e;
}

void AssocTable::free_chunks() {
  while (chunks != nullptr) {
    AssocChunk* next = chunks->next;
    delete[] chunks->entries;
    delete chunks;
    chunks = next;
  }
  free_entries = nullptr;
}

unsigned assoc_string_hash_value(const char* key) {
  std::int32_t h = 0;
  for (const char* p = key; *p != '\0'; ++p) {
    const std::int32_t c = static_cast<signed char>(*p);
    h = static_cast<std::int32_t>(static_cast<std::uint32_t>(h) + static_cast<std::uint32_t>(c));
    h = static_cast<std::int32_t>(static_cast<std::uint32_t>(h) +
                                  (static_cast<std::uint32_t>(h) << 10));
    h ^= h >> 6;
  }
  h = static_cast<std::int32_t>(static_cast<std::uint32_t>(h) +
                                (static_cast<std::uint32_t>(h) << 3));
  h ^= h >> 11;
  h = static_cast<std::int32_t>(static_cast<std::uint32_t>(h) +
                                (static_cast<std::uint32_t>(h) << 15));
  // The magnitude of h, as an unsigned 32-bit number.
  return h < 0 ? 0u - static_cast<std::uint32_t>(h) : static_cast<std::uint32_t>(h);
}

// The link that points at the entry of key in bin, or at the null that ends
// the chain. A table of pointer keys (most of them) compares in line, with
// no call per entry of the chain.
AssocEntry** AssocTable::find_link(const void* key, int bin) {
  AssocEntry** link = &bins[bin];
  if (compare == pointer_compare) {
    while (*link != nullptr && (*link)->key != key) link = &(*link)->next;
    return link;
  }
  while (*link != nullptr && compare((*link)->key, key) != 0) link = &(*link)->next;
  return link;
}

namespace {
// The bin of key: the table's hash, in line for pointer keys.
int bin_of(const AssocTable* table, const void* key) {
  if (table->hash == pointer_hash) return pointer_hash(key, table->num_bins);
  return table->hash(key, table->num_bins);
}
}  // namespace

void AssocTable::grow() {
  const int old_bins = num_bins;
  AssocEntry** old = bins;
  // An odd number of bins keeps pointer keys (multiples of 8 or 16) spread
  // over all bins.
  num_bins = old_bins * kGrowFactor + 1;
  bins = new AssocEntry*[num_bins]();
  for (int i = 0; i < old_bins; ++i) {
    for (AssocEntry* e = old[i]; e != nullptr;) {
      AssocEntry* next = e->next;
      const int bin = hash(e->key, num_bins);
      e->next = bins[bin];
      bins[bin] = e;
      e = next;
    }
  }
  delete[] old;
}

namespace {
hash_ptr make_table(ASSOC_COMPARE_FN compare, ASSOC_HASH_FN hash, int bins, const char* who) {
  auto* t = new (std::nothrow) AssocTable{compare, hash, bins > 0 ? bins : 1, 0, nullptr};
  if (t != nullptr) t->bins = new (std::nothrow) AssocEntry*[t->num_bins]();
  if (t == nullptr || t->bins == nullptr) {
    const bool string_keys = std::strcmp(who, "new_assoc_string_key") == 0;
    std::printf("%s: Out of Memory\n", string_keys ? "new_assoc_string_key" : "new_assoc");
    Utils_stop_invalid_code(kSource, __LINE__, who);
  }
  return t;
}
}  // namespace

hash_ptr new_assoc() {
  return make_table(pointer_compare, pointer_hash, kDefaultBins, "new_assoc_with_params");
}

hash_ptr new_assoc_with_size(int initial_bins) {
  return make_table(pointer_compare, pointer_hash, initial_bins, "new_assoc_with_size");
}

hash_ptr new_assoc_string_key() {
  return make_table(string_compare, string_hash, kDefaultBins, "new_assoc_string_key");
}

hash_ptr new_assoc_with_params(ASSOC_COMPARE_FN compare, ASSOC_HASH_FN hash) {
  return make_table(compare, hash, kDefaultBins, "new_assoc_with_params");
}

hash_ptr assoc_copy(hash_ptr table) {
  hash_ptr copy = make_table(table->compare, table->hash, table->num_bins, "new_assoc_with_params");
  copy->num_entries = table->num_entries;
  for (int i = 0; i < table->num_bins; ++i) {
    AssocEntry** tail = &copy->bins[i];
    for (const AssocEntry* e = table->bins[i]; e != nullptr; e = e->next) {
      *tail = copy->new_entry(e->key, e->value, nullptr);
      tail = &(*tail)->next;
    }
  }
  return copy;
}

hash_ptr assoc_copy_with_visitor(hash_ptr table, ASSOC_FOREACH_FN visitor) {
  hash_ptr copy = make_table(table->compare, table->hash, table->num_bins, "new_assoc_with_params");
  assoc_foreach(table, visitor, copy);
  return copy;
}

void assoc_free(hash_ptr table) {
  if (table == nullptr) return;
  table->free_chunks();
  delete[] table->bins;
  delete table;
}

void* assoc_find(hash_ptr table, const void* key) {
  const AssocEntry* e = *table->find_link(key, bin_of(table, key));
  return e == nullptr ? nullptr : e->value;
}

int assoc_insert(hash_ptr table, const void* key, const void* value) {
  int bin = bin_of(table, key);
  AssocEntry* e = *table->find_link(key, bin);
  if (e != nullptr) {
    e->value = const_cast<void*>(value);
    return 1;
  }
  if (table->num_entries / table->num_bins >= kMaxDensity) {
    table->grow();
    bin = bin_of(table, key);
  }
  table->bins[bin] =
      table->new_entry(const_cast<void*>(key), const_cast<void*>(value), table->bins[bin]);
  ++table->num_entries;
  return 0;
}

void* assoc_remove(hash_ptr table, const void* key) {
  AssocEntry** link = table->find_link(key, bin_of(table, key));
  AssocEntry* e = *link;
  if (e == nullptr) return nullptr;
  void* value = e->value;
  *link = e->next;
  table->free_entry(e);
  --table->num_entries;
  return value;
}

void assoc_clear(hash_ptr table) {
  for (int i = 0; i < table->num_bins; ++i) {
    for (AssocEntry* e = table->bins[i]; e != nullptr;) {
      AssocEntry* next = e->next;
      table->free_entry(e);
      e = next;
    }
    table->bins[i] = nullptr;
  }
  table->num_entries = 0;
}

int assoc_get_size(hash_ptr table) { return table->num_entries; }

int assoc_foreach(hash_ptr table, ASSOC_FOREACH_FN visitor, void* arg) {
  for (int i = 0; i < table->num_bins; ++i) {
    AssocEntry** link = &table->bins[i];
    while (*link != nullptr) {
      AssocEntry* e = *link;
      const assoc_retval answer = visitor(e->key, e->value, arg);
      if (answer == ASSOC_STOP) return 0;
      if (answer == ASSOC_DELETE) {
        *link = e->next;
        table->free_entry(e);
        --table->num_entries;
        continue;
      }
      link = &e->next;  // ASSOC_CONTINUE (and any other answer)
    }
  }
  return 1;
}

int assoc_foreach_noarg(hash_ptr table, ASSOC_FOREACH_FN visitor) {
  return assoc_foreach(table, visitor, nullptr);
}
