// The plain diagram nodes that the cut-set computations build outside the
// decision-diagram manager (a level and two children by number), the hash
// of their tables, and the table that makes each node once.
#pragma once

#include <cstddef>
#include <cstdint>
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

}  // namespace sa_plain
