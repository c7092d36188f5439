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
#include <memory>
#include <vector>

#include "satsolver/ProofStore.h"
#include "satsolver/SimpSolver.h"
#include "satsolver/Solver.h"

using namespace Lumisat;

namespace {

// Reads the whole input into memory and parses it by hand: on files of
// hundreds of thousands of clauses a scanf per literal cost more than the
// search. The clauses go into one flat array, each ended by its 0.
bool readDimacs(FILE* in, std::vector<int>& lits, int& vars) {
  // A plain buffer (no zero fill of megabytes about to be overwritten).
  std::unique_ptr<char[]> text;
  size_t room = 0, size = 0;
  if (std::fseek(in, 0, SEEK_END) == 0) {  // a file: read it at once
    const long bytes = std::ftell(in);
    std::rewind(in);
    if (bytes > 0) room = static_cast<size_t>(bytes) + 1;
  }
  if (room == 0) room = 65536;
  text.reset(new char[room]);
  for (;;) {
    if (room - size < 2) {
      std::unique_ptr<char[]> bigger(new char[room * 2]);
      std::memcpy(bigger.get(), text.get(), size);
      text = std::move(bigger);
      room *= 2;
    }
    const size_t n = std::fread(text.get() + size, 1, room - size - 1, in);
    if (n == 0) break;
    size += n;
  }
  text[size] = '\0';
  lits.reserve(size / 4);
  const char* p = text.get();
  const char* end = p + size;
  vars = 0;
  bool open = false;  // a clause without its closing 0 yet
  auto skipLine = [&] {
    while (p < end && *p != '\n') p++;
  };
  while (p < end) {
    const char c = *p;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      p++;
    } else if (c == '%') {
      break;  // the end marker of some corpora, followed by a lone 0 that is no clause
    } else if (c == 'c') {
      skipLine();
    } else if (c == 'p') {
      int v = 0, n = 0;
      if (std::sscanf(p + 1, " cnf %d %d", &v, &n) != 2) return false;
      if (v > vars) vars = v;
      skipLine();
    } else {
      bool neg = false;
      if (*p == '-') {
        neg = true;
        p++;
      }
      if (*p < '0' || *p > '9') return false;
      long v = 0;
      while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        if (v > 0x3fffffff) return false;
      }
      const int lit = static_cast<int>(neg ? -v : v);
      lits.push_back(lit);
      open = lit != 0;
      if (lit != 0 && v > vars) vars = static_cast<int>(v);
    }
  }
  if (open) lits.push_back(0);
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
  std::vector<int> clauses;  // DIMACS literals, each clause ended by 0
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
  // The sizes are known: every per-variable table and the arena get their
  // room at once instead of growing by half again some twenty times.
  s->reserveRoom(vars, static_cast<long long>(clauses.size()));
  for (int v = 0; v < vars; v++) {
    if (simp)
      simpSolver->newVariable();
    else
      s->newVariable();
  }
  Vector<SatLit> lits;
  size_t numClauses = 0;
  bool ok = true;
  for (int d : clauses) {
    if (d != 0) {
      lits.push(toLit(d));
      continue;
    }
    numClauses++;
    if (ok) ok = simp ? simpSolver->addProblemClause(lits) : s->addProblemClause(lits);
    lits.clear();
  }
  TruthValue r = simp ? simpSolver->solveSimplified(true, true) : s->solveCore();
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("c variables %d clauses %zu\n", vars, numClauses);
  std::printf("c conflicts %llu decisions %llu propagations %llu\n", static_cast<unsigned long long>(s->conflicts),
              static_cast<unsigned long long>(s->decisions), static_cast<unsigned long long>(s->propagations));
  std::printf("c time %.3f s, %.0f conflicts/s\n", secs, secs > 0 ? s->conflicts / secs : 0.0);
  int status = 0;
  if (r == kTrue) {
    std::printf("s SATISFIABLE\nv");
    // One buffer, written by pointer: a sign, up to ten digits and a blank
    // per variable.
    std::unique_ptr<char[]> line(new char[static_cast<size_t>(vars) * 12 + 1]);
    char* out = line.get();
    char digits[12];
    for (int v = 0; v < vars; v++) {
      *out++ = ' ';
      if (s->model[v] != kTrue) *out++ = '-';
      int n = 0;
      for (unsigned x = static_cast<unsigned>(v) + 1; x > 0; x /= 10) digits[n++] = static_cast<char>('0' + x % 10);
      while (n > 0) *out++ = digits[--n];
    }
    std::fwrite(line.get(), 1, static_cast<size_t>(out - line.get()), stdout);
    std::printf(" 0\n");
    status = 10;
    if (check) {
      bool sat = false;
      for (int d : clauses) {
        if (d != 0) {
          sat = sat || s->model[std::abs(d) - 1] == (d > 0 ? kTrue : kFalse);
          continue;
        }
        if (!sat) {
          std::printf("c MODEL CHECK FAILED\n");
          status = 1;
          break;
        }
        sat = false;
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
  // The process ends here: its memory goes back with it, and freeing the
  // hundred thousand watcher lists of a large problem one by one would cost
  // more than a tenth of a short run.
  (void)s;
  return status;
}
