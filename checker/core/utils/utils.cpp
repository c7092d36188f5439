// Heap strings, the out-of-memory handler, integer parsing and formatting and
// XML escaping. File-system helpers are in utils_files.cpp.
#include "checker/core/utils/utils.h"

#include <strings.h>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "checker/core/utils/OStream.h"
#include "checker/core/utils/error_stops.h"

// The sanitizers bring their own allocation functions (and check that what
// operator new gave is given back to operator delete).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(VANTOR_LEAK_CHECK)
#define VANTOR_SANITIZER_ALLOCATION 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// The feature tests are nested because a preprocessor without __has_feature couldn't parse them in
// the condition above.
#define VANTOR_SANITIZER_ALLOCATION 1
#endif
#endif
namespace {
const char* const kSource = "core/utils/utils";

// A new handler receives no size, so this one reports 0. Its address also serves as a mark:
// allocate_or_report compares against it and reports the real size itself.
void new_handler_stop() { utils_oom_handler(0); }

#ifndef VANTOR_SANITIZER_ALLOCATION
// The allocation of operator new: the size that could not be had reaches the
// out-of-memory report (a new handler is told nothing of it); without the
// handler installed, the standard protocol (other handlers, bad_alloc).
void* allocate_or_report(std::size_t size, std::size_t alignment) {
  // malloc may return null for zero bytes, which would look like exhaustion here.
  if (size == 0) size = 1;
  for (;;) {
    void* p = nullptr;
    // The plain forms of operator new pass 0 and so take the malloc branch. Only alignments above
    // what malloc guarantees need posix_memalign.
    if (alignment <= alignof(std::max_align_t)) {
      p = std::malloc(size);
    } else if (posix_memalign(&p, alignment, size) != 0) {
      // posix_memalign signals failure by its result and needn't leave p null, so p is reset for
      // the test below.
      p = nullptr;
    }
    if (p != nullptr) return p;
    const std::new_handler handler = std::get_new_handler();
    if (handler == new_handler_stop) utils_oom_handler(size);
    if (handler == nullptr) throw std::bad_alloc();
    // A handler that returns may have released memory, so the loop tries the allocation again.
    handler();
  }
}
#endif
}  // namespace

#ifndef VANTOR_SANITIZER_ALLOCATION
void* operator new(std::size_t size) { return allocate_or_report(size, 0); }
void* operator new[](std::size_t size) { return allocate_or_report(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) {
  return allocate_or_report(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return allocate_or_report(size, static_cast<std::size_t>(a));
}
#endif

// ---------------------------------------------------------------------------
// Memory

void Utils_install_oom_handler() { std::set_new_handler(new_handler_stop); }

// Standard output is flushed first so that earlier output comes before the banner when both go to
// the same place. The function doesn't return, so the Utils_malloc family needs no path after it.
void utils_oom_handler(std::size_t size) {
  std::fflush(stdout);
  std::fprintf(stderr, "\n##################################################\n");
  // The whole size: a request past 4 GB is not shown modulo 2^32.
  std::fprintf(stderr, "### Out of memory allocating %zu bytes\n", size);
  std::fprintf(stderr, "##################################################\n");
  Utils_stop_process(1);
}

void* Utils_malloc(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) utils_oom_handler(size);
  return p;
}

void* Utils_calloc(std::size_t count, std::size_t size) {
  void* p = std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
  if (p == nullptr) utils_oom_handler(count * size);
  return p;
}

void* Utils_realloc(void* ptr, std::size_t size) {
  // realloc with size 0 may free the block and return null. Asking for one byte keeps the result a
  // valid block that the caller can free.
  void* p = std::realloc(ptr, size == 0 ? 1 : size);
  if (p == nullptr) utils_oom_handler(size);
  return p;
}

// ---------------------------------------------------------------------------
// Heap strings

char* Utils_str_dup(const char* text) {
  if (text == nullptr) return nullptr;
  const std::size_t len = std::strlen(text);
  char* res = static_cast<char*>(Utils_malloc(len + 1));
  std::memcpy(res, text, len + 1);
  return res;
}

namespace {
char* concat_all(const char* const* parts, int n) {
  // Starts at 1 for the terminator. The parts are measured in a first pass so that one allocation
  // holds them all; none of them may be null.
  std::size_t total = 1;
  for (int i = 0; i < n; ++i) total += std::strlen(parts[i]);
  char* res = static_cast<char*>(Utils_malloc(total));
  char* p = res;
  for (int i = 0; i < n; ++i) {
    const std::size_t len = std::strlen(parts[i]);
    std::memcpy(p, parts[i], len);
    p += len;
  }
  *p = '\0';
  return res;
}
}  // namespace

char* Utils_str_concat3(const char* a, const char* b, const char* c) {
  const char* parts[] = {a, b, c};
  return concat_all(parts, 3);
}

char* Utils_str_concat4(const char* a, const char* b, const char* c, const char* d) {
  const char* parts[] = {a, b, c, d};
  return concat_all(parts, 4);
}

char* Utils_int_to_decimal_str(int value) {
  std::size_t size = 2;
  if (value != 0) {
    // The negation is done in 64 bits because the smallest int has no positive counterpart in 32
    // bits.
    const std::uint64_t magnitude =
        value < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(value))
                  : static_cast<std::uint64_t>(value);
    int digits_minus_one = 0;
    for (std::uint64_t m = magnitude; m >= 10; m /= 10) ++digits_minus_one;
    // Two covers the last digit and the terminator, plus one for a minus sign. For -120,
    // digits_minus_one is 2, so size is 5: four characters and the terminator.
    size = static_cast<std::size_t>(digits_minus_one) + 2 + (value < 0 ? 1 : 0);
  }
  char* res = static_cast<char*>(Utils_malloc(size));
  PELLUM_CHECK_SNPRINTF(std::snprintf(res, size, "%d", value), size, kSource);
  return res;
}

