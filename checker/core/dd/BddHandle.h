// BddHandle: the one owner of a BDD reference. It holds a diagram and the
// manager it belongs to; a copy takes a reference of its own, destruction (or
// an error unwinding through the holder) gives it back, a move passes it on.
// The flat bdd_* functions stay the interface (they take and return plain
// bdd_ptr, see DDMgr.h); a handle adopts what they return and lends get():
//
//     BddHandle s(dd, bdd_and(dd, a, b));      // adopts the new reference
//     BddHandle t = s;                          // a second reference
//     s.reset(bdd_or(dd, s.get(), c));          // releases the old diagram
//     return s.release();                       // the caller owns it now
#pragma once

#include <utility>

#include "checker/core/dd/DDMgr.h"

class BddHandle {
 public:
  BddHandle() = default;
  // Takes over the reference of b (null holds nothing).
  BddHandle(DDMgr* dd, bdd_ptr b) : dd_(dd), b_(b) {}
  // A handle with a new reference to b, which the caller keeps.
  static BddHandle share(DDMgr* dd, bdd_ptr b) { return BddHandle(dd, b == nullptr ? nullptr : bdd_dup(b)); }
  static BddHandle one(DDMgr* dd) { return BddHandle(dd, bdd_true(dd)); }
  static BddHandle zero(DDMgr* dd) { return BddHandle(dd, bdd_false(dd)); }

  BddHandle(const BddHandle& o) : dd_(o.dd_), b_(o.b_ == nullptr ? nullptr : bdd_dup(o.b_)) {}
  BddHandle(BddHandle&& o) noexcept : dd_(o.dd_), b_(std::exchange(o.b_, nullptr)) {}
  BddHandle& operator=(BddHandle o) noexcept {
    std::swap(dd_, o.dd_);
    std::swap(b_, o.b_);
    return *this;
  }
  ~BddHandle() {
    if (b_ != nullptr) bdd_free(dd_, b_);
  }

  bdd_ptr get() const { return b_; }
  DDMgr* dd() const { return dd_; }
  bool null() const { return b_ == nullptr; }
  // Gives the reference to the caller; the handle holds nothing after.
  bdd_ptr release() { return std::exchange(b_, nullptr); }
  // Takes over the reference of b, releasing the diagram held before.
  void reset(bdd_ptr b) {
    if (b_ != nullptr) bdd_free(dd_, b_);
    b_ = b;
  }
  // A new reference for a caller that keeps it.
  bdd_ptr dup() const { return bdd_dup(b_); }
  bdd_ptr ref() const { return dup(); }

  bool is_false() const { return bdd_is_false(dd_, b_) != 0; }
  bool is_true() const { return bdd_is_true(dd_, b_) != 0; }
  // Whether every element of this set is in o.
  bool leq(const BddHandle& o) const { return bdd_entailed(dd_, b_, o.b_) != 0; }
  BddHandle operator&(const BddHandle& o) const { return BddHandle(dd_, bdd_and(dd_, b_, o.b_)); }
  BddHandle operator|(const BddHandle& o) const { return BddHandle(dd_, bdd_or(dd_, b_, o.b_)); }
  BddHandle operator!() const { return BddHandle(dd_, bdd_not(dd_, b_)); }
  BddHandle exists(const BddHandle& cube) const { return BddHandle(dd_, bdd_forsome(dd_, b_, cube.b_)); }
  bool operator==(const BddHandle& o) const { return b_ == o.b_; }

 private:
  DDMgr* dd_ = nullptr;
  bdd_ptr b_ = nullptr;
};
