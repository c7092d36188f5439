// The whole usage text of the base layer's flags, against a reference copy:
// order, layout, notes and wrapping of every entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "CoreEnvFixture.h"

namespace {

// The test program's source folder comes from the environment CTest sets;
// a program run by hand falls back to the folder of this file.
std::string reference_help() {
  const char* data = std::getenv("VANTOR_TEST_DATA");
  const std::string here = __FILE__;
  const std::string dir = data != nullptr ? std::string(data) + "/tests/cinit" : here.substr(0, here.rfind('/'));
  std::ifstream in(dir + "/data/help_base.txt");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class HelpTextTest : public CoreEnvFixture {
 protected:
  void SetUp() override {
    // The help of "-s" names the library directory.
    setenv("PELLUM_LIBRARY_PATH", "/usr/lib/pellum", 1);
    CoreEnvFixture::SetUp();
  }
  void TearDown() override {
    CoreEnvFixture::TearDown();
    unsetenv("PELLUM_LIBRARY_PATH");
  }
};

TEST_F(HelpTextTest, MatchesTheReference) {
  EXPECT_EQ(parse({"-quiet", "-h"}), 2);
  const std::string expected = reference_help();
  ASSERT_FALSE(expected.empty()) << "reference text missing";
  EXPECT_EQ(err_text(), expected);
}

}  // namespace
