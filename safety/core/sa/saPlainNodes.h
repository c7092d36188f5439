// The plain diagram nodes that the cut-set computations build outside the
// decision-diagram manager (a level and two children by number), the hash
// of their tables, the table that makes each node once, and a map keyed by
// the manager's nodes for walks over its diagrams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "dd/dd.h"

namespace sa_plain {

struct DNode {
  int level;
  std::uint32_t hi, lo;
};

inline std::uint64_t mix(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  std::uint64_t h = a * 0x9E3779B97F4A7C15ULL ^ b * 0xC2B2AE3D27D4EB4FULL ^ c * 0x165667B19E3779F9ULL;
  return h ^ (h >> 31);
}

// The nodes of one computation by number: the leaves 0 (false) and 1
// (true), then the inner nodes, each (level, hi, lo) made once and found
// through an open-addressing table kept at most half full (its slots
// double as the nodes grow). The levels are the manager's: a node's level
// is above its children's.
class NodeTable {
 public:
  static constexpr std::uint32_t kZero = 0, kOne = 1, kNone = 0xFFFFFFFFu;
  static constexpr int kLeafLevel = 1 << 30;

  NodeTable() : nodes_{{kLeafLevel, kZero, kZero}, {kLeafLevel, kOne, kOne}}, unique_(std::size_t{1} << 12, kNone) {}

  void reserve(std::size_t n) { nodes_.reserve(n); }
  const DNode& operator[](std::uint32_t id) const { return nodes_[id]; }
  std::size_t size() const { return nodes_.size(); }
  // The table's slots (a power of two).
  std::size_t slots() const { return unique_.size(); }

  // The node of level over hi and lo (lo itself when they are equal).
  std::uint32_t make(int level, std::uint32_t hi, std::uint32_t lo) {
    if (hi == lo) return lo;
    std::size_t mask = unique_.size() - 1;
    std::size_t at = mix(static_cast<std::uint64_t>(level), hi, lo) & mask;
    for (; unique_[at] != kNone; at = (at + 1) & mask) {
      const DNode& n = nodes_[unique_[at]];
      if (n.level == level && n.hi == hi && n.lo == lo) return unique_[at];
    }
    const auto id = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back({level, hi, lo});
    unique_[at] = id;
    if (2 * nodes_.size() > unique_.size()) grow();
    return id;
  }

  // The manager's BDD of a node; held in copies (referenced), one entry a
  // node.
  dd::Ref copy(dd::Manager& m, std::uint32_t id, std::vector<dd::Ref>& copies) const {
    if (id == kZero) return m.logic_zero();
    if (id == kOne) return m.one();
    if (copies[id] != nullptr) return copies[id];
    const DNode n = nodes_[id];
    dd::Ref hi = copy(m, n.hi, copies);
    dd::Ref lo = copy(m, n.lo, copies);
    // The node's level is above its children's: it is the manager's node
    // of that variable over them, found or made without an operation.
    dd::Ref f = m.unique(static_cast<unsigned>(m.invperm(n.level)), hi, lo);
    m.ref(f);
    return copies[id] = f;
  }

 private:
  void grow() {
    const std::size_t slots = 2 * unique_.size();
    unique_.assign(slots, kNone);
    for (std::uint32_t id = 2; id < nodes_.size(); ++id) {
      const DNode& n = nodes_[id];
      std::size_t at = mix(static_cast<std::uint64_t>(n.level), n.hi, n.lo) & (slots - 1);
      while (unique_[at] != kNone) at = (at + 1) & (slots - 1);
      unique_[at] = id;
    }
  }

  std::vector<DNode> nodes_;
  std::vector<std::uint32_t> unique_;
};

// A map from manager nodes to values: open addressing on the node's
// address, at most half full (a node-based map of a million entries was
// most of a walk over a diagram). `none` is what find answers for a node
// not in it, and is never stored.
template <class V>
class RefMap {
 public:
  explicit RefMap(V none) : none_(none), slots_(1024, {nullptr, none}) {}

  V find(dd::Ref r) const {
    for (std::size_t at = slot(r);; at = (at + 1) & (slots_.size() - 1)) {
      if (slots_[at].first == r) return slots_[at].second;
      if (slots_[at].first == nullptr) return none_;
    }
  }
  // r must not be in the map yet.
  void insert(dd::Ref r, V v) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    std::size_t at = slot(r);
    while (slots_[at].first != nullptr) at = (at + 1) & (slots_.size() - 1);
    slots_[at] = {r, v};
    ++count_;
  }
  template <class Visit>
  void for_each(Visit visit) const {
    for (const auto& e : slots_)
      if (e.first != nullptr) visit(e.second);
  }

 private:
  std::size_t slot(dd::Ref r) const { return mix(reinterpret_cast<std::uintptr_t>(r), 0, 0) & (slots_.size() - 1); }
  void grow() {
    std::vector<std::pair<dd::Ref, V>> old(2 * slots_.size(), {nullptr, none_});
    old.swap(slots_);
    count_ = 0;
    for (const auto& e : old)
      if (e.first != nullptr) insert(e.first, e.second);
  }

  V none_;
  std::vector<std::pair<dd::Ref, V>> slots_;
  std::size_t count_ = 0;
};

}  // namespace sa_plain
