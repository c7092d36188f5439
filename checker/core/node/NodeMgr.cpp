// The node manager: hash-consing of expression nodes.
//
// Shared nodes live in a chained hash table whose chains run through the
// nodes' link fields. Each bucket also filters its chain's keys, so that a
// look-up of a new node in an occupied bucket mostly reads none of the
// chain's nodes (a look-up costs a cache miss on the bucket and one on each
// node it reads). A hit swaps the found node with its predecessor, so
// frequently requested nodes drift towards the front of their chain without a
// full move-to-front. The table grows along a fixed prime list when the load
// passes 0.85. Records come from blocks of 1023 slots: slot 0 chains the
// blocks, slots 1..1022 are handed out in address order, after the records
// given back (the free list, newest first), so taking a node is a pointer
// step and a hit never allocates.
#include "checker/core/node/NodeMgr.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <sys/mman.h>

#include "checker/core/node/NodeMgrImpl.h"
#include "checker/core/node/nodeInt.h"
#include "checker/core/utils/LeakCheckBuild.h"

namespace {

constexpr double kMaxLoad = 0.85;

inline std::uint32_t word32(const Node* p) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

// A bucket word holds the address of its chain's first node in the low 48
// bits (where every user-space address lies) and a filter of the chain's
// keys in the high 16: each node in the chain sets the bit its hash selects
// (a multiplicative mix of the hash, independent of the bucket it reduces
// to). A key whose bit is clear is in no node of the chain. Bits are only
// ever set: a bit left by a node that moved to another bucket costs a walk,
// never a missed node.
static_assert(sizeof(std::uintptr_t) == 8, "bucket words hold a 48-bit address and a 16-bit filter");
constexpr unsigned kAddressBits = 48;
constexpr std::uintptr_t kAddressMask = (std::uintptr_t{1} << kAddressBits) - 1;

inline Node* first_of(std::uintptr_t bucket) { return reinterpret_cast<Node*>(bucket & kAddressMask); }
inline std::uintptr_t with_first(std::uintptr_t bucket, Node* first) {
  return (bucket & ~kAddressMask) | reinterpret_cast<std::uintptr_t>(first);
}
inline std::uintptr_t key_bit(std::uint32_t hash) {
  return std::uintptr_t{1} << (kAddressBits + ((hash * 0x9E3779B1U) >> 28));
}

// Node arenas: 2 MiB, the size of a huge page.
constexpr std::size_t kArenaBytes = std::size_t{2} << 20;

// Asks the system to back the whole 2 MiB pages inside [p, p + bytes) with
// huge pages (a hint: nothing changes where it is refused). Where the system
// compacts memory when a process faults on such a region, each fault may
// wait for milliseconds, as long as the rest of the machine makes it: the
// arenas of a pool smaller than kNodeArenaHugePagesFrom keep small pages,
// whose faults cost the same every run (reading a circuit of 165k gates
// varied by 3-5x more in time with the hint, for no gain in its mean), and a
// pool that grows past it serves a run long enough for the hint to pay.
void advise_huge_pages(void* p, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  const auto begin = (reinterpret_cast<std::uintptr_t>(p) + kArenaBytes - 1) & ~(kArenaBytes - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kArenaBytes - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

// Maps the small pages of [p, p + bytes) at once (a hint: nothing changes
// where it is refused). The records of an arena are written in address
// order as nodes are made: one call maps a stretch of its pages, where each
// page written first would fault on its own (a tenth of reading a circuit).
void populate(void* p, std::size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
  if constexpr (!PELLUM_BUILD_CHECKS_LEAKS) madvise(p, bytes, MADV_POPULATE_WRITE);
#else
  (void)p;
  (void)bytes;
#endif
}

// A build that checks for leaks at the end takes its arenas from the heap:
// the leak checker looks for pointers only in what the allocator gave, so
// a text that only a node points to would be reported as lost.
constexpr bool kArenasOnTheHeap = PELLUM_BUILD_CHECKS_LEAKS;

// The stretch of an arena of small pages mapped at a time, ahead of the
// blocks carved from it: a manager that holds a few thousand nodes (the
// circuit encoder's, a second expression set) maps 256 KiB, not the whole
// arena, which every page mapped costs its clearing.
constexpr std::size_t kMappedStretch = std::size_t{256} << 10;

// A 2 MiB arena on a 2 MiB boundary (twice that is mapped, and what lies
// outside the arena is given back at once), or null.
char* map_arena() {
  if constexpr (kArenasOnTheHeap) return static_cast<char*>(std::aligned_alloc(kArenaBytes, kArenaBytes));
  void* base = mmap(nullptr, 2 * kArenaBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  const auto b = reinterpret_cast<std::uintptr_t>(base);
  const std::uintptr_t start = (b + kArenaBytes - 1) & ~(kArenaBytes - 1);
  if (start > b) munmap(base, start - b);
  if (const std::uintptr_t tail = b + 2 * kArenaBytes - (start + kArenaBytes); tail > 0)
    munmap(reinterpret_cast<void*>(start + kArenaBytes), tail);
  return reinterpret_cast<char*>(start);
}

// A zeroed bucket array of count words, or null. An array of whole huge
// pages and more is aligned to them and offered as huge pages before it is
// zeroed (calloc would zero the small pages it reuses first, which the hint
// cannot change any more), since the look-ups read it at random.
std::uintptr_t* zeroed_buckets(unsigned count) {
  const std::size_t bytes = sizeof(std::uintptr_t) * count;
  if (bytes < kArenaBytes) return static_cast<std::uintptr_t*>(std::calloc(count, sizeof(std::uintptr_t)));
  const std::size_t size = (bytes + kArenaBytes - 1) & ~(kArenaBytes - 1);
  void* p = std::aligned_alloc(kArenaBytes, size);
  if (p == nullptr) return nullptr;
  advise_huge_pages(p, size);
  return static_cast<std::uintptr_t*>(std::memset(p, 0, bytes));
}

} // namespace

void NodeMgr::UnmapArena::operator()(char* p) const {
  if constexpr (kArenasOnTheHeap) {
    std::free(p);
  } else {
    munmap(p, kArenaBytes);
  }
}

std::uint32_t NodeMgr::hash(int type, const Node* left, const Node* right) {
  return static_cast<std::uint32_t>(type) + 4U * word32(left) + 2U * word32(right) + 31U;
}

NodeMgr::NodeMgr(PellumEnv* env) : EnvObject(env) {
  set_bucket_count(0);
  buckets_ = static_cast<std::uintptr_t*>(std::calloc(index_.count(), sizeof(std::uintptr_t)));
  if (buckets_ == nullptr) {
    node_internal_error(env, "node_init: Out of Memory in allocating the node hash\n");
  }
}

NodeMgr::~NodeMgr() { std::free(buckets_); }  // the arenas go with their owners

void NodeMgr::new_block() {
  constexpr std::size_t kBlockBytes = sizeof(Node) * kNodeBlockSlots;
  static_assert(kBlockBytes <= kMappedStretch && kArenaBytes % kMappedStretch == 0,
                "a block lies within the arena's mapped stretches");
  if (arenas_.empty() || arena_used_ + kBlockBytes > kArenaBytes) {
    if (char* arena = map_arena(); arena != nullptr) {
      const bool huge = arenas_.size() * kArenaBytes >= kNodeArenaHugePagesFrom;
      if (huge) advise_huge_pages(arena, kArenaBytes);
      arenas_.emplace_back(arena);
      arena_used_ = 0;
      // (an arena offered as huge pages is mapped a page at a time anyway)
      arena_mapped_ = huge ? kArenaBytes : 0;
    }
  }
  Node* block = nullptr;
  if (!arenas_.empty() && arena_used_ + kBlockBytes <= kArenaBytes) {
    char* arena = arenas_.back().get();
    block = reinterpret_cast<Node*>(arena + arena_used_);
    arena_used_ += kBlockBytes;
    if (arena_used_ > arena_mapped_) {
      const std::size_t upto = std::min(kArenaBytes, std::max(arena_used_, arena_mapped_ + kMappedStretch));
      populate(arena + arena_mapped_, upto - arena_mapped_);
      arena_mapped_ = upto;
    }
  } else if (void* lone = std::malloc(kBlockBytes); lone != nullptr) {
    lone_blocks_.emplace_back(static_cast<char*>(lone));
    block = static_cast<Node*>(lone);
  }
  if (block == nullptr) {
    node_print_error(environment(), "node_alloc: out of memory\n");
    node_internal_error(environment(), "Memory in use for nodes = %ld\n", memory_in_use_);
  }
  if (((reinterpret_cast<std::uintptr_t>(block) + kBlockBytes - 1) & ~kAddressMask) != 0) {
    node_internal_error(environment(), "node_alloc: a node block above the 48-bit address space\n");
  }
  memory_in_use_ += static_cast<long>(sizeof(Node) * kNodeBlockSlots);
  block[0].link = blocks_;
  blocks_ = block;
  // Slots 1..1022 are taken in address order as they are needed (a record
  // is first written when it is handed out).
  fresh_ = &block[1];
  fresh_end_ = block + kNodeBlockSlots;
}

Node* NodeMgr::alloc_record() {
  Node* node = free_list_;
  if (node != nullptr) {
    free_list_ = node->link;
  } else {
    if (fresh_ == fresh_end_) new_block();
    node = fresh_++;
  }
  node->link = nullptr;
  ++allocated_count_;
  return node;
}

void NodeMgr::set_bucket_count(unsigned index) {
  index_ = BucketIndex(kNodeBucketCounts[index]);
  prime_index_ = index + 1;
  // A count above the limit is above 0.85 of the bucket count: the product
  // rounded down.
  grow_above_ = prime_index_ < kNodeBucketCountSteps
                    ? static_cast<unsigned>(kMaxLoad * static_cast<double>(index_.count()))
                    : std::numeric_limits<unsigned>::max();
}

void NodeMgr::grow(unsigned index) {
  assert(index >= prime_index_ && index < kNodeBucketCountSteps && "NodeMgr::grow: a prime index ahead");
  const unsigned new_count = kNodeBucketCounts[index];
  const BucketIndex fresh_index(new_count);
  if (node_verbose_above(environment(), 3)) node_log(environment(), "Node: Reallocating buckets... ");

  std::uintptr_t* fresh = zeroed_buckets(new_count);
  if (fresh != nullptr) {
    // Nodes meeting in a new bucket keep their relative order (old bucket,
    // then place in its chain) without a tail pointer per new bucket: the
    // old buckets are taken last first, each chain reversed in place, and
    // every node pushed onto the front of its new bucket.
    for (unsigned b = index_.count(); b-- > 0;) {
      Node* reversed = nullptr;
      for (Node* n = first_of(buckets_[b]); n != nullptr;) {
        Node* next = n->link;
        n->link = reversed;
        reversed = n;
        n = next;
      }
      for (Node* n = reversed; n != nullptr;) {
        Node* next = n->link;
        const std::uint32_t h = hash(n->type, n->left, n->right);
        std::uintptr_t& head = fresh[fresh_index.of(h)];
        n->link = first_of(head);
        head = with_first(head | key_bit(h), n);
        n = next;
      }
    }
    std::free(buckets_);
    buckets_ = fresh;
  } else {
    grow_in_place(new_count);
  }
  set_bucket_count(index);
  if (node_verbose_above(environment(), 3)) {
    node_log(environment(), "Done. Size is now %d\n", static_cast<int>(index_.count()));
  }
}

// Fallback when a fresh bucket array cannot be obtained: enlarge the old one
// and move only the nodes whose bucket changes.
void NodeMgr::grow_in_place(unsigned new_count) {
  const unsigned old_count = index_.count();
  const BucketIndex fresh_index(new_count);
  auto* enlarged = static_cast<std::uintptr_t*>(std::realloc(buckets_, sizeof(std::uintptr_t) * new_count));
  if (enlarged == nullptr) {
    node_internal_error(environment(), "node_init: Out of Memory in allocating the node hash\n");
  }
  std::memset(enlarged + old_count, 0, sizeof(std::uintptr_t) * (new_count - old_count));
  buckets_ = enlarged;
  for (unsigned b = 0; b < old_count; ++b) {
    Node* kept = nullptr;  // the last node staying in bucket b
    for (Node* n = first_of(buckets_[b]); n != nullptr;) {
      Node* next = n->link;
      const std::uint32_t h = hash(n->type, n->left, n->right);
      const unsigned nb = fresh_index.of(h);
      if (nb == b) {
        kept = n;
        n = next;
        continue;
      }
      if (kept == nullptr) {
        buckets_[b] = with_first(buckets_[b], next);
      } else {
        kept->link = next;
      }
      n->link = nullptr;
      std::uintptr_t& target = buckets_[nb];
      target |= key_bit(h);
      if (Node* tail = first_of(target); tail == nullptr) {
        target = with_first(target, n);
      } else {
        while (tail->link != nullptr) tail = tail->link;
        tail->link = n;
      }
      n = next;
    }
  }
}

Node* NodeMgr::find(int type, Node* left, Node* right) {
  if (shared_count_ > grow_above_) grow(prime_index_);
  const std::uint32_t h = hash(type, left, right);
  std::uintptr_t& bucket = buckets_[index_.of(h)];
  const std::uintptr_t word = bucket;
  const std::uintptr_t bit = key_bit(h);
  if ((word & bit) != 0) {
    Node* before_prev = nullptr;  // the node linking to prev (null: prev is the first)
    Node* prev = nullptr;
    for (Node* n = first_of(word); n != nullptr; n = n->link) {
      if (n->left == left && n->right == right && n->type == static_cast<short>(type)) {
        if (prev != nullptr) {  // one step towards the front
          if (before_prev == nullptr) {
            bucket = with_first(word, n);
          } else {
            before_prev->link = n;
          }
          prev->link = n->link;
          n->link = prev;
        }
        return n;
      }
      before_prev = prev;
      prev = n;
    }
  }
  Node* node = alloc_record();
  node->extra = nullptr;
  node->type = static_cast<short>(type);
  node->line = pellum_yylineno;
  node->left = left;
  node->right = right;
  node->link = first_of(word);
  bucket = with_first(word | bit, node);
  ++shared_count_;
  return node;
}

void NodeMgr::prefetch(int type, const Node* left, const Node* right) const {
  __builtin_prefetch(&buckets_[index_.of(hash(type, left, right))]);
}

void NodeMgr::reserve(unsigned long more) {
  if (node_verbose_above(environment(), 3)) return;
  // The growth steps adding `more` nodes one by one would take: each one
  // when the count passes 0.85 of the bucket count before it.
  const double target = static_cast<double>(shared_count_) + static_cast<double>(more);
  unsigned index = prime_index_;
  double count = index_.count();
  while (index < kNodeBucketCountSteps && target > kMaxLoad * count + 1) count = kNodeBucketCounts[index++];
  if (index > prime_index_) grow(index - 1);
}

bool NodeMgr::is_shared(const Node* node) const {
  const std::uint32_t h = hash(node->type, node->left, node->right);
  const std::uintptr_t bucket = buckets_[index_.of(h)];
  if ((bucket & key_bit(h)) == 0) return false;
  for (const Node* n = first_of(bucket); n != nullptr; n = n->link) {
    if (n == node) return true;
  }
  return false;
}

Node* NodeMgr::make_unshared(int type, Node* left, Node* right, int line) {
  Node* node = alloc_record();
  node->extra = nullptr;
  node->type = static_cast<short>(type);
  node->line = line;
  node->left = left;
  node->right = right;
  return node;
}

void NodeMgr::free_record(Node* node) {
  if (is_shared(node)) return;
  node->link = free_list_;
  free_list_ = node;
}

// ---------------------------------------------------------------------------
// Public operations.

NodeMgr* NodeMgr_create(PellumEnv* env) { return new NodeMgr(env); }

void NodeMgr_destroy(NodeMgr* mgr) {
  node_check_arg(mgr != nullptr, "NodeMgr_destroy", "mgr");
  Object_destroy(mgr, nullptr);
}

void NodeMgr_prefetch_node(const NodeMgr* mgr, int type, const Node* left, const Node* right) {
  mgr->prefetch(type, left, right);
}

Node* NodeMgr_find_node(NodeMgr* mgr, int type, Node* left, Node* right) {
  assert(mgr != nullptr && "NodeMgr_find_node: null manager");
  return mgr->find(type, left, right);
}

Node* NodeMgr_share_node(NodeMgr* mgr, Node* node) {
  if (node == nullptr) return nullptr;
  return mgr->find(node->type, node->left, node->right);
}

Node* NodeMgr_new_node(NodeMgr* mgr, int type, Node* left, Node* right) {
  return mgr->make_unshared(type, left, right, pellum_yylineno);
}

Node* NodeMgr_new_lined_node(NodeMgr* mgr, int type, Node* left, Node* right, int line) {
  return mgr->make_unshared(type, left, right, line);
}

Node* NodeMgr_cons(NodeMgr* mgr, Node* head, Node* tail) {
  return mgr->make_unshared(CONS, head, tail, pellum_yylineno);
}

void NodeMgr_free_node(NodeMgr* mgr, Node* node) {
  if (node == nullptr) return;
  mgr->free_record(node);
}

void NodeMgr_reserve(NodeMgr* mgr, unsigned long more) { mgr->reserve(more); }

Node* NodeMgr_boolean_type(NodeMgr* mgr) { return mgr->find(BOOLEAN, nullptr, nullptr); }
Node* NodeMgr_int_type(NodeMgr* mgr) { return mgr->find(INTEGER, nullptr, nullptr); }
Node* NodeMgr_real_type(NodeMgr* mgr) { return mgr->find(REAL, nullptr, nullptr); }

unsigned long NodeMgr_get_allocated_count(const NodeMgr* mgr) { return mgr->allocated_count(); }
unsigned NodeMgr_get_shared_count(const NodeMgr* mgr) { return mgr->shared_count(); }
long NodeMgr_get_memory_in_use(const NodeMgr* mgr) { return mgr->memory_in_use(); }
unsigned NodeMgr_get_bucket_count(const NodeMgr* mgr) { return mgr->bucket_count(); }
PellumEnv* NodeMgr_get_environment(const NodeMgr* mgr) { return mgr->environment(); }
