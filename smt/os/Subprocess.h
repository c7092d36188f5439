#pragma once
// The library's small operating-system layer: run a program as a child
// process (fork and exec of an argument vector, never a shell) with pipes on
// the standard streams selected, and thin wrappers over descriptor and
// stream calls.
#include <cstdio>

namespace qsol::os {

// The code that talks to the child: receives the parent's end of each
// selected pipe (-1 for a stream not piped) and owns them from then on.
class SubprocessCommunicateFunc {
public:
    virtual ~SubprocessCommunicateFunc();
    virtual int operator()(int stdin_fd, int stdout_fd, int stderr_fd) = 0;
};

enum StreamSelection { PIPE_STDIN = 1, PIPE_STDOUT = 2, PIPE_STDERR = 4 };

// Runs program with argv (null-terminated; argv[0] by convention the
// program) and envp (null: the caller's environment), calls communicate
// while the child runs, then waits for the child. The result is
// communicate's result when nonzero, otherwise the child's exit status;
// -1 when no child could be started or the child was killed by a signal.
// A program that cannot be executed ends the child with status 127.
// Writing to a child that has ended fails with EPIPE instead of raising
// SIGPIPE in the caller.
int run_subprocess(const char *program, char *const argv[], SubprocessCommunicateFunc &communicate, int streams,
                   char *const envp[]);

FILE *fdopen(int fd, const char *mode);
int close(int fd);
int fileno(FILE *stream);

} // namespace qsol::os
