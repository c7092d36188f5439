// The options of one trace dump: the output stream, the slice of steps to
// print, whether defines are shown, obfuscation, and the hiding prefix and
// regular expression that select the visible symbols. Created by the trace
// manager for itself and by the commands for each dump; refreshed from the
// environment's options with TraceOpt_update_from_env.
#pragma once

#include <cstdio>
#include <regex.h>

#include <string>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/Owned.h"

class StreamMgr;
class OStream;

struct TraceOpt {
  StreamMgr* streams = nullptr;
  bool obfuscate = false;
  bool show_defines = true;
  bool show_defines_with_next = true;
  int from_here = 0;
  int to_here = 0;
  OStream* out = nullptr;
  CString hiding_prefix;  // null: none
  regex_t* regexp = nullptr;
  std::string regexp_pattern;  // the text regexp was compiled from
};

TraceOpt* TraceOpt_create(StreamMgr* streams);
TraceOpt* TraceOpt_create_from_env(PellumEnv* env);
void TraceOpt_update_from_env(TraceOpt* self, PellumEnv* env);
// Frees the record and its stream (the FILE is left open).
void TraceOpt_destroy(TraceOpt* self);

// Writes to file from now on; the previous FILE is detached, not closed.
void TraceOpt_set_out_stream(TraceOpt* self, std::FILE* file);

bool TraceOpt_obfuscate(const TraceOpt* self);
void TraceOpt_set_obfuscate(TraceOpt* self, bool value);
int TraceOpt_from_here(const TraceOpt* self);
void TraceOpt_set_from_here(TraceOpt* self, int index);
int TraceOpt_to_here(const TraceOpt* self);
void TraceOpt_set_to_here(TraceOpt* self, int index);
OStream* TraceOpt_output_stream(const TraceOpt* self);
bool TraceOpt_show_defines(const TraceOpt* self);
void TraceOpt_set_show_defines(TraceOpt* self, bool value);
bool TraceOpt_show_defines_with_next(const TraceOpt* self);
void TraceOpt_set_show_defines_with_next(TraceOpt* self, bool value);
const char* TraceOpt_hiding_prefix(const TraceOpt* self);
void TraceOpt_set_hiding_prefix(TraceOpt* self, const char* prefix);
regex_t* TraceOpt_regexp(const TraceOpt* self);
