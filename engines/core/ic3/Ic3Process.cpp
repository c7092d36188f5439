// Child processes of the IC3 glue (see Ic3Process.h).
#include "engines/core/ic3/Ic3Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// The private folder of a run, removed with everything the child left.
struct Folder {
  // Stays empty when the folder could not be made; the destructor then removes nothing.
  std::string path;
  Folder() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vantor_ic3_XXXXXX";
    // mkdtemp writes the final name over the X's in place, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) != nullptr) path = buf.data();
  }
  ~Folder() {
    if (path.empty()) return;
    // With an error code remove_all reports a failure there instead of throwing out of a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
};

void close_pair(int p[2]) {
  if (p[0] >= 0) close(p[0]);
  if (p[1] >= 0) close(p[1]);
}

}  // namespace

Ic3ChildResult ic3_run_child(const std::string& program, const std::vector<std::string>& args, Ic3ChildComm comm,
                             void* data, bool (*setup)(const std::string& folder, void* data),
                             void (*finish)(const std::string& folder, const Ic3ChildResult& result, void* data)) {
  Ic3ChildResult r;
  char resolved[PATH_MAX];
  // Resolved before the fork, because a relative path would mean something else after the child's
  // chdir.
  if (realpath(program.c_str(), resolved) == nullptr) {
    r.error = "cannot find '" + program + "'";
    return r;
  }
  Folder folder;
  if (folder.path.empty()) {
    r.error = "cannot make a private temporary folder";
    return r;
  }
  if (setup != nullptr && !setup(folder.path, data)) {
    r.error = "cannot write the working files";
    return r;
  }
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
    close_pair(in);
    close_pair(out);
    close_pair(err);
    r.error = "cannot make pipes";
    return r;
  }
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close_pair(in);
    close_pair(out);
    close_pair(err);
    r.error = "cannot start a process";
    return r;
  }
  if (pid == 0) {
    // The child leaves with _exit on failure: a normal return would run the destructor of `folder`
    // and delete it under the parent.
    if (chdir(folder.path.c_str()) != 0) _exit(126);
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // If the child kept its copy of in[1], it would never see the end of its own input.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    execv(resolved, argv.data());
    _exit(127);
  }
  // The child's ends are closed here too, else reading its output would never reach the end of the
  // stream.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Writing to a child that has ended must fail, not stop this process.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &old);
  r.started = true;
  // The streams are served before waiting: a child blocked on a full pipe would never exit, and
  // waitpid would hang.
  r.comm = comm(in[1], out[0], err[0], data);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  sigaction(SIGPIPE, &old, nullptr);
  if (WIFSIGNALED(wstatus)) {
    r.signaled = true;
    r.signal = WTERMSIG(wstatus);
  } else if (WIFEXITED(wstatus)) {
    r.status = WEXITSTATUS(wstatus);
  }
  // The folder still exists here; it is removed when this function returns.
  if (finish != nullptr) finish(folder.path, r, data);
  return r;
}

int ic3_child_drain(int in_fd, int out_fd, int err_fd, void*) {
  close(in_fd);
  std::vector<pollfd> fds{{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  char buf[4096];
  while (!fds.empty()) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Going backwards, erasing an entry moves just those already visited.
    for (std::size_t i = fds.size(); i-- > 0;) {
      if (fds[i].revents == 0) continue;
      // Both the end of the stream (0) and a read error (negative) retire the descriptor.
      if (read(fds[i].fd, buf, sizeof buf) <= 0) {
        close(fds[i].fd);
        fds.erase(fds.begin() + static_cast<long>(i));
      }
    }
  }
  for (const pollfd& p : fds) close(p.fd);
  return 0;
}

std::string ic3_child_end_text(const Ic3ChildResult& r) {
  // The order matters: `status` means something only once the child has started and was not ended
  // by a signal.
  if (!r.started) return r.error;
  if (r.signaled) return "ended by signal " + std::to_string(r.signal);
  if (r.status == 127) return "could not be executed";
  if (r.comm == -1) return "broken protocol (exit status " + std::to_string(r.status) + ")";
  if (r.comm == 0 && r.status == 0) return "no verdict announced";
  return "exit status " + std::to_string(r.status);
}

bool ic3_child_answered(const Ic3ChildResult& r) { return r.started && !r.signaled && r.comm == 1 && r.status == 0; }

int ic3_child_run_code(const Ic3ChildResult& r) {
  // A child that exits with 0 but announced nothing gives 0 here, so success has to be judged with
  // ic3_child_answered.
  if (!r.started || r.signaled || r.comm == -1) return -1;
  return r.status;
}
