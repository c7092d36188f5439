// Invariant checking of the fuzzer circuits: runs the vantor binary on every
// circuit of the corpus (its ref.tsv), once with -dynamic and once with the
// defaults, and prints per circuit the CPU time of each run, the peak
// number of BDD nodes, the ratio of each time to the reference time of the
// corpus, and whether the verdict matches the recorded one.
//
//   circuits_bench [--vantor PATH] [--dir CORPUS] [--timeout SECONDS]
//                  [--only NAME]... [--mode dynamic|default|both]
//
// Each run is `vantor [-dynamic] -source CMDS` where CMDS reads the model,
// checks the invariant and prints the BDD statistics; the child gets an
// argument vector (no shell) and is stopped after the timeout in CPU
// seconds (the times printed are CPU times of the child, so a loaded
// machine changes them little).  Exit status:
// 0 when every verdict matches, 1 otherwise.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ChildProcess.h"

#ifndef VANTOR_BINARY
#define VANTOR_BINARY "vantor"
#endif
#ifndef CIRCUITS_DIR
#define CIRCUITS_DIR "../shared/bench/circuits"
#endif

#include "CircuitReference.h"

namespace {

struct Run {
  std::string verdict = "?";  // "true", "false", "timeout" or "?"
  double cpu_s = 0;
  long peak_nodes = -1;
};


std::string temp_file(const std::string& text) { return child_temp_file("circuits_bench", text); }

Run run_vantor(const std::string& vantor, const std::string& model, bool dynamic, double timeout_s) {
  std::string commands = temp_file("read_model -i " + model + "\ngo\ncheck_invar\nprint_bdd_stats\nquit\n");
  std::string output = temp_file("");
  Run result;
  // The limit is on CPU time (the machine may be shared).
  std::vector<std::string> argv{vantor};
  if (dynamic) argv.push_back("-dynamic");
  argv.push_back("-source");
  argv.push_back(commands);
  int fd = open(output.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) {
    std::perror(output.c_str());
    std::exit(2);
  }
  ChildRun child = run_child(argv, fd, fd, timeout_s);
  close(fd);
  result.cpu_s = child.cpu_s;
  bool timed_out = child.timed_out;
  std::string text = read_file(output);
  std::remove(commands.c_str());
  std::remove(output.c_str());
  if (timed_out) {
    result.verdict = "timeout";
    return result;
  }
  std::istringstream lines(text);
  std::string line;
  const std::string peak = "Peak number of nodes: ";
  while (std::getline(lines, line)) {
    if (line.rfind("-- invariant", 0) == 0 && result.verdict == "?") {
      if (line.size() >= 8 && line.compare(line.size() - 8, 8, " is true") == 0) result.verdict = "true";
      if (line.size() >= 9 && line.compare(line.size() - 9, 9, " is false") == 0) result.verdict = "false";
    }
    if (line.rfind(peak, 0) == 0) result.peak_nodes = std::atol(line.c_str() + peak.size());
  }
  return result;
}

const char* mark(const Circuit& c, const Run& r) {
  if (r.verdict == "timeout") return "TIMEOUT";
  return r.verdict == c.verdict ? "ok" : "WRONG";
}

}  // namespace

int main(int argc, char** argv) {
  std::string vantor = VANTOR_BINARY, dir = CIRCUITS_DIR, mode = "both";
  double timeout_s = 120;
  std::vector<std::string> only;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&] { return option_value(argc, argv, i); };
    if (a == "--vantor") vantor = value();
    else if (a == "--dir") dir = value();
    else if (a == "--timeout") timeout_s = std::atof(value().c_str());
    else if (a == "--only") only.push_back(value());
    else if (a == "--mode") mode = value();
    else {
      std::fprintf(stderr, "usage: %s [--vantor PATH] [--dir CORPUS] [--timeout S] [--only NAME]... "
                   "[--mode dynamic|default|both]\n", argv[0]);
      return 2;
    }
  }
  std::vector<Circuit> circuits = read_circuit_reference(dir);
  if (circuits.empty()) {
    std::fprintf(stderr, "no circuits: %s/ref.tsv is missing or empty\n", dir.c_str());
    return 2;
  }
  const bool dyn = mode != "default", def = mode != "dynamic";
  std::printf("%-10s %5s %4s %5s %7s | %8s %6s %10s %7s | %8s %6s %10s %7s\n", "circuit", "latch", "in",
              "ands", "ref_s", "dyn_s", "x_ref", "dyn_peak", "dyn", "def_s", "x_ref", "def_peak", "def");
  int wrong = 0, count = 0;
  double worst_dyn = 0, worst_def = 0;
  for (const Circuit& c : circuits) {
    std::string stem = c.file.substr(0, c.file.rfind('.'));
    if (!only.empty() && std::find(only.begin(), only.end(), stem) == only.end()) continue;
    ++count;
    std::string model = dir + "/" + c.file;
    Run d, f;
    if (dyn) d = run_vantor(vantor, model, true, timeout_s);
    if (def) f = run_vantor(vantor, model, false, timeout_s);
    std::printf("%-10s %5d %4d %5d %7.2f |", stem.c_str(), c.latches, c.inputs, c.ands, c.ref_s);
    for (auto [on, r, worst] : {std::tuple{dyn, &d, &worst_dyn}, std::tuple{def, &f, &worst_def}}) {
      if (!on) {
        std::printf(" %8s %6s %10s %7s |", "-", "-", "-", "-");
        continue;
      }
      double ratio = r->cpu_s / c.ref_s;
      if (r->verdict == "timeout") ratio = 1e9;
      if (ratio > *worst) *worst = ratio;
      if (r->verdict != c.verdict) ++wrong;
      std::printf(" %8.2f %6.2f %10ld %7s |", r->cpu_s, r->verdict == "timeout" ? 0.0 : r->cpu_s / c.ref_s,
                  r->peak_nodes, mark(c, *r));
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  std::printf("%d circuits; worst ratio to the reference: -dynamic %s, defaults %s; %d verdicts wrong or missing\n",
              count, dyn ? (worst_dyn >= 1e9 ? "timeout" : std::to_string(worst_dyn).c_str()) : "-",
              def ? (worst_def >= 1e9 ? "timeout" : std::to_string(worst_def).c_str()) : "-", wrong);
  return wrong == 0 ? 0 : 1;
}
