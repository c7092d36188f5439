// Linux implementations of the solver's process services.
#include "satsolver/SystemUtils.h"

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Lumisat {

// One handler serves all three signals. SIGXCPU is what the kernel sends once the soft limit set
// by limitCpuTime is used up.
void setTerminationHandler(void (*handler)(int)) {
  std::signal(SIGINT, handler);
  std::signal(SIGTERM, handler);
  std::signal(SIGXCPU, handler);
}

namespace {
bool (*g_stop_test)() = nullptr;
}  // namespace

void setStopTest(bool (*test)()) { g_stop_test = test; }

// With no test installed the answer is false, so a search is never stopped from here.
bool stopRequested() { return g_stop_test != nullptr && g_stop_test(); }

void limitCpuTime(uint32_t seconds) {
  if (seconds == 0) return;
  rlimit rl;
  if (getrlimit(RLIMIT_CPU, &rl) != 0) return;
  // Only the soft limit is changed. A hard limit at or below the request is already as strict, and
  // a soft limit above it would be refused.
  if (rl.rlim_max != RLIM_INFINITY && rl.rlim_max <= seconds) return;
  rl.rlim_cur = seconds;
  if (setrlimit(RLIMIT_CPU, &rl) == -1) std::printf("WARNING! Could not set resource limit: CPU-time.\n");
}

void limitVirtualMemory(uint64_t megabytes) {
  if (megabytes == 0) return;
  rlim_t bytes = static_cast<rlim_t>(megabytes) * 1048576;
  rlimit rl;
  if (getrlimit(RLIMIT_AS, &rl) != 0) return;
  if (rl.rlim_max != RLIM_INFINITY && rl.rlim_max <= bytes) return;
  rl.rlim_cur = bytes;
  if (setrlimit(RLIMIT_AS, &rl) == -1) std::printf("WARNING! Could not set resource limit: Virtual memory.\n");
}

void setFpuDoublePrecision() {
#if defined(__i386__) || defined(__x86_64__)
  unsigned short cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  // Bits 8 and 9 of the x87 control word select the precision, and binary 10 means a 53-bit
  // mantissa: 0x37F becomes 0x27F.
  cw = static_cast<unsigned short>((cw & ~0x300u) | 0x200u);
  __asm__ volatile("fldcw %0" : : "m"(cw));
#endif
  std::printf("WARNING: for repeatability, setting FPU to use double precision\n");
}

int32_t readPeakMemoryKb() {
  char name[64];
  std::snprintf(name, sizeof name, "/proc/%d/status", static_cast<int>(getpid()));
  FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return 0;
  char line[512];
  int peak = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    int kb = 0;
    // The count is 1 only on the VmPeak line; without such a line the result stays 0.
    if (std::sscanf(line, "VmPeak: %d kB", &kb) == 1) {
      peak = kb;
      break;
    }
  }
  std::fclose(f);
  return peak;
}

int32_t readProgramPages() {
  char name[64];
  std::snprintf(name, sizeof name, "/proc/%d/statm", static_cast<int>(getpid()));
  FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return 0;
  int pages = 0;
  // The first field of statm is the total virtual size in pages. An unreadable number ends the
  // process, while a missing file gives 0.
  if (std::fscanf(f, "%d", &pages) != 1) {
    std::printf("ERROR! Failed to parse memory statistics from \"/proc\".\n");
    std::exit(1);
  }
  std::fclose(f);
  return pages;
}

// For example, 2560 pages of 4096 bytes give 10.0.
double memoryUsedMb() { return static_cast<double>(readProgramPages()) * sysconf(_SC_PAGESIZE) / 1048576; }

double peakMemoryMb(bool strict) {
  double peak = readPeakMemoryKb() / 1024.0;
  // Zero means no peak was found; strict callers get that 0 instead of the current size.
  if (peak == 0 && !strict) return memoryUsedMb();
  return peak;
}

double cpuSeconds() {
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  // User time only; time spent in the kernel is not counted.
  return static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) / 1000000;
}

}  // namespace Lumisat
