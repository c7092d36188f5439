// Execution of command lines. A line holds commands separated by ";" and may
// end in a "#" comment. For each command: an optional shell escape, splitting
// into words (double and single quotes group, white space is normalised),
// alias expansion, "$name" substitution of option values, then dispatch of
// the handler under an error catch point so that an error below a command
// makes only that command fail. The line stops at the first non-zero result.
#include <sys/wait.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/cmd/cmdInt.h"
#include "checker/core/cmd/cmdSignals.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NearestNames.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// The shell-escape character: the last one found in the option shell_char.
char g_shell_char = '!';

// Bound on the nesting of "$" references whose values refer to others.
constexpr int kMaxSubstitutionDepth = 32;

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

const char *skip_space(const char *p) {
  while (*p != '\0' && is_space(*p))
    ++p;
  return p;
}

bool ends_word(char c) { return c == '#' || c == ';' || is_space(c); }

// The scanned characters of a word with the quote characters removed and
// white space normalised.
std::string build_word(const char *begin, const char *end) {
  std::string out;
  bool single = false;
  bool dbl = false;
  for (const char *p = begin; p < end; ++p) {
    const char c = *p;
    if (c == '"' && !single) {
      dbl = !dbl;
    } else if (c == '\'' && !dbl) {
      single = !single;
    } else if (is_space(c)) {
      if (!out.empty() && out.back() != ' ')
        out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

void update_shell_char(PellumEnv *env) {
  OptsHandler *opts = cmd_opts(env);
  if (!OptsHandler_is_option_registered(opts, OPT_SHELL_CHAR))
    return;
  const CString value(OptsHandler_get_option_value(opts, OPT_SHELL_CHAR));
  if (value != nullptr && value.get()[0] != '\0') g_shell_char = value.get()[0];
}

int run_shell_escape(PellumEnv *env, const char *command) {
  // What was printed before must come out before the shell's own output.
  StreamMgr_flush_streams(cmd_streams(env));
  std::fflush(nullptr);
  const int status = std::system(command);
  if (status == -1)
    return CMD_FAILURE; // the shell could not be started
  if (WIFEXITED(status))
    return WEXITSTATUS(status);
  return CMD_FAILURE;
}

std::string substitute(PellumEnv *env, const std::string &word, int depth) {
  OptsHandler *opts = cmd_opts(env);
  std::string out;
  std::size_t i = 0;
  while (i < word.size()) {
    if (word[i] != '$') {
      out += word[i++];
      continue;
    }
    std::size_t j = i + 1;
    while (j < word.size() && word[j] != ':' && word[j] != '/') {
      if (word[j] == '$') {
        StreamMgr_print_error(cmd_streams(env),
                              "Cannot have nested $ signs, not found termination\n");
        return out + word.substr(i);
      }
      ++j;
    }
    const std::string name = word.substr(i + 1, j - i - 1);
    i = j;
    if (name.empty())
      continue; // a lone "$" is dropped
    if (!OptsHandler_is_option_registered(opts, name.c_str())) {
      out += '$';
      out += name;
      continue;
    }
    const CString value(OptsHandler_get_option_value(opts, name.c_str()));
    std::string text = value != nullptr ? value.get() : "NULL";
    if (text.find('$') != std::string::npos) {
      if (depth >= kMaxSubstitutionDepth) {
        StreamMgr_print_error(cmd_streams(env),
                              "Too many nested references while substituting $%s\n", name.c_str());
        return out + "$" + name + word.substr(i);
      }
      text = substitute(env, text, depth + 1);
    }
    out += text;
  }
  return out;
}

} // namespace

const char *Cmd_split_line(PellumEnv *env, const char *line, CmdWords *words) {
  words->clear();
  const char *p = line;
  for (;;) {
    p = skip_space(p);
    if (*p == '\0')
      return p;
    const char *start = p;
    bool single = false;
    bool dbl = false;
    while (*p != '\0') {
      const char c = *p;
      if (!single && !dbl && ends_word(c))
        break;
      if (c == '"' && !single) {
        dbl = !dbl;
      } else if (c == '\'' && !dbl) {
        const bool literal_f_quote = !single && p > start && p[-1] == 'f';
        if (!literal_f_quote)
          single = !single;
      }
      ++p;
    }
    if (single || dbl)
      StreamMgr_print_error(cmd_streams(env), "ignoring unbalanced quote ...\n");
    if (p == start) {
      // The command ends at a ";" or a comment.
      if (*p == ';')
        return p + 1;
      return p + std::strlen(p);
    }
    words->push_back(build_word(start, p));
  }
}

std::string Cmd_substitute_variables(PellumEnv *env, const std::string &word) {
  return substitute(env, word, 0);
}

namespace {

// After an unknown command: the commands (and aliases) it is probably a
// slip for, and where the list of all commands is (nothing when no command
// is near).
void print_nearest_commands(PellumEnv *env, const std::string &word) {
  std::vector<std::string> names;
  for (const auto &entry : cmd_command_table(env)->commands) names.push_back(entry.first);
  for (const auto &entry : cmd_alias_table(env)->aliases) names.push_back(entry.first);
  const std::vector<std::string> nearest = Utils_nearest_names(word, names);
  if (nearest.empty()) return;
  StreamMgr_print_error(cmd_streams(env), "Did you mean %s? (\"help\" lists every command)\n",
                        Utils_join_alternatives(nearest).c_str());
}

}  // namespace

int Cmd_dispatch(PellumEnv *env, const CmdWords &words) {
  if (words.empty())
    return CMD_OK;
  const CommandDescr *descr = Cmd_command_lookup(env, words[0].c_str());
  if (descr == nullptr) {
    StreamMgr_print_error(cmd_streams(env), "unknown command '%s'\n", words[0].c_str());
    print_nearest_commands(env, words[0]);
    return CMD_FAILURE;
  }
  // The descriptor may be replaced while the command runs (reset).
  const CommandHandler handler = descr->handler;
  const bool reentrant = descr->reentrant;

  const bool interactive = cmd_is_interactive(env);
  if (interactive)
    cmd_sigint_catch(env);
  cmd_service_sigusr1();

  std::vector<const char *> argv;
  argv.reserve(words.size() + 1);
  for (const std::string &w : words)
    argv.push_back(w.c_str());
  argv.push_back(nullptr);

  int result = CMD_FAILURE;
  ErrorMgr *errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  const bool completed = ErrorMgr_catch(errmgr, [&] {
    PellumEnv_set_flag(env, CMD_FLAG_REENTRANT, reentrant);
    result = handler(env, static_cast<int>(words.size()), argv.data());
    PellumEnv_set_flag(env, CMD_FLAG_REENTRANT, true);

    OptsHandler *opts = cmd_opts(env);
    if (result == CMD_OK && !PellumEnv_get_flag(env, CMD_FLAG_AUTOEXEC) &&
        OptsHandler_is_option_registered(opts, OPT_AUTOEXEC)) {
      const CString line(OptsHandler_get_option_value(opts, OPT_AUTOEXEC));
      PellumEnv_set_flag(env, CMD_FLAG_AUTOEXEC, true);
      result = Cmd_execute_line(env, line.get());
      PellumEnv_set_flag(env, CMD_FLAG_AUTOEXEC, false);
    }
  });
  if (!completed) {
    result = CMD_FAILURE;
    PellumEnv_set_flag(env, CMD_FLAG_REENTRANT, true);
    PellumEnv_set_flag(env, CMD_FLAG_AUTOEXEC, false);
  }
  if (const int interrupt = cmd_take_interrupt(); interrupt != 0) {
    // Interrupted: the command fails; one that did not stop at a check point
    // reports the interrupt now.
    if (interrupt == 1) cmd_report_interrupt(env);
    result = CMD_FAILURE;
  }
  if (interactive)
    cmd_sigint_ignore();
  cmd_service_sigusr1();
  // What a finished command printed reaches its file even when the process
  // is killed later (a time limit, a long command after it).
  StreamMgr_flush_streams(cmd_streams(env));
  return result;
}

int Cmd_execute_line(PellumEnv *env, const char *line) {
  if (line == nullptr)
    return CMD_OK;
  int result = CMD_OK;
  const char *p = line;
  do {
    if (cmd_is_interactive(env))
      cmd_sigint_ignore();
    p = skip_space(p);
    update_shell_char(env);
    if (*p != '\0' && *p == g_shell_char)
      return run_shell_escape(env, p + 1);

    CmdWords words;
    p = Cmd_split_line(env, p, &words);
    int counter = 0;
    const int status = Cmd_expand_alias(env, &words, &counter);
    if (status != 0)
      return status;
    for (std::string &w : words) {
      if (w.find('$') != std::string::npos)
        w = Cmd_substitute_variables(env, w);
    }
    result = Cmd_dispatch(env, words);
  } while (result == CMD_OK && *p != '\0');
  return result;
}

int Cmd_execute_line_guarded(PellumEnv *env, const char *line) {
  int result = CMD_FAILURE;
  ErrorMgr *errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  if (!ErrorMgr_catch(errmgr, [&] { result = Cmd_execute_line(env, line); }))
    return CMD_FAILURE;
  return result;
}
