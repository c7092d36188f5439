// Dynamic variable reordering.  Everything is built on the in-place swap of
// two adjacent levels: a node of the upper variable a that has a child at
// the lower variable b is rewritten as a node of b whose children are new
// (or found) nodes of a; every node keeps its identity and its function,
// so the handles held by the client stay valid.
//
// The methods work on units: the child groups of a group of the variable
// group tree and the single variables outside them.  Sifting
// moves each unit through all positions and leaves it at the best one;
// window permutation tries every order of k adjacent units; the random
// methods exchange units at random and keep improvements; exact search
// visits all orders of the units (Steinhaus-Johnson-Trotter, one adjacent
// exchange per step) when there are few of them.  Fixed groups move as
// blocks and never change inside; other groups are reordered inside after
// they have been placed.
#include <algorithm>
#include <bit>
#include <cassert>
#include <chrono>
#include <functional>
#include <numeric>
#include <unordered_set>

#include "dd/dd.h"
#include "dd/internal.h"

namespace dd {

class Reorderer {
 public:
  explicit Reorderer(Manager& m) : m_(m) {}

  struct Unit {
    int size;
    VarGroup* group;  // null for a single variable
    int level;        // its first level, kept by exchange
  };

  size_t measure() const { return m_.live_count(); }
  // Nodes scanned and moved by the swaps so far.
  size_t work() const { return work_; }
  bool out_of_swaps() const { return swaps_ >= static_cast<uint64_t>(m_.params_.sift_max_swap); }

  // Swaps the variables at levels x and x + 1.  The two tables trade
  // places (a node's bucket depends only on its children, so they need no
  // rehashing); then every live node of the upper variable a with a child
  // at b is rewritten in place as a node of b over new (or found) nodes of
  // a.  Nodes of b left without a parent are freed at once (`release`);
  // since a reordering starts from a collected store, no table holds a dead
  // node while it runs.  The cost is proportional to the nodes of a.
  void swap_levels(int x) {
    Manager& m = m_;
    ++swaps_;
    ++m.stats_.swaps;
    unsigned a = static_cast<unsigned>(m.invperm_[x]);
    unsigned b = static_cast<unsigned>(m.invperm_[x + 1]);
    Manager::SubTable& ta = m.subtables_[x];
    if (m.subtables_[x + 1].keys == 0 || ta.keys == 0 || !interact(a, b) ||
        (!parented_.empty() && !parented_[b])) {
      // No node of a can have a child at b: the levels only trade places.
      std::swap(m.subtables_[x], m.subtables_[x + 1]);
      m.perm_[a] = x + 1;
      m.perm_[b] = x;
      m.invperm_[x] = static_cast<int>(b);
      m.invperm_[x + 1] = static_cast<int>(a);
      if (kept_var_ == a) kept_level_ = x + 1;
      else if (kept_var_ == b) kept_level_ = x;
      return;
    }
    shrink_if_sparse(ta);
    work_ += ta.keys;
    // The rewritten nodes of a become children of nodes now at b.
    if (!parented_.empty()) parented_[a] = 1;
    // Take out the affected nodes of a with the four cofactors of each,
    // read while the node and its children are at hand.
    moves_.clear();
    // The nodes of a that stay, with the variables of their children, are
    // kept for the next swap: while a moves down level by level, only its
    // own nodes are rewritten, so the children of the others keep their
    // variables and the next swap needs no new scan of the level.
    const bool use_kept = kept_var_ == a && kept_level_ == x;
    kept_var_ = kNoVar;
    if (use_kept) {
      take_kept_moves(ta, b);
    } else {
      scan_moves(ta, b);
    }
    std::swap(m.subtables_[x], m.subtables_[x + 1]);
    m.perm_[a] = x + 1;
    m.perm_[b] = x;
    m.invperm_[x] = static_cast<int>(b);
    m.invperm_[x + 1] = static_cast<int>(a);
    work_ += moves_.size();
    Manager::SubTable& nb = m.subtables_[x];
    // The nodes are far apart in memory: the ones a few moves ahead are
    // asked for early, so that their loads overlap.
    constexpr size_t kAhead = 6, kBucketsAhead = 12, kDeepFrom = 1024;
    const size_t count = moves_.size();
    const Manager::SubTable& at = m.subtables_[x + 1];
    // The buckets the two new nodes of a move will be looked up in (asked
    // for early), then the first node of each of their chains.
    auto for_new_nodes = [&m, &at](const Move& mv, auto visit) {
      for (auto [hi, lo] : {std::pair{mv.f11, mv.f01}, std::pair{mv.f10, mv.f00}}) {
        if (hi == lo) continue;
        if (is_complement(hi)) hi = complement(hi), lo = complement(lo);
        visit(&at.buckets[m.bucket_of(at, hi, lo)]);
      }
    };
    // Many moves: the loads of the table and of the children of the new
    // nodes overlap too (for a few, the extra requests cost more).
    const bool deep = count >= kDeepFrom;
    for (size_t i = 0; i < count; ++i) {
      if (deep && i + kBucketsAhead < count)
        for_new_nodes(moves_[i + kBucketsAhead], [](const Ref* slot) { __builtin_prefetch(slot); });
      if (i + kAhead < count) {
        const Move& next = moves_[i + kAhead];
        __builtin_prefetch(next.f, 1);
        __builtin_prefetch(regular(next.t), 1);
        __builtin_prefetch(regular(next.e), 1);
        if (deep) {
          for_new_nodes(next, [](const Ref* slot) {
            if (*slot) __builtin_prefetch(*slot);
          });
          // The children of the new nodes, whose counts go up when a new
          // node is made.
          for (Ref c : {next.f11, next.f10, next.f01, next.f00}) __builtin_prefetch(regular(c), 1);
        } else {
          for_new_nodes(next, [](const Ref* slot) { __builtin_prefetch(slot); });
        }
      }
      const Move& mv = moves_[i];
      Node* f = mv.f;
      Ref nt = m.unique(a, mv.f11, mv.f01);
      Ref ne = m.unique(a, mv.f10, mv.f00);
      // A node with no reference yet is one just made (the store holds no
      // dead node), a node of a.
      // (ne may be the complement of nt).
      if (nt->ref == 0) kept_.push_back({nt, regular(mv.f11)->index, regular(mv.f01)->index});
      m.ref(nt);
      if (regular(ne)->ref == 0) kept_.push_back({regular(ne), regular(mv.f10)->index, regular(mv.f00)->index});
      m.ref(ne);
      release(mv.t);
      release(mv.e);
      assert(!is_complement(nt) && "swap_levels: new then child must be regular");
      f->index = b;
      f->then_ = nt;
      f->else_ = ne;
      if (nb.keys >= nb.buckets.size() && nb.buckets.size() < (size_t(1) << 30)) m.grow_subtable(nb);
      m.insert_into(nb, f);
      ++nb.keys;
    }
    kept_var_ = a;
    kept_level_ = x + 1;
  }

