// Layer packages of the base layer that a program puts in its package table:
// the core add-ons and an empty package.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Brings up (takes down) the add-ons the base layer is built with.
void CoreAddons_init(PellumEnv* env);
void CoreAddons_quit(PellumEnv* env);

// A package that does nothing.
void Empty_Pkg_init(PellumEnv* env);
void Empty_Pkg_quit(PellumEnv* env);
