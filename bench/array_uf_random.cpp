// array_uf_random [--solver PATH] --z3 PATH [--seeds A-B] [--steps N] [--chains MIN-MAX] [--timeout S]
//                 [-o NAME=VALUE]...
//
// Random problems over integer arrays and user functions (the generator of
// tests/support/RandomArrayUfScript.h, at least N definitions each, 30 by
// default), or with --chains chains of MIN to MAX writes over bit-vectors
// (tests/support/RandomStoreChainScript.h), through qsol_smt2 (with the
// settings given by -o) and z3 side by side, one problem at a time,
// each a child process under a CPU limit. Prints one line per problem (seed,
// both answers, both CPU times) and then the totals, the ratio of the
// totals and the worst ratio of a problem (times below 0.01 s count as
// 0.01 s); a definite answer that differs from z3's is marked "WRONG".
// Exit status: 0, 1 with a wrong answer, 2 on a usage error.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "tests/support/RandomArrayUfScript.h"
#include "tests/support/RandomStoreChainScript.h"

#ifndef QSOL_SMT2_BINARY
#define QSOL_SMT2_BINARY "qsol_smt2"
#endif

int main(int argc, char** argv) {
  std::string solver = QSOL_SMT2_BINARY, z3;
  unsigned first = 1, last = 50;
  int steps = 30, chain_min = 0, chain_max = 0;
  double timeout = 20;
  std::vector<std::string> ours_argv;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (take_solver_option(argc, argv, i, solver, z3, first, last, timeout)) continue;
    if (a == "--steps") {
      steps = std::max(1, std::atoi(option_value(argc, argv, i).c_str()));
    } else if (a == "--chains") {
      const std::string r = option_value(argc, argv, i);
      const size_t dash = r.find('-');
      chain_min = std::max(1, std::atoi(r.substr(0, dash).c_str()));
      chain_max = dash == std::string::npos ? chain_min : std::max(chain_min, std::atoi(r.substr(dash + 1).c_str()));
    } else if (a == "-o") {
      ours_argv.push_back("-o");
      ours_argv.push_back(option_value(argc, argv, i));
    } else {
      z3.clear();
      break;
    }
  }
  if (z3.empty()) {
    std::fprintf(stderr,
                 "usage: array_uf_random [--solver PATH] --z3 PATH [--seeds A-B] [--steps N] [--chains MIN-MAX] "
                 "[--timeout S] [-o NAME=VALUE]...\n");
    return 2;
  }
  ours_argv.insert(ours_argv.begin(), solver);
  double ours = 0, theirs = 0, worst = 0;
  unsigned worst_seed = first;
  int wrong = 0;
  std::printf("%6s %8s %8s %8s %8s\n", "seed", "answer", "z3", "cpu_s", "z3_s");
  for (unsigned seed = first; seed <= last; ++seed) {
    const std::string script =
        (chain_max > 0 ? test_support::RandomStoreChainScript(seed, chain_min, chain_max).problem()
                       : test_support::RandomArrayUfScript(seed, steps).problem()) +
        "\n";
    const FirstLine q = first_line_of("array_uf_random", ours_argv, script, timeout),
                    z = first_line_of("array_uf_random", {z3}, script, timeout);
    const bool definite = (q.text == "sat" || q.text == "unsat") && (z.text == "sat" || z.text == "unsat");
    const bool bad = definite && q.text != z.text;
    wrong += bad;
    std::printf("%6u %8s %8s %8.2f %8.2f%s\n", seed, q.text.c_str(), z.text.c_str(), q.cpu_s, z.cpu_s,
                bad ? "  WRONG" : "");
    ours += q.cpu_s;
    theirs += z.cpu_s;
    const double ratio = std::max(q.cpu_s, 0.01) / std::max(z.cpu_s, 0.01);
    if (ratio > worst) {
      worst = ratio;
      worst_seed = seed;
    }
  }
  std::printf("total %.2f s, z3 %.2f s, ratio %.2f; worst problem %.2f (seed %u); wrong %d\n", ours, theirs,
              ours / std::max(theirs, 0.01), worst, worst_seed, wrong);
  return wrong > 0 ? 1 : 0;
}
