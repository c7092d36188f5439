// Process time and memory of the library's statistics, and literal texts.
#include "ic3lib/Prover.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace zorlic3 {

double zorlic3_cpu_time() {
  struct rusage u;
  if (getrusage(RUSAGE_SELF, &u) != 0) return 0.0;
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1000000.0 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1000000.0;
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
