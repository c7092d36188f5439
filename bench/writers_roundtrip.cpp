// writers_roundtrip --vantor PATH [--ic3-vmt PATH] [--seeds A-B,C,...]
//                   [--writers a,b,...] [--timeout S] [--keep DIR]
//
// Every model writer's output read back must keep the model's verdicts.
// Each random SMV model of the seed range (RandomSmvModel.h: arrays,
// bounded temporal operators, properties named and in module instances,
// COMPUTE properties) is checked once by the BDD checker, property by
// property and by name; then, for each writer, a fresh shell reads the
// model, writes it, reads the copy back and checks every property again by
// name. A verdict (or COMPUTE value) of the copy that differs from the
// original's, a property the copy cannot check where the original could, a
// copy that does not read, a writer that fails, a crash or an internal error
// is a failure. The circuits of write_aiger_model are read back with
// read_aiger_model (one file per invariant and LTL property, each with its
// one property; LTL ones only on models without COMPASSION, which circuits
// cannot express); the transition systems of write_vmt_model (one per
// invariant) go to the SMT IC3 driver given by --ic3-vmt, whose "safe" and
// "unsafe" are held against the invariant's verdict.
//
// Prints one line per failure (seed, writer, property, what) and a
// summary; --keep DIR writes every failing model and the script of the
// writer that failed on it there. Exits 1 when anything failed, 2 on a
// usage error. The test suite runs it over a few fixed seeds.
#include "ChildProcess.h"
#include "RandomSmvModel.h"
#include "ShellMarkers.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using crosscheck::Model;
using crosscheck::Property;
using crosscheck::PropKind;
using crosscheck::Verdict;

// How a copy is made and read back.
enum class Road {
  Smv,    // an SMV model "rt.smv", read with read_model
  Aiger,  // one AIGER circuit per invariant and LTL property
  Vmt,    // one annotated transition system per invariant
};

struct Writer {
  const char* name;
  Road road;
  // The commands after read_model and go that write the copy; "{N}" is
  // replaced by -n options naming every property of the database.
  const char* write;
};

const std::vector<Writer> kWriters = {
    {"flat", Road::Smv, "write_flat_model -o rt.smv"},
    {"flat-anonymized", Road::Smv, "write_flat_model -A -m -o rt.smv"},
    {"boolean", Road::Smv, "build_boolean_model\nwrite_boolean_model -o rt.smv"},
    {"func", Road::Smv, "write_simplified_model_func -o rt.smv"},
    {"func-values", Road::Smv, "write_simplified_model_func -D -o rt.smv"},
    {"rel", Road::Smv, "write_simplified_model_rel -o rt.smv"},
    {"rel-carried", Road::Smv, "write_simplified_model_rel {N} -o rt.smv"},
    {"range", Road::Smv, "write_range_reduced_model -o rt.smv"},
    {"range-counters", Road::Smv, "write_range_reduced_model -c -o rt.smv"},
    {"aiger", Road::Aiger, "build_boolean_model\nwrite_aiger_model -d aig -p m"},
    {"vmt", Road::Vmt, "go_qsol"},
};

struct Options {
  std::string vantor, ic3_vmt, keep;
  std::vector<std::pair<uint64_t, uint64_t>> seeds{{1, 50}};
  std::set<std::string> only;
  double timeout = 20;
};

using Run = ScriptRun;

// Runs a program with the script as its standard input in dir, under the
// CPU limit.
Run run_in(const Options& opt, const std::string& dir, const std::vector<std::string>& argv,
           const std::string& script) {
  return run_script("writers_roundtrip", dir, argv, script, opt.timeout);
}

Run run_shell(const Options& opt, const std::string& dir, const std::string& script) {
  return run_in(opt, dir, {opt.vantor, "-int", "-quiet"}, script);
}

// The command that checks one property by name.
std::string check_command(const Property& p) {
  switch (p.kind) {
    case PropKind::Invar: return "check_invar -P " + p.name;
    case PropKind::Ltl: return "check_ltlspec -P " + p.name;
    case PropKind::Ctl: return "check_ctlspec -P " + p.name;
    case PropKind::Compute: return "check_compute -P " + p.name;
  }
  return "";
}

