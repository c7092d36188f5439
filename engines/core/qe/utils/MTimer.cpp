// Named CPU timers kept in the environment and the benchmark runner.
#include "engines/core/qe/utils/MTimer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/EnvTimers.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"

namespace {

// A stopwatch with its laps. The laps always sum to last, which is the stopwatch total when the
// latest lap ended, so a change to one of the three fields must keep the others in step.
struct MilliTimer {
  explicit MilliTimer(const char* name) : watch(name) {}
  EnvTimer watch;
  std::vector<long> laps;
  long last = 0;  // accumulated time at the previous lap
};

// The laps are held by value, so later laps or a reset of the timer leave a snapshot already taken
// unchanged.
struct Snapshot {
  long total;
  std::vector<long> laps;
};

struct History {
  std::vector<Snapshot> snapshots;
};

// The environment hands back an untyped pointer and the cast is unchecked, so T must be exactly
// the type that the matching create function allocated under this name.
template <class T> T* stored(PellumEnv* env, const char* name) {
  return static_cast<T*>(PellumEnv_get_value(env, name));
}

// Takes the entry out of the environment first, so no dangling pointer stays behind under the
// name, then deletes it as T so that the right destructor runs and frees any laps or snapshots.
template <class T> void drop(PellumEnv* env, const char* name) {
  delete static_cast<T*>(PellumEnv_remove_value(env, name));
}

}  // namespace

// --- plain timers ---

void PlainTimer_create(PellumEnv* env, const char* name) { PellumEnv_set_value(env, name, new EnvTimer(name)); }
void PlainTimer_destroy(PellumEnv* env, const char* name) { drop<EnvTimer>(env, name); }
void PlainTimer_start(PellumEnv* env, const char* name) { stored<EnvTimer>(env, name)->start(); }
void PlainTimer_stop(PellumEnv* env, const char* name) { stored<EnvTimer>(env, name)->stop(); }
void PlainTimer_reset(PellumEnv* env, const char* name) { stored<EnvTimer>(env, name)->reset(); }

// The "." stands in both when no input file is set and when its base name comes out empty, so the
// line always has a first field.
void PlainTimer_print(PellumEnv* env, const char* name, std::FILE* file) {
  const char* input = get_input_file(env);
  const char* base = input != nullptr ? Utils_get_basename(input) : nullptr;
  std::fprintf(file, "%s # %ld \n", base != nullptr && *base != '\0' ? base : ".",
               stored<EnvTimer>(env, name)->elapsed());
}

// --- milli-timers ---

void MTimer_create(PellumEnv* env, const char* name) { PellumEnv_set_value(env, name, new MilliTimer(name)); }
void MTimer_destroy(PellumEnv* env, const char* name) { drop<MilliTimer>(env, name); }
void MTimer_start(PellumEnv* env, const char* name) { stored<MilliTimer>(env, name)->watch.start(); }

// Leaves the stopwatch stopped: time spent after a lap is not counted until the timer is started
// again.
void MTimer_lap(PellumEnv* env, const char* name) {
  MilliTimer* t = stored<MilliTimer>(env, name);
  const long total = t->watch.stop();
  // The stopwatch accumulates over all laps, so a lap is the difference from the previous total.
  // If it stops at 30 and later at 50, the laps recorded are 30 and 20.
  t->laps.push_back(total - t->last);
  t->last = total;
}

void MTimer_lap_restart(PellumEnv* env, const char* name) {
  MTimer_lap(env, name);
  MTimer_start(env, name);
}

// Returns a reference to the timer's own vector, not a copy: it is empty now, fills up as new laps
// are recorded, and dies with the timer.
const std::vector<long>& MTimer_reset(PellumEnv* env, const char* name) {
  MilliTimer* t = stored<MilliTimer>(env, name);
  t->watch.reset();
  t->laps.clear();
  // Must be cleared together with the stopwatch. With an old mark of 50 left in place, a first lap
  // of 20 after the reset would be recorded as -30.
  t->last = 0;
  return t->laps;
}

// This is a live view of the timer. A later lap may reallocate the vector, so keep no iterators or
// element references across laps.
const std::vector<long>& MTimer_get_laps(PellumEnv* env, const char* name) {
  return stored<MilliTimer>(env, name)->laps;
}

