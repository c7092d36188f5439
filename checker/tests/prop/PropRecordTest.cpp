// The property record: the kind and status tables, the print methods and
// formats, the number texts, type checks, the conversion into invariants and
// the internal errors of codes outside the tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prop/McResult.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/OStream.h"
#include "checker/tests/prop/PropTestEnv.h"

using prop_test::PropTestEnv;

namespace {

// Checks single property records against texts and codes written out in full, so a change of one
// blank in a printed form fails a test. Tests that need a formula flatten kModel, build a record
// with parse and capture its output through printed. Such records belong to the test, which
// destroys them itself; the context test instead reads properties held by the database. Tests of
// codes outside the tables run in child processes, since the code under test ends the process
// there.
constexpr const char* kModel = R"(MODULE main
VAR
  x : boolean;
  p : boolean;
  counter_with_a_long_name : 0..7;
  a_variable_whose_name_has_36_letters : 0..20;
ASSIGN
  init(x) := FALSE;
  next(x) := !x;
)";

SymbTable* st_of(PropTestEnv& t) { return PellumEnv_get<SymbTable>(t.env(), ENV_SYMB_TABLE); }

// A property parsed from text (not stored in the database).
Prop* parse(PropTestEnv& t, const char* text, PropType type) {
  // EXPECT is used because the ASSERT macros need a function returning void. After a failure the
  // null pointer still goes back to the caller.
  Prop* p = Prop_create_from_string(t.env(), text, type);
  EXPECT_NE(nullptr, p) << text << t.err();
  return p;
}

// What a print call writes.
template <class F> std::string printed(PropTestEnv& t, F&& print) {
  // The stream is a fresh wrapper on the captured file. mark() drops earlier output, so the
  // returned text holds just what this call of print wrote.
  OStream* out = t.out_stream();
  t.mark();
  print(out);
  // Destroys the wrapper but leaves the captured file open, because the environment goes on using
  // it for later runs and prints.
  OStream_destroy_keep_stream(out);
  return t.out();
}

TEST(PropTables, KindsAndStatuses) {
  // Holds the kinds that have an entry in all three conversions. The blank at the end of each
  // prefix is part of the expected value.
  const struct {
    PropType type;
    const char* text;
    const char* prefix;
    int node_type;
  } kinds[] = {{Prop_Ctl, "CTL", "CTLWFF ", SPEC},
               {Prop_Ltl, "LTL", "LTLWFF ", LTLSPEC},
               {Prop_Psl, "PSL", "PSLWFF ", PSLSPEC},
               {Prop_Invar, "Invar", "NEXTWFF ", INVARSPEC},
               {Prop_Compute, "Quantitative", "COMPWFF ", COMPUTE}};
  for (const auto& k : kinds) {
    EXPECT_STREQ(k.text, PropType_to_string(k.type));
    EXPECT_STREQ(k.prefix, PropType_to_parsing_string(k.type));
    EXPECT_EQ(k.node_type, PropType_to_node_type(k.type));
  }
  // Prop_NoType and Prop_CompId stay out of the loop because they have entries in some conversions
  // only: the first has no node type, the second neither a text nor a node type. Those gaps are
  // covered by the death tests below.
  EXPECT_STREQ("NoType", PropType_to_string(Prop_NoType));
  EXPECT_STREQ("SIMPWFF ", PropType_to_parsing_string(Prop_NoType));
  EXPECT_STREQ("COMPID ", PropType_to_parsing_string(Prop_CompId));

  // The XML text is not just the upper-case form of the plain one: NoStatus becomes UNKNOWN. Both
  // columns are therefore spelled out.
  const struct {
    PropStatus status;
    const char* text;
    const char* xml;
  } statuses[] = {{Prop_NoStatus, "NoStatus", "UNKNOWN"},
                  {Prop_Unchecked, "Unchecked", "UNCHECKED"},
                  {Prop_True, "True", "TRUE"},
                  {Prop_False, "False", "FALSE"},
                  {Prop_Number, "Number", "NUMBER"}};
  PropTestEnv t;
  Prop* p = Prop_create(t.env());
  for (const auto& s : statuses) {
    // One record takes each status in turn. The plain text is read back through the record, the
    // XML text straight from the code.
    Prop_set_status(p, s.status);
    EXPECT_STREQ(s.text, Prop_get_status_as_string(p));
    EXPECT_STREQ(s.xml, PropStatus_to_xml_string(s.status));
  }
  Prop_destroy(p);
}

