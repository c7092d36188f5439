// The Abstraction command group: the benchmark commands that print the
// abstraction engines' CPU timers (the engines themselves come later).
#include "engines/shell/abstraction/AbstractionCmd.h"

#include "checker/core/cmd/cmd.h"
#include "engines/core/abstraction/AbstractionTimers.h"
#include "engines/core/qe/utils/MTimer.h"

namespace {

// Binds three benchmark commands to the timers they print: each handler only picks a print
// function and leaves the arguments and the return value to Qe_run_benchmark.
int CommandAbsBenchmark(PellumEnv* env, int argc, const char** argv) {
  return Qe_run_benchmark(Abstraction_print_make_timer, env, argc, argv);
}

int CommandAbsQsolBenchmark(PellumEnv* env, int argc, const char** argv) {
  return Qe_run_benchmark(Abstraction_print_qsol_timers, env, argc, argv);
}

int CommandAbsHybridBenchmark(PellumEnv* env, int argc, const char** argv) {
  return Qe_run_benchmark(Abstraction_print_hybrid_timers, env, argc, argv);
}

// The init pairs names with handlers by position, so reordering this array alone would attach a
// name to the wrong timers. The quit walks the whole array and needs no change for a new name.
constexpr const char* kCommands[] = {"_abs_benchmark", "_abs_qsol_benchmark", "_abs_hybrid_benchmark"};

}  // namespace

void Abstraction_Cmd_init(PellumEnv* env) {
  Cmd_add_command(env, kCommands[0], CommandAbsBenchmark, 0, false);
  Cmd_add_command(env, kCommands[1], CommandAbsQsolBenchmark, 0, false);
  Cmd_add_command(env, kCommands[2], CommandAbsHybridBenchmark, 0, false);
}

void Abstraction_Cmd_quit(PellumEnv* env) {
  for (const char* name : kCommands) Cmd_remove_command(env, name);
}
