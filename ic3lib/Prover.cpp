// Process time and memory of the library's statistics, and literal texts.
#include "ic3lib/Prover.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace zorlic3 {

double zorlic3_cpu_time() {
  struct rusage u;
  if (getrusage(RUSAGE_SELF, &u) != 0) return 0.0;
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1000000.0 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1000000.0;
}

namespace {

// A reading of the process's CPU time is a system call (about 1.4 us), as
// dear as one of IC3's small queries and dearer than the steps between
// them, and IC3 times every query. While the process runs, its CPU time
// advances with the wall clock, whose reading costs no system call. So a
// reading that comes less than kGap of wall time after the previous one is
// the last real reading plus the wall time since, for at most kWindow
// after that real reading; the others are real. An estimate is off only by
// the time the process did not run inside those short gaps: the scheduler
// takes the processor away for a time slice (milliseconds), which shows as
// a long gap and so a real reading. On bobsmi2c under load the estimates
// were 0.6 us off on average (the real reading beside them included), at
// most 25 us.
constexpr int64_t kGapNs = 50000;
constexpr int64_t kWindowNs = 1000000;

struct TimerClock {
  bool anchored = false;
  int64_t real_wall = 0;  // the wall time of the last real reading
  int64_t last_wall = 0;  // the wall time of the last reading
  double real_cpu = 0;    // the last real reading
  double last = 0;        // the last value given
};

thread_local TimerClock timer_clock;

int64_t wall_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

double zorlic3_timer_clock() {
  TimerClock& c = timer_clock;
  int64_t w = wall_ns();
  double v;
  if (c.anchored && w - c.last_wall < kGapNs && w - c.real_wall < kWindowNs) {
    v = c.real_cpu + static_cast<double>(w - c.real_wall) * 1e-9;
  } else {
    v = zorlic3_cpu_time();
    int64_t after = wall_ns();
    // The system call samples the CPU time somewhere inside it.
    c.real_wall = w + (after - w) / 2;
    c.real_cpu = v;
    c.anchored = true;
    w = after;
  }
  c.last_wall = w;
  if (v < c.last) v = c.last;
  c.last = v;
  return v;
}

uint64_t zorlic3_resident_pages() {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(getpid()));
  FILE* f = std::fopen(path, "r");
  if (!f) return 0;
  char buf[1025];
  size_t n = std::fread(buf, 1, 1024, f);
  std::fclose(f);
  if (n == 0) return 0;
  buf[n] = '\0';
  char* p = buf;
  for (size_t i = 0; i < n; i++)
    if (buf[i] == ' ') {
      p = buf + i + 1;
      break;
    }
  return std::strtoull(p, nullptr, 10);
}

uint64_t zorlic3_memory_used() {
  static const long page = sysconf(_SC_PAGESIZE);
  return zorlic3_resident_pages() * static_cast<uint64_t>(page > 0 ? page : 4096);
}

std::string zorlic3_lits_to_text(const AigManager& aig, const std::vector<AigEdge>& lits) {
  std::string s = "[ ";
  for (AigEdge l : lits) {
    if (l == 0) {
      s += "<ERR>";
      continue;
    }
    if (aig_is_neg(l)) s += "~";
    if (aig.is_and(l))
      s.append("{").append(std::to_string(aig_id(l))).append("} ");
    else
      s.append("v").append(std::to_string(aig.label(l))).append(" ");
  }
  return s + "]";
}

}  // namespace zorlic3
