// The parser package's services: reading model files (directly, from the
// standard input or through the input preprocessors), reading expressions,
// types, commands and PSL properties from text or small files, and the list
// of syntax errors that every parse collects.
//
// Parsing is process-wide and one parse at a time: the scanners, grammars,
// their results (`parsed_tree`) and their input streams are single instances.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>
#include <string>

class OptsHandler;

// Names another input file (such as "<command-line>" for a formula typed
// with a command) for the duration of a scope, so that the messages about
// what is read or checked then locate it there, and puts the option
// input_file back at the scope's end (an error unwinding included).
class ParserInputFileOverride {
 public:
  ParserInputFileOverride(PellumEnv* env, const char* name);
  ~ParserInputFileOverride();
  ParserInputFileOverride(const ParserInputFileOverride&) = delete;
  ParserInputFileOverride& operator=(const ParserInputFileOverride&) = delete;

 private:
  OptsHandler* opts_;
  std::string saved_;
  bool had_value_ = false;
};
struct Node;

// Parse modes of the model grammar.
inline constexpr int PARSER_MODE_MODEL = 0;
inline constexpr int PARSER_MODE_COMMAND = 1;
inline constexpr int PARSER_MODE_EXPR = 2;

// Name of the lax-parsing option.
inline constexpr char OPT_PARSER_IS_LAX[] = "parser_is_lax";

// The result of the last successful model-grammar parse: the list of MODULE
// nodes (model mode), the command node or the expression node.
extern Node* parsed_tree;

// ---------------------------------------------------------------------------
// Syntax errors
void Parser_reset_syntax_errors(PellumEnv* env);
void Parser_add_syntax_error(PellumEnv* env, const char* file, int line, const char* token,
                             const char* message);
// The records in the order the errors were found (owned by the package); null
// when there are none.
Node* Parser_get_syntax_errors_list(PellumEnv* env);
// Fills each given out-parameter from a SYNTAX_ERROR record.
void parser_error_get_fields(Node* record, const char** file, int* line, const char** token,
                             const char** message);
// "file %s: line %d: at token \"%s\": %s\n" (see the implementation).
void Parser_print_syntax_error(Node* record, std::FILE* stream);

// ---------------------------------------------------------------------------
// Reading a model
// Reads the model file (or input_file when null); ends the running command
// through the error manager on failure; returns 0.
int Parser_read_model(PellumEnv* env, const char* file_name);
// 0 when the grammar accepted the file (null = standard input), 1 otherwise;
// raises "Parser error" when an error was raised during the parse.
int Parser_parse_model_file(PellumEnv* env, const char* file_name);
// Whether a model was read since the package was (re)initialised.
bool Parser_is_model_read(PellumEnv* env);

// ---------------------------------------------------------------------------
// Reading from text and small files
int Parser_read_prefixed_args(PellumEnv* env, int argc, const char** argv, const char* prefix,
                              const char* terminator, Node** tree);
int Parser_read_compid_from_string(PellumEnv* env, const char* text, Node** tree);
int Parser_read_type_from_string(PellumEnv* env, const char* text, Node** tree);
int Parser_read_next_expr_from_string(PellumEnv* env, const char* text, Node** tree);
int Parser_read_simple_expr_from_string(PellumEnv* env, const char* text, Node** tree);
int Parser_read_command_from_file(PellumEnv* env, const char* file_name, Node** tree);
int Parser_read_expr_from_file(PellumEnv* env, const char* file_name);

// ---------------------------------------------------------------------------
// Reading PSL
int Parser_read_psl_from_file(PellumEnv* env, const char* file_name, Node** tree);
int Parser_read_psl_from_strings(PellumEnv* env, int argc, const char** argv, Node** tree);
// Hands the model scanner's stream to the PSL scanner and back.
void Parser_switch_to_psl();
void Parser_switch_to_smv();

// ---------------------------------------------------------------------------
// Comment skippers shared by the scanners; reader returns the next raw
// character or -1 at end of input.
int Parser_skip_one_line_comment(int (*reader)());
int Parser_skip_multiline_comment(int (*reader)());
