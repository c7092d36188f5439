// Families of cut sets as zero-suppressed diagrams: a node (level, hi, lo)
// stands for the sets of `lo` and the sets of `hi` with the level's event
// added; a node whose hi is the empty family is not made. Levels are the
// DD manager's levels of the failure bits, so that a family turns into the
// manager's diagram of its sets in one walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// An exact map of non-zero 64-bit keys to 32-bit ids by open addressing
// (linear probing, at most half full): the families' unique tables and
// memos, where a map of allocated nodes spends most of its time in the
// allocator. A key and its id share a slot, so that a probe reads one
// cache line.
class SaIdTable {
 public:
  // The id of key into *value; false when key is absent.
  bool find(std::uint64_t key, std::uint32_t* value) const;
  // key -> value unless key is there: the id stored, and whether it is new.
  std::pair<std::uint32_t, bool> emplace(std::uint64_t key, std::uint32_t value);

 private:
  struct Slot {
    std::uint64_t key;  // 0: a free slot
    std::uint32_t value;
  };
  std::size_t slot(std::uint64_t key) const {
    std::uint64_t h = key * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 32)) & (slots_.size() - 1);
  }
  void grow();

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

class SaCutFamilies {
 public:
  using Id = std::uint32_t;
  static constexpr Id kEmpty = 0;  // no set
  static constexpr Id kBase = 1;   // the empty set alone
  static constexpr int kLeafLevel = 1 << 30;

  SaCutFamilies();
  // `poll` is called every few nodes asked for (it may throw to end the
  // operation under way: an interrupt of the user).
  explicit SaCutFamilies(std::function<void()> poll);

  Id make(int level, Id hi, Id lo);
  Id single(int level) { return make(level, kBase, kEmpty); }
  int level(Id f) const { return nodes_[f].level; }
  Id hi(Id f) const { return nodes_[f].hi; }
  Id lo(Id f) const { return nodes_[f].lo; }
  std::size_t size() const { return nodes_.size(); }

  // The sets of a or of b.
  Id unite(Id a, Id b);
  // Every union of a set of a and a set of b.
  Id join(Id a, Id b);
  // The sets of a that hold no set of b.
  Id without(Id a, Id b);
  // The sets of a that hold no other set of a.
  Id minimal(Id a);

  // The number of sets of f.
  double count(Id f) const;
  // The sets as sorted lists of levels (for checks on small families).
  std::vector<std::vector<int>> sets(Id f) const;

 private:
  struct Node {
    int level;
    Id hi, lo;
  };
  static std::uint64_t key(Id a, Id b) { return (static_cast<std::uint64_t>(a) << 32) | b; }

  std::function<void()> poll_;
  unsigned asked_ = 0;
  std::vector<Node> nodes_;
  std::vector<SaIdTable> unique_by_level_;  // (hi, lo) -> node
  SaIdTable unite_, join_, without_, minimal_;
};
