// The node manager's class (package-private; other packages use the
// NodeMgr_* functions of NodeMgr.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "checker/core/node/NodeBuckets.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/object.h"

// Record slots per node block; slot 0 chains the blocks.
inline constexpr unsigned kNodeBlockSlots = 1023;
// The node arenas hold 2 MiB each; the arenas made once the manager holds
// this many bytes of them are offered to the system as huge pages.
inline constexpr std::size_t kNodeArenaHugePagesFrom = std::size_t{128} << 20;

class NodeMgr : public EnvObject {
public:
  explicit NodeMgr(PellumEnv* env);

  Node* find(int type, Node* left, Node* right);
  void prefetch(int type, const Node* left, const Node* right) const;
  void reserve(unsigned long more);
  Node* make_unshared(int type, Node* left, Node* right, int line);
  void free_record(Node* node);
  bool is_shared(const Node* node) const;

  unsigned long allocated_count() const { return allocated_count_; }
  unsigned shared_count() const { return shared_count_; }
  long memory_in_use() const { return memory_in_use_; }
  unsigned bucket_count() const { return index_.count(); }

  static std::uint32_t hash(int type, const Node* left, const Node* right);

protected:
  ~NodeMgr() override;

private:
  Node* alloc_record();
  void new_block();
  // Rehashes into the bucket count at the prime index `index` (above the
  // current one).
  void grow(unsigned index);
  void grow_in_place(unsigned new_count);
  // The bucket count, its reduction and the growth limit, for the prime at
  // `index`.
  void set_bucket_count(unsigned index);

  unsigned long allocated_count_ = 0;
  unsigned shared_count_ = 0;
  long memory_in_use_ = 0;
  // A bucket is a word: its chain's first node and a filter of the chain's
  // keys (NodeMgr.cpp).
  std::uintptr_t* buckets_ = nullptr;
  Node* blocks_ = nullptr; // newest first, chained through slot 0
  // The blocks are carved from arenas of 2 MiB (aligned, so that the system
  // may back them with huge pages once there are many: a large model's nodes
  // are read all over).
  // Where no arena can be mapped, a block is allocated on its own.
  struct UnmapArena {
    void operator()(char* p) const;
  };
  struct FreeBlock {
    void operator()(char* p) const { std::free(p); }
  };
  std::vector<std::unique_ptr<char, UnmapArena>> arenas_;
  std::vector<std::unique_ptr<char, FreeBlock>> lone_blocks_;
  std::size_t arena_used_ = 0;
  // How much of the newest arena is mapped already (its small pages are
  // mapped a stretch at a time, ahead of the blocks carved from it).
  std::size_t arena_mapped_ = 0;
  Node* free_list_ = nullptr;  // records given back, newest first
  Node* fresh_ = nullptr;      // the newest block's next record never handed out
  Node* fresh_end_ = nullptr;  // the end of that block
  BucketIndex index_{kNodeBucketCounts[0]};
  unsigned prime_index_ = 0;  // of the next bucket count
  unsigned grow_above_ = 0;   // load 0.85 of the bucket count (no more growth: the largest count)
};
