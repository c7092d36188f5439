// The tool identity: defaults, overrides and the values derived from them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "checker/core/cinit/Banner.h"
#include "checker/core/cinit/Batch.h"
#include "checker/core/cinit/ToolIdentity.h"
#include "checker/tests/support/CaptureFile.h"

namespace {

// Checks the tool identity: its empty state, the base values, single overrides, and the file name,
// library path and banner derived from them. The identity is shared by the whole process, so it is
// freed before and after each test to keep one test's names out of the next. Setters may be called
// after the base identity is in place and then replace only their own field. Derived values are
// worked out from the tool name that is current when they are asked for.
class ToolIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override { PellumCore_free_identity(); }
  void TearDown() override { PellumCore_free_identity(); }
};

// Building a std::string from null is undefined, so a missing text gets a marker of its own.
std::string text_of(const char* text) { return text != nullptr ? text : "<none>"; }

TEST_F(ToolIdentityTest, FreshIdentityHasNoTexts) {
  EXPECT_EQ(PellumCore_get_tool_name(), nullptr);
  EXPECT_EQ(PellumCore_get_tool_rc_file_name(), nullptr);
  EXPECT_EQ(PellumCore_get_prompt_string(), nullptr);
  EXPECT_EQ(PellumCore_get_library_name(), nullptr);
  // The two procedures are part of the identity as well and are null until set.
  EXPECT_EQ(PellumCore_get_banner_printer(), nullptr);
  EXPECT_EQ(PellumCore_get_batch_procedure(), nullptr);
}

TEST_F(ToolIdentityTest, InitFileNameFollowsLowerCasedToolName) {
  PellumCore_set_tool_name("Vantor");
  EXPECT_EQ(text_of(PellumCore_get_tool_rc_file_name()), ".vantorrc");
  // Setting the name again changes the derived file name too: a dot, the lower-cased name and
  // "rc", so "MyTOOL" gives ".mytoolrc".
  PellumCore_set_tool_name("MyTOOL");
  EXPECT_EQ(text_of(PellumCore_get_tool_rc_file_name()), ".mytoolrc");
}

TEST_F(ToolIdentityTest, SettersStoreTheirOwnCopy) {
  std::string prompt = "Vantor > ";
  PellumCore_set_prompt_string(prompt.c_str());
  // Changes the caller's buffer in place; a setter that kept the pointer would now return "Xantor
  // > ".
  prompt[0] = 'X';
  EXPECT_EQ(text_of(PellumCore_get_prompt_string()), "Vantor > ");
}

TEST_F(ToolIdentityTest, BaseIdentityDescribesThePellumLayer) {
  PellumCore_set_base_identity();
  EXPECT_EQ(text_of(PellumCore_get_tool_name()), "Pellum");
  EXPECT_EQ(text_of(PellumCore_get_tool_rc_file_name()), ".pellumrc");
  EXPECT_EQ(text_of(PellumCore_get_tool_version()), "2.5.trunk");
  EXPECT_EQ(text_of(PellumCore_get_build_date()), "Thu Apr 16 14:02:37 2015");
  EXPECT_EQ(text_of(PellumCore_get_prompt_string()), "Pellum > ");
  EXPECT_EQ(text_of(PellumCore_get_linked_addons()), "tressel");
  EXPECT_EQ(text_of(PellumCore_get_library_name()), "Pellum");
  EXPECT_EQ(text_of(PellumCore_get_library_version()), "2.5.trunk");
  // rfind with position 0 is a prefix test, so the address after "<" is left open.
  EXPECT_EQ(text_of(PellumCore_get_bug_report_message()).rfind("Please report bugs to <", 0), 0u);
  EXPECT_EQ(PellumCore_get_banner_printer(), &PellumCore_print_base_banner);
  EXPECT_EQ(PellumCore_get_batch_procedure(), &PellumCore_batch);
}

TEST_F(ToolIdentityTest, OverridingTheToolKeepsTheLibraryFields) {
  PellumCore_set_base_identity();
  PellumCore_set_tool_name("Vantor");
  PellumCore_set_tool_version("1.0.0");
  // Tool and library start with the same name and version but are separate fields, so renaming the
  // tool does not rename the library.
  EXPECT_EQ(text_of(PellumCore_get_library_name()), "Pellum");
  EXPECT_EQ(text_of(PellumCore_get_library_version()), "2.5.trunk");
}

TEST_F(ToolIdentityTest, LibraryPathComesFromTheToolsVariable) {
  PellumCore_set_tool_name("Vantor");
  // The variable's name is the upper-cased tool name followed by "_LIBRARY_PATH", so "Vantor"
  // reads VANTOR_LIBRARY_PATH.
  setenv("VANTOR_LIBRARY_PATH", "/opt/vantor/lib", 1);
  char* path = PellumCore_get_library_path();
  EXPECT_STREQ(path, "/opt/vantor/lib");
  // The path is handed over to the caller, who frees it after each call.
  std::free(path);

  // A leading "~" is expanded.
  setenv("HOME", "/home/tester", 1);
  setenv("VANTOR_LIBRARY_PATH", "~/share", 1);
  path = PellumCore_get_library_path();
  EXPECT_STREQ(path, "/home/tester/share");
  std::free(path);

  // Another tool name reads another variable.
  PellumCore_set_tool_name("Other");
  unsetenv("OTHER_LIBRARY_PATH");
  path = PellumCore_get_library_path();
  // VANTOR_LIBRARY_PATH is still set here, so its value would show if the old name were used. What
  // the path falls back to is not fixed by this test.
  EXPECT_STRNE(path, "/home/tester/share");
  std::free(path);
  unsetenv("VANTOR_LIBRARY_PATH");
}

TEST_F(ToolIdentityTest, BaseBannerNamesToolAddonsAndLinkedPackages) {
  PellumCore_set_base_identity();
  CaptureFile out;
  PellumCore_print_banner(out.get(), true);
  const std::string text = out.text();
  // Only the start of the banner is compared, up to the "<" that opens the address.
  EXPECT_EQ(text.rfind("*** This is Pellum 2.5.trunk (compiled on Thu Apr 16 14:02:37 2015)\n"
                       "*** Enabled addons are: tressel\n*** For more information on Pellum see <",
                       0),
            0u);
  EXPECT_NE(text.find("*** This version of Pellum is linked to Pellum 2.5.trunk.\n"), std::string::npos);
  EXPECT_NE(text.find("*** This version of Pellum is linked to the Vantor DD package version 1.0\n"),
            std::string::npos);
  EXPECT_NE(text.find("*** This version of Pellum is linked to the LumiSat SAT solver. \n"),
            std::string::npos);

  // Without library lines and without add-ons.
  PellumCore_set_linked_addons("");
  // A second capture keeps this output apart from the first banner, which does contain both of the
  // texts searched for below.
  CaptureFile base;
  PellumCore_print_base_banner(base.get());
  EXPECT_EQ(base.text().find("Enabled addons"), std::string::npos);
  EXPECT_EQ(base.text().find("is linked to Pellum"), std::string::npos);
}

}  // namespace
