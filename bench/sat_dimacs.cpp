// Command-line driver of the SAT solver: reads a DIMACS CNF file (or standard
// input), solves it and prints "s SATISFIABLE" with a "v" model line or
// "s UNSATISFIABLE", plus comment lines with the search statistics.
//
//   sat_dimacs [-proof] [-simp] [-check] [file.cnf]
//     -proof  record a resolution proof (and with -check replay it)
//     -simp   use the simplifying solver (variable elimination, subsumption)
//     -check  check the model against the clauses, or the proof
// Exit status: 10 satisfiable, 20 unsatisfiable, 1 on an input error.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "satsolver/ProofStore.h"
#include "satsolver/SimpSolver.h"
#include "satsolver/Solver.h"

using namespace Lumisat;

namespace {

bool readDimacs(FILE* in, std::vector<std::vector<int>>& clauses, int& vars) {
  int c;
  std::vector<int> clause;
  vars = 0;
  while ((c = std::fgetc(in)) != EOF) {
    if (c == 'c' || c == 'p' || c == '%') {
      if (c == 'p') {
        int v = 0, n = 0;
        if (std::fscanf(in, " cnf %d %d", &v, &n) != 2) return false;
        if (v > vars) vars = v;
      }
      while (c != '\n' && c != EOF) c = std::fgetc(in);
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    std::ungetc(c, in);
    int lit;
    if (std::fscanf(in, "%d", &lit) != 1) return false;
    if (lit == 0) {
      clauses.push_back(clause);
      clause.clear();
      continue;
    }
    if (std::abs(lit) > vars) vars = std::abs(lit);
    clause.push_back(lit);
  }
  if (!clause.empty()) clauses.push_back(clause);
  return true;
}

SatLit toLit(int d) { return makeLit(std::abs(d) - 1, d < 0); }

}  // namespace

int main(int argc, char** argv) {
  bool proof = false, simp = false, check = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "-proof") == 0)
      proof = true;
    else if (std::strcmp(argv[i], "-simp") == 0)
      simp = true;
    else if (std::strcmp(argv[i], "-check") == 0)
      check = true;
    else
      path = argv[i];
  }
  if (proof && simp) {
    std::fprintf(stderr, "sat_dimacs: -proof and -simp exclude each other\n");
    return 1;
  }
  FILE* in = path ? std::fopen(path, "r") : stdin;
  if (in == nullptr) {
    std::fprintf(stderr, "sat_dimacs: cannot open %s\n", path);
    return 1;
  }
  std::vector<std::vector<int>> clauses;
  int vars = 0;
  bool parsed = readDimacs(in, clauses, vars);
  if (path) std::fclose(in);
  if (!parsed) {
    std::fprintf(stderr, "sat_dimacs: malformed DIMACS input\n");
    return 1;
  }

  auto start = std::chrono::steady_clock::now();
  SimpSolver* simpSolver = simp ? new SimpSolver() : nullptr;
  Solver* s = simp ? simpSolver : new Solver(proof);
  s->phaseSavingMode = 2;
  for (int v = 0; v < vars; v++) {
    if (simp)
      simpSolver->newVariable();
    else
      s->newVariable();
  }
  Vector<SatLit> lits;
  for (const auto& c : clauses) {
    lits.clear();
    for (int d : c) lits.push(toLit(d));
    bool ok = simp ? simpSolver->addProblemClause(lits) : s->addProblemClause(lits);
    if (!ok) break;
  }
  TruthValue r = simp ? simpSolver->solveSimplified(true, true) : s->solveCore();
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("c variables %d clauses %zu\n", vars, clauses.size());
  std::printf("c conflicts %llu decisions %llu propagations %llu\n", static_cast<unsigned long long>(s->conflicts),
              static_cast<unsigned long long>(s->decisions), static_cast<unsigned long long>(s->propagations));
  std::printf("c time %.3f s, %.0f conflicts/s\n", secs, secs > 0 ? s->conflicts / secs : 0.0);
  int status = 0;
  if (r == kTrue) {
    std::printf("s SATISFIABLE\nv");
    for (int v = 0; v < vars; v++) std::printf(" %d", s->model[v] == kTrue ? v + 1 : -(v + 1));
    std::printf(" 0\n");
    status = 10;
    if (check) {
      for (const auto& c : clauses) {
        bool sat = false;
        for (int d : c) sat = sat || s->model[std::abs(d) - 1] == (d > 0 ? kTrue : kFalse);
        if (!sat) {
          std::printf("c MODEL CHECK FAILED\n");
          status = 1;
          break;
        }
      }
      if (status == 10) std::printf("c model checked\n");
    }
  } else if (r == kFalse) {
    std::printf("s UNSATISFIABLE\n");
    status = 20;
    if (check && proof) {
      Vector<SatLit> empty;
      bool good = s->proofStore->root != nullptr && s->proofStore->check(s->proofStore->root, empty);
      std::printf("c proof %s\n", good ? "checked" : "CHECK FAILED");
      if (!good) status = 1;
    }
  } else {
    std::printf("s UNKNOWN\n");
  }
  delete s;
  return status;
}
