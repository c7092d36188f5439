// Fault trees side by side with a reference fault-tree tool: every tree of
// the corpus (FaultTreeCorpus.h: hand-shaped trees and random trees of 20
// to 200 basic events, all regenerated from their seeds) is written as
// Open-PSA XML, as an SMV model and as a task file; Vantor runs
// `compute_fault_tree -t -p` on the model, the reference tool (`scram`,
// when installed) runs its BDD analysis with probabilities on the XML. Per
// tree the driver prints the number of failure variables, the number of
// minimal cut sets, both CPU times and their ratio, and checks that the cut
// sets (read from Vantor's ft.xml and from the reference report) are the
// same sets and that the probabilities agree to the three digits Vantor
// prints.
//
// What is compared: a cut set is a minimal set of failed basic events under
// which the top event happens, all other events working; both tools list
// those, leaving the working events out (with NOT gates too: the reference
// by default, Vantor by its definition of minimal failure configurations;
// the set of no events, when nothing failing is enough, is the constant
// true in Vantor's tree and a product of no events in the report).
// Vantor's probability is that of its tree, one of the cut sets happening;
// the reference's is the top event's own. The two agree on a tree of AND,
// OR and k-out-of-n gates with all its cut sets. With NOT gates the top
// event is not monotone and its own probability is lower; with an order
// limit the cut sets left out make a difference. For such a tree the
// reference is run once more, on the tree of its cut sets (factored as a
// trie), and that probability is the one compared; the check column shows
// the top event's own beside it ("top").
//
//   ft_corpus [--vantor PATH] [--scram PATH] [--timeout SECONDS]
//             [--repeat N] [--only NAME]... [--frozen] [--by-index]
//             [--write DIR] [--examples DIR] [--events N,...] [--seeds N|A-B]
//             [--budget B] [--sharing K] [--negations] [--ok-flags]
//
// After the generated trees come the example trees that the reference tool
// installs (--examples, default /usr/share/scram/input): those of constant
// probabilities over AND, OR, k-out-of-n and NOT gates are read back from
// their Open-PSA files and run as the others (renamed, written back the
// same way); the others are named and skipped. cea9601 (130 million
// minimal cut sets) runs with an order limit of four: the reference with
// `-l 4`, Vantor on the top event with at most four failed events
// (`count(...) <= 4` in the model), whose minimal cut sets are those.
//
// Each tool runs N times (3 by default), the two interleaved, and the least
// CPU time of each is reported: on a loaded machine single runs vary by 2x.
// --events N,... runs only random trees of those numbers of basic events
// (--seeds of each, seeds 1 up, 10 by default, or the seeds A to B, e.g.
// held-out seeds 11-30; --budget bounds their cut
// sets, 5000 by default; --sharing K leaves each input of their gates but
// the first two to be read again by later gates with chance 1 in K, 8 by
// default: the lower, the more heavily shared), e.g. --events
// 80,200,400,1000 --seeds 10 for the
// scaling of the BDD engine; per size the driver then prints both CPU totals,
// their ratio, the worst ratio and the time-outs of each tool (a tool that
// times out is not repeated, the other still runs). --by-index declares the model's variables in
// the order of their numbers instead of the tree's depth-first order.
// --negations reads some inputs of the random trees' gates through NOT
// gates (one in four, kept where the top stays false with no failure),
// which makes their top events not monotone. --ok-flags makes about a
// third of the events ok flags (variables nominally TRUE that fail by
// turning FALSE, read negated by the gates): the reference's tree is the
// same.
// --frozen makes the failure variables frozen instead of permanently
// failing; --write DIR only writes the corpus's files into DIR. Exit
// status: 0 when every tree finished with the reference's results, 1
// otherwise.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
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

