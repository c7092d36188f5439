// The error manager: catch points, locations, definition contexts, FAILURE
// nodes, tagged warnings and the texts of the reporters.
#include "checker/core/utils/ErrorMgr.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "checker/core/cinit/ToolIdentity.h"
#include "checker/tests/support/BaseTestEnv.h"

namespace {

// Checks the error manager by what a caller can observe: whether a catch point completes, how many
// catch points remain, and the text that reaches the captured error stream. Separate tests cover
// nested catch points, locations, definition contexts, failure nodes and tagged warnings. The
// reporters are rows of a table, run through one parameterised test that checks both the text and
// whether the call came back. The death test covers exits with no catch point, which need a real
// stderr.
class ErrorMgrTest : public BaseTestEnv {
 public:
  // The table's lambdas are not members of the fixture, so they reach the node manager through
  // this public method.
  NodeMgr* nodes_for_test() { return nodes; }
};

TEST_F(ErrorMgrTest, CatchReturnsFalseWhenAnErrorUnwinds) {
  // Stays false only if the report never returns to the body; a false result from the catch alone
  // would not show that the rest was skipped.
  bool after_error = false;
  const bool completed = ErrorMgr_catch(errmgr, [&] {
    ErrorMgr_report_error(errmgr, "bad");
    after_error = true;
  });
  EXPECT_FALSE(completed);
  EXPECT_FALSE(after_error);
  EXPECT_EQ(ErrorMgr_get_context_depth(errmgr), 0);

  // A catch that follows a failed one completes normally, so an unwind leaves the manager usable.
  EXPECT_TRUE(ErrorMgr_catch(errmgr, [] {}));
  EXPECT_EQ(ErrorMgr_get_context_depth(errmgr), 0);
}

TEST_F(ErrorMgrTest, InnerCatchPointIsResumedAndRemoved) {
  // Starts at a value that no depth can have, so the later check for 1 also proves that the outer
  // body went on after the inner catch returned.
  int depth_in_outer_after_inner = -1;
  bool inner_completed = true;
  const bool outer_completed = ErrorMgr_catch(errmgr, [&] {
    inner_completed = ErrorMgr_catch(errmgr, [&] {
      EXPECT_EQ(ErrorMgr_get_context_depth(errmgr), 2);
      // With a catch point armed, exit unwinds to the innermost one instead of ending the process.
      // The caller sees only false, not the status 1.
      ErrorMgr_exit(errmgr, 1);
    });
    depth_in_outer_after_inner = ErrorMgr_get_context_depth(errmgr);
  });
  EXPECT_FALSE(inner_completed);
  EXPECT_EQ(depth_in_outer_after_inner, 1);
  EXPECT_TRUE(outer_completed);
  EXPECT_EQ(ErrorMgr_get_context_depth(errmgr), 0);
}

TEST_F(ErrorMgrTest, ErrorAfterInnerCatchReachesTheOuterOne) {
  bool outer_completed = true;
  outer_completed = ErrorMgr_catch(errmgr, [&] {
    // A catch point that completes must be taken off too. If it stayed, the exit below would aim
    // at a scope that has already ended instead of the outer catch.
    EXPECT_TRUE(ErrorMgr_catch(errmgr, [] {}));
    ErrorMgr_exit(errmgr, 1);
  });
  EXPECT_FALSE(outer_completed);
  EXPECT_EQ(ErrorMgr_get_context_depth(errmgr), 0);
}

TEST_F(ErrorMgrTest, OtherExceptionsDisarmTheCatchPointAndPropagate) {
  // Only the manager's own unwinding becomes a false result; a foreign exception goes on to the
  // caller. The depth must still drop back to 0, or a later error would look for a catch point
  // that is gone.
  EXPECT_THROW(ErrorMgr_catch(errmgr, [] { throw std::runtime_error("x"); }), std::runtime_error);
  EXPECT_EQ(ErrorMgr_get_context_depth(errmgr), 0);
}

TEST_F(ErrorMgrTest, JumpWithoutCatchPointReturns) {
  // With nothing to jump to, the call returns and the test carries on. The two contexts pushed
  // next have no catch call to remove them, so the reset has to take the depth from 2 to 0 in one
  // step.
  ErrorMgr_jump_to_context(errmgr);
  ErrorMgr_push_context(errmgr);
  ErrorMgr_push_context(errmgr);
  ErrorMgr_reset_contexts(errmgr);
  EXPECT_EQ(ErrorMgr_get_context_depth(errmgr), 0);
}

TEST_F(ErrorMgrTest, InternalErrorIsRecoverableUnderACatchPoint) {
  EXPECT_FALSE(ErrorMgr_catch(errmgr, [&] { ErrorMgr_internal_error(errmgr, "boom %d", 1); }));
  // The message may be null, and adding a null pointer to a std::string is undefined, so the
  // expected text puts an empty string in its place. Asking the same function for it keeps the
  // test independent of the wording.
  const char* bug = PellumCore_get_bug_report_message();
  EXPECT_EQ(err.text(), std::string("\n\n*** internal error *** \nboom 1\n") +
                            (bug != nullptr ? bug : "") +
                            "\nSend a copy of this output and your input.\n");
}

TEST_F(ErrorMgrTest, LocationUsesInputFileAndScannerLine) {
  // With no input file set the location names stdin and gives no line; with one set, it adds the
  // scanner's line. The captured text accumulates, so the second expectation repeats the first.
  ErrorMgr_print_location(errmgr);
  EXPECT_EQ(err.text(), "\nfile stdin: ");
  set_input_file(opts, "model.smv");
  pellum_yylineno = 12;
  ErrorMgr_print_location(errmgr);
  EXPECT_EQ(err.text(), "\nfile stdin: \nfile model.smv: line 12: ");
}

TEST_F(ErrorMgrTest, UndefinedReportsLocationNodeAndFails) {
  set_input_file(opts, "m.smv");
  pellum_yylineno = 12;
  // The text comes in a fixed order: location, quoted node, then the complaint. The reporter
  // unwinds after printing, hence the false result.
  EXPECT_FALSE(ErrorMgr_catch(errmgr, [&] { ErrorMgr_error_undefined(errmgr, atom("v")); }));
  EXPECT_EQ(err.text(), "\nfile m.smv: line 12: \"v\" undefined\n");
}

TEST_F(ErrorMgrTest, FinishPrintsDefinitionContextsMostRecentFirst) {
  Node* a = NodeMgr_new_lined_node(nodes, ATOM, node_from_ptr(UStringMgr_find_string(strings, "a")),
                                   nullptr, 4);
  ErrorMgr_io_atom_push(errmgr, a);
  ErrorMgr_io_atom_push(errmgr, atom("b"));
  EXPECT_EQ(ErrorMgr_io_atom_head(errmgr), atom("b"));
  // The contexts come out newest first: a was pushed before b, yet b is printed first.
  EXPECT_FALSE(ErrorMgr_catch(errmgr, [&] { ErrorMgr_report_error(errmgr, std::string().c_str()); }));
  EXPECT_EQ(err.text(), "\nin definition of b\nin definition of a at line 4\n");
  // Reporting empties the context stack, so a later error does not print these definitions again.
  EXPECT_TRUE(ErrorMgr_io_atom_is_empty(errmgr));
  // The test made this node itself and gives it back only now, when the context stack no longer
  // refers to it.
  NodeMgr_free_node(nodes, a);
}

TEST_F(ErrorMgrTest, PopOfAnEmptyContextStackIsAnInternalError) {
  // Popping too often is reported and unwinds like other internal errors. Only a part of the text
  // is compared, because the internal error frame is checked in its own test.
  EXPECT_FALSE(ErrorMgr_catch(errmgr, [&] { ErrorMgr_io_atom_pop(errmgr); }));
  EXPECT_NE(err.text().find("io_atom_pop: stack empty"), std::string::npos);
}

TEST_F(ErrorMgrTest, FailureNodes) {
  Node* f = ErrorMgr_make_failure(errmgr, "division by zero", 2, 17);
  EXPECT_EQ(node_get_type(f), FAILURE);
  EXPECT_EQ(ErrorMgr_make_failure(errmgr, "division by zero", 2, 17), f);  // hash-consed
  EXPECT_STREQ(ErrorMgr_failure_get_message(errmgr, f), "division by zero");
  EXPECT_EQ(ErrorMgr_failure_get_kind(errmgr, f), 2);
  EXPECT_EQ(ErrorMgr_failure_get_line(errmgr, f), 17);
  // Asked about a node that is not a FAILURE, here an atom, the getters answer with fallbacks,
  // \"Unknown\" and kind 3, instead of raising an error.
  EXPECT_STREQ(ErrorMgr_failure_get_message(errmgr, atom("x")), "Unknown");
  EXPECT_EQ(ErrorMgr_failure_get_kind(errmgr, atom("x")), 3);
}

TEST_F(ErrorMgrTest, TaggedWarnings) {
  ErrorMgr_enable_tagged_warning(errmgr, "fsm_init_empty");  // unknown: stays unknown
  ErrorMgr_warning_initial_states_empty(errmgr);
  // Kept as a copy, since the stream goes on growing. The later checks compare against it:
  // unchanged while the tag is disabled, and exactly doubled once it is enabled again, so the
  // warning is not limited to one printing.
  const std::string once = err.text();
  EXPECT_NE(once.find("The initial states set"), std::string::npos);
  ErrorMgr_disable_tagged_warning(errmgr, "fsm_init_empty");
  ErrorMgr_warning_initial_states_empty(errmgr);
  EXPECT_EQ(err.text(), once);
  ErrorMgr_enable_tagged_warning(errmgr, "fsm_init_empty");
  ErrorMgr_warning_initial_states_empty(errmgr);
  EXPECT_EQ(err.text(), once + once);
}

TEST_F(ErrorMgrTest, ContextExpression) {
  // No expression is set at the start, and the getter then returns the very node that was set. The
  // managers below are compared by pointer too: the error manager must hand out the environment's
  // own ones.
  EXPECT_EQ(ErrorMgr_get_context_expr(errmgr), nullptr);
  ErrorMgr_set_context_expr(errmgr, atom("c"));
  EXPECT_EQ(ErrorMgr_get_context_expr(errmgr), atom("c"));
  EXPECT_EQ(ErrorMgr_get_stream_manager(errmgr), streams);
  EXPECT_EQ(ErrorMgr_get_ustring_manager(errmgr), strings);
  EXPECT_EQ(ErrorMgr_get_options_handler(errmgr), opts);
}

// ---------------------------------------------------------------------------
// Reporter texts. x and y are atoms; L is the location of stdin at line 0.

struct ReportCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores, as gtest requires.
  const char* name;
  // The table is built before any test has an environment, so a row cannot hold nodes or managers;
  // they are passed in when the row runs.
  std::function<void(ErrorMgrTest*, ErrorMgr*, Node* x, Node* y)> report;
  // True when the reporter unwinds to the catch point, false when it returns to its caller.
  bool fails;
  // The whole text of the error stream, compared exactly, so a changed space or newline in a
  // reporter fails its row.
  std::string expected;
};

