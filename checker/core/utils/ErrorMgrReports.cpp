// The reporters of the error manager: the fixed texts of the warnings and
// user errors that several packages share. Warnings print and return; errors
// print and exit with status 1 (through the catch points); finishing errors
// print the location first and end with ErrorMgr_finish_error.
#include <cstdio>

#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/ErrorMgrInt.h"

namespace {
// Frame of the boxed warnings. Several reporters below print a literal copy of the header instead,
// because their sentence starts right after it, so a change of the frame has to be made in those
// places too.
const char* const kWarningHeader = "\n********   WARNING   ********\n";
const char* const kWarningFooter = "******** END WARNING ********\n";

// Flushes before the frame so that earlier output is not mixed into the warning. The text goes
// through "%s", which keeps it from being read as a format.
void header(ErrorMgr* self) {
  error_mgr_flush(self);
  error_mgr_print(self, "%s", kWarningHeader);
}
// Starts directly with the asterisks, so the text before it has to end with its own newline.
void footer(ErrorMgr* self) { error_mgr_print(self, "%s", kWarningFooter); }

// Location, text, node, finish: the shape of most model errors.
[[noreturn]] void text_node_error(ErrorMgr* self, const char* text, Node* node) {
  ErrorMgr_print_location(self);
  error_mgr_print(self, "%s", text);
  error_mgr_print_node(self, node);
  // Supplies the newline after the node, then the definition contexts and the exit with status 1.
  ErrorMgr_finish_error(self);
}

// Location, text, finish.
[[noreturn]] void text_error(ErrorMgr* self, const char* text) {
  ErrorMgr_print_location(self);
  error_mgr_print(self, "%s", text);
  // Adds a newline as well, so a text that already ends with one is followed by an empty line.
  ErrorMgr_finish_error(self);
}

// Location, text, node, "\n", exit (no definition contexts).
[[noreturn]] void text_node_exit(ErrorMgr* self, const char* text, Node* node) {
  ErrorMgr_print_location(self);
  error_mgr_print(self, "%s", text);
  error_mgr_print_node(self, node);
  // ErrorMgr_exit does not end the line, unlike ErrorMgr_finish_error, so the newline is printed
  // here.
  error_mgr_print(self, "\n");
  ErrorMgr_exit(self, 1);
}

// Quoted node: prefix, node, suffix.
[[noreturn]] void quoted_node_error(ErrorMgr* self, const char* prefix, Node* node,
                                    const char* suffix) {
  // The node stands between two pieces of text. Any quotes come from prefix and suffix: some
  // callers pass them, others just surround the node with words.
  ErrorMgr_print_location(self);
  error_mgr_print(self, "%s", prefix);
  error_mgr_print_node(self, node);
  error_mgr_print(self, "%s", suffix);
  ErrorMgr_finish_error(self);
}

// Complete boxed warning around a fixed text, which must end with a newline for the footer to
// start on its own line. It returns, so the caller carries on.
void empty_set_warning(ErrorMgr* self, const char* text) {
  header(self);
  error_mgr_print(self, "%s", text);
  footer(self);
}
}  // namespace

// ---------------------------------------------------------------------------
// Warnings and notes

void ErrorMgr_warning_processes_deprecated(ErrorMgr* self) {
  error_mgr_print(self, "WARNING *** Processes are still supported, but deprecated.      ***\n");
  error_mgr_print(self, "WARNING *** In the future processes may be no longer supported. ***\n\n");
}

// Prints and returns in spite of its name. The caller has to abandon the command itself.
void ErrorMgr_error_multiple_properties(ErrorMgr* self) {
  error_mgr_print(self, "Error: It is not possible to specify multiple properties to be checked \n");
  error_mgr_print(self, "      using \"-p <formula>\" and/or \"-n <property_idx>\" options\n\n");
}

void ErrorMgr_error_invalid_integer_string(ErrorMgr* self, const char* text) {
  // Only a null pointer selects the second message. A non-null text of length zero takes the first
  // branch and is shown as an empty pair of quotes.
  if (text != nullptr) {
    error_mgr_print(self, "Error: string \"%s\" is not valid. An integer was expected.\n", text);
  } else {
    error_mgr_print(self, "Error: you have given an empty string when integer was expected.\n");
  }
}

