// Process services that come with the solver: a handler for the termination
// signals, CPU-time and address-space limits, x87 double precision, and the
// memory and CPU-time readers used by the statistics report.
#pragma once

#include <cstdint>

namespace Lumisat {

void setTerminationHandler(void (*handler)(int));
void limitCpuTime(uint32_t seconds);
void limitVirtualMemory(uint64_t megabytes);
void setFpuDoublePrecision();
int32_t readPeakMemoryKb();
int32_t readProgramPages();
double memoryUsedMb();
double peakMemoryMb(bool strict = false);
double cpuSeconds();

}  // namespace Lumisat
