// The fault-extension commands: fe_load_doc, _fe_print_doc and
// fe_extend_module.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

class FeCheckResult;

// Registers the three commands.
void FaultExt_Cmd_init(PellumEnv *env);
// Removes them, stopping at the first one that was not registered.
void FaultExt_Cmd_quit(PellumEnv *env);

int CommandFeLoadDoc(PellumEnv *env, int argc, const char **argv);
int CommandFePrintDoc(PellumEnv *env, int argc, const char **argv);
int CommandFeExtendModule(PellumEnv *env, int argc, const char **argv);

// Loads the document in file (checked unless checks is false) as the
// environment's fault-extension document: 0 loaded, 1 not well-formed XML,
// 2 the checks found errors (the issues are in *result, created when null).
// The previously loaded document stays when the load fails.
int fe_load_document(PellumEnv *env, bool checks, const char *file, FeCheckResult **result);
