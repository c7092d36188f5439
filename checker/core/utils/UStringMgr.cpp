// The unique-string manager: a table of bucket chains of interned texts that
// doubles once it holds two texts per bucket (so a lookup stays short however
// many names a model has). Each bucket also filters its chain's hashes, so
// that interning a new text mostly reads none of the chain's records (a
// model's names are mostly new when they are made, and each record read is
// a cache miss). Records are carved from blocks of 1023 slots (the
// first slot links the blocks, the other 1022 are records, taken in address
// order); the texts are copied
// into chunks of 64 KiB (a longer text gets a chunk of its own), so that
// interning allocates nothing most of the time and the manager frees its
// memory chunk by chunk.
#include "checker/core/utils/UStringMgr.h"

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/HugePageAllocator.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/utils/utils.h"

namespace {
constexpr std::size_t kFirstBuckets = 512;  // a power of two
constexpr int kSlotsPerBlock = 1023;
constexpr std::size_t kSlotBytes = 8;
constexpr std::size_t kChunkBytes = std::size_t{1} << 16;
constexpr long kBlockBytes = kSlotsPerBlock * kSlotBytes;  // 8184
const char* const kSource = "core/utils/UStringMgr";

// A bucket word holds the address of its chain's first record in the low 48
// bits (where every user-space address lies) and a filter of the chain's
// hashes in the high 16: each record sets the bit that its hash's top four
// bits select (the bucket is read off the low bits). A text whose bit is
// clear is in no record of the chain.
static_assert(sizeof(std::uintptr_t) == 8, "bucket words hold a 48-bit address and a 16-bit filter");
constexpr unsigned kAddressBits = 48;
constexpr std::uintptr_t kAddressMask = (std::uintptr_t{1} << kAddressBits) - 1;
inline UString* first_of(std::uintptr_t bucket) { return reinterpret_cast<UString*>(bucket & kAddressMask); }
inline std::uintptr_t key_bit(std::uint64_t hash) { return std::uintptr_t{1} << (kAddressBits + (hash >> 60)); }
inline std::uintptr_t pushed(std::uintptr_t bucket, UString* rec) {
  return (bucket & ~kAddressMask) | key_bit(rec->hash) | reinterpret_cast<std::uintptr_t>(rec);
}

// One record slot: big enough for a UString on every platform we build for.
union Slot {
  Slot* link;
  UString record;
};

// A text's hash, eight bytes at a step: each step is a bijection of the
// state and the word, so texts of one length that differ in one word differ
// in their hash; the end mixes the state so that the low bits (the bucket)
// depend on every byte. The last bytes are read as one word that may
// overlap the one before; texts under 8 bytes are read in two overlapping
// halves (or byte by byte under 4).
std::uint64_t ustring_hash(const char* text, std::size_t length) {
  constexpr std::uint64_t kMul = 0x9e3779b97f4a7c15ull;
  std::uint64_t h = 0x243f6a8885a308d3ull ^ length;
  auto step = [&](std::uint64_t w) {
    h = (h ^ w) * kMul;
    h ^= h >> 32;
  };
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text + i, 8);
    step(w);
  }
  if (i < length) {
    std::uint64_t w = 0;
    if (length >= 8) {
      std::memcpy(&w, text + length - 8, 8);
    } else if (length >= 4) {
      std::uint32_t lo, hi;
      std::memcpy(&lo, text, 4);
      std::memcpy(&hi, text + length - 4, 4);
      w = lo | std::uint64_t{hi} << 32;
    } else {
      const auto byte = [&](std::size_t k) { return std::uint64_t{static_cast<unsigned char>(text[k])}; };
      w = byte(0) | byte(length / 2) << 8 | byte(length - 1) << 16;
    }
    step(w);
  }
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 32;
  return h;
}
}  // namespace

class UStringMgr {
 public:
  int count = 0;
  long memory_in_use = 0;
  Slot* blocks = nullptr;        // newest block first
  Slot* unused = nullptr;        // the newest block's records not taken yet
  int unused_count = 0;
  // Read at random: a table of 2 MiB and more is offered as huge pages.
  std::vector<std::uintptr_t, HugePageAllocator<std::uintptr_t>> buckets;
  std::size_t num_buckets = 0;                  // a power of two
  std::vector<std::unique_ptr<char[]>> chunks;  // the texts
  char* chunk_free = nullptr;                   // the unused end of the last chunk
  std::size_t chunk_left = 0;

  UString* take_record();
  char* copy_text(const char* text, std::size_t size);
  void grow() { rehash(2 * num_buckets); }
  void rehash(std::size_t n);
};

// A copy of the text's `size` bytes (its end included).
char* UStringMgr::copy_text(const char* text, std::size_t size) {
  if (size > chunk_left) {
    if (size > kChunkBytes / 4) {  // a chunk of its own, the current one kept
      chunks.emplace_back(new char[size]);
      return static_cast<char*>(std::memcpy(chunks.back().get(), text, size));
    }
    chunks.emplace_back(new char[kChunkBytes]);
    chunk_free = chunks.back().get();
    chunk_left = kChunkBytes;
  }
  char* copy = static_cast<char*>(std::memcpy(chunk_free, text, size));
  chunk_free += size;
  chunk_left -= size;
  return copy;
}

