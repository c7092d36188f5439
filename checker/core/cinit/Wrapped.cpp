// Text layout of the command-line help and messages.
//
// One pass over the text: blanks collapse and are dropped at line starts and
// before line ends, a line breaks at the first blank once 70 non-blank columns
// are filled, and every line after a break starts with the indentation.
#include <cstdio>
#include <cstring>

#include "checker/core/cinit/Cmdline.h"

namespace {

constexpr int kWrapColumn = 70;

bool is_line_end(char c) { return c == '\n' || c == '\0'; }

void print_blanks(std::FILE* out, int n) {
  for (int i = 0; i < n; ++i) std::fputc(' ', out);
}

}  // namespace

void cinit_print_wrapped(std::FILE* out, const char* text, int indent) {
  if (indent < 0) indent = 0;
  print_blanks(out, indent);
  if (text == nullptr || text[0] == '\0') return;

  int column = indent;
  bool printed_on_line = false;
  const std::size_t len = std::strlen(text);
  for (std::size_t i = 0; i < len; ++i) {
    const char c = text[i];
    const char next = text[i + 1];
    if (column == 0 && indent > 0) {
      print_blanks(out, indent);
      column = indent;
    }
    if (c == '\n') {
      if (is_line_end(next)) continue;
      std::fputc('\n', out);
      column = 0;
      printed_on_line = false;
    } else if (c == ' ') {
      if (next == ' ' || next == '\0' || !printed_on_line) continue;
      std::fputc(' ', out);
      if (column >= kWrapColumn) {
        std::fputc('\n', out);
        column = 0;
        printed_on_line = false;
      }
    } else {
      std::fputc(c, out);
      ++column;
      printed_on_line = true;
    }
  }
  // Exactly one newline at the end, also when the text itself ends with one
  // (that newline was dropped above as a line end before the text's end).
  std::fputc('\n', out);
}
