// The Sugar commands over PSL automata beyond abw_psl_to_smv: bounded model
// checking through automata and the ABW translation commands.
#pragma once

class PellumEnv;

void SugarBmc_Cmd_init(PellumEnv* env);
void SugarBmc_Cmd_quit(PellumEnv* env);