std::vector<ftcorpus::Tree> corpus() {
  using namespace ftcorpus;
  std::vector<Tree> trees;
  trees.push_back(and_tree(14, "0.01"));
  trees.push_back(and_tree(40, "0.5"));
  trees.push_back(at_least_tree(2, 40, 1));
  trees.push_back(at_least_tree(3, 40, 2));
  trees.push_back(product_tree(4, 7, 3));
  trees.push_back(product_tree(4, 10, 4));
  trees.push_back(at_least_tree(4, 25, 5));
  trees.push_back(product_tree(3, 36, 6));
  const struct {
    int events;
    double budget;
    unsigned seeds;
  } random[] = {{20, 200, 3}, {40, 5000, 3}, {60, 5000, 2}, {100, 20000, 2}, {150, 20000, 2}, {200, 50000, 2}};
  for (const auto& r : random)
    for (unsigned s = 1; s <= r.seeds; ++s) trees.push_back(random_tree(s, r.events, r.budget));
  return trees;
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
}

// The text of attribute `name` in the line, or "".
std::string attribute(const std::string& line, const std::string& name) {
  const std::string key = name + "=\"";
  const std::size_t at = line.find(key);
  if (at == std::string::npos) return "";
  const std::size_t end = line.find('"', at + key.size());
  return line.substr(at + key.size(), end - at - key.size());
}

// Cut sets of Vantor's ft.xml: every gate below the top is one cut set of
// the descriptions of its events; an event right below the top is one too,
// except the constants: "true" is the cut set of no events, "false" none.
CutSets vantor_cut_sets(const std::string& xml) {
  CutSets sets;
  std::istringstream in(xml);
  std::string line;
  std::set<std::string> current;
  bool open = false;
  while (std::getline(in, line)) {
    if (line.find("<gate ") != std::string::npos && attribute(line, "name") != "Top_Level_Event") {
      if (open) sets.insert(current);
      current.clear();
      open = true;
    } else if (line.find("<event ") != std::string::npos) {
      if (open) {
        current.insert(attribute(line, "description"));
      } else if (attribute(line, "name") == "true") {
        sets.insert({});
      } else if (attribute(line, "name") != "false") {
        sets.insert({attribute(line, "description")});
      }
    } else if (line.find("</gate>") != std::string::npos && open) {
      sets.insert(current);
      current.clear();
      open = false;
    }
  }
  return sets;
}

CutSets reference_cut_sets(const std::string& xml, double* probability) {
  CutSets sets;
  std::istringstream in(xml);
  std::string line;
  std::set<std::string> current;
  while (std::getline(in, line)) {
    if (line.find("<sum-of-products ") != std::string::npos) {
      *probability = std::atof(attribute(line, "probability").c_str());
    } else if (line.find("<product ") != std::string::npos) {
      current.clear();
      if (line.find("/>") != std::string::npos) sets.insert(current);  // a product of no events
    } else if (line.find("<basic-event ") != std::string::npos) {
      current.insert(attribute(line, "name"));
    } else if (line.find("</product>") != std::string::npos) {
      sets.insert(current);
    }
  }
  return sets;
}

// The number after `key` on its line of the text, as printed; "" if none.
std::string after(const std::string& text, const std::string& key) {
  const std::size_t at = text.rfind(key);
  if (at == std::string::npos) return "";
  const std::size_t end = text.find('\n', at);
  return text.substr(at + key.size(), end - at - key.size());
}

int count_failure_vars(const std::string& out) {
  const std::string list = after(out, "calculated failure variables: ");
  if (list.empty()) return 0;
  int n = 1;
  for (char c : list) n += c == ',';
  return n;
}

// Agreement to the printed digits: the reference's value printed as Vantor
// prints it, or within half a unit of the last printed digit.
bool same_probability(const std::string& printed, double reference) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2e", reference);
  if (printed == buf) return true;
  const double p = std::atof(printed.c_str());
  return std::fabs(p - reference) <= 0.0051 * std::fabs(p) + 1e-300;
}

struct Options {
  std::string vantor = VANTOR_BINARY;
  std::string scram = "/usr/bin/scram";
  double timeout_s = 120;
  int repeat = 3;
  std::vector<std::string> only;
  bool frozen = false;
  std::string write_dir;
  std::string examples = "/usr/share/scram/input";
  bool by_index = false;    // variables declared by number, not depth first
  bool negations = false;   // random trees with NOT gates over some gate inputs
  bool ok_flags = false;    // about a third of the events nominal TRUE, failing to FALSE
  std::vector<int> events;  // non-empty: random trees of these sizes only
  int first_seed = 1, last_seed = 10;
  double budget = 5000;
  unsigned sharing = 8;
};

