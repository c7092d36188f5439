// Named timers: a table in the environment ("hash_timers") from the name
// pointer to its stopwatch.
#include "checker/core/utils/EnvTimers.h"

#include <sys/resource.h>

#include <cassert>
#include <cstdlib>
#include <unordered_map>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Measures user CPU time under names, with the timers kept in a table stored in the environment.
// The package must be initialised before any timer is used, and quitting deletes the table with
// its timers. Starting creates a timer on first use, while stopping, resetting and printing expect
// one that was started before.
constexpr const char *kTableKey = "hash_timers";

struct TimerTable {
  // Keys are hashed and compared by address, not by text, so a timer is found again only through
  // the same pointer. Equal text at another address is a different name.
  std::unordered_map<const char *, EnvTimer *> timers;
  ~TimerTable() {
    for (auto &entry : timers)
      delete entry.second;
  }
};

TimerTable *table_of(PellumEnv *env) {
  // Depends on EnvTimers_Pkg_init having stored the table under this key.
  auto *table = static_cast<TimerTable *>(PellumEnv_get_value(env, kTableKey));
  assert(table != nullptr && "EnvTimers: package not initialised");
  return table;
}

EnvTimer *started_timer(PellumEnv *env, const char *name, const char *function) {
  EnvTimer *timer = EnvTimers_get_timer(env, name);
  if (timer == nullptr) {
    auto *errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
    ErrorMgr_internal_error(errors, "%s: timer \"%s\" was never started", function, name);
  }
  return timer;
}

} // namespace

long EnvTimers_cpu_time_ms() {
  struct rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) != 0)
    return 0;
  // Counts user time only, without system time or waiting, and cuts to whole milliseconds: 2 s and
  // 345678 us give 2345.
  return static_cast<long>(usage.ru_utime.tv_sec) * 1000L +
         static_cast<long>(usage.ru_utime.tv_usec) / 1000L;
}

EnvTimer::EnvTimer(const char *name, Clock now)
    : name_(name != nullptr ? name : ""), now_(now != nullptr ? now : EnvTimers_cpu_time_ms) {}

void EnvTimer::start() {
  start_ = now_();
  ++laps_;
}

long EnvTimer::stop() {
  // Stopping a stopped timer just returns the total. Laps from 100 to 350 and from 400 to 450 add
  // up to 300; the -1 marks the timer as stopped.
  if (is_running()) {
    accumulated_ += now_() - start_;
    start_ = -1;
  }
  return accumulated_;
}

void EnvTimer::reset() {
  accumulated_ = 0;
  laps_ = 0;
  // A running timer keeps running, but counts from now on.
  if (is_running())
    start_ = now_();
}

long EnvTimer::elapsed() const {
  // Adds the open lap without closing it, so a running timer can be read.
  return is_running() ? accumulated_ + (now_() - start_) : accumulated_;
}

void EnvTimer::print(FILE *file, const char *message) const {
  if (message != nullptr) {
    fprintf(file, "TIMER %s # %s # %ld # ", name_.c_str(), message, elapsed());
  } else {
    fprintf(file, "TIMER %s # # %ld # ", name_.c_str(), elapsed());
  }
  fprintf(file, "%ld laps # ", laps_);
  fprintf(file, is_running() ? "Running\n" : "Stopped\n");
}

void EnvTimers_Pkg_init(PellumEnv *env) { PellumEnv_set_value(env, kTableKey, new TimerTable); }

void EnvTimers_Pkg_quit(PellumEnv *env) {
  // The table's destructor deletes the timers, so pointers from EnvTimers_get_timer end here.
  delete static_cast<TimerTable *>(PellumEnv_remove_value(env, kTableKey));
}

EnvTimer *EnvTimers_get_timer(PellumEnv *env, const char *name) {
  TimerTable *table = table_of(env);
  auto it = table->timers.find(name);
  return it == table->timers.end() ? nullptr : it->second;
}

void EnvTimers_start_timer(PellumEnv *env, const char *name) {
  TimerTable *table = table_of(env);
  // The lookup inserts a null entry for a new name, and the reference lets the new timer be stored
  // without a second lookup.
  EnvTimer *&timer = table->timers[name];
  if (timer == nullptr)
    timer = new EnvTimer(name);
  timer->start();
}

long EnvTimers_stop_timer(PellumEnv *env, const char *name) {
  return started_timer(env, name, "EnvTimers_stop_timer")->stop();
}

void EnvTimers_reset_timer(PellumEnv *env, const char *name) {
  started_timer(env, name, "EnvTimers_reset_timer")->reset();
}

void EnvTimers_print_timer(PellumEnv *env, const char *name, const char *message) {
  EnvTimer *timer = started_timer(env, name, "EnvTimers_print_timer");
  auto *streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  // Printing does not stop the timer, and the line goes to the error stream, apart from normal
  // output.
  timer->print(StreamMgr_get_error_stream(streams), message);
}
