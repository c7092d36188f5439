// The shell commands of simple bounded model checking (SBMC).
#include "checker/shell/bmc/SbmcCmd.h"

void Sbmc_init_cmd(PellumEnv* /*env*/) {}
void Sbmc_quit_cmd(PellumEnv* /*env*/) {}
