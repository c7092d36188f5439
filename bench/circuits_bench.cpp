// Invariant checking of the fuzzer circuits: runs the vantor binary on every
// circuit of the corpus (its ref.tsv), once with -dynamic and once with the
// defaults, and prints per circuit the CPU time of each run, the peak
// number of BDD nodes, the ratio of each time to the reference time of the
// corpus, and whether the verdict matches the recorded one.
//
//   circuits_bench [--vantor PATH] [--dir CORPUS] [--timeout SECONDS]
//                  [--only NAME]... [--mode dynamic|default|both]
//                  [--abc PATH] [--repeat N]
//
// With --abc, the given berkeley-abc binary runs its BDD reachability
// (`read CIRCUIT.aig; reach`) on the same circuit in the same run, and the
// table gains its CPU time, its verdict and the ratio of each of our times
// to it (reference times under 0.05 s count as 0.05 s, process start being
// most of them); the summary line gives per mode the circuits within 1.5x
// of it, the worst ratio and the total CPU times.  When the reference gives
// up at its default limit of intermediate BDD nodes, it runs again with
// that limit lifted (`reach -B 1000000000`), and the time of that run is
// the one shown (marked `*`) and compared: the time it takes to give up is
// no time to an answer.  The summary counts those circuits apart.  With
// --repeat N every program runs N times, interleaved, and the least CPU
// time counts.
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
  bool lifted = false;  // the reference, run again without its node limit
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

// berkeley-abc's BDD reachability on the circuit's AIGER file: "true" when
// it proves the bad output unreachable, "false" when it reaches it, "?"
// when it gives up (its node limit) or prints neither.
Run run_abc_once(const std::string& abc, const std::string& command, double timeout_s, bool* gave_up) {
  std::string output = temp_file("");
  int fd = open(output.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) {
    std::perror(output.c_str());
    std::exit(2);
  }
  ChildRun child = run_child({abc, "-c", command}, fd, fd, timeout_s);
  close(fd);
  std::string text = read_file(output);
  std::remove(output.c_str());
  Run result;
  result.cpu_s = child.cpu_s;
  if (child.timed_out) result.verdict = "timeout";
  else if (text.find("proved unreachable") != std::string::npos) result.verdict = "true";
  else if (text.find("was asserted") != std::string::npos) result.verdict = "false";
  *gave_up = !child.timed_out && text.find("exceeded the limit") != std::string::npos;
  return result;
}

// A run that gave up at the default node limit is made again with the
// limit lifted; its result then stands for the reference (`lifted`).
Run run_abc(const std::string& abc, const std::string& aig, double timeout_s) {
  bool gave_up = false;
  Run result = run_abc_once(abc, "read " + aig + "; reach", timeout_s, &gave_up);
  if (gave_up) {
    result = run_abc_once(abc, "read " + aig + "; reach -B 1000000000", timeout_s, &gave_up);
    result.lifted = true;
  }
  return result;
}

// The run of least CPU time; its verdict must be the one of every run.
void keep_least(Run& best, const Run& r, bool first) {
  if (first) {
    best = r;
    return;
  }
  if (r.verdict != best.verdict) {
    best.verdict = r.verdict == "timeout" || best.verdict == "timeout" ? "timeout" : "?";
    return;
  }
  if (r.cpu_s < best.cpu_s) best = r;
}

constexpr double kAbcFloor_s = 0.05;

const char* mark(const Circuit& c, const Run& r) {
  if (r.verdict == "timeout") return "TIMEOUT";
  return r.verdict == c.verdict ? "ok" : "WRONG";
}

}  // namespace

