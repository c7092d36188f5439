// Output streams: every text the three layers print goes through an OStream.
//
// An OStream wraps an open FILE (or none: then prints are dropped), keeps an
// indentation level (two blanks per step) that it applies at the start of
// every printed line, and prints printf-style formats extended with "%N",
// which prints an expression node through a master printer (only in the
// operations that take one). Printing never flushes.
//
// A stream owns its file, except standard output and standard error, which it
// never closes.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string_view>
#include <vector>

class MasterPrinter;

class OStream;

// A new stream on an open file: level 0, indent every line, at line start.
OStream* OStream_create(std::FILE* file);
// Opens name for writing ("w", or "a" when append) and wraps it; when the file
// cannot be opened the process ends (status 4) after "Unable to create file %s".
OStream* OStream_create_file(const char* name, bool append);
// A new stream sharing the file, level and flags (only one may close it).
OStream* OStream_copy(const OStream* self);
// Flushes, closes the file unless it is stdout/stderr, frees the stream.
void OStream_destroy(OStream* self);
// Flushes and frees the stream, leaving the file open.
void OStream_destroy_keep_stream(OStream* self);

std::FILE* OStream_get_stream(const OStream* self);
// Installs a different file: flushes and closes (unless stdout/stderr) the
// current one first. The same file changes nothing.
void OStream_set_stream(OStream* self, std::FILE* file);
// Returns the current file and leaves the stream without one (nothing is
// flushed or closed).
std::FILE* OStream_release_stream(OStream* self);
void OStream_flush(OStream* self);

int OStream_get_indent_size(const OStream* self);
void OStream_set_indent_size(OStream* self, int level);
void OStream_reset_indent_size(OStream* self);
void OStream_inc_indent_size(OStream* self);
void OStream_dec_indent_size(OStream* self);
// When true (the default) every line of a printed format is indented; when
// false only a print that begins at a line start is.
void OStream_set_split_newline(OStream* self, bool split);

// Prints `text` and a newline as OStream_printf(self, "%s\n", text) would
// (indented when it starts a line), in one write and with no formatting.
void OStream_write_line(OStream* self, std::string_view text);
// Writes the lines text[0, ends[0]), text[ends[0], ends[1]), ... as that
// many OStream_write_line calls would, in one write.
void OStream_write_lines(OStream* self, std::string_view text, const std::vector<std::size_t>& ends);
// Whether the next print starts a line (and is indented).
bool OStream_at_line_start(const OStream* self);
// Writes whole lines, each ended by a newline and already indented as the
// stream's level asks, as OStream_write_lines would write them unindented,
// in one write; the stream must be at a line start.
void OStream_write_text(OStream* self, std::string_view text);
// While it lives, the whole lines that OStream_write_text gives a file (not
// the standard streams) are kept and written a megabyte at a time, straight
// to the file after what its buffer holds, before anything else printed to
// it through an output stream, when such a stream lets the file go, and at
// the end (also at the process's exit): for an output file that takes
// hundreds of megabytes of counterexample listings, which otherwise reach it
// one listing per write. A flush leaves them kept. Another scope on the same
// file does nothing.
// As OStream_write_text, but a gathered file keeps the text where it is
// rather than a copy: the text must stay as it is until
// OStream_settle_lent_texts is called (or the scope ends).
void OStream_lend_text(OStream* self, std::string_view text);
// Writes what the gathered files keep of lent texts (and what is kept
// before them): the lenders may change their texts afterwards.
void OStream_settle_lent_texts();
// Whether the stream's file is gathered.
bool OStream_gathers(const OStream* self);
class OStreamGathered {
 public:
  explicit OStreamGathered(std::FILE* file);
  ~OStreamGathered();
  OStreamGathered(const OStreamGathered&) = delete;
  OStreamGathered& operator=(const OStreamGathered&) = delete;

 private:
  std::FILE* file_ = nullptr;  // the file gathered, null for none
};
void OStream_printf(OStream* self, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void OStream_vprintf(OStream* self, const char* fmt, va_list args);
// Formatted print with "%N" (a Node* argument printed by the master printer).
void OStream_nprintf(OStream* self, MasterPrinter* printer, const char* fmt, ...);
void OStream_vnprintf(OStream* self, MasterPrinter* printer, const char* fmt, va_list args);
