// Child processes of the IC3 glue: an external engine is started from an
// argument vector (never through a shell), with its standard streams piped,
// in a private temporary folder made for the run and removed afterwards, so
// that working files of other runs are never read. How the child ended is
// reported in full: an end by a signal or an unexpected status is an error
// for the callers, never a verdict.
#pragma once

#include <string>
#include <vector>

struct Ic3ChildResult {
  bool started = false;   // false: no folder, pipe or process could be made
  bool signaled = false;  // ended by a signal (number in `signal`)
  int signal = 0;
  int status = -1;        // exit status when not signaled (127: not executable)
  int comm = 0;           // the communication function's result
  std::string error;      // why it did not start
};

// Talks to the child: its standard input (write end), output and error
// (read ends); owns the descriptors.
typedef int (*Ic3ChildComm)(int in_fd, int out_fd, int err_fd, void* data);

// Runs `program` (made absolute first) with the arguments (the program's
// own name first) in a new private folder; `setup` may write working files
// into that folder before the child starts, `finish` read what the child
// left there once it has ended (null: none).
Ic3ChildResult ic3_run_child(const std::string& program, const std::vector<std::string>& args, Ic3ChildComm comm,
                             void* data, bool (*setup)(const std::string& folder, void* data) = nullptr,
                             void (*finish)(const std::string& folder, const Ic3ChildResult& result,
                                            void* data) = nullptr);

// A communication function that only reads the child's output and error
// streams to their ends (and gives it no input).
int ic3_child_drain(int in_fd, int out_fd, int err_fd, void* data);

// A readable account of how the child ended ("exit status 3", "signal 9",
// "no verdict announced" when it exited 0 without a verdict).
std::string ic3_child_end_text(const Ic3ChildResult& r);

// Whether a portfolio child answered: it announced a verdict (the
// communication function's result is 1) and exited with status 0.
bool ic3_child_answered(const Ic3ChildResult& r);
// The run result a failed portfolio run reports: -1 when it could not start,
// was killed or broke the protocol, else its exit status.
int ic3_child_run_code(const Ic3ChildResult& r);