// The line comes from the FAILURE node and not from the scanner, since the expression may have
// been read long before this warning. The same holds for the division, CASE and generic failure
// warnings below.
void ErrorMgr_warning_array_out_of_bounds(ErrorMgr* self, Node* failure) {
  error_mgr_print(self,
                  "Warning: at line %d expression might result in array subscripting out of "
                  "bounds.\n\n",
                  ErrorMgr_failure_get_line(self, failure));
}

void ErrorMgr_warning_division_by_zero(ErrorMgr* self, Node* failure) {
  error_mgr_print(self, "Warning: at line %d expression might contain a division by zero.\n\n",
                  ErrorMgr_failure_get_line(self, failure));
}

void ErrorMgr_warning_case_not_exhaustive(ErrorMgr* self, Node* failure) {
  error_mgr_print(self,
                  "Warning: at line %d CASE expression might contain not exhaustive conditions.\n"
                  "Use the BDD-based engine to check all CASEs as current version cannot check\n"
                  "exhaustivity of boolean CASEs by using Bounded Model Checking.\n\n",
                  ErrorMgr_failure_get_line(self, failure));
}

// Shows the message stored in the node, or "Unknown" when the node does not have the FAILURE
// shape. The kind plays no part here.
void ErrorMgr_warning_failure_node(ErrorMgr* self, Node* failure) {
  error_mgr_print(self, "WARNING: line: %d: %s\n", ErrorMgr_failure_get_line(self, failure),
                  ErrorMgr_failure_get_message(self, failure));
}

void ErrorMgr_warning_fair_initial_empty(ErrorMgr* self) {
  header(self);
  // The two calls form one sentence: the first ends without a newline and the second starts with a
  // space.
  error_mgr_print(self, "The intersection of initial set of states and the set of fair states");
  error_mgr_print(self, " of the finite state machine is empty.\nThis might make results of model "
                        "checking not trustable.\n");
  footer(self);
}

void ErrorMgr_warning_fair_states_empty(ErrorMgr* self) {
  empty_set_warning(self, "Fair states set of the finite state machine is empty.\nThis might make "
                          "results of model checking not trustable.\n");
}

void ErrorMgr_warning_states_empty(ErrorMgr* self) {
  empty_set_warning(self, "The states set of the finite state machine is empty.\nThis might make "
                          "results of model checking not trustable.\n");
}

void ErrorMgr_warning_initial_states_empty(ErrorMgr* self) {
  // The one reporter in this group that can be silenced. The test comes before any printing, so a
  // disabled tag leaves no empty frame behind. The text of the tag must match the one given to
  // ErrorMgr_disable_tagged_warning.
  if (!ErrorMgr_is_tagged_warning_enabled(self, "fsm_init_empty")) return;
  empty_set_warning(self, "The initial states set of the finite state machine is empty.\nThis "
                          "might make results of model checking not trustable.\n");
}

void ErrorMgr_warning_ag_only_without_reachables(ErrorMgr* self) {
  // Tells the user of the fallback and returns. Choosing the other algorithm is left to the
  // caller.
  empty_set_warning(self,
                    "AG-only requires the calculation of reachable states to be effective.\n"
                    "Since reeachable states have not been computed, the standard algorithm\n"
                    "will be used instead. \n");
}

// Announces that the property gets the given index in the database. The insertion itself is the
// caller's work; this function only prints the number it is handed.
void ErrorMgr_warning_psl_not_supported(ErrorMgr* self, Node* expr, int index) {
  header(self);
  error_mgr_print(self, "The following PSL property:\n");
  error_mgr_print_node(self, expr);
  error_mgr_print(self, "\nrequires features that are not yet available.\n");
  error_mgr_print(self, "The property will be inserted in the properties database at index %d,\n",
                  index);
  error_mgr_print(self, "but the user will be not allowed to perform any model checking on it.\n");
  error_mgr_print(self, "Furthermore, no type nor definitions checking will be performed\non this "
                        "property.\n");
  footer(self);
}

