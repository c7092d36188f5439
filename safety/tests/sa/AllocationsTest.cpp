// The allocation optimisation over two architecture variants: every
// admissible allocation with its quantities, the optimal solutions of each
// file and the optimal architecture, written to "<prefix>allocations.txt";
// an objective naming an unknown symbol is an error; no file is a usage
// error. The handler is reached by code only: no shell command is bound to it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "safety/core/sa/saOptAlloc.h"
#include "safety/tests/fault_ext/FeShell.h"

namespace {

// The INIT implications admit two of the four value pairs: c_3 with p_5, and c_5 with p_2. Both
// variables then keep their values in every step, so each pair is one allocation. The digits after
// the underscore supply the quantities, and MULT_FACTOR 3 scales the probabilities by 10^-3: p_5
// is expected as 5.000000e-03, p_2 as 2.000000e-03, while cost c_3 stays 3.
const char* kArchitecture1 = R"(MODULE main
VAR
  comp1_cost : {c_3, c_5};
  prob_sr_word : {p_5, p_2};
INIT (comp1_cost = c_3 -> prob_sr_word = p_5) & (comp1_cost = c_5 -> prob_sr_word = p_2)
ASSIGN next(comp1_cost) := comp1_cost; next(prob_sr_word) := prob_sr_word;
DEFINE arch_name := 1; MULT_FACTOR := 3;
)";

// INIT rules out p_9 although it is in the variable's domain, so a listing taken from the domain
// instead of the initial states would show a second solution. There is no cost variable, which
// leaves the cost heading empty in the report.
const char* kArchitecture2 = R"(MODULE main
VAR
  prob_sr_word : {p_1, p_9};
INIT prob_sr_word = p_1
ASSIGN next(prob_sr_word) := prob_sr_word;
DEFINE arch_name := 2; MULT_FACTOR := 3;
)";

// The whole file is compared, so headings without entries, blank lines and the order of solutions
// all count. An optimal solution keeps the number it had in the full list: Solution 2 of
// architecture 1 wins with 2e-03 against 5e-03. The last section compares the optima of the files,
// 2e-03 against 1e-03, and prints the arch_name of the smaller, 2.
const char* kExpected =
    "==================================================\n"
    "              ARCHITECTURE 1\n"
    "==================================================\n"
    "\n"
    "=================\n"
    "LIST OF SOLUTIONS\n"
    "=================\n"
    "\n"
    "------- Solution 1 ------\n"
    "Components Functional Requirements\n"
    "Components Costs\n"
    "  comp1_cost = 3\n"
    "Cut Sets Probability\n"
    "Unreliability (Safety Requirement)\n"
    "  prob_sr_word = 5.000000e-03\n"
    "Unreliability (Basic)\n"
    "Allocation Cost\n"
    "Optimization Function\n"
    "  opt_fun = 5.000000e-03\n"
    "-------------------------\n"
    "\n"
    "------- Solution 2 ------\n"
    "Components Functional Requirements\n"
    "Components Costs\n"
    "  comp1_cost = 5\n"
    "Cut Sets Probability\n"
    "Unreliability (Safety Requirement)\n"
    "  prob_sr_word = 2.000000e-03\n"
    "Unreliability (Basic)\n"
    "Allocation Cost\n"
    "Optimization Function\n"
    "  opt_fun = 2.000000e-03\n"
    "-------------------------\n"
    "\n"
    "=================\n"
    "OPTIMAL SOLUTIONS\n"
    "=================\n"
    "\n"
    "NR SOLUTIONS = 1 (opt_type = unrel_sr)\n"
    "\n"
    "------- Solution 2 ------\n"
    "Components Functional Requirements\n"
    "Components Costs\n"
    "  comp1_cost = 5\n"
    "Cut Sets Probability\n"
    "Unreliability (Safety Requirement)\n"
    "  prob_sr_word = 2.000000e-03\n"
    "Unreliability (Basic)\n"
    "Allocation Cost\n"
    "Optimization Function\n"
    "  opt_fun = 2.000000e-03\n"
    "-------------------------\n"
    "\n"
    "==================================================\n"
    "              ARCHITECTURE 2\n"
    "==================================================\n"
    "\n"
    "=================\n"
    "LIST OF SOLUTIONS\n"
    "=================\n"
    "\n"
    "------- Solution 1 ------\n"
    "Components Functional Requirements\n"
    "Components Costs\n"
    "Cut Sets Probability\n"
    "Unreliability (Safety Requirement)\n"
    "  prob_sr_word = 1.000000e-03\n"
    "Unreliability (Basic)\n"
    "Allocation Cost\n"
    "Optimization Function\n"
    "  opt_fun = 1.000000e-03\n"
    "-------------------------\n"
    "\n"
    "=================\n"
    "OPTIMAL SOLUTIONS\n"
    "=================\n"
    "\n"
    "NR SOLUTIONS = 1 (opt_type = unrel_sr)\n"
    "\n"
    "------- Solution 1 ------\n"
    "Components Functional Requirements\n"
    "Components Costs\n"
    "Cut Sets Probability\n"
    "Unreliability (Safety Requirement)\n"
    "  prob_sr_word = 1.000000e-03\n"
    "Unreliability (Basic)\n"
    "Allocation Cost\n"
    "Optimization Function\n"
    "  opt_fun = 1.000000e-03\n"
    "-------------------------\n"
    "\n"
    "============================================================\n"
    "                 OPTIMAL ARCHITECTURE(S)\n"
    "============================================================\n"
    "\n"
    "2\n"