  // The nodes of a with a child at b, taken out of a's table into moves_
  // by a scan of the whole table; the others go to kept_.
  void scan_moves(Manager::SubTable& ta, unsigned b) {
    kept_.clear();
    // The scan of a large level is bound by loads of scattered nodes: the
    // chain heads some buckets ahead, and their children a little later,
    // are asked for early.
    constexpr size_t kHeadsAhead = 16, kChildrenAhead = 8, kPrefetchFrom = 1 << 14;
    const size_t nbuckets = ta.buckets.size();
    const bool ahead = ta.keys >= kPrefetchFrom;
    for (size_t i = 0; i < nbuckets; ++i) {
      if (ahead && i + kHeadsAhead < nbuckets) {
        if (Node* p = ta.buckets[i + kHeadsAhead]) __builtin_prefetch(p);
      }
      if (ahead && i + kChildrenAhead < nbuckets) {
        if (Node* p = ta.buckets[i + kChildrenAhead]) {
          __builtin_prefetch(regular(p->then_));
          __builtin_prefetch(regular(p->else_));
        }
      }
      Ref* link = &ta.buckets[i];
      while (Node* n = *link) {
        assert(n->ref != 0 && "swap_levels: a dead node in a reordering");
        Ref t = n->then_, e = n->else_;
        bool tb = regular(t)->index == b, eb = regular(e)->index == b;
        if (!tb && !eb) {
          kept_.push_back({n, regular(t)->index, regular(e)->index});
          link = &n->next;
          continue;
        }
        *link = n->next;
        --ta.keys;
        Move mv{n, t, e, t, t, e, e};
        if (tb) {
          mv.f11 = t->then_;
          mv.f10 = t->else_;
        }
        if (eb) {
          bool c = is_complement(e);
          mv.f01 = complement_if(regular(e)->then_, c);
          mv.f00 = complement_if(regular(e)->else_, c);
        }
        moves_.push_back(mv);
      }
    }
  }

  // The same from kept_, the nodes of a and their children's variables
  // as the last swap left them: the nodes to move are unlinked from their
  // chains, the others stay in kept_ without being read.
  void take_kept_moves(Manager::SubTable& ta, unsigned b) {
    size_t out = 0;
    for (const Kept& k : kept_) {
      if (k.then_var == b || k.else_var == b) moving_.push_back(k.node);
      else kept_[out++] = k;
    }
    kept_.resize(out);
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < moving_.size(); ++i) {
      if (i + kAhead < moving_.size()) __builtin_prefetch(moving_[i + kAhead]);
      Node* n = moving_[i];
      assert(n->ref != 0 && "swap_levels: a dead node in a reordering");
      Ref t = n->then_, e = n->else_;
      Ref* link = &ta.buckets[m_.bucket_of(ta, t, e)];
      while (*link != n) link = &(*link)->next;
      *link = n->next;
      --ta.keys;
      Move mv{n, t, e, t, t, e, e};
      if (regular(t)->index == b) {
        mv.f11 = t->then_;
        mv.f10 = t->else_;
      }
      if (regular(e)->index == b) {
        bool c = is_complement(e);
        mv.f01 = complement_if(regular(e)->then_, c);
        mv.f00 = complement_if(regular(e)->else_, c);
      }
      moves_.push_back(mv);
    }
    moving_.clear();
  }

  // Drops the reference of a node that a swap rewrote.  A node that dies
  // here is taken out of its table and freed at once, and then its children
  // lose its references the same way.  Left dead, it could be freed later
  // by the scan of its own level while a dead node above (a parent that a
  // later swap left without parents, not yet scanned) still points at it:
  // a look-up that matched that parent would revive it onto a freed node.
  // So a reordering that starts with no dead nodes never holds one, and no
  // look-up of a swap can revive anything.  Dead leaves wait for the
  // collection that ends the reordering.
  void release(Ref f) {
    Manager& m = m_;
    Node* n = regular(f);
    assert(n->ref > 0 && "release: node already dead");
    if (--n->ref != 0) return;
    if (n->index == kLeafIndex) {
      ++m.dead_;
      return;
    }
    Manager::SubTable& st = m.subtables_[m.perm_[n->index]];
    Ref* link = &st.buckets[m.bucket_of(st, n->then_, n->else_)];
    while (*link != n) link = &(*link)->next;
    *link = n->next;
    --st.keys;
    --m.keys_;
    Ref t = n->then_, e = n->else_;
    m.free_node(n);
    release(t);
    release(e);
  }

  // The swaps of a reordering at the given upper levels, from a collected
  // store, without the collection that ends a reordering.
  void swaps_uncollected(std::span<const int> uppers) {
    m_.clear_cache();
    m_.sweep_dead_nodes();
    ++m_.depth_;
    for (int x : uppers) swap_levels(x);
    --m_.depth_;
  }

