// The CPU timers of the abstraction engines.
#include "engines/core/abstraction/AbstractionTimers.h"

#include "engines/core/qe/utils/MTimer.h"

// Creates, prints and destroys five timers that are found through the environment by their name
// constants, with no pointer held here. Abstraction_Pkg_init creates them and Abstraction_Pkg_quit
// destroys them, so the reports belong between those two calls.
void Abstraction_init_timers(PellumEnv* env) {
  PlainTimer_create(env, ABSTRACTION_TIMER_MAKE);
  MTimerHistory_create(env, ABSTRACTION_QSOL_INIT_CUBES);
  MTimerHistory_create(env, ABSTRACTION_QSOL_TRANS_CUBES);
  PlainTimer_create(env, ABSTRACTION_HYBRID_BA2BDD);
  PlainTimer_create(env, ABSTRACTION_HYBRID_QE);
}

void Abstraction_quit_timers(PellumEnv* env) {
  // Reverse order of creation, each timer through the family that made it: MTimerHistory for the
  // two cube timers, PlainTimer for the other three.
  PlainTimer_destroy(env, ABSTRACTION_HYBRID_QE);
  PlainTimer_destroy(env, ABSTRACTION_HYBRID_BA2BDD);
  MTimerHistory_destroy(env, ABSTRACTION_QSOL_TRANS_CUBES);
  MTimerHistory_destroy(env, ABSTRACTION_QSOL_INIT_CUBES);
  PlainTimer_destroy(env, ABSTRACTION_TIMER_MAKE);
}

void Abstraction_print_make_timer(PellumEnv* env, std::FILE* file) { PlainTimer_print(env, ABSTRACTION_TIMER_MAKE, file); }

void Abstraction_print_qsol_timers(PellumEnv* env, std::FILE* file) {
  MTimerHistory_print(env, ABSTRACTION_QSOL_INIT_CUBES, file);
  MTimerHistory_print(env, ABSTRACTION_QSOL_TRANS_CUBES, file);
}

void Abstraction_print_hybrid_timers(PellumEnv* env, std::FILE* file) {
  PlainTimer_print(env, ABSTRACTION_HYBRID_BA2BDD, file);
  PlainTimer_print(env, ABSTRACTION_HYBRID_QE, file);
}
