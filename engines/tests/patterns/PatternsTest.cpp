// Property patterns: the LTL translation of each pattern kind, the verdicts
// of the translations against hand-written formulas, the type errors and
// the refusals that leave the property database unchanged, and the printed
// forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/OStream.h"
#include "engines/core/patterns/Patterns.h"
#include "engines/tests/EnginesShell.h"

namespace {

// The counter c runs 0, 1, 2, 3, 0 and so on, so after the first state p is true at c = 2 and 3, q
// at c = 1, e1 at c = 0 and e2 at c = 2. The booleans have no init, so each is free in the first
// state. That matters for verdicts: "G (q -> X p)" holds along the cycle but fails when q starts
// true, because p is false at c = 1.
const char* kDecls = R"(MODULE main
VAR p : boolean; q : boolean; e1 : boolean; e2 : boolean; c : 0..3;
ASSIGN init(c) := 0; next(c) := case c < 3 : c + 1; TRUE : 0; esac;
  next(p) := c = 1 | c = 2; next(q) := c = 0;
  next(e1) := c = 3; next(e2) := c = 1;
)";

// Only the space character is dropped, so "X (p & X p)" becomes "X(p&Xp)". Parentheses stay, and a
// translation that groups its operands differently still fails the comparison.
std::string without_blanks(const std::string& s) {
  std::string r;
  for (char ch : s)
    if (ch != ' ') r += ch;
  return r;
}

struct TranslationCase {
  const char* pattern;
  const char* ltl;  // the translation (compared without blanks)
};

// Numeric bounds count steps: (2, 3) becomes two X around "p & X p", covering steps 2 and 3. An
// upper bound below the lower one leaves the lower step alone, so (3, 2) gives just step 3. With
// event bounds the window opens at the first e1, and the "G !e1" branch accepts a run where e1
// does not come. Without delays p is not required at a later e2 state; with DELAY_EVENT(e2, 1) it
// must hold there and one step beyond.
const TranslationCase kTranslations[] = {
    {"INITIALLY_HOLDS(p, 0, 0)", "p"},
    {"INITIALLY_HOLDS(p, 2, 3)", "X (X (p & X p))"},
    {"INITIALLY_HOLDS(p, 3, 2)", "X (X (X p))"},
    {"INITIALLY_OCCURS(p, 1, 3)", "X (p | X (p | X p))"},
    {"INITIALLY_HOLDS_AFTER(p, q, 0, 1)", "(q -> (p & X p))"},
    {"INITIALLY_OCCURS_AFTER(p, q, 1, 1)", "(q -> X p)"},
    {"ALWAYS_HOLDS_AFTER(p, q, 1, 1)", "G (q -> X p)"},
    {"ALWAYS_OCCURS_AFTER(p, q, 0, 1)", "G (q -> (p | X p))"},
    {"ALWAYS_HOLDS_AFTER(p, q, e1, e2)", "G (q -> ((!e1 U (e1 & (p & (((p & !e2) U e2) | G (p & !e2))))) | G !e1))"},
    {"ALWAYS_OCCURS_AFTER(p, q, e1, e2)",
     "G (q -> ((!e1 U (e1 & (p | (((!p & !e2) U e2) | G (!p & !e2))))) | G !e1))"},
    {"ALWAYS_HOLDS_AFTER(p, q, DELAY_EVENT(e1, 1), DELAY_EVENT(e2, 1))",
     "G (q -> ((!e1 U (e1 & X (p & ((p U (e2 & (p & X p))) | G p)))) | G !e1))"},
};

