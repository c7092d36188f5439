// Process services that come with the solver: a handler for the termination
// signals, CPU-time and address-space limits, x87 double precision, and the
// memory and CPU-time readers used by the statistics report.
#pragma once

#include <cstdint>

namespace Lumisat {

void setTerminationHandler(void (*handler)(int));
// The stop test of the process (the interrupt of a user): a search asks it
// every few hundred steps and, once it answers true, ends undecided
// (kUndef). None by default.
void setStopTest(bool (*test)());
bool stopRequested();
void limitCpuTime(uint32_t seconds);
void limitVirtualMemory(uint64_t megabytes);
void setFpuDoublePrecision();
int32_t readPeakMemoryKb();
int32_t readProgramPages();
double memoryUsedMb();
double peakMemoryMb(bool strict = false);
double cpuSeconds();

}  // namespace Lumisat
