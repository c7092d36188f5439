#pragma once
// Shared helpers of the IC3 module's tests: a handle over a fresh
// environment, reading a script, and the self-check of a verdict (the
// witness re-verified by the library's witness checker and, for a
// counterexample, replayed state by state).
#include "smt/ic3/qsol_ic3.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qsol::ic3::test {

enum class Expect { Safe, Unsafe, Unknown };

struct Ic3Case {
  const char *name;
  const char *script;
  Expect expect;
  int cex_length; // steps of a shortest counterexample (0: any)
};

struct Handle {
  qsol_env env;
  qsol_ic3 h;
  Handle();
  ~Handle();
  Handle(const Handle &) = delete;
  Handle &operator=(const Handle &) = delete;
};

// The groups of a witness array (each ended by a null term).
std::vector<std::vector<qsol_term>> groups_of(const qsol_term *w);

// Whether the handle's kept witness of its last check passes a fresh
// solver's check.
bool witness_checks(qsol_ic3 h, int prop, bool holds, const std::vector<std::vector<qsol_term>> &w);

void run_case(const Ic3Case &c, int mode);

} // namespace qsol::ic3::test
