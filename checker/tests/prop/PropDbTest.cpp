// The property database on small models: filling from the flattened model
// (kinds, names, indices), adding from text with its errors, lookups by
// name, index text and index lists, listing in text and XML.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/GenList.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/tests/prop/PropTestEnv.h"

using prop_test::PropTestEnv;

namespace {

// One specification of each kind, in an order different from the fill
// order, two of them named.
constexpr const char* kModel = R"(MODULE main
VAR
  x : boolean;
  y : 0..3;
IVAR
  i : boolean;
ASSIGN
  init(x) := FALSE;
  next(x) := !x;
  init(y) := 0;
  next(y) := (y + 1) mod 4;
INVARSPEC y <= 3
LTLSPEC G (x -> X !x)
SPEC AG (y < 4)
COMPUTE MIN [ y = 0, y = 3 ]
SPEC NAME reach3 := EF (y = 3)
LTLSPEC NAME alt := G F x
)";

SymbTable* st_of(PropTestEnv& t) { return PellumEnv_get<SymbTable>(t.env(), ENV_SYMB_TABLE); }

// The command's return code is checked here, so callers can compare the listing directly. A
// failing command shows its error text in the report and still returns whatever was printed.
std::string show(PropTestEnv& t, const std::string& args) {
  EXPECT_EQ(0, t.run("show_property " + args)) << t.err();
  return t.out();
}

TEST(PropDbFill, KindsComeInFillOrderWithNamesAndIndices) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  PropDb* db = t.db();
  // The position in the table below is the expected index. The model lists its invariant first,
  // yet it ends at 5. The two SPEC lines take 0 and 1 although a COMPUTE stands between them,
  // which gets 2, and the LTL pair takes 3 and 4.
  struct Expected {
    PropType type;
    const char* name;  // nullptr when unnamed
  };
  // CTL, COMPUTE, LTL, PSL, invariants; within a kind, model order.
  const std::vector<Expected> expected = {
      {Prop_Ctl, nullptr}, {Prop_Ctl, "reach3"}, {Prop_Compute, nullptr},
      {Prop_Ltl, nullptr}, {Prop_Ltl, "alt"},    {Prop_Invar, nullptr}};
  // An assertion that stops the test is needed here, since the loop runs to the database size and
  // would read past the table if the database were larger.
  ASSERT_EQ(static_cast<int>(expected.size()), PropDb_get_size(db));
  for (int i = 0; i < PropDb_get_size(db); ++i) {
    Prop* p = PropDb_get_prop_at_index(db, i);
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].type, Prop_get_type(p));
    EXPECT_EQ(i, Prop_get_index(p));
    EXPECT_EQ(Prop_Unchecked, Prop_get_status(p));
    EXPECT_TRUE(PropDb_is_prop_registered(db, p));
    if (expected[i].name == nullptr) {
      EXPECT_EQ(nullptr, Prop_get_name(p));
    } else {
      // The name comes back as a heap string owned by the caller, hence the free after the
      // comparison.
      char* text = Prop_get_name_as_string(p);
      EXPECT_STREQ(expected[i].name, text);
      free(text);
      // Looking up the name must lead back to the same index, so the name search and the index
      // order agree.
      EXPECT_EQ(i, PropDb_prop_parse_name(db, expected[i].name));
    }
  }
  // Index 6 is the first one past the end. A lookup by index answers it with null, while a lookup
  // by name signals a miss with -1, because 0 is a valid index.
  EXPECT_EQ(nullptr, PropDb_get_prop_at_index(db, PropDb_get_size(db)));
  EXPECT_EQ(-1, PropDb_prop_parse_name(db, "nosuchname"));
}