void ErrorMgr_warning_var_not_in_order_file(ErrorMgr* self, Node* var) {
  error_mgr_flush(self);
  // Header copied in full so that the sentence can go on with the variable on the same line.
  error_mgr_print(self, "\n********   WARNING   ********\nThe variable: ");
  error_mgr_print_node(self, var);
  error_mgr_print(self, "\nhas not been specified in the ordering file.\n");
  error_mgr_print(self, "It has been positioned at the end of the ordering.\n");
  footer(self);
}

void ErrorMgr_warning_vars_not_in_order_file(ErrorMgr* self, Node* vars) {
  // A list of exactly one cell is handed to the singular reporter so that the grammar fits. The
  // null test comes first because it guards the cdr that follows.
  if (vars != nullptr && cdr(vars) == nullptr) {
    ErrorMgr_warning_var_not_in_order_file(self, car(vars));
    return;
  }
  error_mgr_flush(self);
  error_mgr_print(self, "\n********   WARNING   ********\nThe variables: ");
  // Walks the cons cells: car is the variable, cdr the rest, and null ends the list. A list of a
  // and b prints as "The variables: a b ", with a space after each name.
  for (Node* l = vars; l != nullptr; l = cdr(l)) {
    error_mgr_print_node(self, car(l));
    error_mgr_print(self, " ");
  }
  error_mgr_print(self, "\nhave not been specified in the ordering file.\n");
  error_mgr_print(self, "They have been positioned at the end of the ordering.\n");
  footer(self);
}

// The reverse of the two warnings above: here the ordering file names something the model does not
// declare. It only prints; skipping the variable is up to the caller.
void ErrorMgr_warning_order_var_not_declared(ErrorMgr* self, Node* var) {
  error_mgr_flush(self);
  error_mgr_print(self, "\n********   WARNING   ********\nThe variable: ");
  error_mgr_print_node(self, var);
  error_mgr_print(self, "\nhas not been declared in the source file,\n");
  error_mgr_print(self, "but it appear in the input ordering file.\n");
  error_mgr_print(self, "Ignoring it.\n");
  footer(self);
}

void ErrorMgr_warning_id_twice_in_id_list(ErrorMgr* self, Node* id) {
  header(self);
  error_mgr_print(self, "ID appears twice in id list file :%N\n", id);
}

void ErrorMgr_warning_var_twice_in_order_file(ErrorMgr* self, Node* var) {
  header(self);
  error_mgr_print(self, "variable appears twice in order file:%N", var);
}

void ErrorMgr_warning_cannot_assign_value(ErrorMgr* self, Node* value, Node* var) {
  error_mgr_print(self, "Warning: ");
  // The value comes before the variable in the arguments, matching the order of the two %N. The
  // declaration of error_mgr_print has no printf attribute, so the compiler does not check this.
  // The failing counterpart, ErrorMgr_error_cannot_assign_value, uses the same wording.
  error_mgr_print(self, "cannot assign value %N to variable %N", value, var);
  error_mgr_print(self, "\n");
}

// ---------------------------------------------------------------------------
// Errors that print and exit

void ErrorMgr_error_file_exists(ErrorMgr* self, const char* filename) {
  // No location is printed for the file and preprocessor errors, and the text carries its own
  // newline because ErrorMgr_exit adds none.
  error_mgr_print(self, "Error: will not overwrite file '%s'.\n", filename);
  ErrorMgr_exit(self, 1);
}

void ErrorMgr_error_file_not_found(ErrorMgr* self, const char* filename) {
  error_mgr_print(self, "Error: file '%s' not found.\n", filename);
  ErrorMgr_exit(self, 1);
}

void ErrorMgr_error_preprocessor_file_missing(ErrorMgr* self, const char* path, bool keep_going) {
  error_mgr_print(self, "Preprocessor file %s does not exist.\n", path);
  // With keep_going set the function returns after the message, which is why its declaration is
  // not marked noreturn like those of its neighbours.
  if (!keep_going) ErrorMgr_exit(self, 1);
}

void ErrorMgr_error_unknown_preprocessor(ErrorMgr* self, const char* name) {
  error_mgr_print(self, "Unknown preprocessor: %s\n", name);
  ErrorMgr_exit(self, 1);
}

