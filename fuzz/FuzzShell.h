// A whole environment for a fuzz target: brought up with the given layer
// packages for one input, its output and error streams thrown away, the
// input written to a temporary file that commands name with "%f". Taken down
// again after the input, so no state carries over from one input to the next.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/shell/Shell.h"

// A small model for the formats that need one loaded first (traces, orders,
// task files): a counter, a boolean input and two latched failure flags.
inline const char* kFuzzModel =
    "MODULE main\n"
    "IVAR i : boolean;\n"
    "VAR x : 0..3; b : boolean; fa : boolean; fb : boolean; w : word[4];\n"
    "ASSIGN\n"
    "  init(x) := 0; next(x) := (x + 1) mod 4;\n"
    "  init(fa) := FALSE; next(fa) := fa | i;\n"
    "  init(fb) := FALSE; next(fb) := case fb : TRUE; TRUE : {TRUE, FALSE}; esac;\n"
    "  next(w) := w + 0ud4_1;\n"
    "DEFINE ok := !(fa & fb);\n"
    "INVARSPEC x < 4\n";

class FuzzShell {
 public:
  explicit FuzzShell(const std::vector<PellumCoreInitPair>& layers) {
    std::vector<PellumCoreInitPair> pairs = {{Shell_init, Shell_quit}};
    pairs.insert(pairs.end(), layers.begin(), layers.end());
    env_ = PellumEnv_create();
    PellumCore_init(env_, pairs.data(), static_cast<int>(pairs.size()));
    streams_ = PellumEnv_get<StreamMgr>(env_, ENV_STREAM_MANAGER);
    sink_ = std::fopen("/dev/null", "w");
    StreamMgr_set_output_stream(streams_, sink_);
    StreamMgr_set_error_stream(streams_, sink_);
  }

  ~FuzzShell() {
    StreamMgr_set_error_stream(streams_, stderr);
    StreamMgr_set_output_stream(streams_, stdout);
    PellumCore_quit(env_);
    PellumEnv_destroy(env_);
    std::fclose(sink_);
    for (const std::string& f : files_) std::remove(f.c_str());
  }

  FuzzShell(const FuzzShell&) = delete;
  FuzzShell& operator=(const FuzzShell&) = delete;

  PellumEnv* env() const { return env_; }

  // Writes the bytes into a new temporary file; its name.
  std::string write_temp(const void* data, size_t size) {
    char name[] = "/tmp/vantor-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    files_.push_back(name);
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    close(fd);
    return name;
  }

  // Runs the command line with every "%f" replaced by the file; its result.
  int run(const std::string& line, const std::string& file = "") {
    std::string text = line;
    for (size_t at = text.find("%f"); at != std::string::npos; at = text.find("%f", at + file.size()))
      text.replace(at, 2, file);
    return Cmd_execute_line_guarded(env_, text.c_str());
  }

  // Runs the commands in order while each succeeds; whether all did.
  bool run_all(const std::vector<std::string>& lines, const std::string& file = "") {
    for (const std::string& line : lines)
      if (run(line, file) != 0) return false;
    return true;
  }

  // Reads and flattens kFuzzModel (and runs the further commands); it must
  // succeed, since the model is the target's own.
  void load_model(const std::vector<std::string>& more) {
    const std::string model = write_temp(kFuzzModel, std::char_traits<char>::length(kFuzzModel));
    if (!run_all({"read_model -i %f", "flatten_hierarchy"}, model)) std::abort();
    if (!run_all(more)) std::abort();
  }

  // Runs the body under a catch point; false when an error unwound out of it.
  template <class F> bool guarded(F&& body) {
    return ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER), body);
  }

  void set_option(const char* name, const std::string& value) {
    OptsHandler_set_option_value(opt_handler(env_), name, value.c_str());
  }

 private:
  PellumEnv* env_ = nullptr;
  StreamMgr* streams_ = nullptr;
  std::FILE* sink_ = nullptr;
  std::vector<std::string> files_;
};

// The packages of the engines and safety layers, above the shell's.
#define VANTOR_FUZZ_SAFETY_LAYERS                                                          \
  {{OmbrelCore_init, OmbrelCore_quit}, {OmbrelShell_init, OmbrelShell_quit},               \
   {VantorCore_init, VantorCore_quit}, {VantorShell_init, VantorShell_quit}}
