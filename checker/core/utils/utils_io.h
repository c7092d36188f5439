// Node-aware formatted printing: printf-style formats extended with "%N",
// which prints an expression node (a Node* argument) through a master
// printer. The supported conversions are d i o u x X (with h, hh, l, ll, z),
// c, s, p (no modifier), e E f F g G (none or L), and "%%". Anything else
// ("%lf", "%Ld", "%ls", "%n", "%j", "*" widths ...) ends the process as an
// internal error (status 4).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

class MasterPrinter;
struct Node;

// Size classes and modifiers reported by UtilsIO_get_param_len.
enum UtilsIO_ParamClass {
  UTILS_IO_PARAM_INT = 0,
  UTILS_IO_PARAM_CHAR,
  UTILS_IO_PARAM_STRING,
  UTILS_IO_PARAM_POINTER,
  UTILS_IO_PARAM_DOUBLE,
};
enum UtilsIO_ParamModifier {
  UTILS_IO_MOD_NONE = 0,
  UTILS_IO_MOD_SHORT,      // h
  UTILS_IO_MOD_CHAR,       // hh
  UTILS_IO_MOD_LONG,       // l
  UTILS_IO_MOD_LONG_LONG,  // ll
  UTILS_IO_MOD_SIZE,       // z
  UTILS_IO_MOD_LONG_DOUBLE // L
};

// Longest conversion specification accepted (characters from '%').
inline constexpr int UTILS_IO_MAX_PARAM_LEN = 31;

// Classifies the conversion specification that starts at fmt (which points at
// the '%') and returns its length, the '%' and the conversion letter included.
int UtilsIO_get_param_len(const char* fmt, UtilsIO_ParamClass* size_class,
                          UtilsIO_ParamModifier* modifier);

// Prints fmt on file; returns the number of characters printed.
int UtilsIO_node_vfprintf(MasterPrinter* printer, std::FILE* file, const char* fmt, va_list args);
int UtilsIO_node_fprintf(MasterPrinter* printer, std::FILE* file, const char* fmt, ...);
// The same text into buf, truncated to size - 1 characters and terminated;
// returns the length of the whole text.
int UtilsIO_node_vsnprintf(MasterPrinter* printer, char* buf, std::size_t size, const char* fmt,
                           va_list args);
int UtilsIO_node_snprintf(MasterPrinter* printer, char* buf, std::size_t size, const char* fmt,
                          ...);
