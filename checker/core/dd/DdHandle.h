// DdHandle: the one owner of a decision-diagram reference. It holds a
// diagram and the manager it belongs to; a copy takes a reference of its own,
// destruction (or an error unwinding through the holder) gives it back, a
// move passes it on. The flat bdd_* / add_* functions stay the interface
// (they take and return plain pointers, see DDMgr.h); a handle adopts what
// they return and lends get():
//
//     BddHandle s(dd, bdd_and(dd, a, b));      // adopts the new reference
//     BddHandle t = s;                          // a second reference
//     s.reset(bdd_or(dd, s.get(), c));          // releases the old diagram
//     return s.release();                       // the caller owns it now
//
// The kind (BddKind, AddKind) names the functions that take and give back a
// reference, and keeps a BDD handle and an ADD handle distinct types even
// though both hold the same node pointer; the Boolean operations exist only
// on BDD handles.
#pragma once

#include <type_traits>
#include <utility>

#include "checker/core/dd/DDMgr.h"

struct BddKind {
  static bdd_ptr dup(bdd_ptr f) { return bdd_dup(f); }
  static void free(DDMgr* dd, bdd_ptr f) { bdd_free(dd, f); }
};

struct AddKind {
  static add_ptr dup(add_ptr f) { return add_dup(f); }
  static void free(DDMgr* dd, add_ptr f) { add_free(dd, f); }
};

template <class Kind>
class DdHandle {
  static constexpr bool kBdd = std::is_same_v<Kind, BddKind>;

 public:
  DdHandle() = default;
  // Takes over the reference of f (null holds nothing).
  DdHandle(DDMgr* dd, dd_ptr f) : dd_(dd), f_(f) {}
  // A handle with a new reference to f, which the caller keeps.
  static DdHandle share(DDMgr* dd, dd_ptr f) { return DdHandle(dd, f == nullptr ? nullptr : Kind::dup(f)); }

  DdHandle(const DdHandle& o) : dd_(o.dd_), f_(o.f_ == nullptr ? nullptr : Kind::dup(o.f_)) {}
  DdHandle(DdHandle&& o) noexcept : dd_(o.dd_), f_(std::exchange(o.f_, nullptr)) {}
  DdHandle& operator=(DdHandle o) noexcept {
    std::swap(dd_, o.dd_);
    std::swap(f_, o.f_);
    return *this;
  }
  ~DdHandle() {
    if (f_ != nullptr) Kind::free(dd_, f_);
  }

  dd_ptr get() const { return f_; }
  DDMgr* dd() const { return dd_; }
  bool null() const { return f_ == nullptr; }
  // Gives the reference to the caller; the handle holds nothing after.
  dd_ptr release() { return std::exchange(f_, nullptr); }
  // Takes over the reference of f, releasing the diagram held before.
  void reset(dd_ptr f) {
    if (f_ != nullptr) Kind::free(dd_, f_);
    f_ = f;
  }
  // A new reference for a caller that keeps it.
  dd_ptr dup() const { return Kind::dup(f_); }
  dd_ptr ref() const { return dup(); }
  bool operator==(const DdHandle& o) const { return f_ == o.f_; }

  // The Boolean operations of BDD handles; every result is owned.
  static DdHandle one(DDMgr* dd) requires kBdd { return DdHandle(dd, bdd_true(dd)); }
  static DdHandle zero(DDMgr* dd) requires kBdd { return DdHandle(dd, bdd_false(dd)); }
  bool is_false() const requires kBdd { return bdd_is_false(dd_, f_) != 0; }
  bool is_true() const requires kBdd { return bdd_is_true(dd_, f_) != 0; }
  // Whether every element of this set is in o.
  bool leq(const DdHandle& o) const requires kBdd { return bdd_entailed(dd_, f_, o.f_) != 0; }
  DdHandle operator&(const DdHandle& o) const requires kBdd { return DdHandle(dd_, bdd_and(dd_, f_, o.f_)); }
  DdHandle operator|(const DdHandle& o) const requires kBdd { return DdHandle(dd_, bdd_or(dd_, f_, o.f_)); }
  DdHandle operator!() const requires kBdd { return DdHandle(dd_, bdd_not(dd_, f_)); }
  DdHandle exists(const DdHandle& cube) const requires kBdd { return DdHandle(dd_, bdd_forsome(dd_, f_, cube.f_)); }

 private:
  DDMgr* dd_ = nullptr;
  dd_ptr f_ = nullptr;
};

// An owned BDD reference, freed with bdd_free.
using BddHandle = DdHandle<BddKind>;
// An owned ADD reference, freed with add_free.
using AddHandle = DdHandle<AddKind>;
