// Generators of the CNF instances used by the SAT benchmarks: uniform random
// k-SAT and a bounded-model-checking style unrolling of an n-bit counter with
// an enable input (Tseitin-encoded ripple-carry increment), asked whether the
// counter can reach a target value within k steps.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace satbench {

struct Cnf {
  int vars = 0;
  std::vector<std::vector<int>> clauses;  // DIMACS literals
  int fresh() { return ++vars; }
  void add(std::initializer_list<int> c) { clauses.emplace_back(c); }
};

inline Cnf randomKSat(uint32_t seed, int vars, double ratio, int k = 3) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> var(1, vars);
  Cnf cnf;
  cnf.vars = vars;
  int m = static_cast<int>(vars * ratio + 0.5);
  for (int i = 0; i < m; i++) {
    std::vector<int> c;
    while (static_cast<int>(c.size()) < k) {
      int v = var(rng);
      bool dup = false;
      for (int l : c) dup = dup || l == v || l == -v;
      if (!dup) c.push_back(rng() % 2 ? v : -v);
    }
    cnf.clauses.push_back(c);
  }
  return cnf;
}

// counter' = enable ? counter + 1 : counter; counter starts at 0.
// Satisfiable exactly when steps >= target.
inline Cnf counterBmc(int bits, int steps, uint32_t target) {
  Cnf cnf;
  std::vector<int> state(bits);
  for (int b = 0; b < bits; b++) {
    state[b] = cnf.fresh();
    cnf.add({-state[b]});
  }
  for (int t = 0; t < steps; t++) {
    int enable = cnf.fresh();
    int carry = enable;
    std::vector<int> next(bits);
    for (int b = 0; b < bits; b++) {
      int s = state[b];
      int n = cnf.fresh();  // n = s xor carry
      cnf.add({-n, s, carry});
      cnf.add({-n, -s, -carry});
      cnf.add({n, -s, carry});
      cnf.add({n, s, -carry});
      int c = cnf.fresh();  // c = s and carry
      cnf.add({-c, s});
      cnf.add({-c, carry});
      cnf.add({c, -s, -carry});
      next[b] = n;
      carry = c;
    }
    state = next;
  }
  for (int b = 0; b < bits; b++) cnf.add({((target >> b) & 1) ? state[b] : -state[b]});
  return cnf;
}

}  // namespace satbench
