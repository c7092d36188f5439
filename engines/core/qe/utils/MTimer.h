// Named CPU timers of the quantifier-elimination and abstraction engines,
// kept in the environment under their names, and the runner of the
// benchmark commands that print them.
//
// Three kinds of timers measure the process's user CPU time in
// milliseconds:
// - a plain timer is one stopwatch, printed as "<input file> # <ms>";
// - a milli-timer is a stopwatch with laps: each lap is the time
//   accumulated since the previous lap, so the laps add up to the total at
//   the last lap ("MTIMER <name> # tot # <ms> ms", then one line per lap);
// - a snapshot list keeps copies (total and laps) of a milli-timer taken at
//   chosen moments.
// Operations on a name under which no timer of the right kind is stored
// are misuse: the packages create their timers in their init.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>
#include <vector>

void PlainTimer_create(PellumEnv* env, const char* name);
void PlainTimer_destroy(PellumEnv* env, const char* name);
void PlainTimer_start(PellumEnv* env, const char* name);
void PlainTimer_stop(PellumEnv* env, const char* name);
void PlainTimer_reset(PellumEnv* env, const char* name);
// "%s # %ld \n": the base name of the input file ("." without one) and the
// accumulated milliseconds.
void PlainTimer_print(PellumEnv* env, const char* name, std::FILE* file);

void MTimer_create(PellumEnv* env, const char* name);
void MTimer_destroy(PellumEnv* env, const char* name);
void MTimer_start(PellumEnv* env, const char* name);
// Stops the stopwatch and records the time since the previous lap.
void MTimer_lap(PellumEnv* env, const char* name);
// A lap, then the stopwatch runs again.
void MTimer_lap_restart(PellumEnv* env, const char* name);
// Total, laps and the previous-lap mark back to zero; the new (empty) laps.
const std::vector<long>& MTimer_reset(PellumEnv* env, const char* name);
// The laps recorded so far and the total (running part included).
const std::vector<long>& MTimer_get_laps(PellumEnv* env, const char* name);
long MTimer_get_total(PellumEnv* env, const char* name);
void MTimer_print(PellumEnv* env, const char* name, std::FILE* file);

void MTimerHistory_create(PellumEnv* env, const char* name);
// Appends a snapshot (total and a copy of the laps) of the milli-timer.
void MTimerHistory_add(PellumEnv* env, const char* timer_name, const char* list_name);
void MTimerHistory_print(PellumEnv* env, const char* name, std::FILE* file);
void MTimerHistory_destroy(PellumEnv* env, const char* name);

// The report of a benchmark command: prints its timers on the file.
using QeBenchmarkReport = void (*)(PellumEnv* env, std::FILE* file);

// Runs a benchmark command's options ("-w FILE" writes a copy of the report
// into the file, "-a FILE" appends it; at most one of them, once): prints
// the report on the output stream and into the file. A bad usage prints
// "Bad usage of <command>." and returns 1 without a report; a file that
// cannot be opened is reported after the report on the output stream and
// also returns 1. 0 on success.
int Qe_run_benchmark(QeBenchmarkReport report, PellumEnv* env, int argc, const char** argv);
