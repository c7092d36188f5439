// Shared helpers of the circuit and BE tests: an environment with the base
// packages (error stream captured), a reference evaluator of circuits, a
// random formula generator, and a small DPLL solver for checking CNFs.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/tests/support/CapturedErrorEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/rbc/rbc.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"

// The circuit and BE tests run in the plain captured environment.
using RbcTestEnv = CapturedErrorEnv;

// Captures what a printer writes to a FILE*.
inline std::string capture(const std::function<void(std::FILE*)>& write) {
  char* buf = nullptr;
  size_t len = 0;
  std::FILE* f = open_memstream(&buf, &len);
  write(f);
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

// The value of a circuit under an assignment indexed by variable index.
inline bool rbc_eval(Rbc* f, const std::vector<bool>& a) {
  bool v;
  if (Rbc_is_top(f)) v = true;
  else if (Rbc_is_var(f)) v = a.at(static_cast<size_t>(Rbc_get_var_index(f)));
  else if (Rbc_is_and(f)) v = rbc_eval(Rbc_get_left(f), a) && rbc_eval(Rbc_get_right(f), a);
  else if (Rbc_is_iff(f)) v = rbc_eval(Rbc_get_left(f), a) == rbc_eval(Rbc_get_right(f), a);
  else v = rbc_eval(Rbc_get_ite_cond(f), a) ? rbc_eval(Rbc_get_ite_then(f), a) : rbc_eval(Rbc_get_ite_else(f), a);
  return Rbc_is_complemented(f) ? !v : v;
}

inline std::vector<bool> assignment_of(unsigned bits, int n) {
  std::vector<bool> a(static_cast<size_t>(n) + 1, false);
  for (int i = 1; i <= n; ++i) a[static_cast<size_t>(i)] = ((bits >> (i - 1)) & 1u) != 0;
  return a;
}

// A random formula over variables 1..nvars together with its reference
// semantics (a function of the assignment), built by the constructors.
struct RandomFormula {
  Rbc* rbc;
  std::function<bool(const std::vector<bool>&)> eval;
};

inline RandomFormula random_formula(RbcManager* m, std::mt19937& rng, int nvars, int depth) {
  std::uniform_int_distribution<int> pick(0, depth <= 0 ? 1 : 8);
  const int k = pick(rng);
  if (k <= 1) {
    const int i = std::uniform_int_distribution<int>(1, nvars)(rng);
    Rbc* v = RbcManager_get_var(m, i);
    if (k == 1) return {RbcManager_make_not(m, v), [i](const std::vector<bool>& a) { return !a[i]; }};
    return {v, [i](const std::vector<bool>& a) { return static_cast<bool>(a[i]); }};
  }
  RandomFormula x = random_formula(m, rng, nvars, depth - 1);
  RandomFormula y = random_formula(m, rng, nvars, depth - 1);
  auto fx = x.eval;
  auto fy = y.eval;
  switch (k) {
    case 2:
    case 3: return {RbcManager_make_and(m, x.rbc, y.rbc, 0), [=](const std::vector<bool>& a) { return fx(a) && fy(a); }};
    case 4: return {RbcManager_make_or(m, x.rbc, y.rbc, 0), [=](const std::vector<bool>& a) { return fx(a) || fy(a); }};
    case 5: return {RbcManager_make_iff(m, x.rbc, y.rbc, 0), [=](const std::vector<bool>& a) { return fx(a) == fy(a); }};
    case 6: return {RbcManager_make_xor(m, x.rbc, y.rbc, 0), [=](const std::vector<bool>& a) { return fx(a) != fy(a); }};
    case 7: return {RbcManager_make_not(m, x.rbc), [=](const std::vector<bool>& a) { return !fx(a); }};
    default: {
      RandomFormula z = random_formula(m, rng, nvars, depth - 1);
      auto fz = z.eval;
      return {RbcManager_make_ite(m, x.rbc, y.rbc, z.rbc, 0),
              [=](const std::vector<bool>& a) { return fx(a) ? fy(a) : fz(a); }};
    }
  }
}

// A tiny DPLL over clauses of signed literals: satisfiable under the given
// fixed literals?
class TinyDpll {
 public:
  explicit TinyDpll(std::vector<std::vector<int>> cls) : clauses(std::move(cls)) {}

  bool solve(const std::vector<int>& assumptions) {
    std::map<int, bool> val;
    for (int l : assumptions) {
      auto it = val.find(std::abs(l));
      if (it != val.end() && it->second != (l > 0)) return false;
      val[std::abs(l)] = l > 0;
    }
    return search(val);
  }

  std::vector<std::vector<int>> clauses;

 private:
  bool search(std::map<int, bool> val) {
    for (;;) {
      bool changed = false;
      int branch = 0;
      for (const auto& c : clauses) {
        int unassigned = 0, last = 0;
        bool sat = false;
        for (int l : c) {
          auto it = val.find(std::abs(l));
          if (it == val.end()) {
            ++unassigned;
            last = l;
          } else if (it->second == (l > 0)) {
            sat = true;
            break;
          }
        }
        if (sat) continue;
        if (unassigned == 0) return false;
        if (unassigned == 1) {
          val[std::abs(last)] = last > 0;
          changed = true;
        } else if (branch == 0) {
          branch = last;
        }
      }
      if (changed) continue;
      if (branch == 0) return true;
      auto t = val;
      t[std::abs(branch)] = true;
      if (search(t)) return true;
      val[std::abs(branch)] = false;
    }
  }
};

// The clauses of a LinkedStack of 0-terminated arrays, from the top.
inline std::vector<std::vector<int>> clauses_of(LinkedStack* list) {
  std::vector<std::vector<int>> out;
  for (LinkedStackIter it = LinkedStack_first(list); !LinkedStackIter_is_end(it); it = LinkedStackIter_next(it)) {
    const int* c = static_cast<const int*>(LinkedStackIter_element(it));
    std::vector<int> v;
    for (int i = 0; c[i] != 0; ++i) v.push_back(c[i]);
    out.push_back(v);
  }
  return out;
}

inline std::vector<int> ints_of(LinkedStack* list) {
  std::vector<int> out;
  for (LinkedStackIter it = LinkedStack_first(list); !LinkedStackIter_is_end(it); it = LinkedStackIter_next(it))
    out.push_back(static_cast<int>(reinterpret_cast<intptr_t>(LinkedStackIter_element(it))));
  return out;
}

inline void free_clauses(LinkedStack* list) { LinkedStack_destroy_and_free_elements(list, std::free); }
