// The stream manager: the output stream (results), the error stream
// (diagnostics) and the input file of one environment, stored under
// ENV_STREAM_MANAGER ("+\"_stream_mgr").
//
// Redirection (used by the interpreter for "-o file" and the pager):
//   FILE* kept = StreamMgr_release_output_stream(mgr);
//   StreamMgr_set_output_stream(mgr, file_or_pipe);
//   ... run the command ...
//   FILE* f = StreamMgr_release_output_stream(mgr);  // then fclose/pclose(f)
//   StreamMgr_set_output_stream(mgr, kept);
#pragma once

#include <cstdio>
#include <functional>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/OStream.h"

class MasterPrinter;
class StreamMgr;

// Error stream on stderr, output stream on stdout, input stdin.
StreamMgr* StreamMgr_create();

// A writer that holds lines back to write them together (a trace's steps
// in one batch) names, while it is at work, how to write what it holds:
// flushing the streams (as every error report does before its message)
// writes those lines first, so they come before the message as they would
// have line by line. Writers nest; each restores the one before it.
class StreamMgrPendingLines {
 public:
  StreamMgrPendingLines(StreamMgr* streams, std::function<void()> write);
  ~StreamMgrPendingLines();
  StreamMgrPendingLines(const StreamMgrPendingLines&) = delete;
  StreamMgrPendingLines& operator=(const StreamMgrPendingLines&) = delete;

 private:
  StreamMgr* streams_;
  std::function<void()> previous_;
};
// Destroys both streams (closing files other than stdout/stderr) and closes
// the input file unless it is stdin.
void StreamMgr_destroy(StreamMgr* self);

OStream* StreamMgr_get_error_ostream(StreamMgr* self);
OStream* StreamMgr_get_output_ostream(StreamMgr* self);
std::FILE* StreamMgr_get_error_stream(StreamMgr* self);
std::FILE* StreamMgr_get_output_stream(StreamMgr* self);
std::FILE* StreamMgr_get_input_stream(StreamMgr* self);
// Replaces the input file without closing the old one.
void StreamMgr_set_input_stream(StreamMgr* self, std::FILE* file);
void StreamMgr_set_error_stream(StreamMgr* self, std::FILE* file);
void StreamMgr_set_output_stream(StreamMgr* self, std::FILE* file);
std::FILE* StreamMgr_release_error_stream(StreamMgr* self);
std::FILE* StreamMgr_release_output_stream(StreamMgr* self);

void StreamMgr_print_error(StreamMgr* self, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
void StreamMgr_print_output(StreamMgr* self, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
// With "%N" (a Node* argument printed by the master printer).
void StreamMgr_nprint_error(StreamMgr* self, MasterPrinter* printer, const char* fmt, ...);
void StreamMgr_nprint_output(StreamMgr* self, MasterPrinter* printer, const char* fmt, ...);

// Flushes the error stream, then the output stream.
void StreamMgr_flush_streams(StreamMgr* self);

// Indentation of both streams (output first, then error).
void StreamMgr_set_indent_size(StreamMgr* self, int level);
void StreamMgr_reset_indent_size(StreamMgr* self);
inline void StreamMgr_reset_indent(StreamMgr* self) { StreamMgr_reset_indent_size(self); }
void StreamMgr_inc_indent_size(StreamMgr* self);
void StreamMgr_dec_indent_size(StreamMgr* self);
// The output stream's level.
int StreamMgr_get_indent_size(StreamMgr* self);

// Discards what is printed on the output stream while it lives, for an
// engine run whose own report is not the caller's last word (a check on a
// reduced model whose counterexample may still prove spurious). What was
// printed before is flushed first; the error stream is left alone.
class StreamMgrMutedOutput {
 public:
  explicit StreamMgrMutedOutput(StreamMgr* mgr);
  ~StreamMgrMutedOutput();
  StreamMgrMutedOutput(const StreamMgrMutedOutput&) = delete;
  StreamMgrMutedOutput& operator=(const StreamMgrMutedOutput&) = delete;

 private:
  StreamMgr* mgr_;
  std::FILE* sink_;
  std::FILE* kept_ = nullptr;
  std::FILE* outer_unmuted_ = nullptr;
};

// The output stream as it was before any StreamMgrMutedOutput now alive, for
// the few messages that must be seen whatever runs (an interrupt).
std::FILE* StreamMgr_get_unmuted_output_stream(StreamMgr* self);

// Creates the manager and stores it in the environment; quit removes and
// destroys it.
void StreamMgr_Pkg_init(PellumEnv* env);
void StreamMgr_Pkg_quit(PellumEnv* env);