  // A table that held many more nodes than it does now (a variable that
  // passed through a bad position, or nodes since collected) is rebuilt
  // smaller once it has four buckets per node or more: a swap walks every
  // bucket of the upper level, and with tables left at their largest size
  // that walk, not the nodes, is most of the cost of reordering a store of
  // a few thousand nodes over a hundred or more variables.  The floor is
  // below the initial size of a level's table: most levels of such a store
  // hold a handful of nodes, and the walk of a fresh table's empty buckets
  // at every swap was up to a fifth of the time of its reorderings.  A table
  // grows again on insertion as usual.
  static constexpr size_t kMinSlotsAfterShrink = 16;
  void shrink_if_sparse(Manager::SubTable& t) {
    size_t want = std::bit_ceil(std::max<size_t>(2 * t.keys, kMinSlotsAfterShrink));
    if (t.buckets.size() <= 2 * want) return;
    std::vector<Ref, detail::HugeAllocator<Ref>> old(want, nullptr);
    old.swap(t.buckets);
    t.shift = 64 - static_cast<unsigned>(std::countr_zero(want));
    for (Ref head : old)
      for (Node* n = head; n;) {
        Node* next = n->next;
        m_.insert_into(t, n);
        n = next;
      }
  }

  // Exchanges the block [low, low + s) with the block [low + s, low + s + t).
  void swap_blocks(int low, int s, int t) {
    for (int i = 0; i < t; ++i)
      for (int k = low + s + i - 1; k >= low + i; --k) swap_levels(k);
  }

  // The units of a group's level range [lo, hi).
  std::vector<Unit> units_of(VarGroup* g, int lo, int hi) {
    std::vector<Unit> units;
    std::vector<VarGroup*> kids = g->children;
    std::sort(kids.begin(), kids.end(),
              [&](VarGroup* x, VarGroup* y) { return m_.perm_[x->first_index] < m_.perm_[y->first_index]; });
    size_t k = 0;
    for (int level = lo; level < hi;) {
      if (k < kids.size() && m_.perm_[kids[k]->first_index] == level) {
        units.push_back({static_cast<int>(kids[k]->size), kids[k], level});
        level += static_cast<int>(kids[k]->size);
        ++k;
      } else {
        units.push_back({1, nullptr, level});
        ++level;
      }
    }
    return units;
  }

  // The level of the unit at position pos (pos == seq.size(): the end of
  // the range).  Each unit keeps its level: summing the sizes before it, at
  // each of a reordering's tens of thousands of exchanges of a hundred or
  // more units, cost as much as the swaps of a small store.
  int unit_level(const std::vector<Unit>& seq, int lo, size_t pos) const {
    if (pos < seq.size()) return seq[pos].level;
    return seq.empty() ? lo : seq.back().level + seq.back().size;
  }

  // Exchanges the units at positions pos and pos + 1.
  void exchange(std::vector<Unit>& seq, int lo, size_t pos) {
    int level = unit_level(seq, lo, pos);
    swap_blocks(level, seq[pos].size, seq[pos + 1].size);
    std::swap(seq[pos], seq[pos + 1]);
    seq[pos].level = level;
    seq[pos + 1].level = level + seq[pos].size;
  }

  // Moves the unit at from to position to by adjacent exchanges.
  void move_unit(std::vector<Unit>& seq, int lo, size_t from, size_t to) {
    while (from < to) exchange(seq, lo, from++);
    while (from > to) exchange(seq, lo, --from);
  }

  size_t unit_nodes(const std::vector<Unit>& seq, int lo, size_t pos) const {
    int level = unit_level(seq, lo, pos);
    size_t n = 0;
    for (int l = level; l < level + seq[pos].size; ++l) n += m_.subtables_[l].keys;
    return n;
  }

  // The nodes of the levels [begin, end) that a unit at the levels
  // [first, last) could still remove by passing them: all but the
  // projection node of each level whose variable interacts with one of the
  // unit's (a swap of two variables that do not interact changes no node).
  // Those levels themselves are counted in *linked_levels when given: once
  // none is left ahead of a unit, every swap ahead only exchanges levels and
  // the size can no longer change.
  size_t removable(int begin, int end, int first, int last, size_t* linked_levels = nullptr) const {
    size_t sum = 0, levels = 0;
    for (int l = begin; l < end; ++l) {
      size_t keys = m_.subtables_[l].keys;
      if (keys == 0) continue;
      bool linked = !have_interactions_ || (l >= first && l < last);
      for (int u = first; u < last && !linked; ++u)
        linked = interact(static_cast<unsigned>(m_.invperm_[l]), static_cast<unsigned>(m_.invperm_[u]));
      if (linked) {
        sum += keys - 1;
        ++levels;
      }
    }
    if (linked_levels) *linked_levels = levels;
    return sum;
  }

