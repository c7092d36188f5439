// What the corpus drivers share: one program run as a child process, given
// an argument vector (no shell), under a limit in CPU seconds, with its CPU
// time taken from the kernel's account of the child.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The value of the command-line option at argv[i], which is argv[i + 1]
// (i moves past it); exits with a message when the option has none.
inline std::string option_value(int argc, char** argv, int& i) {
  if (i + 1 >= argc) {
    std::fprintf(stderr, "%s needs a value\n", argv[i]);
    std::exit(2);
  }
  return argv[++i];
}

// The seeds of a "--seeds A-B" (or "--seeds A") option, first and last.
template <class T>
void seed_range(const std::string& v, T& first, T& last) {
  const std::size_t dash = v.find('-');
  first = static_cast<T>(std::strtoull(v.c_str(), nullptr, 10));
  last = dash == std::string::npos ? first : static_cast<T>(std::strtoull(v.c_str() + dash + 1, nullptr, 10));
}

// Takes argv[i] (and its value; i moves past it) when it is one of the
// options every drawn-script driver beside a reference solver shares:
// "--solver PATH", "--z3 PATH", "--seeds A-B" (or "--seeds A") and
// "--timeout S"; false for any other word.
inline bool take_solver_option(int argc, char** argv, int& i, std::string& solver, std::string& z3, unsigned& first,
                               unsigned& last, double& timeout) {
  const std::string a = argv[i];
  if (a == "--solver") {
    solver = option_value(argc, argv, i);
  } else if (a == "--z3") {
    z3 = option_value(argc, argv, i);
  } else if (a == "--seeds") {
    seed_range(option_value(argc, argv, i), first, last);
  } else if (a == "--timeout") {
    timeout = std::atof(option_value(argc, argv, i).c_str());
  } else {
    return false;
  }
  return true;
}

// The whole text of a file (empty when it cannot be read), e.g. what a
// child wrote.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A file of the given text created (exclusively) in the temporary
// directory, its name starting with stem; exits when it cannot be made.
inline std::string child_temp_file(const std::string& stem, const std::string& text) {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + stem + ".XXXXXX";
  std::vector<char> buf(path.begin(), path.end());
  buf.push_back('\0');
  int fd = mkstemp(buf.data());
  if (fd < 0) {
    std::perror("mkstemp");
    std::exit(2);
  }
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::perror("write");
  close(fd);
  return buf.data();
}

struct ChildRun {
  int status = 0;        // as wait4 gives it
  double cpu_s = 0;      // user and system time of the child
  bool timed_out = false;
};

// Where a child runs: its standard input (none: the caller's), its working
// directory (empty: the caller's), and the wall-clock guard as a multiple
// of the CPU limit (plus a fixed margin).
struct ChildSetup {
  int in_fd = -1;
  std::string dir;
  double wall_factor = 20, wall_margin_s = 10;
};

