// The commands of the shell itself: alias, echo, help, quit, source,
// unalias, time, usage, history, which, _memory_profile and _show_help.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers the core commands and the built-in help texts.
void Cmd_init_cmd(PellumEnv *env);
// Frees the help table.
void Cmd_quit_cmd(PellumEnv *env);

// The handlers (also reachable through the command table).
int CommandAlias(PellumEnv *env, int argc, const char **argv);
int CommandEcho(PellumEnv *env, int argc, const char **argv);
int CommandHelp(PellumEnv *env, int argc, const char **argv);
int CommandQuit(PellumEnv *env, int argc, const char **argv);
int CommandSource(PellumEnv *env, int argc, const char **argv);
int CommandUnalias(PellumEnv *env, int argc, const char **argv);
int CommandTime(PellumEnv *env, int argc, const char **argv);
int CommandUsage(PellumEnv *env, int argc, const char **argv);
int CommandHistory(PellumEnv *env, int argc, const char **argv);
int CommandWhich(PellumEnv *env, int argc, const char **argv);
int CommandMemoryProfile(PellumEnv *env, int argc, const char **argv);
int CommandShowHelp(PellumEnv *env, int argc, const char **argv);
