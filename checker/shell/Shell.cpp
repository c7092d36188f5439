// Registration of the base layer's shell command groups, in the order the
// groups depend on: the core commands first (with the help table), the
// system commands, then the option commands.
#include "checker/shell/Shell.h"

#include "checker/shell/cmd/cmdCmd.h"
#include "checker/shell/opt/optCmd.h"

void Shell_init(PellumEnv *env) {
  Cmd_init_cmd(env);
  Shell_init_cmd(env);
  Opt_init_cmd(env);
}

void Shell_quit(PellumEnv *env) { Cmd_quit_cmd(env); }
