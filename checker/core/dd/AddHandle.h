// AddHandle: the owner of an ADD reference, the ADD side of BddHandle. It
// holds a diagram and its manager; a copy takes a reference of its own,
// destruction (or an error unwinding through the holder) gives it back with
// add_free, a move passes it on. The flat add_* functions stay the interface:
// a handle adopts what they return and lends get():
//
//     AddHandle s(dd, add_and(dd, a, b));      // adopts the new reference
//     s.reset(add_or(dd, s.get(), c));          // releases the old diagram
//     return s.release();                       // the caller owns it now
#pragma once

#include <utility>

#include "checker/core/dd/DDMgr.h"

class AddHandle {
 public:
  AddHandle() = default;
  // Takes over the reference of a (null holds nothing).
  AddHandle(DDMgr* dd, add_ptr a) : dd_(dd), a_(a) {}
  // A handle with a new reference to a, which the caller keeps.
  static AddHandle share(DDMgr* dd, add_ptr a) { return AddHandle(dd, a == nullptr ? nullptr : add_dup(a)); }

  AddHandle(const AddHandle& o) : dd_(o.dd_), a_(o.a_ == nullptr ? nullptr : add_dup(o.a_)) {}
  AddHandle(AddHandle&& o) noexcept : dd_(o.dd_), a_(std::exchange(o.a_, nullptr)) {}
  AddHandle& operator=(AddHandle o) noexcept {
    std::swap(dd_, o.dd_);
    std::swap(a_, o.a_);
    return *this;
  }
  ~AddHandle() {
    if (a_ != nullptr) add_free(dd_, a_);
  }

  add_ptr get() const { return a_; }
  DDMgr* dd() const { return dd_; }
  bool null() const { return a_ == nullptr; }
  // Gives the reference to the caller; the handle holds nothing after.
  add_ptr release() { return std::exchange(a_, nullptr); }
  // Takes over the reference of a, releasing the diagram held before.
  void reset(add_ptr a) {
    if (a_ != nullptr) add_free(dd_, a_);
    a_ = a;
  }
  // A new reference for a caller that keeps it.
  add_ptr dup() const { return add_dup(a_); }

 private:
  DDMgr* dd_ = nullptr;
  add_ptr a_ = nullptr;
};
