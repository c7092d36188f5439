// The output of one command sent to a file (-o) or through the pager (-m)
// for the command's duration: the stream is made on construction and the
// previous one is restored by the destructor, so an early return or an
// error that unwinds through the command closes the file and gives the
// shell its output back.
//
//   CmdOutputRedirection redirection(env, pager, file);
//   if (redirection.failed()) return 1;  // the message is printed
//   ... print the command's output ...
#pragma once

#include <cstdio>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/cmd/cmd.h"

class CmdOutputRedirection {
 public:
  // Neither a pager nor a file: nothing is redirected.
  CmdOutputRedirection(PellumEnv* env, bool pager, const char* file) : env_(env), file_(file) {
    if (!pager && file == nullptr) return;
    if (Cmd_redirect_output(env, file, &previous_) != 0) {
      failed_ = true;
      return;
    }
    active_ = true;
  }
  ~CmdOutputRedirection() {
    if (active_) Cmd_close_output(env_, file_, previous_);
  }
  CmdOutputRedirection(const CmdOutputRedirection&) = delete;
  CmdOutputRedirection& operator=(const CmdOutputRedirection&) = delete;

  // Whether the file or the pager could not be opened.
  bool failed() const { return failed_; }

 private:
  PellumEnv* env_;
  const char* file_;
  std::FILE* previous_ = nullptr;
  bool active_ = false;
  bool failed_ = false;
};
