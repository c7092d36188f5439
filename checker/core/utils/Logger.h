// The logger: diagnostic lines on its own OStream over the error file the
// stream manager had when the logger was made (redirecting the stream
// manager's error stream later does not move the logger). Its indentation is
// its own. Stored under ENV_LOGGER ("+!_logger").
//
// Callers usually guard a line themselves:
//   if (opt_verbose_level_above(opts, 1)) Logger_log(logger, "...\n");
// The *_verbose variants print when verbose_level >= level.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdarg>
#include <cstdio>

class MasterPrinter;
class OptsHandler;
class OStream;
class Logger;

Logger* Logger_create(std::FILE* file);
void Logger_destroy(Logger* self);

void Logger_log(Logger* self, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Logger_vlog(Logger* self, const char* fmt, va_list args);
void Logger_nlog(Logger* self, MasterPrinter* printer, const char* fmt, ...);
void Logger_log_verbose(Logger* self, OptsHandler* opts, int level, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
void Logger_nlog_verbose(Logger* self, MasterPrinter* printer, OptsHandler* opts, int level,
                         const char* fmt, ...);

OStream* Logger_get_ostream(Logger* self);
std::FILE* Logger_get_stream(Logger* self);
int Logger_get_indent_size(Logger* self);
void Logger_set_indent_size(Logger* self, int level);
void Logger_reset_indent_size(Logger* self);
void Logger_inc_indent_size(Logger* self);
void Logger_dec_indent_size(Logger* self);

// Creates the logger on the stream manager's error file (the stream manager
// must exist) and stores it; quit removes and destroys it.
void Logger_Pkg_init(PellumEnv* env);
void Logger_Pkg_quit(PellumEnv* env);