TEST(PropTables, CreationDefaults) {
  PropTestEnv t;
  // The two ways of creating a record differ in their defaults: Prop_create gives index 0 and
  // NoStatus, Prop_create_with_type gives index -1 and Unchecked.
  Prop* plain = Prop_create(t.env());
  EXPECT_EQ(0, Prop_get_index(plain));
  EXPECT_EQ(Prop_NoStatus, Prop_get_status(plain));
  EXPECT_EQ(Prop_NoType, Prop_get_type(plain));
  // -2 is the number code that prints as "Unchecked", see NumberTexts.
  EXPECT_EQ(-2, Prop_get_number(plain));
  EXPECT_EQ(0, Prop_get_trace(plain));
  EXPECT_TRUE(Set_is_empty(Prop_get_cone(plain)));
  EXPECT_EQ(nullptr, Prop_get_bdd_fsm(plain));
  // A null expression is accepted at creation, which lets a test build a typed record without any
  // model.
  Prop* typed = Prop_create_with_type(t.env(), nullptr, Prop_Ltl);
  EXPECT_EQ(-1, Prop_get_index(typed));
  EXPECT_EQ(Prop_Unchecked, Prop_get_status(typed));
  EXPECT_EQ(Prop_Ltl, Prop_get_type(typed));
  Prop_destroy(plain);
  Prop_destroy(typed);
}

using PropDeath = ::testing::Test;

// EXPECT_EXIT runs its statement in a child process, which must end with code 4 and write the
// message to stderr. The test process itself goes on to the next case.
TEST(PropDeath, CodesOutsideTheTablesAreInternalErrors) {
  EXPECT_EXIT(PropType_to_string(999), ::testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(PropType_to_node_type(Prop_NoType), ::testing::ExitedWithCode(4),
              "reached invalid code");
  EXPECT_EXIT(PropStatus_to_xml_string(9), ::testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(
      {
        PropType_to_string(Prop_CompId);
      },
      ::testing::ExitedWithCode(4), "reached invalid code");
}

TEST(PropDeath, CompIdPrintsItsNoticeFirst) {
  PropTestEnv t;
  Prop* p = Prop_create(t.env());
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        PropType_to_node_type(Prop_CompId);
      },
      ::testing::ExitedWithCode(4), "");
  Prop_set_index(p, 1);
  // Method 7 has to reach the internal error even with a null stream. A crash on the stream would
  // end the child by a signal instead of exit code 4, and the test would fail.
  EXPECT_EXIT(Prop_print(p, nullptr, 7), ::testing::ExitedWithCode(4), "reached invalid code");
  Prop_destroy(p);
}

// ---------------------------------------------------------------------------
// Printing

TEST(PropPrint, MethodsOfThePrintOption) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  Prop* p = parse(t, "AG (x | p)", Prop_Ctl);
  // Captures p by reference, so the changes of index and name further down show in later calls.
  const auto with = [&](int method) {
    return printed(t, [&](OStream* out) { Prop_print(p, out, method); });
  };
  // The full form ends with a blank and the truncated form does not; the later expectations tell
  // the two apart by it.
  EXPECT_EQ("AG (x | p) ", with(PROP_PRINT_FMT_FORMULA));
  EXPECT_EQ("AG (x | p)", with(PROP_PRINT_FMT_FORMULA_TRUNC));
  // Index 0 from Prop_create_from_string; unnamed: the name method falls
  // back to the index.
  EXPECT_EQ("[0] ", with(PROP_PRINT_FMT_INDEX));
  EXPECT_EQ("[0] ", with(PROP_PRINT_FMT_NAME));
  // With index -1 there is nothing to show for the index either, so both methods fall back once
  // more, to the formula without the final blank. The chain is name, then index, then formula.
  Prop_set_index(p, -1);
  EXPECT_EQ("AG (x | p)", with(PROP_PRINT_FMT_INDEX));
  EXPECT_EQ("AG (x | p)", with(PROP_PRINT_FMT_NAME));
  Node* name = nullptr;
  // The parser hands back the identifier under a wrapping node, so its left child is what gets
  // joined with the empty context to form the name.
  ASSERT_EQ(0, Parser_read_compid_from_string(t.env(), "myprop", &name));
  Prop_set_name(p, Compile_join_context(t.env(), nullptr, node_get_left(name)));
  EXPECT_EQ("'myprop'", with(PROP_PRINT_FMT_NAME));
  Prop_destroy(p);
}

