// fp_chains [--solver PATH] [--z3 PATH] [--seeds A-B] [--timeout S] [--quiet] [--relations | --rounding]
//
// Random chains of floating-point operations that refer to themselves (the
// generator of tests/support/RandomFpChainScript.h: x = x + y, closed
// chains, equal differences, in half, single and double precision, mixed
// with comparisons) through qsol_smt2 under the float modes 0 (lazy
// bit-blasting), 1 (bit-blasting) and 2 (the interval search, alone and
// with interpolation on), and z3 when
// given, each a child process under a CPU limit. Prints one line per
// problem (seed, each answer and CPU time; with --quiet only the lines with
// a time-out or a disagreement), then per configuration the time-outs and
// the total CPU time, and the totals beside z3's over the problems both
// answer. Two definite answers that differ are marked "WRONG". With
// --relations the problems are exact relations between three to six
// leaves instead (tests/support/RandomFpRelationScript.h); with --rounding
// half-precision operations rounded by rounding-mode variables, tied by
// equalities among themselves and with the constants
// (tests/support/RandomRoundingModeScript.h). An error answer of ours is
// marked "ERROR" and counted with the wrong ones.
// Exit status: 0, 1 with a wrong answer, 2 on a usage error.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "tests/support/RandomFpChainScript.h"
#include "tests/support/RandomFpRelationScript.h"
#include "tests/support/RandomRoundingModeScript.h"

#ifndef QSOL_SMT2_BINARY
#define QSOL_SMT2_BINARY "qsol_smt2"
#endif

namespace {

bool definite(const std::string& a) { return a == "sat" || a == "unsat"; }

struct Config {
  const char* name;
  std::vector<std::string> options;
};

const Config kConfigs[] = {
    {"m1", {}},
    {"m0", {"-o", "theory.fp.mode=0"}},
    {"m2", {"-o", "theory.fp.mode=2"}},
    {"itp-m2", {"-o", "theory.fp.mode=2", "-o", "interpolation=true"}},
};

}  // namespace

int main(int argc, char** argv) {
  std::string solver = QSOL_SMT2_BINARY, z3;
  unsigned first = 1, last = 100;
  double timeout = 10;
  bool quiet = false, usage = false, relations = false, rounding = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (take_solver_option(argc, argv, i, solver, z3, first, last, timeout)) continue;
    if (a == "--quiet") {
      quiet = true;
    } else if (a == "--relations") {
      relations = true;
    } else if (a == "--rounding") {
      rounding = true;
    } else {
      usage = true;
    }
  }
  if (usage || last < first || (relations && rounding)) {
    std::fprintf(stderr,
                 "usage: fp_chains [--solver PATH] [--z3 PATH] [--seeds A-B] [--timeout S] [--quiet] "
                 "[--relations | --rounding]\n");
    return 2;
  }
  const size_t n = std::size(kConfigs);
  std::vector<int> timeouts(n + 1, 0);
  std::vector<double> cpu(n + 1, 0), both_ours(n, 0), both_z3(n, 0);
  int wrong = 0, sat = 0, unsat = 0;
  std::printf("%6s", "seed");
  for (const Config& c : kConfigs) std::printf(" %8s %7s", c.name, "cpu_s");
  if (!z3.empty()) std::printf(" %8s %7s", "z3", "cpu_s");
  std::printf("\n");
  for (unsigned seed = first; seed <= last; ++seed) {
    const std::string script = (relations  ? test_support::RandomFpRelationScript(seed).problem()
                                : rounding ? test_support::RandomRoundingModeScript(seed).problem()
                                           : test_support::RandomFpChainScript(seed).problem()) +
                               "\n";
    std::vector<FirstLine> answers;
    for (const Config& c : kConfigs) {
      std::vector<std::string> args{solver};
      args.insert(args.end(), c.options.begin(), c.options.end());
      answers.push_back(first_line_of("fp_chains", args, script, timeout));
    }
    if (!z3.empty()) answers.push_back(first_line_of("fp_chains", {z3}, script, timeout));
    std::string agreed;
    bool bad = false, slow = false, error = false;
    for (size_t k = 0; k < answers.size(); ++k) {
      const FirstLine& a = answers[k];
      if (k < n && a.text.rfind("(error", 0) == 0) error = true;
      cpu[k] += a.cpu_s;
      if (a.text == "timeout") {
        ++timeouts[k];
        slow = true;
      }
      if (!definite(a.text)) continue;
      if (agreed.empty()) {
        agreed = a.text;
      } else if (agreed != a.text) {
        bad = true;
      }
    }
    wrong += bad || error;
    sat += agreed == "sat";
    unsat += agreed == "unsat";
    if (!z3.empty() && definite(answers[n].text)) {
      for (size_t k = 0; k < n; ++k) {
        if (definite(answers[k].text)) {
          both_ours[k] += answers[k].cpu_s;
          both_z3[k] += answers[n].cpu_s;
        }
      }
    }
    if (quiet && !bad && !slow && !error) continue;
    std::printf("%6u", seed);
    for (const FirstLine& a : answers) std::printf(" %8s %7.2f", a.text.c_str(), a.cpu_s);
    std::printf("%s%s\n", bad ? "  WRONG" : "", error ? "  ERROR" : "");
  }
  std::printf("%u problems, %d sat, %d unsat, %d wrong\n", last - first + 1, sat, unsat, wrong);
  for (size_t k = 0; k < n; ++k) {
    std::printf("%-7s time-outs %3d, total %8.2f s", kConfigs[k].name, timeouts[k], cpu[k]);
    if (!z3.empty()) std::printf(", where both answer %8.2f s against z3 %8.2f s", both_ours[k], both_z3[k]);
    std::printf("\n");
  }
  if (!z3.empty()) std::printf("%-7s time-outs %3d, total %8.2f s\n", "z3", timeouts[n], cpu[n]);
  return wrong > 0 ? 1 : 0;
}
