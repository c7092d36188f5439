// What both FDIR front ends write back after synthesis: the result fields
// of their FDIR-specification files (which alarms the diagnoser raises,
// which recoveries were planned, under which port of the synthesised FDIR)
// and the statistics that count them.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "checker/core/cinit/EnvFwd.h"
#include "safety/core/synth/specfiles/SpecFiles.h"
#include "safety/core/synth/synth.h"

// Alarms and recovery targets examined by the last result file written,
// and the sizes of the last FD and FR built.
struct FdirStats {
  int alarms_total = 0;
  int alarms_generated = 0;
  int plans_total = 0;
  int plans_generated = 0;
  int fd_size = 0;
  int fr_size = 0;
};

// The file a writer writes (opened for writing) or the output stream.
class SpecOutput {
 public:
  SpecOutput() = default;
  SpecOutput(const SpecOutput&) = delete;
  SpecOutput& operator=(const SpecOutput&) = delete;
  ~SpecOutput();
  // False after a message when the file cannot be opened.
  bool open(PellumEnv* env, const char* path);
  std::FILE* get() const { return f_; }
  // Closes a file; false after a message when it could not be written.
  bool close(PellumEnv* env);

 private:
  std::FILE* f_ = nullptr;
  const char* path_ = nullptr;
};

// "<alarm>___<phase>___<mode>" with every blank turned into "_".
std::string spec_plan_name(const std::string& alarm, const SpecRecoveryTarget& target);
// The enabled FD-table alarms without a predefined alarm: notDIAG and the
// FDIR port of each; an alarm the diagnoser does not know (it could not be
// converted) is reported and marked not diagnosable. Sets the alarm counts.
// An alarm whose enabled flag is not given counts as enabled when
// unset_enabled is set.
void spec_fill_alarm_results(PellumEnv* env, SynthFdir* fdir, SpecFdirSpec* result, FdirStats* stats,
                             bool unset_enabled);
// The recovery targets without a predefined recovery: noPLAN and the
// trigger port of each planned one. Sets the plan counts.
void spec_fill_plan_results(SpecFdirSpec* result, FdirStats* stats,
                            const std::function<bool(const std::string&)>& planned);
// The body of the commands that write the result file ("[-u] [-o <file>]"):
// the usage (1), the FDIR record and the package's specification checked
// (1 after their messages), then fill with the file and the update flag.
int spec_dump_result_command(PellumEnv* env, int argc, const char** argv, SpecPackage package,
                             int (*fill)(PellumEnv* env, const char* path, bool update));
// The statistics to the file (then "Stats dumped.") or the output stream;
// 0, or 1 after a message.
int spec_print_stats(PellumEnv* env, const FdirStats* stats, const char* path);
