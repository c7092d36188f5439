// Macro expansion in file-name templates: "@k"-style patterns replaced by
// values rendered with a printf format (the BMC problem-dump names use this).
#pragma once

#include <cstdint>

enum StringMacroKind {
  SMK_STRING = 0,
  SMK_INT = 1,
  SMK_DOUBLE = 2,
  SMK_UNSET = 4,
};

struct StringMacro {
  const char* pattern;  // e.g. "@k"
  int kind;             // a StringMacroKind; other values render like int
  union {
    const char* text;
    std::intptr_t integer;
    double real;
  } value;
  const char* format;  // e.g. "%d" or "%s"
};

// Replaces every occurrence of the macro's pattern in buffer, left to right,
// with the rendered value (at most 255 characters). The buffer must be large
// enough for the result. An occurrence created by an inserted value is not
// expanded again. Kind SMK_UNSET is an internal error (status 4); a rendering
// error or overflow ends the process with status 5.
void apply_string_macro_expansion(const StringMacro* macro, char* buffer);
