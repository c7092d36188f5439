// The error manager: error reporting and recovery of the three layers.
//
// A package that meets a user error prints it through one of the reporters
// below and the reporter ends the current activity with ErrorMgr_exit, which
// unwinds to the innermost armed catch point (the interpreter arms one around
// every command, so the command fails and the shell goes on). With no catch
// point armed, ErrorMgr_exit ends the process with the status.
//
// Catch points are C++ exceptions: ErrorMgr_exit drops the depth by one and
// throws ErrorMgrUnwind, which only ErrorMgr_catch catches. Never write
// try/catch for it by hand; use the helper:
//
//   bool completed = ErrorMgr_catch(errmgr, [&] {
//     ... code that may call a reporter ...
//   });
//   if (!completed) return 1;  // an error was reported (resumed with 2)
//
// ErrorMgr_catch arms a catch point (ErrorMgr_push_context), runs the body and
// pops the catch point when the body ends normally; when an error unwinds to
// it, the catch point is already gone and the helper returns false. Catch
// points nest strictly, at most 20 deep. Code that may report an error must
// not be noexcept (a destructor, a C callback): the unwind would end the
// process there.
//
// Stops that bypass catch points ("reached invalid code", status 4; bounded
// formatting, status 5) are in error_stops.h.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/error_stops.h"

class OptsHandler;
class StreamMgr;
class UStringMgr;
class MasterPrinter;
class NodeMgr;
class Prop;
struct Node;
class ErrorMgr;

// Maximum number of nested catch points.
inline constexpr int ERROR_MGR_MAX_CONTEXTS = 20;

// The one unwind type thrown by ErrorMgr_exit towards an armed catch point.
// `depth` is the index of the catch point being resumed.
struct ErrorMgrUnwind {
  int depth;
};

// ---------------------------------------------------------------------------
// Creation, package, accessors
// Needs the options handler, stream manager and unique-string manager in env.
ErrorMgr* ErrorMgr_create(PellumEnv* env);
void ErrorMgr_destroy(ErrorMgr* self);
void ErrorMgr_Pkg_init(PellumEnv* env);
void ErrorMgr_Pkg_quit(PellumEnv* env);

StreamMgr* ErrorMgr_get_stream_manager(const ErrorMgr* self);
inline StreamMgr* ErrorMgr_get_stream_mgr(const ErrorMgr* self) {
  return ErrorMgr_get_stream_manager(self);
}
UStringMgr* ErrorMgr_get_ustring_manager(const ErrorMgr* self);
OptsHandler* ErrorMgr_get_options_handler(const ErrorMgr* self);
Node* ErrorMgr_get_context_expr(const ErrorMgr* self);
void ErrorMgr_set_context_expr(ErrorMgr* self, Node* expr);

// ---------------------------------------------------------------------------
// Catch points
// Forgets every armed catch point.
void ErrorMgr_reset_contexts(ErrorMgr* self);
// Arms a catch point; returns its index (the depth before the call). More
// than ERROR_MGR_MAX_CONTEXTS nested catch points is an internal error.
int ErrorMgr_push_context(ErrorMgr* self);
// Disarms the innermost catch point after its protected code ended normally.
void ErrorMgr_pop_context(ErrorMgr* self);
// Number of armed catch points.
int ErrorMgr_get_context_depth(const ErrorMgr* self);
// With a catch point armed: drops it and unwinds to it (does not return).
// With none: returns.
void ErrorMgr_jump_to_context(ErrorMgr* self);
// Unwinds to the innermost catch point; with none, prints "%s: exit(%d)\n"
// (program name, status) when verbose_level > 0, flushes the streams and ends
// the process with status.
[[noreturn]] void ErrorMgr_exit(ErrorMgr* self, int status);

// Runs body under a new catch point. True when body completed (the catch
// point is popped); false when an error unwound to this catch point. Any other
// exception leaving body disarms the catch point and propagates.
template <class F> bool ErrorMgr_catch(ErrorMgr* self, F&& body) {
  const int slot = ErrorMgr_push_context(self);
  try {
    std::forward<F>(body)();
  } catch (const ErrorMgrUnwind& unwind) {
    if (unwind.depth != slot) throw;  // meant for an outer catch point
    return false;
  } catch (...) {
    if (ErrorMgr_get_context_depth(self) > slot) ErrorMgr_pop_context(self);
    throw;
  }
  ErrorMgr_pop_context(self);
  return true;
}

