// The node store of the package: pooled 32-byte nodes, one unique table per
// level (power-of-two buckets, chained through the node's next field), the
// table of leaves, reference counting, garbage collection and the lossy
// direct-mapped computed table.
//
// Reference counts follow one invariant: the count of a node is the number
// of its external references plus the number of its live parents.  A node
// whose count drops to 0 is dead and releases its children; a dead node
// that is referenced again reclaims them.  Nodes made during an operation
// start dead, so the recursive steps never touch counts; the operation
// references its result on the way out.  Dead nodes stay in the tables
// (and may be found again) until a collection, which only runs between
// operations: an operation stopped for growing too much (see restartable)
// has ended before its nodes are collected.
#include "dd/dd.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <chrono>
#include <unordered_map>
#include <unordered_set>

#include "dd/internal.h"

namespace dd {

namespace {
constexpr size_t kChunkNodes = detail::kHugePage / sizeof(Node);
constexpr size_t kMaxLoad = 1;          // keys per bucket before growing
constexpr size_t kMinDeadForGc = 100000;
constexpr uint64_t kMissesPerSlotToGrow = 4;
// Fewest new nodes an operation may make before it can be stopped to reorder.
constexpr size_t kMinGrowthStop = 4096;
// An automatic reordering waits until the operations have made, since the
// last one, at least this share of the nodes that one scanned and moved.
// Sifting a hundred or more variables scans and moves the nodes of the
// store hundreds of times over, so without this a store that passes its
// threshold again soon after each reordering spends nearly all its time
// sifting; waiting for far more than this leaves operations running too
// long in orders that make them large.
constexpr double kReorderWorkShare = 0.02;
// ... but never past the point where the store has grown this many times
// over what the last reordering left: the cost of sifting grows with the
// store, so waiting longer than that costs more than it saves.
constexpr size_t kOwedGrowthCap = 8;
// The client's poll runs once every this many (plus one) cache look-ups.
constexpr uint64_t kPollMask = (uint64_t(1) << 14) - 1;

size_t round_pow2(size_t n) {
  if (n < 2) return 2;
  return std::bit_ceil(n);
}

struct PairHash {
  size_t operator()(const std::pair<const Node*, const Node*>& p) const {
    return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
  }
};

}  // namespace

Manager::Manager(const Config& config, const LeafValues& leaves, const Callbacks& callbacks)
    : config_(config), cb_(callbacks) {
  perm_.assign(kLeafIndex + 1, -1);
  perm_[kLeafIndex] = kLeafLevel;
  constants_ = make_subtable(64);
  root_group_.fixed = false;
  grow_cache(config.cache_slots);
  // The four distinguished leaves, permanently referenced.
  number_zero_ = leaf(leaves.number_zero);
  number_one_ = leaf(leaves.number_one);
  add_false_ = leaf(leaves.false_value);
  one_ = leaf(leaves.true_value);
  for (unsigned i = 0; i < config.initial_vars && i < kMaxVars; ++i) create_var_at_bottom();
}

Manager::~Manager() {
  for (VarGroup* g : root_group_.children) destroy_group_tree(g);
}

void Manager::destroy_group_tree(VarGroup* g) {
  for (VarGroup* c : g->children) destroy_group_tree(c);
  delete g;
}

// ---------------------------------------------------------------- store

Node* Manager::new_node() {
  if (free_list_) {
    Node* n = free_list_;
    free_list_ = n->next;
    // Freed nodes lie anywhere: load the next one before it is asked for.
    __builtin_prefetch(free_list_, 1);
    return n;
  }
  // Nodes never used come from the newest chunk in address order, so a new
  // chunk costs nothing until its nodes are asked for.
  if (fresh_ == fresh_end_) {
    Node* base = static_cast<Node*>(detail::huge_alloc(kChunkNodes * sizeof(Node)));
    chunks_.emplace_back(base);
    fresh_ = base;
    fresh_end_ = base + kChunkNodes;
    allocated_ += kChunkNodes;
  }
  return fresh_++;
}

void Manager::free_node(Node* n) {
  n->index = 0;
  n->ref = 0;
  n->then_ = nullptr;
  n->else_ = nullptr;
  n->next = free_list_;
  free_list_ = n;
}

Manager::SubTable Manager::make_subtable(size_t slots) const {
  SubTable t;
  size_t n = round_pow2(std::max<size_t>(slots, 2));
  t.buckets.assign(n, nullptr);
  t.shift = 64 - std::countr_zero(n);
  return t;
}

void Manager::insert_into(SubTable& t, Node* n) {
  size_t b = n->index == kLeafIndex ? bucket_of(t, static_cast<Ref>(n->value), nullptr)
                                    : bucket_of(t, n->then_, n->else_);
  n->next = t.buckets[b];
  t.buckets[b] = n;
}

void Manager::grow_subtable(SubTable& t) {
  std::vector<Ref, detail::HugeAllocator<Ref>> old;
  old.swap(t.buckets);
  t.buckets.assign(old.size() * 2, nullptr);
  t.shift -= 1;
  for (Ref n : old) {
    while (n) {
      Ref nx = n->next;
      insert_into(t, n);
      n = nx;
    }
  }
}

Ref Manager::unique_inter(unsigned index, Ref t, Ref e) {
  assert(!is_complement(t) && "unique_inter: then child must be regular");
  assert(t != e && "unique_inter: equal children");
  SubTable& st = subtables_[perm_[index]];
  size_t b = bucket_of(st, t, e);
  for (Ref n = st.buckets[b]; n; n = n->next)
    if (n->then_ == t && n->else_ == e) return n;
  if (keys_ >= stop_at_keys_) [[unlikely]]
    throw GrowthStop{};
  if (st.keys >= st.buckets.size() * kMaxLoad && st.buckets.size() < (size_t(1) << 30)) {
    grow_subtable(st);
    b = bucket_of(st, t, e);
  }
  Node* n = new_node();
  n->index = index;
  n->ref = 0;
  n->then_ = t;
  n->else_ = e;
  n->next = st.buckets[b];
  st.buckets[b] = n;
  ++st.keys;
  ++keys_;
  ++dead_;
  if (keys_ > stats_.peak_nodes) stats_.peak_nodes = keys_;
  return n;
}

Ref Manager::unique(unsigned index, Ref t, Ref e) {
  if (t == e) return t;
  if (is_complement(t)) return complement(unique_inter(index, complement(t), complement(e)));
  return unique_inter(index, t, e);
}

Ref Manager::leaf(Value v) {
  Scope s(*this);
  return s.ret(leaf_inter(v));
}

Ref Manager::leaf_inter(Value v) {
  SubTable& st = constants_;
  size_t b = bucket_of(st, static_cast<Ref>(v), nullptr);
  for (Ref n = st.buckets[b]; n; n = n->next)
    if (n->value == v) return n;
  if (st.keys >= st.buckets.size() * kMaxLoad) grow_subtable(st);
  Node* n = new_node();
  n->index = kLeafIndex;
  n->ref = 0;
  n->value = v;
  n->else_ = nullptr;
  insert_into(st, n);
  ++st.keys;
  ++keys_;
  ++dead_;
  return n;
}

// ------------------------------------------------------------ references

void Manager::ref(Ref f) {
  if (!f) return;
  Node* n = regular(f);
  if (n->ref++ == 0) {
    --dead_;
    if (n->index != kLeafIndex) reclaim_children(n);
  }
}

void Manager::reclaim_children(Node* n) {
  ref(n->then_);
  ref(n->else_);
}

void Manager::deref(Ref f) {
  if (!f) return;
  Node* n = regular(f);
  assert(n->ref > 0 && "deref: node already dead");
  if (n->ref == 0) return;
  if (--n->ref == 0) {
    ++dead_;
    if (n->index != kLeafIndex) kill_children(n);
  }
}

void Manager::kill_children(Node* n) {
  deref(n->then_);
  deref(n->else_);
}

size_t Manager::check_zero_ref() const {
  size_t count = 0;
  for (const SubTable& st : subtables_)
    for (Ref n : st.buckets)
      for (; n; n = n->next)
        if (n->ref != 0) ++count;
  // The projection of every variable is held by the manager.
  for (Ref v : vars_)
    if (v->ref == 1) --count;
  // Leaves are not counted: their counts include their live parents.
  return count;
}

void Manager::collect_garbage() {
  // Called from inside an operation (a callback), a collection would free
  // the operation's unreferenced intermediate nodes.
  if (depth_ > 0) return;
  purge_cache_of_dead();
  sweep_dead_nodes();
}

// Frees every dead node; the computed table must hold none of them.
void Manager::sweep_dead_nodes() {
  auto start = std::chrono::steady_clock::now();
  size_t freed = 0;
  auto sweep = [&](SubTable& st) {
    for (Ref& head : st.buckets) {
      Ref* link = &head;
      while (*link) {
        Node* n = *link;
        if (n->ref == 0) {
          *link = n->next;
          free_node(n);
          --st.keys;
          ++freed;
        } else {
          link = &n->next;
        }
      }
    }
  };
  for (SubTable& st : subtables_) sweep(st);
  sweep(constants_);
  keys_ -= freed;
  assert(freed == dead_ && "collect_garbage: dead count out of step");
  dead_ = 0;
  ++stats_.gc_runs;
  stats_.nodes_freed += freed;
  stats_.gc_time_ms +=
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// ------------------------------------------------------------ variables

int Manager::perm(unsigned index) const {
  if (index == kLeafIndex) return kLeafLevel;
  if (index >= size()) return -1;
  return perm_[index];
}

int Manager::invperm(int level) const {
  if (level == kLeafLevel) return kLeafIndex;
  if (level < 0 || level >= static_cast<int>(size())) return -1;
  return invperm_[level];
}

unsigned Manager::create_var_at_bottom() {
  unsigned index = size();
  perm_[index] = static_cast<int>(index);
  invperm_.push_back(static_cast<int>(index));
  subtables_.push_back(make_subtable(config_.unique_slots));
  Ref v = unique_inter(index, one_, logic_zero());
  ref(v);
  vars_.push_back(v);
  // Unless a threshold was set explicitly, automatic reordering waits for
  // kReorderMinNodesPerVar nodes per variable.
  if (!threshold_set_) next_reorder_ = std::max(next_reorder_, detail::kReorderMinNodesPerVar * size());
  return index;
}

void Manager::ensure_var(unsigned index) {
  while (size() <= index) create_var_at_bottom();
}

Ref Manager::ithvar(unsigned index) {
  Scope s(*this);
  if (index >= kMaxVars) {
    std::fprintf(err(), "dd::Manager::ithvar: index %u exceeds the maximum of %u variables\n", index, kMaxVars);
    return nullptr;
  }
  ensure_var(index);
  return s.ret(vars_[index]);
}

Ref Manager::add_ithvar(unsigned index) {
  Scope s(*this);
  if (index >= kMaxVars) {
    std::fprintf(err(), "dd::Manager::add_ithvar: index %u exceeds the maximum of %u variables\n", index, kMaxVars);
    return nullptr;
  }
  ensure_var(index);
  return s.ret(unique(index, one_, add_false_));
}

Ref Manager::add_new_var_at_level(int level) {
  Scope s(*this);
  if (size() >= kMaxVars) {
    std::fprintf(err(), "dd::Manager::add_new_var_at_level: too many variables\n");
    return nullptr;
  }
  if (level < 0 || level >= static_cast<int>(size())) {
    unsigned index = create_var_at_bottom();
    return s.ret(unique(index, one_, add_false_));
  }
  unsigned index = size();
  for (unsigned i = 0; i < index; ++i)
    if (perm_[i] >= level) ++perm_[i];
  perm_[index] = level;
  invperm_.insert(invperm_.begin() + level, static_cast<int>(index));
  subtables_.insert(subtables_.begin() + level, make_subtable(config_.unique_slots));
  fix_group_on_insert(&root_group_, level);
  Ref v = unique_inter(index, one_, logic_zero());
  ref(v);
  vars_.push_back(v);
  return s.ret(unique(index, one_, add_false_));
}

// A variable inserted strictly inside a group joins it.
void Manager::fix_group_on_insert(VarGroup* g, int level) {
  for (VarGroup* c : g->children) {
    int low = perm_[c->first_index];
    if (low < level && level < low + static_cast<int>(c->size)) {
      ++c->size;
      fix_group_on_insert(c, level);
    }
  }
}

// ---------------------------------------------------------- safe points

Manager::Scope::Scope(Manager& m) : m_(m) {
  if (m_.depth_ == 0) {
    m_.safe_point();
    m_.misses_at_entry_ = m_.stats_.cache_lookups - m_.stats_.cache_hits;
  }
  ++m_.depth_;
}

// Sets the node count at which the restartable operation beginning now is
// stopped: once the store has passed the reordering threshold, the
// operation has made twice as many nodes as the store held (smaller steps
// wait for the next safe point) and the operations since the last
// reordering have made their share of its work, or after the given
// allowance of new nodes when that is more.  While a reordering is put off
// (see safe_point), an operation is stopped once it has made half as many
// nodes as the store holds.  Returns the node count at the start.
size_t Manager::arm_growth_stop(size_t allowance) {
  if (autodyn_ && no_reorder_ == 0 && method_ != ReorderMethod::None) {
    size_t measure = params_.count_dead ? keys_ : live_count();
    size_t room = next_reorder_ > measure ? next_reorder_ - measure : 0;
    size_t unpaid = owed_nodes(measure);
    const bool due = room == 0 && unpaid == 0;
    size_t growth = put_off_at_ > 0 && due ? measure / 2 : std::max({room, 2 * measure, unpaid});
    stop_at_keys_ = keys_ + std::max({growth, allowance, kMinGrowthStop});
  }
  return keys_;
}

// Nodes made since the last reordering ended: the store's growth plus what
// collections freed meanwhile (a collection moves nodes from one to the other).
size_t Manager::made_since_reorder() const { return keys_ + stats_.nodes_freed - made_mark_; }

// New nodes the operations still owe the last reordering before the next
// one may run, for a store of the given size.
size_t Manager::owed_nodes(size_t measure) const {
  size_t owed = static_cast<size_t>(kReorderWorkShare * static_cast<double>(reorder_work_));
  size_t made = made_since_reorder();
  size_t unpaid = owed > made ? owed - made : 0;
  size_t cap = kOwedGrowthCap * live_after_reorder_;
  return std::min(unpaid, cap > measure ? cap - measure : 0);
}

// After a dropped attempt (the operation's scope has ended): reorders, which
// frees the attempt's nodes, and returns the allowance of the next attempt:
// twice what the dropped one made, or four times when the reordering hardly
// shrank the diagrams held (the next reordering is then unlikely to help
// sooner).  The allowances grow geometrically, so the work thrown away
// stays below what the last attempt makes, and an attempt that grows far
// past what it was allowed is still stopped instead of filling memory.
size_t Manager::after_growth_stop(size_t keys_at_start) {
  size_t made = keys_ - keys_at_start;
  ++stats_.restarts;
  size_t before = live_count();  // the attempt's nodes are all dead
  // Nothing made or given back since the last reordering but the dropped
  // attempt: the store is the one that reordering left, in the order it
  // chose, and sifting it again would start from there and gain next to
  // nothing.  The attempt runs again in the same order (finding its dead
  // nodes again), allowed four times as much.
  if (reorderings_ > 0 && made_since_reorder() == made && before == live_after_reorder_) {
    return 4 * std::max(made, kMinGrowthStop);
  }
  reduce_heap(method_, 1);
  const bool little_gain = static_cast<double>(live_count()) > detail::kLittleGain * static_cast<double>(before);
  return (little_gain ? 4 : 2) * std::max(made, kMinGrowthStop);
}

// A store found past the threshold right after an operation that was
// stopped, reordered for and run again holds that operation's result, made
// large by an order the reordering chose for its operands.  Sifting it now
// costs a hundred times its size or more, and pays only if later
// operations work on it: often they only read it (a check ends with one
// image of the initial states).  So the reordering is put off: it runs
// when an operation grows the store by half (it is stopped, see
// arm_growth_stop), or at a safe point once the store has doubled.  The
// same holds when the wait for the operations to pay for the last
// reordering was ended by the store's growth (owed_nodes' cap) rather
// than by the operations' work.
void Manager::safe_point() {
  size_t live = live_count();
  if (live > stats_.peak_live) stats_.peak_live = live;
  const bool after_restart = restarted_last_;
  restarted_last_ = false;
  if (autodyn_ && no_reorder_ == 0) {
    size_t measure = params_.count_dead ? keys_ : live;
    if (measure >= next_reorder_ && owed_nodes(measure) == 0) {
      const double share = kReorderWorkShare * static_cast<double>(reorder_work_);
      const bool unpaid = static_cast<double>(made_since_reorder()) < share;
      if ((after_restart || unpaid) && put_off_at_ == 0) put_off_at_ = measure;
      if (put_off_at_ == 0 || measure >= 2 * put_off_at_) reduce_heap(method_, 1);
    }
  }
  if (params_.gc_enabled && dead_ > std::max(kMinDeadForGc, live_count())) collect_garbage();
  // Grow the computed table while it pays off.
  uint64_t lookups = stats_.cache_lookups - lookups_at_growth_, hits = stats_.cache_hits - hits_at_growth_;
  size_t slots = cache2_.size();
  if (cache_slots() * 2 <= params_.max_cache_hard && lookups > 4 * slots &&
      hits * 100 > params_.min_hit * lookups && keys_ > slots) {
    grow_cache(slots * 2);
  }
}

// -------------------------------------------------------- computed table

namespace {
inline size_t cache_hash(uintptr_t tag, Ref f, Ref g, Ref h) {
  uint64_t x = tag * 0x9E3779B97F4A7C15ull ^ reinterpret_cast<uintptr_t>(f) * 0xC2B2AE3D27D4EB4Full ^
               reinterpret_cast<uintptr_t>(g) * 0x165667B19E3779F9ull ^
               reinterpret_cast<uintptr_t>(h) * 0x27D4EB2F165667C5ull;
  return static_cast<size_t>(x ^ (x >> 29) ^ (x >> 41));
}
}  // namespace

Ref Manager::cache_lookup(uintptr_t tag, Ref f, Ref g, Ref h) {
  ++stats_.cache_lookups;
  // Every recursive step looks its result up first: the client's poll runs
  // here (a throw leaves only dead nodes behind; no count was touched).
  if ((stats_.cache_lookups & kPollMask) == 0 && cb_.poll) [[unlikely]]
    cb_.poll(*this, cb_.user);
  size_t k = cache_hash(tag, f, g, h);
  const uintptr_t stamped = tag | cache_stamp_;
  if (!h) {
    const CacheEntry2& e = cache2_[k & cache2_mask_];
    if (e.tag == stamped && e.f == f && e.g == g) {
      ++stats_.cache_hits;
      return e.result;
    }
    return nullptr;
  }
  const CacheEntry3& e = cache3_[k & cache3_mask_];
  if (e.tag == stamped && e.f == f && e.g == g && e.h == h) {
    ++stats_.cache_hits;
    return e.result;
  }
  return nullptr;
}

void Manager::cache_insert(uintptr_t tag, Ref f, Ref g, Ref h, Ref r) {
  ++stats_.cache_inserts;
  size_t k = cache_hash(tag, f, g, h);
  const uintptr_t stamped = r ? tag | cache_stamp_ : 0;
  if (!h)
    cache2_[k & cache2_mask_] = CacheEntry2{stamped, f, g, r};
  else
    cache3_[k & cache3_mask_] = CacheEntry3{stamped, f, g, h, r};
  // A long operation that keeps missing recomputes what the table had to
  // drop: once its own misses have overwritten the table several times
  // over, the table doubles, within the hard limit, without waiting for the
  // operation to end.
  if ((stats_.cache_inserts & 0xFFFF) == 0) {
    size_t slots = cache_slots();
    if (stats_.cache_lookups - stats_.cache_hits - misses_at_entry_ > kMissesPerSlotToGrow * slots &&
        slots * 2 <= params_.max_cache_hard)
      grow_cache(cache2_.size() * 2);
  }
}

// Emptying the table only moves to the next stamp: entries of older stamps
// never match again.  When the stamps run out the table is wiped.
void Manager::clear_cache() {
  cache_stamp_ += kCacheStampUnit;
  if (cache_stamp_ != 0) return;
  wipe_cache();
}

void Manager::wipe_cache() {
  for (CacheEntry2& e : cache2_) e = CacheEntry2{0, nullptr, nullptr, nullptr};
  for (CacheEntry3& e : cache3_) e = CacheEntry3{0, nullptr, nullptr, nullptr, nullptr};
  cache_stamp_ = kCacheStampUnit;
}

void Manager::purge_cache_of_dead() {
  auto dead = [](Ref n) { return n && regular(n)->ref == 0; };
  const uintptr_t stamp_mask = ~(kCacheStampUnit - 1);
  for (CacheEntry2& e : cache2_) {
    if ((e.tag & stamp_mask) != cache_stamp_) continue;  // stale: never matches
    if (dead(e.result) || dead(e.f) || dead(e.g)) e.tag = 0;
  }
  for (CacheEntry3& e : cache3_) {
    if ((e.tag & stamp_mask) != cache_stamp_) continue;
    if (dead(e.result) || dead(e.f) || dead(e.g) || dead(e.h)) e.tag = 0;
  }
}

// slots: the total; a fifth of them (rounded to a power of two) take three operands.
void Manager::grow_cache(size_t slots) {
  size_t two = std::bit_floor(std::max<size_t>(slots, 64));
  size_t three = std::max<size_t>(two / 4, 16);
  // Growing keeps the arrays: the first growth reserves them up to the
  // size the hard limit allows (address space only), so that only the added
  // part of each later one is new memory. An entry's slot under the larger
  // mask is its old slot or one in the added part, which no other old entry
  // can take.
  const uintptr_t stamp_mask = ~(kCacheStampUnit - 1);
  if (!cache2_.empty() && two >= cache2_.size() && three >= cache3_.size()) {
    const size_t most = std::bit_floor(std::max<size_t>(params_.max_cache_hard * 4 / 5, 64));
    if (two > cache2_.capacity()) cache2_.reserve(std::max(two, most));
    if (three > cache3_.capacity()) cache3_.reserve(std::max(three, most / 4));
    const size_t old2 = cache2_.size(), old3 = cache3_.size();
    cache2_.resize(two, CacheEntry2{0, nullptr, nullptr, nullptr});
    cache3_.resize(three, CacheEntry3{0, nullptr, nullptr, nullptr, nullptr});
    cache2_mask_ = two - 1;
    cache3_mask_ = three - 1;
    for (size_t j = 0; j < old2; ++j) {
      CacheEntry2& e = cache2_[j];
      if ((e.tag & stamp_mask) != cache_stamp_) continue;
      size_t i = cache_hash(e.tag & ~stamp_mask, e.f, e.g, nullptr) & cache2_mask_;
      if (i == j) continue;
      cache2_[i] = e;
      e = CacheEntry2{0, nullptr, nullptr, nullptr};
    }
    for (size_t j = 0; j < old3; ++j) {
      CacheEntry3& e = cache3_[j];
      if ((e.tag & stamp_mask) != cache_stamp_) continue;
      size_t i = cache_hash(e.tag & ~stamp_mask, e.f, e.g, e.h) & cache3_mask_;
      if (i == j) continue;
      cache3_[i] = e;
      e = CacheEntry3{0, nullptr, nullptr, nullptr, nullptr};
    }
    restart_cache_window();
    return;
  }
  std::vector<CacheEntry2, detail::HugeAllocator<CacheEntry2>> old2(two, CacheEntry2{0, nullptr, nullptr, nullptr});
  std::vector<CacheEntry3, detail::HugeAllocator<CacheEntry3>> old3(three,
                                                                     CacheEntry3{0, nullptr, nullptr, nullptr, nullptr});
  old2.swap(cache2_);
  old3.swap(cache3_);
  cache2_mask_ = two - 1;
  cache3_mask_ = three - 1;
  // The results of the current stamp move over, so that a table grown in
  // the middle of an operation keeps what it has computed so far.
  for (const CacheEntry2& e : old2)
    if ((e.tag & stamp_mask) == cache_stamp_)
      cache2_[cache_hash(e.tag & ~stamp_mask, e.f, e.g, nullptr) & cache2_mask_] = e;
  for (const CacheEntry3& e : old3)
    if ((e.tag & stamp_mask) == cache_stamp_)
      cache3_[cache_hash(e.tag & ~stamp_mask, e.f, e.g, e.h) & cache3_mask_] = e;
  restart_cache_window();
}

// The growth heuristics judge the table by the look-ups since its last
// growth (the statistics keep counting from the start).
void Manager::restart_cache_window() {
  lookups_at_growth_ = stats_.cache_lookups;
  hits_at_growth_ = stats_.cache_hits;
  misses_at_entry_ = stats_.cache_lookups - stats_.cache_hits;
}

void Manager::set_max_cache_hard(size_t n) {
  params_.max_cache_hard = n;
  if (n >= 64 && cache_slots() > n) grow_cache(n * 4 / 5);
}

// ----------------------------------------------------------------- misc

bool Manager::is_positive_cube(Ref f) const {
  if (!f || is_complement(f)) return false;
  while (f != one_) {
    Node* n = regular(f);
    if (n->index == kLeafIndex || n->else_ != logic_zero()) return false;
    f = n->then_;
  }
  return true;
}

bool Manager::is_add_cube(Ref f) const {
  if (!f || is_complement(f)) return false;
  while (f != one_) {
    if (f->index == kLeafIndex || f->else_ != add_false_) return false;
    f = f->then_;
  }
  return true;
}

void Manager::report_type_error(Value v) {
  if (cb_.type_error) cb_.type_error(*this, err(), v, cb_.user);
}

void Manager::report_fatal(const char* msg) {
  if (cb_.fatal_error)
    cb_.fatal_error(*this, err(), msg, cb_.user);
  else
    std::fprintf(err(), "\nFatal error: %s\n", msg);
}

uint64_t Manager::random_next() {
  // xorshift64*
  uint64_t x = rng_state_;
  x ^= x >> 12;
  x ^= x << 25;
  x ^= x >> 27;
  rng_state_ = x;
  return x * 0x2545F4914F6CDD1Dull;
}

void Manager::print_leaf(FILE* fp, Value v) {
  if (cb_.print_leaf)
    cb_.print_leaf(*this, fp, v, cb_.user);
  else
    std::fprintf(fp, "%p", v);
}

}  // namespace dd

namespace dd {

bool Manager::debug_check(std::string* why) const {
  auto fail = [&](const std::string& msg) {
    if (why) *why = msg;
    return false;
  };
  std::unordered_map<const Node*, unsigned> parents;
  size_t keys = 0, dead = 0;
  for (size_t l = 0; l < subtables_.size(); ++l) {
    const SubTable& st = subtables_[l];
    size_t count = 0;
    std::unordered_set<std::pair<const Node*, const Node*>, PairHash> seen;
    for (Ref n : st.buckets)
      for (; n; n = n->next) {
        ++count;
        if (perm_[n->index] != static_cast<int>(l)) return fail("node at the wrong level " + std::to_string(l));
        if (is_complement(n->then_)) return fail("complemented then child at level " + std::to_string(l));
        if (n->then_ == n->else_) return fail("redundant node at level " + std::to_string(l));
        // A freed node has no children (a leaf's value sits in then_).
        auto freed = [](Ref c) { return regular(c)->index != kLeafIndex && regular(c)->then_ == nullptr; };
        if (freed(n->then_) || freed(n->else_)) return fail("child freed at level " + std::to_string(l));
        if (level(n->then_) <= static_cast<int>(l) || level(n->else_) <= static_cast<int>(l))
          return fail("child above its parent at level " + std::to_string(l));
        if (!seen.insert({n->then_, n->else_}).second) return fail("duplicate node at level " + std::to_string(l));
        if (n->ref == 0) {
          ++dead;
        } else {
          ++parents[regular(n->then_)];
          ++parents[regular(n->else_)];
        }
      }
    if (count != st.keys) return fail("key count of level " + std::to_string(l));
    keys += count;
  }
  for (Ref n : constants_.buckets)
    for (; n; n = n->next) {
      ++keys;
      if (n->ref == 0) ++dead;
    }
  if (keys != keys_) return fail("total key count");
  if (dead != dead_) return fail("dead count");
  for (auto& [n, p] : parents)
    if (n->ref < p) return fail("reference count below the live parents");
  for (size_t i = 0; i < invperm_.size(); ++i)
    if (perm_[invperm_[i]] != static_cast<int>(i)) return fail("perm and invperm disagree");
  return true;
}

}  // namespace dd
