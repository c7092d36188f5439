// Helpers of the IC3 library tests: circuits from AIGER text, the verdict of
// a check through the handle interface, brute-force reachability as the
// reference, and witness replay on the circuit.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "aiger/Aiger.h"
#include "aiger/AigerSim.h"
#include "ic3lib/Aig.h"
#include "ic3lib/zorlic3.h"

namespace ic3test {

// Truth value of a graph literal under an assignment of the leaves (bit
// label - 1 of `assign` for the leaf with that label).
inline bool eval(const zorlic3::AigManager& aig, zorlic3::AigEdge e, unsigned assign) {
  bool v;
  if (aig.is_and(e))
    v = eval(aig, aig.left(e), assign) && eval(aig, aig.right(e), assign);
  else
    v = aig.label(e) == 0 ? true : ((assign >> (aig.label(e) - 1)) & 1u) != 0;
  return zorlic3::aig_is_neg(e) ? !v : v;
}

struct Circuit {
  aiger* a = aiger_init();
  Circuit() = default;
  explicit Circuit(const std::string& text) { err = aiger_read_from_string(a, text) ? a->error : ""; }
  ~Circuit() { aiger_reset(a); }
  Circuit(const Circuit&) = delete;
  Circuit& operator=(const Circuit&) = delete;
  std::string err;
};

// A 3-bit counter from 0 whose value 5 is bad: violated after 5 steps.
inline constexpr const char* kCounterTo5 =
    "aag 12 0 3 0 9 1\n"
    "2 8 0\n4 14 0\n6 21 0\n"
    "24\n"
    "8 3 3\n10 2 4\n12 3 5\n14 11 13\n16 10 7\n18 11 6\n20 17 19\n22 2 5\n24 22 6\n";

// A random circuit in AIGER text: I inputs, L latches (reset 0, 1 or
// uninitialised), A gates, one bad output and, with `constraint`, one
// invariant constraint.
inline std::string random_circuit(std::mt19937& rng, unsigned I, unsigned L, unsigned A, bool constraint) {
  std::ostringstream o;
  unsigned M = I + L + A;
  o << "aag " << M << " " << I << " " << L << " 0 " << A << " 1 " << (constraint ? 1 : 0) << "\n";
  for (unsigned i = 0; i < I; i++) o << 2 * (i + 1) << "\n";
  auto lit_below = [&](unsigned v) {  // a literal over variables 0..v-1
    std::uniform_int_distribution<unsigned> d(0, 2 * v - 1);
    return d(rng);
  };
  std::uniform_int_distribution<int> reset(0, 2);
  for (unsigned i = 0; i < L; i++) {
    unsigned lit = 2 * (I + i + 1);
    int r = reset(rng);
    o << lit << " " << lit_below(M + 1) << " " << (r == 2 ? lit : static_cast<unsigned>(r)) << "\n";
  }
  o << lit_below(M + 1) << "\n";
  if (constraint) o << lit_below(M + 1) << "\n";
  for (unsigned k = 0; k < A; k++) {
    unsigned lhs = 2 * (I + L + k + 1);
    o << lhs << " " << lit_below(lhs / 2) << " " << lit_below(lhs / 2) << "\n";
  }
  return o.str();
}

// A random circuit with a justice property of J literals (with a fairness
// literal and a constraint when asked). With `transients`, about one latch
// in three gets a constant next-state function: it leaves its initial value
// after one step and stays, which the temporal decomposition folds away.
inline std::string random_live_circuit(std::mt19937& rng, unsigned I, unsigned L, unsigned A, unsigned J, bool fair,
                                       bool constraint, bool transients = false) {
  std::ostringstream o;
  unsigned M = I + L + A;
  o << "aag " << M << " " << I << " " << L << " 0 " << A << " 0 " << (constraint ? 1 : 0) << " 1 " << (fair ? 1 : 0)
    << "\n";
  auto lit_below = [&](unsigned v) { return static_cast<unsigned>(rng() % (2 * v)); };
  for (unsigned i = 0; i < I; i++) o << 2 * (i + 1) << "\n";
  for (unsigned i = 0; i < L; i++) {
    unsigned lit = 2 * (I + i + 1);
    unsigned r = rng() % 3;
    unsigned next = transients && rng() % 3 == 0 ? static_cast<unsigned>(rng() % 2) : lit_below(M + 1);
    o << lit << " " << next << " " << (r == 2 ? lit : r) << "\n";
  }
  if (constraint) o << (2 * (1 + rng() % M)) + (rng() % 2) << "\n";
  o << J << "\n";
  for (unsigned j = 0; j < J; j++) o << 2 + lit_below(M) << "\n";
  if (fair) o << 2 + lit_below(M) << "\n";
  for (unsigned k = 0; k < A; k++) {
    unsigned lhs = 2 * (I + L + k + 1);
    o << lhs << " " << lit_below(lhs / 2) << " " << lit_below(lhs / 2) << "\n";
  }
  return o.str();
}

inline std::filesystem::path corpus_dir() {
  const char* root = std::getenv("VANTOR_TEST_DATA");
  std::filesystem::path base = root ? std::filesystem::path(root) / ".." / ".." : std::filesystem::path("../..");
  return base / "shared" / "bench" / "circuits";
}

// The initial states of a small circuit (uninitialised latches at both
// values), as bit vectors over the latches.
inline std::vector<unsigned> initial_states(aiger* a) {
  std::vector<unsigned> out;
  unsigned L = a->num_latches;
  for (unsigned s = 0; s < (1u << L); s++) {
    bool ok = true;
    for (unsigned i = 0; i < L; i++) {
      const aiger_symbol& l = a->latches[i];
      if (l.reset != l.lit && ((s >> i) & 1u) != l.reset) ok = false;
    }
    if (ok) out.push_back(s);
  }
  return out;
}

// Evaluates every gate for a state and an input vector; `val` is indexed by
// variable.
inline void evaluate(aiger* a, unsigned state, unsigned inputs, std::vector<unsigned char>& val) {
  auto v = [&](unsigned lit) { return (val[lit >> 1] ^ (lit & 1u)) != 0; };
  std::fill(val.begin(), val.end(), 0);
  for (unsigned i = 0; i < a->num_latches; i++) val[a->latches[i].lit >> 1] = (state >> i) & 1u;
  for (unsigned i = 0; i < a->num_inputs; i++) val[a->inputs[i].lit >> 1] = (inputs >> i) & 1u;
  for (size_t pass = 0; pass <= a->ands.size(); pass++) {
    bool changed = false;
    for (auto& g : a->ands) {
      unsigned char x = v(g.rhs0) && v(g.rhs1);
      if (val[g.lhs >> 1] != x) {
        val[g.lhs >> 1] = x;
        changed = true;
      }
    }
    if (!changed) break;
  }
}

// Brute force over all states reachable from the initial states (uninitialised
// latches start at both values) with all input vectors: is bad reachable?
// Only for small circuits (latches + inputs <= 16).
inline bool brute_force_violated(aiger* a) {
  unsigned L = a->num_latches, I = a->num_inputs;
  unsigned bad = a->num_bad ? a->bad[0].lit : a->outputs[0].lit;
  std::vector<unsigned char> seen(1u << L, 0);
  std::vector<unsigned> frontier = initial_states(a);
  for (unsigned s : frontier) seen[s] = 1;
  std::vector<unsigned char> val(a->maxvar + 1);
  auto v = [&](unsigned lit) { return (val[lit >> 1] ^ (lit & 1u)) != 0; };
  while (!frontier.empty()) {
    unsigned s = frontier.back();
    frontier.pop_back();
    for (unsigned in = 0; in < (1u << I); in++) {
      evaluate(a, s, in, val);
      bool cons = true;
      for (auto& c : a->constraints) cons = cons && v(c.lit);
      if (!cons) continue;
      if (v(bad)) return true;
      unsigned t = 0;
      for (unsigned i = 0; i < L; i++) t |= static_cast<unsigned>(v(a->latches[i].next)) << i;
      if (!seen[t]) {
        seen[t] = 1;
        frontier.push_back(t);
      }
    }
  }
  return false;
}

}  // namespace ic3test