void ErrorMgr_error_out_of_memory(ErrorMgr* self, std::size_t size) {
  // Flushes first, since this reporter does not go through ErrorMgr_print_location, which would do
  // it.
  error_mgr_flush(self);
  error_mgr_print(self, "\n##################################################\n");
  error_mgr_print(self, "### Out of memory allocating %zu bytes\n", size);
  error_mgr_print(self, "##################################################\n");
  ErrorMgr_exit(self, 1);
}

// This and the next three reporters go through text_node_exit: they show the location and the
// expression, but not the definitions being expanded.
void ErrorMgr_error_toint_not_constant(ErrorMgr* self, Node* expr) {
  text_node_exit(self, "toint expression with non constant argument: ", expr);
}
void ErrorMgr_error_resize_not_constant(ErrorMgr* self, Node* expr) {
  text_node_exit(self, "resize expression with non constant size specifier: ", expr);
}
void ErrorMgr_error_extend_not_constant(ErrorMgr* self, Node* expr) {
  text_node_exit(self, "extend expression with non constant size specifier: ", expr);
}
void ErrorMgr_error_sizeof_not_word(ErrorMgr* self, Node* expr) {
  text_node_exit(self, "sizeof operator applied to a non-word operand: ", expr);
}

// ---------------------------------------------------------------------------
// Errors that finish

void ErrorMgr_error_invalid_numeric_value(ErrorMgr* self, int value, const char* reason) {
  ErrorMgr_print_location(self);
  error_mgr_print(self, "Error: invalid numeric value: %d\n", value);
  // The reason is optional: null leaves the line out, and the error still finishes.
  if (reason != nullptr) error_mgr_print(self, "%s\n", reason);
  ErrorMgr_finish_error(self);
}

void ErrorMgr_error_nested_forall_id(ErrorMgr* self) {
  text_error(self, "Nested forall contains an ID that is already used by an outer forall.\n");
}

void ErrorMgr_error_number_expected(ErrorMgr* self) {
  text_error(self, "A number was expected but not found.\n");
}

void ErrorMgr_error_unsupported_feature(ErrorMgr* self, const char* msg) {
  ErrorMgr_print_location(self);
  error_mgr_print(self, "Error: unsupported feature.\n");
  error_mgr_print(self, "The requested feature has not been implemented yet:\n ");
  // Printed through "%s" so that a percent sign in the caller's message is not taken as a
  // conversion. The format before it ends with a space, which indents the message.
  error_mgr_print(self, "%s", msg);
  error_mgr_print(self, "\n");
  ErrorMgr_finish_error(self);
}

void ErrorMgr_error_psl_not_implemented(ErrorMgr* self) {
  text_error(self,
             "The specified PSL property requires features that are not implemented yet.\n");
}

void ErrorMgr_error_next_star_not_constant(ErrorMgr* self) {
  // This detail is printed before the location, because the location comes with the general PSL
  // error called next. That call does not return.
  error_mgr_print(self, "expr in next*[expr] must be a constant positive integer number.\n");
  ErrorMgr_error_psl_not_implemented(self);
}

void ErrorMgr_error_type_system_violation(ErrorMgr* self) {
  // Clears the scanner's line so that the location shows only the file. The variable is global and
  // is not restored, so it still reads 0 after a catch point has resumed.
  pellum_yylineno = 0;
  text_error(self, "Type System Violation detected\n");
}

