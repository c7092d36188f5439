// Child processes through fork and exec with pipes on the standard streams.
#include "smt/os/Subprocess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace qsol::os {

// Starts a program with pipes on the selected standard streams, lets the caller's functor talk to
// it, and waits for it to end. run_subprocess creates the pipes before the fork so that both
// processes share them, then each side keeps only its own ends. The functor runs with SIGPIPE
// ignored, and its nonzero result takes precedence over the child's exit status.
SubprocessCommunicateFunc::~SubprocessCommunicateFunc() = default;

namespace {

// SIGPIPE ignored while the caller talks to the child, restored after.
class IgnoreSigpipe {
public:
    IgnoreSigpipe()
    {
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        // Records whether saved_ was filled, so that the destructor never installs an unsaved
        // handler.
        ok_ = sigaction(SIGPIPE, &ign, &saved_) == 0;
    }
    ~IgnoreSigpipe()
    {
        if (ok_) {
            sigaction(SIGPIPE, &saved_, nullptr);
        }
    }
    IgnoreSigpipe(const IgnoreSigpipe &) = delete;
    IgnoreSigpipe &operator=(const IgnoreSigpipe &) = delete;

private:
    struct sigaction saved_ {};
    bool ok_ = false;
};

void close_all(const std::vector<int> &fds)
{
    for (int fd : fds) {
        ::close(fd);
    }
}

} // namespace

int run_subprocess(const char *program, char *const argv[], SubprocessCommunicateFunc &communicate, int streams,
                   char *const envp[])
{
    if (!program || !argv) {
        return -1;
    }
    static const int selection[3] = {PIPE_STDIN, PIPE_STDOUT, PIPE_STDERR};
    int pipes[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
    std::vector<int> opened;
    for (int i = 0; i < 3; ++i) {
        if ((streams & selection[i]) == 0) {
            continue;
        }
        // Without close-on-exec the child would keep the write end of its own stdin and never see
        // end of file there.
        if (::pipe2(pipes[i], O_CLOEXEC) != 0) {
            close_all(opened);
            return -1;
        }
        opened.push_back(pipes[i][0]);
        opened.push_back(pipes[i][1]);
    }
    pid_t pid = ::fork();
    if (pid < 0) {
        close_all(opened);
        return -1;
    }
    if (pid == 0) {
        // The child: its ends become the standard streams (dup2 clears the
        // close-on-exec flag of the copy); every pipe descriptor itself is
        // closed by the exec.
        for (int i = 0; i < 3; ++i) {
            // A stream that was not selected stays the one inherited from the caller.
            if ((streams & selection[i]) == 0) {
                continue;
            }
            int child_end = i == 0 ? pipes[i][0] : pipes[i][1];
            if (::dup2(child_end, i) < 0) {
                ::_exit(127);
            }
        }
        if (envp) {
            ::execve(program, argv, envp);
        } else {
            ::execv(program, argv);
        }
        ::_exit(127);
    }
    int parent_end[3] = {-1, -1, -1};
    for (int i = 0; i < 3; ++i) {
        // The parent must drop the child's ends: while it held the write end of the stdout pipe,
        // reading that pipe would never reach end of file.
        if ((streams & selection[i]) == 0) {
            continue;
        }
        ::close(i == 0 ? pipes[i][0] : pipes[i][1]);
        parent_end[i] = i == 0 ? pipes[i][1] : pipes[i][0];
    }
    int result;
    {
        // Installed after the fork, because an ignored signal stays ignored across exec and the
        // child would inherit it.
        IgnoreSigpipe guard;
        result = communicate(parent_end[0], parent_end[1], parent_end[2]);
    }
    int status = 0;
    pid_t waited;
    // A signal handler in the caller can interrupt the wait, which is then repeated.
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (result != 0) {
        return result;
    }
    if (waited < 0) {
        return 0;
    }
    if (WIFSIGNALED(status)) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 0;
}

FILE *fdopen(int fd, const char *mode) { return ::fdopen(fd, mode); }

// The global qualifier is needed; an unqualified call would find this function and recurse.
int close(int fd) { return ::close(fd); }

int fileno(FILE *stream) { return stream ? ::fileno(stream) : -1; }

} // namespace qsol::os
