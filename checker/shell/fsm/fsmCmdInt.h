// Helpers shared by the files of the FSM command package.
#pragma once

#include <cstdio>
#include <initializer_list>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/StreamMgr.h"

namespace fsm_cmd {

inline StreamMgr* streams(PellumEnv* env) {
  return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
}
inline std::FILE* errfile(PellumEnv* env) { return StreamMgr_get_error_stream(streams(env)); }

// Prints the lines on the error stream; returns 1.
inline int print_usage(PellumEnv* env, std::initializer_list<const char*> lines) {
  for (const char* line : lines) StreamMgr_print_error(streams(env), "%s", line);
  return 1;
}

}  // namespace fsm_cmd
