// The core packages of the engines layer, brought up and down as one layer
// package.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Inits of the 22 core packages, in their fixed order.
void OmbrelCore_init(PellumEnv* env);
// Quits of the same packages, in the same order.
void OmbrelCore_quit(PellumEnv* env);