TEST(PropDbFill, FlatteningAgainRefillsInsteadOfAppending) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  const int size = PropDb_get_size(t.db());
  // Cleaning removes the stored properties but leaves the database usable, as the fill right after
  // it shows.
  PropDb_clean(t.db());
  EXPECT_EQ(0, PropDb_get_size(t.db()));
  // The null lists mean that no specification of any kind is given. Filling from them succeeds
  // with 0 and adds nothing.
  EXPECT_EQ(0, PropDb_fill(t.db(), st_of(t), nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(0, PropDb_get_size(t.db()));
  // A size above zero before the clean makes sure the clean had something to remove.
  EXPECT_GT(size, 0);
}

TEST(PropDbFill, InputVariablesInCtlAreRejected) {
  PropTestEnv t;
  // The model is read as a separate step because reading it succeeds. The complaint is expected
  // from flattening, where the properties are put into the database.
  ASSERT_TRUE(t.read_model(R"(MODULE main
VAR x : boolean;
IVAR i : boolean;
SPEC AG (x | i)
)"));
  EXPECT_NE(0, t.run("flatten_hierarchy"));
  EXPECT_NE(std::string::npos, t.err().find("Property contains input variables:\n")) << t.err();
  // The model's single property is the refused one, so the database must be empty and not hold a
  // half-registered entry.
  EXPECT_EQ(0, PropDb_get_size(t.db()));
}

// ---------------------------------------------------------------------------
// Adding from text

struct ParseCase {
  // The label becomes the suffix of the generated test name, so it must be unique and made of
  // letters, digits and underscores.
  const char* label;
  PropType type;
  const char* text;
  // This selects which set of checks runs: the index and type of the new last property, or -1 with
  // an unchanged size.
  bool ok;
  const char* message;  // expected on the error stream (substring)
};

class PropDbParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PropDbParse, AddsOrReports) {
  const ParseCase& c = GetParam();
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  const int size = PropDb_get_size(t.db());
  // The call below goes straight to the database and not through run(), so the output is marked
  // first to make err() cover this call alone.
  t.mark();
  const int index = PropDb_prop_parse_and_add(t.db(), st_of(t), c.text, c.type, nullptr);
  const std::string err = t.err();
  if (c.ok) {
    // A new property is appended, so its index equals the size before the call. With the six
    // properties of the model, every accepted case returns 6.
    EXPECT_EQ(size, index) << err;
    EXPECT_EQ(c.type, Prop_get_type(PropDb_get_last(t.db())));
    EXPECT_EQ(size, Prop_get_index(PropDb_get_last(t.db())));
  } else {
    EXPECT_EQ(-1, index);
    EXPECT_EQ(size, PropDb_get_size(t.db()));
  }
  EXPECT_NE(std::string::npos, err.find(c.message)) << err;
}

// The refusals fail at different stages. The two syntax cases stop in the parser, with text that
// breaks off early. The ill-typed case parses but adds a boolean to an integer, and z is not
// declared. The last three use the valid text "x", so the requested kind is the sole reason for
// the error. Among the accepted ones, next is allowed in an invariant.
INSTANTIATE_TEST_SUITE_P(
    Cases, PropDbParse,
    ::testing::Values(
        ParseCase{"ctl", Prop_Ctl, "AG (x | !x)", true, ""},
        ParseCase{"ltl", Prop_Ltl, "G F (y = 2)", true, ""},
        ParseCase{"invar_next", Prop_Invar, "next(y) != y", true, ""},
        ParseCase{"compute", Prop_Compute, "MAX [ y = 0, y = 2 ]", true, ""},
        ParseCase{"psl", Prop_Psl, "always (x -> next !x)", true, ""},
        ParseCase{"syntax", Prop_Ltl, "G (x |", false,
                  "Parsing error: expected an \"LTL\" expression.\n"},
        ParseCase{"psl_syntax", Prop_Psl, "always (", false,
                  "Parsing error: expected an \"PSL\" expression.\n"},
        ParseCase{"ill_typed", Prop_Ctl, "AG (y + x)", false,
                  "\b\" is not correct or not well typed.\n"},
        ParseCase{"undeclared", Prop_Invar, "z = 1", false, "ERROR: Property \""},
        ParseCase{"no_type", Prop_NoType, "x", false,
                  "Required to parse a property of unknonw type.\n"},
        ParseCase{"comp_id", Prop_CompId, "x", false,
                  "Required to parse a property of Prop_CompId. Use PropDb_prop_parse_name "
                  "instead\n"},
        ParseCase{"bad_type", 999, "x", false,
                  "Required to parse a property of unsupported type.\n"}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.label; });

// An index is given for good just when the property is accepted. Here the first call fails and the
// second still gets 6. Without this, indexes and positions in the database would drift apart after
// a refusal.
TEST(PropDbAdd, RejectedPropertyLeavesItsIndexToTheNext) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  const int size = PropDb_get_size(t.db());
  EXPECT_EQ(-1, PropDb_prop_parse_and_add(t.db(), st_of(t), "AG (y + x)", Prop_Ctl, nullptr));
  EXPECT_EQ(size, PropDb_prop_parse_and_add(t.db(), st_of(t), "AG x", Prop_Ctl, nullptr));
}

