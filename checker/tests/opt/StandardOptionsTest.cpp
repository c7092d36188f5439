// The standard options: registration, the checks of the options with their
// own functions, the triggers and the typed accessors.
#include <string>
#include <vector>

#include "checker/tests/cmd/ShellTestEnv.h"

namespace {

using StandardOptionsTest = ShellTestEnv;

// The shell fixture starts with the standard options in place, and the walk counts private ones as
// well. Adding or dropping a standard option therefore means changing the 80. The typed accessors
// at the end return numbers where the option itself holds text.
TEST_F(StandardOptionsTest, EightyOptionsWithTheirDefaults) {
  int count = 0;
  const char *name = nullptr;
  const char *v = nullptr;
  Opts_Gen_init(opts);
  while (Opts_Gen_next(opts, &name, &v))
    ++count;
  Opts_Gen_quit(opts);
  EXPECT_EQ(count, 80);
  EXPECT_EQ(value(OPT_PROGRAM_NAME), "Pellum");
  EXPECT_EQ(value(OPT_OUTPUT_ORDER_FILE), "temp.ord");
  EXPECT_EQ(value(OPT_INPUT_FILE), "NULL");
  EXPECT_EQ(value(OPT_REORDER_METHOD), "sift");
  EXPECT_EQ(value(OPT_SAT_SOLVER), "LumiSat");
  EXPECT_EQ(value(OPT_PROP_NO), "-1");
  EXPECT_EQ(value(OPT_TRACES_HIDING_PREFIX), "__");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // leaves the rest of the path open.
  EXPECT_EQ(value(OPT_OPEN_PATH).rfind(".:", 0), 0u);
  EXPECT_FALSE(OptsHandler_is_option_public(opts, OPT_BATCH));
  EXPECT_TRUE(OptsHandler_is_option_public(opts, OPT_VERBOSE_LEVEL));
  EXPECT_EQ(get_shown_states(env), 25);
  EXPECT_EQ(get_output_word_format(env), 10);
  EXPECT_EQ(get_partition_method(env), 1);
  EXPECT_EQ(get_vars_order_type(env), 3);
}

struct SetCase {
  const char *option;
  const char *text;
  bool accepted;
  // Exact error text; empty both for accepted values and for those refused without a message.
  const char *err;
};

class StandardSetTest : public ShellTestEnv, public ::testing::WithParamInterface<SetCase> {};

TEST_P(StandardSetTest, ChecksAndTriggers) {
  const SetCase &c = GetParam();
  // Read before the attempt, since each option has its own default and a refusal must leave it in
  // place.
  const std::string before = value(c.option);
  EXPECT_EQ(OptsHandler_set_option_value(opts, c.option, c.text), c.accepted);
  EXPECT_EQ(err(), c.err);
  // An accepted value is stored as typed: "lumisat" stays in lower case here, and get_sat_solver
  // is what returns the canonical spelling.
  EXPECT_EQ(value(c.option), c.accepted ? std::string(c.text) : before);
}

// Text that is no number, such as "x" or "1x", is refused silently, while a number out of range
// gets a message. The range rows sit on its edges: 65535 passes, 65536 and 0 do not. Reorder
// methods are matched with regard to case, solver names are not.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandardSetTest,
    ::testing::Values(
        SetCase{OPT_OUTPUT_WORD_FORMAT, "16", true, ""},
        SetCase{OPT_OUTPUT_WORD_FORMAT, "12", false, "Valid values are 2, 8, 10 and 16.\n"},
        SetCase{OPT_OUTPUT_WORD_FORMAT, "x", false, ""},
        SetCase{OPT_SHOWN_STATES, "65535", true, ""},
        SetCase{OPT_SHOWN_STATES, "65536", false, "Number must be 1 <= n <= 65535\n"},
        SetCase{OPT_SHOWN_STATES, "0", false, "Number must be 1 <= n <= 65535\n"},
        SetCase{OPT_SHOWN_STATES, "1x", false, ""}, SetCase{OPT_SAT_SOLVER, "lumisat", true, ""},
        SetCase{OPT_SAT_SOLVER, "chaffel", false, "The available SAT solvers are: LumiSat \n"},
        SetCase{OPT_PP_LIST, "nosuchpp", false,
                "Some of the specified preprocessors does not exist\n"},
        SetCase{OPT_PP_LIST, "", true, ""}, SetCase{OPT_TRACES_REGEXP, "a.*b", true, ""},
        SetCase{OPT_RBC_INLINING_LAZY, "1", false,
                "Warning: setting of variable rbc_inlining_lazyis not currently allowed\n"},
        SetCase{OPT_RUN_CPP, "1", false,
                "Error: the \"run_cpp\" option is no longer supported - use \"pp_list cpp\" "
                "instead.\n"},
        SetCase{OPT_DEFAULT_TRACE_PLUGIN, "-1", false,
                "Error: Not a proper plugin to show a trace \n"},
        SetCase{OPT_REORDER_METHOD, "window4", true, ""},
        SetCase{OPT_REORDER_METHOD, "Window4", false, ""}));

