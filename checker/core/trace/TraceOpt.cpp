// Dump options of traces (see TraceOpt.h).
#include "checker/core/trace/TraceOpt.h"

#include <cstdlib>
#include <cstring>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Keeps a dump's settings in one record that can be refreshed from the environment as often as
// needed. The record owns its OStream wrapper, its copy of the hiding prefix and the compiled
// expression, but not the FILE behind the wrapper, which is detached before it is replaced or the
// record is destroyed. The compiled expression and the text it came from are set together, so that
// a refresh can tell whether to compile again. Freeing it also nulls the pointer, which marks that
// no expression is held.
void free_regexp(TraceOpt* self) {
  if (self->regexp == nullptr) return;
  regfree(self->regexp);
  delete self->regexp;
  self->regexp = nullptr;
}

}  // namespace

TraceOpt* TraceOpt_create(StreamMgr* streams) {
  auto* self = new TraceOpt();
  self->streams = streams;
  self->out = OStream_create(StreamMgr_get_output_stream(streams));
  return self;
}

TraceOpt* TraceOpt_create_from_env(PellumEnv* env) {
  TraceOpt* self = TraceOpt_create(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER));
  TraceOpt_update_from_env(self, env);
  return self;
}

void TraceOpt_update_from_env(TraceOpt* self, PellumEnv* env) {
  OptsHandler* opts = opt_handler(env);
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  // The stream belongs to the stream manager, which may have closed it
  // since (the output of a command redirected to a file): never touched.
  OStream_release_stream(self->out);
  OStream_set_stream(self->out, StreamMgr_get_output_stream(streams));
  self->show_defines = get_traces_show_defines(opts);
  // Backward compatibility overrides the option: with both on, the result is false.
  self->show_defines_with_next =
      get_traces_show_defines_with_next(opts) && !get_backward_compatibility(opts);
  // Must stay ahead of the expression handling, which returns early when the pattern is unchanged
  // or null.
  TraceOpt_set_hiding_prefix(self, get_traces_hiding_prefix(opts));
  const char* pattern = get_traces_regexp(opts);
  // Refreshed for every symbol a dump tests: the expression is compiled
  // again only when its text changed.
  if (pattern != nullptr && self->regexp != nullptr && self->regexp_pattern == pattern) return;
  free_regexp(self);
  if (pattern == nullptr) return;
  auto* re = new regex_t;
  // REG_NOSUB: the expression serves only to tell match from no match, without positions.
  const int rc = regcomp(re, pattern, REG_EXTENDED | REG_NOSUB);
  if (rc != 0) {
    char msg[256];
    // The message is fetched while the regex_t still exists, since regerror takes it as an
    // argument.
    regerror(rc, re, msg, sizeof msg);
    delete re;
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                            "%s:%d:%s: processing regular expression: %s", "core/trace/TraceOpt",
                            __LINE__, "TraceOpt_update_from_env", msg);
  }
  self->regexp = re;
  // Stored as a std::string copy, so the next refresh compares text and does not depend on the
  // option's buffer staying alive.
  self->regexp_pattern = pattern;
}

void TraceOpt_destroy(TraceOpt* self) {
  if (self == nullptr) return;
  OStream_release_stream(self->out);  // not ours, maybe closed already
  OStream_destroy_keep_stream(self->out);
  free_regexp(self);
  delete self;
}

void TraceOpt_set_out_stream(TraceOpt* self, std::FILE* file) {
  OStream_release_stream(self->out);
  OStream_set_stream(self->out, file);
}

bool TraceOpt_obfuscate(const TraceOpt* self) { return self->obfuscate; }
void TraceOpt_set_obfuscate(TraceOpt* self, bool value) { self->obfuscate = value; }
int TraceOpt_from_here(const TraceOpt* self) { return self->from_here; }
void TraceOpt_set_from_here(TraceOpt* self, int index) { self->from_here = index; }
int TraceOpt_to_here(const TraceOpt* self) { return self->to_here; }
void TraceOpt_set_to_here(TraceOpt* self, int index) { self->to_here = index; }
OStream* TraceOpt_output_stream(const TraceOpt* self) { return self->out; }
bool TraceOpt_show_defines(const TraceOpt* self) { return self->show_defines; }
void TraceOpt_set_show_defines(TraceOpt* self, bool value) { self->show_defines = value; }
bool TraceOpt_show_defines_with_next(const TraceOpt* self) { return self->show_defines_with_next; }
void TraceOpt_set_show_defines_with_next(TraceOpt* self, bool value) {
  self->show_defines_with_next = value;
}
const char* TraceOpt_hiding_prefix(const TraceOpt* self) { return self->hiding_prefix.get(); }
void TraceOpt_set_hiding_prefix(TraceOpt* self, const char* prefix) {
  const char* now = self->hiding_prefix.get();
  // The same pointer, two nulls or equal text leave the stored copy in place, so pointers handed
  // out by TraceOpt_hiding_prefix stay valid across refreshes that change nothing.
  if (prefix == now || (prefix != nullptr && now != nullptr && std::strcmp(prefix, now) == 0)) return;
  // strdup runs before reset lets go of the old text, so prefix may even point into the string
  // being replaced.
  self->hiding_prefix.reset(prefix != nullptr ? strdup(prefix) : nullptr);
}
regex_t* TraceOpt_regexp(const TraceOpt* self) { return self->regexp; }
