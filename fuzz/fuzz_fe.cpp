// Fuzz target: fault-extension documents loaded and checked against the
// model they extend, then the extended model written.
#include "engines/core/OmbrelCore.h"
#include "engines/shell/OmbrelShell.h"
#include "fuzz/FuzzShell.h"
#include "safety/core/VantorCore.h"
#include "safety/shell/VantorShell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzShell shell(VANTOR_FUZZ_SAFETY_LAYERS);
  shell.load_model({});
  const std::string file = shell.write_temp(data, size);
  if (shell.run("fe_load_doc -i %f", file) == 0) {
    const std::string out = shell.write_temp("", 0);
    shell.run("fe_extend_module -o %f", out);
  }
  return 0;
}
