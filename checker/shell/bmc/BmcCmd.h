// The shell commands of SAT-based bounded model checking.
#pragma once

#include <vector>

#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/ErrorMgr.h"

class Prop;

void Bmc_init_cmd(PellumEnv* env);
void Bmc_quit_cmd(PellumEnv* env);

int Bmc_CommandBmcSetup(PellumEnv* env, int argc, const char** argv);
int Bmc_CommandGenLtlSpecBmc(PellumEnv* env, int argc, const char** argv);
int Bmc_CommandGenLtlSpecBmcOnePb(PellumEnv* env, int argc, const char** argv);
int Bmc_CommandCheckLtlSpecBmc(PellumEnv* env, int argc, const char** argv);
int Bmc_CommandCheckLtlSpecBmcOnePb(PellumEnv* env, int argc, const char** argv);
int Bmc_CommandGenInvarBmc(PellumEnv* env, int argc, const char** argv);
int Bmc_CommandCheckInvarBmc(PellumEnv* env, int argc, const char** argv);
int Bmc_CommandCheckPslSpecBmc(PellumEnv* env, int argc, const char** argv);
int Bmc_CommandCheckLtlSpecBmcInc(PellumEnv* env, int argc, const char** argv);
int Bmc_CommandCheckInvarBmcInc(PellumEnv* env, int argc, const char** argv);
int Bmc_CommandCheckPslSpecBmcInc(PellumEnv* env, int argc, const char** argv);
int Bmc_CommandBmcTestTableau(PellumEnv* env, int argc, const char** argv);
int Bmc_CommandBmcSimulate(PellumEnv* env, int argc, const char** argv);
int Bmc_CommandBmcIncSimulate(PellumEnv* env, int argc, const char** argv);
int Bmc_CommandBmcPickState(PellumEnv* env, int argc, const char** argv);
int Bmc_CommandBmcSimulateCheckFeasibleConstraints(PellumEnv* env, int argc, const char** argv);

// The shared option parser. Absent outputs mean the command does not offer
// the option. k, loop and step are preset by the caller.
struct BmcCmdOptions {
  Prop** prop = nullptr;
  int* k = nullptr;
  int* loop = nullptr;
  const char** algorithm = nullptr;
  const char** strategy = nullptr;
  const char** file = nullptr;
  bool* extra_step = nullptr;
  int* step = nullptr;
};
BmcOutcome Bmc_cmd_options_handling(PellumEnv* env, int argc, const char** argv, int prop_type,
                                    const BmcCmdOptions& out);
// The loop of a text (or of the option bmc_loopback without one), checked
// against bound k when a text is given.
BmcOutcome bmc_cmd_loopback_from_text(PellumEnv* env, int* loop, const char* text, int k);

// The shape shared by the PSL bounded-checking commands: the option
// string, the usage and the check of one property.
struct BmcPslEngine {
  const char* optstring;
  int (*usage)(PellumEnv* env);
  int (*check)(PellumEnv* env, Prop* prop, bool dump, bool incremental, bool single, int k, int loop,
               bool completeness, bool virtual_unrolling);
};
int Bmc_cmd_psl_command(PellumEnv* env, int argc, const char** argv, bool incremental, BmcPslEngine engine);

// Every property of the type, in the database's checking order (by cone
// size when use_coi_size_sorting is set).
std::vector<Prop*> Bmc_cmd_props_of_type(PellumEnv* env, int type);

// Runs fn on the property, or on every property of the type until a call
// answers non-zero; that answer. Engine errors unwind to here and give 1.
template <typename Fn>
int Bmc_cmd_for_props(PellumEnv* env, Prop* prop, int type, Fn fn) {
  int result = 0;
  const bool completed = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    if (prop != nullptr) {
      result = fn(prop);
      return;
    }
    for (Prop* p : Bmc_cmd_props_of_type(env, type)) {
      result = fn(p);
      if (result != 0) return;
    }
  });
  return completed ? result : 1;
}
