// Pieces of the node-aware formatter shared with the OStream formatter.
#pragma once

#include <cstdarg>
#include <string>

#include "checker/core/utils/utils_io.h"

// Appends one conversion specification (len characters at fmt, classified by
// UtilsIO_get_param_len) formatted with its argument. An argument type we
// cannot pass ends the process naming source and caller.
void utils_io_format_spec(std::string* out, const char* fmt, int len, UtilsIO_ParamClass cls,
                          UtilsIO_ParamModifier mod, va_list* args, const char* source,
                          const char* caller);
// Appends the printer's text of node (nothing when it produces none).
void utils_io_format_node(std::string* out, MasterPrinter* printer, Node* node);
