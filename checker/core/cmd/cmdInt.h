// Internals of the command interpreter shared by its sources, the core
// command handlers and the tests: the tables kept in the environment and the
// steps of line execution working on C++ word vectors.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "checker/core/cmd/cmd.h"

class StreamMgr;
class OptsHandler;

// The words of one command.
using CmdWords = std::vector<std::string>;

// Command table: name -> owned descriptor, in byte-wise name order.
struct CmdCommandTable {
  std::map<std::string, CommandDescr *> commands;
};

// Alias table: name -> owned alias, in byte-wise name order.
struct CmdAliasTable {
  std::map<std::string, AliasDescr *> aliases;
};

// The executed lines (event i + 1 is lines[i]).
struct CmdHistory {
  std::vector<std::string> lines;
};

CmdCommandTable *cmd_command_table(PellumEnv *env);
CmdAliasTable *cmd_alias_table(PellumEnv *env);
CmdHistory *cmd_history(PellumEnv *env);
StreamMgr *cmd_streams(PellumEnv *env);
OptsHandler *cmd_opts(PellumEnv *env);
// Interactive mode: the option batch is false.
bool cmd_is_interactive(PellumEnv *env);

// Splits the first command of line into words (quotes removed, white space
// normalised); returns the rest of the line (after a ";", or the end).
const char *Cmd_split_line(PellumEnv *env, const char *line, CmdWords *words);
// "$name" references replaced by option values.
std::string Cmd_substitute_variables(PellumEnv *env, const std::string &word);
// Alias expansion of the words (see cmdAlias.cpp); 0 or 1.
int Cmd_expand_alias(PellumEnv *env, CmdWords *words, int *counter);
// Looks the command up and runs it under a catch point.
int Cmd_dispatch(PellumEnv *env, const CmdWords &words);

// Search of a file along a colon-separated path (each directory is tried,
// with "~" expanded); a fresh malloc'd name, or null.
char *cmd_file_search(const char *name, const char *path, const char *mode);

// The ordered names of the command table that begin with prefix.
std::vector<std::string> cmd_completion_candidates(PellumEnv *env, const char *prefix);

// Readline set-up: application name and the completion hook.
void cmd_line_input_init();

// What one read of a command line gave. A line that does not fit the buffer,
// or that holds a NUL byte, is consumed whole up to its line end and refused
// (the message already printed): no part of it is ever handed on as a line.
enum class CmdLineRead { kLine, kEnd, kRefused };
CmdLineRead cmd_read_command_line(PellumEnv *env, char *buffer, int size, std::FILE *in, const char *prompt);

// Reports a pending SIGUSR1 by flushing the remembered stream manager.
void cmd_service_sigusr1();
