// Runs of edges kept per node id, made one at a time as they are asked for:
// each run lies in blocks of memory that never move, so a run stays valid
// while later ones are added, and the whole store is a handful of blocks to
// free instead of a small vector per node.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zorlic3 {

class NodeRuns {
 public:
  bool has(uint32_t n) const { return n < index_.size() && index_[n] != 0; }
  // The run kept for n (which has one).
  std::span<const uint32_t> at(uint32_t n) const {
    assert(has(n));
    const Run& r = runs_[index_[n] - 1];
    return {r.data, r.size};
  }
  // Keeps `run` for n (which has none yet) and returns it.
  std::span<const uint32_t> put(uint32_t n, const std::vector<uint32_t>& run) {
    assert(!has(n));
    if (index_.size() <= n) index_.resize(size_t{n} + 1, 0);
    if (run.size() > room_) {
      const size_t size = std::max(kBlock, run.size());
      blocks_.push_back(std::make_unique<uint32_t[]>(size));
      free_ = blocks_.back().get();
      room_ = size;
    }
    std::copy(run.begin(), run.end(), free_);
    runs_.push_back({free_, run.size()});
    free_ += run.size();
    room_ -= run.size();
    index_[n] = static_cast<uint32_t>(runs_.size());
    return {runs_.back().data, runs_.back().size};
  }

 private:
  static constexpr size_t kBlock = size_t{1} << 14;
  struct Run {
    const uint32_t* data;
    size_t size;
  };
  std::vector<uint32_t> index_;  // per node id: 1 + its run's number, 0 for none
  std::vector<Run> runs_;
  std::vector<std::unique_ptr<uint32_t[]>> blocks_;
  uint32_t* free_ = nullptr;
  size_t room_ = 0;
};

// Lists per node id, all made at once from (node, item) pairs: one array of
// items in the order of the pairs' node, and of the pairs within a node.
class NodeLists {
 public:
  NodeLists() = default;
  NodeLists(size_t nodes, const std::vector<std::pair<uint32_t, uint32_t>>& pairs) : begin_(nodes + 1, 0) {
    for (const auto& [n, item] : pairs) begin_[n + 1]++;
    for (size_t n = 0; n < nodes; n++) begin_[n + 1] += begin_[n];
    items_.resize(pairs.size());
    std::vector<uint32_t> next(begin_.begin(), begin_.end() - 1);
    for (const auto& [n, item] : pairs) items_[next[n]++] = item;
  }
  std::span<const uint32_t> of(uint32_t n) const {
    if (size_t{n} + 1 >= begin_.size()) return {};
    return {items_.data() + begin_[n], begin_[n + 1] - begin_[n]};
  }

 private:
  std::vector<uint32_t> begin_;
  std::vector<uint32_t> items_;
};

}  // namespace zorlic3
