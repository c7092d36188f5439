// Reduced boolean circuits: how fast circuits are built and converted.
//
// RbcBuildAdder: ripple-carry adders of n bits built through the simplifying
// constructors (vertices per second; the second build of the same adder only
// hits the hash-consing tables). RbcCnf/<algorithm>: CNF conversion of the
// equivalence check of two adders of n bits (b + a with a multiplexer carry against a + b) by Tseitin and by Sheridan
// (clauses per second), the shape of the problems bounded model checking
// hands to the solver.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/rbc/rbc.h"
#include "checker/core/utils/LinkedStack.h"
#include "bench/BenchSupport.h"

namespace {

// The circuits need only the base packages.
using Env = BenchEnv;

// The sum bits of a + b (variables 1..n and n+1..2n), carry chain included;
// the multiplexer form computes the carry as "a xor b ? carry : a".
std::vector<Rbc*> adder(RbcManager* m, int n, int aBase, int bBase, bool muxCarry = false) {
  std::vector<Rbc*> sum;
  Rbc* carry = RbcManager_get_false(m);
  for (int i = 0; i < n; ++i) {
    Rbc* a = RbcManager_get_var(m, aBase + i);
    Rbc* b = RbcManager_get_var(m, bBase + i);
    Rbc* axb = RbcManager_make_xor(m, a, b, 0);
    sum.push_back(RbcManager_make_xor(m, axb, carry, 0));
    carry = muxCarry ? RbcManager_make_ite(m, axb, carry, a, 0)
                     : RbcManager_make_or(m, RbcManager_make_and(m, a, b, 0), RbcManager_make_and(m, axb, carry, 0), 0);
  }
  return sum;
}

Rbc* commutativity_check(RbcManager* m, int n) {
  std::vector<Rbc*> ab = adder(m, n, 1, n + 1);
  std::vector<Rbc*> ba = adder(m, n, n + 1, 1, true);
  Rbc* differ = RbcManager_get_false(m);
  for (int i = 0; i < n; ++i) differ = RbcManager_make_or(m, differ, RbcManager_make_xor(m, ab[i], ba[i], 0), 0);
  return differ;
}

void RbcBuildAdder(benchmark::State& state) {
  Env e;
  const int n = static_cast<int>(state.range(0));
  long built = 0;
  for (auto _ : state) {
    RbcManager* m = RbcManager_create(e.env, 2 * n + 1);
    benchmark::DoNotOptimize(adder(m, n, 1, n + 1));
    benchmark::DoNotOptimize(adder(m, n, 1, n + 1));  // all hits
    built += 2 * 6 * n;
    RbcManager_destroy(m);
  }
  state.counters["constructions/s"] = benchmark::Counter(static_cast<double>(built), benchmark::Counter::kIsRate);
}
BENCHMARK(RbcBuildAdder)->Arg(64)->Arg(1024)->Arg(16384);

void RbcCnf(benchmark::State& state, int algorithm) {
  Env e;
  set_rbc2cnf_algorithm(e.env, algorithm);
  const int n = static_cast<int>(state.range(0));
  RbcManager* m = RbcManager_create(e.env, 2 * n + 1);
  Rbc* f = commutativity_check(m, n);
  long clauses = 0;
  for (auto _ : state) {
    LinkedStack* cls = LinkedStack_create();
    LinkedStack* vars = LinkedStack_create();
    int literal = 0;
    Rbc_Convert2Cnf(m, f, 1, cls, vars, &literal);
    clauses += LinkedStack_get_size(cls);
    LinkedStack_destroy_and_free_elements(cls, std::free);
    LinkedStack_destroy(vars);
  }
  state.counters["clauses/s"] = benchmark::Counter(static_cast<double>(clauses), benchmark::Counter::kIsRate);
  RbcManager_destroy(m);
}
BENCHMARK_CAPTURE(RbcCnf, Tseitin, RBC_CNF_TSEITIN)->Arg(32)->Arg(512)->Arg(4096);
BENCHMARK_CAPTURE(RbcCnf, Sheridan, RBC_CNF_SHERIDAN)->Arg(32)->Arg(512)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