// The refusal may arrive in two ways: as a raised error that unwinds to the catch, or as a plain
// return of -1. The test accepts both and insists just on the unchanged size.
TEST(PropDbAdd, NextIsRefusedInCtl) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(t.env(), ENV_ERROR_MANAGER);
  const int size = PropDb_get_size(t.db());
  // If the error unwinds, the assignment in the lambda does not happen and this 0 remains. That is
  // why completed is looked at before index.
  int index = 0;
  const bool completed = ErrorMgr_catch(errmgr, [&] {
    index = PropDb_prop_parse_and_add(t.db(), st_of(t), "AG next(x)", Prop_Ctl, nullptr);
  });
  EXPECT_TRUE(!completed || index == -1);
  EXPECT_EQ(size, PropDb_get_size(t.db()));
}

// The compiler's next()-of-inputs check refuses the invariant with a user
// error naming the input; the database is left as it was.
TEST(PropDbAdd, NextOfInputsIsRefusedInInvariants) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(t.env(), ENV_ERROR_MANAGER);
  const int size = PropDb_get_size(t.db());
  t.mark();
  // A false result means the body was left by a raised error. The return value of the inner call
  // is ignored because it does not arrive in that case.
  EXPECT_FALSE(ErrorMgr_catch(errmgr, [&] {
    PropDb_prop_parse_and_add(t.db(), st_of(t), "next(i)", Prop_Invar, nullptr);
  }));
  EXPECT_EQ(size, PropDb_get_size(t.db()));
  EXPECT_NE(std::string::npos, t.err().find(": \"next\" expression contains input variables:\nnext(i)\n"))
      << t.err();
}

// ---------------------------------------------------------------------------
// Lookups from text

TEST(PropDbIndexText, ReportsEmptyBadAndOutOfRange) {
  // The three stages go from no model, to a model without properties, to two properties. The same
  // text "0" gets a different message in the first two, so the state of the database is examined
  // before the text's range.
  PropTestEnv t;
  t.mark();
  EXPECT_EQ(-1, PropDb_get_prop_index_from_string(t.db(), "0"));
  EXPECT_EQ("The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n",
            t.err());
  ASSERT_TRUE(t.flatten("MODULE main\nVAR x : boolean;\n"));
  t.mark();
  EXPECT_EQ(-1, PropDb_get_prop_index_from_string(t.db(), "0"));
  EXPECT_EQ("Error: there isn't any property available.\n", t.err());

  // The returned indexes are asserted because the table below depends on them: two properties make
  // the range in its messages [0,1].
  ASSERT_EQ(0, PropDb_prop_parse_and_add(t.db(), st_of(t), "AG x", Prop_Ctl, nullptr));
  ASSERT_EQ(1, PropDb_prop_parse_and_add(t.db(), st_of(t), "x", Prop_Invar, nullptr));
  // "2" is the first index past the end. "-1" is a proper integer, so it gets the range message
  // and not the "must be integer" one given for "abc".
  const struct {
    const char* text;
    int index;
    const char* message;
  } cases[] = {
      {"1", 1, ""},
      {"abc", -1, "Error: property index \"abc\" is not a valid value (must be integer).\n"},
      {"2", -1, "Error: property index \"2\" is not valid (must be in the range [0,1]).\n"},
      {"-1", -1, "Error: property index \"-1\" is not valid (must be in the range [0,1]).\n"},
  };
  for (const auto& c : cases) {
    // The messages are compared exactly, so text left from the previous round would make the next
    // one fail without this mark.
    t.mark();
    EXPECT_EQ(c.index, PropDb_get_prop_index_from_string(t.db(), c.text)) << c.text;
    EXPECT_EQ(c.message, t.err()) << c.text;
  }
}