void UStringMgr::rehash(std::size_t n) {
  std::vector<std::uintptr_t, HugePageAllocator<std::uintptr_t>> table(n, 0);
  for (std::size_t b = 0; b < num_buckets; ++b) {
    for (UString* s = first_of(buckets[b]); s != nullptr;) {
      UString* next = s->next;
      std::uintptr_t& head = table[s->hash & (n - 1)];
      s->next = first_of(head);
      head = pushed(head, s);
      s = next;
    }
  }
  buckets = std::move(table);
  num_buckets = n;
}

// Records are taken in address order from the newest block; they are never
// given back before the manager goes.
UString* UStringMgr::take_record() {
  if (unused_count == 0) {
    Slot* block = static_cast<Slot*>(std::malloc(kSlotsPerBlock * sizeof(Slot)));
    if (block == nullptr) {
      std::printf("string_alloc: out of memoryMemory in use for UStringMgr = %ld\n", memory_in_use);
      Utils_stop_invalid_code(kSource, __LINE__, "ustring_mgr_string_alloc");
    }
    assert(((reinterpret_cast<std::uintptr_t>(block + kSlotsPerBlock) - 1) & ~kAddressMask) == 0 &&
           "string records lie below the 48-bit address space");
    block[0].link = blocks;
    blocks = block;
    memory_in_use += kBlockBytes;
    unused = block + 1;
    unused_count = kSlotsPerBlock - 1;
  }
  --unused_count;
  return &(unused++)->record;
}

UStringMgr* UStringMgr_create() {
  UStringMgr* self = new UStringMgr;
  self->buckets.assign(kFirstBuckets, 0);
  self->num_buckets = kFirstBuckets;
  return self;
}

void UStringMgr_destroy(UStringMgr* self) {
  if (self == nullptr) return;
  while (self->blocks != nullptr) {
    Slot* next = self->blocks[0].link;
    std::free(self->blocks);
    self->blocks = next;
  }
  delete self;
}

namespace {
// The record of the text with that length and hash in its bucket, or null.
UString* held_record(const UStringMgr* self, const char* text, std::uint64_t hash, std::size_t bucket) {
  if ((self->buckets[bucket] & key_bit(hash)) == 0) return nullptr;
  for (UString* s = first_of(self->buckets[bucket]); s != nullptr; s = s->next) {
    if (s->hash == static_cast<unsigned long>(hash) && std::strcmp(s->text, text) == 0) return s;
  }
  return nullptr;
}
}  // namespace

UString* UStringMgr_find_string(UStringMgr* self, const char* text) {
  const std::size_t length = std::strlen(text);
  const std::uint64_t hash = ustring_hash(text, length);
  std::size_t bucket = hash & (self->num_buckets - 1);
  if (UString* held = held_record(self, text, hash, bucket)) return held;
  if (static_cast<std::size_t>(self->count) >= 2 * self->num_buckets) {
    self->grow();
    bucket = hash & (self->num_buckets - 1);
  }
  UString* rec = self->take_record();
  ++self->count;
  rec->hash = static_cast<unsigned long>(hash);
  rec->text = self->copy_text(text, length + 1);
  rec->next = first_of(self->buckets[bucket]);
  self->buckets[bucket] = pushed(self->buckets[bucket], rec);
  return rec;
}

UString* UStringMgr_lookup_string(const UStringMgr* self, const char* text) {
  const std::uint64_t hash = ustring_hash(text, std::strlen(text));
  return held_record(self, text, hash, hash & (self->num_buckets - 1));
}

void UStringMgr_prefetch(const UStringMgr* self, const char* text) {
  __builtin_prefetch(&self->buckets[ustring_hash(text, std::strlen(text)) & (self->num_buckets - 1)]);
}

void UStringMgr_reserve(UStringMgr* self, unsigned long more) {
  // Interning grows the table when it holds two texts per bucket already.
  const std::size_t texts = static_cast<std::size_t>(self->count) + more;
  std::size_t n = self->num_buckets;
  while (texts > 2 * n) n *= 2;
  if (n > self->num_buckets) self->rehash(n);
}

unsigned long UStringMgr_get_bucket_count(const UStringMgr* self) { return self->num_buckets; }

const char* UString_get_text(const UString* str) { return str->text; }

int UStringMgr_get_count(const UStringMgr* self) { return self->count; }

long UStringMgr_get_memory_in_use(const UStringMgr* self) { return self->memory_in_use; }

void UStringMgr_Pkg_init(PellumEnv* env) {
  PellumEnv_set_value(env, ENV_USTRING_MANAGER, UStringMgr_create());
}

void UStringMgr_Pkg_quit(PellumEnv* env) {
  auto* mgr = static_cast<UStringMgr*>(PellumEnv_remove_value(env, ENV_USTRING_MANAGER));
  UStringMgr_destroy(mgr);
}