// The installed example trees: name, the tree's file and the file of its
// basic events (or ""), under the examples folder, and the order limit of
// the cut sets (0: none). cea9601 has 130 million minimal cut sets (1144 of
// three events, 53292 of four, 1.6 million of five, ...): both tools list
// those of at most four events.
struct Example {
  const char* name;
  const char* tree;
  const char* events;
  int order_limit;
};
constexpr Example kExamples[] = {
    {"baobab1", "Baobab/baobab1.xml", "Baobab/baobab1-basic-events.xml", 0},
    {"baobab2", "Baobab/baobab2.xml", "Baobab/baobab2-basic-events.xml", 0},
    {"cea9601", "CEA9601/CEA9601.xml", "CEA9601/CEA9601-basic-events.xml", 4},
    {"chinese", "Chinese/chinese.xml", "Chinese/chinese-basic-events.xml", 0},
    {"lift", "Lift/lift.xml", "", 0},
    {"ne574", "ne574/ne574.xml", "", 0},
    {"theatre", "Theatre/theatre.xml", "", 0},
    {"two_train", "TwoTrain/two_train.xml", "", 0},
};

// The example trees that can be read; a line per one that cannot.
std::vector<ftcorpus::Tree> examples(const std::string& dir) {
  std::vector<ftcorpus::Tree> trees;
  for (const Example& e : kExamples) {
    std::vector<std::string> texts{read_file(dir + "/" + e.tree)};
    if (*e.events != '\0') texts.push_back(read_file(dir + "/" + e.events));
    if (texts[0].empty()) continue;
    ftcorpus::Tree t;
    std::string why;
    if (ftcorpus::read_open_psa(texts, e.name, &t, &why)) {
      t.order_limit = e.order_limit;
      trees.push_back(std::move(t));
    } else std::printf("%-16s skipped: %s\n", e.name, why.c_str());
  }
  return trees;
}

// The files of one tree in dir: tree.xml, model.smv, task.xml.
void write_tree(const ftcorpus::Tree& t, const std::string& dir, bool frozen, bool by_index) {
  write_file(dir + "/tree.xml", ftcorpus::open_psa(t));
  write_file(dir + "/model.smv", ftcorpus::smv_model(t, frozen, by_index));
  write_file(dir + "/task.xml", ftcorpus::task_file(t));
}

std::string make_dir(const std::string& stem) {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + stem + ".XXXXXX";
  std::vector<char> buf(path.begin(), path.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  return buf.data();
}

ChildRun run_to_file(const std::vector<std::string>& argv, const std::string& out_path, double timeout_s) {
  const int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) {
    std::perror("open");
    std::exit(2);
  }
  ChildRun run = run_child(argv, fd, fd, timeout_s);
  close(fd);
  return run;
}