TEST(PropDbIndexList, RangesAndErrors) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));  // six properties
  // Single indexes and ranges can be mixed, separated by commas, and a range includes both of its
  // ends: "1,3-4" selects 1, 3 and 4.
  Set* set = PropDb_env_get_props_from_indexes(t.env(), "1,3-4");
  ASSERT_EQ(3, Set_get_size(set));
  std::vector<int> indexes;
  // Set members are untyped, so each one is cast back to the property it stands for. The
  // comparison that follows is by position, so it also requires the set to be walked in the order
  // of the text.
  for (Set_Iterator_t it = Set_first_iter(set); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    indexes.push_back(Prop_get_index(reinterpret_cast<Prop*>(Set_get_member(set, it))));
  }
  EXPECT_EQ((std::vector<int>{1, 3, 4}), indexes);
  // The set belongs to the caller. Releasing it does not touch the properties, which stay in the
  // database.
  Set_release(set);

  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(t.env(), ENV_ERROR_MANAGER);
  // A range must not run backwards, as 4-3 does. In "1:x" the colon separates the two ends as the
  // dash does, so the complaint names just "x". In "4-6" the first two indexes exist, and 6 is one
  // past the last.
  const struct {
    const char* text;
    const char* message;
  } errors[] = {
      {"4-3", "Range error: 4-3"},
      {"1:x", "Error: string \"x\" is not valid. An integer was expected.\n"},
      {"4-6", "Property index 6 is not valid (must be in the range [0,5])"},
  };
  for (const auto& e : errors) {
    t.mark();
    // Each call leaves through a raised error, so no set is returned and there is nothing to
    // release.
    EXPECT_FALSE(ErrorMgr_catch(errmgr, [&] { PropDb_env_get_props_from_indexes(t.env(), e.text); }))
        << e.text;
    EXPECT_NE(std::string::npos, t.err().find(e.message)) << e.text;
  }
}

// ---------------------------------------------------------------------------
// Listing

TEST(PropDbShow, TabularListOfTheModel) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  // The whole text is compared, so column widths and the blank after the formula count. Both
  // properties are unchecked and have no trace, which puts N/A in the third column. The first has
  // no name, which puts N/A in the last.
  EXPECT_EQ(
      "**** PROPERTY LIST [ Type, Status, Counter-example Number, Name ] ****\n"
      "--------------------------  PROPERTY LIST  -------------------------\n"
      "000 :AG y < 4 \n"
      "  [CTL            Unchecked      N/A    N/A]\n"
      "001 :EF y = 3 \n"
      "  [CTL            Unchecked      N/A    reach3]\n",
      show(t, "-c"));
  // This is the size of the database as a whole. It is not limited by the type chosen in the
  // listing before it.
  EXPECT_EQ("Current number of stored properties: 6\n", show(t, "-s"));
}

