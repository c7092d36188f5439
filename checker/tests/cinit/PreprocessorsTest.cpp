// The table of input preprocessors and the configured paths.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "CoreEnvFixture.h"
#include "checker/core/utils/ErrorMgr.h"

namespace {

// Checks how a preprocessor name is resolved to a program and a command, from the defaults, the
// CPP environment variable and the configured path options. The table does not follow later
// changes of CPP, so tests that change the variable rebuild the table before asking. Configured
// paths need no rebuild and take effect at the next lookup. Null results are turned into "<null>"
// so that they can be compared as strings.
class PreprocessorsTest : public CoreEnvFixture {
 protected:
  // Rebuilds the table so that it sees the current CPP variable.
  void rebuild() {
    PellumCore_free_preprocessors_list(env_);
    PellumCore_init_preprocessors_list(env_);
  }
  void TearDown() override {
    // The variable belongs to the whole process and would otherwise reach the tests that follow.
    unsetenv("CPP");
    CoreEnvFixture::TearDown();
  }
  std::string program(const char* name) {
    const char* p = PellumCore_get_preprocessor_program(env_, name);
    return p != nullptr ? p : "<null>";
  }
  std::string command(const char* name) {
    const char* c = PellumCore_get_preprocessor_command(env_, name);
    return c != nullptr ? c : "<null>";
  }
};

TEST_F(PreprocessorsTest, DefaultCppIsTheCCompiler) {
  // A CPP inherited from the caller's shell would replace the default expected here.
  unsetenv("CPP");
  rebuild();
  EXPECT_EQ(PellumCore_get_preprocessors_num(env_), 2);
  EXPECT_EQ(program("cpp"), "cc");
  EXPECT_EQ(command("cpp"), "cc -E -x c");
  EXPECT_EQ(program("m4"), "m4");
  EXPECT_EQ(command("m4"), "m4");
  char* names = PellumCore_get_preprocessor_names(env_);
  // Each name is followed by a blank, the last one included. The caller owns the string and frees
  // it.
  EXPECT_STREQ(names, "cpp m4 ");
  std::free(names);
}

TEST_F(PreprocessorsTest, CppVariableGivesProgramAndCommand) {
  setenv("CPP", "gcc -E -P", 1);
  rebuild();
  // The program is the first word of the variable, while the command is its whole value.
  EXPECT_EQ(program("cpp"), "gcc");
  EXPECT_EQ(command("cpp"), "gcc -E -P");
}

TEST_F(PreprocessorsTest, UnknownNamesHaveNothing) {
  EXPECT_EQ(program("m5"), "<null>");
  EXPECT_EQ(command("CPP"), "<null>") << "names compare case-sensitively";
  EXPECT_EQ(command(""), "<null>");
}

TEST_F(PreprocessorsTest, ConfiguredPathWins) {
  ASSERT_TRUE(OptsHandler_set_option_value(opts(), OPT_PP_M4_PATH, "/bin/sh"));
  // The program is the last component of the path, the command the path in full.
  EXPECT_EQ(program("m4"), "sh");
  EXPECT_EQ(command("m4"), "/bin/sh");
  EXPECT_EQ(command("cpp"), "cc -E -x c") << "the other preprocessor is unaffected";
}

TEST_F(PreprocessorsTest, ConfiguredPathThatNamesNoFileIsAnError) {
  // The path existed when it was set and has gone since.
  char path[] = "/tmp/vantor-cpp-XXXXXX";
  // mkstemp fills in the X's in place, hence the writable array, and creates the file, so the path
  // exists when the option is set.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_TRUE(OptsHandler_set_option_value(opts(), OPT_PP_CPP_PATH, path));
  unlink(path);

  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER);
  // The lookup leaves through the error manager instead of returning, and ErrorMgr_catch reports
  // that as false.
  const bool completed = ErrorMgr_catch(errmgr, [&] { PellumCore_get_preprocessor_command(env_, "cpp"); });
  EXPECT_FALSE(completed);
  const std::string expected = std::string("Preprocessor file ") + path + " does not exist.\n";
  EXPECT_NE(err_text().find(expected), std::string::npos) << err_text();
  EXPECT_EQ(program("m4"), "m4") << "only the configured preprocessor is affected";
  // Leave no broken path behind for the options package's quit.
  OptsHandler_set_option_value(opts(), OPT_PP_CPP_PATH, nullptr);
}

TEST_F(PreprocessorsTest, FreeingTwiceIsHarmless) {
  PellumCore_free_preprocessors_list(env_);
  PellumCore_free_preprocessors_list(env_);
  // Without a table the count is 0 and lookups give null; neither is an error.
  EXPECT_EQ(PellumCore_get_preprocessors_num(env_), 0);
  EXPECT_EQ(command("cpp"), "<null>");
  PellumCore_init_preprocessors_list(env_);  // the options package frees it at quit
}

}  // namespace
