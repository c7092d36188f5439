// The variable listing of show_vars and the cone-of-influence models of
// write_coi_model.
#include <gtest/gtest.h>

#include <string>

#include "checker/core/compile/writers/compileVarsList.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/utils/OStream.h"
#include "checker/tests/writers/WritersTestEnv.h"

namespace {

// Checks two kinds of text: the variable listing with its counts and bit total, and models cut
// down to what a property depends on. The listing tests go through show, which wraps a capture
// file in an OStream and returns what was printed; the grouped-model tests repeat the same steps
// by hand, and the per-property test reads back numbered files from a temporary base name. load
// must come first, since the writers work on the environment and hierarchy it sets up.
class VarsListTest : public WritersTestEnv {
protected:
  std::string show(bool total, bool defs, bool vars_only, bool state, bool frozen, bool input,
                   bool verbose) {
    CaptureFile file;
    OStream *stream = OStream_create(file.get());
    Compile_show_vars(env_, total, defs, vars_only, state, frozen, input, stream, verbose);
    // Flushing comes before take so that the text has reached the file, and the wrapper is then
    // dropped without the file, which take still reads.
    OStream_flush(stream);
    OStream_destroy_keep_stream(stream);
    return file.take();
  }
};

// Worked bit count: b takes 1, w 4, e 2 for three values and the long enumeration 3 for five,
// which makes 10 state bits; f has six values and takes 3, i takes 1, so the total is 14. The
// define d adds none.
const char *kVarsModel = "MODULE main\n"
                         "IVAR i : boolean;\n"
                         "VAR b : boolean; w : signed word[4]; e : {alpha, beta, gamma};\n"
                         "    long_enumeration_variable_name : {value_number_one, "
                         "value_number_two, value_number_three, value_number_four, "
                         "value_number_five};\n"
                         "FROZENVAR f : 0..5;\n"
                         "DEFINE d := b & i;\n";

TEST_F(VarsListTest, CountsListAndBits) {
  ASSERT_TRUE(load(kVarsModel));
  // With no kind selected, input, state and frozen variables are all listed, and the define is
  // left out.
  const std::string text = show(false, false, false, false, false, false, false);
  EXPECT_EQ(text, "Number of Input Variables: 1\n"
                  "    1: boolean\n"
                  "Number of State Variables: 4\n"
                  "    1: boolean\n"
                  "    1: signed word[4]\n"
                  "    1: {alpha, beta, gamma}\n"
                  "    1: {value_number_one, value_number_two, (other 3 values)}\n"
                  "Number of Frozen Variables: 1\n"
                  "    1: {0, 1, 2, 3, 4, 5}\n"
                  "  i : boolean\n"
                  "  b : boolean\n"
                  "  w : signed word[4]\n"
                  "  e : {alpha, beta, gamma}\n"
                  "  long_enumeration_variable_name : {value_number_one, (other 4 values)}\n"
                  "  f : {0, 1, 2, 3, 4, 5}\n"
                  "Number of bits: 14 (3 frozen, 1 input, 10 state)\n")
      << text;
}

TEST_F(VarsListTest, OptionsSelectWhatIsPrinted) {
  ASSERT_TRUE(load(kVarsModel));
  EXPECT_EQ(show(true, false, false, false, true, true, false),
            "Number of all selected variables: 2\n    1: boolean\n    1: {0, 1, 2, 3, 4, 5}\n");
  // vars_only leaves the list itself, without counts or bit total.
  EXPECT_EQ(show(false, false, true, false, false, true, false), "  i : boolean\n");
  const std::string verbose = show(false, false, true, true, false, false, true);
  EXPECT_NE(verbose.find("value_number_four, value_number_five}\n"), std::string::npos) << verbose;
  EXPECT_EQ(show(false, true, false, false, false, false, false), "  d : boolean\n");
}

TEST_F(VarsListTest, CoiModelsPerGroupOfProperties) {
  // next(b) reads a, so the cone of b is {a, b}, while a and c depend only on themselves. The two
  // properties on c share one cone, hence three files for four properties.
  ASSERT_TRUE(load("MODULE main\nVAR a : boolean; b : boolean; c : boolean;\n"
                   "ASSIGN next(a) := !a; next(b) := a; next(c) := c;\n"
                   "INVARSPEC a\nINVARSPEC c\nCTLSPEC AG b\nCTLSPEC AG c\n"));
  const std::string base = temp_name();
  ASSERT_TRUE(ErrorMgr_catch(errmgr_, [&] {
    Compile_write_properties_coi(env_, fh_, Prop_NoType, false, base.c_str());
  })) << err_text();
  // Three cones: {a}, {c}, {a, b}; each written to base.<n>.
  for (int i = 0; i < 3; ++i) {
    const std::string file = base + "." + std::to_string(i);
    files_.push_back(file);
    EXPECT_NE(read_file(file).find("MODULE main\n"), std::string::npos) << file;
  }
  files_.push_back(base + ".3");
  EXPECT_EQ(read_file(base + ".3"), "<missing>");
  // Only the CTL properties: two files, numbered from 0.
  const std::string ctl = temp_name();
  ASSERT_TRUE(ErrorMgr_catch(
      errmgr_, [&] { Compile_write_properties_coi(env_, fh_, Prop_Ctl, true, ctl.c_str()); }));
  files_.push_back(ctl + ".0");
  files_.push_back(ctl + ".1");
  files_.push_back(ctl + ".2");
  EXPECT_NE(read_file(ctl + ".0").find("COI:\n   {\n   "), std::string::npos);
  EXPECT_NE(read_file(ctl + ".1"), "<missing>");
  EXPECT_EQ(read_file(ctl + ".2"), "<missing>");
}

TEST_F(VarsListTest, RestrictedModelKeepsOnlyTheConesSymbols) {
  // da needs only a. Although next(b) reads a, nothing in the cone reads b, so b, its assignment
  // and dab all drop out.
  ASSERT_TRUE(load("MODULE main\nVAR a : boolean; b : boolean;\nDEFINE da := !a; dab := a & b;\n"
                   "ASSIGN next(a) := !a; next(b) := a;\nINVARSPEC da\n"));
  CaptureFile file;
  OStream* stream = OStream_create(file.get());
  ASSERT_TRUE(ErrorMgr_catch(errmgr_, [&] { Compile_write_grouped_coi_model(env_, fh_, Prop_Invar, stream); }))
      << err_text();
  OStream_flush(stream);
  OStream_destroy_keep_stream(stream);
  const std::string text = file.take();
  // The blank line right after the declaration is part of the match: it shows that nothing follows
  // a in the section.
  EXPECT_NE(text.find("VAR\na : boolean;\n\n"), std::string::npos) << text;
  EXPECT_NE(text.find("DEFINE\nda := !a;\n\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ASSIGN\nnext(a) := !a;\n\n"), std::string::npos) << text;
  EXPECT_NE(text.find("INVARSPEC\n da;\n"), std::string::npos) << text;
  for (const char* absent : {"b : boolean", "dab", "next(b)"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
  }
}

TEST_F(VarsListTest, GroupedModelWithoutMatchingProperty) {
  ASSERT_TRUE(load("MODULE main\nVAR a : boolean;\nASSIGN next(a) := !a;\nINVARSPEC a\n"));
  CaptureFile file;
  OStream *stream = OStream_create(file.get());
  ASSERT_TRUE(ErrorMgr_catch(
      errmgr_, [&] { Compile_write_grouped_coi_model(env_, fh_, Prop_Ltl, stream); }));
  OStream_flush(stream);
  OStream_destroy_keep_stream(stream);
  const std::string text = file.take();
  // The two headings follow each other directly, so no state variable was written between them;
  // the call still succeeds when no property has the requested type.
  EXPECT_NE(text.find("-- State variables from layer 'model'\n-- Frozen"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("SPEC"), std::string::npos) << text;
}

} // namespace