// Each pattern compiles to the expected formula; its BDD verdict is the
// verdict of that formula written as an LTLSPEC.
TEST(Patterns, TranslationsAndTheirVerdicts) {
  for (const TranslationCase& c : kTranslations) {
    EnginesShell m;
    // The model declares no other property, so the compiled pattern is the sole entry and has
    // index 0 in the calls below.
    std::string model = std::string(kDecls) + "DEFINE_PROPERTY pat := " + c.pattern + "\n";
    ASSERT_TRUE(m.read_model(model)) << c.pattern << m.err();
    ASSERT_EQ(0, m.run("flatten_hierarchy")) << m.err();
    ASSERT_EQ(0, m.run("compile_patterns")) << c.pattern << m.err();
    // The database is fetched after compile_patterns because a successful compilation leaves a
    // PatternPropDb in the environment, which the static_cast below relies on.
    PropDb* db = PellumEnv_get<PropDb>(m.env(), ENV_PROP_DB);
    ASSERT_EQ(1, PropDb_get_size(db)) << c.pattern;
    auto* pp = dynamic_cast<PatternProp*>(PropDb_get_prop_at_index(db, 0));
    ASSERT_NE(nullptr, pp);
    EXPECT_TRUE(PatternPropDb_is_pattern(static_cast<PatternPropDb*>(db), 0));
    EXPECT_EQ(Prop_Ltl, Prop_get_type(pp));
    ASSERT_EQ(0, m.run("show_property")) << m.err();
    const std::string listing = m.out();
    // Four blanks and a colon begin the line with the translation. The header line "000 :" has a
    // single blank before its colon and does not match, so the formula starts 5 characters after
    // this position and ends at the newline.
    const size_t at = listing.find("    :");
    ASSERT_NE(std::string::npos, at) << listing;
    EXPECT_EQ(without_blanks(c.ltl), without_blanks(listing.substr(at + 5, listing.find('\n', at) - at - 5))) << c.pattern;
    EXPECT_NE(std::string::npos, listing.find(std::string("000 :") + c.pattern)) << listing;
    // The same formula by hand, checked side by side.
    ASSERT_EQ(0, m.run("encode_variables")) << m.err();
    ASSERT_EQ(0, m.run("build_model")) << m.err();
    ASSERT_EQ(0, m.run("check_ltlspec -n 0")) << m.err();
    const std::string pattern_verdict = m.out().find(" is true") != std::string::npos ? "true" : "false";
    // A second shell reads the declarations without the DEFINE_PROPERTY, so the expected verdict
    // comes from the plain formula and owes nothing to the pattern compilation.
    EnginesShell h;
    ASSERT_TRUE(h.build_model(kDecls));
    ASSERT_EQ(0, h.run("check_ltlspec -p \"" + std::string(c.ltl) + "\"")) << c.pattern << h.err();
    EXPECT_EQ(pattern_verdict, h.out().find(" is true") != std::string::npos ? "true" : "false") << c.pattern;
  }
}

TEST(Patterns, IllTypedPatternsLeaveTheDatabaseAlone) {
  EnginesShell m;
  // The LTLSPEC puts one property in the database beforehand, so a size of 1 afterwards shows that
  // nothing was added or lost. The well typed pattern "good" stands beside "bad" to show that one
  // type error keeps both out.
  ASSERT_TRUE(m.read_model(std::string(kDecls) + "LTLSPEC G F p\n" +
                           "DEFINE_PROPERTY bad := INITIALLY_HOLDS(c, 1, 2)\n"
                           "DEFINE_PROPERTY good := INITIALLY_HOLDS(p, 1, 2)\n"));
  ASSERT_EQ(0, m.run("flatten_hierarchy")) << m.err();
  // A type error is reported on the error stream only; the command still returns 0, unlike the
  // refusal of delayed events in the next test.
  ASSERT_EQ(0, m.run("compile_patterns")) << m.err();
  const std::string err = m.err();
  EXPECT_NE(std::string::npos, err.find("illegal operand types of: INITIALLY_HOLDS\" : integer , integer and integer"))
      << err;
  EXPECT_NE(std::string::npos,
            err.find("Pattern \"INITIALLY_HOLDS(c, 1, 2)\" is not well typed.\nFailing to compile the property "
                     "patterns.\n"))
      << err;
  PropDb* db = PellumEnv_get<PropDb>(m.env(), ENV_PROP_DB);
  EXPECT_EQ(1, PropDb_get_size(db));
  // The null cast shows that the ordinary database is still in place, not a pattern database with
  // the same contents.
  EXPECT_EQ(nullptr, dynamic_cast<PatternPropDb*>(db));
}

