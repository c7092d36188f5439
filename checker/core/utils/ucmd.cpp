// Expansion of "@"-macros in file-name templates.
#include "checker/core/utils/ucmd.h"

#include <cstdio>
#include <cstring>

#include "checker/core/utils/error_stops.h"

namespace {
const char* const kSource = "core/utils/ucmd";
constexpr std::size_t kScratch = 256;

// Renders the macro's value with its format into scratch.
void render_macro(const StringMacro* macro, char* scratch) {
  int written = 0;
  switch (macro->kind) {
  // The stop never returns, so this case can't fall through into the next one.
  case SMK_UNSET: Utils_stop_invalid_code(kSource, __LINE__, "apply_string_macro_expansion");
  case SMK_DOUBLE: written = std::snprintf(scratch, kScratch, macro->format, macro->value.real); break;
  case SMK_STRING:
    written = std::snprintf(scratch, kScratch, macro->format, macro->value.text);
    break;
  default:
    // Integers (and unknown kinds) are rendered from the pointer-sized value.
    written = std::snprintf(scratch, kScratch, macro->format, macro->value.integer);
    break;
  }
  if (written < 0) Utils_stop_buffer_writing(kSource, __LINE__, "apply_string_macro_expansion");
  // snprintf returns the length the full text needs, without the terminator: 255 still fits, 256
  // stops.
  if (static_cast<std::size_t>(written) >= kScratch)
    Utils_stop_buffer_overflow(kSource, __LINE__, "apply_string_macro_expansion");
}
}  // namespace

void apply_string_macro_expansion(const StringMacro* macro, char* buffer) {
  const std::size_t pattern_len = std::strlen(macro->pattern);
  // strstr finds an empty pattern at every position, so the loop below would never end.
  if (pattern_len == 0) return;
  char* occurrence = std::strstr(buffer, macro->pattern);
  while (occurrence != nullptr) {
    char scratch[kScratch];
    render_macro(macro, scratch);
    const std::size_t value_len = std::strlen(scratch);
    char* rest = occurrence + pattern_len;
    std::memmove(occurrence + value_len, rest, std::strlen(rest) + 1);
    std::memcpy(occurrence, scratch, value_len);
    // Resuming after the inserted text keeps a value that contains the pattern from being expanded
    // endlessly.
    occurrence = std::strstr(occurrence + value_len, macro->pattern);
  }
}
