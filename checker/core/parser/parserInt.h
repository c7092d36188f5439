// Internals shared by the model scanner, the model grammar and the service
// layer of the parser package: the process-wide parse state, the generated
// scanner's buffer operations and the helpers the grammar actions call.
#pragma once

#include <cstdio>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/parser/parser.h"

class NodeMgr;
class ErrorMgr;
class OptsHandler;
struct Node;
struct yy_buffer_state;

// The environment the scanner and grammar actions reach their managers
// through; set by every entry point before a parse.
extern PellumEnv* parser_env;
// PARSER_MODE_MODEL, PARSER_MODE_COMMAND or PARSER_MODE_EXPR.
extern int parser_parse_mode;

// Buffer size of stream buffers of the scanners.
inline constexpr int PARSER_BUFFER_SIZE = 16384;
// The smallest piece the model scanner asks of a stream (a long token is
// read in longer pieces).
inline constexpr int PARSER_READ_CHUNK = 8192;

// Reads from stream one white-space-delimited word (the white-space
// character included), at most max characters; returns the count (0 at end
// of input). Ends the process with status 2 on a read error.
int parser_read_word(std::FILE* stream, char* buf, int max);

// ---------------------------------------------------------------------------
// The generated model scanner.
extern std::FILE* pellum_yyin;
extern char* pellum_yytext;
extern int pellum_yylineno;
int pellum_yylex();
yy_buffer_state* pellum_yy_create_buffer(std::FILE* file, int size);
void pellum_yy_switch_to_buffer(yy_buffer_state* buffer);
void pellum_yy_delete_buffer(yy_buffer_state* buffer);
void pellum_yyrestart(std::FILE* file);
yy_buffer_state* pellum_yy_scan_buffer(char* base, unsigned long size);
int pellum_yy_input();

// The generated model grammar and its reporters.
int pellum_yyparse();
void pellum_yyerror(const char* message);
void pellum_yyerror_lined(const char* message, int line);

// ---------------------------------------------------------------------------
// Helpers of the grammar actions.
NodeMgr* parser_nodes();
ErrorMgr* parser_errmgr();
OptsHandler* parser_opts();
bool parser_is_lax();

// Expression kinds checked on every wrapped expression.
inline constexpr int PARSER_EXPR_SIMPLE = 0;
inline constexpr int PARSER_EXPR_NEXT = 1;
inline constexpr int PARSER_EXPR_LTL = 2;
inline constexpr int PARSER_EXPR_CTL = 3;
// True when expr may appear where an expression of the given kind is
// expected; otherwise reports the first offending operator and answers false.
bool parser_check_expr_kind(Node* expr, int kind);

// The flat name of a context given after "IN" (the context normalised into
// hash-consed DOT/ARRAY nodes rooted at the top of the hierarchy).
Node* parser_join_context(PellumEnv* env, Node* context);

// Runs the PSL grammar on the model scanner's stream after "PSLSPEC";
// returns 0 and the property and its name, or non-zero.
int parser_parse_embedded_psl(Node** property, Node** name);

// Clears the "a model was read" mark (package quit).
void parser_forget_model_read(PellumEnv* env);
int pellum_yy_pending_newlines();
// Free the model scanner's buffers (package quit).
int pellum_yylex_destroy();

// Raises "cannot open input file NAME" through the error manager, with the
// system's reason after it, and no line number: no line of the file was
// read (a line left from an earlier input would point at nothing).
void parser_report_cannot_open(ErrorMgr* errmgr, const char* file_name, int error_number);
