// The formula package's life cycle: the expression manager and the master
// logic recognizer of an environment, and the negation-normal-form memo.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Stores a new expression manager under ENV_EXPR_MANAGER and a master logic
// recognizer with the core recognizer under ENV_MASTER_LOGIC_RECOGNIZER.
void Wff_pkg_init(PellumEnv *env);
// Clears the "ewnh" memo, removes and destroys both.
void Wff_pkg_quit(PellumEnv *env);

// The names the core initialisation calls.
inline void Wff_Pkg_init(PellumEnv *env) { Wff_pkg_init(env); }
inline void Wff_Pkg_quit(PellumEnv *env) { Wff_pkg_quit(env); }
