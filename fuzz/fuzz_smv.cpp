// Fuzz target: SMV models read, flattened and encoded; models of at most
// kMaxBddVars decision-diagram variables are then built on the BDD machine
// and their first CTL and invariant properties checked (the cap keeps each
// input quick: a model of many variables is slow to build, not faulty).
#include "checker/core/dd/DDMgr.h"
#include "fuzz/FuzzShell.h"

static const int kMaxBddVars = 40;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzShell& shell = FuzzShell::once({});
  shell.begin();
  const std::string file = shell.write_temp(data, size);
  if (!shell.run_all({"read_model -i %f", "flatten_hierarchy", "encode_variables"}, file)) return 0;
  if (dd_get_size(PellumEnv_get<DDMgr>(shell.env(), ENV_DD_MGR)) > kMaxBddVars) return 0;
  if (shell.run("build_model") == 0) {
    shell.run("check_ctlspec -n 0");
    shell.run("check_invar -n 0");
  }
  return 0;
}