// Runs argv[0] with the arguments argv, its standard output going to out_fd
// and its standard error to err_fd (both left open for the caller). The
// CPU limit stops a running child; the wall-clock guard stops one that does
// not run. A child that cannot change to its folder exits with 126.
inline ChildRun run_child(const std::vector<std::string>& argv, int out_fd, int err_fd, double timeout_s,
                          const ChildSetup& setup = {}) {
  ChildRun run;
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    std::exit(2);
  }
  if (pid == 0) {
    struct rlimit cpu {};
    cpu.rlim_cur = static_cast<rlim_t>(timeout_s) + 1;
    cpu.rlim_max = cpu.rlim_cur + 1;
    setrlimit(RLIMIT_CPU, &cpu);
    if (!setup.dir.empty() && chdir(setup.dir.c_str()) != 0) _exit(126);
    if (setup.in_fd >= 0) dup2(setup.in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    std::vector<const char*> args;
    for (const std::string& a : argv) args.push_back(a.c_str());
    args.push_back(nullptr);
    execv(args[0], const_cast<char* const*>(args.data()));
    _exit(127);
  }
  auto start = std::chrono::steady_clock::now();
  struct rusage usage {};
  for (;;) {
    if (wait4(pid, &run.status, WNOHANG, &usage) == pid) break;
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >
        setup.wall_factor * timeout_s + setup.wall_margin_s) {
      kill(pid, SIGKILL);
      wait4(pid, &run.status, 0, &usage);
      run.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  run.cpu_s = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (WIFSIGNALED(run.status) && (WTERMSIG(run.status) == SIGXCPU || WTERMSIG(run.status) == SIGKILL)) {
    run.timed_out = true;
  }
  if (run.cpu_s > timeout_s) run.timed_out = true;
  return run;
}

// What a shell run on a script gave: its outputs, and how it ended.
struct ScriptRun {
  std::string out, err;
  bool timed_out = false;
  int signal = 0;
  int exit_status = 0;  // of a program that exited
};

// Runs argv with the script as its standard input in dir (which receives
// the files script, out and err) under the CPU limit and a wall-clock guard
// of three times it plus 5 s. A program that cannot be run ends the driver
// (tool names it in the message).
inline ScriptRun run_script(const char* tool, const std::string& dir, const std::vector<std::string>& argv,
                            const std::string& script, double timeout_s) {
  const std::string in_path = dir + "/script", out_path = dir + "/out", err_path = dir + "/err";
  std::ofstream(in_path) << script;
  int in = open(in_path.c_str(), O_RDONLY);
  int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0) {
    std::perror(dir.c_str());
    std::exit(2);
  }
  ChildSetup setup;
  setup.in_fd = in;
  setup.dir = dir;
  setup.wall_factor = 3;
  setup.wall_margin_s = 5;
  const ChildRun child = run_child(argv, out, err, timeout_s, setup);
  close(in);
  close(out);
  close(err);
  ScriptRun run;
  run.timed_out = child.timed_out;
  if (WIFEXITED(child.status)) {
    run.exit_status = WEXITSTATUS(child.status);
    if (run.exit_status >= 126) {
      std::fprintf(stderr, "%s: cannot run %s\n", tool, argv[0].c_str());
      std::exit(2);
    }
  }
  if (WIFSIGNALED(child.status)) {
    const int sig = WTERMSIG(child.status);
    if (sig == SIGXCPU || sig == SIGKILL)
      run.timed_out = true;
    else
      run.signal = sig;
  }
  run.out = read_file(out_path);
  run.err = read_file(err_path);
  return run;
}

// What a solver printed for a script given as a file argument, its CPU
// time and whether it ran past the CPU limit. stem names the temporary files.
struct ScriptOutput {
  std::string text;
  double cpu_s = 0;
  bool timed_out = false;
};

inline ScriptOutput output_of(const std::string& stem, const std::vector<std::string>& argv, const std::string& script,
                              double timeout_s) {
  const std::string in = child_temp_file(stem, script);
  const std::string out = child_temp_file(stem + "_out", "");
  int out_fd = open(out.c_str(), O_WRONLY | O_TRUNC);
  int err_fd = open("/dev/null", O_WRONLY);
  std::vector<std::string> args = argv;
  args.push_back(in);
  const ChildRun run = run_child(args, out_fd, err_fd, timeout_s);
  close(out_fd);
  close(err_fd);
  ScriptOutput o{read_file(out), run.cpu_s, run.timed_out};
  unlink(in.c_str());
  unlink(out.c_str());
  return o;
}

// The first line a solver printed for a script given as a file argument
// (sat, unsat, or what it gave instead; "timeout" past the CPU limit), and
// its CPU time. stem names the temporary files.
struct FirstLine {
  std::string text;
  double cpu_s = 0;
};

inline FirstLine first_line_of(const std::string& stem, const std::vector<std::string>& argv, const std::string& script,
                               double timeout_s) {
  const ScriptOutput o = output_of(stem, argv, script, timeout_s);
  return {o.timed_out ? "timeout" : o.text.substr(0, o.text.find('\n')), o.cpu_s};
}
