// The property commands: show_property, add_property, check_property and
// convert_property_to_invar.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Declares a setup and teardown pair plus four command handlers that share one signature, taking
// the environment and an argument vector and returning an int.
void Prop_init_cmd(PellumEnv* env);
void Prop_quit_cmd(PellumEnv* env);

int CommandShowProperty(PellumEnv* env, int argc, const char** argv);
int CommandAddProperty(PellumEnv* env, int argc, const char** argv);
int CommandCheckProperty(PellumEnv* env, int argc, const char** argv);
int CommandConvertPropertyToInvar(PellumEnv* env, int argc, const char** argv);