// What a check said: a verdict, or a COMPUTE value.
struct Answer {
  Verdict verdict = Verdict::None;
  std::string value;
  bool decided() const { return verdict != Verdict::None || !value.empty(); }
  bool operator!=(const Answer& o) const { return verdict != o.verdict || value != o.value; }
  std::string text() const { return value.empty() ? crosscheck::verdict_name(verdict) : value; }
};

Answer answer_in(const std::string& segment, PropKind kind) {
  Answer a;
  if (kind == PropKind::Compute)
    a.value = crosscheck::parse_value(segment);
  else
    a.verdict = crosscheck::parse_verdict(segment);
  return a;
}

// Each property checked by name between markers, as the last part of a
// script.
std::string checks_of(const Model& m, const std::string& tag) {
  std::ostringstream s;
  for (const Property& p : m.props) s << "echo @@prop " << tag << " " << p.name << "\n" << check_command(p) << "\n";
  return s.str();
}

struct Failure {
  std::string writer, property, what;
};

long g_timeouts = 0;  // runs stopped by the time limit (their checks are not counted)

// Faults any run can show: a crash, a stop before the script's quit, an
// internal error.
void run_faults(const Run& run, const std::string& writer, std::vector<Failure>& failures) {
  if (run.signal != 0) failures.push_back({writer, "", "crashed with signal " + std::to_string(run.signal)});
  if (run.exit_status != 0) {
    const size_t from = run.err.size() < 400 ? 0 : run.err.size() - 400;
    failures.push_back(
        {writer, "", "exited with status " + std::to_string(run.exit_status) + ": " + run.err.substr(from)});
  }
  for (const char* bad : {"Internal error", "internal error", "Assertion", "assertion"}) {
    const size_t at = run.err.find(bad);
    if (at == std::string::npos) continue;
    const size_t from = at < 200 ? 0 : at - 200;
    failures.push_back({writer, "", "error output: " + run.err.substr(from, 600)});
    break;
  }
}

// The database index and kind of every property, as show_property lists
// them ("003 :formula" then "  [LTL  Unchecked  N/A  name]").
struct Indexed {
  std::map<std::string, int> index;
  std::vector<std::string> invariants, ltl;  // names in database order
};

