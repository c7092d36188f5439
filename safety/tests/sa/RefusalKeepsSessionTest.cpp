// A safety command refused for want of a built model leaves the session as
// it was: the model read but not flattened yet is still there, so `go` and
// a check work afterwards. Every command of the layer runs with the
// argument shapes users give it (none, a next-expression, `-p` and an
// expression), at each stage the model may be in.
#include <gtest/gtest.h>

#include <string>

#include "safety/tests/fault_ext/FeShell.h"

namespace {

const char kModel[] =
    "MODULE main\nVAR\n  f : boolean;\n  g : boolean;\nASSIGN\n  init(f) := FALSE;\n"
    "  next(f) := {TRUE, FALSE};\nDEFINE\n  top := f & g;\nINVARSPEC !top\n";

const char *const kCommands[] = {
    "show_fault_variables",
    "compute_fault_tree",
    "compute_prime_implicants",
    "compute_fault_tree_bmc",
    "compute_fault_tree_bmc_inc",
    "compute_fault_tree_sbmc_inc",
    "compute_fault_tree_qsol_bmc",
    "compute_fmea_table",
    "compute_fmea_table_qsol_bmc",
    "compute_fault_detection",
    "compute_fault_detection_qsol_bmc",
    "compute_fault_isolation",
    "compute_fault_isolation_qsol_bmc",
    "compute_fault_tree_param",
    "compute_fault_tree_param_klive",
    "compute_prime_implicants_param",
    "build_twin_plant",
    "check_diagnosability",
    "fe_extend_module",
    "synth_FD",
};

const char *const kArguments[] = {"", " top", " -p top", " -p \"F top\"", " -n 0"};

// The stages before the model is built, and what `go` needs after them.
const char *const kStages[][2] = {
    {"", "go"},
    {"flatten_hierarchy", "go"},
    {"go", "build_boolean_model"},
};

TEST(RefusalKeepsSession, ModelSurvivesEveryRefusedSafetyCommand) {
  for (const auto &stage : kStages) {
    for (const char *command : kCommands) {
      for (const char *args : kArguments) {
        FeShell sh;
        const std::string line = std::string(command) + args;
        ASSERT_EQ(0, sh.run("read_model -i " + sh.write_temp(kModel))) << sh.err();
        if (stage[0][0] != '\0') {
          ASSERT_EQ(0, sh.run(stage[0])) << sh.err();
        }
        sh.run(line);
        sh.mark();
        EXPECT_EQ(0, sh.run(stage[1])) << "after " << stage[0] << ", " << line << ": " << sh.err();
        EXPECT_EQ(0, sh.run("check_invar -p \"!top\"")) << "after " << line << ": " << sh.err();
        EXPECT_NE(std::string::npos, sh.out().find("is false")) << "after " << line;
      }
    }
  }
}

}  // namespace
