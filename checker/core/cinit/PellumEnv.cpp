// The environment: 223 fixed slots addressed by the second character of a
// "+X" key, an open-addressing table of values keyed by interned key records,
// an association table of flags, the memo tables it owns and its name
// counters.
#include "checker/core/cinit/PellumEnv.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "checker/core/cinit/EnvCounters.h"

#include "checker/core/utils/OAHash.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/error_stops.h"

namespace {
constexpr int kFixedSlots = 223;
// Characters 33 to 127 map to slots 0 to 94, well within the 223 available.
constexpr int kFirstSlotChar = 33;
constexpr int kLastSlotChar = 127;
// Both stored values are non-zero, so a flag set to false (1) can be told from one never set,
// which the lookup gives as null.
constexpr std::intptr_t kFlagTrue = 2;
constexpr std::intptr_t kFlagFalse = 1;
constexpr int kMemoAssoc = 0;
const char* const kSource = "core/cinit/PellumEnv";

bool is_fixed_key(const char* key) { return key[0] == '+'; }

struct MemoRecord {
  int kind;  // 0: an association table, the only kind there is
  hash_ptr table;
};
}  // namespace

class PellumEnv {
 public:
  OAHash* values = nullptr;   // interned key -> value; made on first use
  hash_ptr flags = nullptr;   // interned name -> 2 (true) / 1 (false)
  // The value table compares keys by pointer, so each hashed key must pass through this one
  // interner to be found again.
  UStringMgr* keys = nullptr; // interner of hashed keys and flag names
  void* slots[kFixedSlots] = {};
  // Made on the first memo request; lists the tables the environment must free itself.
  std::vector<MemoRecord>* memos = nullptr;
  std::map<std::string, int, std::less<>> counters;  // node-based: references stay put

  // The slot of a "+X" key.
  void*& slot(const char* key) {
    // Read as a signed char, so bytes of 128 and above turn negative and fail the range check, as
    // does a bare "+", whose second character is 0. For "+A" the index is 65 - 33 = 32. Characters
    // after the second are ignored, so "+A" and "+AB" share a slot.
    const int c = static_cast<signed char>(key[1]);
    if (c < kFirstSlotChar || c > kLastSlotChar) {
      std::fprintf(stderr, "PellumEnv: key \"%s\" addresses no fixed slot\n", key);
      Utils_stop_invalid_code(kSource, __LINE__, "pellum_env_slot");
    }
    return slots[c - kFirstSlotChar];
  }
  const UString* intern(const char* key) { return UStringMgr_find_string(keys, key); }
};

PellumEnv* PellumEnv_create() {
  auto* self = new PellumEnv;
  self->keys = UStringMgr_create();
  return self;
}

// Objects held in the fixed slots are not destroyed here: whoever stored them must have taken them
// out and freed them. Only the memo tables are owned.
void PellumEnv_destroy(PellumEnv* self) {
  if (self == nullptr) return;
  if (self->memos != nullptr) {
    for (const MemoRecord& memo : *self->memos) {
      if (memo.kind != kMemoAssoc) {
        std::printf("Unhandled structure type");
        std::fflush(stdout);
        Utils_stop_invalid_code(kSource, __LINE__, "pellum_env_deinit");
      }
      assoc_free(memo.table);
    }
    delete self->memos;
  }
  OAHash_destroy(self->values);
  if (self->flags != nullptr) assoc_free(self->flags);
  // The interner goes after both tables, whose keys are its records.
  UStringMgr_destroy(self->keys);
  delete self;
}

int& PellumEnv_counter(PellumEnv* self, const char* name, int initial) {
  auto it = self->counters.find(std::string_view(name));
  // The initial value counts only on creation: asking for a new counter with 5 and later with 0
  // yields the same counter, still at 5 if nobody changed it.
  if (it == self->counters.end()) it = self->counters.emplace(name, initial).first;
  return it->second;
}

void PellumEnv_set_value(PellumEnv* self, const char* key, void* value) {
  if (is_fixed_key(key)) {
    self->slot(key) = value;
    return;
  }
  if (self->values == nullptr) {
    // Made on the first hashed store; until then lookups and removals return null without
    // interning the key.
    self->values = OAHash_create(OAHash_pointer_equal, OAHash_pointer_hash, nullptr, nullptr);
  }
  OAHash_insert(self->values, self->intern(key), value);
}

void* PellumEnv_get_value(PellumEnv* self, const char* key) {
  if (is_fixed_key(key)) return self->slot(key);
  if (self->values == nullptr) return nullptr;
  return OAHash_lookup(self->values, self->intern(key));
}

bool PellumEnv_has_value(PellumEnv* self, const char* key) {
  // A key stored with a null value counts as absent.
  return PellumEnv_get_value(self, key) != nullptr;
}

// Hands the old pointer back without freeing it, so the caller decides its fate, as
// PellumCore_quit does with its pair table.
void* PellumEnv_remove_value(PellumEnv* self, const char* key) {
  if (is_fixed_key(key)) {
    void*& slot = self->slot(key);
    void* old = slot;
    slot = nullptr;
    return old;
  }
  if (self->values == nullptr) return nullptr;
  const UString* k = self->intern(key);
  void* old = OAHash_lookup(self->values, k);
  OAHash_remove(self->values, k);
  return old;
}

// Returns the previous value, or null if there was none; that object is not freed.
void* PellumEnv_replace_value(PellumEnv* self, const char* key, void* value) {
  void* old = PellumEnv_get_value(self, key);
  PellumEnv_set_value(self, key, value);
  return old;
}

void PellumEnv_set_flag(PellumEnv* self, const char* name, bool value) {
  if (self->flags == nullptr) self->flags = new_assoc();
  assoc_insert(self->flags, self->intern(name),
               reinterpret_cast<void*>(value ? kFlagTrue : kFlagFalse));
}

bool PellumEnv_get_flag(PellumEnv* self, const char* name) {
  if (self->flags == nullptr) return false;
  return reinterpret_cast<std::intptr_t>(assoc_find(self->flags, self->intern(name))) == kFlagTrue;
}

bool PellumEnv_has_flag(PellumEnv* self, const char* name) {
  if (self->flags == nullptr) return false;
  return assoc_find(self->flags, self->intern(name)) != nullptr;
}

// Tells whether the removed flag was true; the result is false both for a flag set to false and
// for one that was never set.
bool PellumEnv_remove_flag(PellumEnv* self, const char* name) {
  if (self->flags == nullptr) return false;
  return reinterpret_cast<std::intptr_t>(assoc_remove(self->flags, self->intern(name))) ==
         kFlagTrue;
}

hash_ptr PellumEnv_get_memo_hash(PellumEnv* self, const char* name) {
  auto* table = static_cast<hash_ptr>(PellumEnv_get_value(self, name));
  if (table != nullptr) return table;
  table = new_assoc();
  PellumEnv_set_value(self, name, table);
  if (self->memos == nullptr) self->memos = new std::vector<MemoRecord>;
  // Recorded for PellumEnv_destroy to free. Callers share the table and must not free it, even
  // after removing its key, since the record here remains.
  self->memos->push_back(MemoRecord{kMemoAssoc, table});
  return table;
}