;

// Takes the words by value because the command name is put in front of them as argv[0].
int run_handler(FeShell& m, std::vector<std::string> words) {
  words.insert(words.begin(), "generate_allocations");
  std::vector<const char*> argv;
  // The pointers refer to the strings inside words, so the loop variable must be a reference and
  // words must not change after this point.
  for (const std::string& w : words) argv.push_back(w.c_str());
  // Stays 1, the failure status, if the guarded call ends before the handler returns.
  int result = 1;
  // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(m.guarded([&] { result = CommandGenerateAllocations(m.env(), static_cast<int>(argv.size()), argv.data()); }));
  return result;
}

// A file that cannot be opened gives an empty string, so a missing report shows up as a mismatch
// with the expected text.
std::string read_all(const std::string& name) {
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Allocations, OptimalAllocationsOfTwoArchitectures) {
  FeShell m;
  const std::string a1 = m.write_temp(kArchitecture1);
  const std::string a2 = m.write_temp(kArchitecture2);
  const std::string prefix = m.write_temp("") + "_al_";
  // The sections of the report follow the order of the files here. A failure stops the test, as
  // there would be no report worth comparing.
  ASSERT_EQ(0, run_handler(m, {"-p", "unrel_sr", "-x", prefix, a1, a2})) << m.err();
  EXPECT_EQ(kExpected, read_all(prefix + "allocations.txt"));
  std::remove((prefix + "allocations.txt").c_str());
  m.mark();
  EXPECT_EQ(1, run_handler(m, {"-p", "nosuch + 1", "-x", prefix, a1}));
  EXPECT_NE(std::string::npos, m.err().find("Error: unresolved symbol while evaluating expression: nosuch\n")) << m.err();
  // The result is ignored, so it does not matter whether the failed run left a report.
  std::remove((prefix + "allocations.txt").c_str());
  m.mark();
  EXPECT_EQ(1, run_handler(m, {}));
  // Position 0 requires the usage line to come first in the error text, which relies on the mark
  // taken just before the run.
  EXPECT_EQ(0u, m.err().find("usage: generate_allocations [-h] [-p opt_type] [-x \"prefix_string\"] in_file_1 ... in_file_n\n"))
      << m.err();
}

TEST(Allocations, NoShellCommandIsBoundToTheHandler) {
  FeShell m;
  EXPECT_EQ(1, m.run("generate_allocations"));
  EXPECT_EQ("unknown command 'generate_allocations'\n", m.err());
}

}  // namespace