  // Sifts one unit (identified by its current position); returns its new
  // position.  Besides the growth limit, a pass in one direction stops when
  // a lower bound of the sizes still reachable that way is no better than
  // the best size seen: the levels the unit has passed keep their nodes
  // while it moves on, so at most the nodes of the levels still ahead (and
  // the unit's own) can disappear.  It also stops when no level ahead holds
  // a variable that interacts with the unit: the swaps left would only
  // exchange levels (and the way back as many again), and best_pos moves
  // on a strictly smaller size only.
  size_t sift_unit(std::vector<Unit>& seq, int lo, size_t pos) {
    size_t n = seq.size();
    size_t start = measure();
    size_t best = start, best_pos = pos;
    const int hi = unit_level(seq, lo, n);
    // The growth allowed is measured from the smallest size seen so far.
    const double growth = m_.params_.max_growth;
    auto go = [&](bool down) {
      int first = unit_level(seq, lo, pos), size = seq[pos].size;
      // Removable nodes of the levels ahead, the unit's own excluded.
      size_t linked = 0;
      size_t ahead = down ? removable(first + size, hi, first, first + size, &linked)
                          : removable(lo, first, first, first + size, &linked);
      while (down ? pos + 1 < n : pos > 0) {
        if (out_of_swaps() || linked == 0) return;
        size_t own = removable(first, first + size, first, first + size);
        size_t live = measure();
        if (live > ahead + own && live - ahead - own >= best) return;
        // The neighbour about to be passed leaves the levels ahead.
        size_t next_size = static_cast<size_t>(seq[down ? pos + 1 : pos - 1].size);
        int next_first = down ? first + size : first - static_cast<int>(next_size);
        size_t passed = 0;
        ahead -= std::min(ahead, removable(next_first, next_first + static_cast<int>(next_size), first, first + size,
                                           &passed));
        linked -= std::min(linked, passed);
        if (down) {
          exchange(seq, lo, pos);
          ++pos;
          first += static_cast<int>(next_size);
        } else {
          exchange(seq, lo, pos - 1);
          --pos;
          first -= static_cast<int>(next_size);
        }
        size_t s = measure();
        if (s < best) {
          best = s;
          best_pos = pos;
        }
        if (static_cast<double>(s) > growth * static_cast<double>(best)) return;
      }
    };
    bool down_first = pos >= n / 2;
    go(down_first);
    go(!down_first);
    move_unit(seq, lo, pos, best_pos);
    return best_pos;
  }

  void sift(std::vector<Unit>& seq, int lo) {
    // Largest units first; identify units by their group or first index.
    struct Key {
      VarGroup* group;
      int index;
    };
    std::vector<std::pair<size_t, Key>> order;
    for (size_t i = 0; i < seq.size(); ++i) {
      int level = unit_level(seq, lo, i);
      order.push_back({unit_nodes(seq, lo, i), Key{seq[i].group, m_.invperm_[level]}});
    }
    std::stable_sort(order.begin(), order.end(), [](auto& x, auto& y) { return x.first > y.first; });
    int limit = m_.params_.sift_max_var;
    for (auto& [nodes, key] : order) {
      (void)nodes;
      if (limit-- <= 0 || out_of_swaps()) break;
      size_t pos = 0;
      for (; pos < seq.size(); ++pos) {
        if (key.group ? seq[pos].group == key.group
                      : (!seq[pos].group && m_.invperm_[seq[pos].level] == key.index))
          break;
      }
      if (pos == seq.size()) continue;
      sift_unit(seq, lo, pos);
    }
  }

  void window(std::vector<Unit>& seq, int lo, int k) {
    if (static_cast<int>(seq.size()) < k) k = static_cast<int>(seq.size());
    if (k < 2) return;
    for (size_t start = 0; start + k <= seq.size(); ++start) {
      if (out_of_swaps()) return;
      // cur[i]: which of the original k units sits at window position i.
      std::vector<int> cur(k), target(k);
      std::iota(cur.begin(), cur.end(), 0);
      target = cur;
      std::vector<int> best_perm = cur;
      size_t best = measure();
      auto arrange = [&](const std::vector<int>& want) {
        for (int i = 0; i < k; ++i) {
          int j = static_cast<int>(std::find(cur.begin(), cur.end(), want[i]) - cur.begin());
          while (j > i) {
            exchange(seq, lo, start + j - 1);
            std::swap(cur[j - 1], cur[j]);
            --j;
          }
        }
      };
      while (std::next_permutation(target.begin(), target.end())) {
        arrange(target);
        size_t s = measure();
        if (s < best) {
          best = s;
          best_perm = target;
        }
      }
      arrange(best_perm);
    }
  }

  void random_exchanges(std::vector<Unit>& seq, int lo, bool pivot) {
    size_t n = seq.size();
    if (n < 2) return;
    for (size_t iter = 0; iter < n && !out_of_swaps(); ++iter) {
      size_t i = m_.random_next() % n, j = m_.random_next() % n;
      if (pivot) {
        // Exchange across the level holding the most nodes.
        size_t p = 0, most = 0;
        for (size_t q = 0; q < n; ++q)
          if (size_t u = unit_nodes(seq, lo, q); u > most) most = u, p = q;
        i = m_.random_next() % (p + 1);
        j = p + m_.random_next() % (n - p);
      }
      if (i == j) continue;
      if (i > j) std::swap(i, j);
      size_t before = measure();
      move_unit(seq, lo, i, j);      // unit i goes to j, the rest shift up
      move_unit(seq, lo, j - 1, i);  // the unit from j goes to i
      if (measure() > before) {      // undo
        move_unit(seq, lo, i, j - 1);
        move_unit(seq, lo, j, i);
      }
    }
  }

  // Every order of the units, one adjacent exchange per step.
  void exact(std::vector<Unit>& seq, int lo) {
    size_t n = seq.size();
    std::vector<int> perm(n), dir(n, -1), pos(n);
    std::iota(perm.begin(), perm.end(), 0);
    std::iota(pos.begin(), pos.end(), 0);
    size_t best = measure();
    std::vector<int> best_perm = perm;
    for (;;) {
      // Largest mobile element.
      int mobile = -1;
      for (size_t v = 0; v < n; ++v) {
        int p = pos[v], q = p + dir[v];
        if (q < 0 || q >= static_cast<int>(n) || perm[q] > static_cast<int>(v)) continue;
        if (mobile < 0 || static_cast<int>(v) > mobile) mobile = static_cast<int>(v);
      }
      if (mobile < 0 || out_of_swaps()) break;
      int p = pos[mobile], q = p + dir[mobile];
      exchange(seq, lo, static_cast<size_t>(std::min(p, q)));
      std::swap(perm[p], perm[q]);
      pos[perm[p]] = p;
      pos[perm[q]] = q;
      for (size_t v = mobile + 1; v < n; ++v) dir[v] = -dir[v];
      size_t s = measure();
      if (s < best) {
        best = s;
        best_perm = perm;
      }
    }
    // Bring the best order back.
    for (size_t i = 0; i < n; ++i) {
      size_t j = std::find(perm.begin(), perm.end(), best_perm[i]) - perm.begin();
      while (j > i) {
        exchange(seq, lo, j - 1);
        std::swap(perm[j - 1], perm[j]);
        --j;
      }
    }
  }

