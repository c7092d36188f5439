#pragma once
// Shared helpers of the IC3 module's tests: a handle over a fresh
// environment, reading a script, and the self-check of a verdict (the
// witness re-verified by the library's witness checker and, for a
// counterexample, replayed state by state).
#include "smt/ic3/ModelManager.h"
#include "smt/ic3/qsol_ic3.h"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qsol::ic3::test
{

enum class Expect { Safe, Unsafe, Unknown };

struct Ic3Case {
    const char *name;
    const char *script;
    Expect expect;
    int cex_length; // steps of a shortest counterexample (0: any)
    // Also by bounded model checking (the arithmetic solver needs time
    // exponential in the depth on chains of if-then-else increments).
    bool bmc = true;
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

void run_case(const Ic3Case &c, int mode, const char *key = nullptr, const char *value = nullptr);

// Explicit states of a finite system: every variable Boolean or an integer
// in its range (by name; the transition formula must keep it there).
using Ranges = std::map<std::string, std::pair<long, long>>;

struct ExplicitStates {
    std::vector<TermMap> states;     // reachable ones, breadth first
    std::vector<int> depth;          // steps from an initial state
    std::vector<std::vector<int>> succ;
};

// Whether f is true in the assignment (every symbol of f assigned).
bool holds_in(SmtModelManager &m, Term *f, TermMap assignment);
// The states reachable from the initial ones, by substituting values into
// the initial and transition formulas.
ExplicitStates explore(SmtModelManager &m, const Ranges &ranges);

// A random system over x, y in 0..3 and an input bit i, whose every
// next-state expression stays in range; its property is annotated with
// `annotation` (":invar-property 0" or ":live-property 0").
std::string random_finite_system(std::mt19937 &rng, const std::string &annotation);

} // namespace qsol::ic3::test
