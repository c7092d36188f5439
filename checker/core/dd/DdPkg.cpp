// Life cycle of the BDD layer. The DD manager wrapper is not written yet:
// init creates no manager, so there is nothing to reorder or destroy.
#include "checker/core/dd/DdPkg.h"

void Dd_Pkg_init(PellumEnv* /*env*/) {}
void Dd_Pkg_quit(PellumEnv* /*env*/) {}
void dd_autodyn_enable(DDMgr* /*dd*/, int /*method*/) {}
int dd_reorder(DDMgr* /*dd*/, int /*method*/, int /*min_size*/) { return 1; }