long MTimer_get_total(PellumEnv* env, const char* name) { return stored<MilliTimer>(env, name)->watch.elapsed(); }

// The total also covers time since the last lap, so it can exceed the sum of the printed laps:
// laps 30 and 20 with 5 more running give a total of 55.
void MTimer_print(PellumEnv* env, const char* name, std::FILE* file) {
  MilliTimer* t = stored<MilliTimer>(env, name);
  std::fprintf(file, "MTIMER %s # tot # %ld ms\n", name, t->watch.elapsed());
  int k = 1;
  for (long lap : t->laps) std::fprintf(file, "MTIMER %s # lap %d # %ld ms\n", name, k++, lap);
}

// --- snapshot lists ---

void MTimerHistory_create(PellumEnv* env, const char* name) { PellumEnv_set_value(env, name, new History()); }
void MTimerHistory_destroy(PellumEnv* env, const char* name) { drop<History>(env, name); }

// Only reads the timer, so a running stopwatch keeps running. The first name must belong to a
// milli-timer and the second to a snapshot list.
void MTimerHistory_add(PellumEnv* env, const char* timer_name, const char* list_name) {
  MilliTimer* t = stored<MilliTimer>(env, timer_name);
  stored<History>(env, list_name)->snapshots.push_back(Snapshot{t->watch.elapsed(), t->laps});
}

// Snapshots and laps are both numbered from 1, with the lap count restarting for each snapshot:
// the first lap of the second snapshot of list t prints as "MTIMER t.2 # lap 1".
void MTimerHistory_print(PellumEnv* env, const char* name, std::FILE* file) {
  int k = 1;
  for (const Snapshot& s : stored<History>(env, name)->snapshots) {
    std::fprintf(file, "MTIMER %s.%d # tot # %ld ms\n", name, k, s.total);
    int lap = 1;
    for (long ms : s.laps) std::fprintf(file, "MTIMER %s.%d # lap %d # %ld ms\n", name, k, lap++, ms);
    ++k;
  }
}

// --- the benchmark runner ---

int Qe_run_benchmark(QeBenchmarkReport report, PellumEnv* env, int argc, const char** argv) {
  StreamMgr* streams = streams_of(env);
  const char* file_name = nullptr;
  const char* mode = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hw:a:e:")) != -1;) {
    if (c == 'h') {
      StreamMgr_print_error(streams, "usage: %s [-h] [-w file | -a file]\n", argv[0]);
      StreamMgr_print_error(streams, "  -h \t\tPrints the command usage.\n");
      StreamMgr_print_error(streams, "  -w file\tAlso writes the timers into file (replacing its contents).\n");
      StreamMgr_print_error(streams, "  -a file\tAlso appends the timers to file.\n");
      return 1;
    }
    // Only the first file option is taken. A second one, as in "-w x -a y", finds file_name set
    // and falls through to the usage error below.
    if ((c == 'w' || c == 'a') && file_name == nullptr) {
      file_name = opt.optarg;
      mode = c == 'w' ? "w" : "a";
      continue;
    }
    StreamMgr_print_error(streams, "Bad usage of %s.\n", argv[0]);
    return 1;
  }
  if (opt.optind != argc) {
    StreamMgr_print_error(streams, "Bad usage of %s.\n", argv[0]);
    return 1;
  }
  // The report goes to the output stream before the file is opened, so a bad file name does not
  // lose the measurements.
  report(env, StreamMgr_get_output_stream(streams));
  if (file_name == nullptr) return 0;
  std::FILE* file = std::fopen(file_name, mode);
  if (file == nullptr) {
    StreamMgr_print_error(streams, "%s: cannot open \"%s\" for writing: %s\n", argv[0], file_name,
                          std::strerror(errno));
    return 1;
  }
  report(env, file);
  // Buffered output may reach the disk only when the file is closed, so a write failure such as a
  // full disk can first show up here.
  if (std::fclose(file) != 0) {
    StreamMgr_print_error(streams, "%s: cannot write \"%s\": %s\n", argv[0], file_name, std::strerror(errno));
    return 1;
  }
  return 0;
}
