// Fuzz target: SMV models read, flattened, encoded and built on the BDD
// machine, then the first CTL and invariant properties checked.
#include "fuzz/FuzzShell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzShell shell({});
  const std::string file = shell.write_temp(data, size);
  if (shell.run_all({"read_model -i %f", "flatten_hierarchy", "encode_variables", "build_model"}, file)) {
    shell.run("check_ctlspec -n 0");
    shell.run("check_invar -n 0");
  }
  return 0;
}