  // The position of each node in a list of distinct nodes, by open
  // addressing on the node's address (a general hash map of all the
  // store's nodes cost as much as the swaps of a small reordering).
  class NodePositions {
   public:
    static constexpr uint32_t kAbsent = ~0u;
    explicit NodePositions(const std::vector<Node*>& nodes) {
      const size_t slots = std::bit_ceil(std::max<size_t>(2 * nodes.size(), 16));
      shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots));
      keys_.assign(slots, nullptr);
      values_.resize(slots);
      for (uint32_t i = 0; i < nodes.size(); ++i) {
        size_t s = slot_of(nodes[i]);
        while (keys_[s]) s = (s + 1) & (slots - 1);
        keys_[s] = nodes[i];
        values_[s] = i;
      }
    }
    uint32_t find(const Node* n) const {
      for (size_t s = slot_of(n);; s = (s + 1) & (keys_.size() - 1)) {
        if (keys_[s] == n) return values_[s];
        if (!keys_[s]) return kAbsent;
      }
    }

   private:
    size_t slot_of(const Node* n) const {
      return static_cast<size_t>((reinterpret_cast<uintptr_t>(n) * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    std::vector<const Node*> keys_;
    std::vector<uint32_t> values_;
    unsigned shift_ = 0;
  };

  // Two variables interact when some diagram depends on both; a swap of
  // two that do not only exchanges the levels (no node of one can have a
  // child at the other).  Swaps keep every function, and the nodes they
  // make are cofactors of existing ones, so the relation, computed from
  // the supports of the roots (nodes with more references than live
  // parents) before a reordering, holds throughout it.
  void compute_interactions() {
    Manager& m = m_;
    size_t n = m.size();
    words_ = (n + 63) / 64;
    interact_.assign(n * words_, 0);
    // Every node, bottom level first, so children come before parents.
    std::vector<Node*> nodes;
    nodes.reserve(m.keys_);
    for (size_t l = m.subtables_.size(); l-- > 0;)
      for (Ref head : m.subtables_[l].buckets)
        for (Node* p = head; p; p = p->next) nodes.push_back(p);
    NodePositions index(nodes);
    std::vector<uint64_t> supp(nodes.size() * words_, 0);
    std::vector<uint32_t> parents(nodes.size(), 0);
    for (uint32_t i = 0; i < nodes.size(); ++i) {
      Node* p = nodes[i];
      uint64_t* row = &supp[size_t(i) * words_];
      row[p->index / 64] |= uint64_t(1) << (p->index % 64);
      for (Ref c : {p->then_, p->else_}) {
        const uint32_t at = index.find(regular(c));
        if (at == NodePositions::kAbsent) continue;  // a leaf
        if (p->ref > 0) ++parents[at];
        const uint64_t* sub = &supp[size_t(at) * words_];
        for (size_t w = 0; w < words_; ++w) row[w] |= sub[w];
      }
    }
    for (uint32_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i]->ref <= parents[i]) continue;  // not a root
      const uint64_t* row = &supp[size_t(i) * words_];
      for (size_t w = 0; w < words_; ++w)
        for (uint64_t bits = row[w]; bits; bits &= bits - 1) {
          size_t v = w * 64 + static_cast<size_t>(std::countr_zero(bits));
          uint64_t* into = &interact_[v * words_];
          for (size_t k = 0; k < words_; ++k) into[k] |= row[k];
        }
    }
    have_interactions_ = true;
  }

  // Marks the variables some node has a child at. A variable no node
  // points into (one made since the diagrams were built, with no node but
  // its own projections) passes every other level without changing a
  // node. A swap makes nodes whose children were children before, and the
  // rewritten nodes of the upper variable children of the lower one (then
  // marked), so the marks stay true through any sequence of swaps.
  void note_parents() {
    parented_.assign(m_.size(), 0);
    for (const Manager::SubTable& t : m_.subtables_)
      for (Ref head : t.buckets)
        for (Node* p = head; p; p = p->next)
          for (Ref c : {p->then_, p->else_}) {
            const unsigned i = regular(c)->index;
            if (i != kLeafIndex) parented_[i] = 1;
          }
  }

  // A variable whose level trades places with any other without a node
  // being rewritten: no node has a child at it (see note_parents) and its
  // own nodes have only leaves below them (its projections).
  bool free_to_move(unsigned v) const {
    if (parented_[v] != 0) return false;
    for (Ref head : m_.subtables_[static_cast<size_t>(m_.perm_[v])].buckets)
      for (Node* p = head; p; p = p->next)
        if (regular(p->then_)->index != kLeafIndex || regular(p->else_)->index != kLeafIndex) return false;
    return true;
  }

  // Puts the variables at the levels of `order` (order[level] = index) by
  // moving whole tables. Only right where every pair of variables that the
  // move puts the other way round holds one free to move: each adjacent
  // swap that would get there changes no node.
  void place_tables(std::span<const int> order) {
    Manager& m = m_;
    std::vector<Manager::SubTable> tables(order.size());
    for (size_t l = 0; l < order.size(); ++l)
      tables[l] = std::move(m.subtables_[static_cast<size_t>(m.perm_[order[l]])]);
    m.subtables_.swap(tables);
    for (size_t l = 0; l < order.size(); ++l) {
      m.invperm_[l] = order[l];
      m.perm_[order[l]] = static_cast<int>(l);
    }
    kept_var_ = kNoVar;
  }

  bool interact(unsigned a, unsigned b) const {
    if (!have_interactions_) return true;
    return (interact_[size_t(a) * words_ + b / 64] >> (b % 64)) & 1u;
  }

  // Runs a method on a group's range, then inside its movable subgroups.
  void run(ReorderMethod method, VarGroup* g, int lo, int hi) {
    if (g->fixed && g != &m_.root_group_) return;
    std::vector<Unit> seq = units_of(g, lo, hi);
    apply(method, seq, lo);
    // Subgroups that may change inside.
    int level = lo;
    for (const Unit& u : seq) {
      if (u.group && !u.group->fixed) {
        run(method, u.group, level, level + u.size);
        u.group->first_index = static_cast<unsigned>(m_.invperm_[level]);
      }
      level += u.size;
    }
  }

  void apply(ReorderMethod method, std::vector<Unit>& seq, int lo) {
    using R = ReorderMethod;
    auto converge = [&](auto step) {
      size_t before;
      do {
        before = measure();
        step();
      } while (measure() < before && !out_of_swaps());
    };
    switch (method) {
      case R::Random: random_exchanges(seq, lo, false); return;
      case R::RandomPivot: random_exchanges(seq, lo, true); return;
      case R::Window2: window(seq, lo, 2); return;
      case R::Window3: window(seq, lo, 3); return;
      case R::Window4: window(seq, lo, 4); return;
      case R::Window2Converge: converge([&] { window(seq, lo, 2); }); return;
      case R::Window3Converge: converge([&] { window(seq, lo, 3); }); return;
      case R::Window4Converge: converge([&] { window(seq, lo, 4); }); return;
      case R::SiftConverge:
      case R::GroupSiftConverge:
      case R::SymmSiftConverge:
      case R::LinearConverge: converge([&] { sift(seq, lo); }); return;
      case R::Exact:
        if (seq.size() <= kExactLimit) {
          exact(seq, lo);
          return;
        }
        std::fprintf(m_.err(), "%s: exact reordering of %zu units is too costly, sifting instead\n", kPackageName,
                     seq.size());
        sift(seq, lo);
        return;
      case R::Same:
      case R::None:
      case R::Sift:
      case R::SymmSift:
      case R::GroupSift:
      case R::Annealing:
      case R::Genetic:
      case R::Linear:
      case R::LazySift: sift(seq, lo); return;
    }
  }

  static constexpr size_t kExactLimit = 8;

 private:
  Manager& m_;
  uint64_t swaps_ = 0;
  size_t work_ = 0;
  // A node of the upper level to rewrite, its children and their cofactors.
  struct Move {
    Node* f;
    Ref t, e, f11, f10, f01, f00;
  };
  std::vector<Move> moves_;
  // The nodes of kept_var_ (at kept_level_) after the last swap that
  // rewrote nodes of it, with the variables of their children.
  struct Kept {
    Node* node;
    unsigned then_var, else_var;
  };
  static constexpr unsigned kNoVar = ~0u;
  std::vector<Kept> kept_;
  unsigned kept_var_ = kNoVar;
  int kept_level_ = -1;
  std::vector<Node*> moving_;
  std::vector<uint64_t> interact_;  // row per variable index, words_ words
  std::vector<uint8_t> parented_;    // per variable index; empty: not computed
  size_t words_ = 0;
  bool have_interactions_ = false;
};

