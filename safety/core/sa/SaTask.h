// What the safety analyses read of the loaded task data.
//
// A task (a Tressel or a Ferlan task file, loaded by the fault-extension
// package) says which model variables are failure variables, which fault
// mode each stands for, the fault modes' probabilities, their event numbers
// and common causes. The analyses see it through this small interface so
// that the engines do not depend on the file formats; the loaded task of
// the active mode is installed with Sa_set_task and read with Sa_get_task.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <string>
#include <vector>

class SaTask {
 public:
  virtual ~SaTask() = default;

  // The fault-mode name of a failure variable (printed full name); null
  // when the variable stands for no fault mode.
  virtual const char* var_fm_name(const char* var) const = 0;
  // Whether the variable is a failure variable of the task.
  virtual bool is_failure_var(const char* var) const { return var_fm_name(var) != nullptr; }
  // The probability of the variable's fault mode (0 when it has none).
  virtual double var_probability(const char* var) const = 0;
  // Whether the variable's fault mode gives TRUE as its nominal value (the
  // variable fails by turning FALSE); false for every other value.
  virtual bool var_nominal_true(const char* /*var*/) const { return false; }
  // Whether some fault mode gives TRUE as its nominal value.
  virtual bool any_nominal_true() const { return false; }
  // The probability that the variable is TRUE: its fault mode's, or its
  // complement for a variable whose nominal value is TRUE.
  double var_true_probability(const char* var) const {
    const double p = var_probability(var);
    return var_nominal_true(var) ? 1.0 - p : p;
  }
  // The event number of the variable (its position among the history
  // entries of all fault modes, from 1).
  virtual int var_number(const char* var) const = 0;
  // The value recorded for the variable in its fault mode's history.
  virtual const char* var_history_value(const char* var) const = 0;
  // The common cause of a fault mode: its name and the names of its fault
  // modes; false when the fault mode belongs to none.
  virtual bool fm_common_cause(const char* /*fm*/, std::string* /*name*/,
                               std::vector<std::string>* /*modes*/) const {
    return false;
  }
  // The running counter of common-cause wrappers (answers n, then n + 1).
  virtual int next_counter() { return counter_++; }
  // The fault-mode names, in task order.
  virtual std::vector<std::string> fault_modes() const = 0;
  // Observables: their condition texts and guess-variable names.
  virtual std::vector<std::pair<std::string, std::string>> observables() const { return {}; }

 private:
  int counter_ = 0;
};

// The task the analyses use (null when none is loaded); the task stays
// owned by whoever installed it.
SaTask* Sa_get_task(PellumEnv* env);
void Sa_set_task(PellumEnv* env, SaTask* task);
