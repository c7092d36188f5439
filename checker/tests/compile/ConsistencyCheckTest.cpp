// Model consistency checks run by the flattening road: next() where no next
// state exists, input variables where their value is undefined, assignments
// to input and frozen variables, variables assigned twice or in two forms,
// and circular definitions, each with its exact message and line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/core/compile/compileCheck.h"
#include "checker/tests/compile/FlattenTestEnv.h"

namespace {

// Flattens small models given as text and compares the result code and the error text with a
// table, one parameterized test per row. A row with an empty message must flatten with result 0;
// the others must give 1 and contain their message behind the name of the input file. The two
// tests at the end call single checks directly, after flattening a correct model so that the
// symbol table knows its variables and defines.
struct CheckCase {
  const char* name;
  const char* model;
  const char* message;  // the error text after "file <name>: "; "" when the model passes
};

const std::vector<CheckCase> kCases = {
    // next usage
    {"next in INIT", "MODULE main\nVAR x : 0..3;\nDEFINE d := next(x);\nINIT d = 1\n",
     "line 4: Unexpected next operator.\n"},
    {"define with next used under next", "MODULE main\nVAR x : 0..3;\nDEFINE d := next(x);\nTRANS next(d) = 1\n",
     "line 4: Nested next operator.\n"},
    {"define with next in TRANS", "MODULE main\nVAR x : 0..3;\nDEFINE d := next(x);\nTRANS d = 1\n", ""},
    {"next of a variable in TRANS", "MODULE main\nVAR x : 0..3; y : 0..3;\nTRANS next(x) = y\n", ""},
    {"next in a CTL specification", "MODULE main\nVAR x : 0..3;\nDEFINE d := next(x);\nSPEC AG d = 1\n",
     "line 4: Unexpected next operator.\n"},
    {"undeclared name in a specification", "MODULE main\nVAR x : 0..3;\nSPEC AG z = 1\n",
     "line 3: \"z\" undefined"},
    {"next in an invariant specification", "MODULE main\nVAR x : 0..3;\nINVARSPEC next(x) = x\n", ""},
    // input variables
    {"input in INIT", "MODULE main\nVAR x : 0..3;\nIVAR i : 0..3;\nINIT i = 1\n",
     "INIT expression contains input variables:\ni = 1\n"},
    {"input in INVAR", "MODULE main\nVAR x : 0..3;\nIVAR i : boolean;\nINVAR i -> x = 1\n",
     "INVAR expression contains input variables:\n(i -> x = 1)\n"},
    {"input under next in TRANS", "MODULE main\nVAR x : 0..3;\nIVAR i : 0..3;\nTRANS next(i) = 1\n",
     "line 4: \"next\" expression contains input variables:\nnext(i)\n"},
    {"input read by TRANS", "MODULE main\nVAR x : 0..3;\nIVAR i : 0..3;\nTRANS next(x) = i\n", ""},
    {"input in a next assignment", "MODULE main\nVAR x : 0..3;\nIVAR i : 0..3;\nASSIGN next(x) := i;\n", ""},
    {"input in a plain assignment", "MODULE main\nVAR x : 0..3;\nIVAR i : 0..3;\nASSIGN x := i;\n",
     "line 4: Assignment of x contains input variables, which is not allowed.\n"},
    {"input in an init assignment", "MODULE main\nVAR x : 0..3;\nIVAR i : 0..3;\nASSIGN init(x) := i;\n",
     "line 4: Assignment of init(x) contains input variables, which is not allowed.\n"},
    // targets of assignments
    {"assignment to an input", "MODULE main\nIVAR i : 0..3;\nASSIGN next(i) := 1;\n",
     "line 3: illegal assignment of next value to input variable \"i\"\n"},
    {"next of a frozen variable", "MODULE main\nFROZENVAR f : 0..3;\nASSIGN next(f) := 1;\n",
     "line 3: illegal assignment to frozen variable \"f\". Assignment of an initial value only is allowed.\n"},
    {"init of a frozen variable", "MODULE main\nFROZENVAR f : 0..3;\nASSIGN init(f) := 1;\n", ""},
    {"assignment to a define", "MODULE main\nVAR x : 0..3;\nDEFINE d := x;\nASSIGN d := 1;\n",
     "line 4: A variable is expected in left-hand-side of assignment:\n"},
    // multiple and circular assignments
    {"plain and next assignment", "MODULE main\nVAR x : 0..3; y : 0..3;\nASSIGN x := y;\n next(x) := 2;\n",
     "line 3: assigned x, line 4: assigned next(x)\n"},
    {"circular plain assignments", "MODULE main\nVAR x : 0..3; y : 0..3;\nASSIGN x := y;\n y := x;\n",
     "line 3: recursively defined: x\nin definition of y at line 4\nin definition of x at line 3\n"},
    {"next values of current values", "MODULE main\nVAR x : 0..3; y : 0..3;\nASSIGN next(x) := y;\n next(y) := x;\n",
     ""},
    {"circular next values",
     "MODULE main\nVAR x : 0..3; y : 0..3;\nASSIGN next(x) := next(y);\n next(y) := next(x);\n",
     "line 3: recursively defined: x\nin definition of next(y) at line 4\nin definition of next(x) at line 3\n"},
    {"circular through a define", "MODULE main\nVAR x : 0..3;\nDEFINE d := x;\nASSIGN x := d;\n",
     "line 4: recursively defined: x\nin definition of d\nin definition of x at line 4\n"},
    // typeof reads a declared type, not a value
    {"constant array of the variable's own type",
     "MODULE main\nVAR m : array word[2] of unsigned word[3];\n"
     "ASSIGN init(m) := CONSTARRAY(typeof(m), 0ud3_0);\n next(m) := CONSTARRAY(typeof(m), 0ud3_1);\n",
     ""},
    {"same assignment in two processes",
     "MODULE p(v)\nASSIGN next(v) := 0;\nMODULE main\nVAR v : 0..3; a : process p(v); b : process p(v);\n", ""},
};

// The fixture base supplies flatten() and err_text(), the interface supplies the row; googletest
// makes a new fixture object for each row.
class ConsistencyChecks : public FlattenTestEnv, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ConsistencyChecks, ReportTheirViolations) {
  const CheckCase& c = GetParam();
  const int result = flatten(c.model);
  const std::string err = err_text();
  // Passing rows must leave here, since the result 1 and the file prefix expected below belong to
  // refused models.
  if (c.message[0] == '\0') {
    EXPECT_EQ(result, 0) << err;
    return;
  }
  EXPECT_EQ(result, 1);
  // The prefix comes from the environment at run time, which keeps file names out of the table.
  const std::string expected = std::string("file ") + get_input_file(env_) + ": " + c.message;
  // This is a substring search, so a row may give just the start of a message, as the one for the
  // undeclared z does, and other text may surround it.
  EXPECT_NE(err.find(expected), std::string::npos) << "expected:\n" << expected << "\ngot:\n" << err;
}

