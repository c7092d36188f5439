// The Sugar commands over PSL automata beyond abw_psl_to_smv: bounded model
// checking through automata and the ABW translation commands.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void SugarBmc_Cmd_init(PellumEnv* env);
void SugarBmc_Cmd_quit(PellumEnv* env);
