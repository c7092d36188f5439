// Monitors for task files: auxiliary variables added to the built model
// before a safety analysis runs, once per package lifetime and engine kind
// (0 BDD, 1 SAT-based BMC, 2 SMT).
//
//  - guess variables (Tressel): one frozen boolean per observable;
//  - history variables (Tressel and Ferlan): one boolean per fault mode that
//    becomes and stays true once the fault mode's failure has occurred;
//  - future variables (Tressel): one boolean per fault mode that can only
//    fall from true to false, and only where the failure holds.
//
// Each monitor declares its variables in a layer of its own (registered with
// the trace manager) through a generated module, commits the layer to the
// encodings and composes its transition system into the FSMs kept in the
// environment, so the engines see the extended model without reading it
// again. The variables are entered in the loaded task as history entries of
// their fault modes. The Tressel future and history monitors share one layer
// and one FSM. A loaded task and a built model are required.
//
// A monitor added for some engine kinds only is added for a trace executor's
// kind before that executor replays a trace that shows the monitor's
// variables (the BDD machine's product with it is then made on that first
// use, once): every engine's counterexamples re-execute on every executor.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <string>

// Parses the declarations (SMV sections) as the body of a module and
// registers the module under module_name, to be instantiated into a layer
// with Compile_build_flat_hierarchy. Internal error when the generated text
// does not parse. Used by the monitors and the ordering analysis.
void TaskMonitors_register_module(PellumEnv *env, const std::string &module_name,
                                  const std::string &body);

void Tressel_add_guess_vars(PellumEnv *env, int engine_kind);
void Tressel_add_history_vars(PellumEnv *env, int engine_kind);
void Tressel_add_future_vars(PellumEnv *env, int engine_kind);
void Ferlan_add_history_vars(PellumEnv *env, int engine_kind);

bool Tressel_guess_vars_added(int engine_kind);
bool Tressel_history_vars_added(int engine_kind);
bool Tressel_future_vars_added(int engine_kind);
bool Ferlan_history_vars_added(int engine_kind);

// Clear the monitors' state of one task kind and destroy their scalar FSMs.
void Tressel_reset_monitors();
void Ferlan_reset_monitors();
