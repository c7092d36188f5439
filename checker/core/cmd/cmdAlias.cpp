// Aliases: a name standing for a sequence of words. When the first word of a
// command is an alias it is replaced by the alias's words; each alias word
// goes through history substitution and may itself hold several commands
// separated by ";" (all but the last run at once, the last continues the
// current command). The result is expanded again unless the alias's first
// word is its own name; more than 20 expansions of one command is a loop.
#include <cstdlib>
#include <cstring>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/cmd/cmdInt.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"

namespace {

constexpr int kMaxAliasExpansions = 19;

int alias_loop(PellumEnv *env) {
  StreamMgr_print_error(cmd_streams(env), "error -- alias loop\n");
  return 1;
}

// Replaces the alias at the head of words once. *again tells whether the
// result must be looked at again.
int expand_once(PellumEnv *env, const AliasDescr *alias, CmdWords *words, int *counter,
                bool *again) {
  *again = std::strcmp(alias->argv[0], alias->name) != 0;
  // Commands run during the expansion may redefine the alias: work on a copy.
  const CmdWords alias_words(alias->argv, alias->argv + alias->argc);
  const CmdWords args(words->begin() + 1, words->end());
  CmdWords expanded;
  bool history_used = false;
  for (std::string word : alias_words) {
    int changed = 0;
    const char *substituted = Cmd_history_substitute(env, word.data(), &changed);
    if (substituted == nullptr)
      return 1;
    if (changed != 0)
      history_used = true;
    const std::string text = substituted; // later commands may reuse the buffer
    const char *rest = text.c_str();
    for (;;) {
      CmdWords command;
      rest = Cmd_split_line(env, rest, &command);
      if (*rest == '\0') {
        expanded.insert(expanded.end(), command.begin(), command.end());
        break;
      }
      if (Cmd_expand_alias(env, &command, counter) != 0)
        return 1;
      if (Cmd_dispatch(env, command) != 0)
        return 1;
    }
  }
  // The arguments of an alias that uses history references are consumed by them.
  if (!history_used)
    expanded.insert(expanded.end(), args.begin(), args.end());
  *words = std::move(expanded);
  ++*counter;
  if (*counter > kMaxAliasExpansions)
    return alias_loop(env);
  return 0;
}

} // namespace

int Cmd_expand_alias(PellumEnv *env, CmdWords *words, int *counter) {
  for (;;) {
    if (*counter > kMaxAliasExpansions)
      return alias_loop(env);
    if (words->empty())
      return 0;
    const AliasDescr *alias = Cmd_alias_lookup(env, (*words)[0].c_str());
    if (alias == nullptr)
      return 0;
    bool again = false;
    const int status = expand_once(env, alias, words, counter, &again);
    if (status != 0 || !again)
      return status;
  }
}

void AliasDescr_free(AliasDescr *alias) {
  if (alias == nullptr)
    return;
  for (int i = 0; i < alias->argc; ++i)
    std::free(alias->argv[i]);
  std::free(alias->argv);
  std::free(alias->name);
  std::free(alias);
}

void Cmd_alias_define(PellumEnv *env, const char *name, int argc, const char **argv) {
  Cmd_alias_remove(env, name);
  auto *alias = static_cast<AliasDescr *>(Utils_malloc(sizeof(AliasDescr)));
  alias->name = Utils_str_dup(name);
  alias->argc = argc;
  alias->argv = static_cast<char **>(Utils_malloc(sizeof(char *) * static_cast<std::size_t>(argc)));
  for (int i = 0; i < argc; ++i)
    alias->argv[i] = Utils_str_dup(argv[i]);
  cmd_alias_table(env)->aliases.emplace(name, alias);
}

bool Cmd_alias_remove(PellumEnv *env, const char *name) {
  CmdAliasTable *table = cmd_alias_table(env);
  auto it = table->aliases.find(name);
  if (it == table->aliases.end())
    return false;
  AliasDescr_free(it->second);
  table->aliases.erase(it);
  return true;
}

AliasDescr *Cmd_alias_lookup(PellumEnv *env, const char *name) {
  CmdAliasTable *table = cmd_alias_table(env);
  auto it = table->aliases.find(name);
  return it == table->aliases.end() ? nullptr : it->second;
}

void Cmd_for_each_alias(PellumEnv *env, void (*fn)(const AliasDescr *alias, void *arg), void *arg) {
  for (const auto &[name, alias] : cmd_alias_table(env)->aliases)
    fn(alias, arg);
}
