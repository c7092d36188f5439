// The command package: the command table, alias table and history kept in
// the environment, their creation and release, and command registration.
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/cmd/cmdInt.h"
#include "checker/core/cmd/cmdSignals.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/utils/utils.h"

namespace {

// Stores heap-allocated tables in the environment under fixed keys, and nearly everything else
// here reaches them through table_at. Cmd_Pkg_init has to run first, because the functions that
// work on the tables use what table_at returns without a null check. The command table owns its
// CommandDescr records: registration allocates them, and removal, redefinition and Cmd_Pkg_quit
// free them. A lookup therefore hands out a borrowed pointer that is valid until the command is
// removed or redefined.
constexpr char kSource[] = "core/cmd/cmdTable";

template <class T> T *table_at(PellumEnv *env, const char *key) {
  T *t = PellumEnv_get<T>(env, key);
  // A missing table is caught here, once for all callers; cmd_streams and cmd_opts skip this check
  // and pass on whatever the environment holds.
  if (t == nullptr)
    PELLUM_INVALID_CODE(kSource);
  return t;
}

} // namespace

CmdCommandTable *cmd_command_table(PellumEnv *env) {
  return table_at<CmdCommandTable>(env, CMD_TABLE_KEY);
}
CmdAliasTable *cmd_alias_table(PellumEnv *env) {
  return table_at<CmdAliasTable>(env, CMD_ALIAS_TABLE_KEY);
}
CmdHistory *cmd_history(PellumEnv *env) { return table_at<CmdHistory>(env, CMD_HISTORY_KEY); }
StreamMgr *cmd_streams(PellumEnv *env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }
OptsHandler *cmd_opts(PellumEnv *env) { return PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER); }
bool cmd_is_interactive(PellumEnv *env) { return !get_batch(env); }

// --- package -------------------------------------------------------------------

void Cmd_Pkg_init(PellumEnv *env) {
  PellumEnv_set_value(env, CMD_TABLE_KEY, new CmdCommandTable());
  PellumEnv_set_value(env, CMD_ALIAS_TABLE_KEY, new CmdAliasTable());
  PellumEnv_set_value(env, CMD_HISTORY_KEY, new CmdHistory());
  PellumEnv_set_flag(env, CMD_FLAG_REENTRANT, true);
  PellumEnv_set_flag(env, CMD_FLAG_AUTOEXEC, false);
  cmd_signals_init(env);
  cmd_line_input_init();
  // The time is stored as a pointer-sized integer, not as an address. Adding 1 keeps a start at 0
  // ms from becoming a null pointer: 0 is stored as 1, 12 as 13.
  const auto start = static_cast<std::intptr_t>(Cmd_cpu_time_ms() + 1);
  PellumEnv_set_value(env, CMD_START_TIME_KEY, reinterpret_cast<void *>(start));
}

void Cmd_Pkg_quit(PellumEnv *env) {
  // Each value is taken out of the environment before it is freed, so no key is left pointing to
  // released memory. The null checks below let this run when a table was not set.
  auto *commands = static_cast<CmdCommandTable *>(PellumEnv_remove_value(env, CMD_TABLE_KEY));
  auto *aliases = static_cast<CmdAliasTable *>(PellumEnv_remove_value(env, CMD_ALIAS_TABLE_KEY));
  auto *history = static_cast<CmdHistory *>(PellumEnv_remove_value(env, CMD_HISTORY_KEY));
  if (commands != nullptr) {
    // The table holds plain pointers, so deleting it would not release the records; they are freed
    // one by one first.
    for (auto &[name, descr] : commands->commands)
      CommandDescr_free(descr);
    delete commands;
  }
  if (aliases != nullptr) {
    for (auto &[name, alias] : aliases->aliases)
      AliasDescr_free(alias);
    delete aliases;
  }
  delete history;
  // Needs the stream manager still in the environment, as it compares that with the remembered
  // one.
  cmd_signals_quit(env);
}

// --- command table ----------------------------------------------------------------

