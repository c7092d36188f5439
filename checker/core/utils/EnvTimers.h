#pragma once
// Named timers kept in the environment: stopwatches of the process's user
// CPU time (milliseconds) that any package starts, stops, resets and prints
// by name, in the greppable line format
//   "TIMER <name> # <message> # <elapsed ms> # <laps> laps # Running|Stopped".
// Timers are found by the identity of the name pointer (a constant of the
// caller): two buffers holding the same text are two timers. Stop, reset and
// print need a timer that was started once.

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>
#include <string>

// One stopwatch. `now` reads the clock in milliseconds; the default is the
// process's user CPU time.
class EnvTimer {
public:
  typedef long (*Clock)();
  explicit EnvTimer(const char *name, Clock now = nullptr);

  // start = now, one more lap; restarting a running timer drops its current lap.
  void start();
  // Adds the running lap to the accumulated time; answers the accumulated time.
  long stop();
  // Accumulated time and laps to 0; a running timer restarts its lap now.
  void reset();
  long elapsed() const;
  bool is_running() const { return start_ != -1; }
  long laps() const { return laps_; }
  const char *name() const { return name_.c_str(); }
  void print(FILE *file, const char *message) const;

  EnvTimer(const EnvTimer &) = delete;
  EnvTimer &operator=(const EnvTimer &) = delete;

private:
  long start_ = -1;
  long accumulated_ = 0;
  long laps_ = 0;
  std::string name_;
  Clock now_;
};

// The user CPU time of the process in milliseconds.
long EnvTimers_cpu_time_ms();

void EnvTimers_Pkg_init(PellumEnv *env);
void EnvTimers_Pkg_quit(PellumEnv *env);
void EnvTimers_start_timer(PellumEnv *env, const char *name);
long EnvTimers_stop_timer(PellumEnv *env, const char *name);
void EnvTimers_reset_timer(PellumEnv *env, const char *name);
// Prints the timer on the error stream.
void EnvTimers_print_timer(PellumEnv *env, const char *name, const char *message);
// The timer started under this name pointer, or null (for tests and tools).
EnvTimer *EnvTimers_get_timer(PellumEnv *env, const char *name);