Indexed read_property_list(const std::string& out) {
  Indexed res;
  std::istringstream in(out);
  int current = -1;
  for (std::string line; std::getline(in, line);) {
    while (line.rfind("Vantor > ", 0) == 0) line.erase(0, 9);
    if (line.size() > 4 && std::isdigit(static_cast<unsigned char>(line[0])) && line[3] == ' ' && line[4] == ':') {
      current = std::stoi(line.substr(0, 3));
      continue;
    }
    const size_t open = line.find("  [");
    if (open != 0 || current < 0 || line.back() != ']') continue;
    std::istringstream words(line.substr(3, line.size() - 4));
    std::vector<std::string> fields;
    for (std::string w; words >> w;) fields.push_back(w);
    if (fields.size() < 4) continue;
    const std::string& name = fields.back();
    res.index[name] = current;
    if (fields[0] == "Invar") res.invariants.push_back(name);
    if (fields[0] == "LTL") res.ltl.push_back(name);
    current = -1;
  }
  return res;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

const Property* property_named(const Model& m, const std::string& name) {
  for (const Property& p : m.props)
    if (p.name == name) return &p;
  return nullptr;
}

// The copy's answers, by property name.
std::map<std::string, Answer> copy_answers(const Options& opt, const std::string& dir, const Writer& w, const Model& m,
                                           const Indexed& db, std::vector<Failure>& failures) {
  std::map<std::string, Answer> res;
  std::ostringstream script;
  script << "set counter_examples 0\nread_model -i model.smv\ngo\n";
  std::string carried;
  for (const auto& [name, index] : db.index) carried += (carried.empty() ? "" : " ") + ("-n " + std::to_string(index));
  script << replace_all(w.write, "{N}", carried) << "\n";
  if (w.road == Road::Smv) {
    script << "reset\nset counter_examples 0\nread_model -i rt.smv\ngo\n" << checks_of(m, w.name) << "quit\n";
  } else if (w.road == Road::Aiger) {
    // One file per invariant, then per LTL property, numbered on from the
    // invariants in database order.
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& n : db.invariants)
      files.emplace_back(n, "aig/m_invar_" + std::to_string(files.size()) + ".aag");
    for (const std::string& n : db.ltl) files.emplace_back(n, "aig/m_ltl_" + std::to_string(files.size()) + ".aag");
    std::filesystem::create_directories(dir + "/aig");
    for (const auto& [name, file] : files) {
      const Property* p = property_named(m, name);
      // (A circuit has justice but no compassion constraints: the LTL
      // circuits of a model with COMPASSION are written without them.)
      if (p == nullptr || (p->kind == PropKind::Ltl && m.has_compassion)) continue;
      script << "reset\nset counter_examples 0\nread_aiger_model -m -i " << file << "\ngo\necho @@prop " << w.name
             << " " << name << "\n"
             << (p->kind == PropKind::Invar ? "check_invar" : "check_ltlspec") << "\n";
    }
    script << "quit\n";
  } else {
    for (const std::string& name : db.invariants)
      script << "write_vmt_model -P " << name << " -o vmt_" << name << ".smt2\n";
    script << "quit\n";
  }
  const Run run = run_shell(opt, dir, script.str());
  if (run.timed_out) {
    g_timeouts++;
    return res;
  }
  run_faults(run, w.name, failures);
  for (const char* unread : {"Type System Violation", "A model must be read before", "syntax error",
                             "multiple declaration", "cannot open", "Unknown kind of"}) {
    if (run.out.find(unread) == std::string::npos && run.err.find(unread) == std::string::npos) continue;
    failures.push_back(
        {w.name, "",
         std::string("the copy is not written or does not read (") + unread + "): " + run.err.substr(0, 400)});
    return res;
  }
  if (w.road != Road::Vmt) {
    const crosscheck::MarkedSegments out = crosscheck::split_at_markers(run.out);
    for (const Property& p : m.props) {
      const std::string& seg = out.of(w.name, p.name);
      if (w.road == Road::Aiger && seg.empty()) continue;  // (not written as a circuit)
      res[p.name] = answer_in(seg, p.kind);
    }
    return res;
  }
  if (opt.ic3_vmt.empty()) return res;
  for (const std::string& name : db.invariants) {
    const std::string file = "vmt_" + name + ".smt2";
    if (!std::filesystem::exists(dir + "/" + file)) {
      failures.push_back({w.name, name, "no transition system written"});
      continue;
    }
    const Run checked = run_in(opt, dir, {opt.ic3_vmt, file}, "");
    if (checked.timed_out) {
      g_timeouts++;
      continue;
    }
    Answer a;
    if (checked.out.rfind("safe", 0) == 0) a.verdict = Verdict::True;
    if (checked.out.rfind("unsafe", 0) == 0) a.verdict = Verdict::False;
    res[name] = a;
  }
  return res;
}