// ------------------------------------------------------------ manager

const char* reorder_method_name(ReorderMethod m) {
  switch (m) {
    case ReorderMethod::Same: return "same";
    case ReorderMethod::None: return "";
    case ReorderMethod::Random: return "random";
    case ReorderMethod::RandomPivot: return "random_pivot";
    case ReorderMethod::Sift: return "sift";
    case ReorderMethod::SiftConverge: return "sift_converge";
    case ReorderMethod::SymmSift: return "symmetry_sift";
    case ReorderMethod::SymmSiftConverge: return "symmetry_sift_converge";
    case ReorderMethod::Window2: return "window2";
    case ReorderMethod::Window3: return "window3";
    case ReorderMethod::Window4: return "window4";
    case ReorderMethod::Window2Converge: return "window2_converge";
    case ReorderMethod::Window3Converge: return "window3_converge";
    case ReorderMethod::Window4Converge: return "window4_converge";
    case ReorderMethod::GroupSift: return "group_sift";
    case ReorderMethod::GroupSiftConverge: return "group_sift_converge";
    case ReorderMethod::Annealing: return "annealing";
    case ReorderMethod::Genetic: return "genetic";
    case ReorderMethod::Linear: return "linear";
    case ReorderMethod::LinearConverge: return "linear_converge";
    case ReorderMethod::LazySift: return "lazy_sift";
    case ReorderMethod::Exact: return "exact";
  }
  return "";
}

namespace {
constexpr unsigned kInteractionMinVars = 64;

bool is_fallback(ReorderMethod m) {
  switch (m) {
    case ReorderMethod::SymmSift:
    case ReorderMethod::SymmSiftConverge:
    case ReorderMethod::Annealing:
    case ReorderMethod::Genetic:
    case ReorderMethod::Linear:
    case ReorderMethod::LinearConverge:
    case ReorderMethod::LazySift: return true;
    default: return false;
  }
}
}  // namespace

void Manager::autodyn_enable(ReorderMethod method) {
  if (method != ReorderMethod::Same) method_ = method;
  autodyn_ = true;
}

bool Manager::reordering_status(ReorderMethod* method) const {
  if (method) *method = method_;
  return autodyn_;
}

