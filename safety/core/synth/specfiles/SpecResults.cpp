// The result fields and statistics shared by the two FDIR front ends.
#include "safety/core/synth/specfiles/SpecResults.h"

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/drosk/drosk.h"
#include "safety/core/synth/synthInt.h"

namespace {

// Fills in the outcome fields of an FDIR record in memory, counts what was examined and generated,
// and prints those counts. The two fill functions reset their half of FdirStats, then skip entries
// that already name a predefined alarm or recovery, so a later run over the same record counts
// only what is still open. spec_print_stats reads the counts they leave and drops a part whose
// total is zero. SpecOutput lets a printer write to a named file or to the shared output stream
// through one handle, and closes only the file.
bool has_text(const SpecText& t) { return t.has_value() && !t->empty(); }

}  // namespace

// path_ is set only for a file opened here, so the stream manager's stream is never closed. This
// covers an early return; after close() both members are null and nothing happens.
SpecOutput::~SpecOutput() {
  if (path_ != nullptr && f_ != nullptr) std::fclose(f_);
}

bool SpecOutput::open(PellumEnv* env, const char* path) {
  if (path == nullptr) {
    f_ = StreamMgr_get_output_stream(streams_of(env));
    return true;
  }
  f_ = std::fopen(path, "w");
  if (f_ == nullptr) {
    StreamMgr_print_error(streams_of(env), "Error: cannot open file \"%s\" for writing.\n", path);
    return false;
  }
  // Only the pointer is kept, so the caller's string must stay valid until close(), which uses it
  // in its message.
  path_ = path;
  return true;
}

bool SpecOutput::close(PellumEnv* env) {
  if (path_ == nullptr) return true;
  // Buffered output may reach the disk only now, so a failed write can first show in the result of
  // fclose.
  const bool ok = std::fclose(f_) == 0;
  // The stream is gone even when fclose fails; clearing it keeps the destructor from closing it
  // twice.
  f_ = nullptr;
  if (!ok) StreamMgr_print_error(streams_of(env), "Error: cannot write file \"%s\".\n", path_);
  path_ = nullptr;
  return ok;
}

// Alarm "A 1" with phase "p" and mode "m x" gives "A_1___p___m_x". A phase or mode that is not
// given counts as empty text, so the separators stay.
std::string spec_plan_name(const std::string& alarm, const SpecRecoveryTarget& t) {
  std::string name = alarm + "___" + t.phase.value_or("") + "___" + t.op_mode.value_or("");
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return name;
}

void spec_fill_alarm_results(PellumEnv* env, SynthFdir* fdir, SpecFdirSpec* result, FdirStats* stats,
                             bool unset_enabled) {
  stats->alarms_total = stats->alarms_generated = 0;
  for (SpecFdTableAlarm& a : result->fd_table) {
    // The flag has three states: 1 is on, -1 is not given, and anything else is off whatever
    // unset_enabled says.
    const bool enabled = a.enabled == 1 || (unset_enabled && a.enabled == -1);
    if (!enabled || has_text(a.predefined_alarm)) continue;
    const std::string name = a.name.value_or("");
    // -1 marks an alarm the diagnoser does not know. It then gets notDIAG 1, no port, and counts
    // in the total only.
    int v = -1;
    if (fdir->diagnoser->alarms != nullptr && synth_find_alarm_by_name(*fdir->diagnoser->alarms, name.c_str())) {
      v = synth_is_alarm_diagnosable(env, fdir, name.c_str());
    } else {
      StreamMgr_print_error(streams_of(env),
                            "Warning: the alarm %s was not synthesised: it is reported as not diagnosable.\n",
                            name.c_str());
    }
    a.not_diag = v == 1 ? 0 : 1;
    // The port is set for each alarm the diagnoser knows, even one found not diagnosable, and such
    // an alarm also counts as generated.
    if (v != -1) a.predefined_alarm = drosk_fdirconf_path(name.c_str());
    ++stats->alarms_total;
    if (v != -1) ++stats->alarms_generated;
  }
}

void spec_fill_plan_results(SpecFdirSpec* result, FdirStats* stats,
                            const std::function<bool(const std::string&)>& planned) {
  stats->plans_total = stats->plans_generated = 0;
  for (SpecFrTableAlarm& a : result->fr_table) {
    for (SpecRecoveryTarget& t : a.targets) {
      if (has_text(t.predefined_recovery)) continue;
      const std::string name = spec_plan_name(a.name.value_or(""), t);
      // The callback gets the full name with blanks already replaced, so it must look plans up
      // under that same form.
      const bool found = planned(name);
      t.no_plan = found ? 0 : 1;
      if (found) t.predefined_recovery = drosk_fr_trigger_path(name.c_str());
      ++stats->plans_total;
      if (found) ++stats->plans_generated;
    }
  }
}

int spec_dump_result_command(PellumEnv* env, int argc, const char** argv, SpecPackage package,
                             int (*fill)(PellumEnv* env, const char* path, bool update)) {
  StreamMgr* s = streams_of(env);
  const char* path = nullptr;
  bool update = false;
  bool bad = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "o:u")) != -1;) {
    if (c == 'o') {
      path = opt.optarg;
    } else if (c == 'u') {
      update = true;
    } else {
      bad = true;
    }
  }
  // Leftover arguments are refused, and -u is accepted only together with -o.
  if (bad || opt.optind != argc || (update && path == nullptr)) {
    StreamMgr_print_error(s, "usage: %s [-u] [-o <file>] \n", argv[0]);
    return 1;
  }
  if (!PellumEnv_has_value(env, SYNTH_FDIR) || PellumEnv_get_value(env, SYNTH_FDIR) == nullptr) {
    StreamMgr_print_error(s, "FDIR module not available!\n");
    return 1;
  }
  const bool plenix = package == SpecPackage::kPlenix;
  // Checked by key rather than through spec_holder, which would create an empty holder and hide
  // that no specification exists.
  if (!PellumEnv_has_value(env, plenix ? "ENV_PLENIX_SPECIFICATION" : "ENV_YORL_SPECIFICATION")) {
    StreamMgr_print_error(s, "%s Specification not available!\n", plenix ? "PLENIX" : "YORL");
    return 1;
  }
  if (fill(env, path, update) != 0) return 1;
  StreamMgr_print_output(s, "Result XML dumped.\n");
  return 0;
}

int spec_print_stats(PellumEnv* env, const FdirStats* st, const char* path) {
  SpecOutput out;
  if (!out.open(env, path)) return 1;
  if (st->alarms_total > 0) {
    std::fprintf(out.get(), "Alarms Generated: %d out of %d \n", st->alarms_generated, st->alarms_total);
    std::fprintf(out.get(), "Size of the FD (number of states): %d \n", st->fd_size);
  }
  if (st->plans_total > 0) {
    std::fprintf(out.get(), "Plans Generated: %d out of %d \n", st->plans_generated, st->plans_total);
    std::fprintf(out.get(), "Size of the FR (number of states): %d \n", st->fr_size);
  }
  // The shared stream stays open and gets no closing message, so output without a path ends here.
  if (path == nullptr) return 0;
  if (!out.close(env)) return 1;
  StreamMgr_print_output(streams_of(env), "Stats dumped.\n");
  return 0;
}
