// Node-aware printf: the format is walked character by character; "%N"
// prints a node through the master printer, every other conversion
// specification is copied out of the format and printed with its one argument
// by the C library, after checking that the argument type is one we can pass.
#include "checker/core/utils/utils_io.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/utils/utils_io_int.h"

namespace {
const char* const kSource = "core/utils/utils_io";

bool is_conversion_letter(char c, UtilsIO_ParamClass* cls) {
  switch (c) {
  case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': *cls = UTILS_IO_PARAM_INT; return true;
  case 'c': *cls = UTILS_IO_PARAM_CHAR; return true;
  case 's': *cls = UTILS_IO_PARAM_STRING; return true;
  case 'p': *cls = UTILS_IO_PARAM_POINTER; return true;
  case 'e': case 'E': case 'f': case 'F': case 'g': case 'G':
    *cls = UTILS_IO_PARAM_DOUBLE;
    return true;
  default: return false;
  }
}

// Formats one specification with one argument into text.
template <class T> void format_one(std::string* out, const char* spec, T arg) {
  char small[128];
  const int n = std::snprintf(small, sizeof(small), spec, arg);
  if (n < 0) return;
  if (static_cast<std::size_t>(n) < sizeof(small)) {
    out->append(small, static_cast<std::size_t>(n));
    return;
  }
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), spec, arg);
  out->append(big.data(), static_cast<std::size_t>(n));
}
}  // namespace

int UtilsIO_get_param_len(const char* fmt, UtilsIO_ParamClass* size_class,
                          UtilsIO_ParamModifier* modifier) {
  UtilsIO_ParamModifier mod = UTILS_IO_MOD_NONE;
  for (int i = 1;; ++i) {
    const char c = fmt[i];
    if (is_conversion_letter(c, size_class)) {
      *modifier = mod;
      return i + 1;
    }
    switch (c) {
    case 'h': mod = mod == UTILS_IO_MOD_SHORT ? UTILS_IO_MOD_CHAR : UTILS_IO_MOD_SHORT; break;
    case 'l': mod = mod == UTILS_IO_MOD_LONG ? UTILS_IO_MOD_LONG_LONG : UTILS_IO_MOD_LONG; break;
    case 'z': mod = UTILS_IO_MOD_SIZE; break;
    case 'L': mod = UTILS_IO_MOD_LONG_DOUBLE; break;
    // A "*" width or precision is read from the arguments (see below).
    case 'N':
    case 'j':
    case 'n':
    case '\0': Utils_stop_invalid_code(kSource, __LINE__, "UtilsIO_get_param_len");
    default: break;  // flags, digits, '.'
    }
  }
}

