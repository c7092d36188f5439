// The clause arena: every clause of a solver lives in one region of 32-bit
// words and is named by the index of its header word (below 2^31). A clause is a
// header (mark:2, learnt:1, hasExtra:1, relocated:1, size:27), its literal
// codes, and optionally one extra word: the float activity of a learnt clause
// or the 32-bit abstraction of any other clause. Compaction copies the live
// clauses into a fresh arena, leaving a forwarding reference in each source.
#pragma once

#include <cstdint>
#include <cstring>

#include "satsolver/SolverTypes.h"
#include "satsolver/Vector.h"

namespace Lumisat {

// A view of one clause laid over the arena's words. Pointers to it are
// invalidated by any allocation in the same arena.
class Clause {
 public:
  uint32_t mark() const { return header_ & 3u; }
  void setMark(uint32_t m) { header_ = (header_ & ~3u) | (m & 3u); }
  bool learnt() const { return ((header_ >> 2) & 1u) != 0; }
  bool hasExtra() const { return ((header_ >> 3) & 1u) != 0; }
  bool relocated() const { return ((header_ >> 4) & 1u) != 0; }
  int size() const { return static_cast<int>(header_ >> 5); }

  SatLit* lits() { return reinterpret_cast<SatLit*>(base() + 1); }
  const SatLit* lits() const { return reinterpret_cast<const SatLit*>(base() + 1); }
  SatLit& operator[](int i) { return lits()[i]; }
  SatLit operator[](int i) const { return lits()[i]; }

  float activity() const {
    float f;
    std::memcpy(&f, extraWord(), sizeof f);
    return f;
  }
  void setActivity(float f) { std::memcpy(extraWord(), &f, sizeof f); }
  uint32_t abstraction() const {
    uint32_t a;
    std::memcpy(&a, extraWord(), sizeof a);
    return a;
  }
  void computeAbstraction() {
    uint32_t a = 0;
    for (int i = 0; i < size(); i++) a |= 1u << (litVar(lits()[i]) & 31);
    std::memcpy(extraWord(), &a, sizeof a);
  }

  // Drops the last n literals; the extra word moves down with the clause end.
  void shrinkBy(int n) {
    if (n <= 0) return;
    if (hasExtra()) std::memmove(lits() + size() - n, extraWord(), sizeof(uint32_t));
    setSize(size() - n);
  }
  // Removes literal l keeping the order of the others; recomputes the abstraction.
  void removeLiteralKeepOrder(SatLit l) {
    int n = size();
    int i = 0;
    while (i < n && lits()[i] != l) i++;
    if (i == n) return;
    for (; i < n - 1; i++) lits()[i] = lits()[i + 1];
    shrinkBy(1);
    if (hasExtra() && !learnt()) computeAbstraction();
  }

  // Words the clause occupies in the arena.
  uint32_t words() const { return 1u + static_cast<uint32_t>(size()) + (hasExtra() ? 1u : 0u); }

  void setRelocated(ClauseRef to) {
    header_ |= 1u << 4;
    lits()[0] = static_cast<SatLit>(to);
  }
  ClauseRef forward() const { return static_cast<ClauseRef>(lits()[0]); }

  static uint32_t makeHeader(int size, bool learnt, bool hasExtra) {
    return (static_cast<uint32_t>(size) << 5) | (hasExtra ? 8u : 0u) | (learnt ? 4u : 0u);
  }
  void setHeader(uint32_t h) { header_ = h; }
  uint32_t header() const { return header_; }

 private:
  void setSize(int n) { header_ = (header_ & 31u) | (static_cast<uint32_t>(n) << 5); }
  // The clause's words in the arena, header first; literals and the extra
  // word follow the header there, past the one word this view declares.
  uint32_t* base() { return reinterpret_cast<uint32_t*>(this); }
  const uint32_t* base() const { return reinterpret_cast<const uint32_t*>(this); }
  uint32_t* extraWord() { return base() + 1 + size(); }
  const uint32_t* extraWord() const { return base() + 1 + size(); }

  uint32_t header_;
};

class ClauseArena {
 public:
  ClauseArena() = default;
  ~ClauseArena();
  ClauseArena(const ClauseArena&) = delete;
  ClauseArena& operator=(const ClauseArena&) = delete;

  // References stay below 2^31 (an arena of at most 8 GB): the top bit of
  // a reference is free for the solver's watchers to mark clauses with.
  static constexpr uint32_t kMaxWords = 0x80000000u;

  void reserve(uint64_t m);
  ClauseRef allocate(uint32_t n);
  ClauseRef allocClause(const SatLit* lits, int n, bool learnt);
  ClauseRef allocClause(const Vector<SatLit>& lits, bool learnt) {
    return allocClause(lits.data(), lits.size(), learnt);
  }
  void freeClause(ClauseRef ref) { wasted_ += (*this)[ref].words(); }
  // Copies the clause into `to` once and makes ref its new reference there.
  void relocate(ClauseRef& ref, ClauseArena& to);
  void moveTo(ClauseArena& other);

  Clause& operator[](ClauseRef ref) { return *reinterpret_cast<Clause*>(memory_ + ref); }
  const Clause& operator[](ClauseRef ref) const { return *reinterpret_cast<const Clause*>(memory_ + ref); }

  uint32_t size() const { return size_; }
  uint32_t capacity() const { return capacity_; }
  uint32_t wasted() const { return wasted_; }
  bool keepExtraWord = false;

 private:
  uint32_t* memory_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
  uint32_t wasted_ = 0;
};

}  // namespace Lumisat