// The tree of the cut sets over the events of t (named e1, e2, ...), none
// of them empty, factored as a trie: the cut sets as rising lists of event
// numbers, an OR over their first events, each in an AND with the tree of
// what follows it (the event alone where a cut set ends: no minimal cut set
// extends another). A flat OR of one AND per cut set means the same, but
// the reference tool takes minutes over tens of thousands of them.
ftcorpus::Tree cut_set_tree(const ftcorpus::Tree& t, const CutSets& sets) {
  using namespace ftcorpus;
  Tree u;
  u.name = t.name + "_cut_sets";
  u.probabilities = t.probabilities;
  std::vector<std::vector<int>> lists;
  for (const auto& set : sets) {
    std::vector<int> list;
    for (const std::string& e : set) list.push_back(std::atoi(e.c_str() + 1) - 1);
    std::sort(list.begin(), list.end());
    lists.push_back(std::move(list));
  }
  std::sort(lists.begin(), lists.end());
  // The input for lists [from, to), which agree on their first `depth` events.
  std::function<int(std::size_t, std::size_t, std::size_t)> node = [&](std::size_t from, std::size_t to,
                                                                       std::size_t depth) {
    Gate any;
    for (std::size_t i = from; i < to;) {
      const int e = lists[i][depth];
      std::size_t j = i;
      while (j < to && lists[j][depth] == e) ++j;
      if (lists[i].size() == depth + 1) {
        any.inputs.push_back(e);
      } else {
        Gate both;
        both.kind = GateKind::And;
        both.inputs = {e, node(i, j, depth + 1)};
        u.gates.push_back(both);
        any.inputs.push_back(gate_input(static_cast<int>(u.gates.size()) - 1));
      }
      i = j;
    }
    if (any.inputs.size() == 1) return any.inputs[0];
    u.gates.push_back(any);
    return gate_input(static_cast<int>(u.gates.size()) - 1);
  };
  const int top = node(0, lists.size(), 0);
  if (!is_gate_input(top) || gate_of(top) + 1 != static_cast<int>(u.gates.size())) {
    Gate g;  // the top is the last gate
    g.inputs.push_back(top);
    u.gates.push_back(g);
  }
  return u;
}

// The probability that one of the cut sets happens, by the reference tool
// on the tree of the cut sets (of at most `limit` events); -1 when it fails.
double union_probability(const Options& opt, const ftcorpus::Tree& t, const CutSets& sets, const std::string& limit,
                         const std::string& dir) {
  if (sets.empty()) return 0;
  if (sets.count({}) != 0) return 1;
  write_file(dir + "/cuts.xml", ftcorpus::open_psa(cut_set_tree(t, sets)));
  const ChildRun run = run_to_file({opt.scram, "--bdd", "--probability", "true", "-l", limit, dir + "/cuts.xml", "-o",
                                    dir + "/cuts_report.xml"},
                                   dir + "/scram.out", opt.timeout_s);
  if (run.timed_out || run.status != 0) return -1;
  double p = -1;
  reference_cut_sets(read_file(dir + "/cuts_report.xml"), &p);
  return p;
}

