// The FSM shell commands: option checks and refusals (before and after a
// model is built) and the outputs of the dump and statistics commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "checker/tests/bddfsm/BddFsmModelEnv.h"

namespace {

// x runs through 0..3 and wraps, so the relation is total and check_fsm succeeds. b is left
// unconstrained.
constexpr const char* kModel = R"(MODULE main
VAR x : 0..3;
    b : boolean;
ASSIGN
  init(x) := 0;
  next(x) := (x + 1) mod 4;
)";

// The usage texts are spelled out in full because the tests compare the whole error output, tabs
// included.
const std::string kReachableUsage =
    "usage: print_reachable_states [-h] [-v] [-d] [-f] [-o filename]\n"
    "   -h \t\tPrints the command usage.\n"
    "   -v \t\tPrints the list of reachable states.\n"
    "   -d \t\tPrints the list of reachable states with defines (Requires -v).\n"
    "   -f \t\tPrints the formula representing the reachable states.\n"
    "   -o filename\tPrints the result on the specified filename instead of on standard output\n";

const std::string kFormulaUsage =
    "usage: print_formula [-h] | [-v] | [-f] <expr>\n"
    "   -h \t\tPrints the command usage.\n"
    "   -v \t\tPrints explicit models of the formula.\n"
    "   -f \t\tPrints the simplified and canonical formula.\n";

const std::string kCleanUsage =
    "usage: clean_sexp2bdd_cache [-h]\n"
    "   -h \t\tPrints the command usage\nThe command cleans the cache and frees intermediate "
    "BDDs constructed\nduring evaluation of symbolic expressions into ADD and BDD form\n";

// A command line with its expected return code and complete error text. The text is a std::string
// because some cases join a message and a usage text.
struct RefusalCase {
  const char* line;
  int result;
  std::string err;
};

