#pragma once
// Runs a function when the scope ends, also when an exception unwinds
// through it: the undo steps of a scope (restoring a saved constraint or
// property) without an owner type of their own. A step that fails while
// another error unwinds is dropped, so the first error goes on.
//
//     AigEdge saved = prop;
//     ScopeExit restore([&] { prop = saved; });
#include <exception>
#include <utility>

namespace zorlic3 {

template <class Fn>
class ScopeExit {
 public:
  explicit ScopeExit(Fn fn) : fn_(std::move(fn)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() noexcept(false) {
    if (std::uncaught_exceptions() == unwinding_) {
      fn_();
      return;
    }
    try {
      fn_();
    } catch (...) {
    }
  }

 private:
  Fn fn_;
  int unwinding_ = std::uncaught_exceptions();
};

}  // namespace zorlic3
