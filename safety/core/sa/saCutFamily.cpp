// Operations on families of cut sets (see saCutFamily.h).
#include "safety/core/sa/saCutFamily.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <utility>

bool SaIdTable::find(std::uint64_t key, std::uint32_t* value) const {
  if (slots_.empty()) return false;
  // The mask wraps the probe only because the slot count is a power of two, and the loop ends
  // because at least half of the slots stay free.
  for (std::size_t i = slot(key);; i = (i + 1) & (slots_.size() - 1)) {
    const Slot& s = slots_[i];
    if (s.key == key) {
      *value = s.value;
      return true;
    }
    if (s.key == 0) return false;
  }
}

std::pair<std::uint32_t, bool> SaIdTable::emplace(std::uint64_t key, std::uint32_t value) {
  assert(key != 0 && "SaIdTable: zero marks a free slot");
  // Growth comes before the probe, so the first key gets a table and a free slot is left to stop
  // every search. With 16 slots, the call made when 8 keys are held doubles the table, even if its
  // key is already there.
  if (2 * (count_ + 1) > slots_.size()) grow();
  for (std::size_t i = slot(key);; i = (i + 1) & (slots_.size() - 1)) {
    Slot& s = slots_[i];
    if (s.key == key) return {s.value, false};
    if (s.key == 0) {
      s = Slot{key, value};
      ++count_;
      return {value, true};
    }
  }
}

void SaIdTable::grow() {
  std::vector<Slot> old(std::max<std::size_t>(16, 2 * slots_.size()), Slot{0, 0});
  old.swap(slots_);
  for (const Slot& s : old) {
    if (s.key == 0) continue;
    // The slot is computed again because it depends on the new table size; old keys are distinct,
    // so only a free slot is looked for.
    std::size_t i = slot(s.key);
    while (slots_[i].key != 0) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = s;
  }
}

// The two leaves take ids 0 and 1, matching kEmpty and kBase, and their level lies below every
// event's.
SaCutFamilies::SaCutFamilies() : nodes_{{kLeafLevel, kEmpty, kEmpty}, {kLeafLevel, kBase, kBase}} {}

SaCutFamilies::SaCutFamilies(std::function<void()> poll) : SaCutFamilies() { poll_ = std::move(poll); }

SaCutFamilies::Id SaCutFamilies::make(int level, Id hi, Id lo) {
  if (poll_ && (++asked_ & 4095u) == 0) poll_();
  if (hi == kEmpty) return lo;
  assert(level >= 0 && level < this->level(hi) && level < this->level(lo) && "make: children below the node");
  if (static_cast<std::size_t>(level) >= unique_by_level_.size()) unique_by_level_.resize(level + 1);
  // The key cannot be zero, since hi is not kEmpty here. The proposed id is used only when the
  // pair is new at this level, so equal families share one id and can be compared by id.
  const auto [id, fresh] =
      unique_by_level_[static_cast<std::size_t>(level)].emplace(key(hi, lo), static_cast<Id>(nodes_.size()));
  if (fresh) nodes_.push_back({level, hi, lo});
  return id;
}

SaCutFamilies::Id SaCutFamilies::unite(Id a, Id b) {
  if (a == kEmpty || a == b) return b;
  if (b == kEmpty) return a;
  // Union is symmetric, so ordering the ids lets both argument orders share one memo entry.
  if (a > b) std::swap(a, b);
  if (Id known = 0; unite_.find(key(a, b), &known)) return known;
  const int la = level(a), lb = level(b);
  Id r;
  if (la < lb)
    r = make(la, hi(a), unite(lo(a), b));
  else if (lb < la)
    r = make(lb, hi(b), unite(a, lo(b)));
  else
    r = make(la, unite(hi(a), hi(b)), unite(lo(a), lo(b)));
  unite_.emplace(key(a, b), r);
  return r;
}

SaCutFamilies::Id SaCutFamilies::join(Id a, Id b) {
  if (a == kEmpty || b == kEmpty) return kEmpty;
  if (a == kBase) return b;
  if (b == kBase) return a;
  if (a > b) std::swap(a, b);
  if (Id known = 0; join_.find(key(a, b), &known)) return known;
  const int la = level(a), lb = level(b);
  Id r;
  if (la < lb) {
    r = make(la, join(hi(a), b), join(lo(a), b));
  } else if (lb < la) {
    r = make(lb, join(a, hi(b)), join(a, lo(b)));
  } else {
    // A union has this level's event when either side has it, hence three products; only lo with
    // lo lacks it.
    const Id with = unite(unite(join(hi(a), hi(b)), join(hi(a), lo(b))), join(lo(a), hi(b)));
    r = make(la, with, join(lo(a), lo(b)));
  }
  join_.emplace(key(a, b), r);
  return r;
}

SaCutFamilies::Id SaCutFamilies::without(Id a, Id b) {
  if (a == kEmpty || b == kBase || a == b) return kEmpty;
  if (b == kEmpty) return a;
  if (a == kBase) {
    // The empty set holds a set of b only when b has the empty set.
    Id f = b;
    while (f > kBase) f = lo(f);
    return f == kBase ? kEmpty : kBase;
  }
  if (Id known = 0; without_.find(key(a, b), &known)) return known;
  const int la = level(a), lb = level(b);
  Id r;
  if (la < lb) {
    r = make(la, without(hi(a), b), without(lo(a), b));
  } else if (lb < la) {
    r = without(a, lo(b));  // a set of b with the event is in no set of a
  } else {
    // Sets of a with the event must avoid both halves of b; those without it can only hold sets of
    // lo(b).
    r = make(la, without(without(hi(a), hi(b)), lo(b)), without(lo(a), lo(b)));
  }
  without_.emplace(key(a, b), r);
  return r;
}

SaCutFamilies::Id SaCutFamilies::minimal(Id a) {
  if (a <= kBase) return a;
  if (Id known = 0; minimal_.find(a, &known)) return known;
  const Id lo_min = minimal(lo(a));
  // A set with the event falls if it holds a minimal set without it, never the reverse. For {x},
  // {x,y}, {y} with x on top, hi reduces to the empty set, which does not hold {y}, leaving {x}
  // and {y}.
  const Id r = make(level(a), without(minimal(hi(a)), lo_min), lo_min);
  minimal_.emplace(a, r);
  return r;
}

double SaCutFamilies::count(Id f) const {
  // A node's ids are below its own (its children are made first): one
  // pass up from the leaves over the ids below f.
  std::vector<double> sets(static_cast<std::size_t>(f) + 1, 0.0);
  // For kEmpty the vector has one element, so index kBase would be out of range.
  if (f >= kBase) sets[kBase] = 1;
  for (Id g = kBase + 1; g <= f; ++g) sets[g] = sets[hi(g)] + sets[lo(g)];
  return sets[f];
}

std::vector<std::vector<int>> SaCutFamilies::sets(Id f) const {
  std::vector<std::vector<int>> out;
  std::vector<int> path;
  std::function<void(Id)> walk = [&](Id g) {
    if (g == kEmpty) return;
    if (g == kBase) {
      out.push_back(path);
      return;
    }
    path.push_back(level(g));
    walk(hi(g));
    // The level is removed before lo is walked, whose sets lack this event.
    path.pop_back();
    walk(lo(g));
  };
  walk(f);
  return out;
}