// ---------------------------------------------------------------------------
// Messages and locations
// "\n", "file %s: " (input_file, or "stdin"), and "line %d: " when the
// scanner's line is not 0, on the error stream.
void ErrorMgr_print_location(ErrorMgr* self);
void ErrorMgr_print_message(ErrorMgr* self, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
void ErrorMgr_warning_framed(ErrorMgr* self, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
// Prints the internal-error frame with the bug-report text, then exits with 1
// (through the catch points).
[[noreturn]] void ErrorMgr_internal_error(ErrorMgr* self, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
// "\n", the definition contexts, then ErrorMgr_exit(1).
[[noreturn]] void ErrorMgr_finish_error(ErrorMgr* self);

// ---------------------------------------------------------------------------
// "in definition of" contexts
void ErrorMgr_io_atom_push(ErrorMgr* self, Node* node);
bool ErrorMgr_io_atom_is_empty(const ErrorMgr* self);
Node* ErrorMgr_io_atom_head(ErrorMgr* self);
Node* ErrorMgr_io_atom_pop(ErrorMgr* self);
// Pops and prints every context, top first.
void ErrorMgr_print_definition_contexts(ErrorMgr* self);

// ---------------------------------------------------------------------------
// FAILURE nodes
Node* ErrorMgr_make_failure(ErrorMgr* self, const char* message, int kind, int line);
int ErrorMgr_failure_get_line(const ErrorMgr* self, Node* failure);
int ErrorMgr_failure_get_kind(const ErrorMgr* self, Node* failure);
const char* ErrorMgr_failure_get_message(const ErrorMgr* self, Node* failure);

// ---------------------------------------------------------------------------
// Tagged warnings
void ErrorMgr_disable_tagged_warning(ErrorMgr* self, const char* tag);
void ErrorMgr_enable_tagged_warning(ErrorMgr* self, const char* tag);
// Whether a warning with this tag prints (true unless disabled).
bool ErrorMgr_is_tagged_warning_enabled(ErrorMgr* self, const char* tag);

// ---------------------------------------------------------------------------
// Warnings and notes (print, then return)
void ErrorMgr_warning_processes_deprecated(ErrorMgr* self);
void ErrorMgr_error_multiple_properties(ErrorMgr* self);
void ErrorMgr_error_invalid_integer_string(ErrorMgr* self, const char* text);
void ErrorMgr_warning_array_out_of_bounds(ErrorMgr* self, Node* failure);
void ErrorMgr_warning_division_by_zero(ErrorMgr* self, Node* failure);
void ErrorMgr_warning_case_not_exhaustive(ErrorMgr* self, Node* failure);
void ErrorMgr_warning_failure_node(ErrorMgr* self, Node* failure);
void ErrorMgr_error_length_loopback(ErrorMgr* self, int length, int loopback);
void ErrorMgr_warning_fair_initial_empty(ErrorMgr* self);
void ErrorMgr_warning_fair_states_empty(ErrorMgr* self);
void ErrorMgr_warning_states_empty(ErrorMgr* self);
void ErrorMgr_warning_initial_states_empty(ErrorMgr* self);
void ErrorMgr_warning_ag_only_without_reachables(ErrorMgr* self);
void ErrorMgr_warning_psl_not_supported(ErrorMgr* self, Node* expr, int index);
void ErrorMgr_warning_var_not_in_order_file(ErrorMgr* self, Node* var);
// vars is a list of cons cells.
void ErrorMgr_warning_vars_not_in_order_file(ErrorMgr* self, Node* vars);
void ErrorMgr_warning_order_var_not_declared(ErrorMgr* self, Node* var);
void ErrorMgr_warning_id_twice_in_id_list(ErrorMgr* self, Node* id);
void ErrorMgr_warning_var_twice_in_order_file(ErrorMgr* self, Node* var);
void ErrorMgr_warning_cannot_assign_value(ErrorMgr* self, Node* value, Node* var);
void ErrorMgr_warning_not_ag_only(ErrorMgr* self, Prop* prop);

// ---------------------------------------------------------------------------
// Errors that print and exit with 1 (no definition contexts)
[[noreturn]] void ErrorMgr_error_file_exists(ErrorMgr* self, const char* filename);
[[noreturn]] void ErrorMgr_error_file_not_found(ErrorMgr* self, const char* filename);
// Returns after the message when keep_going.
void ErrorMgr_error_preprocessor_file_missing(ErrorMgr* self, const char* path, bool keep_going);
[[noreturn]] void ErrorMgr_error_unknown_preprocessor(ErrorMgr* self, const char* name);
[[noreturn]] void ErrorMgr_error_out_of_memory(ErrorMgr* self, std::size_t size);
[[noreturn]] void ErrorMgr_error_toint_not_constant(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_resize_not_constant(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_extend_not_constant(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_sizeof_not_word(ErrorMgr* self, Node* expr);

// ---------------------------------------------------------------------------
// Errors that print and finish (location, text, "\n", definition contexts,
// exit with 1)
[[noreturn]] void ErrorMgr_error_invalid_numeric_value(ErrorMgr* self, int value,
                                                       const char* reason);
[[noreturn]] void ErrorMgr_error_nested_forall_id(ErrorMgr* self);
[[noreturn]] void ErrorMgr_error_number_expected(ErrorMgr* self);
[[noreturn]] void ErrorMgr_error_unsupported_feature(ErrorMgr* self, const char* msg);
[[noreturn]] void ErrorMgr_error_psl_not_implemented(ErrorMgr* self);
[[noreturn]] void ErrorMgr_error_next_star_not_constant(ErrorMgr* self);
[[noreturn]] void ErrorMgr_error_type_system_violation(ErrorMgr* self);
[[noreturn]] void ErrorMgr_error_second_player_next_var(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_second_player_var(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_init_input_vars(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_invar_input_vars(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_next_input_vars(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_assign_input_vars(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_property_input_vars(ErrorMgr* self, Prop* prop);
[[noreturn]] void ErrorMgr_error_game_input_var(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_invalid_enum_value(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_count_not_boolean(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_invalid_int_cast(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_word_to_int_too_wide(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_invalid_bool_cast(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_invalid_subrange(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_too_many_variables(ErrorMgr* self);
[[noreturn]] void ErrorMgr_error_recursively_defined(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_lhs_not_variable(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_assign_frozen_var(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_assign_input_var(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_assigned_twice(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_redefine_input_var(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_redefine_operator(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_multiple_declaration(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_multiple_declaration_param(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_undefined(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_ambiguous(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_unsuitable_constants(ErrorMgr* self, const char* op, Node* a,
                                                     Node* b);
[[noreturn]] void ErrorMgr_error_unsuitable_constant(ErrorMgr* self, const char* op, Node* a);
[[noreturn]] void ErrorMgr_error_not_in_order_file(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_twice_in_order_file(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_unknown_var_in_order_file(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_assigned_at_lines(ErrorMgr* self, Node* a, Node* b, int line_a,
                                                   int line_b);
[[noreturn]] void ErrorMgr_error_message_and_node(ErrorMgr* self, const char* msg, Node* expr);
[[noreturn]] void ErrorMgr_error_array_width_not_constant(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_wordarray_width_not_constant(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_word_width_not_constant(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_empty_range(ErrorMgr* self, Node* expr, int low, int high);
[[noreturn]] void ErrorMgr_error_multiply_assigned(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_cannot_assign_value(ErrorMgr* self, Node* value, Node* var);
[[noreturn]] void ErrorMgr_error_type_value(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_division_by_non_word(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_division_by_non_constant(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_division_by_zero(ErrorMgr* self, Node* expr);
[[noreturn]] void ErrorMgr_error_subscript_not_array(ErrorMgr* self);
[[noreturn]] void ErrorMgr_error_index_out_of_range(ErrorMgr* self, int value, int low, int high);
[[noreturn]] void ErrorMgr_error_failure_node(ErrorMgr* self, Node* failure);
[[noreturn]] void ErrorMgr_error_multiple_substitution(ErrorMgr* self, Node* expr);
// When fmt is not empty: location, the text, then the node; finish in any
// case.
[[noreturn]] void ErrorMgr_report_error_node(ErrorMgr* self, Node* expr, const char* fmt, ...);
// When fmt is not empty: location and the text; finish in any case.
[[noreturn]] void ErrorMgr_report_error(ErrorMgr* self, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
