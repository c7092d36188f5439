// Fuzz target: Ferlan task files, read as the safety analyses read them
// (the task named by the sa_ferlan_task_file option), on a flattened model.
#include "engines/core/OmbrelCore.h"
#include "engines/shell/OmbrelShell.h"
#include "fuzz/FuzzShell.h"
#include "safety/core/VantorCore.h"
#include "safety/core/fault_ext/task/FerlanTask.h"
#include "safety/shell/VantorShell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzShell shell(VANTOR_FUZZ_SAFETY_LAYERS);
  shell.load_model({});
  const std::string file = shell.write_temp(data, size);
  shell.set_option("sa_ferlan_task_file", file);
  shell.guarded([&] { Ferlan_load_task(shell.env()); });
  Ferlan_free_task();
  return 0;
}
