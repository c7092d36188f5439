// The fault-tree engines side by side on static trees: every engine's
// minimal cut sets against the BDD engine's, and its CPU time as a
// multiple of the BDD engine's.
//
// The trees are random trees of FaultTreeCorpus.h (events 10 to 60 by
// default, several seeds each) and the installed example trees of the
// reference fault-tree tool (SmallTree, ThreeMotor, Theatre, TwoTrain,
// Lift; --examples DIR), made static: probability expressions become
// constants and house events basic events. Each tree runs in three
// variants:
//  - frozen: the failure variables are frozen (the analysis adds its own
//    history variables); the bounded engines search at bound 0;
//  - permanent: the failure variables start FALSE and may fail at any step
//    for good; the bounded engines search up to bound 1 (every cut set can
//    fail at the first step);
//  - history: as permanent, the task file naming every failure variable as
//    the history variable of its fault mode (history= attribute);
//  - ok_flags: as permanent, about a third of the events ok flags (nominal
//    TRUE, failing by turning FALSE, read negated by the gates): the same
//    cut sets (not run unless asked for).
// The engines (--engines a,b,...; `bdd` always runs, first):
//   bdd          compute_fault_tree after go
//   param        compute_fault_tree_param after go and go_bmc (SAT road)
//   param_smt    compute_fault_tree_param -i after go and go_qsol
//   param_klive  compute_fault_tree_param_klive -n 0 after go and go_qsol
//   qsol_bmc     compute_fault_tree_qsol_bmc -k K after go_qsol
//   bmc          compute_fault_tree_bmc -k K after go_bmc
//   bmc_inc      compute_fault_tree_bmc_inc -k K after go_bmc
//   sbmc_c       compute_fault_tree_sbmc_inc -k K -c after go_bmc
//   sbmc1_c      compute_fault_tree_sbmc_inc -k 1 -c after go_bmc
//   sbmc2_c      compute_fault_tree_sbmc_inc -k 2 -c after go_bmc
//   sbmc3_c      compute_fault_tree_sbmc_inc -k 3 -c after go_bmc
//   pi_param     compute_prime_implicants_param after go and go_bmc
//   pi_param_smt compute_prime_implicants_param -i after go and go_qsol
// The prime-implicant engines are held against the BDD engine's own prime
// implicants (compute_prime_implicants, run once per tree when one of them
// is asked for) and their ratio is to its time.
// Per tree and variant a line: the number of events and of minimal cut
// sets, the BDD engine's CPU seconds, then per engine its ratio to them (or
// TIMEOUT, FAILED, or DIFF when its cut sets are not the BDD engine's).
// At the end per engine: runs, cut sets right, time-outs, the worst ratio,
// the total ratio (CPU seconds of the runs right over the BDD engine's)
// and the number of runs above --max-ratio (10).
//
//   ft_engines [--vantor PATH] [--timeout S] [--events 10,20,...]
//              [--seeds N|A-B] [--budget B] [--variants frozen,permanent,history,ok_flags]
//              [--engines LIST] [--examples DIR] [--max-ratio R] [--keep DIR]
//
// Exit status 0 when every engine gave the BDD cut sets on every run within
// the ratio, 1 otherwise.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "tests/support/FaultTreeCorpus.h"

#ifndef VANTOR_BINARY
#define VANTOR_BINARY "vantor"
#endif

namespace {

using CutSets = std::set<std::set<std::string>>;

struct Engine {
  const char* name;
  const char* setup;    // commands before the analysis, one per line
  const char* command;  // %K: the bound of the variant
};

constexpr Engine kEngines[] = {
    {"bdd", "go", "compute_fault_tree"},
    {"param", "go\ngo_bmc", "compute_fault_tree_param"},
    {"param_smt", "go\ngo_qsol", "compute_fault_tree_param -i"},
    {"param_klive", "go\ngo_qsol", "compute_fault_tree_param_klive -n 0"},
    {"qsol_bmc", "go_qsol", "compute_fault_tree_qsol_bmc -k %K"},
    {"bmc", "go_bmc", "compute_fault_tree_bmc -k %K"},
    {"bmc_inc", "go_bmc", "compute_fault_tree_bmc_inc -k %K"},
    {"sbmc_c", "go_bmc", "compute_fault_tree_sbmc_inc -k %K -c"},
    {"sbmc1_c", "go_bmc", "compute_fault_tree_sbmc_inc -k 1 -c"},
    {"sbmc2_c", "go_bmc", "compute_fault_tree_sbmc_inc -k 2 -c"},
    {"sbmc3_c", "go_bmc", "compute_fault_tree_sbmc_inc -k 3 -c"},
    {"pi_param", "go\ngo_bmc", "compute_prime_implicants_param"},
    {"pi_param_smt", "go\ngo_qsol", "compute_prime_implicants_param -i"},
};

// The BDD engine's prime implicants, the reference of the pi_ engines.
constexpr Engine kBddPrimes = {"bdd_pi", "go", "compute_prime_implicants"};

bool is_prime_engine(const Engine& e) { return std::string(e.name).compare(0, 3, "pi_") == 0; }

struct Options {
  std::string vantor = VANTOR_BINARY;
  double timeout_s = 60;
  std::vector<int> events{10, 20, 30, 40, 50, 60};
  int first_seed = 1;
  int seeds = 5;  // the last seed
  double budget = 2000;
  std::vector<std::string> variants{"frozen", "permanent", "history"};
  std::vector<std::string> engines;  // empty: all
  std::string examples = "/usr/share/scram/input";
  double max_ratio = 10;
  std::string keep;
};

std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> parts;
  std::stringstream in(s);
  for (std::string p; std::getline(in, p, ',');)
    if (!p.empty()) parts.push_back(p);
  return parts;
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
}