void ErrorMgr_error_second_player_next_var(ErrorMgr* self, Node* expr) {
  text_node_error(self,
                  "Prohibited use of a (next-state) variable of the second player in the "
                  "expressions of the first player : ",
                  expr);
}
void ErrorMgr_error_second_player_var(ErrorMgr* self, Node* expr) {
  text_node_error(
      self, "Prohibited use of a variable of the second player in the expressions of the first player : ",
      expr);
}
void ErrorMgr_error_init_input_vars(ErrorMgr* self, Node* expr) {
  // The newline that ends this text puts the expression on a line of its own. Texts that end with
  // a space keep it on the same line.
  text_node_error(self, "INIT expression contains input variables:\n", expr);
}
void ErrorMgr_error_invar_input_vars(ErrorMgr* self, Node* expr) {
  text_node_error(self, "INVAR expression contains input variables:\n", expr);
}
void ErrorMgr_error_next_input_vars(ErrorMgr* self, Node* expr) {
  text_node_error(self, "\"next\" expression contains input variables:\n", expr);
}
void ErrorMgr_error_assign_input_vars(ErrorMgr* self, Node* expr) {
  // Uses the prefix and suffix form because the sentence goes on after the node, here without
  // quotes around it.
  quoted_node_error(self, "Assignment of ", expr, " contains input variables, which is not allowed.");
}
void ErrorMgr_error_game_input_var(ErrorMgr* self, Node* expr) {
  text_node_error(self, "The game difinition contains an input variable: ", expr);
}
void ErrorMgr_error_invalid_enum_value(ErrorMgr* self, Node* expr) {
  text_node_error(self, "Invalid enumerative value: ", expr);
}
void ErrorMgr_error_count_not_boolean(ErrorMgr* self, Node* expr) {
  text_node_error(self, "Expected boolean expressions in count operator: ", expr);
}
void ErrorMgr_error_invalid_int_cast(ErrorMgr* self, Node* expr) {
  text_node_error(self, "Invalid integer cast (Expected word, boolean or integer expression): ",
                  expr);
}
void ErrorMgr_error_word_to_int_too_wide(ErrorMgr* self, Node* expr) {
  // The limits in this text are fixed words. The width check is done by the caller, so a change of
  // the limits there needs a change here too.
  text_node_error(self,
                  "Invalid word to int cast. (Max word width is 32 for signed words, 31 for "
                  "unsigned words): ",
                  expr);
}
void ErrorMgr_error_invalid_bool_cast(ErrorMgr* self, Node* expr) {
  text_node_error(self, "Invalid boolean cast (Expected word1, boolean or integer expression): ",
                  expr);
}
void ErrorMgr_error_invalid_subrange(ErrorMgr* self, Node* expr) {
  text_node_error(self, "Invalid subrange: ", expr);
}
// Has no node to show, so the location and this text are followed directly by the newline and the
// contexts of ErrorMgr_finish_error.
void ErrorMgr_error_too_many_variables(ErrorMgr* self) { text_error(self, "too many variables"); }
void ErrorMgr_error_recursively_defined(ErrorMgr* self, Node* expr) {
  text_node_error(self, "recursively defined: ", expr);
}
void ErrorMgr_error_lhs_not_variable(ErrorMgr* self, Node* expr) {
  text_node_error(self, "A variable is expected in left-hand-side of assignment:\n", expr);
}

void ErrorMgr_error_assign_frozen_var(ErrorMgr* self, Node* expr) {
  // Strips the NEXT wrapper so that the message names the variable alone: an assignment to next(x)
  // is reported for "x". Any other node is printed whole.
  Node* var = node_get_type(expr) == NEXT ? car(expr) : expr;
  quoted_node_error(self, "illegal assignment to frozen variable \"", var,
                    "\". Assignment of an initial value only is allowed.");
}

// Chooses the wording from the form of the left-hand side. SMALLINIT around x gives "initial
// value", NEXT around x gives "next value", and a bare x gives just "value". In each case the
// quoted name is x without its wrapper.
void ErrorMgr_error_assign_input_var(ErrorMgr* self, Node* expr) {
  const char* prefix = "illegal assignment of value to input variable \"";
  Node* var = expr;
  if (node_get_type(expr) == SMALLINIT) {
    prefix = "illegal assignment of initial value to input variable \"";
    var = car(expr);
  } else if (node_get_type(expr) == NEXT) {
    prefix = "illegal assignment of next value to input variable \"";
    var = car(expr);
  }
  quoted_node_error(self, prefix, var, "\"");
}

