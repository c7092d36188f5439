// Files and output redirection for commands: opening a script or data file
// along the search path (option open_path, then the library directory),
// opening an output file, piping output through the pager ($PAGER or
// "more"), and switching the stream manager's output stream to them and back.
// While a pager pipe is open SIGPIPE is ignored, so quitting the pager early
// does not end the process.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cinit/ToolIdentity.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/cmd/cmdInt.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"

namespace {

std::FILE *g_history_file = nullptr;

// SIGPIPE disposition saved while pager pipes are open.
int g_open_pagers = 0;
struct sigaction g_saved_sigpipe;

// The buffers of the redirected outputs open, released once their stream
// is closed. A stream still open when the process exits is flushed before
// its buffer goes: the C library flushes the open streams only after the
// static objects are destroyed.
struct RedirectionBuffers {
  std::map<std::FILE *, std::unique_ptr<char[]>> buffers;
  ~RedirectionBuffers() { std::fflush(nullptr); }
};
RedirectionBuffers g_redirection;
auto &g_redirection_buffers = g_redirection.buffers;

// The buffer of a redirected stream about to be closed (empty for another
// stream), to be released after it.
std::unique_ptr<char[]> take_redirection_buffer(std::FILE *stream) {
  auto node = g_redirection_buffers.extract(stream);
  return node.empty() ? nullptr : std::move(node.mapped());
}

bool mode_allows(const char *path, const char *mode) {
  int how = R_OK;
  if (mode[0] == 'w' || mode[0] == 'a')
    how = W_OK;
  return access(path, how) == 0;
}

} // namespace

char *cmd_file_search(const char *name, const char *path, const char *mode) {
  if (name == nullptr)
    return nullptr;
  if (name[0] == '/' || path == nullptr) {
    CString expanded(Utils_tilde_expand(name));
    return mode_allows(expanded.get(), mode) ? expanded.release() : nullptr;
  }
  const std::string dirs = path;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t end = dirs.find(':', pos);
    const std::string dir =
        dirs.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    const std::string candidate =
        (dir.empty() || dir == ".") ? std::string(name) : dir + "/" + name;
    CString expanded(Utils_tilde_expand(candidate.c_str()));
    if (mode_allows(expanded.get(), mode)) return expanded.release();
    if (end == std::string::npos)
      return nullptr;
    pos = end + 1;
  }
}

std::FILE *Cmd_file_open(PellumEnv *env, const char *name, const char *mode, char **resolved,
                         bool silent) {
  if (resolved != nullptr)
    *resolved = nullptr;
  if (name == nullptr || mode == nullptr)
    return nullptr;
  std::FILE *file = nullptr;
  CString real;
  if (std::strcmp(name, "-") == 0) {
    const bool writing = std::strcmp(mode, "w") == 0;
    file = writing ? stdout : stdin;
    real.reset(Utils_str_dup(writing ? "stdout" : "stdin"));
  } else {
    OptsHandler *opts = cmd_opts(env);
    const char *open_path = OptsHandler_is_option_registered(opts, OPT_OPEN_PATH)
                                ? OptsHandler_get_string_option_value(opts, OPT_OPEN_PATH)
                                : nullptr;
    if (std::strcmp(mode, "r") == 0 && open_path != nullptr) {
      const CString library(PellumCore_get_library_path());
      const std::string path = std::string(open_path) + ":" + (library != nullptr ? library.get() : "");
      real.reset(cmd_file_search(name, path.c_str(), "r"));
    }
    if (real == nullptr) real.reset(Utils_tilde_expand(name));
    file = mode[0] == 'r' ? Utils_open_input_file(real.get(), mode) : std::fopen(real.get(), mode);
    if (file == nullptr && !silent) {
      StreamMgr_print_error(cmd_streams(env), "%s: %s\n", real.get(), std::strerror(errno));
    }
  }
  if (resolved != nullptr) *resolved = real.release();
  return file;
}

std::FILE *CmdOpenFile(PellumEnv *env, const char *name) {
  StreamMgr *streams = cmd_streams(env);
  if (name == nullptr) {
    StreamMgr_print_error(streams, "CmdOpenFile: file name is NULL\n");
    return nullptr;
  }
  std::FILE *file = std::fopen(name, "w");
  if (file == nullptr)
    StreamMgr_print_error(streams, "Unable to open file \"%s\".\n", name);
  return file;
}