// The event a printed failure variable stands for: a generated history
// variable "_hist_var_<n>_<event>_TRUE" stands for <event>.
std::string event_of(const std::string& var) {
  const std::string head = "_hist_var_", tail = "_TRUE";
  if (var.compare(0, head.size(), head) != 0 || var.size() < head.size() + tail.size()) return var;
  std::string rest = var.substr(head.size(), var.size() - head.size() - tail.size());
  const std::size_t bar = rest.find('_');
  return bar == std::string::npos ? rest : rest.substr(bar + 1);
}

// The minimal cut sets (or prime implicants) of the analysis output, a
// literal FALSE written with a leading '!'; false when it has none.
bool parse_cut_sets(const std::string& out, CutSets* sets) {
  std::size_t at = out.rfind("MINIMAL CUT SETS");
  if (at == std::string::npos) at = out.rfind("PRIME IMPLICANTS");
  if (at == std::string::npos) return false;
  const std::size_t end = out.find("STATISTICS", at);
  std::istringstream in(out.substr(at, end == std::string::npos ? std::string::npos : end - at));
  std::string line;
  std::set<std::string> current;
  bool open = false;
  while (std::getline(in, line)) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    if (line.find(") ---") != std::string::npos) {
      if (open) sets->insert(current);
      current.clear();
      open = true;
    } else if (open && line.find(" = TRUE") != std::string::npos) {
      current.insert(event_of(line.substr(first, line.find(" = TRUE") - first)));
    } else if (open && line.find(" = FALSE") != std::string::npos) {
      current.insert("!" + event_of(line.substr(first, line.find(" = FALSE") - first)));
    }
  }
  if (open) sets->insert(current);
  return true;
}

struct Result {
  bool ran = false, timed_out = false, failed = false;
  double cpu_s = 0;
  CutSets sets;
};

Result run_engine(const Options& opt, const Engine& e, const std::string& dir, int bound) {
  std::string command = e.command;
  if (const std::size_t k = command.find("%K"); k != std::string::npos) command.replace(k, 2, std::to_string(bound));
  const std::string out = dir + "/" + e.name + ".out";
  write_file(dir + "/" + e.name + ".cmd", "set sa_tressel_task_file " + dir + "/task.xml\nread_model -i " + dir +
                                              "/model.smv\n" + e.setup + "\n" + command + " -o " + out + "\nquit\n");
  std::remove(out.c_str());
  const std::string log = dir + "/" + e.name + ".log";
  const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) {
    std::perror("open");
    std::exit(2);
  }
  const ChildRun run = run_child({opt.vantor, "-source", dir + "/" + e.name + ".cmd"}, fd, fd, opt.timeout_s);
  close(fd);
  Result r;
  r.ran = true;
  r.cpu_s = run.cpu_s;
  r.timed_out = run.timed_out;
  r.failed = !run.timed_out &&
             (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0 || !parse_cut_sets(read_file(out), &r.sets));
  // Unless kept, the listing goes once read: with a counterexample printed
  // per cut set, a 1,000-event tree's listing of a bounded engine takes
  // some 200 MB.
  if (opt.keep.empty()) std::remove(out.c_str());
  return r;
}

struct Tally {
  int runs = 0, right = 0, timeouts = 0, failed = 0, slow = 0;
  double worst = 0;
  double cpu = 0, ref_cpu = 0;  // CPU seconds of the runs right, the engine's and the reference's
};