char* Utils_int_to_str(int number) {
  // log10 of a non-positive number gives a size too small (or nonsense), which
  // the overflow check below turns into the bounded-formatting stop.
  const double lg = std::floor(std::log10(static_cast<double>(number)));
  std::size_t size = 1;
  // For 999 the floor is 2, giving 4 bytes; for 1000 it is 3, giving 5. Zero and negative numbers
  // give an infinity or NaN and keep size 1, too small for any digit.
  if (std::isfinite(lg) && lg >= 0) size = static_cast<std::size_t>(lg) + 2;
  char* res = static_cast<char*>(Utils_malloc(size));
  const int written = std::snprintf(res, size, "%d", number);
  if (written < 0) Utils_stop_buffer_writing(kSource, __LINE__, "Utils_int_to_str");
  if (static_cast<std::size_t>(written) >= size)
    Utils_stop_buffer_overflow(kSource, __LINE__, "Utils_int_to_str");
  return res;
}

// ---------------------------------------------------------------------------
// Numbers and texts

int Utils_parse_int(const char* text, int* value) {
  if (text == nullptr) return 1;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Only the first character after the number is examined: "12 abc" gives 12, while "12x" is
  // refused and leaves *value untouched.
  if (*end != '\0' && *end != ' ' && *end != '\t') return 1;
  *value = static_cast<int>(v);
  return 0;
}

int Utils_str_to_long(const char* text, char** endptr, long* value) {
  // strtol doesn't clear errno on success, so a stale ERANGE would make a valid 0 look like a
  // range error.
  errno = 0;
  const long v = std::strtol(text, endptr, 10);
  const bool range_error = errno == ERANGE && (v == LONG_MAX || v == LONG_MIN || v == 0);
  const bool other_error = errno != 0 && errno != ERANGE && v == 0;
  // By now strtol has set *endptr, even when 1 is returned. Trailing text isn't an error here:
  // "12x" yields 12 with *endptr at the "x", and the caller must check it.
  if (range_error || other_error) return 1;
  *value = v;
  return 0;
}

int Utils_bit_length(std::uint64_t value) {
  // Starting at 1 makes both 0 and 1 need one bit. For 6 the value goes 6, 3, 1, so two shifts
  // give 3.
  int bits = 1;
  while (value > 1) {
    value >>= 1;
    ++bits;
  }
  return bits;
}

int Utils_int_compare(const void* a, const void* b) {
  return *static_cast<const int*>(a) - *static_cast<const int*>(b);
}

int Utils_strcasecmp(const char* a, const char* b) { return strcasecmp(a, b); }

bool Utils_str_is_empty(const char* text) { return text == nullptr || text[0] == '\0'; }

namespace {
// Appends the XML escape of one character.
void append_escaped(std::string* out, char ch) {
  const int c = static_cast<unsigned char>(ch);
  // The range includes the space (32) and the exclamation mark (33), so a space comes out as
  // "&#032;". Codes below 9 pass through unchanged.
  if (c >= 9 && c <= 33) {
    // A reference is always six characters, as c has at most two digits padded to three, so it
    // fits with its terminator.
    char ref[8];
    std::snprintf(ref, sizeof(ref), "&#%03d;", c);
    out->append(ref);
    return;
  }
  switch (c) {
  case '"': out->append("&quot;"); break;
  case '&': out->append("&amp;"); break;
  case '\'': out->append("&apos;"); break;
  case '<': out->append("&lt;"); break;
  case '>': out->append("&gt;"); break;
  default: out->push_back(ch); break;
  }
}

std::string xml_escaped(const char* text) {
  std::string out;
  if (text == nullptr) return out;
  // Each input character is escaped once and the output isn't scanned again, so the ampersand of
  // an inserted escape stays as it is. Text that is already escaped is escaped again: "&lt;"
  // becomes "&amp;lt;".
  for (const char* p = text; *p != '\0'; ++p) append_escaped(&out, *p);
  return out;
}
}  // namespace

void Utils_print_xml_escaped(const char* text, std::FILE* file) {
  const std::string escaped = xml_escaped(text);
  std::fwrite(escaped.data(), 1, escaped.size(), file);
}

void Utils_print_xml_escaped(const char* text, OStream* stream) {
  // Null makes no call on the stream at all, whereas an empty text still makes one print.
  if (text == nullptr) return;
  // The text goes in as an argument, not as the format, so a percent sign in it is printed
  // literally.
  OStream_printf(stream, "%s", xml_escaped(text).c_str());
}

// The temporary string lives until the end of the full expression, long enough to be copied. For
// null it is empty rather than absent, so the caller still gets a string to free.
char* Utils_xml_escape(const char* text) { return Utils_str_dup(xml_escaped(text).c_str()); }