void utils_io_format_spec(std::string* out, const char* fmt, int len, UtilsIO_ParamClass cls,
                          UtilsIO_ParamModifier mod, va_list* args, const char* source,
                          const char* caller) {
  if (len > UTILS_IO_MAX_PARAM_LEN) Utils_stop_invalid_code(source, __LINE__, caller);
  // A "*" width or precision takes its value from the next int argument, as
  // in printf: it is written into the specification as digits, so the
  // library is handed exactly one argument. A negative width left-justifies;
  // a negative precision counts as none.
  std::string expanded;
  for (int i = 0; i < len; ++i) {
    if (fmt[i] != '*') {
      expanded.push_back(fmt[i]);
      continue;
    }
    const int value = va_arg(*args, int);
    const bool precision = !expanded.empty() && expanded.back() == '.';
    if (precision && value < 0) {
      expanded.pop_back();
      continue;
    }
    expanded += std::to_string(value);
  }
  if (expanded.size() > static_cast<std::size_t>(UTILS_IO_MAX_PARAM_LEN))
    Utils_stop_invalid_code(source, __LINE__, caller);
  char spec[UTILS_IO_MAX_PARAM_LEN + 1];
  std::memcpy(spec, expanded.data(), expanded.size());
  spec[expanded.size()] = '\0';
  len = static_cast<int>(expanded.size());
  switch (cls) {
  case UTILS_IO_PARAM_INT:
    switch (mod) {
    case UTILS_IO_MOD_NONE: case UTILS_IO_MOD_SHORT: case UTILS_IO_MOD_CHAR:
      format_one(out, spec, va_arg(*args, int));
      return;
    case UTILS_IO_MOD_LONG: case UTILS_IO_MOD_SIZE:
      format_one(out, spec, va_arg(*args, long));
      return;
    case UTILS_IO_MOD_LONG_LONG: format_one(out, spec, va_arg(*args, long long)); return;
    case UTILS_IO_MOD_LONG_DOUBLE: break;
    }
    break;
  case UTILS_IO_PARAM_CHAR:
    if (mod == UTILS_IO_MOD_NONE) return format_one(out, spec, va_arg(*args, int));
    break;
  case UTILS_IO_PARAM_STRING:
    if (len == 2 && mod == UTILS_IO_MOD_NONE) {  // a plain "%s": the text itself, in one copy
      const char* text = va_arg(*args, const char*);
      out->append(text != nullptr ? text : "(null)");
      return;
    }
    if (mod == UTILS_IO_MOD_NONE) return format_one(out, spec, va_arg(*args, const char*));
    break;
  case UTILS_IO_PARAM_POINTER:
    if (mod == UTILS_IO_MOD_NONE) return format_one(out, spec, va_arg(*args, void*));
    break;
  case UTILS_IO_PARAM_DOUBLE:
    if (mod == UTILS_IO_MOD_NONE) return format_one(out, spec, va_arg(*args, double));
    if (mod == UTILS_IO_MOD_LONG_DOUBLE) {
      return format_one(out, spec, va_arg(*args, long double));
    }
    break;
  }
  Utils_stop_invalid_code(source, __LINE__, caller);
}

void utils_io_format_node(std::string* out, MasterPrinter* printer, Node* node) {
  const CString text(MasterPrinter_node_to_string(printer, node));
  if (text != nullptr) out->append(text.get());
}

namespace {
// The whole text of a format, with "%N" and no indentation.
std::string format_all(MasterPrinter* printer, const char* fmt, va_list* args,
                       const char* caller) {
  std::string out;
  for (const char* p = fmt; *p != '\0';) {
    if (p[0] != '%') {
      out.push_back(*p++);
      continue;
    }
    if (p[1] == '%') {
      out.push_back('%');
      p += 2;
      continue;
    }
    if (p[1] == 'N' && printer != nullptr) {
      utils_io_format_node(&out, printer, va_arg(*args, Node*));
      p += 2;
      continue;
    }
    UtilsIO_ParamClass cls;
    UtilsIO_ParamModifier mod;
    const int len = UtilsIO_get_param_len(p, &cls, &mod);
    utils_io_format_spec(&out, p, len, cls, mod, args, kSource, caller);
    p += len;
  }
  return out;
}
}  // namespace

int UtilsIO_node_vfprintf(MasterPrinter* printer, std::FILE* file, const char* fmt,
                          va_list args) {
  va_list ap;
  va_copy(ap, args);
  const std::string text = format_all(printer, fmt, &ap, "UtilsIO_node_vfprintf");
  va_end(ap);
  std::fwrite(text.data(), 1, text.size(), file);
  return static_cast<int>(text.size());
}

int UtilsIO_node_fprintf(MasterPrinter* printer, std::FILE* file, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int n = UtilsIO_node_vfprintf(printer, file, fmt, ap);
  va_end(ap);
  return n;
}

int UtilsIO_node_vsnprintf(MasterPrinter* printer, char* buf, std::size_t size, const char* fmt,
                           va_list args) {
  va_list ap;
  va_copy(ap, args);
  const std::string text = format_all(printer, fmt, &ap, "UtilsIO_node_vsnprintf");
  va_end(ap);
  if (size > 0) {
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
  }
  return static_cast<int>(text.size());
}

int UtilsIO_node_snprintf(MasterPrinter* printer, char* buf, std::size_t size, const char* fmt,
                          ...) {
  va_list ap;
  va_start(ap, fmt);
  const int n = UtilsIO_node_vsnprintf(printer, buf, size, fmt, ap);
  va_end(ap);
  return n;
}
