// Small shared services: heap strings, the out-of-memory handler of the
// allocator, integer parsing and formatting, case-insensitive comparison,
// XML escaping, and file-system helpers (temporary files, path pieces,
// existence tests, search along a path list).
//
// Every string returned as "new" is allocated with malloc and belongs to the
// caller (free()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class OStream;

// ---------------------------------------------------------------------------
// Memory
// Installs utils_oom_handler as the handler of every allocation that fails
// (operator new and the Utils_malloc family).
void Utils_install_oom_handler();
// Prints the framed "### Out of memory allocating %u bytes" banner on the
// standard error and exits with status 1.
[[noreturn]] void utils_oom_handler(std::size_t size);
// malloc/calloc/realloc that never return null: exhaustion ends the process
// through the out-of-memory handler.
void* Utils_malloc(std::size_t size);
void* Utils_calloc(std::size_t count, std::size_t size);
void* Utils_realloc(void* ptr, std::size_t size);

// ---------------------------------------------------------------------------
// Heap strings
// A new copy of text; null for null.
char* Utils_str_dup(const char* text);
char* Utils_str_concat3(const char* a, const char* b, const char* c);
char* Utils_str_concat4(const char* a, const char* b, const char* c, const char* d);
// The signed decimal form of a 32-bit integer, in a buffer of exact size.
char* Utils_int_to_decimal_str(int value);
// The decimal form of a positive number, in a buffer of floor(log10(n)) + 2
// bytes (a number <= 0 does not fit and ends the process with status 5).
char* Utils_int_to_str(int number);

// ---------------------------------------------------------------------------
// Numbers and texts
// Reads a base-10 integer; 0 and *value set on success, 1 when text is null or
// the conversion stopped at a character other than a blank or a tab.
int Utils_parse_int(const char* text, int* value);
// strtol base 10 with range detection: 1 on a range error or failed
// conversion, else 0 with *value set; *endptr receives the end position.
int Utils_str_to_long(const char* text, char** endptr, long* value);
// Bits needed to write value in base 2, at least 1.
int Utils_bit_length(std::uint64_t value);
// *a - *b, for sorting integers.
int Utils_int_compare(const void* a, const void* b);
int Utils_strcasecmp(const char* a, const char* b);
// Whether text is null or empty.
bool Utils_str_is_empty(const char* text);
// Prints text on file with XML escapes (codes 9 to 33 as "&#0NN;", and
// &quot; &amp; &apos; &lt; &gt;). Null prints nothing.
void Utils_print_xml_escaped(const char* text, std::FILE* file);
// The same through an output stream (one print of the escaped text).
void Utils_print_xml_escaped(const char* text, OStream* stream);
// A new string holding the escaped text (empty for null).
char* Utils_xml_escape(const char* text);

// Other names under which packages know the helpers above.
inline bool Utils_is_string_empty(const char* text) { return Utils_str_is_empty(text); }
inline void Utils_str_print_xml_escaped(const char* text, std::FILE* file) {
  Utils_print_xml_escaped(text, file);
}
inline void Utils_write_xml_escaped(const char* text, std::FILE* file) {
  Utils_print_xml_escaped(text, file);
}
inline void Utils_write_xml_escaped(const char* text, OStream* stream) {
  Utils_print_xml_escaped(text, stream);
}
inline void Utils_xml_print_escaped(const char* text, std::FILE* file) {
  Utils_print_xml_escaped(text, file);
}
inline void Utils_xml_print_escaped(const char* text, OStream* stream) {
  Utils_print_xml_escaped(text, stream);
}

// ---------------------------------------------------------------------------
// Files and paths
// Creates a fresh temporary file from tmpl (whose last six characters are
// "XXXXXX") in dir (one trailing '/' removed), or in $TEMPDIR, or in "/tmp";
// when that fails, in the current directory. Returns the new file's name
// (new string), or null. The file is created empty with mode 0600 and left in
// place, so nobody else can take the name between this call and the caller's
// open; the caller opens it for writing and removes it when done.
char* Utils_get_temp_filename_in_dir(const char* dir, const char* tmpl);
// Like the above, but returns the file open for reading and writing ("w+");
// *name receives its new name. Null when no file can be made.
std::FILE* Utils_open_temp_file_in_dir(const char* dir, const char* tmpl, char** name);
// The part after the last '/' (a pointer into path).
const char* Utils_get_basename(const char* path);
// Copies into buf the part before the last '/' ("" when there is none).
void Utils_get_dirname(const char* path, char* buf);
// Copies into buf the basename up to (not including) its last '.'.
void Utils_get_filename_stem(const char* path, char* buf);
bool Utils_file_exists(const char* path);
// Opens a file the user named, to be read: like fopen, but a directory is
// refused (null, errno EISDIR), so that no reader meets a read error in the
// middle of a scan. Devices and pipes open as usual.
std::FILE* Utils_open_input_file(const char* path, const char* mode = "r");
bool Utils_file_is_executable(const char* path);
// Whether path can be opened for appending (creates it when missing).
bool Utils_file_is_writable(const char* path);
bool Utils_find_file_in_directory(const char* filename, const char* directory);
// Whether one of the directories of paths (split at any character of
// separators, e.g. ":;") holds filename.
bool Utils_find_file_in_paths(const char* filename, const char* paths, const char* separators);
// "~/x" and "~user/x" expanded; a new string.
char* Utils_tilde_expand(const char* path);
