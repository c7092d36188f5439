// Reading one command line: GNU readline with command-name completion when
// the input is a terminal, plain line input otherwise (with the prompt
// written directly to the process's standard output, the history character
// in it replaced by the next event number).
//
// A line is always taken whole: plain input reads byte by byte up to the
// line end whatever the buffer holds, so a line too long for the buffer (or
// one with a NUL byte, which would hide its tail from every string
// function) is consumed to its end and refused, never split into a head
// that runs and a tail that is read as the next command.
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

// The longest command line taken, in characters before its line end (which
// must fit the buffer too).
std::size_t longest_line(int size) { return static_cast<std::size_t>(size) - 2; }

void refuse_too_long(PellumEnv *env, int size, std::size_t length) {
  StreamMgr_print_error(cmd_streams(env),
                        "Command line refused: it holds %zu characters, more than the %zu a "
                        "command line may hold; nothing of it was executed.\n",
                        length, longest_line(size));
}

void refuse_nul(PellumEnv *env) {
  StreamMgr_print_error(cmd_streams(env),
                        "Command line refused: it holds a NUL character; "
                        "nothing of it was executed.\n");
}

CmdLineRead read_plain_line(PellumEnv *env, char *buffer, int size, std::FILE *in) {
  const std::size_t room = longest_line(size) + 1;  // the text and its line end
  std::size_t stored = 0;
  std::size_t length = 0;  // characters of the line, its line end excluded
  bool ended = false;
  bool nul = false;
  for (int c = std::getc(in); c != EOF; c = std::getc(in)) {
    if (stored < room) buffer[stored++] = static_cast<char>(c);
    if (c == '\n') {
      ended = true;
      break;
    }
    ++length;
    if (c == '\0') nul = true;
  }
  buffer[stored] = '\0';
  if (length == 0 && !ended) return CmdLineRead::kEnd;
  if (length > longest_line(size)) {
    buffer[0] = '\0';
    refuse_too_long(env, size, length);
    return CmdLineRead::kRefused;
  }
  if (nul) {
    buffer[0] = '\0';
    refuse_nul(env);
    return CmdLineRead::kRefused;
  }
  return CmdLineRead::kLine;
}

CmdLineRead read_terminal_line(PellumEnv *env, char *buffer, int size, const char *prompt) {
  g_completion_env = env;
  CString line;
  for (int tries = 0; line == nullptr; ++tries) {
    if (tries >= kMaxReadlineRetries || !isatty(fileno(stdin))) return CmdLineRead::kEnd;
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
  buffer[0] = '\0';
  if (text.size() > longest_line(size)) {
    refuse_too_long(env, size, text.size());
    return CmdLineRead::kRefused;
  }
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return CmdLineRead::kLine;
}

// Called by the line editor when a signal arrived while it waited for a
// key: after an interrupt the line being edited is dropped and an empty
// prompt follows on a new line, as interactive shells do (the interrupt
// itself belongs to no command).
int on_signal_while_editing() {
  if (!Cmd_interrupt_pending()) return 0;
  cmd_take_interrupt();
  rl_replace_line("", 0);
  rl_point = 0;
  rl_mark = 0;
  rl_crlf();
  rl_on_new_line();
  rl_redisplay();
  return 0;
}

} // namespace

void cmd_line_input_init() {
  rl_readline_name = "Pellum";
  rl_attempted_completion_function = completion;
  rl_signal_event_hook = on_signal_while_editing;
}

CmdLineRead cmd_read_command_line(PellumEnv *env, char *buffer, int size, std::FILE *in, const char *prompt) {
  if (buffer == nullptr || size < 3 || in == nullptr) return CmdLineRead::kEnd;
  cmd_service_sigusr1();
  const bool terminal = in == stdin && isatty(fileno(stdin));
  CmdLineRead result = CmdLineRead::kEnd;
  if (terminal) {
    result = read_terminal_line(env, buffer, size, prompt);
  } else {
    if (prompt != nullptr)
      print_prompt(env, prompt);
    result = read_plain_line(env, buffer, size, in);
  }
  // An interrupt typed while waiting for input belongs to no command.
  cmd_take_interrupt();
  return result;
}

char *Cmd_read_line(PellumEnv *env, char *buffer, int size, std::FILE *in, const char *prompt) {
  return cmd_read_command_line(env, buffer, size, in, prompt) == CmdLineRead::kEnd ? nullptr : buffer;
}
