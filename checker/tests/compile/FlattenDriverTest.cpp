// The flattening road end to end: small models flatten into the expected
// flat hierarchy, the compilation status and the model layer follow, and
// bad models fail with their messages and leave no flat model behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/opt/opt.h"
#include "checker/tests/compile/FlattenTestEnv.h"

namespace {

using FlattenDriverTest = FlattenTestEnv;

// A row passes only when the model flattens with result 0 and its flat text matches exactly, so a
// change in section order, bracketing or variable order shows up here.
struct FlatCase {
  const char* name;
  const char* model;
  // INIT, INVAR and TRANS come first, then the assignments variable by variable. An absent section
  // or assignment gives no line at all, so the text also proves what was not produced.
  const char* expected;  // flat_text()
};

// In the instance row, b.inp is bound to a.out, so next(v) := inp becomes next(b.v) := a.out: the
// formal is replaced by its actual while the define keeps its name. In the WRITE row, element 2 of
// WRITE(b, i, FALSE) is FALSE when i = 2 and b[2] otherwise, which reduces to i != 2 & b[2].
// Comparing b with an all-TRUE array leaves just b[0], b[1] and b[2]. In the last row a one-bit
// word can be 0 or 1, so a[2] and a[3] get no branch.
const std::vector<FlatCase> kFlatCases = {
    {"sections and assignments of one module",
     "MODULE main\nVAR x : boolean; y : 0..3;\nASSIGN init(x) := FALSE; next(x) := !x;\n"
     "next(y) := y + 1 mod 4;\nINIT y = 0\nTRANS next(y) != 2\n",
     "INIT y = 0\n"
     "TRANS next(y) != 2\n"
     "init(x) := FALSE\n"
     "next(x) := !x\n"
     "next(y) := y + 1 mod 4\n"},
    {"instances, parameters and defines are flattened to their flat names",
     "MODULE cell(inp)\nVAR v : boolean;\nDEFINE out := v & inp;\nASSIGN next(v) := inp;\n"
     "MODULE main\nVAR a : cell(TRUE); b : cell(a.out);\nINVAR b.out -> a.v\n",
     "INVAR (b.out -> a.v)\n"
     "next(a.v) := TRUE\n"
     "next(b.v) := a.out\n"},
    {"processes get a selector and running conditions",
     "MODULE p(s)\nASSIGN next(s) := !s;\n"
     "MODULE main\nVAR s : boolean; q : process p(s);\nASSIGN next(s) := s;\n",
     "next(s) := case\nq.running : !s;\nrunning : s;\nTRUE : s;\nesac\n"},
    {"word, array and integer variables",
     "MODULE main\nVAR w : unsigned word[3]; a : array 1..2 of boolean; n : integer;\n"
     "ASSIGN next(w) := w + 0ud3_1; next(a[1]) := a[2];\nINIT n = 0\n",
     "INIT n = 0\n"
     "next(w) := w + 0ud3_1\n"
     "next(a[1]) := a[2]\n"},
    {"whole arrays are assigned and compared element by element",
     "MODULE main\nVAR a : array 0..1 of boolean; b : array 0..1 of boolean;\n"
     "ASSIGN next(a) := b;\nINVAR a = b\n",
     "INVAR (a[0] = b[0] & a[1] = b[1])\n"
     "next(a[0]) := b[0]\n"
     "next(a[1]) := b[1]\n"},
    {"WRITE and CONSTARRAY on bounded arrays build array values",
     "MODULE main\nVAR a : array 0..2 of boolean; b : array 0..2 of boolean; i : 0..2;\n"
     "ASSIGN next(a) := WRITE(b, 1, TRUE);\nINVAR READ(WRITE(b, i, FALSE), 2)\n"
     "INVAR b = CONSTARRAY(typeof(b), TRUE)\n",
     "INVAR ((i != 2 & b[2]) & (b[0] & (b[1] & b[2])))\n"
     "next(a[0]) := b[0]\n"
     "next(a[1]) := TRUE\n"
     "next(a[2]) := b[2]\n"},
    {"a word index tests only the values of its width",
     "MODULE main\nVAR a : array 0..3 of boolean; w : unsigned word[1];\nINVAR a[w]\n",
     "INVAR case\nw = 0ud1_0 : a[0];\nw = 0ud1_1 : a[1];\nesac\n"},
};

class FlattenModels : public FlattenTestEnv, public ::testing::WithParamInterface<FlatCase> {};

TEST_P(FlattenModels, GiveTheExpectedFlatHierarchy) {
  const FlatCase& c = GetParam();
  // A failed flattening ends the row here with the error text; the comparison below could then
  // show little more than the placeholder for a missing hierarchy.
  ASSERT_EQ(flatten(c.model), 0) << err_text();
  EXPECT_EQ(flat_text(), c.expected);
}

// One test is made per row, numbered from 0, so a failing number is an index into the table. The
// table must stay above this line, because objects in one file are initialised in the order
// written.
INSTANTIATE_TEST_SUITE_P(Models, FlattenModels, ::testing::ValuesIn(kFlatCases));

struct ErrorCase {
  const char* name;
  const char* model;
  // A fragment is enough, since the stream may hold more around it. %F stands for the input file
  // name, which is known only when the test runs.
  const char* message;  // expected inside the error stream
};

const std::vector<ErrorCase> kErrorCases = {
    {"main with parameters", "MODULE main(a)\nVAR x : boolean;\n", "module 'main' cannot have formal parameters"},
    {"too few actuals", "MODULE m(a, b)\nMODULE main\nVAR m1 : m(TRUE);\n",
     "While creating instance m1\nfile %F: line 3: too few actual parameters"},
    {"too many actuals", "MODULE m(a)\nMODULE main\nVAR m1 : m(TRUE, FALSE);\n", "too many actual parameters"},
    {"recursive module", "MODULE a\nVAR b : a;\nMODULE main\nVAR c : a;\n",
     "line 2: module \"a\" is recursively defined"},
    {"undefined module", "MODULE main\nVAR c : nosuch;\n", "\"nosuch\" undefined"},
    {"empty range", "MODULE main\nVAR x : 5..1;\n", "line 2: empty range type 5..1 for x"},
    {"non-constant range", "MODULE main\nVAR y : boolean; x : 0..y;\n", "Invalid subrange: 0 .. y"},
    {"recursive define", "MODULE main\nVAR x : boolean;\nDEFINE d := !d;\nINIT d\n",
     "recursively defined: d"},
    {"next twice", "MODULE main\nVAR x : boolean;\nASSIGN next(x) := x; next(x) := !x;\n",
     "variable is assigned more than once: x"},
    {"duplicate property name", "MODULE main\nVAR x : boolean;\nSPEC NAME p := AG x\nSPEC NAME p := EF x\n",
     "multiple declaration of identifier: p"},
    {"own running with processes",
     "MODULE p\nVAR v : boolean;\nDEFINE running := TRUE;\nMODULE main\nVAR a : process p; b : process p;\n",
     "operational symbol \"b.running\" is redefined by a user"},
    {"function argument type", "MODULE main\nFUN f : boolean * {a, b} -> boolean;\n",
     "line 2: Declaration of function 'f':\nError: Currently allowed arguments types are boolean, integer, real and "
     "(un)signed words\n"},
    {"function call with swapped arguments",
     "MODULE main\nFUN f : boolean * integer -> boolean;\nVAR x : boolean; n : integer;\nINVAR f(n, x)\n",
     "Type System Violation detected"},
    {"type error", "MODULE main\nVAR w : unsigned word[2];\nINIT w = 1\n", "Type System Violation detected"},
};

class FlattenErrors : public FlattenTestEnv, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(FlattenErrors, FailWithTheirMessageAndResetTheModel) {
  const ErrorCase& c = GetParam();
  // Exactly 1 is wanted: -1 would mean that the text was not even read, and 2 that an error
  // unwound. Rows must therefore parse and fail later.
  ASSERT_EQ(flatten(c.model), 1);
  std::string expected = c.message;
  const std::string::size_type at = expected.find("%F");
  // The two characters of %F are replaced, for the first occurrence only, so a message can name
  // the file once. Without the test for npos, replace would throw on rows that have no %F.
  if (at != std::string::npos) expected.replace(at, 2, get_input_file(env_));
  EXPECT_NE(err_text().find(expected), std::string::npos) << expected;
  // Together these checks say that a failure leaves nothing half done: no hierarchy, both status
  // marks back at 0, and no layer whose symbols could clash with the next model.
  EXPECT_EQ(flat(), nullptr);
  EXPECT_EQ(CompileStatus_get_read_model(env_), 0) << "the model must be read again";
  EXPECT_EQ(CompileStatus_get_flatten_hierarchy(env_), 0);
  EXPECT_FALSE(SymbTable_has_layer(symbols(), "model"));
}

INSTANTIATE_TEST_SUITE_P(Models, FlattenErrors, ::testing::ValuesIn(kErrorCases));

TEST_F(FlattenDriverTest, SuccessRecordsTheModelLayerAndTheStatus) {
  ASSERT_EQ(flatten("MODULE main\nVAR x : boolean;\nSPEC AG x\nLTLSPEC G x\n"), 0) << err_text();
  EXPECT_EQ(CompileStatus_get_hrc_built(env_), 1);
  EXPECT_EQ(CompileStatus_get_flatten_hierarchy(env_), 1);
  SymbTable* st = symbols();
  ASSERT_TRUE(SymbTable_has_layer(st, "model"));
  EXPECT_STREQ(SymbTable_get_default_layers_class_name(st), "Model Class");
  EXPECT_TRUE(SymbTable_class_contains_layer(st, "model", "Model Class"));
  // Specification lists keep their written order, unflattened.
  EXPECT_EQ(node_list_length(FlatHierarchy_get_ctlspec(flat())), 1);
  EXPECT_EQ(node_list_length(FlatHierarchy_get_ltlspec(flat())), 1);
}

// The model itself flattens; it is the property that is refused, since next is applied to the
// input variable i. The second model differs only in using the state variable x there, and runs in
// the same environment to show that the undo was complete.
TEST_F(FlattenDriverTest, APropertyRefusedByTheDatabaseUndoesTheFlattening) {
  ASSERT_EQ(flatten("MODULE main\nVAR x : boolean;\nIVAR i : boolean;\nLTLSPEC G next(i)\n"), 1);
  EXPECT_NE(err_text().find("\"next\" expression contains input variables:\nnext(i)"), std::string::npos);
  EXPECT_EQ(flat(), nullptr);
  EXPECT_FALSE(SymbTable_has_layer(symbols(), "model"));
  EXPECT_EQ(CompileStatus_get_read_model(env_), 0);
  EXPECT_FALSE(Parser_is_model_read(env_));
  // A corrected model flattens afterwards.
  EXPECT_EQ(flatten("MODULE main\nVAR x : boolean;\nIVAR i : boolean;\nLTLSPEC G next(x)\n"), 0) << err_text();
}

TEST_F(FlattenDriverTest, DelayedConstraintsAreComputedAtTheFirstQuery) {
  // Passing false puts off the building of the constraints, which is what the flag checked below
  // records.
  ASSERT_EQ(flatten("MODULE main\nVAR x : boolean; y : boolean;\nINVAR x -> y\n", false), 0) << err_text();
  FlatHierarchy* fh = flat();
  // This must come before any lookup, because the first lookup builds the constraints and turns
  // the flag on.
  EXPECT_FALSE(FlatHierarchy_vars_constr_built(fh));
  Node* x = dot(nullptr, atom("x"));
  ASSERT_NE(FlatHierarchy_lookup_constraints(fh, x), nullptr);
  EXPECT_EQ(wff(FlatHierarchy_lookup_constraints(fh, x)), "(x -> y)");
  EXPECT_TRUE(FlatHierarchy_vars_constr_built(fh));
}

TEST_F(FlattenDriverTest, DisabledChecksSkipTypeCheckingWithAWarning) {
  // The switch has to be set before flattening. The model is the one from the type error row
  // above, which fails with result 1 when the checks are on.
  set_disable_syntactic_checks(env_);
  ASSERT_EQ(flatten("MODULE main\nVAR w : unsigned word[2];\nINIT w = 1\n"), 0) << err_text();
  EXPECT_EQ(out_text(), "WARNING *** Input model well-formance check skipped ***\n");
}

TEST_F(FlattenDriverTest, CompassionAndProcessesPrintTheirWarnings) {
  ASSERT_EQ(flatten("MODULE p\nVAR v : boolean;\nMODULE main\nVAR x : boolean; a : process p;\n"
                    "COMPASSION (x, !x)\n"),
            0)
      << err_text();
  // Two of the warnings go to the output stream and the one on deprecated processes goes to the
  // error stream. The padding blanks inside the messages are part of the match.
  const std::string out = out_text();
  EXPECT_NE(out.find("WARNING *** The model contains COMPASSION declarations.        ***\n"), std::string::npos);
  EXPECT_NE(out.find("WARNING *** The model contains PROCESSes or ISAs. ***\n"), std::string::npos);
  EXPECT_NE(err_text().find("WARNING *** Processes are still supported, but deprecated.      ***\n"),
            std::string::npos);
  // The selector ranges over the process names; each process has a running define.
  SymbTable* st = symbols();
  EXPECT_TRUE(SymbTable_is_symbol_input_var(st, dot(nullptr, atom("_process_selector_"))));
  EXPECT_TRUE(SymbTable_is_symbol_define(st, dot(nullptr, atom("running"))));
  // For one process there are two running defines: main's own in the empty context, and a.running
  // in the context of the instance.
  EXPECT_TRUE(SymbTable_is_symbol_define(st, dot(dot(nullptr, atom("a")), atom("running"))));
  // Without processes the hierarchy root survives; with them it is dropped.
  EXPECT_EQ(PellumEnv_get<HrcNode>(env_, ENV_HRC_HIERARCHY), nullptr);
}

TEST_F(FlattenDriverTest, FunctionsTakeTheirArgumentTypesInCallOrder) {
  ASSERT_EQ(flatten("MODULE main\nFUN f : boolean * integer -> boolean;\nVAR x : boolean; n : integer;\n"
                    "INVAR f(x, n)\n"),
            0)
      << err_text();
  EXPECT_TRUE(SymbTable_is_symbol_function(symbols(), dot(nullptr, atom("f"))));
  // The section can be a chain of AND nodes, so the loop goes down the right operands to the last
  // conjunct. That conjunct must still be a function call, not something expanded in its place.
  Node* invar = FlatHierarchy_get_invar(flat());
  while (invar != nullptr && node_get_type(invar) == AND) invar = cdr(invar);
  ASSERT_NE(invar, nullptr);
  EXPECT_EQ(node_get_type(invar), NFUNCTION);
}

TEST_F(FlattenDriverTest, ArraysOfVariablesDeclareEveryElement) {
  ASSERT_EQ(flatten("MODULE main\nVAR a : array 1..3 of boolean;\n"), 0) << err_text();
  SymbTable* st = symbols();
  Node* a = dot(nullptr, atom("a"));
  EXPECT_TRUE(SymbTable_is_symbol_variable_array(st, a));
  Set_t vars = FlatHierarchy_get_vars(flat());
  // Three, not four: the elements a[1], a[2] and a[3] are the variables, and the array name a is
  // not counted among them.
  EXPECT_EQ(Set_get_size(vars), 3);
  for (int i = 1; i <= 3; ++i) {
    // The element name is built anew from the array and the index, and both the table and the set
    // must find it. Indexes follow the declared bounds, so they start at 1 here, and each index is
    // itself declared as a constant.
    EXPECT_TRUE(SymbTable_is_symbol_state_var(st, op(ARRAY, a, num(i))));
    EXPECT_TRUE(Set_is_member(vars, op(ARRAY, a, num(i))));
    EXPECT_TRUE(SymbTable_is_symbol_constant(st, num(i)));
  }
}

TEST_F(FlattenDriverTest, ArrayDefinesDeclareTheirElements) {
  ASSERT_EQ(flatten("MODULE main\nVAR x : boolean;\nDEFINE d := [x, !x];\nINIT d[1]\n"), 0) << err_text();
  SymbTable* st = symbols();
  Node* d = dot(nullptr, atom("d"));
  EXPECT_TRUE(SymbTable_is_symbol_array_define(st, d));
  // Elements of an array define are counted from 0: [x, !x] gives d[0] for x and d[1] for !x.
  EXPECT_TRUE(SymbTable_is_symbol_define(st, op(ARRAY, d, num(0))));
  EXPECT_TRUE(SymbTable_is_symbol_define(st, op(ARRAY, d, num(1))));
}

}  // namespace
