// The property commands: option rules (refusals print the usage), the
// preconditions of the model road, and their effects on the database.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "checker/core/prop/PropDb.h"
#include "checker/tests/prop/PropTestEnv.h"

using prop_test::PropTestEnv;

namespace {

// Flattening stores the CTL, LTL and invariant properties at indexes 0, 1 and 2. The index checks
// and the expected counts below depend on that order and on there being three.
constexpr const char* kModel = R"(MODULE main
VAR
  x : boolean;
  y : 0..3;
ASSIGN
  init(x) := FALSE;
  next(x) := !x;
  init(y) := 0;
  next(y) := (y + 1) mod 4;
SPEC AG (y < 4)
LTLSPEC F (y = 3)
INVARSPEC y <= 3
)";

struct UsageCase {
  const char* line;
  const char* usage_start;
};

// The parameter supplies a command line and a piece of usage text. Every case gets its own
// environment, so a case that changed the database could not disturb the next one.
class PropCmdUsage : public ::testing::TestWithParam<UsageCase> {};

// Each refused combination prints the command's usage and fails without
// touching the database.
TEST_P(PropCmdUsage, RefusalsPrintTheUsage) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  const int size = PropDb_get_size(t.db());
  // The expected code is 1 even for "show_property -h": asking for help counts as a refusal here.
  EXPECT_EQ(1, t.run(GetParam().line));
  const std::string err = t.err();
  // The usage is searched for anywhere in the error text, so a command may print a specific
  // message before it.
  EXPECT_NE(std::string::npos, err.find(GetParam().usage_start)) << err;
  EXPECT_EQ(size, PropDb_get_size(t.db()));
}

// These hold just the opening of the usage texts, enough to tell the commands apart. Changing a
// later option line leaves them valid, while changing an opening line means changing them too.
constexpr const char* kShowUsage = "usage: show_property [-h] [ [[-c | -l | -i | -q] [-u | -t | -f]]";
constexpr const char* kAddUsage = "usage: add_property [-h] [(-c | -l | -i | -s | -q) -p";
constexpr const char* kCheckUsage = "usage: check_property [-h]\n       [-n number |  -P \"name\"]";
constexpr const char* kConvertUsage =
    "For each model property that is convertible to an invarspec,\nconvert it and add it to the "
    "property database.\nusage: convert_property_to_invar [-n number | -P \"name\" |\n       -p "
    "\"(G next-expr | AG next-expr)\"]\n  -h \t\t Prints the command usage.\n  -n number \t "
    "Convert CTL or LTL property with index ``number''.\n";

// Some conflicts appear in both orders, such as "-c -n 0" and "-n 0 -c". Options are read one
// after the other, so the conflict has to be noticed whichever comes first. The other cases cover
// repeated options, a missing formula and stray operands.
INSTANTIATE_TEST_SUITE_P(
    Cases, PropCmdUsage,
    ::testing::Values(UsageCase{"show_property -h", kShowUsage},
                      UsageCase{"show_property -c -n 0", kShowUsage},
                      UsageCase{"show_property -n 0 -c", kShowUsage},
                      UsageCase{"show_property -c -l", kShowUsage},
                      UsageCase{"show_property -u -t", kShowUsage},
                      UsageCase{"show_property -m -o f.txt", kShowUsage},
                      UsageCase{"show_property extra", kShowUsage},
                      UsageCase{"add_property -p \"AG x\" -c", kAddUsage},
                      UsageCase{"add_property -c -l -p \"AG x\"", kAddUsage},
                      UsageCase{"add_property -c", kAddUsage},
                      UsageCase{"add_property -c -p \"AG x\" extra", kAddUsage},
                      UsageCase{"add_property \"AG x\"", kAddUsage},
                      UsageCase{"check_property -p \"AG x\"", kCheckUsage},
                      UsageCase{"check_property -p \"AG x\" -c", kCheckUsage},
                      UsageCase{"check_property -c -n 0", kCheckUsage},
                      UsageCase{"check_property -n 0 -l", kCheckUsage},
                      UsageCase{"check_property -c -l", kCheckUsage},
                      UsageCase{"convert_property_to_invar -n 0 -n 1", kConvertUsage},
                      UsageCase{"convert_property_to_invar -p \"AG x\" -n 0", kConvertUsage},
                      UsageCase{"convert_property_to_invar operand", kConvertUsage}));

// The format option is dealt with before the model is looked for, so its help and its error come
// out with nothing read. The plain listing is what reaches the model check. The exact comparisons
// need err() to return just the text of the latest run.
TEST(PropCmd, ShowFormatsWorkWithoutAModel) {
  PropTestEnv t;
  EXPECT_EQ(0, t.run("show_property -F help"));
  EXPECT_EQ("Available formats are: xml, tabular\n", t.err());
  EXPECT_EQ(1, t.run("show_property -F html"));
  EXPECT_EQ("Format 'html' is not valid, use '-F help'to see the valid formats.\n", t.err());
  EXPECT_EQ(1, t.run("show_property"));
  EXPECT_EQ("A model must be read before. Use the \"read_model\" command.\n", t.err());
}

TEST(PropCmd, ShowSelections) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  EXPECT_EQ(0, t.run("show_property -s"));
  EXPECT_EQ("Current number of stored properties: 3\n", t.out());
  // Nothing has been checked yet, so -u lets all three properties through and -c alone decides.
  // That leaves index 0 and drops index 1, the LTL one.
  EXPECT_EQ(0, t.run("show_property -c -u"));
  const std::string ctl = t.out();
  EXPECT_NE(std::string::npos, ctl.find("000 :AG y < 4 \n"));
  EXPECT_EQ(std::string::npos, ctl.find("001 :"));
  // With three properties the valid range is 0 to 2, and the message builds its upper bound from
  // the database size.
  EXPECT_EQ(1, t.run("show_property -n 7"));
  EXPECT_EQ("Error: property index \"7\" is not valid (must be in the range [0,2]).\n", t.err());
  EXPECT_EQ(1, t.run("show_property -P missing"));
  EXPECT_EQ("No property named 'missing'\n", t.err());
}

