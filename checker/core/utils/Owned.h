// Owners for the C-style resources the flat interfaces hand out.
//
// CString owns a malloc'ed text (what node_to_string, util_strsav and the
// printers' *_sprint functions return) and frees it when it goes:
//
//     CString name(sprint_node(env, n));
//     StreamMgr_print_output(streams, "%s\n", name.get());
//
// ScopeExit runs a function when the scope ends, also when an error unwinds
// through it, for the one-off undo steps that have no owner type of their
// own (restoring a saved option, popping a solver frame):
//
//     const int saved = get_verbose_level(env);
//     ScopeExit restore([&] { set_verbose_level(env, saved); });
#pragma once

#include <cstdlib>
#include <memory>
#include <utility>

struct CStringFree {
  void operator()(char* s) const { std::free(s); }
};

// A malloc'ed text, freed on destruction; get() lends it, release() gives it
// back to the caller.
using CString = std::unique_ptr<char, CStringFree>;

template <class Fn>
class ScopeExit {
 public:
  explicit ScopeExit(Fn fn) : fn_(std::move(fn)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() {
    if (armed_) fn_();
  }
  // The function will not run.
  void dismiss() { armed_ = false; }

 private:
  Fn fn_;
  bool armed_ = true;
};