namespace ic3test {

// Brute force for justice property 0 (with the fairness constraints): is
// there a reachable cycle on which every justice and fairness literal holds
// at least once (with the constraints holding on every step)? Strongly
// connected components of the reachable state graph; edges carry the
// literals that held on them. Only for small circuits.
inline bool brute_force_fair_lasso(aiger* a) {
  unsigned L = a->num_latches, I = a->num_inputs;
  std::vector<unsigned> lits = a->justice[0].lits;
  for (auto& f : a->fairness) lits.push_back(f.lit);
  std::vector<unsigned char> val(a->maxvar + 1);
  auto v = [&](unsigned lit) { return (val[lit >> 1] ^ (lit & 1u)) != 0; };
  struct Edge {
    unsigned to;
    uint32_t mask;
  };
  std::vector<std::vector<Edge>> succ(1u << L);
  std::vector<unsigned char> seen(1u << L, 0);
  std::vector<unsigned> frontier = initial_states(a), reach;
  for (unsigned s : frontier) seen[s] = 1;
  while (!frontier.empty()) {
    unsigned s = frontier.back();
    frontier.pop_back();
    reach.push_back(s);
    for (unsigned in = 0; in < (1u << I); in++) {
      evaluate(a, s, in, val);
      bool cons = true;
      for (auto& c : a->constraints) cons = cons && v(c.lit);
      if (!cons) continue;
      uint32_t mask = 0;
      for (size_t k = 0; k < lits.size(); k++)
        if (v(lits[k])) mask |= 1u << k;
      unsigned t = 0;
      for (unsigned i = 0; i < L; i++) t |= static_cast<unsigned>(v(a->latches[i].next)) << i;
      succ[s].push_back({t, mask});
      if (!seen[t]) {
        seen[t] = 1;
        frontier.push_back(t);
      }
    }
  }
  // Components by mutual reachability (small graphs: closure per state).
  uint32_t all = lits.size() >= 32 ? 0xFFFFFFFFu : (1u << lits.size()) - 1;
  auto reachable_from = [&](unsigned s) {
    std::vector<unsigned char> r(1u << L, 0);
    std::vector<unsigned> st{s};
    while (!st.empty()) {
      unsigned x = st.back();
      st.pop_back();
      for (auto& e : succ[x])
        if (!r[e.to]) {
          r[e.to] = 1;
          st.push_back(e.to);
        }
    }
    return r;
  };
  std::vector<std::vector<unsigned char>> r(1u << L);
  for (unsigned s : reach) r[s] = reachable_from(s);
  for (unsigned s : reach) {
    if (!r[s][s]) continue;  // s lies on no cycle
    uint32_t m = 0;
    for (unsigned x : reach)
      if (r[s][x] && r[x][s])
        for (auto& e : succ[x])
          if (r[s][e.to] && r[e.to][s]) m |= e.mask;
    if ((m & all) == all) return true;
  }
  return false;
}

// The statistics of the handle's last check as (name, value) pairs, the
// interface's allocations released.
inline std::vector<std::pair<std::string, std::string>> handle_stats(zorlic3_handle* h) {
  std::vector<std::pair<std::string, std::string>> stats;
  if (char** st = zorlic3_get_stats(h)) {
    for (size_t i = 0; st[i]; i += 2) {
      stats.emplace_back(st[i], st[i + 1]);
      zorlic3_free_memory(st[i]);
      zorlic3_free_memory(st[i + 1]);
    }
    zorlic3_free_memory(st);
  }
  return stats;
}

// One statistic of the handle's last check, empty when it was not reported.
inline std::string handle_stat(zorlic3_handle* h, const std::string& name) {
  for (auto& [n, v] : handle_stats(h))
    if (n == name) return v;
  return "";
}

}  // namespace ic3test
