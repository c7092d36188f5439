// Flattening of expressions written in a module context: dotted names,
// formal parameters, defines kept or expanded, array indices, and the errors
// of undefined names, recursive defines and out-of-range indices.
#include <gtest/gtest.h>

#include <string>

#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/parser/parser.h"
#include "checker/tests/compile/CompileTestEnv.h"

namespace {

// Flattens parsed expressions against a symbol table filled by hand and compares the printed
// result or the error. SetUp declares top-level names and an instance m with a variable, a
// parameter and defines; the tests then flatten text either at top level, with a null context, or
// inside m. The defines r and u can be declared without trouble, and their errors appear when they
// are flattened. Failures are caught through ErrorMgr_catch, so one test can go on to its next
// case.
class FlattenerTest : public CompileTestEnv {
 protected:
  void SetUp() override {
    CompileTestEnv::SetUp();
    SymbType* boolean_type = SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr);
    bool_var("x");
    SymbLayer_declare_state_var(layer_, dot(nullptr, atom("i")), SymbType_create(env_, SYMB_TYPE_INTEGER, nullptr));
    // a : array 0..3 of boolean, its elements declared one by one.
    Node* a = dot(nullptr, atom("a"));
    // The array entry holds the range 0 to 3 that an index is checked against, while the elements
    // declared below are the variables that a[2] and the like come down to.
    SymbLayer_declare_variable_array(layer_, a, SymbType_create_array(boolean_type, 0, 3));
    for (int k = 0; k <= 3; ++k) {
      SymbLayer_declare_state_var(layer_, op(ARRAY, a, num(k)), SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr));
    }
    // Instance m with a variable y, a formal parameter p bound to x, and
    // defines d := y & p, e := d | y (both in context m), r := r & x.
    Node* m = dot(nullptr, atom("m"));
    SymbLayer_declare_state_var(layer_, dot(m, atom("y")), SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr));
    // The actual x comes with a null context, so p used inside m flattens to the top-level x and
    // not to m.x.
    SymbLayer_declare_parameter(layer_, dot(m, atom("p")), nullptr, atom("x"));
    SymbLayer_declare_define(layer_, dot(m, atom("d")), m, parse("y & p"));
    SymbLayer_declare_define(layer_, dot(m, atom("e")), m, parse("d | y"));
    // The body names r itself, so flattening it in context m comes back to m.r before m.r is
    // finished.
    SymbLayer_declare_define(layer_, dot(m, atom("r")), m, parse("r & y"));
    // ghost is declared nowhere; inside m it is looked up, and reported, as m.ghost.
    SymbLayer_declare_define(layer_, dot(m, atom("u")), m, parse("y & ghost"));
    SymbLayer_declare_define(layer_, dot(nullptr, atom("c")), nullptr, parse("m.y"));
  }

  Node* parse(const char* text) { return parse_expr(text); }
  Node* context(const std::string& name) { return name.empty() ? nullptr : dot(nullptr, atom(name.c_str())); }
};

struct FlattenCase {
  const char* text;
  const char* context;
  bool expand;
  const char* expected;
};

TEST_F(FlattenerTest, FlattensExpressionsInModuleContext) {
  // Parameters are replaced in both modes, defines only when expanding: d stays m.d or becomes
  // (m.y & x). For e, the body d | y first expands d to y & p, and p gives x, hence ((m.y & x) |
  // m.y). An index applied to next(a) moves inside the next, and a constant index such as 1 + 1 is
  // computed.
  const FlattenCase cases[] = {
      {"x & TRUE", "", false, "(x & TRUE)"},
      {"y", "m", false, "m.y"},
      {"m.y | x", "", false, "(m.y | x)"},
      {"p", "m", false, "x"},
      {"d", "m", false, "m.d"},
      {"d", "m", true, "(m.y & x)"},
      {"e", "m", true, "((m.y & x) | m.y)"},
      {"next(y) = p", "m", false, "next(m.y) = x"},
      {"a[2]", "", false, "a[2]"},
      {"next(a)[1]", "", false, "next(a[1])"},
      {"next(a[1])", "", false, "next(a[1])"},
      {"a[1 + 1]", "", false, "a[2]"},
      {"c", "", true, "m.y"},
  };
  for (const FlattenCase& c : cases) {
    Node* expr = parse(c.text);
    ASSERT_NE(expr, nullptr) << c.text;
    Node* flat = nullptr;
    const bool done = ErrorMgr_catch(errmgr_, [&] {
      flat = c.expand ? Compile_flatten_expr_expanding_defines(st_, expr, context(c.context))
                      : Compile_flatten_expr(st_, expr, context(c.context));
    });
    ASSERT_TRUE(done) << c.text << ": " << err_text();
    EXPECT_EQ(wff(flat), c.expected) << c.text << " in '" << c.context << "'";
  }
}

struct ErrorCase {
  const char* text;
  const char* context;
  bool expand;
  const char* message;  // expected in the error stream
};

