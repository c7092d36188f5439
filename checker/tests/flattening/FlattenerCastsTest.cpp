// Casts, count and word constants: flattened forms evaluated back to
// constants, and the errors of operands of the wrong type or width.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/core/compile/flattening/Flattener.h"
#include "checker/tests/compile/FlattenTestEnv.h"

namespace {

// Runs short expressions through flattening and then constant evaluation, and compares the printed
// constant or the error text. SetUp flattens a small module first, since the expressions look up
// w, wide, s, n and b in its symbol table. Both tests are tables fed to eval, which turns each
// outcome into a string.
class FlattenerCastsTest : public FlattenTestEnv {
 protected:
  void SetUp() override {
    FlattenTestEnv::SetUp();
    // A fatal failure in SetUp makes googletest skip the test body, so no case runs against
    // missing declarations.
    ASSERT_EQ(flatten("MODULE main\nVAR w : unsigned word[4]; wide : unsigned word[32]; s : {on, off};\n"
                      "n : 0..3; b : boolean;\n"),
              0)
        << err_text();
  }

  Node* parse(const char* text) { return parse_expr(text); }

  // The constant value of the flattened text, or the error text.
  std::string eval(const char* text) {
    // Parsing happens outside the catch: just errors of flattening and evaluation become "error: "
    // strings.
    Node* expr = parse(text);
    Node* value = nullptr;
    if (!ErrorMgr_catch(errmgr_, [&] {
          value = Compile_eval_to_constant(symbols(), Compile_flatten_expr(symbols(), expr, nullptr), nullptr);
        })) {
      return "error: " + err_text();
    }
    // Null here means that evaluation finished without an error but found no constant, which is
    // kept apart from a reported error.
    return value == nullptr ? "<not constant>" : wff(value);
  }
};

TEST_F(FlattenerCastsTest, CastsAndConstantsEvaluate) {
  // swconst(-4, 3) sits on the lower limit of a signed 3-bit word, whose range is -4 to 3.
  // sizeof(w) is constant although w is a variable, because it depends on the type alone.
  struct Case {
    const char* text;
    const char* value;
  } cases[] = {
      {"toint(0ud4_10)", "10"},
      {"toint(swconst(-1, 4))", "-1"},
      {"toint(swconst(5, 4))", "5"},
      {"toint(TRUE) + toint(FALSE)", "1"},
      {"count(TRUE, FALSE, TRUE)", "2"},
      {"toint(bool(3))", "1"},
      {"toint(bool(0))", "0"},
      {"toint(bool(0ud1_1))", "1"},
      {"uwconst(5, 3)", "0ud3_5"},
      {"swconst(-4, 3)", "-0sd3_4"},
      {"sizeof(w)", "4"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.text), c.value) << c.text;
}

TEST_F(FlattenerCastsTest, BadOperandsAreReported) {
  // The first two values lie just past their ranges: 8 after 0 to 7 for unsigned, and 4 after -4
  // to 3 for signed. The variable n is an integer but not a constant, so it is refused as a width.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"uwconst(8, 3)", "value specifier of swconst/uwconst operator is not representable with provided width"},
      {"swconst(4, 3)", "value specifier of swconst/uwconst operator is not representable with provided width"},
      {"uwconst(1, n)", "width specifier of swconst/uwconst operator is not a constant"},
      {"uwconst(1, 0)", "width specifier is out of range [0, "},
      {"uwconst(b, 3)", "value specifier of swconst/uwconst operator is not an integer constant"},
      {"toint(wide)", "Invalid word to int cast. (Max word width is 32 for signed words, 31 for unsigned words): "},
      {"toint(s)", "Invalid integer cast (Expected word, boolean or integer expression): "},
      {"bool(s)", "Invalid boolean cast (Expected word1, boolean or integer expression): "},
      {"count(b, n)", "Expected boolean expressions in count operator: n"},
      {"extend(w, n)", "extend expression with non constant size specifier: n"},
      {"resize(w, n)", "resize expression with non constant size specifier: n"},
  };
  for (const Case& c : cases) {
    const std::string result = eval(c.text);
    // The message is searched for as a part of the text, so the table can stop before details such
    // as the upper width limit.
    EXPECT_NE(result.find(c.message), std::string::npos) << c.text << " gave " << result;
  }
}

}  // namespace
