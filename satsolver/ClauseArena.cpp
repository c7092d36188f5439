// Growth, allocation and relocation of the clause arena (see ClauseArena.h).
#include "satsolver/ClauseArena.h"

#include <cstdlib>

namespace Lumisat {

ClauseArena::~ClauseArena() { std::free(memory_); }

// Capacity grows by about 13/8 per step: 2, 4, 8, 14, 24, 40, 66, ...
void ClauseArena::reserve(uint64_t m) {
  if (capacity_ >= m) return;
  // Checked before the loop: the capacity is capped at kMaxWords, so a larger m would never be
  // reached.
  if (m > kMaxWords) throw OutOfMemoryException();
  uint64_t cap = capacity_;
  while (cap < m) {
    // Even and at least 2, so growth starts from 0 too. From 8: 4 + 1 + 2 = 7, rounded down to 6,
    // giving 14.
    uint64_t step = ((cap >> 1) + (cap >> 3) + 2) & ~uint64_t{1};
    cap = cap + step < kMaxWords ? cap + step : kMaxWords;
  }
  void* p = std::realloc(memory_, cap * sizeof(uint32_t));
  // The old block is still owned by memory_ when realloc fails.
  if (p == nullptr) throw OutOfMemoryException();
  memory_ = static_cast<uint32_t*>(p);
  capacity_ = static_cast<uint32_t>(cap);
}

ClauseRef ClauseArena::allocate(uint32_t n) {
  // Summed in 64 bits, so that a wrapped total cannot pass the limit check.
  uint64_t end = static_cast<uint64_t>(size_) + n;
  if (end > kMaxWords) throw OutOfMemoryException();
  reserve(end);
  ClauseRef ref = size_;
  size_ = static_cast<uint32_t>(end);
  return ref;
}

ClauseRef ClauseArena::allocClause(const SatLit* lits, int n, bool learnt) {
  bool extra = learnt || keepExtraWord;
  ClauseRef ref = allocate(1u + static_cast<uint32_t>(n) + (extra ? 1u : 0u));
  // Taken only after allocate, which may move the whole arena.
  Clause& c = (*this)[ref];
  // The header goes first because the extra word is found through the size stored in it.
  c.setHeader(Clause::makeHeader(n, learnt, extra));
  for (int i = 0; i < n; i++) c[i] = lits[i];
  if (learnt)
    c.setActivity(0.0f);
  else if (extra)
    c.computeAbstraction();
  return ref;
}

void ClauseArena::relocate(ClauseRef& ref, ClauseArena& to) {
  Clause& c = (*this)[ref];
  // Several references may name one clause; later ones just follow the forwarding reference to the
  // single copy.
  if (c.relocated()) {
    ref = c.forward();
    return;
  }
  bool extra = c.learnt() || to.keepExtraWord;
  ClauseRef nref = to.allocate(1u + static_cast<uint32_t>(c.size()) + (extra ? 1u : 0u));
  Clause& d = to[nref];
  // makeHeader leaves the mark bits at 0, so the old mark is added here.
  uint32_t h = Clause::makeHeader(c.size(), c.learnt(), extra) | c.mark();
  d.setHeader(h);
  for (int i = 0; i < c.size(); i++) d[i] = c[i];
  if (extra) {
    if (c.learnt())
      d.setActivity(c.activity());
    else if (c.hasExtra())
      std::memcpy(d.lits() + d.size(), c.lits() + c.size(), sizeof(uint32_t));
    else
      d.computeAbstraction();
  }
  // Must come last, as it overwrites the source's first literal.
  c.setRelocated(nref);
  ref = nref;
}

void ClauseArena::moveTo(ClauseArena& other) {
  std::free(other.memory_);
  other.memory_ = memory_;
  other.size_ = size_;
  other.capacity_ = capacity_;
  other.wasted_ = wasted_;
  other.keepExtraWord = keepExtraWord;
  // Without this both destructors would free the same block.
  memory_ = nullptr;
  size_ = capacity_ = wasted_ = 0;
}

}  // namespace Lumisat
