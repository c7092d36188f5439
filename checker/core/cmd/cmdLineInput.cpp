// Reading one command line: GNU readline with command-name completion when
// the input is a terminal, plain line input otherwise (with the prompt
// written directly to the process's standard output, the history character
// in it replaced by the next event number).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <readline/history.h>
#include <readline/readline.h>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/cmd/cmdInt.h"
#include "checker/core/cmd/cmdSignals.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// The environment whose command table completion uses.
PellumEnv *g_completion_env = nullptr;

// Bound on consecutive ends of input from readline before giving up (the
// terminal may be gone for good).
constexpr int kMaxReadlineRetries = 64;

char *completion_generator(const char *text, int state) {
  static std::vector<std::string> candidates;
  static std::size_t next = 0;
  if (state == 0) {
    candidates = g_completion_env != nullptr ? cmd_completion_candidates(g_completion_env, text)
                                             : std::vector<std::string>();
    next = 0;
  }
  if (next >= candidates.size())
    return nullptr;
  return strdup(candidates[next++].c_str());
}

char **completion(const char *text, int start, int) {
  if (start != 0)
    return nullptr; // file-name completion for the other words
  return rl_completion_matches(text, completion_generator);
}

char history_char_of(PellumEnv *env) {
  const auto stored =
      reinterpret_cast<std::intptr_t>(PellumEnv_get_value(env, CMD_HISTORY_CHAR_KEY));
  return stored != 0 ? static_cast<char>(stored) : '%';
}

void print_prompt(PellumEnv *env, const char *prompt) {
  StreamMgr *streams = cmd_streams(env);
  StreamMgr_flush_streams(streams);
  std::fflush(stdout);
  const char h = history_char_of(env);
  std::string text;
  for (const char *p = prompt; *p != '\0'; ++p) {
    if (*p == h) {
      char number[256];
      std::snprintf(number, sizeof number, "%d", Cmd_history_size(env) + 1);
      text += number;
    } else {
      text += *p;
    }
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(1, text.data() + done, text.size() - done);
    if (n <= 0)
      break;
    done += static_cast<std::size_t>(n);
  }
  StreamMgr_flush_streams(streams);
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

char *read_terminal_line(PellumEnv *env, char *buffer, int size, const char *prompt) {
  g_completion_env = env;
  CString line;
  for (int tries = 0; line == nullptr; ++tries) {
    if (tries >= kMaxReadlineRetries || !isatty(fileno(stdin)))
      return nullptr;
    line.reset(readline(prompt != nullptr ? prompt : ""));
  }
  const char *begin = line.get();
  while (is_blank(*begin))
    ++begin;
  const char *end = begin + std::strlen(begin);
  while (end > begin && is_blank(end[-1]))
    --end;
  std::string text(begin, end);
  if (!text.empty())
    add_history(text.c_str());
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return buffer;
}

} // namespace

void cmd_line_input_init() {
  rl_readline_name = "Pellum";
  rl_attempted_completion_function = completion;
}

char *Cmd_read_line(PellumEnv *env, char *buffer, int size, std::FILE *in, const char *prompt) {
  if (buffer == nullptr || size < 2 || in == nullptr)
    return nullptr;
  cmd_service_sigusr1();
  const bool terminal = in == stdin && isatty(fileno(stdin));
  char *line = nullptr;
  if (terminal) {
    line = read_terminal_line(env, buffer, size, prompt);
  } else {
    if (prompt != nullptr)
      print_prompt(env, prompt);
    line = std::fgets(buffer, size, in);
  }
  // An interrupt typed while waiting for input belongs to no command.
  cmd_take_interrupt();
  return line;
}
