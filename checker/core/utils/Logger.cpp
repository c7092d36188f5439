// The logger: an OStream of its own on the error file, with verbosity-gated
// variants (they print when verbose_level >= the given level).
#include "checker/core/utils/Logger.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"

// Wraps one output stream that the logger creates, owns and destroys, and forwards printing and
// indentation to it. The verbose variants first ask the options whether the level is reached, then
// print like the plain ones. The package functions tie the logger's lifetime to the environment.
class Logger {
 public:
  OStream* stream = nullptr;
};

Logger* Logger_create(std::FILE* file) {
  auto* self = new Logger;
  self->stream = OStream_create(file);
  return self;
}

void Logger_destroy(Logger* self) {
  // Lets Logger_Pkg_quit pass on a null result when no logger was stored.
  if (self == nullptr) return;
  OStream_destroy(self->stream);
  delete self;
}

void Logger_vlog(Logger* self, const char* fmt, va_list args) {
  // The caller started args and must also end it with va_end.
  OStream_vprintf(self->stream, fmt, args);
}

void Logger_log(Logger* self, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  OStream_vprintf(self->stream, fmt, ap);
  va_end(ap);
}

void Logger_nlog(Logger* self, MasterPrinter* printer, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  OStream_vnprintf(self->stream, printer, fmt, ap);
  va_end(ap);
}

void Logger_log_verbose(Logger* self, OptsHandler* opts, int level, const char* fmt, ...) {
  // Tested before the argument list is started, so an early return leaves no va_end owing.
  if (!opt_verbose_level_at_least(opts, level)) return;
  va_list ap;
  va_start(ap, fmt);
  // Calls the stream directly because a variadic function cannot hand its arguments on to
  // Logger_log.
  OStream_vprintf(self->stream, fmt, ap);
  va_end(ap);
}

void Logger_nlog_verbose(Logger* self, MasterPrinter* printer, OptsHandler* opts, int level,
                         const char* fmt, ...) {
  if (!opt_verbose_level_at_least(opts, level)) return;
  va_list ap;
  va_start(ap, fmt);
  OStream_vnprintf(self->stream, printer, fmt, ap);
  va_end(ap);
}

// The stream still belongs to the logger and is gone after Logger_destroy.
OStream* Logger_get_ostream(Logger* self) { return self->stream; }
std::FILE* Logger_get_stream(Logger* self) { return OStream_get_stream(self->stream); }
int Logger_get_indent_size(Logger* self) { return OStream_get_indent_size(self->stream); }
void Logger_set_indent_size(Logger* self, int level) { OStream_set_indent_size(self->stream, level); }
void Logger_reset_indent_size(Logger* self) { OStream_reset_indent_size(self->stream); }
void Logger_inc_indent_size(Logger* self) { OStream_inc_indent_size(self->stream); }
void Logger_dec_indent_size(Logger* self) { OStream_dec_indent_size(self->stream); }

void Logger_Pkg_init(PellumEnv* env) {
  auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  PellumEnv_set_value(env, ENV_LOGGER, Logger_create(StreamMgr_get_error_stream(streams)));
}

void Logger_Pkg_quit(PellumEnv* env) {
  // Taken out of the environment first, so no destroyed logger can be fetched from it.
  Logger_destroy(static_cast<Logger*>(PellumEnv_remove_value(env, ENV_LOGGER)));
}
