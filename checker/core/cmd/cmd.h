// The command interpreter of the shell: the command table every package
// registers its commands in, the execution of command lines (splitting into
// commands and words, alias expansion, "$" option references, dispatch under
// an error catch point), line input with history substitution, the help
// table, and the file/pager services commands use for "-o file" and "-m".
//
// A command handler receives the environment, the word count and the words
// (argv[0] is the command name as typed, after alias expansion). The words
// belong to the interpreter: a handler copies what it keeps.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>

// ---------------------------------------------------------------------------
// Result codes shared by every handler and by the interpreter. Any positive
// value is a failure; negative values end the shell.
inline constexpr int CMD_OK = 0;
inline constexpr int CMD_FAILURE = 1;
inline constexpr int CMD_QUIT = -1;               // quit
inline constexpr int CMD_QUIT_FREE = -2;          // quit -s
inline constexpr int CMD_SOURCE_FAILED_QUIT = -3; // failing script with on_failure_script_quits
inline constexpr int CMD_QUIT_ABRUPT = -4;        // quit -x

using CommandHandler = int (*)(PellumEnv *env, int argc, const char **argv);

// One entry of the command table.
struct CommandDescr {
  char *name; // owned copy
  CommandHandler handler;
  int changes_hierarchy; // recorded, never read
  bool reentrant;        // false: interrupting it may leave the state inconsistent
};

// One alias: its name and the words it stands for.
struct AliasDescr {
  char *name;  // owned copy
  int argc;    // at least 1
  char **argv; // owned copies
};

// Environment keys and flags used by the interpreter.
inline constexpr char CMD_TABLE_KEY[] = "__cmd_cmd_table__";
inline constexpr char CMD_ALIAS_TABLE_KEY[] = "__cmd_alias_table__";
inline constexpr char CMD_HISTORY_KEY[] = "__cmd_cmd_history__";
inline constexpr char CMD_HELP_KEY[] = "CMD_HELP";
inline constexpr char CMD_FLAG_REENTRANT[] = "cmdreentrant";
inline constexpr char CMD_FLAG_AUTOEXEC[] = "cmdautoexec";
inline constexpr char CMD_START_TIME_KEY[] = "cmdStartTime";
inline constexpr char CMD_HISTORY_CHAR_KEY[] = "cmdhistchr";
// Set by an interactive `source` that ended because its input ran out (the
// sixth end of input in a row), not because a command asked to leave.
inline constexpr char CMD_FLAG_INPUT_EXHAUSTED[] = "cmdinputexhausted";
// Set when the interactive run ended with "quit -s", which asks for all the
// memory to be freed before the process ends.
inline constexpr char CMD_FLAG_QUIT_FREES[] = "cmdquitfrees";

// Size of the line buffer source reads into.
inline constexpr int CMD_LINE_BUFFER_SIZE = 65536;

// ---------------------------------------------------------------------------
// Package
void Cmd_Pkg_init(PellumEnv *env);
void Cmd_Pkg_quit(PellumEnv *env);

// ---------------------------------------------------------------------------
// Command table
// Registers a command; an existing command of that name is replaced (with a
// "warning: redefining" log line when verbose_level is above 1).
void Cmd_add_command(PellumEnv *env, const char *name, CommandHandler handler,
                     int changes_hierarchy, bool reentrant);
bool Cmd_remove_command(PellumEnv *env, const char *name);
CommandDescr *Cmd_command_lookup(PellumEnv *env, const char *name);
bool Cmd_command_defined(PellumEnv *env, const char *name);
CommandDescr *CommandDescr_copy(const CommandDescr *descr);
void CommandDescr_free(CommandDescr *descr);
// Calls fn for every command in ascending (byte-wise) name order.
void Cmd_for_each_command(PellumEnv *env, void (*fn)(const CommandDescr *descr, void *arg),
                          void *arg);

// ---------------------------------------------------------------------------
// Execution
// Runs every command of the line; returns the result of the last command run
// (0 for an empty line). Stops at the first non-zero result.
int Cmd_execute_line(PellumEnv *env, const char *line);
// Cmd_execute_line under a catch point of its own: 1 when an error unwinds.
int Cmd_execute_line_guarded(PellumEnv *env, const char *line);
// Frees every non-null word (malloc'd) and the malloc'd vector.
void Cmd_free_argv(int argc, char **argv);