void remove_dir(const std::string& dir) {
  for (const char* f : {"tree.xml", "model.smv", "task.xml", "cmds", "vantor.out", "scram.out", "report.xml",
                        "cuts.xml", "cuts_report.xml", "v_ft.xml", "v_gates.txt", "v_events.txt"}) {
    std::remove((dir + "/" + f).c_str());
  }
  rmdir(dir.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--vantor") opt.vantor = option_value(argc, argv, i);
    else if (a == "--scram") opt.scram = option_value(argc, argv, i);
    else if (a == "--timeout") opt.timeout_s = std::atof(option_value(argc, argv, i).c_str());
    else if (a == "--repeat") opt.repeat = std::max(1, std::atoi(option_value(argc, argv, i).c_str()));
    else if (a == "--only") opt.only.push_back(option_value(argc, argv, i));
    else if (a == "--frozen") opt.frozen = true;
    else if (a == "--by-index")
      opt.by_index = true;
    else if (a == "--negations")
      opt.negations = true;
    else if (a == "--ok-flags")
      opt.ok_flags = true;
    else if (a == "--write") opt.write_dir = option_value(argc, argv, i);
    else if (a == "--examples") opt.examples = option_value(argc, argv, i);
    else if (a == "--events") {
      std::istringstream list(option_value(argc, argv, i));
      for (std::string n; std::getline(list, n, ',');) opt.events.push_back(std::atoi(n.c_str()));
    } else if (a == "--seeds") {
      const std::string v = option_value(argc, argv, i);
      seed_range(v, opt.first_seed, opt.last_seed);
      if (v.find('-') == std::string::npos) opt.first_seed = 1;
      opt.first_seed = std::max(1, opt.first_seed);
    } else if (a == "--budget")
      opt.budget = std::atof(option_value(argc, argv, i).c_str());
    else if (a == "--sharing")
      opt.sharing = static_cast<unsigned>(std::max(2, std::atoi(option_value(argc, argv, i).c_str())));
    else {
      std::fprintf(stderr,
                   "usage: %s [--vantor PATH] [--scram PATH] [--timeout SECONDS] [--repeat N] [--only NAME]... "
                   "[--frozen] [--by-index] [--negations] [--ok-flags] "
                   "[--write DIR] [--examples DIR] [--events N,...] [--seeds N|A-B] [--budget B] [--sharing K]\n",
                   argv[0]);
      return 2;
    }
  }
  const bool have_reference = access(opt.scram.c_str(), X_OK) == 0;
  if (opt.write_dir.empty() && !have_reference)
    std::printf("reference tool %s not found: Vantor only, results unchecked\n", opt.scram.c_str());
  std::printf("%-16s %6s %7s %9s %9s %6s  %s\n", "tree", "vars", "mcs", "vantor_s", "ref_s", "ratio", "check");
  bool all_ok = true;
  double total_v = 0, total_r = 0, worst = 0;
  // Per number of basic events: CPU totals, the worst ratio, the time-outs
  // (a time-out counts its time limit).
  struct SizeSummary {
    double vantor_s = 0, reference_s = 0, worst = 0;
    int trees = 0, vantor_timeouts = 0, reference_timeouts = 0;
  };
  std::map<std::size_t, SizeSummary> by_size;
  std::vector<ftcorpus::Tree> trees;
  if (opt.events.empty()) {
    trees = corpus();
    for (ftcorpus::Tree& t : examples(opt.examples)) trees.push_back(std::move(t));
  }
  for (int n : opt.events)
    for (int s = opt.first_seed; s <= opt.last_seed; ++s)
      trees.push_back(opt.negations ? ftcorpus::with_negations(
                                          ftcorpus::random_tree(static_cast<unsigned>(s), n, opt.budget, opt.sharing),
                                          static_cast<unsigned>(s), true)
                                    : ftcorpus::random_tree(static_cast<unsigned>(s), n, opt.budget, opt.sharing));
  // Ok flags change the model and the task, not the tree the reference reads.
  if (opt.ok_flags)
    for (std::size_t i = 0; i < trees.size(); ++i)
      trees[i] = ftcorpus::with_ok_flags(trees[i], static_cast<unsigned>(i) + 1);
  for (const ftcorpus::Tree& t : trees) {
    if (!opt.only.empty() && std::find(opt.only.begin(), opt.only.end(), t.name) == opt.only.end()) continue;
    if (!opt.write_dir.empty()) {
      const std::string dir = opt.write_dir + "/" + t.name;
      mkdir(dir.c_str(), 0755);
      write_tree(t, dir, opt.frozen, opt.by_index);
      continue;
    }
    const std::string dir = make_dir("ft_" + t.name);
    write_tree(t, dir, opt.frozen, opt.by_index);
    write_file(dir + "/cmds", "set sa_tressel_task_file " + dir + "/task.xml\nread_model -i " + dir +
                                  "/model.smv\ngo\ncompute_fault_tree -t -p -x " + dir + "/v_\nquit\n");
    // The least CPU time of the runs; a run that fails or times out counts.
    auto least = [](ChildRun* best, const ChildRun& run, int k) {
      if (k > 0 && (best->timed_out || best->status != 0)) return;
      if (k == 0 || run.timed_out || run.status != 0 || run.cpu_s < best->cpu_s) *best = run;
    };
    ChildRun v, r;
    const std::string limit = std::to_string(t.order_limit > 0 ? static_cast<std::size_t>(t.order_limit)
                                                                : t.probabilities.size() + 1);
    // A tool that times out is not run again; the other still runs once, so
    // that its time stands beside the time-out.
    for (int k = 0; k < opt.repeat; ++k) {
      if (k == 0 || !v.timed_out)
        least(&v, run_to_file({opt.vantor, "-source", dir + "/cmds"}, dir + "/vantor.out", opt.timeout_s), k);
      if (have_reference && (k == 0 || !r.timed_out)) {
        least(&r,
              run_to_file({opt.scram, "--bdd", "--probability", "true", "--cut-off", "0", "-l", limit,
                           dir + "/tree.xml", "-o", dir + "/report.xml"},
                          dir + "/scram.out", opt.timeout_s),
              k);
      }
      if (v.timed_out || r.timed_out) break;
    }
    const std::string out = read_file(dir + "/vantor.out");
    const std::string printed_p = after(out, "Probability = ");
    const CutSets mine = vantor_cut_sets(read_file(dir + "/v_ft.xml"));
    const int vars = count_failure_vars(out);
    CutSets ref;
    double ref_p = -1;
    if (have_reference) ref = reference_cut_sets(read_file(dir + "/report.xml"), &ref_p);
    // Vantor's probability is that of its tree: one of the minimal cut sets
    // happens. The reference's is the top event's own. They are the same
    // for a tree of AND, OR and k-out-of-n gates with all its cut sets; with
    // negations the top event is not monotone in the events and its own
    // probability is below; with an order limit the cut sets left out make
    // the difference. Then the reference computes the probability of its
    // cut sets on the tree of them, and that is compared.
    const bool negations = std::any_of(t.gates.begin(), t.gates.end(),
                                       [](const ftcorpus::Gate& g) { return g.kind == ftcorpus::GateKind::Not; });
    const bool of_cut_sets = negations || t.order_limit > 0;
    const double top_p = ref_p;
    if (of_cut_sets && have_reference && !r.timed_out) ref_p = union_probability(opt, t, ref, limit, dir);
    std::string check;
    bool ok = !v.timed_out && WIFEXITED(v.status) && WEXITSTATUS(v.status) == 0 && !printed_p.empty();
    if (v.timed_out) check = "vantor timeout";
    else if (!ok) check = "vantor failed";
    else if (!have_reference) check = "unchecked";
    else if (r.timed_out) check = "reference timeout";
    else if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0)
      check = "reference failed";
    else if (mine != ref) check = "CUT SETS DIFFER", ok = false;
    else if (!same_probability(printed_p, ref_p)) check = "PROBABILITY DIFFERS (" + printed_p + ")", ok = false;
    else check = "ok p=" + printed_p;
    if (ok && of_cut_sets && have_reference && !r.timed_out) {
      char buf[48];
      std::snprintf(buf, sizeof buf, " (top %.2e)", top_p);
      check += buf;
    }
    all_ok = all_ok && ok;
    const double ratio = have_reference && r.cpu_s > 0 ? v.cpu_s / r.cpu_s : 0;
    total_v += v.cpu_s;
    total_r += r.cpu_s;
    worst = std::max(worst, ratio);
    SizeSummary& size = by_size[t.probabilities.size()];
    size.vantor_s += v.cpu_s;
    size.reference_s += r.cpu_s;
    size.worst = std::max(size.worst, ratio);
    size.trees += 1;
    size.vantor_timeouts += v.timed_out ? 1 : 0;
    size.reference_timeouts += r.timed_out ? 1 : 0;
    std::printf("%-16s %6d %7zu %9.2f %9.2f %6.2f  %s\n", t.name.c_str(), vars, mine.size(), v.cpu_s, r.cpu_s, ratio,
                check.c_str());
    std::fflush(stdout);
    if (ok) remove_dir(dir);
    else std::printf("  files kept in %s\n", dir.c_str());
  }
  if (opt.write_dir.empty() && !opt.events.empty()) {
    for (const auto& [events, z] : by_size) {
      std::printf("%zu events, %d trees: vantor %.2f s, reference %.2f s, ratio %.2f, worst %.2f", events, z.trees,
                  z.vantor_s, z.reference_s, z.reference_s > 0 ? z.vantor_s / z.reference_s : 0.0, z.worst);
      std::printf(", time-outs: vantor %d, reference %d\n", z.vantor_timeouts, z.reference_timeouts);
    }
  }
  if (opt.write_dir.empty()) {
    std::printf("total: vantor %.2f s, reference %.2f s, ratio %.2f, worst ratio %.2f\n", total_v, total_r,
                total_r > 0 ? total_v / total_r : 0.0, worst);
  }
  return all_ok ? 0 : 1;
}
