// Helpers shared by the files of the DD manager: reaching the package, the
// error manager and the streams of a manager's environment, and the check of
// a package result.
#pragma once

#include <cassert>

#include "checker/core/dd/DDMgr.h"

class ErrorMgr;
class StreamMgr;
class OptsHandler;
class Logger;

namespace ddint {

// The package of a manager, with its output and error files set to those of
// the stream manager (so redirections of commands apply to its printing).
dd::Manager& pkg(DDMgr* dd);
PellumEnv* env_of(DDMgr* dd);
ErrorMgr* errmgr(DDMgr* dd);
StreamMgr* streams(DDMgr* dd);
OptsHandler* opts(DDMgr* dd);
Logger* logger(DDMgr* dd);

// Reports the text through the error manager (unwinds) when r is null;
// returns r otherwise.
dd::Ref check(DDMgr* dd, dd::Ref r, const char* text);
[[noreturn]] void fail(DDMgr* dd, const char* text);

inline bool is_undefined(const void* v) { return v == dd::undefined_value(); }

}  // namespace ddint