// No name generator is given, so googletest numbers the tests by row. A row inserted in the middle
// shifts the numbers of those after it.
INSTANTIATE_TEST_SUITE_P(Models, ConsistencyChecks, ::testing::ValuesIn(kCases));

using ConsistencyCheckApi = FlattenTestEnv;

TEST_F(ConsistencyCheckApi, NextUsageTellsWhetherAnExpressionContainsNext) {
  ASSERT_EQ(flatten("MODULE main\nVAR x : boolean;\nDEFINE d := next(x); e := x;\n"), 0) << err_text();
  SymbTable* st = symbols();
  // The expression is just the name d. The answer is true because the check looks through the
  // define and finds next(x) in its body; e, whose body is x, gives false.
  EXPECT_TRUE(Compile_check_next_usage(st, dot(nullptr, atom("d")), nullptr, true));
  EXPECT_FALSE(Compile_check_next_usage(st, dot(nullptr, atom("e")), nullptr, true));
  // A null expression is accepted and contains no next.
  EXPECT_FALSE(Compile_check_next_usage(st, nullptr, nullptr, false));
}

// The table has a model in which processes a and b both assign next(v), and it passes. Here both
// assignments sit in one body, which makes them a conflict.
TEST_F(ConsistencyCheckApi, MultiplyAssignedWithinOneProcess) {
  ASSERT_EQ(flatten("MODULE main\nVAR x : boolean;\n"), 0) << err_text();
  SymbTable* st = symbols();
  Node* x = dot(nullptr, atom("x"));
  Node* a1 = NodeMgr_new_node(nm_, EQDEF, op(NEXT, x), op(TRUEEXP, nullptr));
  Node* a2 = NodeMgr_new_node(nm_, EQDEF, op(NEXT, x), op(FALSEEXP, nullptr));
  // The body is next(x) := TRUE and next(x) := FALSE joined by AND, the form in which one process
  // carries several assignments.
  Node* body = NodeMgr_new_node(nm_, AND, a1, a2);
  // The check takes a list of pairs (process . body); the null process stands for the top level.
  Node* list = NodeMgr_cons(nm_, NodeMgr_cons(nm_, nullptr, body), nullptr);
  // ErrorMgr_catch answers false when the call inside raised an error, so EXPECT_FALSE means that
  // the list was refused.
  EXPECT_FALSE(ErrorMgr_catch(errmgr_, [&] { Compile_check_assigns(st, list); }));
  EXPECT_NE(err_text().find("multiply assigned: next(x)"), std::string::npos);
}

}  // namespace