TEST(PropCmd, ShowWritesTheListToAFile) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  // mkstemp overwrites the trailing X characters with the chosen name, so this must be a writable
  // array and not a pointer to a literal.
  char name[] = "/tmp/vantor-prop-list-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  // The descriptor served to reserve the name. The command opens the file itself by path.
  close(fd);
  EXPECT_EQ(0, t.run(std::string("show_property -i -o ") + name));
  EXPECT_EQ("", t.out());
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  // The content is already in text, so the file is removed before the check and a failure leaves
  // nothing behind in /tmp.
  std::remove(name);
  EXPECT_NE(std::string::npos, text.str().find("002 :y <= 3 \n  [Invar")) << text.str();
}

TEST(PropCmd, AddTakesTheFormulaAsOptionOrOperand) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  // The first call passes the formula as an operand after the type option, the second through -p.
  // They land at indexes 3 and 4, after the model's three, which the checks below use.
  EXPECT_EQ(0, t.run("add_property -c \"EF x\"")) << t.err();
  EXPECT_EQ(0, t.run("add_property -l -p \"G (y < 4)\" -n always_small")) << t.err();
  ASSERT_EQ(5, PropDb_get_size(t.db()));
  EXPECT_EQ(Prop_Ctl, Prop_get_type(PropDb_get_prop_at_index(t.db(), 3)));
  EXPECT_EQ(4, PropDb_prop_parse_name(t.db(), "always_small"));

  // A name already taken is refused and nothing is added.
  EXPECT_EQ(1, t.run("add_property -i -p \"x\" -n always_small"));
  EXPECT_EQ("The property database already contains a property named \"always_small\"\n", t.err());
  EXPECT_EQ(5, PropDb_get_size(t.db()));

  // The formula stops after the operator, so the parser reports the kind it expected. In the next
  // call the formula is fine but "a b" is two words and not one name. Both fail before anything is
  // stored, so the size stays 5.
  EXPECT_EQ(1, t.run("add_property -i -p \"x | \""));
  EXPECT_NE(std::string::npos, t.err().find("Parsing error: expected an \"Invar\" expression.\n"));
  EXPECT_EQ(1, t.run("add_property -i -p \"x\" -n \"a b\""));
  EXPECT_NE(std::string::npos, t.err().find("Parsing error: expected a property name.\n"));
  EXPECT_EQ(5, PropDb_get_size(t.db()));
}

TEST(PropCmd, AddNeedsAFlattenedHierarchy) {
  PropTestEnv t;
  // The model is read but not flattened, so the command must get past the "model read" condition
  // and stop at the next one.
  ASSERT_TRUE(t.read_model(kModel));
  EXPECT_EQ(1, t.run("add_property -c -p \"AG x\""));
  EXPECT_EQ("The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n",
            t.err());
}

TEST(PropCmd, CheckNeedsAModelAndValidSelections) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  // A name or an index is resolved first, so these two mistakes are reported although the
  // variables are not built. The selection by type is valid, and that request then stops at the
  // missing encoding.
  EXPECT_EQ(1, t.run("check_property -P nothere"));
  EXPECT_EQ("No property named \"nothere\"\n", t.err());
  EXPECT_EQ(1, t.run("check_property -n x"));
  EXPECT_EQ("Error: property index \"x\" is not a valid value (must be integer).\n", t.err());
  EXPECT_EQ(1, t.run("check_property -c"));
  EXPECT_EQ("The variables must be built before. Use the \"encode_variables\" command.\n",
            t.err());
}

TEST(PropCmd, ConvertAddsOneInvariantPerConvertibleProperty) {
  PropTestEnv t;
  EXPECT_EQ(1, t.run("convert_property_to_invar"));
  EXPECT_EQ("A model must be read before. Use command read_model\n", t.err());
  ASSERT_TRUE(t.flatten(kModel));
  // Of the three properties just AG (y < 4) qualifies, taking the size from 3 to 4. F is not a
  // "globally" formula, and the third is an invariant already.
  EXPECT_EQ(0, t.run("convert_property_to_invar")) << t.err();
  ASSERT_EQ(4, PropDb_get_size(t.db()));
  EXPECT_EQ(Prop_Invar, Prop_get_type(PropDb_get_last(t.db())));

  // By index: the LTL "F" property gives nothing.
  EXPECT_EQ(0, t.run("convert_property_to_invar -n 1"));
  EXPECT_EQ(4, PropDb_get_size(t.db()));

  // A typed formula, checked against the model before conversion.
  EXPECT_EQ(0, t.run("convert_property_to_invar -p \"G (x | y = 2)\"")) << t.err();
  ASSERT_EQ(5, PropDb_get_size(t.db()));
  // An invariant may speak of the next state, so next inside AG is accepted here.
  EXPECT_EQ(0, t.run("convert_property_to_invar -p \"AG (x -> next(!x))\"")) << t.err();
  ASSERT_EQ(6, PropDb_get_size(t.db()));
  // The formula parses but names an unknown symbol, so it is refused when checked against the
  // model and the size stays 6.
  EXPECT_EQ(1, t.run("convert_property_to_invar -p \"AG (undeclared)\""));
  EXPECT_EQ(6, PropDb_get_size(t.db()));
}

}  // namespace
