// abw_print_smv and abw_print_smv_new: ABW automata written as SMV text.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void AbwSmv_Cmd_init(PellumEnv* env);
void AbwSmv_Cmd_quit(PellumEnv* env);
