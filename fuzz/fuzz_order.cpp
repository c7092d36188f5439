// Fuzz target: variable-ordering files given to the encoder of a model,
// which is then built.
#include "fuzz/FuzzShell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzShell shell({});
  shell.load_model({});
  const std::string file = shell.write_temp(data, size);
  if (shell.run("encode_variables -i %f", file) == 0) shell.run("build_model");
  return 0;
}
