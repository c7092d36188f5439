// The unique-string manager: a fixed table of 511 bucket chains of interned
// texts. Records are carved from blocks of 1023 pointer-sized slots (the first
// slot links the blocks, the other 1022 are records), so interning costs one
// allocation for the copy of the text and, once every 1022 texts, one block.
#include "checker/core/utils/UStringMgr.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/utils/utils.h"

namespace {
constexpr int kBuckets = 511;
constexpr int kSlotsPerBlock = 1023;
constexpr std::size_t kSlotBytes = 8;
constexpr long kBlockBytes = kSlotsPerBlock * kSlotBytes;  // 8184
const char* const kSource = "core/utils/UStringMgr";

// One record slot: big enough for a UString on every platform we build for.
union Slot {
  Slot* link;
  UString record;
};

std::uint32_t ustring_hash(const char* text) {
  std::uint32_t h = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const std::int32_t c = static_cast<signed char>(*p);
    h = static_cast<std::uint32_t>(c) + 2u * h;
  }
  return h % kBuckets;
}
}  // namespace

class UStringMgr {
 public:
  int count = 0;
  long memory_in_use = 0;
  Slot* blocks = nullptr;        // newest block first
  UString* free_list = nullptr;  // unused records, linked through next
  UString** buckets = nullptr;

  UString* take_record();
};

UString* UStringMgr::take_record() {
  if (free_list == nullptr) {
    Slot* block = static_cast<Slot*>(std::calloc(kSlotsPerBlock, sizeof(Slot)));
    if (block == nullptr) {
      std::printf("string_alloc: out of memoryMemory in use for UStringMgr = %ld\n", memory_in_use);
      Utils_stop_invalid_code(kSource, __LINE__, "ustring_mgr_string_alloc");
    }
    block[0].link = blocks;
    blocks = block;
    memory_in_use += kBlockBytes;
    // Link the records in address order.
    for (int i = kSlotsPerBlock - 1; i >= 1; --i) {
      block[i].record.next = free_list;
      free_list = &block[i].record;
    }
  }
  UString* rec = free_list;
  free_list = rec->next;
  return rec;
}

UStringMgr* UStringMgr_create() {
  UStringMgr* self = new UStringMgr;
  self->buckets = static_cast<UString**>(std::calloc(kBuckets, sizeof(UString*)));
  if (self->buckets == nullptr) {
    std::printf("UStringMgr: Out of Memory in allocating the string hash.\n");
    Utils_stop_invalid_code(kSource, __LINE__, "ustring_mgr_init");
  }
  return self;
}

void UStringMgr_destroy(UStringMgr* self) {
  if (self == nullptr) return;
  for (int b = 0; b < kBuckets; ++b) {
    for (UString* s = self->buckets[b]; s != nullptr; s = s->next) std::free(s->text);
  }
  std::free(self->buckets);
  while (self->blocks != nullptr) {
    Slot* next = self->blocks[0].link;
    std::free(self->blocks);
    self->blocks = next;
  }
  delete self;
}

UString* UStringMgr_find_string(UStringMgr* self, const char* text) {
  const std::uint32_t bucket = ustring_hash(text);
  for (UString* s = self->buckets[bucket]; s != nullptr; s = s->next) {
    if (std::strcmp(s->text, text) == 0) return s;
  }
  UString* rec = self->take_record();
  ++self->count;
  rec->text = Utils_str_dup(text);
  rec->next = self->buckets[bucket];
  self->buckets[bucket] = rec;
  return rec;
}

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