TEST_F(StandardOptionsTest, BadRegularExpressionIsReported) {
  EXPECT_FALSE(set_traces_regexp(env, "[unbalanced"));
  // Only the start is compared, because the reason in the parentheses is worded by the regular
  // expression library.
  EXPECT_EQ(err().rfind("Error: could not parse '[unbalanced' (", 0), 0u);
  EXPECT_EQ(get_traces_regexp(env), nullptr);
}

TEST_F(StandardOptionsTest, SatSolverReadsCanonicalName) {
  ASSERT_TRUE(set_sat_solver(env, "LUMISAT"));
  EXPECT_STREQ(get_sat_solver(env), "LumiSat");
}

// Switching forward search off also switches off the use of reachable states. Asking to print them
// switches both on again. A second switch-off clears the use but leaves the print option set, so
// the link does not run backwards.
TEST_F(StandardOptionsTest, SearchDirectionOptionsMoveTogether) {
  unset_forward_search(env);
  EXPECT_FALSE(get_use_reachable_states(env));
  set_print_reachable(env);
  EXPECT_TRUE(get_use_reachable_states(env));
  EXPECT_TRUE(get_forward_search(env));
  unset_forward_search(env);
  EXPECT_FALSE(get_use_reachable_states(env));
  EXPECT_TRUE(get_print_reachable(env));
}

TEST_F(StandardOptionsTest, ClusteringOrderFileControlsAffinity) {
  // Affinity has to be on at the start, or finding it off later would prove nothing.
  ASSERT_TRUE(get_affinity(env));
  ASSERT_TRUE(set_trans_order_file(env, "order.txt"));
  EXPECT_FALSE(get_affinity(env));
  EXPECT_TRUE(has_trans_order_file(env));
  // A reset passes the value being replaced (not null), so affinity stays off.
  ASSERT_TRUE(reset_trans_order_file(env));
  EXPECT_FALSE(get_affinity(env));
  EXPECT_FALSE(has_trans_order_file(env));
}

// The accessor looks like a plain read but changes another option, so batch mode has to be checked
// before the script file is looked at.
TEST_F(StandardOptionsTest, AnyAccessToScriptFileLeavesBatchMode) {
  ASSERT_TRUE(get_batch(env));
  EXPECT_EQ(get_script_file(env), nullptr);
  EXPECT_FALSE(get_batch(env));
}

TEST_F(StandardOptionsTest, ReorderMethodCodesAndListing) {
  ASSERT_TRUE(OptsHandler_set_option_value(opts, OPT_REORDER_METHOD, "window4"));
  EXPECT_EQ(get_reorder_method(env), 10);
  char **values = nullptr;
  int num = 0;
  ASSERT_TRUE(OptsHandler_get_possible_values(opts, OPT_REORDER_METHOD, &values, &num));
  // There are 20 names, yet 21 is a valid code below, so a code is not a position in this list.
  ASSERT_EQ(num, 20);
  EXPECT_STREQ(values[0], "same");
  EXPECT_STREQ(values[19], "random");
  OptsHandler_free_possible_values(values, num);
  ASSERT_TRUE(set_reorder_method(env, 21));
  EXPECT_EQ(value(OPT_REORDER_METHOD), "exact");
}

// The setters work by number or by a function per method, while the option keeps the name. The
// last part prints the methods in the opposite order to the one in which the possible values are
// listed.
TEST_F(StandardOptionsTest, PartitionMethodAccessors) {
  ASSERT_TRUE(set_partition_method(env, 2));
  EXPECT_EQ(value(OPT_PARTITION_METHOD), "Iwls95CP");
  EXPECT_TRUE(is_iwls95cp_partition_method(env));
  ASSERT_TRUE(set_monolithic_partition_method(env));
  EXPECT_TRUE(is_monolithic_partition_method(env));
  EXPECT_FALSE(is_threshold_partition_method(env));
  ASSERT_TRUE(reset_partition_method(env));
  EXPECT_TRUE(is_threshold_partition_method(env));
  std::FILE *f = std::tmpfile();
  print_partition_method(f);
  EXPECT_EQ(take(f), "Monolithic, Threshold, Iwls95CP");
  std::fclose(f);
}

TEST_F(StandardOptionsTest, CheckInvarEnumsAsText) {
  ASSERT_TRUE(set_check_invar_strategy(env, 3));
  EXPECT_STREQ(get_check_invar_strategy_as_string(env), "bdd-bmc");
  ASSERT_TRUE(set_check_invar_forward_backward_heuristic(env, 1));
  EXPECT_STREQ(get_check_invar_forward_backward_heuristic_as_string(env), "smallest");
  ASSERT_TRUE(set_rbc2cnf_algorithm(env, 1));
  EXPECT_EQ(value(OPT_RBC_RBC2CNF_ALGORITHM), "tseitin");
  // This setter goes the other way round: it takes the text and the getter returns the number.
  ASSERT_TRUE(set_prop_print_method(env, "name"));
  EXPECT_EQ(get_prop_print_method(env), 3);
}

