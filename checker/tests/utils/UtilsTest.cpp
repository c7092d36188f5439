// Heap strings, integer parsing and formatting, XML escaping, macro expansion
// and the file-system helpers.
#include "checker/core/utils/utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "checker/core/utils/OStream.h"
#include "checker/core/utils/ucmd.h"

namespace {

// Takes ownership of a heap string: the text is copied before the free. Null becomes "<null>",
// since a std::string cannot be built from a null pointer and an empty result must stay
// distinguishable from a missing one.
std::string take(char* s) {
  std::string r = s == nullptr ? "<null>" : s;
  std::free(s);
  return r;
}

TEST(UtilsStringTest, DupAndConcat) {
  // Null in gives null out, whereas an empty string gives an allocated empty string, as the ""
  // case below shows.
  EXPECT_EQ(Utils_str_dup(nullptr), nullptr);
  const char* text = "abc";
  char* copy = Utils_str_dup(text);
  // The copy has to be a separate block, because take() passes it to free() and text points to a
  // literal.
  EXPECT_NE(copy, text);
  EXPECT_EQ(take(copy), "abc");
  EXPECT_EQ(take(Utils_str_dup("")), "");
  EXPECT_EQ(take(Utils_str_concat3("", "", "")), "");
  EXPECT_EQ(take(Utils_str_concat3("a", "bc", "d")), "abcd");
  EXPECT_EQ(take(Utils_str_concat4("x", "", "yz", "w")), "xyzw");
}

// INT_MIN is the delicate row: its magnitude, 2147483648, does not fit in an int, so plain
// negation would overflow. 9 and 10 sit on either side of a change in the number of digits.
TEST(UtilsStringTest, IntToDecimalStrCoversTheWholeRange) {
  const struct {
    int value;
    const char* text;
  } cases[] = {{0, "0"}, {9, "9"}, {10, "10"}, {-1, "-1"}, {-10, "-10"},
               {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}, {1000000000, "1000000000"}};
  for (const auto& c : cases) EXPECT_EQ(take(Utils_int_to_decimal_str(c.value)), c.text);
}

TEST(UtilsStringTest, IntToStrOfPositiveNumbers) {
  EXPECT_EQ(take(Utils_int_to_str(9)), "9");
  EXPECT_EQ(take(Utils_int_to_str(10)), "10");
  EXPECT_EQ(take(Utils_int_to_str(99999)), "99999");
}

TEST(UtilsStringDeathTest, IntToStrOfZeroOverflowsItsBuffer) {
  EXPECT_EXIT(Utils_int_to_str(0), ::testing::ExitedWithCode(5),
              "core/utils/utils:[0-9]+:Utils_int_to_str: String buffer overflow");
}

TEST(UtilsParseTest, ParseInt) {
  // A number may be followed only by whitespace or the end of the text: "42 x" gives 42, but "42x"
  // is refused, and "0x1A" is refused since the decimal 0 is followed by 'x'. An empty text counts
  // as success with value 0.
  const struct {
    const char* text;
    int result;
    int value;
  } cases[] = {{"42", 0, 42},   {" 42", 0, 42}, {"42 x", 0, 42}, {"42\tx", 0, 42},
               {"-7", 0, -7},   {"", 0, 0},     {"42x", 1, -1},  {"0x1A", 1, -1},
               {"abc", 1, -1},  {"+3", 0, 3}};
  for (const auto& c : cases) {
    // Rejected rows expect -1, the value set here, so a failed parse must leave the output alone.
    // The null text below checks the same with 5.
    int value = -1;
    EXPECT_EQ(Utils_parse_int(c.text, &value), c.result) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  int value = 5;
  EXPECT_EQ(Utils_parse_int(nullptr, &value), 1);
  EXPECT_EQ(value, 5);
}

// end must point at the first character that was not consumed. The two long inputs have more
// digits than the 19 of the largest 64-bit long, so they must be reported as out of range in both
// directions.
TEST(UtilsParseTest, StrToLongDetectsRange) {
  char* end = nullptr;
  long value = 0;
  EXPECT_EQ(Utils_str_to_long("123abc", &end, &value), 0);
  EXPECT_EQ(value, 123);
  EXPECT_STREQ(end, "abc");
  EXPECT_EQ(Utils_str_to_long("99999999999999999999999", &end, &value), 1);
  EXPECT_EQ(Utils_str_to_long("-99999999999999999999999", &end, &value), 1);
}

TEST(UtilsParseTest, BitLengthAndCompare) {
  // Zero is counted as one bit wide. 255 fills 8 bits and 256 needs a ninth, while the all-ones
  // value reaches the full 64.
  const struct {
    std::uint64_t v;
    int bits;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {255, 8}, {256, 9}, {~0ull, 64}};
  for (const auto& c : cases) EXPECT_EQ(Utils_bit_length(c.v), c.bits) << c.v;
  int a = 3, b = 5;
  // The comparison takes pointers to the ints and answers by sign, as qsort() expects from its
  // callback.
  EXPECT_LT(Utils_int_compare(&a, &b), 0);
  EXPECT_EQ(Utils_int_compare(&a, &a), 0);
  EXPECT_EQ(Utils_strcasecmp("HeLLo", "hello"), 0);
  EXPECT_TRUE(Utils_str_is_empty(nullptr));
  EXPECT_TRUE(Utils_str_is_empty(""));
  EXPECT_FALSE(Utils_str_is_empty(" "));
}

// Collects the output of the FILE* variant in memory. The buffer and length of open_memstream()
// are only dependable after a flush or close, so fclose() must come before the string is built,
// and the buffer is then the caller's to free.
std::string escaped(const char* text) {
  char* buf = nullptr;
  std::size_t len = 0;
  std::FILE* f = open_memstream(&buf, &len);
  Utils_print_xml_escaped(text, f);
  std::fclose(f);
  std::string r(buf, len);
  std::free(buf);
  return r;
}

// Whitespace and '!' become three-digit decimal references, for example tab, code 9, as "&#009;"
// and space, code 32, as "&#032;". The five XML special characters use their named entities, and
// '=' and ';' pass unchanged.
TEST(UtilsXmlTest, Escapes) {
  EXPECT_EQ(escaped(nullptr), "");
  EXPECT_EQ(escaped("a b<c&d"), "a&#032;b&lt;c&amp;d");
  EXPECT_EQ(escaped("\t\n!\"'>"), "&#009;&#010;&#033;&quot;&apos;&gt;");
  EXPECT_EQ(escaped("x=y;z"), "x=y;z");
  EXPECT_EQ(take(Utils_xml_escape("a<b")), "a&lt;b");
  // Unlike Utils_str_dup, a null text gives an allocated empty string here; a null result would
  // show up as "<null>".
  EXPECT_EQ(take(Utils_xml_escape(nullptr)), "");
}

// One indent level puts two spaces before the first character. The newline inside the text is
// written as "&#010;", so no new output line begins and no second indent appears. The null text
// adds nothing.
TEST(UtilsXmlTest, EscapesThroughAnOStreamWithoutIndentingInside) {
  char* buf = nullptr;
  std::size_t len = 0;
  std::FILE* f = open_memstream(&buf, &len);
  OStream* s = OStream_create(f);
  OStream_inc_indent_size(s);
  Utils_write_xml_escaped("a\nb", s);
  Utils_xml_print_escaped(nullptr, s);
  // No fclose() follows, so destroying the stream is what must bring buf and len up to date before
  // they are read.
  OStream_destroy(s);
  EXPECT_EQ(std::string(buf, len), "  a&#010;b");
  std::free(buf);
}

// Builds an integer macro; kind tells the expansion which member of value to use. Pattern and
// format are stored as pointers, so they must outlive the macro, which string literals do.
StringMacro int_macro(const char* pattern, long v, const char* format) {
  StringMacro m{};
  m.pattern = pattern;
  m.kind = SMK_INT;
  m.value.integer = v;
  m.format = format;
  return m;
}

TEST(UtilsMacroTest, ExpandsEveryOccurrenceOnce) {
  // Expansion rewrites the buffer in place, so it must be a writable array with room for the text
  // to grow.
  char buf[256] = "dump_@k_@k";
  const StringMacro k = int_macro("@k", 5, "%d");
  apply_string_macro_expansion(&k, buf);
  EXPECT_STREQ(buf, "dump_5_5");

  // A value that contains the pattern is not expanded again.
  char buf2[256] = "@@-@@";
  // "@@@" itself contains "@@", so the search has to go on behind the inserted text. Starting
  // again from the front would keep finding a match and not end.
  StringMacro at{};
  at.pattern = "@@";
  at.kind = SMK_STRING;
  at.value.text = "@@@";
  at.format = "%s";
  apply_string_macro_expansion(&at, buf2);
  EXPECT_STREQ(buf2, "@@@-@@@");

  char buf3[256] = "x@fy";
  StringMacro d{};
  d.pattern = "@f";
  d.kind = SMK_DOUBLE;
  d.value.real = 1.5;
  d.format = "%.2f";
  apply_string_macro_expansion(&d, buf3);
  EXPECT_STREQ(buf3, "x1.50y");
}

TEST(UtilsMacroDeathTest, UnsetKindAndOverflowStop) {
  char buf[1024] = "a@k";
  StringMacro unset = int_macro("@k", 0, "%d");
  // The other fields are valid, so only the missing kind can cause the stop.
  unset.kind = SMK_UNSET;
  EXPECT_EXIT(apply_string_macro_expansion(&unset, buf), ::testing::ExitedWithCode(4),
              "core/utils/ucmd:[0-9]+:apply_string_macro_expansion: reached invalid code");
  // "%300d" pads the value to 300 characters. buf has 1024 bytes and could hold them, so the
  // overflow concerns the formatted value and not the target text.
  const StringMacro wide = int_macro("@k", 1, "%300d");
  EXPECT_EXIT(apply_string_macro_expansion(&wide, buf), ::testing::ExitedWithCode(5),
              "apply_string_macro_expansion: String buffer overflow");
}

// A name without a directory gives an empty dirname, not ".". The stem drops the directory and
// only the last extension, so "model.smv.gz" becomes "model.smv".
TEST(UtilsPathTest, PathPieces) {
  char buf[256];
  EXPECT_STREQ(Utils_get_basename("dir/sub/model.smv"), "model.smv");
  EXPECT_STREQ(Utils_get_basename("model"), "model");
  Utils_get_dirname("dir/sub/model.smv", buf);
  EXPECT_STREQ(buf, "dir/sub");
  Utils_get_dirname("model", buf);
  EXPECT_STREQ(buf, "");
  Utils_get_filename_stem("dir/model.smv.gz", buf);
  EXPECT_STREQ(buf, "model.smv");
  Utils_get_filename_stem("dir/model", buf);
  EXPECT_STREQ(buf, "model");
  // The dot belongs to the directory, so it must not be taken for the start of an extension.
  Utils_get_filename_stem("a.b/model", buf);
  EXPECT_STREQ(buf, "model");
}

// Gives each test a new directory of its own, so the tests cannot see each other's files.
class UtilsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() replaces the X characters in place, which is why this is a writable array and not
    // a pointer to a literal.
    char tmpl[] = "/tmp/vantor_utils_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  // Removes the directory with all its contents, so the tests free the returned names but do not
  // delete the files. The quotes keep the path one shell word.
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string dir;
};

TEST_F(UtilsFileTest, TempFileIsCreatedUniqueAndPrivateInTheGivenDirectory) {
  char* a = Utils_get_temp_filename_in_dir((dir + "/").c_str(), "PellumXXXXXX");
  char* b = Utils_get_temp_filename_in_dir(dir.c_str(), "PellumXXXXXX");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_STRNE(a, b);
  EXPECT_EQ(std::string(a).rfind(dir + "/Pellum", 0), 0u) << a;
  // The template has 12 characters and the 1 is the separator. a was requested with a trailing
  // slash on the directory, so a doubled slash would make the name one character too long.
  EXPECT_EQ(std::strlen(a), dir.size() + 1 + 12);
  struct stat st{};
  ASSERT_EQ(stat(a, &st), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions, which must be read
  // and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::free(a);
  std::free(b);
}

TEST_F(UtilsFileTest, TempFileHonoursTEMPDIR) {
  const char* old = std::getenv("TEMPDIR");
  // The value is copied because setenv() may invalidate the pointer that getenv() returned.
  const std::string saved = old != nullptr ? old : "";
  setenv("TEMPDIR", dir.c_str(), 1);
  char* name = Utils_get_temp_filename_in_dir(nullptr, "fe_raw_XXXXXX");
  // The environment is restored before the first assertion, since a failing ASSERT returns at once
  // and would leave the changed variable to later tests. A variable that was unset is removed
  // again, not set to "".
  if (old != nullptr) setenv("TEMPDIR", saved.c_str(), 1); else unsetenv("TEMPDIR");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(name).rfind(dir + "/fe_raw_", 0), 0u) << name;
  EXPECT_TRUE(Utils_file_exists(name));
  std::free(name);
}

TEST_F(UtilsFileTest, OpenTempFileGivesAWritableFile) {
  char* name = nullptr;
  std::FILE* f = Utils_open_temp_file_in_dir(dir.c_str(), "PellumXXXXXX", &name);
  ASSERT_NE(f, nullptr);
  std::fputs("hello", f);
  std::fclose(f);
  EXPECT_TRUE(Utils_find_file_in_directory(Utils_get_basename(name), dir.c_str()));
  std::free(name);
}

// The steps build on each other: the writability probe brings the file into being, and chmod()
// then adds the execute bit that the check before it found missing.
TEST_F(UtilsFileTest, ExistenceAndSearch) {
  const std::string file = dir + "/tool";
  EXPECT_FALSE(Utils_file_exists(file.c_str()));
  EXPECT_TRUE(Utils_file_is_writable(file.c_str()));  // creates it
  EXPECT_TRUE(Utils_file_exists(file.c_str()));
  EXPECT_FALSE(Utils_file_is_executable(file.c_str()));
  chmod(file.c_str(), 0700);
  EXPECT_TRUE(Utils_file_is_executable(file.c_str()));
  // The parent directory does not exist, so the probe cannot create the file and has to answer
  // false.
  EXPECT_FALSE(Utils_file_is_writable((dir + "/missing/x").c_str()));

  EXPECT_TRUE(Utils_find_file_in_directory("tool", dir.c_str()));
  // A name must match as a whole; "too" is only a prefix of the existing "tool".
  EXPECT_FALSE(Utils_find_file_in_directory("too", dir.c_str()));
  EXPECT_FALSE(Utils_find_file_in_directory("tool", (dir + "/missing").c_str()));
  EXPECT_TRUE(Utils_find_file_in_paths("tool", ("/nonexistent:" + dir).c_str(), ":;"));
  // Each character of the last argument separates on its own, so this list splits into three
  // directories and the match is the middle one.
  EXPECT_TRUE(Utils_find_file_in_paths("tool", ("/nonexistent;" + dir + ":/x").c_str(), ":;"));
  EXPECT_FALSE(Utils_find_file_in_paths("tool", "/nonexistent:/also_not", ":;"));
}

// Only a leading tilde is replaced by HOME, so "/abs/~" comes back unchanged. Without HOME there
// is nothing to compare with and the test is skipped.
TEST(UtilsPathTest, TildeExpansion) {
  const char* home = std::getenv("HOME");
  if (home == nullptr) GTEST_SKIP() << "HOME is not set";
  EXPECT_EQ(take(Utils_tilde_expand("~/x/y")), std::string(home) + "/x/y");
  EXPECT_EQ(take(Utils_tilde_expand("~")), home);
  EXPECT_EQ(take(Utils_tilde_expand("/abs/~")), "/abs/~");
}

// The size passed in must appear in the message. "#+" accepts a border of whatever width, and the
// exit code is 1, unlike the 4 and 5 of the stops tested above.
TEST(UtilsMemoryDeathTest, OutOfMemoryHandlerPrintsTheFramedBanner) {
  EXPECT_EXIT(utils_oom_handler(1234), ::testing::ExitedWithCode(1),
              "\n#+\n### Out of memory allocating 1234 bytes\n#+\n");
}

}  // namespace
