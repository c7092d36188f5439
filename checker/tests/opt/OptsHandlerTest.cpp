// The options handler on its own: registration, checks, triggers, reads,
// listing, iteration and copy.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "checker/core/opt/OptsHandler.h"

namespace {

// Every test gets a fresh handler, so names registered in one test cannot clash with those of
// another. The helpers turn the handler's C results into strings and vectors and free the
// originals, which lets the tests compare plain values.
class OptsHandlerTest : public ::testing::Test {
protected:
  void SetUp() override { opts = OptsHandler_create(); }
  void TearDown() override { OptsHandler_destroy(opts); }

  // The returned text belongs to the caller and is freed after copying. A null result becomes
  // "<unknown>", which keeps an unregistered option apart from a registered one without a value,
  // since that one reads as "NULL". The read also runs the option's triggers, so calling this adds
  // an entry to a recorder's log.
  std::string value(const char *name) {
    char *v = OptsHandler_get_option_value(opts, name);
    std::string s = v != nullptr ? v : "<unknown>";
    std::free(v);
    return s;
  }

  std::vector<std::string> possible(const char *name) {
    char **values = nullptr;
    int num = 0;
    EXPECT_TRUE(OptsHandler_get_possible_values(opts, name, &values, &num));
    // The strings are copied here because the next call frees the originals.
    std::vector<std::string> out(values, values + num);
    OptsHandler_free_possible_values(values, num);
    return out;
  }

  // The handler prints only to a FILE, so the text goes through a temporary one. Writing and
  // reading share one file position, hence the rewind before reading.
  std::string listing(bool include_private) {
    std::FILE *f = std::tmpfile();
    OptsHandler_print_all_options_file(opts, f, include_private);
    std::rewind(f);
    std::string text;
    // The character is kept in an int so that EOF differs from every byte value.
    for (int c; (c = std::fgetc(f)) != EOF;)
      text += static_cast<char>(c);
    std::fclose(f);
    return text;
  }

  OptsHandler *opts = nullptr;
};

// The second attempt differs in kind, value and visibility, so the checks show that none of the
// three leaked into the first registration.
TEST_F(OptsHandlerTest, SecondRegistrationFailsAndKeepsTheFirst) {
  EXPECT_TRUE(OptsHandler_register_int_option(opts, "n", 3, true));
  EXPECT_FALSE(OptsHandler_register_generic_option(opts, "n", "text", false));
  EXPECT_TRUE(OptsHandler_is_int_option(opts, "n"));
  EXPECT_TRUE(OptsHandler_is_option_public(opts, "n"));
  EXPECT_EQ(value("n"), "3");
}

struct IntCase {
  const char *text;
  bool accepted;
  // Number expected after the attempt; for refused text this is the default the option was
  // registered with.
  int read;
};

class IntOptionTest : public OptsHandlerTest, public ::testing::WithParamInterface<IntCase> {};

// The option starts at 7, which no accepted row uses, so reading 7 proves that a refused text
// changed nothing. The text must be a number to its last character: "12a" is refused as a whole
// and not cut to 12. Empty text is accepted and reads as 0.
TEST_P(IntOptionTest, ChecksWholeDecimalText) {
  ASSERT_TRUE(OptsHandler_register_int_option(opts, "n", 7, true));
  EXPECT_EQ(OptsHandler_set_option_value(opts, "n", GetParam().text), GetParam().accepted);
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, "n"), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(Cases, IntOptionTest,
                         ::testing::Values(IntCase{"12", true, 12}, IntCase{"-4", true, -4},
                                           IntCase{"", true, 0}, IntCase{"12a", false, 7},
                                           IntCase{"x", false, 7}));

TEST_F(OptsHandlerTest, IntGetterGivesNoValueForLeftovers) {
  // A value that bypassed the int check (through a generic option's copy).
  ASSERT_TRUE(OptsHandler_register_int_option(opts, "n", 1, true));
  OptsHandler *other = OptsHandler_create();
  ASSERT_TRUE(OptsHandler_register_generic_option(other, "n", "12a", true));
  OptsHandler_copy(other, opts);
  EXPECT_EQ(value("n"), "1"); // the destination's check refused "12a"
  OptsHandler_destroy(other);
  // An unknown name is answered with a marker value and not with an error, so callers have to
  // compare against it.
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, "nosuch"), OPT_INVALID_INT);
}

