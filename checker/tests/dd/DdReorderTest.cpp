// Reordering control of the DD manager: method and action names, the
// options that mirror the reordering state, the package parameters taken
// from "BDD." options, variable blocks and the statistics printer.
#include "checker/core/utils/OStream.h"
#include "checker/tests/dd/DdTestEnv.h"

namespace {

using DdReorderTest = DdTestEnv;

// Each listed code must survive the way to text and back. Code 1 is left out because the parser
// returns it for texts it does not know, and 20 because asking for its name is fatal.
TEST(DdMethodNames, RoundTripOfEveryNamedMethod) {
  const int named[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21};
  for (int code : named) {
    const char* name = Dd_reorder_method_to_string(code);
    EXPECT_STRNE(name, "") << code;
    EXPECT_EQ(Dd_string_to_reorder_method(name), code) << name;
  }
  EXPECT_STREQ(Dd_reorder_method_to_string(4), "sift");
  EXPECT_STREQ(Dd_reorder_method_to_string(1), "");
}

// Matching is exact: another case or a trailing space makes a name unknown, and the caller sees
// code 1 instead of an error.
TEST(DdMethodNames, UnknownTextsAreCodeOne) {
  for (const char* text : {"", "Sift", "lazy_sift", "sift ", "none"})
    EXPECT_EQ(Dd_string_to_reorder_method(text), 1) << text;
}

// The fatal error ends the process, so the call runs in a child process. The line number in the
// message is matched by a pattern and may change.
TEST(DdMethodNames, LazySiftHasNoName) {
  EXPECT_DEATH(Dd_reorder_method_to_string(20),
               "Fatal error: file core/dd/dd, line [0-9]+\nunrecognized method\n");
}

// The actions are 1 to 3. Outside them the two directions fail differently: a code gives a null
// pointer, a text gives -1.
TEST(DdMethodNames, Actions) {
  for (int a = 1; a <= 3; ++a)
    EXPECT_EQ(string_to_dyn_var_order_action(dyn_var_order_action_to_string(a)), a);
  EXPECT_STREQ(dyn_var_order_action_to_string(2), "enable_dyn_var_order");
  EXPECT_EQ(dyn_var_order_action_to_string(4), nullptr);
  EXPECT_EQ(string_to_dyn_var_order_action("enable"), -1);
}

// Method 4 is valid, so it is the action 7 that leads to the exit with status 4.
TEST_F(DdReorderTest, UnknownActionIsInvalidCode) {
  EXPECT_EXIT(Dd_dynamic_var_ordering(env, dd, 4, 7), ::testing::ExitedWithCode(4),
              "core/dd/dd:[0-9]+:Dd_dynamic_var_ordering: reached invalid code\n");
}

// The options dynamic_reorder, enable_reorder and reorder_method drive the
// manager through their triggers.
TEST_F(DdReorderTest, OptionsMirrorTheReorderingState) {
  int method = 0;
  ASSERT_EQ(dd_reordering_status(dd, &method), 0);
  ASSERT_TRUE(OptsHandler_set_option_value(opts, OPT_REORDER_METHOD, "window3"));
  EXPECT_EQ(dd_reordering_status(dd, &method), 0);
  EXPECT_EQ(method, 9);
  ASSERT_TRUE(OptsHandler_set_option_value(opts, OPT_DYNAMIC_REORDER, "1"));
  EXPECT_EQ(dd_reordering_status(dd, &method), 1);
  EXPECT_EQ(method, 9);
  ASSERT_TRUE(OptsHandler_set_option_value(opts, OPT_REORDER_METHOD, "group_sift"));
  EXPECT_EQ(dd_reordering_status(dd, &method), 1);
  EXPECT_EQ(method, 14);
  ASSERT_TRUE(OptsHandler_reset_option_value(opts, OPT_DYNAMIC_REORDER));
  EXPECT_EQ(dd_reordering_status(dd, nullptr), 0);
  ASSERT_TRUE(OptsHandler_set_option_value(opts, OPT_ENABLE_REORDER, "1"));
  EXPECT_EQ(dd_reordering_status(dd, nullptr), 1);
  ASSERT_TRUE(OptsHandler_set_option_value(opts, OPT_ENABLE_REORDER, "0"));
  EXPECT_EQ(dd_reordering_status(dd, nullptr), 0);
}

// This is the opposite direction: a change made by the function must also show in the options, or
// the two would disagree about the state.
TEST_F(DdReorderTest, EnableRecordsTheOptions) {
  EXPECT_EQ(Dd_dynamic_var_ordering(env, dd, 6, DD_DYN_VAR_ORDER_ENABLE), 0);
  EXPECT_EQ(out(), "Dynamic variable ordering is enabled with method \"symmetry_sift\".\n");
  int method = 0;
  EXPECT_EQ(dd_reordering_status(dd, &method), 1);
  EXPECT_EQ(method, 6);
  EXPECT_TRUE(get_dynamic_reorder(opts));
  EXPECT_EQ(get_reorder_method(opts), 6);
  // Disabling does not need a usable method, so the code for unknown texts is passed.
  EXPECT_EQ(Dd_dynamic_var_ordering(env, dd, 1, DD_DYN_VAR_ORDER_DISABLE), 0);
  EXPECT_EQ(out(), "Dynamic variable ordering is disabled.\n");
  EXPECT_FALSE(get_dynamic_reorder(opts));
  EXPECT_EQ(Dd_dynamic_var_ordering(env, dd, 1, DD_DYN_VAR_ORDER_DISABLE), 0);
  EXPECT_EQ(out(), "Dynamic variable ordering is already disabled.\n");
}

// In the order 0..5 the values of x0, x1 and x2 must all be remembered before the first
// comparison, up to 8 cases; with partners adjacent one value at a time is enough.
TEST_F(DdReorderTest, ForcedReorderingRunsOnce) {
  // x0 <-> x3 & x1 <-> x4 & x2 <-> x5 is large in the order 0..5 and small
  // with the pairs adjacent; sifting must shrink it.
  bdd_ptr f = bdd_true(dd);
  for (int i = 0; i < 3; ++i) {
    bdd_ptr a = bdd_new_var_with_index(dd, i);
    bdd_ptr b = bdd_new_var_with_index(dd, i + 3);
    bdd_ptr e = bdd_iff(dd, a, b);
    bdd_and_accumulate(dd, &f, e);
    for (bdd_ptr g : {a, b, e}) bdd_free(dd, g);
  }
  const int before = bdd_size(dd, f);
  EXPECT_EQ(Dd_dynamic_var_ordering(env, dd, 4, DD_DYN_VAR_ORDER_FORCE), 0);
  EXPECT_EQ(out(), "Dynamic variable ordering forced with method sift....\n");
  EXPECT_EQ(dd_get_reorderings(dd), 1);
  // f is measured through the same pointer: reordering changes the diagram in place and the
  // reference held here stays valid.
  EXPECT_LT(bdd_size(dd, f), before);
  // One forced run is counted and dynamic ordering remains off.
  EXPECT_EQ(dd_reordering_status(dd, nullptr), 0);
  bdd_free(dd, f);
}

class BddParametersTest : public DdTestEnv {
 protected:
  // Stores the value as plain text under "BDD." plus the label, so a malformed value is accepted
  // here and judged only when the parameters are applied. A failing ASSERT leaves this helper but
  // not the calling test.
  void param(const std::string& label, const char* value) {
    const std::string name = "BDD." + label;
    ASSERT_TRUE(OptsHandler_register_generic_option(opts, name.c_str(), value, true));
  }
};

// The texts cover the kinds of value: 1000000 and 45 are unsigned, -3 is a signed integer, 1.5 a
// real, and yes and no are switches. Output must stay empty, since a rejected value would print a
// warning.
TEST_F(BddParametersTest, ValidValuesReachThePackage) {
  param("Hard limit for cache size", "1000000");
  param("Cache hit threshold for resizing", "45");
  param("Garbage collection enabled", "no");
  param("Maximum growth while sifting a variable", "1.5");
  param("Group checking criterion", "-3");
  param("Dead nodes counted in triggering reordering", "yes");
  param("Number of crossovers for GA", "");
  EXPECT_EQ(Dd_set_bdd_parameters(env, dd, false), 0);
  EXPECT_EQ(out(), "");
  const dd::Parameters& p = DDMgr_get_dd_manager(dd)->parameters();
  EXPECT_EQ(p.max_cache_hard, 1000000u);
  EXPECT_EQ(p.min_hit, 45u);
  EXPECT_FALSE(p.gc_enabled);
  EXPECT_DOUBLE_EQ(p.max_growth, 1.5);
  EXPECT_EQ(p.group_check, -3);
  EXPECT_TRUE(p.count_dead);
  EXPECT_EQ(p.number_xovers, 0);
}

// The whole text must fit the type: "yes " fails on its trailing space and "12abc" on its tail,
// and -5 is no unsigned value. The reordering methods -1 and 20 are well-formed integers but not
// accepted codes, and they get the same warning.
TEST_F(BddParametersTest, MalformedValuesWarnAndAreSkipped) {
  struct Case {
    const char* label;
    const char* value;
    const char* expected;
  };
  const Case cases[] = {
      {"Garbage collection enabled", "yes ", "(yes,no)"},
      {"Default BDD reordering method", "-1", "integer"},
      {"Default BDD reordering method", "20", "integer"},
      {"Cache hit threshold for resizing", "12abc", "unsigned integer"},
      {"Cache hit threshold for resizing", "-5", "unsigned integer"},
      {"Maximum growth while sifting a variable", "fast", "real"},
  };
  for (const Case& c : cases) {
    param(c.label, c.value);
    const unsigned min_hit = DDMgr_get_dd_manager(dd)->parameters().min_hit;
    // A bad value is skipped with a warning, and the call as a whole still succeeds.
    EXPECT_EQ(Dd_set_bdd_parameters(env, dd, false), 0);
    EXPECT_EQ(out(), std::string("Warning: In parameter \"") + c.label +
                         "\"\nIllegal type detected. " + c.expected + " expected\n")
        << c.label << " = " << c.value;
    EXPECT_EQ(DDMgr_get_dd_manager(dd)->parameters().min_hit, min_hit);
    const std::string name = std::string("BDD.") + c.label;
    // The option is removed so that the next round can register the same label and sees one
    // warning only.
    ASSERT_TRUE(OptsHandler_remove_option(opts, name.c_str()));
  }
}

// An option under the prefix with an unknown label gives a warning, not a failure.
TEST_F(BddParametersTest, UnknownLabelIsIgnored) {
  param("Colour of the nodes", "blue");
  EXPECT_EQ(Dd_set_bdd_parameters(env, dd, false), 0);
  EXPECT_EQ(out(), "Warning: Parameter Colour of the nodes not recognized. Ignored.\n");
}

TEST_F(BddParametersTest, EnablingWithoutMethodKeepsTheCurrentOne) {
  // Disabling keeps the method, so after this pair ordering is off with 8 remembered. The option
  // then enables it without naming a method and 8 is used again.
  dd_autodyn_enable(dd, 8);
  dd_autodyn_disable(dd);
  param("Dynamic reordering of BDDs enabled", "yes");
  EXPECT_EQ(Dd_set_bdd_parameters(env, dd, false), 0);
  int method = 0;
  EXPECT_EQ(dd_reordering_status(dd, &method), 1);
  EXPECT_EQ(method, 8);
}

TEST_F(BddParametersTest, ShowPrintsTheStatistics) {
  EXPECT_EQ(Dd_set_bdd_parameters(env, dd, true), 0);
  const std::string text = out();
  EXPECT_NE(text.find("Garbage collection enabled: yes\n"), std::string::npos);
  const std::string tail =
      "\nMore detailed information about the semantics and values of these parameters\n"
      "can be found in the documentation about the Vantor DD Decision Diagram Package.\n";
  // Guards the subtraction below, which would wrap around for a text shorter than the tail.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// A block is given by its first index and its size. An index out of range gives null without an
// error, while a conflict with an existing block is reported.
TEST_F(DdReorderTest, VariableBlocks) {
  EXPECT_EQ(dd_new_var_block(dd, 65535, 2), nullptr);
  bdd_ptr v = bdd_new_var_with_index(dd, 3);
  // This block covers 1 and 2; the one tried below would cover 2 and 3 and so share only index 2
  // with it.
  dd_block* block = dd_new_var_block(dd, 1, 2);
  ASSERT_NE(block, nullptr);
  // A block crossing an existing one is refused.
  EXPECT_TRUE(reports_error([&] { dd_new_var_block(dd, 2, 2); }));
  EXPECT_NE(err().find("dd_new_var_block: group = NULL"), std::string::npos);
  EXPECT_EQ(dd_free_var_block(dd, block), 0);
  // The root of the group tree has no parent and cannot be dissolved.
  auto* root = const_cast<dd_block*>(DDMgr_get_dd_manager(dd)->group_tree());
  EXPECT_EQ(dd_free_var_block(dd, root), 1);
  bdd_free(dd, v);
}

TEST_F(DdReorderTest, VariableBlocksAreLoggedAboveFive) {
  // Capture the logger's file for the test.
  OStream* log = Logger_get_ostream(PellumEnv_get<Logger>(env, ENV_LOGGER));
  // The logger's own file is kept aside and put back at the end. The checks in between are
  // EXPECTs, which carry on after a failure; an ASSERT would return with the logger still writing
  // to the temporary file.
  std::FILE* kept = OStream_release_stream(log);
  std::FILE* capture = std::tmpfile();
  OStream_set_stream(log, capture);
  bdd_ptr v = bdd_new_var_with_index(dd, 3);
  dd_block* quiet = dd_new_var_block(dd, 1, 2);
  dd_free_var_block(dd, quiet);
  EXPECT_EQ(take(capture), "");
  // The same two calls that printed nothing before now log one line each.
  set_verbose_level(opts, 6);
  dd_block* block = dd_new_var_block(dd, 1, 2);
  dd_free_var_block(dd, block);
  EXPECT_EQ(take(capture),
            "dd_new_var_block: low=1, idx=1, size=2\ndd_free_var_block: low=1, idx=1, size=2\n");
  bdd_free(dd, v);
  // The logger lets go of the temporary file before it is closed, so it is not left with a closed
  // stream.
  OStream_release_stream(log);
  OStream_set_stream(log, kept);
  std::fclose(capture);
}

}  // namespace
