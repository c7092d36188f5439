// The BMC simulation commands and the tableau self-test command.
#include "checker/shell/bmc/BmcCmd.h"

int Bmc_CommandBmcSimulate(PellumEnv*, int, const char**) { return 1; }
int Bmc_CommandBmcIncSimulate(PellumEnv*, int, const char**) { return 1; }
int Bmc_CommandBmcPickState(PellumEnv*, int, const char**) { return 1; }
int Bmc_CommandBmcSimulateCheckFeasibleConstraints(PellumEnv*, int, const char**) { return 1; }
int Bmc_CommandBmcTestTableau(PellumEnv*, int, const char**) { return 1; }
