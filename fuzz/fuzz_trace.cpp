// Fuzz target: XML traces read against a built model, then printed and
// re-executed on it.
#include "fuzz/FuzzShell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzShell shell({});
  shell.load_model({"encode_variables", "build_model"});
  const std::string file = shell.write_temp(data, size);
  if (shell.run("read_trace %f", file) == 0) {
    shell.run("show_traces -v 1");
    shell.run("execute_traces 1");
  }
  return 0;
}
