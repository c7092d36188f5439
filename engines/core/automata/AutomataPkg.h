// Life cycle of the Automata package of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Automata_Pkg_init(PellumEnv* env);
void Automata_Pkg_quit(PellumEnv* env);