void Cmd_add_command(PellumEnv *env, const char *name, CommandHandler handler,
                     int changes_hierarchy, bool reentrant) {
  assert(name != nullptr && handler != nullptr && "Cmd_add_command: null name or handler");
  CmdCommandTable *table = cmd_command_table(env);
  auto it = table->commands.find(name);
  if (it != table->commands.end()) {
    if (opt_verbose_level_above(env, 1)) {
      Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "warning: redefining '%s'\n", name);
    }
    // The old record is freed before its entry goes, while the iterator still leads to it. Erasing
    // the entry matters too: emplace does not overwrite an existing key, so the new record would
    // be dropped.
    CommandDescr_free(it->second);
    table->commands.erase(it);
  }
  // Allocated in the malloc style because CommandDescr_free releases both the record and its name
  // with std::free.
  auto *descr = static_cast<CommandDescr *>(Utils_malloc(sizeof(CommandDescr)));
  descr->name = Utils_str_dup(name);
  descr->handler = handler;
  descr->changes_hierarchy = changes_hierarchy;
  descr->reentrant = reentrant;
  table->commands.emplace(name, descr);
}

bool Cmd_remove_command(PellumEnv *env, const char *name) {
  CmdCommandTable *table = cmd_command_table(env);
  auto it = table->commands.find(name);
  if (it == table->commands.end())
    return false;
  CommandDescr_free(it->second);
  table->commands.erase(it);
  return true;
}

CommandDescr *Cmd_command_lookup(PellumEnv *env, const char *name) {
  CmdCommandTable *table = cmd_command_table(env);
  auto it = table->commands.find(name);
  return it == table->commands.end() ? nullptr : it->second;
}

bool Cmd_command_defined(PellumEnv *env, const char *name) {
  return Cmd_command_lookup(env, name) != nullptr;
}

CommandDescr *CommandDescr_copy(const CommandDescr *descr) {
  auto *copy = static_cast<CommandDescr *>(Utils_malloc(sizeof(CommandDescr)));
  *copy = *descr;
  // The struct assignment copied the name pointer as well; without a duplicate of its own, freeing
  // both records would free one string twice.
  copy->name = Utils_str_dup(descr->name);
  return copy;
}

void CommandDescr_free(CommandDescr *descr) {
  if (descr == nullptr)
    return;
  std::free(descr->name);
  std::free(descr);
}

void Cmd_for_each_command(PellumEnv *env, void (*fn)(const CommandDescr *descr, void *arg),
                          void *arg) {
  // Copy the names first: fn may run commands that change the table.
  std::vector<std::string> names;
  for (const auto &[name, descr] : cmd_command_table(env)->commands)
    names.push_back(name);
  for (const std::string &name : names) {
    // Looked up again for each name, since an earlier fn call may have removed the command; such a
    // name is skipped. Commands added during the walk are not visited.
    const CommandDescr *descr = Cmd_command_lookup(env, name.c_str());
    if (descr != nullptr)
      fn(descr, arg);
  }
}

std::vector<std::string> cmd_completion_candidates(PellumEnv *env, const char *prefix) {
  std::vector<std::string> out;
  const std::size_t n = std::strlen(prefix);
  for (const auto &[name, descr] : cmd_command_table(env)->commands) {
    // Compares at most the first n characters. With prefix "re", n is 2 and "reset" matches, while
    // the shorter "r" does not.
    if (name.compare(0, n, prefix) == 0)
      out.push_back(name);
  }
  return out;
}

void Cmd_free_argv(int argc, char **argv) {
  if (argv == nullptr)
    return;
  for (int i = 0; i < argc; ++i)
    std::free(argv[i]);
  std::free(argv);
}

// --- history ------------------------------------------------------------------------

int Cmd_history_size(PellumEnv *env) { return static_cast<int>(cmd_history(env)->lines.size()); }

const char *Cmd_history_get(PellumEnv *env, int i) {
  CmdHistory *h = cmd_history(env);
  if (i < 0 || i >= static_cast<int>(h->lines.size()))
    return nullptr;
  // Borrowed from the stored line: the caller must not free it, and should copy it if the history
  // may change meanwhile.
  return h->lines[static_cast<std::size_t>(i)].c_str();
}

void Cmd_history_append(PellumEnv *env, const char *line) {
  cmd_history(env)->lines.emplace_back(line);
}
