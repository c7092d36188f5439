// Core initialisation: bringing the packages of an environment up and down.
//
// Two kinds of packages: the base packages of the Pellum layer, in the fixed
// order of the four sequences below, and the layer packages the program hands
// over as a table of (init, quit) pairs. Quit runs everything in reverse; a
// reset takes down only the model-related base packages and the layer
// packages, keeping streams, options, commands, history and timers.
#pragma once

#include "checker/core/utils/LeakCheckBuild.h"

#include "checker/core/cinit/EnvFwd.h"

using PellumCorePkgFn = void (*)(PellumEnv* env);

// One layer package: its init and its quit.
struct PellumCoreInitPair {
  PellumCorePkgFn init;
  PellumCorePkgFn quit;
};

// Brings up the base packages, then the layer packages in table order, and
// sets the environment flag "_pellum_core_init_". The pairs are copied.
void PellumCore_init(PellumEnv* env, const PellumCoreInitPair* pairs, int count);
// Quits the layer packages in reverse order, then the base packages, frees
// the tool identity and clears "_pellum_core_init_".
void PellumCore_quit(PellumEnv* env);
// The program's last quit, right before the process ends: PellumCore_quit,
// with the environment marked as exiting unless something needs the memory
// given back (a run ended by "quit -s", verbose output, a build that checks
// for leaks at the end). Every quit still runs in its order and says what it
// says; only the model's large structures (nodes, symbols, hierarchy,
// machines, encodings, diagrams, the circuit converter) are left to the
// system instead of being freed piece by piece.
void PellumCore_quit_at_exit(PellumEnv* env);
// Whether the environment is in that last quit.
bool PellumCore_is_exiting(PellumEnv* env);
// Whether the packages quit for good (PellumCore_quit) rather than for a
// reset: what a package keeps across resets goes then.
bool PellumCore_is_final_quit(PellumEnv* env);
// What a package's quit took out of the environment: destroyed, unless the
// environment is exiting.
template <class T>
void PellumCore_release(PellumEnv* env, T* object, void (*destroy)(T*)) {
  if (object != nullptr && !PellumCore_is_exiting(env)) destroy(object);
}
// Quits and re-initialises everything except the long-lived base packages.
void PellumCore_reset(PellumEnv* env);

void PellumCore_init_base_packages(PellumEnv* env);
void PellumCore_quit_base_packages(PellumEnv* env);
void PellumCore_deinit_base_packages(PellumEnv* env);
void PellumCore_reinit_base_packages(PellumEnv* env);

// The two empty base hooks of the sequences.
void Empty_core_pkg_init(PellumEnv* env);
void Empty_core_pkg_quit(PellumEnv* env);