bool Manager::reduce_heap(ReorderMethod method, int min_size) {
  if (method == ReorderMethod::Same) method = method_;
  if (method == ReorderMethod::None) return true;
  if (static_cast<int>(method) < 0 || static_cast<int>(method) > static_cast<int>(ReorderMethod::Exact))
    return false;
  if (depth_ > 0) return false;  // never in the middle of an operation
  if (live_count() < static_cast<size_t>(std::max(min_size, 0))) return true;
  if (is_fallback(method)) {
    std::fprintf(err(), "%s: reordering method \"%s\" is not implemented, sifting instead\n", kPackageName,
                 reorder_method_name(method));
  }
  auto start = std::chrono::steady_clock::now();
  // Swaps keep no computed result valid: the table is emptied, and then
  // needs no purging before the collections.
  clear_cache();
  sweep_dead_nodes();
  ++depth_;
  Reorderer r(*this);
  // Worth its cost where many variables are independent of each other
  // (next-state copies, inputs of separate functions).
  if (size() > kInteractionMinVars) r.compute_interactions();
  const size_t before = live_count();
  r.run(method, &root_group_, 0, static_cast<int>(size()));
  --depth_;
  sweep_dead_nodes();
  ++reorderings_;
  reorder_work_ = r.work();
  made_mark_ = keys_ + stats_.nodes_freed;
  live_after_reorder_ = live_count();
  put_off_at_ = 0;
  // The next reordering waits for the store to double, or to grow four
  // times over when this one found little to gain, and for a store of
  // kReorderMinNodesPerVar nodes per variable.
  const bool little_gain = static_cast<double>(live_count()) > detail::kLittleGain * static_cast<double>(before);
  next_reorder_ = std::max<size_t>({(little_gain ? 4 : 2) * live_count(), size_t{4004},
                                    detail::kReorderMinNodesPerVar * size()});
  stats_.reorder_time_ms +=
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return true;
}

namespace {

// The pairs of variables that a move to target_level (by index) puts the
// other way round, counted by a binary indexed tree over the target
// levels, walking the current levels from the bottom up.
uint64_t inversions_of(const std::vector<int>& perm_of_level, const std::vector<int>& target_level) {
  const size_t n = target_level.size();
  std::vector<uint32_t> tree(n + 1, 0);
  uint64_t count = 0;
  for (size_t l = n; l-- > 0;) {
    const auto t = static_cast<size_t>(target_level[static_cast<size_t>(perm_of_level[l])]);
    for (size_t i = t; i > 0; i -= i & (~i + 1)) count += tree[i];  // below l, lower targets
    for (size_t i = t + 1; i <= n; i += i & (~i + 1)) ++tree[i];
  }
  return count;
}

}  // namespace

bool Manager::shuffle(std::span<const int> order) {
  unsigned n = size();
  if (order.size() != n) {
    std::fprintf(err(), "dd::Manager::shuffle: the order has %zu entries for %u variables\n", order.size(), n);
    return false;
  }
  std::vector<int> target_level(n, -1);
  for (unsigned l = 0; l < n; ++l) {
    int idx = order[l];
    if (idx < 0 || idx >= static_cast<int>(n) || target_level[idx] >= 0) {
      std::fprintf(err(), "dd::Manager::shuffle: the order is not a permutation of the variables\n");
      return false;
    }
    target_level[idx] = static_cast<int>(l);
  }
  // Every group must stay contiguous.
  bool split = false;
  std::function<void(VarGroup*)> check = [&](VarGroup* g) {
    for (VarGroup* c : g->children) {
      int low = perm_[c->first_index];
      int mn = INT32_MAX, mx = -1;
      for (int l = low; l < low + static_cast<int>(c->size); ++l) {
        mn = std::min(mn, target_level[invperm_[l]]);
        mx = std::max(mx, target_level[invperm_[l]]);
      }
      if (mx - mn + 1 != static_cast<int>(c->size)) split = true;
      check(c);
    }
  };
  check(&root_group_);
  if (split) {
    std::fprintf(err(), "dd::Manager::shuffle: the order splits a variable group\n");
    return false;
  }
  if (depth_ > 0) return false;
  // The lowest member of every group after the shuffle.
  std::vector<std::pair<VarGroup*, unsigned>> firsts;
  std::function<void(VarGroup*)> collect = [&](VarGroup* g) {
    for (VarGroup* c : g->children) {
      int low = perm_[c->first_index];
      unsigned first = c->first_index;
      for (int l = low; l < low + static_cast<int>(c->size); ++l)
        if (target_level[invperm_[l]] < target_level[first]) first = static_cast<unsigned>(invperm_[l]);
      firsts.push_back({c, first});
      collect(c);
    }
  };
  collect(&root_group_);
  clear_cache();
  sweep_dead_nodes();
  ++depth_;
  Reorderer r(*this);
  r.note_parents();
  // A swap with a variable free to move (one no node reads, with only its
  // projections: a variable made since the diagrams) rewrites no node, the
  // levels only trade places. So the free variables are first set below
  // the others, keeping the order of each kind, by moving whole tables; the
  // others are brought into their order by swaps among themselves; then
  // every variable takes its level, by moving tables again. The swaps
  // counted are those of the plain bubble of every variable to its level:
  // one for every pair the order puts the other way round.
  const uint64_t swaps_wanted = inversions_of(invperm_, target_level);
  const uint64_t swaps_before = stats_.swaps;
  std::vector<char> free(n, 0);
  for (unsigned v = 0; v < n; ++v) free[v] = r.free_to_move(v) ? 1 : 0;
  auto bound_first = [&](auto index_at) {
    std::vector<int> out;
    out.reserve(n);
    for (int pass = 0; pass < 2; ++pass)
      for (unsigned l = 0; l < n; ++l)
        if (free[static_cast<unsigned>(index_at(l))] == pass) out.push_back(index_at(l));
    return out;
  };
  const std::vector<int> apart = bound_first([&](unsigned l) { return invperm_[l]; });
  const std::vector<int> wanted = bound_first([&](unsigned l) { return order[l]; });
  const auto bound = static_cast<unsigned>(std::count(free.begin(), free.end(), 0));
  r.place_tables(apart);
  // From the bottom up, each bound variable moves down to its level among
  // them: the moving variable is the upper one of every swap, whose nodes
  // the next swap finds without a scan of its table.
  for (unsigned l = bound; l-- > 0;) {
    for (int k = perm_[wanted[l]]; k < static_cast<int>(l); ++k) r.swap_levels(k);
  }
  r.place_tables(order);
  stats_.swaps = swaps_before + swaps_wanted;
  --depth_;
  sweep_dead_nodes();
  for (auto& [g, first] : firsts) g->first_index = first;
  return true;
}