TEST(PropPrint, TruncationAtFortyCharacters) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  // 40 characters print whole; 41 print the first 40 and " [...]".
  const std::string forty = "a_variable_whose_name_has_36_letters = 1";
  // The variable name has 36 characters and " = 1" adds 4, which makes 40. The extra digit of 12
  // makes 41, so the shortened text ends in "= 1 [...]".
  const std::string forty_one = "a_variable_whose_name_has_36_letters = 12";
  // Guards the test data: if the variable were renamed, the lengths would no longer sit on both
  // sides of the limit.
  ASSERT_EQ(40u, forty.size());
  ASSERT_EQ(41u, forty_one.size());
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {{forty, forty}, {forty_one, forty_one.substr(0, 40) + " [...]"}};
  for (const auto& c : cases) {
    Prop* p = parse(t, c.text.c_str(), Prop_Invar);
    EXPECT_EQ(c.expected, printed(t, [&](OStream* out) { Prop_print(p, out, 1); })) << c.text;
    Prop_destroy(p);
  }
}

TEST(PropPrint, ContextIsPrintedAfterTheFormula) {
  PropTestEnv t;
  ASSERT_TRUE(t.read_model(R"(MODULE m(a)
VAR v : boolean;
MODULE main
VAR x : boolean;
    inst : m(x);
INVARSPEC inst.v | x
)"));
  ASSERT_EQ(0, t.run("flatten_hierarchy")) << t.err();
  // v is declared in module m, so the formula needs the context inst to name it. A result of -1
  // means the text could not be added.
  ASSERT_NE(-1, PropDb_prop_parse_and_add(t.db(), st_of(t), "AG v IN inst", Prop_Ctl, nullptr))
      << t.err();
  // The property stays in the database, so the test does not destroy it as it does those from
  // parse.
  Prop* p = PropDb_get_last(t.db());
  EXPECT_EQ("AG v IN inst", printed(t, [&](OStream* out) { Prop_print(p, out, 0); }));
  // The truncated form drops the blank after the formula, and the context follows at once, hence
  // "vIN". The full form above keeps the two apart.
  EXPECT_EQ("AG vIN inst", printed(t, [&](OStream* out) { Prop_print(p, out, 1); }));
  // The context text is allocated for the caller, who must free it, also when it is the fixed word
  // "Main".
  char* context = Prop_get_context_text(p);
  EXPECT_STREQ("inst", context);
  free(context);
  // Index 0 is the INVARSPEC of the model. It was written in main without a context of its own and
  // reads "Main".
  context = Prop_get_context_text(PropDb_get_prop_at_index(t.db(), 0));
  EXPECT_STREQ("Main", context);
  free(context);
}

TEST(PropPrint, TabularAndXmlEntries) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  Prop* p = parse(t, "x", Prop_Invar);
  Prop_set_index(p, 5);
  // The index is padded to three digits, 5 giving "005". No trace is set yet, so its column reads
  // N/A; after the trace is set to 3 below, the same column shows the number.
  EXPECT_EQ("005 :x \n  [Invar          NoStatus       N/A    N/A]\n",
            printed(t, [&](OStream* out) { Prop_print_db(p, out, PROP_DB_FMT_TABULAR); }));
  Prop_set_trace(p, 3);
  Prop_set_status(p, Prop_False);
  EXPECT_EQ("005 :x \n  [Invar          False          3      N/A]\n",
            printed(t, [&](OStream* out) { Prop_print_db(p, out, PROP_DB_FMT_TABULAR); }));
  // The formula sits in a CDATA section, where operators such as & and < need no escaping. An
  // unnamed property still gets an empty name element, and the closing tag is indented by a single
  // blank.
  EXPECT_EQ(
      "  <property>\n    <name></name>\n    <index>5</index>\n    <formula><![CDATA[\nx \n]]>\n"
      "</formula>\n    <type>Invar</type>\n    <status>FALSE</status>\n    <bound>-1</bound>\n"
      "    <trace>3</trace>\n </property>\n\n",
      printed(t, [&](OStream* out) { Prop_print_db(p, out, PROP_DB_FMT_XML); }));
  EXPECT_EQ("x ", printed(t, [&](OStream* out) { Prop_print_in_format(p, out, 0); }));
  EXPECT_EQ("x", printed(t, [&](OStream* out) { Prop_print_in_format(p, out, 1); }));
  Prop_destroy(p);
}