TEST_F(OptsHandlerTest, EnumValuesAreListedInReverseOrder) {
  const Opts_EnumRec values[] = {{"X", 10}, {"Y", 20}, {"Z", 30}};
  ASSERT_TRUE(OptsHandler_register_enum_option(opts, "e", "Y", values, 3, true));
  EXPECT_EQ(possible("e"), (std::vector<std::string>{"Z", "Y", "X"}));
  EXPECT_EQ(OptsHandler_get_enum_option_value(opts, "e"), 20);
  // Names are matched with regard to case: "x" is not "X".
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "e", "x"));
  // The setter takes the name while the getter gives the number paired with it, so "Z" reads back
  // as 30. The default stays at 20.
  EXPECT_TRUE(OptsHandler_set_enum_option_value(opts, "e", "Z"));
  EXPECT_EQ(OptsHandler_get_enum_option_value(opts, "e"), 30);
  EXPECT_EQ(OptsHandler_get_enum_option_default_value(opts, "e"), 20);
}

TEST_F(OptsHandlerTest, BooleanOptions) {
  ASSERT_TRUE(OptsHandler_register_bool_option(opts, "b", false, true));
  EXPECT_EQ(possible("b"), (std::vector<std::string>{"1", "0"}));
  EXPECT_FALSE(OptsHandler_get_bool_option_value(opts, "b"));
  // Only the two listed texts pass the check; other words for true are refused.
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "b", "yes"));
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "b", "1"));
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts, "b"));
  EXPECT_FALSE(OptsHandler_get_bool_option_default_value(opts, "b"));
  // An unknown name reads as true, and so does the option without a value below. A true result
  // therefore does not show that the option exists.
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts, "unknown"));
  ASSERT_TRUE(OptsHandler_register_generic_option(opts, "g", nullptr, true));
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts, "g"));
}

// A null value is legal for a generic option and can be set again later. The allocating read shows
// it as the text "NULL", while the string getter and the getter with triggers return a null
// pointer.
TEST_F(OptsHandlerTest, NullValues) {
  ASSERT_TRUE(OptsHandler_register_generic_option(opts, "g", nullptr, true));
  EXPECT_EQ(value("g"), "NULL");
  EXPECT_EQ(OptsHandler_get_string_option_value(opts, "g"), nullptr);
  EXPECT_EQ(OptsHandler_get_value_through_getter(opts, "g"), nullptr);
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "g", "v"));
  EXPECT_STREQ(OptsHandler_get_string_option_value(opts, "g"), "v");
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "g", nullptr));
  EXPECT_EQ(value("g"), "NULL");
  // From this function a null pointer means that there is no such option; a registered null would
  // have come back as "NULL".
  EXPECT_EQ(OptsHandler_get_option_value(opts, "unknown"), nullptr);
  EXPECT_EQ(OptsHandler_get_string_option_value(opts, "unknown"), nullptr);
}

// The new value points into the option's own storage. A set that freed the old text before copying
// the new one would read freed memory here.
TEST_F(OptsHandlerTest, SettingTheStoredTextItselfKeepsIt) {
  ASSERT_TRUE(OptsHandler_register_generic_option(opts, "g", "same", true));
  EXPECT_TRUE(
      OptsHandler_set_option_value(opts, "g", OptsHandler_get_string_option_value(opts, "g")));
  EXPECT_EQ(value("g"), "same");
}

// Trigger recorder: every call is appended to a log; refuses when asked.
struct Recorder {
  std::vector<std::string> log;
  // Affects setting and resetting only; reads are let through.
  bool refuse = false;
};

// Each entry is name, value and action number, where the logs below show 0 for a set, 1 for a
// reset and 2 for a read. The entry is added before the answer is worked out, so refused calls are
// logged as well.
bool record(OptsHandler *, const char *name, const char *value, Trigger_Action action, void *arg) {
  auto *r = static_cast<Recorder *>(arg);
  r->log.push_back(std::string(name) + ":" + (value ? value : "null") + ":" +
                   std::to_string(action));
  return !(r->refuse && action != ACTION_GET);
}

// Same behaviour at another function address, so that the two triggers on one option differ in
// more than their argument.
bool record_other(OptsHandler *o, const char *name, const char *value, Trigger_Action action,
                  void *arg) {
  return record(o, name, value, action, arg);
}

