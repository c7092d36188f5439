// The ABW file commands of the Sugar group: read_abw.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Abw_Cmd_init(PellumEnv* env);
void Abw_Cmd_quit(PellumEnv* env);