// A level, the number it is compared with, and the answer expected from each of the five
// comparisons. With level 2 and number 1 only "above" and "at least" hold; with equal numbers the
// two strict ones are false.
struct VerbosityCase {
  int level;
  int n;
  bool above, at_least, below, at_most, equals;
};

class VerbosityTest : public ShellTestEnv, public ::testing::WithParamInterface<VerbosityCase> {};

TEST_P(VerbosityTest, ComparesVerboseLevel) {
  const VerbosityCase &c = GetParam();
  ASSERT_TRUE(set_verbose_level(env, c.level));
  EXPECT_EQ(opt_verbose_level_above(env, c.n), c.above);
  EXPECT_EQ(opt_verbose_level_at_least(env, c.n), c.at_least);
  EXPECT_EQ(opt_verbose_level_below(env, c.n), c.below);
  EXPECT_EQ(opt_verbose_level_at_most(env, c.n), c.at_most);
  EXPECT_EQ(opt_verbose_level_equals(opts, c.n), c.equals);
}

INSTANTIATE_TEST_SUITE_P(Cases, VerbosityTest,
                         ::testing::Values(VerbosityCase{0, 0, false, true, false, true, true},
                                           VerbosityCase{2, 1, true, true, false, false, false},
                                           VerbosityCase{1, 2, false, false, true, true, false}));

TEST_F(StandardOptionsTest, DefaultOrderFileTest) {
  EXPECT_TRUE(opt_is_default_order_file(opts));
  ASSERT_TRUE(set_output_order_file(env, "x.ord"));
  EXPECT_TRUE(!is_default_order_file(env));
}

// Blanks and tabs both separate the names, and those at the ends vanish with the unknown name. The
// result belongs to the caller, who frees it.
TEST_F(StandardOptionsTest, PreprocessorListIsFiltered) {
  char *filtered = opt_filter_pp_list(env, " nosuch\tm4  ");
  const std::string text = filtered;
  std::free(filtered);
  // "m4" is kept only when the m4 program is installed.
  EXPECT_TRUE(text == "m4" || text.empty()) << text;
  // The accessor filters first and stores what is left, so an unknown name succeeds with an empty
  // list. Setting the option directly refuses such a name, as the table above shows.
  EXPECT_TRUE(set_pp_list(env, "nosuch"));
  EXPECT_EQ(value(OPT_PP_LIST), "");
}

// The failed check ends the whole line, so the echo after the semicolon does not run and the
// output stays empty. The option keeps its old value.
TEST_F(StandardOptionsTest, MissingPreprocessorPathEndsTheCommand) {
  ASSERT_EQ(run("set pp_cpp_path /nonexistent/cpp; echo not-run"), 1);
  EXPECT_NE(err().find("Preprocessor file /nonexistent/cpp does not exist.\n"), std::string::npos);
  EXPECT_EQ(out(), "");
  EXPECT_EQ(value(OPT_PP_CPP_PATH), "NULL");
}

// These functions take no environment, so no fixture is needed. The pattern accepts any line
// number, so moving the code does not break the test.
TEST(StandardOptionsDeath, UnknownCodeIsAnInternalError) {
  EXPECT_EXIT(opt_check_invar_strategy_to_string(9), ::testing::ExitedWithCode(4),
              "core/opt/opt:[0-9]+:opt_check_invar_strategy_to_string: reached invalid code");
  EXPECT_EXIT(opt_partition_method_to_string(5), ::testing::ExitedWithCode(4),
              "reached invalid code");
}

} // namespace

#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/utils/UStringMgr.h"

namespace {

// The node package has to be running before nodes can be made, and this test starts and stops it
// itself. The order is the same as in the text listing.
TEST_F(StandardOptionsTest, PossibleValuesAsAtomNodes) {
  node_pkg_init(env);
  int num = 0;
  Node *list = OptsHandler_get_possible_values_as_nodes(opts, env, OPT_PARTITION_METHOD, &num);
  ASSERT_EQ(num, 3);
  std::vector<std::string> names;
  for (Node *l = list; l != nullptr; l = cdr(l)) {
    ASSERT_EQ(node_get_type(car(l)), ATOM);
    // An atom keeps its name as a UString pointer in its left slot; the text is copied out before
    // the list is freed.
    names.push_back(UString_get_text(node_to_ptr<UString>(node_get_left(car(l)))));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Iwls95CP", "Threshold", "Monolithic"}));
  // An integer option has no fixed set of values, so the list is null and the count goes back to
  // 0.
  EXPECT_EQ(OptsHandler_get_possible_values_as_nodes(opts, env, OPT_VERBOSE_LEVEL, &num), nullptr);
  EXPECT_EQ(num, 0);
  // The list goes back to the node manager before the package is shut down.
  NodeMgr_free_list(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), list);
  node_pkg_quit(env);
}

} // namespace
