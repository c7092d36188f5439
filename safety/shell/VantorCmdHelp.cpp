// The safety layer's help texts for the shell's help command. The layer's
// commands carry their usage in their own -h, so the table is empty.
#include "checker/core/cmd/cmd.h"
#include "safety/shell/VantorShell.h"

namespace {

struct HelpEntry {
  const char* command;
  const char* text;
};

// (command name, help text) pairs; none so far.
constexpr HelpEntry kHelpTable[] = {{nullptr, nullptr}};

}  // namespace

void VantorCmdHelp_init(PellumEnv* env) {
  for (const HelpEntry& entry : kHelpTable) {
    if (entry.command == nullptr) break;
    Cmd_help_register(env, entry.command, entry.text);
  }
}

void VantorCmdHelp_quit(PellumEnv* /*env*/) {}
