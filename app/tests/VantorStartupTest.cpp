// Vantor's identity over the base layer's, and its package table brought up
// and down as main does it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/PackageTable.h"
#include "app/VantorBanner.h"
#include "app/VantorBatch.h"
#include "app/VantorIdentity.h"
#include "checker/core/cinit/PellumCore.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"

namespace {

std::string text_of(const char* text) { return text != nullptr ? text : "<none>"; }

// Captures what the banner printer writes by giving it a temporary stream and reading that back.
// The rewind must come between the two, since a C stream needs repositioning before it switches
// from output to input.
std::string banner_text() {
  std::FILE* f = std::tmpfile();
  Vantor_print_banner(f);
  std::rewind(f);
  std::string out;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

// The identity getters take no environment, so the identity is shared by the whole process. Each
// test therefore starts from a fresh install and frees it afterwards.
class VantorStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Freed before the install so that values left by earlier code in the same process cannot mix
    // with Vantor's.
    PellumCore_free_identity();
    Vantor_install_identity();
  }
  void TearDown() override { PellumCore_free_identity(); }
};

TEST_F(VantorStartupTest, IdentityOverridesTheBaseLayer) {
  EXPECT_EQ(text_of(PellumCore_get_tool_name()), "Vantor");
  EXPECT_EQ(text_of(PellumCore_get_tool_rc_file_name()), ".vantorrc");
  EXPECT_EQ(text_of(PellumCore_get_tool_version()), "1.0.0");
  EXPECT_EQ(text_of(PellumCore_get_prompt_string()), "Vantor > ");
  EXPECT_EQ(text_of(PellumCore_get_build_date()), "Thu Apr 16 14:03:54 2015");
  // The library name stays that of the base layer, while the tool's name, version and prompt are
  // Vantor's.
  EXPECT_EQ(text_of(PellumCore_get_library_name()), "Pellum");
  EXPECT_EQ(PellumCore_get_banner_printer(), &Vantor_print_banner);
  EXPECT_EQ(PellumCore_get_batch_procedure(), &Vantor_batch_entry);

  const std::string bug = text_of(PellumCore_get_bug_report_message());
  const std::string email = text_of(PellumCore_get_email());
  // With a start position of 0, rfind can match only at the beginning, so this is a prefix test.
  EXPECT_EQ(bug.rfind("Please to report bugs access at ", 0), 0u);
  EXPECT_NE(bug.find("\n*** Alternatively write to <" + email + ">."), std::string::npos);
}

TEST_F(VantorStartupTest, BannerListsEveryLinkedLibraryInOrder) {
  const std::string text = banner_text();
  EXPECT_EQ(text.rfind("*** This is Vantor 1.0.0 (compiled on Thu Apr 16 14:03:54 2015)\n", 0), 0u);
  const std::size_t info = text.find("*** For more information on Vantor see https://");
  const std::size_t pellum = text.find("*** This version of Vantor is linked to Pellum 2.5.trunk.\n");
  const std::size_t dd = text.find("*** This version of Vantor is linked to the Vantor DD package version ");
  const std::size_t sat = text.find("*** This version of Vantor is linked to the LumiSat SAT solver. \n");
  const std::size_t smt = text.find("*** This version of Vantor is linked to Quorin\n");
  // These must be fatal: npos is the largest size_t, so if the last line were missing, the
  // comparison of sat with smt below would still pass.
  ASSERT_NE(info, std::string::npos);
  ASSERT_NE(pellum, std::string::npos);
  ASSERT_NE(dd, std::string::npos);
  ASSERT_NE(sat, std::string::npos);
  ASSERT_NE(smt, std::string::npos);
  EXPECT_LT(info, pellum);
  EXPECT_LT(pellum, dd);
  EXPECT_LT(dd, sat);
  EXPECT_LT(sat, smt);
  EXPECT_EQ(text.find("Enabled addons"), std::string::npos);
}

