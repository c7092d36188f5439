// Fuzz target: SMT-LIB 2 scripts run by the script runner, with models on
// (get-value, get-model) and push/pop.
#include <cstdint>
#include <sstream>
#include <string>

#include "smt/env/Environment.h"
#include "smt/parser/SmtLib2Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qsol::Configuration config;
  config.model_generation = true;
  qsol::Environment env(config);
  std::ostringstream out;
  qsol::SmtLib2Script runner(env, out);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  runner.run(in);
  return 0;
}