void ErrorMgr_error_assigned_twice(ErrorMgr* self, Node* expr) {
  text_node_error(self, "variable is assigned more than once: ", expr);
}
void ErrorMgr_error_redefine_input_var(ErrorMgr* self, Node* expr) {
  quoted_node_error(self, "redefining or assigning input variable \"", expr, "\"");
}
void ErrorMgr_error_redefine_operator(ErrorMgr* self, Node* expr) {
  quoted_node_error(self, "operational symbol \"", expr, "\" is redefined by a user");
}
void ErrorMgr_error_multiple_declaration(ErrorMgr* self, Node* expr) {
  text_node_error(self, "multiple declaration of identifier: ", expr);
}
void ErrorMgr_error_multiple_declaration_param(ErrorMgr* self, Node* expr) {
  text_node_error(self, "multiple declaration of identifier (previously declared as parameter): ",
                  expr);
}
void ErrorMgr_error_undefined(ErrorMgr* self, Node* expr) {
  // The prefix is only the opening quote, so for node x the message reads "x" undefined, with the
  // name in quotes. ErrorMgr_error_ambiguous is built the same way.
  quoted_node_error(self, "\"", expr, "\" undefined");
}
void ErrorMgr_error_ambiguous(ErrorMgr* self, Node* expr) {
  quoted_node_error(self, "\"", expr, "\" ambiguous");
}

// Written out instead of using a helper because it prints an operator name and two nodes, joined
// by " and ".
void ErrorMgr_error_unsuitable_constants(ErrorMgr* self, const char* op, Node* a, Node* b) {
  ErrorMgr_print_location(self);
  error_mgr_print(self, "not suitable constants for operator '%s' : ", op);
  error_mgr_print_node(self, a);
  error_mgr_print(self, " and ");
  error_mgr_print_node(self, b);
  ErrorMgr_finish_error(self);
}

void ErrorMgr_error_unsuitable_constant(ErrorMgr* self, const char* op, Node* a) {
  ErrorMgr_print_location(self);
  error_mgr_print(self, "not suitable constant for operator '%s' : ", op);
  error_mgr_print_node(self, a);
  ErrorMgr_finish_error(self);
}

void ErrorMgr_error_not_in_order_file(ErrorMgr* self, Node* expr) {
  ErrorMgr_print_location(self);
  // The node is printed inside the format with %N, not with error_mgr_print_node. The two order
  // file errors below do the same.
  error_mgr_print(self, "not in order file: %N", expr);
  ErrorMgr_finish_error(self);
}
void ErrorMgr_error_twice_in_order_file(ErrorMgr* self, Node* expr) {
  ErrorMgr_print_location(self);
  error_mgr_print(self, "variable appears twice in order file:%N", expr);
  ErrorMgr_finish_error(self);
}
void ErrorMgr_error_unknown_var_in_order_file(ErrorMgr* self, Node* expr) {
  ErrorMgr_print_location(self);
  error_mgr_print(self, "unknown variable in order file :%N", expr);
  ErrorMgr_finish_error(self);
}

void ErrorMgr_error_assigned_at_lines(ErrorMgr* self, Node* a, Node* b, int line_a, int line_b) {
  // Must be set before the location is printed, since that is where the first line number comes
  // from. If line_a is 0, the first assignment appears without a line.
  pellum_yylineno = line_a;
  ErrorMgr_print_location(self);
  error_mgr_print(self, "assigned ");
  error_mgr_print_node(self, a);
  error_mgr_print(self, ", line %d: assigned ", line_b);
  error_mgr_print_node(self, b);
  ErrorMgr_finish_error(self);
}

void ErrorMgr_error_message_and_node(ErrorMgr* self, const char* msg, Node* expr) {
  ErrorMgr_print_location(self);
  // The message ends its own line and the node follows on the next one. The "Error: " prefix is
  // added here, so msg should not bring its own.
  error_mgr_print(self, "Error: %s\n", msg);
  error_mgr_print_node(self, expr);
  ErrorMgr_finish_error(self);
}

// The three width errors differ only in the kind of variable they name. The variable is printed
// without quotes in the middle of the sentence.
void ErrorMgr_error_array_width_not_constant(ErrorMgr* self, Node* expr) {
  quoted_node_error(self, "at least one of the width of the Array variable ", expr,
                    " is not a constant");
}
void ErrorMgr_error_wordarray_width_not_constant(ErrorMgr* self, Node* expr) {
  quoted_node_error(self, "at least one of the width of the Word Array variable ", expr,
                    " is not a constant");
}
void ErrorMgr_error_word_width_not_constant(ErrorMgr* self, Node* expr) {
  quoted_node_error(self, "the width of a word variable ", expr, " is not a constant");
}

