// word_identities [--solver PATH] --z3 PATH [--seeds A-B] [--widths W,...] [--vars N] [--timeout S]
//                 [-o NAME=VALUE]...
//
// Random polynomial identities over words (tests/support/RandomWordIdentity.h:
// an expression of sums, products, negations, complements and shifts by
// numerals against its expansion written back in another order and
// grouping), each seed at each width in its true variant (the two spellings
// differ: unsat) and its false variant (one monomial added: sat), through
// qsol_smt2 (with the settings given by -o) and z3 side by side, one script
// at a time, each a child process under a CPU limit. Prints one line per
// script (seed, width, variant, both answers, both CPU times), then per
// width and in all the totals, their ratio and the worst ratio of a script
// (times below 0.01 s count as 0.01 s). An answer of either solver that is
// not the construction's is marked "WRONG".
// Exit status: 0, 1 with a wrong answer of ours, 2 on a usage error.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "tests/support/RandomWordIdentity.h"

#ifndef QSOL_SMT2_BINARY
#define QSOL_SMT2_BINARY "qsol_smt2"
#endif

namespace {

struct Totals {
  double ours = 0, theirs = 0, worst = 0;
  std::string worst_at;
  void add(double q, double z, const std::string& at) {
    ours += q;
    theirs += z;
    const double ratio = std::max(q, 0.01) / std::max(z, 0.01);
    if (ratio > worst) {
      worst = ratio;
      worst_at = at;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string solver = QSOL_SMT2_BINARY, z3;
  unsigned first = 1, last = 20;
  int vars = 3;
  std::vector<unsigned> widths{8, 16, 32, 64};
  double timeout = 20;
  std::vector<std::string> ours_argv;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (take_solver_option(argc, argv, i, solver, z3, first, last, timeout)) continue;
    if (a == "--widths") {
      widths.clear();
      std::stringstream list(option_value(argc, argv, i));
      for (std::string w; std::getline(list, w, ',');) {
        widths.push_back(static_cast<unsigned>(std::clamp(std::atoi(w.c_str()), 1, 64)));
      }
    } else if (a == "--vars") {
      vars = std::clamp(std::atoi(option_value(argc, argv, i).c_str()), 1, 4);
    } else if (a == "-o") {
      ours_argv.push_back("-o");
      ours_argv.push_back(option_value(argc, argv, i));
    } else {
      z3.clear();
      break;
    }
  }
  if (z3.empty() || widths.empty()) {
    std::fprintf(stderr,
                 "usage: word_identities [--solver PATH] --z3 PATH [--seeds A-B] [--widths W,...] [--vars N] "
                 "[--timeout S] [-o NAME=VALUE]...\n");
    return 2;
  }
  ours_argv.insert(ours_argv.begin(), solver);
  Totals all;
  int wrong = 0, z3_wrong = 0;
  std::printf("%6s %5s %7s %8s %8s %8s %8s\n", "seed", "width", "variant", "answer", "z3", "cpu_s", "z3_s");
  for (unsigned w : widths) {
    Totals at_width;
    for (unsigned seed = first; seed <= last; ++seed) {
      const test_support::RandomWordIdentity draw(seed, w, vars);
      for (bool identity : {true, false}) {
        const std::string script = draw.script(identity) + "\n";
        const FirstLine q = first_line_of("word_identities", ours_argv, script, timeout),
                        z = first_line_of("word_identities", {z3}, script, timeout);
        const std::string expected = draw.answer(identity);
        const bool bad = (q.text == "sat" || q.text == "unsat") && q.text != expected;
        const bool z3_bad = (z.text == "sat" || z.text == "unsat") && z.text != expected;
        wrong += bad;
        z3_wrong += z3_bad;
        std::printf("%6u %5u %7s %8s %8s %8.2f %8.2f%s%s\n", seed, w, identity ? "true" : "false", q.text.c_str(),
                    z.text.c_str(), q.cpu_s, z.cpu_s, bad ? "  WRONG" : "", z3_bad ? "  z3 WRONG" : "");
        const std::string at = std::to_string(seed) + "/" + std::to_string(w) + (identity ? "/true" : "/false");
        at_width.add(q.cpu_s, z.cpu_s, at);
        all.add(q.cpu_s, z.cpu_s, at);
      }
    }
    std::printf("width %u: %.2f s, z3 %.2f s, ratio %.2f; worst script %.2f (%s)\n", w, at_width.ours, at_width.theirs,
                at_width.ours / std::max(at_width.theirs, 0.01), at_width.worst, at_width.worst_at.c_str());
  }
  std::printf("total %.2f s, z3 %.2f s, ratio %.2f; worst script %.2f (%s); wrong %d, z3 wrong %d\n", all.ours,
              all.theirs, all.ours / std::max(all.theirs, 0.01), all.worst, all.worst_at.c_str(), wrong, z3_wrong);
  return wrong > 0 ? 1 : 0;
}