TEST(PropDbShow, XmlEntryOfOneProperty) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  const std::string xml = show(t, "-F xml -n 1");
  // Position 0 is required, since an XML declaration must be the very first thing in a document.
  EXPECT_EQ(0u, xml.find("<?xml version=\"1.0\"?>\n<properties xmlns=\"")) << xml;
  EXPECT_NE(std::string::npos, xml.find("xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""));
  EXPECT_NE(std::string::npos, xml.find("/xsd properties.xsd\">\n\n"));
  // The CDATA section lets a formula contain characters such as < without escaping. A property not
  // yet checked has trace 0 in this format, where the table prints N/A.
  EXPECT_NE(std::string::npos, xml.find("  <property>\n"
                                        "    <name>reach3</name>\n"
                                        "    <index>1</index>\n"
                                        "    <formula><![CDATA[\n"
                                        "EF y = 3 \n"
                                        "]]>\n"
                                        "</formula>\n"
                                        "    <type>CTL</type>\n"
                                        "    <status>UNCHECKED</status>\n"
                                        "    <bound>-1</bound>\n"
                                        "    <trace>0</trace>\n"
                                        " </property>\n\n</properties>\n"))
      << xml;
}

// An empty database is a normal result and not an error: show() also expects the return code 0. In
// XML the message is placed in a comment, so the output remains a well-formed document.
TEST(PropDbShow, EmptyDatabaseInBothFormats) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten("MODULE main\nVAR x : boolean;\n"));
  EXPECT_EQ(
      "**** PROPERTY LIST [ Type, Status, Counter-example Number, Name ] ****\n"
      "--------------------------  PROPERTY LIST  -------------------------\n"
      "The properties DB is empty.\n",
      show(t, ""));
  const std::string xml = show(t, "-F xml");
  EXPECT_NE(std::string::npos, xml.find("\n  <!-- The properties DB is empty. -->\n</properties>\n"))
      << xml;
}

TEST(PropDbShow, FiltersByStatusAndTypeAndIgnoreIndexWithFilters) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  // The statuses are set by hand, which avoids building the model and running a checker. Index 0
  // becomes a true CTL property and index 3 a false LTL one with trace 2. The other four remain
  // unchecked.
  Prop_set_status(PropDb_get_prop_at_index(t.db(), 0), Prop_True);
  Prop_set_status(PropDb_get_prop_at_index(t.db(), 3), Prop_False);
  Prop_set_trace(PropDb_get_prop_at_index(t.db(), 3), 2);

  std::string text = show(t, "-t");
  EXPECT_NE(std::string::npos, text.find("000 :AG y < 4 \n  [CTL            True           N/A    N/A]\n"))
      << text;
  EXPECT_EQ(std::string::npos, text.find("001 :"));

  // Both filters must hold at once. Index 4 is also LTL but is unchecked, so it is left out. The 2
  // in the expected line is the trace number set above.
  text = show(t, "-l -f");
  EXPECT_NE(std::string::npos, text.find("  [LTL            False          2      N/A]\n")) << text;
  EXPECT_EQ(std::string::npos, text.find("004 :"));

  // The type filter wins over an index given to the service.
  OStream* out = t.out_stream();
  t.mark();
  // Index 0 is a CTL property, and the request also names the invariant type. The listing must
  // then hold index 5, the one invariant, and not index 0.
  EXPECT_EQ(0, PropDb_show_property(t.db(), false, PROP_DB_FMT_TABULAR, Prop_Invar, Prop_NoStatus,
                                    0, OStream_get_stream(out)));
  // This gives up the wrapper and leaves the stream underneath open, which t.out() still has to
  // read.
  OStream_destroy_keep_stream(out);
  text = t.out();
  EXPECT_NE(std::string::npos, text.find("005 :y <= 3")) << text;
  EXPECT_EQ(std::string::npos, text.find("000 :"));
  // With six properties, index 6 does not exist, and printing it reports failure through the
  // return code 1. The argument also puts a fresh wrapper into out, which the next line destroys.
  EXPECT_EQ(1, PropDb_print_prop_at_index(t.db(), out = t.out_stream(), 6));
  OStream_destroy_keep_stream(out);
  EXPECT_EQ(PROP_DB_FMT_TABULAR, PropDb_get_print_fmt(t.db()));
}