// These strings must stay above kReports: its rows join them while the table is being initialised,
// and objects in one file are initialised in the order of their definitions. L has no line number
// because no input file is set; the type_system_violation row sets the scanner line to 5 and still
// expects plain L.
const std::string L = "\nfile stdin: ";
const std::string kHeader = "\n********   WARNING   ********\n";
// Not every warning with the header ends with this: the id_twice and var_twice_warning rows expect
// the header alone.
const std::string kFooter = "******** END WARNING ********\n";

// Taking the fixture as a base gives each row its own environment and empty capture, so rows
// cannot see each other's text.
class ErrorMgrReportTest : public ErrorMgrTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ErrorMgrReportTest, PrintsItsTextAndFailsOrReturns) {
  const ReportCase& c = GetParam();
  Node* x = atom("x");
  Node* y = atom("y");
  const bool completed = ErrorMgr_catch(errmgr, [&] { c.report(this, errmgr, x, y); });
  // Works in both directions: a reporter that should unwind but returns fails here, and so does
  // one that should return but unwinds.
  EXPECT_EQ(completed, !c.fails);
  EXPECT_EQ(err.text(), c.expected);
}

Node* failure(ErrorMgr* e) { return ErrorMgr_make_failure(e, "msg", 1, 9); }

// Rows whose reporter returns come first, those that unwind after them. The preprocessor reporter
// appears in both groups: its last argument decides, true to return and false to unwind, with the
// same text printed.
const ReportCase kReports[] = {
    {"processes_deprecated", [](auto*, ErrorMgr* e, Node*, Node*) { ErrorMgr_warning_processes_deprecated(e); }, false,
     "WARNING *** Processes are still supported, but deprecated.      ***\n"
     "WARNING *** In the future processes may be no longer supported. ***\n\n"},
    {"invalid_integer_string", [](auto*, ErrorMgr* e, Node*, Node*) { ErrorMgr_error_invalid_integer_string(e, "1x"); }, false,
     "Error: string \"1x\" is not valid. An integer was expected.\n"},
    {"invalid_integer_string_null", [](auto*, ErrorMgr* e, Node*, Node*) { ErrorMgr_error_invalid_integer_string(e, nullptr); }, false,
     "Error: you have given an empty string when integer was expected.\n"},
    {"warning_failure_node", [](auto*, ErrorMgr* e, Node*, Node*) { ErrorMgr_warning_failure_node(e, failure(e)); }, false,
     "WARNING: line: 9: msg\n"},
    {"warning_division_by_zero", [](auto*, ErrorMgr* e, Node*, Node*) { ErrorMgr_warning_division_by_zero(e, failure(e)); }, false,
     "Warning: at line 9 expression might contain a division by zero.\n\n"},
    {"fair_states_empty", [](auto*, ErrorMgr* e, Node*, Node*) { ErrorMgr_warning_fair_states_empty(e); }, false,
     kHeader + "Fair states set of the finite state machine is empty.\nThis might make results of model checking not trustable.\n" + kFooter},
    {"var_not_in_order_file", [](auto*, ErrorMgr* e, Node* x, Node*) { ErrorMgr_warning_var_not_in_order_file(e, x); }, false,
     kHeader + "The variable: x\nhas not been specified in the ordering file.\nIt has been positioned at the end of the ordering.\n" + kFooter},
    {"vars_not_in_order_file_one", [](ErrorMgrTest* t, ErrorMgr* e, Node* x, Node*) {
       // A list with one cell gets the singular wording, the same text as the row for a single
       // variable.
       ErrorMgr_warning_vars_not_in_order_file(e, NodeMgr_find_node(t->nodes_for_test(), CONS, x, nullptr)); }, false,
     kHeader + "The variable: x\nhas not been specified in the ordering file.\nIt has been positioned at the end of the ordering.\n" + kFooter},
    {"vars_not_in_order_file_two", [](ErrorMgrTest* t, ErrorMgr* e, Node* x, Node* y) {
       NodeMgr* n = t->nodes_for_test();
       // The list is x, then y, then null, and more than one name selects the plural wording. A
       // space follows each name, so one stands before the newline as well.
       ErrorMgr_warning_vars_not_in_order_file(e, NodeMgr_find_node(n, CONS, x, NodeMgr_find_node(n, CONS, y, nullptr))); }, false,
     kHeader + "The variables: x y \nhave not been specified in the ordering file.\nThey have been positioned at the end of the ordering.\n" + kFooter},
    {"id_twice", [](auto*, ErrorMgr* e, Node* x, Node*) { ErrorMgr_warning_id_twice_in_id_list(e, x); }, false,
     kHeader + "ID appears twice in id list file :x\n"},
    {"var_twice_warning", [](auto*, ErrorMgr* e, Node* x, Node*) { ErrorMgr_warning_var_twice_in_order_file(e, x); }, false,
     kHeader + "variable appears twice in order file:x"},
    {"cannot_assign_warning", [](auto*, ErrorMgr* e, Node* x, Node* y) { ErrorMgr_warning_cannot_assign_value(e, x, y); }, false,
     "Warning: cannot assign value x to variable y\n"},
    {"framed", [](auto*, ErrorMgr* e, Node*, Node*) { ErrorMgr_warning_framed(e, "n=%d", 2); }, false,
     "\n\n*** Warning *** \nn=2\n*** Warning *** \n\n"},
    {"print_message_empty", [](auto*, ErrorMgr* e, Node*, Node*) { ErrorMgr_print_message(e, std::string().c_str()); ErrorMgr_print_message(e, "m%d", 1); }, false,
     "m1"},
    {"preprocessor_missing_keep_going", [](auto*, ErrorMgr* e, Node*, Node*) { ErrorMgr_error_preprocessor_file_missing(e, "/p", true); }, false,
     "Preprocessor file /p does not exist.\n"},
    {"preprocessor_missing", [](auto*, ErrorMgr* e, Node*, Node*) { ErrorMgr_error_preprocessor_file_missing(e, "/p", false); }, true,
     "Preprocessor file /p does not exist.\n"},
    {"file_exists", [](auto*, ErrorMgr* e, Node*, Node*) { ErrorMgr_error_file_exists(e, "f"); }, true,
     "Error: will not overwrite file 'f'.\n"},
    {"toint_not_constant", [](auto*, ErrorMgr* e, Node* x, Node*) { ErrorMgr_error_toint_not_constant(e, x); }, true,
     L + "toint expression with non constant argument: x\n"},
    {"out_of_memory", [](auto*, ErrorMgr* e, Node*, Node*) { ErrorMgr_error_out_of_memory(e, 64); }, true,
     "\n##################################################\n### Out of memory allocating 64 bytes\n##################################################\n"},
    {"invalid_numeric_value", [](auto*, ErrorMgr* e, Node*, Node*) { ErrorMgr_error_invalid_numeric_value(e, 5, "why"); }, true,
     L + "Error: invalid numeric value: 5\nwhy\n\n"},
    {"unsupported_feature", [](auto*, ErrorMgr* e, Node*, Node*) { ErrorMgr_error_unsupported_feature(e, "f"); }, true,
     L + "Error: unsupported feature.\nThe requested feature has not been implemented yet:\n f\n\n"},
    {"next_star", [](auto*, ErrorMgr* e, Node*, Node*) { ErrorMgr_error_next_star_not_constant(e); }, true,
     "expr in next*[expr] must be a constant positive integer number.\n" + L +
         "The specified PSL property requires features that are not implemented yet.\n\n"},
    {"type_system_violation", [](auto*, ErrorMgr* e, Node*, Node*) { pellum_yylineno = 5; ErrorMgr_error_type_system_violation(e); }, true,
     L + "Type System Violation detected\n\n"},
    {"assign_input_vars", [](auto*, ErrorMgr* e, Node* x, Node*) { ErrorMgr_error_assign_input_vars(e, x); }, true,
     L + "Assignment of x contains input variables, which is not allowed.\n"},
    {"frozen_next", [](ErrorMgrTest* t, ErrorMgr* e, Node* x, Node*) {
       // The node passed is the assignment's left side, NEXT around x, but the message names only
       // the variable inside.
       ErrorMgr_error_assign_frozen_var(e, NodeMgr_find_node(t->nodes_for_test(), NEXT, x, nullptr)); }, true,
     L + "illegal assignment to frozen variable \"x\". Assignment of an initial value only is allowed.\n"},
    {"input_init", [](ErrorMgrTest* t, ErrorMgr* e, Node* x, Node*) {
       // The wrapper picks the wording: SMALLINIT gives \"initial value\", NEXT gives \"next
       // value\", and the bare variable in input_plain gives just \"value\".
       ErrorMgr_error_assign_input_var(e, NodeMgr_find_node(t->nodes_for_test(), SMALLINIT, x, nullptr)); }, true,
     L + "illegal assignment of initial value to input variable \"x\"\n"},
    {"input_next", [](ErrorMgrTest* t, ErrorMgr* e, Node* x, Node*) {
       ErrorMgr_error_assign_input_var(e, NodeMgr_find_node(t->nodes_for_test(), NEXT, x, nullptr)); }, true,
     L + "illegal assignment of next value to input variable \"x\"\n"},
    {"input_plain", [](auto*, ErrorMgr* e, Node* x, Node*) { ErrorMgr_error_assign_input_var(e, x); }, true,
     L + "illegal assignment of value to input variable \"x\"\n"},
    {"ambiguous", [](auto*, ErrorMgr* e, Node* x, Node*) { ErrorMgr_error_ambiguous(e, x); }, true,
     L + "\"x\" ambiguous\n"},
    {"redefine_operator", [](auto*, ErrorMgr* e, Node* x, Node*) { ErrorMgr_error_redefine_operator(e, x); }, true,
     L + "operational symbol \"x\" is redefined by a user\n"},
    {"unsuitable_constants", [](auto*, ErrorMgr* e, Node* x, Node* y) { ErrorMgr_error_unsuitable_constants(e, "+", x, y); }, true,
     L + "not suitable constants for operator '+' : x and y\n"},
    {"not_in_order_file", [](auto*, ErrorMgr* e, Node* x, Node*) { ErrorMgr_error_not_in_order_file(e, x); }, true,
     L + "not in order file: x\n"},
    {"assigned_at_lines", [](auto*, ErrorMgr* e, Node* x, Node* y) { ErrorMgr_error_assigned_at_lines(e, x, y, 3, 7); }, true,
     "\nfile stdin: line 3: assigned x, line 7: assigned y\n"},
    {"message_and_node", [](auto*, ErrorMgr* e, Node* x, Node*) { ErrorMgr_error_message_and_node(e, "m", x); }, true,
     L + "Error: m\nx\n"},
    {"empty_range", [](auto*, ErrorMgr* e, Node* x, Node*) { ErrorMgr_error_empty_range(e, x, 3, 1); }, true,
     L + "empty range type 3..1 for x\n"},
    {"cannot_assign_error", [](auto*, ErrorMgr* e, Node* x, Node* y) { ErrorMgr_error_cannot_assign_value(e, x, y); }, true,
     L + "cannot assign value x to variable y\n"},
    {"type_value", [](auto*, ErrorMgr* e, Node* x, Node*) { ErrorMgr_error_type_value(e, x); }, true,
     L + "type error: value = x\n"},
    {"index_out_of_range", [](auto*, ErrorMgr* e, Node*, Node*) { ErrorMgr_error_index_out_of_range(e, 9, 0, 3); }, true,
     L + "array index has value 9 which is outside of allowed range [0, 3]\n\n"},
    {"failure_node", [](auto*, ErrorMgr* e, Node*, Node*) { ErrorMgr_error_failure_node(e, failure(e)); }, true,
     "\nfile stdin: line 9: msg\n\n"},
    {"too_many_variables", [](auto*, ErrorMgr* e, Node*, Node*) { ErrorMgr_error_too_many_variables(e); }, true,
     L + "too many variables\n"},
    {"report_error_empty", [](auto*, ErrorMgr* e, Node*, Node*) { ErrorMgr_report_error(e, std::string().c_str()); }, true,
     "\n"},
    {"report_error", [](auto*, ErrorMgr* e, Node*, Node*) { ErrorMgr_report_error(e, "bad %d: ", 3); }, true,
     L + "bad 3: \n"},
    {"report_error_node", [](auto*, ErrorMgr* e, Node* x, Node*) { ErrorMgr_report_error_node(e, x, "in %s: ", "m"); }, true,
     L + "in m: x\n"},
};

