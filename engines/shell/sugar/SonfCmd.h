// The SONF printing commands of the Sugar group: psl_printSONFSMV_date07 and
// psl_printSONFSMV (the fmcad flavour).
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Sonf_Cmd_init(PellumEnv* env);
void Sonf_Cmd_quit(PellumEnv* env);