// The bounds are printed as given, without a check that the range is empty. With low 5, high 2 and
// node x the text is "empty range type 5..2 for x".
void ErrorMgr_error_empty_range(ErrorMgr* self, Node* expr, int low, int high) {
  ErrorMgr_print_location(self);
  error_mgr_print(self, "empty range type %d..%d for ", low, high);
  error_mgr_print_node(self, expr);
  ErrorMgr_finish_error(self);
}

void ErrorMgr_error_multiply_assigned(ErrorMgr* self, Node* expr) {
  text_node_error(self, "multiply assigned: ", expr);
}

// Ends the command, unlike the warning with the same wording, which returns.
void ErrorMgr_error_cannot_assign_value(ErrorMgr* self, Node* value, Node* var) {
  ErrorMgr_print_location(self);
  error_mgr_print(self, "cannot assign value %N to variable %N", value, var);
  ErrorMgr_finish_error(self);
}

void ErrorMgr_error_type_value(ErrorMgr* self, Node* expr) {
  ErrorMgr_print_location(self);
  error_mgr_print(self, "type error: value = %N", expr);
  ErrorMgr_finish_error(self);
}

void ErrorMgr_error_division_by_non_word(ErrorMgr* self, Node* expr) {
  text_node_error(self, "Division by non word expression: ", expr);
}
void ErrorMgr_error_division_by_non_constant(ErrorMgr* self, Node* expr) {
  text_node_error(self, "Division by non constant expression: ", expr);
}
void ErrorMgr_error_division_by_zero(ErrorMgr* self, Node* expr) {
  text_node_error(self, "Division by zero: ", expr);
}
void ErrorMgr_error_subscript_not_array(ErrorMgr* self) {
  text_error(self, "left hand side of index sub-scripting is not an array");
}

// The range is shown with square brackets, so both bounds count as allowed: value 8 with bounds 0
// and 7 is reported as outside of [0, 7]. The comparison itself is made by the caller.
void ErrorMgr_error_index_out_of_range(ErrorMgr* self, int value, int low, int high) {
  ErrorMgr_print_location(self);
  error_mgr_print(self, "array index has value %d which is outside of allowed range [%d, %d]\n",
                  value, low, high);
  ErrorMgr_finish_error(self);
}

void ErrorMgr_error_failure_node(ErrorMgr* self, Node* failure) {
  // Points the location at the line stored in the node, which can differ from where the scanner
  // stands now. It has to happen before ErrorMgr_print_location and stays in effect afterwards.
  pellum_yylineno = ErrorMgr_failure_get_line(self, failure);
  ErrorMgr_print_location(self);
  error_mgr_print(self, "%s\n", ErrorMgr_failure_get_message(self, failure));
  ErrorMgr_finish_error(self);
}

void ErrorMgr_error_multiple_substitution(ErrorMgr* self, Node* expr) {
  text_node_error(self, "Multiple substitution for ", expr);
}

void ErrorMgr_report_error_node(ErrorMgr* self, Node* expr, const char* fmt, ...) {
  // An empty format skips the location and the node as well as the text. The newline, the contexts
  // and the exit still follow. The format must not be null, unlike in ErrorMgr_report_error.
  if (fmt[0] != '\0') {
    ErrorMgr_print_location(self);
    va_list ap;
    va_start(ap, fmt);
    error_mgr_vprint(self, fmt, ap);
    // Closed before ErrorMgr_finish_error, because nothing after that call is reached.
    va_end(ap);
    // The node follows the text with nothing in between, so the format has to end with its own
    // space or newline.
    error_mgr_print_node(self, expr);
  }
  ErrorMgr_finish_error(self);
}

void ErrorMgr_report_error(ErrorMgr* self, const char* fmt, ...) {
  // Null and empty formats are treated alike: nothing but the closing newline and the definition
  // contexts is printed before the exit. This lets a caller that has already printed its own
  // message just finish the error.
  if (fmt != nullptr && fmt[0] != '\0') {
    ErrorMgr_print_location(self);
    va_list ap;
    va_start(ap, fmt);
    // The formatter understands %N, but the declaration of this function carries the printf
    // attribute, so the compiler checks calls against the standard conversions. To show a node,
    // use ErrorMgr_report_error_node.
    error_mgr_vprint(self, fmt, ap);
    va_end(ap);
  }
  ErrorMgr_finish_error(self);
}