class FsmCmdTest : public BddFsmModelEnv {
 protected:
  // mkstemp replaces the X's in place and creates the file, which reserves the name. Only the name
  // is needed, so the descriptor is closed at once; the commands open the file again themselves,
  // and TearDown removes it.
  std::string temp_name() {
    char name[] = "/tmp/vantor-fsmcmd-XXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    files_.push_back(name);
    return name;
  }
  static std::string read_file(const std::string& name) {
    std::ifstream in(name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void TearDown() override {
    for (const std::string& f : files_) std::remove(f.c_str());
    BddFsmModelEnv::TearDown();
  }
  std::vector<std::string> files_;
};

TEST_F(FsmCmdTest, RefusalsBeforeAnyModel) {
  // Return codes do not follow one rule: print_formula gives 0 when it refuses, while
  // print_iwls95options -h gives 1. With -f -d the clash is reported, not the missing -v, so the
  // clash is tested first. clean_sexp2bdd_cache rejects an extra argument before it looks for an
  // encoding.
  const RefusalCase cases[] = {
      {"print_reachable_states -d", 1, "-d requires -v option!\n" + kReachableUsage},
      {"print_reachable_states -f -d", 1, "-f and -d are non combinable!\n" + kReachableUsage},
      {"print_reachable_states -v -f", 1, kReachableUsage},
      {"print_reachable_states -o a -o b", 1, kReachableUsage},
      {"compute_reachable -k 0", 1, "You must specify a positive number as k!\n"},
      {"compute_reachable -t x", 1, "You must specify a valid integer number as time!\n"},
      {"print_formula -v -f x", 0, kFormulaUsage},
      {"print_formula", 0, "No expression given.\n\n" + kFormulaUsage},
      {"clean_sexp2bdd_cache", 1,
       "ERROR: BDD encoding has to be created before. Use \"encode_variables\" command.\n\n" +
           kCleanUsage},
      {"clean_sexp2bdd_cache extra", 1, kCleanUsage},
      {"print_iwls95options -h", 1,
       "usage: print_iwls95options [-h]\n   -h \t\tPrints the command usage.\n"},
  };
  for (const RefusalCase& c : cases) {
    EXPECT_EQ(run(c.line), c.result) << c.line;
    EXPECT_EQ(err(), c.err) << c.line;
  }
  // commands that need the model say so
  for (const char* line : {"check_fsm", "print_reachable_states", "compute_reachable",
                           "print_fair_states", "print_fair_transitions", "dump_fsm -o x -i"}) {
    // The wording differs from command to command, so only the word they share is looked for. The
    // arguments of dump_fsm are complete, which leaves the absent model as the reason to refuse.
    EXPECT_EQ(run(line), 1) << line;
    EXPECT_NE(err().find("before"), std::string::npos) << line << ": " << err();
  }
}

TEST_F(FsmCmdTest, ClusterInfoIsDeprecatedInFavourOfFsmStats) {
  const std::string dash(70, '-');
  const std::string banner = dash + "\n--             Deprecated in 2.4: use 'print_fsm_stats'             --\n" +
                             dash + "\n";
  EXPECT_EQ(run("print_clusterinfo"), 1);
  // The banner stands both at the start and at the end of the error output, around whatever the
  // command itself reports. It appears although the command fails for want of a model.
  EXPECT_EQ(err().substr(0, banner.size()), banner);
  EXPECT_EQ(err().substr(err().size() - banner.size()), banner);
}

TEST_F(FsmCmdTest, DumpFsmChecksItsOptions) {
  ASSERT_TRUE(build(kModel));
  // Each step mends the previous complaint and so shows the order of the checks: the file name, at
  // least one part to dump, then opening the file. In the last call all three are in order and the
  // expression does not parse.
  EXPECT_EQ(run("dump_fsm -i"), 1);
  EXPECT_EQ(err(), "Output file must be specified\n");
  const std::string file = temp_name();
  EXPECT_EQ(run("dump_fsm -o " + file), 1);
  EXPECT_EQ(err(), "At least one option in 'eiItFr' must be specified.\n");
  EXPECT_EQ(run("dump_fsm -o /nonexistent/dir/f.dot -i"), 1);
  EXPECT_EQ(err(), "Problems opening output file '/nonexistent/dir/f.dot'.\n");
  EXPECT_EQ(run("dump_fsm -o " + file + " -e \"x = \""), 1);
}

TEST_F(FsmCmdTest, DumpFsmWritesTheSelectedPartsAsOneGraph) {
  ASSERT_TRUE(build(kModel));
  const std::string file = temp_name();
  ASSERT_EQ(run("dump_fsm -o " + file + " -i -r -t -e x"), 0) << err();
  const std::string dot = read_file(file);
  // a scalar variable evaluates to one ADD
  for (const char* label : {"Init", "Trans", "Reachables", "x[0]"}) {
    EXPECT_NE(dot.find(label), std::string::npos) << label << " in\n" << dot;
  }
  // Invar has its own option, which was not given, and must be absent. x takes two bits, but its
  // expression is dumped as a single ADD, so there is an x[0] and no x[1].
  EXPECT_EQ(dot.find("Invar"), std::string::npos);
  EXPECT_EQ(dot.find("x[1]"), std::string::npos);
}

TEST_F(FsmCmdTest, CheckFsmWritesToAFile) {
  ASSERT_TRUE(build(kModel));
  const std::string file = temp_name();
  ASSERT_EQ(run("check_fsm -o " + file), 0) << err();
  // With -o the report goes to the file, and the normal output holds nothing but the notice naming
  // it.
  EXPECT_EQ(out(), "Output to file: " + file + "\n");
  EXPECT_NE(read_file(file).find("The transition relation is total"), std::string::npos);
  // the output stream is the previous one again
  ASSERT_EQ(run("print_iwls95options"), 0);
  EXPECT_NE(out().find("Printing cluster options:\n"), std::string::npos);
}

TEST_F(FsmCmdTest, DumpExprFormats) {
  ASSERT_TRUE(build(kModel));
  // No default is assumed: a bad format, an absent expression and an absent format are refused
  // separately. Format names ignore case, as DOT is accepted.
  EXPECT_EQ(run("dump_expr -e x -f svg"), 1);
  EXPECT_EQ(err(), "Invalid format. Valid formats are: 'dot' 'davinci' \n");
  EXPECT_EQ(run("dump_expr -f dot"), 1);
  EXPECT_EQ(err(), "No expression given.\n");
  EXPECT_EQ(run("dump_expr -e x"), 1);
  EXPECT_EQ(err(), "No format was specified.\n");
  EXPECT_EQ(run("dump_expr -e \"x = 1\" -f DOT"), 0) << err();
  EXPECT_NE(out().find("digraph"), std::string::npos) << out();
}

TEST_F(FsmCmdTest, FsmStatsAndPrintFormula) {
  ASSERT_TRUE(build(kModel));
  ASSERT_EQ(run("print_fsm_stats"), 0) << err();
  EXPECT_NE(out().find("Statistics on BDD FSM machine.\n"), std::string::npos) << out();
  EXPECT_NE(out().find("Forward Partitioning Schedule BDD cluster size (#nodes):\n"),
            std::string::npos);
  ASSERT_EQ(run("print_formula \"x = 1 | x = 2\""), 0) << err();
  EXPECT_NE(out().find("formula models: "), std::string::npos) << out();
  // The same command was refused before any model was built; here the encoding exists, so it
  // succeeds.
  EXPECT_EQ(run("clean_sexp2bdd_cache"), 0) << err();
}

}  // namespace
