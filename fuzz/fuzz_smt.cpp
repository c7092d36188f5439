// Fuzz target: SMT-LIB 2 scripts run by the script runner, with models on
// (get-value, get-model) and push/pop. Each input gets a few seconds of
// search (a hard problem is slow, not faulty): past them the search stops
// and the script answers unknown.
#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>

#include "smt/control/Callbacks.h"
#include "smt/env/Environment.h"
#include "smt/parser/SmtLib2Script.h"

namespace {

class Deadline : public qsol::TerminationTest {
 public:
  explicit Deadline(std::chrono::seconds budget) : end_(std::chrono::steady_clock::now() + budget) {}
  void test() override {
    if (std::chrono::steady_clock::now() > end_) throw terminated("fuzz input out of time");
  }

 private:
  std::chrono::steady_clock::time_point end_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qsol::Configuration config;
  config.model_generation = true;
  qsol::Environment env(config);
  Deadline deadline(std::chrono::seconds(3));
  env.set_termination_test(&deadline);
  std::ostringstream out;
  qsol::SmtLib2Script runner(env, out);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  runner.run(in);
  return 0;
}