// --------------------------------------------------------------- groups

VarGroup* Manager::make_group(unsigned first_index, unsigned size, bool fixed) {
  if (first_index >= this->size() || size == 0) return nullptr;
  int low = perm_[first_index];
  int high = low + static_cast<int>(size);  // exclusive
  if (high > static_cast<int>(this->size())) return nullptr;
  auto level_of = [&](const VarGroup* c) { return perm_[c->first_index]; };
  auto by_level = [&](const VarGroup* x, const VarGroup* y) { return level_of(x) < level_of(y); };
  // Children are kept by level; a reordering moves groups without sorting
  // their parents' lists again. Sibling groups are disjoint, so the search
  // and the members of the new group are found by bisection (a scan of
  // every sibling per new group was quadratic in the number of variables).
  // The check runs once per group between swaps (once per new group, it was
  // quadratic again).
  auto sorted_children = [&](VarGroup* p) -> std::vector<VarGroup*>& {
    if (p->sorted_at_swaps != stats_.swaps) {
      if (!std::is_sorted(p->children.begin(), p->children.end(), by_level))
        std::sort(p->children.begin(), p->children.end(), by_level);
      p->sorted_at_swaps = stats_.swaps;
    }
    return p->children;
  };
  // A group below every top-level one (as a fresh encoding makes them, one
  // per variable) is the root's last child.
  {
    std::vector<VarGroup*>& top = sorted_children(&root_group_);
    if (top.empty() || level_of(top.back()) + static_cast<int>(top.back()->size) <= low) {
      auto* g = new VarGroup;
      g->first_index = first_index;
      g->size = size;
      g->fixed = fixed;
      g->parent = &root_group_;
      top.push_back(g);
      return g;
    }
  }
  // The innermost group that contains the range (a group of the same range
  // is enclosed by the new one).
  VarGroup* parent = &root_group_;
  for (;;) {
    std::vector<VarGroup*>& kids = sorted_children(parent);
    auto after = std::upper_bound(kids.begin(), kids.end(), low,
                                  [&](int level, const VarGroup* c) { return level < level_of(c); });
    if (after == kids.begin()) break;
    VarGroup* c = *(after - 1);
    int cl = level_of(c), ch = cl + static_cast<int>(c->size);
    if (!(cl <= low && high <= ch) || (cl == low && ch == high)) break;
    parent = c;
  }
  std::vector<VarGroup*>& kids = parent->children;
  auto first = std::lower_bound(kids.begin(), kids.end(), low,
                                [&](const VarGroup* c, int level) { return level_of(c) < level; });
  if (first != kids.begin()) {
    const VarGroup* before = *(first - 1);
    if (level_of(before) + static_cast<int>(before->size) > low) return nullptr;  // crosses the range
  }
  auto last = first;
  for (; last != kids.end() && level_of(*last) < high; ++last)
    if (level_of(*last) + static_cast<int>((*last)->size) > high) return nullptr;  // crosses the range
  auto* g = new VarGroup;
  g->first_index = first_index;
  g->size = size;
  g->fixed = fixed;
  g->parent = parent;
  g->children.assign(first, last);
  for (VarGroup* c : g->children) c->parent = g;
  auto at = kids.erase(first, last);
  kids.insert(at, g);
  return g;
}

bool Manager::dissolve_group(VarGroup* group) {
  if (!group || group == &root_group_ || !group->parent) return false;
  VarGroup* parent = group->parent;
  if (dissolving_) {
    to_dissolve_.push_back(group);
    return true;
  }
  auto it = std::find(parent->children.begin(), parent->children.end(), group);
  if (it == parent->children.end()) return false;
  size_t at = static_cast<size_t>(it - parent->children.begin());
  parent->children.erase(it);
  for (VarGroup* c : group->children) c->parent = parent;
  parent->children.insert(parent->children.begin() + static_cast<long>(at), group->children.begin(),
                          group->children.end());
  delete group;
  return true;
}

void Manager::begin_dissolving() {
  assert(!dissolving_ && to_dissolve_.empty());
  dissolving_ = true;
}

void Manager::end_dissolving() {
  assert(dissolving_);
  dissolving_ = false;
  if (to_dissolve_.empty()) return;
  std::unordered_set<VarGroup*> gone(to_dissolve_.begin(), to_dissolve_.end());
  // Each kept group gives its place to its children, in order; a child that
  // goes too gives its own place the same way, so the lists to rebuild are
  // those of the nearest ancestors that stay.
  std::vector<VarGroup*> parents;
  std::unordered_set<VarGroup*> listed;
  for (VarGroup* g : to_dissolve_) {
    VarGroup* p = g->parent;
    while (gone.count(p) != 0) p = p->parent;
    if (listed.insert(p).second) parents.push_back(p);
  }
  std::vector<VarGroup*> kept;
  std::vector<VarGroup*> stack;
  for (VarGroup* p : parents) {
    kept.clear();
    for (VarGroup* c : p->children) {
      stack.push_back(c);
      while (!stack.empty()) {
        VarGroup* g = stack.back();
        stack.pop_back();
        if (gone.count(g) == 0) {
          g->parent = p;
          kept.push_back(g);
          continue;
        }
        for (auto it = g->children.rbegin(); it != g->children.rend(); ++it) stack.push_back(*it);
      }
    }
    p->children.swap(kept);
  }
  for (VarGroup* g : gone) delete g;
  to_dissolve_.clear();
}

namespace detail {
bool swap_levels_uncollected(Manager& m, std::span<const int> uppers) {
  for (int x : uppers)
    if (x < 0 || x + 1 >= static_cast<int>(m.size())) return false;
  Reorderer(m).swaps_uncollected(uppers);
  return true;
}
}  // namespace detail

}  // namespace dd