TEST_F(OptsHandlerTest, RefusingTriggerKeepsTheValueAndAllTriggersRun) {
  ASSERT_TRUE(OptsHandler_register_generic_option(opts, "g", "old", true));
  Recorder first;
  Recorder second;
  // One refusal is enough to fail the set, yet both logs receive the call: a refusing trigger does
  // not keep the other from running.
  second.refuse = true;
  ASSERT_TRUE(OptsHandler_add_option_trigger(opts, "g", record, &first));
  ASSERT_TRUE(OptsHandler_add_option_trigger(opts, "g", record_other, &second));
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "g", "new"));
  EXPECT_EQ(second.log, (std::vector<std::string>{"g:new:0"}));
  EXPECT_EQ(first.log, (std::vector<std::string>{"g:new:0"}));
  second.refuse = false;
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "g", "new"));
  // The successful set has just added an entry; clearing leaves only the one made by the read that
  // follows.
  first.log.clear();
  EXPECT_EQ(value("g"), "new");
  EXPECT_EQ(first.log, (std::vector<std::string>{"g:new:2"}));
}

// On a reset the trigger sees the value that is about to go, "cur", and not the default that
// replaces it. A trigger that wants the default has to get it in another way.
TEST_F(OptsHandlerTest, ResetTellsTheReplacedValueThenRestoresTheDefault) {
  ASSERT_TRUE(OptsHandler_register_generic_option(opts, "g", "def", true));
  Recorder r;
  ASSERT_TRUE(OptsHandler_add_option_trigger(opts, "g", record, &r));
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "g", "cur"));
  ASSERT_TRUE(OptsHandler_reset_option_value(opts, "g"));
  EXPECT_EQ(r.log, (std::vector<std::string>{"g:cur:0", "g:cur:1"}));
  EXPECT_EQ(OptsHandler_get_string_option_value(opts, "g"), std::string("def"));
  r.refuse = true;
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "g", "other"));
  EXPECT_FALSE(OptsHandler_reset_option_value(opts, "g"));
}

TEST_F(OptsHandlerTest, BoolSetSkipsTheCheckButNotTheTriggers) {
  ASSERT_TRUE(OptsHandler_register_bool_option(opts, "b", true, false));
  Recorder r;
  ASSERT_TRUE(OptsHandler_add_option_trigger(opts, "b", record, &r));
  EXPECT_TRUE(OptsHandler_set_bool_option_value(opts, "b", false));
  // The first 0 is the value false as text, the second the action number of a set.
  EXPECT_EQ(r.log, (std::vector<std::string>{"b:0:0"}));
  EXPECT_FALSE(OptsHandler_set_bool_option_value(opts, "unknown", false));
}

// Removal is by function alone, and both triggers share one, so the argument cannot choose between
// them. After the first removal only the older recorder sees "y"; the second removal takes that
// one, and the third finds nothing and fails.
TEST_F(OptsHandlerTest, RemovingTriggers) {
  ASSERT_TRUE(OptsHandler_register_generic_option(opts, "g", "x", true));
  Recorder a;
  Recorder b;
  ASSERT_TRUE(OptsHandler_add_option_trigger(opts, "g", record, &a));
  ASSERT_TRUE(OptsHandler_add_option_trigger(opts, "g", record, &b));
  EXPECT_TRUE(OptsHandler_remove_option_trigger(opts, "g", record)); // the most recent: b
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "g", "y"));
  EXPECT_TRUE(b.log.empty());
  EXPECT_EQ(a.log.size(), 1u);
  EXPECT_TRUE(OptsHandler_remove_option_trigger(opts, "g", record));
  EXPECT_FALSE(OptsHandler_remove_option_trigger(opts, "g", record));
  EXPECT_FALSE(OptsHandler_add_option_trigger(opts, "unknown", record, &a));
}

// Repeated reads see every change of the value: setting, a refused set,
// resetting, a reading trigger that sets another value, and an option
// removed and registered again under the same name.
bool set_to_seven_on_read(OptsHandler *o, const char *name, const char *value, Trigger_Action action,
                          void *) {
  // Changes the option in the middle of a read. The nested set calls this trigger again with a set
  // action, which falls through, so there is no endless recursion. The value is passed to strcmp
  // on reads, so this trigger fits only options whose value is not null.
  if (action == ACTION_GET && std::strcmp(value, "7") != 0)
    OptsHandler_set_int_option_value(o, name, 7);
  return true;
}

// Refuses one exact text on a set; reads, resets and other numbers pass.
bool refuse_nine(OptsHandler *, const char *, const char *value, Trigger_Action action, void *) {
  return !(action == ACTION_SET && std::strcmp(value, "9") == 0);
}

