// The loaded Tressel and Ferlan task records seen through SaTask.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

class SaTask;

// Installs (or refreshes) the task of the active mode as the analyses' task;
// null when no task of that mode is loaded.
SaTask* Sa_install_loaded_task(PellumEnv* env);
// Forgets the installed task (the records themselves belong to their
// readers).
void Sa_uninstall_task(PellumEnv* env);
// 0 when every fault-mode probability of the loaded Tressel task lies in
// [0,1]; else 1 after a message naming the first that does not.
int Sa_check_task_probabilities(PellumEnv* env);
