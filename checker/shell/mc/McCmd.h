// The model-checking commands of the BDD engine: check_ctlspec, check_invar,
// check_compute (and its deprecated twin compute), check_pslspec and
// _language_emptyness.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers, in this order: check_ctlspec, check_invar, check_compute,
// check_pslspec, _language_emptyness, compute.
void Mc_init_cmd(PellumEnv* env);
// Removes the six commands again.
void Mc_quit_cmd(PellumEnv* env);

int CommandCheckCtlSpec(PellumEnv* env, int argc, const char** argv);
int CommandCheckInvar(PellumEnv* env, int argc, const char** argv);
int CommandCheckCompute(PellumEnv* env, int argc, const char** argv);
int CommandCompute(PellumEnv* env, int argc, const char** argv);
int CommandCheckPslSpec(PellumEnv* env, int argc, const char** argv);
int CommandLanguageEmptiness(PellumEnv* env, int argc, const char** argv);
