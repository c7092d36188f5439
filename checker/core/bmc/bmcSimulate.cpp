#include "checker/core/bmc/bmcSimulate.h"
void Bmc_Simulate_reset(PellumEnv*) {}
