// The CPU timers of the abstraction engines, created with the package and
// printed by the abstraction benchmark commands.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>

inline constexpr char ABSTRACTION_TIMER_MAKE[] = "abstraction_timer_make";
inline constexpr char ABSTRACTION_QSOL_INIT_CUBES[] = "abstraction_qsol_mtimer_init_cubes";
inline constexpr char ABSTRACTION_QSOL_TRANS_CUBES[] = "abstraction_qsol_mtimer_trans_cubes";
inline constexpr char ABSTRACTION_HYBRID_BA2BDD[] = "abstraction_hybrid_ba2bdd";
inline constexpr char ABSTRACTION_HYBRID_QE[] = "abstraction_hybrid_qe";

void Abstraction_init_timers(PellumEnv* env);
void Abstraction_quit_timers(PellumEnv* env);

// Reports of "_abs_benchmark", "_abs_qsol_benchmark", "_abs_hybrid_benchmark".
void Abstraction_print_make_timer(PellumEnv* env, std::FILE* file);
void Abstraction_print_qsol_timers(PellumEnv* env, std::FILE* file);
void Abstraction_print_hybrid_timers(PellumEnv* env, std::FILE* file);