// Interrupts (SIGINT while a command runs, interactive mode only). The signal
// handler only records the interrupt; long-running code calls
// Cmd_check_interrupt at safe points, which reports the interrupt and ends
// the running command with result 1.
bool Cmd_interrupt_pending();
// Asks the SAT searches of every engine to stop at their next check, as an
// interrupt does, without being one (the caller has what it needs, such as
// a bound that was reached, and clears the request afterwards).
void Cmd_request_search_stop(bool stop);
void Cmd_check_interrupt(PellumEnv *env);

// ---------------------------------------------------------------------------
// Files and output redirection
// "-" is stdout for mode "w" and stdin otherwise. Mode "r" searches along
// open_path and the library directory. *resolved (when given) receives a
// malloc'd copy of the name actually opened.
std::FILE *Cmd_file_open(PellumEnv *env, const char *name, const char *mode, char **resolved,
                         bool silent);
// Opens a file for writing (truncated); messages on failure.
std::FILE *CmdOpenFile(PellumEnv *env, const char *name);
// A writing pipe to $PAGER, or "more".
std::FILE *Cmd_open_pager(PellumEnv *env);
// Makes the file (or the pager when file_name is null) the output stream;
// the previous output file goes to *prev. 0 on success, 1 on failure.
int Cmd_redirect_output(PellumEnv *env, const char *file_name, std::FILE **prev);
// Same opening; returns 5 on success (the new stream in *stream) or 0.
int Cmd_open_output(PellumEnv *env, const char *file_name, std::FILE **stream);
// Detaches and closes the redirected output (as a file when file_name is
// given, as a pager otherwise) and makes prev the output stream again.
void Cmd_close_output(PellumEnv *env, const char *file_name, std::FILE *prev);
void Cmd_close_file(std::FILE *file);
void Cmd_close_pager(std::FILE *pipe);

// The history file written by interactive source (opened by "set history").
std::FILE *Cmd_get_history_file();
// Replaces the history file handle (does not close the previous one).
void Cmd_set_history_file(std::FILE *file);
// Closes the history file when it is open and clears the handle.
void Cmd_close_history_file();

// ---------------------------------------------------------------------------
// Line input, history and aliases
// Reads one line into buffer (readline on a terminal, plain input otherwise);
// null at the end of input. A line longer than size - 1 characters (or one
// holding a NUL byte) is read to its end and refused with a message: the
// buffer then holds the empty line.
char *Cmd_read_line(PellumEnv *env, char *buffer, int size, std::FILE *in, const char *prompt);
// History substitution of a line; null after a failure (message printed).
// *changed is 1 when an event was substituted.
const char *Cmd_history_substitute(PellumEnv *env, char *line, int *changed);
// Word selector: -1 the last word to the end, -2 all words from the second
// on, k >= 0 word k. Null when there is no such word.
const char *Cmd_history_word(const char *text, int selector);
// Number of events in the history and event i (from 0).
int Cmd_history_size(PellumEnv *env);
const char *Cmd_history_get(PellumEnv *env, int i);
void Cmd_history_append(PellumEnv *env, const char *line);

void AliasDescr_free(AliasDescr *alias);
// Defines (replacing) an alias of the given words.
void Cmd_alias_define(PellumEnv *env, const char *name, int argc, const char **argv);
// Removes an alias; false when there is none.
bool Cmd_alias_remove(PellumEnv *env, const char *name);
AliasDescr *Cmd_alias_lookup(PellumEnv *env, const char *name);
void Cmd_for_each_alias(PellumEnv *env, void (*fn)(const AliasDescr *alias, void *arg), void *arg);

// ---------------------------------------------------------------------------
// Help table (command name -> constant help text, texts are not copied)
void Cmd_help_init(PellumEnv *env);
void Cmd_help_register(PellumEnv *env, const char *name, const char *text);
const char *Cmd_help_get(PellumEnv *env, const char *name);
const char *Cmd_help_remove(PellumEnv *env, const char *name);
void Cmd_help_quit(PellumEnv *env);

// ---------------------------------------------------------------------------
// Helpers for handlers
// Process CPU time (user) in milliseconds.
long Cmd_cpu_time_ms();
// Writes the process resource report of the usage command.
void Cmd_print_cpu_stats(std::FILE *out);

// Handler registered for commands switched off in a configuration.
int Cmd_disabled_command(PellumEnv *env, int argc, const char **argv);
// 0 when the words after the options (argc - optind) number exactly
// expected; otherwise prints the count error and returns usage(env, arg), or
// 1 without a usage function.
int Cmd_check_arg_count(PellumEnv *env, int argc, int optind, int expected,
                        int (*usage)(PellumEnv *env, void *arg), void *arg);
