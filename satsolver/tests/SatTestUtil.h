// Helpers shared by the solver tests: random CNFs, a brute-force reference,
// a model checker and an independent checker of resolution proofs (it walks
// the proof through the store's queries and redoes every resolution step).
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "satsolver/ProofStore.h"
#include "satsolver/Solver.h"

namespace sattest {

using Cnf = std::vector<std::vector<int>>;  // DIMACS-style literals, variables from 1

inline Lumisat::SatLit toLit(int d) { return Lumisat::makeLit(std::abs(d) - 1, d < 0); }
inline int toDimacs(Lumisat::SatLit l) { return Lumisat::litSign(l) ? -(Lumisat::litVar(l) + 1) : Lumisat::litVar(l) + 1; }

inline Cnf randomCnf(std::mt19937& rng, int vars, int clauses, int width) {
  Cnf cnf;
  std::uniform_int_distribution<int> var(1, vars);
  std::uniform_int_distribution<int> coin(0, 1);
  for (int i = 0; i < clauses; i++) {
    std::vector<int> c;
    for (int k = 0; k < width; k++) c.push_back(coin(rng) ? var(rng) : -var(rng));
    cnf.push_back(c);
  }
  return cnf;
}

inline bool satisfiedBy(const Cnf& cnf, const std::vector<bool>& value) {
  for (const auto& c : cnf) {
    bool sat = false;
    for (int d : c) sat = sat || (value[std::abs(d) - 1] == (d > 0));
    if (!sat) return false;
  }
  return true;
}

// Brute force over every assignment; assumptions are extra unit clauses.
inline bool bruteForceSat(const Cnf& cnf, int vars, const std::vector<int>& assumptions = {}) {
  Cnf all = cnf;
  for (int a : assumptions) all.push_back({a});
  std::vector<bool> value(vars);
  for (uint64_t m = 0; m < (uint64_t{1} << vars); m++) {
    for (int v = 0; v < vars; v++) value[v] = ((m >> v) & 1) != 0;
    if (satisfiedBy(all, value)) return true;
  }
  return false;
}

// By brute force over every assignment: the minimal allowed sets of the
// first `preferred` variables at their second value (bit i: variable i at
// its second value; true is its first where bit i of trueFirst is set,
// false otherwise), among the sets the clauses allow.
inline std::set<unsigned> minimalSecondValueSets(const Cnf& cnf, int vars, int preferred, unsigned trueFirst) {
  std::vector<char> allowed(1u << preferred, 0);
  std::vector<bool> value(vars);
  for (uint64_t m = 0; m < (uint64_t{1} << vars); m++) {
    for (int v = 0; v < vars; v++) value[v] = ((m >> v) & 1) != 0;
    if (satisfiedBy(cnf, value)) allowed[(static_cast<unsigned>(m) & ((1u << preferred) - 1)) ^ trueFirst] = 1;
  }
  std::set<unsigned> minimal_sets;
  for (unsigned a = 0; a < allowed.size(); a++) {
    bool minimal = allowed[a] != 0;
    for (unsigned b = (a - 1) & a; minimal && b != a; b = (b - 1) & a) minimal = allowed[b] == 0;
    if (minimal) minimal_sets.insert(a);
  }
  return minimal_sets;
}

template <class S>
inline bool addCnf(S& s, const Cnf& cnf, int vars) {
  while (s.nextVariable < vars) s.newVariable();
  bool ok = true;
  for (const auto& c : cnf) {
    Lumisat::Vector<Lumisat::SatLit> lits;
    for (int d : c) lits.push(toLit(d));
    ok = s.addProblemClause(lits) && ok;
  }
  return ok;
}

inline std::vector<bool> modelOf(const Lumisat::Solver& s, int vars) {
  std::vector<bool> value(vars);
  for (int v = 0; v < vars; v++) value[v] = s.model[v] == Lumisat::kTrue;
  return value;
}

inline std::vector<int> sortedUnique(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

// Replays the root proof of `s`: every leaf must be an input clause or the unit
// of an assumption literal, every step a valid resolution on its pivot, and the
// root must derive the empty clause. Returns "" on success, else the fault.
inline std::string replayProof(Lumisat::Solver& s, const Cnf& cnf, const std::vector<int>& assumptions = {}) {
  using Lumisat::ProofNode;
  using Lumisat::ProofStore;
  Lumisat::ProofStore* store = s.proofStore;
  if (store == nullptr) return "no proof store";
  if (store->root == nullptr) return "no root proof";
  std::set<std::vector<int>> inputs;
  for (const auto& c : cnf) inputs.insert(sortedUnique(c));
  for (int a : assumptions) inputs.insert({a});
  std::map<ProofNode*, std::vector<int>> clause;
  std::vector<ProofNode*> work{store->root};
  while (!work.empty()) {
    ProofNode* n = work.back();
    if (clause.count(n)) {
      work.pop_back();
      continue;
    }
    if (ProofStore::isLeaf(n)) {
      const Lumisat::Clause* c = store->clauseOf(n);
      std::vector<int> lits;
      for (int i = 0; i < c->size(); i++) lits.push_back(toDimacs((*c)[i]));
      lits = sortedUnique(lits);
      if (!inputs.count(lits)) return "leaf is neither an input clause nor an assumption";
      clause[n] = lits;
      work.pop_back();
      continue;
    }
    bool ready = true;
    for (int i = 0; i < ProofStore::chainLength(n); i++)
      if (!clause.count(ProofStore::antecedent(n, i))) {
        ready = false;
        work.push_back(ProofStore::antecedent(n, i));
      }
    if (!ready) continue;
    work.pop_back();
    std::vector<int> running = clause[ProofStore::antecedent(n, 0)];
    for (int i = 1; i < ProofStore::chainLength(n); i++) {
      int pivot = ProofStore::pivot(n, i - 1) + 1;
      const std::vector<int>& other = clause[ProofStore::antecedent(n, i)];
      bool posInRunning = std::count(running.begin(), running.end(), pivot) == 1;
      bool negInRunning = std::count(running.begin(), running.end(), -pivot) == 1;
      bool posInOther = std::count(other.begin(), other.end(), pivot) == 1;
      bool negInOther = std::count(other.begin(), other.end(), -pivot) == 1;
      if (!((posInRunning && negInOther && !negInRunning && !posInOther) ||
            (negInRunning && posInOther && !posInRunning && !negInOther)))
        return "invalid resolution step on pivot " + std::to_string(pivot);
      std::vector<int> next;
      for (int l : running)
        if (std::abs(l) != pivot) next.push_back(l);
      for (int l : other)
        if (std::abs(l) != pivot) next.push_back(l);
      running = sortedUnique(next);
    }
    clause[n] = running;
  }
  if (!clause[store->root].empty()) return "root does not derive the empty clause";
  return "";
}

}  // namespace sattest
