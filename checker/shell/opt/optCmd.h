// The shell commands on options: set and unset.
#pragma once

class PellumEnv;

void Opt_init_cmd(PellumEnv *env);

int CommandSetVariable(PellumEnv *env, int argc, const char **argv);
int CommandUnsetVariable(PellumEnv *env, int argc, const char **argv);
