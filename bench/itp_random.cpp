// itp_random [--solver PATH] --z3 PATH [--kinds idl,rdl,uflia] [--seeds A-B] [--scale N] [--timeout S]
//            [--quiet] [-o NAME=VALUE]... | --print KIND SEED
//
// Random interpolation queries (tests/support/RandomItpScript.h: difference
// logic over the integers and the rationals, UF with linear integer
// arithmetic; two or three groups in a chain, an interpolant for every cut;
// every third seed asserts its last group after a first check, in
// difference logic with an atom outside the graph solver's fragment)
// through qsol_smt2 with interpolation on (the settings of -o added), and
// the same assertions without groups through z3, one script at a time under
// a CPU limit. Every interpolant I of a cut is checked by z3: the cut's
// first groups and not I unsatisfiable, I and the other groups
// unsatisfiable, and I read where only the symbols both sides use are
// declared. --scale N draws N times the clauses per group over more
// constants (larger problems for timings). Prints one line per query with a finding
// (every line without --quiet): kind, seed, both answers, both CPU times,
// the interpolants checked; then per kind the queries, unsat answers,
// interpolants checked, faults, time-outs, both CPU totals over the
// queries both answer and their ratio, and the worst ratio of a query
// (times below 0.01 s count as 0.01 s).
// Exit status: 0, 1 with a fault (an answer unlike z3's, an interpolant
// missing or refuted), 2 on a usage error.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "tests/support/RandomItpScript.h"

#ifndef QSOL_SMT2_BINARY
#define QSOL_SMT2_BINARY "qsol_smt2"
#endif

namespace {

namespace drawn = test_support::itp_scripts;

struct Totals {
  unsigned queries = 0, unsat = 0, checked = 0, faults = 0, timeouts = 0;
  double ours = 0, theirs = 0, worst = 0;
  std::string worst_at;
};

// every third seed staged: the last group after a first check
drawn::Query draw(drawn::Kind kind, unsigned seed, unsigned scale) {
  return drawn::Drawer(seed).draw(kind, scale, seed % 3 == 0);
}

}  // namespace

