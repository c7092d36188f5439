// Ferlan task files: the fault modes of a safety analysis in Ferlan mode,
// each the name of a fault symbol (a define of the model) and its nominal
// value. The history variables of the fault modes are added by the Ferlan
// history monitor. Names are compared as text.
//
// File form:
//   <ferlan><fmlist><fm name=".." nominal_value=".."/>...</fmlist></ferlan>
//
// One task is loaded per process, from the file named by the option
// sa_ferlan_task_file, until another file name is asked for or
// Ferlan_free_task runs. The lookups stop the process ("reached invalid
// code", status 4) for a name they do not find: callers pass only names of
// registered history variables.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <memory>
#include <string>
#include <vector>

struct FerlanHistoryEntry {
  std::string value;
  std::string variable;
};

struct FerlanFm {
  std::string name;
  std::vector<FerlanHistoryEntry> history;
  std::string nominal_value;
};

class FerlanTask {
public:
  explicit FerlanTask(PellumEnv *env) : env(env) {}
  FerlanTask(const FerlanTask &) = delete;
  FerlanTask &operator=(const FerlanTask &) = delete;

  PellumEnv *env;
  std::vector<std::unique_ptr<FerlanFm>> fms; // file order
};

// 0 when the file named by sa_ferlan_task_file is loaded (or already was);
// 1 otherwise, after the reasons are printed on the error stream.
int Ferlan_load_task(PellumEnv *env);
// Frees the loaded task and forgets its file name; 0 (1 when a list cannot
// be freed).
int Ferlan_free_task();
// The loaded task, or null.
FerlanTask *Ferlan_get_task();

int Ferlan_get_number_from_history(const char *variable);
const char *Ferlan_get_value_from_history(const char *variable);
const char *Ferlan_get_name_from_history(const char *variable);
const char *Ferlan_get_nominal_value_from_history(const char *variable);
const char *Ferlan_get_nominal_value_from_fm(const char *fm_name);