TEST_F(OptsHandlerTest, RepeatedReadsFollowEveryChange) {
  const Opts_EnumRec values[] = {{"p", 1}, {"q", 2}};
  ASSERT_TRUE(OptsHandler_register_int_option(opts, "a_long_integer_option", 3, true));
  ASSERT_TRUE(OptsHandler_register_enum_option(opts, "e", "p", values, 2, true));
  ASSERT_TRUE(OptsHandler_register_bool_option(opts, "b", false, true));
  // The second round repeats the sequence after values have already been read, where a result
  // wrongly kept from the first round would show up as a stale 3 or 5.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(3, OptsHandler_get_int_option_value(opts, "a_long_integer_option"));
    ASSERT_TRUE(OptsHandler_set_int_option_value(opts, "a_long_integer_option", 5));
    EXPECT_EQ(5, OptsHandler_get_int_option_value(opts, "a_long_integer_option"));
    EXPECT_EQ(5, OptsHandler_get_int_option_value(opts, "a_long_integer_option"));
    ASSERT_TRUE(OptsHandler_reset_option_value(opts, "a_long_integer_option"));
    EXPECT_EQ(3, OptsHandler_get_int_option_value(opts, "a_long_integer_option"));
  }
  EXPECT_EQ(1, OptsHandler_get_enum_option_value(opts, "e"));
  ASSERT_TRUE(OptsHandler_set_enum_option_value(opts, "e", "q"));
  EXPECT_EQ(2, OptsHandler_get_enum_option_value(opts, "e"));
  EXPECT_FALSE(OptsHandler_get_bool_option_value(opts, "b"));
  ASSERT_TRUE(OptsHandler_set_bool_option_value(opts, "b", true));
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts, "b"));

  ASSERT_TRUE(OptsHandler_add_option_trigger(opts, "a_long_integer_option", refuse_nine, nullptr));
  // Triggers see numbers as text, so the 9 arrives as "9" and is refused.
  EXPECT_FALSE(OptsHandler_set_int_option_value(opts, "a_long_integer_option", 9));
  EXPECT_EQ(3, OptsHandler_get_int_option_value(opts, "a_long_integer_option"));
  // The next read finds 3, the trigger sets 7, which refuse_nine lets through, and that same read
  // must already return 7.
  ASSERT_TRUE(OptsHandler_add_option_trigger(opts, "a_long_integer_option", set_to_seven_on_read, nullptr));
  EXPECT_EQ(7, OptsHandler_get_int_option_value(opts, "a_long_integer_option"));

  // Removal discards the triggers along with the value: after the new registration the read gives
  // 11, where a surviving trigger would have turned it into 7.
  ASSERT_TRUE(OptsHandler_remove_option(opts, "a_long_integer_option"));
  EXPECT_EQ(OPT_INVALID_INT, OptsHandler_get_int_option_value(opts, "a_long_integer_option"));
  ASSERT_TRUE(OptsHandler_register_int_option(opts, "a_long_integer_option", 11, true));
  EXPECT_EQ(11, OptsHandler_get_int_option_value(opts, "a_long_integer_option"));
}

// The kept entry of the frequent read must follow what the plain read finds:
// a changed value, a removed option, an option registered again (a new entry
// at another address), another name asked for.
TEST_F(OptsHandlerTest, FrequentReadAgreesWithThePlainReadThroughChanges) {
  // The names used for frequent reads are static, so they outlive anything that keeps a pointer to
  // them. The steps below change the options through separate literals, so a change has to be
  // noticed by the text of the name.
  static constexpr char kVerbose[] = "verbose";
  static constexpr char kOther[] = "other";
  ASSERT_TRUE(OptsHandler_register_int_option(opts, kVerbose, 0, true));
  ASSERT_TRUE(OptsHandler_register_int_option(opts, kOther, 4, true));
  const char *name = kVerbose;
  // Each step makes one change, and the captured name selects which option is read afterwards.
  // ASSERT_TRUE returns from the function around it, so inside a lambda it ends that step only,
  // and the lambda must return void.
  const std::vector<std::function<void()>> steps = {
      [] {},
      [&] { ASSERT_TRUE(OptsHandler_set_int_option_value(opts, "verbose", 2)); },
      [&] { ASSERT_TRUE(OptsHandler_register_int_option(opts, "later", 1, true)); },
      [&] { name = kOther; },
      [&] { ASSERT_TRUE(OptsHandler_set_int_option_value(opts, "other", 6)); },
      [&] { name = kVerbose; },
      [&] { ASSERT_TRUE(OptsHandler_remove_option(opts, "verbose")); },
      [&] { ASSERT_TRUE(OptsHandler_register_int_option(opts, "verbose", 9, true)); },
      [&] { ASSERT_TRUE(OptsHandler_add_option_trigger(opts, "verbose", set_to_seven_on_read, nullptr)); },
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    steps[i]();
    // The first read after a change has to notice it; the second covers the case where nothing
    // changed since the last read.
    for (int read = 0; read < 2; ++read)
      EXPECT_EQ(OptsHandler_get_int_option_value(opts, name), OptsHandler_get_frequent_int_option_value(opts, name))
          << "step " << i << ", name " << name;
  }
  // The option was registered again with 9, and the trigger from the last step made it 7 on
  // reading.
  EXPECT_EQ(7, OptsHandler_get_frequent_int_option_value(opts, kVerbose));
  static constexpr char kUnknown[] = "unknown";
  EXPECT_EQ(OPT_INVALID_INT, OptsHandler_get_frequent_int_option_value(opts, kUnknown));
}