int main(int argc, char** argv) {
  std::string solver = QSOL_SMT2_BINARY, z3;
  unsigned first = 1, last = 100, scale = 1;
  double timeout = 20;
  bool quiet = false;
  std::vector<drawn::Kind> kinds{drawn::Kind::Idl, drawn::Kind::Rdl, drawn::Kind::UfLia};
  std::vector<std::string> ours_argv;
  auto kind_of = [](const std::string& k, drawn::Kind& out) {
    for (drawn::Kind c : {drawn::Kind::Idl, drawn::Kind::Rdl, drawn::Kind::UfLia})
      if (k == drawn::kind_name(c)) {
        out = c;
        return true;
      }
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (take_solver_option(argc, argv, i, solver, z3, first, last, timeout)) continue;
    if (a == "--scale") {
      scale = static_cast<unsigned>(std::max(1, std::atoi(option_value(argc, argv, i).c_str())));
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a == "-o") {
      ours_argv.push_back("-o");
      ours_argv.push_back(option_value(argc, argv, i));
    } else if (a == "--kinds") {
      kinds.clear();
      std::stringstream list(option_value(argc, argv, i));
      for (std::string k; std::getline(list, k, ',');) {
        drawn::Kind c;
        if (!kind_of(k, c)) {
          std::fprintf(stderr, "itp_random: unknown kind %s\n", k.c_str());
          return 2;
        }
        kinds.push_back(c);
      }
    } else if (a == "--print" && i + 2 < argc) {
      drawn::Kind c;
      if (!kind_of(argv[i + 1], c)) {
        std::fprintf(stderr, "itp_random: unknown kind %s\n", argv[i + 1]);
        return 2;
      }
      std::printf("%s\n", draw(c, static_cast<unsigned>(std::atoi(argv[i + 2])), scale).script().c_str());
      return 0;
    } else {
      z3.clear();
      break;
    }
  }
  if (z3.empty()) {
    std::fprintf(stderr,
                 "usage: itp_random [--solver PATH] --z3 PATH [--kinds idl,rdl,uflia] [--seeds A-B] [--scale N]\n"
                 "                  [--timeout S] [--quiet] [-o NAME=VALUE]... | --print KIND SEED\n");
    return 2;
  }
  std::vector<std::string> ours{solver, "-o", "interpolation=true"};
  ours.insert(ours.end(), ours_argv.begin(), ours_argv.end());
  const std::vector<std::string> theirs{z3};
  auto z3_answer = [&](const std::string& script) {
    return first_line_of("itp_random_check", theirs, script, timeout).text;
  };
  std::map<drawn::Kind, Totals> totals;
  bool faulty = false;
  for (drawn::Kind kind : kinds) {
    Totals& t = totals[kind];
    for (unsigned seed = first; seed <= last; ++seed) {
      const drawn::Query q = draw(kind, seed, scale);
      const ScriptOutput mine = output_of("itp_random", ours, q.script(), timeout);
      const FirstLine ref = first_line_of("itp_random_z3", theirs, q.plain_script(), timeout);
      std::istringstream lines(mine.text);
      std::string answer;
      if (q.staged()) std::getline(lines, answer);  // the first check's
      std::getline(lines, answer);
      if (mine.timed_out) answer = "timeout";
      std::string finding;
      unsigned checked = 0;
      ++t.queries;
      if (answer == "timeout" || ref.text == "timeout") {
        ++t.timeouts;
        finding = answer == "timeout" ? " TIMEOUT" : "";
      } else if (answer != ref.text) {
        finding = " WRONG";
      } else {
        t.ours += mine.cpu_s;
        t.theirs += ref.cpu_s;
        const double ratio = std::max(mine.cpu_s, 0.01) / std::max(ref.cpu_s, 0.01);
        if (ratio > t.worst) {
          t.worst = ratio;
          t.worst_at = std::string(drawn::kind_name(kind)) + " " + std::to_string(seed);
        }
      }
      if (answer == "unsat" && finding.empty()) {
        ++t.unsat;
        const std::string logic = "(set-logic " + q.check_logic() + ")";
        for (int cut = 1; cut < q.groups; ++cut) {
          std::string itp;
          std::getline(lines, itp);
          const std::string at = " cut " + std::to_string(cut);
          if (itp.empty() || itp.find("(error") == 0) {
            finding += at + " NO INTERPOLANT " + itp;
            continue;
          }
          const std::string decls = logic + q.declarations_text();
          if (z3_answer(decls + "(assert " + q.side(cut, true) + ")(assert (not " + itp + "))(check-sat)") != "unsat")
            finding += at + " NOT IMPLIED " + itp;
          else if (z3_answer(decls + "(assert " + q.side(cut, false) + ")(assert " + itp + ")(check-sat)") != "unsat")
            finding += at + " NOT REFUTING " + itp;
          else {
            const std::string shared = z3_answer(logic + q.declarations_text(cut) + "(assert " + itp + ")(check-sat)");
            if (shared != "sat" && shared != "unsat")
              finding += at + " NOT SHARED " + itp;
            else
              ++checked;
          }
        }
      }
      t.checked += checked;
      if (!finding.empty() && finding != " TIMEOUT") {
        ++t.faults;
        faulty = true;
      }
      if (!quiet || !finding.empty())
        std::printf("%-6s %5u  ours %-8s %7.2f s  z3 %-8s %7.2f s  interpolants %u%s\n", drawn::kind_name(kind), seed,
                    answer.c_str(), mine.cpu_s, ref.text.c_str(), ref.cpu_s, checked, finding.c_str());
      std::fflush(stdout);
    }
  }
  std::printf("\nkind    queries  unsat  checked  faults  timeouts    ours_s     z3_s  ratio  worst\n");
  for (drawn::Kind kind : kinds) {
    const Totals& t = totals[kind];
    std::printf("%-6s %8u %6u %8u %7u %9u %9.2f %8.2f %6.2f  %.2f (%s)\n", drawn::kind_name(kind), t.queries, t.unsat,
                t.checked, t.faults, t.timeouts, t.ours, t.theirs, t.ours / std::max(t.theirs, 0.01), t.worst,
                t.worst_at.c_str());
  }
  return faulty ? 1 : 0;
}
