// Immediate process stops for impossible cases and bounded-formatting
// failures. They print on the standard error and end the process at once:
// every stdio stream is flushed, then _exit, so no exit handler or static
// destructor runs on state that has just been found inconsistent.
#include "checker/core/utils/error_stops.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

void Utils_stop_process(int status) {
  std::fflush(nullptr);
#ifdef VANTOR_FUZZ_STOPS_ABORT
  // A fuzz build: the fuzzer keeps the input of an abort, not of an _exit.
  (void)status;
  std::abort();
#else
  _exit(status);
#endif
}

void Utils_stop_invalid_code(const char* source, int line, const char* function) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s:%d:%s: reached invalid code\n", source, line, function);
  Utils_stop_process(4);
}

void Utils_stop_buffer_writing(const char* source, int line, const char* function) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s:%d:%s: Error in buffer writing", source, line, function);
  Utils_stop_process(5);
}

void Utils_stop_buffer_overflow(const char* source, int line, const char* function) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s:%d:%s: String buffer overflow", source, line, function);
  Utils_stop_process(5);
}

void Utils_check_snprintf(int result, std::size_t size, const char* source, int line,
                          const char* function) {
  if (result < 0) Utils_stop_buffer_writing(source, line, function);
  if (static_cast<std::size_t>(result) >= size) Utils_stop_buffer_overflow(source, line, function);
}