TEST_F(FlattenerTest, ReportsErrorsWithTheirDefinitionContext) {
  // r and u fail even when defines are kept: the result would be just the name, yet the body is
  // still checked.
  const ErrorCase cases[] = {
      {"ghost", "", false, "\"ghost\" undefined"},
      {"r", "m", false, "recursively defined: m.r"},
      {"u", "m", false, "in definition of m.u"},
      {"u", "m", true, "\"m.ghost\" undefined"},
      {"a[5]", "", false, "array index has value 5 which is outside of allowed range [0, 3]"},
      {"x[1]", "", false, "is not an array"},
      {"self", "m", false, "flattener_core_flatten: invalid usage of identifier \"self\""},
  };
  for (const ErrorCase& c : cases) {
    Node* expr = parse(c.text);
    ASSERT_NE(expr, nullptr) << c.text;
    // Called for its effect, with the result dropped: text left by an earlier case could otherwise
    // satisfy this case's search.
    err_text();
    const bool done = ErrorMgr_catch(errmgr_, [&] {
      if (c.expand) {
        Compile_flatten_expr_expanding_defines(st_, expr, context(c.context));
      } else {
        Compile_flatten_expr(st_, expr, context(c.context));
      }
    });
    EXPECT_FALSE(done) << c.text;
    EXPECT_NE(err_text().find(c.message), std::string::npos) << c.text;
  }
}

TEST_F(FlattenerTest, FailedDefineIsReportedAgainNotTakenForRecursion) {
  Node* expr = parse("u");
  // The first failure breaks off in the middle of u. If u stayed marked as being in progress, the
  // second attempt would report recursion instead of the undefined name.
  for (int attempt = 0; attempt < 2; ++attempt) {
    err_text();
    EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { Compile_flatten_expr(st_, expr, context("m")); }));
    const std::string err = err_text();
    EXPECT_NE(err.find("undefined"), std::string::npos) << "attempt " << attempt << ": " << err;
    EXPECT_EQ(err.find("recursively"), std::string::npos) << "attempt " << attempt;
  }
}

TEST_F(FlattenerTest, DefineBodyIsComputedOnceAndShared) {
  Node* d = dot(dot(nullptr, atom("m")), atom("d"));
  Node* first = Compile_get_flattened_definition(st_, d, FLATTENER_MODE_EXPAND_DEFINES);
  Node* second = Compile_get_flattened_definition(st_, d, FLATTENER_MODE_EXPAND_DEFINES);
  // Compares node pointers, not text: the second request must return the very node that the first
  // one produced.
  EXPECT_EQ(first, second);
  // When defines are kept, the flattened form of a define is its own name node.
  EXPECT_EQ(Compile_get_flattened_definition(st_, d, FLATTENER_MODE_KEEP_DEFINES), d);
}

TEST_F(FlattenerTest, VariableIndexSelectsElementsLowestFirst) {
  // i is an unbounded integer, yet the result may refer only to the declared elements 0 to 3. The
  // test looks for single parts and their order, not for the whole printed form.
  Node* flat = Compile_flatten_expr(st_, parse("a[i]"), nullptr);
  const std::string text = wff(flat);
  const std::size_t first = text.find("a[0]");
  const std::size_t last = text.find("a[3]");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(last, std::string::npos) << text;
  EXPECT_LT(first, last) << text;
  EXPECT_NE(text.find("i = 0"), std::string::npos) << text;
  EXPECT_EQ(text.find("a[4]"), std::string::npos) << text;
  EXPECT_EQ(text.find("a[-1]"), std::string::npos) << text;
}

TEST_F(FlattenerTest, IndexIsDistributedIntoCaseBranches) {
  Node* flat = Compile_flatten_expr(st_, parse("(case x : a; TRUE : a; esac)[2]"), nullptr);
  // Both branches yield the whole array a, so the index has to move into each of them; the
  // condition x is left alone.
  EXPECT_EQ(wff(flat), "case\nx : a[2];\nTRUE : a[2];\nesac") << wff(flat);
}

TEST_F(FlattenerTest, AssignmentsNeedVariableTargets) {
  Node* m = context("m");
  // Assembled node by node as the assignment of p to next(y). In context m the target becomes
  // next(m.y) and the value becomes x.
  Node* good = NodeMgr_new_node(nm_, EQDEF, NodeMgr_new_node(nm_, NEXT, atom("y"), nullptr), atom("p"));
  Node* flat = Compile_flatten_expr(st_, good, m);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(node_get_type(flat), EQDEF);
  EXPECT_EQ(wff(node_get_left(flat)), "next(m.y)");
  EXPECT_EQ(wff(node_get_right(flat)), "x");

  // d is a define and so cannot be assigned. The right side y is a valid variable, which leaves
  // the target as the cause of the error.
  Node* bad = NodeMgr_new_node(nm_, EQDEF, atom("d"), atom("y"));
  err_text();
  EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { Compile_flatten_expr(st_, bad, m); }));
  EXPECT_NE(err_text(), "");
}

}  // namespace