TEST_F(VantorStartupTest, PackageTableBringsTheLayersUpAndDown) {
  PellumEnv* env = PellumEnv_create();
  PellumCore_init(env, Vantor_layer_packages, VANTOR_LAYER_PACKAGES);
  OptsHandler* opts = opt_handler(env);

  // Options and marks of the engines and safety layers' packages.
  for (const char* name : {"smv2aig_new_encoding", "ic3.sat_portfolio_exe", "sa_ft_layering",
                           "sa_tressel_task_file", "abstraction_use_expression_as_predicate_name",
                           "bmc_length", "synth_plenix", "synth_plenix_fdirspec_file", "synth_yorl",
                           "synth_yorl_timed_var"}) {
    EXPECT_TRUE(OptsHandler_is_option_registered(opts, name)) << name;
  }
  EXPECT_TRUE(PellumEnv_get_flag(env, "ba_psl_initialized"));
  EXPECT_TRUE(PellumEnv_get_flag(env, "cores_initialized"));

  // A reset brings the layer options back, once.
  PellumCore_reset(env);
  EXPECT_TRUE(OptsHandler_is_option_registered(opts, "smv2aig_new_encoding"));
  EXPECT_TRUE(OptsHandler_is_option_registered(opts, "sa_ft_dcoi"));

  PellumCore_quit(env);
  // The environment outlives PellumCore_quit, so the cleared flag and the removed options handler
  // can be read here. It is destroyed only after these checks.
  EXPECT_FALSE(PellumEnv_get_flag(env, "_pellum_core_init_"));
  EXPECT_FALSE(PellumEnv_has_value(env, ENV_OPTS_HANDLER));
  PellumEnv_destroy(env);
}

TEST_F(VantorStartupTest, SafetyLayerFlagsSetTheirOptions) {
  PellumEnv* env = PellumEnv_create();
  PellumCore_init(env, Vantor_layer_packages, VANTOR_LAYER_PACKAGES);
  PellumCore_register_base_cmdline_options(env);
  // An empty procedure replaces Vantor_batch_entry, which SetUp installed, so this test covers
  // option parsing and not a batch run.
  PellumCore_set_batch_procedure([](PellumEnv*) {});

  // The count passed to the parser below is written by hand and must match these nine words. The
  // task flag takes "task.xml" as its value and stores it under the longer name
  // sa_tressel_task_file.
  const char* argv[] = {"vantor",           "-quiet", "-sa_ft_dcoi", "-sa_tressel_task", "task.xml",
                        "-synth_yorl_sampling_rate", "5", "-synth_plenix", "model.smv"};
  // A starting value other than 0 shows that the call itself wrote the exit code.
  int code = -99;
  EXPECT_TRUE(PellumCore_parse_cmdline_and_run(env, 9, argv, &code));
  EXPECT_EQ(code, 0);
  OptsHandler* opts = opt_handler(env);
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts, "sa_ft_dcoi"));
  EXPECT_STREQ(OptsHandler_get_string_option_value(opts, "sa_tressel_task_file"), "task.xml");
  EXPECT_STREQ(OptsHandler_get_string_option_value(opts, "synth_yorl_sampling_rate"), "5");
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts, "synth_plenix"));

  PellumCore_quit(env);
  PellumEnv_destroy(env);
}

TEST_F(VantorStartupTest, TresselModeSelectsTheXmlTracePrinter) {
  PellumEnv* env = PellumEnv_create();
  PellumCore_init(env, Vantor_layer_packages, VANTOR_LAYER_PACKAGES);
  // GTEST_SKIP returns from the test body, so the environment has to be shut down before it.
  if (!PellumEnv_has_value(env, "env_trace_xml_dumper")) {
    PellumCore_quit(env);
    PellumEnv_destroy(env);
    GTEST_SKIP() << "no trace plug-ins registered";
  }
  OptsHandler* opts = opt_handler(env);
  // The environment holds the plug-in's index plus one, which keeps index 0 distinct from a null
  // pointer. A stored 3, for example, means plug-in 2.
  const int xml_dumper =
      static_cast<int>(reinterpret_cast<std::intptr_t>(PellumEnv_get_value(env, "env_trace_xml_dumper"))) - 1;
  EXPECT_TRUE(OptsHandler_set_bool_option_value(opts, "sa_tressel", true));
  // Only sa_tressel was set, so the changed default plug-in shows that setting one option updates
  // the other.
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, OPT_DEFAULT_TRACE_PLUGIN), xml_dumper);

  // Switching the mode off leaves the default plug-in alone.
  ASSERT_TRUE(OptsHandler_set_int_option_value(opts, OPT_DEFAULT_TRACE_PLUGIN, 0));
  EXPECT_TRUE(OptsHandler_set_bool_option_value(opts, "sa_tressel", false));
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, OPT_DEFAULT_TRACE_PLUGIN), 0);

  PellumCore_quit(env);
  PellumEnv_destroy(env);
}

}  // namespace
