// tie_chains [--solver PATH] [--z3 PATH] [--seeds A-B] [--timeout S] [--quiet]
//            | --print SEED
//
// Random QF_LIRA scripts of rationals tied to the integers through chains
// of equalities (the generator of tests/support/RandomTieChainScript.h:
// odd seeds keep the integers in a small box, even ones leave rationals
// free and the integers unbounded), each with a check-sat-assuming and a
// check-sat, through qsol_smt2 under the defaults, with proofs, and with
// interpolation on (the assertions split between two groups: its one check
// answers as the first one), and z3 when given, each a child process under
// a CPU limit. The expected answers: the box's (enumerated) for box draws,
// z3's (or else the defaults') for open ones. Prints one line per problem
// (seed, each configuration's answers and CPU time; with --quiet only the
// lines with a wrong answer, an unknown, a time-out or a time above both
// 1 s and 3x z3's), then per configuration the wrong answers, unknowns
// (time-outs among them), the total CPU time and, beside z3, the totals
// where both answer. --print writes the seed's script and then its script
// of two interpolation groups, one a line. Exit status: 0, 1 with a wrong
// answer, 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "tests/support/RandomTieChainScript.h"

#ifndef QSOL_SMT2_BINARY
#define QSOL_SMT2_BINARY "qsol_smt2"
#endif

namespace {

using test_support::tie_chains::TieChainDraw;

struct Config {
  const char* name;
  std::vector<std::string> options;
  bool grouped;  // runs the script of the two interpolation groups
};

const Config kConfigs[] = {
    {"m1", {}, false},
    {"proof", {"-o", "proof_generation=true"}, false},
    {"itp", {"-o", "interpolation=true"}, true},
};

// The answers a solver printed for a script given as a file argument, one
// a line ("timeout" for each past the CPU limit), and its CPU time.
struct Answers {
  std::vector<std::string> lines;
  double cpu_s = 0;
  bool timed_out = false;
};

Answers answers_of(const std::vector<std::string>& argv, const std::string& script, std::size_t checks,
                   double timeout_s) {
  const ScriptOutput o = output_of("tie_chains", argv, script, timeout_s);
  Answers a;
  a.cpu_s = o.cpu_s;
  a.timed_out = o.timed_out;
  std::istringstream text(o.text);
  for (std::string line; a.lines.size() < checks && std::getline(text, line);) a.lines.push_back(line);
  while (a.lines.size() < checks) a.lines.push_back(o.timed_out ? "timeout" : "none");
  return a;
}

bool definite(const std::string& a) { return a == "sat" || a == "unsat"; }

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += (s.empty() ? "" : ",") + l;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::string solver = QSOL_SMT2_BINARY, z3;
  unsigned first = 1, last = 1600;
  double timeout = 10;
  bool quiet = false, usage = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (take_solver_option(argc, argv, i, solver, z3, first, last, timeout)) continue;
    if (a == "--quiet") {
      quiet = true;
    } else if (a == "--print") {
      const TieChainDraw d(static_cast<unsigned>(std::strtoul(option_value(argc, argv, i).c_str(), nullptr, 10)));
      std::printf("%s\n%s\n", d.script.c_str(), d.grouped.c_str());
      return 0;
    } else {
      usage = true;
    }
  }
  if (usage || last < first) {
    std::fprintf(
        stderr, "usage: tie_chains [--solver PATH] [--z3 PATH] [--seeds A-B] [--timeout S] [--quiet] | --print SEED\n");
    return 2;
  }
  const std::size_t n = std::size(kConfigs);
  std::vector<int> wrong(n, 0), unknown(n, 0), timeouts(n, 0), slow(n, 0);
  std::vector<double> cpu(n, 0), both_ours(n, 0), both_z3(n, 0);
  int z3_timeouts = 0, undecided = 0;
  double z3_cpu = 0;
  for (unsigned seed = first; seed <= last; ++seed) {
    const TieChainDraw d(seed);
    Answers ref;
    if (!z3.empty()) {
      ref = answers_of({z3}, d.script, 2, timeout);
      z3_cpu += ref.cpu_s;
      z3_timeouts += ref.timed_out;
    }
    std::vector<Answers> got;
    for (const Config& c : kConfigs) {
      std::vector<std::string> args{solver};
      args.insert(args.end(), c.options.begin(), c.options.end());
      got.push_back(answers_of(args, c.grouped ? d.grouped_check() : d.script, c.grouped ? 1 : 2, timeout));
    }
    // the expected answers of the two checks
    std::vector<std::string> expected;
    if (!d.open) {
      std::istringstream box(d.box_answers());
      for (std::string l; std::getline(box, l);) expected.push_back(l);
    } else if (!z3.empty() && definite(ref.lines[0]) && definite(ref.lines[1])) {
      expected = ref.lines;
    } else if (definite(got[0].lines[0]) && definite(got[0].lines[1])) {
      expected = got[0].lines;
    }
    if (expected.empty()) ++undecided;
    bool report = !quiet;
    std::string marks;
    for (std::size_t k = 0; k < n; ++k) {
      const Answers& a = got[k];
      cpu[k] += a.cpu_s;
      bool bad = false, open = false;
      for (std::size_t i = 0; i < a.lines.size(); ++i) {
        if (!definite(a.lines[i])) {
          open = true;
        } else if (!expected.empty() && a.lines[i] != expected[i]) {
          bad = true;
        }
      }
      wrong[k] += bad;
      unknown[k] += open;
      timeouts[k] += a.timed_out;
      if (!z3.empty() && !ref.timed_out && !open) {
        both_ours[k] += a.cpu_s;
        both_z3[k] += ref.cpu_s;
      }
      const bool too_slow = a.cpu_s > 1 && (z3.empty() || ref.timed_out || a.cpu_s > 3 * ref.cpu_s);
      slow[k] += too_slow;
      if (bad) marks += std::string("  WRONG:") + kConfigs[k].name;
      if (open) marks += std::string("  UNKNOWN:") + kConfigs[k].name;
      if (too_slow) marks += std::string("  SLOW:") + kConfigs[k].name;
      report = report || bad || open || too_slow;
    }
    if (!report) continue;
    std::printf("%5u %s", seed, d.open ? "open" : "box ");
    for (std::size_t k = 0; k < n; ++k)
      std::printf(" %s %-11s %6.2f", kConfigs[k].name, joined(got[k].lines).c_str(), got[k].cpu_s);
    if (!z3.empty()) std::printf(" z3 %-11s %6.2f", joined(ref.lines).c_str(), ref.cpu_s);
    std::printf("%s\n", marks.c_str());
  }
  std::printf("%u problems, %d open draws without an expected answer\n", last - first + 1, undecided);
  int all_wrong = 0;
  for (std::size_t k = 0; k < n; ++k) {
    all_wrong += wrong[k];
    std::printf("%-6s wrong %3d, unknown %3d (time-outs %3d), above 1 s and 3x z3 %3d, total %8.2f s", kConfigs[k].name,
                wrong[k], unknown[k], timeouts[k], slow[k], cpu[k]);
    if (!z3.empty()) std::printf(", where both answer %8.2f s against z3 %8.2f s", both_ours[k], both_z3[k]);
    std::printf("\n");
  }
  if (!z3.empty()) std::printf("%-6s time-outs %3d, total %8.2f s\n", "z3", z3_timeouts, z3_cpu);
  return all_wrong > 0 ? 1 : 0;
}
