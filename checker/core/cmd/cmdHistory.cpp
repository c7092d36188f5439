// csh-like history substitution of command lines.
//
// With h the history character ("%" unless the user variable history_char
// names another): "hh" the last event, "h$" its last word to the end, "h*"
// its words from the second on, "h:k" its word k, "h-k" the event k places
// back, "hk" event k, "hprefix" the most recent event beginning with prefix;
// "\h" is a literal h; a line "^old^new" repeats the last event with the
// first occurrence of old replaced by new.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/cmd/cmdInt.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Size of the substitution result buffer and of a word selector's result.
constexpr std::size_t kSubstitutionBufferSize = 65536;
constexpr std::size_t kWordBufferSize = 128;

std::string g_substitution; // result of the last substitution
std::string g_word;         // result of the last word selector

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == ';'; }

char history_char(PellumEnv *env) {
  OptsHandler *opts = cmd_opts(env);
  if (OptsHandler_is_option_registered(opts, OPT_HISTORY_CHAR)) {
    const CString value(OptsHandler_get_option_value(opts, OPT_HISTORY_CHAR));
    if (value != nullptr && value.get()[0] != '\0') {
      const auto code = static_cast<std::intptr_t>(static_cast<unsigned char>(value.get()[0]));
      PellumEnv_set_value(env, CMD_HISTORY_CHAR_KEY, reinterpret_cast<void *>(code));
    }
  }
  const auto stored =
      reinterpret_cast<std::intptr_t>(PellumEnv_get_value(env, CMD_HISTORY_CHAR_KEY));
  return stored != 0 ? static_cast<char>(stored) : '%';
}

// Reads a decimal number at p (none: 0); p moves past it.
int read_number(const char *&p, bool *had_digits) {
  int k = 0;
  *had_digits = false;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    *had_digits = true;
    if (k < 100000000)
      k = k * 10 + (*p - '0');
    ++p;
  }
  return k;
}

bool fail(PellumEnv *env, const char *fmt, int n) {
  StreamMgr_print_error(cmd_streams(env), fmt, n);
  return false;
}

// Appends the text selected by the reference at p (just after h) to out;
// p moves past the reference. False after a failure (message printed).
bool substitute_reference(PellumEnv *env, char h, const char *&p, std::string *out) {
  const CmdHistory *hist = cmd_history(env);
  const int n = static_cast<int>(hist->lines.size());
  const std::string &last = hist->lines.back();
  const char c = *p;
  if (c == h) {
    ++p;
    *out += last;
    return true;
  }
  if (c == '$' || c == '*') {
    ++p;
    const char *w = Cmd_history_word(last.c_str(), c == '$' ? -1 : -2);
    if (w != nullptr)
      *out += w;
    return true;
  }
  bool digits = false;
  if (c == ':') {
    ++p;
    const int k = read_number(p, &digits);
    const char *w = Cmd_history_word(last.c_str(), k);
    if (w == nullptr) {
      StreamMgr_print_error(cmd_streams(env), "Bad %c arg selector\n", h);
      return false;
    }
    *out += w;
    return true;
  }
  if (c == '-') {
    ++p;
    const int k = read_number(p, &digits);
    if (!digits || k == 0 || k > n)
      return fail(env, "Event %d not found\n", n + 1 - k);
    *out += hist->lines[static_cast<std::size_t>(n - k)];
    return true;
  }
  if (std::isdigit(static_cast<unsigned char>(c))) {
    const int k = read_number(p, &digits);
    if (k == 0 || k > n)
      return fail(env, "Event %d not found\n", k);
    *out += hist->lines[static_cast<std::size_t>(k - 1)];
    return true;
  }
  // A prefix up to the next separator: the most recent event beginning with it.
  const char *end = p;
  while (*end != '\0' && !is_separator(*end))
    ++end;
  const std::string prefix(p, end);
  p = end;
  for (int i = n - 1; i >= 0; --i) {
    const std::string &event = hist->lines[static_cast<std::size_t>(i)];
    if (event.compare(0, prefix.size(), prefix) == 0) {
      *out += event;
      return true;
    }
  }
  StreamMgr_print_error(cmd_streams(env), "Event not found: %s\n", prefix.c_str());
  return false;
}

const char *quick_substitution(PellumEnv *env, const char *line, int *changed) {
  const CmdHistory *hist = cmd_history(env);
  const std::string last = hist->lines.empty() ? std::string() : hist->lines.back();
  const char *second = std::strchr(line + 1, '^');
  std::size_t pos = std::string::npos;
  std::string old_text;
  if (second != nullptr) {
    old_text.assign(line + 1, second);
    pos = last.find(old_text);
  }
  if (pos == std::string::npos) {
    StreamMgr_print_error(cmd_streams(env), "Modifier failed\n");
    return nullptr;
  }
  std::string result = last;
  result.replace(pos, old_text.size(), second + 1);
  if (result.size() >= kSubstitutionBufferSize) {
    StreamMgr_print_error(cmd_streams(env), "History substitution too long\n");
    return nullptr;
  }
  g_substitution = result;
  *changed = 1;
  return g_substitution.c_str();
}

} // namespace

const char *Cmd_history_word(const char *text, int selector) {
  // Word starts and ends, separated by runs of separators.
  std::vector<std::pair<std::size_t, std::size_t>> words;
  const std::size_t len = std::strlen(text);
  std::size_t i = 0;
  while (i < len) {
    while (i < len && is_separator(text[i]))
      ++i;
    if (i >= len)
      break;
    const std::size_t start = i;
    while (i < len && !is_separator(text[i]))
      ++i;
    words.emplace_back(start, i);
  }
  if (selector == -1) {
    if (words.empty())
      return nullptr;
    g_word.assign(text + words.back().first);
    return g_word.c_str();
  }
  if (selector == -2) {
    if (words.size() < 2)
      return nullptr;
    g_word.assign(text + words[1].first);
    return g_word.c_str();
  }
  if (selector < 0 || static_cast<std::size_t>(selector) >= words.size())
    return nullptr;
  const auto [start, end] = words[static_cast<std::size_t>(selector)];
  g_word.assign(text + start, std::min(end - start, kWordBufferSize - 1));
  return g_word.c_str();
}

const char *Cmd_history_substitute(PellumEnv *env, char *line, int *changed) {
  *changed = 0;
  const char *p = line;
  while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p)))
    ++p;
  if (*p == '\0')
    return p;
  if (*p == '^')
    return quick_substitution(env, p, changed);

  const char h = history_char(env);
  const bool empty_history = cmd_history(env)->lines.empty();
  std::string out;
  bool escaped = false;
  const char *start = p;
  while (*p != '\0') {
    if (*p != h) {
      out += *p++;
      continue;
    }
    if (p > start && p[-1] == '\\') {
      out.back() = h;
      escaped = true;
      ++p;
      continue;
    }
    if (empty_history) {
      StreamMgr_print_error(cmd_streams(env), "Event %d not found\n", 0);
      return nullptr;
    }
    ++p;
    if (!substitute_reference(env, h, p, &out))
      return nullptr;
    *changed = 1;
    if (out.size() >= kSubstitutionBufferSize) {
      StreamMgr_print_error(cmd_streams(env), "History substitution too long\n");
      *changed = 0;
      return nullptr;
    }
  }
  if (*changed == 0 && !escaped)
    return start;
  g_substitution = out;
  return g_substitution.c_str();
}