// An example tree made static with constant probabilities, for the cut
// sets only: a probability expression becomes a constant, the parameters
// it read go, a house event becomes a basic event (its cut sets then name
// it: every engine must still give the BDD engine's), and the gates of a
// private component take its name as a prefix.
std::string static_tree_text(std::string text) {
  const std::regex expression(R"re(<(exponential|lognormal-deviate|parameter)[\s\S]*?</\1>|<system-mission-time/>)re");
  const std::regex basic(
      R"re((<define-basic-event name="[^"]*">)\s*(<label>[\s\S]*?</label>)?\s*(<attributes>[\s\S]*?</attributes>)?\s*(</define-basic-event>))re");
  const std::regex parameter(R"re(<define-parameter[\s\S]*?</define-parameter>)re");
  const std::regex house(R"re(<define-house-event( name="[^"]*">)[\s\S]*?</define-house-event>)re");
  // A private component's gates are named by the component's name and a
  // dot from outside, by their own names inside.
  std::smatch m;
  const std::regex component(R"re(<define-component name="([^"]*)"[^>]*>([\s\S]*?)</define-component>)re");
  while (std::regex_search(text, m, component)) {
    const std::string inside = std::regex_replace(m[2].str(), std::regex(R"re((<(define-)?gate name=")([^"]*"))re"),
                                                  "$1" + m[1].str() + ".$3");
    text = m.prefix().str() + inside + m.suffix().str();
  }
  text = std::regex_replace(text, parameter, "");
  text = std::regex_replace(text, expression, "");
  text = std::regex_replace(text, basic, "$1<float value=\"1.0e-3\"/>$4");
  text = std::regex_replace(text, house, "<define-basic-event$1<float value=\"1.0e-3\"/></define-basic-event>");
  return std::regex_replace(text, std::regex("<house-event "), "<basic-event ");
}

std::vector<ftcorpus::Tree> example_trees(const std::string& dir) {
  const struct {
    const char* name;
    const char* file;
  } kExamples[] = {{"small", "SmallTree/SmallTree.xml"},
                   {"three_motor", "ThreeMotor/three_motor.xml"},
                   {"theatre", "Theatre/theatre.xml"},
                   {"two_train", "TwoTrain/two_train.xml"},
                   {"lift", "Lift/lift.xml"}};
  std::vector<ftcorpus::Tree> trees;
  for (const auto& e : kExamples) {
    const std::string text = static_tree_text(read_file(dir + "/" + e.file));
    if (text.empty()) continue;
    ftcorpus::Tree t;
    std::string why;
    if (ftcorpus::read_open_psa({text}, e.name, &t, &why))
      trees.push_back(std::move(t));
    else
      std::printf("%-18s skipped: %s\n", e.name, why.c_str());
  }
  return trees;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--vantor")
      opt.vantor = option_value(argc, argv, i);
    else if (a == "--timeout")
      opt.timeout_s = std::atof(option_value(argc, argv, i).c_str());
    else if (a == "--events") {
      opt.events.clear();
      for (const std::string& n : split(option_value(argc, argv, i))) opt.events.push_back(std::atoi(n.c_str()));
    } else if (a == "--seeds") {
      // N: seeds 1 to N; A-B: seeds A to B.
      const std::string v = option_value(argc, argv, i);
      if (v.find('-') == std::string::npos) {
        opt.first_seed = 1;
        opt.seeds = std::atoi(v.c_str());
      } else {
        seed_range(v, opt.first_seed, opt.seeds);
      }
    } else if (a == "--budget")
      opt.budget = std::atof(option_value(argc, argv, i).c_str());
    else if (a == "--variants")
      opt.variants = split(option_value(argc, argv, i));
    else if (a == "--engines")
      opt.engines = split(option_value(argc, argv, i));
    else if (a == "--examples")
      opt.examples = option_value(argc, argv, i);
    else if (a == "--max-ratio")
      opt.max_ratio = std::atof(option_value(argc, argv, i).c_str());
    else if (a == "--keep")
      opt.keep = option_value(argc, argv, i);
    else {
      std::fprintf(stderr,
                   "usage: %s [--vantor PATH] [--timeout S] [--events 10,20,...] [--seeds N|A-B] [--budget B] "
                   "[--variants frozen,permanent,history,ok_flags] [--engines LIST] [--examples DIR] [--max-ratio R] "
                   "[--keep DIR]\n",
                   argv[0]);
      return 2;
    }
  }
  // A name the driver does not know is refused, not run as another.
  for (const std::string& v : opt.variants)
    if (v != "frozen" && v != "permanent" && v != "history" && v != "ok_flags") {
      std::fprintf(stderr, "%s: unknown variant '%s' (frozen, permanent, history, ok_flags)\n", argv[0], v.c_str());
      return 2;
    }
  for (const std::string& name : opt.engines)
    if (std::none_of(std::begin(kEngines), std::end(kEngines), [&](const Engine& e) { return name == e.name; })) {
      std::fprintf(stderr, "%s: unknown engine '%s'\n", argv[0], name.c_str());
      return 2;
    }
  std::vector<const Engine*> engines;
  for (const Engine& e : kEngines) {
    const bool wanted = opt.engines.empty() || std::string(e.name) == "bdd" ||
                        std::find(opt.engines.begin(), opt.engines.end(), e.name) != opt.engines.end();
    if (wanted) engines.push_back(&e);
  }
  std::vector<ftcorpus::Tree> trees = example_trees(opt.examples);
  for (int n : opt.events)
    for (int s = opt.first_seed; s <= opt.seeds; ++s)
      trees.push_back(ftcorpus::random_tree(static_cast<unsigned>(s), n, opt.budget));
  const char* tmp = std::getenv("TMPDIR");
  std::string base = opt.keep.empty() ? std::string(tmp != nullptr ? tmp : "/tmp") + "/ft_engines.XXXXXX" : opt.keep;
  if (opt.keep.empty()) {
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) {
      std::perror("mkdtemp");
      return 2;
    }
    base = buf.data();
  } else {
    mkdir(base.c_str(), 0755);
  }
  std::printf("%-18s %-9s %6s %6s %8s", "tree", "variant", "events", "mcs", "bdd_s");
  for (std::size_t i = 1; i < engines.size(); ++i) std::printf(" %12s", engines[i]->name);
  std::printf("\n");
  std::map<std::string, Tally> tally;
  bool all_ok = true;
  for (std::size_t i = 0; i < trees.size(); ++i) {
    const ftcorpus::Tree& t = trees[i];
    for (const std::string& variant : opt.variants) {
      const bool frozen = variant == "frozen";
      const std::string dir = base + "/" + t.name + "_" + variant;
      mkdir(dir.c_str(), 0755);
      const ftcorpus::Tree drawn =
          variant == "ok_flags" ? ftcorpus::with_ok_flags(t, static_cast<unsigned>(i) + 1) : ftcorpus::Tree();
      const ftcorpus::Tree& u = variant == "ok_flags" ? drawn : t;
      write_file(dir + "/model.smv", ftcorpus::smv_model(u, frozen));
      write_file(dir + "/task.xml", ftcorpus::task_file(u, variant == "history"));
      const int bound = frozen ? 0 : 1;
      const Result bdd = run_engine(opt, *engines[0], dir, bound);
      std::printf("%-18s %-9s %6zu %6zu %8.2f", t.name.c_str(), variant.c_str(), t.probabilities.size(),
                  bdd.sets.size(), bdd.cpu_s);
      if (bdd.timed_out || bdd.failed) {
        std::printf("  bdd %s\n", bdd.timed_out ? "TIMEOUT" : "FAILED");
        all_ok = false;
        continue;
      }
      Result bdd_pi;
      if (std::any_of(engines.begin(), engines.end(), [](const Engine* e) { return is_prime_engine(*e); }))
        bdd_pi = run_engine(opt, kBddPrimes, dir, bound);
      for (std::size_t i = 1; i < engines.size(); ++i) {
        const Result r = run_engine(opt, *engines[i], dir, bound);
        const Result& ref = is_prime_engine(*engines[i]) ? bdd_pi : bdd;
        Tally& y = tally[engines[i]->name];
        ++y.runs;
        const double ratio = r.cpu_s / std::max(ref.cpu_s, 1e-3);
        char cell[32];
        if (r.timed_out) {
          ++y.timeouts;
          std::snprintf(cell, sizeof cell, "TIMEOUT");
        } else if (r.failed) {
          ++y.failed;
          std::snprintf(cell, sizeof cell, "FAILED");
        } else if (ref.failed || ref.timed_out || r.sets != ref.sets) {
          std::snprintf(cell, sizeof cell, "DIFF");
        } else {
          ++y.right;
          y.worst = std::max(y.worst, ratio);
          y.cpu += r.cpu_s;
          y.ref_cpu += ref.cpu_s;
          if (ratio > opt.max_ratio) ++y.slow;
          std::snprintf(cell, sizeof cell, "%.1fx", ratio);
        }
        const bool ok =
            !r.timed_out && !r.failed && !ref.failed && !ref.timed_out && r.sets == ref.sets && ratio <= opt.max_ratio;
        all_ok = all_ok && ok;
        std::printf(" %12s", cell);
      }
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  std::printf("\n%-12s %6s %6s %8s %7s %6s %8s %8s\n", "engine", "runs", "right", "timeout", "failed", "slow", "worst",
              "total");
  for (std::size_t i = 1; i < engines.size(); ++i) {
    const Tally& y = tally[engines[i]->name];
    std::printf("%-12s %6d %6d %8d %7d %6d %7.1fx %7.1fx\n", engines[i]->name, y.runs, y.right, y.timeouts, y.failed,
                y.slow, y.worst, y.cpu / std::max(y.ref_cpu, 1e-3));
  }
  std::printf("files in %s\n", base.c_str());
  return all_ok ? 0 : 1;
}