TEST(Patterns, DelayedEventsOfAlwaysOccursAreRefused) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model(std::string(kDecls) + "LTLSPEC G F p\n" +
                           "DEFINE_PROPERTY d := ALWAYS_OCCURS_AFTER(p, q, DELAY_EVENT(e1, 1), DELAY_EVENT(e2, 2))\n"));
  ASSERT_EQ(0, m.run("flatten_hierarchy")) << m.err();
  // Here the command itself fails, although the pattern is well formed. ALWAYS_HOLDS_AFTER accepts
  // the same delayed events, as the test after this one shows.
  EXPECT_NE(0, m.run("compile_patterns"));
  EXPECT_NE(std::string::npos,
            m.err().find("ALWAYS_OCCURS_AFTER pattern with delayed events DC(E,t) are not yet supported"))
      << m.err();
  EXPECT_EQ(1, PropDb_get_size(PellumEnv_get<PropDb>(m.env(), ENV_PROP_DB)));
}

// A second compilation keeps the first one's patterns as ordinary copies
// and adds the patterns again; the short and tabular forms.
TEST(Patterns, CompilingTwiceAndPrintedForms) {
  EnginesShell m;
  ASSERT_TRUE(m.read_model(std::string(kDecls) + "LTLSPEC G F p\n" +
                           "DEFINE_PROPERTY pat := ALWAYS_HOLDS_AFTER(p, q, DELAY_EVENT(e1, 1), DELAY_EVENT(e2, 2))\n"));
  ASSERT_EQ(0, m.run("flatten_hierarchy")) << m.err();
  ASSERT_EQ(0, m.run("compile_patterns")) << m.err();
  ASSERT_EQ(0, m.run("compile_patterns")) << m.err();
  auto* db = dynamic_cast<PatternPropDb*>(PellumEnv_get<PropDb>(m.env(), ENV_PROP_DB));
  ASSERT_NE(nullptr, db);
  // Index 0 is the LTLSPEC, 1 the copy kept from the first compilation and 2 the pattern added by
  // the second. Only the last still counts as a pattern.
  ASSERT_EQ(3, PropDb_get_size(db));
  EXPECT_FALSE(PatternPropDb_is_pattern(db, 0));
  EXPECT_FALSE(PatternPropDb_is_pattern(db, 1));
  EXPECT_TRUE(PatternPropDb_is_pattern(db, 2));
  // An index outside the database is answered with false.
  EXPECT_FALSE(PatternPropDb_is_pattern(db, -1));
  EXPECT_EQ(ALWAYS_HOLDS_AFTER,
            PatternProp_get_pattern_type(static_cast<PatternProp*>(PropDb_get_prop_at_index(db, 2))));
  ASSERT_EQ(0, m.run("show_property -n 2")) << m.err();
  EXPECT_NE(std::string::npos,
            m.out().find("002 :ALWAYS_HOLDS_AFTER(p, q, DELAY_EVENT(e1, 1), DELAY_EVENT(e2, 2))\n    :"))
      << m.out();
  EXPECT_NE(std::string::npos, m.out().find("[LTL            Unchecked      N/A    pat]")) << m.out();
  OStream* out = StreamMgr_get_output_ostream(PellumEnv_get<StreamMgr>(m.env(), ENV_STREAM_MANAGER));
  // Prop_print is called directly here, not through a shell command. The mark separates its text
  // from the earlier listing, which the exact comparison below needs, and the flush comes before
  // the output is read.
  m.mark();
  Prop_print(PropDb_get_prop_at_index(db, 2), out, PROP_PRINT_FMT_FORMULA_TRUNC);
  OStream_flush(out);
  EXPECT_EQ("ALWAYS_HOLDS_AFTER( [...] )", m.out());
  EXPECT_NE(0, m.run("show_property -F xml"));
  EXPECT_NE(std::string::npos, m.err().find("Dump in XML not yet implemented")) << m.err();
}

}  // namespace
