// The reporter that prints BMC loopbacks: it reaches the BMC package, so it
// lives apart from the other reporters (a program that never calls it does
// not need that package).
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/ErrorMgrInt.h"

// Service of the BMC package.
void Bmc_Utils_ConvertLoopFromInteger(int loop, char* buf, int size);

void ErrorMgr_error_length_loopback(ErrorMgr* self, int length, int loopback) {
  char loop[16];
  Bmc_Utils_ConvertLoopFromInteger(loopback, loop, static_cast<int>(sizeof(loop)));
  error_mgr_print(self, "Error: length=%d and loopback=%s are not compatible.\n", length, loop);
}