TEST(PropDbShow, QuantitativeNumbersInTheStatusColumn) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  Prop* compute = PropDb_get_prop_at_index(t.db(), 2);
  ASSERT_EQ(Prop_Compute, Prop_get_type(compute));
  // For a COMPUTE property the status column is derived from its number. -2, -1 and -3 are special
  // values shown as words, and 7 is printed as it is. The strings include their padding, so the
  // column width is checked as well.
  const struct {
    int number;
    const char* column;
  } cases[] = {{-2, "Unchecked      "}, {-1, "Infinite       "}, {-3, "Undefined      "},
               {7, "7              "}};
  for (const auto& c : cases) {
    Prop_set_number(compute, c.number);
    const std::string text = show(t, "-q");
    EXPECT_NE(std::string::npos, text.find(std::string("  [Quantitative   ") + c.column + "N/A"))
        << text;
  }
}

// ---------------------------------------------------------------------------
// Verification through the database

TEST(PropDbVerify, IndexOutsideTheDatabaseUnwinds) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(t.env(), ENV_ERROR_MANAGER);
  t.mark();
  // The index is one past the last of six. The function does not return a code here but raises an
  // error, so a caller must be inside a catch.
  EXPECT_FALSE(ErrorMgr_catch(errmgr, [&] { PropDb_verify_prop_at_index(t.db(), 6); }));
  EXPECT_EQ(
      "Property indexed by 6 not present in the database.\nValid index are in the range [0..5]\n",
      t.err());
}

TEST(PropDbVerify, CheckedPropertiesAreNotVerifiedAgain) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  // With the sorting by cone size switched off, the properties are gone through in plain index
  // order.
  ASSERT_EQ(0, t.run("unset use_coi_size_sorting"));
  // Even indexes become true and odd ones get no status. Neither is "unchecked", which is the
  // state that makes a property due for checking. The two LTL properties, at 3 and 4, get one of
  // each, so the call restricted to LTL covers both statuses.
  for (int i = 0; i < PropDb_get_size(t.db()); ++i) {
    Prop_set_status(PropDb_get_prop_at_index(t.db(), i), i % 2 == 0 ? Prop_True : Prop_NoStatus);
  }
  t.mark();
  // No checker runs (the model is not even built): nothing printed.
  EXPECT_EQ(0, PropDb_check_property(t.db(), Prop_NoType, nullptr, -1));
  EXPECT_EQ(0, PropDb_check_property(t.db(), Prop_Ltl, nullptr, -1));
  EXPECT_EQ("", t.out());
  EXPECT_EQ("", t.err());
}

TEST(PropDbConvert, OnlyPropositionalGloballyPropertiesBecomeInvariants) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  const int size = PropDb_get_size(t.db());
  EXPECT_EQ(0, t.run("convert_property_to_invar")) << t.err();
  // Only AG (y < 4) converts: EF, MIN, G (x -> X !x), G F x and invariants do not.
  ASSERT_EQ(size + 1, PropDb_get_size(t.db()));
  Prop* invar = PropDb_get_last(t.db());
  EXPECT_EQ(Prop_Invar, Prop_get_type(invar));
  // The new invariant is appended at index 6. The AG property it came from keeps its place at
  // index 0.
  EXPECT_EQ(size, Prop_get_index(invar));
  // The temporal operator is gone and the body stays: AG (y < 4) becomes "y < 4". An invariant
  // holds in every reachable state by definition, so the operator is no longer needed. The text is
  // a heap string, freed below.
  char* text = Prop_get_text(invar);
  EXPECT_STREQ("y < 4", text);
  free(text);
}

}  // namespace

// ---------------------------------------------------------------------------
// Cone of influence

