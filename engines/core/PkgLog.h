// The announcement lines the engines layer's packages print while they come
// up and go down (when verbose_level is above 0).
#pragma once

#include "checker/core/opt/opt.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/Logger.h"

// The text is printed as a format (so the logger indents each of its lines):
// it must hold no '%'.
inline void PkgLog_verbose(PellumEnv* env, const char* text) {
  if (opt_verbose_level_above(env, 0)) Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), text);
}