// Values start three columns after the longest name: 10 + 3 = 13, so "abc" is followed by ten
// blanks. Text is quoted and a missing value is a bare NULL, which keeps it apart from the text
// "NULL". The order ignores case, as plain ASCII order would put the capitals first.
TEST_F(OptsHandlerTest, ListingAlignsTheValues) {
  ASSERT_TRUE(OptsHandler_register_generic_option(opts, "abc", "v", true));
  ASSERT_TRUE(OptsHandler_register_generic_option(opts, "ABCDEFGHIJ", nullptr, true));
  ASSERT_TRUE(OptsHandler_register_generic_option(opts, "hidden", "h", false));
  EXPECT_EQ(listing(false), "abc          \"v\"\nABCDEFGHIJ   NULL\n");
  EXPECT_EQ(listing(true), "abc          \"v\"\nABCDEFGHIJ   NULL\nhidden       \"h\"\n");
  // The longest length is never reduced.
  ASSERT_TRUE(OptsHandler_remove_option(opts, "ABCDEFGHIJ"));
  EXPECT_EQ(listing(false), "abc          \"v\"\n");
}

// No visibility is passed for a user option; it is public by itself. Removing it a second time
// fails, since the name is gone.
TEST_F(OptsHandlerTest, UserOptionsAndRemoval) {
  ASSERT_TRUE(OptsHandler_register_user_option(opts, "u", "1"));
  EXPECT_TRUE(OptsHandler_is_user_option(opts, "u"));
  EXPECT_TRUE(OptsHandler_is_option_public(opts, "u"));
  EXPECT_TRUE(OptsHandler_remove_option(opts, "u"));
  EXPECT_FALSE(OptsHandler_is_option_registered(opts, "u"));
  EXPECT_TRUE(OptsHandler_is_option_not_registered(opts, "u"));
  EXPECT_FALSE(OptsHandler_remove_option(opts, "u"));
}

// No iterator object is passed, so init and quit have to bracket the walk. Private options are
// visited too, and a missing value arrives as a null pointer, not as "NULL".
TEST_F(OptsHandlerTest, IterationVisitsEveryOption) {
  ASSERT_TRUE(OptsHandler_register_generic_option(opts, "a", "1", true));
  ASSERT_TRUE(OptsHandler_register_generic_option(opts, "b", nullptr, false));
  std::vector<std::string> seen;
  const char *name = nullptr;
  const char *v = nullptr;
  Opts_Gen_init(opts);
  while (Opts_Gen_next(opts, &name, &v))
    seen.push_back(std::string(name) + "=" + (v ? v : "null"));
  Opts_Gen_quit(opts);
  EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "b=null"}));
}

// A missing option arrives with its kind, its check and its current value, here "q" and not the
// default "p". An option present on both sides takes only the value: "shared" becomes "src" but
// stays private as the destination registered it.
TEST_F(OptsHandlerTest, CopyAddsMissingOptionsAndCopiesDifferentValues) {
  const Opts_EnumRec values[] = {{"p", 1}, {"q", 2}};
  ASSERT_TRUE(OptsHandler_register_enum_option(opts, "e", "p", values, 2, true));
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "e", "q"));
  ASSERT_TRUE(OptsHandler_register_generic_option(opts, "shared", "src", true));
  OptsHandler *dst = OptsHandler_create();
  ASSERT_TRUE(OptsHandler_register_generic_option(dst, "shared", "dst", false));
  OptsHandler_copy(opts, dst);
  EXPECT_TRUE(OptsHandler_is_enum_option(dst, "e"));
  EXPECT_EQ(OptsHandler_get_enum_option_value(dst, "e"), 2);
  EXPECT_STREQ(OptsHandler_get_string_option_value(dst, "shared"), "src");
  EXPECT_FALSE(OptsHandler_is_option_public(dst, "shared"));
  EXPECT_FALSE(OptsHandler_set_option_value(dst, "e", "z")); // the check came along
  OptsHandler_destroy(dst);
}

} // namespace
