// Signal handling of the shell. The handlers only record what happened:
// SIGINT while a command runs (interactive mode) marks an interrupt that the
// running command notices at its next check point (Cmd_check_interrupt) or
// that the interpreter reports when the command returns; SIGUSR1 asks for the
// output and error streams to be flushed at the next such point.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Remembers the stream manager and installs the SIGUSR1 handler.
void cmd_signals_init(PellumEnv *env);
void cmd_signals_quit(PellumEnv *env);

// SIGINT caught by the interrupt handler (while a command runs).
void cmd_sigint_catch(PellumEnv *env);
// SIGINT ignored (between commands in interactive mode).
void cmd_sigint_ignore();
// Forgets the interrupt of the command that ends; 0 when there was none, 1
// when it was not reported yet, 2 when a check point reported it.
int cmd_take_interrupt();
// Prints what an interrupt of the running command prints ("Interrupt" and,
// for a command that is not reentrant, the consistency warning).
void cmd_report_interrupt(PellumEnv *env);