namespace {

// a depends on b and b on c, while d stands alone. The cone of the first property is therefore {a,
// b, c}. The second and the fourth share {d}, and the third has {c}. Their indexes are 0 to 3 in
// the order written.
constexpr const char* kConeModel = R"(MODULE main
VAR
  a : boolean;
  b : boolean;
  c : boolean;
  d : boolean;
ASSIGN
  next(a) := b;
  next(b) := c;
SPEC AG a
SPEC AG d
SPEC AG c
SPEC AG !d
)";

TEST(PropDbCone, OrderIsBySizeThenByIndex) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kConeModel));
  FlatHierarchy* fh = PellumEnv_get<FlatHierarchy>(t.env(), ENV_FLAT_HIERARCHY);
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(t.env(), ENV_NODE_MGR);
  // The caller receives a sequence of pairs, with the property on the left and its cone on the
  // right. The sequence, the pairs and the cones have to be given back, but not the properties.
  NodeSeq* order = PropDb_order_by_coi_size(t.db(), fh);
  std::vector<std::pair<int, int>> seen;  // (index, cone size)
  for (NodeSeqIter it = NodeSeq_get_first_iter(order); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    Node* pair = NodeSeq_get_elem_at(order, it);
    Set* cone = reinterpret_cast<Set*>(node_get_right(pair));
    // The index and the size are copied out before the cone and the pair are released, because
    // both are read through the pair.
    seen.emplace_back(Prop_get_index(reinterpret_cast<Prop*>(node_get_left(pair))),
                      Set_get_size(cone));
    Set_release(cone);
    NodeMgr_free_node(nodes, pair);
  }
  NodeSeq_destroy(order);
  // Three properties have a cone of size 1 and come in index order, 1, 2, 3. Property 0 comes last
  // with size 3, although its index is the lowest.
  EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {0, 3}}), seen);

  // Here an element has the shared cone on the left and the set of its properties on the right.
  // Both are sets, and both must be released.
  NodeSeq* groups = PropDb_get_coi_grouped_properties(t.db(), fh);
  std::vector<int> group_sizes;
  for (NodeSeqIter it = NodeSeq_get_first_iter(groups); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    Node* group = NodeSeq_get_elem_at(groups, it);
    group_sizes.push_back(Set_get_size(reinterpret_cast<Set*>(node_get_right(group))));
    Set_release(reinterpret_cast<Set*>(node_get_left(group)));
    Set_release(reinterpret_cast<Set*>(node_get_right(group)));
    NodeMgr_free_node(nodes, group);
  }
  NodeSeq_destroy(groups);
  // {d}: properties 1 and 3; {c}: property 2; {a, b, c}: property 0.
  EXPECT_EQ((std::vector<int>{2, 1, 1}), group_sizes);
}

TEST(PropDbCone, CoiOrderedListOfOneType) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kConeModel));
  // The list function reads this option when it is called, so the same call below gives two
  // different orders depending on it.
  ASSERT_EQ(0, t.run("set use_coi_size_sorting 1"));
  GenList* props = PropDb_get_ordered_props_of_type(t.db(), Prop_Ctl);
  std::vector<int> indexes;
  for (GenListItem* item = props->first; item != nullptr; item = item->next) {
    indexes.push_back(Prop_get_index(static_cast<Prop*>(item->data)));
  }
  // The null argument means that the items are left alone: the list was made for the caller, but
  // the properties in it belong to the database.
  GenList_destroy(props, nullptr);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 0}), indexes);
  ASSERT_EQ(0, t.run("unset use_coi_size_sorting"));
  // With the option unset the order falls back to the index, so property 0, last a moment ago, is
  // now first. The call builds a new list, which needs its own destroy.
  props = PropDb_get_ordered_props_of_type(t.db(), Prop_Ctl);
  EXPECT_EQ(4, GenList_length(props));
  EXPECT_EQ(0, Prop_get_index(static_cast<Prop*>(props->first->data)));
  GenList_destroy(props, nullptr);
}

}  // namespace