TEST(PropPrint, ResultLineHeaders) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  Prop* p = parse(t, "x", Prop_Invar);
  // Style 0 shows the formula, style 2 the index in brackets. The index is 0 because the record
  // comes from a parsed text.
  EXPECT_EQ("invariant x ", printed(t, [&](OStream* out) { Mc_print_invariant_header(out, p, 0); }));
  EXPECT_EQ("the result of [0] ",
            printed(t, [&](OStream* out) { Mc_print_compute_header(out, p, 2); }));
  Prop_destroy(p);
}

TEST(PropPrint, NumberTexts) {
  PropTestEnv t;
  Prop* p = Prop_create(t.env());
  // Only -1, -2 and -3 stand for words. Another negative value such as -7 prints as a plain
  // number.
  const struct {
    int number;
    const char* text;
  } cases[] = {{-2, "Unchecked"}, {-1, "Infinite"}, {-3, "Undefined"}, {0, "0"}, {-7, "-7"},
               {123456, "123456"}};
  for (const auto& c : cases) {
    Prop_set_number(p, c.number);
    // Each call returns an allocated text that the caller frees.
    char* text = Prop_get_number_as_string(p);
    EXPECT_STREQ(c.text, text);
    free(text);
  }
  // The two setters store the same codes as the table above, -1 and -3.
  Prop_set_number_infinite(p);
  EXPECT_EQ(-1, Prop_get_number(p));
  Prop_set_number_undefined(p);
  EXPECT_EQ(-3, Prop_get_number(p));
  Prop_destroy(p);
}

// ---------------------------------------------------------------------------
// Types, parsing, conversion

TEST(PropType, CheckTypeMessages) {
  PropTestEnv t;
  Prop* p = Prop_create_with_type(t.env(), nullptr, Prop_Ltl);
  // Clears the error text so that the first read can be compared with the empty string. Each err()
  // consumes what it returns, so every later comparison sees one message.
  t.mark();
  EXPECT_EQ(0, Prop_check_type(p, Prop_Ltl));
  EXPECT_EQ("", t.err());
  EXPECT_EQ(1, Prop_check_type(p, Prop_Invar));
  EXPECT_EQ("Error: specified property type is LTL, but type Invar was expected.\n", t.err());
  // A type without a name is reported by its number. Prop_check_type has to survive this, whereas
  // PropType_to_string ends the process on an unknown code.
  EXPECT_EQ(1, Prop_check_type(p, 42));
  EXPECT_EQ("Error: specified property type is LTL, but a different type (42) was expected.\n",
            t.err());
  Prop_destroy(p);
}