std::FILE *Cmd_open_pager(PellumEnv *env) {
  const char *pager = std::getenv("PAGER");
  const char *command = pager != nullptr ? pager : "more";
  // Flush what was printed before, so it is not written after the pager's text.
  StreamMgr_flush_streams(cmd_streams(env));
  std::fflush(nullptr);
  if (g_open_pagers == 0) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &g_saved_sigpipe);
  }
  std::FILE *pipe = popen(command, "w");
  if (pipe == nullptr) {
    if (g_open_pagers == 0)
      sigaction(SIGPIPE, &g_saved_sigpipe, nullptr);
    StreamMgr_print_error(cmd_streams(env), "Unable to open pipe with \"%s\".\n", command);
    return nullptr;
  }
  ++g_open_pagers;
  return pipe;
}

void Cmd_close_pager(std::FILE *pipe) {
  if (pipe == nullptr)
    return;
  const std::unique_ptr<char[]> buffer = take_redirection_buffer(pipe);
  pclose(pipe);
  if (g_open_pagers > 0 && --g_open_pagers == 0)
    sigaction(SIGPIPE, &g_saved_sigpipe, nullptr);
}

void Cmd_close_file(std::FILE *file) {
  if (file == nullptr)
    return;
  std::fflush(file);
  if (file != stdout && file != stderr) {
    const std::unique_ptr<char[]> buffer = take_redirection_buffer(file);
    std::fclose(file);
  }
}

namespace {

// A command's output redirected to a file or the pager is line-buffered,
// as the standard output is: what a long command prints is there while it
// runs. The buffer holds a block of many lines written at once (a
// counterexample's state, say) in one piece, where one of the default size
// cut it into a write per few kilobytes.
constexpr std::size_t kRedirectionBuffer = std::size_t{1} << 16;

std::FILE *open_redirection(PellumEnv *env, const char *file_name) {
  std::FILE *out = file_name != nullptr ? CmdOpenFile(env, file_name) : Cmd_open_pager(env);
  if (out == nullptr) return nullptr;
  // The C library takes the size only with a buffer given.
  std::unique_ptr<char[]> &buffer = g_redirection_buffers[out];
  buffer = std::make_unique<char[]>(kRedirectionBuffer);
  std::setvbuf(out, buffer.get(), _IOLBF, kRedirectionBuffer);
  return out;
}

} // namespace

int Cmd_redirect_output(PellumEnv *env, const char *file_name, std::FILE **prev) {
  std::FILE *out = open_redirection(env, file_name);
  if (out == nullptr)
    return 1;
  StreamMgr *streams = cmd_streams(env);
  *prev = StreamMgr_release_output_stream(streams);
  StreamMgr_set_output_stream(streams, out);
  return 0;
}

int Cmd_open_output(PellumEnv *env, const char *file_name, std::FILE **stream) {
  std::FILE *out = open_redirection(env, file_name);
  *stream = out;
  if (out == nullptr)
    return 0;
  StreamMgr *streams = cmd_streams(env);
  StreamMgr_release_output_stream(streams);
  StreamMgr_set_output_stream(streams, out);
  return 5;
}

void Cmd_close_output(PellumEnv *env, const char *file_name, std::FILE *prev) {
  StreamMgr *streams = cmd_streams(env);
  std::FILE *redirected = StreamMgr_release_output_stream(streams);
  if (file_name != nullptr) {
    Cmd_close_file(redirected);
  } else {
    Cmd_close_pager(redirected);
  }
  StreamMgr_set_output_stream(streams, prev);
}

// --- history file -----------------------------------------------------------------

std::FILE *Cmd_get_history_file() { return g_history_file; }

void Cmd_set_history_file(std::FILE *file) { g_history_file = file; }

void Cmd_close_history_file() {
  if (g_history_file != nullptr && g_history_file != stdout && g_history_file != stderr) {
    std::fclose(g_history_file);
  }
  g_history_file = nullptr;
}
