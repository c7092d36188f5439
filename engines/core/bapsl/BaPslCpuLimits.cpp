// CPU-time limits of the Buchi-automaton check of PSL properties.
#include "engines/core/bapsl/BaPslCpuLimits.h"

#include <limits>

// Limits are stretched here on their way into the record, through either single setter or the pair
// setter that calls both.
std::uint32_t BaPsl_stretch_cpu_limit(std::uint32_t n) {
  // Widened before multiplying, as n * 101 can exceed 32 bits; 0 gives 99 / 100 = 0, 1 gives 2.
  const std::uint64_t raised = (static_cast<std::uint64_t>(n) * 101 + 99) / 100;
  const std::uint64_t top = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(raised > top ? top : raised);
}

BaPsl_Ba* BaPsl_Ba_set_first_cpu_limit(BaPsl_Ba* self, std::uint32_t n) {
  self->first_cpu_limit = BaPsl_stretch_cpu_limit(n);
  return self;
}

void BaPsl_Ba_set_second_cpu_limit(BaPsl_Ba* self, std::uint32_t n) {
  self->second_cpu_limit = BaPsl_stretch_cpu_limit(n);
}

// Pass raw requests: a stored limit would be stretched again, 100 to 101 to 103.
void BaPsl_Ba_set_cpu_limits(BaPsl_Ba* self, std::uint32_t first, std::uint32_t second) {
  BaPsl_Ba_set_first_cpu_limit(self, first);
  BaPsl_Ba_set_second_cpu_limit(self, second);
}