int main(int argc, char** argv) {
  std::string vantor = VANTOR_BINARY, dir = CIRCUITS_DIR, mode = "both", abc;
  double timeout_s = 120;
  int repeat = 1;
  std::vector<std::string> only;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&] { return option_value(argc, argv, i); };
    if (a == "--vantor") vantor = value();
    else if (a == "--dir") dir = value();
    else if (a == "--timeout") timeout_s = std::atof(value().c_str());
    else if (a == "--only") only.push_back(value());
    else if (a == "--mode") mode = value();
    else if (a == "--abc") abc = value();
    else if (a == "--repeat") repeat = std::max(1, std::atoi(value().c_str()));
    else {
      std::fprintf(stderr, "usage: %s [--vantor PATH] [--dir CORPUS] [--timeout S] [--only NAME]... "
                   "[--mode dynamic|default|both] [--abc PATH] [--repeat N]\n", argv[0]);
      return 2;
    }
  }
  std::vector<Circuit> circuits = read_circuit_reference(dir);
  if (circuits.empty()) {
    std::fprintf(stderr, "no circuits: %s/ref.tsv is missing or empty\n", dir.c_str());
    return 2;
  }
  const bool dyn = mode != "default", def = mode != "dynamic", live = !abc.empty();
  std::printf("%-10s %5s %4s %5s %7s |", "circuit", "latch", "in", "ands", "ref_s");
  if (live) std::printf(" %7s %7s |", "abc_s", "abc");
  std::printf(" %8s %6s %10s %7s |", "dyn_s", live ? "x_abc" : "x_ref", "dyn_peak", "dyn");
  std::printf(" %8s %6s %10s %7s |\n", "def_s", live ? "x_abc" : "x_ref", "def_peak", "def");
  int wrong = 0, count = 0, lifted = 0;
  // Per mode: the worst ratio, the circuits within 1.5x, the CPU total.
  struct Tally {
    double worst = 0, total_s = 0;
    int within = 0;
    std::string worst_name;
  } tally_dyn, tally_def;
  double abc_total_s = 0;
  for (const Circuit& c : circuits) {
    std::string stem = c.file.substr(0, c.file.rfind('.'));
    if (!only.empty() && std::find(only.begin(), only.end(), stem) == only.end()) continue;
    ++count;
    std::string model = dir + "/" + c.file;
    Run d, f, x;
    for (int k = 0; k < repeat; ++k) {
      if (live) keep_least(x, run_abc(abc, dir + "/" + stem + ".aig", timeout_s), k == 0);
      if (dyn) keep_least(d, run_vantor(vantor, model, true, timeout_s), k == 0);
      if (def) keep_least(f, run_vantor(vantor, model, false, timeout_s), k == 0);
    }
    std::printf("%-10s %5d %4d %5d %7.2f |", stem.c_str(), c.latches, c.inputs, c.ands, c.ref_s);
    double base_s = c.ref_s;
    if (live) {
      std::printf(" %6.2f%c %7s |", x.cpu_s, x.lifted ? '*' : ' ', x.verdict.c_str());
      if (x.lifted) ++lifted;
      abc_total_s += x.cpu_s;
      base_s = std::max(x.cpu_s, kAbcFloor_s);
    }
    for (auto [on, r, t] : {std::tuple{dyn, &d, &tally_dyn}, std::tuple{def, &f, &tally_def}}) {
      if (!on) {
        std::printf(" %8s %6s %10s %7s |", "-", "-", "-", "-");
        continue;
      }
      double ratio = r->verdict == "timeout" ? 1e9 : r->cpu_s / base_s;
      if (ratio > t->worst) {
        t->worst = ratio;
        t->worst_name = stem;
      }
      if (ratio <= 1.5) ++t->within;
      t->total_s += r->verdict == "timeout" ? timeout_s : r->cpu_s;
      if (r->verdict != c.verdict) ++wrong;
      std::printf(" %8.2f %6.2f %10ld %7s |", r->cpu_s, r->verdict == "timeout" ? 0.0 : ratio, r->peak_nodes,
                  mark(c, *r));
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  auto summary = [&](const char* name, bool on, const Tally& t) {
    if (!on) return;
    std::string worst = t.worst >= 1e9 ? "timeout" : std::to_string(t.worst);
    std::printf("%s: within 1.5x of the %s %d of %d, worst %s (%s), %.2f s CPU in all (timeouts as %.0f s)\n", name,
                live ? "live reference" : "recorded reference", t.within, count, worst.c_str(),
                t.worst_name.c_str(), t.total_s, timeout_s);
  };
  summary("-dynamic", dyn, tally_dyn);
  summary("defaults", def, tally_def);
  if (live) {
    std::printf("reference: %.2f s CPU in all", abc_total_s);
    if (lifted > 0) std::printf(" (%d run again without its node limit, marked *)", lifted);
    std::printf("\n");
  }
  std::printf("%d circuits; %d verdicts wrong or missing\n", count, wrong);
  return wrong == 0 ? 0 : 1;
}
