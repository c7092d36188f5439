// The bounded-model-checking engines are not written yet: every check
// reports failure, and loop texts convert to "no loop".
#include "checker/core/bmc/Bmc.h"

int Bmc_GenSolveLtl(PellumEnv* /*env*/, Prop* /*prop*/, int /*k*/, int /*loop*/,
                    bool /*must_inc_length*/, bool /*must_solve*/, int /*dump_type*/,
                    const char* /*dump_fname*/) {
  return 1;
}

int Bmc_GenSolveInvar(PellumEnv* /*env*/, Prop* /*prop*/, bool /*must_solve*/, int /*dump_type*/,
                      const char* /*dump_fname*/) {
  return 1;
}

int Bmc_check_psl_property(PellumEnv* /*env*/, Prop* /*prop*/, bool /*incremental*/,
                           bool /*dump*/, bool /*single_problem*/, int /*k*/, int /*loop*/) {
  return 1;
}

int Bmc_Utils_ConvertLoopFromString(const char* /*text*/, bool* ok) {
  if (ok != nullptr) *ok = false;
  return 0;
}