bool process_seed(const Options& opt, uint64_t seed, std::map<std::string, long>& counts,
                  std::vector<std::string>& report) {
  const Model m = crosscheck::random_smv_model(seed);
  const std::string dir = std::filesystem::temp_directory_path().string() + "/writers_roundtrip." +
                          std::to_string(getpid()) + "." + std::to_string(seed);
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/model.smv") << m.text;
  std::vector<Failure> failures;

  const Run ref = run_shell(
      opt, dir,
      "set counter_examples 0\nread_model -i model.smv\ngo\nshow_property\n" + checks_of(m, "reference") + "quit\n");
  run_faults(ref, "reference", failures);
  const Indexed db = read_property_list(ref.out);
  const crosscheck::MarkedSegments ref_out = crosscheck::split_at_markers(ref.out);
  std::map<std::string, Answer> reference;
  for (const Property& p : m.props) reference[p.name] = answer_in(ref_out.of("reference", p.name), p.kind);

  std::string failed_script;
  for (const Writer& w : kWriters) {
    if (!opt.only.empty() && opt.only.count(w.name) == 0) continue;
    if (w.road == Road::Vmt && opt.ic3_vmt.empty()) continue;
    const size_t before = failures.size();
    const std::map<std::string, Answer> copy = copy_answers(opt, dir, w, m, db, failures);
    for (const auto& [name, a] : copy) {
      counts["checks"]++;
      const Answer& r = reference[name];
      if (!r.decided()) continue;
      if (!a.decided()) {
        failures.push_back({w.name, name, "undecided on the copy, " + r.text() + " on the model"});
      } else if (a != r) {
        failures.push_back({w.name, name, "says " + a.text() + " on the copy, " + r.text() + " on the model"});
      } else {
        counts["agreed"]++;
      }
    }
    if (failures.size() != before && failed_script.empty()) failed_script = read_file(dir + "/script");
  }
  counts["models"]++;
  for (const Failure& f : failures)
    report.push_back("seed " + std::to_string(seed) + ": " + f.writer + (f.property.empty() ? "" : " " + f.property) +
                     ": " + f.what);
  if (!failures.empty() && !opt.keep.empty()) {
    std::filesystem::create_directories(opt.keep);
    std::ofstream(opt.keep + "/seed" + std::to_string(seed) + ".smv") << m.text;
    std::ofstream(opt.keep + "/seed" + std::to_string(seed) + ".script") << failed_script;
  }
  std::filesystem::remove_all(dir);
  return failures.empty();
}

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: writers_roundtrip --vantor PATH [--ic3-vmt PATH] [--seeds A-B,C,...] [--writers a,b,...]\n"
               "                         [--timeout S] [--keep DIR]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--vantor") {
      opt.vantor = option_value(argc, argv, i);
    } else if (a == "--ic3-vmt") {
      opt.ic3_vmt = option_value(argc, argv, i);
    } else if (a == "--keep") {
      opt.keep = option_value(argc, argv, i);
    } else if (a == "--timeout") {
      opt.timeout = std::stod(option_value(argc, argv, i));
    } else if (a == "--writers") {
      std::stringstream names(option_value(argc, argv, i));
      for (std::string n; std::getline(names, n, ',');) opt.only.insert(n);
    } else if (a == "--seeds") {
      std::stringstream ranges(option_value(argc, argv, i));
      opt.seeds.clear();
      for (std::string r; std::getline(ranges, r, ',');) {
        const size_t dash = r.find('-');
        const uint64_t first = std::stoull(r.substr(0, dash));
        opt.seeds.emplace_back(first, dash == std::string::npos ? first : std::stoull(r.substr(dash + 1)));
      }
      if (opt.seeds.empty()) usage();
    } else {
      usage();
    }
  }
  if (opt.vantor.empty()) usage();
  opt.vantor = std::filesystem::absolute(opt.vantor).string();
  if (!opt.ic3_vmt.empty()) opt.ic3_vmt = std::filesystem::absolute(opt.ic3_vmt).string();
  for (const std::string& n : opt.only) {
    bool known = false;
    for (const Writer& w : kWriters) known = known || n == w.name;
    if (!known) {
      std::fprintf(stderr, "writers_roundtrip: no writer named %s\n", n.c_str());
      return 2;
    }
  }
  std::map<std::string, long> counts;
  long failed = 0;
  for (const auto& [first, last] : opt.seeds) {
    for (uint64_t seed = first; seed <= last; ++seed) {
      std::vector<std::string> report;
      if (!process_seed(opt, seed, counts, report)) failed++;
      for (const std::string& line : report) std::cout << line << "\n" << std::flush;
    }
  }
  std::cout << counts["models"] << " models, " << counts["checks"] << " checks on written copies (" << counts["agreed"]
            << " agreeing with a definite verdict of the model, " << g_timeouts << " runs out of time), " << failed
            << " models with failures\n";
  return failed == 0 ? 0 : 1;
}
