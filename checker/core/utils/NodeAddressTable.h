// NodeAddressTable: an insert-only map from a node's address to a value,
// for walks over hundreds of thousands of nodes. Open addressing over a
// power-of-two table kept at most half full; a value starts as V{}.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct Node;

template <class V>
class NodeAddressTable {
 public:
  // The value of key, added as V{} when absent. The reference holds until
  // the next call.
  V& operator[](const Node* key) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = (reinterpret_cast<std::uintptr_t>(key) >> 4) * 0x9E3779B97F4A7C15ull >> 20 & mask;
    while (slots_[i].first != nullptr && slots_[i].first != key) i = (i + 1) & mask;
    if (slots_[i].first == nullptr) {
      slots_[i].first = key;
      ++used_;
    }
    return slots_[i].second;
  }

 private:
  void grow() {
    std::vector<std::pair<const Node*, V>> old(slots_.empty() ? 1024 : 2 * slots_.size());
    old.swap(slots_);
    used_ = 0;
    for (auto& [key, value] : old)
      if (key != nullptr) (*this)[key] = std::move(value);
  }

  std::vector<std::pair<const Node*, V>> slots_;
  std::size_t used_ = 0;
};
