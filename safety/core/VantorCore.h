// The core packages of the safety layer, brought up and down as one layer
// package.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Inits of sa, diag, fault extension, Plenix, synth and Yorl, in this order.
void VantorCore_init(PellumEnv* env);
// Their quits in reverse order.
void VantorCore_quit(PellumEnv* env);
