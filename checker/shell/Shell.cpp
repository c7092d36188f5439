// Registration of the base layer's shell command groups, in the order the
// groups depend on: the core commands first (with the help table), the
// system commands, the option commands, the BDD commands, then the
// hierarchy commands.
#include "checker/shell/Shell.h"

#include "checker/shell/bmc/BmcCmd.h"
#include "checker/shell/cmd/cmdCmd.h"
#include "checker/shell/compile/CompileCmd.h"
#include "checker/shell/compile/WriteCmd.h"
#include "checker/shell/dd/ddCmd.h"
#include "checker/shell/fsm/FsmCmd.h"
#include "checker/shell/hrc/HrcCmd.h"
#include "checker/shell/ltl/LtlCmd.h"
#include "checker/shell/mc/McCmd.h"
#include "checker/shell/opt/optCmd.h"
#include "checker/shell/parser/ParserCmd.h"
#include "checker/shell/prop/PropCmd.h"
#include "checker/shell/simulate/SimulateCmd.h"
#include "checker/shell/trace/TraceCmd.h"

void Shell_init(PellumEnv *env) {
  Cmd_init_cmd(env);
  Shell_init_cmd(env);
  Opt_init_cmd(env);
  Dd_init_cmd(env);
  Fsm_init_cmd(env);
  Hrc_init_cmd(env);
  Compile_init_cmd(env);
  Parser_init_cmd(env);
  Trace_init_cmd(env);
  Simulate_init_cmd(env);
  Ltl_init_cmd(env);
  Mc_init_cmd(env);
  Bmc_init_cmd(env);
  Prop_init_cmd(env);
  Compile_init_write_cmd(env);
}

void Shell_quit(PellumEnv *env) {
  Cmd_quit_cmd(env);
  Simulate_quit_cmd(env);
}
