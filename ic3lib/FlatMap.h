// A hash map from 64-bit keys to 32-bit values in one flat array (open
// addressing, linear probing, no erasure): the graph's unique table, which
// unrollings fill node by node, where a node-based map spends most of its
// time allocating.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorlic3 {

class FlatMap64 {
 public:
  // The value of `key`, or null. Valid until the next insertion.
  uint32_t* find(uint64_t key) {
    if (slots_.empty()) return nullptr;
    for (size_t i = home(key);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.key == key) return &s.value;
      if (s.key == kEmpty) return nullptr;
    }
  }
  const uint32_t* find(uint64_t key) const { return const_cast<FlatMap64*>(this)->find(key); }
  bool contains(uint64_t key) const { return find(key) != nullptr; }
  // The value of `key`, inserted as 0 when absent. Valid until the next
  // insertion.
  uint32_t& operator[](uint64_t key) {
    if (4 * (size_ + 1) > 3 * slots_.size()) grow(slots_.empty() ? 64 : 2 * slots_.size());
    size_t i = home(key);
    while (slots_[i].key != key && slots_[i].key != kEmpty) i = (i + 1) & mask_;
    Slot& s = slots_[i];
    if (s.key == kEmpty) {
      s.key = key;
      s.value = 0;
      size_++;
    }
    return s.value;
  }
  size_t size() const { return size_; }
  // A key the table can hold standing for `key`: a hash that happens to
  // have all bits set shares a slot with its neighbour value.
  static uint64_t storable(uint64_t key) { return key == kEmpty ? key - 1 : key; }
  // Room for `n` keys without growing: the table the insertions would grow
  // it to, made at once.
  void reserve(size_t n) {
    size_t slots = slots_.empty() ? 64 : slots_.size();
    while (4 * (n + 1) > 3 * slots) slots *= 2;
    if (slots > slots_.size()) grow(slots);
  }

 private:
  // No key of the library has all bits set (node ids stay below 2^31).
  static constexpr uint64_t kEmpty = ~uint64_t{0};
  // Twelve bytes a slot: the table of a large unrolling is tens of MB,
  // and its first touch costs more than the probing.
#pragma pack(push, 4)
  struct Slot {
    uint64_t key = kEmpty;
    uint32_t value = 0;
  };
#pragma pack(pop)
  static_assert(sizeof(Slot) == 12);
  size_t home(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_); }
  void grow(size_t n) {  // to n slots, a power of two
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(n, Slot());
    mask_ = n - 1;
    shift_ = 64 - __builtin_ctzll(n);
    for (const Slot& s : old) {
      if (s.key == kEmpty) continue;
      size_t i = home(s.key);
      while (slots_[i].key != kEmpty) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  size_t size_ = 0;
  size_t mask_ = 0;
  int shift_ = 64;
};

}  // namespace zorlic3
