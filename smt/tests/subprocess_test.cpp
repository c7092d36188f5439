// Child processes: pipes on the selected streams, results and exit
// statuses, programs that cannot start, children that die early.
#include "smt/api/qsol_os.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Runs real programs through qsol_subprocess_run and checks both what the callback saw and what
// the call returned. A test prepares a Seen, run turns the arguments into a C vector, and talk,
// called back with that Seen, feeds the child, collects its output and closes the descriptors it
// was given. The stream argument is a bit mask: 1 selects the child's input, 2 its output and 4
// its error stream.
struct Seen {
    // Starts at 0, so finding -1 later proves that the callback ran and was given no descriptor
    // for that stream.
    int fds[3] = {0, 0, 0};
    std::string out, err;
    int write_errno = 0;
    int result = 0;
    std::string input;
    bool flood = false;
};

// Reads at most limit bytes from fd, then closes it.
std::string read_bounded(int fd, std::size_t limit)
{
    std::string text;
    char buf[256];
    ssize_t n;
    // A read of 0 means the child's end is closed; an error also ends the loop and keeps the text
    // gathered so far.
    while (text.size() < limit && (n = ::read(fd, buf, sizeof buf)) > 0) {
        text.append(buf, static_cast<std::size_t>(n));
    }
    qsol_close_fd(fd);
    return text;
}

// Input is written and closed before any output is read. A child such as cat runs until its input
// ends, so with the descriptor still open the read would wait forever.
int talk(int in, int out, int err, void *data)
{
    auto *s = static_cast<Seen *>(data);
    s->fds[0] = in;
    s->fds[1] = out;
    s->fds[2] = err;
    if (in >= 0) {
        if (s->flood) {
            std::string block(1 << 16, 'x');
            // 64 blocks of 65536 bytes make 4 MiB, more than a pipe buffers by default, so a child
            // that never reads cannot go unnoticed.
            for (int i = 0; i < 64; ++i) {
                if (::write(in, block.data(), block.size()) < 0) {
                    s->write_errno = errno;
                    break;
                }
            }
        } else if (!s->input.empty()) {
            FILE *f = qsol_fdopen(in, "w");
            fputs(s->input.c_str(), f);
            // Closing the stream closes its descriptor as well; in is then set to -1 so that it is
            // not closed a second time below.
            fclose(f);
            in = -1;
        }
        if (in >= 0) {
            qsol_close_fd(in);
        }
    }
    if (out >= 0) {
        s->out = read_bounded(out, 1 << 20);
    }
    if (err >= 0) {
        s->err = read_bounded(err, 1 << 20);
    }
    return s->result;
}

// The vector holds pointers into the strings of args, which is a by-value parameter and so lives
// until the call returns. The closing null pointer marks the end, as exec expects.
int run(std::vector<std::string> args, int streams, Seen &s, char *const envp[] = nullptr)
{
    std::vector<char *> argv;
    for (std::string &a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    return qsol_subprocess_run(argv[0], argv.data(), talk, &s, streams, envp);
}

TEST(Subprocess, PipesReachTheChildsStandardStreams)
{
    Seen s;
    s.input = "hello child\n";
    EXPECT_EQ(run({"/bin/cat"}, 7, s), 0);
    EXPECT_EQ(s.out, "hello child\n");
    EXPECT_EQ(s.err, "");
    EXPECT_TRUE(s.fds[0] >= 0 && s.fds[1] >= 0 && s.fds[2] >= 0);
    EXPECT_TRUE(s.fds[0] != s.fds[1] && s.fds[1] != s.fds[2] && s.fds[0] != s.fds[2]);

    Seen e;
    EXPECT_EQ(run({"/bin/sh", "-c", "echo oops >&2; exit 3"}, 4, e), 3);
    EXPECT_EQ(e.err, "oops\n");
    EXPECT_EQ(e.fds[0], -1);
    EXPECT_EQ(e.fds[1], -1);

    // The environment vector replaces the caller's environment.
    Seen v;
    char var[] = "QSOL_TEST_VALUE=42";
    char *envp[] = {var, nullptr};
    EXPECT_EQ(run({"/bin/sh", "-c", "echo $QSOL_TEST_VALUE"}, 2, v, envp), 0);
    EXPECT_EQ(v.out, "42\n");
}

TEST(Subprocess, ResultsAndExitStatuses)
{
    // A nonzero callback result is expected back as it is; otherwise the exit status counts, with
    // 127 for a program that cannot start and -1 for one killed by a signal.
    struct Case {
        std::vector<std::string> args;
        int callback_result;
        int expected;
    };
    std::vector<Case> cases = {
        {{"/bin/true"}, 0, 0},
        {{"/bin/false"}, 0, 1},
        {{"/bin/false"}, 5, 5},      // the callback's nonzero result wins
        {{"/nonexistent/program"}, 0, 127},
        {{"/bin/sh", "-c", "kill -9 $$"}, 0, -1}, // killed: an error, not a success
    };
    for (const Case &c : cases) {
        Seen s;
        s.result = c.callback_result;
        EXPECT_EQ(run(c.args, 0, s), c.expected) << c.args[0];
        EXPECT_EQ(s.fds[0], -1);
        EXPECT_EQ(s.fds[1], -1);
        EXPECT_EQ(s.fds[2], -1);
    }
}

// The child exits without reading, so the flood hits a broken pipe. By default SIGPIPE would end
// the test process; seeing EPIPE shows that write returned instead.
TEST(Subprocess, AChildThatEndsEarlyIsAnErrorNotASignal)
{
    Seen s;
    s.flood = true;
    EXPECT_EQ(run({"/bin/true"}, 1, s), 0);
    EXPECT_EQ(s.write_errno, EPIPE);
}

TEST(Subprocess, StreamWrappers)
{
    EXPECT_EQ(qsol_fileno(nullptr), -1);
    EXPECT_EQ(qsol_fileno(stdin), 0);
    EXPECT_EQ(qsol_close_fd(-1), -1);
    EXPECT_EQ(qsol_fdopen(-1, "r"), nullptr);
}

} // namespace