TEST(PropType, ParsingFromText) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  Prop* p = parse(t, "G x", Prop_Ltl);
  EXPECT_EQ(Prop_Ltl, Prop_get_type(p));
  EXPECT_EQ(0, Prop_get_index(p));
  EXPECT_EQ(Prop_NoStatus, Prop_get_status(p));
  // The expression is wrapped in a CONTEXT node although the text has no IN part, so code that
  // reads it must step to the right child for the formula.
  EXPECT_EQ(CONTEXT, node_get_type(Prop_get_expr(p)));
  Prop_destroy(p);
  t.mark();
  EXPECT_EQ(nullptr, Prop_create_from_string(t.env(), "AG (", Prop_Ctl));
  // The message is searched for instead of compared whole, so other parser output may stand around
  // it.
  EXPECT_NE(std::string::npos, t.err().find("Parsing error: expected an \"CTL\" expression.\n"));
  // An unsupported type is an ordinary failure here: a null result and a message, not the internal
  // error.
  EXPECT_EQ(nullptr, Prop_create_from_string(t.env(), "x", 300));
  EXPECT_EQ("Required to parse a property of unsupported type.\n", t.err());
}

TEST(PropType, ConversionToInvariant) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  // A conversion exists for a single outer AG or G over an operand without temporal operators;
  // next() in the operand is allowed. A second operator, as in AG EF p, prevents it, and a
  // property that already is an invariant gives null too.
  const struct {
    const char* text;
    PropType type;
    const char* invariant;  // nullptr: no conversion
  } cases[] = {
      {"AG (counter_with_a_long_name = 1)", Prop_Ctl, "counter_with_a_long_name = 1"},
      {"AG EF p", Prop_Ctl, nullptr},
      {"EF p", Prop_Ctl, nullptr},
      {"G (x -> next(p))", Prop_Ltl, "(x -> next(p))"},
      {"G F p", Prop_Ltl, nullptr},
      {"F p", Prop_Ltl, nullptr},
      {"x & p", Prop_Invar, nullptr},
      {"always p", Prop_Psl, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Prop* p = parse(t, c.text, c.type);
    Prop* invar = Prop_convert_to_invar(p);
    if (c.invariant == nullptr) {
      EXPECT_EQ(nullptr, invar);
    } else {
      ASSERT_NE(nullptr, invar);
      EXPECT_EQ(Prop_Invar, Prop_get_type(invar));
      EXPECT_EQ(-1, Prop_get_index(invar));
      EXPECT_EQ(Prop_Unchecked, Prop_get_status(invar));
      // Both expressions have the shape CONTEXT(context, formula). For AG (c = 1) the right child
      // is the AG node and its left child is c = 1, which must be the right child of the
      // invariant.
      Node* expr = Prop_get_expr(invar);
      ASSERT_EQ(CONTEXT, node_get_type(expr));
      EXPECT_EQ(nullptr, node_get_left(expr));
      // Hash-consed: the same node as the operand of the source formula.
      EXPECT_EQ(node_get_left(node_get_right(Prop_get_expr(p))), node_get_right(expr));
      char* text = Prop_get_text(invar);
      EXPECT_STREQ(c.invariant, text);
      free(text);
      // The invariant is a record of its own and is destroyed apart from its source.
      Prop_destroy(invar);
    }
    Prop_destroy(p);
  }
}

TEST(PropType, CopyKeepsEveryField) {
  PropTestEnv t;
  ASSERT_TRUE(t.flatten(kModel));
  Prop* p = parse(t, "F p", Prop_Ltl);
  // The values 4, 2 and 9 differ from each other and from the defaults, so a field that is skipped
  // or mixed up in the copy shows.
  Prop_set_index(p, 4);
  Prop_set_status(p, Prop_False);
  Prop_set_trace(p, 2);
  Prop_set_number(p, 9);
  Prop* copy = Prop_copy(p);
  EXPECT_EQ(4, Prop_get_index(copy));
  EXPECT_EQ(Prop_False, Prop_get_status(copy));
  EXPECT_EQ(2, Prop_get_trace(copy));
  EXPECT_EQ(9, Prop_get_number(copy));
  // The expression is compared by pointer: both records refer to the same node.
  EXPECT_EQ(Prop_get_expr(p), Prop_get_expr(copy));
  EXPECT_EQ(Prop_Ltl, Prop_get_type(copy));
  // The source goes first, so the last read shows that the copy does not depend on it.
  Prop_destroy(p);
  EXPECT_STREQ("LTL", Prop_get_type_as_string(copy));
  Prop_destroy(copy);
}

}  // namespace
