// The stream manager: the output and error OStreams and the input file of an
// environment.
#include "checker/core/utils/StreamMgr.h"

#include <cstdarg>
#include <utility>

#include "checker/core/cinit/PellumEnv.h"

// Forwards printing, flushing and indentation to two OStreams held in one record, which the
// environment stores from init to quit. Redirection swaps the FILE beneath an OStream, so OStream
// pointers already handed out stay valid while the destination changes. Two scoped helpers keep
// state in the same record: a callback that a flush runs first, and the stream that muting set
// aside. Each saves the earlier value when built and restores it when destroyed, so nested ones
// must end in reverse order of creation.
class StreamMgr {
 public:
  OStream* error = nullptr;
  OStream* output = nullptr;
  std::FILE* input = nullptr;
  // While the output is muted: the stream it had before the outermost mute.
  std::FILE* unmuted = nullptr;
  // How to write the lines a writer holds back (StreamMgrPendingLines).
  std::function<void()> pending;
};

StreamMgrPendingLines::StreamMgrPendingLines(StreamMgr* streams, std::function<void()> write)
    : streams_(streams), previous_(std::exchange(streams->pending, std::move(write))) {}

// The callback is dropped without being run, so lines still held at this point are not written
// here.
StreamMgrPendingLines::~StreamMgrPendingLines() { streams_->pending = std::move(previous_); }

StreamMgr* StreamMgr_create() {
  auto* self = new StreamMgr;
  self->error = OStream_create(stderr);
  self->output = OStream_create(stdout);
  self->input = stdin;
  return self;
}

void StreamMgr_destroy(StreamMgr* self) {
  if (self == nullptr) return;
  OStream_destroy(self->error);
  OStream_destroy(self->output);
  // The null test matters because StreamMgr_set_input_stream accepts any pointer and fclose must
  // not be given null.
  if (self->input != nullptr && self->input != stdin) std::fclose(self->input);
  delete self;
}

OStream* StreamMgr_get_error_ostream(StreamMgr* self) { return self->error; }
OStream* StreamMgr_get_output_ostream(StreamMgr* self) { return self->output; }
std::FILE* StreamMgr_get_error_stream(StreamMgr* self) { return OStream_get_stream(self->error); }
std::FILE* StreamMgr_get_output_stream(StreamMgr* self) { return OStream_get_stream(self->output); }
std::FILE* StreamMgr_get_input_stream(StreamMgr* self) { return self->input; }
// The manager takes over the new file and closes it on destruction; the replaced one is left to
// the caller.
void StreamMgr_set_input_stream(StreamMgr* self, std::FILE* file) { self->input = file; }
void StreamMgr_set_error_stream(StreamMgr* self, std::FILE* file) {
  OStream_set_stream(self->error, file);
}
void StreamMgr_set_output_stream(StreamMgr* self, std::FILE* file) {
  OStream_set_stream(self->output, file);
}
std::FILE* StreamMgr_release_error_stream(StreamMgr* self) {
  return OStream_release_stream(self->error);
}
std::FILE* StreamMgr_release_output_stream(StreamMgr* self) {
  return OStream_release_stream(self->output);
}

StreamMgrMutedOutput::StreamMgrMutedOutput(StreamMgr* mgr) : mgr_(mgr), sink_(std::fopen("/dev/null", "w")) {
  // A null sink_ also tells the destructor that there is nothing to restore.
  if (sink_ == nullptr) return;  // nothing to discard into: the output stays
  OStream_flush(mgr_->output);
  // Released first because setting a stream over one still held closes the old one, and this one
  // must survive the mute.
  kept_ = StreamMgr_release_output_stream(mgr_);
  outer_unmuted_ = mgr_->unmuted;
  // Only the outermost mute records its stream. With stdout muted twice, the inner kept_ is the
  // outer sink, while unmuted stays stdout.
  if (mgr_->unmuted == nullptr) mgr_->unmuted = kept_;
  StreamMgr_set_output_stream(mgr_, sink_);
}

// Setting the kept stream back closes the sink.
StreamMgrMutedOutput::~StreamMgrMutedOutput() {
  if (sink_ == nullptr) return;
  StreamMgr_set_output_stream(mgr_, kept_);
  // Ending the outermost mute puts null back, which StreamMgr_get_unmuted_output_stream reads as
  // "not muted".
  mgr_->unmuted = outer_unmuted_;
}

std::FILE* StreamMgr_get_unmuted_output_stream(StreamMgr* self) {
  return self->unmuted != nullptr ? self->unmuted : StreamMgr_get_output_stream(self);
}

void StreamMgr_print_error(StreamMgr* self, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  OStream_vprintf(self->error, fmt, ap);
  va_end(ap);
}

void StreamMgr_print_output(StreamMgr* self, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  OStream_vprintf(self->output, fmt, ap);
  va_end(ap);
}

void StreamMgr_nprint_error(StreamMgr* self, MasterPrinter* printer, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  OStream_vnprintf(self->error, printer, fmt, ap);
  va_end(ap);
}

void StreamMgr_nprint_output(StreamMgr* self, MasterPrinter* printer, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  OStream_vnprintf(self->output, printer, fmt, ap);
  va_end(ap);
}

void StreamMgr_flush_streams(StreamMgr* self) {
  if (self->pending) {
    // (taken out while it runs: writing may flush again)
    std::function<void()> write = std::exchange(self->pending, nullptr);
    write();
    // Put back so that later flushes run it again while its writer is still at work.
    self->pending = std::move(write);
  }
  OStream_flush(self->error);
  OStream_flush(self->output);
}

void StreamMgr_set_indent_size(StreamMgr* self, int level) {
  OStream_set_indent_size(self->output, level);
  OStream_set_indent_size(self->error, level);
}
void StreamMgr_reset_indent_size(StreamMgr* self) {
  OStream_reset_indent_size(self->output);
  OStream_reset_indent_size(self->error);
}
void StreamMgr_inc_indent_size(StreamMgr* self) {
  OStream_inc_indent_size(self->output);
  OStream_inc_indent_size(self->error);
}
void StreamMgr_dec_indent_size(StreamMgr* self) {
  OStream_dec_indent_size(self->output);
  OStream_dec_indent_size(self->error);
}
// The functions above change both levels alike, so the output's level stands for both unless a
// caller adjusts one OStream directly.
int StreamMgr_get_indent_size(StreamMgr* self) { return OStream_get_indent_size(self->output); }

void StreamMgr_Pkg_init(PellumEnv* env) {
  PellumEnv_set_value(env, ENV_STREAM_MANAGER, StreamMgr_create());
}

void StreamMgr_Pkg_quit(PellumEnv* env) {
  // A null result, when nothing was stored, is ignored by StreamMgr_destroy.
  StreamMgr_destroy(static_cast<StreamMgr*>(PellumEnv_remove_value(env, ENV_STREAM_MANAGER)));
}
