// CPU time and the process resource report, read with getrusage.
#include <sys/resource.h>
#include <unistd.h>

#include "checker/core/cmd/cmd.h"

namespace {

// Takes resource figures of the calling process from getrusage, either as one number in
// milliseconds or as a printed report. Both entry points query afresh and keep no state; when the
// query fails, one returns 0 and the other prints nothing.
double seconds(const struct timeval &tv) {
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

} // namespace

// Counts user time without system time and cuts off fractions of a millisecond: 2 s and 345678 us
// give 2345.
long Cmd_cpu_time_ms() {
  struct rusage ru;
  if (getrusage(RUSAGE_SELF, &ru) != 0)
    return 0;
  return static_cast<long>(ru.ru_utime.tv_sec) * 1000 +
         static_cast<long>(ru.ru_utime.tv_usec) / 1000;
}

void Cmd_print_cpu_stats(std::FILE *out) {
  if (out == nullptr)
    return;
  struct rusage ru;
  if (getrusage(RUSAGE_SELF, &ru) != 0)
    return;
  char host[256] = "unknown";
  // The last byte is held back, because a truncated host name may come without a terminator; it is
  // set below.
  if (gethostname(host, sizeof host - 1) != 0)
    host[0] = '\0';
  host[sizeof host - 1] = '\0';
  std::fprintf(out, "Runtime Statistics\n");
  std::fprintf(out, "------------------\n");
  std::fprintf(out, "Machine name: %s\n", host);
  std::fprintf(out, "User time   %6.1f seconds\n", seconds(ru.ru_utime));
  std::fprintf(out, "System time %6.1f seconds\n\n", seconds(ru.ru_stime));
  std::fprintf(out, "Maximum resident size            = %ld K\n", ru.ru_maxrss);
  std::fprintf(out, "Page faults (minor/major)        = %ld/%ld\n", ru.ru_minflt, ru.ru_majflt);
  std::fprintf(out, "Context switches (vol/invol)     = %ld/%ld\n", ru.ru_nvcsw, ru.ru_nivcsw);
}
