// The two CPU-time limits (seconds) of the check of a PSL property through a
// Buchi automaton. A requested limit is stored raised by one percent and
// rounded up, so that the check's own bookkeeping fits inside it; a request
// other than 0 never stores 0, and a request too large for the raised value
// to fit in 32 bits stores the largest count instead of wrapping.
#pragma once

#include <cstdint>

// The limits of the check record (0: no limit).
struct BaPsl_Ba {
  std::uint32_t first_cpu_limit = 0;
  std::uint32_t second_cpu_limit = 0;
};

// (n * 101 + 99) / 100, saturated at the largest 32-bit count.
std::uint32_t BaPsl_stretch_cpu_limit(std::uint32_t n);
BaPsl_Ba* BaPsl_Ba_set_first_cpu_limit(BaPsl_Ba* self, std::uint32_t n);
void BaPsl_Ba_set_second_cpu_limit(BaPsl_Ba* self, std::uint32_t n);
void BaPsl_Ba_set_cpu_limits(BaPsl_Ba* self, std::uint32_t first, std::uint32_t second);