// The generator names each test after its row, so a failure shows the reporter and not just an
// index.
INSTANTIATE_TEST_SUITE_P(Reporters, ErrorMgrReportTest, ::testing::ValuesIn(kReports),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Without a catch point the process ends.

class ErrorMgrDeathTest : public ErrorMgrTest {};

TEST_F(ErrorMgrDeathTest, ExitWithoutCatchPointEndsTheProcess) {
  // EXPECT_EXIT runs its statement in a child process and matches what that child writes to
  // stderr. Text captured in memory would be lost with the child, so the real stderr has to be in
  // place first.
  StreamMgr_release_error_stream(streams);
  StreamMgr_set_error_stream(streams, stderr);
  set_program_name(opts, "vantor");
  set_verbose_level(opts, 1);
  // At verbosity 1 the exit announces itself with the program name and status, and the status
  // becomes the process's exit code.
  EXPECT_EXIT(ErrorMgr_exit(errmgr, 3), ::testing::ExitedWithCode(3), "^vantor: exit\\(3\\)\n$");
  set_verbose_level(opts, 0);
  // At verbosity 0 that announcement is absent: the pattern is anchored at both ends, so only the
  // located message may appear. A reported error ends the process with code 1.
  EXPECT_EXIT(ErrorMgr_report_error(errmgr, "oops"), ::testing::ExitedWithCode(1),
              "^\nfile stdin: oops\n$");
}

}  // namespace
