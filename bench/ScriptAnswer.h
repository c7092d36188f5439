// What the script campaigns share: one SMT-LIB script handed to a solver on
// its standard input under a limit in CPU seconds, and the answer read from
// the first line of what it prints.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"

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
