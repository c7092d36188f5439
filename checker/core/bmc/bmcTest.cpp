#include "checker/core/bmc/bmcTest.h"
int Bmc_Test_test_tableau(PellumEnv*, Node*, int, int, int, bool, bool, int, int) { return 0; }
void Bmc_Test_reset_counter() {}
