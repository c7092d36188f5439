// Tressel task files: the fault modes of a safety analysis (their predicate
// names, nominal values, probabilities and history variables), its
// observables and its common causes.
//
// One task is loaded per process, from the file named by the option
// sa_tressel_task_file; it stays loaded until another file name is asked for
// or Tressel_free_task runs (the safety-analysis package quit). Names are
// interned strings of the environment's UStringMgr and compared by address:
//
//   if (Tressel_load_task(env) != 0) { ...report, stop the analysis... }
//   TresselTask* task = Tressel_get_task();
//   string_ptr v = UStringMgr_find_string(strings, "sys.fm_var");
//   if (TresselTask_get_var_nominal(task, v) != nullptr) { ...a failure variable... }
//
// File form:
//   <tressel>
//     <fmlist><fm name=".." nominal_value=".." probability=".." variable=".."
//                 history=".."/>...</fmlist>
//     <obslist><obs name=".."/>...</obslist>
//     <cclist><cc name=".." fm=".." probability=".."><cc_mode name=".." low=".."
//                 high=".."/>...</cc>...</cclist>
//   </tressel>
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/UStringMgr.h"

// One history entry of a fault mode: a variable that records the failure and
// the value it has once the failure occurred ("TRUE").
struct TresselHistoryEntry {
  std::string value;
  string_ptr variable = nullptr;
};

struct TresselFm {
  string_ptr name = nullptr;
  std::vector<TresselHistoryEntry> history;
  std::string nominal_value;
  double probability = 0.0;
  std::optional<std::string> variable;
};

struct TresselObservable {
  std::string name;
  // The observable's guess variable, filled by the guess monitor.
  std::string guess_var;
};

struct TresselCcMode {
  string_ptr name = nullptr;
  int low = -1;  // -1: not given
  int high = -1; // -1: not given
};

struct TresselCc {
  string_ptr name = nullptr;
  string_ptr fm = nullptr;
  double probability = 0.0;
  std::vector<TresselCcMode> modes;
};

class TresselTask {
public:
  explicit TresselTask(PellumEnv *env) : env(env) {}
  TresselTask(const TresselTask &) = delete;
  TresselTask &operator=(const TresselTask &) = delete;

  PellumEnv *env;
  // Fault modes in file order; by_name maps a name to the last one read.
  std::vector<std::unique_ptr<TresselFm>> fms;
  std::unordered_map<string_ptr, TresselFm *> fm_by_name;
  // History variable -> fault-mode name (filled by the monitors).
  std::unordered_map<string_ptr, string_ptr> var_fm;
  std::vector<TresselObservable> observables;
  // Causes in file order; cc_by_fm maps an "fm" value to the last cause
  // naming it.
  std::vector<std::unique_ptr<TresselCc>> causes;
  std::unordered_map<string_ptr, TresselCc *> cc_by_fm;
  int counter = 0;
  // Bumped by every history variable added after the file was read: the
  // numbers of the history entries (Tressel_get_number_from_history) are
  // worked out once per revision, as the tree of a thousand fault modes
  // asks for every one of them.
  int history_revision = 0;
  struct HistoryNumbers {
    int revision = -1;
    std::unordered_map<string_ptr, std::unordered_map<string_ptr, int>> by_fm;  // fm -> variable -> number
  };
  HistoryNumbers numbers;
};

// 0 when the file named by sa_tressel_task_file is loaded (or already was,
// under the same name); 1 otherwise, after the reasons are printed on the
// error stream. A failed load keeps no task.
int Tressel_load_task(PellumEnv *env);
// Frees the loaded task, if any, and forgets its file name. 0, or 1 when a
// list could not be freed.
int Tressel_free_task();
// The loaded task, or null.
TresselTask *Tressel_get_task();
// Name of the loaded file, or null.
const char *Tressel_get_task_file();

// Position (from 1) of the history variable among the history entries of all
// fault modes in list order. The variable must be registered (var_fm) and be
// in its fault mode's entries: otherwise the process stops ("reached invalid
// code", status 4).
int Tressel_get_number_from_history(TresselTask *task, string_ptr variable);
// Value text of the variable's history entry; null when the variable has no
// fault mode. A registered variable missing from its entries stops as above.
const char *Tressel_get_value_from_history(TresselTask *task, string_ptr variable);

// Lookups; null when absent.
TresselFm *TresselTask_get_var_fm(TresselTask *task, string_ptr variable);
string_ptr TresselTask_get_var_fm_name(TresselTask *task, string_ptr variable);
// Non-null means the variable is a failure variable.
const char *TresselTask_get_var_nominal(TresselTask *task, string_ptr variable);
TresselFm *TresselTask_get_fm(TresselTask *task, string_ptr fm_name);
const char *TresselTask_get_fm_nominal(TresselTask *task, string_ptr fm_name);
TresselCc *TresselTask_get_common_cause(TresselTask *task, string_ptr fm_name);
// The running counter's value; the counter is then incremented.
int TresselTask_next_counter(TresselTask *task);

// Used by the monitors: appends a history entry to the fault mode and maps
// the variable to the fault mode's name.
void TresselTask_add_history_var(TresselTask *task, TresselFm *fm, const char *value,
                                 string_ptr variable);
// Maps a variable to a fault-mode name (a history variable given by the file).
void TresselTask_register_var(TresselTask *task, string_ptr variable, string_ptr fm_name);
