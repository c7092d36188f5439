// NodeAddressTable: an insert-only map from a node's address to a value,
// for walks over hundreds of thousands of nodes and for tables of symbols.
// Open addressing over a power-of-two table kept at most kMaxQuarters/4
// full (half by default); a value starts as V{}. The null address is no key. Tables of 2 MiB and more sit on
// huge pages (see HugePageAllocator.h).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "checker/core/utils/HugePageAllocator.h"

struct Node;

template <class V, unsigned kMaxQuarters = 2>
class NodeAddressTable {
  static_assert(kMaxQuarters >= 1 && kMaxQuarters <= 3);

 public:
  // The value of key, added as V{} when absent. The reference holds until
  // the next call.
  V& operator[](const Node* key) { return slots_[slot(key)].second; }
  // The slot of key, added as V{} when absent; at_slot reads it back without
  // a search while the table has not moved it.
  std::size_t slot(const Node* key) {
    assert(key != nullptr && "NodeAddressTable: the null address is no key");
    if (4 * (used_ + 1) > kMaxQuarters * slots_.size()) grow();
    const std::size_t i = slot_of(key);
    if (slots_[i].first == nullptr) {
      slots_[i].first = key;
      ++used_;
    }
    return i;
  }
  V& at_slot(std::size_t i) { return slots_[i].second; }
  // The value of key, read at slot i when key is still there (the table
  // grew since otherwise), else as find does.
  V* find_at(std::size_t i, const Node* key) {
    return i < slots_.size() && slots_[i].first == key ? &slots_[i].second : find(key);
  }
  // The value of key, or null when key was never added. The pointer holds
  // until the next addition.
  const V* find(const Node* key) const {
    if (key == nullptr || slots_.empty()) return nullptr;
    const std::size_t i = slot_of(key);
    return slots_[i].first == nullptr ? nullptr : &slots_[i].second;
  }
  V* find(const Node* key) { return const_cast<V*>(static_cast<const NodeAddressTable*>(this)->find(key)); }
  // Asks the memory for the slot where key's look-up starts, ahead of it.
  void prefetch(const Node* key) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[home(key)]);
  }
  // Makes room for `count` keys in all: the table takes at once the size it
  // would grow to while they are added, so that a filler that knows its size
  // allocates and fills it once.
  void reserve(std::size_t count) {
    std::size_t size = slots_.empty() ? 1024 : slots_.size();
    while (4 * count > kMaxQuarters * size) size *= 2;
    if (size > slots_.size()) rehash(size);
  }
  // The number of keys added.
  std::size_t size() const { return used_; }
  // fn(key, value) for every key, in no particular order.
  template <class F>
  void for_each(F&& fn) {
    for (auto& [key, value] : slots_)
      if (key != nullptr) fn(key, value);
  }

 private:
  // The slot holding key, or the empty slot where it would go.
  std::size_t home(const Node* key) const {
    return (reinterpret_cast<std::uintptr_t>(key) >> 4) * 0x9E3779B97F4A7C15ull >> 20 & (slots_.size() - 1);
  }
  std::size_t slot_of(const Node* key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home(key);
    while (slots_[i].first != nullptr && slots_[i].first != key) i = (i + 1) & mask;
    return i;
  }

  void grow() { rehash(slots_.empty() ? 1024 : 2 * slots_.size()); }

  void rehash(std::size_t size) {
    Slots old(size);
    old.swap(slots_);
    used_ = 0;
    for (auto& [key, value] : old)
      if (key != nullptr) (*this)[key] = std::move(value);
  }

  using Slots = std::vector<std::pair<const Node*, V>, HugePageAllocator<std::pair<const Node*, V>>>;
  Slots slots_;
  std::size_t used_ = 0;
};
