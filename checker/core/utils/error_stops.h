// Stops that end the process at once, bypassing the error manager's catch
// points: "reached invalid code" (status 4) for cases that cannot happen, and
// the two bounded-formatting failures (status 5).
//
// Every package uses these instead of printing the texts itself, e.g.
//   default: PELLUM_INVALID_CODE("core/utils/assoc");
// prints "core/utils/assoc:<line>:<function>: reached invalid code\n" on the
// standard error and exits with status 4.
#pragma once

#include <cstddef>

// Flushes every stdio stream and ends the process with status at once (no
// exit handlers, no static destructors).
[[noreturn]] void Utils_stop_process(int status);

// Prints "%s:%d:%s: reached invalid code\n" (source, line, function) on the
// standard error and exits with status 4.
[[noreturn]] void Utils_stop_invalid_code(const char* source, int line, const char* function);

// Prints "%s:%d:%s: Error in buffer writing" on the standard error and exits
// with status 5.
[[noreturn]] void Utils_stop_buffer_writing(const char* source, int line, const char* function);

// Prints "%s:%d:%s: String buffer overflow" on the standard error and exits
// with status 5.
[[noreturn]] void Utils_stop_buffer_overflow(const char* source, int line, const char* function);

// Checks the result of a bounded snprintf into a buffer of `size` bytes:
// a negative result stops with "Error in buffer writing", a result that does
// not fit stops with "String buffer overflow".
void Utils_check_snprintf(int result, std::size_t size, const char* source, int line,
                          const char* function);

#define PELLUM_INVALID_CODE(source) Utils_stop_invalid_code((source), __LINE__, __func__)
#define PELLUM_CHECK_SNPRINTF(result, size, source)                                                \
  Utils_check_snprintf((result), (size), (source), __LINE__, __func__)
