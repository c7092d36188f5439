// Short access to the environment's singletons used throughout the start-up
// spine.
#pragma once

#include "checker/core/opt/opt.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"

namespace cinit {

inline StreamMgr* streams(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }
inline Logger* logger(PellumEnv* env) { return PellumEnv_get<Logger>(env, ENV_LOGGER); }
inline OptsHandler* options(PellumEnv* env) { return opt_handler(env); }

}  // namespace cinit
