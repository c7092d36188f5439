// Kept predecessor states of consecution queries, transposed into bit rows.
#include "ic3lib/CtiPool.h"

#include <algorithm>
#include <cassert>

namespace zorlic3 {

namespace {
using Mask = std::array<uint64_t, CtiPool::kWords>;
void put(Mask& m, size_t slot, bool on) {
  // Slot 70, for example, is bit 6 of word 1. The off case clears the bit, which a reused slot
  // depends on.
  uint64_t bit = uint64_t{1} << (slot % 64);
  m[slot / 64] = on ? m[slot / 64] | bit : m[slot / 64] & ~bit;
}
}  // namespace

void CtiPool::reset(size_t latches) {
  rows_.assign(latches, Row{});
  // The old alive_from_ entries can stay: they are read only for slots marked in used_, and open()
  // writes both.
  used_ = Mask{};
  next_ = 0;
}

size_t CtiPool::open(int level) {
  size_t slot = next_;
  next_ = (next_ + 1) % kSlots;
  put(used_, slot, true);
  alive_from_[slot] = level;
  return slot;
}

// All four bits are rewritten, so a latch skipped here would keep the value of the slot's previous
// state. Code 0 clears both bits of a pair, which means unknown.
void CtiPool::set(size_t slot, uint32_t latch, int state_value, int next_value) {
  assert(latch < rows_.size() && slot < kSlots && "CtiPool::set: no such latch or slot");
  Row& r = rows_[latch];
  put(r.s1, slot, state_value == 2);
  put(r.s0, slot, state_value == 1);
  put(r.t1, slot, next_value == 2);
  put(r.t0, slot, next_value == 1);
}

void CtiPool::exclude(const std::vector<Lit>& lemma, int level) {
  // After reset(0) there are no rows to index.
  if (empty()) return;
  // The states that agree with every literal (or leave its latch unknown).
  Mask held = used_;
  for (const Lit& l : lemma) {
    assert(l.first < rows_.size() && "CtiPool::exclude: no such latch");
    const Row& r = rows_[l.first];
    const Mask& against = l.second ? r.s0 : r.s1;
    for (size_t w = 0; w < kWords; w++) held[w] &= ~against[w];
  }
  for (size_t w = 0; w < kWords; w++)
    for (uint64_t m = held[w]; m; m &= m - 1) {
      size_t slot = w * 64 + static_cast<size_t>(__builtin_ctzll(m));
      // The maximum keeps an earlier, stronger exclusion: a lemma at level 4 lifts a state from 2
      // to 5, and a later one at level 1 leaves it at 5.
      alive_from_[slot] = std::max(alive_from_[slot], level + 1);
    }
}

bool CtiPool::refutes(const std::vector<Lit>& cube, int level, bool outside) const {
  if (empty() || cube.empty()) return false;
  Mask in = used_, out{};
  for (const Lit& l : cube) {
    assert(l.first < rows_.size() && "CtiPool::refutes: no such latch");
    const Row& r = rows_[l.first];
    const Mask& next = l.second ? r.t1 : r.t0;
    const Mask& off = l.second ? r.s0 : r.s1;
    // Stepping in needs every literal known true in the successor, while one literal known false
    // in the state puts it outside.
    for (size_t w = 0; w < kWords; w++) {
      in[w] &= next[w];
      out[w] |= off[w];
    }
  }
  for (size_t w = 0; w < kWords; w++) {
    uint64_t m = outside ? in[w] & out[w] : in[w];
    for (; m; m &= m - 1) {
      size_t slot = w * 64 + static_cast<size_t>(__builtin_ctzll(m));
      if (alive_from_[slot] <= level) return true;
    }
  }
  return false;
}

}  // namespace zorlic3
