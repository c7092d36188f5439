// What the script campaigns share: their named solver configurations, the
// run's scratch directory, one SMT-LIB script handed to a solver on its
// standard input under a limit in CPU seconds, the answer read from the
// first line of what it prints, and the answers of all configurations
// held against each other.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"

// A named configuration: the options handed to the solver (NAME=VALUE).
struct ScriptConfig {
  std::string name;
  std::vector<std::string> options;
};

// The configurations named, in the order named; false (reported, naming the
// driver) when a name is not among the known ones.
inline bool select_configs(const char* driver, const std::vector<ScriptConfig>& known,
                           const std::vector<std::string>& names, std::vector<ScriptConfig>& out) {
  for (const std::string& n : names) {
    auto it = std::find_if(known.begin(), known.end(), [&](const ScriptConfig& c) { return c.name == n; });
    if (it == known.end()) {
      std::fprintf(stderr, "%s: no configuration %s\n", driver, n.c_str());
      return false;
    }
    out.push_back(*it);
  }
  return true;
}

// A fresh directory DRIVER.XXXXXX under $TMPDIR (or /tmp) for one run's
// scripts; empty (reported) when it cannot be made.
inline std::string make_run_dir(const char* driver) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir_template = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + driver + ".XXXXXX";
  std::vector<char> buf(dir_template.begin(), dir_template.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    std::perror("mkdtemp");
    return "";
  }
  return buf.data();
}

struct Answer {
  std::string answer;  // sat, unsat, unknown, timeout, error
  std::string out;
  double cpu_s = 0;
};

// Runs argv on the text (written as DIR/script, the output kept in DIR/out).
// A program that cannot be started ends the driver (named by `driver`) with
// status 2.
inline Answer solve_script(const char* driver, const std::string& dir, const std::vector<std::string>& argv,
                           const std::string& text, double timeout_s) {
  const std::string in_path = dir + "/script", out_path = dir + "/out";
  std::ofstream(in_path) << text;
  const int in = open(in_path.c_str(), O_RDONLY);
  const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int null_fd = open("/dev/null", O_WRONLY);
  if (in < 0 || out < 0 || null_fd < 0) {
    std::perror(dir.c_str());
    std::exit(2);
  }
  ChildSetup setup;
  setup.in_fd = in;
  const ChildRun child = run_child(argv, out, null_fd, timeout_s, setup);
  close(in);
  close(out);
  close(null_fd);
  Answer a;
  a.out = read_file(out_path);
  a.cpu_s = child.cpu_s;
  if (child.timed_out) {
    a.answer = "timeout";
  } else if (WIFEXITED(child.status) && WEXITSTATUS(child.status) >= 126) {
    std::fprintf(stderr, "%s: cannot run %s\n", driver, argv[0].c_str());
    std::exit(2);
  } else if (!WIFEXITED(child.status)) {
    a.answer = "error";
  } else {
    // the first line; get-model after unsat is an error by the standard
    std::istringstream lines(a.out);
    std::getline(lines, a.answer);
    if (a.answer != "sat" && a.answer != "unsat" && a.answer != "unknown") a.answer = "error";
    if (a.answer == "sat" && a.out.find("(error") != std::string::npos) a.answer = "error";
  }
  return a;
}

using NamedAnswers = std::vector<std::pair<std::string, Answer>>;

// The script under every configuration (`solver` with its options as "-o"
// arguments), in order, then under z3 (named "z3") when a path is given.
inline NamedAnswers solve_all(const char* driver, const std::string& dir, const char* solver,
                              const std::vector<ScriptConfig>& configs, const std::string& z3, const std::string& text,
                              double timeout_s) {
  NamedAnswers answers;
  for (const ScriptConfig& c : configs) {
    std::vector<std::string> args{solver};
    for (const std::string& o : c.options) {
      args.push_back("-o");
      args.push_back(o);
    }
    answers.emplace_back(c.name, solve_script(driver, dir, args, text, timeout_s));
  }
  if (!z3.empty()) answers.emplace_back("z3", solve_script(driver, dir, {z3, "-in"}, text, timeout_s));
  return answers;
}

// Holds the answers of one script against each other: appends
// " name=answer(seconds)" to line and adds each CPU time to cpu[name]; an
// answer that is neither sat nor unsat, or that contradicts an earlier
// definite one, goes to report(text); check_sat(name, answer) sees every sat
// answer. Returns the definite answer (empty when there is none) and sets
// timeout when some run ran out of time.
template <class Report, class CheckSat>
std::string judge_answers(const NamedAnswers& answers, std::string& line, std::map<std::string, double>& cpu,
                          bool& timeout, Report&& report, CheckSat&& check_sat) {
  std::string definite;
  for (const auto& [name, a] : answers) {
    char time[32];
    std::snprintf(time, sizeof time, "(%.2fs)", a.cpu_s);
    line += " " + name + "=" + a.answer + time;
    cpu[name] += a.cpu_s;
    if (a.answer == "timeout") {
      timeout = true;
      continue;
    }
    if (a.answer != "sat" && a.answer != "unsat") {
      report(name + " answered " + a.answer);
      continue;
    }
    if (definite.empty()) {
      definite = a.answer;
    } else if (definite != a.answer) {
      report(name + " answered " + a.answer + " where another answered " + definite);
    }
    if (a.answer == "sat") check_sat(name, a);
  }
  return definite;
}
